// Cross sums, check digits and barcode numbers.
#include "standin.h"

#include <climits>
#include <optional>
#include <random>
#include <string>

using namespace standin;

extern "C" {
// Sums take a number by address. The check functions below return the check digit alone, and their
// partners return the text with the digit appended.
ISC_LONG* crosssum(const ISC_LONG*);
ISC_LONG* crossdiff(const ISC_LONG*);
ISC_LONG* weightcrosssum(const ISC_LONG*);
ISC_LONG* iteratecrosssum(const ISC_LONG*);
ISC_LONG* gtin8check(const char*);
char* gtin8(const char*);
ISC_LONG* upc12check(const char*);
char* upc12(const char*);
ISC_LONG* gtin13check(const char*);
char* gtin13(const char*);
ISC_LONG* gtin14check(const char*);
char* gtin14(const char*);
ISC_LONG* nve18check(const char*);
char* nve18(const char*);
ISC_LONG* isbn13check(const char*);
char* isbn13(const char*);
ISC_LONG* isbn10check(const char*);
char* isbn10(const char*);
ISC_LONG* issn8check(const char*);
char* issn8(const char*);
ISC_LONG* upstncheck(const char*);
char* upstn(const char*);
ISC_LONG* twooffivecheck(const char*);
char* twooffive(const char*);
// Returns text, unlike the other check functions, because a Code 39 check character may be a
// letter or a sign.
char* code39check(const char*);
char* code39(const char*);
}

namespace {

using Check = ISC_LONG* (*)(const char*);
using Form = char* (*)(const char*);
using Sum = ISC_LONG* (*)(const ISC_LONG*);

// Reads last_size straight after the call, before another allocation can replace it. EXPECT does
// not stop the helper, so the fallback avoids reading through a null result; INT_MIN cannot be
// mistaken for a check digit.
ISC_LONG check(Check f, const std::string& s) {
    auto r = take(f(s.c_str()));
    EXPECT_TRUE(r);
    EXPECT_EQ(Allocations::last_size, 32768);
    return r ? *r : INT_MIN;
}

std::string form(Form f, const std::string& s) {
    auto r = take(f(s.c_str()));
    EXPECT_TRUE(r);
    EXPECT_EQ(Allocations::last_size, 32768);
    // A text in angle brackets, so that a null result fails the comparison instead of looking like
    // an empty one.
    return r ? std::string(r.get()) : "<NULL>";
}

ISC_LONG sum(Sum f, ISC_LONG n) {
    auto r = take(f(&n));
    EXPECT_TRUE(r);
    return r ? *r : INT_MIN;
}

// The published validity tests, in their usual left-to-right form, independent of
// the right-to-left weighting the library computes with.
bool gs1_valid(const std::string& number) {
    // From the left, weights alternate so that the check digit (last) weighs 1.
    int total = 0;
    const std::size_t n = number.size();
    // For 96385074 the sum is 9*3 + 6 + 3*3 + 8 + 5*3 + 0 + 7*3 + 4 = 90, which ends in 0, so the
    // number is valid.
    for (std::size_t i = 0; i < n; ++i) total += (number[i] - '0') * ((n - i) % 2 == 0 ? 3 : 1);
    return total % 10 == 0;
}

int value_x(char c) { return c == 'X' ? 10 : c - '0'; }

// ISBN-10: 10 d1 + 9 d2 + ... + 1 d10 is divisible by 11.
bool isbn10_valid(const std::string& n) {
    int total = 0;
    // For 0306406152 this gives 27 + 42 + 24 + 24 + 3 + 10 + 2 = 132 = 12 * 11. An X is only
    // meaningful in the last place, where its weight is 1.
    for (int i = 0; i < 10; ++i) total += (10 - i) * value_x(n[static_cast<std::size_t>(i)]);
    return total % 11 == 0;
}

// ISSN: 8 d1 + 7 d2 + ... + 1 d8 is divisible by 11.
bool issn_valid(const std::string& n) {
    int total = 0;
    // For 03178471: 21 + 6 + 35 + 32 + 12 + 14 + 1 = 121 = 11 * 11.
    for (int i = 0; i < 8; ++i) total += (8 - i) * value_x(n[static_cast<std::size_t>(i)]);
    return total % 11 == 0;
}

// Takes the generator by reference so that successive calls continue one sequence. Leading zeros
// can occur and count as digits.
std::string random_digits(std::mt19937& rng, std::size_t n) {
    std::uniform_int_distribution<int> d(0, 9);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + d(rng));
    return s;
}

