// Rounding to a number of decimals (commercial, half to even, soft), to a step and
// to INTEGER; numbers as fixed-point, currency and unit text; percentages.
#include "math_round.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace tavro;

namespace {

// From 2^53 on every double is a whole number. Once a scaled value gets there,
// rounding at that place can no longer move the value by half a unit of its last
// bit, so the value itself is the rounded result. This also bounds the scaling
// loops (about 340 steps from the smallest double) whatever the decimal count.
constexpr double whole_from = 9007199254740992.0;

// The powers of ten that a double holds exactly.
constexpr double exact_pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int exact_pow10_max = 22;

// A scaled fraction that falls short of one half by no more than this still
// rounds up: 1.005 and 2.675 are stored just below their halves.
constexpr long double commercial_tolerance = 5e-10L;

// Places of the exact decimal expansion of the smallest double; every further
// place of any double is 0.
constexpr int max_exact_places = 1074;

// fixedpointlang: the number's text fits a 128-byte work buffer, the result 256
// characters and its NUL.
constexpr std::size_t lang_number_size = 128;
constexpr std::size_t lang_result_max = 256;

// fixedpoint: the longest text a client can fetch from a CSTRING(32767) result
// (the engine hands it on as VARCHAR(32765)).
constexpr std::size_t fixedpoint_max = 32765;

// inputval: at most this many characters.
constexpr std::size_t inputval_max = 33;

// Rounds a product to double, so that an x87 register cannot keep extra bits where
// a tie must be seen as the double holds it.
inline double stored(double x) {
    volatile double v = x;
    return v;
}

int decimal_count(ISC_LONG d) { return d < 0 ? 0 : static_cast<int>(d); }

// The nearest whole number, a fraction of at least one half less the tolerance
// going up. Works on the exact fraction: floor(x + 0.5) rounds 0.49999999999999994
// to 1, because the sum itself rounds, and moves odd numbers above 2^52.
template <class F>
F round_half_up(F x, F tolerance = 0) {
    F k = std::floor(x);
    return x - k >= F(0.5) - tolerance ? k + 1 : k;
}

// w / 10^decimals for a whole w below 2^53. One division by an exact power gives
// the double nearest the decimal result; dividing by 10 once per place misses it,
// mostly when each quotient is a double (7 / 10 / 10 is 0.069999999999999993, not
// 0.07), now and then even at extended precision. A nonzero w limits decimals to
// about 340 (see whole_from).
double unscale(double w, int decimals) {
    if (w == 0) return 0.0;
    if (decimals <= exact_pow10_max) return stored(w / exact_pow10[decimals]);
    long double p = 1;
    for (int i = 0; i < decimals; ++i) p *= 10;
    return static_cast<double>(w / p);
}

double round_to_even(double value, int decimals) {
    if (std::isnan(value)) return value;
    const bool negative = value < 0;
    double v = std::fabs(value);
    for (int i = 0; i < decimals && v != 0 && v < whole_from; ++i) v = stored(v * 10);
    if (v >= whole_from) return value;
    double k = std::floor(v);
    double fraction = v - k;
    // Only an exact half goes to the even neighbour; parity is read from the double
    // itself, so ties beyond the 32-bit range are decided too.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(k, 2.0) != 0)) k += 1;
    double r = unscale(k, decimals);
    return negative ? -r : r;
}

double soft_round(double value, int decimals) {
    double p = std::pow(10.0, decimals) * std::fabs(value);
    // Below one unit of the last kept place, or NaN: unchanged.
    if (!(p >= 1)) return value;
    const bool negative = value < 0;
    double v = std::fabs(value);
    for (int i = 0; i < decimals && v < whole_from; ++i) v = stored(v * 10);
    if (v >= whole_from) return value;
    double r = unscale(round_half_up(v), decimals);
    return negative ? -r : r;
}

// A whole double that an INTEGER holds; false for NaN.
bool fits_integer(double r) { return r >= -2147483648.0 && r <= 2147483647.0; }

// "%.*f" as the system library writes it, with a negative precision meaning six
// places. Places beyond the exact expansion are zeros and are appended here, so
// the library never builds a huge text; the result stops at the block's limit.
void format_fixed(TextOut& out, double value, ISC_LONG places) {
    char buf[max_exact_places + 400];
    int p = places > max_exact_places ? max_exact_places : static_cast<int>(places);
    int n = std::snprintf(buf, sizeof buf, "%.*f", p, value);
    if (n < 0) return;
    out.put(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
    if (places <= max_exact_places || !std::isfinite(value)) return;
    static const char zeros[64] = "000000000000000000000000000000000000000000000000000000000000000";
    for (long long left = places - max_exact_places; left > 0 && !out.full(); left -= 63)
        out.put(zeros, left < 63 ? static_cast<std::size_t>(left) : 63);
}

char* formatted(const char* format, double value) {
    char buf[400];  // "%.2f" of any double is at most 313 characters
    std::snprintf(buf, sizeof buf, format, value);
    return text_result(buf);
}

}  // namespace

TAVRO_EXPORT double intern_zahlrunden(double value, int decimals) {
    if (std::isnan(value)) return value;
    if (decimals < 0) decimals = 0;
    const bool negative = value < 0;
    // Scaled at extended precision with no rounding to double in between; up to
    // four places the product is exact.
    long double s = std::fabs(static_cast<long double>(value));
    for (int i = 0; i < decimals && s != 0 && s < whole_from; ++i) s *= 10;
    if (s >= whole_from) return value;
    // Rounding on the exact fraction, not through (s + 0.5) * 10^9 stored as a
    // double: that product loses, from about 10^11 on, even exact halves and whole
    // numbers to the double's rounding. What the stored double does carry, a
    // tolerance that grows with the value, is kept: a decimal half typed by a user
    // lies up to half a unit of the value's last bit away from the half, so that
    // much (scaled) rounds up too, and 2500000.005 still gives 2500000.01.
    long double granule = std::nextafter(std::fabs(value), HUGE_VAL) - std::fabs(value);
    for (int i = 0; i < decimals && granule < 1; ++i) granule *= 10;
    if (granule >= 1) return value;  // whole at this place already
    long double tolerance = granule / 2 > commercial_tolerance ? granule / 2 : commercial_tolerance;
    long double k = round_half_up(s, tolerance);
    if (k >= whole_from) return value;
    double r = unscale(static_cast<double>(k), decimals);
    return negative ? -r : r;
}

TAVRO_EXPORT double* zahlrunden(const double* value, const ISC_LONG* decimals) {
    if (any_null(value, decimals)) return nullptr;
    return value_result(intern_zahlrunden(*value, decimal_count(*decimals)));
}

TAVRO_EXPORT double* roundtoeven(const double* value, const ISC_LONG* decimals) {
    if (any_null(value, decimals)) return nullptr;
    return value_result(round_to_even(*value, decimal_count(*decimals)));
}

TAVRO_EXPORT double* softround(const double* value, const ISC_LONG* decimals) {
    if (any_null(value, decimals)) return nullptr;
    return value_result(soft_round(*value, decimal_count(*decimals)));
}

TAVRO_EXPORT double* roundfloat(const double* value, const double* step) {
    if (any_null(value, step)) return nullptr;
    if (*step == 0) return value_result(0.0);
    // Ties toward the larger quotient.
    double q = round_half_up(*value / *step);
    return value_result(q * *step);
}

TAVRO_EXPORT ISC_LONG* f_round(const double* value) {
    if (any_null(value)) return nullptr;
    double m = round_half_up(std::fabs(*value));
    double r = *value < 0 ? -m : m;
    if (!fits_integer(r)) return nullptr;
    return value_result(static_cast<ISC_LONG>(r));
}

TAVRO_EXPORT ISC_LONG* f_truncate(const double* value) {
    if (any_null(value)) return nullptr;
    double r = std::trunc(*value);
    if (!fits_integer(r)) return nullptr;
    return value_result(static_cast<ISC_LONG>(r));
}

TAVRO_EXPORT char* fixedpoint(const double* value, const ISC_LONG* decimals) {
    if (any_null(value, decimals)) return nullptr;
    char* block = result_block<char>();
    if (!block) return nullptr;
    TextOut out(block, fixedpoint_max + 1);
    format_fixed(out, *value, *decimals);
    return block;
}

TAVRO_EXPORT char* fixedpointlang(const double* value, ISC_LONG* decimals, const char* decimal_sep,
                                  const char* thousands_sep) {
    if (any_null(value, decimals, decimal_sep, thousands_sep)) return nullptr;
    if (*decimals < 0) *decimals = 0;
    // A text of a digit, the point and the decimals must fit the work buffer; a
    // number or a result that does not fit gives NULL rather than a cut number.
    if (*decimals > static_cast<ISC_LONG>(lang_number_size) - 3) return nullptr;
    const int places = static_cast<int>(*decimals);
    char number[lang_number_size];
    int n = std::snprintf(number, sizeof number, "%.*f", places, intern_zahlrunden(*value, places));
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof number) return nullptr;

