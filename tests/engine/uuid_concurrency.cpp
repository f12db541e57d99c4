// Several server processes, each with several attachments inserting new UUIDs
// at once through the real embedded engine: no UUID may come out twice.
//
//   uuid_concurrency <firebird-root> <work-dir> <tavro_udf.sql>
//
// Each child process creates its own database, declares the functions, and runs
// one thread per attachment; the children share the UUID state file (TMP is the
// work directory) and the hardware-address node, as Classic server processes do.
// Then one more process checks the hardware-address node against this machine's
// eth0, whether it has one or not.
#include "embedded.h"

#include <ibase.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace engine_test;

// Every thread stores 3 rounds of 6 kinds of 1500 rows, 27000 UUIDs, so a process gives 108000 and
// the run 324000. main works its expected total out from these constants, so changing one needs no
// second edit.
constexpr int processes = 3, threads = 4, rounds = 3, rows = 1500;
const char* const kinds[] = {"uuid1mac()", "uuid1rand()", "uuid4()", "expanduuidcompr(uuid1maccompr())",
                             "expanduuidcompr(uuid1randcompr())", "expanduuidcompr(uuid4compr())"};

// Reads every stored UUID into a file, one a line.
bool dump(isc_db_handle* h, const std::string& out_path) {
    std::vector<std::string> uuids;
    if (!fetch_all(h, "SELECT CAST(v AS CHAR(36)) FROM u", uuids)) return false;
    std::ofstream out(out_path);
    for (const std::string& u : uuids) out << u << "\n";
    return static_cast<bool>(out);
}

// The hardware address of eth0 as the kernel reports it; false when there is none.
bool eth0_address(unsigned char* mac) {
    // The socket carries no traffic; the interface query just needs a descriptor to be asked
    // through.
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return false;
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "eth0");
    const bool ok = ioctl(s, SIOCGIFHWADDR, &ifr) == 0;
    close(s);
    if (ok) std::memcpy(mac, ifr.ifr_hwaddr.sa_data, 6);
    return ok;
}

// Callers write "expect(...) && ok" in that order, so that a check still runs and reports after an
// earlier one failed.
bool expect(const std::string& what, const std::string& got, const std::string& want) {
    if (got == want) return true;
    std::cerr << what << ": expected " << want << ", got " << got << "\n";
    return false;
}

// uuid1mac's node is eth0's address, taken as it comes; without eth0 it is the
// random node, the same as uuid1rand's.
int node_check(const std::string& work, const std::string& script) {
    const std::string db = work + "/node.fdb";
    std::filesystem::remove(db);
    ISC_STATUS_ARRAY st{};
    isc_db_handle h = 0;
    if (!create(db, &h) || !run_all(&h, statements(script))) return 1;
    if (!run(&h, "CREATE TABLE n (m VARCHAR(36), mc VARCHAR(22), r VARCHAR(36))") ||
        !run(&h, "INSERT INTO n SELECT uuid1mac(), uuid1maccompr(), uuid1rand() FROM RDB$DATABASE"))
        return 1;
    const std::string m = fetch_one(&h, "SELECT m FROM n"), r = fetch_one(&h, "SELECT r FROM n");
    const std::string mc = fetch_one(&h, "SELECT expanduuidcompr(mc) FROM n");
    const std::string version = fetch_one(&h, "SELECT uuidversion(m) FROM n");
    const std::string macmac = fetch_one(&h, "SELECT uuid1macmac(m) FROM n");
    const std::string comprmac = fetch_one(&h, "SELECT uuid1maccomprmac(mc) FROM n");
    isc_detach_database(st, &h);
    if (m.size() != 36 || r.size() != 36 || mc.size() != 36) {
        std::cerr << "no UUIDs: " << m << " " << r << " " << mc << "\n";
        return 1;
    }
    unsigned char mac[6] = {};
    const bool has_eth0 = eth0_address(mac);
    bool ok = expect("node of uuid1maccompr", mc.substr(24), m.substr(24));
    ok = expect("clock sequence of uuid1maccompr", mc.substr(19, 4), m.substr(19, 4)) && ok;
    // Another node, another clock sequence.
    if (m.substr(24) != r.substr(24) && m.substr(19, 4) == r.substr(19, 4)) {
        std::cerr << "uuid1mac and uuid1rand differ in node but share the clock sequence " << m.substr(19, 4) << "\n";
        ok = false;
    }
    if (has_eth0) {
        char hex[13], colons[18];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
        std::snprintf(colons, sizeof colons, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                      mac[5]);
        const bool marked = mac[0] & 0x80;  // reads back as a random node
        ok = expect("node of uuid1mac (eth0)", m.substr(24), hex) && ok;
        ok = expect("uuidversion(uuid1mac())", version, marked ? "V1b" : "V1a") && ok;
        ok = expect("uuid1macmac(uuid1mac())", macmac, marked ? "NULL" : colons) && ok;
        ok = expect("uuid1maccomprmac(uuid1maccompr())", comprmac, marked ? "NULL" : colons) && ok;
    } else {
        ok = expect("node of uuid1mac (no eth0)", m.substr(24), r.substr(24)) && ok;
        ok = expect("uuidversion(uuid1mac())", version, "V1b") && ok;
        ok = expect("uuid1macmac(uuid1mac())", macmac, "NULL") && ok;
        ok = expect("uuid1maccomprmac(uuid1maccompr())", comprmac, "NULL") && ok;
    }
    std::cout << (has_eth0 ? "eth0 present" : "no eth0") << ": uuid1mac " << m << ", uuid1rand " << r << std::endl;
    return ok ? 0 : 1;
}

