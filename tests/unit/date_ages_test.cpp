// Ages, distances and differences between two timestamps.
#include "standin.h"
#include "tavro_udf.h"

#include <climits>
#include <cstdint>
#include <string>

using namespace standin;

using TS = const ISC_TIMESTAMP*;
using INT = const ISC_LONG*;

extern "C" {
// One use declares the five forms of a unit. The iso part is pasted on last, after the form, so
// the names come out as ageinweeksnulliso and not ageinweeksisonull.
#define AGE_FORMS(unit, iso)                                               \
    ISC_LONG* agein##unit##iso(TS, TS);                                    \
    ISC_LONG* agein##unit##null##iso(TS, TS);                              \
    ISC_LONG* agein##unit##threshold##iso(TS, TS, INT, INT, INT, INT);     \
    ISC_LONG* agein##unit##thresholdnull##iso(TS, TS, INT, INT, INT, INT); \
    ISC_LONG* unit##between##iso(TS, TS);
// The empty second argument pastes as nothing and leaves the plain name, ageinyears.
AGE_FORMS(years, )
AGE_FORMS(months, )
AGE_FORMS(weeks, )
AGE_FORMS(weeks, iso)
AGE_FORMS(days, )
AGE_FORMS(hours, )
AGE_FORMS(minutes, )
AGE_FORMS(seconds, )
#undef AGE_FORMS
double* zeitdifferenz(TS, TS, const char*);
ISC_LONG* dtime(TS);
}

namespace {

using Age = ISC_LONG* (*)(TS, TS);
using Threshold = ISC_LONG* (*)(TS, TS, INT, INT, INT, INT);

// The INTEGER as text, or "NULL"; frees the block as the engine does.
std::string value(ISC_LONG* p) {
    // Turning NULL into a word lets one string comparison cover both outcomes, so the tables can
    // hold "NULL" next to numbers.
    auto r = take(p);
    return r ? std::to_string(*r) : "NULL";
}

// The type of the function pointer chooses between the two overloads: two timestamps here, and
// four more integers below.
std::string call(Age f, const ISC_TIMESTAMP& a, const ISC_TIMESTAMP& b) { return value(f(&a, &b)); }

std::string call(Threshold f, const ISC_TIMESTAMP& a, const ISC_TIMESTAMP& b, ISC_LONG min, ISC_LONG minflag,
                 ISC_LONG max, ISC_LONG maxflag) {
    // All six arguments go by address. Each limit is followed directly by its own flag, min first
    // and then max, and mixing them up would still compile because the four share one type.
    return value(f(&a, &b, &min, &minflag, &max, &maxflag));
}

double zd(const ISC_TIMESTAMP& a, const ISC_TIMESTAMP& b, const char* unit) {
    auto r = take(zeitdifferenz(&a, &b, unit));
    EXPECT_NE(r, nullptr) << unit;
    // The fallback only avoids dereferencing a null pointer after the failure has been recorded.
    // None of the expected differences has this value.
    return r ? *r : -12345.0;
}

// The five forms of one unit side by side, so that a test can hold each of them against the plain
// age.
struct Unit {
    const char* name;
    Age plain, null;
    Threshold threshold, thresholdnull;
    Age between;
};

// The two week rules have separate rows because they count differently. The tests of the forms and
// of null arguments loop over this table, so a unit without a row would escape both.
const Unit units[] = {
    {"years", ageinyears, ageinyearsnull, ageinyearsthreshold, ageinyearsthresholdnull, yearsbetween},
    {"months", ageinmonths, ageinmonthsnull, ageinmonthsthreshold, ageinmonthsthresholdnull, monthsbetween},
    {"weeks", ageinweeks, ageinweeksnull, ageinweeksthreshold, ageinweeksthresholdnull, weeksbetween},
    {"weeksiso", ageinweeksiso, ageinweeksnulliso, ageinweeksthresholdiso, ageinweeksthresholdnulliso,
     weeksbetweeniso},
    {"days", ageindays, ageindaysnull, ageindaysthreshold, ageindaysthresholdnull, daysbetween},
    {"hours", ageinhours, ageinhoursnull, ageinhoursthreshold, ageinhoursthresholdnull, hoursbetween},
    {"minutes", ageinminutes, ageinminutesnull, ageinminutesthreshold, ageinminutesthresholdnull, minutesbetween},
    {"seconds", ageinseconds, ageinsecondsnull, ageinsecondsthreshold, ageinsecondsthresholdnull, secondsbetween},
};

// One expectation for a plain age, counted from the first moment to the second and negative when
// the second is earlier.
struct Case {
    Age f;
    ISC_TIMESTAMP from, to;
    const char* expected;
};

// A deterministic spread of moments, 1 to 9999 and densely around 1900.
struct Lcg {
    // The state wraps modulo 2^64, which is well defined for unsigned numbers, so a given seed
    // yields the same moments on every platform.
    std::uint64_t s;
    std::uint32_t next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short periods, so the top 31 are used.
        // Results are therefore below 2^31.
        return static_cast<std::uint32_t>(s >> 33);
    }
};

