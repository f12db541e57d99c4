// UUID generation: the clock, the nodes, the clock sequence and the state file
// that carries it from one server process to the next.
//
// Every engine thread and every server process (Classic runs one per connection)
// makes version-1 UUIDs from the same clock and, with the hardware address, the
// same node. Threads of a process serialise on one mutex, so the process's
// timestamps only rise, at most ten to one microsecond reading. Processes differ
// in their clock sequences: each takes the next one from the state file, under a
// POSIX record lock, at its first UUID with each node (and when the clock is set
// back), so no call after that touches the file except the write every 10 seconds.
// The two nodes of a process (hardware address and random node) each keep a clock
// sequence of their own: switching nodes changes the clock sequence, as RFC 4122
// asks for a changed node, without taking a new one from the file at every switch
// (which would soon wrap the 14 bits and meet a sequence another process holds).
//
// Every random value of the library (version-4 UUIDs, the random node, a first
// clock sequence without a state file, the random-number functions) comes from
// the kernel's random source through random_bytes below: nothing is seeded, so
// nothing can be replayed by a reseed, shared by a forked child or rewound by
// another user of the C library's rand().
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#ifndef _TIME_BITS
#define _TIME_BITS 64  // 64-bit time_t on 32-bit targets too
#endif

#include "md5.h"
#include "uuid_gen.h"

#include <fcntl.h>
#include <pthread.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// ---- Random values and nodes -------------------------------------------------

// The last resort when the kernel gives nothing (a kernel without getrandom, or
// a sandbox that forbids it, and no readable /dev/urandom): MD5 of a counter, the
// clocks, the process and thread and the system information. The counter never
// repeats within the process; the clocks and process id set processes apart.
std::atomic<std::uint64_t> hash_counter{0};

}  // namespace

void tavro::hashed_random_bytes(void* p, std::size_t n) {
    unsigned char* out = static_cast<unsigned char*>(p);
    while (n) {
        struct {
            std::uint64_t count;
            timespec real, mono;
            pid_t pid;
            pthread_t thread;
            const void* stack;
            unsigned char info[16];
        } r;
        std::memset(&r, 0, sizeof r);
        r.count = hash_counter.fetch_add(1, std::memory_order_relaxed);
        clock_gettime(CLOCK_REALTIME, &r.real);
        clock_gettime(CLOCK_MONOTONIC, &r.mono);
        r.pid = getpid();
        r.thread = pthread_self();
        r.stack = &r;
        get_random_info(r.info);
        unsigned char d[16];
        md5(reinterpret_cast<const unsigned char*>(&r), static_cast<std::uint32_t>(sizeof r), d);
        const std::size_t k = n < sizeof d ? n : sizeof d;
        std::memcpy(out, d, k);
        out += k;
        n -= k;
    }
}

