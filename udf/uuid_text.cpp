// UUIDs as SQL text: new UUIDs in the RFC 4122 form and in a 22-character
// compressed form, conversions between the two, and what a version-1 UUID tells
// back (its time, its hardware address, its kind).
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#ifndef _TIME_BITS
#define _TIME_BITS 64  // UUID times beyond 2038 on 32-bit targets too
#endif

#include "uuid_gen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

using namespace tavro;

namespace {

constexpr char urlchars[] = "!*0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr char no_uuid[] = "Input no RFC4122 UUID";
constexpr char no_compressed[] = "Input no compressed UUID";

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_dash_position(int i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// The value of n hexadecimal digits (all checked beforehand).
std::uint64_t hex_field(const char* s, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 4 | static_cast<unsigned>(hex_value(static_cast<unsigned char>(s[i])));
    return v;
}

// The 16 bytes in the order of the compressed form: node, clock sequence low and
// high, then time_hi, time_mid and time_low, each most significant byte first.
void compressed_bytes(const tavro_uuid& u, unsigned char* b) {
    std::memcpy(b, u.node, 6);
    b[6] = u.clock_seq_low;
    b[7] = u.clock_seq_hi_and_reserved;
    b[8] = static_cast<unsigned char>(u.time_hi_and_version >> 8);
    b[9] = static_cast<unsigned char>(u.time_hi_and_version);
    b[10] = static_cast<unsigned char>(u.time_mid >> 8);
    b[11] = static_cast<unsigned char>(u.time_mid);
    for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<unsigned char>(u.time_low >> (24 - 8 * i));
}

void from_compressed_bytes(const unsigned char* b, tavro_uuid& u) {
    std::memcpy(u.node, b, 6);
    u.clock_seq_low = b[6];
    u.clock_seq_hi_and_reserved = b[7];
    u.time_hi_and_version = static_cast<std::uint16_t>(b[8] << 8 | b[9]);
    u.time_mid = static_cast<std::uint16_t>(b[10] << 8 | b[11]);
    u.time_low = 0;
    for (int i = 0; i < 4; ++i) u.time_low = u.time_low << 8 | b[12 + i];
}

bool is_version_1(const tavro_uuid& u) { return (u.time_hi_and_version >> 12) == 1; }

char* mac_text(const tavro_uuid& u) {
    if (u.node[0] & 0x80) return nullptr;  // a random node holds no hardware address
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", u.node[0], u.node[1], u.node[2], u.node[3],
                  u.node[4], u.node[5]);
    return text_result(buf);
}

}  // namespace

// ---- Exported conversions ----------------------------------------------------

// A UUID text form: 32 hexadecimal digits in their places, a dash or a digit at
// each dash position, and nothing after the 36 characters that would continue a
// UUID (no 37th digit or dash).
TAVRO_EXPORT int check_uuid(const char* text) {
    if (!text) return 0;
    for (int i = 0; i < 36; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (hex_value(c) >= 0) continue;
        if (c == '-' && is_dash_position(i)) continue;
        return 0;
    }
    const unsigned char next = static_cast<unsigned char>(text[36]);
    return hex_value(next) < 0 && next != '-';
}

TAVRO_EXPORT int sq_to_int(int c) {
    const char ch = static_cast<char>(c & 0xFF);
    if (ch == '\0') return -1;
    const char* p = std::strchr(urlchars, ch);
    return p ? static_cast<int>(p - urlchars) : -1;
}

TAVRO_EXPORT int check_uuidcompr(const char* text) {
    if (!text) return 0;
    int n = 0;
    while (n < 23 && text[n] && sq_to_int(static_cast<unsigned char>(text[n])) >= 0) ++n;
    return n == 22;
}

TAVRO_EXPORT char* _uuid_to_guid(const tavro_uuid* uuid, char* out) {
    std::snprintf(out, 37, "%8.8lx-%4.4x-%4.4x-%2.2x%2.2x-%2.2x%2.2x%2.2x%2.2x%2.2x%2.2x",
                  static_cast<unsigned long>(uuid->time_low), uuid->time_mid, uuid->time_hi_and_version,
                  uuid->clock_seq_hi_and_reserved, uuid->clock_seq_low, uuid->node[0], uuid->node[1], uuid->node[2],
                  uuid->node[3], uuid->node[4], uuid->node[5]);
    return out;
}

