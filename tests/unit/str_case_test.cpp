// Case mapping through the Latin-1 and Windows-1251 tables. Texts are written as
// their single-byte codes.
#include "standin.h"
#include "str_tables.h"

#include <string>

using namespace standin;

extern "C" {
char* upper(const char*);
char* lower(const char*);
char* rupper(const char*);
char* rlower(const char*);
char* rlatin(const char*);
char* propercase(const char*);
char* keyup(const char*, const ISC_LONG*);
char* collatebr(const char*);
}

namespace {

using Map = char* (*)(const char*);

// Takes ownership of the result, so the block is checked for overruns and freed on return; the
// text is copied out before that.
std::string text(char* p) {
    auto r = take(p);
    return r ? std::string(r.get()) : std::string("<NULL>");
}
std::string call(Map f, const std::string& s) { return text(f(s.c_str())); }
// The limit is a parameter by value, which gives keyup an address that stays valid for the whole
// call.
std::string key(const std::string& s, ISC_LONG n) { return text(keyup(s.c_str(), &n)); }

// Every byte 1-255 once, in order.
std::string all_bytes() {
    // Zero is left out because it would end the C string. Byte c therefore stands at index c - 1,
    // which the tests below rely on.
    std::string s;
    for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
    return s;
}

}  // namespace

// The expected bytes come from the library's own tables, so this proves that each function uses
// its table for every byte, not that the tables are right. The literal examples in the next test
// check the contents.
TEST(StrCase, TableFunctionsMapEveryByte) {
    const struct {
        Map fn;
        const unsigned char* table;
    } maps[] = {{upper, tavro::StringUpTab},
                {lower, tavro::StringLoTab},
                {rupper, tavro::upper_win1251},
                {rlower, tavro::lower_win1251},
                {rlatin, tavro::latin_win1251}};
    for (const auto& m : maps) {
        const std::string out = call(m.fn, all_bytes());
        // A table entry of 0 for a nonzero byte would cut the text short, so the length is checked
        // before the bytes are indexed.
        ASSERT_EQ(out.size(), 255u);
        for (int c = 1; c < 256; ++c) EXPECT_EQ(static_cast<unsigned char>(out[c - 1]), m.table[c]) << c;
        EXPECT_EQ(call(m.fn, ""), "");
    }
}

TEST(StrCase, Examples) {
    const struct {
        Map fn;
        std::string in, out;
    } cases[] = {
        {upper, "\xE0\xE9\xEE\xF5\xFC\xFF\xF0\xDF", "\xC0\xC9\xCE\xD5\xDC\xFF\xF0\xDF"},
        {upper, "\xE4pfel", "\xC4PFEL"},
        {lower, "\xC0\xC9\xCE\xD5\xDC\xD0\xD7\xDF", "\xE0\xE9\xEE\xF5\xFC\xD0\xD7\xDF"},
        {rupper, "\xB8\xE6\xE8\xEA", "\xA8\xC6\xC8\xCA"},  // ёжик -> ЁЖИК
        {rlower, "\xB2\xA5", "\xB3\xA5"},                  // І -> і, Ґ stays
        {rlatin, "\xD9\xF3\xEA\xE0", "Suka"},              // Щука
        {rlatin, "\xCE\xE1\xFA\xE5\xEA\xF2", "Ob_ekt"},    // Объект
        {propercase, "hELLO wORLD", "Hello World"},
        {propercase, "\xE9lan vital", "\xC9lan Vital"},
        {propercase, "1st place", "1st Place"},
        {propercase, "o'neil-smith", "O'Neil-Smith"},
        {propercase, "a\xD7" "b", "A\xD7" "b"},   // × counts as a word character
        {propercase, "x\xA0y", "X\xA0Y"},          // a no-break space separates words
        {propercase, "", ""},
        {collatebr, "\xC9\xC8\xCA\xCB \xE9\xE8\xEA\xEB", "EEEE EEEE"},
        {collatebr, "a\xE7\xE3o", "aCAo"},
        {collatebr, "\xC6\xD0\xD7\xD8\xDE\xDF\xE6\xF0\xF7\xF8\xFE", "\xC6\xD0\xD7\xD8\xDE\xDF\xE6\xF0\xF7\xF8\xFE"},
        {collatebr, "\xDD\xFD\xFF\xD1\xF1", "YYYNN"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.fn, c.in), c.out) << c.in;
}

