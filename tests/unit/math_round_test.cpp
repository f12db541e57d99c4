// Rounding by three rules, to a step and to INTEGER; fixed-point, currency and unit text.
#include "math_round.h"
#include "standin.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

using namespace standin;

extern "C" {
// Arguments and results both travel by pointer. The tests pass addresses of locals, wrap what
// comes back in take(), and read a null pointer as the NULL result.
double* zahlrunden(const double*, const ISC_LONG*);
double* roundtoeven(const double*, const ISC_LONG*);
double* softround(const double*, const ISC_LONG*);
double* roundfloat(const double*, const double*);
ISC_LONG* f_round(const double*);
ISC_LONG* f_truncate(const double*);
char* fixedpoint(const double*, const ISC_LONG*);
// The decimals pointer is not const here, unlike in fixedpoint: a negative count is written back
// as 0 through it.
char* fixedpointlang(const double*, ISC_LONG*, const char*, const char*);
char* dollarval(const double*);
char* euroval(const double*);
char* inputval(const double*, const char*);
double* prozente(const double*, const double*);
}

namespace {

using Rounder = double* (*)(const double*, const ISC_LONG*);

constexpr double infinity = std::numeric_limits<double>::infinity();
// NaN is unequal to itself under ==, so NaN results are checked with std::isnan or same(), not
// with EXPECT_EQ.
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// A null result is recorded as a failure but does not stop the test. NaN is returned in its place,
// so a table goes on to its next row without dereferencing null.
double call(Rounder f, double v, ISC_LONG d) {
    auto r = take(f(&v, &d));
    EXPECT_NE(r, nullptr);
    return r ? *r : not_a_number;
}

// The INTEGER result, or "NULL".
std::string integer(ISC_LONG* (*f)(const double*), double v) {
    // Turning the number into text lets one table column hold both integers and "NULL". The range
    // test relies on this.
    auto r = take(f(&v));
    return r ? std::to_string(*r) : "NULL";
}

// The characters are copied into the string while r still holds the block, so the returned text
// does not depend on the block's lifetime.
std::string text(char* p) {
    auto r = take(p);
    return r ? std::string(r.get()) : "NULL";
}

// Takes the count by value, so a repaired negative count lands in this local copy. A test of the
// write-back has to call fixedpointlang itself.
std::string lang(double v, ISC_LONG d, const char* dec, const char* th) {
    return text(fixedpointlang(&v, &d, dec, th));
}

// Identical doubles, so that -0 and 0, or a last-bit difference, are told apart.
bool same(double a, double b) {
    // With == the two zeros would be equal and NaN would never match. Comparing bytes separates
    // the zeros, and the second clause accepts two NaNs even if their bits differ.
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Seventeen significant digits tell any two doubles apart, so a last-bit mismatch shows in the
// failure message: 0.1 prints as 0.10000000000000001.
std::string show(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// One row of a rounding table. The expected value is compared by its bits, so writing -0.0 instead
// of 0.0 changes what the row demands.
struct Case {
    double value;
    ISC_LONG decimals;
    double expected;
};

// Runs one rounder over a table. The checks are non-fatal, so a wrong row is reported with its
// arguments and the later rows still run.
void expect_cases(Rounder f, const char* name, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        double got = call(f, c.value, c.decimals);
        EXPECT_TRUE(same(got, c.expected))
            << name << "(" << show(c.value) << ", " << c.decimals << ") = " << show(got) << ", expected "
            << show(c.expected);
    }
}

}  // namespace

TEST(MathRound, CommercialRoundingGoesAwayFromZeroWithTolerance) {
    // The tolerance applies to the scaled value: 1.004999999996 at 2 places scales to
    // 100.4999999996, which is 4e-10 short of the half and goes up to 101, so 1.01. The sign of
    // zero is pinned too: -0.4 gives -0.0, while an argument of -0.0 gives plain 0.0. Values with
    // no fraction bits left, such as 4503599627370497 (2^52 + 1), must come back unchanged,
    // although adding 0.5 to them in double arithmetic would already move them to the next even
    // number.
    expect_cases(zahlrunden, "zahlrunden",
                 {
                     {2.675, 2, 2.68},
                     {1.005, 2, 1.01},
                     {-1.005, 2, -1.01},
                     {0.285, 2, 0.29},
                     {999.995, 2, 1000.0},
                     {0.5, 0, 1.0},
                     {-0.5, 0, -1.0},
                     {-2.5, 0, -3.0},
                     {1.5, 0, 2.0},
                     {2.4999999996, 0, 3.0},   // within 5e-10 of the half
                     {2.4999999994, 0, 2.0},   // beyond it
                     {-2.4999999996, 0, -3.0},
                     {1.004999999996, 2, 1.01},
                     {1.00499999999, 2, 1.0},  // 1.1e-9 short in scaled units
                     {1234.5678, 3, 1234.568},
                     {0.1, 1, 0.1},
                     {2.0, 0, 2.0},
                     {-0.4, 0, -0.0},  // the sign is put back by negation
                     {0.0, 5, 0.0},
                     {-0.0, 5, 0.0},
                     // Exact halves and whole numbers where (s + 0.5) * 1e9 no longer
                     // fits a double's precision.
                     {175502643059.5, 0, 175502643060.0},
                     {-1470380336608.5, 0, -1470380336609.0},
                     {15460254343488810.0, 0, 15460254343488810.0},
                     {4503599627370497.0, 0, 4503599627370497.0},
                     {1e300, 2, 1e300},
                     {1.7976931348623157e308, 3, 1.7976931348623157e308},
                     // Negative counts count as 0; huge ones leave the value as it is.
                     {1234.5678, -2, 1235.0},
                     {-2.5, INT_MIN, -3.0},
                     {2.675, INT_MAX, 2.675},
                     {0.1, 400, 0.1},
                     {5e-324, INT_MAX, 5e-324},
                     {0.0, INT_MAX, 0.0},
                     {1.25e-20, 21, 1.3e-20},
                     {1.25e-25, 26, 1.3e-25},
                     {1.015, 2, 1.02},
                     {0.07, 2, 0.07},
                     {0.0028765, 6, 0.002877},  // 2877 / 10^6, the nearest double
                     {infinity, 2, infinity},
                     {-infinity, 0, -infinity},
                 });
    // call() also returns NaN for a null result. Its own EXPECT_NE is what tells that failure from
    // a real NaN.
    EXPECT_TRUE(std::isnan(call(zahlrunden, not_a_number, 2)));
}

TEST(MathRound, EveryDecimalHalfRoundsUp) {
    // k + 0.5 units of the last place, typed as a decimal: the stored double lies
    // above or below the half, and commercial rounding must go up either way.
    char buf[64];
    for (int places : {1, 2, 3, 4}) {
        // A small power of ten built from whole factors is exact in a double, so the division that
        // gives the expected value is the sole rounding step.
        double unit = 1;
        for (int i = 0; i < places; ++i) unit *= 10;
        int mismatches = 0;
        for (long k = 0; k < 200000; ++k) {
            // The remainder is padded with zeros to the number of places, then a 5 is appended.
            // With 2 places k = 267 gives "2.675"; with 3 places k = 5 gives "0.0055".
            std::snprintf(buf, sizeof buf, "%ld.%0*ld5", k / static_cast<long>(unit), places,
                          k % static_cast<long>(unit));
            double v = std::strtod(buf, nullptr);
            // Dividing two exact integers gives the double nearest to the decimal result, so a
            // bitwise comparison is fair. For k = 267 at 2 places this is 268 / 100 = 2.68.
            double up = static_cast<double>(k + 1) / unit;
            // The worker takes and returns plain values, so these up to 1.6 million calls need no
            // take(). Negating the input must give the exact negation of the result.
            if (!same(intern_zahlrunden(v, places), up) || !same(intern_zahlrunden(-v, places), -up)) {
                // At most three mismatches are spelled out for each number of places. Counting
                // goes on, and the check after the loop reports the total.
                if (++mismatches <= 3) ADD_FAILURE() << buf << " at " << places << " places";
            }
        }
        EXPECT_EQ(mismatches, 0) << places << " places";
    }
}

// Amounts of millions and billions: the typed half lies further from the half than
// the fixed tolerance, by up to half a unit of the value's last bit, and must still
// round up; two such units below the half it must round down.
TEST(MathRound, TypedHalvesOfLargeAmountsRoundUp) {
    // Near 2500000 neighbouring doubles are 2^-31, about 4.7e-10, apart. The typed half can thus
    // be off by 2.3e-10, which becomes 2.3e-8 once scaled by 100, far more than 5e-10. Near
    // 123456789012 the scaled error can reach about 7.6e-4, so the allowance has to grow with the
    // value.
    EXPECT_EQ(intern_zahlrunden(2500000.005, 2), 2500000.01);
    EXPECT_EQ(intern_zahlrunden(48074183.595, 2), 48074183.6);
    EXPECT_EQ(intern_zahlrunden(-48074183.595, 2), -48074183.6);
    EXPECT_EQ(intern_zahlrunden(123456789012.345, 2), 123456789012.35);
    // Used as two halves of 32 characters: the typed half stays in the first for the failure
    // message, while the rounded amount is written from offset 32. The longest text here has 17
    // characters, so the halves do not overlap.
    char buf[64];
    int mismatches = 0;
    for (double base : {1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12}) {
        for (long k = 0; k < 20000; ++k) {
            // The step 7919 shares no factor with 100, so the last two digits run through all 100
            // endings, including those where the carry reaches the whole part.
            long long cents = static_cast<long long>(base * 100) + k * 7919;
            std::snprintf(buf, sizeof buf, "%lld.%02lld5", cents / 100, cents % 100);
            double v = std::strtod(buf, nullptr);
            // The expected amount is also parsed from text, which makes it the double nearest to
            // the decimal. For 10000000 cents the input is "100000.005" and the expected text
            // "100000.01".
            std::snprintf(buf + 32, 32, "%lld.%02lld", (cents + 1) / 100, (cents + 1) % 100);
            double up = std::strtod(buf + 32, nullptr);
            // Two representable steps toward zero from the typed half. The two together are the
            // smallest distance at which rounding down is demanded.
            double below = std::nextafter(std::nextafter(v, 0.0), 0.0);
            double down = static_cast<double>(cents) / 100;
            if (!same(intern_zahlrunden(v, 2), up) || !same(intern_zahlrunden(-v, 2), -up)) {
                if (++mismatches <= 3) ADD_FAILURE() << buf << " should round up";
            }
            // The typed value may itself lie up to half a unit of its last bit above the true
            // half, which leaves the lower neighbour just 1.5 units below it. Rounding down is
            // therefore required only where the distance, measured in hundredths, exceeds 1.5 such
            // units. Closer values are skipped because the allowance for typed halves may reach
            // them.
            if (v > below && std::fabs(below * 100 - (cents + 0.5)) > 1.5 * (std::nextafter(v, 1e300) - v) * 100 &&
                !same(intern_zahlrunden(below, 2), down)) {
                if (++mismatches <= 3) ADD_FAILURE() << show(below) << " should round down";
            }
        }
    }
    // One counter serves both directions and all the magnitudes, so this is the total for the
    // test.
    EXPECT_EQ(mismatches, 0);
}

TEST(MathRound, InternalWorkerGivesWholeNumbersAtZeroDecimals) {
    // None of these values lies within the tolerance just below a half. One that did, such as
    // 2.4999999996, would break the comparison with floor(|v| + 0.5), because the worker gives 3
    // and the plain formula 2.
    for (double v : {0.3, 0.5, 2.5, 7.49, 86399.5, 1439.9999999997, 123456789.5, -0.5, -17.5}) {
        double r = intern_zahlrunden(v, 0);
        EXPECT_EQ(r, std::trunc(r)) << show(v);
        EXPECT_EQ(std::fabs(r), std::floor(std::fabs(v) + 0.5)) << show(v);
    }
    // Decimal time: hours with two places.
    EXPECT_EQ(intern_zahlrunden(7.0 + 30.0 / 60.0 + 18.0 / 3600.0, 2), 7.51);
    EXPECT_EQ(intern_zahlrunden(1439.9999999997, 0), 1440.0);
}

TEST(MathRound, HalfToEvenOnlyForExactTies) {
    // The tie is judged on the scaled double, not on the decimal as typed: 0.125 scales to exactly
    // 12.5 and goes to the even 12, 0.375 to 37.5 and the even 38. The value 0.49999999999999994
    // guards against rounding by floor(v + 0.5), since that sum is already 1.0 in double
    // arithmetic. A negative count acts as 0, and a very large one returns the value unchanged.
    // The -0.5 row demands that the sign survive on the zero.
    expect_cases(roundtoeven, "roundtoeven",
                 {
                     {2.5, 0, 2.0},
                     {3.5, 0, 4.0},
                     {-2.5, 0, -2.0},
                     {2.6, 0, 3.0},
                     {0.5, 0, 0.0},
                     {1.5, 0, 2.0},
                     {-0.5, 0, -0.0},
                     {0.125, 2, 0.12},
                     {0.375, 2, 0.38},
                     {1.115, 2, 1.12},  // 1.115 * 100 is the double 111.5: a tie
                     {0.07, 2, 0.07},   // 7 / 100, not 7 / 10 / 10
                     {1.045, 2, 1.04},  // scaled by 10 twice, the double 104.5: a tie
                     {2.675, 2, 2.68},  // 26.75, then 267.5: a tie, to the even 268
                     {1.015, 2, 1.01},  // 101.49999999999999: no tie, no tolerance
                     {1.005, 2, 1.0},
                     {2.4999999996, 0, 2.0},
                     {0.49999999999999994, 0, 0.0},
                     // Ties beyond 32 bits; odd whole numbers stay as they are.
                     {4294967296.5, 0, 4294967296.0},
                     {4294967297.5, 0, 4294967298.0},
                     {2251799813685248.5, 0, 2251799813685248.0},
                     {4503599627370497.0, 0, 4503599627370497.0},
                     {1.5, 400, 1.5},
                     {2.5, -1, 2.0},
                     {2.5, INT_MAX, 2.5},
                     {infinity, 1, infinity},
                 });
    EXPECT_TRUE(std::isnan(call(roundtoeven, not_a_number, INT_MAX)));
}

TEST(MathRound, SoftRoundLeavesSmallValues) {
    // A value smaller than one unit of the last place is returned as it is: 0.006 at 2 places
    // stays 0.006 instead of becoming 0.01, and 0.9 at 0 places stays 0.9. From one unit on,
    // rounding applies and ties go away from zero, so 1.045 gives 1.05 where roundtoeven gives
    // 1.04. Unlike zahlrunden, an argument of -0.0 keeps its sign.
    expect_cases(softround, "softround",
                 {
                     {0.004, 2, 0.004},
                     {-0.004, 2, -0.004},
                     {0.006, 2, 0.006},
                     {0.014, 2, 0.01},
                     {-0.014, 2, -0.01},
                     {0.015625, 2, 0.02},  // an exact binary half of the last place
                     {2.5, 0, 3.0},
                     {-2.5, 0, -3.0},
                     {0.9, 0, 0.9},
                     {-0.999, 0, -0.999},
                     {1.0, 0, 1.0},
                     {0.07, 2, 0.07},
                     {1.015, 2, 1.01},  // 101.49999999999999: no tolerance
                     {1.045, 2, 1.05},
                     {0.0, 3, 0.0},
                     {-0.0, 3, -0.0},
                     {4503599627370497.0, 0, 4503599627370497.0},
                     {2.5, -3, 3.0},
                     {1.25, INT_MAX, 1.25},
                     {0.0, INT_MAX, 0.0},
                     {-infinity, 2, -infinity},
                 });
    EXPECT_TRUE(std::isnan(call(softround, not_a_number, 2)));
}

TEST(MathRound, RoundfloatTakesTheNearestMultiple) {
    struct StepCase {
        // Halves between two multiples go toward positive infinity, not away from zero: 12.5 / 5 =
        // 2.5 goes to 3 and gives 15, but -7.5 / 5 = -1.5 goes to -1 and gives -5. The sign of the
        // step does not change the multiple found for 7 and -5. A step of 0 gives 0, even for an
        // infinite or NaN value.
        double value, step, expected;
    } cases[] = {
        {7.5, 5, 10},    {-7.5, 5, -5},  {17, 5, 15},        {7, -5, 5},       {12.5, 5, 15},
        {0.26, 0.25, 0.25}, {1.3, 0.5, 1.5}, {123, 0, 0},     {-infinity, 0, 0},     {not_a_number, 0, 0},
        {0.49999999999999994, 1, 0},      {-0.5, 1, 0},      {4503599627370497.0, 1, 4503599627370497.0},
        {infinity, 5, infinity},
    };
    for (const StepCase& c : cases) {
        auto r = take(roundfloat(&c.value, &c.step));
        // Fatal, unlike the check in call(), because r is dereferenced in the next statement.
        ASSERT_NE(r, nullptr);
        // Zeros of either sign are accepted, since -0.5 with step 1 may end as -0.0. Other results
        // must match bit for bit.
        EXPECT_TRUE(same(*r, c.expected) || (*r == 0 && c.expected == 0))
            << "roundfloat(" << show(c.value) << ", " << show(c.step) << ") = " << show(*r);
    }
}

TEST(MathRound, IntegerResultsAndTheirRange) {
    struct IntCase {
        double value;
        const char *round, *truncate;
    } cases[] = {
        {2.5, "3", "2"},
        {-2.5, "-3", "-2"},
        {2.4, "2", "2"},
        {-0.5, "-1", "0"},
        {0.49, "0", "0"},
        {0.49999999999999994, "0", "0"},
        {-0.49999999999999994, "0", "0"},
        {-0.9, "-1", "0"},
        {-2.7, "-3", "-2"},
        {2147483647.4, "2147483647", "2147483647"},
        {2147483647.5, "NULL", "2147483647"},
        {2147483648.0, "NULL", "NULL"},
        {-2147483648.4, "-2147483648", "-2147483648"},
        {-2147483648.5, "NULL", "-2147483648"},
        {-2147483649.0, "NULL", "NULL"},
        {1e300, "NULL", "NULL"},
        {infinity, "NULL", "NULL"},
        {-infinity, "NULL", "NULL"},
        {not_a_number, "NULL", "NULL"},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(integer(f_round, c.value), c.round) << "f_round(" << show(c.value) << ")";
        EXPECT_EQ(integer(f_truncate, c.value), c.truncate) << "f_truncate(" << show(c.value) << ")";
    }
}

TEST(MathRound, FixedPointText) {
    auto fp = [](double v, ISC_LONG d) { return text(fixedpoint(&v, &d)); };
    // A negative count means six places here, whereas the rounders above treat it as 0.
    EXPECT_EQ(fp(2.5, -1), "2.500000");
    EXPECT_EQ(fp(2.5, INT_MIN), "2.500000");
    EXPECT_EQ(fp(2.5, 0), "2");  // the system library rounds the exact tie to even
    EXPECT_EQ(fp(3.5, 0), "4");
    EXPECT_EQ(fp(2.675, 2), "2.67");  // the stored double lies below the half
    EXPECT_EQ(fp(-1234.5678, 3), "-1234.568");
    EXPECT_EQ(fp(0.1, 20), "0.10000000000000000555");
    EXPECT_EQ(fp(1e22, 1), "10000000000000000000000.0");

    // Beyond the exact expansion only zeros follow, up to what a client can fetch.
    std::string tiny = fp(5e-324, 1100);
    // "0." and 1100 places make 1102 characters, so decimal place n sits at index n + 1.
    ASSERT_EQ(tiny.size(), 1102u);
    EXPECT_EQ(tiny.substr(0, 6), "0.0000");
    // The value is about 4.94e-324, so its first nonzero digit is in place 324, at index 325.
    EXPECT_EQ(tiny.find_first_not_of('0', 2), 325u);
    EXPECT_EQ(tiny.substr(325, 8), "49406564");
    EXPECT_EQ(tiny[1075], '5');  // the 1074th and last place of 2^-1074, then zeros
    EXPECT_EQ(tiny.find_first_not_of('0', 1076), std::string::npos);
    std::string longest = fp(-1.5, INT_MAX);
    // The text stops at 32765 characters whatever the count asks for. "-1." takes three of them,
    // which leaves 32762 places.
    ASSERT_EQ(longest.size(), 32765u);
    EXPECT_EQ(longest.substr(0, 5), "-1.50");
    EXPECT_EQ(longest.find_first_not_of('0', 4), std::string::npos);
    EXPECT_EQ(fp(-1.5, 40000).size(), 32765u);
    // Text that is not a number must not be padded with zeros.
    EXPECT_EQ(fp(infinity, 5000), "inf");
    // A sign, 309 digits, the point and 2 places: 313 characters.
    EXPECT_EQ(fp(-1.7976931348623157e308, 2).size(), 313u);
}

TEST(MathRound, FixedPointLangSeparatesAndGroups) {
    // Grouping comes after rounding, since a carry can add a digit: 999.995 becomes 1000.00 and
    // only then needs a separator. The sign is not counted as a digit, so -999 gets none and
    // -123456 gets one. The multi-byte separator's literal is split before "234" because a hex
    // escape would otherwise swallow the digits that follow it.
    struct LangCase {
        double value;
        ISC_LONG decimals;
        const char *dec, *th, *expected;
    } cases[] = {
        {1234567.891, 2, ",", ".", "1.234.567,89"},
        {-123456, 0, ",", ".", "-123.456"},
        {-12345, 0, ",", ".", "-12.345"},
        {-999, 0, ",", ".", "-999"},
        {999.995, 2, ",", ".", "1.000,00"},
        {1234.5, 1, "", "", "12345"},
        {1234567.5, 0, ",", "", "1234568"},  // commercial, and no grouping
        {2.675, 2, ",", ".", "2,68"},
        {1.005, 2, ".", ",", "1.01"},
        {12345.678, 1, " dec ", "'", "12'345 dec 7"},
        {1234567.891, 2, ",", "\xE2\x80\x99", "1\xE2\x80\x99" "234\xE2\x80\x99" "567,89"},  // bytes pass whole
        {0.5, 0, ",", ".", "1"},
        {-0.001, 2, ",", ".", "-0,00"},
        {100, 3, ",", ".", "100,000"},
        {1e15, 0, ",", ".", "1.000.000.000.000.000"},
    };
    for (const LangCase& c : cases)
        EXPECT_EQ(lang(c.value, c.decimals, c.dec, c.th), c.expected) << show(c.value) << " " << c.decimals;
}

TEST(MathRound, FixedPointLangRepairsDecimalsAndBoundsItsText) {
    double v = 1234.56;
    ISC_LONG d = -3;
    long before = Allocations::count;
    // Called directly and not through lang(), so that the repaired count reaches d. With 0 places
    // 1234.56 rounds to 1235 before grouping.
    EXPECT_EQ(text(fixedpointlang(&v, &d, ",", ".")), "1.235");
    EXPECT_EQ(d, 0);  // written back into the argument
    // The call takes exactly one block, of 257 bytes: 256 characters of result and the terminator.
    EXPECT_EQ(Allocations::count, before + 1);
    EXPECT_EQ(Allocations::last_size, 257);

    // 127 characters of number text fit, 128 do not.
    EXPECT_EQ(lang(1, 125, ",", "").size(), 127u);
    EXPECT_EQ(lang(1, 126, ",", ""), "NULL");
    EXPECT_EQ(lang(1, INT_MAX, ",", ""), "NULL");
    // Written out, 10^127 has 128 digits, but the nearest double lies just below it and prints
    // with 127.
    EXPECT_EQ(lang(1e127, 0, ",", "").size(), 127u);
    EXPECT_EQ(lang(1e128, 0, ",", ""), "NULL");
    EXPECT_EQ(lang(1.7976931348623157e308, 0, ",", "."), "NULL");
    // 256 characters of result fit, 257 do not.
    const std::string th252(252, '*'), th253(253, '*'), dec254(254, '#'), dec255(255, '#');
    // 1 + 252 + 3 = 256 characters. The limit applies to the finished text, so a long separator
    // counts only when it is really inserted.
    EXPECT_EQ(lang(1000, 0, ",", th252.c_str()), "1" + th252 + "000");
    EXPECT_EQ(lang(1000, 0, ",", th253.c_str()), "NULL");
    EXPECT_EQ(lang(999, 0, ",", th253.c_str()), "999");  // no group boundary, no separator
    // 1 + 254 + 1 = 256 characters, the same limit reached through the decimal separator.
    EXPECT_EQ(lang(1.5, 1, dec254.c_str(), ""), "1" + dec254 + "5");
    EXPECT_EQ(lang(1.5, 1, dec255.c_str(), ""), "NULL");
    EXPECT_EQ(lang(15, 0, dec255.c_str(), ""), "15");  // no point, no separator
}

TEST(MathRound, CurrencyAndUnitText) {
    auto dollar = [](double v) { return text(dollarval(&v)); };
    auto euro = [](double v) { return text(euroval(&v)); };
    auto unit = [](double v, const char* u) { return text(inputval(&v, u)); };
    EXPECT_EQ(dollar(1234.5), "$1234.50");
    // The minus sign follows the currency sign, because the number is formatted whole, sign
    // included.
    EXPECT_EQ(dollar(-3.5), "$-3.50");
    EXPECT_EQ(dollar(0.125), "$0.12");
    EXPECT_EQ(euro(1234.5), "1234.50 EUR");
    EXPECT_EQ(euro(-0.005), "-0.01 EUR");  // -0.005 is stored just beyond the half
    // The longest amount: the dollar sign in front of the 313 characters of the lowest double at 2
    // places.
    EXPECT_EQ(dollar(-1.7976931348623157e308).size(), 314u);
    EXPECT_EQ(unit(1234.5, "kg"), "1234.50 kg");
    EXPECT_EQ(unit(1234.5, ""), "1234.50 ");
    // The whole text is held to 33 characters: "1234.50 " takes 8, so 25 letters of the unit
    // remain.
    EXPECT_EQ(unit(1234.5, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"), "1234.50 abcdefghijklmnopqrstuvwxy");
    // A number that fills the 33 characters alone comes without blank or unit;
    // one that does not fit gives NULL rather than a cut number.
    EXPECT_EQ(unit(5e29, "kg"), "500000000000000009942312419328.00");
    // 29 digits, the point and 2 places make 32 characters. The blank is the 33rd, and no room is
    // left for the unit.
    EXPECT_EQ(unit(1e29, "kg"), "99999999999999991433150857216.00 ");
    EXPECT_EQ(unit(1e30, "kg"), "NULL");
}

TEST(MathRound, Percentages) {
    auto pct = [](double a, double b) {
        auto r = take(prozente(&a, &b));
        // The substitute for a null result matches no expected value below, so an unexpected NULL
        // fails the comparison.
        return r ? *r : -12345.0;
    };
    EXPECT_EQ(pct(110, 100), 10);
    // The change of the first value against the second, in percent: (100 / 200) * 50 - 100 = -75.
    EXPECT_EQ(pct(50, 200), -75);
    EXPECT_EQ(pct(100, 100), 0);
    EXPECT_EQ(pct(0, 100), -100);
    // In the documented order, (100 / b) * a - 100: a * 100 / b - 100 gives 900 here.
    EXPECT_EQ(pct(110, 11), 900.00000000000011);
    EXPECT_EQ(pct(10, 11), -9.0909090909090793);
    // Division by zero is not refused: 100 / 0 is infinity and takes the sign of the first value.
    // With 0 as the first value it becomes infinity * 0, which is NaN.
    EXPECT_EQ(pct(1, 0), infinity);
    EXPECT_EQ(pct(-1, 0), -infinity);
    EXPECT_TRUE(std::isnan(pct(0, 0)));
}

TEST(MathRound, NullInAnyPositionGivesNull) {
    // These values are valid arguments for the functions below, so a NULL result can come only
    // from the null pointer put in one position.
    double v = 2.5, s = 5;
    ISC_LONG d = 2;
    const double *pv = &v, *ps = &s;
    const ISC_LONG* pd = &d;
    const char *comma = ",", *dot = ".", *kg = "kg";
    for (Rounder f : {zahlrunden, roundtoeven, softround}) expect_null_in_each_position(f, pv, pd);
    expect_null_in_each_position(roundfloat, pv, ps);
    expect_null_in_each_position(f_round, pv);
    expect_null_in_each_position(f_truncate, pv);
    expect_null_in_each_position(fixedpoint, pv, pd);
    expect_null_in_each_position(fixedpointlang, pv, &d, comma, dot);
    expect_null_in_each_position(dollarval, pv);
    expect_null_in_each_position(euroval, pv);
    expect_null_in_each_position(inputval, pv, kg);
    expect_null_in_each_position(prozente, pv, ps);
    EXPECT_EQ(d, 2);  // untouched when the call gives NULL
}
