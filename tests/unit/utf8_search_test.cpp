// Search and replace over UTF-8 texts by UTF-16 units, and the worker on units.
#include "standin.h"
#include "tavro_udf.h"
#include "utf8_units.h"

#include <unicode/ustring.h>
#include <unicode/uchar.h>

#include <climits>
#include <cstdlib>
#include <string>

using namespace standin;

extern "C" {
ISC_LONG* u_substr(const char*, const char*);
char* u_replacestring(const char*, const char*, const char*, const ISC_LONG*, const ISC_LONG*);
// Each pointer is followed by its length in UTF-16 units. The last two numbers are flags: replace
// all matches, and ignore case.
UChar* intern_u_replacestring(const UChar*, ISC_LONG, const UChar*, ISC_LONG, const UChar*, ISC_LONG, ISC_LONG,
                              ISC_LONG);
}

namespace {

// Copies the text before the result is released, and turns NULL into a visible marker, so that a
// table row can tell NULL from an empty string.
std::string text(char* r) {
    auto p = take(r);
    return p ? std::string(p.get()) : std::string("<NULL>");
}
std::string number(ISC_LONG* r) {
    auto p = take(r);
    return p ? std::to_string(*p) : std::string("<NULL>");
}
// The library takes its numbers by address; the by-value parameters give each call its own copies
// to point to.
std::string replaced(const char* s, const char* search, const char* repl, ISC_LONG all, ISC_LONG icase) {
    return text(u_replacestring(s, search, repl, &all, &icase));
}

}  // namespace

TEST(Utf8Search, Substr) {
    // Positions start at 0 and count UTF-16 units, so in "😀ñ😀b" the b is at 2 + 1 + 2 = 5. An
    // empty pattern is found at 0 even in an empty text, a missing one gives NULL, and case
    // matters: "ä" is found after "Ä", at 2.
    const struct {
        const char* s;
        const char* p;
        const char* want;
    } cases[] = {
        {"añb", "b", "2"}, {"añb", "x", "<NULL>"}, {"añb", "", "0"},      {"😀ñ😀b", "b", "5"},
        {"", "", "0"},     {"", "a", "<NULL>"},    {"abcabc", "ca", "2"}, {"aÄä", "ä", "2"},
    };
    for (const auto& c : cases) EXPECT_EQ(number(u_substr(c.s, c.p)), c.want) << c.s << " " << c.p;
}

TEST(Utf8Search, Replace) {
    // Matches are taken from left to right and do not overlap: in "aaa" the search for "aa"
    // matches at 0 and goes on at 2, giving "ba". An empty search gives an empty text, not the
    // unchanged one. With all at 0 only the first match is replaced.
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
    // Each of the 8191 matches would give 100 characters. The expected text has 8191 characters
    // but 16382 UTF-16 units and 32764 bytes, which shows that the limit counts characters and
    // cuts none in half.
    for (int i = 0; i < 100; ++i) r += "😀";
    std::string got = replaced(s.c_str(), "a", r.c_str(), 1, 0);
    std::string want;
    for (int i = 0; i < 8191; ++i) want += "😀";
    EXPECT_EQ(got, want);
    got = replaced(s.c_str(), "A", "éé", 1, 1);
    // The full result would have 16382 characters; it stops at 8191, each of two bytes.
    EXPECT_EQ(got.size(), 2u * 8191);
}

