// Many attachments at once in several server processes, through the real
// embedded engine, as a loaded Super server (threads of one process) or several
// Classic ones run them:
//
//   many_attachments <firebird-root> <work-dir> <declarations.sql>
//
// 1. The date formatters give under load, for every format, exactly the text they
//    give alone, while other threads of the process convert times to local time
//    (which rewrites the C library's zone names) and other attachments make
//    version-1 UUIDs and read back their local time.
// 2. Version-4 UUIDs, both forms, never repeat: a million of them from every
//    attachment of every process, with the random functions called in between,
//    their first calls included.
//
// Each child process creates its own database (the embedded engine holds it
// exclusively) and declares the functions with the given script, legacy or UDR.
#include "embedded.h"

#include <ibase.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace engine_test;

constexpr int processes = 4, threads = 8;
// 32 attachments; each makes uuid_batches batches of uuid_rows, so the whole run
// makes 32 * 25 * 1250 = 1,000,000 UUIDs besides the first-call sequence.
constexpr int uuid_batches = 25, uuid_rows = 1250;
constexpr int format_rounds = 3, format_rows = 1500;

// Every conversion of the C library's strftime, and the zone ones several times.
const char* const formats[] = {
    "%Z",
    "[%Z] [%z]",
    "%a %A %b %B %c %C %d %D %e %F %g %G %h %H %I %j %k %l %m %M %n %p %P %r %R %s %S %t %T %u %U %V %w %W %x %X "
    "%y %Y %z %Z %%",
    "%Ec %EC %Ex %EX %Ey %EY %Od %Oe %OH %OI %Om %OM %OS %Ou %OU %OV %Ow %OW %Oy %Z",
    "%_5d %-d %05Y %^a %#Z %10Z %-10s %010s %_10s",
    "%Z %s %Z %z %Z",
};
const char* const functions[] = {"datetostr(DATEADD(a.n * 7919 SECOND TO TIMESTAMP '2009-09-27 14:05:00'), '%s')",
                                 "datetostrlang(DATEADD(a.n * 7919 SECOND TO TIMESTAMP '2009-09-27 14:05:00'), "
                                 "'%s', 'de')"};

// One number for all results of one formatter call over format_rows rows (any
// row that differs changes it), or with `shortest` the length of the shortest.
std::string format_query(int fn, int fmt, bool shortest = false) {
    char call[1024];
    std::snprintf(call, sizeof call, functions[fn], formats[fmt]);
    const std::string what = shortest ? "MIN(CHAR_LENGTH(" + std::string(call) + "))"
                                      : "SUM(MOD(HASH(" + std::string(call) + "), 1000003)) || '/' || COUNT(*)";
    return "SELECT " + what + " FROM (SELECT FIRST " + std::to_string(format_rows) +
           " a.rdb$type * 97 + b.rdb$type AS n FROM rdb$types a CROSS JOIN rdb$types b) a";
}

std::string uuid_query(int batch) {
    const char* kind = batch % 2 ? "expanduuidcompr(uuid4compr())" : "uuid4()";
    return "SELECT FIRST " + std::to_string(uuid_rows) + " " + kind + " FROM rdb$types a CROSS JOIN rdb$types b";
}

const char* const random_calls[] = {"intrandom(1, 1000000)", "getrandom(1000000)", "doublerandom(1, 1000000)",
                                    "f_rand()"};

bool random_call(isc_db_handle* h, int k) {
    const std::string v =
        fetch_one(h, std::string("SELECT ") + random_calls[k % 4] + " FROM rdb$database");
    return v != "ERROR" && v != "NULL";
}

