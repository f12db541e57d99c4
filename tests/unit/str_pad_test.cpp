// Substrings, repeats, padding, trimming, wrapping and splicing by byte position.
#include "standin.h"

#include <climits>
#include <string>

using namespace standin;

extern "C" {
// Numbers are passed by pointer, and each result is a pointer the tests hand to take(). The r_
// forms hold the same data with the fill last: padleft(text, fill, width) but r_padleft(text,
// width, fill).
char* left(const char*, const ISC_LONG*);
char* right(const char*, const ISC_LONG*);
char* mid(const char*, const ISC_LONG*, const ISC_LONG*);
char* strcopy(const char*, const ISC_LONG*, const ISC_LONG*);
char* mid1(const char*, const ISC_LONG*, const ISC_LONG*);
ISC_LONG* stringlength(const char*);
char* strofchar(const char*, const ISC_LONG*);
char* space(const ISC_LONG*);
char* strrepeat(const char*, const ISC_LONG*);
char* padleft(const char*, const char*, const ISC_LONG*);
char* r_padleft(const char*, const ISC_LONG*, const char*);
char* padright(const char*, const char*, const ISC_LONG*);
char* r_padright(const char*, const ISC_LONG*, const char*);
char* padcenter(const char*, const char*, const ISC_LONG*);
char* ltrim(const char*);
char* rtrim(const char*);
char* lrtrim(const char*);
char* linewrap(const char*, const ISC_LONG*, const ISC_LONG*);
char* repeattrim(const char*, const char*);
char* strrm(const char*, const ISC_LONG*);
char* strstuff(const char*, const ISC_LONG*, const ISC_LONG*, const char*);
}

namespace {

// The two extremes catch arithmetic on a caller's number: -INT_MIN does not fit in an int, and
// neither does INT_MAX plus a start position.
constexpr ISC_LONG imin = INT_MIN, imax = INT_MAX;

// Turns a null result into the marker <NULL>, so the tables can tell null from an empty string
// while comparing plain std::string values.
std::string text(char* p) {
    auto r = take(p);
    return r ? std::string(r.get()) : std::string("<NULL>");
}

using Cut = char* (*)(const char*, const ISC_LONG*);
using Range = char* (*)(const char*, const ISC_LONG*, const ISC_LONG*);
using Pad = char* (*)(const char*, const char*, const ISC_LONG*);
using RPad = char* (*)(const char*, const ISC_LONG*, const char*);
using Trim = char* (*)(const char*);

// The overloads are told apart by the type of the function pointer, so a table row needs just
// plain values. The number is a by-value parameter whose address stays valid for the call. A
// std::string cannot stand for a null pointer, which is why nulls have their own test.
std::string call(Cut f, const std::string& s, ISC_LONG n) { return text(f(s.c_str(), &n)); }
std::string call(Range f, const std::string& s, ISC_LONG a, ISC_LONG b) { return text(f(s.c_str(), &a, &b)); }
std::string call(Pad f, const std::string& s, const std::string& fill, ISC_LONG w) {
    return text(f(s.c_str(), fill.c_str(), &w));
}
std::string call(RPad f, const std::string& s, ISC_LONG w, const std::string& fill) {
    return text(f(s.c_str(), &w, fill.c_str()));
}
// start counts from 1 here, unlike the start of mid, which counts from 0.
std::string stuff(const std::string& s, ISC_LONG start, ISC_LONG count, const std::string& ins) {
    return text(strstuff(s.c_str(), &start, &count, ins.c_str()));
}

}  // namespace

