// Trigonometric, hyperbolic and logarithmic functions.
#include "standin.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

using namespace standin;

extern "C" {
double* sin_rad(const double*);
double* cos_rad(const double*);
double* tan_rad(const double*);
double* cot_rad(const double*);
double* arcsin_rad(const double*);
double* arccos_rad(const double*);
double* arctan_rad(const double*);
// The first argument is the ordinate and the second the abscissa, as in std::atan2: (1, 0) gives
// pi/2.
double* arctan2_rad(const double*, const double*);
double* arccot_rad(const double*);
double* sin_deg(const double*);
double* cos_deg(const double*);
double* tan_deg(const double*);
double* cot_deg(const double*);
double* arcsin_deg(const double*);
double* arccos_deg(const double*);
double* arctan_deg(const double*);
double* arccot_deg(const double*);
double* sinhyp(const double*);
double* coshyp(const double*);
double* tanhyp(const double*);
double* cothyp(const double*);
double* arsinh(const double*);
double* arcosh(const double*);
double* artanh(const double*);
double* arcoth(const double*);
double* f_ln(const double*);
// The value comes first and the base second: f_log(8, 2) is 3.
double* f_log(const double*, const double*);
double* f_log10(const double*);
}

namespace {

using Fn = double* (*)(const double*);
constexpr double pi = std::numbers::pi;
constexpr double ln2 = std::numbers::ln2;
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// An empty optional stands for the NULL result, which keeps a refused argument apart from a
// computed NaN. It also compares unequal to any number, so EXPECT_EQ against a double fails on
// NULL without a separate check.
std::optional<double> call(Fn f, double x) {
    auto r = take(f(&x));
    if (!r) return std::nullopt;
    return *r;
}

// The same for functions of two arguments, passed on in the order given.
std::optional<double> call2(double* (*f)(const double*, const double*), double a, double b) {
    auto r = take(f(&a, &b));
    if (!r) return std::nullopt;
    return *r;
}

// A row compared with a relative tolerance. The label names it in failure messages, since the
// function pointer would print as a bare address.
struct Near {
    const char* what;
    Fn f;
    double x;
    double expected;
};

}  // namespace

