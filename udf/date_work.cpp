// Working days and industrial minutes: weekdays counted between two timestamps,
// ages in working days, and the time between two timestamps in hundredths of an
// hour, optionally from a daily start time and up to a daily end time.
#include "math_round.h"
#include "tavro_udf.h"

#include <cmath>
#include <cstdint>

using namespace tavro;

namespace {

// One timestamp as these rules read it; whole seconds only.
struct Point {
    long long day;   // day count
    long long secs;  // time of day in seconds
    int wday;        // 1 = Monday ... 7 = Sunday
};

Point point(const ISC_TIMESTAMP& ts) {
    std::tm t = decode_timestamp(ts);
    return Point{intern_dtime(ts), t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec, t.tm_wday == 0 ? 7 : t.tm_wday};
}

// Earlier by date, then by time of day; the engine words order both at once.
bool later(const ISC_TIMESTAMP& a, const ISC_TIMESTAMP& b) {
    if (a.timestamp_date != b.timestamp_date) return a.timestamp_date > b.timestamp_date;
    return a.timestamp_time > b.timestamp_time;
}

// How many dates from the earlier date to the later, both included, fall on
// weekday d (1 = Monday ... 7 = Sunday): the whole weeks, and then the days left
// over from the earlier date's weekday on, which may wrap over Sunday.
long long intern_countweekdays(const Point& a, const Point& b, long long d) {
    if (d < 1 || d > 7) return 0;
    const Point& e = b.day < a.day ? b : a;
    const Point& l = b.day < a.day ? a : b;
    const long long n = l.day - e.day;
    long long count = n / 7;
    if (n % 7 == 0) {
        count += d == e.wday;
    } else if (e.wday <= l.wday) {
        count += e.wday <= d && d <= l.wday;
    } else {
        count += d >= e.wday || d <= l.wday;
    }
    return count;
}

// The day difference less, for every digit of the set, the dates on that weekday
// counted with both ends; a running value at or below zero takes the count up.
long long working_days(const Point& from, const Point& to, ISC_LONG set) {
    long long v = to.day - from.day;
    for (long long s = set; s > 0; s /= 10) {
        const long long c = intern_countweekdays(from, to, s % 10);
        v = v > 0 ? v - c : v + c;
    }
    return v;
}

ISC_LONG* integer_result(long long v) {
    if (v < INT32_MIN || v > INT32_MAX) return nullptr;
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(v));
}

// Whole minutes, rounded commercially, turned into hundredths of an hour and
// rounded again. More than an INTEGER holds (about 2450 years) gives NULL.
ISC_LONG* industrial_minutes(long long seconds) {
    const double minutes = static_cast<double>(seconds) / 60;
    const double whole = intern_zahlrunden(std::fabs(minutes), 0);
    return integer_result(static_cast<long long>(intern_zahlrunden(whole / 0.6, 0)));
}

long long seconds_between(const Point& a, const Point& b) { return (b.day - a.day) * 86400 + (b.secs - a.secs); }

// The daily limits: the earlier timestamp is moved up to the start limit and the
// later one back to the end limit (hour and minute only, seconds kept), both are
// written back into the arguments, and the minutes between the moved ends are
// counted as indminutesbetween counts them, in either order: when the moved start
// passes the moved end, the distance between the two is counted all the same.
ISC_LONG* limited_minutes(ISC_TIMESTAMP* a, ISC_TIMESTAMP* b, int start, ISC_LONG startflag, int end,
                          ISC_LONG endflag) {
    const bool swap = later(*a, *b);
    ISC_TIMESTAMP* e = swap ? b : a;
    ISC_TIMESTAMP* l = swap ? a : b;
    std::tm te = decode_timestamp(*e);
    std::tm tl = decode_timestamp(*l);
    if (startflag == 1 && te.tm_hour * 60 + te.tm_min < start) {
        te.tm_hour = start / 60;
        te.tm_min = start % 60;
    }
    if (endflag == 1 && tl.tm_hour * 60 + tl.tm_min > end) {
        tl.tm_hour = end / 60;
        tl.tm_min = end % 60;
    }
    *e = encode_timestamp(te);
    *l = encode_timestamp(tl);
    return industrial_minutes(seconds_between(point(*e), point(*l)));
}

int minutes_of_day(const std::tm& t) { return t.tm_hour * 60 + t.tm_min; }

using TS = const ISC_TIMESTAMP*;
using INT = const ISC_LONG*;

}  // namespace

TAVRO_EXPORT ISC_LONG* countweekdays(TS a, TS b, INT weekday) {
    if (any_null(a, b, weekday)) return nullptr;
    return integer_result(intern_countweekdays(point(*a), point(*b), *weekday));
}

TAVRO_EXPORT ISC_LONG* ageinworkingdays(TS from, TS to, INT weekdays) {
    if (any_null(from, to, weekdays)) return nullptr;
    return integer_result(working_days(point(*from), point(*to), *weekdays));
}

TAVRO_EXPORT ISC_LONG* ageinworkingdaysthreshold(TS from, TS to, INT min, INT minflag, INT max, INT maxflag,
                                                 INT weekdays) {
    if (any_null(from, to, min, minflag, max, maxflag, weekdays)) return nullptr;
    const long long v = working_days(point(*from), point(*to), *weekdays);
    return integer_result(threshold_clamp(v, *min, *minflag, *max, *maxflag));
}

TAVRO_EXPORT ISC_LONG* workingdaysbetween(TS a, TS b, INT weekdays) {
    if (any_null(a, b, weekdays)) return nullptr;
    const long long v = working_days(point(*a), point(*b), *weekdays);
    return integer_result(v < 0 ? -v : v);
}

TAVRO_EXPORT ISC_LONG* indminutesbetween(TS a, TS b) {
    if (any_null(a, b)) return nullptr;
    return industrial_minutes(seconds_between(point(*a), point(*b)));
}

// A NULL limit counts as 00:00.
TAVRO_EXPORT ISC_LONG* indminutesbetweenthr(ISC_TIMESTAMP* a, ISC_TIMESTAMP* b, const ISC_TIME* start, INT startflag,
                                            const ISC_TIME* end, INT endflag) {
    if (any_null(a, b, startflag, endflag)) return nullptr;
    if ((start && !time_in_range(*start)) || (end && !time_in_range(*end))) return nullptr;
    std::tm ts{}, te{};
    if (start) isc_decode_sql_time(start, &ts);
    if (end) isc_decode_sql_time(end, &te);
    return limited_minutes(a, b, minutes_of_day(ts), *startflag, minutes_of_day(te), *endflag);
}

TAVRO_EXPORT ISC_LONG* indminutesbetweenthrib(ISC_TIMESTAMP* a, ISC_TIMESTAMP* b, TS start, INT startflag, TS end,
                                              INT endflag) {
    if (any_null(a, b, startflag, endflag)) return nullptr;
    if ((start && !timestamp_in_range(*start)) || (end && !timestamp_in_range(*end))) return nullptr;
    const int s = start ? minutes_of_day(decode_timestamp(*start)) : 0;
    const int e = end ? minutes_of_day(decode_timestamp(*end)) : 0;
    return limited_minutes(a, b, s, *startflag, e, *endflag);
}

#include "tavro_check.h"
#include "date_work.def"
