// MD5 (RFC 1321) with a caller-filled buffer: the one-shot digest and the
// incremental routines, shared with the UUID generator.
#pragma once

#include "tavro_udf.h"

#include <cstdint>

// The buffer belongs to whoever called md5_init (or md5 itself): callers copy new
// bytes to buffer + size, never beyond md5_buffer_size, add their number to size
// and call md5_update.
struct md5_context {
    std::uint32_t A, B, C, D;
    unsigned char* buffer;
    std::uint32_t size;   // bytes held in the buffer
    std::uint32_t total;  // bytes already compressed
};

inline constexpr std::uint32_t md5_buffer_size = 1024;

TAVRO_EXPORT unsigned char* md5(const unsigned char* input, std::uint32_t length, unsigned char* digest);
TAVRO_EXPORT void md5_init(md5_context* context);
TAVRO_EXPORT void md5_update(md5_context* context);
TAVRO_EXPORT void md5_final(unsigned char* digest, md5_context* context);
