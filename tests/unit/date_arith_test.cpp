// Timestamps moved by calendar units.
#include "standin.h"
#include "tavro_udf.h"

#include <climits>

using namespace standin;

extern "C" {
// The functions from here to addsecond share one signature, so the tests below can hold them in
// one pointer type and loop over them. Both arguments come by pointer, which lets a null stand in
// for either.
ISC_TIMESTAMP* addyear(const ISC_TIMESTAMP*, const ISC_LONG*);
ISC_TIMESTAMP* addmonth(const ISC_TIMESTAMP*, const ISC_LONG*);
ISC_TIMESTAMP* addweek(const ISC_TIMESTAMP*, const ISC_LONG*);
ISC_TIMESTAMP* addday(const ISC_TIMESTAMP*, const ISC_LONG*);
ISC_TIMESTAMP* addhour(const ISC_TIMESTAMP*, const ISC_LONG*);
ISC_TIMESTAMP* addminute(const ISC_TIMESTAMP*, const ISC_LONG*);
ISC_TIMESTAMP* addsecond(const ISC_TIMESTAMP*, const ISC_LONG*);
// The counts are passed as days, months, years, but the tests below expect the months to be
// applied first, then the years, then the days.
ISC_TIMESTAMP* incdate(const ISC_TIMESTAMP*, const ISC_LONG*, const ISC_LONG*, const ISC_LONG*);
ISC_TIMESTAMP* incdatetime(const ISC_TIMESTAMP*, const ISC_LONG*, const ISC_LONG*, const ISC_LONG*, const ISC_LONG*,
                           const ISC_LONG*, const ISC_LONG*);
}

namespace {

using Adder = ISC_TIMESTAMP* (*)(const ISC_TIMESTAMP*, const ISC_LONG*);

// Taking n by value lets callers pass literals, and f gets the address of this copy. r holds the
// result until show has turned it into text; a null result reads "NULL".
std::string call(Adder f, const ISC_TIMESTAMP& t, ISC_LONG n) {
    auto r = take(f(&t, &n));
    return show(r.get());
}

std::string inc(const ISC_TIMESTAMP& t, ISC_LONG days, ISC_LONG months, ISC_LONG years) {
    auto r = take(incdate(&t, &days, &months, &years));
    return show(r.get());
}

std::string inct(const ISC_TIMESTAMP& t, ISC_LONG days, ISC_LONG months, ISC_LONG years, ISC_LONG h, ISC_LONG m,
                 ISC_LONG s) {
    auto r = take(incdatetime(&t, &days, &months, &years, &h, &m, &s));
    return show(r.get());
}

struct Case {
    const char* what;
    Adder f;
    ISC_TIMESTAMP from;
    ISC_LONG n;
    // Full text with the time of day and four digits of fraction, so a row fails if a move by days
    // or months disturbs the time.
    const char* to;
};

}  // namespace

