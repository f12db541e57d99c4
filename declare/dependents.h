// What uses a function: the dependents the way back rebuilds, the expression
// indexes a move must deactivate or may activate, the grants that a dropped
// function loses, and each dependent named for the reports.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue.h"

namespace tavro::declare {

struct Dependent {
    std::string what;                  // for messages: "view V"
    std::vector<std::string> stub;     // statements that free the functions
    std::vector<std::string> restore;  // statements that put it back as it was
    // An expression index is made inactive and dropped in transactions of their
    // own before the move (see expression_indexes), and created again in it, or
    // after it when the move fails.
    std::vector<std::string> deactivate, drop;
};

// The dependents of the named functions, each able to be stubbed and rebuilt from
// its own source; a function with one that cannot be rebuilt goes into refused
// with the reason. False on a catalogue error.
bool rebuildable_dependents(Database& db, const std::set<std::string>& functions,
                            std::map<std::string, std::string>& refused, std::vector<Dependent>& out,
                            std::string& error);

// EXECUTE granted on the functions to others than their owners, as statements.
bool grants(Database& db, const std::set<std::string>& functions, std::vector<std::string>& out, std::string& error);

struct ExpressionIndex {
    std::string name, table, schema;
    int inactive = 0;  // RDB$INDEX_INACTIVE: 1 made inactive, 3 a restore could not activate it (Firebird 5)
};
// The indexes on expressions over the named functions.
bool expression_indexes(Database& db, const std::set<std::string>& functions, std::vector<ExpressionIndex>& out,
                        std::string& error);

// Columns that a legacy function gave the type CSTRING when they were made (a
// computed column over it, a view column), which Firebird 6 refuses to read
// ("Data type unknown"): the statements that make each again from its source,
// typed by the named functions as they are now, and each in words.
bool cstring_columns(Database& db, const std::set<std::string>& functions, std::vector<std::string>& statements,
                     std::vector<std::string>& what, std::string& error);

// Every dependent of each named function, in words ("view V", "computed column
// T.C", "check constraint C on T", ...), and the owners of the tables and routines
// among them.
bool users_of(Database& db, const std::set<std::string>& functions,
              std::map<std::string, std::vector<std::string>>& out, std::string& error);

}  // namespace tavro::declare
