// Search and replace over UTF-8 texts by UTF-16 units, and the worker on units.
#include "standin.h"
#include "tavro_udf.h"

#include <unicode/ustring.h>

#include <climits>
#include <cstdlib>
#include <string>

using namespace standin;

extern "C" {
ISC_LONG* u_substr(const char*, const char*);
char* u_replacestring(const char*, const char*, const char*, const ISC_LONG*, const ISC_LONG*);
UChar* intern_u_replacestring(const UChar*, ISC_LONG, const UChar*, ISC_LONG, const UChar*, ISC_LONG, ISC_LONG,
                              ISC_LONG);
}

namespace {

std::string text(char* r) {
    auto p = take(r);
    return p ? std::string(p.get()) : std::string("<NULL>");
}
std::string number(ISC_LONG* r) {
    auto p = take(r);
    return p ? std::to_string(*p) : std::string("<NULL>");
}
std::string replaced(const char* s, const char* search, const char* repl, ISC_LONG all, ISC_LONG icase) {
    return text(u_replacestring(s, search, repl, &all, &icase));
}

}  // namespace

TEST(Utf8Search, Substr) {
    const struct {
        const char* s;
        const char* p;
        const char* want;
    } cases[] = {
        {"añb", "b", "2"}, {"añb", "x", "<NULL>"}, {"añb", "", "0"},   {"😀ñ😀b", "b", "5"},
        {"", "", "0"},     {"", "a", "<NULL>"},    {"abcabc", "ca", "2"}, {"aÄä", "ä", "2"},
    };
    for (const auto& c : cases) EXPECT_EQ(number(u_substr(c.s, c.p)), c.want) << c.s << " " << c.p;
}

TEST(Utf8Search, Replace) {
    const struct {
        const char* s;
        const char* search;
        const char* repl;
        ISC_LONG all, icase;
        const char* want;
    } cases[] = {
        {"Ärger ärger", "ärger", "x", 1, 1, "x x"},
        {"Ärger ärger", "ärger", "x", 1, 0, "Ärger x"},
        {"Ärger ärger", "ÄRGER", "x", 0, 1, "x ärger"},
        {"Abcabc", "ABC", "x", 1, 1, "xx"},
        {"Abcabc", "ABC", "x", 0, 1, "xabc"},
        {"Abcabc", "ABC", "x", 1, 0, "Abcabc"},
        {"aaa", "aa", "b", 1, 0, "ba"},
        {"abc", "", "x", 1, 0, ""},
        {"abcdefghij", "xy", "", 1, 0, "abcdefghij"},  // the unmatched text needs its room too
        {"a😀b😀", "😀", "€", 1, 0, "a€b€"},
        {"Maß", "SS", "x", 1, 1, "Maß"},  // ß folds to ss, but one unit is no two-unit window
        {"Maß", "MASS", "x", 1, 1, "Maß"},
        {"MASS", "maß", "x", 1, 1, "MASS"},
        {"Σίσυφος ΣΊΣΥΦΟΣ", "σίσυφοσ", "S", 1, 1, "S S"},  // ς folds to σ
        {"x", "x", "", 1, 0, ""},
        {"", "a", "b", 1, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replaced(c.s, c.search, c.repl, c.all, c.icase), c.want) << c.s << " " << c.search;
}

// Only whole characters are returned, 8191 of them at most, however many matches.
TEST(Utf8Search, LongReplacementStopsAt8191Characters) {
    std::string s(8191, 'a'), r;
    for (int i = 0; i < 100; ++i) r += "😀";
    std::string got = replaced(s.c_str(), "a", r.c_str(), 1, 0);
    std::string want;
    for (int i = 0; i < 8191; ++i) want += "😀";
    EXPECT_EQ(got, want);
    got = replaced(s.c_str(), "A", "éé", 1, 1);
    EXPECT_EQ(got.size(), 2u * 8191);
}

TEST(Utf8Search, WorkerGivesTheExactResult) {
    std::u16string text(80000, u'a');  // an 80 KB blob's worth, no match
    UChar* r = intern_u_replacestring(text.data(), 80000, u"xy", 2, u"", 0, 1, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::u16string(r), text);
    std::free(r);
    r = intern_u_replacestring(text.data(), 80000, u"A", 1, u"bcd", 3, 1, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(u_strlen(r), 240000);
    EXPECT_EQ(r[239999], u'd');
    std::free(r);
    r = intern_u_replacestring(u"a-b-c", 5, u"-", 1, u"+", 1, 0, 0);
    EXPECT_EQ(std::u16string(r), u"a+b-c");
    std::free(r);
    r = intern_u_replacestring(u"abc", 3, u"", 0, u"x", 1, 1, 0);  // empty search: empty text
    EXPECT_EQ(std::u16string(r), u"");
    std::free(r);
    r = intern_u_replacestring(u"Maß", 3, u"SS", 2, u"x", 1, 1, 1);  // the window stays inside the text
    EXPECT_EQ(std::u16string(r), u"Maß");
    std::free(r);
}

TEST(Utf8Search, NullInEachPosition) {
    const ISC_LONG one = 1;
    expect_null_in_each_position(u_substr, "a", "b");
    expect_null_in_each_position(u_replacestring, "a", "b", "c", &one, &one);
}
