// Working days and industrial minutes, checked on random pairs against counts
// made another way: weekdays day by day from std::chrono's calendar, industrial
// minutes from whole-second sums in integers.
#include "standin.h"
#include "tavro_udf.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>

using namespace standin;
namespace chr = std::chrono;

extern "C" {
ISC_LONG* countweekdays(const ISC_TIMESTAMP*, const ISC_TIMESTAMP*, const ISC_LONG*);
ISC_LONG* ageinworkingdays(const ISC_TIMESTAMP*, const ISC_TIMESTAMP*, const ISC_LONG*);
ISC_LONG* ageinworkingdaysthreshold(const ISC_TIMESTAMP*, const ISC_TIMESTAMP*, const ISC_LONG*, const ISC_LONG*,
                                    const ISC_LONG*, const ISC_LONG*, const ISC_LONG*);
ISC_LONG* workingdaysbetween(const ISC_TIMESTAMP*, const ISC_TIMESTAMP*, const ISC_LONG*);
ISC_LONG* indminutesbetween(const ISC_TIMESTAMP*, const ISC_TIMESTAMP*);
ISC_LONG* indminutesbetweenthr(ISC_TIMESTAMP*, ISC_TIMESTAMP*, const ISC_TIME*, const ISC_LONG*, const ISC_TIME*,
                               const ISC_LONG*);
ISC_LONG* indminutesbetweenthrib(ISC_TIMESTAMP*, ISC_TIMESTAMP*, const ISC_TIMESTAMP*, const ISC_LONG*,
                                 const ISC_TIMESTAMP*, const ISC_LONG*);
}

namespace {

constexpr long long engine_epoch = -40587;  // 1858-11-17 in days from 1970-01-01

// Random days keep this far inside the engine's years, so that spans stay in them.
int engine_day_lo() { return -678575 + 5000; }
int engine_day_hi() { return 2973483 - 5000; }

chr::sys_days day_of(const ISC_TIMESTAMP& t) { return chr::sys_days{chr::days{t.timestamp_date + engine_epoch}}; }

// 1 = Monday ... 7 = Sunday.
int iso_weekday(chr::sys_days d) { return static_cast<int>(chr::weekday{d}.iso_encoding()); }

// Null or the value, as text, so that failures print both.
std::string str(const ISC_LONG* p) { return p ? std::to_string(*p) : "NULL"; }
std::string str(standin::Result<ISC_LONG> r) { return str(r.get()); }

std::string count(const ISC_TIMESTAMP& a, const ISC_TIMESTAMP& b, ISC_LONG d) {
    return str(take(countweekdays(&a, &b, &d)));
}
std::string age(const ISC_TIMESTAMP& a, const ISC_TIMESTAMP& b, ISC_LONG s) {
    return str(take(ageinworkingdays(&a, &b, &s)));
}
std::string between(const ISC_TIMESTAMP& a, const ISC_TIMESTAMP& b, ISC_LONG s) {
    return str(take(workingdaysbetween(&a, &b, &s)));
}
std::string ind(const ISC_TIMESTAMP& a, const ISC_TIMESTAMP& b) { return str(take(indminutesbetween(&a, &b))); }

ISC_TIME clock(int h, int m, int s = 0) { return static_cast<ISC_TIME>(((h * 60 + m) * 60 + s) * 10000); }

std::string thr(ISC_TIMESTAMP a, ISC_TIMESTAMP b, ISC_TIME start, ISC_LONG sf, ISC_TIME end, ISC_LONG ef) {
    return str(take(indminutesbetweenthr(&a, &b, &start, &sf, &end, &ef)));
}

// Day-by-day count of the dates on weekday d from the earlier to the later date.
long long count_by_days(const ISC_TIMESTAMP& a, const ISC_TIMESTAMP& b, long long d) {
    chr::sys_days x = day_of(a), y = day_of(b);
    if (y < x) std::swap(x, y);
    long long n = 0;
    for (chr::sys_days i = x; i <= y; i += chr::days{1}) n += iso_weekday(i) == d;
    return n;
}

// The age in working days from the day-by-day counts: the day difference, then
// each digit's count taken off while the running value is positive, else added.
long long working_by_days(const ISC_TIMESTAMP& from, const ISC_TIMESTAMP& to, long long set) {
    long long v = (day_of(to) - day_of(from)).count();
    for (; set > 0; set /= 10) {
        long long c = count_by_days(from, to, set % 10);
        v = v > 0 ? v - c : v + c;
    }
    return v;
}

// Industrial minutes in integers: whole minutes rounded half up, then 5/3 of
// them rounded to the nearest (5k/3 never ends in a half).
long long industrial_of_seconds(long long s) {
    s = s < 0 ? -s : s;
    long long k = (s + 30) / 60;
    return (10 * k + 3) / 6;
}

long long seconds_of(const ISC_TIMESTAMP& t) {
    return (static_cast<long long>(t.timestamp_date) * 86400) + t.timestamp_time / 10000;
}

// The daily limits by a sum over the days: the rest of the first day from the
// moved start, whole days between, and the last day up to the moved end.
long long limited_by_days(const ISC_TIMESTAMP& a, const ISC_TIMESTAMP& b, int start, bool sf, int end, bool ef) {
    bool swap = b.timestamp_date < a.timestamp_date ||
                (b.timestamp_date == a.timestamp_date && b.timestamp_time < a.timestamp_time);
    ISC_TIMESTAMP e = swap ? b : a, l = swap ? a : b;
    long long es = e.timestamp_time / 10000, ls = l.timestamp_time / 10000;
    if (sf && es / 60 < start) es = start * 60LL + es % 60;
    if (ef && ls / 60 > end) ls = end * 60LL + ls % 60;
    long long days = l.timestamp_date - e.timestamp_date;
    long long s = days == 0 ? ls - es : (86400 - es) + 86400 * (days - 1) + ls;
    return industrial_of_seconds(s);  // moved ends that cross count as in either order
}

}  // namespace

