// UTF-8 text through ICU's case mapping, the Cyrillic to Latin table and code
// point order.
#include "utf8_units.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

using namespace tavro;
using namespace tavro::utf8;

namespace {

// One Latin unit for each code point from U+0400 to U+052F; a space where the
// table has no Latin letter.
constexpr UChar cyrillic_first = 0x0400;
constexpr int cyrillic_size = 0x0530 - 0x0400;

struct CyrillicTable {
    UChar to[cyrillic_size];
};

constexpr CyrillicTable make_cyrillic_latin() {
    CyrillicTable t{};
    for (UChar& u : t.to) u = u' ';
    // clang-format off
    constexpr UChar first_rows[0x60] = {
        // U+0400 to U+040F: Ѐ Ё Ђ Ѓ Є Ѕ І Ї Ј Љ Њ Ћ Ќ Ѝ Ў Џ
        u' ', 0x00CB, 0x0110, u' ', 0x00CA, u' ', 0x00CC, 0x00CF, u'J', 0x01C8, 0x01CB, 0x0106, u' ', u' ', u' ', 0x01C5,
        // U+0410 to U+041F: А Б В Г Д Е Ж З И Й К Л М Н О П
        u'A', u'B', u'V', u'G', u'D', u'E', 0x017D, u'Z', u'I', u'J', u'K', u'L', u'M', u'N', u'O', u'P',
        // U+0420 to U+042F: Р С Т У Ф Х Ц Ч Ш Щ Ъ Ы Ь Э Ю Я
        u'R', u'S', u'T', u'U', u'F', u'H', u'C', 0x010C, 0x0160, 0x015C, 0x02BA, u'Y', 0x02B9, 0x00C8, 0x00DB, 0x00C2,
        // U+0430 to U+043F: а б в г д е ж з и й к л м н о п
        u'a', u'b', u'v', u'g', u'd', u'e', 0x017E, u'z', u'i', u'j', u'k', u'l', u'm', u'n', u'o', u'p',
        // U+0440 to U+044F: р с т у ф х ц ч ш щ ъ ы ь э ю я
        u'r', u's', u't', u'u', u'f', u'h', u'c', 0x010D, 0x0161, 0x015D, 0x02BA, u'y', 0x02B9, 0x00E8, 0x00FB, 0x00E2,
        // U+0450 to U+045F: ѐ ё ђ ѓ є ѕ і ї ј љ њ ћ ќ ѝ ў џ
        u' ', 0x00EB, 0x0111, u' ', 0x00EA, u' ', 0x00EC, 0x00EF, u'j', 0x01C9, 0x01CC, 0x0107, u' ', u' ', u' ', 0x01C6,
    };
    // clang-format on
    for (int i = 0; i < 0x60; ++i) t.to[i] = first_rows[i];
    t.to[0x0490 - cyrillic_first] = u'G';  // Ґ
    t.to[0x0491 - cyrillic_first] = u'g';  // ґ
    return t;
}

constexpr CyrillicTable cyrillic_latin = make_cyrillic_latin();
static_assert(cyrillic_latin.to[0x0429 - cyrillic_first] == 0x015C &&
              cyrillic_latin.to[0x052F - cyrillic_first] == u' ');

enum class Case { lower, upper };

// Full case mapping of the whole text in ICU's root locale; it can lengthen the
// text (ß becomes SS).
char* map_case(const char* text, Case which) {
    if (any_null(text)) return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    auto map = [&](UChar* dest, int32_t cap, UErrorCode* st) {
        return which == Case::upper ? u_strToUpper(dest, cap, t.data(), t.size(), "", st)
                                    : u_strToLower(dest, cap, t.data(), t.size(), "", st);
    };
    UErrorCode st = U_ZERO_ERROR;
    const int32_t need = map(nullptr, 0, &st);
    if ((U_FAILURE(st) && st != U_BUFFER_OVERFLOW_ERROR) || need < 0 || need == INT32_MAX) return nullptr;
    auto* p = static_cast<UChar*>(std::malloc((static_cast<std::size_t>(need) + 1) * sizeof(UChar)));
    if (!p) return nullptr;
    Units out;
    out.adopt(p, 0);
    st = U_ZERO_ERROR;
    const int32_t got = map(p, need + 1, &st);
    if (U_FAILURE(st) || got != need) return nullptr;
    return result_utf8(p, got);
}

}  // namespace

TAVRO_EXPORT char* u_lower(const char* text) { return map_case(text, Case::lower); }
TAVRO_EXPORT char* u_upper(const char* text) { return map_case(text, Case::upper); }

TAVRO_EXPORT char* u_propercase(const char* text) {
    if (any_null(text)) return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    UChar* u = t.data();
    bool word_start = true;
    for (int32_t i = 0; i < t.size(); ++i) {
        if (!u_isalnum(u[i])) {
            word_start = true;
            continue;
        }
        // One unit for one unit: a mapping that would leave the BMP is not taken.
        const UChar32 m = word_start ? u_toupper(u[i]) : u_tolower(u[i]);
        if (m <= 0xFFFF) u[i] = static_cast<UChar>(m);
        word_start = false;
    }
    return result_utf8(t);
}

TAVRO_EXPORT char* u_cyrillic_latin(const char* text) {
    if (any_null(text)) return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    UChar* u = t.data();
    for (int32_t i = 0; i < t.size(); ++i)
        if (u[i] >= cyrillic_first && u[i] < cyrillic_first + cyrillic_size)
            u[i] = cyrillic_latin.to[u[i] - cyrillic_first];
    return result_utf8(t);
}

TAVRO_EXPORT ISC_LONG* u_rstrcmp(const char* a, const char* b) {
    if (any_null(a, b)) return nullptr;
    Units ua, ub;
    if (!from_utf8(a, ua) || !from_utf8(b, ub)) return nullptr;
    return value_result<ISC_LONG>(u_strcmpCodePointOrder(ua.data(), ub.data()));
}

#include "tavro_check.h"
#include "utf8_case.def"
