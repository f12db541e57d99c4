/*
 * Plays the engine's part around a library call: it hands out result blocks, checks and frees
 * them, builds and prints timestamps, and feeds or records blob segments. A result block is
 * entered with its size in a map shared under a mutex when it is allocated, looked up when its
 * guard bytes are compared, and removed just before it is freed. The blob classes place their own
 * address in the record as the handle, and the static callbacks turn that handle back into the
 * object, so the object must stay where it is while its record is in use.
 */
#include "standin.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define TAVRO_STANDIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRO_STANDIN_ASAN 1
#endif
#endif

// Without AddressSanitizer every block carries a guard region after its end, checked
// when the block is freed; with it, blocks have their exact size and the sanitizer
// sees any access past them.
#ifdef TAVRO_STANDIN_ASAN
constexpr std::size_t guard_size = 0;
#else
constexpr std::size_t guard_size = 64;
#endif
constexpr unsigned char guard_byte = 0xA5;

std::mutex blocks_mutex;
// A local static is built on first use, so an allocation made while other globals are still being
// set up finds a ready map. Callers hold blocks_mutex while they use it.
std::unordered_map<const void*, std::size_t>& blocks() {
    static std::unordered_map<const void*, std::size_t> m;
    return m;
}

}  // namespace

extern "C" void* ib_util_malloc(long size) {
    // Counted before the allocation is tried, so a request that fails counts as well.
    ++standin::Allocations::count;
    standin::Allocations::last_size = size;
    std::size_t n = static_cast<std::size_t>(size);
    auto* p = static_cast<unsigned char*>(std::malloc(n + guard_size));
    if (!p) return nullptr;
    std::memset(p + n, guard_byte, guard_size);
    std::lock_guard<std::mutex> lock(blocks_mutex);
    blocks()[p] = n;
    return p;
}

namespace standin {

bool block_intact(const void* p) {
    if (!p) return true;
    std::size_t n;
    {
        // The lock covers the lookup alone. It has to be released before engine_free takes the
        // same mutex, which is not recursive.
        std::lock_guard<std::mutex> lock(blocks_mutex);
        auto it = blocks().find(p);
        if (it == blocks().end()) return true;  // not a result block
        n = it->second;
    }
    const auto* g = static_cast<const unsigned char*>(p) + n;
    for (std::size_t i = 0; i < guard_size; ++i)
        if (g[i] != guard_byte) return false;
    return true;
}

void engine_free(void* p) {
    if (!p) return;
    if (!block_intact(p)) {
        std::fprintf(stderr, "result block %p was written past its end\n", p);
        std::abort();
    }
    {
        std::lock_guard<std::mutex> lock(blocks_mutex);
        // The entry goes before the memory does. In the other order another thread could be given
        // the same address and register it, and this erase would then remove the new entry.
        blocks().erase(p);
    }
    std::free(p);
}

ISC_TIMESTAMP ts(int year, int month, int day, int hour, int minute, int second, unsigned frac) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    ISC_TIMESTAMP r{};
    isc_encode_timestamp(&t, &r);
    // The encoded time has whole seconds and counts in ten-thousandths, so frac adds directly:
    // 14:30:00 is 522000000, and with 1234 it is 522001234.
    r.timestamp_time += frac;
    return r;
}

std::string show(const ISC_TIMESTAMP& v) {
    std::tm t{};
    isc_decode_timestamp(&v, &t);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%04u", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, v.timestamp_time % 10000);
    return buf;
}
std::string show(const ISC_TIMESTAMP* t) { return t ? show(*t) : "NULL"; }

InputBlob::InputBlob(std::vector<std::string> segments, bool null_blob) : segs_(std::move(segments)) {
    rec_.blob_get_segment = &InputBlob::get_segment;
    rec_.blob_handle = null_blob ? nullptr : this;
    rec_.blob_number_segments = static_cast<ISC_LONG>(segs_.size());
    ISC_LONG total = 0, longest = 0;
    for (const std::string& s : segs_) {
        total += static_cast<ISC_LONG>(s.size());
        if (static_cast<ISC_LONG>(s.size()) > longest) longest = static_cast<ISC_LONG>(s.size());
    }
    rec_.blob_max_segment = longest;
    rec_.blob_total_length = total;
}

// Like the engine: a segment longer than the buffer comes in pieces, and the
// return value is 0 once everything has been delivered.
short InputBlob::get_segment(void* h, ISC_UCHAR* buf, ISC_USHORT size, ISC_USHORT* len) {
    InputBlob* b = static_cast<InputBlob*>(h);
    ++b->calls_;
    *len = 0;
    if (b->next_ >= b->segs_.size()) return 0;
    const std::string& s = b->segs_[b->next_];
    std::size_t n = std::min<std::size_t>(size, s.size() - b->offset_);
    std::memcpy(buf, s.data() + b->offset_, n);
    *len = static_cast<ISC_USHORT>(n);
    b->offset_ += n;
    // An empty segment also ends here: it delivers 0 bytes, returns 1 and moves on, so a length of
    // 0 does not mean the end.
    if (b->offset_ >= s.size()) {
        ++b->next_;
        b->offset_ = 0;
    }
    return 1;
}

OutputBlob::OutputBlob(bool null_blob) {
    rec_.blob_put_segment = &OutputBlob::put_segment;
    rec_.blob_handle = null_blob ? nullptr : this;
}

void OutputBlob::put_segment(void* h, const ISC_UCHAR* buf, ISC_USHORT len) {
    // Built from pointer and length, so zero bytes inside a segment are kept.
    static_cast<OutputBlob*>(h)->segs_.emplace_back(reinterpret_cast<const char*>(buf), len);
}

std::string OutputBlob::content() const {
    std::string s;
    for (const std::string& seg : segs_) s += seg;
    return s;
}

}  // namespace standin