// Expected values come from identities (sinh(ln 2) = 3/4, cot 30 degrees = sqrt 3,
// ...), not from the library calls under test; 4 ulps of slack.
TEST(MathTrig, ValuesMatchTheirIdentities) {
    const double sqrt3 = std::sqrt(3.0);
    // With e^(ln 2) = 2 the hyperbolic rows become fractions: sinh = (2 - 1/2) / 2 = 0.75, cosh =
    // 1.25, tanh = 0.75 / 1.25 = 0.6 and coth = 5/3. The artanh row for 0.5 is half the logarithm
    // of 1.5 / 0.5 = 3. The arccot rows for negative arguments fix its range as 0 to pi: -1 gives
    // 3 pi / 4, not -pi / 4.
    const Near cases[] = {
        {"sin_rad pi/6", sin_rad, pi / 6, 0.5},
        {"cos_rad pi/3", cos_rad, pi / 3, 0.5},
        {"tan_rad pi/4", tan_rad, pi / 4, 1.0},
        {"cot_rad pi/4", cot_rad, pi / 4, 1.0},
        {"cot_rad pi/6", cot_rad, pi / 6, sqrt3},
        {"arcsin_rad 0.5", arcsin_rad, 0.5, pi / 6},
        {"arccos_rad 0.5", arccos_rad, 0.5, pi / 3},
        {"arctan_rad sqrt3", arctan_rad, sqrt3, pi / 3},
        {"arccot_rad 1", arccot_rad, 1.0, pi / 4},
        {"arccot_rad sqrt3", arccot_rad, sqrt3, pi / 6},
        {"arccot_rad -1", arccot_rad, -1.0, 3 * pi / 4},
        {"arccot_rad -sqrt3", arccot_rad, -sqrt3, 5 * pi / 6},
        {"sin_deg 30", sin_deg, 30, 0.5},
        {"sin_deg -210", sin_deg, -210, 0.5},
        {"cos_deg 60", cos_deg, 60, 0.5},
        {"tan_deg 45", tan_deg, 45, 1.0},
        {"tan_deg 60", tan_deg, 60, sqrt3},
        {"cot_deg 45", cot_deg, 45, 1.0},
        {"cot_deg 30", cot_deg, 30, sqrt3},
        {"cot_deg 135", cot_deg, 135, -1.0},
        {"arcsin_deg 0.5", arcsin_deg, 0.5, 30},
        {"arccos_deg 0.5", arccos_deg, 0.5, 60},
        {"arctan_deg sqrt3", arctan_deg, sqrt3, 60},
        {"arccot_deg sqrt3", arccot_deg, sqrt3, 30},
        {"arccot_deg -1", arccot_deg, -1.0, 135},
        {"arccot_deg -sqrt3", arccot_deg, -sqrt3, 150},
        {"sinhyp ln2", sinhyp, ln2, 0.75},
        {"coshyp ln2", coshyp, ln2, 1.25},
        {"tanhyp ln2", tanhyp, ln2, 0.6},
        {"cothyp ln2", cothyp, ln2, 5.0 / 3},
        {"cothyp -ln2", cothyp, -ln2, -5.0 / 3},
        {"arsinh 0.75", arsinh, 0.75, ln2},
        {"arsinh -0.75", arsinh, -0.75, -ln2},
        {"arcosh 1.25", arcosh, 1.25, ln2},
        {"artanh 0.6", artanh, 0.6, ln2},
        {"artanh -0.6", artanh, -0.6, -ln2},
        {"artanh 0.5", artanh, 0.5, std::log(3.0) / 2},
        {"arcoth 5/3", arcoth, 5.0 / 3, ln2},
        {"arcoth -5/3", arcoth, -5.0 / 3, -ln2},
        {"arcoth 2", arcoth, 2.0, std::log(3.0) / 2},
        {"f_ln e", f_ln, std::numbers::e, 1.0},
        {"f_ln 0.5", f_ln, 0.5, -ln2},
        {"f_log10 1000", f_log10, 1000, 3.0},
        {"f_log10 0.001", f_log10, 0.001, -3.0},
    };
    for (const Near& c : cases) {
        std::optional<double> got = call(c.f, c.x);
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE(got) << c.what;
        // The slack scales with the expected value: for 150 degrees it is about 1.3e-13. An
        // expected 0 would leave no slack at all, so zero results belong in the exact table.
        EXPECT_NEAR(*got, c.expected, 4 * std::numeric_limits<double>::epsilon() * std::fabs(c.expected)) << c.what;
    }
    struct Two {
        const char* what;
        double* (*f)(const double*, const double*);
        double a, b, expected;
    };
    // The signs of both arguments choose the quadrant: (-1, -1) gives -3 pi / 4, although the
    // quotient alone is 1 and would point to pi / 4. The f_log rows include a base below 1 and a
    // base greater than the value, where the result is a fraction.
    const Two two[] = {
        {"arctan2_rad(1, -1)", arctan2_rad, 1, -1, 3 * pi / 4},
        {"arctan2_rad(-1, -1)", arctan2_rad, -1, -1, -3 * pi / 4},
        {"arctan2_rad(1, 0)", arctan2_rad, 1, 0, pi / 2},
        {"f_log(8, 2)", f_log, 8, 2, 3.0},
        {"f_log(1000, 10)", f_log, 1000, 10, 3.0},
        {"f_log(0.25, 0.5)", f_log, 0.25, 0.5, 2.0},
        {"f_log(2, 8)", f_log, 2, 8, 1.0 / 3},
    };
    for (const Two& c : two) {
        std::optional<double> got = call2(c.f, c.a, c.b);
        ASSERT_TRUE(got) << c.what;
        EXPECT_NEAR(*got, c.expected, 4 * std::numeric_limits<double>::epsilon() * std::fabs(c.expected)) << c.what;
    }
}

