// The UUID generator: version-1 (time and node) and version-4 (random) UUID
// records, shared by the UUID text functions.
#pragma once

#include "tavro_udf.h"

#include <cstddef>
#include <cstdint>

// The binary UUID with the RFC 4122 fields, multi-byte fields in native order.
struct tavro_uuid {
    std::uint32_t time_low;
    std::uint16_t time_mid;
    std::uint16_t time_hi_and_version;
    std::uint8_t clock_seq_hi_and_reserved;
    std::uint8_t clock_seq_low;
    std::uint8_t node[6];
};
static_assert(sizeof(tavro_uuid) == 16);

// 100-ns units from the start of the Gregorian calendar (1582-10-15) to 1970-01-01.
inline constexpr std::uint64_t uuid_epoch_offset = 0x01B21DD213814000ULL;

// flag 0: the node is the hardware address of "eth0"; non-zero: the random node.
TAVRO_EXPORT int uuid_create_v1(tavro_uuid* uuid, int random_node);
TAVRO_EXPORT int uuid_create_v4(tavro_uuid* uuid);
TAVRO_EXPORT void get_ieee_node_identifier(unsigned char* node, int random_node);
TAVRO_EXPORT int get_mac_address(unsigned char* node);
TAVRO_EXPORT unsigned char* get_random_info(unsigned char* seed);
TAVRO_EXPORT void get_system_time(std::uint64_t* timestamp);

// Random bytes for every random value of the library (version-4 UUIDs, the random
// node and first clock sequence, the random-number functions): from the kernel's
// source, getrandom(2), else /dev/urandom, so no seeding can be replayed, forked
// or rewound by another user of a generator. Safe from any thread.
namespace tavro {
void random_bytes(void* out, std::size_t n);
// Replaces the source, for tests that need known draws; nullptr restores the
// kernel. Returns the source that was in use.
using RandomSource = void (*)(void* out, std::size_t n);
RandomSource set_random_source(RandomSource source);
// The last resort when the kernel gives no random bytes at all: a hash of a
// counter, the clocks and the process, never the same twice in a process.
void hashed_random_bytes(void* out, std::size_t n);
}  // namespace tavro

// The text forms, shared with their tests.
TAVRO_EXPORT int check_uuid(const char* text);
TAVRO_EXPORT int check_uuidcompr(const char* text);
TAVRO_EXPORT int sq_to_int(int c);
TAVRO_EXPORT char* _uuid_to_guid(const tavro_uuid* uuid, char* out);
TAVRO_EXPORT tavro_uuid* guid_to__uuid(const char* text, tavro_uuid* uuid);
TAVRO_EXPORT char* _uuid_to_uuid(const tavro_uuid* uuid, char* out);
TAVRO_EXPORT tavro_uuid* uuid_to__uuid(const char* text, tavro_uuid* uuid);
TAVRO_EXPORT struct tm* get__uuid_timestamp(const tavro_uuid* uuid);
