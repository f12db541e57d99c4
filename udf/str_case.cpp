// Case mapping of single-byte text through the library's own tables: Latin-1
// upper and lower case, Windows-1251 upper, lower and Latin transcription, proper
// case, the accent-folded sort key and the unaccented capitals of collatebr.
#include "tavro_udf.h"
#include "str_tables.h"

#include <algorithm>
#include <cstring>

using namespace tavro;

namespace {

// One output byte per input byte, through a table; at most max_text bytes.
char* map_through(const char* text, const unsigned char (&table)[256]) {
    char* r = result_block<char>();
    if (!r) return nullptr;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    for (; s[i] && i < max_text; ++i) r[i] = static_cast<char>(table[s[i]]);
    r[i] = '\0';
    return r;
}

// keyup's replacements for the upper-case Latin-1 letters 0xC0-0xDF; an empty
// entry writes nothing (×, Þ).
// clang-format off
constexpr const char* key_fold[32] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",    // C0
    "D", "N", "O", "O", "O", "O", "O",  "",  "OE", "U", "U", "U", "U", "Y", "", "SS",  // D0
};
// clang-format on

// collatebr: the unaccented capital of an accented Latin-1 letter of either
// case, 0 for a byte that stays as it is. Indexed from 0xC0; small letters sit
// 0x20 above their capitals, ÿ (0xFF) alone has no capital of its own here.
constexpr char collate_fold[64] = {
    'A', 'A', 'A', 'A', 'A', 'A', 0,   'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',  // C0
    0,   'N', 'O', 'O', 'O', 'O', 'O', 0,   0,   'U', 'U', 'U', 'U', 'Y', 0,   0,    // D0
    'A', 'A', 'A', 'A', 'A', 'A', 0,   'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',  // E0
    0,   'N', 'O', 'O', 'O', 'O', 'O', 0,   0,   'U', 'U', 'U', 'U', 'Y', 0,   'Y',  // F0
};

}  // namespace

TAVRO_EXPORT char* upper(const char* text) {
    if (any_null(text)) return nullptr;
    return map_through(text, StringUpTab);
}

TAVRO_EXPORT char* lower(const char* text) {
    if (any_null(text)) return nullptr;
    return map_through(text, StringLoTab);
}

TAVRO_EXPORT char* rupper(const char* text) {
    if (any_null(text)) return nullptr;
    return map_through(text, upper_win1251);
}

TAVRO_EXPORT char* rlower(const char* text) {
    if (any_null(text)) return nullptr;
    return map_through(text, lower_win1251);
}

TAVRO_EXPORT char* rlatin(const char* text) {
    if (any_null(text)) return nullptr;
    return map_through(text, latin_win1251);
}

// A word is a run of alphanumerics and bytes from 0xC0 up; its first byte goes
// upper case, the rest lower case, everything between words stays.
TAVRO_EXPORT char* propercase(const char* text) {
    if (any_null(text)) return nullptr;
    char* r = result_block<char>();
    if (!r) return nullptr;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    bool word_start = true;
    std::size_t i = 0;
    for (; s[i] && i < max_text; ++i) {
        const unsigned char c = s[i];
        if (is_alnum(c) || c >= 0xC0) {
            r[i] = static_cast<char>(word_start ? StringUpTab[c] : StringLoTab[c]);
            word_start = false;
        } else {
            r[i] = static_cast<char>(c);
            word_start = true;
        }
    }
    r[i] = '\0';
    return r;
}

// Letters and digits only, upper case, accents folded; at most max_len
// characters and never more than the result block holds.
TAVRO_EXPORT char* keyup(const char* text, const ISC_LONG* max_len) {
    if (any_null(text, max_len)) return nullptr;
    char* r = result_block<char>();
    if (!r) return nullptr;
    const std::size_t limit = *max_len <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(*max_len), max_text);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t n = 0;
    for (; *s && n < limit; ++s) {
        const unsigned char u = StringUpTab[*s];
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
            r[n++] = static_cast<char>(u);
        } else if (u >= 0xC0 && u <= 0xDF) {
            for (const char* f = key_fold[u - 0xC0]; *f && n < limit; ++f) r[n++] = *f;
        }
    }
    r[n] = '\0';
    return r;
}

TAVRO_EXPORT char* collatebr(const char* text) {
    if (any_null(text)) return nullptr;
    char* r = result_block<char>();
    if (!r) return nullptr;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    for (; s[i] && i < max_text; ++i) {
        const unsigned char c = s[i];
        const char f = c >= 0xC0 ? collate_fold[c - 0xC0] : 0;
        r[i] = f ? f : static_cast<char>(c);
    }
    r[i] = '\0';
    return r;
}

#include "tavro_check.h"
#include "str_case.def"