// Engine day number 0 (17 November 1858) was a Wednesday.
long long sunday_on_or_before(long long mjd) {
    // Here 0 is Sunday, and adding 3 puts day 0 on Wednesday. The second step of + 7 and % 7 is
    // for days before it, where % gives a negative remainder: day -4 gives -1, then 6, a Saturday,
    // and the Sunday found is day -10.
    long long wday = ((mjd + 3) % 7 + 7) % 7;
    return mjd - wday;
}

}  // namespace

TEST(DateAges, EachRuleOnItsEdges) {
    // Years and months start from the plain calendar difference and are corrected by at most one.
    // If the end lies in the same or a later year, one is taken off while the anniversary is not
    // reached, so June to May 2010 is 0 - 1 = -1. If it lies in an earlier year, one is added back
    // when the end falls after the anniversary, so June 2010 to July 2009 is -1 + 1 = 0. Months
    // work alike: December 15 2008 to January 14 2010 is 13 - 1 = 12.
    const Case cases[] = {
        // completed years; the time of day decides on the anniversary itself
        {ageinyears, ts(1970, 6, 1), ts(2009, 5, 31), "38"},
        {ageinyears, ts(1970, 6, 1), ts(2009, 6, 1), "39"},
        {ageinyears, ts(1970, 6, 1, 12), ts(2009, 6, 1, 11, 59, 59), "38"},
        {ageinyears, ts(1970, 6, 1, 12), ts(2009, 6, 1, 12), "39"},
        {ageinyears, ts(2008, 2, 29), ts(2009, 2, 28), "0"},
        {ageinyears, ts(2008, 2, 29), ts(2009, 3, 1), "1"},
        {ageinyears, ts(2009, 6, 1, 12, 0, 0, 9999), ts(2010, 6, 1, 12), "1"},  // fraction ignored
        {ageinyears, ts(1850, 3, 15), ts(2009, 3, 15), "159"},
        {ageinyears, ts(1, 1, 1), ts(9999, 12, 31, 23, 59, 59), "9998"},
        // backwards: -1 within the same year, toward zero across years
        {ageinyears, ts(2010, 6, 1), ts(2010, 5, 1), "-1"},
        {ageinyears, ts(2010, 6, 1), ts(2009, 7, 1), "0"},
        {ageinyears, ts(2010, 6, 1), ts(2009, 5, 1), "-1"},
        {ageinyears, ts(2010, 6, 1), ts(2008, 6, 1), "-2"},
        {ageinyears, ts(2010, 6, 1, 12), ts(2008, 6, 1, 13), "-1"},
        // completed months
        {ageinmonths, ts(2009, 1, 31), ts(2009, 2, 28), "0"},
        {ageinmonths, ts(2009, 1, 31), ts(2009, 3, 1), "1"},
        {ageinmonths, ts(2009, 1, 15, 8), ts(2009, 2, 15, 7, 59, 59), "0"},
        {ageinmonths, ts(2009, 1, 15, 8), ts(2009, 2, 15, 8), "1"},
        {ageinmonths, ts(2008, 12, 15), ts(2010, 1, 14), "12"},
        {ageinmonths, ts(1899, 11, 15), ts(1900, 2, 15), "3"},
        {ageinmonths, ts(2009, 6, 15), ts(2009, 6, 10), "-1"},
        {ageinmonths, ts(2009, 6, 15), ts(2009, 5, 20), "0"},
        {ageinmonths, ts(2009, 6, 15), ts(2009, 5, 10), "-1"},
        {ageinmonths, ts(2010, 1, 10), ts(2008, 12, 20), "-12"},
        // Sundays passed (W) and seven-day spans (WI)
        {ageinweeks, ts(2009, 9, 26), ts(2009, 9, 27), "1"},
        {ageinweeksiso, ts(2009, 9, 26), ts(2009, 9, 27), "0"},
        {ageinweeks, ts(2009, 9, 20), ts(2009, 9, 26, 23, 59, 59), "0"},
        {ageinweeks, ts(2009, 9, 20), ts(2009, 9, 27), "1"},
        {ageinweeksiso, ts(2009, 9, 20, 12), ts(2009, 9, 27, 11), "1"},
        {ageinweeks, ts(2009, 9, 27), ts(2009, 9, 26), "-1"},
        {ageinweeksiso, ts(2009, 9, 27), ts(2009, 9, 21), "0"},
        {ageinweeksiso, ts(2009, 9, 27), ts(2009, 9, 20), "-1"},
        {ageinweeks, ts(1899, 12, 30), ts(1899, 12, 31), "1"},  // Saturday to Sunday
        {ageinweeks, ts(1899, 12, 31), ts(1900, 1, 7), "1"},    // Sunday to Sunday across 1900
        {ageinweeksiso, ts(1899, 12, 25), ts(1900, 1, 8), "2"},
        // calendar days
        {ageindays, ts(2009, 9, 25, 23, 59), ts(2009, 9, 26, 0, 1), "1"},
        {ageindays, ts(2009, 9, 26, 0, 1), ts(2009, 9, 25, 23, 59), "-1"},
        {ageindays, ts(2008, 2, 28), ts(2008, 3, 1), "2"},
        {ageindays, ts(1900, 2, 28), ts(1900, 3, 1), "1"},
        {ageindays, ts(1899, 12, 31, 23), ts(1900, 1, 1), "1"},
        {ageindays, ts(1850, 3, 1), ts(1850, 1, 1), "-59"},
        {ageindays, ts(1, 1, 1), ts(9999, 12, 31), "3652058"},
        // whole hours, minutes and seconds, cut toward zero
        {ageinhours, ts(2009, 9, 25, 10, 30), ts(2009, 9, 25, 12, 29), "1"},
        {ageinhours, ts(2009, 9, 25, 12, 29), ts(2009, 9, 25, 10, 30), "-1"},
        {ageinhours, ts(2009, 9, 25, 23, 30), ts(2009, 9, 27, 0, 29, 59), "24"},
        {ageinhours, ts(2009, 9, 27, 0, 29, 59), ts(2009, 9, 25, 23, 30), "-24"},
        {ageinhours, ts(1899, 12, 31, 22), ts(1900, 1, 1, 1), "3"},
        {ageinhours, ts(1, 1, 1), ts(9999, 12, 31), "87649392"},
        {ageinminutes, ts(2009, 9, 25, 10, 30, 59), ts(2009, 9, 25, 10, 31), "0"},
        {ageinminutes, ts(2009, 9, 25, 10, 30), ts(2009, 9, 25, 10, 31, 59), "1"},
        {ageinminutes, ts(2009, 9, 25, 10, 31, 59), ts(2009, 9, 25, 10, 30), "-1"},
        {ageinminutes, ts(2009, 2, 28, 23, 59), ts(2009, 3, 1, 0, 1), "2"},
        {ageinseconds, ts(2009, 12, 31, 23, 59, 59), ts(2010, 1, 1, 0, 0, 1), "2"},
        {ageinseconds, ts(2009, 1, 1, 0, 0, 0, 9999), ts(2009, 1, 1, 0, 0, 1), "1"},
        {ageinseconds, ts(2009, 1, 2), ts(2009, 1, 1), "-86400"},
    };
    // The check is not fatal, so one run reports every row that fails, each with its two moments.
    for (const Case& c : cases) EXPECT_EQ(call(c.f, c.from, c.to), c.expected) << show(c.from) << " to " << show(c.to);
}

