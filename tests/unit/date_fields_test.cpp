// Calendar fields, leap years, month lengths and the three week numberings,
// checked against std::chrono's civil calendar.
#include "standin.h"
#include "tavro_udf.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <string>

using namespace standin;

extern "C" {
ISC_LONG* dayofmonth(const ISC_TIMESTAMP*);
ISC_LONG* dayofweek(const ISC_TIMESTAMP*);
ISC_LONG* r_weekday(const ISC_TIMESTAMP*);
ISC_LONG* r_dow(const ISC_TIMESTAMP*);
ISC_LONG* dayofyear(const ISC_TIMESTAMP*);
ISC_LONG* r_yearday(const ISC_TIMESTAMP*);
ISC_LONG* month(const ISC_TIMESTAMP*);
ISC_LONG* quarter(const ISC_TIMESTAMP*);
ISC_LONG* year(const ISC_TIMESTAMP*);
ISC_LONG* hour(const ISC_TIMESTAMP*);
ISC_LONG* minute(const ISC_TIMESTAMP*);
ISC_LONG* second(const ISC_TIMESTAMP*);
// Counts ten-thousandths of a second, 0 to 9999, not thousandths: a fraction of .1234 reads as
// 1234.
ISC_LONG* millisecond(const ISC_TIMESTAMP*);
ISC_LONG* isleapyear(const ISC_TIMESTAMP*);
ISC_LONG* r_isleapyear(const ISC_LONG*);
// Month first, then year. lastday takes the same two numbers the other way round, and as both are
// ISC_LONG pointers the compiler cannot catch a swap.
ISC_LONG* daysofmonth(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* lastday(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* week(const ISC_TIMESTAMP*);
ISC_LONG* weekofyear(const ISC_TIMESTAMP*);
ISC_LONG* yearofyear(const ISC_TIMESTAMP*);
char* woy(const ISC_TIMESTAMP*);
ISC_LONG* kalenderwoche(const ISC_TIMESTAMP*);
char* woyiso(const ISC_TIMESTAMP*);
}

namespace {

namespace cr = std::chrono;

using Field = ISC_LONG* (*)(const ISC_TIMESTAMP*);
using Text = char* (*)(const ISC_TIMESTAMP*);

// Drives the NULL test. A new function of type Field has to be added here to be covered by it;
// those that return text or take plain numbers have other types and are listed by hand in that
// test.
const Field all_fields[] = {dayofmonth, dayofweek, r_weekday, r_dow,   dayofyear,  r_yearday,  month,
                            quarter,    year,      hour,      minute,  second,     millisecond, isleapyear,
                            week,       weekofyear, yearofyear, kalenderwoche};

// -1 stands for NULL, which no field of a valid timestamp can be.
long get(Field f, const ISC_TIMESTAMP& t) {
    auto r = take(f(&t));
    return r ? *r : -1;
}

// The characters are copied into the std::string while r still holds the block. The word NULL
// cannot be mistaken for a week text, which is digits.
std::string text(Text f, const ISC_TIMESTAMP& t) {
    auto r = take(f(&t));
    return r ? std::string(r.get()) : "NULL";
}

// Passes a and b in the order given, so the caller must follow the parameter order of f: month,
// year for daysofmonth, but year, month for lastday.
long call2(ISC_LONG* (*f)(const ISC_LONG*, const ISC_LONG*), ISC_LONG a, ISC_LONG b) {
    auto r = take(f(&a, &b));
    return r ? *r : -1;
}

// A NULL comes back as -1, which matches neither 0 nor 1 and so fails any comparison with an
// expected answer.
long leap(ISC_LONG y) {
    auto r = take(r_isleapyear(&y));
    return r ? *r : -1;
}

// The reference week numberings, written from their definitions rather than from
// the library's steps: a week belongs to the year that holds its fourth day, and
// is counted from the first such week.
struct RefWeek {
    // The year the week belongs to, which near 1 January can differ from the calendar year of the
    // day.
    int year;
    int week;
};

// Finds the fourth day of the week that holds the day, then takes year and week number from it.
// Thursday 2009-01-01 with weeks from Monday: offset 3, the fourth day is 1 January itself, so
// 2009 week 1. With weeks from Sunday: offset 4, the fourth day is 2008-12-31, 365 days after 1
// January 2008, and 365 / 7 + 1 gives 2008 week 53.
RefWeek ref_week(cr::sys_days day, cr::weekday first_day) {
    // Subtracting two chrono weekdays counts forward around the week, so Sunday minus Monday is 6
    // and not -1.
    const auto offset = (cr::weekday{day} - first_day).count();  // 0-6 days since the week began
    const cr::sys_days fourth = day - cr::days{offset} + cr::days{3};
    const cr::year y = cr::year_month_day{fourth}.year();
    const cr::sys_days jan1 = cr::sys_days{y / cr::January / 1};
    // The fourth day of week 1 lies 0 to 6 days after 1 January, hence the division by 7 plus one.
    return {static_cast<int>(y), static_cast<int>((fourth - jan1).count() / 7 + 1)};
}

// The format must consume two ints, year then week. Year 999, week 22 gives 99922 with %d%02d, as
// woy writes it, and 099922 with %04d%02d, as woyiso does.
std::string week_text(const char* format, RefWeek w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, w.year, w.week);
    return buf;
}

// A chrono month or day converts explicitly to unsigned, not directly to int, hence the double
// casts. Without time arguments the result is midnight.
ISC_TIMESTAMP to_ts(cr::year_month_day d, int h = 0, int mi = 0, int s = 0) {
    return ts(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
              static_cast<int>(static_cast<unsigned>(d.day())), h, mi, s);
}

}  // namespace

// Every day of 1901-2099, every field, against the civil calendar and the
// reference week rules.
TEST(DateFields, EveryDayOf1901To2099) {
    const cr::sys_days first = cr::sys_days{cr::year{1901} / cr::January / 1};
    const cr::sys_days last = cr::sys_days{cr::year{2099} / cr::December / 31};
    // Caps the output: the loops stop once 20 failures are counted, so a broken rule does not
    // print a message for each of some 72,000 days.
    int failures = 0;
    for (cr::sys_days day = first; day <= last && failures < 20; day += cr::days{1}) {
        const cr::year_month_day d{day};
        // A time other than midnight shows that the date fields do not depend on the time of day.
        const ISC_TIMESTAMP t = to_ts(d, 13, 45, 7);
        const cr::weekday wd{day};
        const int y = static_cast<int>(d.year());
        const unsigned mon = static_cast<unsigned>(d.month());
        // Counts from 0 on 1 January, as r_yearday does; dayofyear is one higher.
        const int yday = static_cast<int>((day - cr::sys_days{d.year() / cr::January / 1}).count());
        const RefWeek iso = ref_week(day, cr::Monday);
        const RefWeek sun = ref_week(day, cr::Sunday);
        // Rule S: the days before the first Sunday are week 1, each Sunday starts the next.
        const unsigned jan1_wd = cr::weekday{cr::sys_days{d.year() / cr::January / 1}}.c_encoding();
        // jan1_wd is 0 for Sunday, so the sum counts days from the Sunday on or before 1 January.
        // For 2010-01-03, with 1 January a Friday: (2 + 5) / 7 + 1 = 2. For 2000-12-31, with 1
        // January a Saturday: (365 + 6) / 7 + 1 = 54.
        const int s_week = (yday + static_cast<int>(jan1_wd)) / 7 + 1;

        const std::string where = std::to_string(y) + "-" + std::to_string(mon) + "-" +
                                  std::to_string(static_cast<unsigned>(d.day()));
        // Pairs of actual and expected value. A failure names its field by row number counted from
        // 0, so #0 is dayofmonth and #10 is week; inserting a row shifts the numbers after it.
        const long expected[][2] = {
            {get(dayofmonth, t), static_cast<long>(static_cast<unsigned>(d.day()))},
            {get(dayofweek, t), static_cast<long>(wd.c_encoding()) + 1},
            {get(r_weekday, t), static_cast<long>(wd.c_encoding())},
            {get(r_dow, t), static_cast<long>(wd.iso_encoding())},
            {get(dayofyear, t), yday + 1L},
            {get(r_yearday, t), yday},
            {get(month, t), static_cast<long>(mon)},
            {get(quarter, t), static_cast<long>(mon - 1) / 3 + 1},
            {get(year, t), y},
            {get(isleapyear, t), d.year().is_leap() ? 1L : 0L},
            {get(week, t), s_week},
            {get(weekofyear, t), sun.week},
            {get(yearofyear, t), sun.year},
            {get(kalenderwoche, t), iso.week},
        };
        for (const auto& e : expected) {
            if (e[0] != e[1]) {
                ++failures;
                // The address of e minus the start of the array is the row number.
                ADD_FAILURE() << where << ": field #" << (&e - expected) << " got " << e[0] << ", want " << e[1];
            }
        }
        const std::string want_woy = week_text("%d%02d", sun), want_iso = week_text("%04d%02d", iso);
        if (text(woy, t) != want_woy || text(woyiso, t) != want_iso) {
            ++failures;
            ADD_FAILURE() << where << ": woy " << text(woy, t) << " (want " << want_woy << "), woyiso "
                          << text(woyiso, t) << " (want " << want_iso << ")";
        }
    }
    EXPECT_EQ(failures, 0);
}

// The week rules over the engine's whole range of years, on the days around each
// turn of the year where they differ from the plain calendar.
TEST(DateFields, WeeksAtEveryTurnOfTheYear) {
    int failures = 0;
    for (int y = 1; y <= 9999 && failures < 20; ++y) {
        const cr::sys_days jan1 = cr::sys_days{cr::year{y} / cr::January / 1};
        // Covers the last seven days of the year before and the first seven of year y, where a
        // week can belong to the other year.
        for (int k = -7; k < 7; ++k) {
            const cr::sys_days day = jan1 + cr::days{k};
            const cr::year_month_day d{day};
            // For y = 1 the days before 1 January fall in year 0, which the engine's calendar does
            // not have.
            if (static_cast<int>(d.year()) < 1) continue;
            const ISC_TIMESTAMP t = to_ts(d);
            const RefWeek iso = ref_week(day, cr::Monday), sun = ref_week(day, cr::Sunday);
            // One condition for the five results, so a day counts as a single failure. The year of
            // the Monday week is checked through woyiso, since kalenderwoche gives the week number
            // alone.
            if (get(kalenderwoche, t) != iso.week || text(woyiso, t) != week_text("%04d%02d", iso) ||
                get(weekofyear, t) != sun.week || get(yearofyear, t) != sun.year ||
                text(woy, t) != week_text("%d%02d", sun)) {
                ++failures;
                ADD_FAILURE() << "year " << y << " day " << k << ": kalenderwoche " << get(kalenderwoche, t)
                              << " woyiso " << text(woyiso, t) << " weekofyear " << get(weekofyear, t)
                              << " woy " << text(woy, t) << "; want " << iso.week << ", "
                              << week_text("%04d%02d", iso) << ", " << sun.week << ", " << week_text("%d%02d", sun);
            }
        }
    }
    // The last day the engine holds.
    const ISC_TIMESTAMP end = ts(9999, 12, 31, 23, 59, 59);
    // The loop above ends at 7 January 9999, so the last day is checked here. It is a Friday whose
    // week runs on into year 10000, but the fourth day, counted from Monday or from Sunday, still
    // lies in 9999.
    EXPECT_EQ(text(woyiso, end), "999952");
    EXPECT_EQ(text(woy, end), "999952");
    // 1 January 9999 is a Friday too: (364 + 5) / 7 + 1 = 53.
    EXPECT_EQ(get(week, end), 53);
    EXPECT_EQ(failures, 0);
}

TEST(DateFields, WeeksOfTheListedDates) {
    // Written-out results that do not pass through ref_week, so an error in the reference itself
    // would show. In a row, woy is yearofyear followed by weekofyear in two digits, and woyiso
    // ends in kw. Monday 2008-12-29 has three answers: week 53 by rule S, 2008 week 53 from
    // Sunday, 2009 week 1 from Monday.
    struct Case {
        ISC_TIMESTAMP t;
        long week, weekofyear, yearofyear;
        const char* woy;
        long kw;
        const char* woyiso;
    } cases[] = {
        {ts(2009, 1, 1), 1, 53, 2008, "200853", 1, "200901"},
        {ts(2008, 12, 29), 53, 53, 2008, "200853", 1, "200901"},
        {ts(2009, 12, 31), 53, 52, 2009, "200952", 53, "200953"},
        {ts(2010, 1, 3), 2, 1, 2010, "201001", 53, "200953"},
        {ts(2005, 1, 1), 1, 52, 2004, "200452", 53, "200453"},
        {ts(2009, 9, 26), 39, 38, 2009, "200938", 39, "200939"},
        {ts(2009, 9, 27), 40, 39, 2009, "200939", 39, "200939"},
        {ts(2012, 1, 1), 1, 1, 2012, "201201", 52, "201152"},
        {ts(2010, 12, 31), 53, 52, 2010, "201052", 52, "201052"},
        // a year of 54 Sunday weeks: leap, beginning on Saturday
        {ts(2000, 12, 31), 54, 1, 2001, "200101", 52, "200052"},
        // before 1000 the week-year keeps four digits only in woyiso
        {ts(999, 6, 1), 22, 22, 999, "99922", 22, "099922"},
        {ts(1, 1, 1), 1, 1, 1, "101", 1, "000101"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get(week, c.t), c.week) << show(c.t);
        EXPECT_EQ(get(weekofyear, c.t), c.weekofyear) << show(c.t);
        EXPECT_EQ(get(yearofyear, c.t), c.yearofyear) << show(c.t);
        EXPECT_EQ(text(woy, c.t), c.woy) << show(c.t);
        EXPECT_EQ(get(kalenderwoche, c.t), c.kw) << show(c.t);
        EXPECT_EQ(text(woyiso, c.t), c.woyiso) << show(c.t);
    }
}

TEST(DateFields, TimeFieldsAndTheFractionOfTheSecond) {
    const ISC_TIMESTAMP t = ts(2009, 9, 25, 14, 30, 59, 1234);
    EXPECT_EQ(get(hour, t), 14);
    EXPECT_EQ(get(minute, t), 30);
    EXPECT_EQ(get(second, t), 59);
    EXPECT_EQ(get(millisecond, t), 1234);
    // Built from the raw numbers: 522001234 ten-thousandths are 52200 seconds, or 14:30:00, with
    // 1234 left over.
    ISC_TIMESTAMP raw{55099, 522001234};
    EXPECT_EQ(get(millisecond, raw), 1234);
    EXPECT_EQ(get(second, raw), 0);
    // The last ten-thousandth of the day: rounding instead of cutting off would carry into the
    // next second and from there into minute and hour.
    const ISC_TIMESTAMP last = ts(2009, 12, 31, 23, 59, 59, 9999);
    EXPECT_EQ(get(hour, last), 23);
    EXPECT_EQ(get(minute, last), 59);
    EXPECT_EQ(get(second, last), 59);
    EXPECT_EQ(get(millisecond, last), 9999);
    const ISC_TIMESTAMP midnight = ts(2009, 1, 1);
    for (Field f : {hour, minute, second, millisecond}) EXPECT_EQ(get(f, midnight), 0);
}

// dayofweek runs from 1 on Sunday to 7, r_weekday starts at 0 on Sunday, and r_dow runs from 1 on
// Monday to 7 on Sunday. Sunday is the day on which the three differ from one another.
TEST(DateFields, WeekdayNumberings) {
    // Sunday 27 and Monday 28 September 2009
    EXPECT_EQ(get(dayofweek, ts(2009, 9, 27)), 1);
    EXPECT_EQ(get(r_weekday, ts(2009, 9, 27)), 0);
    EXPECT_EQ(get(r_dow, ts(2009, 9, 27)), 7);
    EXPECT_EQ(get(dayofweek, ts(2009, 9, 28)), 2);
    EXPECT_EQ(get(r_weekday, ts(2009, 9, 28)), 1);
    EXPECT_EQ(get(r_dow, ts(2009, 9, 28)), 1);
    EXPECT_EQ(get(dayofweek, ts(2009, 10, 3)), 7);
    EXPECT_EQ(get(r_dow, ts(2009, 10, 3)), 6);
}

TEST(DateFields, LeapYears) {
    // r_isleapyear takes any 32-bit number, not just the engine's years. Zero and negative years
    // follow the same divisions: -100 is no leap year, -400 is one. INT_MIN, -2147483648, divides
    // by 4 but not by 100 and so counts as leap.
    struct Case {
        ISC_LONG year;
        long leap;
    } cases[] = {{1900, 0}, {2000, 1}, {2100, 0}, {2400, 1}, {2008, 1}, {2009, 0}, {1, 0}, {4, 1},
                 {0, 1},    {-4, 1},  {-100, 0}, {-400, 1}, {9999, 0}, {10000, 1}, {INT_MAX, 0}, {INT_MIN, 1}};
    for (const Case& c : cases) EXPECT_EQ(leap(c.year), c.leap) << c.year;
    // The whole range chrono knows, against its own rule.
    for (int y = -32767; y <= 32767; ++y) ASSERT_EQ(leap(y), cr::year{y}.is_leap() ? 1 : 0) << y;
    EXPECT_EQ(get(isleapyear, ts(2100, 2, 28)), 0);
    EXPECT_EQ(get(isleapyear, ts(2000, 12, 31)), 1);
}

TEST(DateFields, MonthLengths) {
    for (int y : {1900, 1999, 2000, 2008, 2009, 2100, 2400, 1, 9999, -1, 0})
        for (unsigned m = 1; m <= 12; ++m) {
            // chrono's last day of the month is the reference, and it is defined for the years 0
            // and -1 as well.
            const long want = static_cast<unsigned>((cr::year{y} / cr::month{m} / cr::last).day());
            EXPECT_EQ(call2(daysofmonth, static_cast<ISC_LONG>(m), y), want) << m << "/" << y;
            EXPECT_EQ(call2(lastday, y, static_cast<ISC_LONG>(m)), want) << y << "/" << m;
        }
    EXPECT_EQ(call2(daysofmonth, 2, 1900), 28);
    EXPECT_EQ(call2(daysofmonth, 2, 2000), 29);
    EXPECT_EQ(call2(lastday, 2008, 2), 29);
    EXPECT_EQ(call2(lastday, 2009, 2), 28);
    // April does not depend on the year. The next line does: February of INT_MIN has 29 days, in
    // step with the LeapYears table.
    EXPECT_EQ(call2(daysofmonth, 4, INT_MAX), 30);
    EXPECT_EQ(call2(daysofmonth, 2, INT_MIN), 29);
}

// Documented behaviour callers may rely on: every month number but 2, 4, 6, 9 and
// 11 counts 31 days, including numbers that name no month.
TEST(DateFields, MonthsOutsideOneToTwelveCount31Days) {
    // Numbers are not wrapped into the year or stripped of their sign: 14 and -2 would otherwise
    // be February, with 28 days in 2009.
    for (ISC_LONG m : {0, 13, -1, -2, 14, 100, INT_MAX, INT_MIN}) {
        EXPECT_EQ(call2(daysofmonth, m, 2009), 31) << m;
        EXPECT_EQ(call2(lastday, 2009, m), 31) << m;
    }
}

TEST(DateFields, ResultsAreFreshBlocks) {
    const ISC_TIMESTAMP t = ts(2009, 1, 1);
    long before = Allocations::count;
    // a and b are both still held when their addresses are compared; had the first block been
    // released, the second could have reused its address.
    auto a = take(kalenderwoche(&t));
    auto b = take(kalenderwoche(&t));
    EXPECT_NE(a.get(), b.get());
    auto c = take(woyiso(&t));
    EXPECT_EQ(Allocations::count, before + 3);
    // last_size describes the latest allocation, here the one made by woyiso, so no other call may
    // come between.
    EXPECT_EQ(Allocations::last_size, 32768);
}

TEST(DateFields, NullArgumentsGiveNull) {
    const ISC_TIMESTAMP t = ts(2009, 1, 1);
    for (Field f : all_fields) expect_null_in_each_position(f, &t);
    expect_null_in_each_position(woy, &t);
    expect_null_in_each_position(woyiso, &t);
    // The arguments go in the order of each function, as a valid February 2008, so that a NULL
    // result can be put down to the missing argument and not to a bad value.
    const ISC_LONG m = 2, y = 2008;
    expect_null_in_each_position(r_isleapyear, &y);
    expect_null_in_each_position(daysofmonth, &m, &y);
    expect_null_in_each_position(lastday, &y, &m);
}
