// UTF-8 text by UTF-16 units: cutting, padding, single units, case mapping and the
// Cyrillic to Latin table. Expected texts are UTF-8; "\xEF\xBF\xBD" is U+FFFD.
#include "standin.h"
#include "tavro_udf.h"

#include <unicode/ustring.h>

#include <climits>
#include <cstring>
#include <string>

using namespace standin;

extern "C" {
// C linkage carries no parameter types, so these declarations must match the library's definitions
// by hand: a wrong pointer type here would still link and then read the argument at the wrong
// width.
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
// The step is an ISC_SHORT here and in u_successor, while the other numeric arguments are
// ISC_LONG.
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
}

namespace {

// Expected wherever a call leaves half of a surrogate pair, since UTF-8 has no encoding for a lone
// surrogate.
const std::string FFFD = "\xEF\xBF\xBD";

// A null result becomes the text "<NULL>", so a table row can tell it from an empty string. The
// characters are copied while p still holds the result.
std::string text(char* r) {
    auto p = take(r);
    return p ? std::string(p.get()) : std::string("<NULL>");
}
std::string number(ISC_LONG* r) {
    auto p = take(r);
    return p ? std::to_string(*p) : std::string("<NULL>");
}

// This only measures: with no buffer and capacity 0, ICU reports an overflow for good non-empty
// text, so that error counts as success here. Malformed bytes give a different error and return
// false.
bool well_formed(const std::string& s) {
    UErrorCode st = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(nullptr, 0, &n, s.c_str(), static_cast<int32_t>(s.size()), &st);
    return st == U_BUFFER_OVERFLOW_ERROR || st == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(st);
}

// Counts the bytes that are not continuation bytes (10xxxxxx), so the input must be well formed.
// "añb" is 61 C3 B1 62: four bytes, of which B1 is skipped, giving 3.
long code_points(const std::string& s) {
    long n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

}  // namespace

TEST(Utf8Text, LeftRightMidCountUnits) {
    // One n serves both calls of a row. Zero and negative counts give an empty text, and counts
    // past the end give the whole text. "a😀b" is the four units a, D83D, DE00, b, so n = 2 leaves
    // D83D at the end of the left part and DE00 at the start of the right one.
    const struct {
        const char* s;
        ISC_LONG n;
        std::string left, right;
    } cases[] = {
        {"añb", 2, "añ", "ñb"},
        {"añb", 0, "", ""},
        {"añb", -1, "", ""},
        {"añb", 9, "añb", "añb"},
        {"añb", INT_MAX, "añb", "añb"},
        {"añb", INT_MIN, "", ""},
        {"", 3, "", ""},
        {"a😀b", 2, "a" + FFFD, FFFD + "b"},  // a pair cut in two: its half becomes U+FFFD
        {"a😀b", 3, "a😀", "😀b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(u_left(c.s, &c.n)), c.left) << c.s << " " << c.n;
        EXPECT_EQ(text(u_right(c.s, &c.n)), c.right) << c.s << " " << c.n;
    }
    // Row 0 has n = 2, and its result "añ" is two characters in three bytes. The strlen check
    // confirms that the literal really holds a two-byte ñ, so that counting bytes would give
    // another answer than counting units.
    EXPECT_EQ(code_points(text(u_left("añb", &cases[0].n))), 2);
    EXPECT_EQ(std::strlen("añ"), 3u);
}

TEST(Utf8Text, Mid) {
    // The start is zero-based: 1, 2 on "añbc" takes ñ and b. A negative start gives an empty text
    // and is not moved up to 0, unlike in u_linewrap and u_findword.
    const struct {
        const char* s;
        ISC_LONG start, count;
        std::string want;
    } cases[] = {
        {"añbc", 1, 2, "ñb"},           {"añbc", -1, 2, ""},      {"añbc", 0, 0, ""},         {"añbc", 2, -5, ""},
        {"añbc", 2, 100, "bc"},         {"añbc", 4, 1, ""},       {"añbc", 2, INT_MAX, "bc"},  // start + count past
                                                                                               // INT_MAX
        {"añbc", INT_MAX, INT_MAX, ""}, {"😀x", 1, 2, FFFD + "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(u_mid(c.s, &c.start, &c.count)), c.want) << c.start << " " << c.count;
}

TEST(Utf8Text, Padding) {
    // The fill restarts at its first unit on each side. When centring needs an odd number of
    // units, the extra one goes left: "ab" to width 7 needs 5, so 3 go left ("121") and 2 right
    // ("12"). An empty fill, or a width no greater than the text, returns the text unchanged.
    const struct {
        const char* s;
        const char* fill;
        ISC_LONG width;
        std::string left, right, center;
    } cases[] = {
        {"abc", "xyz", 7, "xyzxabc", "abcxyzx", "xyabcxy"},
        {"abc", "", 7, "abc", "abc", "abc"},
        {"abcdef", "*", 3, "abcdef", "abcdef", "abcdef"},
        {"ab", "12", 7, "12121ab", "ab12121", "121ab12"},
        {"abc", "-", 6, "---abc", "abc---", "--abc-"},
        {"ä", "ö", 3, "ööä", "äöö", "öäö"},
        {"abc", "x", INT_MIN, "abc", "abc", "abc"},
        {"a", "😀", 4, "😀" + FFFD + "a", "a😀" + FFFD, "😀a" + FFFD},  // width in units: 3 fill units
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(u_padleft(c.s, c.fill, &c.width)), c.left) << c.s << c.fill << c.width;
        EXPECT_EQ(text(u_padright(c.s, c.fill, &c.width)), c.right) << c.s << c.fill << c.width;
        EXPECT_EQ(text(u_padcenter(c.s, c.fill, &c.width)), c.center) << c.s << c.fill << c.width;
    }
}

// Results are declared CSTRING(8191) CHARACTER SET UTF8: a longer one is cut at
// 8191 characters, never at a byte inside one, and never past the block.
TEST(Utf8Text, LongResultsStopAt8191Characters) {
    const ISC_LONG huge = INT_MAX;
    // The fills take one, two, three and four bytes a character, and the last one mixes lengths,
    // so a cut made by bytes would fall inside a character for some of them.
    for (const char* fill : {"x", "ä", "€", "😀", "a😀"}) {
        for (auto fn : {u_padleft, u_padright, u_padcenter}) {
            std::string r = text(fn("b", fill, &huge));
            EXPECT_EQ(code_points(r), 8191) << fill;
            EXPECT_TRUE(well_formed(r)) << fill;
            // 8191 characters of at most four bytes each make 32764 bytes, which the 😀 fill comes
            // closest to.
            EXPECT_LE(r.size(), 32764u);
        }
    }
    const std::string long_text = repeat("😀", 8191);
    const ISC_LONG one = 1;
    std::string r = text(u_strstuff(long_text.c_str(), &one, &one, "ab"));  // 8192 characters, a half replaced
    // Start 1 and count 1 delete only the first unit, D83D, so its partner DE00 is left over and
    // turns into U+FFFD. The kept part is 2 + 1 + 8188 = 8191 characters.
    EXPECT_EQ(r, "ab" + FFFD + repeat("😀", 8188));
    // The limit applies to the mapped text: 8191 ß grow to 16382 S, and half of them are kept.
    EXPECT_EQ(text(u_upper(repeat("ß", 8191).c_str())), repeat("S", 8191));
    EXPECT_EQ(text(u_character(&one)), "\x01");
}

TEST(Utf8Text, RemoveReverseStrip) {
    const ISC_LONG one = 1, seven = 7, zero = 0, minus = -1;
    // The position is zero-based, and one outside the text removes nothing. An empty text gives
    // NULL whatever the position, so it is not treated as a position out of range.
    EXPECT_EQ(text(u_strrm("añb", &one)), "ab");
    EXPECT_EQ(text(u_strrm("añb", &seven)), "añb");
    EXPECT_EQ(text(u_strrm("añb", &minus)), "añb");
    EXPECT_EQ(text(u_strrm("", &zero)), "<NULL>");
    // Only the unit D83D is removed, and the DE00 left behind cannot stand alone.
    EXPECT_EQ(text(u_strrm("😀", &zero)), FFFD);
    EXPECT_EQ(text(u_reverse("añb")), "bña");
    // The units are reversed, not the characters: a D83D DE00 b becomes b DE00 D83D a, where the
    // two halves are in the wrong order and each turns into U+FFFD.
    EXPECT_EQ(text(u_reverse("a😀b")), "b" + FFFD + FFFD + "a");
    EXPECT_EQ(text(u_reverse("😀😀")), FFFD + "😀" + FFFD);  // neighbouring halves pair up again
    EXPECT_EQ(text(u_reverse("")), "");
    EXPECT_EQ(text(u_stripstring("a-b–c", "-–")), "abc");
    EXPECT_EQ(text(u_stripstring("a😀b", "😀")), "ab");
    EXPECT_EQ(text(u_stripstring("abc", "")), "abc");
    EXPECT_EQ(text(u_stripstringhold("a1 ß2-ö3", "123ö")), "12ö3");
    // 😁 is D83D DE01 and 😀 is D83D DE00. Units are matched one by one, so D83D is held and DE01
    // dropped.
    EXPECT_EQ(text(u_stripstringhold("a😁b", "😀")), FFFD);  // the shared first surrogate only
    EXPECT_EQ(text(u_repeattrim("a––b", "–")), "a–b");
    // The second argument is not matched as a whole sequence: "–x" does not occur in the text, yet
    // both runs of dashes shrink to one.
    EXPECT_EQ(text(u_repeattrim("––a––", "–x")), "–a–");
    EXPECT_EQ(text(u_repeattrim("ab", "")), "<NULL>");
    EXPECT_EQ(text(u_repeattrim("ääa", "ä")), "äa");
}

TEST(Utf8Text, Strstuff) {
    // The start is one-based here, unlike in u_mid: 3, 2 on "abcdef" replaces c and d. A start
    // past the end appends, and one below 1 inserts in front.
    const struct {
        const char* s;
        ISC_LONG start, count;
        const char* ins;
        std::string want;
    } cases[] = {
        {"abcdef", 3, 2, "XY", "abXYef"},     {"abc", 10, 5, "Z", "abcZ"},
        {"äöü", 0, 0, "-", "-äöü"},           {"äöü", 1, 1, "-", "-öü"},
        {"äöü", 2, INT_MAX, "-", "ä-"},  // start + count past INT_MAX
        {"äöü", 2, -2, "-", "ä-öü"},     // a negative count deletes nothing
        {"äöü", INT_MIN, INT_MIN, "", "äöü"}, {"äöü", INT_MAX, INT_MAX, "!", "äöü!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(u_strstuff(c.s, &c.start, &c.count, c.ins)), c.want) << c.start << " " << c.count;
}

TEST(Utf8Text, SingleUnits) {
    const ISC_SHORT one = 1, minus = -1, big = 32767;
    EXPECT_EQ(text(u_predecessor("B", &one)), "A");
    EXPECT_EQ(text(u_successor("z", &one)), "{");
    EXPECT_EQ(text(u_successor("z", &minus)), "y");
    EXPECT_EQ(text(u_predecessor("A", &big)), "\xE8\x81\x82");  // 0x41 - 0x7FFF mod 65536 is U+8042
    EXPECT_EQ(text(u_successor("", &one)), "\x01");
    EXPECT_EQ(text(u_predecessor("\x01", &one)), "");
    EXPECT_EQ(text(u_successor("\xED\x9F\xBF", &one)), FFFD);  // U+D7FF + 1 is a surrogate
    // Only the low 16 bits of the code count: 65536 + 65 gives A, -1 gives U+FFFF, and 65536 and
    // INT_MIN both give 0, an empty text.
    const struct {
        ISC_LONG code;
        std::string want;
    } chars[] = {{196, "Ä"},     {0, ""},        {65536, ""},   {65536 + 65, "A"}, {-1, "\xEF\xBF\xBF"},
                 {0xD83D, FFFD}, {0xDE00, FFFD}, {0x20AC, "€"}, {INT_MIN, ""}};
    for (const auto& c : chars) EXPECT_EQ(text(u_character(&c.code)), c.want) << c.code;
    // The result is the first UTF-16 unit, not the code point: 😀 gives 55357, which is D83D.
    EXPECT_EQ(number(u_ord("é")), "233");
    EXPECT_EQ(number(u_ord("")), "0");
    EXPECT_EQ(number(u_ord("😀")), "55357");
    EXPECT_EQ(number(u_stringlength("añb")), "3");
    EXPECT_EQ(number(u_stringlength("a😀b")), "4");
    EXPECT_EQ(number(u_stringlength("")), "0");
}

TEST(Utf8Text, Linewrap) {
    // A negative start counts as 0. If the rest of the text fits the width it is returned whole;
    // otherwise the window is cut back to its last white space. "hello world" at width 7 sees
    // "hello w" and returns "hello". With no white space to break at, "abcdefgh" is cut hard at 3
    // units.
    const struct {
        const char* s;
        ISC_LONG start, width;
        std::string want;
    } cases[] = {
        {"hello world", 0, 7, "hello"},
        {"hello world", 0, 5, "hello"},  // the unit just after the window counts
        {"hello world", 6, 7, "world"},
        {"hello world", 0, 100, "hello world"},
        {"abcdefgh", 0, 3, "abc"},
        {"abc", 5, 2, ""},
        {"abc", -5, 2, "ab"},
        {"abc", 1, -3, ""},
        {"héllo\u3000wörld", 0, 8, "héllo"},  // ideographic space is ICU white space
        {"abc def", 1, INT_MAX, "bc def"},    // start + width past INT_MAX
        {"abc def", INT_MAX, INT_MAX, ""},
        {"a b", 0, 1, "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(u_linewrap(c.s, &c.start, &c.width)), c.want) << c.s << " " << c.start << " " << c.width;
}

TEST(Utf8Text, ConvertAndFindWord) {
    EXPECT_EQ(text(u_convertsymbols("a-b_c", "-_", "  ")), "a b c");
    // Symbols are paired by position: ö maps to o from position 0, so the x paired with the second
    // ö is not used. ü is not listed and stays. Lists of different lengths give NULL, as the next
    // line checks.
    EXPECT_EQ(text(u_convertsymbols("äöü", "öäö", "oax")), "aoü");  // first occurrence in from counts
    EXPECT_EQ(text(u_convertsymbols("abc", "abc", "x")), "<NULL>");
    EXPECT_EQ(text(u_convertsymbols("abc", "", "")), "abc");
    // The search skips white space from the start position and returns the text up to the next
    // white space, so a start inside a word gives its tail ("lo"). A start at or past the end
    // gives NULL, while one with only white space after it gives an empty text.
    const struct {
        const char* s;
        ISC_LONG start;
        std::string want;
    } words[] = {
        {" \t hello world", -3, "hello"},
        {"hello world", 3, "lo"},
        {"hi", 2, "<NULL>"},
        {"hi   ", 2, ""},
        {"añb\u00A0c d", 0, "añb"},  // U+00A0 is ICU white space
        {"", 0, "<NULL>"},
        {"x", INT_MIN, "x"},
        {"x", INT_MAX, "<NULL>"},
    };
    for (const auto& c : words) EXPECT_EQ(text(u_findword(c.s, &c.start)), c.want) << c.s << " " << c.start;
}

TEST(Utf8Case, FullMappingAndProperCase) {
    EXPECT_EQ(text(u_upper("straße")), "STRASSE");
    EXPECT_EQ(text(u_upper("ǆ ﬃ")), "Ǆ FFI");
    // The mapping looks at context: the last Σ of the word becomes ς, the first one σ.
    EXPECT_EQ(text(u_lower("ÄÖÜ ΣΑΣ")), "äöü σας");
    // The dot is kept as the combining mark U+0307. Turkish case rules would give a plain i, so
    // this row also pins the mapping to no such locale.
    EXPECT_EQ(text(u_lower("İ")), "i\xCC\x87");
    EXPECT_EQ(text(u_upper("")), "");
    EXPECT_EQ(text(u_upper("𐐨")), "𐐀");  // Deseret, above U+FFFF
    EXPECT_EQ(text(u_propercase("élan ÉTÉ")), "Élan Été");
    EXPECT_EQ(text(u_propercase("hELLO wORLD")), "Hello World");
    // An apostrophe starts a new word but a digit does not, so N is raised after it while the s of
    // "1st" stays small.
    EXPECT_EQ(text(u_propercase("o'neil 1st place")), "O'Neil 1st Place");
    // The capital of ß is two letters, which a mapping of one unit to one cannot give, so it stays
    // as it is, unlike in u_upper.
    EXPECT_EQ(text(u_propercase("ßa")), "ßa");  // one unit for one unit
    EXPECT_EQ(text(u_propercase("")), "");
}

TEST(Utf8Case, CyrillicLatin) {
    // Each Cyrillic letter gives exactly one character, even where Latin writes two letters: Љ
    // becomes the single character ǈ.
    const struct {
        const char* s;
        const char* want;
    } cases[] = {
        {"Щука", "Ŝuka"},
        {"Объект", "Obʺekt"},
        {"Ёлка", "Ëlka"},
        {"ЖЧШЩЪЬЭЮЯ", "ŽČŠŜʺʹÈÛÂ"},
        {"жчшщъьэюя", "žčšŝʺʹèûâ"},
        {"ЂЄІЇЈЉЊЋЏ", "ĐÊÌÏJǈǋĆǅ"},
        {"ђєіїјљњћџ", "đêìïjǉǌćǆ"},
        {"Ґґ", "Gg"},
        {"ЀЃЅЌЍЎѐѓѕќѝў", "            "},
        {"Ѡѿ҂Ҋԯ", "     "},  // U+0460 to U+048F and beyond U+0491: spaces
        {"Ab ä €", "Ab ä €"},     // outside U+0400 to U+052F: unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(text(u_cyrillic_latin(c.s)), c.want) << c.s;
}

TEST(Utf8Case, CodePointOrder) {
    // Only the sign is compared, so the tests do not depend on how large a difference the function
    // returns.
    auto sign = [](ISC_LONG* r) {
        auto p = take(r);
        return p ? (*p > 0) - (*p < 0) : 99;
    };
    EXPECT_EQ(sign(u_rstrcmp("abc", "abc")), 0);
    EXPECT_LT(sign(u_rstrcmp("a", "b")), 0);
    EXPECT_GT(sign(u_rstrcmp("ab", "a")), 0);
    // Compared by units, 😀 would come first, because D83D is less than FFFF.
    EXPECT_GT(sign(u_rstrcmp("😀", "\xEF\xBF\xBF")), 0);  // U+1F600 after U+FFFF, not as units
    EXPECT_LT(sign(u_rstrcmp("Z", "ä")), 0);
}

TEST(Utf8Text, NullInEachPosition) {
    const ISC_LONG n = 1;
    const ISC_SHORT s = 1;
    expect_null_in_each_position(u_left, "a", &n);
    expect_null_in_each_position(u_right, "a", &n);
    expect_null_in_each_position(u_mid, "a", &n, &n);
    expect_null_in_each_position(u_padleft, "a", "b", &n);
    expect_null_in_each_position(u_padright, "a", "b", &n);
    expect_null_in_each_position(u_padcenter, "a", "b", &n);
    expect_null_in_each_position(u_strrm, "a", &n);
    expect_null_in_each_position(u_reverse, "a");
    expect_null_in_each_position(u_stripstring, "a", "b");
    expect_null_in_each_position(u_stripstringhold, "a", "b");
    expect_null_in_each_position(u_repeattrim, "a", "b");
    expect_null_in_each_position(u_strstuff, "a", &n, &n, "b");
    expect_null_in_each_position(u_predecessor, "a", &s);
    expect_null_in_each_position(u_successor, "a", &s);
    expect_null_in_each_position(u_character, &n);
    expect_null_in_each_position(u_ord, "a");
    expect_null_in_each_position(u_stringlength, "a");
    expect_null_in_each_position(u_linewrap, "a", &n, &n);
    // The two symbol lists have equal lengths, so a NULL here cannot come from the length rule.
    expect_null_in_each_position(u_convertsymbols, "a", "b", "c");
    expect_null_in_each_position(u_findword, "a", &n);
    expect_null_in_each_position(u_lower, "a");
    expect_null_in_each_position(u_upper, "a");
    expect_null_in_each_position(u_propercase, "a");
    expect_null_in_each_position(u_cyrillic_latin, "a");
    expect_null_in_each_position(u_rstrcmp, "a", "b");
}

// Every entry of the table, U+0400 to U+052F, and the code points around it.
TEST(Utf8Case, CyrillicLatinWholeTable) {
    std::u32string in;
    // Both ends are included: 0x0530 - 0x03FF + 1 = 306 code points, the size asserted below.
    for (char32_t c = 0x03FF; c <= 0x0530; ++c) in += c;
    std::u32string want = U"\u03FF";
    // These 16 characters stand for U+0400 to U+040F. The next lines cover 32 capitals, 32 small
    // letters and the 16 up to U+045F. A space marks a code point without a Latin letter and must
    // keep its place.
    want += U" ËĐ Ê ÌÏJǈǋĆ   ǅ";
    want += U"ABVGDEŽZIJKLMNOPRSTUFHCČŠŜʺYʹÈÛÂ";
    want += U"abvgdežzijklmnoprstufhcčšŝʺyʹèûâ";
    want += U" ëđ ê ìïjǉǌć   ǆ";
    // 0x30 spaces cover U+0460 to U+048F, Gg covers U+0490 and U+0491, and 0x9E spaces run to
    // U+052F. U+0530 lies past the table and comes back unchanged.
    want += std::u32string(0x30, U' ') + U"Gg" + std::u32string(0x0530 - 0x0492, U' ') + U"\u0530";
    // A character lost or added in the literals above would shift the rest of the table, so the
    // length is checked before the texts are compared.
    ASSERT_EQ(want.size(), 306u);
    // Encodes up to U+FFFF, which is enough for this table. For example, U+0416 gives C0 | 10 = D0
    // and 80 | 16 = 96, in hexadecimal.
    auto utf8 = [](const std::u32string& s) {
        std::string r;
        for (char32_t c : s) {
            if (c < 0x80) {
                r += static_cast<char>(c);
            } else if (c < 0x800) {
                r += static_cast<char>(0xC0 | (c >> 6));
                r += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                r += static_cast<char>(0xE0 | (c >> 12));
                r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                r += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return r;
    };
    EXPECT_EQ(text(u_cyrillic_latin(utf8(in).c_str())), utf8(want));
}