// Day, week and second counts against the engine's own continuous day numbers,
// on pairs up to 60 years apart all over the calendar and densely around 1900.
TEST(DateAges, CountsAgreeWithTheEnginesDayNumbers) {
    Lcg rng{42};
    // Both ends of the calendar are taken as day numbers in 64 bits, so the sums and differences
    // below cannot overflow.
    const long long first = ts(1, 1, 1).timestamp_date, last = ts(9999, 12, 31).timestamp_date;
    // Together with the % 1096 below, this start covers the days from 1 January 1899 to 1 January
    // 1902.
    const long long around_1900 = ts(1899, 1, 1).timestamp_date;
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds stay near 1900 and even ones range over the whole calendar. The second moment
        // lies up to 21914 days later, so leaving out the last 22000 days keeps it within the year
        // 9999.
        long long base = i % 2 ? around_1900 + rng.next() % 1096 : first + rng.next() % (last - first - 22000);
        // Times count ten-thousandths of a second. The first moment gets a fraction and the second
        // does not, which brings out whether fractions are dropped.
        ISC_TIMESTAMP a{static_cast<ISC_DATE>(base), (rng.next() % 86400) * 10000 + rng.next() % 10000};
        ISC_TIMESTAMP b{static_cast<ISC_DATE>(base + rng.next() % 21915), (rng.next() % 86400) * 10000};
        // Every third pair runs backwards, so the negative counts and their rounding are tested as
        // well.
        if (i % 3 == 0) std::swap(a, b);
        long long days = static_cast<long long>(b.timestamp_date) - a.timestamp_date;
        // The fraction is dropped from each moment before subtracting, not from the difference:
        // from 0.9999 to 1.0 seconds is one whole second.
        long long secs = days * 86400 + static_cast<long long>(b.timestamp_time / 10000) - a.timestamp_time / 10000;
        SCOPED_TRACE(show(a) + " to " + show(b));
        ASSERT_EQ(call(ageindays, a, b), std::to_string(days));
        // Integer division cuts toward zero, so six days backwards make 0 weeks, not -1.
        ASSERT_EQ(call(ageinweeksiso, a, b), std::to_string(days / 7));
        // Both moments are moved back to their Sunday, so the difference is a multiple of 7 and
        // divides exactly. Saturday to the next Sunday gives 7 / 7 = 1 although only one day has
        // passed.
        ASSERT_EQ(call(ageinweeks, a, b),
                  std::to_string((sunday_on_or_before(b.timestamp_date) - sunday_on_or_before(a.timestamp_date)) / 7));
        ASSERT_EQ(call(ageinseconds, a, b), std::to_string(secs));
        ASSERT_EQ(call(ageinminutes, a, b), std::to_string(secs / 60));
        ASSERT_EQ(call(ageinhours, a, b), std::to_string(secs / 3600));
        // 15020 is the engine's day number for 1 January 1900, the day that dtime counts as 0.
        ASSERT_EQ(value(dtime(&a)), std::to_string(a.timestamp_date - 15020LL));
    }
}

