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

constexpr long long days_per_400_years = 146097;
// Beyond this many seconds no move can stay inside the years 1 to 9999.
constexpr long long max_shift_seconds = 10000LL * 366 * 86400;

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

    long long year = static_cast<long long>(t.tm_year) + 1900;
    int mon = t.tm_mon;
    // Whole 400-year cycles have a fixed length, so large moves skip them at once.
    if (mday > days_per_400_years || mday < -days_per_400_years) {
        long long cycles = floor_div(mday - 1, days_per_400_years);
        mday -= cycles * days_per_400_years;
        year += cycles * 400;
    }
    while (mday > intern_daysofmonth(mon + 1, static_cast<long>(year))) {
        mday -= intern_daysofmonth(mon + 1, static_cast<long>(year));
        if (++mon > 11) {
            mon = 0;
            ++year;
        }
    }
    while (mday <= 0) {
        if (--mon < 0) {
            mon = 11;
            --year;
        }
        mday += intern_daysofmonth(mon + 1, static_cast<long>(year));
    }
    if (!year_in_range(year)) return false;
    t.tm_mday = static_cast<int>(mday);
    t.tm_mon = mon;
    t.tm_year = static_cast<int>(year - 1900);
    return true;
}

ISC_TIMESTAMP* addseconds(const ISC_TIMESTAMP& ts, long long n) {
    std::tm t = decode_timestamp(ts);
    if (!add_seconds_tm(t, n)) return nullptr;
    return gen_ib_date(&t);
}

}  // namespace tavro

#include "tavro_check.h"
#include "date_common.def"
