// Units of measure and physical constants.
#include "standin.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace standin;

extern "C" {
// The five constants take no argument and return plain values, not blocks, so the tests compare
// them directly and there is nothing to release.
double pi();
double euler();
ISC_LONG c();
double g();
double k();
// The table is a list of UNIT_PAIR lines and is included twice with different meanings: here each
// line becomes two declarations, further down a row of pairs. A new line in the table therefore
// reaches both places. The #undef is needed before the macro can be given its second meaning.
#define UNIT_PAIR(forward, reverse, f, from, to) \
    double* forward(const double*);              \
    double* reverse(const double*);
#include "conv_units_table.inc"
#undef UNIT_PAIR
double* in2m(const double*);
double* m2in(const double*);
double* degtorad(const double*);
double* radtodeg(const double*);
double* c2f(const double*);
double* f2c(const double*);
double* mpusgal2lp100km(const double*);
double* mpgbgal2lp100km(const double*);
}

namespace {

using Conv = double* (*)(const double*);

// One line of the table at run time. The forward function multiplies by f and the reverse one
// divides by the same f.
struct Pair {
    // The names serve only the failure messages, because a function pointer cannot tell which
    // conversion it is.
    const char *forward_name, *reverse_name;
    Conv forward, reverse;
    double f;
};

// In this second expansion # turns each function's name into text, so the name and the pointer
// cannot drift apart.
const Pair pairs[] = {
#define UNIT_PAIR(forward, reverse, f, from, to) {#forward, #reverse, forward, reverse, f},
#include "conv_units_table.inc"
#undef UNIT_PAIR
};

std::optional<double> call(Conv fn, double x) {
    // The counter is read before the call so that a result can be shown to cost exactly one
    // allocation. A NULL result returns before that check.
    const long before = Allocations::count;
    auto r = take(fn(&x));
    if (!r) return std::nullopt;
    EXPECT_EQ(Allocations::count, before + 1);
    EXPECT_EQ(Allocations::last_size, 32768);
    return *r;
}

// For callers that expect a value. A NULL is recorded as a failure, and the NaN returned in its
// place equals nothing, so a later comparison fails too.
double run(Conv fn, double x) {
    auto r = call(fn, x);
    EXPECT_TRUE(r);
    return r.value_or(std::numeric_limits<double>::quiet_NaN());
}

// Comparing with == would accept -0.0 for 0.0 and reject a NaN against itself. Comparing bytes
// also shows a difference in the last bit.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Values of every magnitude that neither overflows nor underflows through a factor.
std::vector<double> samples() {
    std::vector<double> v = {1.0, -1.0, 0.5, 3.0, 7.0, 1e-3, 12345.678, 1e15, 2.5e-200, 9.9e250};
    std::mt19937_64 rng(92);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-280, 280);
    // Odd positions are negative. Exponents of up to 280 either way leave room below the double
    // limit near 1e308 and above the smallest normal value near 1e-308.
    for (int i = 0; i < 3000; ++i) v.push_back((i % 2 ? -1 : 1) * mantissa(rng) * std::pow(10.0, exponent(rng)));
    return v;
}

::testing::AssertionResult near(double got, double want, double rel) {
    // The tolerance scales with want, so a want of 0 demands exactly 0. A NaN on either side makes
    // the comparison false and ends in failure.
    if (std::fabs(got - want) <= rel * std::fabs(want)) return ::testing::AssertionSuccess();
    char buf[128];
    // Seventeen significant digits are enough to tell any two different doubles apart.
    std::snprintf(buf, sizeof buf, "got %.17g, want %.17g", got, want);
    return ::testing::AssertionFailure() << buf;
}

}  // namespace

TEST(ConvUnits, Constants) {
    EXPECT_EQ(pi(), 3.141592653589793);
    EXPECT_EQ(pi(), M_PI);
    EXPECT_EQ(euler(), 2.718281828459045);
    EXPECT_EQ(euler(), M_E);
    EXPECT_EQ(c(), 299792458);
    EXPECT_EQ(g(), 9.80665);
    EXPECT_EQ(k(), -273.15);
}

