// Numbers spelled digit by digit. Expected words are written as their
// Windows-1252 bytes.
#include "standin.h"
#include "tavro_udf.h"

#include <cmath>
#include <limits>
#include <string>

using namespace standin;

// C linkage leaves the parameter types out of the symbol, so a change to the function's signature
// does not fail at link time; this prototype has to be changed with it.
extern "C" char* numinwords(const double*, ISC_LONG*, const char*);

namespace {

// Both numbers arrive by value, so the count written back through the pointer changes this local
// copy and not the caller's table. A NULL result becomes a marker text, which can be compared like
// any spelling.
std::string words(double v, ISC_LONG decimals, const char* lang) {
    auto r = take(numinwords(&v, &decimals, lang));
    return r ? std::string(r.get()) : std::string("<NULL>");
}

}  // namespace

// A count of 0 leaves out the point word as well as the decimals. The 20-digit value is the
// largest double below 1e20, hence its uneven tail.
TEST(MathWords, SpellsDigitsAndPoint) {
    const struct {
        double v;
        ISC_LONG decimals;
        const char* lang;
        const char* want;
    } cases[] = {
        {12.5, 1, "uk", "***one-two-dot-five***"},
        {12.5, 0, "de", "***eins-zwei***"},
        {2.7, 0, "uk", "***two***"},  // cut, not rounded
        {0.25, 3, "fr", "***z\xE9ro-virgule-deux-cinq-z\xE9ro***"},
        {3.5, 1, "nl", "***drie-,-vijf***"},
        {1, 15, "uk", "***one-dot-zero-zero-zero-zero-zero-zero-zero-zero-zero-zero***"},
        {2.99999999999, 0, "uk", "***three***"},  // "%.10f" rounds first
        {0, 2, "it", "***zero-virgola-zero-zero***"},
        {-0.0, 0, "uk", "***zero***"},
        {1.96, 1, "uk", "***one-dot-nine***"},
        {1234567890, 0, "DE", "***eins-zwei-drei-vier-f\xFCnf-sechs-sieben-acht-neun-null***"},
        {6, 0, "us", "***six***"},
        {6, 0, "b1", "***c\x92hwec\x92h***"},
        {3.1, 1, "is", "***\xFEr\xEDr-,-einn***"},
        {71, 0, "ie", "***a seacht-a haon***"},
        {90, 0, "lu", "***n\xE9ng-null***"},
        {1.5, 1, "w2", "***onk-,-c\xE9nk***"},
        {4, 0, "va", "***QVATTVOR***"},
        {99999999999999983616.0, 0, "uk", "***nine-nine-nine-nine-nine-nine-nine-nine-nine-nine-nine-nine-nine-nine-nine-eight-three-six-one-six***"},
        {12.5, 1, "xx", "???"},
        {12.5, 1, "", "???"},
    };
    for (const auto& c : cases) EXPECT_EQ(words(c.v, c.decimals, c.lang), c.want) << c.v << " " << c.lang;
}

TEST(MathWords, DecimalsAreClampedAndStoredBack) {
    const struct {
        ISC_LONG given, stored;
        const char* lang;
    } cases[] = {{-5, 0, "uk"}, {15, 10, "uk"}, {10, 10, "uk"}, {0, 0, "uk"}, {3, 3, "uk"},
                 {INT32_MIN, 0, "uk"}, {INT32_MAX, 10, "uk"}, {-1, 0, "xx"}, {42, 10, "xx"}};
    for (const auto& c : cases) {
        double v = 7.25;
        ISC_LONG d = c.given;
        auto r = take(numinwords(&v, &d, c.lang));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(d, c.stored) << c.given;
    }
    EXPECT_EQ(words(7.25, -5, "uk"), "***seven***");
    EXPECT_EQ(words(7.25, 11, "uk"), "***seven-dot-two-five-zero-zero-zero-zero-zero-zero-zero-zero***");
}

// Refused are negative values, even -1e-12, which would print as zeros at ten places, then 1e20
// and above, and the non-finite ones. Negative zero is spelled as zero in the first test.
TEST(MathWords, ValuesWithoutASpellingAreNull) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {-1.0, -0.5, -1e-12, -1e300, 1e20, 1.5e20, 1e300, inf, -inf, std::nan("")}) {
        long before = Allocations::count;
        double value = v;
        ISC_LONG d = 15;
        EXPECT_EQ(numinwords(&value, &d, "uk"), nullptr) << v;
        EXPECT_EQ(Allocations::count, before) << v << " took a result block";
        EXPECT_EQ(d, 10) << "decimals clamped even so";
    }
}

TEST(MathWords, NullInAnyPositionGivesNull) {
    double v = 1;
    ISC_LONG d = 2;
    // The cast makes the argument's type agree with the function's const parameter; with a plain
    // double* the template would deduce two different types for one position.
    expect_null_in_each_position(numinwords, static_cast<const double*>(&v), &d, "uk");
}