TEST(DateAges, DtimeCountsFrom1900AndRunsOnBeforeIt) {
    // The year 1900 had no leap day, so 1 March is 31 + 28 = 59 and 31 December is 364. The
    // century to 2000 has 24 leap days: 36500 + 24 = 36524. A whole cycle of 400 years has 97,
    // which makes 146097 days.
    const struct {
        ISC_TIMESTAMP t;
        const char* expected;
    } cases[] = {
        {ts(1900, 1, 1), "0"},          {ts(1900, 3, 1, 23, 59, 59), "59"}, {ts(1900, 12, 31), "364"},
        {ts(2000, 1, 1), "36524"},      {ts(2009, 9, 25), "40079"},         {ts(1899, 12, 31), "-1"},
        {ts(1899, 1, 1), "-365"},       {ts(1, 1, 1), "-693595"},           {ts(9999, 12, 31), "2958463"},
        {ts(2300, 1, 1), "146097"},  // one whole cycle on
    };
    for (const auto& c : cases) EXPECT_EQ(value(dtime(&c.t)), c.expected) << show(c.t);
    // From 1900 on it is the shared day count itself.
    for (ISC_TIMESTAMP t : {ts(1900, 1, 1), ts(1904, 2, 29), ts(2009, 9, 25), ts(2299, 12, 31), ts(9999, 12, 31)})
        EXPECT_EQ(value(dtime(&t)), std::to_string(tavro::intern_dtime(t))) << show(t);
}

