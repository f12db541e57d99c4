// Digit sums and the check digits of article, book, serial, parcel and barcode
// numbers. Every character that is not part of a number's alphabet is skipped, so
// separators and blanks may stand anywhere.
#include "tavro_udf.h"

#include <cstdio>

using namespace tavro;

namespace {

// The digit of each letter A to Z in a UPS tracking number.
constexpr const char* UPSDigitTo = "23456789012345678901234567";
constexpr const char* code39DigitFrom = "ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits of n > 0 from the units digit upwards.
template <class F>
void each_digit(ISC_LONG n, F f) {
    for (int place = 1; n > 0; n /= 10, ++place) f(static_cast<int>(n % 10), place);
}

// Copies the first `limit` digits of text into digits (which holds limit + 1
// bytes) and returns how many it took.
std::size_t take_digits(const char* text, std::size_t limit, char* digits) {
    std::size_t n = 0;
    for (const char* p = text; *p && n < limit; ++p)
        if (is_digit(*p)) digits[n++] = *p;
    digits[n] = '\0';
    return n;
}

// GS1 modulo 10: weights 3, 1, 3, ... from the last digit back.
int gs1_check(const char* digits, std::size_t n) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += static_cast<unsigned>(digits[n - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    return static_cast<int>((10 - sum % 10) % 10);
}

// ISBN-10 and ISSN modulo 11: weights 2, 3, 4, ... from the last digit back; 0 to 10.
int mod11_check(const char* digits, std::size_t n) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<unsigned>(digits[n - 1 - i] - '0') * static_cast<unsigned>(i + 2);
    return static_cast<int>((11 - sum % 11) % 11);
}

// The longest fixed-length number here is the 18-digit SSCC.
constexpr std::size_t max_payload = 17;

// The payload digits of a number of full length L (check digit included) and its
// GS1 check digit.
int intern_gtincheck(const char* text, std::size_t full_length, char* digits) {
    return gs1_check(digits, take_digits(text, full_length - 1, digits));
}

int intern_isbn10(const char* text, std::size_t full_length, char* digits) {
    return mod11_check(digits, take_digits(text, full_length - 1, digits));
}

// The UPS tracking number: an optional leading "1Z", then 15 digits or capital
// letters (letters by the UPSDigitTo table), weighted 1, 2, 1, 2, ...
int intern_upstn(const char* text, char* payload) {
    const char* p = text;
    if (p[0] == '1' && p[1] == 'Z') p += 2;
    unsigned sum = 0;
    std::size_t n = 0;
    for (; *p && n < 15; ++p) {
        int value;
        if (is_digit(*p)) value = *p - '0';
        else if (*p >= 'A' && *p <= 'Z') value = UPSDigitTo[*p - 'A'] - '0';
        else continue;
        payload[n++] = *p;
        sum += static_cast<unsigned>(value) * (n % 2 == 1 ? 1 : 2);
    }
    payload[n] = '\0';
    return static_cast<int>((10 - sum % 10) % 10);
}

// The Code 39 value of a character, or -1 for one Code 39 cannot write.
int code39_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c == '\0') return -1;
    const char* p = std::strchr(code39DigitFrom, c);
    return p ? static_cast<int>(p - code39DigitFrom) + 10 : -1;
}

char code39_char(int v) { return v < 10 ? static_cast<char>('0' + v) : code39DigitFrom[v - 10]; }

// Sum of the Code 39 values of text's writable characters, modulo 43, as a
// character; cleaned (if given) receives those characters.
char intern_code39(const char* text, TextOut* cleaned) {
    unsigned sum = 0;
    for (const char* p = text; *p; ++p) {
        const int v = code39_value(*p);
        if (v < 0) continue;
        sum = (sum + static_cast<unsigned>(v)) % 43;
        if (cleaned) cleaned->put(*p);
    }
    return code39_char(static_cast<int>(sum));
}

std::size_t code39_length(const char* text) {
    std::size_t n = 0;
    for (const char* p = text; *p; ++p) n += code39_value(*p) >= 0;
    return n;
}

