// Decimal and industrial time: times of day as hours and back.
#include "standin.h"
#include "tavro_udf.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

using namespace standin;

extern "C" {
double* time2dectime(const ISC_TIMESTAMP*);
ISC_TIME* dectime2time(const double*);
double* time2indtime(const ISC_TIMESTAMP*);
ISC_TIME* indtime2time(const double*);
}

namespace {

// An ISC_TIME counts ten-thousandths of a second: 36000000 to the hour, 600000 to the minute,
// 10000 to the second. 450000000 gives 12 hours and 750 % 60 = 30 minutes. The hours are not
// reduced, so a result of a full day would print as 24:00:00.0000 and fail against 00:00:00.0000.
std::string clock_text(const ISC_TIME* t) {
    if (!t) return "NULL";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%04u", *t / 36000000u, *t / 600000u % 60, *t / 10000u % 60,
                  *t % 10000u);
    return buf;
}

// The object returned by take lives until the end of the full expression, and by then clock_text
// has already built its own string from the pointer.
std::string dec(double x) { return clock_text(take(dectime2time(&x)).get()); }
std::string ind(double x) { return clock_text(take(indtime2time(&x)).get()); }
// The result is dereferenced without a null check, so to_dec and to_ind are only for timestamps
// that the functions accept.
double to_dec(const ISC_TIMESTAMP& t) { return *take(time2dectime(&t)); }
double to_ind(const ISC_TIMESTAMP& t) { return *take(time2indtime(&t)); }

}  // namespace

TEST(TimeDecimal, ListedValues) {
    EXPECT_EQ(to_dec(ts(2009, 9, 25, 12, 30)), 12.5);
    EXPECT_EQ(to_dec(ts(1, 1, 1, 12, 30)), 12.5);
    EXPECT_EQ(to_dec(ts(2009, 9, 25)), 0.0);
    // 9000 units are 0.9 of a second. The fraction of a second is kept in this direction, while
    // dectime2time rounds to whole seconds.
    EXPECT_EQ(to_dec(ts(2009, 9, 25, 0, 0, 0, 9000)), 0.9 / 3600);
    EXPECT_EQ(dec(12.5), "12:30:00.0000");
    EXPECT_EQ(dec(12.51), "12:30:36.0000");
    EXPECT_EQ(dec(12.25), "12:15:00.0000");
    // This is 0.00036 seconds short of 13:00, so rounding the seconds carries through the minutes
    // into the hour.
    EXPECT_EQ(dec(12.9999999), "13:00:00.0000");
    EXPECT_EQ(to_ind(ts(2009, 9, 25, 8, 15)), 8.25);
    // 10 minutes are 0.1666 of an hour, and the hundredths are cut, not rounded. The seconds are
    // rounded to a minute before that: 8:10:30 counts as 8:11, or 8.1833, giving 8.18, while
    // 8:10:29.9999 still counts as 8:10.
    EXPECT_EQ(to_ind(ts(2009, 9, 25, 8, 10)), 8.16);
    EXPECT_EQ(to_ind(ts(2009, 9, 25, 8, 10, 30)), 8.18);
    EXPECT_EQ(to_ind(ts(2009, 9, 25, 8, 10, 29, 9999)), 8.16);
    EXPECT_EQ(to_ind(ts(2009, 9, 25, 8, 59, 30)), 9.0);
    // Rounding up the last minute gives 24.0; this direction does not wrap to 0.
    EXPECT_EQ(to_ind(ts(2009, 9, 25, 23, 59, 30)), 24.0);
    EXPECT_EQ(ind(8.25), "08:15:00.0000");
    // 0.51 of an hour is 30.6 minutes, rounded to 31; 0.505 is 30.3 minutes, rounded to 30.
    EXPECT_EQ(ind(8.51), "08:31:00.0000");
    EXPECT_EQ(ind(8.505), "08:30:00.0000");
}