// The modulo 11 check functions return 10 as a number where the written form has an X; this is the
// reverse of value_x.
char mod11_char(ISC_LONG v) { return v == 10 ? 'X' : static_cast<char>('0' + v); }

}  // namespace

TEST(Checksum, CrossSums) {
    struct {
        // Both position-dependent sums start at the last digit. For 12345 diff is 5 - 4 + 3 - 2 +
        // 1 = 3, and weighted is 5*1 + 4*2 + 3*3 + 2*4 + 1*5 = 35. The iterated sum goes on to a
        // single digit: 15, then 6. Negative numbers give 0 in all four.
        ISC_LONG n, sum, diff, weighted, iterated;
    } cases[] = {
        {12345, 15, 3, 35, 6},
        {-12345, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {INT_MIN, 0, 0, 0, 0},
        {7, 7, 7, 7, 7},
        {10, 1, -1, 2, 1},
        {19, 10, 8, 11, 1},
        {99, 18, 0, 27, 9},
        {1000000000, 1, -1, 10, 1},
        // 2 1 4 7 4 8 3 6 4 7
        {INT_MAX, 46, 12, 219, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sum(crosssum, c.n), c.sum) << c.n;
        EXPECT_EQ(sum(crossdiff, c.n), c.diff) << c.n;
        EXPECT_EQ(sum(weightcrosssum, c.n), c.weighted) << c.n;
        EXPECT_EQ(sum(iteratecrosssum, c.n), c.iterated) << c.n;
    }
    // The repeated digit sum of a positive number is its digital root.
    std::mt19937 rng(4);
    // Starts at 1 because the formula below holds for positive numbers only.
    std::uniform_int_distribution<ISC_LONG> any(1, INT_MAX);
    for (int i = 0; i < 1000; ++i) {
        const ISC_LONG n = any(rng);
        // For 12345: 12344 % 9 is 5, plus 1 is 6, the same as 1+2+3+4+5 = 15 and 1+5 = 6.
        EXPECT_EQ(sum(iteratecrosssum, n), 1 + (n - 1) % 9) << n;
    }
}

TEST(Checksum, PublishedNumbersCheckOut) {
    struct {
        Check fn;
        // The ISBN-13 rows use gtin13 here, because isbn13 inserts hyphens and would not return
        // the bare number.
        Form with;
        const char* name;
        std::size_t length;
        const char* number;
    } cases[] = {
        {gtin13check, gtin13, "EAN-13", 13, "4006381333931"},
        {gtin13check, gtin13, "EAN-13", 13, "5901234123457"},
        {gtin13check, gtin13, "EAN-13", 13, "4005808262885"},
        {gtin8check, gtin8, "EAN-8", 8, "96385074"},
        {gtin8check, gtin8, "EAN-8", 8, "73513537"},
        {upc12check, upc12, "UPC-A", 12, "036000291452"},
        {upc12check, upc12, "UPC-A", 12, "012345678905"},
        {isbn13check, gtin13, "ISBN-13", 13, "9780306406157"},
        {isbn13check, gtin13, "ISBN-13", 13, "9783161484100"},
        {gtin14check, gtin14, "GTIN-14", 14, "10614141000415"},
        {gtin14check, gtin14, "GTIN-14", 14, "00012345600012"},
        {nve18check, nve18, "SSCC", 18, "106141411234567897"},
    };
    for (const auto& c : cases) {
        const std::string n = c.number;
        // Tests the table entry before the library, so a mistyped number is reported as such.
        ASSERT_TRUE(gs1_valid(n)) << n;
        // All digits but the check digit. The functions must give the same answer for this and for
        // the full number.
        const std::string payload = n.substr(0, c.length - 1);
        EXPECT_EQ(check(c.fn, payload), n.back() - '0') << c.name << " " << n;
        // the check digit already present is ignored
        EXPECT_EQ(check(c.fn, n), n.back() - '0') << c.name << " " << n;
        EXPECT_EQ(form(c.with, payload), n) << c.name;
        EXPECT_EQ(form(c.with, n), n) << c.name;
    }
    // The hyphens stand at fixed places, after digits 1, 6 and 9, whatever the publisher's part of
    // the number is.
    const std::pair<const char*, const char*> isbn10s[] = {
        {"0306406152", "0-30640-615-2"}, {"080442957X", "0-80442-957-X"}, {"0262033844", "0-26203-384-4"},
        {"0198526636", "0-19852-663-6"}, {"155860832X", "1-55860-832-X"}, {"316148410X", "3-16148-410-X"},
    };
    for (const auto& [n, laid_out] : isbn10s) {
        const std::string s = n;
        ASSERT_TRUE(isbn10_valid(s)) << s;
        // The function returns 10 for numbers such as 080442957X, so the value is turned into its
        // character before comparing.
        EXPECT_EQ(mod11_char(check(isbn10check, s.substr(0, 9))), s.back()) << s;
        EXPECT_EQ(form(isbn10, s), laid_out);
    }
    const std::pair<const char*, const char*> issns[] = {
        {"03178471", "0317-8471"}, {"03785955", "0378-5955"}, {"1050124X", "1050-124X"},
        {"00280836", "0028-0836"}, {"20493630", "2049-3630"},
    };
    for (const auto& [n, laid_out] : issns) {
        const std::string s = n;
        ASSERT_TRUE(issn_valid(s)) << s;
        EXPECT_EQ(mod11_char(check(issn8check, s.substr(0, 7))), s.back()) << s;
        EXPECT_EQ(form(issn8, s), laid_out);
    }
    // The hyphens follow digits 3, 4, 9 and 12.
    EXPECT_EQ(form(isbn13, "9780306406157"), "978-0-30640-615-7");
}

TEST(Checksum, RandomDigitStringsCheckOut) {
    std::mt19937 rng(811);
    const struct {
        Check fn;
        Form with;
        std::size_t length;
    } gs1[] = {{gtin8check, gtin8, 8},    {upc12check, upc12, 12},   {gtin13check, gtin13, 13},
               {isbn13check, gtin13, 13}, {gtin14check, gtin14, 14}, {nve18check, nve18, 18}};
    // The fixed seed makes all 2000 rounds repeatable. The answers are judged by the left-to-right
    // validity tests above, not by stored results.
    for (int i = 0; i < 2000; ++i) {
        for (const auto& g : gs1) {
            const std::string payload = random_digits(rng, g.length - 1);
            const ISC_LONG c = check(g.fn, payload);
            ASSERT_GE(c, 0);
            ASSERT_LE(c, 9);
            ASSERT_TRUE(gs1_valid(payload + static_cast<char>('0' + c))) << payload;
            ASSERT_EQ(form(g.with, payload), payload + static_cast<char>('0' + c));
            // exactly one digit makes the number valid
            for (int other = 0; other < 10; ++other) {
                // The check digit weighs 1, so another digit shifts the sum by 1 to 9 and cannot
                // reach a multiple of 10 again.
                if (other == c) continue;
                ASSERT_FALSE(gs1_valid(payload + static_cast<char>('0' + other)));
            }
        }
        // 2-of-5 takes every digit, any count
        const std::string digits = random_digits(rng, 1 + static_cast<std::size_t>(i % 40));
        // Lengths run from 1 to 40. gs1_valid fits them all because its weights are counted from
        // the right end, the rule this code shares.
        const ISC_LONG c = check(twooffivecheck, digits);
        ASSERT_TRUE(gs1_valid(digits + static_cast<char>('0' + c))) << digits;
        ASSERT_EQ(form(twooffive, digits), digits + static_cast<char>('0' + c));

        const std::string nine = random_digits(rng, 9);
        const ISC_LONG v = check(isbn10check, nine);
        ASSERT_GE(v, 0);
        // Modulo 11 leaves eleven possible values, so 10 is allowed here, unlike above.
        ASSERT_LE(v, 10);
        ASSERT_TRUE(isbn10_valid(nine + mod11_char(v))) << nine;
        const std::string seven = random_digits(rng, 7);
        const ISC_LONG w = check(issn8check, seven);
        ASSERT_GE(w, 0);
        ASSERT_LE(w, 10);
        ASSERT_TRUE(issn_valid(seven + mod11_char(w))) << seven;
        ASSERT_EQ(form(issn8, seven), seven.substr(0, 4) + "-" + seven.substr(4) + mod11_char(w));
    }
}

TEST(Checksum, PayloadsSkipOtherCharactersAndStopAtTheirLength) {
    EXPECT_EQ(check(gtin13check, "400638133393"), 1);
    EXPECT_EQ(form(gtin13, "4-006381-33393"), "4006381333931");
    // Twelve digits are taken and the rest ignored: the 7 in the place of the check digit is not
    // verified but replaced by the computed 1.
    EXPECT_EQ(form(gtin13, "ISBN 400 638 133 393 7 99"), "4006381333931");
    EXPECT_EQ(check(upc12check, "03600029145"), 2);
    EXPECT_EQ(check(gtin8check, "9638507"), 4);
    // fewer digits: the rule on the digits present; none: 0
    EXPECT_EQ(check(gtin13check, "7"), 9);
    // Weights count from the right, so a lone 7 weighs 3: 21 needs 9 to reach 30.
    EXPECT_EQ(form(gtin13, "7"), "79");
    EXPECT_EQ(check(gtin13check, ""), 0);
    // Without a digit the sum is 0, so the result is a bare check digit 0 and not null.
    EXPECT_EQ(form(gtin13, "abc"), "0");
    EXPECT_EQ(form(nve18, "no digits"), "0");
    EXPECT_EQ(check(gtin8check, "\xD9\xA3"), 0);  // an Arabic-Indic digit is no digit
}

TEST(Checksum, Modulo11) {
    EXPECT_EQ(check(isbn10check, "0-306-40615"), 2);
    EXPECT_EQ(form(isbn10, "030640615"), "0-30640-615-2");
    // The weighted sum is 330 = 30 * 11, so the remainder is 0 and the answer must be 0, not 11.
    EXPECT_EQ(check(isbn10check, "987654321"), 0);
    EXPECT_EQ(check(isbn10check, "316148410"), 10);
    EXPECT_EQ(form(isbn10, "316148410"), "3-16148-410-X");
    // From the right the weights are 2, 3 and so on: 2*2 + 1*3 = 7, and 11 - 7 = 4. The check
    // digit follows its own hyphen.
    EXPECT_EQ(form(isbn10, "12"), "1-2-4");
    // the separators before the first missing digit are written
    EXPECT_EQ(form(isbn10, "1"), "1--9");
    // No digit is written, but the hyphen in front of the check digit is.
    EXPECT_EQ(form(isbn10, ""), "-0");
    EXPECT_EQ(form(isbn10, "0306406152999"), "0-30640-615-2");
    EXPECT_EQ(form(issn8, "0317847"), "0317-8471");
    EXPECT_EQ(form(issn8, "0317"), "0317-4");
    // 8*2 + 7*3 + 1*4 + 3*5 = 56 leaves 1, so the check value is 10, written as X.
    EXPECT_EQ(form(issn8, "03178"), "0317-8X");
    EXPECT_EQ(check(issn8check, "1050124"), 10);
    EXPECT_EQ(form(isbn13, "978316148410"), "978-3-16148-410-0");
    EXPECT_EQ(form(isbn13, "9783"), "978-3--3");
    EXPECT_EQ(form(isbn13, "978"), "978--2");
    // The weighted sum is exactly 100, so the check digit must come out as 0 and not as 10.
    EXPECT_EQ(check(isbn13check, "978316148410"), 0);
}

TEST(Checksum, UpsTrackingNumbers) {
    // With A as 2, the odd places of 999AA1012345678 add up to 40 and the even ones to 28, doubled
    // 56. The sum 96 needs 4 to reach 100.
    EXPECT_EQ(check(upstncheck, "1Z 999 AA1 01 2345 678"), 4);
    EXPECT_EQ(form(upstn, "1Z 999 AA1 01 2345 678"), "1Z 999AA1 01 23456784");
    EXPECT_EQ(form(upstn, "999AA1012345678"), "1Z 999AA1 01 23456784");
    // a small z is no prefix: 1 and Z are then the first two characters
    EXPECT_EQ(form(upstn, "1z999AA1012345678"), "1Z 1999AA 10 12345677");
    // letters by the table: A is 2, H is 9, I is 0, R is 9, S is 0, Z is 7
    const std::pair<char, int> letters[] = {{'A', 2}, {'H', 9}, {'I', 0}, {'R', 9}, {'S', 0}, {'Z', 7}};
    // The listed values fit the letter's place in the alphabet plus 1, last digit only: R is the
    // 18th, 19 gives 9; S gives 20, so 0.
    for (const auto& [letter, value] : letters) {
        const std::string with_letter = std::string(1, letter) + "0";
        const std::string with_digit = std::string(1, static_cast<char>('0' + value)) + "0";
        EXPECT_EQ(check(upstncheck, "1Z" + with_letter), check(upstncheck, "1Z" + with_digit)) << letter;
        EXPECT_EQ(check(upstncheck, "1Z" + with_letter), (10 - value % 10) % 10) << letter;
    }
    // second, fourth, ... characters count twice; small letters are skipped
    EXPECT_EQ(check(upstncheck, "1Z01"), 8);
    // Skipped letters take no place either: what remains is 0 and 1, the 1 is doubled, and 2 needs
    // 8.
    EXPECT_EQ(check(upstncheck, "1Za0b1c"), 8);
    EXPECT_EQ(check(upstncheck, ""), 0);
    EXPECT_EQ(form(upstn, ""), "1Z 0");
    // Blanks follow payload characters 6 and 8, so here the check digit opens the third group.
    // With seven characters, as below, it joins the second.
    EXPECT_EQ(form(upstn, "1Z12345678"), "1Z 123456 78 4");
    EXPECT_EQ(form(upstn, "1234567"), "1Z 123456 7" + std::to_string(check(upstncheck, "1234567")));
    // at most 15 characters
    EXPECT_EQ(form(upstn, "1Z 999 AA1 01 2345 678 4 XYZ"), "1Z 999AA1 01 23456784");
}

TEST(Checksum, Code39) {
    // Values are 12 + 24 + 13 + 14 + 38 + 3 + 9 = 113, the blank being 38, and 113 % 43 = 27,
    // which is R.
    EXPECT_EQ(form(code39check, "CODE 39"), "R");
    EXPECT_EQ(form(code39, "CODE 39"), "CODE 39R");
    // Small letters are dropped from the text as well as the sum; the blank, 3 and 9 make 50, and
    // 50 % 43 = 7.
    EXPECT_EQ(form(code39, "code 39"), " 397");
    EXPECT_EQ(form(code39check, ""), "0");
    EXPECT_EQ(form(code39, ""), "0");
    EXPECT_EQ(form(code39, "abc"), "0");
    // every value from 0 to 42 in order, one character each
    const std::string set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    for (std::size_t v = 0; v < set.size(); ++v) EXPECT_EQ(form(code39check, set.substr(v, 1)), set.substr(v, 1));
    // 0 + 1 + ... + 42 = 903 = 21 * 43
    EXPECT_EQ(form(code39, set), set + "0");
    // The literal is split because a C directly after \xC4 would be read as part of the hex
    // escape. The asterisk and the byte C4 are both skipped.
    EXPECT_EQ(form(code39,
                   "A*B\xC4"
                   "C"),
              "ABCX");  // 10 + 11 + 12 = 33, the value of X
}

TEST(Checksum, LongTextsFitTheirResults) {
    // 32766 digits, the check digit and the terminator fill the 32768-byte block exactly.
    const std::string digits(32766, '7');
    const std::string twooffive_text = form(twooffive, digits);
    EXPECT_EQ(twooffive_text.size(), 32767u);
    EXPECT_EQ(twooffive_text.back() - '0', check(twooffivecheck, digits));
    const std::string text(32766, 'Z');
    const std::string code = form(code39, text);
    EXPECT_EQ(code.size(), 32767u);
    EXPECT_EQ(std::string(1, code.back()), form(code39check, text));
    // only a C caller can pass more than the declared 32766: no room for the check character
    EXPECT_EQ(take(twooffive(std::string(32767, '1').c_str())), nullptr);
    EXPECT_EQ(take(code39(std::string(32767, 'A').c_str())), nullptr);
    // The limit applies to the characters kept, not to the input: 40000 skipped letters still give
    // a result.
    EXPECT_EQ(form(twooffive, std::string(40000, 'x')), "0");
    // Reading stops after 12 digits: six ones weigh 3 and six weigh 1, so 24 needs 6.
    EXPECT_EQ(form(gtin13, std::string(40000, '1')), "1111111111116");
}

TEST(Checksum, NullArguments) {
    const ISC_LONG n = 12345;
    // Null is not the same as empty or unusable input, which gives 0 in the tests above.
    for (Sum f : {crosssum, crossdiff, weightcrosssum, iteratecrosssum}) expect_null_in_each_position(f, &n);
    for (Check f : {gtin8check, upc12check, gtin13check, gtin14check, nve18check, isbn13check, isbn10check, issn8check,
                    upstncheck, twooffivecheck})
        expect_null_in_each_position(f, "123");
    // code39check belongs in this list, not the one above, because it returns text.
    for (Form f : {gtin8, upc12, gtin13, gtin14, nve18, isbn13, isbn10, issn8, upstn, twooffive, code39check, code39})
        expect_null_in_each_position(f, "123");
}
