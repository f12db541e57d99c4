// Random numbers. The generator is the process-wide rand(); after each function's
// first call has seeded it, srand() makes the draws known, so the scaling is
// checked exactly. Seeding itself is checked in a fresh child process.
#include "standin.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <latch>
#include <set>
#include <thread>

using namespace standin;

extern "C" {
ISC_LONG* intrandom(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* getrandom(const ISC_LONG*);
double* doublerandom(const ISC_LONG*, const ISC_LONG*);
double* f_rand();
}

namespace {

ISC_LONG irand(ISC_LONG low, ISC_LONG high) { return *take(intrandom(&low, &high)); }
ISC_LONG grand(ISC_LONG n) { return *take(getrandom(&n)); }
double drand(ISC_LONG low, ISC_LONG high) { return *take(doublerandom(&low, &high)); }
double frand() { return *take(f_rand()); }

// Spends every function's first call, which seeds the generator, so that a
// following srand() fixes what the next calls draw.
void spend_first_calls() {
    irand(1, 2);
    grand(1);
    drand(1, 2);
    frand();
}

// Seeds in which the draw at the given position (counted from 1) is 0 or RAND_MAX.
struct Known {
    unsigned seed;
    int position;
    long draw;
};
constexpr Known draw_max{515371, 441, RAND_MAX};
constexpr Known draw_zero{546552, 836, 0};

// Positions the generator so that the next draw is k.draw.
void before(const Known& k) {
    std::srand(k.seed);
    for (int i = 1; i < k.position; ++i) std::rand();
}

constexpr long long two31 = 1LL << 31;

}  // namespace

TEST(MathRandom, NullArgumentGivesNull) {
    const ISC_LONG a = 1, b = 6;
    expect_null_in_each_position(intrandom, &a, &b);
    expect_null_in_each_position(getrandom, &a);
    expect_null_in_each_position(doublerandom, &a, &b);
    auto r = take(f_rand());
    EXPECT_NE(r, nullptr);
}

// Each call takes one draw r and scales it by span * r * 2^-31.
TEST(MathRandom, OneDrawScaledByTheSpan) {
    spend_first_calls();
    for (unsigned seed : {1u, 7u, 2009u, 4000000000u}) {
        std::srand(seed);
        long long r[10];
        for (long long& x : r) x = std::rand();
        std::srand(seed);
        EXPECT_EQ(grand(INT_MAX), r[0]);
        EXPECT_EQ(irand(0, INT_MAX), r[1]);
        EXPECT_EQ(irand(1, 6), 1 + 6 * r[2] / two31);
        EXPECT_EQ(irand(-10, 10), -10 + 21 * r[3] / two31);
        // Reversed: span 1 - 5 + 1 = -3, truncated toward zero.
        EXPECT_EQ(irand(5, 1), 5 - 3 * r[4] / two31);
        EXPECT_EQ(grand(-5), -(4 * r[5] / two31));
        EXPECT_EQ(drand(0, INT_MAX), static_cast<double>(r[6]));
        EXPECT_EQ(drand(1, 6), 1 + std::ldexp(6.0 * static_cast<double>(r[7]), -31));
        EXPECT_EQ(frand(), static_cast<double>(r[8]) / 2147483647.0);
        EXPECT_EQ(grand(9), 10 * r[9] / two31);
    }
}

// A span of more than 2^31 values (high - low + 1 beyond INTEGER) takes a second
// draw, so odd and even offsets are both reachable.
TEST(MathRandom, WideSpansTakeASecondDraw) {
    spend_first_calls();
    std::srand(99);
    long long r[4];
    for (long long& x : r) x = std::rand();
    std::srand(99);
    // Span 2^32: offset 2 * r_a + (r_b >= 2^30).
    EXPECT_EQ(irand(INT_MIN, INT_MAX), INT_MIN + 2 * r[0] + (r[1] >> 30));
    EXPECT_EQ(grand(INT_MAX), r[2]);  // the next call takes the next draw
    bool parity[2] = {false, false};
    for (int i = 0; i < 200; ++i) parity[irand(INT_MIN, INT_MAX) & 1] = true;
    EXPECT_TRUE(parity[0] && parity[1]);
}

TEST(MathRandom, ExtremeDrawsStayInRange) {
    spend_first_calls();
    for (const Known& k : {draw_max, draw_zero}) {
        before(k);
        ASSERT_EQ(std::rand(), k.draw) << "glibc's generator changed; find new seeds";
    }
    struct Case {
        const char* what;
        double (*call)();
        double at_max, at_zero;
    };
    const double big = 1 << 30;
    const Case cases[] = {
        {"f_rand", [] { return frand(); }, 1.0, 0.0},
        {"intrandom(1, 6)", [] { return double(irand(1, 6)); }, 6, 1},
        {"intrandom(5, 1)", [] { return double(irand(5, 1)); }, 3, 5},
        {"intrandom(INT_MAX, INT_MAX)", [] { return double(irand(INT_MAX, INT_MAX)); }, INT_MAX, INT_MAX},
        {"getrandom(INT_MAX)", [] { return double(grand(INT_MAX)); }, INT_MAX, 0},
        {"getrandom(INT_MIN)", [] { return double(grand(INT_MIN)); }, INT_MIN + 2.0, 0},
        {"doublerandom(1, 6)", [] { return drand(1, 6); }, 7 - std::ldexp(6.0, -31), 1},
        // Near 2^30 the doubles are 2^-22 apart: the open end must not be reached.
        {"doublerandom(2^30, 2^30)", [] { return drand(1 << 30, 1 << 30); }, std::nextafter(big + 1, 0.0), big},
        {"doublerandom(2^30, 2^30 - 2)", [] { return drand(1 << 30, (1 << 30) - 2); },
         std::nextafter(big - 1, big), big},
    };
    for (const Case& c : cases) {
        before(draw_max);
        EXPECT_EQ(c.call(), c.at_max) << c.what << " at RAND_MAX";
        before(draw_zero);
        EXPECT_EQ(c.call(), c.at_zero) << c.what << " at 0";
    }
}

// Ranges, degenerate and reversed ones included, over many calls: every result lies
// in [min, max] and, where the range is small, every value in it appears.
TEST(MathRandom, RangesOverManyCalls) {
    struct Case {
        const char* what;
        ISC_LONG (*call)(ISC_LONG, ISC_LONG);
        ISC_LONG a, b;
        long long min, max;
    };
    auto ir = [](ISC_LONG a, ISC_LONG b) { return irand(a, b); };
    auto gr = [](ISC_LONG a, ISC_LONG) { return grand(a); };
    auto dr = [](ISC_LONG a, ISC_LONG b) { return static_cast<ISC_LONG>(std::floor(drand(a, b))); };
    const Case cases[] = {
        {"intrandom(5, 5)", ir, 5, 5, 5, 5},
        {"intrandom(1, 6)", ir, 1, 6, 1, 6},
        {"intrandom(-3, 3)", ir, -3, 3, -3, 3},
        {"intrandom(5, 1)", ir, 5, 1, 3, 5},
        {"intrandom(5, 4)", ir, 5, 4, 5, 5},
        {"intrandom(5, 3)", ir, 5, 3, 5, 5},
        {"intrandom(INT_MAX - 1, INT_MAX)", ir, INT_MAX - 1, INT_MAX, INT_MAX - 1, INT_MAX},
        {"intrandom(INT_MIN, INT_MIN + 1)", ir, INT_MIN, INT_MIN + 1, INT_MIN, INT_MIN + 1LL},
        {"intrandom(INT_MIN, INT_MAX)", ir, INT_MIN, INT_MAX, INT_MIN, INT_MAX},
        {"intrandom(INT_MAX, INT_MIN)", ir, INT_MAX, INT_MIN, INT_MIN + 2LL, INT_MAX},
        {"getrandom(0)", gr, 0, 0, 0, 0},
        {"getrandom(-1)", gr, -1, 0, 0, 0},
        {"getrandom(9)", gr, 9, 0, 0, 9},
        {"getrandom(-5)", gr, -5, 0, -3, 0},
        {"getrandom(INT_MAX)", gr, INT_MAX, 0, 0, INT_MAX},
        {"getrandom(INT_MIN)", gr, INT_MIN, 0, INT_MIN + 2LL, 0},
        {"doublerandom(1, 6), whole part", dr, 1, 6, 1, 6},
        {"doublerandom(5, 5), whole part", dr, 5, 5, 5, 5},
        {"doublerandom(INT_MIN, INT_MAX), whole part", dr, INT_MIN, INT_MAX, INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        std::set<long long> seen;
        for (int i = 0; i < 20000; ++i) {
            long long v = c.call(c.a, c.b);
            ASSERT_GE(v, c.min) << c.what;
            ASSERT_LE(v, c.max) << c.what;
            seen.insert(v);
        }
        if (c.max - c.min < 10) EXPECT_EQ(static_cast<long long>(seen.size()), c.max - c.min + 1) << c.what;
        else EXPECT_GT(seen.size(), 19000u) << c.what;
    }
    for (int i = 0; i < 20000; ++i) {
        double d = drand(5, 1);
        ASSERT_TRUE(d > 2 && d <= 5) << d;
        d = drand(1, 6);
        ASSERT_TRUE(d >= 1 && d < 7) << d;
        d = frand();
        ASSERT_TRUE(d >= 0 && d <= 1) << d;
    }
}

// Over 100,000 calls each of 1 to 6 comes up between 15% and 18% of the time
// (1/6 is 16.7%; the bounds are more than 10 standard deviations away).
TEST(MathRandom, OneToSixIsUniform) {
    struct Case {
        const char* what;
        ISC_LONG (*call)();
    };
    const Case cases[] = {
        {"intrandom(1, 6)", [] { return irand(1, 6); }},
        {"getrandom(5) + 1", [] { return grand(5) + 1; }},
        {"doublerandom(1, 6), whole part", [] { return static_cast<ISC_LONG>(drand(1, 6)); }},
    };
    for (const Case& c : cases) {
        long counts[8] = {};
        for (int i = 0; i < 100000; ++i) {
            ISC_LONG v = c.call();
            ASSERT_TRUE(v >= 1 && v <= 6) << c.what << " gave " << v;
            ++counts[v];
        }
        for (int v = 1; v <= 6; ++v) {
            EXPECT_GE(counts[v], 15000) << c.what << ": " << v;
            EXPECT_LE(counts[v], 18000) << c.what << ": " << v;
        }
    }
}

namespace {

// In a fresh process: each function's first call seeds the generator with the time
// of day plus the process id, whatever seeded it before; later calls do not.
[[noreturn]] void first_calls_seed_from_time_and_pid() {
    const unsigned pid = static_cast<unsigned>(getpid());
    struct Fn {
        const char* name;
        long long (*draw)();  // the call, mapped back to its draw
    };
    const Fn fns[] = {
        {"getrandom", [] { return static_cast<long long>(grand(INT_MAX)); }},
        {"intrandom", [] { return static_cast<long long>(irand(0, INT_MAX)); }},
        {"doublerandom", [] { return static_cast<long long>(drand(0, INT_MAX)); }},
        {"f_rand", [] { return std::llround(frand() * 2147483647.0); }},
    };
    int failures = 0;
    for (const Fn& f : fns) {
        std::srand(1);  // an earlier seeding by someone else
        const std::time_t t0 = std::time(nullptr);
        const long long v = f.draw();
        const std::time_t t1 = std::time(nullptr);
        bool from_clock = false;
        for (std::time_t t = t0; t <= t1 && !from_clock; ++t) {
            std::srand(static_cast<unsigned>(t) + pid);
            from_clock = std::rand() == v;
        }
        if (!from_clock) {
            std::fprintf(stderr, "%s: first call did not seed from time + pid\n", f.name);
            ++failures;
        }
        std::srand(4242);
        const long long expected = std::rand();
        std::srand(4242);
        if (f.draw() != expected) {
            std::fprintf(stderr, "%s: second call seeded again\n", f.name);
            ++failures;
        }
    }
    std::exit(failures ? 1 : 0);
}

// In a fresh process, so the threads race for every first call too.
[[noreturn]] void calls_from_many_threads() {
    constexpr int threads = 8, rounds = 20000;
    std::latch start(threads);
    std::atomic<long> bad = 0, sixes[7] = {};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = 0; i < rounds; ++i) {
                ISC_LONG v = irand(1, 6);
                if (v < 1 || v > 6) {
                    ++bad;
                    continue;
                }
                ++sixes[v];
                ISC_LONG g = grand(9);
                double d = drand(-3, 3), f = frand();
                if (g < 0 || g > 9 || !(d >= -3 && d < 4) || !(f >= 0 && f <= 1)) ++bad;
            }
        });
    for (std::thread& t : pool) t.join();
    for (int v = 1; v <= 6; ++v) {
        double share = double(sixes[v]) / (threads * rounds);
        if (share < 0.15 || share > 0.18) {
            std::fprintf(stderr, "%d came up %.4f of the time\n", v, share);
            ++bad;
        }
    }
    if (bad) std::fprintf(stderr, "%ld bad results\n", bad.load());
    std::exit(bad ? 1 : 0);
}

}  // namespace

// "threadsafe" runs each death-test statement in a re-executed test binary, so the
// library's seeding markers start unset there.
TEST(MathRandomProcess, FirstCallsSeedFromTimeAndPid) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(first_calls_seed_from_time_and_pid(), testing::ExitedWithCode(0), "");
}

// The seeding markers are atomic and glibc's rand() and srand() take a lock of their
// own, so concurrent calls share no unsynchronised state.
TEST(MathRandomProcess, CallsFromManyThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(calls_from_many_threads(), testing::ExitedWithCode(0), "");
}