TEST(ConvUnits, EveryPairMultipliesOneWayAndDividesTheOther) {
    // The number must be changed along with the table. It catches a line that was lost, which the
    // loops below would pass over in silence.
    EXPECT_EQ(std::size(pairs), 57u);
    const auto xs = samples();
    for (const Pair& p : pairs) {
        for (double x : xs) {
            // a reverse that multiplied by a rounded 1 / f would differ here for most factors
            ASSERT_TRUE(same_bits(run(p.forward, x), x * p.f)) << p.forward_name << "(" << x << ")";
            ASSERT_TRUE(same_bits(run(p.reverse, x), x / p.f)) << p.reverse_name << "(" << x << ")";
        }
        // Multiplying 1 by f and dividing f by itself are both exact, so these two need no
        // tolerance.
        EXPECT_EQ(run(p.forward, 1.0), p.f) << p.forward_name;
        EXPECT_EQ(run(p.reverse, p.f), 1.0) << p.reverse_name;
        // Only the bit comparison can see whether the sign of zero is kept.
        EXPECT_TRUE(same_bits(run(p.forward, -0.0), -0.0)) << p.forward_name;
        EXPECT_TRUE(std::isinf(run(p.reverse, std::numeric_limits<double>::infinity()))) << p.reverse_name;
        EXPECT_TRUE(std::isnan(run(p.forward, std::numeric_limits<double>::quiet_NaN()))) << p.forward_name;
    }
}

// Each of the two steps rounds by at most about 1.1e-16 of the value, so a round trip stays near
// 2.2e-16, well inside the limit of 1e-15.
TEST(ConvUnits, EveryPairRoundTripsWithin1e15) {
    const auto xs = samples();
    for (const Pair& p : pairs) {
        for (double x : xs) {
            ASSERT_TRUE(near(run(p.reverse, run(p.forward, x)), x, 1e-15)) << p.reverse_name << "(" << p.forward_name;
            ASSERT_TRUE(near(run(p.forward, run(p.reverse, x)), x, 1e-15)) << p.forward_name << "(" << p.reverse_name;
        }
    }
}

TEST(ConvUnits, OtherFormsRoundTrip) {
    // The last two rows name the same function twice because it is its own inverse: it divides a
    // constant by x, and doing so again gives x back.
    const struct {
        const char* name;
        Conv there, back;
    } multiplicative[] = {
        {"in2m/m2in", in2m, m2in},
        {"degtorad/radtodeg", degtorad, radtodeg},
        {"mpusgal2lp100km", mpusgal2lp100km, mpusgal2lp100km},
        {"mpgbgal2lp100km", mpgbgal2lp100km, mpgbgal2lp100km},
    };
    for (const auto& m : multiplicative)
        for (double x : samples()) {
            ASSERT_TRUE(near(run(m.back, run(m.there, x)), x, 1e-15)) << m.name << " " << x;
            ASSERT_TRUE(near(run(m.there, run(m.back, x)), x, 1e-15)) << m.name << " " << x;
        }
    // Temperatures add an offset of 32, so the round trip is exact to a part in
    // 1e15 of the larger of the value and the offset, not of a value near 0.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> t(-1e6, 1e6);
    for (int i = 0; i < 5000; ++i) {
        // The first value converts to about 0, since -17.777... * 1.8 + 32 cancels. There the
        // error is large beside the result, which is why the scale never drops below 32.
        const double x = i < 3 ? -17.77777777777778 + i : t(rng);
        const double scale = std::max(std::fabs(x), 32.0);
        EXPECT_LE(std::fabs(run(f2c, run(c2f, x)) - x), 1e-15 * scale) << x;
        EXPECT_LE(std::fabs(run(c2f, run(f2c, x)) - x), 1e-15 * scale) << x;
    }
}