// One child: a server process with `threads` attachments.
int child(const std::string& work, const std::string& script, int p) {
    // Half the servers run in a zone of their own (a POSIX rule, which needs no
    // zone file), the others in the machine's: the formatters' text must not
    // depend on it. A zone read from a file (/etc/localtime) is what lets another
    // thread's localtime_r rewrite the zone names while a formatter reads them.
    if (p % 2) setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    const std::string db = work + "/p" + std::to_string(p) + ".fdb";
    std::filesystem::remove(db);
    ISC_STATUS_ARRAY st{};
    isc_db_handle h = 0;
    if (!create(db, &h)) return 1;
    const auto t0 = std::chrono::steady_clock::now();
    if (!run_all(&h, statements(script))) return 1;
    const auto t1 = std::chrono::steady_clock::now();

    std::vector<std::string> uuids;
    // A fresh process: version-4 UUIDs with each random function's first call in
    // between, all within a second or two.
    if (!fetch_all(&h, uuid_query(0), uuids)) return 1;
    for (int k = 0; k < 4; ++k)
        if (!random_call(&h, k) || !fetch_all(&h, uuid_query(k + 1), uuids)) return 1;

    // A TIMESTAMP carries no zone: it is formatted at offset zero, named UTC.
    int mismatches_alone = 0;
    const std::string zone = fetch_one(&h,
        "SELECT datetostr(TIMESTAMP '2009-09-27 14:05:03', '%Z %z %s') || '|' || "
        "datetostrlang(TIMESTAMP '2009-09-27 14:05:03', '%A %Z %z %s', 'de') FROM rdb$database");
    if (zone != "UTC +0000 1254060303|Sonntag UTC +0000 1254060303") {
        std::cerr << "process " << p << ": the zone conversions gave " << zone << "\n";
        ++mismatches_alone;
    }

    // Each format alone.
    constexpr int n_functions = static_cast<int>(std::size(functions)), n_formats = static_cast<int>(std::size(formats));
    std::vector<std::string> alone;
    for (int f = 0; f < n_functions; ++f)
        for (int m = 0; m < n_formats; ++m) {
            alone.push_back(fetch_one(&h, format_query(f, m)));
            // Every format fits: an empty text would compare equal whatever happened.
            const std::string shortest = fetch_one(&h, format_query(f, m, true));
            if (shortest == "ERROR" || std::atoi(shortest.c_str()) <= 0) {
                std::cerr << "format '" << formats[m] << "' gave a text of " << shortest << " characters alone\n";
                return 1;
            }
        }
    if (std::count(alone.begin(), alone.end(), "ERROR")) return 1;

    std::barrier start(threads + 2);
    std::atomic<int> formatting{threads}, mismatches{mismatches_alone}, failures{0};
    const auto t2 = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point formats_done = t2;
    std::vector<std::vector<std::string>> made(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            isc_db_handle a = 0;
            const bool attached = attach(db, &a);
            start.arrive_and_wait();
            if (!attached) {
                ++failures;
                if (--formatting == 0) formats_done = std::chrono::steady_clock::now();
                start.arrive_and_wait();
                return;
            }
            // Two attachments in eight make version-1 UUIDs and read their local
            // time, which converts through the C library's zone state.
            if (t % 4 == 3) {
                for (int r = 0; r < format_rounds * n_functions * n_formats / 2; ++r)
                    if (fetch_one(&a, "SELECT COUNT(uuid1timestamp(uuid1rand())) FROM (SELECT FIRST " +
                                          std::to_string(format_rows) +
                                          " 1 x FROM rdb$types a CROSS JOIN rdb$types b)") == "ERROR")
                        ++failures;
            } else {
                for (int r = 0; r < format_rounds; ++r)
                    for (int f = 0; f < n_functions; ++f)
                        for (int m = 0; m < n_formats; ++m) {
                            const std::string got = fetch_one(&a, format_query(f, m));
                            if (got == "ERROR") ++failures;
                            else if (got != alone[static_cast<std::size_t>(f * n_formats + m)]) {
                                if (mismatches++ < 5)
                                    std::cerr << "process " << p << ", attachment " << t << ": "
                                              << (f ? "datetostrlang" : "datetostr") << " '" << formats[m]
                                              << "' gave " << got << " under load, "
                                              << alone[static_cast<std::size_t>(f * n_formats + m)] << " alone\n";
                            }
                        }
            }
            if (--formatting == 0) formats_done = std::chrono::steady_clock::now();
            start.arrive_and_wait();  // the formats are done everywhere
            for (int b = 0; b < uuid_batches; ++b) {
                if (!fetch_all(&a, uuid_query(b), made[static_cast<std::size_t>(t)])) ++failures;
                if (!random_call(&a, b + t)) ++failures;
            }
            ISC_STATUS_ARRAY s2{};
            isc_detach_database(s2, &a);
        });
    // Threads of the client's own converting to local time, as any thread of a
    // server process may.
    std::vector<std::thread> clocks;
    for (int c = 0; c < 2; ++c)
        clocks.emplace_back([&, c] {
            start.arrive_and_wait();
            std::time_t now = std::time(nullptr) + c * 15000000;
            std::tm tm{};
            while (formatting.load(std::memory_order_relaxed) > 0) {
                localtime_r(&now, &tm);
                now += 3600;
            }
            start.arrive_and_wait();
        });
    for (auto& th : pool) th.join();
    for (auto& th : clocks) th.join();
    const auto t3 = std::chrono::steady_clock::now();
    auto secs = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
    std::printf("process %d: declarations %.1f s, first calls and formats alone %.1f s, formats under load %.1f s, "
                "UUIDs %.1f s\n",
                p, secs(t0, t1), secs(t1, t2), secs(t2, formats_done), secs(formats_done, t3));
    std::fflush(stdout);
    for (auto& v : made) uuids.insert(uuids.end(), v.begin(), v.end());
    isc_detach_database(st, &h);

    std::ofstream out(work + "/p" + std::to_string(p) + ".txt");
    for (const std::string& u : uuids) out << u << "\n";
    if (mismatches) std::cerr << "process " << p << ": " << mismatches << " formatter results differ under load\n";
    if (failures) std::cerr << "process " << p << ": " << failures << " statements failed\n";
    return mismatches || failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: many_attachments <firebird-root> <work-dir> <declarations.sql>\n";
        return 2;
    }
    std::filesystem::create_directories(argv[2]);
    const std::string work = std::filesystem::absolute(argv[2]).string();
    setenv("FIREBIRD", argv[1], 1);
    // Lock files of this root's own (see uuid_concurrency).
    setenv("FIREBIRD_LOCK", (std::string(argv[1]) + "/lock").c_str(), 0);
    setenv("TMP", work.c_str(), 1);
    std::filesystem::remove(work + "/uuid.state");
    std::vector<pid_t> kids;
    for (int p = 0; p < processes; ++p) {
        std::filesystem::remove(work + "/p" + std::to_string(p) + ".txt");
        const pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            const int rc = child(work, argv[3], p);
            fb_shutdown(0, fb_shutrsn_app_stopped);
            _exit(rc);
        }
        kids.push_back(pid);
    }
    bool children_ok = true;
    for (pid_t k : kids) {
        int status = 0;
        waitpid(k, &status, 0);
        children_ok = children_ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::vector<std::string> all;
    for (int p = 0; p < processes; ++p) {
        std::ifstream in(work + "/p" + std::to_string(p) + ".txt");
        for (std::string l; std::getline(in, l);) all.push_back(l);
    }
    const std::size_t expected = static_cast<std::size_t>(processes) * (threads * uuid_batches + 5) * uuid_rows;
    std::sort(all.begin(), all.end());
    std::size_t repeated = 0;
    std::string example;
    for (std::size_t i = 1; i < all.size(); ++i)
        if (all[i] == all[i - 1]) {
            ++repeated;
            if (example.empty()) example = all[i];
        }
    bool ok = children_ok;
    std::size_t malformed = 0;
    for (const std::string& u : all)
        if (u.size() != 36 || u[14] != '4' || !std::strchr("89ab", u[19])) ++malformed;
    std::cout << all.size() << " version-4 UUIDs from " << processes << " processes of " << threads
              << " attachments, " << repeated << " repeated, " << malformed << " malformed\n";
    if (all.size() != expected) {
        std::cerr << "expected " << expected << " UUIDs\n";
        ok = false;
    }
    if (repeated || malformed) {
        if (!example.empty()) std::cerr << "e.g. twice: " << example << "\n";
        ok = false;
    }
    if (!children_ok) std::cerr << "a child process failed\n";
    return ok ? 0 : 1;
}