TEST(DateArith, UnitMovesFollowTheCalendar) {
    // A month move into a shorter month stops at its last day, while addyear from 29 February goes
    // on to 1 March when the target year has no such day. From 29 February 2008, addmonth by 12
    // gives 28 February 2009 but addyear by 1 gives 1 March 2009. In the last rows 30000 days are
    // 2592000000 seconds, more than a signed 32-bit count holds.
    const Case cases[] = {
        {"addmonth Jan 31 -> Feb 28", addmonth, ts(2009, 1, 31, 10), 1, "2009-02-28 10:00:00.0000"},
        {"addmonth leap Feb", addmonth, ts(2008, 1, 31), 1, "2008-02-29 00:00:00.0000"},
        {"addmonth to 30-day month", addmonth, ts(2009, 3, 31), 1, "2009-04-30 00:00:00.0000"},
        {"addmonth backward", addmonth, ts(2009, 5, 31), -1, "2009-04-30 00:00:00.0000"},
        {"addmonth across year end", addmonth, ts(2009, 11, 15), 2, "2010-01-15 00:00:00.0000"},
        {"addmonth backward across year", addmonth, ts(2010, 1, 31), -2, "2009-11-30 00:00:00.0000"},
        {"addmonth 12 from Feb 29", addmonth, ts(2008, 2, 29), 12, "2009-02-28 00:00:00.0000"},
        {"addmonth -13", addmonth, ts(2009, 3, 31, 8, 15, 30), -13, "2008-02-29 08:15:30.0000"},
        {"addmonth keeps day 30 in Jan", addmonth, ts(2009, 4, 30), -3, "2009-01-30 00:00:00.0000"},
        {"addmonth before 1900", addmonth, ts(1900, 1, 31), -1, "1899-12-31 00:00:00.0000"},
        {"addmonth 0", addmonth, ts(2009, 1, 31), 0, "2009-01-31 00:00:00.0000"},
        {"addyear Feb 29 -> Mar 1", addyear, ts(2008, 2, 29, 6), 1, "2009-03-01 06:00:00.0000"},
        {"addyear Feb 29 +4", addyear, ts(2008, 2, 29), 4, "2012-02-29 00:00:00.0000"},
        {"addyear Feb 29 to 2100", addyear, ts(2096, 2, 29), 4, "2100-03-01 00:00:00.0000"},
        {"addyear backward", addyear, ts(2009, 6, 15), -10, "1999-06-15 00:00:00.0000"},
        {"addday", addday, ts(2009, 9, 25, 14, 30), 10, "2009-10-05 14:30:00.0000"},
        {"addday into leap day", addday, ts(2008, 2, 28, 1), 1, "2008-02-29 01:00:00.0000"},
        {"addday backward over year", addday, ts(2010, 1, 1, 12), -1, "2009-12-31 12:00:00.0000"},
        {"addhour over year end", addhour, ts(2009, 12, 31, 23), 1, "2010-01-01 00:00:00.0000"},
        {"addhour backward", addhour, ts(2009, 3, 1, 0, 30), -1, "2009-02-28 23:30:00.0000"},
        {"addminute into leap day", addminute, ts(2008, 3, 1), -1, "2008-02-29 23:59:00.0000"},
        {"addsecond", addsecond, ts(2009, 12, 31, 23, 59, 59), 1, "2010-01-01 00:00:00.0000"},
        {"addsecond -3600", addsecond, ts(2009, 1, 1, 0, 30), -3600, "2008-12-31 23:30:00.0000"},
        {"addweek", addweek, ts(2009, 12, 28, 9), 1, "2010-01-04 09:00:00.0000"},
        {"addweek backward", addweek, ts(2009, 3, 4), -1, "2009-02-25 00:00:00.0000"},
        // beyond a 32-bit count of seconds: computed exactly, not wrapped
        {"addday 30000", addday, ts(2000, 1, 1), 30000, "2082-02-19 00:00:00.0000"},
        {"addweek 4000", addweek, ts(2000, 1, 1), 4000, "2076-08-29 00:00:00.0000"},
        {"addhour 700000", addhour, ts(2000, 1, 1), 700000, "2079-11-08 16:00:00.0000"},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.f, c.from, c.n), c.to) << c.what;
}

TEST(DateArith, FractionOfASecondIsDropped) {
    // The last argument is the fraction in ten-thousandths of a second. Moving by 0 isolates the
    // drop: the day and the whole seconds must come back unchanged.
    ISC_TIMESTAMP t = ts(2009, 9, 25, 14, 30, 0, 1234);
    for (Adder f : {addyear, addmonth, addweek, addday, addhour, addminute, addsecond})
        EXPECT_EQ(call(f, t, 0), "2009-09-25 14:30:00.0000");
    EXPECT_EQ(inc(t, 0, 0, 0), "2009-09-25 14:30:00.0000");
    EXPECT_EQ(inct(t, 0, 0, 0, 0, 0, 0), "2009-09-25 14:30:00.0000");
}

// The order shows in the results. From 31 January 2007, one month gives 28 February 2007 and one
// year then 28 February 2008; years first would end on 29 February. From 15 May 2009 with -1, -1
// and -15, the steps are 15 April 2009, 15 April 2008 and 31 March 2008; days first would end on
// 30 March.
TEST(DateArith, IncdateMovesMonthsThenYearsThenDays) {
    struct IncCase {
        ISC_TIMESTAMP from;
        ISC_LONG days, months, years;
        const char* to;
    } cases[] = {
        {ts(2009, 1, 31), 1, 1, 0, "2009-03-01 00:00:00.0000"},  // Feb 28, then one day
        {ts(2008, 2, 29), 0, 0, 1, "2009-02-28 00:00:00.0000"},  // unlike addyear
        {ts(2009, 12, 31), 0, 2, 0, "2010-02-28 00:00:00.0000"},
        {ts(2008, 1, 31), 0, 1, 1, "2009-02-28 00:00:00.0000"},  // Feb 29 2008, then a common year
        {ts(2007, 1, 31), 0, 1, 1, "2008-02-28 00:00:00.0000"},  // Feb test uses the month move's year
        {ts(2009, 5, 15, 7, 45), -15, -1, -1, "2008-03-31 07:45:00.0000"},
        {ts(2009, 6, 30), 365, 0, 0, "2010-06-30 00:00:00.0000"},
    };
    for (const IncCase& c : cases)
        EXPECT_EQ(inc(c.from, c.days, c.months, c.years), c.to) << show(c.from);
}

