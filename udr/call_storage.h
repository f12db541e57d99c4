// The storage of a UDR call: the argument texts handed to an entry point and the
// result blocks it takes from ib_util_malloc. Nothing is kept per function
// instance: an attachment may hold hundreds of instances, a server thousands of
// attachments. A call's texts take what the call's arguments need, on the stack
// when they are short, else in a buffer of the calling thread that later calls
// reuse; the thread also keeps one spare result block, so a call whose block the
// adapter hands back allocates nothing.
#pragma once

#include <malloc.h>

#include <cstddef>
#include <cstdlib>

namespace tavro::udr {

// The block every legacy entry point takes for a result (tavro::result_block_size).
inline constexpr std::size_t result_block_bytes = 32768;

struct ThreadStorage {
    void* spare_block = nullptr;  // a block of at least result_block_bytes, unused
    char* scratch = nullptr;      // the texts of a call too long for the stack
    std::size_t scratch_size = 0;
    bool scratch_busy = false;  // a call on this thread is using scratch
    ThreadStorage() = default;
    ThreadStorage(const ThreadStorage&) = delete;
    ThreadStorage& operator=(const ThreadStorage&) = delete;
    ~ThreadStorage() {
        std::free(spare_block);
        std::free(scratch);
    }
};

inline ThreadStorage& thread_storage() {
    thread_local ThreadStorage storage;
    return storage;
}

// ib_util_malloc of the UDR form: the thread's spare block when it is large enough.
// Entry points may free a block themselves, or return another malloc block in its
// place, so every block is a plain malloc block and the spare is handed out only
// once: it leaves the thread's hands until given back.
inline void* take_block(long size) {
    if (size < 0) return nullptr;
    ThreadStorage& t = thread_storage();
    if (t.spare_block && static_cast<std::size_t>(size) <= result_block_bytes) {
        void* b = t.spare_block;
        t.spare_block = nullptr;
        return b;
    }
    return std::malloc(size ? static_cast<std::size_t>(size) : 1);
}

// The adapter's end of a result: kept as the spare when there is none and it is
// large enough to serve as one, freed otherwise.
inline void give_back(void* p) {
    if (!p) return;
    ThreadStorage& t = thread_storage();
    if (!t.spare_block && malloc_usable_size(p) >= result_block_bytes) t.spare_block = p;
    else std::free(p);
}

// The text storage of one call: `need` bytes handed out in pieces by take().
class TextArena {
public:
    explicit TextArena(std::size_t need) {
        if (need <= sizeof stack_) {
            base_ = stack_;
            return;
        }
        ThreadStorage& t = thread_storage();
        if (!t.scratch_busy) {
            if (t.scratch_size < need) {
                std::size_t size = 2 * sizeof stack_;
                while (size < need) size *= 2;
                std::free(t.scratch);
                t.scratch = static_cast<char*>(std::malloc(size));
                t.scratch_size = t.scratch ? size : 0;
            }
            if (t.scratch) {
                t.scratch_busy = true;
                thread_ = &t;
                base_ = t.scratch;
                return;
            }
        }
        // A call nested in another on this thread, or no scratch to be had.
        heap_ = static_cast<char*>(std::malloc(need));
        base_ = heap_;
    }
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    ~TextArena() {
        if (thread_) thread_->scratch_busy = false;
        std::free(heap_);
    }

    // False when the memory could not be had: the call must fail.
    bool ok() const { return base_ != nullptr; }
    // The next n bytes; the pieces together never exceed `need`.
    char* take(std::size_t n) {
        char* p = base_ + used_;
        used_ += n;
        return p;
    }

private:
    char stack_[1024];
    char* base_ = nullptr;
    char* heap_ = nullptr;
    ThreadStorage* thread_ = nullptr;
    std::size_t used_ = 0;
};

}  // namespace tavro::udr
