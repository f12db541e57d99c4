/*
 * Wraps the ISC calls of the Firebird client library for one attachment and one transaction. The
 * usual order is attach, start, then query or execute, then commit or rollback. The calls share
 * the status_ vector, so error and failed_with describe the latest call that wrote to it and must
 * be asked before the next one. query turns each column into text and goes through read_blob for
 * blobs.
 */
#include "client.h"

#include <cstring>

namespace tavro::declare {

// The transaction goes first, because the library refuses to detach while one is open. Work not
// committed is rolled back.
Database::~Database() {
    if (tr_) isc_rollback_transaction(status_, &tr_);
    if (db_) isc_detach_database(status_, &db_);
}

bool Database::attach(const std::string& name, const std::string& user, const std::string& password,
                      const std::string& role) {
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    // An item is a tag byte, one length byte and the value, so a value may be at most 255 bytes
    // long.
    auto add = [&](char tag, const std::string& v) {
        dpb += tag;
        dpb += static_cast<char>(v.size());
        dpb += v;
    };
    if (!user.empty()) add(isc_dpb_user_name, user);
    if (!password.empty()) add(isc_dpb_password, password);
    if (!role.empty()) add(isc_dpb_sql_role_name, role);
    add(isc_dpb_lc_ctype, "UTF8");
    const bool ok = !isc_attach_database(status_, 0, name.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data());
    // This buffer held the password, so it is overwritten whether or not the attach succeeded.
    std::fill(dpb.begin(), dpb.end(), '\0');
    if (!ok) return false;
    // Statements go in the database's own dialect: a dialect 1 database refuses
    // DDL from a dialect 3 client.
    const char item = isc_info_db_sql_dialect;
    char info[16] = {};
    if (isc_database_info(status_, &db_, 1, &item, sizeof info, info)) return false;
    // The reply is the item byte, a two-byte length and then the value, hence the offset of 3. If
    // the server answers with another item, dialect_ keeps its default.
    if (info[0] == isc_info_db_sql_dialect) dialect_ = static_cast<unsigned short>(isc_vax_integer(info + 3, 1));
    return true;
}

// With no parameter block the library uses its default transaction: read-write, snapshot, waiting
// on locks.
bool Database::start() { return !isc_start_transaction(status_, &tr_, 1, &db_, 0, nullptr); }
// The library zeroes the handle on success; after a failed commit it stays set, so rollback can
// still end the transaction.
bool Database::commit() { return !isc_commit_transaction(status_, &tr_); }
void Database::rollback() {
    // A rollback that fails (the connection lost) leaves a handle of no use.
    if (tr_ && isc_rollback_transaction(status_, &tr_)) tr_ = 0;
}
bool Database::execute(const std::string& sql) {
    return !isc_dsql_execute_immediate(status_, &db_, &tr_, 0, sql.c_str(), dialect_, nullptr);
}

// Appends to `rows` without clearing it, so a caller reusing a vector empties it first. After a
// failure the rows fetched so far remain in it.
bool Database::query(const std::string& sql, std::vector<Row>& rows) {
    isc_stmt_handle stmt = 0;
    if (isc_dsql_allocate_statement(status_, &db_, &stmt)) return false;
    std::vector<char> da_mem(XSQLDA_LENGTH(40));
    XSQLDA* da = reinterpret_cast<XSQLDA*>(da_mem.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 40;
    // da describes at most 40 columns. A wider query turns ok false here, and the loops below test
    // ok before they touch sqlvar.
    bool ok = !isc_dsql_prepare(status_, &tr_, &stmt, 0, sql.c_str(), dialect_, da) && da->sqld <= 40;
    std::vector<std::vector<char>> buffers(da->sqld);
    std::vector<short> nulls(da->sqld);
    for (int i = 0; ok && i < da->sqld; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        // The extra two bytes hold the length prefix that a VARCHAR value carries in front of its
        // characters.
        buffers[i].resize(v.sqllen + 2);
        v.sqldata = buffers[i].data();
        v.sqlind = &nulls[i];
    }
    ok = ok && !isc_dsql_execute(status_, &tr_, &stmt, dialect_, nullptr);
    while (ok) {
        const ISC_STATUS r = isc_dsql_fetch(status_, &stmt, dialect_, da);
        // 100 is the fetch code for the end of the rows, not an error.
        if (r == 100) break;
        if (r) {
            ok = false;
            break;
        }
        Row row;
        for (int i = 0; ok && i < da->sqld; ++i) {
            const XSQLVAR& v = da->sqlvar[i];
            if (nulls[i] < 0) {
                row.emplace_back();
                continue;
            }
            // The low bit of sqltype only says the column may be NULL, so it is masked off before
            // the type is compared.
            switch (v.sqltype & ~1) {
                case SQL_TEXT: row.emplace_back(std::string(v.sqldata, v.sqllen)); break;
                case SQL_VARYING: {
                    ISC_USHORT n;
                    std::memcpy(&n, v.sqldata, sizeof n);
                    row.emplace_back(std::string(v.sqldata + 2, n));
                    break;
                }
                case SQL_SHORT: {
                    ISC_SHORT n;
                    std::memcpy(&n, v.sqldata, sizeof n);
                    // The scale is not applied: 1.50 in a NUMERIC(4,2) column comes back as 150.
                    row.emplace_back(std::to_string(n));
                    break;
                }
                case SQL_LONG: {
                    ISC_LONG n;
                    std::memcpy(&n, v.sqldata, sizeof n);
                    row.emplace_back(std::to_string(n));
                    break;
                }
                case SQL_INT64: {
                    ISC_INT64 n;
                    std::memcpy(&n, v.sqldata, sizeof n);
                    row.emplace_back(std::to_string(n));
                    break;
                }
                case SQL_BLOB: {
                    std::string text;
                    ok = read_blob(reinterpret_cast<ISC_QUAD*>(v.sqldata), text);
                    row.emplace_back(text);
                    break;
                }
                // Only the calls that check a move select other types; their values do not matter.
                default: row.emplace_back(std::string()); break;
            }
        }
        if (ok) rows.push_back(std::move(row));
    }
    ISC_STATUS_ARRAY ignore;
    // After a failure the drop writes to a spare vector, so that status_ still holds the error the
    // caller will ask about.
    isc_dsql_free_statement(ok ? status_ : ignore, &stmt, DSQL_drop);
    return ok;
}

std::string Database::error() const {
    std::string s;
    char buf[1024];
    const ISC_STATUS* p = status_;
    while (fb_interpret(buf, sizeof buf, &p)) s += (s.empty() ? "" : ": ") + std::string(buf);
    return s.empty() ? "unknown error" : s;
}

// Walks the vector as pairs of kind and value, so the code is found at any depth and not just in
// first place. A cstring entry has two values, length and pointer, and is stepped over by 2.
bool Database::failed_with(ISC_STATUS code) const {
    for (const ISC_STATUS* p = status_; p < status_ + ISC_STATUS_LENGTH && *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds && *p == code) return true;
        p += kind == isc_arg_cstring ? 2 : 1;
    }
    return false;
}

bool Database::read_blob(ISC_QUAD* id, std::string& text) {
    isc_blob_handle blob = 0;
    if (isc_open_blob2(status_, &db_, &tr_, &blob, id, 0, nullptr)) return false;
    char buf[8192];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS r = isc_get_segment(status_, &blob, &got, sizeof buf, buf);
        // isc_segment means the segment was longer than the buffer: the part read is kept and the
        // next call brings the rest. Other nonzero codes end the loop.
        if (r && r != isc_segment) break;
        text.append(buf, got);
    }
    // Read before the close, which overwrites status_. Only the end-of-blob code counts as a
    // complete read.
    const bool eof = status_[1] == isc_segstr_eof;
    isc_close_blob(status_, &blob);
    return eof;
}

}  // namespace tavro::declare