TEST(Utf8Search, WorkerGivesTheExactResult) {
    // The worker has no limit of 8191 characters, so the caller gets the whole text. Its result
    // ends with a NUL, on which the comparisons here rely, and belongs to the caller, who releases
    // it with std::free.
    std::u16string text(80000, u'a');  // an 80 KB blob's worth, no match
    UChar* r = intern_u_replacestring(text.data(), 80000, u"xy", 2, u"", 0, 1, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::u16string(r), text);
    std::free(r);
    r = intern_u_replacestring(text.data(), 80000, u"A", 1, u"bcd", 3, 1, 1);
    ASSERT_NE(r, nullptr);
    // 80000 matches of one unit each grow to three units, so the last unit, at 239999, is the
    // final d.
    EXPECT_EQ(u_strlen(r), 240000);
    EXPECT_EQ(r[239999], u'd');
    std::free(r);
    // With the flag for all matches at 0, the second hyphen stays.
    r = intern_u_replacestring(u"a-b-c", 5, u"-", 1, u"+", 1, 0, 0);
    EXPECT_EQ(std::u16string(r), u"a+b-c");
    std::free(r);
    r = intern_u_replacestring(u"abc", 3, u"", 0, u"x", 1, 1, 0);  // empty search: empty text
    EXPECT_EQ(std::u16string(r), u"");
    std::free(r);
    r = intern_u_replacestring(nullptr, 5, u"a", 1, nullptr, 3, 1, 0);  // null texts count as empty
    EXPECT_EQ(std::u16string(r), u"");
    std::free(r);
    // A null replacement counts as empty whatever length comes with it, even a negative one, so
    // the matches are simply removed.
    r = intern_u_replacestring(u"aba", 3, u"a", 1, nullptr, -4, 1, 0);
    EXPECT_EQ(std::u16string(r), u"b");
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

extern "C" {
BLOBCALLBACK u_blobreplacestring(BLOBCALLBACK, const char*, const char*, const ISC_LONG*, const ISC_LONG*,
                                 BLOBCALLBACK);
ISC_LONG* u_blobsubstr(BLOBCALLBACK, const char*);
}

namespace {

// The UTF-8 form of U+FFFD, from which the expected texts below are put together.
const std::string FFFD = "\xEF\xBF\xBD";

// The blob's text as u_blobreplacestring writes it when nothing matches.
std::string blob_text(std::vector<std::string> segments) {
    InputBlob in(std::move(segments));
    OutputBlob out;
    const ISC_LONG one = 1;
    // The search is U+0001, which none of the texts passed in contains. Nothing is replaced, and
    // the output shows just the decoding and the cut of trailing white space.
    EXPECT_EQ(u_blobreplacestring(in.record(), "\x01", "", &one, &one, out.record()), out.record());
    return out.content();
}

// Joins the segments into one blob and gives the position as text, with "<NULL>" for a NULL
// result, so that it can be told apart from the "-1" of a missing pattern.
std::string blob_pos(std::vector<std::string> segments, const char* pattern, bool null_blob = false) {
    InputBlob in(std::move(segments), null_blob);
    return number(u_blobsubstr(in.record(), pattern));
}

}  // namespace

TEST(Utf8Blob, IllFormedBytesBecomeReplacementCharacters) {
    // How many U+FFFD appear depends on how far the bytes could still become a character. E2 82 is
    // a proper beginning, so the cut sequence gives one. C0 can begin nothing, and ED cannot be
    // followed by A0, so there each byte gives its own. A lone A0 is a stray byte, while C2 A0 is
    // a no-break space and stays.
    const struct {
        std::vector<std::string> segs;
        std::string want;
    } cases[] = {
        {{"a\xE2\x82"
          "b"},
         "a" + FFFD + "b"},                                 // a cut sequence: one U+FFFD
        {{"\xC0\xAF"}, FFFD + FFFD},                        // over-long: each byte
        {{"\xED\xA0\x80x"}, FFFD + FFFD + FFFD + "x"},      // a surrogate: each byte
        {{"\xF4\x90\x80\x80"}, FFFD + FFFD + FFFD + FFFD},  // past U+10FFFF
        {{"\xF0\x9F\x98"}, FFFD},                           // cut at the end
        {{"\x80\xBF"}, FFFD + FFFD},                        // stray continuation bytes
        {{"a\xF0\x9F",
          "\x98\x80"
          "b"},
         "a😀b"},  // split across segments: whole again
        {{"ab\xFF", "c"}, "ab" + FFFD + "c"},
        {{"abc\xC2\xA0  \r\n"}, "abc\xC2\xA0"},  // only ASCII white space is cut
        {{"x\xA0 "}, "x" + FFFD},
        {{""}, ""},
    };
    // blob_text receives a copy of the segments, so the first one can still name the row in a
    // failure message. Every row therefore needs at least one segment.
    for (const auto& c : cases) EXPECT_EQ(blob_text(c.segs), c.want) << c.segs[0];
}

TEST(Utf8Blob, Substr) {
    EXPECT_EQ(blob_pos({"añb"}, "x"), "-1");
    EXPECT_EQ(blob_pos({"añb"}, "b"), "2");
    // The pattern spans two segments and is found all the same, at the position counted over the
    // whole blob.
    EXPECT_EQ(blob_pos({"a", "ñ", "b"}, "ñb"), "1");
    // The emoji takes two units and the cut sequence becomes one U+FFFD, so b is at 3.
    EXPECT_EQ(blob_pos({"😀\xE2\x82", "b"}, "b"), "3");  // U+FFFD counts one unit
    EXPECT_EQ(blob_pos({"abc"}, ""), "0");
    EXPECT_EQ(blob_pos({"abc  "}, " "), "-1");  // the trailing white space is cut
    EXPECT_EQ(blob_pos({"abc"}, "a", true), "<NULL>");
    InputBlob in({"abc"});
    EXPECT_EQ(u_blobsubstr(in.record(), nullptr), nullptr);
}

TEST(Utf8Blob, Replace) {
    const ISC_LONG one = 1, zero = 0;
    {
        InputBlob in({"a-b-", "c"});
        OutputBlob out;
        u_blobreplacestring(in.record(), "-", "+", &one, &zero, out.record());
        EXPECT_EQ(out.content(), "a+b+c");
    }
    {
        InputBlob in({"Ärger ärger"});
        OutputBlob out;
        // With all at 0 and icase at 1, the first word matches despite its case and the second is
        // left alone.
        u_blobreplacestring(in.record(), "ÄRGER", "x", &zero, &one, out.record());
        EXPECT_EQ(out.content(), "x ärger");
    }
    {
        InputBlob in({}, true);  // a NULL blob counts as empty: one empty segment
        OutputBlob out;
        EXPECT_EQ(u_blobreplacestring(in.record(), "a", "b", &one, &one, out.record()), out.record());
        // The output blob is still written, with one empty segment, unlike the case of a NULL
        // argument below, where nothing is written.
        EXPECT_EQ(out.segments(), std::vector<std::string>{""});
    }
    for (int pos = 0; pos < 4; ++pos) {  // a NULL argument writes nothing
        InputBlob in({"abc"});
        OutputBlob out;
        // pos puts the NULL in turn at the search, the replacement, the all flag and the
        // ignore-case flag.
        u_blobreplacestring(in.record(), pos == 0 ? nullptr : "a", pos == 1 ? nullptr : "b", pos == 2 ? nullptr : &one,
                            pos == 3 ? nullptr : &one, out.record());
        EXPECT_TRUE(out.segments().empty()) << pos;
    }
}

// Long blobs: the result is exact however long, and goes out in several segments.
TEST(Utf8Blob, LongResultsAreWrittenWholeInSegments) {
    // 81920 bytes are more than one segment of 65535 can hold, so even the unchanged text has to
    // be divided.
    std::vector<std::string> segs(80, std::string(1024, 'a'));  // 80 KB
    const ISC_LONG one = 1, zero = 0;
    {
        InputBlob in(segs);
        OutputBlob out;
        u_blobreplacestring(in.record(), "xy", "", &one, &zero, out.record());
        EXPECT_EQ(out.content(), std::string(81920, 'a'));
        for (const std::string& s : out.segments()) EXPECT_LE(s.size(), 65535u);
    }
    {
        InputBlob in(segs);
        OutputBlob out;
        u_blobreplacestring(in.record(), "A", "ää", &one, &one, out.record());
        std::string want;
        for (int i = 0; i < 81920; ++i) want += "ää";
        EXPECT_EQ(out.content(), want);  // 327680 bytes
        // Five full segments hold 327675 bytes, five fewer than the result, so at least six are
        // needed.
        EXPECT_GE(out.segments().size(), 6u);
        for (const std::string& s : out.segments()) EXPECT_LE(s.size(), 65535u);
    }
}

// A result beyond 256 MiB gives NULL (a null handle), never gigabytes on the heap.
TEST(Utf8Blob, ResultBeyondTheHeapLimitIsNull) {
    const ISC_LONG one = 1, zero = 0;
    const std::string repl(8191, 'x');
    // 17000 * 8191 is 139247000 units, against a limit of 134217728. At two bytes a unit that is
    // more than 256 MiB, although the input itself is small.
    InputBlob in({std::string(17000, 'a')});  // 17000 * 8191 units: beyond 128 Mi units
    OutputBlob out;
    u_blobreplacestring(in.record(), "a", repl.c_str(), &one, &zero, out.record());
    EXPECT_EQ(out.record()->blob_handle, nullptr);
    EXPECT_TRUE(out.segments().empty());
}

// The linear-time search of the replacement worker finds exactly the windows that
// comparing each window with ICU's case-insensitive comparison finds: random texts
// over letters whose case folding changes length or crosses planes.
TEST(Utf8Replace, LinearSearchAgreesWithWindowByWindowComparison) {
    // ß, ẞ, ﬀ and İ fold to more than one unit, while ſ, the Kelvin sign and ς fold to a letter
    // that is also in the list. The lone surrogates D801 and DC00 can land next to each other and
    // form U+10400, so a window may also begin or end inside a pair.
    const std::vector<std::u16string> alphabet = {u"a", u"A", u"s", u"S", u"\u00DF", u"\u1E9E", u"\u017F", u"k",
                                                  u"K", u"\u212A", u"\u0131", u"\u0130", u"i", u"\u03A3", u"\u03C3",
                                                  u"\u03C2", u"\U00010400", u"\U00010428", u"\xD801", u"\xDC00",
                                                  u"\uFB00", u"f", u"F"};
    std::uint32_t x = 12345;
    // A linear congruential generator on 32 bits that relies on unsigned wrap-around. The comma
    // expression stores the new state and then returns it without its low 8 bits: the lowest bit
    // merely alternates, which would make next() % 2 predictable.
    auto next = [&x] { return x = x * 1103515245u + 12345u, (x >> 8); };
    auto random_text = [&](std::size_t pieces) {
        std::u16string s;
        for (std::size_t i = 0; i < pieces; ++i) s += alphabet[next() % alphabet.size()];
        return s;
    };
    // The replacement is not in the alphabet, so each # in a result marks exactly one match.
    const UChar rep[] = {u'#'};
    for (int round = 0; round < 20000; ++round) {
        // The text has 0 to 11 pieces and may be shorter than the search; the search has at least
        // one piece, so it is never empty here.
        std::u16string text = random_text(next() % 12), search = random_text(1 + next() % 3);
        bool all = next() % 2, ignore = next() % 4 != 0;
        const UChar* t = reinterpret_cast<const UChar*>(text.c_str());
        const UChar* s = reinterpret_cast<const UChar*>(search.c_str());
        const int32_t tn = static_cast<int32_t>(text.size()), sn = static_cast<int32_t>(search.size());
        std::u16string expected;
        for (int32_t i = 0; i < tn;) {
            // The length is tested first, so that the comparison never reads past the end of the
            // text. Both sides are compared over the same number of units, sn, which is why ß
            // never matches "ss" here.
            bool hit = sn <= tn - i && (ignore ? u_strncasecmp(t + i, s, sn, U_FOLD_CASE_DEFAULT) == 0
                                               : std::u16string_view(text).substr(i, sn) == search);
            if (hit) {
                expected += u'#';
                // Steps over the whole match, so matches do not overlap. When only the first is
                // wanted, the rest of the text is copied unchanged and the loop ends.
                i += sn;
                if (!all) {
                    expected += text.substr(i);
                    break;
                }
            } else {
                expected += text[i++];
            }
        }
        // The worker reports the length of its result through n, and the string below is built
        // from that length instead of searching for a NUL. The starting value of -1 is no possible
        // length.
        int32_t n = -1;
        UChar* got = tavro::utf8::replace_units(t, tn, s, sn, rep, 1, all, ignore, -1, &n);
        ASSERT_NE(got, nullptr);
        std::u16string g(reinterpret_cast<const char16_t*>(got), static_cast<std::size_t>(n));
        // Released before the comparison, because a failing ASSERT_EQ leaves the test at once and
        // the buffer would leak; g already holds a copy.
        std::free(got);
        ASSERT_EQ(g, expected) << "round " << round;
    }
}
