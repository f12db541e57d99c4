// Search, replace and words over single-byte text. Latin-1 bytes are written as
// escapes.
#include "standin.h"
#include "str_search.h"

#include <climits>
#include <cstdlib>
#include <string>

using namespace standin;

extern "C" {
// Argument order differs within the family: substr and substrnull take the text first, while
// strsub, strsubnull and strpos take the pattern first. r_stringcount likewise swaps the two
// arguments of stringcount.
ISC_LONG* substr(const char*, const char*);
ISC_LONG* strsub(const char*, const char*);
ISC_LONG* substrnull(const char*, const char*);
ISC_LONG* strsubnull(const char*, const char*);
ISC_LONG* strpos(const char*, const char*);
char* replace(const char*, const char*, const char*);
char* replacestring(const char*, const char*, const char*, const ISC_LONG*, const ISC_LONG*);
char* stripstring(const char*, const char*);
char* stripstringhold(const char*, const char*);
char* digits(const char*);
char* convertsymbols(const char*, const char*, const char*);
ISC_LONG* stringcount(const char*, const char*);
ISC_LONG* r_stringcount(const char*, const char*);
ISC_LONG* equalstring(const char*, const char*);
ISC_LONG* r_strcmp(const char*, const char*);
char* findword(const char*, const ISC_LONG*);
char* findnthword(const char*, const ISC_LONG*);
ISC_LONG* findwordindex(const char*, const ISC_LONG*);
ISC_LONG* findwordindexnull(const char*, const ISC_LONG*);
ISC_LONG* wordcount(const char*);
ISC_LONG* r_wordcount(const char*, const char*, const ISC_LONG*);
char* wordnum(const char*, const ISC_LONG*, const char*, const ISC_LONG*);
char* stringlistitem(const char*, const char*);
}

namespace {

// Stands for a null result in the expected columns, for texts and numbers alike.
constexpr const char* kNull = "<NULL>";

std::string text(char* p) {
    auto r = take(p);
    return r ? std::string(r.get()) : std::string(kNull);
}
// Numbers are compared as text so that one column can hold a value such as -1 or the null marker.
std::string num(ISC_LONG* p) {
    auto r = take(p);
    return r ? std::to_string(*r) : std::string(kNull);
}

// Heap mode: a malloc buffer the caller frees, not a result block.
std::string heap_replace(const std::string& t, const std::string& s, const std::string& r, ISC_LONG all,
                         ISC_LONG fold) {
    // The last argument 0 selects heap mode. The counter is read before and after the call because
    // this buffer must not come from the result blocks, and it is released with free() rather than
    // take().
    long before = Allocations::count;
    char* p = intern_replacestring(t.c_str(), s.c_str(), r.c_str(), &all, &fold, 0);
    EXPECT_EQ(Allocations::count, before) << "heap mode took a result block";
    if (!p) return kNull;
    // The copy has to be made before the buffer is freed.
    std::string out(p);
    std::free(p);
    return out;
}

// The last argument 1 selects a result block, so text() and its take() are the right way to
// release it.
std::string block_replace(const std::string& t, const std::string& s, const std::string& r, ISC_LONG all,
                          ISC_LONG fold) {
    return text(intern_replacestring(t.c_str(), s.c_str(), r.c_str(), &all, &fold, 1));
}

}  // namespace

