// Construction and conversion: DATE, TIME and TIMESTAMP values from numbers and
// text, timestamps as day numbers in doubles, the date or the time of a timestamp
// alone, comparisons, and periods written as text (d:hh:mm:ss).
#include "math_round.h"
#include "tavro_udf.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

using namespace tavro;

namespace {

bool date_fields_ok(long long month, long long day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }
bool time_fields_ok(long long hour, long long minute, long long second) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// A day past the month's end is left to the encoder, which carries it into the
// next month; December has 31 days, so only the year decides the range.
std::tm calendar(ISC_LONG year, ISC_LONG month, ISC_LONG day, ISC_LONG hour = 0, ISC_LONG minute = 0,
                 ISC_LONG second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

ISC_DATE* make_date(const ISC_LONG* year, const ISC_LONG* month, const ISC_LONG* day, bool must_exist) {
    if (any_null(year, month, day)) return nullptr;
    if (!date_fields_ok(*month, *day) || !year_in_range(*year)) return nullptr;
    std::tm t = calendar(*year, *month, *day);
    ISC_DATE d = 0;
    isc_encode_sql_date(&t, &d);
    if (must_exist) {
        std::tm back{};
        isc_decode_sql_date(&d, &back);
        if (back.tm_mon != *month - 1) return nullptr;
    }
    return value_result(d);
}

ISC_TIME* make_time(const ISC_LONG* hour, const ISC_LONG* minute, const ISC_LONG* second, bool check_hour) {
    if (any_null(hour, minute, second)) return nullptr;
    if (!time_fields_ok(*hour, *minute, *second)) return nullptr;
    std::tm t = calendar(1900, 1, 1, *hour, *minute, *second);
    ISC_TIME v = 0;
    isc_encode_sql_time(&t, &v);
    if (check_hour) {
        std::tm back{};
        isc_decode_sql_time(&v, &back);
        if (back.tm_hour != *hour) return nullptr;
    }
    return value_result(v);
}

ISC_TIMESTAMP* make_timestamp(const ISC_LONG* year, const ISC_LONG* month, const ISC_LONG* day, const ISC_LONG* hour,
                              const ISC_LONG* minute, const ISC_LONG* second) {
    if (any_null(year, month, day, hour, minute, second)) return nullptr;
    if (!date_fields_ok(*month, *day) || !time_fields_ok(*hour, *minute, *second) || !year_in_range(*year)) {
        return nullptr;
    }
    std::tm t = calendar(*year, *month, *day, *hour, *minute, *second);
    return gen_ib_date(&t);
}

// Rule DD: the day below the double (floor, so that a day number before 1858 keeps
// its time of day positive), and the fraction in engine time units, which is
// written back into the argument and rounded commercially; a fraction that rounds
// to a whole day is the next midnight. NaN, infinities and days outside the
// engine's years give false.
bool split_day_number(double* x, long long& date, long long& time) {
    const double v = *x;
    if (!std::isfinite(v)) return false;
    const double day = std::floor(v);
    if (day < first_engine_day || day > last_engine_day) return false;
    const double f = (v - day) * msec_in_day;
    *x = f;
    date = static_cast<long long>(day);
    time = static_cast<long long>(intern_zahlrunden(f, 0));
    if (time >= engine_day_units) {
        time -= engine_day_units;
        ++date;
    }
    return true;
}

// Reads a decimal integer as "%d" does: white space, a sign, digits.
enum class Read { none, ok, too_big };

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

Read read_int(const char*& p, long long& v) {
    const char* q = p;
    while (blank(*q)) ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (!digit(*q)) return Read::none;
    long long n = 0;
    for (; digit(*q); ++q) {
        n = n * 10 + (*q - '0');
        if (n > 2147483648LL) return Read::too_big;
    }
    v = negative ? -n : n;
    if (v > INT32_MAX) return Read::too_big;
    p = q;
    return Read::ok;
}

constexpr long long seconds_per_day = 86400;

// Rule ST. A text counts as morning when it is at most one character long or ends
// in "AM", as afternoon otherwise; the time is then taken modulo one day, as a
// clock reads it. A number that does not fit 32 bits gives false.
bool text_to_seconds(const char* text, long long& secs) {
    const char* end = text + std::strlen(text);
    long long h = 0, m = 0, s = 0;
    const char* p = text;
    if (read_int(p, h) == Read::too_big) return false;
    const char* colon = std::strchr(text, ':');
    if (colon && colon + 1 < end) {
        const char* q = colon + 1;
        const char* r = q;
        if (read_int(r, m) == Read::too_big) return false;
        // An empty minute field: its own ':' opens the seconds.
        const char* second_colon = *q == ':' ? q : std::strchr(q, ':');
        if (second_colon && second_colon + 1 < end) {
            r = second_colon + 1;
            if (read_int(r, s) == Read::too_big) return false;
        }
    }
    const std::size_t n = static_cast<std::size_t>(end - text);
    const bool morning = n <= 1 || (end[-2] == 'A' && end[-1] == 'M');
    long long hour;
    if (morning) {
        hour = h == 12 ? 0 : h % 24;
    } else {
        hour = h == 12 ? 12 : (h + 12) % 24;
    }
    secs = floor_mod(hour * 3600 + m * 60 + s, seconds_per_day);
    return true;
}

// Periods: an optional "-", then h:m:s or d:h:m:s, each field a non-negative
// decimal integer read as "%d" reads it (what follows the last field is not
// looked at). The value must stay within 2147483647 seconds either way.
constexpr long long max_period = INT32_MAX;

bool period_to_time(const char* text, long long& v) {
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    int fields = 1;
    for (const char* c = p; *c; ++c) fields += *c == ':';
    if (fields != 3 && fields != 4) return false;
    long long f[4] = {0, 0, 0, 0};
    long long* dest = fields == 4 ? f : f + 1;
    for (int i = 0; i < fields; ++i) {
        if (i > 0) {
            if (*p != ':') return false;
            ++p;
        }
        if (read_int(p, dest[i]) != Read::ok || dest[i] < 0) return false;
    }
    const long long total = f[0] * 86400 + f[1] * 3600 + f[2] * 60 + f[3];
    if (total > max_period) return false;
    v = negative ? -total : total;
    return true;
}

// At most "-24855:03:14:08": the 15 characters the result is declared with.
char* time_to_period(long long v) {
    if (v > max_period || v < -max_period - 1) return nullptr;
    const long long a = v < 0 ? -v : v;
    const char* sign = v < 0 ? "-" : "";
    const long long d = a / 86400, h = a % 86400 / 3600, m = a % 3600 / 60, s = a % 60;
    char buf[32];
    if (d != 0) {
        std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld:%02lld", sign, d, h, m, s);
    } else {
        std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld", sign, h, m, s);
    }
    return text_result(buf);
}

char* period_sum(const char* a, const char* b, int sign) {
    if (any_null(a, b)) return nullptr;
    long long x = 0, y = 0;
    if (!period_to_time(a, x) || !period_to_time(b, y)) return nullptr;
    const long long r = x + sign * y;
    if (r > max_period || r < -max_period) return nullptr;
    return time_to_period(r);
}

// Engine order: by day, then by time of day.
bool later(const ISC_TIMESTAMP& a, const ISC_TIMESTAMP& b) {
    if (a.timestamp_date != b.timestamp_date) return a.timestamp_date > b.timestamp_date;
    return a.timestamp_time > b.timestamp_time;
}

using TS = const ISC_TIMESTAMP*;
using INT = const ISC_LONG*;

}  // namespace

// ---- Constructors ------------------------------------------------------------
TAVRO_EXPORT ISC_DATE* encodedate(INT year, INT month, INT day) { return make_date(year, month, day, false); }
TAVRO_EXPORT ISC_DATE* encodedatenull(INT year, INT month, INT day) { return make_date(year, month, day, true); }

TAVRO_EXPORT ISC_TIMESTAMP* r_encodedate(INT day, INT month, INT year) {
    static const ISC_LONG zero = 0;
    return make_timestamp(year, month, day, &zero, &zero, &zero);
}

TAVRO_EXPORT ISC_TIME* encodetime(INT hour, INT minute, INT second) { return make_time(hour, minute, second, false); }
TAVRO_EXPORT ISC_TIME* encodetimenull(INT hour, INT minute, INT second) {
    return make_time(hour, minute, second, true);
}

TAVRO_EXPORT ISC_TIMESTAMP* encodetimestamp(INT year, INT month, INT day, INT hour, INT minute, INT second) {
    return make_timestamp(year, month, day, hour, minute, second);
}

TAVRO_EXPORT ISC_TIMESTAMP* r_encodedatetime(INT day, INT month, INT year, INT hour, INT minute, INT second) {
    return make_timestamp(year, month, day, hour, minute, second);
}

// ---- Day numbers as doubles --------------------------------------------------
TAVRO_EXPORT double* datetodouble(TS ts) {
    if (any_null(ts)) return nullptr;
    return value_result(ts->timestamp_date + ts->timestamp_time / msec_in_day);
}

TAVRO_EXPORT double* timetodouble(TS ts) {
    if (any_null(ts)) return nullptr;
    return value_result(ts->timestamp_time / msec_in_day);
}

TAVRO_EXPORT ISC_TIMESTAMP* doubletodate(double* x) {
    if (any_null(x)) return nullptr;
    long long date = 0, time = 0;
    if (!split_day_number(x, date, time) || date > last_engine_day) return nullptr;
    return value_result(ISC_TIMESTAMP{static_cast<ISC_DATE>(date), static_cast<ISC_TIME>(time)});
}

// The time of day of rule DD on day 0, 17 November 1858.
TAVRO_EXPORT ISC_TIMESTAMP* doubletotime(double* x) {
    if (any_null(x)) return nullptr;
    long long date = 0, time = 0;
    if (!split_day_number(x, date, time)) return nullptr;
    return value_result(ISC_TIMESTAMP{0, static_cast<ISC_TIME>(time)});
}

// ---- Date or time alone ------------------------------------------------------
TAVRO_EXPORT ISC_TIMESTAMP* stripdate(TS ts) {
    if (any_null(ts)) return nullptr;
    std::tm t = decode_timestamp(*ts);
    t.tm_year = 1899 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 31;
    return gen_ib_date(&t);
}

TAVRO_EXPORT ISC_TIMESTAMP* striptime(TS ts) {
    if (any_null(ts)) return nullptr;
    return value_result(ISC_TIMESTAMP{ts->timestamp_date, 0});
}

TAVRO_EXPORT ISC_TIME* strtotime(const char* text) {
    if (any_null(text)) return nullptr;
    long long secs = 0;
    if (!text_to_seconds(text, secs)) return nullptr;
    return value_result(static_cast<ISC_TIME>(secs * 10000));
}

// ---- Comparisons -------------------------------------------------------------
TAVRO_EXPORT ISC_TIMESTAMP* maxdate(TS a, TS b) {
    if (any_null(a, b)) return nullptr;
    return value_result(later(*a, *b) ? *a : *b);
}

TAVRO_EXPORT ISC_TIMESTAMP* mindate(TS a, TS b) {
    if (any_null(a, b)) return nullptr;
    return value_result(later(*b, *a) ? *a : *b);
}

TAVRO_EXPORT ISC_LONG* equaldate(TS a, TS b) {
    if (any_null(a, b)) return nullptr;
    return value_result<ISC_LONG>(a->timestamp_date == b->timestamp_date ? 1 : 0);
}

// Whole seconds only: the fractions are not compared.
TAVRO_EXPORT ISC_LONG* equaldatetime(TS a, TS b) {
    if (any_null(a, b)) return nullptr;
    const bool same = a->timestamp_date == b->timestamp_date && a->timestamp_time / 10000 == b->timestamp_time / 10000;
    return value_result<ISC_LONG>(same ? 1 : 0);
}

// ---- Periods -----------------------------------------------------------------
TAVRO_EXPORT char* addperiod(const char* a, const char* b) { return period_sum(a, b, 1); }
TAVRO_EXPORT char* subperiod(const char* a, const char* b) { return period_sum(a, b, -1); }

TAVRO_EXPORT ISC_LONG* period2seconds(const char* text) {
    if (any_null(text)) return nullptr;
    long long v = 0;
    if (!period_to_time(text, v)) return nullptr;
    return value_result(static_cast<ISC_LONG>(v));
}

TAVRO_EXPORT char* seconds2period(INT seconds) {
    if (any_null(seconds)) return nullptr;
    return time_to_period(*seconds);
}

#include "tavro_check.h"
#include "date_make.def"
