// Construction of DATE, TIME and TIMESTAMP values, day numbers as doubles, the
// date or time alone, comparisons and period texts.
#include "standin.h"
#include "tavro_udf.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace standin;

extern "C" {
// Year, month, day. The r_ variants below take day, month, year, and r_encodedate returns a
// timestamp instead of a date.
ISC_DATE* encodedate(const ISC_LONG*, const ISC_LONG*, const ISC_LONG*);
ISC_DATE* encodedatenull(const ISC_LONG*, const ISC_LONG*, const ISC_LONG*);
ISC_TIMESTAMP* r_encodedate(const ISC_LONG*, const ISC_LONG*, const ISC_LONG*);
ISC_TIME* encodetime(const ISC_LONG*, const ISC_LONG*, const ISC_LONG*);
ISC_TIME* encodetimenull(const ISC_LONG*, const ISC_LONG*, const ISC_LONG*);
ISC_TIMESTAMP* encodetimestamp(const ISC_LONG*, const ISC_LONG*, const ISC_LONG*, const ISC_LONG*, const ISC_LONG*,
                               const ISC_LONG*);
ISC_TIMESTAMP* r_encodedatetime(const ISC_LONG*, const ISC_LONG*, const ISC_LONG*, const ISC_LONG*, const ISC_LONG*,
                                const ISC_LONG*);
double* datetodouble(const ISC_TIMESTAMP*);
double* timetodouble(const ISC_TIMESTAMP*);
// The argument is not const because the call writes to it: afterwards it holds the time of day in
// ten-thousandths of a second. doubletotime does the same, so a variable must be set again before
// it is reused.
ISC_TIMESTAMP* doubletodate(double*);
ISC_TIMESTAMP* doubletotime(double*);
ISC_TIMESTAMP* stripdate(const ISC_TIMESTAMP*);
ISC_TIMESTAMP* striptime(const ISC_TIMESTAMP*);
ISC_TIME* strtotime(const char*);
ISC_TIMESTAMP* maxdate(const ISC_TIMESTAMP*, const ISC_TIMESTAMP*);
ISC_TIMESTAMP* mindate(const ISC_TIMESTAMP*, const ISC_TIMESTAMP*);
ISC_LONG* equaldate(const ISC_TIMESTAMP*, const ISC_TIMESTAMP*);
ISC_LONG* equaldatetime(const ISC_TIMESTAMP*, const ISC_TIMESTAMP*);
char* addperiod(const char*, const char*);
char* subperiod(const char*, const char*);
ISC_LONG* period2seconds(const char*);
char* seconds2period(const ISC_LONG*);
}

namespace {

// The tm structure counts years from 1900 and months from 0, hence the two corrections. A null
// pointer becomes the text NULL, so tests can compare dates and failures alike as strings.
std::string show_date(const ISC_DATE* d) {
    if (!d) return "NULL";
    std::tm t{};
    isc_decode_sql_date(d, &t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return buf;
}

// A time is a count of ten-thousandths of a second: 36000000 make an hour, 600000 a minute, 10000
// a second. 522001234 shows as 14:30:00.1234. The hour is not reduced modulo 24, so a value past
// the end of the day would show as hour 24 or more.
std::string show_time(const ISC_TIME* t) {
    if (!t) return "NULL";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%04u", *t / 36000000u, *t / 600000u % 60, *t / 10000u % 60,
                  *t % 10000u);
    return buf;
}

// The parameters are local copies whose addresses f receives. The temporary that take returns
// lasts to the end of the full expression, so the block is still there while show_date reads it.
std::string date3(ISC_DATE* (*f)(const ISC_LONG*, const ISC_LONG*, const ISC_LONG*), ISC_LONG a, ISC_LONG b,
                  ISC_LONG c) {
    return show_date(take(f(&a, &b, &c)).get());
}
std::string time3(ISC_TIME* (*f)(const ISC_LONG*, const ISC_LONG*, const ISC_LONG*), ISC_LONG a, ISC_LONG b,
                  ISC_LONG c) {
    return show_time(take(f(&a, &b, &c)).get());
}
// The six numbers reach f in the order given: year, month, day first for encodetimestamp, but day,
// month, year first for r_encodedatetime.
std::string stamp6(ISC_TIMESTAMP* (*f)(const ISC_LONG*, const ISC_LONG*, const ISC_LONG*, const ISC_LONG*,
                                       const ISC_LONG*, const ISC_LONG*),
                   ISC_LONG a, ISC_LONG b, ISC_LONG c, ISC_LONG d, ISC_LONG e, ISC_LONG g) {
    return show(take(f(&a, &b, &c, &d, &e, &g)).get());
}
std::string str_time(const char* s) { return show_time(take(strtotime(s)).get()); }
std::string text(char* r) {
    auto p = take(r);
    return p ? std::string(p.get()) : "NULL";
}
// Returns text rather than a number because -1 is a valid count of seconds and could not stand for
// NULL.
std::string seconds(const char* s) {
    auto r = take(period2seconds(s));
    return r ? std::to_string(*r) : "NULL";
}
std::string period(ISC_LONG v) { return text(seconds2period(&v)); }

// Works on its own copy of x, so the value that doubletodate writes back is dropped here. Tests
// that check the written value call the function directly.
std::string to_date(double x) { return show(take(doubletodate(&x)).get()); }

}  // namespace

