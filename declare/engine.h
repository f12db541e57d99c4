// Which engine's client library the tool runs with (see engine.cpp).
#pragma once

namespace tavro::declare {

// With TAVRO_FIREBIRD naming an installer's tree (such as /opt/firebird), runs the
// tool again with that tree's client library, so that a database given as a file
// is opened by that engine, embedded; returns only when nothing is to change (or
// the new start failed, which it says).
void use_named_engine(char** argv);

}  // namespace tavro::declare