TEST(DateWork, CountWeekdaysOfTheListedDates) {
    const ISC_TIMESTAMP mon28 = ts(2009, 9, 28, 12), sun4 = ts(2009, 10, 4, 1), sun27 = ts(2009, 9, 27, 23);
    EXPECT_EQ(count(mon28, sun4, 1), "1");
    EXPECT_EQ(count(mon28, sun4, 7), "1");
    EXPECT_EQ(count(sun27, sun4, 7), "2");
    EXPECT_EQ(count(sun4, sun27, 7), "2");
    for (ISC_LONG d : {0, 8, 9, -1, INT_MIN, INT_MAX}) EXPECT_EQ(count(sun27, sun4, d), "0") << d;
    EXPECT_EQ(count(sun27, sun27, 7), "1");
    EXPECT_EQ(count(sun27, sun27, 1), "0");
}

TEST(DateWork, WorkingDaysOfTheListedDates) {
    const ISC_TIMESTAMP mon28 = ts(2009, 9, 28), fri2 = ts(2009, 10, 2), sat3 = ts(2009, 10, 3), sun4 = ts(2009, 10, 4),
                        mon5 = ts(2009, 10, 5);
    EXPECT_EQ(age(mon28, mon5, 67), "5");
    EXPECT_EQ(age(fri2, mon5, 67), "1");
    EXPECT_EQ(age(sat3, sun4, 67), "1");  // the Sunday brings 1 to 0, then the Saturday adds
    EXPECT_EQ(age(sat3, mon5, 67), "0");
    EXPECT_EQ(age(mon5, mon28, 67), "-5");
    EXPECT_EQ(between(mon5, mon28, 67), "5");
    EXPECT_EQ(between(mon28, mon5, 67), "5");
    EXPECT_EQ(age(mon28, mon5, 0), "7");
    EXPECT_EQ(age(mon28, mon5, -67), "7");
    // 2147483647: the digits 7, 4, 6, 3, 8, 4, 7, 4, 1, 2, the 8 naming no day.
    EXPECT_EQ(age(mon28, mon5, INT_MAX), std::to_string(working_by_days(mon28, mon5, INT_MAX)));
}

