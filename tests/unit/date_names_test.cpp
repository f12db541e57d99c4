// Day and month names, the language lookup and the date formatters. Expected
// names are written as their Windows-1252 bytes.
#include "standin.h"
#include "date_names.h"

#include <string>

using namespace standin;

extern "C" {
// C linkage hides a changed signature from the linker, so these declarations must follow the
// definitions. Mind the argument order: gformatd takes the format first and the date second, the
// reverse of datetostr.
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

// Turns a returned block into a string. A NULL result becomes "<NULL>", so a test can tell it from
// the empty text, which several of the formatters give on purpose.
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

// Each code takes three characters of the index, its separator included, so the language number is
// the position found divided by three. "e-" is first found at position 4, inside "de-", and 4 / 3
// gives 1. "2-" is first found in "s2-", the slot numbered 20. Only the first two characters
// count, which is why "deutsch" gives 1, and "us" gives 0 although the index does not hold it.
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
    // NULL gives the same -1 as an unknown code.
    EXPECT_EQ(decode_language(nullptr), -1);
    // Every code finds its own position.
    const std::string index = LANG_INDEX;
    // The order is part of the contract: moving a code would change the numbers expected above.
    // The assertion also stops the test before the loop cuts pieces from an index of another
    // length.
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
        // June in French depends on the exact spelling of the code: "fr" gives "Jun", while "FR",
        // "Fr" and "french" give "Jui", the plain cut to three letters.
        const char* lang;
        // Literals are split after an escape where the next letter is a hex digit, as in "D\xE9
        // C\xE9" "adaoin"; unsplit, the escape would take in the letters a, d and a.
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

// Without a language argument the names are English, and the short day has three letters, not the
// up to four of cdowshortlang.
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

// The zone directives describe the server process's zone at that local time, in
// summer and in winter; the other fields are printed as the value holds them.
TEST(DateNames, DatetostrZoneDirectives) {
    // A rule spelled out in full needs no zone files on the machine. In this notation the sign is
    // reversed, so CET-1 lies one hour east of Greenwich; summer time runs from the last Sunday of
    // March to the last Sunday of October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library take up the changed TZ; it is needed after each change below too.
    tzset();
    const ISC_TIMESTAMP summer = ts(2020, 6, 1, 12, 0, 0), winter = ts(2020, 1, 1, 12, 0, 0);
    // The value is read as local time: noon in summer is 10:00 UTC, which is 1591005600, and noon
    // in winter is 11:00 UTC.
    EXPECT_EQ(text(datetostr(&summer, "%H:%M %z %Z %s")), "12:00 +0200 CEST 1591005600");
    EXPECT_EQ(text(datetostr(&winter, "%H:%M %z %Z %s")), "12:00 +0100 CET 1577876400");
    // The zone directives give the same output here as in datetostr; only the day and month names
    // are translated.
    EXPECT_EQ(lang_format(summer, "%A %z %Z", "de"), "Montag +0200 CEST");
    EXPECT_EQ(lang_format(winter, "%B %z %Z %s", "fr"), "Janvier +0100 CET 1577876400");
    // 02:30 on the morning summer time begins does not exist; the text keeps it.
    const ISC_TIMESTAMP gap = ts(2020, 3, 29, 2, 30, 0);
    EXPECT_EQ(text(datetostr(&gap, "%H:%M")), "02:30");
    // Angle brackets allow a zone name made of a sign and digits. An offset with minutes shows
    // that %z is not rounded to hours: noon is now 10:30 UTC, 1800 seconds later than under CEST.
    setenv("TZ", "<+0130>-1:30", 1);
    tzset();
    EXPECT_EQ(text(datetostr(&summer, "%z %Z %s")), "+0130 +0130 1591007400");
    // TZ belongs to the whole process, so leaving it set would carry this zone into the tests that
    // run afterwards.
    unsetenv("TZ");
    tzset();
}

TEST(DateNames, Datetostr) {
    // The last argument is a fraction of a second; it must neither be printed nor round the 06 up.
    const ISC_TIMESTAMP t = ts(2009, 3, 5, 4, 5, 6, 9999);
    EXPECT_EQ(text(datetostr(&t, "%Y-%m-%d %H:%M:%S %A %B %j")), "2009-03-05 04:05:06 Thursday March 064");
    EXPECT_EQ(text(datetostr(&t, "")), "");
    EXPECT_EQ(text(datetostr(&t, "D\xED" "a %d")), "D\xED" "a 05");  // literal bytes pass as they are
    // 254 characters fit strftime's 255 bytes; one more gives the empty text.
    EXPECT_EQ(text(datetostr(&t, repeat("x", 254).c_str())), repeat("x", 254));
    EXPECT_EQ(text(datetostr(&t, (repeat("x", 252) + "%d").c_str())), repeat("x", 252) + "05");
    EXPECT_EQ(text(datetostr(&t, repeat("x", 255).c_str())), "");
    // strftime returns 0 when the text and its NUL do not fit, and that is passed on as the empty
    // text, never as a cut one.
    EXPECT_EQ(text(datetostr(&t, repeat("%A", 40000).c_str())), "");
}

TEST(DateNames, DatetostrlangReplacesEnglishNames) {
    const ISC_TIMESTAMP monday = ts(2009, 9, 28), june = ts(2009, 6, 10), august = ts(2009, 8, 10),
                        may = ts(2009, 5, 1);
    // The translation works on the finished text: strftime writes English names, which are then
    // searched for and replaced. That is why the literal "Sunday: " in a format is translated as
    // well, and why the order of the replacements shows in the results.
    const struct {
        ISC_TIMESTAMP t;
        const char* format;
        const char* lang;
        // With "fr" the short month stays English: August gives "Aug" here, whereas
        // cmonthshortlang cuts the French name.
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

// The limit of 255 bytes applies to the English text only. 84 x 12 gives 1008 characters after the
// replacement, so the result needs a buffer that grows with the names. At 85 x 3 = 255 characters
// the NUL no longer fits.
TEST(DateNames, DatetostrlangGrowsPastStrftimesRoom) {
    // 84 x "Sun" (252 characters) fit strftime; in Irish each becomes 12 characters.
    EXPECT_EQ(lang_format(sunday, repeat("%a", 84), "ie"), repeat("D\xE9 Domhnaigh", 84));
    // Past strftime's room the whole text is empty, before any replacement.
    EXPECT_EQ(lang_format(sunday, repeat("%a", 85), "ie"), "");
    EXPECT_EQ(lang_format(sunday, repeat("%A", 20000), "de"), "");
}

TEST(DateNames, GformatdLetterCodes) {
    const ISC_TIMESTAMP t = ts(2009, 3, 5, 4, 7, 9);  // Thursday
    // A run of one lowercase letter is a single code and its length picks the form; a length
    // without a form, such as "y" or "ddddd", prints nothing. Adjacent runs need no separator, so
    // "ddmm" gives "0503". Minutes are n, since m is the month. Capitals and the percent sign are
    // plain text: in "%d" only the d is replaced. Names are German, as there is no language
    // argument.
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
    // Afternoon hours are printed on the 24-hour clock.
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
    // Stops here on a wrong length, since the substr calls below count from both ends.
    ASSERT_EQ(got.size(), 32767u);
    EXPECT_EQ(got.substr(0, 19), "xxxSonntag Sonntag ");
    // The cut falls inside a name: after 3 + 8 x 4095 = 32763 characters only four more fit, the
    // "Sonn" of the next "Sonntag".
    EXPECT_EQ(got.substr(got.size() - 12), "Sonntag Sonn");
    EXPECT_EQ(gformat(repeat("x", 40000), sunday), repeat("x", 32767));
    // The limit counts what is written, not what is read: 40000 letters are one run of a length
    // without a form and print nothing.
    EXPECT_EQ(gformat(repeat("d", 40000), sunday), "");
}

TEST(DateNames, NullInAnyPositionGivesNull) {
    const ISC_TIMESTAMP* t = &sunday;
    const char* de = "de";
    // datetostr has the same signature as the name functions, so it can join this loop; there "de"
    // serves as its format.
    for (Named f : {cdowlonglang, cdowshortlang, cmonthlonglang, cmonthshortlang, datetostr})
        expect_null_in_each_position(f, t, de);
    for (English f : {cdowlong, cdowshort, cmonthlong, cmonthshort}) expect_null_in_each_position(f, t);
    expect_null_in_each_position(datetostrlang, t, "%A", de);
    expect_null_in_each_position(gformatd, "dd", t);
}
