// Special characters, codes and formatting over single-byte text. Latin-1 bytes
// are written as escapes.
#include "standin.h"
#include "str_format.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using namespace standin;

extern "C" {
char* excelstring(const char*);
char* character(const ISC_LONG*);
char* crlf();
char* lf();
char* tab();
char* nbsp();
char* dqm();
char* sqm();
ISC_SHORT* ord(const char*);
char* predecessor(const char*, const ISC_LONG*);
char* successor(const char*, const ISC_LONG*);
char* reverse(const char*);
char* telefonnr(const char*, const ISC_LONG*);
char* floattostr(const double*, const char*);
char* inttostr(const ISC_LONG*, const char*);
char* domainfromemail(const char*);
char* rot13(const char*);
char* r_c(char*);
}

namespace {

// Stands for a NULL result in the tables below, so that NULL and an empty text compare as
// different.
constexpr const char* kNull = "<NULL>";

std::string text(char* p) {
    auto r = take(p);
    return r ? std::string(r.get()) : std::string(kNull);
}

// With a second argument of 0 the text comes from the ordinary heap, so std::free releases it and
// the count of result blocks must stand still.
std::string heap_excel(const std::string& t) {
    long before = Allocations::count;
    char* p = intern_excelstring(t.c_str(), 0);
    EXPECT_EQ(Allocations::count, before) << "heap mode took a result block";
    if (!p) return kNull;
    std::string out(p);
    std::free(p);
    return out;
}

}  // namespace

