// Arithmetic, comparison and bit operations. INTEGER results wrap as 32-bit two's
// complement; the wrapping cases are computed in unsigned arithmetic, so no input
// reaches signed overflow or an undefined division or shift.
#include "tavro_udf.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace tavro;

namespace {

using u32 = std::uint32_t;

constexpr ISC_LONG from_bits(u32 v) { return static_cast<ISC_LONG>(v); }
constexpr u32 bits(ISC_LONG v) { return static_cast<u32>(v); }

// The one division the hardware cannot do: -2147483648 / -1 traps on x86.
constexpr bool unrepresentable_quotient(ISC_LONG a, ISC_LONG b) { return a == INT_MIN && b == -1; }

// By-value functions cannot answer SQL NULL; a missing argument counts as 0.0,
// which is also what the engine passes for NULL when the argument is declared
// without the keyword NULL.
double or_zero(const double* p) { return p ? *p : 0.0; }

}  // namespace

TAVRO_EXPORT double* doubleabs(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>(*x < 0 ? -*x : *x);
}

TAVRO_EXPORT ISC_LONG* integerabs(const ISC_LONG* x) {
    if (any_null(x)) return nullptr;
    return value_result<ISC_LONG>(*x < 0 ? from_bits(0u - bits(*x)) : *x);
}

TAVRO_EXPORT double* maxnum(const double* a, const double* b) {
    if (any_null(a, b)) return nullptr;
    return value_result<double>(*a >= *b ? *a : *b);
}

TAVRO_EXPORT double* minnum(const double* a, const double* b) {
    if (any_null(a, b)) return nullptr;
    return value_result<double>(*a <= *b ? *a : *b);
}

TAVRO_EXPORT ISC_LONG* modulo(const ISC_LONG* a, const ISC_LONG* b) {
    if (any_null(a, b)) return nullptr;
    if (*b == 0 || unrepresentable_quotient(*a, *b)) return value_result<ISC_LONG>(0);
    return value_result<ISC_LONG>(*a % *b);
}

TAVRO_EXPORT ISC_LONG* isdivisibleby(const ISC_LONG* a, const ISC_LONG* b) {
    if (any_null(a, b)) return nullptr;
    if (*b == 0) return value_result<ISC_LONG>(0);
    if (unrepresentable_quotient(*a, *b)) return value_result<ISC_LONG>(1);
    return value_result<ISC_LONG>(*a % *b == 0 ? 1 : 0);
}

// The true quotient 2147483648 wraps to -2147483648, as integerabs wraps.
TAVRO_EXPORT ISC_LONG* r_div(const ISC_LONG* a, const ISC_LONG* b) {
    if (any_null(a, b)) return nullptr;
    if (*b == 0) return value_result<ISC_LONG>(0);
    if (unrepresentable_quotient(*a, *b)) return value_result<ISC_LONG>(INT_MIN);
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(std::div(*a, *b).quot));
}

TAVRO_EXPORT ISC_LONG* evenodd(const ISC_LONG* x) {
    if (any_null(x)) return nullptr;
    return value_result<ISC_LONG>((bits(*x) & 1u) == 0 ? 1 : 0);
}

// Multiplied in long double and rounded to double once, so 100! is the nearest
// double rather than the sum of a hundred roundings.
TAVRO_EXPORT double* fact(const ISC_LONG* n) {
    if (any_null(n)) return nullptr;
    if (bits(*n) - 1u > 99u) return value_result<double>(0.0);
    long double f = 1.0L;
    for (ISC_LONG i = 2; i <= *n; ++i) f *= static_cast<long double>(i);
    return value_result<double>(static_cast<double>(f));
}

TAVRO_EXPORT ISC_LONG* equalfloat(const double* a, const double* b) {
    if (any_null(a, b)) return nullptr;
    return value_result<ISC_LONG>(*a == *b ? 1 : 0);
}

TAVRO_EXPORT ISC_LONG* equalinteger(const ISC_LONG* a, const ISC_LONG* b) {
    if (any_null(a, b)) return nullptr;
    return value_result<ISC_LONG>(*a == *b ? 1 : 0);
}

