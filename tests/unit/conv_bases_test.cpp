// Number bases, base 33, hexadecimal and Roman numerals.
#include "standin.h"

#include <climits>
#include <optional>
#include <random>
#include <string>

using namespace standin;

extern "C" {
// Arguments come in by pointer and a result goes out as a pointer to a block, with NULL as the way
// to say there is no value. C linkage leaves the parameter types out of the symbol names, so a
// declaration here that drifts from its definition still links and fails only at run time.
ISC_LONG* convertfrombase(const char*, const ISC_LONG*, const char*);
char* converttobase(const ISC_LONG*, const ISC_LONG*, const char*);
ISC_LONG* convertfrom33(const char*);
char* convertto33(const ISC_LONG*);
char* inttohex(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* hextoint(const char*);
ISC_LONG* roman2arabic(const char*);
char* arabic2roman(const ISC_LONG*);
}

namespace {

// The two alphabets differ only in the case of the letters, which is enough to show that digits
// are matched exactly: 255 reads back from "ff" only with the small letters.
const char hex_upper[] = "0123456789ABCDEF";
const char hex_lower[] = "0123456789abcdef";
// 60 distinct characters: digits, capitals, then small letters up to x.
const char alphabet60[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
// The minus 1 drops the terminating zero. The round trips go up to base 60 with this alphabet, so
// one character fewer would leave no digit for the remainder 59.
static_assert(sizeof alphabet60 - 1 == 60);

// A text result, checked to come in one full result block; nullopt for NULL.
std::optional<std::string> text(char* p) {
    // The text is copied into a std::string while r still holds the block, so the value handed
    // back does not depend on the block's lifetime.
    auto r = take(p);
    if (!r) return std::nullopt;
    // The size is 32767 characters and a terminating zero. This has to be an EXPECT, because a
    // fatal ASSERT returns void and cannot be used in a function that returns a value.
    EXPECT_EQ(Allocations::last_size, 32768);
    return std::string(r.get());
}

// Keeping NULL apart from a number matters because 0 is an ordinary result here, for example for
// an empty text.
std::optional<ISC_LONG> integer(ISC_LONG* p) {
    auto r = take(p);
    if (!r) return std::nullopt;
    return *r;
}

// The numbers are taken by value so that tests can pass literals; the copies supply the addresses
// that the C function wants.
std::optional<std::string> to_base(ISC_LONG n, ISC_LONG base, const char* alphabet) {
    return text(converttobase(&n, &base, alphabet));
}
std::optional<ISC_LONG> from_base(const char* s, ISC_LONG base, const char* alphabet) {
    return integer(convertfrombase(s, &base, alphabet));
}
std::optional<std::string> to33(ISC_LONG n) { return text(convertto33(&n)); }
std::optional<std::string> hex(ISC_LONG n, ISC_LONG width) { return text(inttohex(&n, &width)); }
std::optional<std::string> roman(ISC_LONG n) { return text(arabic2roman(&n)); }
// INT_MIN stands for NULL. No Roman reading expected below has that value, so an unexpected NULL
// fails the comparison instead of passing unnoticed.
ISC_LONG arabic(const char* s) { return integer(roman2arabic(s)).value_or(INT_MIN); }

}  // namespace

// Digits are positions in the alphabet, highest power first: 5 in base 3 is 1 * 3 + 2, which the
// alphabet "abc" spells as "bc". Zero still gives one digit, the alphabet's first character,
// whatever that is.
TEST(ConvBases, WritingABase) {
    struct {
        ISC_LONG n, base;
        const char* alphabet;
        const char* want;
    } cases[] = {
        {0, 16, hex_upper, "0"},
        {255, 16, hex_lower, "ff"},
        {255, 2, "01", "11111111"},
        {INT_MAX, 2, "01", "1111111111111111111111111111111"},
        {INT_MAX, 16, hex_upper, "7FFFFFFF"},
        {INT_MAX, 60, alphabet60, "2jg3E7"},
        {59, 60, alphabet60, "x"},
        {60, 60, alphabet60, "10"},
        {5, 3, "abc", "bc"},
        // only the first base characters are digits; the rest of a longer alphabet is unused
        {7, 2, "01xyz", "111"},
        {0, 10, "!0123456789", "!"},
    };
    // An empty optional compares unequal to any text, so a NULL result fails here without being
    // dereferenced.
    for (const auto& c : cases) EXPECT_EQ(to_base(c.n, c.base, c.alphabet), c.want) << c.n << " in base " << c.base;
}

TEST(ConvBases, WritingRefusesNegativeNumbersBadBasesAndShortAlphabets) {
    EXPECT_EQ(to_base(-1, 16, hex_upper), std::nullopt);
    EXPECT_EQ(to_base(INT_MIN, 16, hex_upper), std::nullopt);
    // The values lie on both sides of the range 2 to 60. Dividing by 1 would never shorten the
    // number, and dividing by 0 is undefined.
    for (ISC_LONG base : {INT_MIN, -2, 0, 1, 61, 62, INT_MAX})
        EXPECT_EQ(to_base(10, base, alphabet60), std::nullopt) << base;
    // An alphabet with fewer characters than the base would put a remainder past its end.
    EXPECT_EQ(to_base(15, 16, "0123456789ABCDE"), std::nullopt);
    // Zero needs only the first digit, yet it is refused: the alphabet's length is measured
    // against the base, not against the digits that this number would use.
    EXPECT_EQ(to_base(0, 16, "0123456789"), std::nullopt);
    EXPECT_EQ(to_base(1, 2, "0"), std::nullopt);
    EXPECT_EQ(to_base(1, 2, ""), std::nullopt);
    // Skipping the first character leaves 59 of them, one short of the base.
    EXPECT_EQ(to_base(59, 60, alphabet60 + 1), std::nullopt);
}

// The expected values follow from value = value * base + position, started at 0 and kept to 32
// bits. With base -10, "11" gives 1 * -10 + 1 = -9; with base 0 only the last digit survives. The
// twenty nines are 10^20 - 1, whose low 32 bits are 1661992959.
TEST(ConvBases, ReadingABaseValidatesNothing) {
    struct {
        const char* text;
        ISC_LONG base;
        const char* alphabet;
        ISC_LONG want;
    } cases[] = {
        {"ff", 16, hex_lower, 255},
        {"FF", 16, hex_upper, 255},
        // small letters are missing from the alphabet and count as its length, 16
        {"ff", 16, hex_upper, 272},
        {"", 16, hex_upper, 0},
        {"0", 16, hex_upper, 0},
        {"2jg3E7", 60, alphabet60, INT_MAX},
        // a digit of base or more takes part as it is: 9 in base 2
        {"19", 2, "0123456789", 11},
        // the first occurrence counts
        {"aa", 10, "abca", 0},
        {"c", 10, "abca", 2},
        // any base, even one that could not be written
        {"11", 1, "01", 2},
        {"11", 0, "01", 1},
        {"11", -10, "01", -9},
        // 32-bit wrapping
        {"2147483648", 10, "0123456789", INT_MIN},
        {"4294967295", 10, "0123456789", -1},
        {"4294967296", 10, "0123456789", 0},
        {"99999999999999999999", 10, "0123456789", 1661992959},
        {"x", INT_MIN, "x", 0},
        // bytes compare exactly, high bytes included
        {"\xE4\xE4", 2, "a\xE4", 3},
        {"\xC3\xA4", 256, "\xA4\xC3", 256},
    };
    for (const auto& c : cases)
        EXPECT_EQ(from_base(c.text, c.base, c.alphabet), c.want) << c.text << " base " << c.base;
}

TEST(ConvBases, EveryBaseRoundTrips) {
    // The fixed seed lets a failing value turn up again on the next run with the same library.
    std::mt19937 rng(12);
    std::uniform_int_distribution<ISC_LONG> any(0, INT_MAX);
    for (ISC_LONG base = 2; base <= 60; ++base) {
        // base - 1 is the largest value with one digit and base the smallest with two: 59 is "x"
        // and 60 is "10" in base 60. In base 2 the list repeats 1, which does no harm.
        std::vector<ISC_LONG> values = {0, 1, base - 1, base, INT_MAX, INT_MAX - 1};
        for (int i = 0; i < 500; ++i) values.push_back(any(rng));
        for (ISC_LONG v : values) {
            auto s = to_base(v, base, alphabet60);
            // This must be fatal, since the next lines dereference s.
            ASSERT_TRUE(s) << v << " base " << base;
            EXPECT_EQ(from_base(s->c_str(), base, alphabet60), v) << *s << " base " << base;
            // the digit count is the smallest that holds the value
            if (s->size() > 1) {
                // A leading zero digit would mean a longer text than needed. The size test above
                // exempts zero itself, whose only digit is '0'.
                EXPECT_NE((*s)[0], '0') << *s;
            }
        }
    }
}

// The digits are 1 to 9 and then A to Y without O, 33 in all, so the character '1' means zero and
// "21" is 1 * 33 + 0. Reading is looser than writing, and several texts share a value: "Z", "1Z"
// and "21" all read as 33.
TEST(ConvBases, Base33) {
    EXPECT_EQ(to33(0), "1");
    EXPECT_EQ(to33(8), "9");
    EXPECT_EQ(to33(9), "A");
    EXPECT_EQ(to33(32), "Y");
    EXPECT_EQ(to33(33), "21");
    EXPECT_EQ(to33(INT_MAX), "2MUSVM2");
    EXPECT_EQ(to33(-1), std::nullopt);
    EXPECT_EQ(to33(INT_MIN), std::nullopt);
    const std::pair<const char*, ISC_LONG> reads[] = {
        {"21", 33},
        {"1", 0},
        {"Y", 32},
        {"", 0},
        // Z is never written and reads as 33; 0, O and small letters are missing and read as 34
        {"Z", 33},
        {"0", 34},
        {"O", 34},
        {"a", 34},
        {"1Z", 33},
        {"2MUSVM2", INT_MAX},
    };
    for (const auto& [s, want] : reads) EXPECT_EQ(integer(convertfrom33(s)), want) << s;
    std::mt19937 rng(33);
    std::uniform_int_distribution<ISC_LONG> any(0, INT_MAX);
    for (int i = 0; i < 2000; ++i) {
        const ISC_LONG v = any(rng);
        auto s = to33(v);
        ASSERT_TRUE(s);
        // Remainders stop at 32, which is Y, so Z can never be written, while 0 and O are not
        // digits at all.
        EXPECT_EQ(s->find_first_of("0OZ"), std::string::npos) << *s;
        EXPECT_EQ(integer(convertfrom33(s->c_str())), v) << *s;
    }
}

// The width is a minimum: zeros are added on the left and longer text is never cut. Negative
// numbers show their 32-bit two's complement, so -16 is the eight digits fffffff0 and width 9 adds
// a single zero.
TEST(ConvBases, HexTextPaddedToWidth) {
    struct {
        ISC_LONG n, width;
        const char* want;
    } cases[] = {
        {255, 4, "00ff"},
        {255, 0, "ff"},
        {255, 1, "ff"},
        {-1, 0, "ffffffff"},
        {0, 0, "0"},
        {0, 3, "000"},
        {INT_MIN, 1, "80000000"},
        {INT_MAX, 10, "007fffffff"},
        {-16, 9, "0fffffff0"},
        // a negative width pads nothing: '(255, -4)' must not become 'ff00'
        {255, -4, "ff"},
        {255, -1, "ff"},
        {-1, -12, "ffffffff"},
        {255, INT_MIN, "ff"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(c.n, c.width), c.want) << c.n << ", " << c.width;
}

// A width of 32767 and the terminating zero fill the block of 32768 bytes exactly. One more
// character has no room, and the answer is then NULL, not a shortened text.
TEST(ConvBases, HexWidthIsBoundedByTheResultBlock) {
    auto widest = hex(255, 32767);
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->size(), 32767u);
    EXPECT_EQ(*widest, std::string(32765, '0') + "ff");
    for (ISC_LONG w : {32768, 40000, INT_MAX}) EXPECT_EQ(hex(255, w), std::nullopt) << w;
}

// Letters go on counting past F up to Z as 35, in either case, and other characters count 0 but
// still take a place: "F F" is 15 * 256 + 0 * 16 + 15 = 3855. In the row of nine Z the first
// shifts out, and the rest make 35 * 286331153 = 10021590355, which leaves 1431655763 in 32 bits.
TEST(ConvBases, HexReadingTakesEveryLetter) {
    const std::pair<const char*, ISC_LONG> cases[] = {
        {"00ff", 255},
        {"FF", 255},
        {"ff", 255},
        {"", 0},
        {"F F", 3855},
        // x counts 33: 0 * 4096 + 33 * 256 + 1 * 16 + 10
        {"0x1A", 8474},
        {"G", 16},
        {"g0", 256},
        {"Z", 35},
        {"z", 35},
        {"-1", 1},
        {"\xFF", 0},
        {"7fffffff", INT_MAX},
        {"80000000", INT_MIN},
        {"ffffffff", -1},
        // beyond eight digits the first ones shift out
        {"123456789", 0x23456789},
        {"100000000", 0},
        {"ZZZZZZZZZ", 1431655763},
    };
    for (const auto& [s, want] : cases) EXPECT_EQ(integer(hextoint(s)), want) << s;
    for (ISC_LONG v : {0, 1, 255, 65535, INT_MAX, INT_MIN, -1, 123456789}) {
        // Width 0 asks for no padding. Negative values come out as eight digits and wrap back when
        // read, as -1 does through ffffffff.
        auto s = hex(v, 0);
        ASSERT_TRUE(s);
        EXPECT_EQ(integer(hextoint(s->c_str())), v) << *s;
    }
}

// The readings fit one rule: a symbol smaller than its right neighbour is subtracted, any other is
// added. So "IIX" is 1 - 1 + 10 = 10 and "IVX" is -1 - 5 + 10 = 4.
TEST(ConvBases, RomanNumeralsRead) {
    const std::pair<const char*, ISC_LONG> cases[] = {
        {"MCMXCIV", 1994},
        {"mmix", 2009},
        {"MmIx", 2009},
        {"", 0},
        {"I", 1},
        {"IV", 4},
        {"IX", 9},
        {"XL", 40},
        {"XC", 90},
        {"CD", 400},
        {"CM", 900},
        {"MMMCMXCIX", 3999},
        // the form is not checked
        {"IIII", 4},
        {"IM", 999},
        {"IIX", 10},
        {"VX", 5},
        {"IVX", 4},
        {"MDCCCCLXXXXVIIII", 1999},
        // any other character, a blank included, gives -1
        {"XIV ", -1},
        {" XIV", -1},
        {"X IV", -1},
        {"XIV  ", -1},
        {"XA", -1},
        {"0", -1},
        {"\xC9", -1},
    };
    for (const auto& [s, want] : cases) EXPECT_EQ(arabic(s), want) << s;
    // This is as many characters as a full result block holds, and the sum of 32767 thousands
    // still fits 32 bits.
    const std::string many(32767, 'M');
    EXPECT_EQ(arabic(many.c_str()), 32767000);
}

// Numbers outside 1 to 200000 give an empty text, not NULL, and an empty text reads back as 0.
TEST(ConvBases, RomanNumeralsWritten) {
    const std::pair<ISC_LONG, const char*> cases[] = {
        {1994, "MCMXCIV"}, {2009, "MMIX"}, {1, "I"},      {4, "IV"},    {3999, "MMMCMXCIX"}, {4000, "MMMM"},
        {0, ""},           {-1, ""},       {INT_MIN, ""}, {200001, ""}, {INT_MAX, ""},
    };
    for (const auto& [n, want] : cases) EXPECT_EQ(roman(n), want) << n;
    EXPECT_EQ(roman(200000), std::string(200, 'M'));
    // This is the longest numeral in the range: 199 thousands and the twelve symbols of 888 make
    // 211 characters.
    EXPECT_EQ(roman(199888), std::string(199, 'M') + "DCCCLXXXVIII");
}

TEST(ConvBases, RomanNumeralsRoundTripOverTheWholeRange) {
    std::size_t longest = 0;
    for (ISC_LONG n = 1; n <= 200000; ++n) {
        auto s = roman(n);
        ASSERT_TRUE(s);
        longest = std::max(longest, s->size());
        // A fatal check stops at the first mismatch, where a plain one could report up to 200000
        // of them.
        ASSERT_EQ(arabic(s->c_str()), n) << *s;
    }
    // the declared result is CSTRING(255)
    EXPECT_LE(longest, 255u);
}

TEST(ConvBases, NullArguments) {
    // The values are acceptable to every function below, so a NULL result can only come from the
    // argument that was nulled.
    ISC_LONG n = 10, base = 16, width = 4;
    // The casts add the const of the declared parameters, since the address of n or base is a
    // pointer to a non-const ISC_LONG.
    expect_null_in_each_position(convertfrombase, "ff", static_cast<const ISC_LONG*>(&base), hex_upper);
    expect_null_in_each_position(converttobase, static_cast<const ISC_LONG*>(&n), static_cast<const ISC_LONG*>(&base),
                                 hex_upper);
    expect_null_in_each_position(convertfrom33, "21");
    expect_null_in_each_position(convertto33, static_cast<const ISC_LONG*>(&n));
    expect_null_in_each_position(inttohex, static_cast<const ISC_LONG*>(&n), static_cast<const ISC_LONG*>(&width));
    expect_null_in_each_position(hextoint, "ff");
    expect_null_in_each_position(roman2arabic, "XIV");
    expect_null_in_each_position(arabic2roman, static_cast<const ISC_LONG*>(&n));
}