TEST(DateMake, DatesFromNumbers) {
    // A day from 1 to 31 that the month lacks rolls into the next month in encodedate, while
    // encodedatenull refuses it. 31 February 2009 is three days past the 28th and becomes 3 March.
    EXPECT_EQ(date3(encodedate, 2009, 4, 31), "2009-05-01");
    EXPECT_EQ(date3(encodedatenull, 2009, 4, 31), "NULL");
    EXPECT_EQ(date3(encodedatenull, 2009, 2, 29), "NULL");
    EXPECT_EQ(date3(encodedatenull, 2008, 2, 29), "2008-02-29");
    EXPECT_EQ(date3(encodedate, 2009, 2, 31), "2009-03-03");
    // Rolling over stops there: a month outside 1 to 12 or a day outside 1 to 31 gives NULL from
    // encodedate too.
    EXPECT_EQ(date3(encodedate, 2009, 13, 1), "NULL");
    EXPECT_EQ(date3(encodedate, 2009, 0, 1), "NULL");
    EXPECT_EQ(date3(encodedate, 2009, 1, 0), "NULL");
    EXPECT_EQ(date3(encodedate, 2009, 1, 32), "NULL");
    EXPECT_EQ(date3(encodedate, 1, 1, 1), "0001-01-01");
    EXPECT_EQ(date3(encodedate, 9999, 12, 31), "9999-12-31");
    // This is day number 0, which must come back as a block holding zero and not be taken for a
    // failure.
    EXPECT_EQ(date3(encodedatenull, 1858, 11, 17), "1858-11-17");
    for (ISC_LONG y : {0, -1, 10000, INT_MIN, INT_MAX}) {
        EXPECT_EQ(date3(encodedate, y, 1, 1), "NULL") << y;
        EXPECT_EQ(date3(encodedatenull, y, 6, 15), "NULL") << y;
    }
    ISC_LONG d = 25, m = 9, y = 2009;
    EXPECT_EQ(show(take(r_encodedate(&d, &m, &y)).get()), "2009-09-25 00:00:00.0000");
    // r_encodedate rolls 31 April over as encodedate does.
    d = 31, m = 4;
    EXPECT_EQ(show(take(r_encodedate(&d, &m, &y)).get()), "2009-05-01 00:00:00.0000");
    y = 10000;
    EXPECT_EQ(take(r_encodedate(&d, &m, &y)), nullptr);
}

