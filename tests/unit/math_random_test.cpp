// Random numbers. Each draw r is 31 bits of the library's random source; a
// scripted source makes the draws known, so the scaling is checked exactly. That
// the functions leave the C library's rand() alone, and that processes draw apart,
// is checked in fresh child processes.
#include "standin.h"
#include "uuid_gen.h"

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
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

// Makes the next draws r[0], r[1], ... (each 0 to 2^31 - 1, repeated from the
// start when spent) while it lives.
class Draws {
public:
    explicit Draws(std::vector<long long> r) {
        script() = std::move(r);
        next() = 0;
        before_ = tavro::set_random_source(&source);
    }
    ~Draws() { tavro::set_random_source(before_); }
    Draws(const Draws&) = delete;
    Draws& operator=(const Draws&) = delete;

private:
    static std::vector<long long>& script() {
        static std::vector<long long> s;
        return s;
    }
    static std::size_t& next() {
        static std::size_t n = 0;
        return n;
    }
    // A draw keeps the top 31 of the 32 bits it takes; the low bit is set so it
    // must be dropped.
    static void source(void* out, std::size_t n) {
        ASSERT_EQ(n, 4u);
        const std::uint32_t w = static_cast<std::uint32_t>(script()[next()++ % script().size()]) << 1 | 1u;
        std::memcpy(out, &w, 4);
    }
    tavro::RandomSource before_;
};

constexpr long long rand_max = 2147483647;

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
    const std::vector<long long> sets[] = {
        {1804289383, 846930886, 1681692777, 1714636915, 1957747793, 424238335, 719885386, 1649760492, 596516649,
         1189641421},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
        {rand_max, rand_max - 1, rand_max, rand_max, rand_max, rand_max, rand_max, rand_max, rand_max, rand_max},
        {1073741824, 357913942, 1431655765, 1022611260, 715827883, 1431655766, 2147483646, 1789569706, 65536, 214748364},
    };
    for (const std::vector<long long>& r : sets) {
        Draws d(r);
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
    {
        const std::vector<long long> r = {1365180540, 1540383426, 304089172, 1303455736};
        Draws d(r);
        // Span 2^32: offset 2 * r_a + (r_b >= 2^30).
        EXPECT_EQ(irand(INT_MIN, INT_MAX), INT_MIN + 2 * r[0] + (r[1] >> 30));
        EXPECT_EQ(grand(INT_MAX), r[2]);  // the next call takes the next draw
    }
    bool parity[2] = {false, false};
    for (int i = 0; i < 200; ++i) parity[irand(INT_MIN, INT_MAX) & 1] = true;
    EXPECT_TRUE(parity[0] && parity[1]);
}

TEST(MathRandom, ExtremeDrawsStayInRange) {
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
        {
            Draws d({rand_max});
            EXPECT_EQ(c.call(), c.at_max) << c.what << " at 2^31 - 1";
        }
        Draws d({0});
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

// In a fresh process: the functions neither seed nor draw from the C library's
// rand(), whose sequence belongs to whoever else seeded it.
[[noreturn]] void leave_rand_alone() {
    std::srand(4242);
    int expected[8];
    for (int& e : expected) e = std::rand();
    std::srand(4242);
    for (int i = 0; i < 3; ++i) {  // the first calls and later ones
        grand(INT_MAX);
        irand(0, INT_MAX);
        irand(INT_MIN, INT_MAX);
        drand(0, INT_MAX);
        frand();
    }
    int failures = 0;
    for (int e : expected) failures += std::rand() != e;
    if (failures) std::fprintf(stderr, "the functions moved rand()'s sequence\n");
    std::exit(failures ? 1 : 0);
}

// The draws of n calls of getrandom(INT_MAX) in a forked child, or empty.
std::vector<long long> child_draws(int n) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        for (int i = 0; i < n; ++i) {
            const long long v = grand(INT_MAX);
            if (write(fds[1], &v, sizeof v) != static_cast<ssize_t>(sizeof v)) _exit(1);
        }
        _exit(0);
    }
    close(fds[1]);
    std::vector<long long> out(static_cast<std::size_t>(n));
    std::size_t got = 0;
    for (ssize_t k; got < out.size() * sizeof(long long) &&
                    (k = read(fds[0], reinterpret_cast<char*>(out.data()) + got, out.size() * sizeof(long long) - got)) > 0;)
        got += static_cast<std::size_t>(k);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != out.size() * sizeof(long long) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return out;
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
// functions make their first calls there.
TEST(MathRandomProcess, LeavesTheCLibrarysRandAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(leave_rand_alone(), testing::ExitedWithCode(0), "");
}

// A forked server process draws apart from its parent, and two children from
// each other: 8 draws of 31 bits alike by chance is beyond any run.
TEST(MathRandomProcess, ForkedProcessesDrawApart) {
    for (int i = 0; i < 4; ++i) grand(INT_MAX);  // the parent's first calls come before the fork
    const std::vector<long long> a = child_draws(8), b = child_draws(8);
    std::vector<long long> own;
    for (int i = 0; i < 8; ++i) own.push_back(grand(INT_MAX));
    ASSERT_EQ(a.size(), 8u);
    ASSERT_EQ(b.size(), 8u);
    EXPECT_NE(a, b);
    EXPECT_NE(a, own);
    EXPECT_NE(b, own);
}

// The draws share no state between threads but the source's atomic pointer.
TEST(MathRandomProcess, CallsFromManyThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(calls_from_many_threads(), testing::ExitedWithCode(0), "");
}
