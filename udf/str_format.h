// Workers of the formatting family that other families call.
#pragma once

#include "tavro_udf.h"

// The text quoted as one spreadsheet field: a double quote, the text without
// carriage returns and with each double quote doubled, cut at 31997 characters
// without splitting a doubled quote, and a closing double quote. mode 0: a buffer
// from malloc that the caller frees; any other mode: a result block. NULL for a
// NULL text or when no memory was to be had.
TAVRO_EXPORT char* intern_excelstring(const char* text, int mode);
