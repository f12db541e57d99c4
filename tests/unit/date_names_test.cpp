// Day and month names, the language lookup and the date formatters. Expected
// names are written as their Windows-1252 bytes.
#include "standin.h"
#include "date_names.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace standin;

extern "C" {
char* cdowlonglang(const ISC_TIMESTAMP*, const char*);
char* cdowlong(const ISC_TIMESTAMP*);
char* cdowshortlang(const ISC_TIMESTAMP*, const char*);
char* cdowshort(const ISC_TIMESTAMP*);
char* cmonthlonglang(const ISC_TIMESTAMP*, const char*);
char* cmonthlong(const ISC_TIMESTAMP*);
char* cmonthshortlang(const ISC_TIMESTAMP*, const char*);
char* cmonthshort(const ISC_TIMESTAMP*);
char* datetostr(const ISC_TIMESTAMP*, const char*);
char* datetostrlang(const ISC_TIMESTAMP*, const char*, const char*);
char* gformatd(const char*, const ISC_TIMESTAMP*);
}

namespace {

using Named = char* (*)(const ISC_TIMESTAMP*, const char*);
using English = char* (*)(const ISC_TIMESTAMP*);

std::string text(char* p) {
    auto r = take(p);
    return r ? std::string(r.get()) : std::string("<NULL>");
}

std::string call(Named f, const ISC_TIMESTAMP& t, const char* lang) { return text(f(&t, lang)); }
std::string lang_format(const ISC_TIMESTAMP& t, const std::string& format, const char* lang) {
    return text(datetostrlang(&t, format.c_str(), lang));
}
std::string gformat(const std::string& format, const ISC_TIMESTAMP& t) { return text(gformatd(format.c_str(), &t)); }

std::string repeat(const std::string& s, std::size_t n) {
    std::string r;
    for (std::size_t i = 0; i < n; ++i) r += s;
    return r;
}

const ISC_TIMESTAMP sunday = ts(2009, 9, 27, 14, 5, 3);

}  // namespace