    char text[lang_result_max + 2];
    TextOut out(text, sizeof text);
    const char* p = number;
    if (*p == '-') out.put(*p++);  // the sign is no digit: no separator after it
    const std::size_t digits = std::strspn(p, "0123456789");
    const bool grouping = *thousands_sep != '\0';
    for (std::size_t i = 0; p[i]; ++i) {
        if (p[i] == '.' || p[i] == ',') {
            out.put(decimal_sep);
            continue;
        }
        out.put(p[i]);
        if (grouping && i < digits) {
            std::size_t still_to_come = digits - i - 1;
            if (still_to_come > 0 && still_to_come % 3 == 0) out.put(thousands_sep);
        }
    }
    if (out.size() > lang_result_max) return nullptr;

    // A 257-byte block, but from the engine's allocator like every other result:
    // Firebird 3 refuses a FREE_IT result it did not hand out.
    char* r = static_cast<char*>(ib_util_malloc(static_cast<long>(lang_result_max + 1)));
    if (r) std::memcpy(r, text, out.size() + 1);
    return r;
}

TAVRO_EXPORT char* dollarval(const double* value) {
    if (any_null(value)) return nullptr;
    return formatted("$%.2f", *value);
}

TAVRO_EXPORT char* euroval(const double* value) {
    if (any_null(value)) return nullptr;
    return formatted("%.2f EUR", *value);
}

TAVRO_EXPORT char* inputval(const double* value, const char* unit) {
    if (any_null(value, unit)) return nullptr;
    char buf[inputval_max + 1];
    int n = std::snprintf(buf, sizeof buf, "%.2f", *value);
    // Only the unit is cut: a number cut short would read as another number.
    if (n < 0 || static_cast<std::size_t>(n) > inputval_max) return nullptr;
    // The blank and the unit are copied, not formatted: a formatter that runs past
    // its buffer still reads the whole unit, slowly.
    std::size_t len = static_cast<std::size_t>(n);
    if (len < inputval_max) {
        buf[len++] = ' ';
        const std::size_t u = strnlen(unit, inputval_max - len);
        std::memcpy(buf + len, unit, u);
        len += u;
    }
    return text_result(buf, len);
}

TAVRO_EXPORT double* prozente(const double* a, const double* b) {
    if (any_null(a, b)) return nullptr;
    return value_result((100 / *b) * *a - 100);
}

#include "tavro_check.h"
#include "math_round.def"
