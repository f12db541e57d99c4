// Substrings, repeats, padding, trimming, line wrapping and splicing of
// single-byte text by byte position. Positions, counts and lengths are worked in
// 64 bits so that no sum or product of 32-bit arguments wraps; every result is cut
// at the result block's 32767 characters.
#include "tavro_udf.h"
#include "str_tables.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace tavro;

namespace {

using i64 = long long;

i64 length_of(const char* s) { return static_cast<i64>(std::strlen(s)); }

// Bytes [from, to) of text, with to clamped to len; empty when from >= to.
char* slice(const char* text, i64 len, i64 from, i64 to) {
    if (to > len) to = len;
    if (from < 0) from = 0;
    if (from >= to) return text_result("", 0);
    return text_result(text + from, static_cast<std::size_t>(to - from));
}

// mid with the arguments widened, so that start + count cannot wrap.
char* mid_of(const char* text, i64 start, i64 count) {
    if (start < 0 || count <= 0) return text_result("", 0);
    const i64 len = length_of(text);
    if (start >= len) return text_result("", 0);
    return slice(text, len, start, start + std::min(count, len - start));
}

// byte repeated n times, n < 0 counting as 0.
char* repeat_byte(char byte, i64 n) {
    char* r = result_block<char>();
    if (!r) return nullptr;
    const std::size_t k = (byte == '\0' || n <= 0) ? 0 : static_cast<std::size_t>(std::min<i64>(n, max_text));
    std::memset(r, byte, k);
    r[k] = '\0';
    return r;
}

// The text right-aligned in width, the fill read backwards from the text's left
// edge; a width below the text's length or an empty fill leaves the text alone.
char* pad_left(const char* text, const char* fill, i64 width) {
    const i64 len = length_of(text), flen = length_of(fill);
    const i64 p = width > len ? width - len : 0;
    if (p == 0 || flen == 0) return text_result(text, static_cast<std::size_t>(len));
    char* block;
    TextOut out = text_block(block);
    for (i64 i = 0; i < p && !out.full(); ++i) out.put(fill[flen - 1 - ((p - i - 1) % flen)]);
    out.put(text, static_cast<std::size_t>(len));
    return block;
}

char* pad_right(const char* text, const char* fill, i64 width) {
    const i64 len = length_of(text), flen = length_of(fill);
    const i64 p = width > len ? width - len : 0;
    if (p == 0 || flen == 0) return text_result(text, static_cast<std::size_t>(len));
    char* block;
    TextOut out = text_block(block);
    out.put(text, static_cast<std::size_t>(len));
    for (i64 j = 0; j < p && !out.full(); ++j) out.put(fill[j % flen]);
    return block;
}

// The fill from its first byte, cyclically, for n positions.
void put_fill(TextOut& out, const char* fill, i64 flen, i64 n) {
    for (i64 j = 0; j < n && !out.full(); ++j) out.put(fill[j % flen]);
}

}  // namespace

TAVRO_EXPORT char* left(const char* text, const ISC_LONG* n) {
    if (any_null(text, n)) return nullptr;
    return slice(text, length_of(text), 0, *n);
}

TAVRO_EXPORT char* right(const char* text, const ISC_LONG* n) {
    if (any_null(text, n)) return nullptr;
    const i64 len = length_of(text);
    const i64 k = std::clamp<i64>(*n, 0, len);
    return slice(text, len, len - k, len);
}

TAVRO_EXPORT char* mid(const char* text, const ISC_LONG* start, const ISC_LONG* count) {
    if (any_null(text, start, count)) return nullptr;
    return mid_of(text, *start, *count);
}

TAVRO_EXPORT char* strcopy(const char* text, const ISC_LONG* start, const ISC_LONG* count) {
    if (any_null(text, start, count)) return nullptr;
    return mid_of(text, *start, *count);
}

TAVRO_EXPORT char* mid1(const char* text, const ISC_LONG* start, const ISC_LONG* count) {
    if (any_null(text, start, count)) return nullptr;
    return mid_of(text, static_cast<i64>(*start) - 1, *count);
}

TAVRO_EXPORT ISC_LONG* stringlength(const char* text) {
    if (any_null(text)) return nullptr;
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(std::min<i64>(length_of(text), INT_MAX)));
}

// The count argument is left as the caller passed it.
TAVRO_EXPORT char* strofchar(const char* text, const ISC_LONG* n) {
    if (any_null(text, n)) return nullptr;
    return repeat_byte(text[0], *n);
}

TAVRO_EXPORT char* space(const ISC_LONG* n) {
    if (any_null(n)) return nullptr;
    return repeat_byte(' ', *n);
}

TAVRO_EXPORT char* strrepeat(const char* text, const ISC_LONG* n) {
    if (any_null(text, n)) return nullptr;
    const i64 len = length_of(text);
    const i64 total = len * static_cast<i64>(*n);  // 1431655766 copies of 3 bytes must not wrap
    char* r = result_block<char>();
    if (!r) return nullptr;
    const i64 k = total <= 0 ? 0 : std::min<i64>(total, max_text);
    for (i64 i = 0; i < k; ++i) r[i] = text[i % len];
    r[k] = '\0';
    return r;
}