TEST(DateNames, DecodeLanguage) {
    const struct {
        const char* code;
        int lang;
    } cases[] = {
        {"uk", 0}, {"UK", 0}, {"us", 0}, {"US", 0}, {"uS", 0},  {"de", 1},   {"De", 1},  {"DE", 1},
        {"w2", 28}, {"W2", 28}, {"lu", 27}, {"b1", 22}, {"xx", -1}, {"d", -1},   {"", -1},   {"deutsch", 1},
        // a pair straddling a separator matches the slot it starts in
        {"k-", 0}, {"-d", 0}, {"e-", 1}, {"2-", 20},
        // only the 0x20 bit is set: no other case folding
        {"\xC4" "e", -1}, {"de\xC4", 1}, {" d", -1}, {"--", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_language(c.code), c.lang) << '"' << c.code << '"';
    EXPECT_EQ(decode_language(nullptr), -1);
    // Every code finds its own position.
    const std::string index = LANG_INDEX;
    ASSERT_EQ(index, "uk-de-fr-it-es-pt-nl-no-se-dk-fi-hu-ie-ee-is-al-va-v1-c1-s1-s2-w1-b1-b2-n1-za-fo-lu-w2-");
    for (int n = 0; n < 29; ++n) EXPECT_EQ(decode_language(index.substr(n * 3, 2).c_str()), n) << n;
}

TEST(DateNames, DayAndMonthNames) {
    const ISC_TIMESTAMP tuesday = ts(2009, 9, 29), wednesday = ts(2009, 9, 30), march = ts(2009, 3, 1),
                        june = ts(2009, 6, 10), july = ts(2009, 7, 10), august = ts(2009, 8, 10),
                        may = ts(2009, 5, 1), thursday = ts(2009, 10, 1);
    const struct {
        Named f;
        ISC_TIMESTAMP t;
        const char* lang;
        const char* want;
    } cases[] = {
        {cdowlonglang, sunday, "de", "Sonntag"},
        {cdowlonglang, sunday, "pt", "Domingo"},
        {cdowlonglang, sunday, "xx", "???"},
        {cdowlonglang, sunday, "", "???"},
        {cdowlonglang, tuesday, "is", "\xDEri\xF0judagur"},
        {cdowlonglang, wednesday, "b1", "Dimerc\x92her"},
        {cdowlonglang, wednesday, "ie", "D\xE9 C\xE9" "adaoin"},
        {cdowlonglang, thursday, "w2", "djudi"},
        {cdowlonglang, ts(2009, 10, 3), "US", "Saturday"},
        {cdowshortlang, sunday, "nl", "Zond"},
        {cdowshortlang, sunday, "es", "Dom"},
        {cdowshortlang, sunday, "ie", "D\xE9 D"},
        {cdowshortlang, sunday, "se", "S\xF6"},
        {cdowshortlang, wednesday, "es", "Mi\xE9r"},
        {cdowshortlang, tuesday, "pt", "3\xAA"},
        {cdowshortlang, sunday, "xx", "???"},
        {cmonthlonglang, march, "de", "M\xE4rz"},
        {cmonthlonglang, may, "ie", "An Bhealtaine"},
        {cmonthlonglang, ts(2009, 12, 24), "w2", "decimbe"},
        {cmonthlonglang, june, "it", "Guigno"},
        {cmonthlonglang, march, "zz", "???"},
        {cmonthshortlang, june, "fr", "Jun"},
        {cmonthshortlang, june, "FR", "Jui"},
        {cmonthshortlang, june, "Fr", "Jui"},
        {cmonthshortlang, june, "french", "Jui"},
        {cmonthshortlang, june, "de", "Jun"},
        {cmonthshortlang, july, "fr", "Jul"},
        {cmonthshortlang, august, "fr", "Ao\xFB"},
        {cmonthshortlang, march, "de", "M\xE4r"},
        {cmonthshortlang, may, "ie", "An "},
        {cmonthshortlang, march, "xx", "???"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.f, c.t, c.lang), c.want) << c.lang << " " << show(c.t);
}

TEST(DateNames, EnglishForms) {
    const struct {
        English f;
        ISC_TIMESTAMP t;
        const char* want;
    } cases[] = {
        {cdowlong, sunday, "Sunday"},        {cdowshort, sunday, "Sun"},
        {cdowlong, ts(2009, 9, 30), "Wednesday"}, {cdowshort, ts(2009, 9, 30), "Wed"},
        {cmonthlong, ts(2009, 6, 1), "June"}, {cmonthshort, ts(2009, 6, 1), "Jun"},
        {cmonthlong, ts(2009, 9, 1), "September"}, {cmonthshort, ts(2009, 9, 1), "Sep"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.f(&c.t)), c.want) << show(c.t);
}

namespace {

// Zones as POSIX TZ rules, which need no zone files: Central European, US
// Eastern, India, Lord Howe (half-hour summer time).
const char* const zones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "IST-5:30",
                             "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"};

// The process's TZ for a test's length, then the one before.
struct ZoneFor {
    std::string before;
    bool had;
    explicit ZoneFor(const char* tz) : had(std::getenv("TZ") != nullptr) {
        if (had) before = std::getenv("TZ");
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneFor() {
        if (had) setenv("TZ", before.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
};

}  // namespace

// A TIMESTAMP has no zone: it is formatted at offset zero, named UTC, whatever the
// process's zone; %s counts its seconds from 1970-01-01 00:00 as UTC.
TEST(DateNames, DatetostrZoneIsUtcAtOffsetZero) {
    const struct {
        ISC_TIMESTAMP t;
        const char* format;
        const char* want;
    } cases[] = {
        {sunday, "%Z %z", "UTC +0000"},
        {sunday, "[%Z] [%z] %#Z %^Z %6Z", "[UTC] [+0000] utc UTC    UTC"},
        {sunday, "%s", "1254060303"},
        {ts(2009, 1, 5, 14, 5, 3, 9999), "%s %Z", "1231164303 UTC"},  // fraction dropped
        {ts(1970, 1, 1), "%s", "0"},
        {ts(1969, 12, 31, 23, 59, 59), "%s", "-1"},
        {ts(1858, 11, 17), "%s", "-3506716800"},
        {ts(9999, 12, 31, 23, 59, 59), "%s", "253402300799"},
        {ts(2009, 9, 27, 0, 0, 1), "%-s|%_5s|%05s|%-5s|%Es|%Os|%%s|%%%s", "1254009601|1254009601|1254009601|1254009601|1254009601|1254009601|%s|%1254009601"},
        {ts(1970, 1, 1, 0, 0, 42), "%5s|%_5s|%05s|%-5s|%^#3s|%0_4s|%_04s", "   42|   42|00042|   42| 42|  42|0042"},
    };
    for (const char* zone : zones) {
        ZoneFor z(zone);
        for (const auto& c : cases) {
            EXPECT_EQ(text(datetostr(&c.t, c.format)), c.want) << zone << " " << c.format << " " << show(c.t);
            EXPECT_EQ(lang_format(c.t, c.format, "de"), c.want) << zone << " " << c.format;
        }
    }
}

// Under TZ=UTC strftime's own %s (through mktime) agrees with the counted one, for
// every flag, width and modifier, and the room still limits the whole text.
TEST(DateNames, DatetostrSecondsAsStrftimeWritesThem) {
    ZoneFor z("UTC0");
    const ISC_TIMESTAMP stamps[] = {sunday, ts(1970, 1, 1), ts(1969, 12, 31, 23, 59, 59), ts(1901, 12, 14, 3, 2, 1),
                                    ts(2100, 2, 28, 23, 0, 0)};
    const char* const formats[] = {"%s",    "%-s",    "%_s",  "%0s",   "%12s",   "%-12s", "%_12s", "%012s",
                                   "%^s",   "%#s",    "%Es",  "%Os",   "%_-3s",  "%-_3s", "%0_3s", "%3",
                                   "%",     "x%s%sy", "%%s",  "%%%s%", "%E",     "%5E",   "%-Ez", "%1s",
                                   "%s%Z"};
    for (const ISC_TIMESTAMP& t : stamps)
        for (const char* f : formats) {
            std::tm tm{};
            isc_decode_timestamp(&t, &tm);
            tm.tm_zone = "UTC";
            char want[300];
            if (std::strftime(want, 255, f, &tm) == 0) want[0] = '\0';
            EXPECT_EQ(text(datetostr(&t, f)), want) << f << " " << show(t);
        }
    // The numbers count toward the room: 17 of 10 digits and 4 blanks make 238.
    const std::string many = repeat("%s    ", 17);
    EXPECT_EQ(text(datetostr(&sunday, (many + "%s").c_str())).size(), 248u);
    EXPECT_EQ(text(datetostr(&sunday, (many + "%s%s").c_str())), "");
    EXPECT_EQ(text(datetostr(&sunday, repeat("%s", 25).c_str())).size(), 250u);
    EXPECT_EQ(text(datetostr(&sunday, repeat("%s", 26).c_str())), "");
    EXPECT_EQ(text(datetostr(&sunday, repeat("%s", 3000).c_str())), "");
    EXPECT_EQ(text(datetostr(&sunday, (repeat("%300s", 1)).c_str())), "");
}

// The formatters read no zone state of the process: while other threads convert
// times to local time and change TZ, every format gives the text it gives alone.
TEST(DateNames, FormatsIgnoreOtherThreadsZones) {
    const char* const formats[] = {"%Z", "[%Z] [%z]", "%c %Z %s", "%a %A %b %B %d %H %j %U %W %V %G %x %X %z %Z %%",
                                   "%#Z %^Z %10Z %s %-10s"};
    const ISC_TIMESTAMP stamps[] = {sunday, ts(2009, 1, 5, 1, 2, 3), ts(1970, 7, 1, 12, 0, 0)};
    std::vector<std::string> alone;
    for (const char* f : formats)
        for (const ISC_TIMESTAMP& t : stamps) {
            alone.push_back(text(datetostr(&t, f)));
            alone.push_back(lang_format(t, f, "fr"));
        }
    ZoneFor z("UTC0");
#if defined(__SANITIZE_THREAD__)
    constexpr int rounds = 300;
#else
    constexpr int rounds = 3000;
#endif
    constexpr int formatters = 12, clocks = 4;
    // The C library locks its zone state with a lock ThreadSanitizer cannot see;
    // the clocks take one of ours among themselves, so only the formatters race
    // with them.
    std::mutex zone_lock;
    std::atomic<int> running{formatters}, differ{0};
    std::latch start(formatters + clocks);
    std::vector<std::thread> pool;
    for (int i = 0; i < formatters; ++i)
        pool.emplace_back([&] {
            start.arrive_and_wait();
            for (int r = 0; r < rounds; ++r) {
                std::size_t k = 0;
                for (const char* f : formats)
                    for (const ISC_TIMESTAMP& t : stamps) {
                        if (text(datetostr(&t, f)) != alone[k++]) ++differ;
                        if (lang_format(t, f, "fr") != alone[k++]) ++differ;
                    }
            }
            --running;
        });
    // Two threads convert to local time, two also switch the zone.
    for (int i = 0; i < clocks; ++i)
        pool.emplace_back([&, i] {
            start.arrive_and_wait();
            std::time_t now = 1254060303 + i * 15000000;
            std::tm tm{};
            for (unsigned n = 0; running.load(std::memory_order_relaxed) > 0; ++n) {
                std::lock_guard<std::mutex> hold(zone_lock);
                if (i >= 2 && n % 64 == 0) {
                    setenv("TZ", zones[(n / 64 + static_cast<unsigned>(i)) % std::size(zones)], 1);
                    tzset();
                }
                localtime_r(&now, &tm);
                now += 3600;
            }
        });
    for (std::thread& t : pool) t.join();
    EXPECT_EQ(differ.load(), 0) << "results differed from the single-thread ones";
}

TEST(DateNames, Datetostr) {
    const ISC_TIMESTAMP t = ts(2009, 3, 5, 4, 5, 6, 9999);
    EXPECT_EQ(text(datetostr(&t, "%Y-%m-%d %H:%M:%S %A %B %j")), "2009-03-05 04:05:06 Thursday March 064");
    EXPECT_EQ(text(datetostr(&t, "")), "");
    EXPECT_EQ(text(datetostr(&t, "D\xED" "a %d")), "D\xED" "a 05");  // literal bytes pass as they are
    // 254 characters fit strftime's 255 bytes; one more gives the empty text.
    EXPECT_EQ(text(datetostr(&t, repeat("x", 254).c_str())), repeat("x", 254));
    EXPECT_EQ(text(datetostr(&t, (repeat("x", 252) + "%d").c_str())), repeat("x", 252) + "05");
    EXPECT_EQ(text(datetostr(&t, repeat("x", 255).c_str())), "");
    EXPECT_EQ(text(datetostr(&t, repeat("%A", 40000).c_str())), "");
}

TEST(DateNames, DatetostrlangReplacesEnglishNames) {
    const ISC_TIMESTAMP monday = ts(2009, 9, 28), june = ts(2009, 6, 10), august = ts(2009, 8, 10),
                        may = ts(2009, 5, 1);
    const struct {
        ISC_TIMESTAMP t;
        const char* format;
        const char* lang;
        const char* want;
    } cases[] = {
        {sunday, "%A %d %B", "de", "Sonntag 27 September"},
        {sunday, "%a %b", "fr", "Dim Sep"},
        {june, "%b", "fr", "Jun"},
        {august, "%b", "fr", "Aug"},
        {june, "%b", "FR", "Jui"},  // the key rule needs "fr" exactly
        {june, "%B %b", "de", "Juni Jun"},
        {sunday, "Sunday: %d", "de", "Sonntag: 27"},
        {sunday, "%A %a", "de", "Sonntag So"},
        // short names take the whole short name, not cut to four characters
        {sunday, "%a", "nl", "Zondag"},
        // the short name that begins the long name just written is left, and with it
        // every later occurrence
        {monday, "%A %a", "s1", "Monanday Mon"},
        // "May" is both keys: the long name replaces it first
        {may, "%b %B", "ie", "An Bhealtaine An Bhealtaine"},
        {sunday, "%B", "is", "september"},
        {ts(2009, 9, 29), "%A", "is", "\xDEri\xF0judagur"},
        {ts(2009, 9, 30), "%A", "b1", "Dimerc\x92her"},
        {sunday, "sunday %Y", "de", "sunday 2009"},  // case-sensitive
        {sunday, "%A", "xx", "???"},
        {sunday, "", "de", ""},
        {sunday, "%A", "us", "Sunday"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lang_format(c.t, c.format, c.lang), c.want) << c.format << " " << c.lang;
}

TEST(DateNames, DatetostrlangGrowsPastStrftimesRoom) {
    // 84 x "Sun" (252 characters) fit strftime; in Irish each becomes 12 characters.
    EXPECT_EQ(lang_format(sunday, repeat("%a", 84), "ie"), repeat("D\xE9 Domhnaigh", 84));
    // Past strftime's room the whole text is empty, before any replacement.
    EXPECT_EQ(lang_format(sunday, repeat("%a", 85), "ie"), "");
    EXPECT_EQ(lang_format(sunday, repeat("%A", 20000), "de"), "");
}

TEST(DateNames, GformatdLetterCodes) {
    const ISC_TIMESTAMP t = ts(2009, 3, 5, 4, 7, 9);  // Thursday
    const struct {
        const char* format;
        const char* want;
    } cases[] = {
        {"d", "5"}, {"dd", "05"}, {"ddd", "Don"}, {"dddd", "Donnerstag"}, {"ddddd", ""},
        {"m", "3"}, {"mm", "03"}, {"mmm", "M\xE4r"}, {"mmmm", "M\xE4rz"}, {"mmmmm", ""},
        {"y", ""}, {"yy", "09"}, {"yyy", ""}, {"yyyy", "2009"}, {"yyyyy", ""},
        {"h", "4"}, {"hh", "04"}, {"hhh", ""}, {"n", "7"}, {"nn", "07"}, {"nnn", ""},
        {"s", "9"}, {"ss", "09"}, {"sss", ""},
        {"DD.MM.YY", "DD.MM.YY"}, {"x--  %d", "x--  %5"}, {"", ""},
        {"dd.mm.yyyy hh:nn:ss", "05.03.2009 04:07:09"},
        {"dddd, d. mmmm yy", "Donnerstag, 5. M\xE4rz 09"},
        {"ddmm", "0503"}, {"d-d", "5-5"}, {"\xE4mm", "\xE4" "03"},
    };
    for (const auto& c : cases) EXPECT_EQ(gformat(c.format, t), c.want) << c.format;
    EXPECT_EQ(gformat("dd.mm.yyyy hh:nn", ts(2009, 9, 27, 14, 5)), "27.09.2009 14:05");
    EXPECT_EQ(gformat("dddd, d. mmmm yy", ts(2009, 9, 27, 14, 5)), "Sonntag, 27. September 09");
    // The two-digit year of a year before 1900 is not negative.
    EXPECT_EQ(gformat("yy yyyy", ts(1850, 6, 1)), "50 1850");
    EXPECT_EQ(gformat("yy yyyy", ts(1, 1, 1)), "01 0001");
    EXPECT_EQ(gformat("yy yyyy", ts(9999, 12, 31)), "99 9999");
}

TEST(DateNames, GformatdStopsAt32767Characters) {
    // Each "dddd " gives "Sonntag " (8 characters); 3 + 8 x 4095 + 4 = 32767.
    const std::string format = "xxx" + repeat("dddd ", 6000);
    const std::string got = gformat(format, sunday);
    ASSERT_EQ(got.size(), 32767u);
    EXPECT_EQ(got.substr(0, 19), "xxxSonntag Sonntag ");
    EXPECT_EQ(got.substr(got.size() - 12), "Sonntag Sonn");
    EXPECT_EQ(gformat(repeat("x", 40000), sunday), repeat("x", 32767));
    EXPECT_EQ(gformat(repeat("d", 40000), sunday), "");
}

TEST(DateNames, NullInAnyPositionGivesNull) {
    const ISC_TIMESTAMP* t = &sunday;
    const char* de = "de";
    for (Named f : {cdowlonglang, cdowshortlang, cmonthlonglang, cmonthshortlang, datetostr})
        expect_null_in_each_position(f, t, de);
    for (English f : {cdowlong, cdowshort, cmonthlong, cmonthshort}) expect_null_in_each_position(f, t);
    expect_null_in_each_position(datetostrlang, t, "%A", de);
    expect_null_in_each_position(gformatd, "dd", t);
}
