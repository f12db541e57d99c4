// Day and month names in 29 languages, and the date formatters built on them:
// strftime with the English names replaced (datetostrlang) and the library's own
// letter format with German names (gformatd).
#include "date_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <utility>

using namespace tavro;

extern "C" __attribute__((visibility("default"))) const char* const LANG_INDEX =
    "uk-de-fr-it-es-pt-nl-no-se-dk-fi-hu-ie-ee-is-al-va-v1-c1-s1-s2-w1-b1-b2-n1-za-fo-lu-w2-";

namespace {

constexpr int languages = 29;
constexpr int german = 1;

// The names are single-byte Windows-1252 text (the Breton apostrophe is 0x92),
// one row per language number; row 0, English, doubles as the search keys of
// datetostrlang. Results carrying them are declared CHARACTER SET WIN1252, so the
// engine transliterates them for the client.
// clang-format off
constexpr const char* DOW[] = {
    // 0 uk
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
    // 1 de
    "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag",
    // 2 fr
    "Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi",
    // 3 it
    "Domenica", "Luned\xEC", "Marted\xEC", "Mercoled\xEC", "Gioved\xEC", "Venerd\xEC", "Sabato",
    // 4 es
    "Domingo", "Lunes", "Martes", "Mi\xE9rcoles", "Jueves", "Viernes", "S\xE1" "bado",
    // 5 pt
    "Domingo", "Segunda-feira", "Ter\xE7" "a-feira", "Quarta-feira", "Quinta-feira", "Sexta-feira", "S\xE1" "bado",
    // 6 nl
    "Zondag", "Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrijdag", "Zaterdag",
    // 7 no
    "S\xF8ndag", "Mandag", "Tirsdag", "Onsdag", "Torsdag", "Fredag", "L\xF8rdag",
    // 8 se
    "S\xF6ndag", "M\xE5ndag", "Tisdag", "Onsdag", "Torsdag", "Fredag", "L\xF6rdag",
    // 9 dk
    "S\xF8ndag", "Mandag", "Tirsdag", "Onsdag", "Torsdag", "Fredag", "L\xF8rdag",
    // 10 fi
    "Sunnuntai", "Maanantai", "Tiistai", "Keskiviikko", "Torstai", "Perjantai", "Lauantai",
    // 11 hu
    "Vas\xE1rnap", "H\xE9tf\xF5", "Kedd", "Szerda", "Cs\xFCt\xF6rt\xF6k", "P\xE9ntek", "Szombat",
    // 12 ie
    "D\xE9 Domhnaigh", "D\xE9 Luain", "D\xE9 M\xE1irt", "D\xE9 C\xE9" "adaoin", "D\xE9" "ardaoin", "D\xE9 hAoine", "D\xE9 Sathairn",
    // 13 ee
    "P\xFChap\xE4" "ev", "Esmasp\xE4" "ev", "Teisip\xE4" "ev", "Kolmap\xE4" "ev", "Neljap\xE4" "ev", "Reede", "Laup\xE4" "ev",
    // 14 is
    "Sunnudagur", "M\xE1nudagur", "\xDEri\xF0judagur", "Mi\xF0vikudagur", "Fimmtudagur", "F\xF6studagur", "Laugardagur",
    // 15 al
    "e diel", "e h\xEBn\xEB", "e mart\xEB", "e m\xEBrkur\xEB", "e enjte", "e premte", "e shtun\xEB",
    // 16 va
    "Dies Solis", "Dies Lunae", "Dies Martis", "Dies Mercurii", "Dies Jovis", "Dies Veneris", "Dies Saturni",
    // 17 v1
    "Dominica", "Feria Secunda", "Feria Tertia", "Feria Quarta", "Feria Quinta", "Feria Sexta", "Sabbatum",
    // 18 c1
    "Diumenge", "Dilluns", "Dimarts", "Dimecres", "Dijous", "Divendres", "Dissabte",
    // 19 s1
    "Sunday", "Monanday", "Tysday", "Wadensday", "Fuirsday", "Friday", "Seturday",
    // 20 s2
    "Di-D\xF2mhnaich", "Di-Luain", "Di-M\xE0irt", "Di-Ciadain", "Di-Ardaoin", "Di-Haoine", "Di-S\xE0thairne",
    // 21 w1
    "Dydd Sul", "Dydd Llun", "Dydd Mawrth", "Dydd Mercher", "Dydd Iau", "Dydd Gwener", "Dydd Sadwrn",
    // 22 b1
    "Disul", "Dilun", "Dimeurzh", "Dimerc\x92her", "Diriaou", "Digwener", "Disadorn",
    // 23 b2
    "igandea", "astelehena", "asteartea", "asteazkena", "osteguna", "ostirala", "larunbata",
    // 24 n1
    "Sundag", "Mandag", "Tysdag", "Onsdag", "Forsdag", "Fredag", "Laurdag",
    // 25 za
    "Sondag", "Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrydag", "Saterdag",
    // 26 fo
    "sunnudagur", "m\xE1nadagur", "t\xFDsdagur", "mikudagur", "h\xF3sdagur", "fr\xEDggjadagur", "leygardagur",
    // 27 lu
    "Sonndeg", "M\xE9indeg", "D\xEBnschdeg", "M\xEBttwoch", "Donneschdeg", "Freideg", "Samschdeg",
    // 28 w2
    "dimenge", "londi", "m\xE5rdi", "mierkidi", "djudi", "v\xE9nrdi", "semdi",
};
// clang-format on
// clang-format off
constexpr const char* DOWSHORT[] = {
    // 0 uk
    "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat",
    // 1 de
    "So", "Mo", "Di", "Mi", "Do", "Fr", "Sa",
    // 2 fr
    "Dim", "Lun", "Mar", "Mer", "Jeu", "Ven", "Sam",
    // 3 it
    "Dom", "Lun", "Mar", "Mer", "Gio", "Ven", "Sab",
    // 4 es
    "Dom", "Lun", "Mar", "Mi\xE9r", "Jue", "Vi\xE9r", "S\xE1" "b",
    // 5 pt
    "Dom", "2\xAA", "3\xAA", "4\xAA", "5\xAA", "6\xAA", "S\xE1" "b",
    // 6 nl
    "Zondag", "Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrijdag", "Zaterdag",
    // 7 no
    "S\xF8ndag", "Mandag", "Tirsdag", "Onsdag", "Torsdag", "Fredag", "L\xF8rdag",
    // 8 se
    "S\xF6", "M\xE5", "Ti", "On", "To", "Fr", "L\xF6",
    // 9 dk
    "S\xF8n", "Man", "Tir", "Ons", "Tor", "Fre", "L\xF8r",
    // 10 fi
    "Su", "Ma", "Ti", "Ke", "To", "Pe", "La",
    // 11 hu
    "Vas\xE1rnap", "H\xE9tf\xF5", "Kedd", "Szerda", "Cs\xFCt\xF6rt\xF6k", "P\xE9ntek", "Szombat",
    // 12 ie
    "D\xE9 Domhnaigh", "D\xE9 Luain", "D\xE9 M\xE1irt", "D\xE9 C\xE9" "adaoin", "D\xE9" "ardaoin", "D\xE9 hAoine", "D\xE9 Sathairn",
    // 13 ee
    "P\xFChap\xE4" "ev", "Esmasp\xE4" "ev", "Teisip\xE4" "ev", "Kolmap\xE4" "ev", "Neljap\xE4" "ev", "Reede", "Laup\xE4" "ev",
    // 14 is
    "Sunnudagur", "M\xE1nudagur", "\xDEri\xF0judagur", "Mi\xF0vikudagur", "Fimmtudagur", "F\xF6studagur", "Laugardagur",
    // 15 al
    "e diel", "e h\xEBn\xEB", "e mart\xEB", "e m\xEBrkur\xEB", "e enjte", "e premte", "e shtun\xEB",
    // 16 va
    "Dies Solis", "Dies Lunae", "Dies Martis", "Dies Mercurii", "Dies Jovis", "Dies Veneris", "Dies Saturni",
    // 17 v1
    "Dominica", "Feria Secunda", "Feria Tertia", "Feria Quarta", "Feria Quinta", "Feria Sexta", "Sabbatum",
    // 18 c1
    "Diumenge", "Dilluns", "Dimarts", "Dimecres", "Dijous", "Divendres", "Dissabte",
    // 19 s1
    "Sunday", "Monanday", "Tysday", "Wadensday", "Fuirsday", "Friday", "Seturday",
    // 20 s2
    "Di-D\xF2mhnaich", "Di-Luain", "Di-M\xE0irt", "Di-Ciadain", "Di-Ardaoin", "Di-Haoine", "Di-S\xE0thairne",
    // 21 w1
    "Dydd Sul", "Dydd Llun", "Dydd Mawrth", "Dydd Mercher", "Dydd Iau", "Dydd Gwener", "Dydd Sadwrn",
    // 22 b1
    "Disul", "Dilun", "Dimeurzh", "Dimerc\x92her", "Diriaou", "Digwener", "Disadorn",
    // 23 b2
    "igandea", "astelehena", "asteartea", "asteazkena", "osteguna", "ostirala", "larunbata",
    // 24 n1
    "Sundag", "Mandag", "Tysdag", "Onsdag", "Forsdag", "Fredag", "Laurdag",
    // 25 za
    "Sondag", "Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrydag", "Saterdag",
    // 26 fo
    "sunnudagur", "m\xE1nadagur", "t\xFDsdagur", "mikudagur", "h\xF3sdagur", "fr\xEDggjadagur", "leygardagur",
    // 27 lu
    "Sonndeg", "M\xE9indeg", "D\xEBnschdeg", "M\xEBttwoch", "Donneschdeg", "Freideg", "Samschdeg",
    // 28 w2
    "dimenge", "londi", "m\xE5rdi", "mierkidi", "djudi", "v\xE9nrdi", "semdi",
};
// clang-format on
// clang-format off
constexpr const char* MONTH[] = {
    // 0 uk
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December",
    // 1 de
    "Januar", "Februar", "M\xE4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November", "Dezember",
    // 2 fr
    "Janvier", "F\xE9vrier", "Mars", "Avril", "Mai", "Juin", "Juillet", "Ao\xFBt", "Septembre", "Octobre", "Novembre", "D\xE9" "cembre",
    // 3 it
    "Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Guigno", "Luglio", "Agosto", "Settembre", "Ottobre", "Novembre", "Dicembre",
    // 4 es
    "Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Setiembre", "Octubre", "Noviembre", "Diciembre",
    // 5 pt
    "Janeiro", "Fevereiro", "Mar\xE7o", "Abril", "Maio", "Junho", "Julho", "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro",
    // 6 nl
    "Januari", "Februari", "Maart", "April", "Mei", "Juni", "Juli", "Augustus", "September", "October", "November", "December",
    // 7 no
    "Januar", "Februar", "Mars", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November", "Desember",
    // 8 se
    "Januari", "Februari", "Mars", "April", "Maj", "Juni", "Juli", "Augusti", "September", "Oktober", "November", "December",
    // 9 dk
    "Januar", "Februar", "Marts", "April", "Maj", "Juni", "Juli", "August", "September", "Oktober", "November", "December",
    // 10 fi
    "Tammikuu", "Helmikuu", "Maaliskuu", "Huhtikuu", "Toukokuu", "Kes\xE4kuu", "Hein\xE4kuu", "Elokuu", "Syyskuu", "Lokakuu", "Marraskuu", "Joulukuu",
    // 11 hu
    "Janu\xE1r", "Febru\xE1r", "M\xE1rcius", "\xC1prilis", "M\xE1jus", "J\xFAnius", "J\xFAlius", "Augusztus", "Szeptember", "Okt\xF3" "ber", "November", "December",
    // 12 ie
    "En\xE1ir", "Feabhra", "An M\xE1rta", "An t-Aibre\xE1n", "An Bhealtaine", "An Meitheamh", "I\xFAil", "L\xFAnasa", "Me\xE1n F\xF3mhair", "Deireadh F\xF3mhair", "Samhain", "Nollaig",
    // 13 ee
    "Jaanuar", "Veebruar", "M\xE4rts", "Aprill", "Mai", "Juuni", "Juuli", "August", "September", "Oktoober", "November", "Detsember",
    // 14 is
    "jan\xFA" "ar", "febr\xFA" "ar", "mars", "apr\xEDl", "ma\xED", "j\xFAn\xED", "j\xFAl\xED", "\xE1g\xFAst", "september", "okt\xF3" "ber", "n\xF3vember", "desember",
    // 15 al
    "janar", "shkurt", "mars", "prill", "maj", "qershor", "korrik", "gusht", "shtator", "tetor", "n\xEBntor", "dhjetor",
    // 16 va
    "Ianuarius", "Februarius", "Martius", "Aprilis", "Maius", "Iunius", "Iulius", "Augustus", "September", "October", "November", "December",
    // 17 v1
    "Ianuarius", "Februarius", "Martius", "Aprilis", "Maius", "Iunius", "Iulius", "Augustus", "September", "October", "November", "December",
    // 18 c1
    "Gener", "Febrer", "Mar\xE7", "Abril", "Maig", "Juny", "Juliol", "Agost", "Setembre", "Octubre", "Novembre", "Desembre",
    // 19 s1
    "Januar", "Februar", "Mairch", "Apryle", "Mey", "Juin", "Julie", "Augist", "September", "October", "November", "Dizember",
    // 20 s2
    "an Faoilteach", "an Gearran", "an M\xE1rt", "an Giblean", "an Ceitean", "an t-\xD2g-mhios", "an t-luchar", "an L\xFAnasdal", "an t-Sultain", "an D\xE0mhair", "an t-Samhain", "an D\xFA" "bhlachd",
    // 21 w1
    "Ionawr", "Chwefror", "Mawrth", "Ebrill", "Mai", "Mehefin", "Gorffennaf", "Awst", "Medi", "Hydref", "Tachwedd", "Rhagfyr",
    // 22 b1
    "Genver", "C'hwevrer", "Meurzh", "Ebrel", "Mae", "Mezheven", "Gouere", "Eost", "Gwengolo", "Here", "Miz Du", "Kerzu",
    // 23 b2
    "urtarrila", "otsaila", "martxoa", "apirila", "maiatza", "ekaina", "uztaila", "abuztua", "iraila", "urria", "azaroa", "abendua",
    // 24 n1
    "januar", "februar", "mars", "april", "mai", "juni", "juli", "august", "september", "oktober", "november", "desember",
    // 25 za
    "Januarie", "Februarie", "Maart", "April", "Mei", "Junie", "Julie", "Augustus", "September", "Oktober", "November", "Desember",
    // 26 fo
    "januar", "februar", "mars", "apr\xEDl", "mai", "juni", "juli", "august", "september", "oktober", "november", "desember",
    // 27 lu
    "Januar", "Februar", "M\xE4" "erz", "Abr\xEBll", "Mee", "Juni", "Juli", "August", "September", "Oktouber", "November", "Dezember",
    // 28 w2
    "djanv\xEE", "fevr\xEE", "m\xE5ss", "avri", "may", "djun", "djulete", "awousse", "setimbe", "oct\xF4" "be", "n\xF4vimbe", "decimbe",
};
// clang-format on

static_assert(std::size(DOW) == languages * 7 && std::size(DOWSHORT) == languages * 7);
static_assert(std::size(MONTH) == languages * 12);

constexpr const char* unknown = "???";

// strftime's room in datetostr and datetostrlang, terminator included.
constexpr std::size_t strftime_room = 255;

// strftime's %z, %Z and %s read the zone fields of the broken-down time, which the
// decoder leaves at zero (%z would say +0000, %Z the standard-time name in summer
// too, %s would be an hour off then). They are set as the server process's zone
// has them at that local time; the fields strftime prints stay as they are.
void set_zone_fields(std::tm& t, const char* format) {
    if (!std::strpbrk(format, "zZs")) return;
    std::tm probe = t;
    probe.tm_isdst = -1;
    probe.tm_wday = 7;  // mktime sets it only when it succeeds
    std::mktime(&probe);
    if (probe.tm_wday == 7) return;
    t.tm_isdst = probe.tm_isdst;
    t.tm_gmtoff = probe.tm_gmtoff;
    t.tm_zone = probe.tm_zone;
}

const char* day_name(const char* const* table, int lang, const std::tm& t) {
    return lang < 0 ? unknown : table[lang * 7 + t.tm_wday];
}

const char* month_name(int lang, const std::tm& t) { return lang < 0 ? unknown : MONTH[lang * 12 + t.tm_mon]; }

// The first three characters of a month name. French names whose second letter is
// "u" take the fourth letter as their third, so June and July stay apart
// ("Juin" -> "Jun", "Juillet" -> "Jul").
struct ShortMonth {
    char s[4] = {};
};
ShortMonth short_month(const char* name, bool french) {
    ShortMonth m;
    std::size_t len = std::strlen(name);
    std::memcpy(m.s, name, len < 3 ? len : 3);
    if (french && len >= 4 && name[1] == 'u') m.s[2] = name[3];
    return m;
}

bool is_french_code(const char* lang) { return std::strcmp(lang, "fr") == 0; }

char* name_result(const char* name, std::size_t max_len) {
    std::size_t len = std::strlen(name);
    return text_result(name, len < max_len ? len : max_len);
}

// Every non-overlapping occurrence of key in src, from the left, replaced by repl;
// the output stops at the capacity of out.
void replace_all(const char* src, const char* key, const char* repl, TextOut& out) {
    const std::size_t key_len = std::strlen(key);
    for (const char* p; (p = std::strstr(src, key)) != nullptr; src = p + key_len) {
        out.put(src, static_cast<std::size_t>(p - src));
        out.put(repl);
    }
    out.put(src);
}

// The working text of datetostrlang, replaced from one buffer into the other.
// The second buffer is taken on the first replacement that changes anything, so a
// format without names, or an English one, needs no heap beyond the result block.
class Work {
public:
    explicit Work(char* a) : cur_(a) {}
    ~Work() { std::free(spare_); }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    const char* text() const { return cur_; }
    bool failed() const { return failed_; }
    void replace(const char* key, const char* repl) {
        if (failed_ || std::strcmp(key, repl) == 0) return;
        if (!spare_) {
            spare_ = static_cast<char*>(std::malloc(result_block_size));
            if (!spare_) {
                failed_ = true;
                return;
            }
            other_ = spare_;
        }
        TextOut out(other_, result_block_size);
        replace_all(cur_, key, repl, out);
        std::swap(cur_, other_);
    }

private:
    char* cur_;
    char* other_ = nullptr;
    char* spare_ = nullptr;
    bool failed_ = false;
};

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// v in decimal with at least digits digits, as printf's %0*d writes it (the sign
// counts towards the width); by hand, since a formatter call per field is most of
// a format's cost.
void put_number(TextOut& out, int digits, int v) {
    char buf[16];
    char* const end = buf + sizeof buf;
    char* p = end;
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (end - p < digits - (v < 0)) *--p = '0';
    if (v < 0) *--p = '-';
    out.put(p, static_cast<std::size_t>(end - p));
}

void put_prefix(TextOut& out, const char* s, std::size_t n) {
    std::size_t len = std::strlen(s);
    out.put(s, len < n ? len : n);
}

// One run of gformatd's format: L times the character c. Only the letter codes
// of the table below are fields; every other run is copied as it stands.
void put_run(TextOut& out, char c, std::size_t len, const std::tm& t, const char* run) {
    const int year = static_cast<int>(full_year(t));
    switch (c) {
        case 'd':
            if (len == 1) put_number(out, 1, t.tm_mday);
            else if (len == 2) put_number(out, 2, t.tm_mday);
            else if (len == 3) put_prefix(out, DOW[german * 7 + t.tm_wday], 3);
            else if (len == 4) out.put(DOW[german * 7 + t.tm_wday]);
            return;
        case 'm':
            if (len == 1) put_number(out, 1, t.tm_mon + 1);
            else if (len == 2) put_number(out, 2, t.tm_mon + 1);
            else if (len == 3) put_prefix(out, MONTH[german * 12 + t.tm_mon], 3);
            else if (len == 4) out.put(MONTH[german * 12 + t.tm_mon]);
            return;
        case 'y':
            // The two-digit year of the full year number, so that 1850 gives "50".
            if (len == 2) put_number(out, 2, year % 100);
            else if (len == 4) put_number(out, 4, year);
            return;
        case 'h':
        case 'n':
        case 's': {
            const int v = c == 'h' ? t.tm_hour : c == 'n' ? t.tm_min : t.tm_sec;
            if (len == 1) put_number(out, 1, v);
            else if (len == 2) put_number(out, 2, v);
            return;
        }
        default: out.put(run, len);
    }
}

}  // namespace

