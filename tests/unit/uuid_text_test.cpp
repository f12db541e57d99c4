// UUID text forms: the form tests, both conversions, the read-back functions and
// the generating functions' text.
#include "standin.h"
#include "uuid_gen.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <chrono>
#include <random>
#include <string>

using namespace standin;

extern "C" {
char* uuid1mac();
char* uuid1maccompr();
char* uuid1rand();
char* uuid1randcompr();
char* uuid4();
char* uuid4compr();
char* compressuuid(const char*);
char* expanduuidcompr(const char*);
ISC_TIMESTAMP* uuid1timestamp(const char*);
ISC_TIMESTAMP* uuid1comprtimestamp(const char*);
ISC_TIMESTAMP* intern_uuid1timestamp_utc(const char*);
ISC_TIMESTAMP* intern_uuid1comprtimestamp_utc(const char*);
char* uuid1macmac(const char*);
char* uuid1maccomprmac(const char*);
char* uuidversion(const char*);
}

namespace {

// Hands the returned pointer to take and copies the characters into a std::string, so the result
// stays valid after r ends. A null pointer becomes the text "NULL", which lets one EXPECT_EQ check
// both results and refusals.
std::string text(char* p) {
    auto r = take(p);
    return r ? std::string(r.get()) : "NULL";
}
// The timestamp counterpart of text: a null pointer becomes "NULL", anything else the string that
// show gives, which the tests compare with civil or local.
std::string stamp(ISC_TIMESTAMP* p) {
    auto r = take(p);
    return r ? show(*r) : "NULL";
}

// The third group starts with c, so this text passes the form test but is not version 1. The
// read-back tests therefore list it among the refused inputs.
const std::string example = "01234567-89ab-cdef-0123-456789abcdef";
const std::string example_compr = "*3NsafnSwX!QrjWOg*6oJb";

// A version-1 text form for a timestamp and node byte 0.
std::string v1_text(std::uint64_t t, unsigned node0 = 0x02) {
    // The text is 36 characters plus the terminator. The timestamp is split from its low end: 32
    // bits, then 16, then the top 12 behind the version digit 1. For example 0x20098de61649800
    // gives 61649800-98de-1200. The mask 0x0FFF drops anything above 60 bits, so callers must stay
    // within that range.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%8.8llx-%4.4llx-%4.4llx-8123-%2.2x0000000001", static_cast<unsigned long long>(t & 0xFFFFFFFF),
                  static_cast<unsigned long long>((t >> 32) & 0xFFFF),
                  static_cast<unsigned long long>(((t >> 48) & 0x0FFF) | 0x1000), node0);
    return buf;
}

// The engine's rendering of seconds since 1970 moved by a fixed zone offset,
// computed without time_t (32 bits on some targets).
std::string civil(long long seconds, long long offset = 0) {
    // The offset is added before the split into days, so a zone shift can also move the date.
    seconds += offset;
    // Rounds towards minus infinity, since plain division would round negative seconds towards
    // zero. For -1 this gives day -1 and a rest of 86399, that is 23:59:59 of the day before; rest
    // is thus always 0 to 86399.
    const long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const long long rest = seconds - days * 86400;
    // Days to the proleptic Gregorian calendar (H. Hinnant's algorithm).
    const long long z = days + 719468;
    // An era is 400 years or 146097 days, counted from 1 March of year 0. Day 0 of 1970 gives z =
    // 719468, era 4 and doe 135080. The negative branch again rounds down.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Takes the leap days out before dividing by 365, so the last day of a leap year does not
    // spill into the next year. With doe 135080 this is (135080 - 92 + 3 - 0) / 365 = 369.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Day of a year that starts on 1 March, which puts the leap day last. In the 1970 example it
    // is 135080 - (134685 + 92 - 3) = 306.
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month index with March as 0 and February as 11. Day 306 gives 10, which the next lines turn
    // into day 1 and month 1.
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so they add one: 369 + 1600 + 1
    // = 1970.
    const long long y = yoe + era * 400 + (m <= 2);
    char buf[96];
    // The fraction is always .0000, because the timestamps under test are expected to drop their
    // sub-second units.
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.0000", y, m, d, rest / 3600, rest / 60 % 60,
                  rest % 60);
    return buf;
}