// NaN has no sign to report: NULL.
TAVRO_EXPORT ISC_LONG* f_sign(const double* x) {
    if (any_null(x)) return nullptr;
    if (*x == 0) return value_result<ISC_LONG>(0);
    if (*x > 0) return value_result<ISC_LONG>(1);
    if (*x < 0) return value_result<ISC_LONG>(-1);
    return nullptr;
}

// NaN is passed on as NaN, like every other function here.
TAVRO_EXPORT double* f_frac(const double* x) {
    if (any_null(x)) return nullptr;
    if (*x > 0) return value_result<double>(*x - std::floor(*x));
    if (*x < 0) return value_result<double>(*x - std::ceil(*x));
    if (*x == 0) return value_result<double>(0.0);
    return value_result<double>(*x);
}

TAVRO_EXPORT double* f_floor(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>(std::floor(*x));
}

TAVRO_EXPORT double* f_ceiling(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>(std::ceil(*x));
}

TAVRO_EXPORT double* f_sqrt(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>(std::sqrt(*x));
}

TAVRO_EXPORT double* f_power(const double* a, const double* b) {
    if (any_null(a, b)) return nullptr;
    return value_result<double>(std::pow(*a, *b));
}

TAVRO_EXPORT double* f_exp(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>(std::exp(*x));
}

TAVRO_EXPORT ISC_LONG* f_bin_and(const ISC_LONG* a, const ISC_LONG* b) {
    if (any_null(a, b)) return nullptr;
    return value_result<ISC_LONG>(*a & *b);
}

TAVRO_EXPORT ISC_LONG* f_bin_or(const ISC_LONG* a, const ISC_LONG* b) {
    if (any_null(a, b)) return nullptr;
    return value_result<ISC_LONG>(*a | *b);
}

TAVRO_EXPORT ISC_LONG* f_bin_xor(const ISC_LONG* a, const ISC_LONG* b) {
    if (any_null(a, b)) return nullptr;
    return value_result<ISC_LONG>(*a ^ *b);
}

TAVRO_EXPORT ISC_LONG* f_bin_not(const ISC_LONG* a) {
    if (any_null(a)) return nullptr;
    return value_result<ISC_LONG>(~*a);
}

// Shift counts wrap to their low five bits, so every count is a defined shift.
TAVRO_EXPORT ISC_LONG* f_bin_shl(const ISC_LONG* a, const ISC_LONG* n) {
    if (any_null(a, n)) return nullptr;
    return value_result<ISC_LONG>(from_bits(bits(*a) << (bits(*n) & 31u)));
}

TAVRO_EXPORT ISC_LONG* f_bin_shr(const ISC_LONG* a, const ISC_LONG* n) {
    if (any_null(a, n)) return nullptr;
    return value_result<ISC_LONG>(*a >> (bits(*n) & 31u));
}

TAVRO_EXPORT ISC_LONG* r_getbit(const ISC_LONG* value, const ISC_LONG* bit) {
    if (any_null(value, bit)) return nullptr;
    if (bits(*bit) > 31u) return value_result<ISC_LONG>(-1);
    return value_result<ISC_LONG>((*value >> *bit) & 1);
}

TAVRO_EXPORT ISC_LONG* r_setbit(const ISC_LONG* value, const ISC_LONG* bit, const ISC_LONG* state) {
    if (any_null(value, bit, state)) return nullptr;
    if (bits(*bit) > 31u || *state < 0 || *state > 1) return value_result<ISC_LONG>(*value);
    const u32 mask = 1u << *bit;
    return value_result<ISC_LONG>(from_bits(*state == 1 ? bits(*value) | mask : bits(*value) & ~mask));
}

TAVRO_EXPORT double r_z(const double* x) { return or_zero(x); }

TAVRO_EXPORT double r_dividezero(const double* a, const double* b, const double* c) {
    const double divisor = or_zero(b);
    if (divisor == 0) return or_zero(c);
    return or_zero(a) / divisor;
}

#include "tavro_check.h"
#include "math_arith.def"
