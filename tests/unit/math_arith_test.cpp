// Arithmetic, comparison and bit operations.
#include "standin.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <type_traits>

using namespace standin;

extern "C" {
double* doubleabs(const double*);
ISC_LONG* integerabs(const ISC_LONG*);
double* maxnum(const double*, const double*);
double* minnum(const double*, const double*);
ISC_LONG* modulo(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* isdivisibleby(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* r_div(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* evenodd(const ISC_LONG*);
double* fact(const ISC_LONG*);
ISC_LONG* equalfloat(const double*, const double*);
ISC_LONG* equalinteger(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* f_sign(const double*);
double* f_frac(const double*);
double* f_floor(const double*);
double* f_ceiling(const double*);
double* f_sqrt(const double*);
double* f_power(const double*, const double*);
double* f_exp(const double*);
ISC_LONG* f_bin_and(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* f_bin_or(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* f_bin_xor(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* f_bin_not(const ISC_LONG*);
ISC_LONG* f_bin_shl(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* f_bin_shr(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* r_getbit(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* r_setbit(const ISC_LONG*, const ISC_LONG*, const ISC_LONG*);
// These two return by value and so cannot answer NULL; they read a null argument as 0 instead.
double r_z(const double*);
double r_dividezero(const double*, const double*, const double*);
}

namespace {

constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double pinf = std::numeric_limits<double>::infinity();

// Calls a FREE_IT entry point with the given values and reads its result; nullopt
// for a NULL result. Every non-NULL result must come in one full result block.
template <class R, class... A>
std::optional<R> call(R* (*f)(const A*...), std::type_identity_t<A>... a) {
    const long before = Allocations::count;
    // The parameters are copies that live until call() returns, so their addresses stay valid for
    // f. Their types are deduced from f alone, which lets a plain literal convert to double or
    // ISC_LONG.
    auto r = take(f(&a...));
    if (!r) {
        EXPECT_EQ(Allocations::count, before) << "a NULL result took a block";
        return std::nullopt;
    }
    EXPECT_EQ(Allocations::count, before + 1);
    // The block has this size whatever R is, so a result allocated with just sizeof(R) bytes fails
    // here.
    EXPECT_EQ(Allocations::last_size, 32768);
    // The value is copied out before r goes out of scope.
    return *r;
}

std::uint64_t bits_of(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Doubles compared as the engine would store them: -0.0 differs from 0.0 and
// any NaN matches any NaN.
::testing::AssertionResult same(std::optional<double> got, double want) {
    if (!got) return ::testing::AssertionFailure() << "NULL, expected " << want;
    // Comparing bits leaves no tolerance: a result one unit in the last place off fails. NaN is
    // tested first because its sign and payload may vary.
    const bool ok = std::isnan(want) ? std::isnan(*got) : bits_of(*got) == bits_of(want);
    if (ok) return ::testing::AssertionSuccess();
    std::ostringstream s;
    // Seventeen significant digits tell any two different doubles apart; the default six could
    // print both sides alike.
    s.precision(17);
    s << "got " << *got << ", expected " << want;
    return ::testing::AssertionFailure() << s.str();
}

}  // namespace

TEST(MathArith, AbsoluteValues) {
    // -0.0 stays -0.0, as only values below zero are negated; fabs would return 0.0. The value
    // 1e-310 is subnormal and would be lost if such numbers were flushed to zero.
    const double d[][2] = {{-2.5, 2.5}, {2.5, 2.5}, {0.0, 0.0}, {-0.0, -0.0}, {-pinf, pinf},
                           {-1e-310, 1e-310}, {-1.7976931348623157e308, 1.7976931348623157e308}};
    for (const auto& c : d) EXPECT_TRUE(same(call(doubleabs, c[0]), c[1])) << c[0];
    // A NaN is not below zero and comes back bit for bit, sign bit and payload too.
    const double neg_nan = -qnan;
    // same() accepts any NaN for any other, so this case compares the bits itself.
    auto r = call(doubleabs, neg_nan);
    ASSERT_TRUE(r);
    EXPECT_EQ(bits_of(*r), bits_of(neg_nan));

    // 2147483648 does not fit an ISC_LONG, so INT_MIN is expected to come back unchanged.
    const ISC_LONG i[][2] = {{-5, 5}, {5, 5}, {0, 0}, {-INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
    for (const auto& c : i) EXPECT_EQ(call(integerabs, c[0]), c[1]) << c[0];
}

TEST(MathArith, MaxAndMinFallToTheSecondArgumentUnlessTheTestHolds) {
    // The rows fit a >= b ? a : b for the maximum and a <= b ? a : b for the minimum. With (1.0,
    // NaN) both tests are false and both functions give NaN; with (NaN, 1.0) both give 1.0.
    // Swapping the arguments, or using a strict comparison, changes the results for NaN or for
    // signed zeros.
    struct {
        double a, b, max, min;
    } cases[] = {
        {1.0, 2.0, 2.0, 1.0},
        {-3.0, -4.0, -3.0, -4.0},
        {-pinf, pinf, pinf, -pinf},
        // equal values: the first argument, which -0.0 and 0.0 tell apart
        {0.0, -0.0, 0.0, 0.0},
        {-0.0, 0.0, -0.0, -0.0},
        // an unordered pair gives the second argument
        {qnan, 1.0, 1.0, 1.0},
        {1.0, qnan, qnan, qnan},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(same(call(maxnum, c.a, c.b), c.max)) << "maxnum(" << c.a << ", " << c.b << ")";
        EXPECT_TRUE(same(call(minnum, c.a, c.b), c.min)) << "minnum(" << c.a << ", " << c.b << ")";
    }
}

TEST(MathArith, TruncatingDivisionAnswersEveryDivisor) {
    // Where b is not 0 and the quotient fits, a = b * quot + rem, and the remainder takes the sign
    // of a: -7 = 3 * -2 - 1. With a zero divisor divisible is 0 although rem is 0 too, so
    // isdivisibleby cannot go by the remainder alone.
    struct {
        ISC_LONG a, b, rem, divisible, quot;
    } cases[] = {
        {7, 3, 1, 0, 2},
        {-7, 3, -1, 0, -2},
        {7, -3, 1, 0, -2},
        {-7, -3, -1, 0, 2},
        {-7, 2, -1, 0, -3},
        {6, 3, 0, 1, 2},
        {-6, -3, 0, 1, 2},
        {0, 5, 0, 1, 0},
        {3, 7, 3, 0, 0},
        {7, 7, 0, 1, 1},
        // a zero divisor is answered with 0
        {7, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {INT_MIN, 0, 0, 0, 0},
        // the bounds
        {INT_MIN, 1, 0, 1, INT_MIN},
        {INT_MIN, 2, 0, 1, -1073741824},
        {INT_MIN, INT_MAX, -1, 0, -1},
        {INT_MAX, INT_MIN, INT_MAX, 0, 0},
        {-1, INT_MIN, -1, 0, 0},
        {INT_MAX, -1, 0, 1, -INT_MAX},
        // the quotient 2147483648 does not fit: it wraps, the remainder is exact
        {INT_MIN, -1, 0, 1, INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(modulo, c.a, c.b), c.rem) << "modulo(" << c.a << ", " << c.b << ")";
        EXPECT_EQ(call(isdivisibleby, c.a, c.b), c.divisible) << "isdivisibleby(" << c.a << ", " << c.b << ")";
        // INT_MIN / -1 is undefined in C++ and traps on x86, so r_div must not simply perform that
        // division.
        EXPECT_EQ(call(r_div, c.a, c.b), c.quot) << "r_div(" << c.a << ", " << c.b << ")";
    }
}

TEST(MathArith, EvenoddLooksAtTheLowestBit) {
    // The answer is 1 for even and 0 for odd. Testing n % 2 == 1 would miss negative odd numbers,
    // since -3 % 2 is -1, while the lowest bit of -3 is set.
    const ISC_LONG cases[][2] = {{0, 1}, {1, 0}, {2, 1}, {-3, 0}, {-4, 1}, {INT_MIN, 1}, {INT_MAX, 0}};
    for (const auto& c : cases) EXPECT_EQ(call(evenodd, c[0]), c[1]) << c[0];
}

TEST(MathArith, FactorialIsRoundedOnceToTheNearestDouble) {
    // Up to 22! the results are exact: 22! takes 70 bits, but its 19 factors of two leave 51
    // significant ones. 23! would need 56, more than the 53 a double has, so from there on
    // rounding decides the last digits.
    struct {
        ISC_LONG n;
        double want;
    } cases[] = {
        {1, 1.0},
        {2, 2.0},
        {5, 120.0},
        {20, 2432902008176640000.0},
        {22, 1.1240007277776077e+21},
        // from here a product kept in double drifts off the nearest value
        {28, 3.0488834461171387e+29},
        {57, 4.0526919504877214e+76},
        {70, 1.1978571669969892e+100},
        {99, 9.332621544394415e+155},
        {100, 9.332621544394415e+157},
        // outside 1..100
        {0, 0.0},
        {-1, 0.0},
        {101, 0.0},
        {INT_MIN, 0.0},
        {INT_MAX, 0.0},
    };
    // Arguments outside the range are answered with the value 0.0 in a block of its own, not with
    // NULL.
    for (const auto& c : cases) EXPECT_TRUE(same(call(fact, c.n), c.want)) << "fact(" << c.n << ")";
}

TEST(MathArith, EqualityIsExact) {
    // There is no tolerance: 0.1 + 0.2 is 0.30000000000000004 and differs from 0.3, and so does
    // 1.0 from its next neighbour. The comparison is by value and not by bits, so 0.0 equals -0.0
    // and NaN does not equal itself.
    struct {
        double a, b;
        ISC_LONG equal;
    } d[] = {
        {1.5, 1.5, 1},
        {0.0, -0.0, 1},
        {pinf, pinf, 1},
        {0.1 + 0.2, 0.3, 0},
        {1.0, std::nextafter(1.0, 2.0), 0},
        {qnan, qnan, 0},
        {qnan, 1.0, 0},
    };
    for (const auto& c : d) EXPECT_EQ(call(equalfloat, c.a, c.b), c.equal) << c.a << " = " << c.b;

    const ISC_LONG i[][3] = {{5, 5, 1}, {5, -5, 0}, {INT_MIN, INT_MIN, 1}, {INT_MIN, INT_MAX, 0}, {0, 0, 1}};
    for (const auto& c : i) EXPECT_EQ(call(equalinteger, c[0], c[1]), c[2]) << c[0] << " = " << c[1];
}

TEST(MathArith, SignOfEveryValue) {
    // 4.9e-324 is the smallest positive double; it must still count as positive and not be taken
    // for zero.
    const struct {
        double x;
        ISC_LONG sign;
    } cases[] = {{2.5, 1}, {-2.5, -1}, {0.0, 0}, {-0.0, 0}, {4.9e-324, 1}, {-4.9e-324, -1}, {pinf, 1}, {-pinf, -1}};
    for (const auto& c : cases) EXPECT_EQ(call(f_sign, c.x), c.sign) << c.x;
    // NaN has no sign: NULL, and no block is taken for it.
    EXPECT_EQ(call(f_sign, qnan), std::nullopt);
    // The sign bit set in this NaN must not turn into -1.
    EXPECT_EQ(call(f_sign, -qnan), std::nullopt);
}

TEST(MathArith, FractionKeepsTheSignOfX) {
    // The rows fit x minus its truncated value. That makes -0.0 come out as 0.0, since -0.0 - -0.0
    // is 0.0, where modf would keep the minus sign. 4503599627370495.5 is 2^52 - 0.5, the largest
    // double that still has a fraction.
    const double cases[][2] = {
        {3.75, 0.75},   {-3.75, -0.75}, {0.5, 0.5},   {-0.5, -0.5}, {5.0, 0.0},
        {1e300, 0.0},   {-1e-300, -1e-300}, {0.0, 0.0},   {-0.0, 0.0},  {4503599627370495.5, 0.5},
    };
    for (const auto& c : cases) EXPECT_TRUE(same(call(f_frac, c[0]), c[1])) << "f_frac(" << c[0] << ")";
    EXPECT_TRUE(same(call(f_frac, qnan), qnan));
}

TEST(MathArith, LibraryFunctionsPassTheirResultsOn) {
    using Unary = double* (*)(const double*);
    // Domain and range errors come back as values and not as NULL: the root of -1 is NaN,
    // exp(1000) overflows to infinity and exp(-1000) underflows to 0. Rounding -0.5 up gives -0.0,
    // which same() tells apart from 0.0.
    struct {
        const char* what;
        Unary f;
        double x, want;
    } unary[] = {
        {"floor", f_floor, 2.5, 2.0},
        {"floor", f_floor, -2.5, -3.0},
        {"floor", f_floor, -0.0, -0.0},
        {"floor", f_floor, 7.0, 7.0},
        {"ceiling", f_ceiling, 2.5, 3.0},
        {"ceiling", f_ceiling, -2.5, -2.0},
        {"ceiling", f_ceiling, -0.5, -0.0},
        {"sqrt", f_sqrt, 16.0, 4.0},
        {"sqrt", f_sqrt, 2.0, 1.4142135623730951},
        {"sqrt", f_sqrt, -0.0, -0.0},
        {"sqrt", f_sqrt, -1.0, qnan},
        {"exp", f_exp, 0.0, 1.0},
        {"exp", f_exp, 1.0, 2.718281828459045},
        {"exp", f_exp, -1000.0, 0.0},
        {"exp", f_exp, 1000.0, pinf},
    };
    for (const auto& c : unary) EXPECT_TRUE(same(call(c.f, c.x), c.want)) << c.what << "(" << c.x << ")";

    // These are the special cases of the C library's pow: an exponent of 0 gives 1 even for NaN, 0
    // to the power -1 gives infinity, and a negative base with a fractional exponent gives NaN.
    const double power[][3] = {{2.0, 10.0, 1024.0}, {2.0, -1.0, 0.5},  {9.0, 0.5, 3.0},     {0.0, 0.0, 1.0},
                               {qnan, 0.0, 1.0},     {0.0, -1.0, pinf}, {-8.0, 1.0 / 3, qnan}, {-2.0, 3.0, -8.0}};
    for (const auto& c : power)
        EXPECT_TRUE(same(call(f_power, c[0], c[1]), c[2])) << "f_power(" << c[0] << ", " << c[1] << ")";
}

TEST(MathArith, BitwiseOperations) {
    struct {
        // The trailing underscores are needed because and, or and xor are operator tokens in C++.
        ISC_LONG a, b, and_, or_, xor_;
    } cases[] = {
        {0x0F0F, 0x00FF, 0x000F, 0x0FFF, 0x0FF0},
        {-1, 0x1234, 0x1234, -1, ~0x1234},
        {INT_MIN, -1, INT_MIN, -1, INT_MAX},
        {INT_MIN, INT_MAX, 0, -1, -1},
        {0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(f_bin_and, c.a, c.b), c.and_) << c.a << " AND " << c.b;
        EXPECT_EQ(call(f_bin_or, c.a, c.b), c.or_) << c.a << " OR " << c.b;
        EXPECT_EQ(call(f_bin_xor, c.a, c.b), c.xor_) << c.a << " XOR " << c.b;
    }
    // In two's complement NOT x is -x - 1, so 0x1234 becomes -0x1235.
    const ISC_LONG nots[][2] = {{0, -1}, {-1, 0}, {INT_MIN, INT_MAX}, {0x1234, -0x1235}};
    for (const auto& c : nots) EXPECT_EQ(call(f_bin_not, c[0]), c[1]) << "NOT " << c[0];
}

TEST(MathArith, ShiftCountsWrapToTheirLowFiveBits) {
    // The effective count is the given one AND 31: 33 acts as 1, -1 as 31, -31 as 1 and INT_MIN as
    // 0. Without that mask, counts below 0 or above 31 would be undefined in C++. Bits pushed out
    // at the top are dropped, so 3 shifted by 31 leaves only the sign bit, INT_MIN.
    const ISC_LONG shl[][3] = {
        {1, 0, 1},          {1, 1, 2},        {1, 31, INT_MIN}, {1, 32, 1},     {1, 33, 2},
        {1, -1, INT_MIN},   {1, -31, 2},      {3, 31, INT_MIN}, {-1, 4, -16},   {0x40000000, 1, INT_MIN},
        {INT_MIN, 1, 0},    {5, INT_MIN, 5},  {5, INT_MAX, INT_MIN},
    };
    for (const auto& c : shl) EXPECT_EQ(call(f_bin_shl, c[0], c[1]), c[2]) << c[0] << " << " << c[1];
    // The right shift is arithmetic and copies the sign bit in: INT_MIN by 31 gives -1, where a
    // logical shift would give 1. A count of 36 acts as 4, so 256 becomes 16.
    const ISC_LONG shr[][3] = {
        {-8, 1, -4},  {8, 1, 4},       {INT_MIN, 31, -1}, {INT_MAX, 30, 1}, {-1, 100, -1},
        {256, 36, 16}, {2, -31, 1},    {-2, 32, -2},      {7, INT_MIN, 7},  {INT_MIN, -1, -1},
    };
    for (const auto& c : shr) EXPECT_EQ(call(f_bin_shr, c[0], c[1]), c[2]) << c[0] << " >> " << c[1];
}

TEST(MathArith, GetbitAndSetbitOnlyTouchBitsZeroToThirtyOne) {
    // A bit number out of range gives -1, which cannot be mistaken for a bit. It is not wrapped as
    // shift counts are: bit 32 of 5 is refused and not read as bit 0. Bit 31 of -1 must read as 1,
    // so the sign bits that a right shift brings in have to be masked off.
    const ISC_LONG get[][3] = {
        {5, 0, 1}, {5, 1, 0}, {5, 2, 1}, {-1, 31, 1}, {INT_MAX, 31, 0}, {INT_MIN, 31, 1}, {INT_MIN, 30, 0},
        {5, 32, -1}, {5, -1, -1}, {5, INT_MIN, -1}, {-1, INT_MAX, -1},
    };
    for (const auto& c : get) EXPECT_EQ(call(r_getbit, c[0], c[1]), c[2]) << "r_getbit(" << c[0] << ", " << c[1] << ")";

    // The columns are value, bit number, new state and expected result. Clearing bit 1 of 7
    // (binary 111) gives 5 (101). A state other than 0 or 1 does not count as set: the value comes
    // back unchanged, and no error is signalled.
    const ISC_LONG set[][4] = {
        {0, 31, 1, INT_MIN},  {7, 1, 0, 5},      {5, 1, 1, 7},         {5, 0, 1, 5},   {-1, 31, 0, INT_MAX},
        {INT_MIN, 31, 0, 0},  {0, 0, 1, 1},      // unchanged: bit or state out of range
        {7, 1, 2, 7},         {7, 1, -1, 7},     {7, 32, 1, 7},        {7, -1, 0, 7},  {7, INT_MIN, 1, 7},
    };
    for (const auto& c : set)
        EXPECT_EQ(call(r_setbit, c[0], c[1], c[2]), c[3])
            << "r_setbit(" << c[0] << ", " << c[1] << ", " << c[2] << ")";
}

TEST(MathArith, ByValueResultsNeverTakeABlock) {
    const long before = Allocations::count;
    for (double x : {0.0, -0.0, 2.5, -pinf, 1e-310}) {
        double r = r_z(&x);
        // Comparing bits shows that -0.0 keeps its sign and that the subnormal 1e-310 is not
        // flushed to zero.
        EXPECT_EQ(bits_of(r), bits_of(x)) << x;
    }
    double n = -qnan;
    EXPECT_EQ(bits_of(r_z(&n)), bits_of(n));

    // The rows fit b == 0 ? c : a / b. Either zero selects c, even when a is NaN, while a NaN
    // divisor is not zero and goes through the division, giving NaN.
    struct {
        double a, b, c, want;
    } cases[] = {
        {1.0, 0.0, 42.0, 42.0}, {1.0, -0.0, 42.0, 42.0}, {1.0, 4.0, 42.0, 0.25}, {-3.0, 2.0, 0.0, -1.5},
        {qnan, 0.0, 7.0, 7.0},   {1.0, qnan, 42.0, qnan},   {qnan, 2.0, 7.0, qnan},   {1.0, pinf, 42.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same(r_dividezero(&c.a, &c.b, &c.c), c.want)) << c.a << " / " << c.b << " or " << c.c;
    EXPECT_EQ(Allocations::count, before);
}

TEST(MathArith, ByValueNullArgumentsCountAsZero) {
    const double a = 9.0, b = 4.0, zero = 0.0, c = 42.0;
    EXPECT_TRUE(same(r_z(nullptr), 0.0));
    EXPECT_TRUE(same(r_dividezero(nullptr, &b, &c), 0.0));
    // A null divisor counts as 0 and therefore selects c, 42.
    EXPECT_TRUE(same(r_dividezero(&a, nullptr, &c), 42.0));
    // A null fallback matters only when the divisor is zero: here it gives 0.0, while 9 / 4 below
    // still gives 2.25.
    EXPECT_TRUE(same(r_dividezero(&a, &zero, nullptr), 0.0));
    EXPECT_TRUE(same(r_dividezero(&a, &b, nullptr), 2.25));
    EXPECT_TRUE(same(r_dividezero(nullptr, nullptr, nullptr), 0.0));
}

TEST(MathArith, NullInAnyPositionGivesNull) {
    // With 2.0 and 3 in all positions none of these functions answers NULL, so a NULL can only
    // come from the null argument. Even r_setbit, for which 3 is no valid state, returns its value
    // unchanged.
    const double d = 2.0;
    const ISC_LONG i = 3;
    const double* dp = &d;
    const ISC_LONG* ip = &i;
    using DD = double* (*)(const double*);
    // The lists go by signature, so a new function has to be added to the one that matches its
    // argument and result types.
    for (DD f : {doubleabs, f_frac, f_floor, f_ceiling, f_sqrt, f_exp}) expect_null_in_each_position(f, dp);
    using DDD = double* (*)(const double*, const double*);
    for (DDD f : {maxnum, minnum, f_power}) expect_null_in_each_position(f, dp, dp);
    expect_null_in_each_position(equalfloat, dp, dp);
    expect_null_in_each_position(f_sign, dp);
    expect_null_in_each_position(fact, ip);
    using II = ISC_LONG* (*)(const ISC_LONG*);
    for (II f : {integerabs, evenodd, f_bin_not}) expect_null_in_each_position(f, ip);
    using III = ISC_LONG* (*)(const ISC_LONG*, const ISC_LONG*);
    for (III f : {modulo, isdivisibleby, r_div, equalinteger, f_bin_and, f_bin_or, f_bin_xor, f_bin_shl, f_bin_shr,
                  r_getbit})
        expect_null_in_each_position(f, ip, ip);
    expect_null_in_each_position(r_setbit, ip, ip, ip);
}