TEST(StrPad, LeftRightStrofcharStrrepeatStrrm) {
    const struct {
        Cut fn;
        std::string in;
        // A byte count for left, right, strofchar and strrepeat, where a negative count gives an
        // empty text. For strrm it is a zero-based position: 1 removes the b of "abc".
        ISC_LONG n;
        // strrm returns a non-empty text unchanged when the position lies outside it, but an empty
        // text gives null at positions 0 and 5 alike.
        std::string out;
    } cases[] = {
        {left, "abc", -1, ""},        {left, "abc", 0, ""},          {left, "abc", 2, "ab"},
        {left, "abc", 9, "abc"},      {left, "abc", imin, ""},       {left, "abc", imax, "abc"},
        {right, "abc", 2, "bc"},      {right, "abc", -1, ""},        {right, "abc", imax, "abc"},
        {right, "abc", imin, ""},     {strofchar, "xyz", 3, "xxx"},  {strofchar, "", 3, ""},
        {strofchar, "x", -4, ""},     {strofchar, "x", imin, ""},    {strrepeat, "ab", 3, "ababab"},
        {strrepeat, "ab", 0, ""},     {strrepeat, "ab", -3, ""},     {strrepeat, "", 5, ""},
        {strrepeat, "ab", imin, ""},  {strrm, "abc", 1, "ac"},       {strrm, "abc", 0, "bc"},
        {strrm, "abc", 2, "ab"},      {strrm, "abc", 3, "abc"},      {strrm, "abc", -1, "abc"},
        {strrm, "abc", imin, "abc"},  {strrm, "", 0, "<NULL>"},      {strrm, "", 5, "<NULL>"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.fn, c.in, c.n), c.out) << c.in << " " << c.n;
}

TEST(StrPad, MidForms) {
    const struct {
        Range fn;
        std::string in;
        // a is the start and b a length, or the line width for linewrap. mid, strcopy and linewrap
        // count the start from 0, mid1 from 1. A negative start gives an empty text in mid, while
        // linewrap reads it as 0: "abc" from -5 with width 2 is "ab".
        ISC_LONG a, b;
        // linewrap takes the bytes that fit and goes back to the last white space, which stays in
        // the line. "hello world" with width 7 covers "hello w" and yields "hello ". Without a
        // break it cuts at the width, so "abcdefgh" with 3 gives "abc"; a rest that fits comes
        // back whole.
        std::string out;
    } cases[] = {
        {mid, "abcdef", 2, 3, "cde"},         {mid, "abcdef", -1, 3, ""},      {mid, "abcdef", 4, 10, "ef"},
        {mid, "abcdef", 2, imax, "cdef"},     {mid, "abcdef", imax, imax, ""}, {mid, "abcdef", 6, 1, ""},
        {mid, "abcdef", 0, 0, ""},            {mid, "abcdef", 0, -1, ""},      {mid, "abcdef", 5, 1, "f"},
        {strcopy, "abcdef", 2, 3, "cde"},     {strcopy, "abcdef", 2, imax, "cdef"},
        {mid1, "abcdef", 1, 2, "ab"},         {mid1, "abcdef", 0, 2, ""},      {mid1, "abcdef", imin, 2, ""},
        {mid1, "abcdef", 3, imax, "cdef"},    {mid1, "abcdef", imax, 1, ""},
        {linewrap, "hello world", 0, 7, "hello "},
        {linewrap, "hello world", 6, 7, "world"},
        {linewrap, "abcdefgh", 0, 3, "abc"},
        {linewrap, "abc def", 0, 100, "abc def"},
        {linewrap, "abc", 5, 2, ""},
        {linewrap, "abc", -5, 2, "ab"},
        {linewrap, "abc", 0, -2, ""},
        {linewrap, "a b c", 0, 0, ""},
        {linewrap, " abcdef", 0, 3, " ab"},        // the byte at start is never a break
        {linewrap, "ab\tcd ef", 0, 6, "ab\tcd "},  // the last white space that fits
        {linewrap, "ab\xA0" "cd", 0, 4, "ab\xA0" "c"},  // a no-break space is no break
        {linewrap, "hello world", imax, imax, ""},
        {linewrap, "hello world", 6, imax, "world"},
    };
    // The rows with INT_MAX as start and length need an end computed without overflow, since the
    // sum of the two exceeds an int.
    for (const auto& c : cases) EXPECT_EQ(call(c.fn, c.in, c.a, c.b), c.out) << c.in << " " << c.a << " " << c.b;
}

