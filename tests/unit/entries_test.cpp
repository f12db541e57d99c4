// Rules that hold for every entry point, checked on each one the .def files declare.
#include "entries.h"
#include "tavro_udf.h"

#include <climits>

using namespace entries;

namespace {

// Valid arguments, but one date, time or timestamp argument replaced by a value
// outside the engine's range.
struct BadDateAt : Chooser {
    // Counted from 0, like the positions that fill() passes to the Chooser.
    int pos;
    // The defaults are valid, so only the value a test assigns is out of range.
    ISC_TIMESTAMP ts_value{55099, 0};
    ISC_DATE date_value = 55099;
    ISC_TIME time_value = 0;
    explicit BadDateAt(int p) : pos(p) {}
    ISC_TIMESTAMP timestamp(int p) override { return p == pos ? ts_value : Chooser::timestamp(p); }
    ISC_DATE date(int p) override { return p == pos ? date_value : Chooser::date(p); }
    ISC_TIME time(int p) override { return p == pos ? time_value : Chooser::time(p); }
};

}  // namespace

TEST(EveryEntry, RegistryHoldsTheDeclaredFunctions) {
    const auto& list = all();
    // A lower bound, so that adding functions doesn't break the test while an expansion that
    // yields little or nothing does.
    EXPECT_GT(list.size(), 100u);
    bool found = false;
    for (const Entry& e : list)
        if (std::string(e.name) == "addmonth") found = e.arg_types == "TI" && e.kind == Kind::free_it;
    EXPECT_TRUE(found);
}

// Parameters reach a function unchecked: a day number outside 1 January 1 to
// 31 December 9999, or a time word of 24:00:00 or more, is no date and gives NULL.
TEST(EveryEntry, DatesOutsideTheEngineRangeGiveNull) {
    // The first two rows lie one day outside either end of the range. The last three pair a valid
    // day with a bad time: a time counts ten-thousandths of a second, so 24 * 3600 * 10000 =
    // 864000000 is the first value past the day.
    const ISC_TIMESTAMP bad_ts[] = {{-678576, 0},       {2973484, 0},        {INT_MIN, 0},
                                    {INT_MAX, 0},       {1000000000, 0},     {2032208726, 0},
                                    {55099, 864000000}, {55099, 0xFFFFFFFFu}, {-678575, 864000000}};
    const ISC_DATE bad_dates[] = {-678576, 2973484, INT_MIN, INT_MAX, 1000000000};
    const ISC_TIME bad_times[] = {864000000, 864000001, 0xFFFFFFFFu};
    int checked = 0;
    for (const Entry& e : all()) {
        // Caller::by_value returns a default Outcome, whose null is false whatever the function
        // did, so there is nothing to check here.
        if (e.kind == Kind::by_value) continue;
        for (int pos = 0; pos < static_cast<int>(e.arg_types.size()); ++pos) {
            // One position is spoiled at a time; the others keep valid values, so a NULL can be
            // put down to this argument.
            BadDateAt c(pos);
            char t = e.arg_types[pos];
            if (t == 'T') {
                for (const ISC_TIMESTAMP& b : bad_ts) {
                    c.ts_value = b;
                    EXPECT_TRUE(e.call(c).null) << e.name << " argument " << pos + 1 << " day " << b.timestamp_date
                                                << " time " << b.timestamp_time;
                    ++checked;
                }
            } else if (t == 'd') {
                for (ISC_DATE b : bad_dates) {
                    c.date_value = b;
                    EXPECT_TRUE(e.call(c).null) << e.name << " argument " << pos + 1 << " day " << b;
                    ++checked;
                }
            } else if (t == 't') {
                for (ISC_TIME b : bad_times) {
                    c.time_value = b;
                    EXPECT_TRUE(e.call(c).null) << e.name << " argument " << pos + 1 << " time " << b;
                    ++checked;
                }
            }
        }
    }
    // Without this the test would pass even if no entry took a date or time and the loops checked
    // nothing.
    EXPECT_GT(checked, 0);
}

// The first and last moments the engine can hold are ordinary arguments.
TEST(EveryEntry, EngineRangeEndsAreDates) {
    // Unlike BadDateAt, this gives the same value to every timestamp argument of the call.
    struct Ends : Chooser {
        ISC_TIMESTAMP v;
        ISC_TIMESTAMP timestamp(int) override { return v; }
    };
    for (const char* name : {"dayofmonth", "cmonthlong", "woyiso", "ageindays"}) {
        // 863999999 is the last tick of the day, 23:59:59.9999.
        for (ISC_TIMESTAMP v : {ISC_TIMESTAMP{-678575, 0}, ISC_TIMESTAMP{2973483, 863999999}}) {
            Ends c;
            c.v = v;
            for (const Entry& e : all())
                if (std::string(e.name) == name) {
                    // Only the absence of NULL is checked, not the value computed.
                    EXPECT_FALSE(e.call(c).null) << name << " day " << v.timestamp_date;
                }
        }
    }
}

TEST(CallFrame, RangeOfEngineDates) {
    // Both ends belong to the range: 2973483 + 678575 + 1 = 3652059 days, the length of the years
    // 1 to 9999.
    EXPECT_TRUE(tavro::date_in_range(-678575));
    EXPECT_TRUE(tavro::date_in_range(2973483));
    EXPECT_FALSE(tavro::date_in_range(-678576));
    EXPECT_FALSE(tavro::date_in_range(2973484));
    EXPECT_TRUE(tavro::time_in_range(863999999));
    EXPECT_FALSE(tavro::time_in_range(864000000));
    // Day 0 is valid in both, so only the time makes late count as null.
    const ISC_TIMESTAMP ok{0, 0}, late{0, 864000000};
    EXPECT_FALSE(tavro::any_null(&ok));
    EXPECT_TRUE(tavro::any_null(&late));
    // The cast gives the null pointer its type, which a bare nullptr would not carry.
    EXPECT_TRUE(tavro::any_null(static_cast<const ISC_TIMESTAMP*>(nullptr)));
    // The ends through the client's codec.
    EXPECT_EQ(standin::ts(1, 1, 1).timestamp_date, tavro::first_engine_day);
    EXPECT_EQ(standin::ts(9999, 12, 31).timestamp_date, tavro::last_engine_day);
}