TEST(DateMake, TimesAndTimestampsFromNumbers) {
    // Unlike the dates, the two time functions agree on each of these inputs: nothing rolls over,
    // so 24:00:00 and second 60 are NULL in both.
    for (auto f : {encodetime, encodetimenull}) {
        EXPECT_EQ(time3(f, 23, 59, 59), "23:59:59.0000");
        EXPECT_EQ(time3(f, 0, 0, 0), "00:00:00.0000");
        EXPECT_EQ(time3(f, 24, 0, 0), "NULL");
        EXPECT_EQ(time3(f, -1, 0, 0), "NULL");
        EXPECT_EQ(time3(f, 12, 60, 0), "NULL");
        EXPECT_EQ(time3(f, 12, 0, 60), "NULL");
        EXPECT_EQ(time3(f, 12, 0, -1), "NULL");
    }
    EXPECT_EQ(stamp6(encodetimestamp, 2009, 9, 25, 14, 30, 15), "2009-09-25 14:30:15.0000");
    EXPECT_EQ(stamp6(encodetimestamp, 2009, 4, 31, 0, 0, 0), "2009-05-01 00:00:00.0000");
    EXPECT_EQ(stamp6(r_encodedatetime, 25, 9, 2009, 14, 30, 15), "2009-09-25 14:30:15.0000");
    EXPECT_EQ(stamp6(encodetimestamp, 9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59.0000");
    // A row breaks one field and leaves the others valid, so that a NULL points to the check for
    // that field. Rows are written year first; the second call below reorders them for
    // r_encodedatetime.
    struct Bad {
        ISC_LONG y, mo, d, h, mi, s;
    };
    for (const Bad& b :
         {Bad{2009, 13, 1, 0, 0, 0}, Bad{2009, 1, 32, 0, 0, 0}, Bad{2009, 1, 1, 24, 0, 0}, Bad{2009, 1, 1, 0, 60, 0},
          Bad{2009, 1, 1, 0, 0, 60}, Bad{0, 12, 31, 0, 0, 0}, Bad{10000, 1, 1, 0, 0, 0}, Bad{INT_MIN, 1, 1, 0, 0, 0}}) {
        EXPECT_EQ(stamp6(encodetimestamp, b.y, b.mo, b.d, b.h, b.mi, b.s), "NULL") << b.y << "-" << b.mo << "-" << b.d;
        EXPECT_EQ(stamp6(r_encodedatetime, b.d, b.mo, b.y, b.h, b.mi, b.s), "NULL");
    }
}

TEST(DateMake, DayNumbersAsDoubles) {
    const ISC_TIMESTAMP t = ts(2009, 9, 25, 12);
    // The whole part is the day number and the fraction the share of the day: 12:00 is 432000000
    // of 864000000 ten-thousandths, or 0.5.
    EXPECT_EQ(*take(datetodouble(&t)), 55099.5);
    EXPECT_EQ(*take(timetodouble(&t)), 0.5);
    double x = 55099.5;
    EXPECT_EQ(show(take(doubletodate(&x)).get()), "2009-09-25 12:00:00.0000");
    // The argument now holds the time of day, 0.5 * 864000000.
    EXPECT_EQ(x, 432000000.0);
    x = 0.75;
    auto r = take(doubletotime(&x));
    ASSERT_NE(r, nullptr);
    // doubletotime leaves day number 0 in the date part, where stripdate puts 1899-12-31.
    EXPECT_EQ(r->timestamp_date, 0);
    EXPECT_EQ(r->timestamp_time, 648000000u);
    EXPECT_EQ(x, 648000000.0);
}

// A negative day number has its day below it, so the time of day stays positive;
// a fraction that rounds to a whole day is the next midnight.
TEST(DateMake, DoublesBefore1858AndFractionsThatRoundUp) {
    // The day is the next whole number below, -1, and the rest is -0.25 - (-1) = 0.75 of a day, or
    // 18:00 on 16 November. Cutting toward zero would give day 0 with a negative time.
    double x = -0.25;
    EXPECT_EQ(show(take(doubletodate(&x)).get()), "1858-11-16 18:00:00.0000");
    EXPECT_EQ(x, 648000000.0);
    // Set again because the call above replaced x by 648000000.
    x = -0.25;
    auto r = take(doubletotime(&x));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->timestamp_date, 0);
    EXPECT_EQ(r->timestamp_time, 648000000u);
    EXPECT_EQ(to_date(-678575.0), "0001-01-01 00:00:00.0000");
    EXPECT_EQ(to_date(-678574.5), "0001-01-01 12:00:00.0000");
    // The fraction lies about 0.04 of a ten-thousandth of a second short of a whole day and rounds
    // to 864000000, which is no valid time; it has to become time 0 of the next day.
    EXPECT_EQ(to_date(55099.99999999995), "2009-09-26 00:00:00.0000");
    // The same carry below zero: day -1 with a fraction that rounds to a full day ends at day 0,
    // midnight.
    EXPECT_EQ(to_date(-1e-12), "1858-11-17 00:00:00.0000");
    x = -1e-12;
    r = take(doubletotime(&x));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->timestamp_date, 0);
    EXPECT_EQ(r->timestamp_time, 0u);
    EXPECT_EQ(to_date(2973483.5), "9999-12-31 12:00:00.0000");
    EXPECT_EQ(to_date(2973483.9999999995), "NULL");  // rounds to 10000-01-01
    // Besides NaN, infinities and huge values, these sit at the edges of the range: 2973484.0 is
    // the day after 9999-12-31, and -678575.5 has its day below it, -678576, one before
    // 0001-01-01. doubletotime refuses them as well, although its result carries no date from the
    // argument.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, 2973484.0, -678575.5, -678576.0,
                       std::numeric_limits<double>::denorm_min() - 700000}) {
        double y = bad;
        EXPECT_EQ(take(doubletodate(&y)), nullptr) << bad;
        y = bad;
        EXPECT_EQ(take(doubletotime(&y)), nullptr) << bad;
    }
    // The smallest positive double adds nothing once rounded, so the result is plain day 0.
    x = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ(show(take(doubletodate(&x)).get()), "1858-11-17 00:00:00.0000");
}