TEST(StrPad, Padding) {
    const struct {
        Pad fn;
        std::string in, fill;
        // The width of the whole result, not the number of fill bytes. Text already that wide, or
        // an empty fill, leaves the text as it is.
        ISC_LONG w;
        // padleft aligns the fill with the text, so a partial copy stands at the outer edge: 7 - 3
        // = 4 bytes of "xyz" are "zxyz". padcenter starts the fill at its first byte on both sides
        // and gives the odd byte to the left: 8 - 3 = 5 splits into "xyx" and "xy".
        std::string out;
    } cases[] = {
        {padleft, "abc", "xyz", 7, "zxyzabc"},   {padleft, "7", "0", 3, "007"},
        {padleft, "abcdef", "*", 3, "abcdef"},   {padleft, "abc", "", 6, "abc"},
        {padleft, "abc", "xyz", 4, "zabc"},      {padleft, "abc", "xyz", 6, "xyzabc"},
        {padleft, "", "ab", 3, "bab"},           {padleft, "abc", "x", imin, "abc"},
        {padright, "abc", "xyz", 7, "abcxyzx"},  {padright, "abc", "", 9, "abc"},
        {padright, "abc", "x", 2, "abc"},        {padright, "", "ab", 3, "aba"},
        {padcenter, "abc", "xy", 8, "xyxabcxy"}, {padcenter, "abc", "-", 6, "--abc-"},
        {padcenter, "ab", "12", 7, "121ab12"},   {padcenter, "abc", "", 6, "abc"},
        {padcenter, "abc", "-", 3, "abc"},       {padcenter, "abc", "-", 4, "-abc"},
        {padcenter, "abc", "-", imin, "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.fn, c.in, c.fill, c.w), c.out) << c.in << " " << c.w;
    // Same data as the first padleft row, with width and fill swapped, so both argument orders
    // must agree.
    EXPECT_EQ(call(r_padleft, "abc", 7, "xyz"), "zxyzabc");
    EXPECT_EQ(call(r_padright, "abc", 7, "xyz"), "abcxyzx");
}

TEST(StrPad, TrimAndRepeattrim) {
    const struct {
        Trim fn;
        std::string in, out;
    } cases[] = {
        {lrtrim, " \t x y \r\n", "x y"}, {ltrim, " \t x y \r\n", "x y \r\n"}, {rtrim, " \t x y \r\n", " \t x y"},
        {rtrim, "    ", ""},            {ltrim, "   ", ""},                  {lrtrim, "", ""},
        {lrtrim, "\v\fa\v\f", "a"},     {lrtrim, "\xA0" "a\xA0", "\xA0" "a\xA0"},  // no-break space stays
        {ltrim, "\x85" "a", "\x85" "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.fn(c.in.c_str())), c.out) << c.in;
    // Each run of the given byte shrinks to one; other bytes are copied.
    EXPECT_EQ(text(repeattrim("a,,b,,,c", ",")), "a,b,c");
    EXPECT_EQ(text(repeattrim("aaa", "a")), "a");
    // A null second argument means nothing to collapse and returns the text, unlike a null text,
    // which gives null. That is why repeattrim is absent from the null test at the end.
    EXPECT_EQ(text(repeattrim("a  b", nullptr)), "a  b");
    EXPECT_EQ(text(repeattrim("a  b", "")), "a  b");
    EXPECT_EQ(text(repeattrim("a  b  ", " xyz")), "a b ");  // only the first byte counts
    EXPECT_EQ(text(repeattrim(nullptr, " ")), "<NULL>");
}

TEST(StrPad, Strstuff) {
    // Keeps the 2 bytes before position 3, drops "cd", inserts "XY" and appends "ef".
    EXPECT_EQ(stuff("abcdef", 3, 2, "XY"), "abXYef");
    // A start beyond the end appends, and the count then has nothing to delete.
    EXPECT_EQ(stuff("abc", 10, 5, "Z"), "abcZ");
    EXPECT_EQ(stuff("abc", 2, 0, "Z"), "aZbc");
    // A start below 1 acts as 1, so this row and the next two share one result.
    EXPECT_EQ(stuff("abc", 0, 1, "Z"), "Zbc");
    EXPECT_EQ(stuff("abc", 1, 1, "Z"), "Zbc");
    EXPECT_EQ(stuff("abc", imin, 1, "Z"), "Zbc");
    EXPECT_EQ(stuff("abcdef", 3, -2, "XY"), "abXYcdef");  // a negative count deletes nothing
    EXPECT_EQ(stuff("abcdef", 3, imin, "XY"), "abXYcdef");
    EXPECT_EQ(stuff("abcdef", 3, imax, "XY"), "abXY");
    EXPECT_EQ(stuff("abcdef", imax, imax, "XY"), "abcdefXY");
    EXPECT_EQ(stuff("", 1, 1, ""), "");
}

TEST(StrPad, StringlengthAndSpace) {
    // Length is counted in bytes: 0xE4 is one.
    EXPECT_EQ(*take(stringlength("abc\xE4")), 4);
    EXPECT_EQ(*take(stringlength("")), 0);
    ISC_LONG n = 3;
    EXPECT_EQ(text(space(&n)), "   ");
    n = -4;
    EXPECT_EQ(text(space(&n)), "");
    EXPECT_EQ(n, -4);  // the count is not written back
    n = imin;
    EXPECT_EQ(text(space(&n)), "");
}

// Every result is cut at 32767 characters; one of exactly 32767 comes back whole.
TEST(StrPad, LongResultsAreCutAt32767) {
    const std::string big(32767, 'a');
    // 3 * 1431655766 is 4294967298, which is 2^32 + 2. A product kept in 32 bits would wrap to 2,
    // so the limit must apply before or without such a multiplication.
    EXPECT_EQ(call(strrepeat, "abc", 1431655766).size(), 32767u);
    // 32760 is a multiple of 3, so the tail starts on a fresh "abc" and the cut falls after its
    // third "a".
    EXPECT_EQ(call(strrepeat, "abc", 1431655766).substr(32760), "abcabca");
    EXPECT_EQ(call(strrepeat, "abc", imax).size(), 32767u);
    EXPECT_TRUE(call(strrepeat, big, 1) == big);
    EXPECT_EQ(call(strrepeat, std::string(16383, 'a'), 2).size(), 32766u);
    EXPECT_TRUE(call(strofchar, "x", imax) == std::string(32767, 'x'));
    ISC_LONG n = imax;
    EXPECT_EQ(text(space(&n)).size(), 32767u);
    EXPECT_TRUE(call(padleft, "abc", "0", 32767) == std::string(32764, '0') + "abc");
    // The cut removes the right end, where padleft puts the text, so "abc" is lost and just fill
    // remains. padright keeps its text for the same reason.
    const std::string cut_left = call(padleft, "abc", "0", imax);
    EXPECT_TRUE(cut_left == std::string(32767, '0'));
    EXPECT_TRUE(call(padright, "abc", "-", imax) == "abc" + std::string(32764, '-'));
    EXPECT_EQ(call(r_padright, "abc", imax, "-").size(), 32767u);
    EXPECT_EQ(call(r_padleft, "abc", imax, "-").size(), 32767u);
    // 32767 - 3 = 32764 fill bytes split evenly into 16382 on each side.
    EXPECT_TRUE(call(padcenter, "abc", "-", 32767) == std::string(16382, '-') + "abc" + std::string(16382, '-'));
    EXPECT_EQ(call(padcenter, "abc", "-", imax).size(), 32767u);
    // Position 32768 is just past the text, so this appends and would reach 65534 bytes without
    // the cut.
    EXPECT_EQ(stuff(big, 32768, 0, big).size(), 32767u);
    EXPECT_TRUE(stuff(big, 1, 0, "XY") == "XY" + std::string(32765, 'a'));   // 32769 characters, cut
    EXPECT_TRUE(stuff(big, 2, 2, "XY") == "aXY" + std::string(32764, 'a'));  // exactly 32767
}

TEST(StrPad, NullGivesNull) {
    const char* t = "abc";
    // Valid non-null values for the other arguments; every call below lists them in the order of
    // its signature.
    const ISC_LONG one = 1, two = 2;
    const ISC_LONG* p1 = &one;
    const ISC_LONG* p2 = &two;
    for (Cut f : {left, right, strofchar, strrepeat, strrm}) expect_null_in_each_position(f, t, p1);
    for (Range f : {mid, strcopy, mid1, linewrap}) expect_null_in_each_position(f, t, p1, p2);
    for (Pad f : {padleft, padright, padcenter}) expect_null_in_each_position(f, t, t, p2);
    for (RPad f : {r_padleft, r_padright}) expect_null_in_each_position(f, t, p2, t);
    for (Trim f : {ltrim, rtrim, lrtrim}) expect_null_in_each_position(f, t);
    expect_null_in_each_position(stringlength, t);
    expect_null_in_each_position(space, p1);
    expect_null_in_each_position(strstuff, t, p1, p2, t);
}