// The field is wrapped in quotes, inner quotes are doubled and CRs are dropped, while LFs stay:
// a"b becomes "a""b", and a text of two CRs becomes an empty quoted field. The same rows go
// through the exported function and both modes of the internal one, which must agree.
TEST(StrFormat, ExcelStringQuotesOneField) {
    const struct {
        std::string in, want;
    } cases[] = {
        {"a\"b", "\"a\"\"b\""}, {"", "\"\""},       {"line1\r\nline2", "\"line1\nline2\""},
        {"\r\r", "\"\""},       {"\"", "\"\"\"\""}, {"x\xE4y", "\"x\xE4y\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(excelstring(c.in.c_str())), c.want) << c.in;
        EXPECT_EQ(text(intern_excelstring(c.in.c_str(), 1)), c.want) << c.in;
        EXPECT_EQ(heap_excel(c.in), c.want) << c.in;
    }
}

// The limit applies to the body after doubling and without the two wrapping quotes, so the longest
// field has 31999 characters. Half of a doubled quote at the cut would read as the end of the
// field.
TEST(StrFormat, ExcelStringNeverSplitsADoubledQuote) {
    const std::string wrap = "\"";
    // The body stops at 31997 characters.
    EXPECT_EQ(text(excelstring(std::string(32767, 'a').c_str())), wrap + std::string(31997, 'a') + wrap);
    EXPECT_EQ(heap_excel(std::string(40000, 'a')), wrap + std::string(31997, 'a') + wrap);
    // 31996 letters and a quote: the doubled quote would need 31998, so it goes whole.
    const std::string q = std::string(31996, 'a') + "\"b";
    EXPECT_EQ(text(excelstring(q.c_str())), wrap + std::string(31996, 'a') + wrap);
    EXPECT_EQ(heap_excel(q), wrap + std::string(31996, 'a') + wrap);
    // 31995 letters and a quote: exactly 31997 with the pair.
    const std::string fits = std::string(31995, 'a') + "\"b";
    EXPECT_EQ(text(excelstring(fits.c_str())), wrap + std::string(31995, 'a') + "\"\"" + wrap);
    // Only quotes: every field stays an even run of them.
    const std::string quotes(20000, '"');
    const std::string got = text(excelstring(quotes.c_str()));
    // Each quote takes two places, so 15998 of them fill 31996. One place is left free because
    // half a pair may not be written.
    EXPECT_EQ(got, wrap + std::string(31996, '"') + wrap);
    // CRs do not count towards the limit.
    const std::string crs = std::string(5000, '\r') + std::string(31997, 'c');
    EXPECT_EQ(text(excelstring(crs.c_str())), wrap + std::string(31997, 'c') + wrap);
}

TEST(StrFormat, ExcelStringNull) {
    long before = Allocations::count;
    EXPECT_EQ(intern_excelstring(nullptr, 0), nullptr);
    EXPECT_EQ(intern_excelstring(nullptr, 1), nullptr);
    EXPECT_EQ(Allocations::count, before);
    expect_null_in_each_position(excelstring, "a");
}

TEST(StrFormat, SpecialCharacters) {
    EXPECT_EQ(text(crlf()), "\r\n");
    EXPECT_EQ(text(lf()), "\n");
    EXPECT_EQ(text(tab()), "\t");
    EXPECT_EQ(text(nbsp()), "\xA0");
    EXPECT_EQ(text(dqm()), "\"");
    EXPECT_EQ(text(sqm()), "'");
    // The low byte of the code decides: 321 is 256 + 65 and gives A, and -191 + 256 is 65 as well.
    // Codes whose low byte is 0, such as 256 and INT_MIN, give an empty text because that byte
    // ends the string.
    const struct {
        ISC_LONG code;
        const char* want;
    } cases[] = {{65, "A"},     {321, "A"},   {0, ""},       {256, ""},         {233, "\xE9"},
                 {255, "\xFF"}, {-1, "\xFF"}, {INT_MIN, ""}, {INT_MAX, "\xFF"}, {-191, "A"}};
    for (const auto& c : cases) EXPECT_EQ(text(character(&c.code)), c.want) << c.code;
    expect_null_in_each_position(character, &cases[0].code);
}

TEST(StrFormat, CodesAndSteps) {
    // The first byte is read as unsigned, so 0xE9 is 233 and not negative, and anything after it
    // is ignored. An empty text has code 0.
    const struct {
        const char* in;
        int want;
    } ords[] = {{"\xE9", 233},
                {"", 0},
                {"A", 65},
                {"\xFF"
                 "x",
                 255},
                {"\x01", 1}};
    for (const auto& c : ords) {
        auto r = take(ord(c.in));
        // A NULL has to stop the test here, since the next line reads through the pointer.
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, c.want) << c.in;
    }
    expect_null_in_each_position(ord, "a");
    // Steps are taken from the first byte modulo 256, and an empty text counts as code 0, so one
    // step back from it gives 0xFF. INT_MAX has the low byte 255 and acts like -1: from "a" the
    // predecessor is "b" and the successor "`". From 0x80, 128 steps either way reach 0, which
    // gives an empty text.
    const struct {
        const char* in;
        ISC_LONG n;
        const char *pred, *succ;
    } steps[] = {
        {"a", 1, "`", "b"},       {"\xFF", 1, "\xFE", ""},  {"\x01", 1, "", "\x02"}, {"a", 0, "a", "a"},
        {"a", 256, "a", "a"},     {"a", -1, "b", "`"},      {"", 1, "\xFF", "\x01"}, {"ab", 2, "_", "c"},
        {"a", INT_MAX, "b", "`"}, {"a", INT_MIN, "a", "a"}, {"\x80", 128, "", ""},
    };
    for (const auto& c : steps) {
        EXPECT_EQ(text(predecessor(c.in, &c.n)), c.pred) << c.in << " " << c.n;
        EXPECT_EQ(text(successor(c.in, &c.n)), c.succ) << c.in << " " << c.n;
    }
    const ISC_LONG one = 1;
    expect_null_in_each_position(predecessor, "a", &one);
    expect_null_in_each_position(successor, "a", &one);
}

