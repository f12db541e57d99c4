// The UUID generator: record bits, the clock, the clock sequence and the state
// file, and uniqueness across threads and processes.
#include "standin.h"
#include "uuid_gen.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace standin;
namespace fs = std::filesystem;

extern "C" {
char* uuid1mac();
char* uuid1rand();
char* uuid4();
}

namespace {

std::uint64_t timestamp_of(const tavro_uuid& u) {
    return static_cast<std::uint64_t>(u.time_hi_and_version & 0x0FFF) << 48 |
           static_cast<std::uint64_t>(u.time_mid) << 32 | u.time_low;
}
unsigned clock_seq_of(const tavro_uuid& u) { return (u.clock_seq_hi_and_reserved & 0x3Fu) << 8 | u.clock_seq_low; }

// A fresh directory as TMP (TEMP unset) for the state file.
struct StateDir {
    fs::path dir;
    StateDir() {
        char tmpl[] = "/tmp/uuidgen.XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("TMP", dir.c_str(), 1);
        unsetenv("TEMP");
    }
    ~StateDir() { fs::remove_all(dir); }
    fs::path file() const { return dir / "uuid.state"; }
};

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Saved {
    std::uint64_t timestamp;
    std::array<unsigned char, 6> node;
    unsigned clock_seq;
};

Saved saved_state(const fs::path& p) {
    const std::string b = read_bytes(p);
    EXPECT_EQ(b.size(), 16u);
    Saved s{};
    if (b.size() != 16) return s;
    for (int i = 0; i < 8; ++i) s.timestamp |= static_cast<std::uint64_t>(static_cast<unsigned char>(b[i])) << (8 * i);
    std::memcpy(s.node.data(), b.data() + 8, 6);
    s.clock_seq = static_cast<unsigned char>(b[14]) | static_cast<unsigned char>(b[15]) << 8;
    return s;
}

void plant_state(const fs::path& p, std::uint64_t ts, const unsigned char* node, unsigned cs) {
    unsigned char b[16];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(ts >> (8 * i));
    std::memcpy(b + 8, node, 6);
    b[14] = static_cast<unsigned char>(cs);
    b[15] = static_cast<unsigned char>(cs >> 8);
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<char*>(b), 16);
}

tavro_uuid v1(int flag) {
    tavro_uuid u;
    EXPECT_EQ(uuid_create_v1(&u, flag), 1);
    return u;
}

// UUIDs made by a fresh server process: a forked child, which takes a clock
// sequence of its own at its first version-1 UUID.
std::vector<tavro_uuid> in_child(void (*make)(std::vector<tavro_uuid>&)) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::vector<tavro_uuid> out;
        make(out);
        const char* p = reinterpret_cast<const char*>(out.data());
        std::size_t left = out.size() * sizeof(tavro_uuid);
        while (left) {
            const ssize_t n = write(fds[1], p, left);
            if (n <= 0) _exit(1);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<tavro_uuid> out(got.size() / sizeof(tavro_uuid));
    std::memcpy(out.data(), got.data(), out.size() * sizeof(tavro_uuid));
    return out;
}

void expect_v1_bits(const tavro_uuid& u) {
    EXPECT_EQ(u.time_hi_and_version >> 12, 1);
    EXPECT_EQ(u.clock_seq_hi_and_reserved >> 6, 2);
}

}  // namespace

TEST(UuidGen, VersionAndVariantBits) {
    StateDir d;
    for (int i = 0; i < 1000; ++i) {
        expect_v1_bits(v1(0));
        expect_v1_bits(v1(1));
        tavro_uuid u;
        EXPECT_EQ(uuid_create_v4(&u), 1);
        EXPECT_EQ(u.time_hi_and_version >> 12, 4);
        EXPECT_EQ(u.clock_seq_hi_and_reserved >> 6, 2);
    }
}