namespace {

// Set once getrandom(2) has failed for good, so /dev/urandom is read at once.
std::atomic<bool> no_getrandom{false};

// Fills out through read(p, k), which gives what one call got or a negative value,
// until n bytes have come, the source ends or fails (an interruption is retried);
// the count that came.
template <class Read>
std::size_t fill(unsigned char* out, std::size_t n, Read read) {
    std::size_t done = 0;
    while (done < n) {
        const long got = static_cast<long>(read(out + done, n - done));
        if (got > 0) done += static_cast<std::size_t>(got);
        else if (got < 0 && errno == EINTR) continue;
        else break;
    }
    return done;
}

// getrandom(2) through syscall: the library's own SQL function getrandom takes the
// name of the C library's wrapper.
bool kernel_bytes(unsigned char* out, std::size_t n) {
#ifdef SYS_getrandom
    if (!no_getrandom.load(std::memory_order_relaxed)) {
        const std::size_t got =
            fill(out, n, [](unsigned char* p, std::size_t k) { return syscall(SYS_getrandom, p, k, 0); });
        if (got == n) return true;
        no_getrandom.store(true, std::memory_order_relaxed);
        out += got;
        n -= got;
    }
#endif
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    const std::size_t got = fill(out, n, [fd](unsigned char* p, std::size_t k) { return read(fd, p, k); });
    close(fd);
    return got == n;
}

// A system call for every value would cost more than the rest of a UUID, so the
// kernel's bytes come a page at a time into a pool that the kernel wipes in a
// forked child (MADV_WIPEONFORK): a child never hands out what its parent holds,
// however it was forked. Where the kernel cannot promise that, each value is a
// system call of its own. The page's first 8 bytes hold the offset of the next
// byte to hand out, 0 while it is empty (as a wiped page is).
constexpr std::size_t pool_size = 4096, pool_start = 16, pool_largest_take = 64;
std::mutex pool_lock;
unsigned char* pool = nullptr;  // null when there is no pool; never unmapped, as
                                // a thread may still draw while the process ends
std::once_flag pool_made;

void set_fork_handlers();

void make_pool() {
#ifdef MADV_WIPEONFORK
    void* p = mmap(nullptr, pool_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    if (madvise(p, pool_size, MADV_WIPEONFORK) != 0) {
        munmap(p, pool_size);
        return;
    }
    pool = static_cast<unsigned char*>(p);
#endif
}

// n bytes from the pool, each handed out once; false when there is no pool or the
// kernel gives nothing to fill it.
bool pool_bytes(unsigned char* out, std::size_t n) {
    std::call_once(pool_made, [] {
        set_fork_handlers();
        make_pool();
    });
    if (!pool || n > pool_largest_take) return false;
    std::lock_guard<std::mutex> hold(pool_lock);
    std::uint64_t next;
    std::memcpy(&next, pool, sizeof next);
    if (next < pool_start || next + n > pool_size) {
        if (!kernel_bytes(pool + pool_start, pool_size - pool_start)) return false;
        next = pool_start;
    }
    std::memcpy(out, pool + next, n);
    std::memset(pool + next, 0, n);
    next += n;
    std::memcpy(pool, &next, sizeof next);
    return true;
}

void system_random(void* out, std::size_t n) {
    const int saved = errno;
    unsigned char* p = static_cast<unsigned char*>(out);
    if (!pool_bytes(p, n) && !kernel_bytes(p, n)) tavro::hashed_random_bytes(p, n);
    errno = saved;
}

std::atomic<tavro::RandomSource> random_source{nullptr};

std::once_flag rand_node_settled, real_node_settled;
unsigned char rand_node[6];
unsigned char real_node[6];

void settle_rand_node() {
    tavro::random_bytes(rand_node, 6);
    rand_node[0] |= 0x80;  // the mark of a random node
}

void settle_real_node() {
    if (get_mac_address(real_node) != 0) {
        std::call_once(rand_node_settled, [] { settle_rand_node(); });
        std::memcpy(real_node, rand_node, 6);
    }
}

// ---- The state record and its file -------------------------------------------

struct State {
    std::uint64_t timestamp;
    unsigned char node[6];
    std::uint16_t clock_seq;
};

void pack(const State& s, unsigned char* b) {
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(s.timestamp >> (8 * i));
    std::memcpy(b + 8, s.node, 6);
    b[14] = static_cast<unsigned char>(s.clock_seq);
    b[15] = static_cast<unsigned char>(s.clock_seq >> 8);
}

State unpack(const unsigned char* b) {
    State s{};
    for (int i = 0; i < 8; ++i) s.timestamp |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    std::memcpy(s.node, b + 8, 6);
    s.clock_seq = static_cast<std::uint16_t>(b[14] | b[15] << 8);
    return s;
}

// The generator's process-wide state, guarded by generator.
std::mutex generator;
std::uint64_t time_last = 0;  // the last timestamp this process handed out
// The clock sequence (all 16 bits) of each node this process uses; there are at
// most two, and one when there is no hardware address.
struct NodeSeq {
    bool valid;
    unsigned char node[6];
    std::uint16_t clock_seq;
};
NodeSeq node_seqs[2];
bool any_seq = false;  // last_seq holds the last sequence this process took
std::uint16_t last_seq = 0;
std::uint64_t next_save = 0;                        // when the state file is written again
constexpr std::uint64_t save_interval = 100000000;  // 10 seconds
char open_path[PATH_MAX] = "";                      // the state file behind state_fd
int state_fd = -1;
std::once_flag fork_handler_set;

// A forked process is another server process: it takes a clock sequence of its
// own, and its random bytes are none of its parent's. The generator and the pool
// (taken in that order, as uuid_create_v1 does) are held across the fork, so the
// child never inherits them locked by a thread that does not exist there.
void before_fork() {
    generator.lock();
    pool_lock.lock();
}
void after_fork_in_parent() {
    pool_lock.unlock();
    generator.unlock();
}
void forget_sequences() {
    for (NodeSeq& n : node_seqs) n.valid = false;
}
void after_fork_in_child() {
    forget_sequences();
    any_seq = false;
    if (pool) std::memset(pool, 0, pool_size);  // wiped by the kernel already
    pool_lock.unlock();
    generator.unlock();
}

void set_fork_handlers() {
    std::call_once(fork_handler_set, [] { pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child); });
}

// The sequence slot of a node: the one that holds it, else a free one.
NodeSeq& slot_for(const unsigned char* node) {
    for (NodeSeq& n : node_seqs)
        if (n.valid && std::memcmp(n.node, node, 6) == 0) return n;
    for (NodeSeq& n : node_seqs)
        if (!n.valid) return n;
    forget_sequences();  // not reached: a process has two nodes at most
    return node_seqs[0];
}

// "<TMP or TEMP or /tmp>/uuid.state"; false when the name would not fit.
bool state_path(char* out) {
    const char* dir = std::getenv("TMP");
    if (!dir) dir = std::getenv("TEMP");
    if (!dir) dir = "/tmp";
    const std::size_t n = std::strlen(dir);
    if (n + sizeof "/uuid.state" > PATH_MAX) return false;
    std::memcpy(out, dir, n);
    std::memcpy(out + n, "/uuid.state", sizeof "/uuid.state");
    return true;
}

void close_state() {
    if (state_fd >= 0) close(state_fd);
    state_fd = -1;
    open_path[0] = '\0';
}

// Opens the state file without following a symbolic link (a dangling one creates
// nothing) and without blocking on a FIFO; creates it for its owner alone. Only a
// regular file of this user's is taken: anything else is no state file.
int open_state() {
    char path[PATH_MAX];
    if (!state_path(path)) {
        close_state();
        return -1;
    }
    if (state_fd >= 0 && std::strcmp(path, open_path) == 0) return state_fd;
    close_state();
    const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    if (sb.st_mode & 077) fchmod(fd, 0600);
    state_fd = fd;
    std::memcpy(open_path, path, std::strlen(path) + 1);
    return fd;
}

// The record lock that serialises processes. Held for a few microseconds by
// another server process; a holder that never lets go costs one second, after
// which this UUID is made from the process's own state.
bool lock_state(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    for (int tries = 0; tries < 20000; ++tries) {
        if (fcntl(fd, F_SETLK, &fl) == 0) return true;
        if (errno != EINTR && errno != EAGAIN && errno != EACCES) return false;
        if (tries < 100) {
            sched_yield();
        } else {
            const timespec pause{0, 50000};
            nanosleep(&pause, nullptr);
        }
    }
    return false;
}

void unlock_state(int fd) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fcntl(fd, F_SETLK, &fl);
}

