// Blob results: strblob, blobcat, blobcatstr, blobreplacestring, and the
// spreadsheet quoting of a blob.
#include "standin.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

using namespace standin;

extern "C" {
// Names with C linkage carry no parameter types, so a changed signature would still link against
// these declarations; keep them in step with the definitions. The functions with a blob result
// take the output record last and return that same pointer.
BLOBCALLBACK strblob(const char*, BLOBCALLBACK);
BLOBCALLBACK blobcat(BLOBCALLBACK, BLOBCALLBACK, BLOBCALLBACK);
BLOBCALLBACK blobcatstr(BLOBCALLBACK, const char*, BLOBCALLBACK);
BLOBCALLBACK blobreplacestring(BLOBCALLBACK, const char*, const char*, const ISC_LONG*, const ISC_LONG*, BLOBCALLBACK);
char* excelblob(BLOBCALLBACK);
}

namespace {

// Cuts a text into segments of the given size, the last one shorter if need be: five bytes by two
// give 2, 2 and 1. An empty text gives no segment at all, and size must be above zero or the loop
// never ends.
std::vector<std::string> pieces(const std::string& s, std::size_t size) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size(); i += size) out.push_back(s.substr(i, size));
    return out;
}

// Lengths of the written segments in order, for tests that care where the cuts fall and not only
// about the joined content.
std::vector<std::size_t> sizes(const OutputBlob& b) {
    std::vector<std::size_t> v;
    for (const std::string& s : b.segments()) v.push_back(s.size());
    return v;
}

using Sizes = std::vector<std::size_t>;

TEST(StrBlob, CutsTrailingWhiteSpaceAndNeverGivesNull) {
    // Only trailing white space goes; leading and inner blanks stay. The byte 0xA0, a no-break
    // space in Windows-1252, does not count as white space and is kept.
    struct Case {
        const char* text;
        std::string content;
    } cases[] = {{"abc  \r\n", "abc"}, {"", ""}, {nullptr, ""}, {" \t\n", ""}, {"  a b", "  a b"}, {"x\xA0", "x\xA0"}};
    for (const Case& c : cases) {
        OutputBlob out;
        EXPECT_EQ(strblob(c.text, out.record()), out.record());
        EXPECT_EQ(out.content(), c.content) << (c.text ? c.text : "NULL");
        // Even an empty or NULL text writes one segment, of length zero.
        EXPECT_EQ(out.segments().size(), 1u) << (c.text ? c.text : "NULL");
    }
}

// A segment's length is 16 bits: longer texts go out in several segments, whole.
TEST(StrBlob, LongTextsInSegmentsOfAtMost65535Bytes) {
    // 200000 bytes make three full segments, 3 x 65535 = 196605, and a rest of 3395. The pair
    // 65535 and 65536 tests both sides of the limit.
    struct Case {
        std::size_t n;
        Sizes segments;
    } cases[] = {{65535, {65535}}, {65536, {65535, 1}}, {200000, {65535, 65535, 65535, 3395}}, {32767, {32767}}};
    for (const Case& c : cases) {
        std::string s(c.n, 'x');
        OutputBlob out;
        strblob(s.c_str(), out.record());
        EXPECT_EQ(sizes(out), c.segments) << c.n;
        EXPECT_TRUE(out.content() == s) << c.n;
    }
    // With a null output blob the record is still returned, but nothing is written to it.
    OutputBlob null_out(true);
    EXPECT_EQ(strblob("abc", null_out.record()), null_out.record());
    EXPECT_TRUE(null_out.segments().empty());
}

TEST(BlobCat, JoinsWithCrLfAndKeepsEveryByte) {
    InputBlob a({"one"}), b({"two"});
    OutputBlob out;
    EXPECT_EQ(blobcat(a.record(), b.record(), out.record()), out.record());
    EXPECT_EQ(out.content(), "one\r\ntwo");
    // The line break is a segment of its own, and the segments of the inputs are not merged with
    // it.
    EXPECT_EQ(sizes(out), (Sizes{3, 2, 3}));

    InputBlob sp({"a  ", " \n"}), c({"x"});
    OutputBlob kept;
    blobcat(sp.record(), c.record(), kept.record());
    EXPECT_EQ(kept.content(), "a   \n\r\nx");
    EXPECT_EQ(sizes(kept), (Sizes{3, 2, 2, 1}));

    // Three ways for an input to be absent: a blob marked null although it holds "z", no record at
    // all, and a record of zeros. Each counts as empty, so only the line break is written.
    InputBlob n1({"z"}, true), n2({"z"}, true);
    blobcallback engine_null{};
    OutputBlob nulls, missing, zero;
    blobcat(n1.record(), n2.record(), nulls.record());
    blobcat(nullptr, nullptr, missing.record());
    blobcat(&engine_null, &engine_null, zero.record());
    for (const OutputBlob* o : {&nulls, &missing, &zero}) {
        EXPECT_EQ(o->content(), "\r\n");
        EXPECT_EQ(sizes(*o), Sizes{2});
    }
}

