// UTF-16 working texts of the UTF-8 family: conversion from and to UTF-8 through
// ICU, and a unit buffer that grows on the heap up to a limit. Every length,
// position and count of the family is a number of UTF-16 code units.
#pragma once

#include "tavro_udf.h"

#include <unicode/utypes.h>

#include <cstdint>
#include <cstdlib>

namespace tavro::utf8 {

// The family's text results are declared CSTRING(8191) CHARACTER SET UTF8: a
// result keeps at most this many characters (code points), at most 4 bytes each.
inline constexpr int32_t max_result_chars = 8191;
// 8191 characters never take more than two units each, so a result needs at most
// this many units of its working text; longer working texts are cut here early.
inline constexpr int64_t max_result_units = 2 * max_result_chars + 2;

// A heap text of UTF-16 units, NUL-terminated, freed with its owner.
class Units {
public:
    Units() = default;
    explicit Units(int64_t limit) : limit_(limit) {}
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;
    ~Units() { std::free(p_); }

    // Appends at most what the limit leaves room for; false when memory ran out.
    bool put(const UChar* s, int64_t n);
    bool put(UChar c) { return put(&c, 1); }
    // Appends the units of s cyclically, from its first unit, to n units in all.
    bool put_cycle(const UChar* s, int32_t len, int64_t n);
    // Takes over a heap buffer of n units followed by a 0 unit.
    void adopt(UChar* p, int32_t n);
    // Hands the buffer (NUL-terminated, never null unless memory ran out) to the caller.
    UChar* release();

    const UChar* data() const { return p_ ? p_ : &empty_; }
    UChar* data() { return p_ ? p_ : &empty_; }
    int32_t size() const { return n_; }
    bool full() const { return limit_ >= 0 && n_ >= limit_; }
    bool failed() const { return failed_; }

private:
    bool reserve(int64_t n);
    UChar* p_ = nullptr;
    int32_t n_ = 0;
    int32_t cap_ = 0;
    int64_t limit_ = -1;  // -1: no limit
    bool failed_ = false;
    UChar empty_ = 0;
};

// UTF-8 to UTF-16. Each ill-formed sequence (a maximal subpart, as ICU counts it)
// becomes U+FFFD, so any byte string converts and nothing past its NUL is read.
// False only when memory ran out.
bool from_utf8(const char* s, Units& out);

// Units to UTF-8 in a fresh result block: cut after max_result_chars characters
// at a character boundary, each unpaired surrogate written as U+FFFD, so the
// result is always well-formed UTF-8 the engine accepts.
char* result_utf8(const UChar* u, int32_t n);
inline char* result_utf8(const Units& u) { return result_utf8(u.data(), u.size()); }

// Units to UTF-8 in a heap buffer of any length (freed by the caller with free),
// unpaired surrogates as U+FFFD; *len receives the byte count.
char* heap_utf8(const UChar* u, int32_t n, int64_t* len);

// A result of one unit: empty for 0, U+FFFD for a surrogate.
char* unit_result(UChar c);

// Clamps a 64-bit position into 0..n.
constexpr int32_t clamp_to(int64_t v, int32_t n) { return v < 0 ? 0 : v > n ? n : static_cast<int32_t>(v); }

// The search and replace worker on units. limit bounds the result (-1: none);
// *out_len receives its unit count. Null when memory ran out.
UChar* replace_units(const UChar* text, int32_t tn, const UChar* search, int32_t sn, const UChar* repl, int32_t rn,
                     bool all, bool ignore_case, int64_t limit, int32_t* out_len);

}  // namespace tavro::utf8

// The search and replace worker for C callers: the replaced units, exactly as many
// as there are, in a heap buffer with a 0 unit after them (free it with free); an
// empty search gives the empty text. Null only when memory ran out.
TAVRO_EXPORT UChar* intern_u_replacestring(const UChar* text, ISC_LONG text_count, const UChar* search,
                                           ISC_LONG search_count, const UChar* replacement, ISC_LONG replacement_count,
                                           ISC_LONG all, ISC_LONG ignore_case);