// Text that is no UUID text form gives the nil UUID.
TAVRO_EXPORT tavro_uuid* guid_to__uuid(const char* text, tavro_uuid* uuid) {
    std::memset(uuid, 0, sizeof *uuid);
    if (!check_uuid(text)) return uuid;
    uuid->time_low = static_cast<std::uint32_t>(hex_field(text, 8));
    uuid->time_mid = static_cast<std::uint16_t>(hex_field(text + 9, 4));
    uuid->time_hi_and_version = static_cast<std::uint16_t>(hex_field(text + 14, 4));
    uuid->clock_seq_hi_and_reserved = static_cast<std::uint8_t>(hex_field(text + 19, 2));
    uuid->clock_seq_low = static_cast<std::uint8_t>(hex_field(text + 21, 2));
    for (int i = 0; i < 6; ++i) uuid->node[i] = static_cast<std::uint8_t>(hex_field(text + 24 + 2 * i, 2));
    return uuid;
}

TAVRO_EXPORT char* _uuid_to_uuid(const tavro_uuid* uuid, char* out) {
    unsigned char b[16];
    compressed_bytes(*uuid, b);
    // 22 digits of 6 bits from the 128-bit number, the first one holding its top 2 bits.
    for (int d = 0; d < 22; ++d) {
        const int low_bit = 6 * (21 - d);  // bit position of the digit's lowest bit
        unsigned v = 0;
        for (int k = 5; k >= 0; --k) {
            const int bit = low_bit + k;
            v <<= 1;
            if (bit < 128) v |= (b[15 - bit / 8] >> (bit % 8)) & 1u;
        }
        out[d] = urlchars[v];
    }
    out[22] = '\0';
    return out;
}