// doubletodate(datetodouble(t)) = t for random t over the engine's years, to the
// ten-thousandth of a second, and at the ends of the range and of the day.
TEST(DateMake, DoublesRoundTripEveryTimestamp) {
    // The fixed seed repeats the same values on each run with the same library, so a failure can
    // be reproduced.
    std::mt19937 rng(55099);
    // The bounds are the day numbers of 0001-01-01 and 9999-12-31; the times below run from
    // midnight to the last ten-thousandth of the day.
    std::uniform_int_distribution<int> day(-678575, 2973483);
    std::uniform_int_distribution<unsigned> time(0, 863999999);
    std::vector<ISC_TIMESTAMP> all;
    for (int i = 0; i < 200000; ++i) all.push_back({day(rng), time(rng)});
    // Adds 56 pairs of edge days and edge times, which random draws would hardly hit.
    for (ISC_DATE d : {-678575, -678574, -1, 0, 1, 15020, 2973482, 2973483}) {
        for (ISC_TIME t : {0u, 1u, 4999u, 5000u, 431999999u, 863999998u, 863999999u}) all.push_back({d, t});
    }
    for (const ISC_TIMESTAMP& t : all) {
        auto d = take(datetodouble(&t));
        ASSERT_NE(d, nullptr);
        // Near day 2973483 neighbouring doubles lie about 0.4 of a ten-thousandth of a second
        // apart, so the stored value is off by at most about 0.2. Rounding to the nearest recovers
        // the exact time; cutting off could lose one unit.
        double x = *d;
        auto back = take(doubletodate(&x));
        ASSERT_NE(back, nullptr) << t.timestamp_date << " " << t.timestamp_time;
        ASSERT_EQ(back->timestamp_date, t.timestamp_date) << t.timestamp_time;
        ASSERT_EQ(back->timestamp_time, t.timestamp_time) << t.timestamp_date;
        // Reloaded from d, since doubletodate has overwritten x.
        x = *d;
        auto tm = take(doubletotime(&x));
        ASSERT_EQ(tm->timestamp_date, 0);
        ASSERT_EQ(tm->timestamp_time, t.timestamp_time) << t.timestamp_date;
    }
}

TEST(DateMake, DateOrTimeAlone) {
    const ISC_TIMESTAMP t = ts(2009, 9, 25, 14, 30, 15, 1234);
    // stripdate replaces the date by 1899-12-31 and also drops the fraction, here .1234.
    EXPECT_EQ(show(take(stripdate(&t)).get()), "1899-12-31 14:30:15.0000");
    EXPECT_EQ(show(take(striptime(&t)).get()), "2009-09-25 00:00:00.0000");
    // Both ends of the calendar at the last ten-thousandth of the day: the fraction is cut, not
    // rounded, so neither result slips into the next second or day.
    const ISC_TIMESTAMP first = ts(1, 1, 1, 23, 59, 59, 9999), last = ts(9999, 12, 31, 23, 59, 59, 9999);
    EXPECT_EQ(show(take(stripdate(&first)).get()), "1899-12-31 23:59:59.0000");
    EXPECT_EQ(show(take(striptime(&last)).get()), "9999-12-31 00:00:00.0000");
}