// Values that the conversions and the library give exactly.
TEST(MathTrig, ExactResults) {
    struct Exact {
        const char* what;
        Fn f;
        double x, expected;
    };
    // The infinite arguments pin both ends of arccot, 0 and 180 degrees. For tanhyp 30 the
    // distance from 1 is about 2e^-60, or 1.8e-26, far below half a unit of the last bit, so the
    // result is exactly 1.
    const Exact cases[] = {
        // Degrees are divided by 180 before the multiplication by pi, so 90 becomes
        // the double nearest pi/2 and its cosine is not 0.
        {"cos_deg 90", cos_deg, 90, 6.123233995736766e-17},
        {"sin_deg 180", sin_deg, 180, 1.2246467991473532e-16},
        {"tan_deg 90 is finite", tan_deg, 90, 1.633123935319537e16},
        {"sin_deg 90", sin_deg, 90, 1.0},
        {"cos_deg 180", cos_deg, 180, -1.0},
        {"arcsin_rad 1", arcsin_rad, 1, pi / 2},
        {"arcsin_rad -1", arcsin_rad, -1, -pi / 2},
        {"arccos_rad -1", arccos_rad, -1, pi},
        {"arccos_rad 1", arccos_rad, 1, 0},
        {"arcsin_deg 1", arcsin_deg, 1, 90},
        {"arcsin_deg -1", arcsin_deg, -1, -90},
        {"arccos_deg -1", arccos_deg, -1, 180},
        {"arccos_deg 0", arccos_deg, 0, 90},
        {"arctan_deg 1", arctan_deg, 1, 45},
        {"arctan_deg -1", arctan_deg, -1, -45},
        {"arccot_rad 0", arccot_rad, 0, pi / 2},
        {"arccot_deg 0", arccot_deg, 0, 90},
        {"arccot_deg 1", arccot_deg, 1, 45},
        {"arccot_deg +inf", arccot_deg, inf, 0},
        {"arccot_deg -inf", arccot_deg, -inf, 180},
        {"arcosh 1", arcosh, 1, 0},
        {"arsinh 0", arsinh, 0, 0},
        {"coshyp 0", coshyp, 0, 1},
        {"tanhyp 30", tanhyp, 30, 1},
        {"f_ln 1", f_ln, 1, 0},
        {"f_log10 1", f_log10, 1, 0},
    };
    // Compared with ==, without slack, so the order of operations in the degree conversions
    // matters. Under == the two zeros count as equal.
    for (const Exact& c : cases) EXPECT_EQ(call(c.f, c.x), c.expected) << c.what;
    // The literal 0 is converted to +0.0, which puts the result at +pi. By the rules of atan2 a
    // first argument of -0.0 would give -pi.
    EXPECT_EQ(call2(arctan2_rad, 0, -1), pi);
    EXPECT_EQ(call2(arctan2_rad, 0, 1), 0.0);
    EXPECT_EQ(call2(f_log, 1, 10), 0.0);
}

