// Decimal and industrial time: a time of day as hours with a fraction (12:30 is
// 12.5) or with the minutes as hundredths of an hour (08:15 is 8.25), and back.
#include "math_round.h"
#include "tavro_udf.h"

#include <cmath>

using namespace tavro;

namespace {

constexpr long long seconds_per_day = 86400;

// The whole hours and minutes of a number of hours, both cut toward zero, and
// the seconds left over (with a fraction). Only the hours modulo one day matter
// to a clock, and fmod keeps them exact for any double.
struct Hours {
    long long hours;
    long long minutes;
    double seconds;
};

Hours split_hours(double x) {
    const double hours = std::trunc(x);
    const double m = (x - hours) * 60;
    const double minutes = std::trunc(m);
    return Hours{static_cast<long long>(std::fmod(hours, 24.0)), static_cast<long long>(minutes), (m - minutes) * 60};
}

// A clock's reading of a count of seconds: modulo one day.
ISC_TIME* clock_time(long long seconds) {
    return value_result(static_cast<ISC_TIME>(floor_mod(seconds, seconds_per_day) * 10000));
}

}  // namespace

TAVRO_EXPORT double* time2dectime(const ISC_TIMESTAMP* ts) {
    if (any_null(ts)) return nullptr;
    return value_result(ts->timestamp_time / msec_in_day * 24);
}

TAVRO_EXPORT ISC_TIME* dectime2time(const double* x) {
    if (any_null(x) || !std::isfinite(*x)) return nullptr;
    const Hours h = split_hours(*x);
    // A rounded 60 seconds carries into the minutes, 60 minutes into the hours.
    const long long seconds = static_cast<long long>(intern_zahlrunden(h.seconds, 0));
    return clock_time(h.hours * 3600 + h.minutes * 60 + seconds);
}

TAVRO_EXPORT double* time2indtime(const ISC_TIMESTAMP* ts) {
    if (any_null(ts)) return nullptr;
    const std::tm t = decode_timestamp(*ts);
    const int minutes = t.tm_min + (t.tm_sec > 29 ? 1 : 0);
    const double hundredths = std::trunc(minutes / 0.6);
    return value_result(intern_zahlrunden(hundredths / 100 + t.tm_hour, 2));
}

// To the nearest minute: a remainder from 29.5 seconds on (rounded to 30) counts
// as the next minute, for negative numbers of hours as the minute before.
TAVRO_EXPORT ISC_TIME* indtime2time(const double* x) {
    if (any_null(x) || !std::isfinite(*x)) return nullptr;
    const Hours h = split_hours(*x);
    const double s = intern_zahlrunden(h.seconds, 0);
    const long long seconds = s > 29 ? 60 : s < -29 ? -60 : 0;
    return clock_time(h.hours * 3600 + h.minutes * 60 + seconds);
}

#include "tavro_check.h"
#include "time_decimal.def"