TEST(DateMake, TimesFromText) {
    struct Case {
        const char* in;
        const char* want;
    };
    // In these rows hour 12 counts as 0, and 12 hours are added unless the text ends in capital
    // AM. So 14:30:00 becomes 26:30:00 and, modulo one day, 02:30:00. Minutes and seconds may be
    // negative or above 59 and are added up: 11:120 AM is 11 hours plus 120 minutes, 13:00. Text
    // that is no number counts as 0, but a number outside 32 bits makes the result NULL.
    const Case cases[] = {
        {"02:30:00 PM", "14:30:00.0000"},
        {"12:15 AM", "00:15:00.0000"},
        {"12:15 PM", "12:15:00.0000"},
        {"9:05:07 AM", "09:05:07.0000"},
        {"14:30:00", "02:30:00.0000"},  // no "AM": an afternoon time
        {"12:00:00", "12:00:00.0000"},
        {"9", "09:00:00.0000"},  // one character: morning
        {"", "00:00:00.0000"},
        {"  7:5:3 AM", "07:05:03.0000"},
        {"+7:+5:-3 AM", "07:04:57.0000"},
        {"12::30 AM", "00:00:30.0000"},
        {"10:30 am", "22:30:00.0000"},  // only capitals mark the morning
        {"10:30AM ", "22:30:00.0000"},
        {"x:y:z AM", "00:00:00.0000"},
        // Past 24:00:00 or below 0, modulo one day, as a clock is.
        {"11:59:60 PM", "00:00:00.0000"},
        {"11:59:59 PM", "23:59:59.0000"},
        {"-1 AM", "23:00:00.0000"},
        {"0:-1 AM", "23:59:00.0000"},
        {"25 AM", "01:00:00.0000"},
        {"11:120 AM", "13:00:00.0000"},
        {"0:0:2147483647 AM", "03:14:07.0000"},
        {"-2147483648 AM", "16:00:00.0000"},
        {"2147483647 PM", "19:00:00.0000"},
        // Numbers beyond 32 bits.
        {"2147483648 AM", "NULL"},
        {"-2147483649 AM", "NULL"},
        {"12:99999999999 AM", "NULL"},
        {"1:2:99999999999999999999999", "NULL"},
    };
    for (const Case& c : cases) EXPECT_EQ(str_time(c.in), c.want) << "'" << c.in << "'";
    // The full declared length is read without harm.
    std::string longest(255, '9');
    EXPECT_EQ(str_time(longest.c_str()), "NULL");
    std::string zeros(252, '0');
    // Also 255 characters, yet the value is 1: the limit is on the size of the number, not on how
    // many digits it has. AM is recognised without a space before it.
    EXPECT_EQ(str_time((zeros + "1AM").c_str()), "01:00:00.0000");
}

TEST(DateMake, Comparisons) {
    // a and b differ in the fraction alone, c is the same day with a later time, and d has an
    // earlier date but a later time of day.
    const ISC_TIMESTAMP a = ts(2009, 9, 25, 8, 0, 0, 1234), b = ts(2009, 9, 25, 8, 0, 0, 5678), c = ts(2009, 9, 25, 20),
                        d = ts(2008, 9, 25, 23, 59, 59, 9999);
    // Writes the two stored numbers, so a result has to match one of the inputs down to the
    // ten-thousandth of a second.
    auto word = [](ISC_TIMESTAMP* r) {
        auto p = take(r);
        return p ? std::to_string(p->timestamp_date) + "/" + std::to_string(p->timestamp_time) : "NULL";
    };
    auto w = [](const ISC_TIMESTAMP& t) {
        return std::to_string(t.timestamp_date) + "/" + std::to_string(t.timestamp_time);
    };
    // maxdate and mindate do rank by the fraction, in either argument order, while equaldatetime
    // below calls a and b equal.
    EXPECT_EQ(word(maxdate(&a, &b)), w(b));
    EXPECT_EQ(word(maxdate(&b, &a)), w(b));
    EXPECT_EQ(word(mindate(&a, &b)), w(a));
    EXPECT_EQ(word(mindate(&b, &a)), w(a));
    // The date decides before the time: d loses in spite of its 23:59:59.
    EXPECT_EQ(word(maxdate(&d, &c)), w(c));
    EXPECT_EQ(word(mindate(&d, &c)), w(d));
    auto truth = [](ISC_LONG* r) { return *take(r); };
    EXPECT_EQ(truth(equaldate(&a, &c)), 1);
    EXPECT_EQ(truth(equaldatetime(&a, &c)), 0);
    EXPECT_EQ(truth(equaldatetime(&a, &b)), 1);  // fractions are not compared
    EXPECT_EQ(truth(equaldate(&a, &d)), 0);
    const ISC_TIMESTAMP e = ts(2009, 9, 25, 8, 0, 1);
    EXPECT_EQ(truth(equaldatetime(&a, &e)), 0);
}