// The locked state file, when there is one usable: fd >= 0 while locked; valid
// when it held a state record (exactly 16 bytes); writable when it was empty or
// held a record (a file of any other length is left as it is).
struct LockedFile {
    int fd = -1;
    bool valid = false;
    bool writable = false;
    State state{};
};

LockedFile lock_and_read() {
    LockedFile f;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = open_state();
        if (fd < 0 || !lock_state(fd)) return f;
        struct stat sb;
        if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
            unlock_state(fd);
            return f;
        }
        if (sb.st_nlink == 0) {  // removed since it was opened: take the one at the name now
            close_state();
            continue;
        }
        unsigned char b[17];
        const ssize_t n = pread(fd, b, sizeof b, 0);
        f.fd = fd;
        f.valid = n == 16;
        f.writable = n == 16 || n == 0;
        if (f.valid) f.state = unpack(b);
        return f;
    }
    return f;
}

void write_and_unlock(const LockedFile& f, const State& st) {
    if (f.writable) {
        unsigned char b[16];
        pack(st, b);
        if (pwrite(f.fd, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
            // Nothing to report: the state stays in memory and is written again later.
        }
    }
    unlock_state(f.fd);
}

// A clock sequence that no other process sharing the state file holds: one more
// than the last one handed out through it (random when there is no state file),
// written back at once under the lock.
std::uint16_t allocate_clock_seq(std::uint64_t timestamp, const unsigned char* node) {
    const LockedFile f = lock_and_read();
    std::uint16_t cs;
    if (f.valid) cs = static_cast<std::uint16_t>(f.state.clock_seq + 1);
    else if (any_seq) cs = static_cast<std::uint16_t>(last_seq + 1);  // set back, or the other node
    else tavro::random_bytes(&cs, sizeof cs);
    if (f.fd >= 0) {
        State st{timestamp, {}, cs};
        std::memcpy(st.node, node, 6);
        write_and_unlock(f, st);
    }
    last_seq = cs;
    any_seq = true;
    return cs;
}

// The periodic record of the latest timestamp; the clock sequence in the file
// stays the last one handed out.
void save_state(std::uint64_t timestamp, const unsigned char* node, std::uint16_t clock_seq) {
    const LockedFile f = lock_and_read();
    if (f.fd < 0) return;
    if (f.valid && f.state.timestamp > timestamp) {
        unlock_state(f.fd);
        return;
    }
    State st{timestamp, {}, f.valid ? f.state.clock_seq : clock_seq};
    std::memcpy(st.node, node, 6);
    write_and_unlock(f, st);
}

// The next timestamp after prev. A microsecond reading leaves ten 100-ns units
// free; when they are spent, wait for the clock to move on. A reading more than
// those units below prev means the clock was set back: *set_back is then true
// and the reading itself is used.
std::uint64_t next_timestamp(std::uint64_t prev, bool* set_back) {
    *set_back = false;
    for (;;) {
        std::uint64_t r;
        get_system_time(&r);
        if (r > prev) return r;
        if (prev - r < 9) return prev + 1;
        if (prev - r > 9) {
            *set_back = true;
            return r;
        }
    }
}

}  // namespace