TAVRO_EXPORT int decode_language(const char* code) {
    // A code shorter than two characters matches nothing; testing for the
    // terminator first keeps the read inside an empty string.
    if (!code || code[0] == '\0' || code[1] == '\0') return -1;
    const char pair[3] = {static_cast<char>(code[0] | 0x20), static_cast<char>(code[1] | 0x20), '\0'};
    if (pair[0] == 'u' && pair[1] == 's') return 0;
    const char* hit = std::strstr(LANG_INDEX, pair);
    return hit ? static_cast<int>((hit - LANG_INDEX) / 3) : -1;
}

TAVRO_EXPORT char* cdowlonglang(const ISC_TIMESTAMP* ts, const char* lang) {
    if (any_null(ts, lang)) return nullptr;
    return text_result(day_name(DOW, decode_language(lang), decode_timestamp(*ts)));
}

TAVRO_EXPORT char* cdowlong(const ISC_TIMESTAMP* ts) { return cdowlonglang(ts, "us"); }

TAVRO_EXPORT char* cdowshortlang(const ISC_TIMESTAMP* ts, const char* lang) {
    if (any_null(ts, lang)) return nullptr;
    return name_result(day_name(DOWSHORT, decode_language(lang), decode_timestamp(*ts)), 4);
}

TAVRO_EXPORT char* cdowshort(const ISC_TIMESTAMP* ts) { return cdowshortlang(ts, "us"); }

