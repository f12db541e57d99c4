// The case tables, character classes and strincomp of the single-byte text layer.
#include "str_tables.h"

#include <cctype>
#include <clocale>
#include <string>

#include <gtest/gtest.h>

using namespace tavro;

namespace {

// A table's expected content: identity, then the listed ranges shifted.
struct Range {
    // Both ends are inclusive, and delta is added to the byte itself: {0x61, 0x7A, -32} sends 0x61
    // to 0x41 and 0x7A to 0x5A.
    int from, to, delta;
};
// Starts from the identity table and overwrites the ranges. Each new entry is computed from c, not
// from the current t[c], so if two ranges overlapped, the later one would win and the shifts would
// not add up.
std::string expected(std::initializer_list<Range> ranges) {
    std::string t(256, '\0');
    for (int c = 0; c < 256; ++c) t[c] = static_cast<char>(c);
    for (const Range& r : ranges)
        for (int c = r.from; c <= r.to; ++c) t[c] = static_cast<char>(c + r.delta);
    return t;
}
// The length has to be given, because entry 0 holds a zero byte and a string built from the
// pointer alone would end there. The reference to an array of 256 lets the compiler reject a table
// of any other size.
std::string as_string(const unsigned char (&tab)[256]) { return std::string(reinterpret_cast<const char*>(tab), 256); }

}  // namespace

TEST(StrTables, LatinUpperAndLower) {
    EXPECT_EQ(as_string(StringUpTab),
              expected({{0x61, 0x7A, -32}, {0xE0, 0xEF, -32}, {0xF1, 0xF6, -32}, {0xF8, 0xFE, -32}}));
    EXPECT_EQ(as_string(StringLoTab),
              expected({{0x41, 0x5A, 32}, {0xC0, 0xCF, 32}, {0xD1, 0xD6, 32}, {0xD8, 0xDE, 32}}));
    // The letters the tables leave alone on purpose.
    EXPECT_EQ(StringUpTab[0xF0], 0xF0);  // ð
    EXPECT_EQ(StringUpTab[0xF7], 0xF7);  // ÷
    EXPECT_EQ(StringUpTab[0xFF], 0xFF);  // ÿ
    EXPECT_EQ(StringUpTab[0xDF], 0xDF);  // ß
    EXPECT_EQ(StringLoTab[0xD0], 0xD0);  // Ð
    EXPECT_EQ(StringLoTab[0xD7], 0xD7);  // ×
    EXPECT_EQ(StringUpTab[0xE4], 0xC4);  // ä
    EXPECT_EQ(StringLoTab[0xDE], 0xFE);  // Þ
}

TEST(StrTables, CyrillicUpperAndLower) {
    // The ranges hold the letters whose other case lies 32 away. The four bytes patched afterwards
    // have a partner at another distance: 0xB3 goes to 0xB2, one below, and 0xB8 to 0xA8, sixteen
    // below.
    std::string up = expected({{0x61, 0x7A, -32}, {0xE0, 0xFF, -32}});
    up[0xB3] = '\xB2';
    up[0xB8] = '\xA8';
    up[0xBA] = '\xAA';
    up[0xBF] = '\xAF';
    EXPECT_EQ(as_string(upper_win1251), up);
    std::string lo = expected({{0x41, 0x5A, 32}, {0xC0, 0xDF, 32}});
    lo[0xA8] = '\xB8';
    lo[0xAA] = '\xBA';
    lo[0xAF] = '\xBF';
    lo[0xB2] = '\xB3';
    EXPECT_EQ(as_string(lower_win1251), lo);
    EXPECT_EQ(upper_win1251[0xB4], 0xB4);  // ґ keeps its byte
    EXPECT_EQ(lower_win1251[0xA5], 0xA5);  // Ґ keeps its byte
    // Each pair maps both ways.
    for (int c = 0; c < 256; ++c) {
        // Only bytes that the table changes are followed back. A capital such as 'A' maps to
        // itself here, and its lower-case entry is 'a', so without this condition the comparison
        // would fail for it.
        if (upper_win1251[c] != c) {
            EXPECT_EQ(lower_win1251[upper_win1251[c]], c) << c;
        }
        if (lower_win1251[c] != c) {
            EXPECT_EQ(upper_win1251[lower_win1251[c]], c) << c;
        }
    }
}

