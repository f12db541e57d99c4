// Conversions between the engine's UTF-8 texts and the UTF-16 working texts of the
// UTF-8 family, the growing unit buffer, and the search and replace worker.
#include "utf8_units.h"

#include <unicode/ustring.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace tavro::utf8 {

namespace {

constexpr UChar32 replacement_char = 0xFFFD;

// Ignore-case matches use ICU's default case folding over exactly n units of the
// text, which the caller guarantees are there.
bool matches_at(const UChar* text, const UChar* search, int32_t n, bool ignore_case) {
    if (ignore_case) return u_strncasecmp(text, search, n, U_FOLD_CASE_DEFAULT) == 0;
    return text[0] == search[0] && u_memcmp(text, search, n) == 0;
}

}  // namespace

bool Units::reserve(int64_t n) {
    if (n + 1 <= cap_) return true;
    int64_t cap = cap_ ? cap_ : 16;
    while (cap < n + 1) cap *= 2;
    if (cap > INT32_MAX) cap = INT32_MAX;
    if (n + 1 > cap) return false;
    void* p = std::realloc(p_, static_cast<std::size_t>(cap) * sizeof(UChar));
    if (!p) return false;
    p_ = static_cast<UChar*>(p);
    cap_ = static_cast<int32_t>(cap);
    return true;
}

bool Units::put(const UChar* s, int64_t n) {
    if (failed_) return false;
    if (n <= 0) return true;
    if (limit_ >= 0 && n > limit_ - n_) n = limit_ - n_;
    if (n <= 0) return true;
    if (!reserve(n_ + n)) {
        failed_ = true;
        return false;
    }
    std::memcpy(p_ + n_, s, static_cast<std::size_t>(n) * sizeof(UChar));
    n_ += static_cast<int32_t>(n);
    p_[n_] = 0;
    return true;
}

bool Units::put_cycle(const UChar* s, int32_t len, int64_t n) {
    if (len <= 0) return true;
    if (limit_ >= 0 && n > limit_ - n_) n = limit_ - n_;
    while (n > 0 && !failed_) {
        int64_t k = n < len ? n : len;
        put(s, k);
        n -= k;
    }
    return !failed_;
}

void Units::adopt(UChar* p, int32_t n) {
    std::free(p_);
    p_ = p;
    n_ = n;
    cap_ = n + 1;
}

UChar* Units::release() {
    if (failed_) return nullptr;
    if (!p_ && !reserve(0)) return nullptr;
    p_[n_] = 0;
    UChar* p = p_;
    p_ = nullptr;
    n_ = cap_ = 0;
    return p;
}

bool from_utf8(const char* s, Units& out) {
    UErrorCode st = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8WithSub(nullptr, 0, &n, s, -1, replacement_char, nullptr, &st);
    if (U_FAILURE(st) && st != U_BUFFER_OVERFLOW_ERROR) return false;
    if (n < 0 || n == INT32_MAX) return false;
    auto* p = static_cast<UChar*>(std::malloc((static_cast<std::size_t>(n) + 1) * sizeof(UChar)));
    if (!p) return false;
    st = U_ZERO_ERROR;
    int32_t got = 0;
    u_strFromUTF8WithSub(p, n + 1, &got, s, -1, replacement_char, nullptr, &st);
    if (U_FAILURE(st) || got != n) {
        std::free(p);
        return false;
    }
    p[n] = 0;
    out.adopt(p, n);
    return true;
}

char* result_utf8(const UChar* u, int32_t n) {
    // The units of the first max_result_chars characters; a pair is one character,
    // an unpaired surrogate too (it becomes U+FFFD).
    int32_t end = 0, chars = 0;
    while (end < n && chars < max_result_chars) {
        end += (U16_IS_LEAD(u[end]) && end + 1 < n && U16_IS_TRAIL(u[end + 1])) ? 2 : 1;
        ++chars;
    }
    char* r = result_block<char>();
    if (!r) return nullptr;
    UErrorCode st = U_ZERO_ERROR;
    int32_t len = 0;
    u_strToUTF8WithSub(r, static_cast<int32_t>(result_block_size), &len, u, end, replacement_char, nullptr, &st);
    // At most 4 bytes for each of 8191 characters: the block always has room.
    if (U_FAILURE(st) || len < 0 || static_cast<std::size_t>(len) > max_text) len = 0;
    r[len] = '\0';
    return r;
}

char* heap_utf8(const UChar* u, int32_t n, int64_t* len) {
    UErrorCode st = U_ZERO_ERROR;
    int32_t need = 0;
    u_strToUTF8WithSub(nullptr, 0, &need, u, n, replacement_char, nullptr, &st);
    if (U_FAILURE(st) && st != U_BUFFER_OVERFLOW_ERROR) return nullptr;
    if (need < 0 || need == INT32_MAX) return nullptr;
    char* p = static_cast<char*>(std::malloc(static_cast<std::size_t>(need) + 1));
    if (!p) return nullptr;
    st = U_ZERO_ERROR;
    int32_t got = 0;
    u_strToUTF8WithSub(p, need + 1, &got, u, n, replacement_char, nullptr, &st);
    if (U_FAILURE(st) || got != need) {
        std::free(p);
        return nullptr;
    }
    p[need] = '\0';
    *len = need;
    return p;
}

char* unit_result(UChar c) { return result_utf8(&c, c ? 1 : 0); }