// Every form of every unit follows its plain age: null rejects negatives, the
// threshold forms with both limits off are the plain and null forms, and the
// distance is the age from the earlier moment to the later one in either order.
TEST(DateAges, FormsFollowThePlainAge) {
    // Each moment is paired with each, itself included. The list holds two times on one day, a
    // Saturday night with the Sunday after it, and a turn of the year, so that a small step
    // changes some units and not others.
    const ISC_TIMESTAMP moments[] = {
        ts(2010, 6, 1, 12), ts(2010, 5, 1),       ts(2009, 7, 1, 8, 15), ts(2009, 6, 1, 12), ts(2010, 6, 1, 11),
        ts(2010, 6, 3),     ts(2009, 9, 26, 23),  ts(2009, 9, 27, 1),    ts(1999, 12, 31),   ts(2000, 1, 1, 0, 0, 1),
    };
    for (const Unit& u : units) {
        for (const ISC_TIMESTAMP& a : moments) {
            for (const ISC_TIMESTAMP& b : moments) {
                SCOPED_TRACE(std::string(u.name) + " " + show(a) + " to " + show(b));
                std::string plain = call(u.plain, a, b);
                // Every span here fits an INTEGER, so NULL is wrong. The check is fatal because
                // the first character of the text is then taken as the sign.
                ASSERT_NE(plain, "NULL");
                std::string nonneg = plain[0] == '-' ? "NULL" : plain;
                EXPECT_EQ(call(u.null, a, b), nonneg);
                // The limits contradict each other, with min 5 above max -5, so if a form heeded
                // either one despite its flag of 0, ages on the wrong side of that limit would
                // change.
                EXPECT_EQ(call(u.threshold, a, b, 5, 0, -5, 0), plain);
                EXPECT_EQ(call(u.thresholdnull, a, b, 5, 0, -5, 0), nonneg);
                // The date decides first and the time only within the same day. For equal moments
                // this is false, and the reversed call below gives the same age of 0.
                bool a_first = a.timestamp_date != b.timestamp_date ? a.timestamp_date < b.timestamp_date
                                                                    : a.timestamp_time < b.timestamp_time;
                // The distance is always built from the forward age. Taking the absolute value of
                // a backward one would be wrong, since within a year that is -1 while the distance
                // is 0.
                std::string forward = a_first ? plain : call(u.plain, b, a);
                EXPECT_EQ(call(u.between, a, b), forward);
                EXPECT_EQ(call(u.between, b, a), forward);
                // A distance may be zero but never negative, whichever way round the moments came.
                ASSERT_NE(forward[0], '-');
            }
        }
    }
}

TEST(DateAges, BetweenIsTheSameInEitherOrder) {
    // Backwards within one year the age is -1; the distance is still 0.
    EXPECT_EQ(call(yearsbetween, ts(2010, 6, 1), ts(2010, 5, 1)), "0");
    EXPECT_EQ(call(yearsbetween, ts(2010, 5, 1), ts(2010, 6, 1)), "0");
    EXPECT_EQ(call(yearsbetween, ts(2010, 6, 1), ts(2009, 7, 1)), "0");
    EXPECT_EQ(call(yearsbetween, ts(2009, 7, 1), ts(2010, 6, 1)), "0");
    EXPECT_EQ(call(yearsbetween, ts(2010, 6, 1), ts(2009, 5, 1)), "1");
    EXPECT_EQ(call(monthsbetween, ts(2009, 6, 15), ts(2009, 6, 10)), "0");
    EXPECT_EQ(call(monthsbetween, ts(2009, 6, 15), ts(2009, 5, 10)), "1");
    // One day apart but with a Sunday passed between them, so the distance is a whole week. The
    // iso form in the next line counts days instead: 8 / 7 = 1.
    EXPECT_EQ(call(weeksbetween, ts(2009, 9, 27), ts(2009, 9, 26)), "1");
    EXPECT_EQ(call(weeksbetweeniso, ts(2009, 10, 4), ts(2009, 9, 26)), "1");
    EXPECT_EQ(call(daysbetween, ts(2009, 9, 26), ts(2009, 9, 20)), "6");
    EXPECT_EQ(call(hoursbetween, ts(2009, 9, 25, 12, 29), ts(2009, 9, 25, 10, 30)), "1");
    EXPECT_EQ(call(minutesbetween, ts(2009, 9, 25, 12), ts(2009, 9, 25, 10, 30)), "90");
    EXPECT_EQ(call(secondsbetween, ts(2009, 9, 25, 0, 0, 1), ts(2009, 9, 24, 23, 59, 59)), "2");
}

