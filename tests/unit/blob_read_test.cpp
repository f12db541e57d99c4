// Blobs read as text, on blobs delivered whole, in small pieces and in the
// shapes the engine makes, up to 200 KB.
#include "standin.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace standin;

extern "C" {
// The int chooses where the result lives: with 0 the tests release it with std::free, with 1 they
// hand it to take, as they do with the results of the other functions.
char* intern_blobaspchar(BLOBCALLBACK, int);
char* blobaspchar(BLOBCALLBACK);
ISC_LONG* blobsize(BLOBCALLBACK);
ISC_LONG* blobsegmentcount(BLOBCALLBACK);
ISC_LONG* blobmaxsegmentlength(BLOBCALLBACK);
char* blobmid(BLOBCALLBACK, const ISC_LONG*, const ISC_LONG*);
// Counts its start from 1 where blobmid counts from 0: on "abcdef" with 2 and 3 this one gives
// "bcd" and blobmid "cde".
char* r_blobmid(BLOBCALLBACK, const ISC_LONG*, const ISC_LONG*);
char* blobleft(BLOBCALLBACK, const ISC_LONG*);
char* blobright(BLOBCALLBACK, const ISC_LONG*);
char* blobline(BLOBCALLBACK, const ISC_LONG*);
ISC_LONG* bloblinecount(BLOBCALLBACK);
ISC_LONG* blobwordcount(BLOBCALLBACK);
ISC_LONG* blobcompare(BLOBCALLBACK, BLOBCALLBACK);
// The sign is the reverse of C's strcmp: "a" against "b" is expected to be positive.
ISC_LONG* b_strcmp(BLOBCALLBACK, BLOBCALLBACK);
ISC_LONG* blobsubstr(BLOBCALLBACK, const char*);
// The pattern comes first here and the position counts from 1, with 0 for not found; blobsubstr
// takes the blob first, counts from 0 and gives -1.
ISC_LONG* b_strpos(const char*, BLOBCALLBACK);
ISC_LONG* b_textpos(const char*, BLOBCALLBACK);
}

namespace {

// The last piece holds what is left over: "abcde" by 2 gives "ab", "cd", "e". An empty text gives
// no pieces at all, and size must not be 0 or the loop would not advance.
std::vector<std::string> pieces(const std::string& s, std::size_t size) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size(); i += size) out.push_back(s.substr(i, size));
    return out;
}

// The same bytes in the segment shapes the engine uses: one segment, 256-byte
// pieces (concatenations, loops), 1024-byte pieces (SUBSTRING), single bytes.
std::vector<std::vector<std::string>> shapes(const std::string& s) {
    // For an empty text the first shape is one empty segment and the others have no segment, so
    // both forms of an empty blob get read. 65535 is the most a 16-bit segment length can hold.
    return {{s}, pieces(s, 256), pieces(s, 1024), pieces(s, 1), pieces(s, 65535)};
}

// Takes over the result block and copies its text, up to the first NUL, before the block is
// released on return. A null pointer becomes the word "NULL", so that EXPECT_EQ can compare and
// print it.
std::string text(char* p) {
    auto r = take(p);
    return r ? std::string(r.get()) : "NULL";
}

std::string integer(ISC_LONG* p) {
    auto r = take(p);
    return r ? std::to_string(*r) : "NULL";
}

std::string mid(const std::vector<std::string>& segs, ISC_LONG start, ISC_LONG count) {
    InputBlob b(segs);
    return text(blobmid(b.record(), &start, &count));
}

// 200,000 bytes of 100-byte lines, every position known.
const std::string line =
    "The quick brown fox jumps over the lazy dog; 0123456789 Pack my box with five dozen liquor jugs....\n";
std::string lines(std::size_t n) {
    std::string s;
    while (s.size() < n) s += line;
    // The loop adds whole lines and so may run past n; the cut makes the length exact. With n =
    // 200000 the text ends just after a line feed, which later tests count on.
    return s.substr(0, n);
}

TEST(BlobRead, TextCutsTrailingWhiteSpaceInEveryShape) {
    struct Case {
        std::string stored, text;
    } cases[] = {
        {"Hello  \r\n", "Hello"},  {"", ""},        {" \t\r\n\v\f", ""},
        {"  lead", "  lead"},      {"a\0b  ", "a"},  // the text ends at a NUL byte
        {"\xA0\xE4 ", "\xA0\xE4"},                   // no byte above 0x7F is white space
    };
    for (const Case& c : cases)
        for (const auto& segs : shapes(c.stored)) {
            InputBlob b(segs);
            EXPECT_EQ(text(blobaspchar(b.record())), c.text) << c.stored << " in " << segs.size();
        }
    // The explicit length keeps the bytes behind the NUL; built from the bare literal, the string
    // would end before it.
    std::string with_nul("a\0b  ", 5);
    InputBlob b({with_nul});
    EXPECT_EQ(text(blobaspchar(b.record())), "a");
}