TAVRO_EXPORT char* cmonthlonglang(const ISC_TIMESTAMP* ts, const char* lang) {
    if (any_null(ts, lang)) return nullptr;
    return text_result(month_name(decode_language(lang), decode_timestamp(*ts)));
}

TAVRO_EXPORT char* cmonthlong(const ISC_TIMESTAMP* ts) { return cmonthlonglang(ts, "us"); }

// The French rule needs the code in exactly these two lower-case letters: "FR"
// selects French names but not the rule.
TAVRO_EXPORT char* cmonthshortlang(const ISC_TIMESTAMP* ts, const char* lang) {
    if (any_null(ts, lang)) return nullptr;
    const char* name = month_name(decode_language(lang), decode_timestamp(*ts));
    return text_result(short_month(name, is_french_code(lang)).s);
}

TAVRO_EXPORT char* cmonthshort(const ISC_TIMESTAMP* ts) { return cmonthshortlang(ts, "us"); }

TAVRO_EXPORT char* datetostr(const ISC_TIMESTAMP* ts, const char* format) {
    if (any_null(ts, format)) return nullptr;
    std::tm t = decode_timestamp(*ts);
    set_zone_fields(t, format);
    char* r = result_block<char>();
    if (!r) return nullptr;
    if (std::strftime(r, strftime_room, format, &t) == 0) r[0] = '\0';
    return r;
}