// Local time of the present, well inside any time_t.
std::string local(long long seconds) {
    // Uses the process's current zone through localtime_r, so the result depends on TZ at the time
    // of the call.
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.0000", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Converts to units of 100 ns counted from the UUID epoch in 1582. The sum is done in signed
// arithmetic so that seconds before 1970 work; the cast follows only when the offset has made the
// value non-negative. Seconds before -12219292800, the start of that epoch, are outside its range.
std::uint64_t units_of(long long seconds) {
    return static_cast<std::uint64_t>(seconds * 10000000LL + static_cast<long long>(uuid_epoch_offset));
}

}  // namespace

TEST(UuidText, WorkedExamples) {
    EXPECT_EQ(text(compressuuid(example.c_str())), example_compr);
    EXPECT_EQ(text(expanduuidcompr(example_compr.c_str())), example);
    // Upper-case hex is accepted on input and gives the same compressed text; expansion writes
    // lower case, so the original case is not kept.
    EXPECT_EQ(text(compressuuid("01234567-89AB-CDEF-0123-456789ABCDEF")), example_compr);
    EXPECT_EQ(text(expanduuidcompr(text(compressuuid("01234567-89AB-CDEF-0123-456789ABCDEF")).c_str())), example);
    // "!" is digit 0, so the nil UUID is 22 of them.
    EXPECT_EQ(text(compressuuid("00000000-0000-0000-0000-000000000000")), std::string(22, '!'));
    // 21 digits of six bits hold 126 of the 128 bits. The first digit carries the remaining two,
    // so all ones give the value 3, written "1", followed by 21 times "z" (63).
    EXPECT_EQ(text(compressuuid("ffffffff-ffff-ffff-ffff-ffffffffffff")), "1" + std::string(21, 'z'));
    EXPECT_EQ(text(expanduuidcompr(("1" + std::string(21, 'z')).c_str())), "ffffffff-ffff-ffff-ffff-ffffffffffff");
}

TEST(UuidText, FormTestOfTheTextForm) {
    const struct {
        std::string in;
        bool ok;
    } cases[] = {
        {example, true},
        {"0123456789abcdef0123456789abcdef0123", true},   // digits at the dash positions
        {example + " and more", true},                      // text after a non-digit
        {example + "x", true},
        {example + "0", false},                             // a 37th digit
        {example + "-", false},
        {example.substr(0, 35), false},
        {"", false},
        {"xyz", false},
        {std::string(36, '-'), false},                      // dashes at digit positions
        {"-1234567-89ab-cdef-0123-456789abcdef", false},   // a sign
        {"+1234567-89ab-cdef-0123-456789abcdef", false},
        {" 1234567-89ab-cdef-0123-456789abcdef", false},   // a blank
        {"01234567-89ab-cdef-0123-456789abcde ", false},
        {"01234567-89ab-cdef-0123--56789abcdef", false},
        {"01234567-89ab-cdef-0123-456789abcdeg", false},
        {"01234567_89ab-cdef-0123-456789abcdef", false},   // only a dash or a digit between fields
    };
    // check_uuid and compressuuid must agree on each input. A refusal by compressuuid is a message
    // text, not a null pointer, so callers cannot detect it by a null test.
    for (const auto& c : cases) {
        EXPECT_EQ(check_uuid(c.in.c_str()), c.ok ? 1 : 0) << '"' << c.in << '"';
        const std::string r = text(compressuuid(c.in.c_str()));
        if (c.ok)
            EXPECT_EQ(r.size(), 22u) << c.in;
        else
            EXPECT_EQ(r, "Input no RFC4122 UUID") << '"' << c.in << '"';
    }
    EXPECT_EQ(check_uuid(nullptr), 0);
    // Digits at the dash positions are passed over.
    EXPECT_EQ(text(compressuuid("01234567089ab1cdef20123345678 9abcdef")), "Input no RFC4122 UUID");
    // The blank is at index 10, a digit position, so the text is refused even though the digits at
    // the dash positions are allowed.
    EXPECT_EQ(text(compressuuid("0123456708 9ab1cdef20123345678 9abcdef")), "Input no RFC4122 UUID");
    // An f stands at indexes 8, 13, 18 and 23. These characters do not enter the value, so the
    // result equals that of the dashed text.
    EXPECT_EQ(text(compressuuid("01234567f89abfcdeff0123f456789abcdef")), example_compr);
}

