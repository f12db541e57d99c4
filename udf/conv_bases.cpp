// Number bases, base 33, hexadecimal and Roman numerals. Numbers are 32-bit and
// wrap on overflow as two's complement; the wrapping sums and products are formed
// in unsigned arithmetic, where wrapping is defined.
#include "tavro_udf.h"

#include <cstdint>
#include <cstdio>

using namespace tavro;

namespace {

using u32 = std::uint32_t;

constexpr ISC_LONG from_bits(u32 v) { return static_cast<ISC_LONG>(v); }

// No "0" and no "O"; the final "Z" is never written but reads back as 33.
constexpr char base33_alphabet[] = "123456789ABCDEFGHIJKLMNPQRSTUVWXYZ";

// The longest number text: 31 binary digits of 2147483647.
constexpr std::size_t max_digits = 31;

// A character's digit value: the position of its first occurrence in the
// alphabet, or the alphabet's length when it does not occur.
u32 digit_value(const char* alphabet, std::size_t alphabet_len, char c) {
    const void* p = std::memchr(alphabet, c, alphabet_len);
    return static_cast<u32>(p ? static_cast<const char*>(p) - alphabet : alphabet_len);
}

ISC_LONG read_base(const char* text, ISC_LONG base, const char* alphabet) {
    const std::size_t n = std::strlen(alphabet);
    u32 value = 0;
    for (const char* p = text; *p; ++p) value = value * static_cast<u32>(base) + digit_value(alphabet, n, *p);
    return from_bits(value);
}

// NULL for a negative number, a base outside 2..60, or an alphabet too short to
// hold a digit for every remainder.
char* write_base(ISC_LONG number, ISC_LONG base, const char* alphabet) {
    if (number < 0 || base < 2 || base > 60) return nullptr;
    if (std::strlen(alphabet) < static_cast<std::size_t>(base)) return nullptr;
    char digits[max_digits];
    std::size_t n = 0;
    do {
        digits[n++] = alphabet[number % base];
        number /= base;
    } while (number != 0);
    char* r = result_block<char>();
    if (!r) return nullptr;
    for (std::size_t i = 0; i < n; ++i) r[i] = digits[n - 1 - i];
    r[n] = '\0';
    return r;
}

// The value of a Roman digit in either case (ASCII letters only), 0 for any other character.
int roman_digit(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    switch (c) {
        case 'I': return 1;
        case 'V': return 5;
        case 'X': return 10;
        case 'L': return 50;
        case 'C': return 100;
        case 'D': return 500;
        case 'M': return 1000;
        default: return 0;
    }
}

constexpr int ArabicTab[13] = {1, 4, 5, 9, 10, 40, 50, 90, 100, 400, 500, 900, 1000};
constexpr const char* RomanTab[13] = {"I", "IV", "V", "IX", "X", "XL", "L", "XC", "C", "CD", "D", "CM", "M"};
constexpr ISC_LONG roman_max = 200000;

}  // namespace

TAVRO_EXPORT ISC_LONG* convertfrombase(const char* text, const ISC_LONG* base, const char* alphabet) {
    if (any_null(text, base, alphabet)) return nullptr;
    return value_result<ISC_LONG>(read_base(text, *base, alphabet));
}

TAVRO_EXPORT char* converttobase(const ISC_LONG* number, const ISC_LONG* base, const char* alphabet) {
    if (any_null(number, base, alphabet)) return nullptr;
    return write_base(*number, *base, alphabet);
}

TAVRO_EXPORT ISC_LONG* convertfrom33(const char* text) {
    if (any_null(text)) return nullptr;
    return value_result<ISC_LONG>(read_base(text, 33, base33_alphabet));
}

TAVRO_EXPORT char* convertto33(const ISC_LONG* number) {
    if (any_null(number)) return nullptr;
    return write_base(*number, 33, base33_alphabet);
}

// Lower-case hex of the 32-bit pattern, padded on the left with zeros to width.
// A negative width pads nothing (a left-aligned field would append zeros that
// change the value); a width beyond the longest result text gives NULL.
TAVRO_EXPORT char* inttohex(const ISC_LONG* number, const ISC_LONG* width) {
    if (any_null(number, width)) return nullptr;
    if (*width > static_cast<ISC_LONG>(max_text)) return nullptr;
    char digits[9];
    const int n = std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(static_cast<u32>(*number)));
    const std::size_t len = static_cast<std::size_t>(n);
    const std::size_t pad = *width > n ? static_cast<std::size_t>(*width) - len : 0;
    char* r = result_block<char>();
    if (!r) return nullptr;
    std::memset(r, '0', pad);
    std::memcpy(r + pad, digits, len + 1);
    return r;
}

// Every letter counts, G to Z as 16 to 35 with the carry going into the next
// nibble; any other character counts as the digit 0.
TAVRO_EXPORT ISC_LONG* hextoint(const char* text) {
    if (any_null(text)) return nullptr;
    u32 value = 0;
    for (const char* p = text; *p; ++p) {
        value <<= 4;
        const char c = *p;
        if (c >= '0' && c <= '9') value += static_cast<u32>(c - '0');
        else if (c >= 'A' && c <= 'Z') value += static_cast<u32>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'z') value += static_cast<u32>(c - 'a' + 10);
    }
    return value_result<ISC_LONG>(from_bits(value));
}

// Subtractive reading without checking the numeral's form (IIII is 4, IM is 999);
// -1 for any character that is no Roman digit, a blank included.
TAVRO_EXPORT ISC_LONG* roman2arabic(const char* numeral) {
    if (any_null(numeral)) return nullptr;
    // At most 32767 characters of 1000 each: the sum stays far inside 32 bits.
    long long sum = 0;
    int previous = 0;
    for (const char* p = numeral; *p; ++p) {
        const int value = roman_digit(*p);
        if (value == 0) return value_result<ISC_LONG>(-1);
        if (previous < value) sum -= previous;
        else sum += previous;
        previous = value;
    }
    sum += previous;
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(sum));
}

// Thousands as repeated M, up to 200 of them; the empty text outside 1..200000.
TAVRO_EXPORT char* arabic2roman(const ISC_LONG* number) {
    if (any_null(number)) return nullptr;
    char* block;
    TextOut out = text_block(block);
    ISC_LONG n = *number;
    if (n > roman_max) return block;
    for (int i = 12; i >= 0; --i) {
        while (n >= ArabicTab[i]) {
            out.put(RomanTab[i]);
            n -= ArabicTab[i];
        }
    }
    return block;
}

#include "tavro_check.h"
#include "conv_bases.def"