TEST(StrCase, CollatebrEveryByte) {
    const std::string out = call(collatebr, all_bytes());
    ASSERT_EQ(out.size(), 255u);
    // Upper-case codes and their base letters, matched by position. The lower-case partner lies
    // 0x20 higher: 0xE7 is 0xC7 + 0x20, found at position 6, which gives 'C'. Codes not listed,
    // such as 0xC6 and 0xD8, are expected unchanged.
    const std::string from = "\xC0\xC1\xC2\xC3\xC4\xC5\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD1\xD2\xD3\xD4\xD5\xD6"
                             "\xD9\xDA\xDB\xDC\xDD";
    const std::string to = "AAAAAACEEEEIIIINOOOOOUUUUY";
    for (int c = 1; c < 256; ++c) {
        char want = static_cast<char>(c);
        for (std::size_t k = 0; k < from.size(); ++k) {
            if (static_cast<unsigned char>(from[k]) == c || static_cast<unsigned char>(from[k]) + 0x20 == c) want = to[k];
        }
        // 0xFF has no partner 0x20 lower, since 0xDF is a different letter, so the rule above
        // misses it.
        if (c == 0xFF) want = 'Y';
        EXPECT_EQ(out[c - 1], want) << c;
    }
}

// The limit counts characters of the key, not of the input: in the first row the hyphen is dropped
// and MULLER plus LUDE makes 10. A limit of zero or less gives an empty text, not NULL. Literals
// are split after some escapes because a hex escape would otherwise swallow following letters such
// as d or e.
TEST(StrCase, Keyup) {
    const struct {
        std::string in;
        ISC_LONG n;
        std::string out;
    } cases[] = {
        {"M\xFCller-L\xFC" "denscheid", 10, "MULLERLUDE"},
        {"Stra\xDF" "e", 20, "STRASSE"},
        {"Stra\xDF" "e", 5, "STRAS"},  // the second S of ß does not fit
        {"Stra\xDF" "e", 4, "STRA"},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {"abc", -2147483647 - 1, ""},
        {"a b,c.d-1!", 100, "ABCD1"},
        {"\xC6\xE6\xD8\xF8", 100, "AEAEOEOE"},
        {"\xDE\xFE\xF0\xFF\xF7\xD7\xD0", 100, "D"},  // Þ þ ð ÿ ÷ × dropped, Ð gives D
        {"\xE0\xE7\xE8\xEC\xF1\xF2\xF9\xFD", 100, "ACEINOUY"},
        {"\x80\xA0\xBF\x01\t", 100, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(key(c.in, c.n), c.out) << c.in << " " << c.n;
}

// Two characters from one: the key never passes the result block.
TEST(StrCase, KeyupStopsAtTheBlock) {
    // Each of these gives SS, so 20000 of them ask for 40000 characters. The key ends at 32767, an
    // odd length, which means the last pair is cut in half.
    const std::string many(20000, '\xDF');
    const std::string out = key(many, 2147483647);
    EXPECT_EQ(out.size(), 32767u);
    EXPECT_EQ(out.find_first_not_of('S'), std::string::npos);
}

TEST(StrCase, LongTextMapsWhole) {
    const std::string in(32767, 'a');
    EXPECT_EQ(call(upper, in), std::string(32767, 'A'));
    // One word of full length: the first letter alone is raised, and the state that says "inside a
    // word" has to last to the end.
    EXPECT_EQ(call(propercase, in), "A" + std::string(32766, 'a'));
}

TEST(StrCase, NullGivesNull) {
    const char* t = "x";
    ISC_LONG n = 3;
    for (Map f : {upper, lower, rupper, rlower, rlatin, propercase, collatebr}) expect_null_in_each_position(f, t);
    // keyup takes a pointer to const, so the address of the plain variable is cast to let both
    // template deductions agree.
    expect_null_in_each_position(keyup, t, static_cast<const ISC_LONG*>(&n));
}