TEST(UuidText, FormTestOfTheCompressedForm) {
    const struct {
        std::string in;
        bool ok;
    } cases[] = {
        {example_compr, true},          {example_compr + " tail", true}, {example_compr + "-", true},
        {example_compr + "a", false},   {example_compr.substr(0, 21), false}, {"", false},
        {"*3NsafnSwX!QrjWOg*6oJ-", false}, {"*3NsafnSwX!QrjWOg*6o\xC3\xA4", false},
    };
    // A character outside the alphabet may follow the 22nd digit, but a 23rd digit refuses the
    // text. The last row is 22 bytes long, yet ends in two bytes with the high bit set, which are
    // not digits.
    for (const auto& c : cases) {
        EXPECT_EQ(check_uuidcompr(c.in.c_str()), c.ok ? 1 : 0) << '"' << c.in << '"';
        const std::string r = text(expanduuidcompr(c.in.c_str()));
        if (c.ok)
            EXPECT_EQ(r, example) << c.in;
        else
            EXPECT_EQ(r, "Input no compressed UUID") << '"' << c.in << '"';
    }
    EXPECT_EQ(check_uuidcompr(nullptr), 0);
}

TEST(UuidText, FirstCompressedDigitCountsByItsLowTwoBits) {
    // "x" is 61 = 0b111101: it begins like "*" (1); "z" (63) like "1" (3).
    const std::string tail = example_compr.substr(1);
    // 22 digits could hold 132 bits, so the top four bits of the first digit are spare and are
    // ignored on reading. Several compressed texts can therefore name the same UUID; comparing
    // texts is only reliable for those the compressor wrote.
    EXPECT_EQ(text(expanduuidcompr(("x" + tail).c_str())), example);
    EXPECT_EQ(text(expanduuidcompr(("z" + tail).c_str())), text(expanduuidcompr(("1" + tail).c_str())));
    EXPECT_NE(text(expanduuidcompr(("z" + tail).c_str())), example);
    for (char c : std::string("!*01")) {
        for (int k = 1; k < 16; ++k) {
            // Adding 4 * k changes only the spare bits. The highest index is 3 + 4 * 15 = 63, the
            // last character, so the lookup stays inside the alphabet.
            const char same = "!*0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"[sq_to_int(c) + 4 * k];
            EXPECT_EQ(text(expanduuidcompr((std::string(1, same) + tail).c_str())),
                      text(expanduuidcompr((std::string(1, c) + tail).c_str())))
                << same << " against " << c;
        }
    }
}

TEST(UuidText, SqToInt) {
    const std::string alphabet = "!*0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < 64; ++i) EXPECT_EQ(sq_to_int(alphabet[i]), i);
    // Several of these are direct neighbours of the accepted ranges, such as "@" before "A" and
    // "{" after "z", so a bound that is off by one shows up here.
    for (int c : {0, int('-'), int(' '), int('+'), int('@'), int('['), int('`'), int('{'), 0xE4, 0x80})
        EXPECT_EQ(sq_to_int(c), -1) << c;
    // 0x161 is cut to 0x61, the letter a, which follows 2 symbols, 10 digits and 26 capitals: 38.
    EXPECT_EQ(sq_to_int(0x100 + 'a'), 38);  // only the low 8 bits count
}