// Where the literal logarithmic formulas overflow or cancel, the results stay
// finite and accurate.
TEST(MathTrig, InverseHyperbolicsHoldAtTheExtremes) {
    // For large x, arsinh and arcosh both come to ln(2x), which supplies the expected values. The
    // plain formula ln(x + sqrt(x^2 + 1)) fails here: at 1e300 the square overflows to infinity,
    // and at -1e8 the sum cancels to 0, whose logarithm is -infinity. At 1e-20, 1 + x rounds to 1
    // and its logarithm to 0, although the right answer is x itself. For arcoth next to 1, half of
    // ln(2^53 + 1) is 26.5 ln 2 within the slack.
    const Near cases[] = {
        {"arsinh -1e8", arsinh, -1e8, -std::log(2e8)},
        {"arsinh -1e300", arsinh, -1e300, -(std::log(2.0) + 300 * std::log(10.0))},
        {"arsinh 1e300", arsinh, 1e300, std::log(2.0) + 300 * std::log(10.0)},
        {"arsinh 1e-20", arsinh, 1e-20, 1e-20},
        {"arcosh 1e300", arcosh, 1e300, std::log(2.0) + 300 * std::log(10.0)},
        {"artanh 1e-20", artanh, 1e-20, 1e-20},
        {"artanh -1e-20", artanh, -1e-20, -1e-20},
        {"arcoth 1e20", arcoth, 1e20, 1e-20},
        {"arcoth -1e20", arcoth, -1e20, -1e-20},
        // (2 + 2^-52) / 2^-52 = 2^53 + 1
        {"arcoth just above 1", arcoth, std::nextafter(1.0, 2.0), 26.5 * ln2},
        {"arcoth just below -1", arcoth, std::nextafter(-1.0, -2.0), -26.5 * ln2},
    };
    for (const Near& c : cases) {
        std::optional<double> got = call(c.f, c.x);
        ASSERT_TRUE(got) << c.what;
        // Twice the slack of the identity test; the expected sums and products carry rounding
        // errors of their own.
        EXPECT_NEAR(*got, c.expected, 8 * std::numeric_limits<double>::epsilon() * std::fabs(c.expected)) << c.what;
    }
    EXPECT_EQ(call(arcoth, inf), 0.0);
    EXPECT_EQ(call(arcoth, -inf), -0.0);
}

// Refused arguments give NULL before a result block is taken; the boundaries
// themselves and NaN are computed.
TEST(MathTrig, DomainBoundariesAreExact) {
    // The doubles directly beside 1 and -1. No argument lies between them and the boundary, so a
    // comparison with the wrong strictness or a tolerance around the boundary fails one of the
    // rows.
    const double above1 = std::nextafter(1.0, 2.0), below1 = std::nextafter(1.0, 0.0);
    const double below_m1 = std::nextafter(-1.0, -2.0), above_m1 = std::nextafter(-1.0, 0.0);
    // One argument and whether it must be refused, that is, answered with NULL.
    struct Domain {
        const char* what;
        Fn f;
        double x;
        bool refused;
    };
    std::vector<Domain> cases;
    // These four share the closed domain from -1 to 1: both ends are computed and the next double
    // outside is refused. NaN must get through, so the check has to ask whether x lies outside.
    // Asking whether it lies inside is false for NaN and would refuse it.
    for (auto [name, f] : {std::pair<const char*, Fn>{"arcsin_rad", arcsin_rad}, {"arccos_rad", arccos_rad},
                           {"arcsin_deg", arcsin_deg}, {"arccos_deg", arccos_deg}}) {
        cases.push_back({name, f, -1.0, false});
        cases.push_back({name, f, 1.0, false});
        cases.push_back({name, f, below_m1, true});
        cases.push_back({name, f, above1, true});
        cases.push_back({name, f, 1.0000001, true});
        cases.push_back({name, f, inf, true});
        cases.push_back({name, f, -inf, true});
        cases.push_back({name, f, nan_value, false});
    }
    // The domains differ in which ends belong to them. For arcosh, 1 is included and infinity
    // allowed; artanh excludes both 1 and -1; arcoth takes only what lies beyond them. For cothyp
    // just zero is refused, with either sign, and the smallest positive double is still computed.
    const Domain fixed[] = {
        {"arcosh", arcosh, 1.0, false},          {"arcosh", arcosh, below1, true},
        {"arcosh", arcosh, 0.999, true},         {"arcosh", arcosh, -inf, true},
        {"arcosh", arcosh, inf, false},          {"arcosh", arcosh, nan_value, false},
        {"artanh", artanh, 1.0, true},           {"artanh", artanh, -1.0, true},
        {"artanh", artanh, below1, false},       {"artanh", artanh, above_m1, false},
        {"artanh", artanh, above1, true},        {"artanh", artanh, below_m1, true},
        {"artanh", artanh, nan_value, false},    {"arcoth", arcoth, 1.0, true},
        {"arcoth", arcoth, -1.0, true},          {"arcoth", arcoth, 0.0, true},
        {"arcoth", arcoth, below1, true},        {"arcoth", arcoth, above_m1, true},
        {"arcoth", arcoth, above1, false},       {"arcoth", arcoth, below_m1, false},
        {"arcoth", arcoth, nan_value, false},    {"cothyp", cothyp, 0.0, true},
        {"cothyp", cothyp, -0.0, true},          {"cothyp", cothyp, nan_value, false},
        {"cothyp", cothyp, std::numeric_limits<double>::denorm_min(), false},
    };
    cases.insert(cases.end(), std::begin(fixed), std::end(fixed));
    for (const Domain& c : cases) {
        // Read before the call, so that a refusal that had already taken a result block would show
        // as a higher count.
        long before = Allocations::count;
        std::optional<double> got = call(c.f, c.x);
        EXPECT_EQ(!got, c.refused) << c.what << "(" << c.x << ")";
        if (c.refused) {
            EXPECT_EQ(Allocations::count, before) << c.what << "(" << c.x << ") took a result block";
        }
        // A computed NaN argument must come back as NaN, not as some ordinary number.
        if (got && std::isnan(c.x)) {
            EXPECT_TRUE(std::isnan(*got)) << c.what << "(NaN)";
        }
    }
}