TEST(StrTables, CyrillicToLatin) {
    // Position i stands for the byte 0xC0 + i, and for 0xE0 + i in lower case. The underscores at
    // 26 and 28 have no lower case, so 0xDA and 0xFA both give '_'.
    const std::string capitals = "ABVGDEJZIJKLMNOPRSTUFHCCSS_I_EUJ";
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(latin_win1251[0xC0 + i], static_cast<unsigned char>(capitals[i])) << i;
        EXPECT_EQ(latin_win1251[0xE0 + i], static_cast<unsigned char>(std::tolower(capitals[i]))) << i;
    }
    const struct {
        int byte;
        char latin;
    } extra[] = {{0xA8, 'E'}, {0xB8, 'e'}, {0xAA, 'E'}, {0xBA, 'e'},
                 {0xAF, 'I'}, {0xBF, 'i'}, {0xB2, 'I'}, {0xB3, 'i'}};
    // Each of the eight bytes listed above maps to something other than itself, so a total of
    // exactly 8 changes proves that no further byte below 0xC0 is touched.
    int changed = 0;
    for (int c = 0; c < 0xC0; ++c)
        if (latin_win1251[c] != c) ++changed;
    EXPECT_EQ(changed, 8);
    for (const auto& e : extra) EXPECT_EQ(latin_win1251[e.byte], static_cast<unsigned char>(e.latin)) << e.byte;
    EXPECT_EQ(latin_win1251['a'], 'a');  // lower-case ASCII stays lower case
}

TEST(StrTables, FixedBytesOfEveryTable) {
    for (const unsigned char* t : {StringUpTab, StringLoTab, upper_win1251, lower_win1251, latin_win1251})
        for (int c = 0; c < 128; ++c) {
            // Leaves out 0x41 to 0x5A and 0x61 to 0x7A, the ASCII letters, which the case tables
            // may change. Digits, punctuation and control bytes must stay as they are in all five
            // tables.
            if (c <= 0x40 || (c >= 0x5B && c <= 0x60) || c >= 0x7B) {
                EXPECT_EQ(t[c], c) << c;
            }
        }
}

// The C locale's answers on unsigned bytes, and nothing above 0x7F.
TEST(StrTables, CharacterClasses) {
    // std::isspace and std::isalnum answer by the current locale, so it is set here rather than
    // left to whatever ran earlier in the process.
    std::setlocale(LC_CTYPE, "C");
    for (int c = 0; c < 256; ++c) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool space = c < 128 && std::isspace(c);
        const bool alnum = c < 128 && std::isalnum(c);
        EXPECT_EQ(is_white(u), space) << c;
        EXPECT_EQ(is_alnum(u), alnum) << c;
    }
    EXPECT_FALSE(is_white(0xA0));  // no-break space
    EXPECT_FALSE(is_white(0x85));
    EXPECT_FALSE(is_alnum(0xE4));  // ä
}

TEST(StrTables, Strincomp) {
    // n limits the number of bytes compared, and zero or a negative n compares nothing, so the
    // result is 0. Literals such as "\xE4" "b" are split because b is a hex digit and would
    // otherwise be read as part of the escape.
    const struct {
        const char* a;
        const char* b;
        long n;
        int sign;
    } cases[] = {
        {"ABC", "abd", 2, 0},
        {"ABC", "abd", 3, -1},
        {"\xE4" "b", "\xC4" "b", 2, 0},  // ä and Ä
        {"abc", "xyz", 0, 0},
        {"abc", "xyz", -5, 0},
        {"ab", "abc", 3, -1},
        {"abc", "ab", 3, 1},
        {"ab", "ab", 10, 0},
        {"", "", 4, 0},
        {"b", "A", 1, 1},
        {"\xFF", "a", 1, 1},
        {"\xF0", "\xD0", 1, 1},  // ð is not folded to Ð
        {"abc", "abX", 2, 0},
    };
    for (const auto& c : cases) {
        const int r = strincomp(c.a, c.b, c.n);
        // Reduces the result to -1, 0 or 1, since the table states only the order; the exact
        // difference is checked after the loop.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b << " n=" << c.n;
    }
    // The difference is that of the upper-cased unsigned bytes.
    EXPECT_EQ(strincomp("\xFF", "a", 1), 0xFF - 'A');
    // The end of the shorter text takes part as a zero byte: 'A' - 0 is 'A'.
    EXPECT_EQ(strincomp("a", "", 1), 'A');
}
