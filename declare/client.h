// The database client: one attachment and at most one transaction at a time,
// through the client library's ISC calls.
#pragma once

#include <ibase.h>

#include <optional>
#include <string>
#include <vector>

namespace tavro::declare {

using Row = std::vector<std::optional<std::string>>;

class Database {
public:
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // user, password and role may be empty: the client library then reads ISC_USER
    // and ISC_PASSWORD itself, and the embedded engine needs neither.
    bool attach(const std::string& name, const std::string& user, const std::string& password, const std::string& role);
    unsigned short dialect() const { return dialect_; }
    bool start();
    bool commit();
    void rollback();
    bool execute(const std::string& sql);
    // Every column comes back as text (integers in decimal, blobs read whole; other
    // types as an empty text), or as nullopt for NULL.
    bool query(const std::string& sql, std::vector<Row>& rows);

    // The engine's message of the last failure, one line.
    std::string error() const;
    // Whether the last failure carries this error code (isc_no_priv, isc_shutdown, ...).
    bool failed_with(ISC_STATUS code) const;

private:
    bool read_blob(ISC_QUAD* id, std::string& text);

    ISC_STATUS_ARRAY status_{};
    isc_db_handle db_ = 0;
    isc_tr_handle tr_ = 0;
    unsigned short dialect_ = SQL_DIALECT_V6;
};

}  // namespace tavro::declare