TEST(StrFormat, ReverseRot13Domain) {
    EXPECT_EQ(text(reverse("abc")), "cba");
    EXPECT_EQ(text(reverse("")), "");
    EXPECT_EQ(text(reverse("\xE4"
                           "b\xFF")),
              "\xFF"
              "b\xE4");
    // The marker z at the far end shows that a text of 32767 characters is turned whole; a cut
    // would lose it from the front of the result.
    const std::string longest = std::string(32766, 'a') + "z";
    EXPECT_EQ(text(reverse(longest.c_str())), "z" + std::string(32766, 'a'));
    EXPECT_EQ(text(rot13("Hello, World!")), "Uryyb, Jbeyq!");
    EXPECT_EQ(text(rot13("Uryyb, Jbeyq!")), "Hello, World!");
    // The letters around the middle and the ends of the alphabet test the wrap: m goes to z and n
    // back to a. Bytes above 0x7F stay as they are.
    EXPECT_EQ(text(rot13("azAZmnMN\xE4\xC4")), "nmNMzaZA\xE4\xC4");
    EXPECT_EQ(text(rot13("")), "");
    EXPECT_EQ(text(domainfromemail("ab@cd.ef  ")), "cd.ef");
    // The first @ divides, so a second one belongs to the domain. Without an @ the result is
    // empty, not NULL.
    EXPECT_EQ(text(domainfromemail("a@b@c")), "b@c");
    EXPECT_EQ(text(domainfromemail("abc")), "");
    EXPECT_EQ(text(domainfromemail("abc@")), "");
    // White space is removed at the end but kept right after the @.
    EXPECT_EQ(text(domainfromemail("a@ x\t\r\n")), " x");
    EXPECT_EQ(text(domainfromemail("a@x\xA0")), "x\xA0");  // no white space above 0x7F
    expect_null_in_each_position(reverse, "a");
    expect_null_in_each_position(rot13, "a");
    expect_null_in_each_position(domainfromemail, "a");
}

// The pointer that comes back is the argument itself, here an array on the stack, so it must not
// go through take(), which would free it.
TEST(StrFormat, RcHandsTheArgumentBack) {
    char s[] = "abc";
    long before = Allocations::count;
    EXPECT_EQ(r_c(s), s);
    // Never NULL, as every result returned by value: a NULL text comes back empty.
    const char* none = r_c(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none, "");
    EXPECT_EQ(Allocations::count, before);
}