TEST(DateAges, ThresholdsClampTheAge) {
    // Most of the end dates below share this month and day, so the age is just the difference of
    // the years. The ones on 9 March 1960 fall a day before birth and give -1.
    const ISC_TIMESTAMP birth = ts(1960, 3, 10);
    // The lower limit is tried first, and a value raised to it is not tested against the upper
    // one: with min 50 and max 30, age 40 becomes 50 while age 60 becomes 30. The null form looks
    // at the sign after clamping, so -1 raised to 5 stays 5, but -10 raised to -5 is NULL.
    const struct {
        ISC_TIMESTAMP to;  // age in years
        ISC_LONG min, minflag, max, maxflag;
        const char *threshold, *thresholdnull;
    } cases[] = {
        {ts(1970, 3, 10), 18, 1, 65, 1, "18", "18"},  // 10
        {ts(2030, 3, 10), 18, 1, 65, 1, "65", "65"},  // 70
        {ts(2000, 3, 10), 18, 1, 65, 1, "40", "40"},
        {ts(1970, 3, 10), 18, 0, 65, 0, "10", "10"},
        {ts(2030, 3, 10), 18, 0, 65, 0, "70", "70"},
        {ts(1970, 3, 10), 18, 2, 65, 1, "10", "10"},  // only 1 switches a limit on
        {ts(2030, 3, 10), 18, 1, 65, -1, "70", "70"},
        {ts(1970, 3, 10), 50, 1, 30, 1, "50", "50"},  // min above max: the lower limit wins
        {ts(2000, 3, 10), 50, 1, 30, 1, "50", "50"},
        {ts(2020, 3, 10), 50, 1, 30, 1, "30", "30"},
        {ts(1960, 3, 9), 0, 0, 65, 1, "-1", "NULL"},   // negative age
        {ts(1960, 3, 9), 5, 1, 65, 1, "5", "5"},       // raised to min
        {ts(1950, 3, 10), -5, 1, 0, 0, "-5", "NULL"},  // -10 raised to a negative min
        {ts(1960, 3, 9), -5, 1, 0, 0, "-1", "NULL"},
        {ts(2000, 3, 10), 0, 0, -3, 1, "-3", "NULL"},  // lowered to a negative max
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.to));
        EXPECT_EQ(call(ageinyearsthreshold, birth, c.to, c.min, c.minflag, c.max, c.maxflag), c.threshold);
        EXPECT_EQ(call(ageinyearsthresholdnull, birth, c.to, c.min, c.minflag, c.max, c.maxflag), c.thresholdnull);
    }
    // Every unit's threshold forms clamp the age of its own unit.
    const ISC_TIMESTAMP from = ts(2009, 1, 1), to = ts(2009, 3, 1, 6);  // 59 days 6 hours
    const struct {
        Threshold threshold, thresholdnull;
        ISC_LONG age;
    } per_unit[] = {
        {ageinyearsthreshold, ageinyearsthresholdnull, 0},
        {ageinmonthsthreshold, ageinmonthsthresholdnull, 2},
        {ageinweeksthreshold, ageinweeksthresholdnull, 9},
        {ageinweeksthresholdiso, ageinweeksthresholdnulliso, 8},
        {ageindaysthreshold, ageindaysthresholdnull, 59},
        {ageinhoursthreshold, ageinhoursthresholdnull, 1422},
        {ageinminutesthreshold, ageinminutesthresholdnull, 85320},
        {ageinsecondsthreshold, ageinsecondsthresholdnull, 5119200},
    };
    for (const auto& u : per_unit) {
        SCOPED_TRACE(u.age);
        EXPECT_EQ(call(u.threshold, from, to, u.age, 1, u.age, 1), std::to_string(u.age));
        // A lower limit one above the age must raise it, and in the next line an upper limit one
        // below must lower it: 59 days become 60 and 58. The limit that is switched off holds 0
        // and must not matter.
        EXPECT_EQ(call(u.threshold, from, to, u.age + 1, 1, 0, 0), std::to_string(u.age + 1));
        EXPECT_EQ(call(u.threshold, from, to, 0, 0, u.age - 1, 1), std::to_string(u.age - 1));
        // Reversed, the age is negative in every unit, and a lower limit of -1 cannot make it
        // positive. In the next line the upper limit pulls a good age down to -1, which is NULL as
        // well.
        EXPECT_EQ(call(u.thresholdnull, to, from, -1, 0, 0, 0), "NULL");
        EXPECT_EQ(call(u.thresholdnull, from, to, 0, 0, -1, 1), "NULL");
    }
}