TEST(ConvUnits, KnownValues) {
    const struct {
        const char* name;
        Conv fn;
        double x, want;
    } cases[] = {
        {"ft2m", ft2m, 1, 0.3048},
        {"m2ft", m2ft, 0.3048, 1},
        {"in2m", in2m, 100, 2.54},
        {"in2m", in2m, 1, 0.0254},
        {"m2in", m2in, 2.54, 100},
        {"c2f", c2f, 100, 212},
        {"c2f", c2f, -40, -40},
        {"f2c", f2c, 212, 100},
        {"f2c", f2c, 32, 0},
        {"kw2ps", kw2ps, 0.73549875, 1},
        {"ps2kw", ps2kw, 1, 0.73549875},
        {"t2g", t2g, 1, 10000},
        {"g2t", g2t, 10000, 1},
        {"degtorad", degtorad, 180, 3.141592653589793},
        {"radtodeg", radtodeg, 3.141592653589793, 180},
        {"cwt2g", cwt2g, 1, 45359.237},
        {"g2cwt", g2cwt, 45359.237, 1},
        {"mpusgal2lp100km", mpusgal2lp100km, 1, 235.2145968},
        {"mpgbgal2lp100km", mpgbgal2lp100km, 10, 28.24809363},
    };
    // Equality is exact on purpose: every row must round to the very double that its literal
    // denotes.
    for (const auto& c : cases) EXPECT_EQ(run(c.fn, c.x), c.want) << c.name << "(" << c.x << ")";
    // The arithmetic is -273.15 * 1.8 + 32 = -459.67, with a tolerance because the steps round.
    EXPECT_TRUE(near(run(c2f, k()), -459.67, 1e-15));
    // The hundredweight is 100 pounds.
    EXPECT_TRUE(near(run(cwt2g, 1), run(lb2kg, 100) * 1000, 1e-15));
    // This tolerance is far looser than the one above: the factor has to agree with 14 pounds to
    // about nine digits, not to the last bits.
    EXPECT_TRUE(near(run(st2g, 1), run(lb2kg, 14) * 1000, 1e-9));
    const double inf = std::numeric_limits<double>::infinity();
    // Zero is not refused. The division follows floating-point rules, and the infinity takes the
    // sign of the zero.
    EXPECT_EQ(run(mpusgal2lp100km, 0), inf);
    EXPECT_EQ(run(mpgbgal2lp100km, -0.0), -inf);
    // No lower limit applies to temperatures; the formula is simply carried on.
    EXPECT_EQ(run(f2c, -1000), (-1000 - 32) / 1.8);
}

TEST(ConvUnits, TheTwoStepFormsEvaluateInTheOrderWritten) {
    // Values where another order of the same operations rounds differently.
    const double xs[] = {0.1, 0.7, 3.3, 1e-7, 123456.789};
    for (double x : xs) {
        EXPECT_TRUE(same_bits(run(in2m, x), (x * 2.54) / 100)) << x;
        EXPECT_TRUE(same_bits(run(m2in, x), (x / 2.54) * 100)) << x;
        EXPECT_TRUE(same_bits(run(degtorad, x), (x / 180) * 3.141592653589793)) << x;
        EXPECT_TRUE(same_bits(run(radtodeg, x), (x / 3.141592653589793) * 180)) << x;
    }
    // Each sample counts at most once, whichever of the two formulas shows the difference. If none
    // did, the bit checks above would accept any order of the operations.
    int differs = 0;
    for (double x : xs)
        differs += !same_bits((x * 2.54) / 100, x * (2.54 / 100)) || !same_bits((x / 180) * M_PI, x * (M_PI / 180));
    EXPECT_GT(differs, 0) << "the sample values cannot tell the orders apart";
}

TEST(ConvUnits, NullArgumentsGiveNull) {
    const double x = 1;
    for (const Pair& p : pairs) {
        expect_null_in_each_position(p.forward, &x);
        expect_null_in_each_position(p.reverse, &x);
    }
    // These eight are not in the table, so a new function of this kind has to be added to the list
    // by hand.
    for (Conv fn : {in2m, m2in, degtorad, radtodeg, c2f, f2c, mpusgal2lp100km, mpgbgal2lp100km})
        expect_null_in_each_position(fn, &x);
}
