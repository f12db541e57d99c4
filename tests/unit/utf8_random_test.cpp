// Generated inputs through every UTF-8 function: valid UTF-8 from every plane and
// ill-formed byte strings, with integers from the whole range. Every text result
// must be well-formed UTF-8 of at most 8191 characters; run under the sanitizers,
// nothing may be read or written outside a buffer.
#include "standin.h"
#include "tavro_udf.h"

#include <unicode/ustring.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>

using namespace standin;

extern "C" {
char* u_left(const char*, const ISC_LONG*);
char* u_right(const char*, const ISC_LONG*);
char* u_mid(const char*, const ISC_LONG*, const ISC_LONG*);
char* u_padleft(const char*, const char*, const ISC_LONG*);
char* u_padright(const char*, const char*, const ISC_LONG*);
char* u_padcenter(const char*, const char*, const ISC_LONG*);
char* u_strrm(const char*, const ISC_LONG*);
char* u_reverse(const char*);
char* u_stripstring(const char*, const char*);
char* u_stripstringhold(const char*, const char*);
char* u_repeattrim(const char*, const char*);
char* u_strstuff(const char*, const ISC_LONG*, const ISC_LONG*, const char*);
char* u_predecessor(const char*, const ISC_SHORT*);
char* u_successor(const char*, const ISC_SHORT*);
char* u_character(const ISC_LONG*);
ISC_LONG* u_ord(const char*);
ISC_LONG* u_stringlength(const char*);
char* u_linewrap(const char*, const ISC_LONG*, const ISC_LONG*);
char* u_convertsymbols(const char*, const char*, const char*);
char* u_findword(const char*, const ISC_LONG*);
char* u_lower(const char*);
char* u_upper(const char*);
char* u_propercase(const char*);
char* u_cyrillic_latin(const char*);
ISC_LONG* u_rstrcmp(const char*, const char*);
ISC_LONG* u_substr(const char*, const char*);
char* u_replacestring(const char*, const char*, const char*, const ISC_LONG*, const ISC_LONG*);
BLOBCALLBACK u_blobreplacestring(BLOBCALLBACK, const char*, const char*, const ISC_LONG*, const ISC_LONG*,
                                 BLOBCALLBACK);
ISC_LONG* u_blobsubstr(BLOBCALLBACK, const char*);
}

namespace {

// One engine with a fixed seed feeds every draw, so a run repeats the same inputs. Adding,
// removing or reordering a draw changes all the inputs after it, and a failing round can then no
// longer be found under its old number.
struct Gen {
    std::mt19937 rng{20091025};