TEST(DateMake, PeriodTexts) {
    // 10:30:00 plus 20:45:30 is 31:15:30, or one day and 07:15:30. The day part is written when it
    // is not zero, so shorter periods have three parts.
    EXPECT_EQ(text(addperiod("10:30:00", "20:45:30")), "01:07:15:30");
    EXPECT_EQ(text(subperiod("01:00:00", "02:30:00")), "-01:30:00");
    // -3600 + 1800 = -1800 seconds. The sign stands in front and covers the whole period, which is
    // why it survives an hour part of 00.
    EXPECT_EQ(text(addperiod("-1:00:00", "0:30:00")), "-00:30:00");
    EXPECT_EQ(text(subperiod("0:0:0", "0:0:0")), "00:00:00");
    EXPECT_EQ(text(addperiod("12:30", "1:00:00")), "NULL");
    EXPECT_EQ(text(subperiod("1:00:00", "x")), "NULL");
    struct Case {
        const char* in;
        const char* want;
    };
    // A text needs three or four parts with at most one sign, in front. Parts may exceed their
    // usual range: 0:90:90 is 5400 + 90 = 5490 seconds. Text after the last number is ignored, but
    // a further colon is not. The total must lie within 2147483647 either way: 596523:14:07 is
    // 596523 * 3600 + 847 and just fits.
    const Case cases[] = {
        {"1:00:00:00", "86400"},
        {"-0:00:30", "-30"},
        {"12:30", "NULL"},
        {"1:-2:3", "NULL"},
        {"0:90:90", "5490"},
        {" 1: 2: 3", "3723"},
        {"+1:2:3", "3723"},
        {"1:2:3xyz", "3723"},
        {"1:2:3:", "NULL"},
        {"1::3", "NULL"},
        {"--1:0:0", "NULL"},
        {"-", "NULL"},
        {"", "NULL"},
        {"1:2:3:4:5", "NULL"},
        {"a:b:c", "NULL"},
        {"1 :2:3", "NULL"},
        {"0:0:2147483647", "2147483647"},
        {"596523:14:07", "2147483647"},
        {"-596523:14:07", "-2147483647"},
        {"24855:03:14:07", "2147483647"},
        {"596523:14:08", "NULL"},
        {"-596523:14:08", "NULL"},
        {"0:0:2147483648", "NULL"},
        {"0:0:4294967296", "NULL"},
        {"99999:0:0:0", "NULL"},
    };
    for (const Case& c : cases) EXPECT_EQ(seconds(c.in), c.want) << "'" << c.in << "'";
    EXPECT_EQ(period(0), "00:00:00");
    EXPECT_EQ(period(90061), "01:01:01:01");
    EXPECT_EQ(period(-59), "-00:00:59");
    EXPECT_EQ(period(86399), "23:59:59");
    EXPECT_EQ(period(INT_MAX), "24855:03:14:07");
    EXPECT_EQ(period(-INT_MAX), "-24855:03:14:07");
    // The size of INT_MIN, 2147483648, does not fit a signed 32-bit number, so it cannot simply be
    // negated to write it. Its text is also one second beyond what period2seconds accepts.
    EXPECT_EQ(period(INT_MIN), "-24855:03:14:08");
    // Sums beyond 2147483647 seconds either way have no text.
    EXPECT_EQ(text(addperiod("24855:03:14:07", "0:0:0")), "24855:03:14:07");
    EXPECT_EQ(text(addperiod("24855:03:14:07", "0:0:1")), "NULL");
    EXPECT_EQ(text(subperiod("-24855:03:14:07", "0:0:1")), "NULL");
    // Taking away a negative second moves the sum toward zero, to -2147483646, so it fits again.
    EXPECT_EQ(text(subperiod("-24855:03:14:07", "-0:0:1")), "-24855:03:14:06");
    EXPECT_EQ(text(subperiod("24855:03:14:07", "-24855:03:14:07")), "NULL");
}

