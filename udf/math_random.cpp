// Random numbers. Each draw is 31 bits from the kernel's random source, the
// range of the C library's rand(), so the scaling below is that of rand() draws;
// the library neither seeds nor draws from rand(), whose one process-wide
// sequence any other user could reseed, rewind or share.
#include "tavro_udf.h"
#include "uuid_gen.h"

#include <cmath>
#include <cstdint>

using namespace tavro;

namespace {

// r from 0 to 2^31 - 1, uniform.
unsigned long long draw() {
    std::uint32_t w;
    random_bytes(&w, sizeof w);
    return w >> 1;
}

constexpr unsigned long long one_draw_span = 1ULL << 31;

// Spans are counted in 64 bits: high - low + 1 leaves the INTEGER range for wide
// ranges (up to 2^32 values, or -2^32 + 2 reversed).
long long span_of(ISC_LONG low, ISC_LONG high) { return static_cast<long long>(high) - low + 1; }

unsigned long long magnitude(long long span) {
    return span < 0 ? 0ULL - static_cast<unsigned long long>(span) : static_cast<unsigned long long>(span);
}

// The whole-number part, toward zero, of span * r * 2^-31, computed exactly in
// integers. A span wider than 2^31 would leave every second value unreachable
// from one 31-bit draw, so it takes a second draw as 31 further bits of the fraction.
long long scaled(long long span) {
    const unsigned long long mag = magnitude(span);
    unsigned long long k = mag * draw();  // < 2^63
    if (mag > one_draw_span) k += (mag * draw()) >> 31;
    k >>= 31;
    return span < 0 ? -static_cast<long long>(k) : static_cast<long long>(k);
}

// The fraction r * 2^-31 in [0, 1), with 31 more bits where the span needs them.
long double fraction(long long span) {
    long double u = std::ldexp(static_cast<long double>(draw()), -31);
    if (magnitude(span) > one_draw_span) u += std::ldexp(static_cast<long double>(draw()), -62);
    return u;
}

}  // namespace

TAVRO_EXPORT ISC_LONG* intrandom(const ISC_LONG* low, const ISC_LONG* high) {
    if (any_null(low, high)) return nullptr;
    const long long span = span_of(*low, *high);
    // Lies between low and high inclusive whichever way round they are.
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(*low + scaled(span)));
}

TAVRO_EXPORT ISC_LONG* getrandom(const ISC_LONG* n) {
    if (!n) return nullptr;
    const long long span = static_cast<long long>(*n) + 1;
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(scaled(span)));
}

TAVRO_EXPORT double* doublerandom(const ISC_LONG* low, const ISC_LONG* high) {
    if (any_null(low, high)) return nullptr;
    const long long span = span_of(*low, *high);
    double v = static_cast<double>(span * fraction(span) + *low);
    // Rounding to double can reach the open end high + 1 when the bounds are large
    // and the span small (above 2^22 the spacing of doubles exceeds 2^-31).
    const double open_end = static_cast<double>(*low + span);
    if (span > 0 ? v >= open_end : span < 0 && v <= open_end) v = std::nextafter(open_end, static_cast<double>(*low));
    return value_result<double>(v);
}

TAVRO_EXPORT double* f_rand() {
    return value_result<double>(static_cast<double>(draw()) / 2147483647.0);
}

#include "tavro_check.h"
#include "math_random.def"
