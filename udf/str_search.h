// Workers of the search-and-replace family that other families call.
#pragma once

#include "tavro_udf.h"

// The text with search replaced by repl: only the first match unless *all, byte
// for byte unless *ignore_case (then through StringUpTab). An empty search gives
// the empty text. mode 0: an exact buffer from malloc, of any length, which the
// caller frees; any other mode: a result block, cut at 32767 characters. NULL
// for a NULL argument or when no memory was to be had.
TAVRO_EXPORT char* intern_replacestring(const char* text, const char* search, const char* repl, const ISC_LONG* all,
                                        const ISC_LONG* ignore_case, int mode);

// -1 (all bits set) when the low-order byte of c is one of the bytes of set, else
// 0; the terminating NUL is never found.
TAVRO_EXPORT int findchar(int c, const char* set);
