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

// Every thread stores 3 rounds of 6 kinds of 1500 rows, 27000 UUIDs, so a process gives 108000 and
// the run 324000. main works its expected total out from these constants, so changing one needs no
// second edit.
constexpr int processes = 3, threads = 4, rounds = 3, rows = 1500;
const char* const kinds[] = {"uuid1mac()", "uuid1rand()", "uuid4()", "expanduuidcompr(uuid1maccompr())",
                             "expanduuidcompr(uuid1randcompr())", "expanduuidcompr(uuid4compr())"};

std::string message(const ISC_STATUS* st) {
    std::string m;
    char buf[512];
    // fb_interpret moves the pointer it is given along the status vector and returns 0 at its end,
    // so it gets a copy and the caller's vector stays whole.
    const ISC_STATUS* p = st;
    while (fb_interpret(buf, sizeof buf, &p)) m += std::string(buf) + " / ";
    return m;
}


std::vector<char> dpb() {
    // After the version byte an entry is a tag, a length byte and that many bytes. The 6 is the
    // length of SYSDBA and has to change with the name.
    std::vector<char> d{isc_dpb_version1, isc_dpb_user_name, 6};
    for (char c : std::string("SYSDBA")) d.push_back(c);
    return d;
}

bool attach(const std::string& db, isc_db_handle* h) {
    ISC_STATUS_ARRAY st{};
    std::vector<char> d = dpb();
    if (isc_attach_database(st, 0, db.c_str(), h, static_cast<short>(d.size()), d.data())) {
        std::cerr << "attach: " << message(st) << "\n";
        return false;
    }
    return true;
}

// Gives the statement a transaction of its own and commits it, so that a table or function made
// here is visible to the next statement and to other attachments. False means nothing was kept.
bool run(isc_db_handle* h, const std::string& sql) {
    ISC_STATUS_ARRAY st{};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(st, &tr, 1, h, 0, nullptr)) return false;
    // A length of 0 tells the engine that the text ends at its NUL; 3 is the SQL dialect.
    if (isc_dsql_execute_immediate(st, h, &tr, 0, sql.c_str(), 3, nullptr)) {
        std::cerr << "statement failed: " << sql.substr(0, 120) << "\n  " << message(st) << "\n";
        // The rollback writes into st as well, so the message has to be printed before it.
        isc_rollback_transaction(st, &tr);
        return false;
    }
    return !isc_commit_transaction(st, &tr);
}

// Drops block comments, splits the rest at semicolons and skips blank pieces. Quotes are not
// looked at, so the script must have no semicolon or comment opener inside a literal, nor a
// statement with semicolons in its body.
std::vector<std::string> statements(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str(), clean;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            const std::size_t e = text.find("*/", i + 2);
            i = e == std::string::npos ? text.size() : e + 1;
            continue;
        }
        clean += text[i];
    }
    std::vector<std::string> out;
    std::stringstream cs(clean);
    for (std::string s; std::getline(cs, s, ';');) {
        const std::size_t b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) continue;
        s = s.substr(b);
        // run commits after every statement, so the script's own COMMIT lines have nothing left to
        // do.
        if (s.rfind("COMMIT", 0) == 0) continue;
        out.push_back(s);
    }
    return out;
}

// Reads every stored UUID into a file, one a line.
bool dump(isc_db_handle* h, const std::string& out_path) {
    ISC_STATUS_ARRAY st{};
    isc_tr_handle tr = 0;
    // Both handles start at zero and stay so when their step is not reached, which is how the
    // clean-up below knows what there is to release.
    isc_stmt_handle stmt = 0;
    XSQLDA* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(1)));
    da->version = SQLDA_VERSION1;
    // Tells the engine how many column slots were allocated; it must agree with the count given to
    // XSQLDA_LENGTH.
    da->sqln = 1;
    char buf[64];
    short ind = 0;
    bool ok = !isc_start_transaction(st, &tr, 1, h, 0, nullptr) && !isc_dsql_allocate_statement(st, h, &stmt) &&
              !isc_dsql_prepare(st, &tr, &stmt, 0, "SELECT CAST(v AS CHAR(36)) FROM u", 3, da);
    std::ofstream out(out_path);
    if (ok) {
        // The cast to CHAR in the query makes the column fixed-width text without a length in
        // front, so the 36 characters start at buf[0]. A VARCHAR would put two length bytes there
        // first.
        da->sqlvar[0].sqldata = buf;
        da->sqlvar[0].sqlind = &ind;
        ok = !isc_dsql_execute(st, &tr, &stmt, 1, nullptr);
        while (ok && isc_dsql_fetch(st, &stmt, 1, da) == 0) out << std::string(buf, 36) << "\n";
    }
    if (!ok) std::cerr << "dump: " << message(st) << "\n";
    if (stmt) isc_dsql_free_statement(st, &stmt, DSQL_drop);
    if (tr) isc_commit_transaction(st, &tr);
    std::free(da);
    return ok;
}