TEST(DateAges, AgesBeyondAnIntegerAreNullUnlessALimitHoldsThem) {
    const ISC_TIMESTAMP start = ts(2009, 1, 1);
    // The span is 2^31 - 1 seconds, the largest INTEGER. One second more has no representation and
    // gives NULL instead of wrapping round to a negative number.
    EXPECT_EQ(call(ageinseconds, start, ts(2077, 1, 19, 3, 14, 7)), "2147483647");
    EXPECT_EQ(call(ageinseconds, start, ts(2077, 1, 19, 3, 14, 8)), "NULL");
    // Downwards the range reaches one further, to -2^31, so this limit lies one second beyond the
    // mirror image of the upper one.
    EXPECT_EQ(call(ageinseconds, start, ts(1940, 12, 13, 20, 45, 52)), "-2147483648");
    EXPECT_EQ(call(ageinseconds, start, ts(1940, 12, 13, 20, 45, 51)), "NULL");
    // The plain age over this span fits when counted backwards, as -2147483648, but the distance
    // is positive and one too large.
    EXPECT_EQ(call(secondsbetween, ts(1940, 12, 13, 20, 45, 52), start), "NULL");  // 2^31
    EXPECT_EQ(call(secondsbetween, ts(1940, 12, 13, 20, 45, 53), start), "2147483647");
    // The age is positive, so it is the size that makes this NULL and not the sign: 109 years are
    // about 3.4 thousand million seconds.
    EXPECT_EQ(call(ageinsecondsnull, ts(1900, 1, 1), start), "NULL");

    const ISC_TIMESTAMP old = ts(1, 1, 1), late = ts(9999, 12, 31);
    // The whole calendar is 3652058 * 1440 = 5258963520 minutes, more than twice the largest
    // INTEGER.
    EXPECT_EQ(call(ageinminutes, old, late), "NULL");
    EXPECT_EQ(call(minutesbetween, late, old), "NULL");
    // Four thousand years are ten cycles of 146097 days, and 1460970 * 1440 = 2103796800 still
    // fits. Ninety years more go past the limit.
    EXPECT_EQ(call(ageinminutes, ts(2009, 1, 1), ts(6009, 1, 1)), "2103796800");
    EXPECT_EQ(call(ageinminutes, ts(2009, 1, 1), ts(6099, 1, 1)), "NULL");
    // The limits apply to the exact age.
    EXPECT_EQ(call(ageinsecondsthreshold, old, late, 0, 0, 1000000, 1), "1000000");
    // The true age is far below the INTEGER range, yet the result is a number: the range is
    // checked only after the limits have been applied.
    EXPECT_EQ(call(ageinsecondsthreshold, late, old, -7, 1, 0, 0), "-7");
    EXPECT_EQ(call(ageinsecondsthresholdnull, late, old, 7, 1, 0, 0), "7");
    // A lower limit does nothing for an age that is too large, so this one stays out of range.
    EXPECT_EQ(call(ageinsecondsthreshold, old, late, -7, 1, 0, 0), "NULL");
    EXPECT_EQ(call(ageinminutesthresholdnull, old, late, 0, 0, INT_MAX, 1), "2147483647");
    EXPECT_EQ(call(ageinminutesthreshold, late, old, INT_MIN, 1, 0, 0), "-2147483648");
    // Raised to INT_MIN the age does fit, as the line before shows, but it is still negative and
    // the null form refuses it.
    EXPECT_EQ(call(ageinminutesthresholdnull, late, old, INT_MIN, 1, 0, 0), "NULL");
}

