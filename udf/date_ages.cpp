// Ages and differences: whole units passed from a first moment to a second, in
// plain, null, threshold and thresholdnull forms, absolute distances, fractional
// differences and the plain day count.
#include "tavro_udf.h"

#include <cstdint>

using namespace tavro;

namespace {

// One moment as the rules read it; whole seconds only.
struct Moment {
    long long year;
    int mon;
    int mday;
    long long secs;  // time of day
    long long day;   // day count
    int wday;        // 0 = Sunday
};

Moment moment(const ISC_TIMESTAMP& ts) {
    std::tm t = decode_timestamp(ts);
    return Moment{full_year(t), t.tm_mon, t.tm_mday, t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec,
                  intern_dtime(ts),   t.tm_wday};
}

// Anniversary points: (month, day, time of day) within the year, (day, time of
// day) within the month, compared lexicographically.
bool year_point_less(const Moment& a, const Moment& b) {
    if (a.mon != b.mon) return a.mon < b.mon;
    if (a.mday != b.mday) return a.mday < b.mday;
    return a.secs < b.secs;
}

bool month_point_less(const Moment& a, const Moment& b) {
    if (a.mday != b.mday) return a.mday < b.mday;
    return a.secs < b.secs;
}

bool earlier(const Moment& a, const Moment& b) { return a.day != b.day ? a.day < b.day : a.secs < b.secs; }

// The rules count in 64 bits; only the result has to fit an INTEGER.
using Rule = long long (*)(const Moment& from, const Moment& to);

// Completed years. A negative age counts toward zero across years, but a `to`
// earlier in the same year gives -1, so the null forms reject it.
long long years_rule(const Moment& f, const Moment& t) {
    long long d = t.year - f.year;
    if (d >= 0) return year_point_less(t, f) ? d - 1 : d;
    return year_point_less(f, t) ? d + 1 : d;
}

long long months_rule(const Moment& f, const Moment& t) {
    long long m = (t.year - f.year) * 12 + t.mon - f.mon;
    if (m >= 0) return month_point_less(t, f) ? m - 1 : m;
    return month_point_less(f, t) ? m + 1 : m;
}

// Sundays passed from the week of `from` to the week of `to`; both terms are
// Sundays, so the division is exact.
long long weeks_rule(const Moment& f, const Moment& t) { return ((t.day - t.wday) - (f.day - f.wday)) / 7; }

// Whole seven-day spans, toward zero.
long long weeks_iso_rule(const Moment& f, const Moment& t) { return (t.day - f.day) / 7; }

long long days_rule(const Moment& f, const Moment& t) { return t.day - f.day; }

long long seconds_rule(const Moment& f, const Moment& t) { return (t.day - f.day) * 86400 + (t.secs - f.secs); }

// Integer division cuts toward zero, as the fractional difference cut to an
// integer does, and stays exact where a double would have to be trusted.
long long hours_rule(const Moment& f, const Moment& t) { return seconds_rule(f, t) / 3600; }
long long minutes_rule(const Moment& f, const Moment& t) { return seconds_rule(f, t) / 60; }

// An age that no INTEGER can hold (seconds beyond about 68 years, minutes beyond
// about 4083) has no value to return: NULL rather than a wrapped number.
ISC_LONG* integer_result(long long v) {
    if (v < INT32_MIN || v > INT32_MAX) return nullptr;
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(v));
}

ISC_LONG* age(Rule rule, const ISC_TIMESTAMP* from, const ISC_TIMESTAMP* to, bool null_if_negative) {
    if (any_null(from, to)) return nullptr;
    long long v = rule(moment(*from), moment(*to));
    if (null_if_negative && v < 0) return nullptr;
    return integer_result(v);
}

// The limits are applied to the exact age, so a switched-on limit is returned even
// when the age itself would not fit an INTEGER.
ISC_LONG* age_threshold(Rule rule, const ISC_TIMESTAMP* from, const ISC_TIMESTAMP* to, const ISC_LONG* min,
                        const ISC_LONG* minflag, const ISC_LONG* max, const ISC_LONG* maxflag, bool null_if_negative) {
    if (any_null(from, to, min, minflag, max, maxflag)) return nullptr;
    long long v = threshold_clamp(rule(moment(*from), moment(*to)), *min, *minflag, *max, *maxflag);
    if (null_if_negative && v < 0) return nullptr;
    return integer_result(v);
}