TEST(StrSearch, ReplaceStringInBothModes) {
    const struct {
        const char *t, *s, *r;
        // all decides between every match and the first one; fold makes the comparison ignore
        // case. "Abcabc" with search "ABC" gives "xx" with both set, "xabc" with fold alone, and
        // stays unchanged with all alone.
        ISC_LONG all, fold;
        // The scan goes on behind each match: in "aaa" the first "aa" becomes "b" and the one "a"
        // left cannot match again, giving "ba".
        const char* want;
    } cases[] = {
        {"Abcabc", "ABC", "x", 1, 1, "xx"},
        {"Abcabc", "ABC", "x", 0, 1, "xabc"},
        {"Abcabc", "ABC", "x", 1, 0, "Abcabc"},
        {"abcAbcabc", "abc", "x", 1, 0, "xAbcx"},
        {"abcAbcabc", "abc", "x", 0, 0, "xAbcabc"},
        {"\xC4"
         "BC \xE4"
         "bc",
         "\xE4"
         "bc",
         "-", 1, 1, "- -"},  // StringUpTab maps ä to Ä
        {"\xC4"
         "BC \xE4"
         "bc",
         "\xE4"
         "bc",
         "-", 1, 0,
         "\xC4"
         "BC -"},
        {"aaa", "aa", "b", 1, 0, "ba"},         // no overlap
        {"aaaa", "a", "aa", 1, 0, "aaaaaaaa"},  // a replacement is not searched again
        {"abc", "", "x", 1, 0, ""},             // an empty search gives the empty text
        {"", "a", "x", 1, 0, ""},
        {"abc", "abcd", "x", 1, 0, "abc"},  // search longer than the text
        {"abc", "abc", "", 1, 0, ""},
        {"abcdefgh", "xy", "", 1, 0, "abcdefgh"},  // sized from the real matches
        {"hello world", "xyz", "", 1, 0, "hello world"},
        {"hello world", "o", "", 1, 0, "hell wrld"},
        {"hello world", "world", "there", 7, 3, "hello there"},  // any non-zero flag is set
        {"x\xFFy\xDF", "\xFF", "\xDF", 1, 1, "x\xDFy\xDF"},      // bytes above 0x7F by their unsigned value
    };
    // Each row runs through block mode, heap mode and the exported replacestring, which must
    // agree; these results are short enough that the block limit plays no part.
    for (const auto& c : cases) {
        EXPECT_EQ(block_replace(c.t, c.s, c.r, c.all, c.fold), c.want) << c.t << " / " << c.s;
        EXPECT_EQ(heap_replace(c.t, c.s, c.r, c.all, c.fold), c.want) << c.t << " / " << c.s;
        ISC_LONG all = c.all, fold = c.fold;
        EXPECT_EQ(text(replacestring(c.t, c.s, c.r, &all, &fold)), c.want) << c.t << " / " << c.s;
    }
}

TEST(StrSearch, HeapModeIsExactAtAnyLength) {
    // Far beyond a result block: 40000 matches each growing 1 -> 3 bytes.
    const std::string t(40000, 'a');
    const std::string got = heap_replace(t, "a", "xyz", 1, 0);
    // The size is asserted first, so a wrong length ends the test before two very long strings are
    // compared and printed.
    ASSERT_EQ(got.size(), 120000u);
    EXPECT_EQ(got, [] {
        std::string s;
        for (int i = 0; i < 40000; ++i) s += "xyz";
        return s;
    }());
    // Shrinking with few matches: the buffer is sized from the real count.
    EXPECT_EQ(heap_replace("abcdefgh", "xy", "", 1, 0), "abcdefgh");
    // One match at the very end, after 100000 bytes that must all be copied; the result is two
    // bytes shorter than the text.
    EXPECT_EQ(heap_replace(std::string(100000, 'b') + "ab", "ab", "", 1, 1), std::string(100000, 'b'));
}

TEST(StrSearch, BlockModeCutsAt32767) {
    // 20000 a -> 40000 characters: cut to the block's 32767.
    const std::string got = block_replace(std::string(20000, 'a'), "a", "bb", 1, 0);
    // The cut falls inside the output, after 16383 full replacements and one byte of the next.
    EXPECT_EQ(got, std::string(32767, 'b'));
    // Exactly 32767 comes back whole.
    const std::string exact = block_replace(std::string(32766, 'c') + "a", "a", "d", 1, 0);
    EXPECT_EQ(exact, std::string(32766, 'c') + "d");
    std::string xy;
    for (int i = 0; i < 16384; ++i) xy += "xy";
    // 16384 * 2 = 32768 is one byte over the limit, so just the last "y" is lost.
    EXPECT_EQ(text(replace(std::string(16384, 'a').c_str(), "a", "xy")), xy.substr(0, 32767));
}