TEST(DateAges, ZeitdifferenzInEachUnit) {
    // The first argument is the later moment. This difference is first minus second, the opposite
    // direction to the ages, so these two give positive results.
    const ISC_TIMESTAMP a = ts(2009, 9, 26, 12), b = ts(2009, 9, 25);
    EXPECT_EQ(zd(a, b, "h"), 36.0);
    EXPECT_EQ(zd(a, b, "t"), 1.5);
    EXPECT_EQ(zd(a, b, "m"), 2160.0);
    EXPECT_EQ(zd(a, b, "s"), 129600.0);
    EXPECT_EQ(zd(b, a, "h"), -36.0);
    EXPECT_EQ(zd(b, a, "t"), -1.5);
    // Days and times of day may have opposite signs.
    EXPECT_EQ(zd(ts(2009, 9, 26, 6), ts(2009, 9, 25, 18), "h"), 12.0);
    // One day forward and twelve hours back: 24 + (6 - 18) = 12 hours, which is half a day.
    EXPECT_EQ(zd(ts(2009, 9, 26, 6), ts(2009, 9, 25, 18), "t"), 0.5);
    // Parts of a unit are kept, where the ages would cut them off.
    EXPECT_EQ(zd(ts(2009, 9, 25, 10, 30), ts(2009, 9, 25, 10), "h"), 0.5);
    EXPECT_EQ(zd(ts(2009, 9, 25, 10, 0, 30), ts(2009, 9, 25, 10), "m"), 0.5);
    EXPECT_EQ(zd(ts(1900, 1, 1), ts(1899, 12, 31, 12), "h"), 12.0);
    // The product is about 3.2e11, beyond 32 bits, so it is worked out in double, where whole
    // numbers of this size are exact.
    EXPECT_EQ(zd(ts(9999, 12, 31), ts(1, 1, 1), "s"), 3652058.0 * 86400);
    // Each moment loses its fraction first, so this is 1 - 0 and not 1.9999 - 0.5.
    EXPECT_EQ(zd(ts(2009, 1, 1, 0, 0, 1, 9999), ts(2009, 1, 1, 0, 0, 0, 5000), "s"), 1.0);  // whole seconds
    // Units are single lower-case letters; anything else is 0.0.
    for (const char* unit : {"x", "hh", "", "H", "T", "h ", " h", "\xE4"}) EXPECT_EQ(zd(a, b, unit), 0.0) << unit;
}

TEST(DateAges, NullInAnyPositionGivesNull) {
    const ISC_TIMESTAMP a = ts(1970, 6, 1), b = ts(2009, 5, 31);
    // One value serves as both limits and both flags, which gives a valid call with min and max
    // equal and both switched on.
    const ISC_LONG n = 1;
    for (const Unit& u : units) {
        SCOPED_TRACE(u.name);
        expect_null_in_each_position(u.plain, &a, &b);
        expect_null_in_each_position(u.null, &a, &b);
        expect_null_in_each_position(u.between, &a, &b);
        expect_null_in_each_position(u.threshold, &a, &b, &n, &n, &n, &n);
        expect_null_in_each_position(u.thresholdnull, &a, &b, &n, &n, &n, &n);
    }
    // The cast turns the literal from an array into the pointer type of the parameter.
    expect_null_in_each_position(zeitdifferenz, &a, &b, static_cast<const char*>("h"));
    expect_null_in_each_position(dtime, &a);
}