// Measured from the earlier moment to the later one, so that the distance does not
// depend on the order of the arguments (an age taken backwards within one year or
// month would count -1).
ISC_LONG* between(Rule rule, const ISC_TIMESTAMP* a, const ISC_TIMESTAMP* b) {
    if (any_null(a, b)) return nullptr;
    Moment x = moment(*a), y = moment(*b);
    return integer_result(earlier(y, x) ? rule(y, x) : rule(x, y));
}

using TS = const ISC_TIMESTAMP*;
using INT = const ISC_LONG*;

}  // namespace

// ---- Years -------------------------------------------------------------------
TAVRO_EXPORT ISC_LONG* ageinyears(TS f, TS t) { return age(years_rule, f, t, false); }
TAVRO_EXPORT ISC_LONG* ageinyearsnull(TS f, TS t) { return age(years_rule, f, t, true); }
TAVRO_EXPORT ISC_LONG* ageinyearsthreshold(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(years_rule, f, t, mn, mnf, mx, mxf, false);
}
TAVRO_EXPORT ISC_LONG* ageinyearsthresholdnull(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(years_rule, f, t, mn, mnf, mx, mxf, true);
}

// ---- Months ------------------------------------------------------------------
TAVRO_EXPORT ISC_LONG* ageinmonths(TS f, TS t) { return age(months_rule, f, t, false); }
TAVRO_EXPORT ISC_LONG* ageinmonthsnull(TS f, TS t) { return age(months_rule, f, t, true); }
TAVRO_EXPORT ISC_LONG* ageinmonthsthreshold(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(months_rule, f, t, mn, mnf, mx, mxf, false);
}
TAVRO_EXPORT ISC_LONG* ageinmonthsthresholdnull(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(months_rule, f, t, mn, mnf, mx, mxf, true);
}

// ---- Weeks: Sundays passed ---------------------------------------------------
TAVRO_EXPORT ISC_LONG* ageinweeks(TS f, TS t) { return age(weeks_rule, f, t, false); }
TAVRO_EXPORT ISC_LONG* ageinweeksnull(TS f, TS t) { return age(weeks_rule, f, t, true); }
TAVRO_EXPORT ISC_LONG* ageinweeksthreshold(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(weeks_rule, f, t, mn, mnf, mx, mxf, false);
}
TAVRO_EXPORT ISC_LONG* ageinweeksthresholdnull(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(weeks_rule, f, t, mn, mnf, mx, mxf, true);
}

// ---- Weeks: seven-day spans --------------------------------------------------
TAVRO_EXPORT ISC_LONG* ageinweeksiso(TS f, TS t) { return age(weeks_iso_rule, f, t, false); }
TAVRO_EXPORT ISC_LONG* ageinweeksnulliso(TS f, TS t) { return age(weeks_iso_rule, f, t, true); }
TAVRO_EXPORT ISC_LONG* ageinweeksthresholdiso(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(weeks_iso_rule, f, t, mn, mnf, mx, mxf, false);
}
TAVRO_EXPORT ISC_LONG* ageinweeksthresholdnulliso(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(weeks_iso_rule, f, t, mn, mnf, mx, mxf, true);
}

// ---- Days --------------------------------------------------------------------
TAVRO_EXPORT ISC_LONG* ageindays(TS f, TS t) { return age(days_rule, f, t, false); }
TAVRO_EXPORT ISC_LONG* ageindaysnull(TS f, TS t) { return age(days_rule, f, t, true); }
TAVRO_EXPORT ISC_LONG* ageindaysthreshold(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(days_rule, f, t, mn, mnf, mx, mxf, false);
}
TAVRO_EXPORT ISC_LONG* ageindaysthresholdnull(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(days_rule, f, t, mn, mnf, mx, mxf, true);
}