TEST(DateWork, ThresholdClampsTheWorkingDays) {
    const ISC_TIMESTAMP mon28 = ts(2009, 9, 28), mon5 = ts(2009, 10, 5);
    struct Case {
        ISC_LONG min, minflag, max, maxflag;
        const char* want;
    };
    const Case cases[] = {
        {0, 0, 0, 0, "5"},
        {6, 1, 10, 1, "6"},
        {6, 0, 3, 1, "3"},
        {1, 1, 3, 0, "5"},
        {6, 2, 3, 2, "5"},
        // The lower limit wins when both apply.
        {8, 1, 3, 1, "8"},
    };
    for (const Case& c : cases) {
        ISC_LONG set = 67;
        auto r = take(ageinworkingdaysthreshold(&mon28, &mon5, &c.min, &c.minflag, &c.max, &c.maxflag, &set));
        EXPECT_EQ(str(r.get()), c.want) << c.min << " " << c.minflag << " " << c.max << " " << c.maxflag;
    }
}

// Thousands of random pairs over the engine's years (some of them years apart,
// most a few weeks), with the weekday sets users give and a few odd ones.
TEST(DateWork, RandomPairsAgreeWithADayByDayCount) {
    std::mt19937 rng(20091025);
    std::uniform_int_distribution<int> base(engine_day_lo(), engine_day_hi());
    std::uniform_int_distribution<int> span_short(-60, 60), span_long(-2000, 2000), secs(0, 86399);
    const ISC_LONG sets[] = {67, 7, 6, 1, 12345, 0, 76, 677, 90, 1234567, 5};
    for (int i = 0; i < 4000; ++i) {
        ISC_TIMESTAMP a{base(rng), static_cast<ISC_TIME>(secs(rng)) * 10000};
        int span = i % 4 == 0 ? span_long(rng) : span_short(rng);
        ISC_TIMESTAMP b{a.timestamp_date + span, static_cast<ISC_TIME>(secs(rng)) * 10000};
        for (ISC_LONG d = 0; d <= 8; ++d) {
            ASSERT_EQ(count(a, b, d), std::to_string(count_by_days(a, b, d))) << show(a) << " " << show(b) << " " << d;
        }
        ISC_LONG set = sets[i % (sizeof sets / sizeof sets[0])];
        long long want = working_by_days(a, b, set);
        ASSERT_EQ(age(a, b, set), std::to_string(want)) << show(a) << " " << show(b) << " " << set;
        ASSERT_EQ(between(a, b, set), std::to_string(want < 0 ? -want : want));
    }
}