TEST(UuidGen, SystemTimeCountsFrom1582InStepsOfTen) {
    std::uint64_t t;
    const auto before = std::chrono::system_clock::now();
    get_system_time(&t);
    const auto after = std::chrono::system_clock::now();
    EXPECT_EQ(t % 10, 0u);
    auto units = [](auto tp) {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(tp.time_since_epoch()).count()) * 10 +
               uuid_epoch_offset;
    };
    EXPECT_GE(t + 10, units(before));
    EXPECT_LE(t, units(after) + 10);
}

TEST(UuidGen, Nodes) {
    unsigned char a[6], b[6], mac[6];
    get_ieee_node_identifier(a, 1);
    get_ieee_node_identifier(b, 1);
    EXPECT_EQ(std::memcmp(a, b, 6), 0) << "the random node is drawn once per process";
    EXPECT_TRUE(a[0] & 0x80);
    get_ieee_node_identifier(b, 0);
    if (get_mac_address(mac) == 0) {
        EXPECT_EQ(std::memcmp(b, mac, 6), 0) << "the hardware address is taken as it comes";
    } else {
        EXPECT_EQ(std::memcmp(b, a, 6), 0) << "without eth0 both flavours share the random node";
    }
    StateDir d;
    EXPECT_EQ(std::memcmp(v1(1).node, a, 6), 0);
    EXPECT_EQ(std::memcmp(v1(0).node, b, 6), 0);
    // The random information changes with the time of day.
    unsigned char s1[16], s2[16];
    EXPECT_EQ(get_random_info(s1), s1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    get_random_info(s2);
    EXPECT_NE(std::memcmp(s1, s2, 16), 0);
}

TEST(UuidGen, StateFileHoldsTheFirstUuidOfAProcess) {
    StateDir d;
    const auto made = in_child([](std::vector<tavro_uuid>& out) {
        for (int i = 0; i < 3; ++i) {
            tavro_uuid u;
            uuid_create_v1(&u, 0);
            out.push_back(u);
        }
    });
    ASSERT_EQ(made.size(), 3u);
    struct stat sb;
    ASSERT_EQ(lstat(d.file().c_str(), &sb), 0);
    EXPECT_TRUE(S_ISREG(sb.st_mode));
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    EXPECT_EQ(sb.st_size, 16);
    // The first UUID's timestamp, node and clock sequence; the later ones within
    // 10 seconds leave the file alone.
    const Saved s = saved_state(d.file());
    EXPECT_EQ(s.timestamp, timestamp_of(made[0]));
    EXPECT_EQ(std::memcmp(s.node.data(), made[0].node, 6), 0);
    EXPECT_EQ(s.clock_seq & 0x3FFF, clock_seq_of(made[0]));
    // One node keeps its clock sequence.
    EXPECT_EQ(clock_seq_of(made[1]), clock_seq_of(made[0]));
    EXPECT_EQ(clock_seq_of(made[2]), clock_seq_of(made[0]));
    EXPECT_GT(timestamp_of(made[1]), timestamp_of(made[0]));
    EXPECT_GT(timestamp_of(made[2]), timestamp_of(made[1]));
}

TEST(UuidGen, SwitchingNodesChangesTheClockSequence) {
    StateDir d;
    const auto made = in_child([](std::vector<tavro_uuid>& out) {
        for (int i = 0; i < 6; ++i) {
            tavro_uuid u;
            uuid_create_v1(&u, i % 2);
            out.push_back(u);
        }
    });
    ASSERT_EQ(made.size(), 6u);
    for (int i = 1; i < 6; ++i) {
        EXPECT_GT(timestamp_of(made[i]), timestamp_of(made[i - 1])) << i;
        EXPECT_TRUE(made[i].node[0] & 0x80 || i % 2 == 0) << i;
        EXPECT_EQ(std::memcmp(made[i].node, made[i % 2].node, 6), 0) << "each flavour keeps its node";
    }
    if (std::memcmp(made[0].node, made[1].node, 6) != 0) {
        // Every switch of the node changes the clock sequence; each node keeps its own.
        for (int i = 1; i < 6; ++i) {
            EXPECT_NE(clock_seq_of(made[i]), clock_seq_of(made[i - 1])) << i;
            EXPECT_EQ(clock_seq_of(made[i]), clock_seq_of(made[i % 2])) << i;
        }
        // The random node took its sequence through the file after the hardware address did.
        const Saved s = saved_state(d.file());
        EXPECT_EQ(s.timestamp, timestamp_of(made[1]));
        EXPECT_EQ(std::memcmp(s.node.data(), made[1].node, 6), 0);
        EXPECT_EQ(s.clock_seq & 0x3FFF, clock_seq_of(made[1]));
        EXPECT_EQ(clock_seq_of(made[1]), (clock_seq_of(made[0]) + 1) & 0x3FFF);
    } else {
        // Without a hardware address both flavours are the one random node.
        for (int i = 1; i < 6; ++i) EXPECT_EQ(clock_seq_of(made[i]), clock_seq_of(made[0])) << i;
    }
}

TEST(UuidGen, EachProcessTakesTheNextClockSequence) {
    StateDir d;
    unsigned char node[6];
    get_ieee_node_identifier(node, 0);
    std::uint64_t now;
    get_system_time(&now);
    auto one = [](std::vector<tavro_uuid>& out) {
        tavro_uuid u;
        uuid_create_v1(&u, 0);
        out.push_back(u);
    };
    // All 16 bits are kept in the file; 14 reach the UUID.
    plant_state(d.file(), now - 10000000, node, 0xABCD);
    auto u = in_child(one);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(clock_seq_of(u[0]), 0xABCEu & 0x3FFF);
    EXPECT_EQ(saved_state(d.file()).clock_seq, 0xABCEu);
    EXPECT_EQ(saved_state(d.file()).timestamp, timestamp_of(u[0]));
    u = in_child(one);
    EXPECT_EQ(clock_seq_of(u[0]), 0xABCFu & 0x3FFF);
    // A saved time ahead of the clock (set back since) and another node change nothing.
    unsigned char other[6] = {1, 2, 3, 4, 5, 6};
    plant_state(d.file(), now + 36000000000ULL, other, 0xFFFF);
    u = in_child(one);
    EXPECT_EQ(clock_seq_of(u[0]), 0u);
    EXPECT_EQ(saved_state(d.file()).clock_seq, 0u);
    EXPECT_LT(timestamp_of(u[0]), now + 36000000000ULL);
}

TEST(UuidGen, StateFileDirectory) {
    StateDir tmp_dir, temp_dir;
    auto one = [](std::vector<tavro_uuid>& out) {
        tavro_uuid u;
        uuid_create_v1(&u, 0);
        out.push_back(u);
    };
    setenv("TMP", tmp_dir.dir.c_str(), 1);
    setenv("TEMP", temp_dir.dir.c_str(), 1);
    in_child(one);
    EXPECT_TRUE(fs::exists(tmp_dir.file()));
    EXPECT_FALSE(fs::exists(temp_dir.file()));
    unsetenv("TMP");
    auto u = in_child(one);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(saved_state(temp_dir.file()).timestamp, timestamp_of(u[0]));
    // A trailing slash gives a doubled one, which names the same file.
    const std::string slash = temp_dir.dir.string() + "/";
    setenv("TMP", slash.c_str(), 1);
    u = in_child(one);
    EXPECT_EQ(saved_state(temp_dir.file()).timestamp, timestamp_of(u[0]));
    unsetenv("TMP");
    unsetenv("TEMP");
    u = in_child(one);
    // Other processes of this user may share /tmp/uuid.state; one of another user
    // is left alone, so there is nothing to check then.
    struct stat sb;
    ASSERT_EQ(lstat("/tmp/uuid.state", &sb), 0) << "/tmp/uuid.state was not made";
    if (sb.st_uid == geteuid()) {
        EXPECT_TRUE(S_ISREG(sb.st_mode));
        EXPECT_EQ(sb.st_size, 16);
        EXPECT_GE(saved_state("/tmp/uuid.state").timestamp, timestamp_of(u[0]));
    }
}

TEST(UuidGen, UnsafeStateFilesAreLeftAlone) {
    StateDir d;
    const fs::path target = d.dir / "victim";
    std::ofstream(target) << "precious";
    // A symbolic link to a file of the server's user.
    fs::create_symlink(target, d.file());
    EXPECT_EQ(in_child([](std::vector<tavro_uuid>& out) { out.push_back(v1(0)); }).size(), 1u);
    EXPECT_EQ(read_bytes(target), "precious");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(d.file())));
    fs::remove(d.file());
    // A dangling link creates nothing.
    const fs::path nowhere = d.dir / "created";
    fs::create_symlink(nowhere, d.file());
    EXPECT_EQ(in_child([](std::vector<tavro_uuid>& out) { out.push_back(v1(0)); }).size(), 1u);
    EXPECT_FALSE(fs::exists(nowhere));
    fs::remove(d.file());
    // A FIFO neither blocks the call nor is written.
    ASSERT_EQ(mkfifo(d.file().c_str(), 0600), 0);
    EXPECT_EQ(in_child([](std::vector<tavro_uuid>& out) { out.push_back(v1(0)); }).size(), 1u);
    EXPECT_TRUE(fs::is_fifo(d.file()));
    fs::remove(d.file());
    // A directory.
    fs::create_directory(d.file());
    EXPECT_EQ(in_child([](std::vector<tavro_uuid>& out) { out.push_back(v1(0)); }).size(), 1u);
    EXPECT_TRUE(fs::is_directory(d.file()));
    fs::remove(d.file());
    // Regular files of other lengths are no state: neither read nor rewritten.
    for (std::size_t n : {1, 15, 17, 4096}) {
        const std::string content(n, '\x7F');
        std::ofstream(d.file(), std::ios::binary | std::ios::trunc) << content;
        const auto u = in_child([](std::vector<tavro_uuid>& out) { out.push_back(v1(0)); });
        ASSERT_EQ(u.size(), 1u);
        expect_v1_bits(u[0]);
        EXPECT_EQ(read_bytes(d.file()), content) << n << " bytes";
        fs::remove(d.file());
    }
    // Another user's state file (one planted in a shared directory) is not taken.
    if (geteuid() == 0) {
        unsigned char node[6] = {9, 9, 9, 9, 9, 9};
        plant_state(d.file(), 0, node, 0x2222);
        const std::string before = read_bytes(d.file());
        ASSERT_EQ(chown(d.file().c_str(), 65534, 65534), 0);
        const auto u = in_child([](std::vector<tavro_uuid>& out) { out.push_back(v1(0)); });
        ASSERT_EQ(u.size(), 1u);
        EXPECT_EQ(read_bytes(d.file()), before);
        fs::remove(d.file());
    }
    // An existing state file of this user's that others could read is narrowed.
    plant_state(d.file(), 0, std::array<unsigned char, 6>{}.data(), 0);
    fs::permissions(d.file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                                  fs::perms::others_write);
    in_child([](std::vector<tavro_uuid>& out) { out.push_back(v1(0)); });
    struct stat sb;
    ASSERT_EQ(stat(d.file().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
}

TEST(UuidGen, AtMostTenUuidsPerClockReading) {
    StateDir d;
    constexpr int n = 200000;
    std::vector<tavro_uuid> got(n);
    std::vector<std::uint64_t> after(n);
    std::uint64_t start;
    get_system_time(&start);
    for (int i = 0; i < n; ++i) {
        uuid_create_v1(&got[i], 0);
        get_system_time(&after[i]);
    }
    std::uint64_t prev = 0;
    int same_reading = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint64_t t = timestamp_of(got[i]);
        ASSERT_GE(t, start) << i;
        // Never ahead of the clock: the timestamp lies within its own reading.
        ASSERT_LE(t, after[i] + 9) << i;
        ASSERT_GT(t, prev) << i;
        if (i > 0 && t / 10 == prev / 10) {
            ++same_reading;
            ASSERT_EQ(t, prev + 1) << i;
            ASSERT_EQ(clock_seq_of(got[i]), clock_seq_of(got[i - 1])) << i;
        }
        prev = t;
    }
#if !defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer a UUID takes longer than a clock tick, so no two share one.
    EXPECT_GT(same_reading, 0) << "no two UUIDs shared a reading";
#endif
}