TEST(BlobRead, Figures) {
    // 5 + 2 + 2 bytes make 9. The size counts the stored bytes, including the trailing white space
    // that blobaspchar would cut.
    InputBlob b({"Hello", "  ", "\r\n"});
    EXPECT_EQ(integer(blobsize(b.record())), "9");
    EXPECT_EQ(integer(blobsegmentcount(b.record())), "3");
    EXPECT_EQ(integer(blobmaxsegmentlength(b.record())), "5");
    InputBlob empty({});
    EXPECT_EQ(integer(blobsize(empty.record())), "0");
    EXPECT_EQ(text(blobaspchar(empty.record())), "");
}

TEST(BlobRead, PartsCountInTheStoredBytes) {
    // In "ab   " the text ends at offset 2, where the reader puts its NUL. The last two bytes,
    // offsets 3 and 4, lie behind it and come back as blanks, while a part that starts at 2 is
    // empty. A start before the blob moves to its first byte without shortening the count: -5 with
    // 2 gives "ab".
    struct Case {
        std::string stored;
        char fn;  // m blobmid, r r_blobmid, l blobleft, R blobright
        // The second number is used by the two mid functions alone; the rows for blobleft and
        // blobright carry a 0 there.
        ISC_LONG a, b;
        std::string want;
    } cases[] = {
        {"abcdef", 'm', 2, 3, "cde"},
        {"abcdef", 'r', 2, 3, "bcd"},
        {"abcdef", 'r', 6, 1, "f"},
        {"abcdef", 'r', 7, 1, ""},
        {"abcdef", 'm', 6, 1, ""},
        {"abcdef", 'l', 4, 0, "abcd"},
        {"abcdef", 'R', 2, 0, "ef"},
        {"abcdef", 'R', 10, 0, "abcdef"},
        {"ab   ", 'R', 2, 0, "  "},  // behind the reader's NUL
        {"ab   ", 'm', 2, 3, ""},    // starts on it
        {"ab   ", 'm', 1, 3, "b"},   // runs into it
        {"abcdef", 'm', -5, 2, "ab"},
        {"abcdef", 'm', 2, -1, ""},
        {"abcdef", 'r', 0, 2, "ab"},
        {"abcdef", 'r', INT_MIN, 2, "ab"},
        {"abcdef", 'l', -1, 0, ""},
        {"abcdef", 'R', -3, 0, ""},
        // start + count and total - n in 32 bits would overflow
        {"abcdef", 'm', INT_MAX, INT_MAX, ""},
        {"abcdef", 'm', 3, INT_MAX, "def"},
        {"abcdef", 'r', INT_MAX, INT_MAX, ""},
        {"abcdef", 'R', INT_MAX, 0, "abcdef"},
        {"abcdef", 'R', INT_MIN, 0, ""},
        {"abcdef", 'l', INT_MAX, 0, "abcdef"},
    };
    for (const Case& c : cases)
        for (const auto& segs : shapes(c.stored)) {
            InputBlob b(segs);
            ISC_LONG x = c.a, y = c.b;
            std::string got;
            switch (c.fn) {
                case 'm': got = text(blobmid(b.record(), &x, &y)); break;
                case 'r': got = text(r_blobmid(b.record(), &x, &y)); break;
                case 'l': got = text(blobleft(b.record(), &x)); break;
                default: got = text(blobright(b.record(), &x)); break;
            }
            EXPECT_EQ(got, c.want) << c.fn << "(" << c.stored << ", " << c.a << ", " << c.b << ")";
        }
}