// ---- Exported routines -------------------------------------------------------

TAVRO_EXPORT void get_system_time(std::uint64_t* timestamp) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    *timestamp = static_cast<std::uint64_t>(tv.tv_sec) * 10000000u + static_cast<std::uint64_t>(tv.tv_usec) * 10u +
                 uuid_epoch_offset;
}

TAVRO_EXPORT unsigned char* get_random_info(unsigned char* seed) {
    struct {
        struct sysinfo s;
        std::uint32_t tv_sec;
        std::uint32_t tv_usec;
        char hostname[257];
    } r;
    std::memset(&r, 0, sizeof r);  // every byte hashed is a byte set here
    sysinfo(&r.s);
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    r.tv_sec = static_cast<std::uint32_t>(tv.tv_sec);
    r.tv_usec = static_cast<std::uint32_t>(tv.tv_usec);
    gethostname(r.hostname, 256);
    return md5(reinterpret_cast<const unsigned char*>(&r), static_cast<std::uint32_t>(sizeof r), seed);
}

TAVRO_EXPORT int get_mac_address(unsigned char* node) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    struct ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    std::memcpy(ifr.ifr_name, "eth0", 5);
    const int rc = ioctl(s, SIOCGIFHWADDR, &ifr);
    close(s);
    if (rc < 0) return -1;
    std::memcpy(node, ifr.ifr_hwaddr.sa_data, 6);
    return 0;
}

TAVRO_EXPORT void get_ieee_node_identifier(unsigned char* node, int random_node) {
    if (random_node) {
        std::call_once(rand_node_settled, [] { settle_rand_node(); });
        std::memcpy(node, rand_node, 6);
    } else {
        std::call_once(real_node_settled, [] { settle_real_node(); });
        std::memcpy(node, real_node, 6);
    }
}

TAVRO_EXPORT int uuid_create_v1(tavro_uuid* uuid, int random_node) {
    unsigned char node[6];
    get_ieee_node_identifier(node, random_node);

    set_fork_handlers();
    std::lock_guard<std::mutex> hold(generator);
    bool set_back;
    const std::uint64_t timestamp = next_timestamp(time_last, &set_back);
    if (set_back) forget_sequences();
    NodeSeq& seq = slot_for(node);
    if (!seq.valid) {
        seq.clock_seq = allocate_clock_seq(timestamp, node);
        std::memcpy(seq.node, node, 6);
        seq.valid = true;
        next_save = timestamp + save_interval;
    } else if (timestamp >= next_save) {
        save_state(timestamp, node, seq.clock_seq);
        next_save = timestamp + save_interval;
    }
    time_last = timestamp;
    const std::uint16_t clock_seq = seq.clock_seq;

    uuid->time_low = static_cast<std::uint32_t>(timestamp);
    uuid->time_mid = static_cast<std::uint16_t>(timestamp >> 32);
    uuid->time_hi_and_version = static_cast<std::uint16_t>(((timestamp >> 48) & 0x0FFF) | 0x1000);
    uuid->clock_seq_low = static_cast<std::uint8_t>(clock_seq & 0xFF);
    uuid->clock_seq_hi_and_reserved = static_cast<std::uint8_t>(((clock_seq & 0x3F00) >> 8) | 0x80);
    std::memcpy(uuid->node, node, 6);
    return 1;
}

TAVRO_EXPORT int uuid_create_v4(tavro_uuid* uuid) {
    unsigned char b[16];
    tavro::random_bytes(b, sizeof b);
    std::memcpy(uuid, b, sizeof b);
    uuid->time_hi_and_version = static_cast<std::uint16_t>((uuid->time_hi_and_version & 0x0FFF) | 0x4000);
    uuid->clock_seq_hi_and_reserved = static_cast<std::uint8_t>((uuid->clock_seq_hi_and_reserved & 0x3F) | 0x80);
    return 1;
}

void tavro::random_bytes(void* out, std::size_t n) {
    const RandomSource source = random_source.load(std::memory_order_acquire);
    (source ? source : system_random)(out, n);
}

tavro::RandomSource tavro::set_random_source(RandomSource source) {
    return random_source.exchange(source, std::memory_order_acq_rel);
}

#include "tavro_check.h"
#include "uuid_gen.def"