TEST(BlobCat, CopiesLongBlobsOfEveryShape) {
    std::string s;
    // Counting numbers make the text differ from place to place, so a lost, doubled or misplaced
    // piece shows up, which a run of one character could hide.
    for (int i = 0; s.size() < 200000; ++i) s += std::to_string(i) + ' ';
    for (std::size_t seg : {256u, 1024u, 65535u}) {
        InputBlob a(pieces(s, seg)), b(pieces(s, 1024));
        OutputBlob out;
        blobcat(a.record(), b.record(), out.record());
        EXPECT_TRUE(out.content() == s + "\r\n" + s) << seg;
        // Each input segment becomes one output segment, and the 1 is the line break between the
        // two blobs.
        EXPECT_EQ(out.segments().size(), pieces(s, seg).size() + 1 + pieces(s, 1024).size()) << seg;
    }
    // A record that claims no longest segment is still copied through.
    InputBlob z({"abc", "de"});
    // The copy must not size its reads by this field alone, or a zero would leave it no room for
    // any byte.
    z.record()->blob_max_segment = 0;
    OutputBlob out;
    blobcat(z.record(), z.record(), out.record());
    // The same record is passed twice, but the first pass has read it to its end and nothing
    // rewinds it, so nothing follows the line break.
    EXPECT_EQ(out.content(), "abcde\r\n");
}

// An engine that answers "more to come" without bytes for ever: the copy ends.
TEST(BlobCat, EndsOnAnEngineThatNeverEnds) {
    struct Endless {
        static short get(void*, ISC_UCHAR*, ISC_USHORT, ISC_USHORT* len) {
            *len = 0;
            return -1;
        }
    } endless;
    blobcallback r{};
    r.blob_handle = &endless;
    r.blob_get_segment = &Endless::get;
    r.blob_total_length = 100;
    r.blob_number_segments = 2;
    OutputBlob out;
    blobcat(&r, &r, out.record());
    EXPECT_EQ(out.content(), "\r\n");
    // One segment for the line break and at most three for each input, whose record announces two.
    // The limit leaves room for a few empty segments but not for an endless run of them.
    EXPECT_LE(out.segments().size(), 1u + 2 * 3);
}

TEST(BlobCatStr, JoinsTheTextWithItsWhiteSpaceCut) {
    struct Case {
        std::vector<std::string> a;
        bool null_a;
        const char* text;
        std::string content;
    } cases[] = {
        {{"a b "}, false, "x  \n", "a b \r\nx"}, {{}, true, "x ", "\r\nx"}, {{"one"}, false, nullptr, "one\r\n"},
        {{"one"}, false, "", "one\r\n"},         {{}, false, "t", "\r\nt"},
    };
    for (const Case& c : cases) {
        InputBlob a(c.a, c.null_a);
        OutputBlob out;
        EXPECT_EQ(blobcatstr(a.record(), c.text, out.record()), out.record());
        EXPECT_EQ(out.content(), c.content);
        // The text is the last segment, whole, and is written even when empty: for "one" and NULL
        // the content is "one\r\n", so the part after the break is "" and a segment of length zero
        // must end the blob.
        EXPECT_EQ(out.segments().back(), c.content.substr(c.content.find("\r\n") + 2));
    }
    OutputBlob missing;
    blobcatstr(nullptr, "y", missing.record());
    EXPECT_EQ(missing.content(), "\r\ny");
}

// Runs one replacement and returns the joined result. The two switches go by address because the
// function takes pointers, and each result is checked for the segment limit on the way.
std::string replaced(const std::vector<std::string>& segs, bool null_blob, const char* search, const char* repl,
                     ISC_LONG all, ISC_LONG ignore) {
    InputBlob in(segs, null_blob);
    OutputBlob out;
    EXPECT_EQ(blobreplacestring(in.record(), search, repl, &all, &ignore, out.record()), out.record());
    for (const std::string& s : out.segments()) EXPECT_LE(s.size(), 65535u);
    return out.content();
}

TEST(BlobReplaceString, ReplacesFirstOrEvery) {
    // Trailing white space is cut from the result: taking "world" out of "hello world  \n" leaves
    // "hello" and nothing behind it. An empty search text gives an empty result, not the stored
    // text. Ignoring case reaches beyond ASCII: 0xE4 and 0xC4 are the small and capital a-umlaut
    // of Windows-1252.
    struct Case {
        std::string stored;
        const char* search;
        const char* repl;
        ISC_LONG all, ignore;
        std::string want;
    } cases[] = {
        {"a-b-c", "-", "+", 1, 0, "a+b+c"},
        {"a-b-c", "-", "+", 0, 0, "a+b-c"},
        {"Abcabc", "ABC", "x", 1, 1, "xx"},
        {"Abcabc", "ABC", "x", 0, 1, "xabc"},
        {"Abcabc", "ABC", "x", 1, 0, "Abcabc"},
        {"hello world", "xyz", "", 1, 0, "hello world"},  // shorter replacement, no match
        {"hello world  \n", "world", "", 1, 0, "hello"},
        {"abc", "", "x", 1, 0, ""},
        {"", "a", "b", 1, 0, ""},
        {"\xE4rger", "\xC4", "Ae", 1, 1, "Aerger"},
    };
    // Each text is stored once as a single segment and once as segments of one byte, so that a
    // match such as "world" has to be found across segment borders.
    for (const Case& c : cases)
        for (const auto& segs : {std::vector<std::string>{c.stored}, pieces(c.stored, 1)})
            EXPECT_EQ(replaced(segs, false, c.search, c.repl, c.all, c.ignore), c.want) << c.stored;
    EXPECT_EQ(replaced({"abc"}, true, "a", "b", 1, 0), "");
}

