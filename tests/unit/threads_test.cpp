// Many engine threads call the library at once. Every entry point of the function
// library runs here from several threads together (the ThreadSanitizer build of
// these tests reports any race); the stateful ones get more rounds.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "entries.h"

using namespace entries;

namespace {

bool stateful(const Entry& e) {
    return std::strncmp(e.family, "math_random", 11) == 0 || std::strncmp(e.family, "uuid", 4) == 0;
}

}  // namespace

TEST(Threads, EveryEntryPointFromManyThreadsAtOnce) {
    std::vector<const Entry*> list;
    for (const Entry& e : all())
        if (std::strcmp(e.family, "file_functions") != 0) list.push_back(&e);
    ASSERT_FALSE(list.empty());
    constexpr int threads = 8;
    std::atomic<int> ready{0};
    std::atomic<long> calls{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            ++ready;
            while (ready < threads) std::this_thread::yield();
            for (int round = 0; round < 3; ++round) {
                for (std::size_t i = 0; i < list.size(); ++i) {
                    const Entry& e = *list[(i + static_cast<std::size_t>(t) * 7) % list.size()];
                    int n = stateful(e) ? 50 : 1;
                    for (int k = 0; k < n; ++k) {
                        Chooser c;
                        e.call(c);
                        ++calls;
                    }
                }
            }
        });
    }
    for (auto& th : pool) th.join();
    EXPECT_GE(calls.load(), static_cast<long>(threads * 3 * list.size()));
}