namespace {

// Every end of search in text, in O(tn + sn) (Knuth-Morris-Pratt): calls hit(start)
// for each occurrence, overlapping ones included.
template <class Hit>
bool each_occurrence(const UChar* text, int32_t tn, const UChar* search, int32_t sn, Hit hit) {
    if (sn <= 0 || sn > tn) return true;
    int32_t* fail = static_cast<int32_t*>(std::malloc(static_cast<std::size_t>(sn) * sizeof(int32_t)));
    if (!fail) return false;
    fail[0] = 0;
    for (int32_t i = 1, k = 0; i < sn; ++i) {
        while (k > 0 && search[i] != search[k]) k = fail[k - 1];
        if (search[i] == search[k]) ++k;
        fail[i] = k;
    }
    for (int32_t i = 0, k = 0; i < tn; ++i) {
        while (k > 0 && text[i] != search[k]) k = fail[k - 1];
        if (text[i] == search[k]) ++k;
        if (k == sn) {
            hit(i - sn + 1);
            k = fail[k - 1];
        }
    }
    std::free(fail);
    return true;
}

// Marks in starts[i] every i at which matches_at(text + i, ...) holds, in linear
// time. Ignoring case, a window matches when its full case folding equals the
// search's; folding works code point by code point, so the folded text of a window
// whose ends fall on code point boundaries is a slice of the whole folded text.
// False when that shortcut does not apply (the caller then compares each window).
bool find_windows(const UChar* text, int32_t tn, const UChar* search, int32_t sn, bool ignore_case,
                  unsigned char* starts) {
    if (!ignore_case) return each_occurrence(text, tn, search, sn, [&](int32_t i) { starts[i] = 1; });
    // A window that begins on a trail or ends on a lead surrogate folds to a lone
    // half, which only a search beginning or ending with one could match; NUL ends
    // ICU's comparison early. Those few cases take the window-by-window road.
    if (U16_IS_TRAIL(search[0]) || U16_IS_LEAD(search[sn - 1])) return false;
    for (int32_t i = 0; i < tn; ++i)
        if (text[i] == 0) return false;
    for (int32_t i = 0; i < sn; ++i)
        if (search[i] == 0) return false;
    UErrorCode st = U_ZERO_ERROR;
    const int32_t fsn = u_strFoldCase(nullptr, 0, search, sn, U_FOLD_CASE_DEFAULT, &st);
    if (fsn <= 0 || fsn > INT32_MAX / 4) return false;
    Units fs, ft;
    UChar* folded = static_cast<UChar*>(std::malloc((static_cast<std::size_t>(fsn) + 1) * sizeof(UChar)));
    if (!folded) return false;
    st = U_ZERO_ERROR;
    u_strFoldCase(folded, fsn + 1, search, sn, U_FOLD_CASE_DEFAULT, &st);
    const bool folded_ok = U_SUCCESS(st) && fs.put(folded, fsn);
    std::free(folded);
    if (!folded_ok) return false;
    // off[i]: where the folding of the code point that starts at unit i begins in ft
    // (-1 for a trail unit); off[tn] is ft's length.
    int32_t* off = static_cast<int32_t*>(std::malloc((static_cast<std::size_t>(tn) + 1) * sizeof(int32_t)));
    if (!off) return false;
    bool ok = true;
    for (int32_t i = 0; i < tn && ok;) {
        int32_t j = i;
        UChar32 c;
        U16_NEXT(text, j, tn, c);
        (void)c;
        off[i] = ft.size();
        for (int32_t k = i + 1; k < j; ++k) off[k] = -1;
        UChar buf[8];
        st = U_ZERO_ERROR;
        int32_t n = u_strFoldCase(buf, 8, text + i, j - i, U_FOLD_CASE_DEFAULT, &st);
        ok = U_SUCCESS(st) && n > 0 && n <= 8 && ft.put(buf, n);
        i = j;
    }
    off[tn] = ft.size();
    // The unit of text whose folding starts at each offset of ft.
    int32_t* unit_at = nullptr;
    if (ok) unit_at = static_cast<int32_t*>(std::malloc((static_cast<std::size_t>(ft.size()) + 1) * sizeof(int32_t)));
    ok = ok && unit_at;
    if (ok) {
        for (int32_t p = 0; p <= ft.size(); ++p) unit_at[p] = -1;
        for (int32_t i = 0; i <= tn; ++i)
            if (off[i] >= 0) unit_at[off[i]] = i;
        ok = each_occurrence(ft.data(), ft.size(), fs.data(), fsn, [&](int32_t p) {
            const int32_t i = unit_at[p];
            if (i >= 0 && i + sn <= tn && off[i + sn] == p + fsn) starts[i] = 1;
        });
    }
    std::free(unit_at);
    std::free(off);
    return ok;
}

}  // namespace

UChar* replace_units(const UChar* text, int32_t tn, const UChar* search, int32_t sn, const UChar* repl, int32_t rn,
                     bool all, bool ignore_case, int64_t limit, int32_t* out_len) {
    Units out(limit);
    if (sn > 0) {
        // Where a window matches is settled first in linear time, so that a long blob
        // and a long search that nearly matches everywhere cost no more than a copy.
        unsigned char* starts = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(tn) + 1, 1));
        const bool found = starts && find_windows(text, tn, search, sn, ignore_case, starts);
        int32_t i = 0;
        while (i < tn && !out.full() && !out.failed()) {
            // Only a full window of sn units can match: the comparison never
            // reaches past the end of the text.
            const bool hit = sn <= tn - i && (found ? starts[i] != 0 : matches_at(text + i, search, sn, ignore_case));
            if (hit) {
                out.put(repl, rn);
                i += sn;
                if (!all) {
                    out.put(text + i, tn - i);
                    break;
                }
            } else {
                out.put(text[i]);
                ++i;
            }
        }
        std::free(starts);
    }
    int32_t n = out.size();
    UChar* r = out.release();
    if (r) *out_len = n;
    return r;
}

}  // namespace tavro::utf8
