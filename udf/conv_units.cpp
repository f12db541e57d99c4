// Units of measure and physical constants. A one-factor conversion multiplies by
// its factor one way and divides by the same factor the other way: dividing by f
// rounds once, where multiplying by a rounded 1/f would round twice and break the
// round trip.
#include "tavro_udf.h"

using namespace tavro;

namespace {

constexpr double pi_value = 3.141592653589793;

double* times(const double* x, double f) {
    if (any_null(x)) return nullptr;
    return value_result<double>(*x * f);
}

double* divided(const double* x, double f) {
    if (any_null(x)) return nullptr;
    return value_result<double>(*x / f);
}

}  // namespace

TAVRO_EXPORT double pi() { return pi_value; }
TAVRO_EXPORT double euler() { return 2.718281828459045; }
TAVRO_EXPORT ISC_LONG c() { return 299792458; }
TAVRO_EXPORT double g() { return 9.80665; }
TAVRO_EXPORT double k() { return -273.15; }

#define UNIT_PAIR(forward, reverse, f, from, to)                          \
    TAVRO_EXPORT double* forward(const double* x) { return times(x, f); } \
    TAVRO_EXPORT double* reverse(const double* x) { return divided(x, f); }
#include "conv_units_table.inc"
#undef UNIT_PAIR

// The conversions of another form, each evaluated in the order written.

TAVRO_EXPORT double* in2m(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>((*x * 2.54) / 100);
}

TAVRO_EXPORT double* m2in(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>((*x / 2.54) * 100);
}

TAVRO_EXPORT double* degtorad(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>((*x / 180) * pi_value);
}

TAVRO_EXPORT double* radtodeg(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>((*x / pi_value) * 180);
}

TAVRO_EXPORT double* c2f(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>(*x * 1.8 + 32);
}

TAVRO_EXPORT double* f2c(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>((*x - 32) / 1.8);
}

// Fuel consumption is a reciprocal relation: the same formula converts back.
TAVRO_EXPORT double* mpusgal2lp100km(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>(235.2145968 / *x);
}

TAVRO_EXPORT double* mpgbgal2lp100km(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>(282.4809363 / *x);
}

#include "tavro_check.h"
#include "conv_units.def"