// Digits stay, and a + stays if it comes before the first digit and no + was kept before it. Then
// the last n characters give way to n asterisks: "+1 (2) 34" becomes "+1234" and, with 2, "+12**".
// With n larger than the number the result is still n asterisks, as "12" with 4 shows. A zero or
// negative n hides nothing.
TEST(StrFormat, Telefonnr) {
    const struct {
        const char* in;
        ISC_LONG n;
        const char* want;
    } cases[] = {
        {"+1 (2) 34", 2, "+12**"},
        {"12", 4, "****"},
        {"+49 89/123-45", 0, "+498912345"},
        {"01+2", 1, "01*"},
        {" +1+2", 0, "+12"},
        {"12", -3, "12"},
        {"12", INT_MIN, "12"},
        {"", 0, ""},
        {"", 2, "**"},
        {"abc", 1, "*"},
        {"+", 1, "*"},
        {"++1", 0, "+1"},
        {"\xB2"
         "1",
         0, "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(telefonnr(c.in, &c.n)), c.want) << c.in << " " << c.n;
    // The asterisks stop at 32767; exactly 32767 come back whole.
    const ISC_LONG big = INT_MAX, exact = 32767;
    // INT_MAX asks for far more asterisks than a result can hold, so the count has to be limited
    // before it is used as a length.
    EXPECT_EQ(text(telefonnr("1", &big)), std::string(32767, '*'));
    EXPECT_EQ(text(telefonnr("1", &exact)), std::string(32767, '*'));
    const ISC_LONG two = 2;
    const std::string digits(32767, '7');
    // At full length the asterisks replace the last two digits and are not added after them, so
    // the total stays at 32767.
    EXPECT_EQ(text(telefonnr(digits.c_str(), &two)), std::string(32765, '7') + "**");
    expect_null_in_each_position(telefonnr, "1", &two);
}

namespace {

// The value is a parameter, so its address is valid for the whole call, and the table rows stay
// untouched.
std::string ftos(double v, const char* fmt) { return text(floattostr(&v, fmt)); }
std::string itos(ISC_LONG v, const char* fmt) { return text(inttostr(&v, fmt)); }

}  // namespace

// A format may hold one conversion at most; with none, it is literal text in which %% gives %. For
// an integer conversion the value is rounded half to even, so 2.5 gives 2 and 3.5 gives 4, and
// held to the 32-bit range: 4294967301 is 2^32 + 5 and gives 2147483647, where wrapping would give
// 5. NaN and infinity count as 0 there but print as "inf" under %f. A single l is accepted and
// dropped; h, ll, L, * and positional arguments give NULL.
TEST(StrFormat, FloatToStrFormats) {
    const struct {
        double v;
        const char *fmt, *want;
    } cases[] = {
        {1.5, "%.2f", "1.50"},
        {2.5, "%05d", "00002"},  // half to even
        {3.5, "%d", "4"},
        {-2.5, "%d", "-2"},
        {12.5, "Total: %7.1f EUR", "Total:    12.5 EUR"},
        {2.5, "%%%d", "%2"},
        {2.5, "%d%%", "2%"},
        {2.5, "100%% sure", "100% sure"},  // no conversion: literal text
        {2.5, "plain", "plain"},
        {2.5, "", ""},
        {4294967301.0, "%d", "2147483647"},  // held to 32 bits on every platform
        {-4294967301.0, "%d", "-2147483648"},
        {1e300, "%i", "2147483647"},
        {255.0, "%x|%X", kNull},
        {255.0, "%x", "ff"},
        {255.0, "%#x", "0xff"},
        {-1.0, "%u", "4294967295"},
        {1.0, "%+d", "+1"},
        {1.0, "% d", " 1"},
        {1.0, "%-3d|", "1  |"},
        {1.25, "%e", "1.250000e+00"},
        {1.25, "%G", "1.25"},
        {1.0, "%a", "0x1p+0"},
        {1.5, "%lf", "1.500000"},
        {1.5, "%ld", "2"},
        {1.5, "%#.0f", "2."},
        {0.0, "%.3f", "0.000"},
        {1.5, "%s", kNull},
        {1.5, "%n", kNull},
        {1.5, "%*d", kNull},
        {1.5, "%.*f", kNull},
        {1.5, "%d %d", kNull},
        {1.5, "%f%f", kNull},
        {1.5, "abc%", kNull},
        {1.5, "%", kNull},
        {1.5, "%p", kNull},
        {1.5, "%ls", kNull},
        {1.5, "%hn", kNull},
        {1.5, "%hd", kNull},
        {1.5, "%lld", kNull},
        {1.5, "%Lf", kNull},
        {1.5, "%c", kNull},
        {1.5, "%y", kNull},
        {1.5, "%#d", "2"},
        {-3.0, "%#+5i|", "   -3|"},
        {1.5, "%1$d", kNull},
        {1.5, "%'d", kNull},
        {1.5, "%%%s", kNull},
        {std::numeric_limits<double>::quiet_NaN(), "%d", "0"},
        {std::numeric_limits<double>::infinity(), "%d", "0"},
        {std::numeric_limits<double>::infinity(), "%f", "inf"},
        {-std::numeric_limits<double>::infinity(), "%.1f", "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(ftos(c.v, c.fmt), c.want) << c.v << " " << c.fmt;
    EXPECT_EQ(ftos(5e-324, "%.3e"), "4.941e-324");  // subnormal
    const double one = 1;
    expect_null_in_each_position(floattostr, &one, "%f");
}

// Two limits work together: the number in the format is held to 32767, and so is the finished
// text. In "x%32767d" the x takes one place, 32766 spaces follow, and the digit itself falls off
// the end.
TEST(StrFormat, WidthsAndPrecisionsStopAt32767) {
    // A huge width is taken as 32767 and the text is cut at 32767 in all.
    EXPECT_EQ(ftos(1.0, "%2147483647d"), std::string(32766, ' ') + "1");
    // This width does not fit in 64 bits either, so reading its digits must not overflow.
    EXPECT_EQ(ftos(1.0, "%99999999999999999999d"), std::string(32766, ' ') + "1");
    EXPECT_EQ(ftos(1.0, "x%32767d"), "x" + std::string(32766, ' '));
    EXPECT_EQ(itos(7, "%032767d"), std::string(32766, '0') + "7");
    EXPECT_EQ(itos(7, "ab%032767d"), "ab" + std::string(32765, '0'));
    const std::string p = ftos(1.0, "%.2147483647f");
    // The digit and the point use two places, which leaves 32765 for the zeros.
    EXPECT_EQ(p, "1." + std::string(32765, '0'));
    const std::string e = ftos(1e308, "%f");
    // 309 digits before the point, the point and 6 decimals make 316.
    EXPECT_EQ(e.size(), 316u);
    // Literal text alone is cut too, and exactly 32767 comes back whole.
    const std::string lit(32767, 'q');
    EXPECT_EQ(ftos(1.0, lit.c_str()), lit);
    // The literal part leaves exactly one place. The next row fills it from a %% pair, which takes
    // two characters in the format and one in the result, and the row after that has room for the
    // 1 of 12 but not for the 2.
    EXPECT_EQ(ftos(1.0, (std::string(32766, 'q') + "%d").c_str()), std::string(32766, 'q') + "1");
    EXPECT_EQ(ftos(1.0, (std::string(32766, 'q') + "%%").c_str()), std::string(32766, 'q') + "%");
    EXPECT_EQ(itos(12, (std::string(32766, 'q') + "%d").c_str()), std::string(32766, 'q') + "1");
    // Here the conversion comes first and the literal tail loses its last character.
    EXPECT_EQ(itos(12, ("%d" + std::string(32766, 'q')).c_str()), "12" + std::string(32765, 'q'));
}

// The value is an integer, so the floating conversions e, f and g are refused here, although
// floattostr accepts them. Unsigned and hex conversions show the 32-bit pattern, so -1 gives
// ffffffff. A # before d or u has no effect, while before o it adds the leading 0.
TEST(StrFormat, IntToStrFormats) {
    const struct {
        ISC_LONG v;
        const char *fmt, *want;
    } cases[] = {
        {42, "[%5d]", "[   42]"},
        {42, "%-5d|", "42   |"},
        {42, "%x", "2a"},
        {-1, "%x", "ffffffff"},
        {-1, "%u", "4294967295"},
        {INT_MIN, "%d", "-2147483648"},
        {INT_MAX, "%+d", "+2147483647"},
        {8, "%#o", "010"},
        {5, "%.3d", "005"},
        {5, "%%%i%%", "%5%"},
        {5, "no value", "no value"},
        {5, "%ld", "5"},
        {5, "%f", kNull},
        {5, "%e", kNull},
        {5, "%g", kNull},
        {5, "%s", kNull},
        {5, "%n", kNull},
        {5, "%*d", kNull},
        {5, "%d %d", kNull},
        {5, "%", kNull},
        {5, "%p", kNull},
        {5, "%ls", kNull},
        {5, "%hn", kNull},
        {5, "%c", kNull},
        {5, "%lld", kNull},
        {5, "%#d", "5"},
        {5, "%#u", "5"},
    };
    for (const auto& c : cases) EXPECT_EQ(itos(c.v, c.fmt), c.want) << c.v << " " << c.fmt;
    const ISC_LONG one = 1;
    expect_null_in_each_position(inttostr, &one, "%d");
}

// Every format of up to four characters over an alphabet of conversions, flags,
// digits and traps: what is accepted holds at most one conversion and formats
// exactly as the platform formats it; nothing else reaches the formatter.
TEST(StrFormat, EveryShortFormat) {
    // 18 characters, so lengths 1 to 4 make 18 + 324 + 5832 + 104976 = 111150 formats.
    static const char alphabet[] = "%d.*-+ #05lhsnfxec";
    // One less than the array's size, to keep the terminating zero out of the alphabet.
    const int k = sizeof alphabet - 1;
    const double fv = -12.5;
    const ISC_LONG iv = -12;
    long accepted = 0;
    for (int len = 1; len <= 4; ++len) {
        int total = 1;
        for (int i = 0; i < len; ++i) total *= k;
        for (int code = 0; code < total; ++code) {
            std::string fmt;
            // The code is read as a number in base 18 with the first character as its lowest
            // digit. For length 2, code 18 gives index 0 and then 1, which is "%d". Every format
            // of the length comes up exactly once.
            for (int i = 0, c = code; i < len; ++i, c /= k) fmt += alphabet[c % k];
            // The conversions left after taking out the %% pairs, and what follows
            // the last one's flags, width and precision.
            int conversions = 0;
            std::string letter;
            for (std::size_t i = 0; i < fmt.size(); ++i) {
                if (fmt[i] != '%') continue;
                // The second % is skipped along with the first, so in "%%%d" the third one begins
                // the conversion.
                if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
                    ++i;
                    continue;
                }
                ++conversions;
                // With nothing left after the flags and digits the conversion is incomplete and
                // letter stays empty. Two characters are taken so that the one behind an l can be
                // seen.
                std::size_t j = fmt.find_first_not_of("-+ #0123456789.", i + 1);
                letter = j == std::string::npos ? "" : fmt.substr(j, 2);
            }
            const bool has_l = !letter.empty() && letter[0] == 'l';
            const std::string f = ftos(fv, fmt.c_str());
            const std::string n = itos(iv, fmt.c_str());
            for (const std::string* got : {&f, &n}) {
                // A refusal is passed over without asking whether it was right; the tables above
                // pin those cases. This loop checks what the library lets through.
                if (*got == kNull) continue;
                ++accepted;
                // A hard stop, because the reference calls below pass a single value and a second
                // conversion would read an argument that is not there.
                ASSERT_LE(conversions, 1) << fmt;
                if (conversions == 0) {
                    EXPECT_EQ(*got, [&] {
                        std::string lit;
                        // No conversions means that every % here is the first of a pair, so
                        // stepping to the next character stays inside the string and adds one %.
                        for (std::size_t i = 0; i < fmt.size(); ++i) lit += fmt[i] == '%' ? fmt[++i] : fmt[i];
                        return lit;
                    }()) << fmt;
                    continue;
                }
                ASSERT_FALSE(letter.empty()) << fmt;
                // A lone l at the end has no conversion behind it. The zero chosen for it is not
                // in the list below, so accepting such a format fails the test.
                const char conv = has_l ? (letter.size() > 1 ? letter[1] : '\0') : letter[0];
                ASSERT_NE(std::string("dxfe").find(conv), std::string::npos) << fmt;
                if (got == &n) {
                    ASSERT_NE(std::string("dx").find(conv), std::string::npos) << fmt;
                }
                if (has_l) continue;  // the l is dropped: the platform would read a long
                // The widest output comes from "%55d" and its like, 55 characters, so nothing is
                // cut.
                char want[64];
                // The argument's type has to suit the conversion: a double passed for d or x would
                // be undefined. That is why the floating value has its own branch with the rounded
                // integer -12.
                if (got == &n) std::snprintf(want, sizeof want, fmt.c_str(), iv);
                else if (conv == 'd' || conv == 'x')
                    std::snprintf(want, sizeof want, fmt.c_str(), -12);  // half to even
                else std::snprintf(want, sizeof want, fmt.c_str(), fv);
                EXPECT_EQ(*got, want) << fmt;
            }
        }
    }
    // If everything were refused, the loop would pass without having compared anything; this lower
    // bound rules that out.
    EXPECT_GT(accepted, 1000);
}