TEST(UuidText, RoundTripOfRandomRecords) {
    // The fixed seed makes each run use the same records, so a failure can be repeated.
    std::mt19937_64 g(4122);
    for (int i = 0; i < 20000; ++i) {
        tavro_uuid u;
        const std::uint64_t a = g(), b = g();
        std::memcpy(&u, &a, 8);
        std::memcpy(reinterpret_cast<char*>(&u) + 8, &b, 8);
        char guid[37], compr[23];
        // The guid functions handle the 36-character form, while _uuid_to_uuid and uuid_to__uuid
        // handle the 22-character one. The buffers leave exactly one byte for the terminator.
        _uuid_to_guid(&u, guid);
        _uuid_to_uuid(&u, compr);
        ASSERT_EQ(std::strlen(guid), 36u);
        ASSERT_EQ(std::strlen(compr), 22u);
        // Only two bits go into the first digit, so a written text starts with one of the digits 0
        // to 3.
        ASSERT_NE(std::string("!*01").find(compr[0]), std::string::npos);
        tavro_uuid back1, back2;
        guid_to__uuid(guid, &back1);
        uuid_to__uuid(compr, &back2);
        // All 16 bytes must return unchanged. The version and variant bits are random here too, so
        // the conversions must not force or check them.
        ASSERT_EQ(std::memcmp(&u, &back1, 16), 0) << guid;
        ASSERT_EQ(std::memcmp(&u, &back2, 16), 0) << compr;
        ASSERT_EQ(text(compressuuid(guid)), compr);
        ASSERT_EQ(text(expanduuidcompr(compr)), guid);
    }
}

TEST(UuidText, RefusedTextGivesTheNilRecord) {
    tavro_uuid u;
    // The filler shows that the zero bytes come from the call and were not there before. The call
    // also returns its output pointer on a refusal, so that pointer says nothing about success.
    std::memset(&u, 0xAB, sizeof u);
    EXPECT_EQ(guid_to__uuid("0123", &u), &u);
    EXPECT_EQ(std::memcmp(&u, std::string(16, '\0').data(), 16), 0);
    std::memset(&u, 0xAB, sizeof u);
    EXPECT_EQ(uuid_to__uuid("abc", &u), &u);
    EXPECT_EQ(std::memcmp(&u, std::string(16, '\0').data(), 16), 0);
}

TEST(UuidText, TimestampReadsBackTheLocalTimeOverTheWholeRange) {
    // Central European time with its summer time, as a rule (no zone files needed):
    // 25 September 2009 12:30 UTC is 14:30 there.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // TZ belongs to the whole process, and tzset makes the C library take up the new value.
    tzset();
    EXPECT_EQ(stamp(uuid1timestamp(v1_text(units_of(1253881800LL)).c_str())), "2009-09-25 14:30:00.0000");
    // A fixed zone 1:30 east of UTC, so the whole range can be checked by arithmetic.
    setenv("TZ", "<+0130>-1:30", 1);
    tzset();
    // POSIX zone strings count west as positive, so -1:30 is 90 minutes east, 5400 seconds.
    constexpr long long east = 5400;
    // Before 1970, the epoch, the last second of 32-bit time and beyond it, and
    // the last second a 60-bit timestamp holds.
    const long long seconds[] = {-12219292800LL, -1, 0, 1253881800LL, 2147483647LL, 2147483648LL, 4102444800LL,
                                 103072857660LL};
    // Adding 9999999 units reaches the last unit of the same second. For 103072857660 only 6846975
    // units remain below 2^60, so the minimum stops the timestamp from wrapping back to 1582.
    for (long long s : seconds) {
        // Sub-second units are dropped (up to the 60-bit limit).
        const std::string t = v1_text(std::min<std::uint64_t>(units_of(s) + 9999999, (1ULL << 60) - 1));
        EXPECT_EQ(stamp(uuid1timestamp(t.c_str())), civil(s, east)) << t;
        EXPECT_EQ(stamp(uuid1comprtimestamp(text(compressuuid(t.c_str())).c_str())), civil(s, east)) << t;
    }
    // Checks civil itself against a known date, since the loop above relies on it for its expected
    // values.
    EXPECT_EQ(civil(2147483648LL), "2038-01-19 03:14:08.0000");
    // All 60 timestamp bits are set; the digit 1 in the third group is the version.
    EXPECT_EQ(stamp(uuid1timestamp("ffffffff-ffff-1fff-8123-020000000001")), civil(103072857660LL, east));
    EXPECT_EQ(stamp(uuid1timestamp("00000000-0000-1000-8000-020000000001")), "1582-10-15 01:30:00.0000");
    // 14:04:56 here is 12:34:56 UTC, at a date that lies beyond 32-bit time.
    EXPECT_EQ(stamp(uuid1timestamp("61649800-98de-1200-8123-020000000001")), "2040-01-01 14:04:56.0000");
    unsetenv("TZ");
    tzset();
}