TEST(UuidGen, NoDuplicatesFromSixteenThreads) {
    StateDir d;
    // The plain builds make the full count, where a repeat would show; under the
    // sanitizers, which watch every access of the same concurrent paths, a tenth
    // is enough and keeps the run within minutes on two cores.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr int threads = 16, each = 10000;
#else
    constexpr int threads = 16, each = 100000;
#endif
    using Text = std::array<char, 36>;
    std::vector<std::vector<Text>> made(threads);
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&made, t] {
                auto& out = made[t];
                out.reserve(3 * each);
                for (int i = 0; i < each; ++i)
                    for (auto f : {uuid1mac, uuid1rand, uuid4}) {
                        char* r = f();
                        Text x;
                        std::memcpy(x.data(), r, 36);
                        std::free(r);
                        out.push_back(x);
                    }
            });
        for (auto& th : pool) th.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<Text> all;
    for (auto& v : made) all.insert(all.end(), v.begin(), v.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(3 * threads * each));
    std::sort(all.begin(), all.end());
    const auto dup = std::adjacent_find(all.begin(), all.end());
    EXPECT_EQ(dup, all.end()) << "duplicate " << std::string(dup == all.end() ? all.front().data() : dup->data(), 36);
    std::printf("%d UUIDs from %d threads in %.2f s\n", 3 * threads * each, threads, seconds);
}