// Beyond 32767 bytes: positions still count in the whole blob, and a result
// holds at most the first 32767 bytes of its part.
TEST(BlobRead, LongBlobsKeepTheirPositionsAndNeverOverrunTheBlock) {
    // The sizes sit on both sides of the 32767-byte result limit and of the 16-bit limit at 65535,
    // where a length kept in too small a type would wrap; 200000 is well past both.
    for (std::size_t n : {32767u, 32768u, 65535u, 65536u, 65537u, 200000u}) {
        const std::string s = lines(n);
        // The expected text, made without the code under test. Blanks and line feeds are the only
        // white space in these lines, so removing those two is enough.
        std::string cut = s;
        while (!cut.empty() && (cut.back() == '\n' || cut.back() == ' ')) cut.pop_back();
        for (const auto& segs : {std::vector<std::string>{s}, pieces(s, 256), pieces(s, 1024)}) {
            InputBlob b(segs);
            const std::string all = text(blobaspchar(b.record()));
            EXPECT_EQ(all.size(), std::min<std::size_t>(cut.size(), 32767)) << n;
            EXPECT_TRUE(all == cut.substr(0, 32767)) << n;
            EXPECT_EQ(mid(segs, static_cast<ISC_LONG>(n) - 40, 10), cut.substr(n - 40, 10)) << n;
            // Crosses the 32767 mark. At n = 32767 just 7 of the 20 bytes exist; in the longer
            // blobs all 20 must come back, as the limit applies to the result and not to the
            // position.
            EXPECT_EQ(mid(segs, 32760, 20), cut.substr(32760, 20)) << n;
            const std::string wide = mid(segs, 10, INT_MAX);
            EXPECT_TRUE(wide == cut.substr(10, 32767)) << n;
            ISC_LONG k = 50000;
            InputBlob r(segs);
            const std::string right = text(blobright(r.record(), &k));
            // The start counts back from the stored size n, not from the trimmed text: at 65536 it
            // is 15536, and the result is the first 32767 bytes from there. Blobs of up to 50000
            // bytes start at 0.
            const std::size_t from = n > 50000 ? n - 50000 : 0;
            EXPECT_TRUE(right == cut.substr(from, std::min<std::size_t>(32767, cut.size() - from))) << n;
        }
    }
}

// The cut depends on the whole blob: white space that stops 32767 bytes in is
// kept when a byte that is not white space follows it, later in the blob.
TEST(BlobRead, TheCutIsDecidedByTheWholeBlob) {
    // Leaves 7 bytes of the 32767 free. With 7 blanks and then "b", the "b" falls outside the
    // result, yet it makes the blanks count as text and they stay; with 6 blanks the "b" just
    // fits. With blanks alone they are all cut.
    const std::string a(32760, 'a');
    struct Case {
        std::string stored, want;
    } cases[] = {
        {a + std::string(100, ' ') + "b", a + std::string(7, ' ')},
        {a + std::string(100, ' '), a},
        {a + std::string(7, ' ') + "b", a + std::string(7, ' ')},
        {a + std::string(6, ' ') + "b", a + std::string(6, ' ') + "b"},
    };
    for (const Case& c : cases)
        for (const auto& segs : {std::vector<std::string>{c.stored}, pieces(c.stored, 256), pieces(c.stored, 7)}) {
            InputBlob b(segs);
            EXPECT_TRUE(text(blobaspchar(b.record())) == c.want) << c.stored.size();
        }
    // blobmid behind a long white run: the white bytes themselves.
    const std::string s = "x" + std::string(40000, ' ');
    // Offset 35000 is behind the NUL, which stands at offset 1 right after the "x", so the stored
    // blanks come back. The next check starts on that NUL and gets an empty text.
    EXPECT_EQ(mid({s}, 35000, 3), "   ");
    EXPECT_EQ(mid(pieces(s, 1024), 1, 3), "");
}