// No other function tests its domain: poles and logarithms of non-positive
// numbers come back as the library's infinities and NaN.
TEST(MathTrig, UncheckedDomainsGiveInfinitiesAndNaN) {
    // The cotangent at zero is the reciprocal of a zero tangent, and the sign of that zero decides
    // the sign of the infinity.
    EXPECT_EQ(call(cot_rad, 0.0), inf);
    EXPECT_EQ(call(cot_rad, -0.0), -inf);
    EXPECT_EQ(call(cot_deg, 0.0), inf);
    // The reciprocal of about 4.9e-324 exceeds the largest double, so this accepted argument
    // overflows to infinity.
    EXPECT_EQ(call(cothyp, std::numeric_limits<double>::denorm_min()), inf);
    EXPECT_EQ(call(f_ln, 0.0), -inf);
    EXPECT_EQ(call(f_log10, 0.0), -inf);
    // ln 1 = 0 becomes the divisor, so base 1 gives infinity for 8. For the value 1 it is 0 / 0,
    // which is why that pair stands among the NaN cases below.
    EXPECT_EQ(call2(f_log, 8, 1), inf);
    for (std::optional<double> v : {call(f_ln, -1.0), call(f_log10, -1.0), call2(f_log, -8, 2), call2(f_log, 8, -2),
                                    call2(f_log, 1, 1), call(sin_rad, inf), call(sin_deg, inf), call(tan_deg, nan_value)}) {
        // The result has to be present: these arguments are computed to NaN, not refused with
        // NULL.
        ASSERT_TRUE(v);
        EXPECT_TRUE(std::isnan(*v)) << *v;
    }
}

TEST(MathTrig, NullArgumentGivesNull) {
    // Two values are needed because 0.5 lies outside the domains of arcosh and arcoth. Each
    // function gets an argument it accepts, so that a NULL comes from the null pointer and not
    // from a domain check.
    const double x = 0.5, y = 2.0;
    for (Fn f : {sin_rad, cos_rad, tan_rad, cot_rad, arcsin_rad, arccos_rad, arctan_rad, arccot_rad, sin_deg, cos_deg,
                 tan_deg, cot_deg, arcsin_deg, arccos_deg, arctan_deg, arccot_deg, sinhyp, coshyp, tanhyp, cothyp,
                 arsinh, artanh, f_ln, f_log10})
        expect_null_in_each_position(f, &x);
    expect_null_in_each_position(arcosh, &y);
    expect_null_in_each_position(arcoth, &y);
    expect_null_in_each_position(arctan2_rad, &x, &y);
    expect_null_in_each_position(f_log, &y, &y);
}