TEST(DateWork, IndustrialMinutesOfTheListedSpans) {
    const ISC_TIMESTAMP t0 = ts(2009, 9, 25, 8);
    struct Case {
        ISC_TIMESTAMP to;
        const char* want;
    };
    const Case cases[] = {
        {ts(2009, 9, 25, 8, 30), "50"},   {ts(2009, 9, 25, 9), "100"},      {ts(2009, 9, 25, 8, 1), "2"},
        {ts(2009, 9, 25, 8, 0, 20), "0"}, {ts(2009, 9, 25, 8, 0, 30), "2"}, {ts(2009, 9, 25, 8, 0, 40), "2"},
        {ts(2009, 9, 25, 8, 0, 29), "0"}, {ts(2009, 9, 26, 8), "2400"},     {ts(2009, 9, 25, 8, 0, 0, 9999), "0"},
        {ts(2009, 9, 25, 8, 2), "3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ind(t0, c.to), c.want) << show(c.to);
        EXPECT_EQ(ind(c.to, t0), c.want) << show(c.to);
    }
    // An INTEGER holds about 2450 years of industrial minutes.
    EXPECT_EQ(ind(ts(1, 1, 1), ts(9999, 12, 31, 23, 59, 59)), "NULL");
    EXPECT_EQ(ind(ts(2000, 1, 1), ts(4000, 1, 1)),
              std::to_string(industrial_of_seconds(seconds_of(ts(4000, 1, 1)) - seconds_of(ts(2000, 1, 1)))));
    EXPECT_EQ(ind(ts(2000, 1, 1), ts(4500, 1, 1)), "NULL");
}

TEST(DateWork, IndustrialMinutesWithLimitsOfTheListedSpans) {
    const ISC_TIMESTAMP a = ts(2009, 9, 25, 7), b = ts(2009, 9, 25, 17, 30), c = ts(2009, 9, 28, 17, 30);
    EXPECT_EQ(thr(a, b, clock(8, 0), 1, clock(16, 0), 1), "800");
    EXPECT_EQ(thr(a, b, clock(8, 0), 0, clock(16, 0), 0), "1050");
    EXPECT_EQ(thr(a, c, clock(8, 0), 1, clock(16, 0), 1), "8000");
    EXPECT_EQ(thr(c, a, clock(8, 0), 1, clock(16, 0), 1), "8000");
    EXPECT_EQ(thr(a, b, clock(8, 0), 1, clock(16, 0), 0), "950");
    EXPECT_EQ(thr(a, b, clock(8, 0), 2, clock(16, 0), -1), "1050");
    // Both ends after the end limit, or both before the start limit, on one day: the
    // moved ends cross, and the distance between them counts as in either order
    // (17:00 to the moved 16:00; the moved 08:00 to 07:30).
    EXPECT_EQ(thr(ts(2009, 9, 25, 17), b, clock(8, 0), 1, clock(16, 0), 1), "100");
    EXPECT_EQ(thr(ts(2009, 9, 25, 6), ts(2009, 9, 25, 7, 30), clock(8, 0), 1, clock(16, 0), 1), "50");
    EXPECT_EQ(thr(ts(2009, 9, 25, 7, 30), ts(2009, 9, 25, 6), clock(8, 0), 1, clock(16, 0), 1), "50");
    // Across days, a later end before the start limit: 25th 17:00 to 26th 07:00.
    EXPECT_EQ(thr(ts(2009, 9, 25, 17), ts(2009, 9, 26, 7), clock(8, 0), 1, clock(16, 0), 1), "1400");
    // Only hour and minute move; the seconds stay: 08:00:30 to 16:00:45.
    EXPECT_EQ(thr(ts(2009, 9, 25, 7, 10, 30), ts(2009, 9, 25, 16, 20, 45), clock(8, 0, 59), 1, clock(16, 0, 59), 1),
              "800");
}

TEST(DateWork, LimitsWrittenBackIntoTheArguments) {
    // The later timestamp comes first: it takes the moved end, the other the start.
    ISC_TIMESTAMP a = ts(2009, 9, 28, 17, 30, 15, 4321), b = ts(2009, 9, 25, 7, 0, 5, 1234);
    const ISC_TIME start = clock(8, 0), end = clock(16, 0);
    const ISC_LONG on = 1;
    auto r = take(indminutesbetweenthr(&a, &b, &start, &on, &end, &on));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(show(a), "2009-09-28 16:00:15.0000");
    EXPECT_EQ(show(b), "2009-09-25 08:00:05.0000");
    // Unmoved ends are encoded again and lose their fraction.
    ISC_TIMESTAMP c = ts(2009, 9, 25, 9, 0, 0, 5000), d = ts(2009, 9, 25, 10, 0, 0, 7000);
    const ISC_LONG off = 0;
    auto r2 = take(indminutesbetweenthrib(&c, &d, nullptr, &off, nullptr, &off));
    EXPECT_EQ(str(r2.get()), "100");
    EXPECT_EQ(show(c), "2009-09-25 09:00:00.0000");
    EXPECT_EQ(show(d), "2009-09-25 10:00:00.0000");
}

TEST(DateWork, NullLimitsCountAsMidnight) {
    ISC_TIMESTAMP a = ts(2009, 9, 25, 7), b = ts(2009, 9, 26, 17, 30, 10);
    const ISC_LONG on = 1;
    auto r = take(indminutesbetweenthr(&a, &b, nullptr, &on, nullptr, &on));
    // The start limit 00:00 changes nothing; the end moves back to 00:00:10.
    EXPECT_EQ(str(r.get()), "1700");
    EXPECT_EQ(show(a), "2009-09-25 07:00:00.0000");
    EXPECT_EQ(show(b), "2009-09-26 00:00:10.0000");
    ISC_TIMESTAMP c = ts(2009, 9, 25, 7), d = ts(2009, 9, 26, 17, 30, 10);
    auto r2 = take(indminutesbetweenthrib(&c, &d, nullptr, &on, nullptr, &on));
    EXPECT_EQ(str(r2.get()), "1700");
}

TEST(DateWork, TimestampLimitsUseOnlyHourAndMinute) {
    ISC_TIMESTAMP a = ts(2009, 9, 25, 7), b = ts(2009, 9, 28, 17, 30);
    const ISC_TIMESTAMP start = ts(1999, 1, 1, 8, 0, 59, 9999), end = ts(2100, 5, 5, 16, 0, 59);
    const ISC_LONG on = 1;
    auto r = take(indminutesbetweenthrib(&a, &b, &start, &on, &end, &on));
    EXPECT_EQ(str(r.get()), "8000");
}

// Random pairs and random limits against the sum over the days.
TEST(DateWork, RandomPairsAgreeWithMinuteSums) {
    std::mt19937 rng(20090925);
    std::uniform_int_distribution<int> base(engine_day_lo(), engine_day_hi()), span(-5, 5), wide(-4000, 4000),
        secs(0, 86399), minute(0, 1439), flag(0, 2);
    for (int i = 0; i < 5000; ++i) {
        ISC_TIMESTAMP a{base(rng), static_cast<ISC_TIME>(secs(rng)) * 10000 + static_cast<ISC_TIME>(i % 10000)};
        ISC_TIMESTAMP b{a.timestamp_date + (i % 5 == 0 ? wide(rng) : span(rng)),
                        static_cast<ISC_TIME>(secs(rng)) * 10000};
        ASSERT_EQ(ind(a, b), std::to_string(industrial_of_seconds(seconds_of(b) - seconds_of(a))))
            << show(a) << " " << show(b);
        int s = minute(rng), e = minute(rng);
        ISC_LONG sf = flag(rng), ef = flag(rng);
        const std::string want = std::to_string(limited_by_days(a, b, s, sf == 1, e, ef == 1));
        ASSERT_EQ(thr(a, b, clock(s / 60, s % 60), sf, clock(e / 60, e % 60), ef), want)
            << show(a) << " " << show(b) << " " << s << " " << sf << " " << e << " " << ef;
        ISC_TIMESTAMP x = a, y = b;
        const ISC_TIMESTAMP ls = {base(rng), clock(s / 60, s % 60)}, le = {base(rng), clock(e / 60, e % 60)};
        EXPECT_EQ(str(take(indminutesbetweenthrib(&x, &y, &ls, &sf, &le, &ef))), want);
    }
}

TEST(DateWork, ArgumentsOutsideTheEngineRangeGiveNull) {
    const ISC_TIMESTAMP good = ts(2009, 9, 25);
    const ISC_TIMESTAMP bad[] = {{-678576, 0}, {2973484, 0}, {INT_MIN, 0}, {55000, 864000000}, {55000, 0xFFFFFFFFu}};
    const ISC_LONG d = 7, on = 1;
    for (const ISC_TIMESTAMP& t : bad) {
        long before = Allocations::count;
        EXPECT_EQ(countweekdays(&t, &good, &d), nullptr);
        EXPECT_EQ(ageinworkingdays(&good, &t, &d), nullptr);
        EXPECT_EQ(ageinworkingdaysthreshold(&t, &good, &d, &on, &d, &on, &d), nullptr);
        EXPECT_EQ(workingdaysbetween(&good, &t, &d), nullptr);
        EXPECT_EQ(indminutesbetween(&t, &good), nullptr);
        ISC_TIMESTAMP x = t, y = good;
        EXPECT_EQ(indminutesbetweenthr(&x, &y, nullptr, &on, nullptr, &on), nullptr);
        EXPECT_EQ(indminutesbetweenthrib(&y, &x, nullptr, &on, nullptr, &on), nullptr);
        // A refused call writes nothing back.
        EXPECT_EQ(y.timestamp_date, good.timestamp_date);
        EXPECT_EQ(x.timestamp_time, t.timestamp_time);
        ISC_TIMESTAMP p = good, q = good;
        EXPECT_EQ(indminutesbetweenthrib(&p, &q, &t, &on, nullptr, &on), nullptr);
        EXPECT_EQ(indminutesbetweenthrib(&p, &q, nullptr, &on, &t, &on), nullptr);
        EXPECT_EQ(Allocations::count, before);
    }
    ISC_TIMESTAMP p = good, q = good;
    const ISC_TIME late = 864000000, ok = 0;
    EXPECT_EQ(indminutesbetweenthr(&p, &q, &late, &on, &ok, &on), nullptr);
    EXPECT_EQ(indminutesbetweenthr(&p, &q, &ok, &on, &late, &on), nullptr);
}

TEST(DateWork, NullArgumentsGiveNull) {
    const ISC_TIMESTAMP a = ts(2009, 9, 25), b = ts(2009, 10, 5);
    const ISC_LONG d = 67, mn = 0, mnf = 0, mx = 0, mxf = 0;
    expect_null_in_each_position(countweekdays, &a, &b, &d);
    expect_null_in_each_position(ageinworkingdays, &a, &b, &d);
    expect_null_in_each_position(ageinworkingdaysthreshold, &a, &b, &mn, &mnf, &mx, &mxf, &d);
    expect_null_in_each_position(workingdaysbetween, &a, &b, &d);
    expect_null_in_each_position(indminutesbetween, &a, &b);
    // Only the limits may be NULL.
    ISC_TIMESTAMP x = a, y = b;
    const ISC_TIME t = clock(8, 0);
    const ISC_LONG on = 1;
    EXPECT_EQ(indminutesbetweenthr(nullptr, &y, &t, &on, &t, &on), nullptr);
    EXPECT_EQ(indminutesbetweenthr(&x, nullptr, &t, &on, &t, &on), nullptr);
    EXPECT_EQ(indminutesbetweenthr(&x, &y, &t, nullptr, &t, &on), nullptr);
    EXPECT_EQ(indminutesbetweenthr(&x, &y, &t, &on, &t, nullptr), nullptr);
    EXPECT_EQ(indminutesbetweenthrib(nullptr, &y, &a, &on, &a, &on), nullptr);
    EXPECT_EQ(indminutesbetweenthrib(&x, nullptr, &a, &on, &a, &on), nullptr);
    EXPECT_EQ(indminutesbetweenthrib(&x, &y, &a, nullptr, &a, &on), nullptr);
    EXPECT_EQ(indminutesbetweenthrib(&x, &y, &a, &on, &a, nullptr), nullptr);
    EXPECT_EQ(x.timestamp_date, a.timestamp_date);
    EXPECT_EQ(y.timestamp_date, b.timestamp_date);
}