TEST(BlobRead, WholeTextInHeapModeHasNoLimit) {
    // Five bytes of white space end this text, the line feed of the last line and the four added
    // here, so 200004 bytes shrink to 199999.
    const std::string s = lines(200000) + "   \n";
    for (const auto& segs : {std::vector<std::string>{s}, pieces(s, 256)}) {
        InputBlob b(segs);
        // In this mode the caller owns the text and frees it with std::free, so it does not go
        // through take.
        char* t = intern_blobaspchar(b.record(), 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(std::string(t).size(), 199999u);  // the last line feed of the lines is cut too
        EXPECT_TRUE(std::string(t) == s.substr(0, 199999));
        std::free(t);
    }
    // A NULL blob gives an empty text from intern_blobaspchar in both modes, whereas blobaspchar
    // gives NULL for it.
    InputBlob null_blob({"x"}, true);
    char* e0 = intern_blobaspchar(null_blob.record(), 0);
    ASSERT_NE(e0, nullptr);
    EXPECT_STREQ(e0, "");
    std::free(e0);
    EXPECT_EQ(text(intern_blobaspchar(null_blob.record(), 1)), "");
}

// The engine answers a request for 0 bytes with no bytes for ever; a reading
// that the engine ends early gives what was delivered.
TEST(BlobRead, NoRequestIsEverZeroAndAnEarlyEndIsClean) {
    InputBlob b({"abc", "def"});
    // A reader that took its request size from this field would ask for 0 bytes and get nowhere.
    b.record()->blob_max_segment = 0;
    EXPECT_EQ(text(blobaspchar(b.record())), "abcdef");
    InputBlob shorter({"abc", "def"});
    shorter.record()->blob_total_length = 100000;
    EXPECT_EQ(text(blobaspchar(shorter.record())), "abcdef");
    // The start lies inside the length the record claims but beyond the 3 bytes delivered, so the
    // end has to be judged by what really arrived.
    ISC_LONG s = 50000, c = 10;
    InputBlob far({"abc"});
    far.record()->blob_total_length = 100000;
    EXPECT_EQ(text(blobmid(far.record(), &s, &c)), "");
    InputBlob heap({"abc  "});
    heap.record()->blob_total_length = 1000;
    ISC_LONG one = 1;
    EXPECT_EQ(text(blobline(heap.record(), &one)), "abc");
    // A stored length below what the blob holds reads only that much.
    InputBlob longer({"abcdef"});
    longer.record()->blob_total_length = 4;
    EXPECT_EQ(text(blobaspchar(longer.record())), "abcd");
}

// An engine that answers "more to come" without bytes for ever, or claims more
// bytes than were asked for: the readers end, and never write past their buffers.
struct OddEngine {
    // Counts the requests. The first test below uses it as a bound on the readers, and get uses it
    // to end the overclaiming mode after three answers.
    int calls = 0;
    bool overclaim = false;
    // Static, so that it fits the record's plain function pointer; the object comes back through
    // the handle. It answers 1 for a segment, 0 for the end and -1 for more to come.
    static short get(void* h, ISC_UCHAR* buf, ISC_USHORT size, ISC_USHORT* len) {
        auto* e = static_cast<OddEngine*>(h);
        ++e->calls;
        if (!e->overclaim) {
            *len = 0;
            return -1;
        }
        if (e->calls > 3) {
            *len = 0;
            return 0;
        }
        // Fills just the bytes asked for but reports 100 more: a request for 10 is answered with
        // 110. A reader that believes the length would run past its own buffer.
        std::memset(buf, 'x', size);
        *len = static_cast<ISC_USHORT>(size + 100u > 65535u ? 65535u : size + 100u);
        return 1;
    }
    blobcallback record(ISC_LONG total, ISC_LONG segments) {
        blobcallback r{};
        // The record points back at this object, which must therefore outlive it.
        r.blob_handle = this;
        r.blob_get_segment = &OddEngine::get;
        r.blob_total_length = total;
        r.blob_number_segments = segments;
        r.blob_max_segment = total;
        return r;
    }
};

TEST(BlobRead, AnEngineThatNeverEndsOrOverclaimsIsSurvived) {
    ISC_LONG start = 5, count = 10, one = 1;
    for (ISC_LONG segments : {0, 1, 40}) {
        OddEngine e;
        blobcallback r = e.record(100, segments);
        EXPECT_EQ(text(blobaspchar(&r)), "");
        EXPECT_EQ(text(blobmid(&r, &start, &count)), "");
        EXPECT_EQ(text(blobline(&r, &one)), "");
        EXPECT_EQ(integer(bloblinecount(&r)), "0");
        // The engine's count runs on over all four readers, and each may make one request more
        // than the record has segments: 4 in all for 0 segments, 164 for 40.
        EXPECT_LE(e.calls, 4 * (segments + 1));
    }
    OddEngine over;
    over.overclaim = true;
    blobcallback r = over.record(10, 1);
    EXPECT_EQ(text(blobaspchar(&r)), "xxxxxxxxxx");
    // A fresh engine, because the request count of the first one has already moved on.
    OddEngine over0;
    over0.overclaim = true;
    blobcallback r0 = over0.record(10, 1);
    char* t = intern_blobaspchar(&r0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "xxxxxxxxxx");
    std::free(t);
}

TEST(BlobRead, Lines) {
    // Numbers below 1 mean the first line and numbers past the end give an empty text. A line ends
    // at a line feed, with a carriage return before it dropped; a carriage return elsewhere
    // belongs to the line, as in "x\ry".
    struct Case {
        std::string stored;
        ISC_LONG n;
        std::string want;
    } cases[] = {
        {"one\r\ntwo\r\nthree", 2, "two"},
        {"one\r\ntwo\r\nthree", 0, "one"},
        {"one\r\ntwo\r\nthree", 1, "one"},
        {"one\r\ntwo\r\nthree", 3, "three"},
        {"one\r\ntwo\r\nthree", 4, ""},
        {"one\ntwo\nthree", 2, "two"},
        {"one\ntwo\nthree\n", 4, ""},
        {"a\n\nb", 2, ""},
        {"a\n\nb", 3, "b"},
        {"one\r\ntwo\r\nthree", INT_MIN, "one"},
        {"one\ntwo", INT_MAX, ""},
        {"", 1, ""},
        {"x\ry\n", 1, "x\ry"},
    };
    for (const Case& c : cases)
        for (const auto& segs : shapes(c.stored)) {
            InputBlob b(segs);
            ISC_LONG n = c.n;
            EXPECT_EQ(text(blobline(b.record(), &n)), c.want) << c.stored << " line " << c.n;
        }
    // A line longer than a result block: its first 32767 bytes.
    const std::string big = "x\n" + std::string(40000, 'y') + "\nz";
    InputBlob b(pieces(big, 256));
    ISC_LONG two = 2;
    EXPECT_EQ(text(blobline(b.record(), &two)), std::string(32767, 'y'));
}

TEST(BlobRead, LineAndWordCounts) {
    // Trailing white space is cut before counting, so the blank lines at the end of
    // "one\ntwo\nthree\n\n  " do not count, while the two leading ones of "\n\nx" do. A lone
    // carriage return separates neither lines nor words: "a\rb" is one of each.
    struct Case {
        std::string stored;
        ISC_LONG lines, words;
    } cases[] = {
        {"one\r\ntwo\r\nthree", 3, 3},
        {"one\ntwo\nthree\n\n  ", 3, 3},
        {"", 0, 0},
        {" \r\n\t", 0, 0},
        {"a b\tc\nd", 2, 4},
        {"a\rb", 1, 1},
        {"  a  ", 1, 1},
        {"\n\nx", 3, 1},
    };
    for (const Case& c : cases)
        for (const auto& segs : shapes(c.stored)) {
            InputBlob l(segs), w(segs);
            EXPECT_EQ(integer(bloblinecount(l.record())), std::to_string(c.lines)) << c.stored;
            EXPECT_EQ(integer(blobwordcount(w.record())), std::to_string(c.words)) << c.stored;
        }
    const std::string s = lines(200000);
    InputBlob l(pieces(s, 256)), w(pieces(s, 1024));
    // 200000 bytes in lines of 100 make 2000. The last line feed is cut, but its line still has
    // text and counts. Each line has 18 words, hence 36000 below.
    EXPECT_EQ(integer(bloblinecount(l.record())), "2000");
    EXPECT_EQ(integer(blobwordcount(w.record())), std::to_string(2000 * 18));
}

TEST(BlobRead, Comparisons) {
    struct Case {
        std::string a, b;
        ISC_LONG equal;
        int order;  // sign of b_strcmp
    } cases[] = {
        {"abc", "abc  \n", 1, 0}, {"a", "b", 0, 1}, {"b", "a", 0, -1}, {"", " ", 1, 0}, {"ab", "abc", 0, 1},
    };
    for (const Case& c : cases) {
        // The two sides are split differently, single bytes against a whole segment and a whole
        // one against pairs, so a comparison that went segment by segment would fail here.
        InputBlob a1(pieces(c.a, 1)), b1({c.b}), a2({c.a}), b2(pieces(c.b, 2));
        EXPECT_EQ(integer(blobcompare(a1.record(), b1.record())), std::to_string(c.equal)) << c.a << "/" << c.b;
        auto r = take(b_strcmp(a2.record(), b2.record()));
        ASSERT_NE(r, nullptr);
        // Reduces the result to -1, 0 or 1, as the size of the number is not part of the check.
        EXPECT_EQ((*r > 0) - (*r < 0), c.order) << c.a << "/" << c.b;
    }
}

TEST(BlobRead, Searches) {
    struct Case {
        std::string stored, pattern;
        // The same match in three countings: "world" in "Hello world" is offset 6 and position 7.
        // Only textpos ignores case, which is why "WORLD" gives -1, 0 and 7. An empty pattern
        // matches at the very start.
        ISC_LONG offset, pos, textpos;
    } cases[] = {
        {"Hello world", "WORLD", -1, 0, 7},
        {"Hello world", "world", 6, 7, 7},
        {"Hello world", "", 0, 1, 1},
        {"abc  ", "c ", -1, 0, 0},  // the cut white space is not searched
        {"x\xE4"
         "b",
         "\xC4"
         "B",
         -1, 0, 2},  // Latin-1 letters fold too
        {"", "a", -1, 0, 0},
    };
    for (const Case& c : cases)
        for (const auto& segs : shapes(c.stored)) {
            InputBlob a(segs), b(segs), t(segs);
            EXPECT_EQ(integer(blobsubstr(a.record(), c.pattern.c_str())), std::to_string(c.offset)) << c.stored;
            EXPECT_EQ(integer(b_strpos(c.pattern.c_str(), b.record())), std::to_string(c.pos)) << c.stored;
            EXPECT_EQ(integer(b_textpos(c.pattern.c_str(), t.record())), std::to_string(c.textpos)) << c.stored;
        }
    // Far into a long blob, past anything a result block could hold.
    const std::string s = lines(200000) + "Zebra";
    // "Zebra" follows exactly 200000 bytes and occurs nowhere in the repeated line, so the offset
    // is 200000 and the positions are 200001. Different piece sizes put the segment borders in
    // different places.
    InputBlob a(pieces(s, 256)), b(pieces(s, 1024)), t(pieces(s, 256));
    EXPECT_EQ(integer(blobsubstr(a.record(), "Zebra")), "200000");
    EXPECT_EQ(integer(b_strpos("Zebra", b.record())), "200001");
    EXPECT_EQ(integer(b_textpos("zEBRA", t.record())), "200001");
}

TEST(BlobRead, NullBlobsAndArgumentsGiveNullWithoutABlock) {
    InputBlob b({"abc"});
    ISC_LONG one = 1;
    const char* pat = "a";
    const ISC_LONG* k = &one;
    expect_null_in_each_position(blobmid, b.record(), k, k);
    expect_null_in_each_position(r_blobmid, b.record(), k, k);
    expect_null_in_each_position(blobleft, b.record(), k);
    expect_null_in_each_position(blobright, b.record(), k);
    expect_null_in_each_position(blobline, b.record(), k);
    expect_null_in_each_position(blobsubstr, b.record(), pat);
    expect_null_in_each_position(b_strpos, pat, b.record());
    expect_null_in_each_position(b_textpos, pat, b.record());
    expect_null_in_each_position(blobcompare, b.record(), b.record());
    expect_null_in_each_position(b_strcmp, b.record(), b.record());
    // The engine's NULL blob: a record that is all zero; the stand-in's: a null handle.
    blobcallback engine_null{};
    InputBlob standin_null({"abc"}, true);
    for (BLOBCALLBACK n : {&engine_null, standin_null.record()}) {
        // The count is compared again after all the calls: a NULL answer must not have allocated a
        // result block on the way, as nobody would be given it to free.
        const long before = Allocations::count;
        EXPECT_EQ(blobaspchar(n), nullptr);
        EXPECT_EQ(blobsize(n), nullptr);
        EXPECT_EQ(blobsegmentcount(n), nullptr);
        EXPECT_EQ(blobmaxsegmentlength(n), nullptr);
        EXPECT_EQ(blobmid(n, &one, &one), nullptr);
        EXPECT_EQ(r_blobmid(n, &one, &one), nullptr);
        EXPECT_EQ(blobleft(n, &one), nullptr);
        EXPECT_EQ(blobright(n, &one), nullptr);
        EXPECT_EQ(blobline(n, &one), nullptr);
        EXPECT_EQ(bloblinecount(n), nullptr);
        EXPECT_EQ(blobwordcount(n), nullptr);
        // The two-blob functions get a real blob on the other side, so the NULL has to be noticed
        // on its own; blobcompare is tried with it in either position.
        EXPECT_EQ(blobcompare(n, b.record()), nullptr);
        EXPECT_EQ(blobcompare(b.record(), n), nullptr);
        EXPECT_EQ(b_strcmp(n, b.record()), nullptr);
        EXPECT_EQ(blobsubstr(n, pat), nullptr);
        EXPECT_EQ(b_strpos(pat, n), nullptr);
        EXPECT_EQ(b_textpos(pat, n), nullptr);
        EXPECT_EQ(Allocations::count, before);
    }
}

}  // namespace