    // Gives 0 to n - 1. n must be positive, since zero would divide by zero. Taking the remainder
    // directly, without a library distribution, keeps the sequence the same with every standard
    // library.
    int below(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    // Appends the shortest UTF-8 form of c. U+20AC takes the third branch: 0xE0 | 2, 0x80 | 2 and
    // 0x80 | 0x2C give E2 82 AC. Surrogates are not rejected here; code_point keeps them out.
    void put_cp(std::string& s, char32_t c) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // A code point of any plane, surrogates left out; often ASCII, white space,
    // Cyrillic or a character whose case mapping grows.
    char32_t code_point() {
        // Values 5 to 7 fall to the default, so three draws in eight range over all code points,
        // and the rest go to the groups that the functions treat specially.
        switch (below(8)) {
            case 0: return static_cast<char32_t>(0x20 + below(0x5F));
            case 1: return U" \t\u00A0\u3000\u2028"[below(5)];
            case 2: return static_cast<char32_t>(0x0400 + below(0x130));
            case 3: return U"ßŉǰΐﬃİσςΣ"[below(10)];
            case 4: return static_cast<char32_t>(0x10000 + below(0x100000));  // planes 1 to 16
            default: {
                char32_t c;
                // Draws again while the value is a surrogate, which well-formed UTF-8 cannot
                // contain. The variable is declared before the loop because the condition after
                // the body has to read it.
                do c = static_cast<char32_t>(1 + below(0x10FFFF));
                while (c >= 0xD800 && c <= 0xDFFF);
                return c;
            }
        }
    }

    // max_chars is inclusive and counts characters, so the string can have up to four times as
    // many bytes, and it can be empty.
    std::string valid(int max_chars) {
        std::string s;
        for (int n = below(max_chars + 1); n > 0; --n) put_cp(s, code_point());
        return s;
    }

    // Bytes that are not UTF-8: stray continuation bytes, cut sequences,
    // over-long forms, surrogates, values past U+10FFFF; never a NUL.
    std::string ill_formed(int max_len) {
        // max_len counts pieces, not bytes: 40 pieces can make 160 bytes. Neighbouring pieces may
        // join into a valid character, as "\xE2\x82" does with a continuation byte after it, and
        // zero pieces give an empty string, so a result may also happen to be well-formed.
        std::string s;
        for (int n = below(max_len + 1); n > 0; --n) {
            switch (below(6)) {
                case 0: s += static_cast<char>(0x80 + below(0x40)); break;
                case 1: s += "\xE2\x82"; break;
                case 2: s += "\xC0\xAF"; break;
                case 3: s += "\xED\xA0\x80"; break;
                case 4: s += "\xF4\x90\x80\x80"; break;
                default: s += static_cast<char>(1 + below(255)); break;
            }
        }
        return s;
    }

    // A third of the texts come from ill_formed. Of the others, one in ten may reach 3000
    // characters, long enough for results to press against the 8191 limit once texts are padded or
    // replaced; the rest stay short to keep the rounds quick.
    std::string text() { return below(3) == 0 ? ill_formed(40) : valid(below(10) == 0 ? 3000 : 30); }

    ISC_LONG integer() {
        static const ISC_LONG edges[] = {INT_MIN, INT_MIN + 1, -65536, -2,    -1,    0,           1,
                                         2,       3,           8191,   16383, 65535, INT_MAX - 1, INT_MAX};
        // Half the draws take one of the edge values, and the 14 must match the length of that
        // array. The other half lie between -10 and 49, near the length of the usual short texts,
        // where positions fall inside the text.
        return below(2) ? edges[below(14)] : static_cast<ISC_LONG>(below(60)) - 10;
    }
};

// Counts the text results that were not NULL, so that the test can tell that the checks in
// expect_text really ran.
long checked = 0;

// Takes over the result; NULL is an allowed answer and is not counted. The conversion has no
// destination and only measures the length: ICU then reports a buffer overflow for a non-empty
// valid text, success with a warning for an empty one, and another error for ill-formed bytes.
void expect_text(char* r, const char* what) {
    auto p = take(r);
    if (!p) return;
    const std::string s(p.get());
    UErrorCode st = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, s.c_str(), static_cast<int32_t>(s.size()), &st);
    EXPECT_TRUE(st == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(st)) << what << ": ill-formed result";
    long chars = 0;
    // Counts every byte that is not a continuation byte, which is one per character in well-formed
    // text: E2 82 AC adds 1.
    for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
    EXPECT_LE(chars, 8191) << what;
    ++checked;
}

// Only takes over the result. With random input there is no expected value, so the call itself is
// the test.
void expect_number(ISC_LONG* r) { take(r); }

// The same measuring call as in expect_text, but with data and size, because a blob's content may
// hold a NUL and must be checked to its end.
bool well_formed(const std::string& s) {
    UErrorCode st = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, s.data(), static_cast<int32_t>(s.size()), &st);
    return st == U_BUFFER_OVERFLOW_ERROR || st == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(st);
}

// Bytes cut into segments at random places, through a sequence or not.
std::vector<std::string> split(Gen& g, const std::string& bytes) {
    std::vector<std::string> segs;
    std::size_t at = 0;
    // The body runs at least once, so empty input still gives one empty segment. n may be 0, which
    // puts empty segments in between, and substr shortens the last piece. at can pass the end only
    // after the last cut, so substr is never called with a start beyond the text.
    do {
        std::size_t n = static_cast<std::size_t>(g.below(g.below(2) ? 8 : 300));
        segs.push_back(bytes.substr(at, n));
        at += n;
    } while (at < bytes.size());
    return segs;
}

}  // namespace