// The UTC twins that the UDR form hands to an engine with session time zones:
// the same instant whatever the process's zone, refusing what the SQL functions refuse.
TEST(UuidText, UtcTwinsReadBackTheInstantInUtc) {
    const long long seconds[] = {-12219292800LL, -1, 0, 1253881800LL, 2147483648LL, 103072857660LL};
    // One zone east of UTC, one with summer time and one eleven hours west, so a conversion that
    // leans on the process zone fails in either direction.
    for (const char* zone : {"<+0130>-1:30", "CET-1CEST,M3.5.0,M10.5.0/3", "<-11>11"}) {
        setenv("TZ", zone, 1);
        tzset();
        for (long long s : seconds) {
            const std::string t = v1_text(std::min<std::uint64_t>(units_of(s) + 9999999, (1ULL << 60) - 1));
            const std::string c = text(compressuuid(t.c_str()));
            EXPECT_EQ(stamp(intern_uuid1timestamp_utc(t.c_str())), civil(s)) << zone << " " << t;
            EXPECT_EQ(stamp(intern_uuid1comprtimestamp_utc(c.c_str())), civil(s)) << zone << " " << c;
        }
        // The zone only moves the SQL function's result.
        const std::string t = v1_text(units_of(1253881800LL));
        // At this instant the three zones are 1:30, 2:00 and -11:00 away from UTC, so the two
        // results must differ in each of them.
        EXPECT_NE(stamp(uuid1timestamp(t.c_str())), stamp(intern_uuid1timestamp_utc(t.c_str()))) << zone;
    }
    unsetenv("TZ");
    tzset();
    const char* refused[] = {"01234567-89ab-4def-0123-456789abcdef", "01234567-89ab-cdef-0123-456789abcdef",
                             "01234567-89ab-1def", "xyz", ""};
    for (const char* t : refused) {
        EXPECT_EQ(stamp(intern_uuid1timestamp_utc(t)), "NULL") << t;
        // For malformed inputs compressuuid returns its message, which is 21 characters with
        // blanks and so is no compressed UUID either. The well-formed ones compress normally and
        // are refused for their version.
        EXPECT_EQ(stamp(intern_uuid1comprtimestamp_utc(text(compressuuid(t)).c_str())), "NULL") << t;
    }
    EXPECT_EQ(stamp(intern_uuid1comprtimestamp_utc("too short")), "NULL");
    EXPECT_EQ(stamp(intern_uuid1timestamp_utc(nullptr)), "NULL");
    EXPECT_EQ(stamp(intern_uuid1comprtimestamp_utc(nullptr)), "NULL");
}