ISC_LONG* gs1_check_of(const char* text, std::size_t full_length) {
    if (any_null(text)) return nullptr;
    char digits[max_payload + 1];
    return value_result<ISC_LONG>(intern_gtincheck(text, full_length, digits));
}

char* gs1_number_of(const char* text, std::size_t full_length) {
    if (any_null(text)) return nullptr;
    char digits[max_payload + 1];
    const int check = intern_gtincheck(text, full_length, digits);
    char* r = result_block<char>();
    if (r) std::snprintf(r, result_block_size, "%s%d", digits, check);
    return r;
}

ISC_LONG* mod11_check_of(const char* text, std::size_t full_length) {
    if (any_null(text)) return nullptr;
    char digits[max_payload + 1];
    return value_result<ISC_LONG>(intern_isbn10(text, full_length, digits));
}

// Lays out the payload in pattern (d and x take the next payload character, any
// other character stands as it is) and stops at the first position the payload
// cannot fill.
void lay_out(TextOut& out, const char* pattern, const char* payload) {
    for (const char* p = pattern; *p; ++p) {
        if (*p == 'd' || *p == 'x') {
            if (!*payload) return;
            out.put(*payload++);
        } else {
            out.put(*p);
        }
    }
}

// The GS1 check digit of every digit of text (2-of-5 barcodes), without a copy.
int all_digits_check(const char* text) {
    unsigned sum = 0;
    std::size_t taken = 0;
    for (std::size_t i = std::strlen(text); i-- > 0;) {
        if (!is_digit(text[i])) continue;
        sum = (sum + static_cast<unsigned>(text[i] - '0') * (taken++ % 2 == 0 ? 3 : 1)) % 10;
    }
    return static_cast<int>((10 - sum) % 10);
}

// A modulo-11 check value of 10 is written X, as ISBN-10 and ISSN write it.
char mod11_char(int v) { return v == 10 ? 'X' : static_cast<char>('0' + v); }

}  // namespace

TAVRO_EXPORT ISC_LONG* crosssum(const ISC_LONG* n) {
    if (any_null(n)) return nullptr;
    ISC_LONG sum = 0;
    each_digit(*n, [&](int d, int) { sum += d; });
    return value_result<ISC_LONG>(sum);
}

TAVRO_EXPORT ISC_LONG* crossdiff(const ISC_LONG* n) {
    if (any_null(n)) return nullptr;
    ISC_LONG sum = 0;
    each_digit(*n, [&](int d, int place) { sum += place % 2 ? d : -d; });
    return value_result<ISC_LONG>(sum);
}

TAVRO_EXPORT ISC_LONG* weightcrosssum(const ISC_LONG* n) {
    if (any_null(n)) return nullptr;
    ISC_LONG sum = 0;
    each_digit(*n, [&](int d, int place) { sum += d * place; });
    return value_result<ISC_LONG>(sum);
}

TAVRO_EXPORT ISC_LONG* iteratecrosssum(const ISC_LONG* n) {
    if (any_null(n)) return nullptr;
    ISC_LONG value = *n > 0 ? *n : 0;
    while (value > 9) {
        ISC_LONG sum = 0;
        each_digit(value, [&](int d, int) { sum += d; });
        value = sum;
    }
    return value_result<ISC_LONG>(value);
}

TAVRO_EXPORT ISC_LONG* gtin8check(const char* s) { return gs1_check_of(s, 8); }
TAVRO_EXPORT char* gtin8(const char* s) { return gs1_number_of(s, 8); }
TAVRO_EXPORT ISC_LONG* upc12check(const char* s) { return gs1_check_of(s, 12); }
TAVRO_EXPORT char* upc12(const char* s) { return gs1_number_of(s, 12); }
TAVRO_EXPORT ISC_LONG* gtin13check(const char* s) { return gs1_check_of(s, 13); }
TAVRO_EXPORT char* gtin13(const char* s) { return gs1_number_of(s, 13); }
TAVRO_EXPORT ISC_LONG* gtin14check(const char* s) { return gs1_check_of(s, 14); }
TAVRO_EXPORT char* gtin14(const char* s) { return gs1_number_of(s, 14); }
TAVRO_EXPORT ISC_LONG* nve18check(const char* s) { return gs1_check_of(s, 18); }
TAVRO_EXPORT char* nve18(const char* s) { return gs1_number_of(s, 18); }
TAVRO_EXPORT ISC_LONG* isbn13check(const char* s) { return gs1_check_of(s, 13); }

