// Random numbers from the system's process-wide generator (rand, seeded by srand),
// which every user in the server process shares. Each function seeds it once, at
// its own first call, from the time of day and the process id.
#include "tavro_udf.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace tavro;

namespace {

static_assert(RAND_MAX == 2147483647, "the scaling below expects 31-bit draws");
// Lock-free, so the markers need neither libatomic nor a lock.
static_assert(std::atomic<std::time_t>::is_always_lock_free);

// The seeding markers, 0 until their function's first call. They are atomic
// because engine threads make first calls concurrently; the exchange lets exactly
// one of them seed. glibc's rand and srand serialise on a lock of their own.
std::atomic<std::time_t> intrandom_t{0};
std::atomic<std::time_t> getrandom_t{0};
std::atomic<std::time_t> doublerandom_t{0};
std::atomic<std::time_t> f_rand_t{0};

void seed_once(std::atomic<std::time_t>& t) {
    if (t.load(std::memory_order_acquire) != 0) return;
    std::time_t now = std::time(nullptr);
    if (now == 0) now = 1;  // the marker must read as set afterwards
    std::time_t unset = 0;
    if (t.compare_exchange_strong(unset, now, std::memory_order_acq_rel))
        std::srand(static_cast<unsigned>(now) + static_cast<unsigned>(getpid()));
}

unsigned long long draw() { return static_cast<unsigned long long>(std::rand()); }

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
    seed_once(intrandom_t);
    // Lies between low and high inclusive whichever way round they are.
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(*low + scaled(span)));
}

TAVRO_EXPORT ISC_LONG* getrandom(const ISC_LONG* n) {
    if (!n) return nullptr;
    const long long span = static_cast<long long>(*n) + 1;
    seed_once(getrandom_t);
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(scaled(span)));
}

TAVRO_EXPORT double* doublerandom(const ISC_LONG* low, const ISC_LONG* high) {
    if (any_null(low, high)) return nullptr;
    const long long span = span_of(*low, *high);
    seed_once(doublerandom_t);
    double v = static_cast<double>(span * fraction(span) + *low);
    // Rounding to double can reach the open end high + 1 when the bounds are large
    // and the span small (above 2^22 the spacing of doubles exceeds 2^-31).
    const double open_end = static_cast<double>(*low + span);
    if (span > 0 ? v >= open_end : span < 0 && v <= open_end) v = std::nextafter(open_end, static_cast<double>(*low));
    return value_result<double>(v);
}

TAVRO_EXPORT double* f_rand() {
    seed_once(f_rand_t);
    return value_result<double>(static_cast<double>(draw()) / 2147483647.0);
}

#include "tavro_check.h"
#include "math_random.def"
