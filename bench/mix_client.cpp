// The client of bench/server_mix.sh: N connections to a Firebird server, each
// running the same statements round and round for a given time, and the calls of
// declared functions they made per second. Each statement is one SELECT over the
// table `mix` whose columns are COUNTs of function calls, so every row it reads
// makes one call per column.
//   mix_client <dsn> <connections> <seconds> <rows> <statements-file> [<hold-file>]
// The statements file holds one SELECT a line. With a hold file, the connections
// stay attached after the run until <hold-file>.go exists, and <hold-file>.done
// is made when they are all idle: the caller reads the server's memory between.
#include <ibase.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string dsn, hold;
int seconds = 10;
long long rows = 0;
std::vector<std::string> statements;
std::atomic<int> attached{0}, idle{0};
std::atomic<bool> failed{false};
std::atomic<long long> calls{0};

bool check(const ISC_STATUS* st, const char* what) {
    if (!(st[0] == 1 && st[1])) return true;
    char msg[512];
    const ISC_STATUS* p = st;
    std::fprintf(stderr, "mix_client: %s:", what);
    while (fb_interpret(msg, sizeof msg, &p)) std::fprintf(stderr, " %s;", msg);
    std::fprintf(stderr, "\n");
    failed = true;
    return false;
}

struct Statement {
    isc_stmt_handle handle = 0;
    XSQLDA* out = nullptr;
    std::vector<ISC_INT64> values;
    std::vector<short> nulls;
    int columns = 0;
};

void run(int connections) {
    ISC_STATUS_ARRAY st;
    isc_db_handle db = 0;
    char dpb[256];
    char* p = dpb;
    *p++ = isc_dpb_version1;
    auto put = [&](char tag, const char* v) {
        *p++ = tag;
        *p++ = static_cast<char>(std::strlen(v));
        std::memcpy(p, v, std::strlen(v));
        p += std::strlen(v);
    };
    put(isc_dpb_user_name, "SYSDBA");
    put(isc_dpb_password, "masterkey");
    put(isc_dpb_lc_ctype, "UTF8");
    if (isc_attach_database(st, 0, dsn.c_str(), &db, static_cast<short>(p - dpb), dpb), !check(st, "attach")) {
        ++attached;
        return;
    }
    isc_tr_handle tr = 0;
    static char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
    isc_start_transaction(st, &tr, 1, &db, sizeof tpb, tpb);
    check(st, "start transaction");
    std::vector<Statement> stmts(statements.size());
    for (std::size_t i = 0; i < statements.size() && !failed; ++i) {
        Statement& s = stmts[i];
        isc_dsql_allocate_statement(st, &db, &s.handle);
        if (!check(st, "allocate")) break;
        s.out = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(64)));
        s.out->version = SQLDA_VERSION1;
        s.out->sqln = 64;
        isc_dsql_prepare(st, &tr, &s.handle, 0, statements[i].c_str(), 3, s.out);
        if (!check(st, statements[i].c_str())) break;
        s.columns = s.out->sqld;
        s.values.resize(s.columns);
        s.nulls.resize(s.columns);
        for (int c = 0; c < s.columns; ++c) {
            XSQLVAR& v = s.out->sqlvar[c];
            v.sqltype = SQL_INT64 | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof(ISC_INT64);
            v.sqldata = reinterpret_cast<char*>(&s.values[c]);
            v.sqlind = &s.nulls[c];
        }
    }
    ++attached;
    while (attached < connections) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long long mine = 0;
    while (!failed && std::chrono::steady_clock::now() < end) {
        // A transaction a round, as an application's unit of work: the blobs that
        // blob functions made live until it ends.
        if (tr == 0) {
            isc_start_transaction(st, &tr, 1, &db, sizeof tpb, tpb);
            if (!check(st, "start transaction")) break;
        }
        for (Statement& s : stmts) {
            isc_dsql_execute(st, &tr, &s.handle, 1, nullptr);
            if (!check(st, "execute")) break;
            if (isc_dsql_fetch(st, &s.handle, 1, s.out) != 0) {
                check(st, "fetch");
                break;
            }
            // Every column calls once a row, whatever the COUNT (a NULL result counts 0).
            mine += rows * s.columns;
            isc_dsql_free_statement(st, &s.handle, DSQL_close);
        }
        isc_commit_transaction(st, &tr);
        if (!check(st, "commit")) break;
    }
    calls += mine;
    ++idle;
    if (!hold.empty()) {
        while (access((hold + ".go").c_str(), F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (Statement& s : stmts) {
        if (s.handle) isc_dsql_free_statement(st, &s.handle, DSQL_drop);
        std::free(s.out);
    }
    if (tr) isc_commit_transaction(st, &tr);
    isc_detach_database(st, &db);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: mix_client <dsn> <connections> <seconds> <rows> <statements-file> [<hold-file>]\n");
        return 2;
    }
    dsn = argv[1];
    const int connections = std::atoi(argv[2]);
    seconds = std::atoi(argv[3]);
    rows = std::atoll(argv[4]);
    std::ifstream in(argv[5]);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') statements.push_back(line);
    if (argc > 6) hold = argv[6];
    std::vector<std::thread> threads;
    for (int i = 0; i < connections; ++i) threads.emplace_back(run, connections);
    while (idle + (failed ? connections : 0) < connections && !failed)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!hold.empty()) {
        std::ofstream(hold + ".done") << calls.load() << "\n";
    }
    for (auto& t : threads) t.join();
    if (failed) return 1;
    std::printf("%lld %.0f\n", calls.load(), static_cast<double>(calls.load()) / seconds);
    return 0;
}