TEST(DateArith, IncdatetimeAddsTheTimeAsOneCount) {
    EXPECT_EQ(inct(ts(2009, 12, 31, 23, 59, 59), 0, 0, 0, 0, 0, 1), "2010-01-01 00:00:00.0000");
    // The month and year moves give 28 February 2010 and the day 1 March, still at 12:00. The
    // 12:30:30 then carries past midnight into 2 March.
    EXPECT_EQ(inct(ts(2009, 1, 31, 12), 1, 1, 1, 12, 30, 30), "2010-03-02 00:30:30.0000");
    // The three negative parts add up to -3661 seconds before they are applied.
    EXPECT_EQ(inct(ts(2009, 3, 1), 0, 0, 0, -1, -1, -1), "2009-02-28 22:58:59.0000");
    // One day forward and 24 hours back cancel out, so days and hours must end up in the same sum.
    EXPECT_EQ(inct(ts(2009, 3, 1), 1, 0, 0, -24, 0, 0), "2009-03-01 00:00:00.0000");
    // 60000 days as seconds does not fit 32 bits; the sum is still exact.
    EXPECT_EQ(inct(ts(2000, 1, 1), 60000, 0, 0, 0, 0, 0), "2164-04-10 00:00:00.0000");
}

// Only the finished result has to lie in the years 1 to 9999: a month move that
// passes beyond them is brought back by the years and days that follow it.
TEST(DateArith, IncdateStepsMayPassTheEnginesYears) {
    // The month move reaches January 10000, and the year taken off afterwards brings it back to
    // 9999.
    EXPECT_EQ(inc(ts(9999, 12, 15, 6), 0, 1, -1), "9999-01-15 06:00:00.0000");
    EXPECT_EQ(inc(ts(9999, 12, 20), -30, 1, 0), "9999-12-21 00:00:00.0000");
    // The lower end works the same way: December of the year before year 1, then one year forward.
    EXPECT_EQ(inc(ts(1, 1, 15), 0, -1, 1), "0001-12-15 00:00:00.0000");
    EXPECT_EQ(inc(ts(1, 1, 15), 31, -1, 0), "0001-01-15 00:00:00.0000");
    EXPECT_EQ(inc(ts(9999, 1, 31), 0, 0, 1), "NULL");
    EXPECT_EQ(inc(ts(9999, 12, 15), 0, 1, 0), "NULL");
    EXPECT_EQ(inc(ts(9999, 12, 15), 1, 1, 0), "NULL");
    EXPECT_EQ(inc(ts(1, 1, 15), 0, -1, 0), "NULL");
    // Here the hour matters too: 31 January 9999 at 23:00 plus one hour is 1 February.
    EXPECT_EQ(inct(ts(9999, 12, 31, 23), 0, 1, -1, 1, 0, 0), "9999-02-01 00:00:00.0000");
    EXPECT_EQ(inct(ts(9999, 12, 31, 23), 0, 0, 0, 1, 0, 0), "NULL");
}

TEST(DateArith, ResultsOutsideTheEnginesYearsAreNull) {
    ISC_TIMESTAMP t = ts(2009, 1, 1);
    ISC_LONG big = INT_MAX, small = INT_MIN, zero = 0;
    // addminute and addsecond are left out because their counts can stay in range: INT_MAX minutes
    // are about 4083 years, which from 2009 still ends before 9999.
    for (Adder f : {addyear, addmonth, addweek, addday, addhour}) {
        EXPECT_EQ(f(&t, &big), nullptr);
        EXPECT_EQ(f(&t, &small), nullptr);
    }
    ISC_LONG ten_thousand = 10000;
    EXPECT_EQ(addyear(&t, &ten_thousand), nullptr);
    // Extreme counts are combined here, so a sum that wrapped round could come out as a valid date
    // instead of null.
    EXPECT_EQ(incdate(&t, &zero, &big, &big), nullptr);
    EXPECT_EQ(incdatetime(&t, &big, &zero, &zero, &big, &big, &big), nullptr);
    // addsecond's whole range stays inside: about 68 years either way.
    EXPECT_EQ(call(addsecond, t, INT_MAX), "2077-01-19 03:14:07.0000");
    // INT_MIN reaches one second further than INT_MAX: 24855 days and 03:14:08, against 03:14:07
    // above.
    EXPECT_EQ(call(addsecond, t, INT_MIN), "1940-12-13 20:45:52.0000");
}

TEST(DateArith, NullInAnyPositionGivesNull) {
    ISC_TIMESTAMP t = ts(2009, 1, 31);
    ISC_LONG n = 1;
    // t and n are not const, so the casts give the helper pointers of exactly the types that f
    // takes.
    for (Adder f : {addyear, addmonth, addweek, addday, addhour, addminute, addsecond})
        expect_null_in_each_position(f, static_cast<const ISC_TIMESTAMP*>(&t), static_cast<const ISC_LONG*>(&n));
    expect_null_in_each_position(incdate, static_cast<const ISC_TIMESTAMP*>(&t), static_cast<const ISC_LONG*>(&n),
                                 static_cast<const ISC_LONG*>(&n), static_cast<const ISC_LONG*>(&n));
    // One pointer serves for all six counts, since the test is about which argument is null and
    // not about the values.
    const ISC_LONG* p = &n;
    expect_null_in_each_position(incdatetime, static_cast<const ISC_TIMESTAMP*>(&t), p, p, p, p, p, p);
}
