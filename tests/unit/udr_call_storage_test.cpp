// The UDR form's call storage (udr/call_storage.h): result blocks reused from call
// to call on a thread, whatever an entry point does with its block, and argument
// texts sized to the call.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "../../udr/call_storage.h"

namespace {

using tavro::udr::give_back;
using tavro::udr::result_block_bytes;
using tavro::udr::take_block;
using tavro::udr::TextArena;
using tavro::udr::thread_storage;

// Each test runs on a fresh thread, so it starts with no spare block and no scratch.
template <class F>
void on_new_thread(F f) {
    std::thread(f).join();
}

TEST(UdrCallStorage, AResultBlockGivenBackServesTheNextCall) {
    on_new_thread([] {
        char* a = static_cast<char*>(take_block(result_block_bytes));
        ASSERT_NE(a, nullptr);
        std::memset(a, 'x', result_block_bytes);  // the whole block is writable
        give_back(a);
        EXPECT_EQ(thread_storage().spare_block, a);
        EXPECT_EQ(take_block(result_block_bytes), a);
        EXPECT_EQ(thread_storage().spare_block, nullptr);  // lent out once only
        void* b = take_block(result_block_bytes);          // a second one at once: a fresh block
        EXPECT_NE(b, a);
        give_back(a);
        give_back(b);  // the spare is taken: freed
        EXPECT_EQ(thread_storage().spare_block, a);
    });
}

TEST(UdrCallStorage, WhatAnEntryPointDoesWithItsBlockIsSafe) {
    on_new_thread([] {
        // It frees the block itself and returns another, smaller malloc block.
        void* a = take_block(result_block_bytes);
        std::free(a);
        void* small = std::malloc(16);
        give_back(small);  // too small to serve as a block: freed, not kept
        EXPECT_EQ(thread_storage().spare_block, nullptr);
        // A larger block it returned in place of the block can serve later calls.
        void* big = std::malloc(2 * result_block_bytes);
        give_back(big);
        EXPECT_EQ(take_block(result_block_bytes), big);
        give_back(big);
        // Requests the spare cannot serve are plain allocations.
        void* huge = take_block(static_cast<long>(4 * result_block_bytes));
        ASSERT_NE(huge, nullptr);
        std::memset(huge, 0, 4 * result_block_bytes);
        EXPECT_EQ(thread_storage().spare_block, big);
        give_back(huge);
        EXPECT_EQ(take_block(-1), nullptr);
        give_back(nullptr);
    });
}

TEST(UdrCallStorage, TextsTakeWhatTheCallNeeds) {
    on_new_thread([] {
        struct Case {
            std::size_t need;
            bool on_thread;  // held in the thread's scratch, not on the stack
        };
        for (const Case c : {Case{0, false}, Case{1024, false}, Case{1025, true}, Case{5 * 32766, true}}) {
            TextArena texts(c.need);
            ASSERT_TRUE(texts.ok());
            char* p = texts.take(c.need);
            std::memset(p, 'a', c.need);
            EXPECT_EQ(thread_storage().scratch_busy, c.on_thread) << c.need;
        }
        EXPECT_FALSE(thread_storage().scratch_busy);
        EXPECT_GE(thread_storage().scratch_size, 5u * 32766);
        // A call nested in another on the same thread gets storage of its own.
        TextArena outer(4000);
        char* o = outer.take(4000);
        std::memset(o, 'o', 4000);
        {
            TextArena inner(4000);
            ASSERT_TRUE(inner.ok());
            char* i = inner.take(4000);
            EXPECT_TRUE(i + 4000 <= o || o + 4000 <= i);
            std::memset(i, 'i', 4000);
        }
        EXPECT_EQ(o[0], 'o');
        EXPECT_EQ(o[3999], 'o');
    });
}

}  // namespace