TEST(Utf8Random, EveryFunctionTakesAnyInput) {
    Gen g;
    for (int round = 0; round < 3000; ++round) {
        // One round in four has an empty third text, so that replacing with nothing is tried
        // often.
        const std::string a = g.text(), b = g.text(), c = g.below(4) ? g.text() : std::string();
        const char *s = a.c_str(), *t = b.c_str(), *u = c.c_str();
        const ISC_LONG i = g.integer(), j = g.integer();
        // The cast keeps the low 16 bits, so edge values turn into other ones: 65535 becomes -1
        // and -65536 becomes 0.
        const ISC_SHORT k = static_cast<ISC_SHORT>(g.integer());
        const ISC_LONG all = g.below(2), icase = g.below(2);
        expect_text(u_left(s, &i), "u_left");
        expect_text(u_right(s, &i), "u_right");
        expect_text(u_mid(s, &i, &j), "u_mid");
        expect_text(u_padleft(s, t, &i), "u_padleft");
        expect_text(u_padright(s, t, &i), "u_padright");
        expect_text(u_padcenter(s, t, &i), "u_padcenter");
        expect_text(u_strrm(s, &i), "u_strrm");
        expect_text(u_reverse(s), "u_reverse");
        expect_text(u_stripstring(s, t), "u_stripstring");
        expect_text(u_stripstringhold(s, t), "u_stripstringhold");
        expect_text(u_repeattrim(s, t), "u_repeattrim");
        expect_text(u_strstuff(s, &i, &j, t), "u_strstuff");
        expect_text(u_predecessor(s, &k), "u_predecessor");
        expect_text(u_successor(s, &k), "u_successor");
        expect_text(u_character(&i), "u_character");
        expect_number(u_ord(s));
        expect_number(u_stringlength(s));
        expect_text(u_linewrap(s, &i, &j), "u_linewrap");
        expect_text(u_convertsymbols(s, t, u), "u_convertsymbols");
        expect_text(u_findword(s, &i), "u_findword");
        expect_text(u_lower(s), "u_lower");
        expect_text(u_upper(s), "u_upper");
        expect_text(u_propercase(s), "u_propercase");
        expect_text(u_cyrillic_latin(s), "u_cyrillic_latin");
        expect_number(u_rstrcmp(s, t));
        expect_number(u_substr(s, t));
        expect_text(u_replacestring(s, t, u, &all, &icase), "u_replacestring");
        // A search taken from the text itself, so that matches happen.
        const std::string part = a.substr(a.size() / 3, 1 + g.below(4));
        // The part is cut by bytes and may begin or end inside a character, so even a valid text
        // can give an ill-formed search. An empty text gives an empty part, as its start of 0 is
        // still allowed.
        expect_text(u_replacestring(s, part.c_str(), t, &all, &icase), "u_replacestring");
    }
    // Each round makes 24 calls through expect_text, 72000 in all. More than 30000 must give a
    // text, or the test would pass on functions that mostly answer NULL.
    EXPECT_GT(checked, 3000L * 10);
}

TEST(Utf8Random, BlobsOfAnyBytes) {
    Gen g;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = g.below(2) ? g.ill_formed(200) : g.valid(200);
        if (g.below(8) == 0) bytes += std::string(1, '\0') + g.text();  // the text ends at a NUL
        if (g.below(4) == 0) bytes += " \t\r\n";
        // Two searches in three are one to three bytes from the middle of the blob, so that
        // matches occur; they may cut a character or reach into what was appended after a NUL.
        const std::string search = g.below(3) ? bytes.substr(bytes.size() / 2, 1 + g.below(3)) : g.text();
        const std::string repl = g.text();
        const ISC_LONG all = g.below(2), icase = g.below(2);
        const std::vector<std::string> segs = split(g, bytes);
        {
            // One blob in twenty is NULL.
            InputBlob in(segs, g.below(20) == 0);
            OutputBlob out;
            // The function must hand back the very output record it was given; the text itself is
            // read from what was written to that blob.
            EXPECT_EQ(u_blobreplacestring(in.record(), search.c_str(), repl.c_str(), &all, &icase, out.record()),
                      out.record());
            EXPECT_TRUE(well_formed(out.content()));
            // 65535 is the largest length that fits an unsigned 16-bit number.
            for (const std::string& seg : out.segments()) EXPECT_LE(seg.size(), 65535u);
        }
        {
            InputBlob in(segs);
            auto r = take(u_blobsubstr(in.record(), search.c_str()));
            ASSERT_NE(r, nullptr);
            // Unlike u_substr, this function reports a missing pattern as -1, not as NULL, so any
            // result is a number from -1 up.
            EXPECT_GE(*r, -1);
        }
    }
}
