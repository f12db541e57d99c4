// The engine stand-in: what Firebird does around a call, for unit tests.
#pragma once

#include <ibase.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace standin {

// ib_util_malloc is replaced in the test binary; it counts what the library takes.
// Atomic, because some tests call the library from several threads at once.
struct Allocations {
    static inline std::atomic<long> count = 0;
    static inline std::atomic<long> last_size = 0;
};

// True unless a result block from ib_util_malloc was written past its end.
bool block_intact(const void* p);
// Frees a result block as the engine does after copying the value; a block written
// past its end stops the test binary.
void engine_free(void* p);

struct EngineFree {
    void operator()(void* p) const { engine_free(p); }
};
template <class T>
using Result = std::unique_ptr<T, EngineFree>;
template <class T>
Result<T> take(T* p) {
    return Result<T>(p);
}

// A TIMESTAMP built through the client's codec; frac in ten-thousandths of a second.
ISC_TIMESTAMP ts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, unsigned frac = 0);
// "YYYY-MM-DD HH:MM:SS.ffff", as the engine shows it.
std::string show(const ISC_TIMESTAMP& t);
std::string show(const ISC_TIMESTAMP* t);

// An input blob delivering chosen segments through blob_get_segment.
class InputBlob {
public:
    explicit InputBlob(std::vector<std::string> segments, bool null_blob = false);
    BLOBCALLBACK record() { return &rec_; }
    int calls() const { return calls_; }

private:
    static short get_segment(void* h, ISC_UCHAR* buf, ISC_USHORT size, ISC_USHORT* len);
    std::vector<std::string> segs_;
    std::size_t next_ = 0, offset_ = 0;
    int calls_ = 0;
    blobcallback rec_{};
};

// An output blob recording every blob_put_segment.
class OutputBlob {
public:
    explicit OutputBlob(bool null_blob = false);
    BLOBCALLBACK record() { return &rec_; }
    const std::vector<std::string>& segments() const { return segs_; }
    std::string content() const;

private:
    static void put_segment(void* h, const ISC_UCHAR* buf, ISC_USHORT len);
    std::vector<std::string> segs_;
    blobcallback rec_{};
};

template <class... A, std::size_t... I>
std::tuple<A...> null_at(const std::tuple<A...>& t, std::size_t pos, std::index_sequence<I...>) {
    return std::tuple<A...>{(I == pos ? A{} : std::get<I>(t))...};
}

// Calls fn once for each argument position with that pointer null and every
// other argument valid; each call must give NULL without taking a result block.
template <class R, class... A>
void expect_null_in_each_position(R (*fn)(A...), A... args) {
    const std::tuple<A...> valid(args...);
    for (std::size_t pos = 0; pos < sizeof...(A); ++pos) {
        long before = Allocations::count;
        R r = std::apply(fn, null_at(valid, pos, std::index_sequence_for<A...>{}));
        EXPECT_EQ(r, nullptr) << "argument " << pos + 1 << " NULL";
        EXPECT_EQ(Allocations::count, before) << "argument " << pos + 1 << " NULL took a result block";
        if (r) engine_free(r);
    }
}

}  // namespace standin