TEST(StrSearch, ReplaceNulls) {
    const ISC_LONG one = 1;
    // Any null pointer, the two flags included, gives null in both modes, and the unchanged
    // counter shows that no result block was taken on the way.
    for (int mode : {0, 1}) {
        long before = Allocations::count;
        EXPECT_EQ(intern_replacestring(nullptr, "a", "b", &one, &one, mode), nullptr);
        EXPECT_EQ(intern_replacestring("a", nullptr, "b", &one, &one, mode), nullptr);
        EXPECT_EQ(intern_replacestring("a", "a", nullptr, &one, &one, mode), nullptr);
        EXPECT_EQ(intern_replacestring("a", "a", "b", nullptr, &one, mode), nullptr);
        EXPECT_EQ(intern_replacestring("a", "a", "b", &one, nullptr, mode), nullptr);
        EXPECT_EQ(Allocations::count, before);
    }
    expect_null_in_each_position(replacestring, "a", "a", "b", &one, &one);
    expect_null_in_each_position(replace, "a", "a", "b");
}

TEST(StrSearch, SubstringOffsets) {
    const struct {
        const char *text, *pat;
        // Three ways to report one search: substr_want is a zero-based offset or -1, null_want the
        // same offset or null, and pos_want a one-based position or 0. "ca" in "abcabc" is 2, 2
        // and 3. An empty pattern is found at the start, even in an empty text.
        const char *substr_want, *null_want, *pos_want;
    } cases[] = {
        {"abcabc", "ca", "2", "2", "3"},
        {"abc", "x", "-1", kNull, "0"},
        {"abc", "", "0", "0", "1"},
        {"", "", "0", "0", "1"},
        {"", "a", "-1", kNull, "0"},
        {"abc", "abcd", "-1", kNull, "0"},
        {"x\xE4y\xE4", "\xE4", "1", "1", "2"},
        {"aXa", "x", "-1", kNull, "0"},  // case counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(num(substr(c.text, c.pat)), c.substr_want) << c.text << " / " << c.pat;
        EXPECT_EQ(num(strsub(c.pat, c.text)), c.substr_want) << c.text << " / " << c.pat;
        EXPECT_EQ(num(substrnull(c.text, c.pat)), c.null_want) << c.text << " / " << c.pat;
        EXPECT_EQ(num(strsubnull(c.pat, c.text)), c.null_want) << c.text << " / " << c.pat;
        EXPECT_EQ(num(strpos(c.pat, c.text)), c.pos_want) << c.text << " / " << c.pat;
    }
    for (auto fn : {substr, strsub, substrnull, strsubnull, strpos}) expect_null_in_each_position(fn, "a", "a");
}

TEST(StrSearch, FiltersAndConversion) {
    // The second argument is a set of bytes, not a substring: stripstring drops its members and
    // stripstringhold keeps them.
    EXPECT_EQ(text(stripstring("a-b-c", "-")), "abc");
    EXPECT_EQ(text(stripstring("a-b_c", "-_")), "abc");
    EXPECT_EQ(text(stripstring("abc", "")), "abc");
    EXPECT_EQ(text(stripstring("\xE4\xF6\xFC"
                               "a",
                               "\xF6")),
              "\xE4\xFC"
              "a");
    EXPECT_EQ(text(stripstringhold("a-b-c", "-")), "--");
    EXPECT_EQ(text(stripstringhold("abc", "")), "");
    // Kept bytes follow the order of the text, not that of the set.
    EXPECT_EQ(text(stripstringhold("\xE4x\xFF", "\xFF\xE4")), "\xE4\xFF");
    EXPECT_EQ(text(digits("a1 b2-c3")), "123");
    EXPECT_EQ(text(digits("\xB2\xB3")), "");  // superscript digits are no digits
    // Bytes map by index: the one at place i of the second argument becomes the one at place i of
    // the third.
    EXPECT_EQ(text(convertsymbols("a-b_c", "-_", "  ")), "a b c");
    // A target list shorter than the source list gives null, since "b" and "c" would have no
    // partner. A longer one is accepted, as the last conversion below shows with its unused "z".
    EXPECT_EQ(text(convertsymbols("abc", "abc", "x")), kNull);
    EXPECT_EQ(text(convertsymbols("abba", "bb", "xy")), "axxa");  // first occurrence maps
    EXPECT_EQ(text(convertsymbols("abc", "", "")), "abc");
    EXPECT_EQ(text(convertsymbols("\xE4"
                                  "a",
                                  "\xE4",
                                  "\xC4"
                                  "z")),
              "\xC4"
              "a");
    // findchar answers -1 for found and 0 for not found, so the result is a truth value and not an
    // offset.
    EXPECT_EQ(findchar('a', "xya"), -1);
    EXPECT_EQ(findchar('b', "xya"), 0);
    EXPECT_EQ(findchar(0, "xya"), 0);           // the NUL is never found
    // 0x100 + 'a' keeps 'a' in its low-order byte. For the same reason 0xE4 is found whether it
    // arrives as 228 or, where char is signed, as -28.
    EXPECT_EQ(findchar(0x100 + 'a', "a"), -1);  // the low-order byte counts
    EXPECT_EQ(findchar(0xE4, "\xE4"), -1);
    EXPECT_EQ(findchar(static_cast<char>(0xE4), "\xE4"), -1);
    expect_null_in_each_position(stripstring, "a", "a");
    expect_null_in_each_position(stripstringhold, "a", "a");
    expect_null_in_each_position(digits, "a");
    expect_null_in_each_position(convertsymbols, "a", "a", "b");
}

