// Numbers spelled out digit by digit in the library's 29 languages, framed by
// asterisks as on a cheque: 12.5 in English is "***one-two-dot-five***".
#include "date_names.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

using namespace tavro;

namespace {

// The words for the digits 0 to 9 and for the decimal point, one row per language
// number plus one; row 0 (the plain characters) is never selected. Windows-1252
// text: the Breton apostrophe is 0x92. Luxembourgish counts "null, eent, zwee".
// clang-format off
constexpr const char* NUM[30][11] = {
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "."},  // (none)
    {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "dot"},  // uk
    {"null", "eins", "zwei", "drei", "vier", "f\xFCnf", "sechs", "sieben", "acht", "neun", "Komma"},  // de
    {"z\xE9ro", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf", "virgule"},  // fr
    {"zero", "uno", "due", "tre", "quattro", "cinque", "sei", "sette", "otto", "nove", "virgola"},  // it
    {"cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve", "coma"},  // es
    {"zero", "um", "duas", "tr\xEAs", "quatro", "cinco", "seis", "sete", "oito", "nove", ","},  // pt
    {"nul", "een", "twee", "drie", "vier", "vijf", "zes", "zeven", "acht", "negen", ","},  // nl
    {"null", "en", "to", "tre", "fire", "fem", "seks", "syv", "\xE5tte", "ni", ","},  // no
    {"noll", "en", "tv\xE5", "tre", "fyra", "fem", "sex", "sju", "\xE5tta", "nio", ","},  // se
    {"nul", "en", "to", "tre", "fire", "fem", "seks", "syv", "otte", "ni", ","},  // dk
    {"nolla", "yksi", "kaksi", "kolme", "nelj\xE4", "viisi", "kuusi", "seitsem\xE4n", "kahdeksan", "yhdeks\xE4n", ","},  // fi
    {"nulla", "egy", "ketto~", "h\xE1rom", "n\xE9gy", "\xF6t", "hat", "h\xE9t", "nyolc", "kilenc", ","},  // hu
    {"n\xE1id", "a haon", "a d\xF3", "a tr\xED", "a ceathair", "a c\xFAig", "a s\xE9", "a seacht", "a hocht", "a naoi", ","},  // ie
    {"null", "\xFCks", "kaks", "kolm", "neli", "viis", "kuus", "seitse", "kaheksa", "\xFCheksa", ","},  // ee
    {"n\xFAll", "einn", "tveir", "\xFEr\xEDr", "fj\xF3rir", "fimm", "sex", "sj\xF6", "\xE1tta", "n\xEDu", ","},  // is
    {"zero", "nj\xEB", "dy", "tre", "kat\xEBr", "pes\xEB", "gjasht\xEB", "shtat\xEB", "tet\xEB", "n\xEBnt\xEB", ","},  // al
    {"NVLLVS", "VNVS", "DVO", "TRES", "QVATTVOR", "QVINQVE", "SEX", "SEPTEM", "OCTO", "NOVEM", ","},  // va
    {"nullus", "unus", "duo", "tres", "quattuor", "quinque", "sex", "septem", "octo", "novem", ","},  // v1
    {"zero", "un", "dos", "tres", "quatre", "cinc", "sis", "set", "vuit", "nou", ","},  // c1
    {"nocht", "ane", "twa", "three", "fower", "five", "sax", "sieven", "aicht", "nine", ","},  // s1
    {"neoni", "aon", "dh\xE0", "tr\xEC", "ceithir", "c\xF2ig", "sia", "seachd", "ochd", "naoi", ","},  // s2
    {"dim", "un", "dau", "tri", "pedwar", "pump", "chwech", "saith", "wyth", "naw", ","},  // w1
    {"mann", "unan", "daou", "tri", "pevar", "pemp", "c\x92hwec\x92h", "seizh", "eizh", "nav", ","},  // b1
    {"zero", "bat", "bi", "hiru", "lau", "bost", "sei", "zazpi", "zortzi", "bederatzi", ","},  // b2
    {"null", "ein", "to", "tri", "fire", "fem", "seks", "syv", "\xE5tte", "ni", ","},  // n1
    {"nul", "een", "twee", "drie", "vier", "vyf", "ses", "sewe", "agt", "nege", ","},  // za
    {"null", "ein", "tveir", "tr\xEDggir", "f\xFDra", "fimm", "seks", "sjey", "\xE1tta", "n\xEDggju", ","},  // fo
    {"null", "eent", "zwee", "dr\xE4i", "v\xE9ier", "f\xEBnnef", "sechs", "siwen", "aacht", "n\xE9ng", ","},  // lu
    {"z\xE9r\xF4", "onk", "deus", "troes", "cwate", "c\xE9nk", "sh\xEEjh", "set", "\xFBt", "no\xFBv", ","},  // w2
};
// clang-format on

// "%.10f" of the value must fit this buffer; larger magnitudes have no spelling.
constexpr std::size_t number_room = 32;
constexpr int max_decimals = 10;

constexpr std::size_t longest_word() {
    std::size_t n = 0;
    for (const auto& row : NUM)
        for (const char* w : row) n = std::string_view(w).size() > n ? std::string_view(w).size() : n;
    return n;
}
// The longest result: every character of the number text a longest word and a
// separator, between the frames. It stays inside the declared result length.
static_assert(2 * 3 + (number_room - 1) * (longest_word() + 1) <= 512);

}  // namespace

// The decimals argument is clamped to 0-10 and stored back. Negative values,
// infinities, NaN and magnitudes of 1e20 and more give NULL: the table has no
// word for a sign, and their "%.10f" text does not fit the number buffer.
TAVRO_EXPORT char* numinwords(const double* value, ISC_LONG* decimals, const char* lang) {
    if (any_null(value, decimals, lang)) return nullptr;
    if (*decimals > max_decimals) *decimals = max_decimals;
    if (*decimals < 0) *decimals = 0;

    // -0.0 is zero and is spelled without a sign.
    const double v = *value == 0 ? 0.0 : *value;
    if (!std::isfinite(v) || v < 0) return nullptr;
    // to_chars rounds exactly as printf's "%.10f" does, without a formatter call.
    char number[number_room];
    const std::to_chars_result c = std::to_chars(number, number + sizeof number - 1, v, std::chars_format::fixed, 10);
    if (c.ec != std::errc()) return nullptr;
    *c.ptr = '\0';
    // The decimals are cut, not rounded again.
    if (char* point = std::strpbrk(number, ".,")) point[*decimals ? *decimals + 1 : 0] = '\0';

    const int n = decode_language(lang);
    if (n < 0) return text_result("???");
    const char* const* words = NUM[n + 1];
    char* r;
    TextOut out = text_block(r);
    if (!r) return nullptr;
    out.put("***");
    for (const char* p = number; *p; ++p) {
        if (*p == '.' || *p == ',') out.put(words[10]);
        else if (*p >= '0' && *p <= '9') out.put(words[*p - '0']);
        if (p[1]) out.put('-');
    }
    out.put("***");
    return r;
}

#include "tavro_check.h"
#include "math_words.def"
