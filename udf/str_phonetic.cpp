// Phonetic codes: a Soundex variant for English names and a code for German names
// built from letter-pair and single-letter replacements over Latin-1 text.
#include "tavro_udf.h"
#include "str_tables.h"

#include <cstring>

using namespace tavro;

namespace {

// Soundex digits of the letters A-Z; '0' for a letter without one (vowels, H, W, Y).
constexpr char soundex_digits[] = "01230120022455012623010202";

// The digit of a byte of either case, 0 for every byte that is no ASCII letter.
char soundex_digit(unsigned char c) {
    const unsigned char u = c >= 'a' && c <= 'z' ? c - 0x20 : c;
    if (u < 'A' || u > 'Z') return 0;
    const char d = soundex_digits[u - 'A'];
    return d == '0' ? 0 : d;
}

// The German code's tables, as Latin-1 bytes (Ä 0xC4, Ö 0xD6, Ü 0xDC, ß 0xDF).
// clang-format off
constexpr char GueltigeZeichen2[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC4\xD6\xDC";
constexpr char TabGruppenVon[] = "SCSZCZTZTSDSKSQUPFPHUEAEOEEIEYEUAUOU";
constexpr char TabGruppenNach[] = "C C C C C C X KVV V Y E \xD6 AYAYOYA@@ ";
constexpr char TabErsVon[] = "ZKGQ\xC4\xDCIJ\xDF" "FWPT@\xC1\xC0\xC8\xC9\xDA\xD9\xD2\xD3\xCD\xCC";
constexpr char TabErsNach[] = "CCCCEYYYSVVBDUAAEEUUOOYY";
constexpr char GueltigeZeichen1[] = "ABCDLMNORSUVWXY\xD6";
// clang-format on

static_assert(sizeof TabGruppenVon == sizeof TabGruppenNach && sizeof TabGruppenVon == 37, "18 letter pairs");
static_assert(sizeof TabErsVon == sizeof TabErsNach && sizeof TabErsVon == 25, "24 single letters");

// Offset of byte c in a table of n bytes, or -1.
template <std::size_t N>
int offset_in(const char (&table)[N], char c) {
    const void* p = std::memchr(table, c, N - 1);
    return p ? static_cast<int>(static_cast<const char*>(p) - table) : -1;
}

// Keeps only the bytes of s[0, n) found in the table; returns the new length.
template <std::size_t N>
std::size_t keep_only(char* s, std::size_t n, const char (&table)[N]) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (offset_in(table, s[i]) >= 0) s[k++] = s[i];
    return k;
}

}  // namespace

// First byte in upper case (a-z only, whatever the locale), then up to four
// digits, each written only when it differs from the character written last.
TAVRO_EXPORT char* soundex(const char* name) {
    if (any_null(name)) return nullptr;
    char code[6] = " 0000";
    const auto* s = reinterpret_cast<const unsigned char*>(name);
    if (*s) {
        code[0] = static_cast<char>(*s >= 'a' && *s <= 'z' ? *s - 0x20 : *s);
        char last = code[0];
        int digits = 0;
        for (++s; *s && digits < 4; ++s) {
            const char d = soundex_digit(*s);
            if (d == 0 || d == last) continue;
            code[1 + digits++] = d;
            last = d;
        }
    }
    return text_result(code, 5);
}

TAVRO_EXPORT char* gsoundex(const char* name) {
    if (any_null(name)) return nullptr;
    char* r = result_block<char>();
    if (!r) return nullptr;
    const auto* s = reinterpret_cast<const unsigned char*>(name);
    std::size_t n = 0;
    for (; s[n] && n < max_text; ++n) r[n] = static_cast<char>(StringUpTab[s[n]]);
    n = keep_only(r, n, GueltigeZeichen2);
    // Pairs are matched on the text as it is being rewritten: the second byte of
    // a replacement is the first byte of the next pair examined.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t p = 0; p + 1 < sizeof TabGruppenVon; p += 2) {
            if (r[i] == TabGruppenVon[p] && r[i + 1] == TabGruppenVon[p + 1]) {
                r[i] = TabGruppenNach[p];
                r[i + 1] = TabGruppenNach[p + 1];
                break;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const int k = offset_in(TabErsVon, r[i]);
        if (k >= 0) r[i] = TabErsNach[k];
    }
    n = keep_only(r, n, GueltigeZeichen1);
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (k == 0 || r[k - 1] != r[i]) r[k++] = r[i];
    r[k] = '\0';
    return r;
}

#include "tavro_check.h"
#include "str_phonetic.def"