TEST(BlobReplaceString, ResultsOfAnyLength) {
    // 200 KB grows to 400 KB: written whole, in segments of at most 65535 bytes.
    std::string s, want;
    while (s.size() < 200000) {
        s += "ab";
        want += "xyzw";
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long texts.
    EXPECT_TRUE(replaced(pieces(s, 256), false, "ab", "xyzw", 1, 0) == want);
    // And shrinks to nothing but a tail.
    EXPECT_EQ(replaced(pieces(s + "!", 1024), false, "ab", "", 1, 0), "!");
    // One match deep in the blob, past 32767 bytes.
    std::string deep = std::string(100000, 'a') + "needle" + std::string(100000, 'b');
    // The first-match-only mode still has to copy everything behind the match, here another 100000
    // bytes.
    EXPECT_TRUE(replaced(pieces(deep, 1024), false, "needle", "", 0, 0) ==
                std::string(100000, 'a') + std::string(100000, 'b'));
}

TEST(BlobReplaceString, NullArgumentsWriteNothing) {
    InputBlob in({"a-b"});
    ISC_LONG one = 1;
    OutputBlob a, b, c, d;
    blobreplacestring(in.record(), nullptr, "+", &one, &one, a.record());
    blobreplacestring(in.record(), "-", nullptr, &one, &one, b.record());
    blobreplacestring(in.record(), "-", "+", nullptr, &one, c.record());
    blobreplacestring(in.record(), "-", "+", &one, nullptr, d.record());
    // No segment at all is written, not even the empty one that strblob writes for NULL.
    for (const OutputBlob* o : {&a, &b, &c, &d}) EXPECT_TRUE(o->segments().empty());
}

TEST(ExcelBlob, QuotesTheBlobText) {
    // Inner quotes are doubled, carriage returns dropped and trailing blanks cut before the outer
    // quotes are added, so "x\r\ny  " becomes x, a line feed and y between quotes.
    struct Case {
        std::string stored, want;
    } cases[] = {{"a\"b", "\"a\"\"b\""}, {"x\r\ny  ", "\"x\ny\""}, {"", "\"\""}};
    for (const Case& c : cases)
        for (const auto& segs : {std::vector<std::string>{c.stored}, pieces(c.stored, 1)}) {
            InputBlob b(segs);
            auto r = take(excelblob(b.record()));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(std::string(r.get()), c.want);
        }
    // A long blob: the body ends at 31997 characters, inside the block.
    InputBlob big(pieces(std::string(100000, 'q'), 256));
    auto r = take(excelblob(big.record()));
    ASSERT_NE(r, nullptr);
    // With both quotes the text has 31999 characters, and its NUL is the 32000th byte.
    EXPECT_EQ(std::string(r.get()), "\"" + std::string(31997, 'q') + "\"");
    blobcallback engine_null{};
    const long before = Allocations::count;
    EXPECT_EQ(excelblob(&engine_null), nullptr);
    EXPECT_EQ(excelblob(nullptr), nullptr);
    // A NULL result must not leave a block behind, as nobody would hold a pointer to free it.
    EXPECT_EQ(Allocations::count, before);
}

}  // namespace

// A replacement that would multiply the text beyond 256 MiB gives NULL (a null
// handle) instead of gigabytes on the server's heap; one just under it is exact.
TEST(BlobReplaceString, ResultBeyondTheHeapLimitIsNull) {
    const ISC_LONG one = 1, zero = 0;
    const std::string repl(32767, 'x');
    {
        InputBlob in({std::string(9000, 'a')});  // 9000 * 32767 bytes: about 281 MiB
        OutputBlob out;
        blobreplacestring(in.record(), "a", repl.c_str(), &one, &zero, out.record());
        // NULL is told through the output record itself: its handle is cleared, and no segment may
        // have been written before that.
        EXPECT_EQ(out.record()->blob_handle, nullptr);
        EXPECT_TRUE(out.segments().empty());
    }
    {
        // 100 x 32767 is 3276700 bytes, about 3.1 MiB and well inside the limit, so the handle
        // stays and the result is complete.
        InputBlob in({std::string(100, 'a')});
        OutputBlob out;
        blobreplacestring(in.record(), "a", repl.c_str(), &one, &zero, out.record());
        EXPECT_NE(out.record()->blob_handle, nullptr);
        EXPECT_EQ(out.content().size(), 100u * 32767u);
    }
}