// Only the low 2 bits of the first digit count, so "x" (61) begins like "*" (1).
// Text that is no compressed form gives the nil UUID.
TAVRO_EXPORT tavro_uuid* uuid_to__uuid(const char* text, tavro_uuid* uuid) {
    std::memset(uuid, 0, sizeof *uuid);
    if (!check_uuidcompr(text)) return uuid;
    unsigned char b[16] = {};
    for (int d = 0; d < 22; ++d) {
        const unsigned v = static_cast<unsigned>(sq_to_int(static_cast<unsigned char>(text[d])));
        const int low_bit = 6 * (21 - d);
        for (int k = 0; k < 6; ++k) {
            const int bit = low_bit + k;
            if (bit < 128 && ((v >> k) & 1u)) b[15 - bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
        }
    }
    from_compressed_bytes(b, *uuid);
    return uuid;
}

namespace {

// The time at which a version-1 UUID was made, whole seconds, over the timestamp's
// whole 60-bit range (1582 to 5236), broken down in the server process's zone or
// in UTC. The caller frees the result.
std::tm* uuid_time(const tavro_uuid* uuid, bool utc) {
    const std::uint64_t t = static_cast<std::uint64_t>(uuid->time_hi_and_version ^ 0x1000) << 48 |
                            static_cast<std::uint64_t>(uuid->time_mid) << 32 | uuid->time_low;
    const long long units = static_cast<long long>(t) - static_cast<long long>(uuid_epoch_offset);
    const std::time_t seconds = static_cast<std::time_t>(floor_div(units, 10000000));
    std::tm* out = static_cast<std::tm*>(std::malloc(sizeof(std::tm)));
    if (!out) return nullptr;
    if (!(utc ? gmtime_r(&seconds, out) : localtime_r(&seconds, out))) {
        std::free(out);
        return nullptr;
    }
    return out;
}

}  // namespace

TAVRO_EXPORT std::tm* get__uuid_timestamp(const tavro_uuid* uuid) { return uuid_time(uuid, false); }

// ---- SQL functions -----------------------------------------------------------

namespace {

enum class Kind { mac, random_node, v4 };

// A new UUID of the kind in the standard (36) or the compressed (22) text form.
char* new_uuid_text(Kind kind, bool compressed) {
    tavro_uuid u;
    if (kind == Kind::v4) {
        uuid_create_v4(&u);
    } else {
        uuid_create_v1(&u, kind == Kind::random_node ? 1 : 0);
    }
    char buf[37];
    return text_result(compressed ? _uuid_to_uuid(&u, buf) : _uuid_to_guid(&u, buf));
}

}  // namespace

TAVRO_EXPORT char* uuid1mac() { return new_uuid_text(Kind::mac, false); }
TAVRO_EXPORT char* uuid1maccompr() { return new_uuid_text(Kind::mac, true); }
TAVRO_EXPORT char* uuid1rand() { return new_uuid_text(Kind::random_node, false); }
TAVRO_EXPORT char* uuid1randcompr() { return new_uuid_text(Kind::random_node, true); }
TAVRO_EXPORT char* uuid4() { return new_uuid_text(Kind::v4, false); }
TAVRO_EXPORT char* uuid4compr() { return new_uuid_text(Kind::v4, true); }

TAVRO_EXPORT char* compressuuid(const char* text) {
    if (!text) return nullptr;
    if (!check_uuid(text)) return text_result(no_uuid);
    tavro_uuid u;
    char buf[23];
    return text_result(_uuid_to_uuid(guid_to__uuid(text, &u), buf));
}

TAVRO_EXPORT char* expanduuidcompr(const char* text) {
    if (!text) return nullptr;
    if (!check_uuidcompr(text)) return text_result(no_compressed);
    tavro_uuid u;
    char buf[37];
    return text_result(_uuid_to_guid(uuid_to__uuid(text, &u), buf));
}

namespace {

// The version-1 UUID in the text form or the compressed form, false for any other text.
bool read_v1(const char* text, bool compressed, tavro_uuid& u) {
    if (compressed) {
        if (!text || !check_uuidcompr(text)) return false;
        uuid_to__uuid(text, &u);
    } else {
        if (!text || !check_uuid(text) || text[14] != '1') return false;
        guid_to__uuid(text, &u);
    }
    return is_version_1(u);
}

ISC_TIMESTAMP* timestamp_result(const tavro_uuid& u, bool utc) {
    std::tm* t = uuid_time(&u, utc);
    if (!t) return nullptr;
    ISC_TIMESTAMP* r = gen_ib_date(t);
    std::free(t);
    return r;
}

ISC_TIMESTAMP* v1_timestamp(const char* text, bool compressed, bool utc) {
    tavro_uuid u;
    return read_v1(text, compressed, u) ? timestamp_result(u, utc) : nullptr;
}

}  // namespace

TAVRO_EXPORT ISC_TIMESTAMP* uuid1timestamp(const char* text) { return v1_timestamp(text, false, false); }
TAVRO_EXPORT ISC_TIMESTAMP* uuid1comprtimestamp(const char* text) { return v1_timestamp(text, true, false); }
// The same instants in UTC, for callers that put them into a time zone of their own
// (the UDR form on an engine with session time zones).
TAVRO_EXPORT ISC_TIMESTAMP* intern_uuid1timestamp_utc(const char* text) { return v1_timestamp(text, false, true); }
TAVRO_EXPORT ISC_TIMESTAMP* intern_uuid1comprtimestamp_utc(const char* text) { return v1_timestamp(text, true, true); }

TAVRO_EXPORT char* uuid1macmac(const char* text) {
    if (!text || !check_uuid(text) || text[14] != '1') return nullptr;
    tavro_uuid u;
    return mac_text(*guid_to__uuid(text, &u));
}

TAVRO_EXPORT char* uuid1maccomprmac(const char* text) {
    if (!text || !check_uuidcompr(text)) return nullptr;
    tavro_uuid u;
    uuid_to__uuid(text, &u);
    if (!is_version_1(u)) return nullptr;
    return mac_text(u);
}

// "V" and the version character; for version 1 "V1a" (hardware address) or
// "V1b" (random node). NULL for a text too short to hold what is read, a
// version 1 without a hexadecimal first node byte, or a version character
// outside ASCII (alone it is no valid text in a multi-byte character set).
TAVRO_EXPORT char* uuidversion(const char* text) {
    if (!text) return nullptr;
    const std::size_t n = strnlen(text, 26);
    if (n < 15) return nullptr;
    const unsigned char v = static_cast<unsigned char>(text[14]);
    if (v >= 0x80) return nullptr;
    if (v != '1') {
        const char r[3] = {'V', static_cast<char>(v), '\0'};
        return text_result(r);
    }
    if (n < 26) return nullptr;
    const int hi = hex_value(static_cast<unsigned char>(text[24])), lo = hex_value(static_cast<unsigned char>(text[25]));
    if (hi < 0 || lo < 0) return nullptr;
    return text_result(hi & 0x8 ? "V1b" : "V1a");
}

#include "tavro_check.h"
#include "uuid_text.def"