TAVRO_EXPORT char* padleft(const char* text, const char* fill, const ISC_LONG* width) {
    if (any_null(text, fill, width)) return nullptr;
    return pad_left(text, fill, *width);
}

TAVRO_EXPORT char* r_padleft(const char* text, const ISC_LONG* width, const char* fill) {
    if (any_null(text, width, fill)) return nullptr;
    return pad_left(text, fill, *width);
}

TAVRO_EXPORT char* padright(const char* text, const char* fill, const ISC_LONG* width) {
    if (any_null(text, fill, width)) return nullptr;
    return pad_right(text, fill, *width);
}

TAVRO_EXPORT char* r_padright(const char* text, const ISC_LONG* width, const char* fill) {
    if (any_null(text, width, fill)) return nullptr;
    return pad_right(text, fill, *width);
}

// The odd position of an uneven padding goes to the left; each side restarts the fill.
TAVRO_EXPORT char* padcenter(const char* text, const char* fill, const ISC_LONG* width) {
    if (any_null(text, fill, width)) return nullptr;
    const i64 len = length_of(text), flen = length_of(fill);
    if (*width <= len || flen == 0) return text_result(text, static_cast<std::size_t>(len));
    const i64 d = *width - len;
    char* block;
    TextOut out = text_block(block);
    put_fill(out, fill, flen, (d + 1) / 2);
    out.put(text, static_cast<std::size_t>(len));
    put_fill(out, fill, flen, d / 2);
    return block;
}

TAVRO_EXPORT char* ltrim(const char* text) {
    if (any_null(text)) return nullptr;
    while (is_white(static_cast<unsigned char>(*text))) ++text;
    return text_result(text);
}

TAVRO_EXPORT char* rtrim(const char* text) {
    if (any_null(text)) return nullptr;
    std::size_t n = std::strlen(text);
    while (n > 0 && is_white(static_cast<unsigned char>(text[n - 1]))) --n;
    return text_result(text, n);
}

TAVRO_EXPORT char* lrtrim(const char* text) {
    if (any_null(text)) return nullptr;
    while (is_white(static_cast<unsigned char>(*text))) ++text;
    std::size_t n = std::strlen(text);
    while (n > 0 && is_white(static_cast<unsigned char>(text[n - 1]))) --n;
    return text_result(text, n);
}

// The next line from start of at most width bytes, ending after the last white
// space that fits (the byte at start itself is never a break); cut hard when the
// line holds none.
TAVRO_EXPORT char* linewrap(const char* text, const ISC_LONG* start, const ISC_LONG* width) {
    if (any_null(text, start, width)) return nullptr;
    const i64 len = length_of(text);
    const i64 s = std::max<i64>(*start, 0), w = std::max<i64>(*width, 0);
    if (s >= len) return text_result("", 0);
    if (len - s <= w) return slice(text, len, s, len);
    for (i64 e = s + w - 1; e > s; --e)
        if (is_white(static_cast<unsigned char>(text[e]))) return slice(text, len, s, e + 1);
    return slice(text, len, s, s + w);
}

// A NULL or empty character leaves the text as it is.
TAVRO_EXPORT char* repeattrim(const char* text, const char* character) {
    if (any_null(text)) return nullptr;
    if (character == nullptr || character[0] == '\0') return text_result(text);
    const char c = character[0];
    char* r = result_block<char>();
    if (!r) return nullptr;
    std::size_t n = 0;
    for (const char* p = text; *p && n < max_text; ++p) {
        r[n++] = *p;
        if (*p == c)
            while (p[1] == c) ++p;
    }
    r[n] = '\0';
    return r;
}

TAVRO_EXPORT char* strrm(const char* text, const ISC_LONG* position) {
    if (any_null(text, position) || text[0] == '\0') return nullptr;
    const i64 len = length_of(text), pos = *position;
    if (pos < 0 || pos >= len) return text_result(text, static_cast<std::size_t>(len));
    char* block;
    TextOut out = text_block(block);
    out.put(text, static_cast<std::size_t>(pos));
    out.put(text + pos + 1, static_cast<std::size_t>(len - pos - 1));
    return block;
}

// count bytes from the 1-based start replaced by insert; a start past the end
// appends, a negative count deletes nothing.
TAVRO_EXPORT char* strstuff(const char* text, const ISC_LONG* start, const ISC_LONG* count, const char* insert) {
    if (any_null(text, start, count, insert)) return nullptr;
    const i64 len = length_of(text);
    const i64 k = *start > len ? len : (*start > 0 ? *start - 1 : 0);
    const i64 resume = std::min(k + std::max<i64>(*count, 0), len);
    char* block;
    TextOut out = text_block(block);
    out.put(text, static_cast<std::size_t>(k));
    out.put(insert);
    out.put(text + resume, static_cast<std::size_t>(len - resume));
    return block;
}

#include "tavro_check.h"
#include "str_pad.def"