TEST(StrSearch, CountsAndComparisons) {
    const struct {
        // Matches do not overlap: "aaa" holds "aa" once. An empty text or pattern gives null,
        // whereas a pattern that is merely absent gives 0.
        const char *text, *pat, *want;
    } counts[] = {
        {"aaaa", "aa", "2"}, {"aaa", "aa", "1"}, {"abcabc", "bc", "2"}, {"abc", "x", "0"},
        {"abc", "", kNull},  {"", "a", kNull},   {"", "", kNull},       {"\xE4\xE4", "\xE4", "2"},
    };
    for (const auto& c : counts) {
        EXPECT_EQ(num(stringcount(c.text, c.pat)), c.want) << c.text << " / " << c.pat;
        EXPECT_EQ(num(r_stringcount(c.pat, c.text)), c.want) << c.text << " / " << c.pat;
    }
    EXPECT_EQ(num(stringcount(std::string(32767, 'a').c_str(), "a")), "32767");
    EXPECT_EQ(num(equalstring("abc", "abc")), "1");
    // Trailing blanks count, unlike in SQL comparisons that pad the shorter value.
    EXPECT_EQ(num(equalstring("abc", "abc ")), "0");
    EXPECT_EQ(num(equalstring("abc", "ABC")), "0");
    EXPECT_EQ(num(equalstring("", "")), "1");
    EXPECT_EQ(num(r_strcmp("abc", "abc")), "0");
    EXPECT_EQ(num(r_strcmp("abc", "abd")), "-1");
    EXPECT_EQ(num(r_strcmp("abd", "abc")), "1");
    // The result is the difference of the first unequal bytes, with the end of a text read as 0:
    // here 0 - 'c' = -99. A caller may therefore rely on the sign, but not on -1 and 1.
    EXPECT_EQ(num(r_strcmp("ab", "abc")), "-99");
    // 0xE4 is 228 and 'a' is 97, so the difference is 131.
    EXPECT_EQ(num(r_strcmp("\xE4", "a")), "131");  // unsigned bytes: 0xE4 sorts after a
    for (auto fn : {stringcount, r_stringcount, equalstring, r_strcmp}) expect_null_in_each_position(fn, "a", "a");
}

TEST(StrSearch, FindWord) {
    const struct {
        const char* text;
        // A zero-based byte offset that may fall inside a word: from 3, "hello world" yields "lo".
        // From 5 the blank is skipped and "world" follows. A negative start, or one at or beyond
        // the end, gives null.
        ISC_LONG start;
        // Blanks up to the end give an empty text, not null. Only the space separates words here,
        // so "a\tb" stays one word.
        const char* want;
    } cases[] = {
        {"  hello world", 0, "hello"},
        {"hello world", 3, "lo"},
        {"hello world", 5, "world"},
        {"hi", 2, kNull},
        {"hi", -1, kNull},
        {"hi   ", 2, ""},
        {"", 0, kNull},
        {"a\tb c", 0, "a\tb"},
        {"hi", INT_MAX, kNull},
        {"hi", INT_MIN, kNull},
    };
    for (const auto& c : cases) {
        ISC_LONG s = c.start;
        EXPECT_EQ(text(findword(c.text, &s)), c.want) << c.text << " " << c.start;
    }
    const ISC_LONG zero = 0;
    expect_null_in_each_position(findword, "a", &zero);
}

