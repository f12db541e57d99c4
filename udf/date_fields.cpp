// Calendar fields of a timestamp, leap years and month lengths, and three ways of
// numbering weeks: Sunday weeks from 1 January, Sunday weeks whose week 1 has at
// least four days of the new year, and ISO 8601 weeks.
#include "tavro_udf.h"

#include <cstdio>

using namespace tavro;

namespace {

template <class F>
ISC_LONG* field(const ISC_TIMESTAMP* ts, F f) {
    if (any_null(ts)) return nullptr;
    return value_result<ISC_LONG>(f(decode_timestamp(*ts)));
}

int days_in_year(long year) { return is_leap_year(year) ? 366 : 365; }

// Weekday (0 = Sunday) of 1 January of the date's year.
int jan1_weekday(const std::tm& t) { return (t.tm_wday - t.tm_yday % 7 + 7) % 7; }

// Monday = 0 ... Sunday = 6.
int monday_index(int sunday_based) { return (sunday_based + 6) % 7; }

struct Week {
    long year;
    int week;
};

// Sunday weeks; week 1 is the first with at least four days in the new year, so
// the days around the turn of the year may belong to the neighbouring year.
Week i_week_of_year(const std::tm& t) {
    const long y = full_year(t);
    const int j = jan1_weekday(t);
    const int d = t.tm_yday - t.tm_wday;  // day of the year of the week's Sunday
    if (d < 0) {
        if (j <= 3) return {y, 1};
        return {y - 1, (j == 4 || (j == 5 && is_leap_year(y - 1))) ? 53 : 52};
    }
    int w = j > 3 ? d / 7 + 1 : (d + j + 7) / 7;
    if (w > 52 && !(j == 3 || (j == 2 && is_leap_year(y)))) return {y + 1, 1};
    return {y, w};
}

// ISO 8601 week number: Monday weeks, week 1 holds the year's first Thursday.
// The weekdays of the neighbouring years' 1 January follow from this year's by
// the years' lengths, so no date outside the engine's range is ever encoded.
int intern_kalenderwoche(const std::tm& t) {
    const long y = full_year(t);
    const int jan1 = jan1_weekday(t);
    const int b = monday_index(jan1);
    const int p = monday_index((jan1 - days_in_year(y - 1) % 7 + 7) % 7);
    const int f = monday_index((jan1 + days_in_year(y)) % 7);
    const int s = b <= 3 ? t.tm_yday + b : t.tm_yday + b - 7;
    if (s < 0) return (b == 4 || p == 3) ? 53 : 52;
    int w = s / 7 + 1;
    if (s > 360 && w > 52) return (b == 3 || f == 4) ? 53 : 1;
    return w;
}

// Year and week as text; both fit six characters for every year the engine holds.
char* week_text(const char* format, long year, int week) {
    char* r = result_block<char>();
    if (r) std::snprintf(r, result_block_size, format, year, week);
    return r;
}

}  // namespace

TAVRO_EXPORT ISC_LONG* dayofmonth(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return t.tm_mday; });
}

TAVRO_EXPORT ISC_LONG* dayofweek(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return t.tm_wday + 1; });
}

TAVRO_EXPORT ISC_LONG* r_weekday(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return t.tm_wday; });
}

TAVRO_EXPORT ISC_LONG* r_dow(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return t.tm_wday == 0 ? 7 : t.tm_wday; });
}

TAVRO_EXPORT ISC_LONG* dayofyear(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return t.tm_yday + 1; });
}

TAVRO_EXPORT ISC_LONG* r_yearday(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return t.tm_yday; });
}

TAVRO_EXPORT ISC_LONG* month(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return t.tm_mon + 1; });
}

TAVRO_EXPORT ISC_LONG* quarter(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return t.tm_mon / 3 + 1; });
}

TAVRO_EXPORT ISC_LONG* year(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return static_cast<ISC_LONG>(full_year(t)); });
}

TAVRO_EXPORT ISC_LONG* hour(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return t.tm_hour; });
}

TAVRO_EXPORT ISC_LONG* minute(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return t.tm_min; });
}

TAVRO_EXPORT ISC_LONG* second(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return t.tm_sec; });
}

// Ten-thousandths of the second, read from the engine value: broken-down time
// holds whole seconds only.
TAVRO_EXPORT ISC_LONG* millisecond(const ISC_TIMESTAMP* ts) {
    if (any_null(ts)) return nullptr;
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(ts->timestamp_time % 10000));
}

TAVRO_EXPORT ISC_LONG* isleapyear(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return is_leap_year(full_year(t)) ? 1 : 0; });
}

TAVRO_EXPORT ISC_LONG* r_isleapyear(const ISC_LONG* year) {
    if (any_null(year)) return nullptr;
    return value_result<ISC_LONG>(is_leap_year(*year) ? 1 : 0);
}

// Any month number but 2, 4, 6, 9 and 11 counts 31 days, numbers outside 1-12 too.
TAVRO_EXPORT ISC_LONG* daysofmonth(const ISC_LONG* month, const ISC_LONG* year) {
    if (any_null(month, year)) return nullptr;
    return value_result<ISC_LONG>(intern_daysofmonth(*month, *year));
}

TAVRO_EXPORT ISC_LONG* lastday(const ISC_LONG* year, const ISC_LONG* month) { return daysofmonth(month, year); }

TAVRO_EXPORT ISC_LONG* week(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) {
        int sundays = (t.tm_yday - t.tm_wday + 7) / 7;
        return jan1_weekday(t) != 0 ? sundays + 1 : sundays;
    });
}

TAVRO_EXPORT ISC_LONG* weekofyear(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return i_week_of_year(t).week; });
}

TAVRO_EXPORT ISC_LONG* yearofyear(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return static_cast<ISC_LONG>(i_week_of_year(t).year); });
}

TAVRO_EXPORT char* woy(const ISC_TIMESTAMP* ts) {
    if (any_null(ts)) return nullptr;
    Week w = i_week_of_year(decode_timestamp(*ts));
    return week_text("%ld%02d", w.year, w.week);
}

TAVRO_EXPORT ISC_LONG* kalenderwoche(const ISC_TIMESTAMP* ts) {
    return field(ts, [](const std::tm& t) { return intern_kalenderwoche(t); });
}

TAVRO_EXPORT char* woyiso(const ISC_TIMESTAMP* ts) {
    if (any_null(ts)) return nullptr;
    std::tm t = decode_timestamp(*ts);
    int w = intern_kalenderwoche(t);
    long y = full_year(t);
    if (w > 51 && t.tm_mon == 0) --y;
    if (w == 1 && t.tm_mon == 11) ++y;
    return week_text("%04ld%02d", y, w);
}

#include "tavro_check.h"
#include "date_fields.def"
