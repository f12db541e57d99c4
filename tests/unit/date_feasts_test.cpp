// Easter Sunday and the movable feasts.
#include "standin.h"
#include "tavro_udf.h"

#include <climits>
#include <ctime>

using namespace standin;

extern "C" {
ISC_TIMESTAMP* osterdatum(ISC_LONG*);
ISC_TIMESTAMP* weiberfastnacht(ISC_LONG*);
ISC_TIMESTAMP* rosenmontag(ISC_LONG*);
ISC_TIMESTAMP* karnevalsdienstag(ISC_LONG*);
ISC_TIMESTAMP* aschermittwoch(ISC_LONG*);
ISC_TIMESTAMP* palmsonntag(ISC_LONG*);
ISC_TIMESTAMP* gruendonnerstag(ISC_LONG*);
ISC_TIMESTAMP* karfreitag(ISC_LONG*);
ISC_TIMESTAMP* ostersamstag(ISC_LONG*);
ISC_TIMESTAMP* ostermontag(ISC_LONG*);
ISC_TIMESTAMP* himmelfahrt(ISC_LONG*);
ISC_TIMESTAMP* pfingstsonntag(ISC_LONG*);
ISC_TIMESTAMP* pfingstmontag(ISC_LONG*);
ISC_TIMESTAMP* fronleichnam(ISC_LONG*);
}

namespace {

using Feast = ISC_TIMESTAMP* (*)(ISC_LONG*);

struct FeastRow {
    const char* name;
    Feast f;
    int days;     // from Easter Sunday
    int weekday;  // tm_wday, 0 = Sunday
    const char* in2009;
};

const FeastRow feasts[] = {
    {"osterdatum", osterdatum, 0, 0, "2009-04-12 00:00:00.0000"},
    {"weiberfastnacht", weiberfastnacht, -52, 4, "2009-02-19 00:00:00.0000"},
    {"rosenmontag", rosenmontag, -48, 1, "2009-02-23 00:00:00.0000"},
    {"karnevalsdienstag", karnevalsdienstag, -47, 2, "2009-02-24 00:00:00.0000"},
    {"aschermittwoch", aschermittwoch, -46, 3, "2009-02-25 00:00:00.0000"},
    {"palmsonntag", palmsonntag, -7, 0, "2009-04-05 00:00:00.0000"},
    {"gruendonnerstag", gruendonnerstag, -3, 4, "2009-04-09 00:00:00.0000"},
    {"karfreitag", karfreitag, -2, 5, "2009-04-10 00:00:00.0000"},
    {"ostersamstag", ostersamstag, -1, 6, "2009-04-11 00:00:00.0000"},
    {"ostermontag", ostermontag, 1, 1, "2009-04-13 00:00:00.0000"},
    {"himmelfahrt", himmelfahrt, 39, 4, "2009-05-21 00:00:00.0000"},
    {"pfingstsonntag", pfingstsonntag, 49, 0, "2009-05-31 00:00:00.0000"},
    {"pfingstmontag", pfingstmontag, 50, 1, "2009-06-01 00:00:00.0000"},
    {"fronleichnam", fronleichnam, 60, 4, "2009-06-11 00:00:00.0000"},
};

// The anonymous Gregorian algorithm (Meeus, Jones, Butcher): an independent way
// to the same date, with no century table and no exceptions.
ISC_TIMESTAMP computus(int year) {
    int a = year % 19, b = year / 100, c = year % 100;
    int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
    int h = (19 * a + b - d - g + 15) % 30;
    int i = c / 4, k = c % 4;
    int l = (32 + 2 * e + 2 * i - h - k) % 7;
    int m = (a + 11 * h + 22 * l) / 451;
    int month = (h + l - 7 * m + 114) / 31;
    int day = (h + l - 7 * m + 114) % 31 + 1;
    return ts(year, month, day);
}

// Years 1 to 99 read as two-digit years; they are reached as year - 2000.
ISC_LONG arg_for(int year) { return year <= 99 ? year - 2000 : year; }

std::string call(Feast f, ISC_LONG year) {
    auto r = take(f(&year));
    return show(r.get());
}

// Every Easter of the years, against the independent computation, on a Sunday
// between 22 March and 25 April at midnight.
void expect_easter_agrees(int from, int to) {
    for (int y = from; y <= to; ++y) {
        ISC_LONG arg = arg_for(y);
        auto r = take(osterdatum(&arg));
        ASSERT_NE(r, nullptr) << y;
        const ISC_TIMESTAMP want = computus(y);
        EXPECT_EQ(r->timestamp_date, want.timestamp_date) << y << ": " << show(r.get()) << " vs " << show(want);
        EXPECT_EQ(r->timestamp_time, 0u) << y;
        std::tm t{};
        isc_decode_timestamp(r.get(), &t);
        EXPECT_EQ(t.tm_wday, 0) << y;
        EXPECT_EQ(t.tm_year + 1900, y);
        const int md = (t.tm_mon + 1) * 100 + t.tm_mday;
        EXPECT_TRUE(md >= 322 && md <= 425) << y << ": " << show(r.get());
        EXPECT_EQ(arg, y);
    }
}

}  // namespace

TEST(DateFeasts, EasterIsTheGregorianComputusFrom1583To2299) { expect_easter_agrees(1583, 2299); }

