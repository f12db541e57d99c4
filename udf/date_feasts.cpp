// Movable feasts: Easter Sunday by Gauss's rule for the Gregorian calendar, and
// the feasts that lie a fixed number of days from it.
#include "tavro_udf.h"

using namespace tavro;

namespace {

// Two-digit years: 0-80 are 2000-2080, 81-99 are 1981-1999. A negative year takes
// the same + 2000, which cannot overflow. The caller's argument is working
// storage and keeps the full year.
long expand_year(ISC_LONG* year) {
    if (*year <= 99) *year += *year <= 80 ? 2000 : 1900;
    return *year;
}

// Easter Sunday of a year from 1 to 9999, at 00:00:00. The century terms m and n
// are Gauss's own formulas: they give the familiar table (22/2 up to 1699, 23/3,
// 23/4, 24/5, 24/6, 25/0 for 2200-2299) and carry it on beyond 2299, and before
// 1583 they give the proleptic Gregorian date that the engine's calendar uses.
std::tm easter(long year) {
    const long k = year / 100;
    const long p = (13 + 8 * k) / 25;
    const long q = k / 4;
    const long m = (15 - p + k - q) % 30;
    const long n = (4 + k - q) % 7;

    const long a = year % 19, b = year % 4, c = year % 7;
    const long d = (19 * a + m) % 30;
    const long e = (2 * b + 4 * c + 6 * d + n) % 7;

    long mon = 3, mday = 22 + d + e;
    if (mday > 31) {
        mon = 4;
        mday = d + e - 9;
    }
    // Gauss's exceptions: Easter is never 26 April, and 25 April is kept for one
    // golden number of the 19-year cycle only.
    if (mon == 4 && mday == 26) mday = 19;
    if (mon == 4 && mday == 25 && d == 28 && e == 6 && a > 10) mday = 18;

    std::tm t{};
    t.tm_year = static_cast<int>(year - 1900);
    t.tm_mon = static_cast<int>(mon - 1);
    t.tm_mday = static_cast<int>(mday);
    return t;
}

// The day `days` away from Easter Sunday of the year, in a result block; NULL
// when the expanded year lies outside the engine's 1 to 9999.
ISC_TIMESTAMP* feast(ISC_LONG* year, long long days) {
    if (any_null(year)) return nullptr;
    const long y = expand_year(year);
    if (!year_in_range(y)) return nullptr;
    std::tm t = easter(y);
    if (days == 0) return gen_ib_date(&t);
    return addseconds(encode_timestamp(t), days * 86400);
}

}  // namespace

TAVRO_EXPORT ISC_TIMESTAMP* osterdatum(ISC_LONG* year) { return feast(year, 0); }
TAVRO_EXPORT ISC_TIMESTAMP* weiberfastnacht(ISC_LONG* year) { return feast(year, -52); }
TAVRO_EXPORT ISC_TIMESTAMP* rosenmontag(ISC_LONG* year) { return feast(year, -48); }
TAVRO_EXPORT ISC_TIMESTAMP* karnevalsdienstag(ISC_LONG* year) { return feast(year, -47); }
TAVRO_EXPORT ISC_TIMESTAMP* aschermittwoch(ISC_LONG* year) { return feast(year, -46); }
TAVRO_EXPORT ISC_TIMESTAMP* palmsonntag(ISC_LONG* year) { return feast(year, -7); }
TAVRO_EXPORT ISC_TIMESTAMP* gruendonnerstag(ISC_LONG* year) { return feast(year, -3); }
TAVRO_EXPORT ISC_TIMESTAMP* karfreitag(ISC_LONG* year) { return feast(year, -2); }
TAVRO_EXPORT ISC_TIMESTAMP* ostersamstag(ISC_LONG* year) { return feast(year, -1); }
TAVRO_EXPORT ISC_TIMESTAMP* ostermontag(ISC_LONG* year) { return feast(year, 1); }
TAVRO_EXPORT ISC_TIMESTAMP* himmelfahrt(ISC_LONG* year) { return feast(year, 39); }
TAVRO_EXPORT ISC_TIMESTAMP* pfingstsonntag(ISC_LONG* year) { return feast(year, 49); }
TAVRO_EXPORT ISC_TIMESTAMP* pfingstmontag(ISC_LONG* year) { return feast(year, 50); }
TAVRO_EXPORT ISC_TIMESTAMP* fronleichnam(ISC_LONG* year) { return feast(year, 60); }

#include "tavro_check.h"
#include "date_feasts.def"