TEST(UuidText, ReadBackRefusesOtherVersionsAndBadText) {
    const char* refused[] = {"01234567-89ab-4def-0123-456789abcdef", "01234567-89ab-cdef-0123-456789abcdef",
                             "01234567-89ab-1def", "------------------------------------", "xyz", ""};
    // The row of dashes has the right length but no digits and is refused here, although
    // uuidversion, which makes no form test, answers "V-" for it.
    for (const char* t : refused) {
        EXPECT_EQ(stamp(uuid1timestamp(t)), "NULL") << t;
        EXPECT_EQ(text(uuid1macmac(t)), "NULL") << t;
        EXPECT_EQ(stamp(uuid1comprtimestamp(text(compressuuid(t)).c_str())), "NULL") << t;
        EXPECT_EQ(text(uuid1maccomprmac(text(compressuuid(t)).c_str())), "NULL") << t;
    }
    EXPECT_EQ(stamp(uuid1comprtimestamp("too short")), "NULL");
    // The functions are grouped by return type, because the elements of such a list must all have
    // one type.
    for (auto f : {uuid1macmac, uuid1maccomprmac, compressuuid, expanduuidcompr, uuidversion})
        expect_null_in_each_position(f, "x");
    for (auto f : {uuid1timestamp, uuid1comprtimestamp}) expect_null_in_each_position(f, "x");
}

TEST(UuidText, HardwareAddressAndRandomNodes) {
    // 0x7f is the highest first byte without the 0x80 bit. Only that bit marks a random node here;
    // the lowest bit is set in 0x7f and the node still counts as a hardware address.
    const std::string mac = "00000000-0000-1000-8000-7fa0b1c2d3e4";
    EXPECT_EQ(text(uuid1macmac(mac.c_str())), "7f:a0:b1:c2:d3:e4");
    EXPECT_EQ(text(uuid1maccomprmac(text(compressuuid(mac.c_str())).c_str())), "7f:a0:b1:c2:d3:e4");
    EXPECT_EQ(text(uuidversion(mac.c_str())), "V1a");
    const std::string rnd = "00000000-0000-1000-8000-80a0b1c2d3e4";  // 0x80: a random node
    EXPECT_EQ(text(uuid1macmac(rnd.c_str())), "NULL");
    EXPECT_EQ(text(uuid1maccomprmac(text(compressuuid(rnd.c_str())).c_str())), "NULL");
    EXPECT_EQ(text(uuidversion(rnd.c_str())), "V1b");
}

TEST(UuidText, VersionOfShortAndOddTexts) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"01234567-89ab-4def-0123-456789abcdef", "V4"},
        {"01234567-89ab-1def-0123-456789abcdef", "V1a"},
        {"01234567-89ab-1def-0123-c56789abcdef", "V1b"},
        {"01234567-89ab-1def-0123-C5", "V1b"},           // exactly 26 characters
        {"01234567-89ab-1def-0123-c", "NULL"},           // a version-1 text cut in the node
        {"01234567-89ab-1def-0123-", "NULL"},
        {"01234567-89ab-1def-0123-zz6789abcdef", "NULL"},
        {"01234567-89ab-1", "NULL"},
        {"01234567-89ab-4", "V4"},                       // 15 characters reach character 14
        {"01234567-89ab-", "NULL"},
        {"", "NULL"},
        {"xxxxxxxxxxxxxxZxxxx", "VZ"},                   // no other test, as before
        {"01234567-89ab- def", "V "},                    // any ASCII character, a blank too
        {"------------------------------------", "V-"},
        {"01234567-89ab-\tdef", "V\t"},
        {"01234567-89ab-\x7F", "V\x7F"},
        {"01234567-89ab-\xE4", "NULL"},                 // part of a character in most sets
    };
    // The answer is the character at index 14. Only for "1" are the two hex digits at indexes 24
    // and 25 needed as well: 45 has the 0x80 bit clear and gives V1a, c5 has it set and gives V1b.
    // Without both digits the result is NULL.
    for (const auto& c : cases) EXPECT_EQ(text(uuidversion(c.in)), c.out) << '"' << c.in << '"';
    // A text that ends right after character 14 is never read further.
    char* tight = static_cast<char*>(std::malloc(16));
    std::memcpy(tight, "01234567-89ab-1", 16);
    EXPECT_EQ(text(uuidversion(tight)), "NULL");
    std::free(tight);
}