// ---- Hours -------------------------------------------------------------------
TAVRO_EXPORT ISC_LONG* ageinhours(TS f, TS t) { return age(hours_rule, f, t, false); }
TAVRO_EXPORT ISC_LONG* ageinhoursnull(TS f, TS t) { return age(hours_rule, f, t, true); }
TAVRO_EXPORT ISC_LONG* ageinhoursthreshold(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(hours_rule, f, t, mn, mnf, mx, mxf, false);
}
TAVRO_EXPORT ISC_LONG* ageinhoursthresholdnull(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(hours_rule, f, t, mn, mnf, mx, mxf, true);
}

// ---- Minutes -----------------------------------------------------------------
TAVRO_EXPORT ISC_LONG* ageinminutes(TS f, TS t) { return age(minutes_rule, f, t, false); }
TAVRO_EXPORT ISC_LONG* ageinminutesnull(TS f, TS t) { return age(minutes_rule, f, t, true); }
TAVRO_EXPORT ISC_LONG* ageinminutesthreshold(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(minutes_rule, f, t, mn, mnf, mx, mxf, false);
}
TAVRO_EXPORT ISC_LONG* ageinminutesthresholdnull(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(minutes_rule, f, t, mn, mnf, mx, mxf, true);
}

// ---- Seconds -----------------------------------------------------------------
TAVRO_EXPORT ISC_LONG* ageinseconds(TS f, TS t) { return age(seconds_rule, f, t, false); }
TAVRO_EXPORT ISC_LONG* ageinsecondsnull(TS f, TS t) { return age(seconds_rule, f, t, true); }
TAVRO_EXPORT ISC_LONG* ageinsecondsthreshold(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(seconds_rule, f, t, mn, mnf, mx, mxf, false);
}
TAVRO_EXPORT ISC_LONG* ageinsecondsthresholdnull(TS f, TS t, INT mn, INT mnf, INT mx, INT mxf) {
    return age_threshold(seconds_rule, f, t, mn, mnf, mx, mxf, true);
}

// ---- Distances ---------------------------------------------------------------
TAVRO_EXPORT ISC_LONG* yearsbetween(TS a, TS b) { return between(years_rule, a, b); }
TAVRO_EXPORT ISC_LONG* monthsbetween(TS a, TS b) { return between(months_rule, a, b); }
TAVRO_EXPORT ISC_LONG* weeksbetween(TS a, TS b) { return between(weeks_rule, a, b); }
TAVRO_EXPORT ISC_LONG* weeksbetweeniso(TS a, TS b) { return between(weeks_iso_rule, a, b); }
TAVRO_EXPORT ISC_LONG* daysbetween(TS a, TS b) { return between(days_rule, a, b); }
TAVRO_EXPORT ISC_LONG* hoursbetween(TS a, TS b) { return between(hours_rule, a, b); }
TAVRO_EXPORT ISC_LONG* minutesbetween(TS a, TS b) { return between(minutes_rule, a, b); }
TAVRO_EXPORT ISC_LONG* secondsbetween(TS a, TS b) { return between(seconds_rule, a, b); }

// a - b in hours ("h"), minutes ("m"), seconds ("s") or days ("t", Tage). Any
// other unit, upper case and texts of another length included, gives 0.0.
TAVRO_EXPORT double* zeitdifferenz(TS a, TS b, const char* unit) {
    if (any_null(a, b, unit)) return nullptr;
    Moment x = moment(*a), y = moment(*b);
    double days = static_cast<double>(x.day - y.day);
    double secs = static_cast<double>(x.secs - y.secs);
    double v = 0.0;
    if (unit[0] != '\0' && unit[1] == '\0') {
        switch (unit[0]) {
            case 'h': v = secs / 3600 + days * 24; break;
            case 'm': v = days * 1440 + secs / 60; break;
            case 's': v = days * 86400 + secs; break;
            case 't': v = secs / 86400 + days; break;
            default: break;
        }
    }
    return value_result(v);
}

TAVRO_EXPORT ISC_LONG* dtime(TS ts) {
    if (any_null(ts)) return nullptr;
    return integer_result(intern_dtime(*ts));
}

#include "tavro_check.h"
#include "date_ages.def"
