// Conversions between the engine's UTF-8 texts and the UTF-16 working texts of the
// UTF-8 family, the growing unit buffer, and the search and replace worker.
#include "utf8_units.h"

#include <unicode/ustring.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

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

UChar* replace_units(const UChar* text, int32_t tn, const UChar* search, int32_t sn, const UChar* repl, int32_t rn,
                     bool all, bool ignore_case, int64_t limit, int32_t* out_len) {
    Units out(limit);
    if (sn > 0) {
        int32_t i = 0;
        while (i < tn && !out.full() && !out.failed()) {
            // Only a full window of sn units can match: the comparison never
            // reaches past the end of the text.
            if (sn <= tn - i && matches_at(text + i, search, sn, ignore_case)) {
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
    }
    int32_t n = out.size();
    UChar* r = out.release();
    if (r) *out_len = n;
    return r;
}

}  // namespace tavro::utf8