TEST(StrSearch, FindNthWord) {
    const struct {
        const char* text;
        // Words are counted from 0. A negative number yields the first word if the text starts
        // with one, but null if it starts with a blank, as " one" with -1 shows.
        ISC_LONG n;
        // A text of blanks gives null here, while findword returns an empty text for blanks up to
        // the end.
        const char* want;
    } cases[] = {
        {" one two ", 1, "two"},     {" one two ", 0, "one"},     {"one two", 2, kNull}, {"", 0, kNull},
        {"one two", -1, "one"},      {" one", -1, kNull},         {"   ", 0, kNull},     {"a  b", 1, "b"},
        {"one two", INT_MAX, kNull}, {"one two", INT_MIN, "one"}, {"a\tb c", 1, "c"},
    };
    for (const auto& c : cases) {
        ISC_LONG n = c.n;
        EXPECT_EQ(text(findnthword(c.text, &n)), c.want) << c.text << " " << c.n;
    }
    const ISC_LONG zero = 0;
    expect_null_in_each_position(findnthword, "a", &zero);
}

TEST(StrSearch, FindWordIndex) {
    const struct {
        const char* text;
        // A negative start acts as 0; one at or beyond the end finds nothing.
        ISC_LONG start;
        // An apostrophe is judged by its surroundings: in "-'a" it is itself the hit at 1, but
        // after a blank, or when the search starts on it in "it's", the letter behind it is
        // returned. These rows have to be kept together when the scan changes.
        const char* want;
        // Equals the column before it, except that nothing found is null instead of -1.
        const char* null_want;
    } cases[] = {
        {"  x", 0, "2", "2"},
        {"-'a", 0, "1", "1"},
        {" 'a", 0, "2", "2"},
        {"it's", 2, "3", "3"},
        {"abc", 3, "-1", kNull},
        {"abc", 9, "-1", kNull},
        {"--", 0, "-1", kNull},
        {"  x", -5, "2", "2"},
        {"x", INT_MIN, "0", "0"},
        {"x", INT_MAX, "-1", kNull},
        {"\xE4"
         "b",
         0, "1", "1"},  // no letter above 0x7F
        {"", 0, "-1", kNull},
    };
    for (const auto& c : cases) {
        ISC_LONG s = c.start;
        EXPECT_EQ(num(findwordindex(c.text, &s)), c.want) << c.text << " " << c.start;
        EXPECT_EQ(num(findwordindexnull(c.text, &s)), c.null_want) << c.text << " " << c.start;
    }
    const ISC_LONG zero = 0;
    expect_null_in_each_position(findwordindex, "a", &zero);
    expect_null_in_each_position(findwordindexnull, "a", &zero);
}

TEST(StrSearch, WordCounts) {
    // A word is a run of bytes other than white space, so blanks at the ends and in a row add
    // nothing.
    EXPECT_EQ(num(wordcount("  two   words ")), "2");
    EXPECT_EQ(num(wordcount("")), "0");
    EXPECT_EQ(num(wordcount(" \t\n\v\f\r")), "0");
    EXPECT_EQ(num(wordcount("a\xA0"
                            "b")),
              "1");  // the no-break space is no white space
    EXPECT_EQ(num(wordcount("one")), "1");
    const struct {
        const char *text, *delims;
        // With 1 every delimiter separates two fields, empty ones included: "a,b,,c" has 4 and
        // even an empty text has 1. With 0 empty fields are not counted, giving 3 and 0. The
        // delimiters are a set of bytes, and an empty set leaves the text as one word.
        ISC_LONG mode;
        const char* want;
    } cases[] = {
        {"a,b,,c", ",", 1, "4"}, {"a,b,,c", ",", 0, "3"}, {"", ",", 1, "1"},       {"", ",", 0, "0"},
        {",,", ",", 1, "3"},     {",,", ",", 0, "0"},     {"a;b,c", ",;", 0, "3"}, {"abc", "", 0, "1"},
        {"a b", ",", 0, "1"},    {"a,b", ",", -1, "2"},
    };
    for (const auto& c : cases) {
        ISC_LONG m = c.mode;
        EXPECT_EQ(num(r_wordcount(c.text, c.delims, &m)), c.want) << c.text << " " << c.mode;
    }
    const ISC_LONG one = 1;
    expect_null_in_each_position(wordcount, "a");
    expect_null_in_each_position(r_wordcount, "a", ",", &one);
}

