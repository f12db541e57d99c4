// Period boundaries: the first and last days of the week, month or quarter of a
// timestamp or of its neighbours, and of numbered weeks of a year. Every result
// lies at 00:00:00.
#include "tavro_udf.h"

using namespace tavro;

namespace {

void midnight(std::tm& t) { t.tm_hour = t.tm_min = t.tm_sec = 0; }

// The timestamp moved by (k - w) days, w its weekday with 1 = Sunday. The plain
// weeks run from Sunday (k = 1) to Saturday (k = 7); the iso weeks are the plain
// ones moved one day later, so that a Sunday opens the Monday week of the next day.
ISC_TIMESTAMP* week_bound(const ISC_TIMESTAMP* ts, int k) {
    if (any_null(ts)) return nullptr;
    std::tm t = decode_timestamp(*ts);
    const int w = t.tm_wday + 1;
    midnight(t);
    if (!add_seconds_tm(t, (k - w) * 86400LL)) return nullptr;
    return gen_ib_date(&t);
}

// First or last day of the period of `months` months (1 or 3) that holds the
// timestamp, moved by `shift` periods. Months are counted in 64 bits so that the
// years just outside the engine's are refused, not wrapped.
ISC_TIMESTAMP* period_bound(const ISC_TIMESTAMP* ts, int months, int shift, bool last) {
    if (any_null(ts)) return nullptr;
    std::tm t = decode_timestamp(*ts);
    long long p = static_cast<long long>(t.tm_year) * 12 + t.tm_mon / months * months + shift * months;
    if (last) p += months - 1;
    const long long year = floor_div(p, 12) + 1900;
    const int mon = static_cast<int>(floor_mod(p, 12));
    if (!year_in_range(year)) return nullptr;
    midnight(t);
    t.tm_year = static_cast<int>(year - 1900);
    t.tm_mon = mon;
    t.tm_mday = last ? intern_daysofmonth(mon + 1, static_cast<long>(year)) : 1;
    return gen_ib_date(&t);
}

// 400 Gregorian years are exactly this many weeks, so 1 January falls on the
// same weekday 400 years later.
constexpr long long weeks_per_400_years = 20871;

// The first day of week `week` of `year` (ISO: its Monday; otherwise the Sunday of
// the Sunday weeks whose week 1 holds 1 January), moved by `extra` days. Any year
// is first brought into 1..400 by whole 400-year cycles, whose weeks go to the week
// number; the move is then one 64-bit count of seconds from that 1 January, so
// neither a large week number nor a large year can wrap.
ISC_TIMESTAMP* numbered_week(const ISC_LONG* week, const ISC_LONG* year, bool iso, int extra) {
    if (any_null(week, year)) return nullptr;
    const long long cycles = floor_div(static_cast<long long>(*year) - 1, 400);
    const long long wk = *week + cycles * weeks_per_400_years;
    std::tm t{};
    t.tm_year = static_cast<int>(*year - cycles * 400 - 1900);
    t.tm_mday = 1;
    t = decode_timestamp(encode_timestamp(t));
    const int j = t.tm_wday;  // 0 = Sunday
    long long days;
    if (iso) {
        // Week 1 holds the first Thursday: a year that begins on Friday or Saturday
        // starts its week 1 on the Monday after.
        days = j <= 4 ? 7 * wk - j - 6 : 7 * wk - j + 1;
    } else {
        days = 7 * wk - j - 7;
    }
    if (!add_seconds_tm(t, (days + extra) * 86400)) return nullptr;
    return gen_ib_date(&t);
}

using TS = const ISC_TIMESTAMP*;
using INT = const ISC_LONG*;

}  // namespace

// ---- Weeks -------------------------------------------------------------------
TAVRO_EXPORT ISC_TIMESTAMP* firstdayweek(TS ts) { return week_bound(ts, 1); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdayweek(TS ts) { return week_bound(ts, 7); }
TAVRO_EXPORT ISC_TIMESTAMP* firstdayweekiso(TS ts) { return week_bound(ts, 2); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdayweekiso(TS ts) { return week_bound(ts, 8); }
TAVRO_EXPORT ISC_TIMESTAMP* firstdaylastweek(TS ts) { return week_bound(ts, -6); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdaylastweek(TS ts) { return week_bound(ts, 0); }
TAVRO_EXPORT ISC_TIMESTAMP* firstdaylastweekiso(TS ts) { return week_bound(ts, -5); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdaylastweekiso(TS ts) { return week_bound(ts, 1); }
TAVRO_EXPORT ISC_TIMESTAMP* firstdaynextweek(TS ts) { return week_bound(ts, 8); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdaynextweek(TS ts) { return week_bound(ts, 14); }
TAVRO_EXPORT ISC_TIMESTAMP* firstdaynextweekiso(TS ts) { return week_bound(ts, 9); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdaynextweekiso(TS ts) { return week_bound(ts, 15); }

// ---- Months ------------------------------------------------------------------
TAVRO_EXPORT ISC_TIMESTAMP* firstdaymonth(TS ts) { return period_bound(ts, 1, 0, false); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdaymonth(TS ts) { return period_bound(ts, 1, 0, true); }
TAVRO_EXPORT ISC_TIMESTAMP* firstdaylastmonth(TS ts) { return period_bound(ts, 1, -1, false); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdaylastmonth(TS ts) { return period_bound(ts, 1, -1, true); }
TAVRO_EXPORT ISC_TIMESTAMP* firstdaynextmonth(TS ts) { return period_bound(ts, 1, 1, false); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdaynextmonth(TS ts) { return period_bound(ts, 1, 1, true); }

// ---- Quarters ----------------------------------------------------------------
TAVRO_EXPORT ISC_TIMESTAMP* firstdayquarter(TS ts) { return period_bound(ts, 3, 0, false); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdayquarter(TS ts) { return period_bound(ts, 3, 0, true); }
TAVRO_EXPORT ISC_TIMESTAMP* firstdaylastquarter(TS ts) { return period_bound(ts, 3, -1, false); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdaylastquarter(TS ts) { return period_bound(ts, 3, -1, true); }
TAVRO_EXPORT ISC_TIMESTAMP* firstdaynextquarter(TS ts) { return period_bound(ts, 3, 1, false); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdaynextquarter(TS ts) { return period_bound(ts, 3, 1, true); }

// ---- Numbered weeks (week, year) ---------------------------------------------
TAVRO_EXPORT ISC_TIMESTAMP* firstdaykw(INT week, INT year) { return numbered_week(week, year, true, 0); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdaykw(INT week, INT year) { return numbered_week(week, year, true, 6); }
TAVRO_EXPORT ISC_TIMESTAMP* firstdaywoy(INT week, INT year) { return numbered_week(week, year, false, 0); }
TAVRO_EXPORT ISC_TIMESTAMP* lastdaywoy(INT week, INT year) { return numbered_week(week, year, false, 6); }

#include "tavro_check.h"
#include "date_bounds.def"
