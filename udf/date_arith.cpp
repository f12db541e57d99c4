// Date arithmetic: moves by years and months follow the calendar's month ends;
// weeks and smaller units are exact moves by seconds.
#include "tavro_udf.h"

using namespace tavro;

namespace {

// Month move shared by addmonth and incdate: sets the month and cuts the day to
// the end of the target month, and returns the full year. Positions are counted
// in 64 bits with floor division, so any n is defined and months before 1900 fall
// where the calendar puts them.
long long move_months(std::tm& t, long long n) {
    long long p = static_cast<long long>(t.tm_year) * 12 + t.tm_mon + n;
    long long year = floor_div(p, 12) + 1900;
    int mon = static_cast<int>(floor_mod(p, 12));
    if (mon == 1 && t.tm_mday > 28) {
        t.tm_mday = is_leap_year(static_cast<long>(year)) ? 29 : 28;
    } else if (t.tm_mday > 30 && (mon == 3 || mon == 5 || mon == 8 || mon == 10)) {
        t.tm_mday = 30;
    }
    t.tm_mon = mon;
    return year;
}

bool move_years(std::tm& t, long long n) {
    long long year = full_year(t) + n;
    if (!year_in_range(year)) return false;
    t.tm_year = static_cast<int>(year - 1900);
    return true;
}

// No shift of add_seconds_tm spans more years than this, so a calendar step that
// lands further outside the engine's years can never come back into them.
constexpr long long year_slack = 10000;

// incdate's calendar part: months, then years, with 29 February of a common year
// becoming the 28th. Only the finished result has to lie in the engine's years:
// a step beyond 9999 or before 1 may still be brought back by the years or days
// that follow it.
bool move_months_years(std::tm& t, long long months, long long years) {
    long long year = move_months(t, months) + years;
    if (year < 1 - year_slack || year > 9999 + year_slack) return false;
    if (t.tm_mon == 1 && t.tm_mday > 28 && !is_leap_year(static_cast<long>(year))) t.tm_mday = 28;
    t.tm_year = static_cast<int>(year - 1900);
    return true;
}

// incdate's and incdatetime's move by seconds after the calendar part; the adder
// also tests that the finished date lies in the engine's years.
ISC_TIMESTAMP* finish_shift(std::tm& t, long long seconds) {
    return add_seconds_tm(t, seconds) ? gen_ib_date(&t) : nullptr;
}

ISC_TIMESTAMP* add_units(const ISC_TIMESTAMP* ts, const ISC_LONG* n, long long unit) {
    if (any_null(ts, n)) return nullptr;
    return addseconds(*ts, *n * unit);
}

}  // namespace

TAVRO_EXPORT ISC_TIMESTAMP* addyear(const ISC_TIMESTAMP* ts, const ISC_LONG* n) {
    if (any_null(ts, n)) return nullptr;
    std::tm t = decode_timestamp(*ts);
    if (!move_years(t, *n)) return nullptr;
    if (t.tm_mon == 1 && t.tm_mday > 28 && !is_leap_year(full_year(t))) {
        t.tm_mday = 1;
        t.tm_mon = 2;
    }
    return gen_ib_date(&t);
}

TAVRO_EXPORT ISC_TIMESTAMP* addmonth(const ISC_TIMESTAMP* ts, const ISC_LONG* n) {
    if (any_null(ts, n)) return nullptr;
    std::tm t = decode_timestamp(*ts);
    long long year = move_months(t, *n);
    if (!year_in_range(year)) return nullptr;
    t.tm_year = static_cast<int>(year - 1900);
    return gen_ib_date(&t);
}

TAVRO_EXPORT ISC_TIMESTAMP* addweek(const ISC_TIMESTAMP* ts, const ISC_LONG* n) { return add_units(ts, n, 604800); }
TAVRO_EXPORT ISC_TIMESTAMP* addday(const ISC_TIMESTAMP* ts, const ISC_LONG* n) { return add_units(ts, n, 86400); }
TAVRO_EXPORT ISC_TIMESTAMP* addhour(const ISC_TIMESTAMP* ts, const ISC_LONG* n) { return add_units(ts, n, 3600); }
TAVRO_EXPORT ISC_TIMESTAMP* addminute(const ISC_TIMESTAMP* ts, const ISC_LONG* n) { return add_units(ts, n, 60); }
TAVRO_EXPORT ISC_TIMESTAMP* addsecond(const ISC_TIMESTAMP* ts, const ISC_LONG* n) { return add_units(ts, n, 1); }

TAVRO_EXPORT ISC_TIMESTAMP* incdate(const ISC_TIMESTAMP* ts, const ISC_LONG* days, const ISC_LONG* months,
                                    const ISC_LONG* years) {
    if (any_null(ts, days, months, years)) return nullptr;
    std::tm t = decode_timestamp(*ts);
    if (!move_months_years(t, *months, *years)) return nullptr;
    return finish_shift(t, *days * 86400LL);
}

TAVRO_EXPORT ISC_TIMESTAMP* incdatetime(const ISC_TIMESTAMP* ts, const ISC_LONG* days, const ISC_LONG* months,
                                        const ISC_LONG* years, const ISC_LONG* hours, const ISC_LONG* minutes,
                                        const ISC_LONG* seconds) {
    if (any_null(ts, days, months, years, hours, minutes, seconds)) return nullptr;
    std::tm t = decode_timestamp(*ts);
    if (!move_months_years(t, *months, *years)) return nullptr;
    return finish_shift(t, *days * 86400LL + *hours * 3600LL + *minutes * 60LL + *seconds);
}

#include "tavro_check.h"
#include "date_arith.def"
