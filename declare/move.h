// --move-to: moves a database's declarations of our functions to the UDR form or
// back, or prints the statements that would.
#pragma once

#include "options.h"

namespace tavro::declare {

int move(const Options& o);

}  // namespace tavro::declare
