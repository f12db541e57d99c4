// The language lookup shared by the families that write names or words in one
// of the library's 29 languages.
#pragma once

#include "tavro_udf.h"

// "uk-de-fr-...-w2-": the two-letter codes, each followed by "-"; a language's
// number is its code's offset divided by 3.
extern "C" __attribute__((visibility("default"))) const char* const LANG_INDEX;

// The language number 0-28 of a code, matched on its first two characters
// without regard to ASCII case ("us" is a second name for English, 0); -1 for
// an unknown code, a code shorter than two characters or a null pointer.
TAVRO_EXPORT int decode_language(const char* code);
