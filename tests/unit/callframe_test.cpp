// The call frame and the shared date workers.
#include "standin.h"
#include "tavro_udf.h"

#include <cstring>
#include <string>

using namespace standin;
using namespace tavro;

TEST(CallFrame, ResultBlocksAreFullSizeFromTheEngineAllocator) {
    // The counter is shared by all tests in the program, so only its difference means something.
    long before = Allocations::count;
    auto r = take(value_result<ISC_LONG>(42));
    EXPECT_EQ(Allocations::count, before + 1);
    // A 4-byte number still gets a block of 32768 bytes; the size does not depend on the value.
    EXPECT_EQ(Allocations::last_size, 32768);
    EXPECT_EQ(*r, 42);
}

TEST(CallFrame, AnyNullSeesEveryPosition) {
    // The variables hold 0 on purpose: the pointers are tested, not the values behind them.
    int a = 0, b = 0, c = 0;
    EXPECT_FALSE(any_null(&a, &b, &c));
    // The cast gives the null a real pointer type, as an argument of the call frame would have.
    EXPECT_TRUE(any_null(static_cast<int*>(nullptr), &b, &c));
    EXPECT_TRUE(any_null(&a, static_cast<int*>(nullptr), &c));
    EXPECT_TRUE(any_null(&a, &b, static_cast<const int*>(nullptr)));
}

TEST(CallFrame, TextResultNeverPassesTheBlock) {
    std::string big(40000, 'x');
    auto r = take(text_result(big.c_str(), big.size()));
    // 40000 characters are cut to 32767, which with the terminator fills the 32768-byte block.
    EXPECT_EQ(std::strlen(r.get()), 32767u);
    auto s = take(text_result("abc"));
    EXPECT_STREQ(s.get(), "abc");
}

TEST(CallFrame, TextOutStopsAtCapacity) {
    char buf[8];
    // The capacity counts the terminator, so 8 bytes hold 7 characters.
    TextOut out(buf, sizeof buf);
    out.put("abcd");
    out.put('e');
    EXPECT_FALSE(out.full());
    // Five characters are in already, so only "fg" of this text fits; a text that does not fit is
    // cut, not refused.
    out.put("fghij");
    EXPECT_TRUE(out.full());
    // The buffer reads as a proper string without any closing call.
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(out.size(), 7u);
    // Once full, further text is dropped and the terminator stays where it is.
    out.put("more");
    EXPECT_STREQ(buf, "abcdefg");
}

TEST(CallFrame, TimestampResultIsDayThenTime) {
    // 25 September 2009 14:30:00 is day 55099, time 522000000.
    ISC_TIMESTAMP t = ts(2009, 9, 25, 14, 30, 0);
    EXPECT_EQ(t.timestamp_date, 55099);
    // 14:30:00 is 52200 seconds, and the time counts ten-thousandths of a second: 52200 * 10000 =
    // 522000000.
    EXPECT_EQ(t.timestamp_time, 522000000u);
    std::tm b = decode_timestamp(t);
    auto r = take(gen_ib_date(&b));
    unsigned char raw[8];
    // Copying the bytes out tests the layout itself, with the day in the first 4 bytes and the
    // time in the next 4, without relying on the struct's member order.
    std::memcpy(raw, r.get(), 8);
    ISC_LONG day;
    ISC_ULONG time;
    std::memcpy(&day, raw, 4);
    std::memcpy(&time, raw + 4, 4);
    EXPECT_EQ(day, 55099);
    EXPECT_EQ(time, 522000000u);
}

TEST(DateCodec, DecodingFillsWeekdayAndDayOfYear) {
    struct Case {
        // As in std::tm, the weekday counts from Sunday = 0 and the day of the year from 0.
        int y, m, d, wday, yday;
    } cases[] = {
        {2009, 9, 25, 5, 267},  // a Friday
        {2008, 12, 31, 3, 365}, {2000, 1, 1, 6, 0}, {1858, 11, 17, 3, 320},
    };
    for (const Case& c : cases) {
        std::tm t = decode_timestamp(ts(c.y, c.m, c.d));
        EXPECT_EQ(t.tm_wday, c.wday) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(t.tm_yday, c.yday) << c.y << "-" << c.m << "-" << c.d;
        // The two intern functions count from 1 where std::tm counts from 0, hence the + 1: 25
        // September 2009 has tm_yday 267 and is day 268.
        EXPECT_EQ(intern_dayofweek(ts(c.y, c.m, c.d)), c.wday + 1);
        EXPECT_EQ(intern_dayofyear(ts(c.y, c.m, c.d)), c.yday + 1);
    }
}