// Every text written reads back to its value and fits the declared 15 characters.
TEST(DateMake, PeriodTextsRoundTrip) {
    std::mt19937 rng(90061);
    // INT_MIN is left out because its text does not read back.
    std::uniform_int_distribution<ISC_LONG> any(-INT_MAX, INT_MAX);
    for (int i = 0; i < 20000; ++i) {
        // The first 100 rounds take -50 to 49, to cover zero and the change of sign; the rest are
        // random.
        ISC_LONG v = i < 100 ? i - 50 : any(rng);
        std::string p = period(v);
        // The longest text has a sign, five digits of days and three more parts, as in
        // -24855:03:14:07, which is exactly 15 characters.
        ASSERT_LE(p.size(), 15u);
        ASSERT_EQ(seconds(p.c_str()), std::to_string(v)) << p;
    }
}

TEST(DateMake, ArgumentsOutsideTheEngineRangeGiveNull) {
    const ISC_TIMESTAMP good = ts(2009, 9, 25);
    // The days start one step outside the valid range at either end. 864000000 is one past the
    // last time of day, and 0xFFFFFFFF would look like -1 if read as a signed number.
    const ISC_TIMESTAMP bad[] = {{-678576, 0}, {2973484, 0},   {INT_MIN, 0},
                                 {INT_MAX, 0}, {0, 864000000}, {0, 0xFFFFFFFFu}};
    for (const ISC_TIMESTAMP& t : bad) {
        long before = Allocations::count;
        EXPECT_EQ(datetodouble(&t), nullptr);
        EXPECT_EQ(timetodouble(&t), nullptr);
        EXPECT_EQ(stripdate(&t), nullptr);
        EXPECT_EQ(striptime(&t), nullptr);
        // The bad value comes first here and second in the next call, so both arguments are known
        // to be checked; the two equality tests do the same.
        EXPECT_EQ(maxdate(&t, &good), nullptr);
        EXPECT_EQ(mindate(&good, &t), nullptr);
        EXPECT_EQ(equaldate(&t, &good), nullptr);
        EXPECT_EQ(equaldatetime(&good, &t), nullptr);
        // The arguments are checked before memory is taken, so a refused call leaves no block
        // behind.
        EXPECT_EQ(Allocations::count, before);
    }
}

TEST(DateMake, NullArgumentsGiveNull) {
    // Valid values, passed below in the order each function declares, so that a NULL result comes
    // from the missing argument and not from a range check.
    const ISC_LONG y = 2009, m = 9, d = 25, h = 14, mi = 30, s = 15, n = 60;
    expect_null_in_each_position(encodedate, &y, &m, &d);
    expect_null_in_each_position(encodedatenull, &y, &m, &d);
    expect_null_in_each_position(r_encodedate, &d, &m, &y);
    expect_null_in_each_position(encodetime, &h, &mi, &s);
    expect_null_in_each_position(encodetimenull, &h, &mi, &s);
    expect_null_in_each_position(encodetimestamp, &y, &m, &d, &h, &mi, &s);
    expect_null_in_each_position(r_encodedatetime, &d, &m, &y, &h, &mi, &s);
    const ISC_TIMESTAMP a = ts(2009, 9, 25), b = ts(2009, 9, 26);
    for (auto f : {datetodouble, timetodouble}) expect_null_in_each_position(f, &a);
    for (auto f : {stripdate, striptime}) expect_null_in_each_position(f, &a);
    for (auto f : {maxdate, mindate}) expect_null_in_each_position(f, &a, &b);
    for (auto f : {equaldate, equaldatetime}) expect_null_in_each_position(f, &a, &b);
    double x = 1.5;
    expect_null_in_each_position(doubletodate, &x);
    expect_null_in_each_position(doubletotime, &x);
    // The casts turn the literals from character arrays into the const char* that these functions
    // take.
    expect_null_in_each_position(strtotime, static_cast<const char*>("12:00"));
    expect_null_in_each_position(addperiod, static_cast<const char*>("1:0:0"), static_cast<const char*>("1:0:0"));
    expect_null_in_each_position(subperiod, static_cast<const char*>("1:0:0"), static_cast<const char*>("1:0:0"));
    expect_null_in_each_position(period2seconds, static_cast<const char*>("1:0:0"));
    expect_null_in_each_position(seconds2period, &n);
}
