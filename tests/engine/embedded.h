// What the engine tests that drive embedded attachments themselves (several
// processes, many threads) share: attach, run statements, read a generated script,
// fetch one text column. Every failure is told on standard error.
#pragma once

#include <ibase.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace engine_test {

inline std::string message(const ISC_STATUS* st) {
    std::string m;
    char buf[512];
    const ISC_STATUS* p = st;
    while (fb_interpret(buf, sizeof buf, &p)) m += std::string(buf) + " / ";
    return m;
}

inline std::vector<char> sysdba_dpb() {
    std::vector<char> d{isc_dpb_version1, isc_dpb_user_name, 6};
    for (char c : std::string("SYSDBA")) d.push_back(c);
    return d;
}

inline bool fetch_all(isc_db_handle* h, const std::string& sql, std::vector<std::string>& out);
inline std::string fetch_one(isc_db_handle* h, const std::string& sql);

// A program linked against the system's client library runs the system's engine
// whatever FIREBIRD says: the engine inside the database must be the one the root
// (tools/fbroot.sh) was made for.
inline bool engine_is_roots(isc_db_handle* h) {
    const char* root = std::getenv("FIREBIRD");
    std::ifstream in(std::string(root ? root : "") + "/engine-version");
    std::string want;
    std::getline(in, want);
    const std::string got = fetch_one(h, "SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE");
    if (!want.empty() && (got == want || got.rfind(want + ".", 0) == 0)) return true;
    std::cerr << "the engine is Firebird " << got << ", not the root's " << (want.empty() ? "(none)" : want)
              << ": run with LD_LIBRARY_PATH=<root>/lib\n";
    return false;
}

// A fresh database of the embedded engine, attached in h.
inline bool create(const std::string& db, isc_db_handle* h) {
    ISC_STATUS_ARRAY st{};
    isc_tr_handle none = 0;
    const std::string sql = "CREATE DATABASE '" + db + "' USER 'SYSDBA'";
    if (isc_dsql_execute_immediate(st, h, &none, 0, sql.c_str(), 3, nullptr)) {
        std::cerr << "create: " << message(st) << "\n";
        return false;
    }
    return engine_is_roots(h);
}

inline bool attach(const std::string& db, isc_db_handle* h) {
    ISC_STATUS_ARRAY st{};
    std::vector<char> d = sysdba_dpb();
    if (isc_attach_database(st, 0, db.c_str(), h, static_cast<short>(d.size()), d.data())) {
        std::cerr << "attach: " << message(st) << "\n";
        return false;
    }
    return true;
}

// The statements in one transaction: declaring some six hundred functions one
// commit at a time takes the engine seconds.
inline bool run_all(isc_db_handle* h, const std::vector<std::string>& sqls) {
    ISC_STATUS_ARRAY st{};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(st, &tr, 1, h, 0, nullptr)) return false;
    for (const std::string& sql : sqls)
        if (isc_dsql_execute_immediate(st, h, &tr, 0, sql.c_str(), 3, nullptr)) {
            std::cerr << "statement failed: " << sql.substr(0, 160) << "\n  " << message(st) << "\n";
            isc_rollback_transaction(st, &tr);
            return false;
        }
    return !isc_commit_transaction(st, &tr);
}

inline bool run(isc_db_handle* h, const std::string& sql) { return run_all(h, {sql}); }

// The statements of a generated declaration script, without comments and COMMITs.
inline std::vector<std::string> statements(const std::string& path) {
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
        if (s.rfind("COMMIT", 0) == 0) continue;
        out.push_back(s);
    }
    return out;
}

// Every row's only column, as text of at most 255 bytes with trailing blanks
// removed ("NULL" for NULL), appended to out; false when the statement fails.
inline bool fetch_all(isc_db_handle* h, const std::string& sql, std::vector<std::string>& out) {
    ISC_STATUS_ARRAY st{};
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    XSQLDA* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(1)));
    da->version = SQLDA_VERSION1;
    da->sqln = 1;
    char buf[256];
    short ind = 0;
    bool ok = !isc_start_transaction(st, &tr, 1, h, 0, nullptr) && !isc_dsql_allocate_statement(st, h, &stmt) &&
              !isc_dsql_prepare(st, &tr, &stmt, 0, sql.c_str(), 3, da) && da->sqld == 1;
    if (ok) {
        da->sqlvar[0].sqltype = SQL_TEXT + 1;
        da->sqlvar[0].sqllen = sizeof buf - 1;
        da->sqlvar[0].sqldata = buf;
        da->sqlvar[0].sqlind = &ind;
        ok = !isc_dsql_execute(st, &tr, &stmt, 1, nullptr);
        ISC_STATUS rc = 0;
        while (ok && (rc = isc_dsql_fetch(st, &stmt, 1, da)) == 0) {
            std::string v = ind < 0 ? "NULL" : std::string(buf, sizeof buf - 1);
            v.erase(v.find_last_not_of(' ') + 1);
            out.push_back(std::move(v));
        }
        ok = ok && rc == 100;
    }
    if (!ok) std::cerr << "query failed: " << sql.substr(0, 160) << "\n  " << message(st) << "\n";
    if (stmt) isc_dsql_free_statement(st, &stmt, DSQL_drop);
    if (tr) isc_commit_transaction(st, &tr);
    std::free(da);
    return ok;
}

// The only row's only column, or "ERROR".
inline std::string fetch_one(isc_db_handle* h, const std::string& sql) {
    std::vector<std::string> v;
    return fetch_all(h, sql, v) && v.size() == 1 ? v[0] : "ERROR";
}

}  // namespace engine_test