TEST(UuidGen, NoDuplicatesFromSeveralProcesses) {
    // Forked processes start from one process's state: the same node, clock
    // sequence and random generator, the worst case for server processes that
    // share the state file.
    StateDir d;
    v1(0);
    constexpr int procs = 4, each = 50000;
    std::vector<pid_t> kids;
    for (int p = 0; p < procs; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<tavro_uuid> out(each);
            for (auto& u : out) uuid_create_v1(&u, 0);
            std::ofstream(d.dir / ("out." + std::to_string(p)), std::ios::binary)
                .write(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof out[0]));
            _exit(0);
        }
        kids.push_back(pid);
    }
    for (pid_t k : kids) {
        int status = 0;
        waitpid(k, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> all;
    for (int p = 0; p < procs; ++p) {
        const std::string b = read_bytes(d.dir / ("out." + std::to_string(p)));
        ASSERT_EQ(b.size(), each * sizeof(tavro_uuid));
        for (std::size_t i = 0; i < b.size(); i += 16) all.push_back(b.substr(i, 16));
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "two processes made the same UUID";
}

TEST(UuidGen, ForkWhileAnotherThreadGenerates) {
    // A child forked while a thread of the parent holds the generator must
    // still make its own UUIDs.
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's runtime itself may deadlock in a child forked from a
    // process with running threads; the plain and ASan builds run this test.
    GTEST_SKIP() << "fork with running threads is not supported under ThreadSanitizer";
#endif
    StateDir d;
    std::atomic<bool> stop{false};
    std::thread busy([&stop] {
        tavro_uuid u;
        while (!stop) uuid_create_v1(&u, 0);
    });
    int hung = 0, failed = 0;
    for (int i = 0; i < 20; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            tavro_uuid u;
            uuid_create_v1(&u, 0);
            _exit(u.time_hi_and_version >> 12 == 1 ? 0 : 1);
        }
        int status = 0;
        pid_t done = 0;
        for (int wait = 0; wait < 500 && done == 0; ++wait) {
            done = waitpid(pid, &status, WNOHANG);
            if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (done == 0) {
            ++hung;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failed;
        }
    }
    stop = true;
    busy.join();
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(failed, 0);
}

namespace {

extern "C" {
ISC_LONG* intrandom(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* getrandom(const ISC_LONG*);
double* doublerandom(const ISC_LONG*, const ISC_LONG*);
double* f_rand();
}

std::string v4_text() {
    char* r = uuid4();
    std::string s(r, 36);
    std::free(r);
    return s;
}

// In a fresh process: version-4 UUIDs with every random function's first call in
// between, and with rand() reseeded by someone else, never repeat.
[[noreturn]] void v4_survives_reseeding() {
    const ISC_LONG one = 1, million = 1000000;
    std::vector<std::string> made;
    auto batch = [&made] {
        for (int i = 0; i < 4; ++i) made.push_back(v4_text());
    };
    batch();
    std::free(intrandom(&one, &million));
    batch();
    std::free(getrandom(&million));
    batch();
    std::free(doublerandom(&one, &million));
    batch();
    std::free(f_rand());
    batch();
    for (int i = 0; i < 2; ++i) {
        std::srand(1);
        batch();
    }
    std::sort(made.begin(), made.end());
    const bool repeated = std::adjacent_find(made.begin(), made.end()) != made.end();
    if (repeated) std::fprintf(stderr, "a version-4 UUID came twice\n");
    std::exit(repeated ? 1 : 0);
}

}  // namespace

TEST(UuidGen, Version4SurvivesReseeding) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(v4_survives_reseeding(), testing::ExitedWithCode(0), "");
}

// Forked server processes make version-4 UUIDs, and version-1 first clock
// sequences, apart from their parent and from each other.
TEST(UuidGen, ForkedProcessesMakeTheirOwnRandomParts) {
    StateDir d;
    fs::remove(d.file());
    tavro_uuid parent_v4;
    uuid_create_v4(&parent_v4);  // the parent's random state is in use before the fork
    // No state file and none can be made: the first clock sequence is random.
    setenv("TMP", (d.dir / "missing").c_str(), 1);
    auto make = [](std::vector<tavro_uuid>& out) {
        for (int i = 0; i < 8; ++i) {
            tavro_uuid u;
            uuid_create_v4(&u);
            out.push_back(u);
        }
        out.push_back(v1(1));
    };
    const std::vector<tavro_uuid> a = in_child(make), b = in_child(make);
    std::vector<tavro_uuid> mine;
    make(mine);
    const std::vector<tavro_uuid>& own = mine;
    ASSERT_EQ(a.size(), 9u);
    ASSERT_EQ(b.size(), 9u);
    std::vector<std::string> v4s;
    for (const auto* v : {&a, &b, &own})
        for (int i = 0; i < 8; ++i) v4s.emplace_back(reinterpret_cast<const char*>(&(*v)[i]), 16);
    std::sort(v4s.begin(), v4s.end());
    EXPECT_EQ(std::adjacent_find(v4s.begin(), v4s.end()), v4s.end()) << "two processes made the same version-4 UUID";
    // A forked process keeps its parent's random node and draws a clock sequence
    // of its own: three of 14 bits alike by chance is beyond any run.
    EXPECT_TRUE(clock_seq_of(a[8]) != clock_seq_of(b[8]) || clock_seq_of(a[8]) != clock_seq_of(own[8]));
    for (const auto* v : {&a, &b})
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ((*v)[i].time_hi_and_version >> 12, 4);
            EXPECT_EQ((*v)[i].clock_seq_hi_and_reserved >> 6, 2);
        }
}

// A version-4 UUID is the source's 16 bytes with the version and variant bits set.
TEST(UuidGen, Version4IsSixteenRandomBytes) {
    static unsigned char next = 0;
    struct Scripted {
        static void fill(void* out, std::size_t n) {
            auto* p = static_cast<unsigned char*>(out);
            for (std::size_t i = 0; i < n; ++i) p[i] = next++;
        }
    };
    for (unsigned char start : {0x00, 0xF0, 0x5A}) {
        next = start;
        const tavro::RandomSource before = tavro::set_random_source(&Scripted::fill);
        tavro_uuid u;
        uuid_create_v4(&u);
        tavro::set_random_source(before);
        unsigned char want[16];
        for (int i = 0; i < 16; ++i) want[i] = static_cast<unsigned char>(start + i);
        tavro_uuid w;
        std::memcpy(&w, want, 16);
        w.time_hi_and_version = static_cast<std::uint16_t>((w.time_hi_and_version & 0x0FFF) | 0x4000);
        w.clock_seq_hi_and_reserved = static_cast<std::uint8_t>((w.clock_seq_hi_and_reserved & 0x3F) | 0x80);
        EXPECT_EQ(std::memcmp(&u, &w, 16), 0) << int(start);
    }
}

// The last resort without the kernel's source never gives the same bytes twice,
// neither in one process nor in a forked one.
TEST(UuidGen, HashedFallbackNeverRepeats) {
    auto make = [](std::vector<tavro_uuid>& out) {
        for (int i = 0; i < 2000; ++i) {
            tavro_uuid u;
            tavro::hashed_random_bytes(&u, sizeof u);
            out.push_back(u);
        }
    };
    std::vector<tavro_uuid> all = in_child(make), mine;
    ASSERT_EQ(all.size(), 2000u);
    make(mine);
    all.insert(all.end(), mine.begin(), mine.end());
    std::vector<std::string> texts;
    for (const tavro_uuid& u : all) texts.emplace_back(reinterpret_cast<const char*>(&u), 16);
    // Odd lengths are filled whole too.
    unsigned char a[37] = {}, b[37] = {};
    tavro::hashed_random_bytes(a, sizeof a);
    tavro::hashed_random_bytes(b, sizeof b);
    EXPECT_NE(std::memcmp(a + 32, b + 32, 5), 0);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end());
}

