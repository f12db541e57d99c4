// Date workers shared by every date family: the encoder into a result block and
// the normalising adder.
#include "tavro_udf.h"

extern "C" __attribute__((visibility("default"))) const double msec_in_day = 864000000.0;

TAVRO_EXPORT ISC_TIMESTAMP* gen_ib_date(struct tm* t) {
    ISC_TIMESTAMP* r = tavro::result_block<ISC_TIMESTAMP>();
    if (r) isc_encode_timestamp(t, r);
    return r;
}

namespace tavro {
namespace {

// Beyond this many seconds no move can stay inside the years 1 to 9999.
constexpr long long max_shift_seconds = 10000LL * 366 * 86400;

// Days from 1 January 1970 to a civil date of the proleptic Gregorian calendar, and
// back, in constant time (eras of 400 years, March-based years so that the leap day
// falls last).
constexpr long long days_from_civil(long long y, long long m, long long d) {
    y -= m <= 2;
    const long long era = floor_div(y, 400);
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    long long year;
    int month, day;  // 1-12, 1-31
};

constexpr Civil civil_from_days(long long z) {
    z += 719468;
    const long long era = floor_div(z, 146097);
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return Civil{yoe + era * 400 + (m <= 2), m, d};
}

static_assert(days_from_civil(1970, 1, 1) == 0 && days_from_civil(2000, 3, 1) == 11017);
static_assert(civil_from_days(-719162).year == 1 && civil_from_days(2932896).day == 31);

}  // namespace

bool add_seconds_tm(std::tm& t, long long n) {
    if (n > max_shift_seconds || n < -max_shift_seconds) return false;
    long long s = t.tm_sec + n;
    if (s >= 0 && s <= 59) {
        t.tm_sec = static_cast<int>(s);
        return year_in_range(full_year(t));
    }
    // Carry or borrow through minutes and hours into a day offset; floor division
    // gives 59 seconds and one minute less for -1 second, as the clock reads it.
    long long m = t.tm_min + floor_div(s, 60);
    t.tm_sec = static_cast<int>(floor_mod(s, 60));
    long long h = t.tm_hour + floor_div(m, 60);
    t.tm_min = static_cast<int>(floor_mod(m, 60));
    long long mday = t.tm_mday + floor_div(h, 24);
    t.tm_hour = static_cast<int>(floor_mod(h, 24));

    // The day of the month may lie outside the month on both sides: count it from
    // the month's first day and convert back.
    const long long year = full_year(t) + floor_div(t.tm_mon, 12);
    const long long mon = floor_mod(t.tm_mon, 12) + 1;
    const long long days = days_from_civil(year, mon, 1) + mday - 1;
    const Civil c = civil_from_days(days);
    if (!year_in_range(c.year)) return false;
    t.tm_mday = c.day;
    t.tm_mon = c.month - 1;
    t.tm_year = static_cast<int>(c.year - 1900);
    t.tm_wday = static_cast<int>(floor_mod(days + 4, 7));  // 1 January 1970 was a Thursday
    t.tm_yday = static_cast<int>(days - days_from_civil(c.year, 1, 1));
    return true;
}

// Moves by seconds work on the day number and the time of day directly; whole
// seconds only, as a move through the broken-down time gives.
ISC_TIMESTAMP* addseconds(const ISC_TIMESTAMP& ts, long long n) {
    if (n > max_shift_seconds || n < -max_shift_seconds || !timestamp_in_range(ts)) return nullptr;
    const long long total = static_cast<long long>(ts.timestamp_date) * 86400 + ts.timestamp_time / 10000 + n;
    const long long day = floor_div(total, 86400);
    if (day < first_engine_day || day > last_engine_day) return nullptr;
    ISC_TIMESTAMP* r = result_block<ISC_TIMESTAMP>();
    if (r) {
        r->timestamp_date = static_cast<ISC_DATE>(day);
        r->timestamp_time = static_cast<ISC_TIME>(floor_mod(total, 86400) * 10000);
    }
    return r;
}

}  // namespace tavro

#include "tavro_check.h"
#include "date_common.def"