TEST(UuidText, NewUuidsInBothForms) {
    for (auto f : {uuid1mac, uuid1rand, uuid4}) {
        const std::string u = text(f());
        ASSERT_EQ(u.size(), 36u);
        EXPECT_EQ(check_uuid(u.c_str()), 1) << u;
        for (int i : {8, 13, 18, 23}) EXPECT_EQ(u[i], '-') << u;
        EXPECT_EQ(u.find_first_of("ABCDEF"), std::string::npos) << u;
        // Character 19 carries the variant in its top two bits, which must be 10, leaving only 8,
        // 9, a and b.
        EXPECT_NE(std::string("89ab").find(u[19]), std::string::npos) << u;
        EXPECT_EQ(text(expanduuidcompr(text(compressuuid(u.c_str())).c_str())), u);
    }
    EXPECT_EQ(text(uuidversion(text(uuid4()).c_str())), "V4");
    EXPECT_EQ(text(uuidversion(text(uuid1rand()).c_str())), "V1b");
    unsigned char mac[6];
    // uuid1mac is expected to use a random node when no address is found or when the address has
    // the 0x80 bit set, as it would otherwise read as random. The result depends on the machine,
    // and mac is looked at only after a return value of 0.
    const std::string expected_mac_kind = get_mac_address(mac) == 0 && !(mac[0] & 0x80) ? "V1a" : "V1b";
    EXPECT_EQ(text(uuidversion(text(uuid1mac()).c_str())), expected_mac_kind);
    for (auto f : {uuid1maccompr, uuid1randcompr, uuid4compr}) {
        const std::string c = text(f());
        ASSERT_EQ(c.size(), 22u);
        EXPECT_EQ(check_uuidcompr(c.c_str()), 1) << c;
        // The opposite round trip: this also fails if a generator sets spare bits in the first
        // digit, since the compressor writes them as zero.
        EXPECT_EQ(text(compressuuid(text(expanduuidcompr(c.c_str())).c_str())), c);
    }
    EXPECT_EQ(text(uuidversion(text(expanduuidcompr(text(uuid4compr()).c_str())).c_str())), "V4");
    EXPECT_EQ(text(uuidversion(text(expanduuidcompr(text(uuid1randcompr()).c_str())).c_str())), "V1b");
}

TEST(UuidText, TimestampOfANewUuidIsNow) {
    // The generator reads the precise clock; time() reads the kernel's coarse one,
    // which can still show the last second a few milliseconds into the next.
    const auto precise_seconds = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    const std::time_t before = precise_seconds();
    const std::string u = text(uuid1mac());
    const std::string c = text(uuid1maccompr());
    const std::time_t after = precise_seconds();
    const std::string got = stamp(uuid1timestamp(u.c_str()));
    // A second may end between the two clock readings, so the second of either reading is
    // accepted.
    EXPECT_TRUE(got == local(before) || got == local(after)) << got;
    const std::string got_c = stamp(uuid1comprtimestamp(c.c_str()));
    EXPECT_TRUE(got_c == local(before) || got_c == local(after)) << got_c;
    unsigned char mac[6];
    if (get_mac_address(mac) == 0 && !(mac[0] & 0x80)) {
        // Six pairs of digits and five colons make 17 characters, plus the terminator.
        char want[18];
        std::snprintf(want, sizeof want, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
        EXPECT_EQ(text(uuid1macmac(u.c_str())), want);
        EXPECT_EQ(text(uuid1maccomprmac(c.c_str())), want);
    }
    // A random node is no hardware address, so both forms must give NULL on any machine.
    EXPECT_EQ(text(uuid1macmac(text(uuid1rand()).c_str())), "NULL");
    EXPECT_EQ(text(uuid1maccomprmac(text(uuid1randcompr()).c_str())), "NULL");
}
