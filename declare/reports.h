// What a DBA reads before --apply, as comment lines of the printed script: whose
// results change with NULL, the legacy declarations that stay and what later
// engines do with them, and who may run the move.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "catalogue.h"
#include "forms.h"

namespace tavro::declare {

// The session the tool runs in.
struct Session {
    std::string user, role, owner;  // CURRENT_USER, CURRENT_ROLE, the database's owner
    int engine_major = 3;
    int shutdown_mode = 0;  // MON$SHUTDOWN_MODE: 0 online, 1 multi-user, 2 single-user maintenance, 3 full
    bool admin() const;     // SYSDBA, the database's owner or RDB$ADMIN
};
bool read_session(Database& db, Session& s, std::string& error);

// The dependents of each moved function whose NULL handling changes.
bool null_report(Database& db, const std::vector<Move>& moves, std::vector<std::string>& lines, std::string& error);

// The legacy declarations that remain after the move (not moved, not ours),
// grouped by module, with what Firebird 4 and 5 (UdfAccess) and 6 do with them.
std::vector<std::string> legacy_report(const std::vector<Declared>& declared, const std::set<std::string>& moved,
                                       const std::set<std::string>& ours_untouched);

// Who may run the move, and whether this session seems to lack the right.
// tables: the tables whose indexes the move deactivates or activates.
bool rights_report(Database& db, const Session& s, const std::vector<Declared>& declared,
                   const std::set<std::string>& moved, const std::set<std::string>& tables,
                   std::vector<std::string>& lines, bool& lacking, std::string& error);
// The line that says who may run it, for a refusal.
std::string who_may_move();

}  // namespace tavro::declare