TAVRO_EXPORT char* isbn13(const char* s) {
    if (any_null(s)) return nullptr;
    char digits[max_payload + 1];
    const int check = intern_gtincheck(s, 13, digits);
    char* block;
    TextOut out = text_block(block);
    lay_out(out, "ddd-d-ddddd-ddd", digits);
    out.put('-');
    out.put(static_cast<char>('0' + check));
    return block;
}

TAVRO_EXPORT ISC_LONG* isbn10check(const char* s) { return mod11_check_of(s, 10); }

TAVRO_EXPORT char* isbn10(const char* s) {
    if (any_null(s)) return nullptr;
    char digits[max_payload + 1];
    const int check = intern_isbn10(s, 10, digits);
    char* block;
    TextOut out = text_block(block);
    lay_out(out, "d-ddddd-ddd", digits);
    out.put('-');
    out.put(mod11_char(check));
    return block;
}

TAVRO_EXPORT ISC_LONG* issn8check(const char* s) { return mod11_check_of(s, 8); }

TAVRO_EXPORT char* issn8(const char* s) {
    if (any_null(s)) return nullptr;
    char digits[max_payload + 1];
    const int check = intern_isbn10(s, 8, digits);
    char* block;
    TextOut out = text_block(block);
    lay_out(out, "dddd-ddd", digits);
    out.put(mod11_char(check));
    return block;
}

TAVRO_EXPORT ISC_LONG* upstncheck(const char* s) {
    if (any_null(s)) return nullptr;
    char payload[16];
    return value_result<ISC_LONG>(intern_upstn(s, payload));
}

TAVRO_EXPORT char* upstn(const char* s) {
    if (any_null(s)) return nullptr;
    char payload[16];
    const int check = intern_upstn(s, payload);
    char* block;
    TextOut out = text_block(block);
    out.put("1Z ");
    lay_out(out, "xxxxxx xx xxxxxxx", payload);
    out.put(static_cast<char>('0' + check));
    return block;
}

// Every digit of the argument, however many.
TAVRO_EXPORT ISC_LONG* twooffivecheck(const char* s) {
    if (any_null(s)) return nullptr;
    return value_result<ISC_LONG>(all_digits_check(s));
}

// The digits and their check digit; NULL only when they would not fit the
// longest text result, which a declared argument cannot reach.
TAVRO_EXPORT char* twooffive(const char* s) {
    if (any_null(s)) return nullptr;
    std::size_t n = 0;
    for (const char* p = s; *p; ++p) n += is_digit(*p);
    if (n + 1 > max_text) return nullptr;
    char* r = result_block<char>();
    if (!r) return nullptr;
    std::size_t k = 0;
    for (const char* p = s; *p; ++p)
        if (is_digit(*p)) r[k++] = *p;
    r[k++] = static_cast<char>('0' + all_digits_check(s));
    r[k] = '\0';
    return r;
}

TAVRO_EXPORT char* code39check(const char* s) {
    if (any_null(s)) return nullptr;
    const char check[2] = {intern_code39(s, nullptr), '\0'};
    return text_result(check, 1);
}

// The writable characters and their check character; NULL only when they would
// not fit the longest text result, which a declared argument cannot reach.
TAVRO_EXPORT char* code39(const char* s) {
    if (any_null(s)) return nullptr;
    if (code39_length(s) + 1 > max_text) return nullptr;
    char* block;
    TextOut out = text_block(block);
    const char check = intern_code39(s, &out);
    out.put(check);
    return block;
}

#include "tavro_check.h"
#include "checksum.def"