// The first row's only column of a query, as text (NULL as "NULL").
std::string fetch_text(isc_db_handle* h, const std::string& sql) {
    ISC_STATUS_ARRAY st{};
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    XSQLDA* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(1)));
    da->version = SQLDA_VERSION1;
    da->sqln = 1;
    char buf[256] = {};
    short ind = 0;
    // Stays in place unless a row was really fetched, and doubles as the sign to report the
    // failure below. It is also shorter than a UUID, which node_check relies on.
    std::string got = "ERROR";
    if (!isc_start_transaction(st, &tr, 1, h, 0, nullptr) && !isc_dsql_allocate_statement(st, h, &stmt) &&
        !isc_dsql_prepare(st, &tr, &stmt, 0, sql.c_str(), 3, da) && da->sqld == 1) {
        // Asks the engine to convert whatever type the column has to fixed-width text; the added 1
        // marks it nullable, so that NULL is reported through ind.
        da->sqlvar[0].sqltype = SQL_TEXT + 1;
        da->sqlvar[0].sqllen = sizeof buf - 1;
        da->sqlvar[0].sqldata = buf;
        da->sqlvar[0].sqlind = &ind;
        if (!isc_dsql_execute(st, &tr, &stmt, 1, nullptr) && isc_dsql_fetch(st, &stmt, 1, da) == 0) {
            got = ind < 0 ? "NULL" : std::string(buf, sizeof buf - 1);
            // Removes the blanks that pad the value to 255 characters. When there is nothing but
            // blanks, npos + 1 wraps to 0 and the whole string goes.
            got.erase(got.find_last_not_of(' ') + 1);
        }
    }
    if (got == "ERROR") std::cerr << "query failed: " << sql << "\n  " << message(st) << "\n";
    if (stmt) isc_dsql_free_statement(st, &stmt, DSQL_drop);
    if (tr) isc_commit_transaction(st, &tr);
    std::free(da);
    return got;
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
    // CREATE DATABASE refuses a file that exists, so one left by an earlier run has to go first.
    std::filesystem::remove(db);
    ISC_STATUS_ARRAY st{};
    isc_db_handle h = 0;
    // There is no database yet to start a transaction in, so the create statement runs with a zero
    // transaction handle and fills in h itself.
    isc_tr_handle none = 0;
    const std::string create = "CREATE DATABASE '" + db + "' USER 'SYSDBA'";
    if (isc_dsql_execute_immediate(st, &h, &none, 0, create.c_str(), 3, nullptr)) {
        std::cerr << "create: " << message(st) << "\n";
        return 1;
    }
    for (const std::string& s : statements(script))
        if (!run(&h, s)) return 1;
    if (!run(&h, "CREATE TABLE n (m VARCHAR(36), mc VARCHAR(22), r VARCHAR(36))") ||
        !run(&h, "INSERT INTO n SELECT uuid1mac(), uuid1maccompr(), uuid1rand() FROM RDB$DATABASE"))
        return 1;
    // The values are read back from the one stored row, so all the queries here look at the same
    // UUIDs rather than at newly made ones.
    const std::string m = fetch_text(&h, "SELECT m FROM n"), r = fetch_text(&h, "SELECT r FROM n");
    const std::string mc = fetch_text(&h, "SELECT expanduuidcompr(mc) FROM n");
    const std::string version = fetch_text(&h, "SELECT uuidversion(m) FROM n");
    const std::string macmac = fetch_text(&h, "SELECT uuid1macmac(m) FROM n");
    const std::string comprmac = fetch_text(&h, "SELECT uuid1maccomprmac(mc) FROM n");
    isc_detach_database(st, &h);
    // This also stops "ERROR" and "NULL", which are shorter than 36, before the substr calls below
    // could throw on them. In the 8-4-4-4-12 layout the clock sequence starts at 19 and the node
    // at 24.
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
        // Twelve digits and a NUL take 13 bytes; with five colons it is 18.
        char hex[13], colons[18];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
        std::snprintf(colons, sizeof colons, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                      mac[5]);
        // A first byte of 0x02 leaves this false, so V1a and the address itself are expected; 0x82
        // sets it, and V1b and NULL are expected although the node is still eth0's.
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
    // The flush by endl matters: the process ends through _exit, which leaves buffered output
    // unwritten.
    std::cout << (has_eth0 ? "eth0 present" : "no eth0") << ": uuid1mac " << m << ", uuid1rand " << r << std::endl;
    return ok ? 0 : 1;
}

// Fills a database of its own for process p and writes its UUIDs to p<p>.txt, which main reads
// once the process has ended with 0. The creating attachment stays open to do the dump after the
// threads have finished.
int child(const std::string& work, const std::string& script, int p) {
    const std::string db = work + "/p" + std::to_string(p) + ".fdb";
    std::filesystem::remove(db);
    ISC_STATUS_ARRAY st{};
    isc_db_handle h = 0;
    isc_tr_handle none = 0;
    const std::string create = "CREATE DATABASE '" + db + "' USER 'SYSDBA'";
    if (isc_dsql_execute_immediate(st, &h, &none, 0, create.c_str(), 3, nullptr)) {
        std::cerr << "create: " << message(st) << "\n";
        return 1;
    }
    for (const std::string& s : statements(script))
        if (!run(&h, s)) return 1;
    if (!run(&h, "CREATE TABLE u (v VARCHAR(36))")) return 1;

    std::barrier start(threads);
    // The elements are int because vector<bool> packs its flags into shared words, and threads
    // setting neighbouring ones would race.
    std::vector<int> ok(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            isc_db_handle a = 0;
            const bool attached = attach(db, &a);
            // A thread whose attach failed must arrive too, or the others would wait at the
            // barrier for ever. It leaves afterwards with its flag still 0.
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
    // The flags are read after all joins, so no lock is needed for them.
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