// Beyond the years of the familiar century table the same rule goes on, and
// before 1583 it gives the proleptic Gregorian date of the engine's calendar.
TEST(DateFeasts, EasterIsTheGregorianComputusForEveryEngineYear) {
    expect_easter_agrees(1, 1582);
    expect_easter_agrees(2300, 9999);
}

TEST(DateFeasts, EasterKnownDates) {
    const struct {
        ISC_LONG year;
        const char* easter;
    } cases[] = {
        {2009, "2009-04-12 00:00:00.0000"},
        {1981, "1981-04-19 00:00:00.0000"},  // the rule gives 26 April
        {1954, "1954-04-18 00:00:00.0000"},  // 25 April with d = 28, e = 6, a > 10
        {2049, "2049-04-18 00:00:00.0000"},
        {2076, "2076-04-19 00:00:00.0000"},
        {1818, "1818-03-22 00:00:00.0000"},
        {2285, "2285-03-22 00:00:00.0000"},
        {1943, "1943-04-25 00:00:00.0000"},  // 25 April kept: a = 5
        {1583, "1583-04-10 00:00:00.0000"},
        {2300, "2300-04-08 00:00:00.0000"},
        {2400, "2400-04-16 00:00:00.0000"},
        {9999, "9999-03-28 00:00:00.0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(osterdatum, c.year), c.easter) << c.year;
}

TEST(DateFeasts, EachFeastIn2009) {
    for (const FeastRow& f : feasts) EXPECT_EQ(call(f.f, 2009), f.in2009) << f.name;
}

// Every feast, every year the engine can hold: its fixed distance from Easter,
// its weekday, midnight, and one result block per call.
TEST(DateFeasts, EachFeastKeepsItsDistanceFromEaster) {
    for (int y = 1; y <= 9999; ++y) {
        ISC_LONG ey = arg_for(y);
        auto easter = take(osterdatum(&ey));
        ASSERT_NE(easter, nullptr) << y;
        for (const FeastRow& f : feasts) {
            ISC_LONG arg = arg_for(y);
            long before = Allocations::count;
            auto r = take(f.f(&arg));
            ASSERT_NE(r, nullptr) << f.name << " " << y;
            EXPECT_EQ(Allocations::count, before + 1) << f.name << " " << y;
            EXPECT_EQ(r->timestamp_date - easter->timestamp_date, f.days) << f.name << " " << y;
            EXPECT_EQ(r->timestamp_time, 0u) << f.name << " " << y;
            std::tm t{};
            isc_decode_timestamp(r.get(), &t);
            EXPECT_EQ(t.tm_wday, f.weekday) << f.name << " " << y;
            EXPECT_EQ(arg, y) << f.name;
        }
    }
}

TEST(DateFeasts, ShortYearsAreExpandedIntoTheArgument) {
    const struct {
        ISC_LONG in;
        ISC_LONG after;
        const char* easter;
    } cases[] = {
        {9, 2009, "2009-04-12 00:00:00.0000"},
        {81, 1981, "1981-04-19 00:00:00.0000"},
        {80, 2080, "2080-04-07 00:00:00.0000"},
        {0, 2000, "2000-04-23 00:00:00.0000"},
        {99, 1999, "1999-04-04 00:00:00.0000"},
        {100, 100, "0100-04-18 00:00:00.0000"},  // three digits are a year as it stands
        {-1, 1999, "1999-04-04 00:00:00.0000"},
        {-1999, 1, "0001-04-01 00:00:00.0000"}  // 1 itself would be 2001,
    };
    for (const auto& c : cases) {
        for (const FeastRow& f : feasts) {
            ISC_LONG arg = c.in;
            auto r = take(f.f(&arg));
            EXPECT_EQ(arg, c.after) << f.name << " " << c.in;
            if (c.after <= 99) continue;
            ISC_LONG full = c.after;
            auto direct = take(f.f(&full));
            EXPECT_EQ(show(r.get()), show(direct.get())) << f.name << " " << c.in;
        }
        EXPECT_EQ(call(osterdatum, c.in), c.easter) << c.in;
    }
}

// A year that is still outside 1 to 9999 after expansion has no date the engine
// could hold: NULL, without a result block.
TEST(DateFeasts, YearsOutsideTheEngineRangeGiveNull) {
    const struct {
        ISC_LONG in;
        ISC_LONG after;
    } cases[] = {
        {-2000, 0}, {-2001, -1}, {-100000, -98000}, {INT_MIN, INT_MIN + 2000},
        {10000, 10000}, {123456, 123456}, {INT_MAX, INT_MAX},
    };
    for (const auto& c : cases) {
        for (const FeastRow& f : feasts) {
            ISC_LONG arg = c.in;
            long before = Allocations::count;
            EXPECT_EQ(f.f(&arg), nullptr) << f.name << " " << c.in;
            EXPECT_EQ(Allocations::count, before) << f.name << " " << c.in;
            EXPECT_EQ(arg, c.after) << f.name << " " << c.in;
        }
    }
}

TEST(DateFeasts, NullYearGivesNull) {
    ISC_LONG y = 2009;
    for (const FeastRow& f : feasts) expect_null_in_each_position(f.f, &y);
    EXPECT_EQ(y, 2009);
}
