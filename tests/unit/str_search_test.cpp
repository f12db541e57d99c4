// Search, replace and words over single-byte text. Latin-1 bytes are written as
// escapes.
#include "standin.h"
#include "str_search.h"

#include <climits>
#include <cstdlib>
#include <string>

using namespace standin;

extern "C" {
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

constexpr const char* kNull = "<NULL>";

std::string text(char* p) {
    auto r = take(p);
    return r ? std::string(r.get()) : std::string(kNull);
}
[[maybe_unused]] std::string num(ISC_LONG* p) {
    auto r = take(p);
    return r ? std::to_string(*r) : std::string(kNull);
}

// Heap mode: a malloc buffer the caller frees, not a result block.
std::string heap_replace(const std::string& t, const std::string& s, const std::string& r, ISC_LONG all,
                         ISC_LONG fold) {
    long before = Allocations::count;
    char* p = intern_replacestring(t.c_str(), s.c_str(), r.c_str(), &all, &fold, 0);
    EXPECT_EQ(Allocations::count, before) << "heap mode took a result block";
    if (!p) return kNull;
    std::string out(p);
    std::free(p);
    return out;
}

std::string block_replace(const std::string& t, const std::string& s, const std::string& r, ISC_LONG all,
                          ISC_LONG fold) {
    return text(intern_replacestring(t.c_str(), s.c_str(), r.c_str(), &all, &fold, 1));
}

}  // namespace

TEST(StrSearch, ReplaceStringInBothModes) {
    const struct {
        const char *t, *s, *r;
        ISC_LONG all, fold;
        const char* want;
    } cases[] = {
        {"Abcabc", "ABC", "x", 1, 1, "xx"},
        {"Abcabc", "ABC", "x", 0, 1, "xabc"},
        {"Abcabc", "ABC", "x", 1, 0, "Abcabc"},
        {"abcAbcabc", "abc", "x", 1, 0, "xAbcx"},
        {"abcAbcabc", "abc", "x", 0, 0, "xAbcabc"},
        {"\xC4" "BC \xE4" "bc", "\xE4" "bc", "-", 1, 1, "- -"},  // StringUpTab maps ä to Ä
        {"\xC4" "BC \xE4" "bc", "\xE4" "bc", "-", 1, 0, "\xC4" "BC -"},
        {"aaa", "aa", "b", 1, 0, "ba"},  // no overlap
        {"aaaa", "a", "aa", 1, 0, "aaaaaaaa"},  // a replacement is not searched again
        {"abc", "", "x", 1, 0, ""},  // an empty search gives the empty text
        {"", "a", "x", 1, 0, ""},
        {"abc", "abcd", "x", 1, 0, "abc"},  // search longer than the text
        {"abc", "abc", "", 1, 0, ""},
        {"abcdefgh", "xy", "", 1, 0, "abcdefgh"},  // sized from the real matches
        {"hello world", "xyz", "", 1, 0, "hello world"},
        {"hello world", "o", "", 1, 0, "hell wrld"},
        {"hello world", "world", "there", 7, 3, "hello there"},  // any non-zero flag is set
        {"x\xFFy\xDF", "\xFF", "\xDF", 1, 1, "x\xDFy\xDF"},  // bytes above 0x7F by their unsigned value
    };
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
    ASSERT_EQ(got.size(), 120000u);
    EXPECT_EQ(got, [] {
        std::string s;
        for (int i = 0; i < 40000; ++i) s += "xyz";
        return s;
    }());
    // Shrinking with few matches: the buffer is sized from the real count.
    EXPECT_EQ(heap_replace("abcdefgh", "xy", "", 1, 0), "abcdefgh");
    EXPECT_EQ(heap_replace(std::string(100000, 'b') + "ab", "ab", "", 1, 1), std::string(100000, 'b'));
}

TEST(StrSearch, BlockModeCutsAt32767) {
    // 20000 a -> 40000 characters: cut to the block's 32767.
    const std::string got = block_replace(std::string(20000, 'a'), "a", "bb", 1, 0);
    EXPECT_EQ(got, std::string(32767, 'b'));
    // Exactly 32767 comes back whole.
    const std::string exact = block_replace(std::string(32766, 'c') + "a", "a", "d", 1, 0);
    EXPECT_EQ(exact, std::string(32766, 'c') + "d");
    std::string xy;
    for (int i = 0; i < 16384; ++i) xy += "xy";
    EXPECT_EQ(text(replace(std::string(16384, 'a').c_str(), "a", "xy")), xy.substr(0, 32767));
}

TEST(StrSearch, ReplaceNulls) {
    const ISC_LONG one = 1;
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
