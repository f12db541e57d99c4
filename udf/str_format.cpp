// Special characters, character codes, masked phone numbers, numbers formatted
// with a caller's format, spreadsheet quoting, mail domains and ROT13, all on
// single-byte text.
#include "str_format.h"

#include "str_tables.h"
#include "tavro_udf.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tavro;

namespace {

// The body of a spreadsheet field stops at this many characters.
constexpr std::size_t excel_body_max = 31997;

// Writes the quoted body into out (when given) and returns its length: CRs
// dropped, double quotes doubled, never more than excel_body_max characters and
// never half of a doubled quote.
std::size_t excel_body(const char* text, char* out) {
    std::size_t j = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r') continue;
        const std::size_t need = *p == '"' ? 2 : 1;
        if (j + need > excel_body_max) break;
        if (out) {
            out[j] = *p;
            if (need == 2) out[j + 1] = '"';
        }
        j += need;
    }
    return j;
}

char* one_char(unsigned char c) {
    const char s[1] = {static_cast<char>(c)};
    return text_result(s, c ? 1 : 0);
}

}  // namespace

char* intern_excelstring(const char* text, int mode) {
    if (!text) return nullptr;
    const std::size_t body = excel_body(text, nullptr);
    char* r = mode == 0 ? static_cast<char*>(std::malloc(body + 3)) : result_block<char>();
    if (!r) return nullptr;
    r[0] = '"';
    excel_body(text, r + 1);
    r[body + 1] = '"';
    r[body + 2] = '\0';
    return r;
}

TAVRO_EXPORT char* excelstring(const char* text) { return intern_excelstring(text, 1); }

TAVRO_EXPORT char* character(const ISC_LONG* code) {
    if (any_null(code)) return nullptr;
    return one_char(static_cast<unsigned char>(*code & 0xFF));
}

TAVRO_EXPORT char* crlf() { return text_result("\r\n", 2); }
TAVRO_EXPORT char* lf() { return text_result("\n", 1); }
TAVRO_EXPORT char* tab() { return text_result("\t", 1); }
TAVRO_EXPORT char* nbsp() { return text_result("\xA0", 1); }
TAVRO_EXPORT char* dqm() { return text_result("\"", 1); }
TAVRO_EXPORT char* sqm() { return text_result("'", 1); }

TAVRO_EXPORT ISC_SHORT* ord(const char* text) {
    if (any_null(text)) return nullptr;
    return value_result<ISC_SHORT>(static_cast<ISC_SHORT>(static_cast<unsigned char>(text[0])));
}

TAVRO_EXPORT char* predecessor(const char* text, const ISC_LONG* n) {
    if (any_null(text, n)) return nullptr;
    // Unsigned arithmetic: only the low-order byte of n counts, and nothing overflows.
    const unsigned v = static_cast<unsigned char>(text[0]) - static_cast<unsigned>(*n);
    return one_char(static_cast<unsigned char>(v & 0xFF));
}

TAVRO_EXPORT char* successor(const char* text, const ISC_LONG* n) {
    if (any_null(text, n)) return nullptr;
    const unsigned v = static_cast<unsigned char>(text[0]) + static_cast<unsigned>(*n);
    return one_char(static_cast<unsigned char>(v & 0xFF));
}

TAVRO_EXPORT char* reverse(const char* text) {
    if (any_null(text)) return nullptr;
    std::size_t len = std::strlen(text);
    if (len > max_text) len = max_text;
    char* r = result_block<char>();
    if (!r) return nullptr;
    for (std::size_t i = 0; i < len; ++i) r[i] = text[len - 1 - i];
    r[len] = '\0';
    return r;
}

TAVRO_EXPORT char* telefonnr(const char* number, const ISC_LONG* n) {
    if (any_null(number, n)) return nullptr;
    char* r = result_block<char>();
    if (!r) return nullptr;
    // A negative count masks nothing; the mask never passes the block.
    std::size_t mask = *n < 0 ? 0 : static_cast<std::size_t>(*n);
    if (mask > max_text) mask = max_text;
    std::size_t k = 0;
    for (const char* p = number; *p && k < max_text; ++p)
        if ((*p >= '0' && *p <= '9') || (*p == '+' && k == 0)) r[k++] = *p;
    const std::size_t m = k > mask ? k : mask;
    std::memset(r + (m - mask), '*', mask);
    r[m] = '\0';
    return r;
}

TAVRO_EXPORT char* domainfromemail(const char* address) {
    if (any_null(address)) return nullptr;
    const char* at = std::strchr(address, '@');
    if (!at) return text_result("", 0);
    const char* from = at + 1;
    std::size_t len = std::strlen(from);
    while (len > 0 && is_white(static_cast<unsigned char>(from[len - 1]))) --len;
    return text_result(from, len);
}

TAVRO_EXPORT char* rot13(const char* text) {
    if (any_null(text)) return nullptr;
    char* block;
    TextOut out = text_block(block);
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 13) % 26);
        out.put(c);
    }
    return block;
}

// Hands the argument back unchanged; the engine copies it (no FREE_IT). Like the
// other by-value results it is never NULL: a NULL text comes back as ''.
TAVRO_EXPORT char* r_c(char* text) {
    static char empty[1] = "";
    return text ? text : empty;
}

// ---- Numbers with a caller's format ------------------------------------------

