// Period boundaries, checked against std::chrono's civil calendar: weeks, months
// and quarters of every day of 1899-2101, and the numbered weeks of 1901-2099
// from the definitions of the week numberings.
#include "standin.h"
#include "tavro_udf.h"

#include <chrono>
#include <climits>
#include <string>

using namespace standin;
namespace chr = std::chrono;

extern "C" {
// In these names a leading "last" means the final day of the period, and a second "last" means the
// period before: lastdaylastweek is the final day of the previous week.
ISC_TIMESTAMP* firstdayweek(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* lastdayweek(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* firstdayweekiso(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* lastdayweekiso(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* firstdaylastweek(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* lastdaylastweek(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* firstdaylastweekiso(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* lastdaylastweekiso(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* firstdaynextweek(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* lastdaynextweek(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* firstdaynextweekiso(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* lastdaynextweekiso(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* firstdaymonth(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* lastdaymonth(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* firstdaylastmonth(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* lastdaylastmonth(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* firstdaynextmonth(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* lastdaynextmonth(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* firstdayquarter(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* lastdayquarter(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* firstdaylastquarter(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* lastdaylastquarter(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* firstdaynextquarter(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* lastdaynextquarter(const ISC_TIMESTAMP*);
// The numbered forms take the week first and the year second; swapped arguments would still
// compile, as both are ISC_LONG pointers.
ISC_TIMESTAMP* firstdaykw(const ISC_LONG*, const ISC_LONG*);
ISC_TIMESTAMP* lastdaykw(const ISC_LONG*, const ISC_LONG*);
ISC_TIMESTAMP* firstdaywoy(const ISC_LONG*, const ISC_LONG*);
ISC_TIMESTAMP* lastdaywoy(const ISC_LONG*, const ISC_LONG*);
}

namespace {

using Bound = ISC_TIMESTAMP* (*)(const ISC_TIMESTAMP*);
using Numbered = ISC_TIMESTAMP* (*)(const ISC_LONG*, const ISC_LONG*);

// Engine day 0 is 17 November 1858.
constexpr long long engine_epoch = -40587;  // days from 1970-01-01 back to it
// y has to lie in the range of chrono's year, -32767 to 32767, and the day has to exist in its
// month. The callers here pass only 1 January or 31 December, which exist in any year.
chr::sys_days civil(int y, unsigned m, unsigned d) { return chr::sys_days{chr::year{y} / m / d}; }
// Subtracting the negative epoch adds 40587, so 1970-01-01 becomes day 40587 and 17 November 1858
// becomes 0.
long long engine_day(chr::sys_days d) { return d.time_since_epoch().count() - engine_epoch; }

// "NULL" or the day at midnight as the engine shows it, for days outside the
// engine's years too.
std::string expect_day(chr::sys_days d) {
    // The day number stays in long long until the range check has passed, because the cast to
    // ISC_DATE below could change a value that does not fit.
    long long n = engine_day(d);
    // -678575 is 1 January of year 1 and 2973483 is 31 December 9999, both still valid. The text
    // "NULL" is what show gives for a null result, so the tests can compare strings in either
    // case.
    if (n < -678575 || n > 2973483) return "NULL";
    return show(ISC_TIMESTAMP{static_cast<ISC_DATE>(n), 0});
}

// The temporary from take lives to the end of the full expression, so the block is still there
// while show reads it. The type of the function passed as f picks between this overload and the
// next.
std::string call(Bound f, const ISC_TIMESTAMP& t) { return show(take(f(&t)).get()); }
std::string call(Numbered f, ISC_LONG week, ISC_LONG year) { return show(take(f(&week, &year)).get()); }

// The time counts ten-thousandths of a second since midnight. No range check is made, so d must be
// a day that ISC_DATE can hold.
ISC_TIMESTAMP at(chr::sys_days d, ISC_TIME time = 0) {
    return ISC_TIMESTAMP{static_cast<ISC_DATE>(engine_day(d)), time};
}

// ISO 8601: week 1 is the Monday week that holds the year's first Thursday.
chr::sys_days iso_week1_monday(int y) {
    // The loop moves forward at most six days to the first Thursday, and that week's Monday is
    // three days earlier. 1 January 2010 is a Friday, so the Thursday is 7 January and week 1
    // begins on the 4th. In 2009 the Thursday is 1 January itself and the week begins on 29
    // December 2008.
    chr::sys_days d = civil(y, 1, 1);
    while (chr::weekday{d} != chr::Thursday) d += chr::days{1};
    return d - chr::days{3};
}

// The Sunday weeks numbered as by `week`: week 1 holds 1 January.
chr::sys_days sunday_week1(int y) {
    // The search goes back at most six days, so week 1 can begin in the old year: for 2009 on 28
    // December 2008. In 2012, 1 January is itself a Sunday and is returned as it is.
    chr::sys_days d = civil(y, 1, 1);
    while (chr::weekday{d} != chr::Sunday) d -= chr::days{1};
    return d;
}

}  // namespace

TEST(DateBounds, WeeksOfTheListedDates) {
    struct Case {
        const char* what;
        Bound f;
        const char* want;
    };
    // Sunday 27 September belongs with the Monday after it, so firstdayweekiso is expected to give
    // the 28th and not the 21st. The iso rows are therefore the plain rows moved on by one day.
    const Case cases[] = {
        {"firstdayweek", firstdayweek, "2009-09-27"},
        {"lastdayweek", lastdayweek, "2009-10-03"},
        {"firstdayweekiso", firstdayweekiso, "2009-09-28"},
        {"lastdayweekiso", lastdayweekiso, "2009-10-04"},
        {"firstdaylastweek", firstdaylastweek, "2009-09-20"},
        {"lastdaylastweek", lastdaylastweek, "2009-09-26"},
        {"firstdaylastweekiso", firstdaylastweekiso, "2009-09-21"},
        {"lastdaylastweekiso", lastdaylastweekiso, "2009-09-27"},
        {"firstdaynextweek", firstdaynextweek, "2009-10-04"},
        {"lastdaynextweek", lastdaynextweek, "2009-10-10"},
        {"firstdaynextweekiso", firstdaynextweekiso, "2009-10-05"},
        {"lastdaynextweekiso", lastdaynextweekiso, "2009-10-11"},
    };
    // Sunday 27 and Wednesday 30 September 2009 share all of them.
    for (const ISC_TIMESTAMP& day : {ts(2009, 9, 27, 18, 45, 12, 1234), ts(2009, 9, 30, 0, 0, 1)}) {
        for (const Case& c : cases) {
            // Both inputs carry a time of day, one of them with a fraction, and the result must
            // still be midnight.
            EXPECT_EQ(call(c.f, day), std::string(c.want) + " 00:00:00.0000") << c.what << " of " << show(day);
        }
    }
}

TEST(DateBounds, MonthsAndQuartersOfTheListedDates) {
    struct Case {
        Bound f;
        ISC_TIMESTAMP t;
        const char* want;
    };
    // These rows cross year ends in both directions and meet February in leap and common years:
    // 1900 has no 29 February, 2000 has one. lastdayquarter from 31 May must reach 30 June,
    // although June has no day 31 to carry the input's day over to.
    const Case cases[] = {
        {firstdayweek, ts(2010, 1, 1), "2009-12-27"},
        {lastdaylastmonth, ts(2008, 3, 15), "2008-02-29"},
        {lastdaynextmonth, ts(2009, 12, 15), "2010-01-31"},
        {firstdaylastmonth, ts(2010, 1, 15), "2009-12-01"},
        {firstdaylastquarter, ts(2009, 2, 10), "2008-10-01"},
        {lastdaynextquarter, ts(2009, 11, 10), "2010-03-31"},
        {lastdaymonth, ts(1900, 2, 10), "1900-02-28"},
        {lastdaymonth, ts(2000, 2, 10), "2000-02-29"},
        {lastdayquarter, ts(2009, 5, 31, 23, 59, 59), "2009-06-30"},
        {firstdaynextquarter, ts(2009, 12, 31), "2010-01-01"},
        {lastdaylastquarter, ts(2009, 1, 1), "2008-12-31"},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.f, c.t), std::string(c.want) + " 00:00:00.0000") << show(c.t);
}

// Every day of 1899 to 2101 at a late time of day with a fraction: every boundary
// from the calendar's own definitions.
TEST(DateBounds, EveryDayAgainstTheCalendar) {
    const chr::days one{1};
    for (chr::sys_days d = civil(1899, 1, 1); d <= civil(2101, 12, 31); d += one) {
        // 863999999 is the last tick before midnight, so rounding the time up anywhere would move
        // the result to the next day.
        const ISC_TIMESTAMP t = at(d, 863999999);
        // Subtracting two chrono weekdays gives 0 to 6 days, never a negative number. Wednesday 30
        // September 2009 gives 3 and so the 27th; a Sunday gives 0 and stays.
        const chr::sys_days sunday = d - (chr::weekday{d} - chr::Sunday);
        // The iso week is the plain week one day later: a Sunday opens the next one.
        const chr::sys_days monday = sunday + one;
        const chr::year_month_day ymd{d};
        // A year_month has no day, so adding or subtracting months carries over the year end
        // without any question of a day that the target month lacks.
        const chr::year_month ym = ymd.year() / ymd.month();
        // The integer division rounds down to the quarter's first month: May gives (5 - 1) / 3 * 3
        // + 1 = 4, and November gives 10.
        const chr::year_month q{ymd.year() / chr::month{(static_cast<unsigned>(ymd.month()) - 1) / 3 * 3 + 1}};
        auto first = [](chr::year_month m) { return chr::sys_days{m / 1}; };
        // The length of the month is worked out when chr::last is converted to a day, so leap
        // years need no special case here.
        auto last = [](chr::year_month m) { return chr::sys_days{m / chr::last}; };
        // The offsets count from the quarter's first month: 2 reaches its last month, 3 the next
        // quarter, and 5 that quarter's last month. From November 2009, q is October and q + m5 is
        // March 2010.
        const chr::months m1{1}, m2{2}, m3{3}, m5{5};
        struct Case {
            const char* what;
            Bound f;
            chr::sys_days want;
        };
        const Case cases[] = {
            {"firstdayweek", firstdayweek, sunday},
            {"lastdayweek", lastdayweek, sunday + chr::days{6}},
            {"firstdayweekiso", firstdayweekiso, monday},
            {"lastdayweekiso", lastdayweekiso, monday + chr::days{6}},
            {"firstdaylastweek", firstdaylastweek, sunday - chr::days{7}},
            {"lastdaylastweek", lastdaylastweek, sunday - one},
            {"firstdaylastweekiso", firstdaylastweekiso, monday - chr::days{7}},
            {"lastdaylastweekiso", lastdaylastweekiso, monday - one},
            {"firstdaynextweek", firstdaynextweek, sunday + chr::days{7}},
            {"lastdaynextweek", lastdaynextweek, sunday + chr::days{13}},
            {"firstdaynextweekiso", firstdaynextweekiso, monday + chr::days{7}},
            {"lastdaynextweekiso", lastdaynextweekiso, monday + chr::days{13}},
            {"firstdaymonth", firstdaymonth, first(ym)},
            {"lastdaymonth", lastdaymonth, last(ym)},
            {"firstdaylastmonth", firstdaylastmonth, first(ym - m1)},
            {"lastdaylastmonth", lastdaylastmonth, last(ym - m1)},
            {"firstdaynextmonth", firstdaynextmonth, first(ym + m1)},
            {"lastdaynextmonth", lastdaynextmonth, last(ym + m1)},
            {"firstdayquarter", firstdayquarter, first(q)},
            {"lastdayquarter", lastdayquarter, last(q + m2)},
            {"firstdaylastquarter", firstdaylastquarter, first(q - m3)},
            {"lastdaylastquarter", lastdaylastquarter, last(q - m1)},
            {"firstdaynextquarter", firstdaynextquarter, first(q + m3)},
            {"lastdaynextquarter", lastdaynextquarter, last(q + m5)},
        };
        for (const Case& c : cases) {
            // The raw fields are compared instead of text, and show runs only when a check fails,
            // which keeps this long loop cheap. ASSERT stops at the first mismatch, and the null
            // check has to come before r is read.
            auto r = take(c.f(&t));
            ASSERT_NE(r, nullptr) << c.what;
            ASSERT_EQ(r->timestamp_date, engine_day(c.want)) << c.what << " of " << show(t);
            ASSERT_EQ(r->timestamp_time, 0u) << c.what << " of " << show(t);
        }
    }
}

TEST(DateBounds, NumberedWeeksOf1901To2099FromTheirDefinitions) {
    for (int y = 1901; y <= 2099; ++y) {
        const chr::sys_days kw1 = iso_week1_monday(y);
        // Both ends are Mondays, so the division leaves no remainder: 364 days make 52 weeks and
        // 371 make 53. From 29 December 2008 to 4 January 2010 there are 371 days, so 2009 has 53.
        const long long iso_weeks = (iso_week1_monday(y + 1) - kw1).count() / 7;
        ASSERT_TRUE(iso_weeks == 52 || iso_weeks == 53) << y;
        // Week 0 is the last week of the year before; the week after the last runs
        // into week 1 of the next year.
        for (int w = 0; w <= iso_weeks + 1; ++w) {
            // Week numbers start at 1, hence w - 1; week 0 then falls seven days before week 1.
            const chr::sys_days monday = kw1 + chr::days{7 * (w - 1)};
            ASSERT_EQ(call(firstdaykw, w, y), expect_day(monday)) << "firstdaykw(" << w << ", " << y << ")";
            ASSERT_EQ(call(lastdaykw, w, y), expect_day(monday + chr::days{6}))
                << "lastdaykw(" << w << ", " << y << ")";
        }
        // This reaches the same Monday from the next year's own week 1 and not by counting on from
        // kw1, which ties the two years together.
        EXPECT_EQ(call(firstdaykw, static_cast<ISC_LONG>(iso_weeks + 1), y), expect_day(iso_week1_monday(y + 1)));
        const chr::sys_days wy1 = sunday_week1(y);
        // 54 is the most Sunday weeks that a year can touch, as 2000 does: it begins on a Saturday
        // and its last day, a Sunday, opens week 54. In other years the highest numbers run on
        // into the next year.
        for (int w = 0; w <= 54; ++w) {
            const chr::sys_days sunday = wy1 + chr::days{7 * (w - 1)};
            ASSERT_EQ(call(firstdaywoy, w, y), expect_day(sunday)) << "firstdaywoy(" << w << ", " << y << ")";
            ASSERT_EQ(call(lastdaywoy, w, y), expect_day(sunday + chr::days{6}))
                << "lastdaywoy(" << w << ", " << y << ")";
        }
    }
}

TEST(DateBounds, NumberedWeeksOfTheListedDates) {
    EXPECT_EQ(call(firstdaykw, 1, 2009), "2008-12-29 00:00:00.0000");
    EXPECT_EQ(call(firstdaykw, 53, 2009), "2009-12-28 00:00:00.0000");
    EXPECT_EQ(call(firstdaykw, 1, 2010), "2010-01-04 00:00:00.0000");
    EXPECT_EQ(call(firstdaykw, 1, 2011), "2011-01-03 00:00:00.0000");
    // 1 January 2012 is a Sunday, so the Monday week begins on the 2nd, while the Sunday week
    // below begins on the 1st.
    EXPECT_EQ(call(firstdaykw, 1, 2012), "2012-01-02 00:00:00.0000");
    EXPECT_EQ(call(lastdaykw, 1, 2010), "2010-01-10 00:00:00.0000");
    EXPECT_EQ(call(firstdaywoy, 1, 2009), "2008-12-28 00:00:00.0000");
    EXPECT_EQ(call(firstdaywoy, 1, 2012), "2012-01-01 00:00:00.0000");
    // 38 weeks, or 266 days, after 28 December 2008.
    EXPECT_EQ(call(firstdaywoy, 39, 2009), "2009-09-20 00:00:00.0000");
    EXPECT_EQ(call(lastdaywoy, 39, 2009), "2009-09-26 00:00:00.0000");
}

// Week numbers far past the year's weeks, where 32 bits of seconds would wrap
// (about 3550 weeks), years far outside the engine's, and the ends of its range.
TEST(DateBounds, NumberedWeeksBeyondTheYearAndTheRange) {
    struct Case {
        ISC_LONG week, year;
    };
    // 3550 weeks are 2147040000 seconds, just inside a signed 32-bit count, and 3551 are
    // 2147644800, just beyond it. Some rows pair a year outside the engine's range with a week
    // number that leads back into it: week -939195 of the year 20000 begins on Monday 27 December
    // 1999. The year alone must therefore not decide on null.
    const Case cases[] = {
        {3550, 2000},
        {3551, 2000},
        {3560, 1900},
        {100000, 2000},
        {417000, 2000},
        {418000, 2000},
        {-100000, 2000},
        {-104000, 2000},
        {-939195, 20000},
        {-939000, 20000},
        {1570000, -30000},
        {1, 1},
        {0, 1},
        {53, 0},
        {52, 0},
        {1, 0},
        {1, -1},
        {52, 9999},
        {53, 9999},
        {1, 10000},
        {0, 10000},
        {-5, 10000},
        {-521774, 10001},
        {0, 32767},
        {-1565000, 32000},
    };
    for (const Case& c : cases) {
        // The years in the table stay within what chrono can represent, so the expected day can be
        // computed even where the engine has none. 7LL makes the product long long before it
        // becomes days.
        const chr::sys_days kw = iso_week1_monday(c.year) + chr::days{7LL * (c.week - 1)};
        const chr::sys_days wy = sunday_week1(c.year) + chr::days{7LL * (c.week - 1)};
        EXPECT_EQ(call(firstdaykw, c.week, c.year), expect_day(kw)) << c.week << ", " << c.year;
        EXPECT_EQ(call(lastdaykw, c.week, c.year), expect_day(kw + chr::days{6})) << c.week << ", " << c.year;
        EXPECT_EQ(call(firstdaywoy, c.week, c.year), expect_day(wy)) << c.week << ", " << c.year;
        EXPECT_EQ(call(lastdaywoy, c.week, c.year), expect_day(wy + chr::days{6})) << c.week << ", " << c.year;
    }
    // 1 January 1 is a Monday, so its Sunday week begins the day before: only the
    // last day of that week lies in the engine's years.
    EXPECT_EQ(call(firstdaykw, 1, 1), "0001-01-01 00:00:00.0000");
    EXPECT_EQ(call(firstdaywoy, 1, 1), "NULL");
    EXPECT_EQ(call(lastdaywoy, 1, 1), "0001-01-06 00:00:00.0000");
    // 9999 begins on a Friday: its week 52 begins on Monday 27 December and ends
    // in the year 10000.
    EXPECT_EQ(call(lastdaykw, 51, 9999), "9999-12-26 00:00:00.0000");
    EXPECT_EQ(call(firstdaykw, 52, 9999), "9999-12-27 00:00:00.0000");
    EXPECT_EQ(call(lastdaykw, 52, 9999), "NULL");
    // Chrono's year cannot hold these values, so "NULL" is written out instead of computed. No
    // week number can bring such years back: INT_MAX weeks are only about 41 million years.
    for (ISC_LONG w : {INT_MIN, -1, 0, 1, INT_MAX}) {
        for (ISC_LONG y : {INT_MIN, INT_MIN + 1, INT_MAX}) {
            EXPECT_EQ(call(firstdaykw, w, y), "NULL") << w << ", " << y;
            EXPECT_EQ(call(lastdaywoy, w, y), "NULL") << w << ", " << y;
        }
        EXPECT_EQ(call(firstdaykw, INT_MAX, 2000), "NULL");
        EXPECT_EQ(call(firstdaywoy, INT_MIN, 2000), "NULL");
    }
}

TEST(DateBounds, AtTheEndsOfTheEngineRange) {
    // Each result is judged by its own day, so one end of a week may be null while the other is
    // valid. The week of Friday 31 December 9999 begins on Sunday the 26th but ends on 1 January
    // 10000.
    const ISC_TIMESTAMP first = ts(1, 1, 1), last = ts(9999, 12, 31, 23, 59, 59);  // a Monday, a Friday
    EXPECT_EQ(call(firstdayweek, first), "NULL");
    EXPECT_EQ(call(firstdayweekiso, first), "0001-01-01 00:00:00.0000");
    // The previous iso week ends on the Sunday just before 1 January of year 1, one day outside
    // the range.
    EXPECT_EQ(call(lastdaylastweekiso, first), "NULL");
    EXPECT_EQ(call(firstdaylastmonth, first), "NULL");
    EXPECT_EQ(call(lastdaylastquarter, first), "NULL");
    EXPECT_EQ(call(firstdaymonth, first), "0001-01-01 00:00:00.0000");
    EXPECT_EQ(call(firstdayweek, last), "9999-12-26 00:00:00.0000");
    EXPECT_EQ(call(lastdayweek, last), "NULL");
    EXPECT_EQ(call(lastdaymonth, last), "9999-12-31 00:00:00.0000");
    EXPECT_EQ(call(firstdaynextmonth, last), "NULL");
    EXPECT_EQ(call(lastdaynextquarter, last), "NULL");
    EXPECT_EQ(call(firstdaylastquarter, last), "9999-07-01 00:00:00.0000");
}

// Values a client can send as parameters, outside the engine's own range.
TEST(DateBounds, ArgumentsOutsideTheEngineRangeGiveNull) {
    const Bound all[] = {firstdayweek,        lastdayweek,        firstdayweekiso,     lastdayweekiso,
                         firstdaylastweek,    lastdaylastweek,    firstdaylastweekiso, lastdaylastweekiso,
                         firstdaynextweek,    lastdaynextweek,    firstdaynextweekiso, lastdaynextweekiso,
                         firstdaymonth,       lastdaymonth,       firstdaylastmonth,   lastdaylastmonth,
                         firstdaynextmonth,   lastdaynextmonth,   firstdayquarter,     lastdayquarter,
                         firstdaylastquarter, lastdaylastquarter, firstdaynextquarter, lastdaynextquarter};
    // The first two rows miss the valid days by one on either side. Day 55000 is valid, so the
    // last two rows fail on the time alone: 864000000 ticks are a full 24 hours, one more than the
    // highest valid time. Functions that discard the time must still reject it.
    const ISC_TIMESTAMP bad[] = {{-678576, 0}, {2973484, 0},       {INT_MIN, 0},
                                 {INT_MAX, 0}, {55000, 864000000}, {55000, 0xFFFFFFFFu}};
    for (Bound f : all) {
        for (const ISC_TIMESTAMP& t : bad) {
            // The count is read before the call so that the check below can show that a refused
            // argument returns null without allocating a block.
            long before = Allocations::count;
            EXPECT_EQ(f(&t), nullptr) << t.timestamp_date << " " << t.timestamp_time;
            EXPECT_EQ(Allocations::count, before);
        }
    }
}

TEST(DateBounds, NullArgumentsGiveNull) {
    const ISC_TIMESTAMP t = ts(2009, 9, 25);
    // A sample with a first and a last day for each of week, month and quarter.
    for (Bound f :
         {firstdayweek, lastdaynextweekiso, firstdaymonth, lastdaynextmonth, firstdayquarter, lastdaynextquarter}) {
        expect_null_in_each_position(f, &t);
    }
    // The values are const, so their addresses already have the parameter types and need no casts.
    const ISC_LONG w = 1, y = 2009;
    for (Numbered f : {firstdaykw, lastdaykw, firstdaywoy, lastdaywoy}) expect_null_in_each_position(f, &w, &y);
}

TEST(DateBounds, ResultsAreFreshBlocks) {
    const ISC_TIMESTAMP t = ts(2009, 9, 25);
    long before = Allocations::count;
    auto r = take(lastdayquarter(&t));
    // One call makes exactly one allocation, and its size is pinned below, so a change in how
    // result blocks are requested shows up here.
    EXPECT_EQ(Allocations::count, before + 1);
    EXPECT_EQ(Allocations::last_size, 32768);
}