// strftime writes English names (the library sets no locale); each English name
// found is then replaced by the language's. Replacements may make the text longer
// than strftime's room; it grows up to the 32767 characters of a text result and
// is cut there.
TAVRO_EXPORT char* datetostrlang(const ISC_TIMESTAMP* ts, const char* format, const char* lang) {
    if (any_null(ts, format, lang)) return nullptr;
    std::tm t = decode_timestamp(*ts);
    const int n = decode_language(lang);
    if (n < 0) return text_result(unknown);
    set_zone_fields(t, format);
    const bool french = is_french_code(lang);

    char* r = result_block<char>();
    if (!r) return nullptr;
    if (std::strftime(r, strftime_room, format, &t) == 0) r[0] = '\0';

    Work w(r);
    for (int i = 0; i < 7; ++i) {
        const char* name = DOW[n * 7 + i];
        if (std::strstr(w.text(), DOW[i])) w.replace(DOW[i], name);
        // A short English name that only starts the long name just written stays.
        const char* at = std::strstr(w.text(), DOWSHORT[i]);
        if (at && !starts_with(at, name)) w.replace(DOWSHORT[i], DOWSHORT[n * 7 + i]);
    }
    for (int i = 0; i < 12; ++i) {
        const char* name = MONTH[n * 12 + i];
        if (std::strstr(w.text(), MONTH[i])) w.replace(MONTH[i], name);
        const ShortMonth key = short_month(MONTH[i], french);
        const char* at = std::strstr(w.text(), key.s);
        if (at && !starts_with(at, name)) w.replace(key.s, short_month(name, french).s);
    }
    if (w.failed()) {
        std::free(r);
        return nullptr;
    }
    if (w.text() != r) std::memcpy(r, w.text(), std::strlen(w.text()) + 1);
    return r;
}

// Letter codes, each a run of one repeated letter: d dd ddd dddd (day, day name),
// m mm mmm mmmm (month, month name), yy yyyy, h hh, n nn (minutes), s ss; names
// are German. Note the argument order: format first. The output is cut at the
// 32767 characters of a text result.
TAVRO_EXPORT char* gformatd(const char* format, const ISC_TIMESTAMP* ts) {
    if (any_null(format, ts)) return nullptr;
    const std::tm t = decode_timestamp(*ts);
    char* r;
    TextOut out = text_block(r);
    if (!r) return nullptr;
    // Letters that are no field code are copied a stretch at a time.
    auto field = [](char c) { return c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's'; };
    for (const char* p = format; *p && !out.full();) {
        std::size_t len = 1;
        if (field(*p)) {
            while (p[len] == *p) ++len;
            put_run(out, *p, len, t, p);
        } else {
            while (p[len] && !field(p[len])) ++len;
            out.put(p, len);
        }
        p += len;
    }
    return r;
}

#include "tavro_check.h"
#include "date_names.def"