namespace {

// Widths and precisions beyond this cannot show in a result of 32767 characters;
// clamping keeps the platform formatter from padding for seconds.
constexpr long max_field = 32767;

enum class Want { integer, floating };

// A format split around its one conversion, rebuilt from what was checked.
struct Format {
    const char* text;
    std::size_t conv_begin = 0, conv_end = 0;  // the conversion, [begin, end) of text
    bool has_conversion = false;
    char conv[48] = {};  // the rebuilt conversion: % flags width .precision letter
    char letter = 0;
};

// Parses digits into a count clamped to max_field.
long field_number(const char*& p) {
    long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v < max_field) v = v * 10 + (*p - '0');
        ++p;
    }
    return v > max_field ? max_field : v;
}

// Accepts literal text and %% around at most one conversion: flags of "+- #0",
// a width and a precision in digits, an optional 'l', and a letter of the wanted
// kind. Everything else (a second conversion, %s, %n, %p, %c, '*', other length
// modifiers, a lone % at the end) is refused before any formatter sees it.
bool parse_format(const char* fmt, bool allow_float, Format& f) {
    f.text = fmt;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        if (f.has_conversion) return false;
        const char* q = p + 1;
        bool flag[5] = {};  // + - space # 0
        static constexpr char flags[] = "+- #0";
        for (const char* fl; *q && (fl = std::strchr(flags, *q)); ++q) flag[fl - flags] = true;
        const bool has_width = *q >= '0' && *q <= '9';
        const long width = field_number(q);
        bool has_precision = false;
        long precision = 0;
        if (*q == '.') {
            ++q;
            has_precision = true;
            precision = field_number(q);
        }
        if (*q == 'l') ++q;
        const char letter = *q;
        if (letter == '\0') return false;
        const bool integer = std::strchr("diouxX", letter) != nullptr;
        const bool floating = std::strchr("fFeEgGaA", letter) != nullptr;
        if (!integer && !(floating && allow_float)) return false;
        // '#' changes nothing for d, i and u, but the C library leaves it undefined
        // there: it is accepted and left out of the rebuilt conversion.
        if (letter == 'd' || letter == 'i' || letter == 'u') flag[3] = false;
        char* s = f.conv;
        *s++ = '%';
        for (int i = 0; i < 5; ++i)
            if (flag[i]) *s++ = flags[i];
        int used = static_cast<int>(s - f.conv);
        if (has_width) used += std::snprintf(f.conv + used, sizeof f.conv - used, "%ld", width);
        if (has_precision) used += std::snprintf(f.conv + used, sizeof f.conv - used, ".%ld", precision);
        std::snprintf(f.conv + used, sizeof f.conv - used, "%c", letter);
        f.letter = letter;
        f.has_conversion = true;
        f.conv_begin = static_cast<std::size_t>(p - fmt);
        f.conv_end = static_cast<std::size_t>(q + 1 - fmt);
        p = q;
    }
    return true;
}

// Literal text of [from, to), with %% as one percent sign.
void put_literal(TextOut& out, const char* from, const char* to) {
    for (const char* p = from; p < to; ++p) {
        if (*p == '%') ++p;  // the first of a pair; only checked formats get here
        out.put(*p);
    }
}

// The whole result: literal text, the one value formatted by the rebuilt
// conversion, literal text; cut at 32767 characters.
template <class V>
char* format_result(const Format& f, V value) {
    char* block;
    TextOut out = text_block(block);
    if (!block) return nullptr;
    const char* end = f.text + std::strlen(f.text);
    if (!f.has_conversion) {
        put_literal(out, f.text, end);
        return block;
    }
    put_literal(out, f.text, f.text + f.conv_begin);
    const std::size_t used = out.size();
    const std::size_t room = result_block_size - used;
    const int n = std::snprintf(block + used, room, f.conv, value);
    std::size_t wrote = n < 0 ? 0 : static_cast<std::size_t>(n);
    if (wrote > room - 1) wrote = room - 1;
    block[used + wrote] = '\0';
    // Continue appending after what the formatter wrote.
    TextOut rest(block + used + wrote, room - wrote);
    put_literal(rest, f.text + f.conv_end, end);
    return block;
}

// The value rounded as "%.0f" rounds it, read back by strtol and held to 32 bits
// on every platform: beyond the range the nearest limit, no number at all 0.
int float_as_int(double v) {
    char buf[400];  // "%.0f" of the largest double has 309 digits
    std::snprintf(buf, sizeof buf, "%.0f", v);
    errno = 0;
    long long x = std::strtoll(buf, nullptr, 10);
    if (x > INT_MAX) return INT_MAX;
    if (x < INT_MIN) return INT_MIN;
    return static_cast<int>(x);
}

}  // namespace

TAVRO_EXPORT char* floattostr(const double* value, const char* fmt) {
    if (any_null(value, fmt)) return nullptr;
    Format f;
    if (!parse_format(fmt, true, f)) return nullptr;
    if (f.has_conversion && std::strchr("ouxX", f.letter))
        return format_result(f, static_cast<unsigned>(float_as_int(*value)));
    if (f.has_conversion && std::strchr("di", f.letter)) return format_result(f, float_as_int(*value));
    return format_result(f, *value);
}

TAVRO_EXPORT char* inttostr(const ISC_LONG* value, const char* fmt) {
    if (any_null(value, fmt)) return nullptr;
    Format f;
    if (!parse_format(fmt, false, f)) return nullptr;
    if (std::strchr("ouxX", f.letter)) return format_result(f, static_cast<unsigned>(*value));
    return format_result(f, static_cast<int>(*value));
}

#include "tavro_check.h"
#include "str_format.def"