TEST(DateCodec, EncoderAcceptsDaysOutsideTheMonth) {
    std::tm t = decode_timestamp(ts(2009, 3, 1));
    // Day 0 means the day before the 1st, so the encoder must borrow from the previous month.
    t.tm_mday = 0;
    EXPECT_EQ(show(encode_timestamp(t)), "2009-02-28 00:00:00.0000");
    t = decode_timestamp(ts(2009, 1, 1));
    t.tm_mday = 32;
    EXPECT_EQ(show(encode_timestamp(t)), "2009-02-01 00:00:00.0000");
    t.tm_mday = 1;
    // tm_mon counts from 0, so 12 is a thirteenth month and carries into January of the next year.
    t.tm_mon = 12;
    EXPECT_EQ(show(encode_timestamp(t)), "2010-01-01 00:00:00.0000");
}

TEST(Calendar, LeapYearsAndMonthLengths) {
    // Century years are leap only when 400 divides them, which separates 1900 and 2100 from 2000.
    EXPECT_FALSE(is_leap_year(1900));
    EXPECT_TRUE(is_leap_year(2000));
    EXPECT_TRUE(is_leap_year(2008));
    EXPECT_FALSE(is_leap_year(2009));
    EXPECT_FALSE(is_leap_year(2100));
    struct Case {
        // Months outside 1 to 12 are no error: 13, 0 and -3 all give 31 days.
        int month, year, days;
    } cases[] = {{2, 1900, 28}, {2, 2000, 29}, {2, 2100, 28}, {2, 2008, 29}, {13, 2009, 31}, {0, 2009, 31},
                 {-3, 2009, 31}, {4, 2009, 30}, {6, 2009, 30}, {9, 2009, 30}, {11, 2009, 30}, {12, 2009, 31}};
    for (const Case& c : cases) EXPECT_EQ(intern_daysofmonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

TEST(Calendar, DayCountFrom1900) {
    struct Case {
        int y, m, d;
        long count;
    } cases[] = {
        {1900, 1, 1, 0},      {1900, 3, 1, 59},      {2000, 1, 1, 36524}, {1900, 12, 31, 364},
        {1901, 1, 1, 365},    {2009, 9, 25, 40079},  // 55099 - 15020, the engine's day of 1900-01-01
        {1899, 12, 31, -1},   {1800, 1, 1, -36524},  // before 1900 the count runs on below zero
        {1, 1, 1, -693595},
    };
    // The time is one second before midnight, so rounding up would add a day. The count must
    // ignore the time on both sides of zero. 1 March 1900 is 31 + 28 = 59, as that year has no
    // leap day.
    for (const Case& c : cases) EXPECT_EQ(intern_dtime(ts(c.y, c.m, c.d, 23, 59, 59)), c.count) << c.y;
}

namespace {
// For shifts that have a result; the tests for a null result call addseconds directly.
std::string moved(const ISC_TIMESTAMP& t, long long n) {
    auto r = take(addseconds(t, n));
    return show(r.get());
}
}  // namespace

TEST(AddSeconds, CarriesAndBorrowsThroughEveryField) {
    struct Case {
        ISC_TIMESTAMP from;
        // 30000 days are 2592000000 seconds, above the 32-bit limit of 2147483647, hence long long
        // here and the LL suffixes below. In the first row 23:59:30 plus 45 seconds is second
        // 86415 of the day, which leaves 15 in the next one.
        long long n;
        const char* to;
    } cases[] = {
        {ts(2009, 1, 31, 23, 59, 30), 45, "2009-02-01 00:00:15.0000"},
        {ts(2008, 3, 1, 0, 0, 10), -20, "2008-02-29 23:59:50.0000"},
        {ts(2009, 3, 1, 0, 0, 0), -1, "2009-02-28 23:59:59.0000"},
        {ts(2009, 12, 31, 23, 59, 59), 1, "2010-01-01 00:00:00.0000"},
        {ts(2010, 1, 1, 0, 0, 0), -1, "2009-12-31 23:59:59.0000"},
        {ts(2009, 5, 5, 12, 0, 30), -60, "2009-05-05 11:59:30.0000"},
        {ts(2009, 5, 5, 12, 0, 30), -61, "2009-05-05 11:59:29.0000"},
        {ts(2009, 5, 5, 12, 0, 0), -90, "2009-05-05 11:58:30.0000"},
        {ts(2009, 5, 5, 12, 0, 0), 59, "2009-05-05 12:00:59.0000"},
        {ts(2009, 5, 5, 12, 0, 0), 60, "2009-05-05 12:01:00.0000"},
        {ts(2000, 2, 28, 12, 0, 0), 86400, "2000-02-29 12:00:00.0000"},
        {ts(1900, 2, 28, 12, 0, 0), 86400, "1900-03-01 12:00:00.0000"},
        {ts(2009, 1, 1, 0, 0, 0), 365LL * 86400 * 3, "2012-01-01 00:00:00.0000"},
        // 24855 days and more: beyond a 32-bit count of seconds, still exact
        {ts(2000, 1, 1, 0, 0, 0), 30000LL * 86400, "2082-02-19 00:00:00.0000"},
        {ts(2000, 1, 1, 0, 0, 0), -30000LL * 86400, "1917-11-12 00:00:00.0000"},
        {ts(2000, 1, 1, 6, 0, 0), 400LL * 146097 * 86400 / 400, "2400-01-01 06:00:00.0000"},
    };
    for (const Case& c : cases) EXPECT_EQ(moved(c.from, c.n), c.to) << show(c.from) << " + " << c.n;
}

TEST(AddSeconds, DropsTheFractionOfASecond) {
    // A shift of 0 still clears the 1234 ten-thousandths, so the result can differ from the input
    // even when nothing is added.
    EXPECT_EQ(moved(ts(2009, 9, 25, 14, 30, 0, 1234), 0), "2009-09-25 14:30:00.0000");
}

TEST(AddSeconds, LeavingTheEnginesYearsGivesNull) {
    long before = Allocations::count;
    EXPECT_EQ(addseconds(ts(9999, 12, 31, 23, 59, 59), 1), nullptr);
    EXPECT_EQ(addseconds(ts(1, 1, 1, 0, 0, 0), -1), nullptr);
    // 2^40 seconds are about 12.7 million days, more than the whole range of years 1 to 9999.
    EXPECT_EQ(addseconds(ts(2000, 1, 1), 1LL << 40), nullptr);
    // Null must come without a block having been taken, so the range is settled before the
    // allocation.
    EXPECT_EQ(Allocations::count, before);
    EXPECT_EQ(moved(ts(9999, 12, 31, 23, 59, 58), 1), "9999-12-31 23:59:59.0000");
}

TEST(DateCodec, MsecInDayIsOneDayInEngineTimeUnits) {
    // Despite the name the unit is a ten-thousandth of a second: 86400 * 10000.
    EXPECT_EQ(msec_in_day, 864000000.0);
    const ISC_TIMESTAMP noon = ts(2009, 9, 25, 12);
    // The constant has to be a floating-point value; an integer division would give 0 here.
    EXPECT_EQ(noon.timestamp_time / msec_in_day, 0.5);
}

// The adder on broken-down time (calendar conversion) and the adder on the day
// number (plain arithmetic) are two ways to the same moment: they must agree on
// every timestamp and shift, including week day and day of the year.
TEST(AddSeconds, BrokenDownAndDayNumberMovesAgree) {
    // A fixed seed repeats the same cases on each run. It must not be 0, because shifts and
    // exclusive-ors would then give 0 for ever.
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int i = 0; i < 200000; ++i) {
        // -678575 is 1 January of year 1 (15020 - 693595), and 3652059 days reach to 31 December
        // 9999, so each generated timestamp is valid.
        ISC_TIMESTAMP t{static_cast<ISC_DATE>(-678575 + static_cast<long long>(next() % 3652059)),
                        static_cast<ISC_TIME>(next() % 864000000)};
        // The widest span, 4000000 days, exceeds the whole calendar, so many shifts leave it; the
        // others stay within 5000 days or a little over two days.
        long long span = i % 3 == 0 ? 86400LL * 4000000 : i % 3 == 1 ? 86400LL * 5000 : 200000;
        long long n = static_cast<long long>(next() % static_cast<std::uint64_t>(2 * span + 1)) - span;
        std::tm b = decode_timestamp(t);
        // Changes b in place and reports by its return value whether the moment stayed in range.
        bool ok = add_seconds_tm(b, n);
        auto direct = take(addseconds(t, n));
        ASSERT_EQ(ok, direct != nullptr) << t.timestamp_date << " + " << n;
        // Both adders refused, so direct is null and must not be read below.
        if (!ok) continue;
        ISC_TIMESTAMP via_tm = encode_timestamp(b);
        ASSERT_EQ(via_tm.timestamp_date, direct->timestamp_date) << t.timestamp_date << " + " << n;
        ASSERT_EQ(via_tm.timestamp_time, direct->timestamp_time) << t.timestamp_date << " + " << n;
        std::tm back = decode_timestamp(*direct);
        // The timestamp does not carry these two fields, so the comparison above would miss a
        // stale weekday or day of the year in b.
        ASSERT_EQ(b.tm_wday, back.tm_wday);
        ASSERT_EQ(b.tm_yday, back.tm_yday);
    }
}
