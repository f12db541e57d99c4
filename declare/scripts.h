// The declaration and drop scripts, written on standard output.
#pragma once

#include "options.h"

namespace tavro::declare {

int write_script(const Options& o);
// --examples: each chosen function's examples, one a line.
int write_examples(const Options& o);

}  // namespace tavro::declare
