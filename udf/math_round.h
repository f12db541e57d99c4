// Commercial rounding, shared with the families that turn times and durations
// into rounded numbers.
#pragma once

#include "tavro_udf.h"

// value rounded to decimals places, halves away from zero; a scaled fraction that
// falls short of one half by at most 5e-10 counts as one half, so 2.675 gives 2.68.
// Whole numbers come back whole for 0 decimals. A negative count counts as 0;
// NaN and infinities come back as they are.
TAVRO_EXPORT double intern_zahlrunden(double value, int decimals);