// Outside 0 to 24 hours, and where the seconds carry to 24:00:00: modulo one day.
TEST(TimeDecimal, HoursOutsideTheDayAreTakenModuloOneDay) {
    EXPECT_EQ(dec(23.9999), "00:00:00.0000");  // 23:59:59.64 rounds to 24:00:00
    EXPECT_EQ(dec(23.9998), "23:59:59.0000");  // 23:59:59.28
    EXPECT_EQ(dec(23.99999999), "00:00:00.0000");
    EXPECT_EQ(dec(24), "00:00:00.0000");
    EXPECT_EQ(dec(25.5), "01:30:00.0000");
    EXPECT_EQ(dec(-1.5), "22:30:00.0000");
    EXPECT_EQ(dec(-0.0), "00:00:00.0000");
    EXPECT_EQ(dec(-24), "00:00:00.0000");
    EXPECT_EQ(dec(-0.001), "23:59:56.0000");  // 3.6 seconds before midnight
    EXPECT_EQ(dec(48.25), "00:15:00.0000");
    // A double of this size still holds the half exactly, and fmod is exact too, so both sides
    // describe the same time of day.
    EXPECT_EQ(dec(1e15 + 0.5), dec(std::fmod(1e15, 24) + 0.5));
    EXPECT_EQ(ind(23.995), "00:00:00.0000");
    EXPECT_EQ(ind(25.25), "01:15:00.0000");
    // The day is added before the minutes are rounded: 24 - 8.51 is 15.49, and 0.49 of an hour is
    // 29.4 minutes, so 29.
    EXPECT_EQ(ind(-8.51), "15:29:00.0000");
    EXPECT_EQ(ind(-8.505), "15:30:00.0000");
    EXPECT_EQ(ind(-0.5), "23:30:00.0000");
    for (double x : {1e300, -1e300, 1e20, -1e20, std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min()}) {
        auto a = take(dectime2time(&x));
        auto b = take(indtime2time(&x));
        ASSERT_NE(a, nullptr) << x;
        ASSERT_NE(b, nullptr) << x;
        // 864000000 units are 24 hours, the first value that is no time of day. For these extreme
        // inputs only the range is checked, not the reading.
        EXPECT_LT(*a, 864000000u) << x;
        EXPECT_LT(*b, 864000000u) << x;
    }
    // NaN and the infinities have no remainder modulo a day, so the answer is NULL.
    for (double x : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_EQ(take(dectime2time(&x)), nullptr) << x;
        EXPECT_EQ(take(indtime2time(&x)), nullptr) << x;
    }
}

// Every second of the day goes to decimal hours and back, and every minute to
// industrial time and back.
TEST(TimeDecimal, EveryTimeOfDayRoundTrips) {
    for (int s = 0; s < 86400; ++s) {
        const ISC_TIMESTAMP t = ts(2009, 9, 25, s / 3600, s / 60 % 60, s % 60);
        const double h = to_dec(t);
        ASSERT_EQ(dec(h), clock_text(&t.timestamp_time)) << s;
        // Industrial time goes back to whole minutes only, hence the condition. Cutting to
        // hundredths loses less than half a minute: 10 minutes become 0.16, and 0.16 * 60 = 9.6
        // rounds back to 10.
        if (s % 60 == 0) {
            ASSERT_EQ(ind(to_ind(t)), clock_text(&t.timestamp_time)) << s;
        }
    }
}

// Random numbers of hours in and beyond the day: always a valid time of day, the
// one a clock shows after that many hours.
TEST(TimeDecimal, RandomHoursGiveTheClockReading) {
    std::mt19937 rng(1225);
    std::uniform_real_distribution<double> hours(-1000, 1000);
    for (int i = 0; i < 20000; ++i) {
        const double x = hours(rng);
        auto r = take(dectime2time(&x));
        ASSERT_NE(r, nullptr);
        ASSERT_LT(*r, 864000000u);
        ASSERT_EQ(*r % 10000, 0u);
        // floor(v + 0.5) rounds to the nearest second for negative hours as well, where a plain
        // cast would cut toward zero.
        const long long want = static_cast<long long>(std::floor(x * 3600 + 0.5));
        const long long got = *r / 10000;
        // The remainder of a negative number is negative in C++, so a day is added and the
        // remainder taken again. For x = -1.5, want is -5400 and got is 81000 (22:30); they differ
        // by 86400, which reduces to 0.
        const long long diff = ((got - want) % 86400 + 86400) % 86400;
        ASSERT_TRUE(diff == 0) << x << " gave " << got << " for " << want;
        auto m = take(indtime2time(&x));
        ASSERT_NE(m, nullptr);
        ASSERT_LT(*m, 864000000u);
        ASSERT_EQ(*m % 600000, 0u) << x;
    }
}

TEST(TimeDecimal, ArgumentsOutsideTheEngineRangeGiveNull) {
    // The first two rows have a date out of range with a valid time; the last two have an ordinary
    // date with a time out of range, beginning at 864000000, the first value past the end of the
    // day.
    const ISC_TIMESTAMP bad[] = {{-678576, 0}, {2973484, 0}, {55000, 864000000}, {55000, 0xFFFFFFFFu}};
    for (const ISC_TIMESTAMP& t : bad) {
        EXPECT_EQ(time2dectime(&t), nullptr);
        EXPECT_EQ(time2indtime(&t), nullptr);
    }
}

TEST(TimeDecimal, NullArgumentsGiveNull) {
    const ISC_TIMESTAMP t = ts(2009, 9, 25, 8, 15);
    const double x = 8.25;
    expect_null_in_each_position(time2dectime, &t);
    expect_null_in_each_position(time2indtime, &t);
    expect_null_in_each_position(dectime2time, &x);
    expect_null_in_each_position(indtime2time, &x);
}