// A child forked without the fork handlers (_Fork runs none, as a raw clone would
// not) still makes version-4 UUIDs of its own: the kernel wiped the pool of random
// bytes that its parent had filled.
TEST(UuidGen, ChildForkedWithoutHandlersDrawsApart) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "fork is not supported under ThreadSanitizer";
#endif
    tavro_uuid first;
    uuid_create_v4(&first);  // the parent's pool is full now
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = _Fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        tavro_uuid u[8];
        for (tavro_uuid& x : u) uuid_create_v4(&x);
        _exit(write(fds[1], u, sizeof u) == static_cast<ssize_t>(sizeof u) ? 0 : 1);
    }
    close(fds[1]);
    tavro_uuid theirs[8], mine[8];
    std::size_t got = 0;
    for (ssize_t k; got < sizeof theirs && (k = read(fds[0], reinterpret_cast<char*>(theirs) + got, sizeof theirs - got)) > 0;)
        got += static_cast<std::size_t>(k);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(got, sizeof theirs);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (tavro_uuid& x : mine) uuid_create_v4(&x);
    for (const tavro_uuid& t : theirs)
        for (const tavro_uuid& m : mine) EXPECT_NE(std::memcmp(&t, &m, 16), 0) << "the child replayed its parent's bytes";
}

// Requests of any length are filled whole, small ones from the pool, long ones
// straight from the kernel.
TEST(UuidGen, RandomBytesOfAnyLength) {
    for (std::size_t n : {1u, 2u, 16u, 63u, 64u, 65u, 1000u, 5000u}) {
        std::vector<unsigned char> a(n + 8, 0), b(n + 8, 0);
        tavro::random_bytes(a.data(), n);
        tavro::random_bytes(b.data(), n);
        if (n >= 8) {  // shorter ones may meet by chance
            EXPECT_NE(a, b) << n;
        }
        // Nothing is written beyond the request.
        for (std::size_t i = n; i < n + 8; ++i) EXPECT_EQ(a[i] | b[i], 0) << n;
    }
    // Over many draws every byte value comes up, each about equally often.
    std::vector<long> counts(256, 0);
    for (int i = 0; i < 4096; ++i) {
        unsigned char x[16];
        tavro::random_bytes(x, sizeof x);
        for (unsigned char c : x) ++counts[c];
    }
    for (int v = 0; v < 256; ++v) EXPECT_TRUE(counts[v] > 150 && counts[v] < 370) << v << ": " << counts[v];
}