TEST(StrSearch, WordNum) {
    const struct {
        const char* text;
        // Counts from 1, unlike the word number of findnthword.
        ISC_LONG n;
        const char* delims;
        // Decides on empty fields as in r_wordcount: the second field of "a;;b" is empty with 1
        // and "b" with 0.
        ISC_LONG mode;
        // A number outside the text, 0 and negatives included, gives an empty text and not null.
        // With mode 1 that looks the same as an empty field.
        const char* want;
    } cases[] = {
        {"a;;b", 2, ";", 0, "b"}, {"a;;b", 2, ";", 1, ""},      {"a;;b", 3, ";", 1, "b"},
        {"a;;b", 1, ";", 1, "a"}, {";a", 1, ";", 1, ""},        {";a", 1, ";", 0, "a"},
        {"a;b", 3, ";", 0, ""},   {"a;b", 3, ";", 1, ""},       {"a;b", 0, ";", 0, ""},
        {"a;b", -1, ";", 1, ""},  {"", 1, ";", 0, ""},          {"", 1, ";", 1, ""},
        {"a;", 2, ";", 1, ""},    {"a;", 2, ";", 0, ""},        {"x y,z", 3, " ,", 0, "z"},
        {"abc", 1, "", 0, "abc"}, {"a;b", INT_MAX, ";", 1, ""}, {"a;b", INT_MIN, ";", 0, ""},
    };
    for (const auto& c : cases) {
        ISC_LONG n = c.n, m = c.mode;
        EXPECT_EQ(text(wordnum(c.text, &n, c.delims, &m)), c.want) << c.text << " " << c.n << " " << c.mode;
    }
    const ISC_LONG one = 1;
    expect_null_in_each_position(wordnum, "a", &one, ",", &one);
}

TEST(StrSearch, StringListItem) {
    const struct {
        // An item is a quoted key=value pair, and the result is the whole pair without its quotes,
        // not the value alone.
        const char *list, *key, *want;
    } cases[] = {
        {"\"a=1\",\"b=2\"", "b", "b=2"},
        {"\"a=1\",\"b=2\"", "a", "a=1"},
        {"\"a=1\",\"b=2\"", "c", kNull},
        {"\"ba=1\"", "a", kNull},     // the key must follow the quote
        {"\"a=1\"", "A", kNull},      // case counts
        {"\"a=open", "a", "a=open"},  // no closing quote: to the end
        {"\"=x\"", "", "=x"},
        {"\"k=\"", "k", "k="},
    };
    for (const auto& c : cases) EXPECT_EQ(text(stringlistitem(c.list, c.key)), c.want) << c.list << " / " << c.key;
    expect_null_in_each_position(stringlistitem, "\"a=1\"", "a");
}

// Near-misses everywhere: a scan of len x slen steps would take seconds here.
TEST(StrSearch, NearMissesStayLinear) {
    const std::string as(32767, 'a');
    // At each of the 16767 possible starts in as, 16000 bytes match before the final "b" fails,
    // about 268 million comparisons for one simple scan.
    const std::string miss = std::string(16000, 'a') + "b";
    const ISC_LONG one = 1;
    for (int round = 0; round < 20; ++round) {
        // This call folds case and the heap call below does not, so both ways of comparing are
        // covered.
        EXPECT_EQ(text(replacestring(as.c_str(), miss.c_str(), "x", &one, &one)), as);
        EXPECT_EQ(heap_replace(as, miss, "x", 1, 0), as);
        EXPECT_EQ(num(stringcount(as.c_str(), miss.c_str())), "0");
        EXPECT_EQ(num(substr(as.c_str(), miss.c_str())), "-1");
        const std::string list(32767, '"');
        // The list does contain a quote followed by the whole key at many places, yet the result
        // is null, because no "=" follows the key.
        EXPECT_EQ(text(stringlistitem(list.c_str(), std::string(16000, '"').c_str())), kNull);
    }
}
