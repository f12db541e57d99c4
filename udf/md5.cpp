// MD5 digests (RFC 1321) and encryptmd5.
#include "md5.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tavro;

namespace {

// Only the first byte is given; the other 63 are zero by aggregate initialisation. md5_final
// copies a prefix of it, from 1 byte up to 56.
constexpr unsigned char MD5_PADDING[64] = {0x80};

constexpr std::uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int R[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                       14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                       4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The count must stay within 1 to 31, since a shift by 32 is undefined for a 32-bit value; the
// entries of R run from 4 to 23.
constexpr std::uint32_t rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

void init_words(md5_context* c) {
    c->A = 0x67452301;
    c->B = 0xEFCDAB89;
    c->C = 0x98BADCFE;
    c->D = 0x10325476;
    c->size = 0;
    c->total = 0;
}

// The compression function of one 64-byte block.
void md5_encode(md5_context* c, const unsigned char* block) {
    std::uint32_t M[16];
    // Words are assembled byte by byte, lowest first, so the result doesn't depend on the host's
    // byte order: 01 02 03 04 becomes 0x04030201.
    for (int i = 0; i < 16; ++i)
        M[i] = static_cast<std::uint32_t>(block[4 * i]) | static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
               static_cast<std::uint32_t>(block[4 * i + 2]) << 16 | static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
    std::uint32_t a = c->A, b = c->B, cc = c->C, d = c->D;
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            // A bitwise choice: where a bit of b is set the bit of cc is taken, elsewhere that of
            // d. The next round does the same with d choosing between b and cc.
            f = (b & cc) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & cc);
            // Each round visits all 16 words once in its own order; here i = 16, 17, 18 give words
            // 1, 6, 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ cc ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = cc ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The order matters: d is saved before it is overwritten, cc takes b before b changes, and
        // the old a goes into the sum before t replaces it.
        const std::uint32_t t = d;
        d = cc;
        cc = b;
        b = b + rotl(a + f + K[i] + M[g], R[i]);
        a = t;
    }
    // Adding to the previous state, not replacing it, chains the blocks, so they must be
    // compressed in message order.
    c->A += a;
    c->B += b;
    c->C += cc;
    c->D += d;
}

// The length field at byte 56 of the last block: the bit count, least significant
// byte first, then four zero bytes.
void md5_addsize(unsigned char* block, std::uint32_t total) {
    const std::uint32_t bits = total * 8u;
    for (int i = 0; i < 4; ++i) block[56 + i] = static_cast<unsigned char>(bits >> (8 * i));
    std::memset(block + 60, 0, 4);
}

void put_word(unsigned char* out, std::uint32_t w) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(w >> (8 * i));
}

}  // namespace

TAVRO_EXPORT void md5_init(md5_context* context) {
    context->buffer = static_cast<unsigned char*>(std::calloc(md5_buffer_size, 1));
    init_words(context);
}

TAVRO_EXPORT void md5_update(md5_context* context) {
    std::uint32_t done = 0;
    // done never exceeds size, so the unsigned difference cannot wrap.
    while (context->size - done >= 64) {
        unsigned char block[64];
        std::memcpy(block, context->buffer + done, 64);
        md5_encode(context, block);
        context->total += 64;
        done += 64;
    }
    // The tail of under 64 bytes moves to the front, where the next bytes will follow it: with
    // size 150, two blocks are compressed and 22 bytes stay.
    if (done) std::memmove(context->buffer, context->buffer + done, context->size - done);
    context->size -= done;
}

TAVRO_EXPORT void md5_final(unsigned char* digest, md5_context* context) {
    // A caller that filled the buffer without updating gets its full blocks
    // compressed here, rather than a stopped server process.
    if (context->size >= 64) md5_update(context);
    unsigned char block[64];
    const std::uint32_t n = context->size;
    if (n) std::memcpy(block, context->buffer, n);
    // Counted before padding, because the length field covers message bytes only.
    context->total += n;
    // From 56 bytes on, the 0x80 marker and the 8-byte length no longer fit together. With n = 60
    // the block is filled with 80 00 00 00 and compressed, and a second block carries zeros and
    // the length; with n = 55 the marker alone fills the gap.
    if (n >= 56) {
        std::memcpy(block + n, MD5_PADDING, 64 - n);
        md5_encode(context, block);
        std::memset(block, 0, 56);
    } else {
        std::memcpy(block + n, MD5_PADDING, 56 - n);
    }
    md5_addsize(block, context->total);
    md5_encode(context, block);
    // The state words and total keep their values, so another message needs them initialised
    // again.
    context->size = 0;
    put_word(digest, context->A);
    put_word(digest + 4, context->B);
    put_word(digest + 8, context->C);
    put_word(digest + 12, context->D);
}

TAVRO_EXPORT unsigned char* md5(const unsigned char* input, std::uint32_t length, unsigned char* digest) {
    // The input goes through the buffer in loads of at most 1024 bytes; a stack
    // buffer keeps the digest free of heap use.
    unsigned char buffer[md5_buffer_size];
    md5_context context{};
    // md5_init would point the context at a heap block, so only the words and counters are set
    // here.
    init_words(&context);
    context.buffer = buffer;
    const std::uint32_t cap = length < md5_buffer_size ? length : md5_buffer_size;
    std::uint32_t placed = 0;
    while (placed < length) {
        // Every load but the last is a full 1024 bytes, a multiple of 64, so size is back at 0 and
        // n is never 0. An input of 2500 bytes goes in as 1024, 1024 and 452, leaving 4 for
        // md5_final.
        std::uint32_t n = cap - context.size;
        if (n > length - placed) n = length - placed;
        std::memcpy(buffer + context.size, input + placed, n);
        context.size += n;
        placed += n;
        md5_update(&context);
    }
    md5_final(digest, &context);
    return digest;
}

TAVRO_EXPORT char* encryptmd5(const char* text) {
    if (!text) return nullptr;
    unsigned char digest[16];
    md5(reinterpret_cast<const unsigned char*>(text), static_cast<std::uint32_t>(std::strlen(text)), digest);
    char* r = result_block<char>();
    if (!r) return nullptr;
    static constexpr char hexdigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // High half first, so 0xD4 is written as d4.
        r[2 * i] = hexdigits[digest[i] >> 4];
        r[2 * i + 1] = hexdigits[digest[i] & 15];
    }
    r[32] = '\0';
    return r;
}

#include "tavro_check.h"
#include "md5.def"