int child(const std::string& work, const std::string& script, int p) {
    const std::string db = work + "/p" + std::to_string(p) + ".fdb";
    std::filesystem::remove(db);
    ISC_STATUS_ARRAY st{};
    isc_db_handle h = 0;
    if (!create(db, &h) || !run_all(&h, statements(script))) return 1;
    if (!run(&h, "CREATE TABLE u (v VARCHAR(36))")) return 1;

    std::barrier start(threads);
    std::vector<int> ok(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            isc_db_handle a = 0;
            const bool attached = attach(db, &a);
            start.arrive_and_wait();
            if (!attached) return;
            bool good = true;
            for (int r = 0; r < rounds && good; ++r)
                for (const char* k : kinds)
                    good = good && run(&a, "INSERT INTO u SELECT FIRST " + std::to_string(rows) + " " + k +
                                               " FROM RDB$TYPES x, RDB$TYPES y");
            ISC_STATUS_ARRAY s2{};
            isc_detach_database(s2, &a);
            ok[t] = good;
        });
    for (auto& th : pool) th.join();
    if (std::count(ok.begin(), ok.end(), 1) != threads) return 1;
    const bool dumped = dump(&h, work + "/p" + std::to_string(p) + ".txt");
    isc_detach_database(st, &h);
    return dumped ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: uuid_concurrency <firebird-root> <work-dir> <tavro_udf.sql>\n";
        return 2;
    }
    std::filesystem::create_directories(argv[2]);
    const std::string work = std::filesystem::absolute(argv[2]).string();
    // The environment is set before the first fork, so that all children inherit it before they
    // call the engine.
    setenv("FIREBIRD", argv[1], 1);
    // Lock files of this root's own, as for the case runner: another embedded
    // engine on the machine, killed while it held the shared lock table, must not
    // stop these attachments.
    setenv("FIREBIRD_LOCK", (std::string(argv[1]) + "/lock").c_str(), 0);
    setenv("TMP", work.c_str(), 1);
    std::filesystem::remove(work + "/uuid.state");
    std::vector<pid_t> kids;
    for (int p = 0; p < processes; ++p) {
        // The parent makes no engine call of its own, so a child starts with no engine state
        // copied from it.
        const pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            // The engine's shared memory in /tmp/firebird serves every engine on the
            // machine: stop ours in order before the process ends.
            const int rc = child(work, argv[3], p);
            fb_shutdown(0, fb_shutrsn_app_stopped);
            // _exit rather than exit, so that the child does not run the parent's exit handlers or
            // write out stream buffers it inherited.
            _exit(rc);
        }
        kids.push_back(pid);
    }
    bool children_ok = true;
    for (pid_t k : kids) {
        int status = 0;
        waitpid(k, &status, 0);
        // A child killed by a signal has no exit code, so WIFEXITED is asked first. The loop goes
        // on after a failure and leaves no child unwaited for.
        children_ok = children_ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!children_ok) {
        std::cerr << "a child process failed\n";
        return 1;
    }
    std::vector<std::string> all;
    for (int p = 0; p < processes; ++p) {
        std::ifstream in(work + "/p" + std::to_string(p) + ".txt");
        for (std::string l; std::getline(in, l);) all.push_back(l);
    }
    const std::size_t expected = static_cast<std::size_t>(processes) * threads * rounds * rows * std::size(kinds);
    // Sorting puts equal UUIDs side by side, which both adjacent_find and unique depend on.
    std::sort(all.begin(), all.end());
    const auto dup = std::adjacent_find(all.begin(), all.end());
    // unique moves elements but does not shrink the vector, so all.size() is still the full count.
    // Everything up to the first repeat stays where it is, so *dup still names the repeated UUID
    // afterwards.
    const std::size_t distinct = static_cast<std::size_t>(std::unique(all.begin(), all.end()) - all.begin());
    std::cout << all.size() << " UUIDs from " << processes << " processes of " << threads << " attachments, "
              << distinct << " distinct\n";
    // A wrong size means rows were lost or added; a lower distinct count alone means repeats.
    if (all.size() != expected || distinct != expected) {
        std::cerr << "expected " << expected << " distinct UUIDs"
                  << (dup != all.end() ? ", e.g. twice: " + *dup : std::string()) << "\n";
        return 1;
    }
    // Text still buffered here would be copied into the child by fork and printed a second time
    // when node_check flushes.
    std::cout.flush();
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        const int rc = node_check(work, argv[3]);
        fb_shutdown(0, fb_shutrsn_app_stopped);
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
