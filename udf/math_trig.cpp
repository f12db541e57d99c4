// Trigonometric, hyperbolic and logarithmic functions: thin layers over the
// mathematical library. Only the functions with a refused domain test their
// argument; everything else stores the library's result as it comes, infinities
// and NaN included. Domain tests are ordered comparisons, so NaN is never refused.
#include "tavro_udf.h"

#include <cmath>
#include <numbers>

using namespace tavro;

namespace {

constexpr double pi = std::numbers::pi;  // 3.141592653589793

// Degrees are divided first and multiplied second, so 90 gives exactly pi / 2.
double to_rad(double d) { return (d / 180.0) * pi; }
double to_deg(double r) { return (r / pi) * 180.0; }

double* num(double v) { return value_result<double>(v); }

bool outside_unit_interval(double x) { return x < -1.0 || x > 1.0; }

// The inverse cotangent's principal value, in (0, pi): continuous through 0, where
// it is pi / 2, and cot of the result is x.
double arccot(double x) { return pi / 2 - std::atan(x); }

}  // namespace

TAVRO_EXPORT double* sin_rad(const double* x) { return x ? num(std::sin(*x)) : nullptr; }
TAVRO_EXPORT double* cos_rad(const double* x) { return x ? num(std::cos(*x)) : nullptr; }
TAVRO_EXPORT double* tan_rad(const double* x) { return x ? num(std::tan(*x)) : nullptr; }
TAVRO_EXPORT double* cot_rad(const double* x) { return x ? num(1.0 / std::tan(*x)) : nullptr; }

TAVRO_EXPORT double* arcsin_rad(const double* x) {
    if (!x || outside_unit_interval(*x)) return nullptr;
    return num(std::asin(*x));
}

TAVRO_EXPORT double* arccos_rad(const double* x) {
    if (!x || outside_unit_interval(*x)) return nullptr;
    return num(std::acos(*x));
}

TAVRO_EXPORT double* arctan_rad(const double* x) { return x ? num(std::atan(*x)) : nullptr; }

TAVRO_EXPORT double* arctan2_rad(const double* y, const double* x) {
    if (any_null(y, x)) return nullptr;
    return num(std::atan2(*y, *x));
}

TAVRO_EXPORT double* arccot_rad(const double* x) { return x ? num(arccot(*x)) : nullptr; }

TAVRO_EXPORT double* sin_deg(const double* d) { return d ? num(std::sin(to_rad(*d))) : nullptr; }
TAVRO_EXPORT double* cos_deg(const double* d) { return d ? num(std::cos(to_rad(*d))) : nullptr; }
TAVRO_EXPORT double* tan_deg(const double* d) { return d ? num(std::tan(to_rad(*d))) : nullptr; }
TAVRO_EXPORT double* cot_deg(const double* d) { return d ? num(1.0 / std::tan(to_rad(*d))) : nullptr; }

TAVRO_EXPORT double* arcsin_deg(const double* x) {
    if (!x || outside_unit_interval(*x)) return nullptr;
    return num(to_deg(std::asin(*x)));
}

TAVRO_EXPORT double* arccos_deg(const double* x) {
    if (!x || outside_unit_interval(*x)) return nullptr;
    return num(to_deg(std::acos(*x)));
}

TAVRO_EXPORT double* arctan_deg(const double* x) { return x ? num(to_deg(std::atan(*x))) : nullptr; }
TAVRO_EXPORT double* arccot_deg(const double* x) { return x ? num(to_deg(arccot(*x))) : nullptr; }

TAVRO_EXPORT double* sinhyp(const double* x) { return x ? num(std::sinh(*x)) : nullptr; }
TAVRO_EXPORT double* coshyp(const double* x) { return x ? num(std::cosh(*x)) : nullptr; }
TAVRO_EXPORT double* tanhyp(const double* x) { return x ? num(std::tanh(*x)) : nullptr; }

TAVRO_EXPORT double* cothyp(const double* x) {
    if (!x || *x == 0.0) return nullptr;
    return num(1.0 / std::tanh(*x));
}

// The inverse hyperbolic functions come from the library rather than from their
// logarithmic formulas as written: x + sqrt(x^2 + 1) cancels to 0 for x below
// about -1e8 (giving -infinity), x^2 overflows above about 1e154, and
// (1 + x) / (1 - x) rounds to 1 for tiny x. The library evaluates the same
// functions without those losses.
TAVRO_EXPORT double* arsinh(const double* x) { return x ? num(std::asinh(*x)) : nullptr; }

TAVRO_EXPORT double* arcosh(const double* x) {
    if (!x || *x < 1.0) return nullptr;
    return num(std::acosh(*x));
}

TAVRO_EXPORT double* artanh(const double* x) {
    if (!x || *x <= -1.0 || *x >= 1.0) return nullptr;
    return num(std::atanh(*x));
}

// ln((x + 1) / (x - 1)) / 2 written as log1p(2 / (|x| - 1)) / 2 with the sign of
// x: |x| - 1 is exact near 1, and the quotient does not round to 1 for large x.
TAVRO_EXPORT double* arcoth(const double* x) {
    if (!x || (*x >= -1.0 && *x <= 1.0)) return nullptr;
    return num(std::copysign(0.5 * std::log1p(2.0 / (std::fabs(*x) - 1.0)), *x));
}

TAVRO_EXPORT double* f_ln(const double* x) { return x ? num(std::log(*x)) : nullptr; }

TAVRO_EXPORT double* f_log(const double* x, const double* base) {
    if (any_null(x, base)) return nullptr;
    // Stored as a double first, so the quotient does not depend on excess precision.
    volatile double ln_x = std::log(*x);
    return num(ln_x / std::log(*base));
}

TAVRO_EXPORT double* f_log10(const double* x) { return x ? num(std::log10(*x)) : nullptr; }

#include "tavro_check.h"
#include "math_trig.def"
