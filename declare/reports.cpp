#include "reports.h"

#include <map>

#include "dependents.h"

namespace tavro::declare {

bool Session::admin() const { return user == "SYSDBA" || user == owner || role == "RDB$ADMIN"; }

bool read_session(Database& db, Session& s, std::string& error) {
    std::vector<Row> rows;
    if (!db.query("SELECT CURRENT_USER, CURRENT_ROLE, m.MON$OWNER, m.MON$SHUTDOWN_MODE, "
                  "rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM MON$DATABASE m",
                  rows) ||
        rows.empty()) {
        error = db.error();
        return false;
    }
    s.user = text(rows[0][0]);
    s.role = text(rows[0][1]);
    s.owner = text(rows[0][2]);
    s.shutdown_mode = number(rows[0][3]);
    s.engine_major = number(rows[0][4], 3);
    return true;
}

std::string who_may_move() {
    return "the move may be run by the owner of the functions (and of the tables whose indexes it deactivates), "
           "by SYSDBA, by the database's owner, or by a user logged in with the role RDB$ADMIN (--role RDB$ADMIN)";
}

bool null_report(Database& db, const std::vector<Move>& moves, std::vector<std::string>& lines, std::string& error) {
    std::set<std::string> changed;
    for (const Move& m : moves)
        if (m.null_change) changed.insert(m.name);
    if (changed.empty()) return true;
    std::map<std::string, std::vector<std::string>> users;
    if (!users_of(db, changed, users, error)) return false;
    for (const std::string& fn : changed) {
        auto u = users.find(fn);
        if (u == users.end() || u->second.empty()) {
            lines.push_back(fn + ": NULL now gives NULL; nothing in the database uses it");
            continue;
        }
        std::string list;
        for (const std::string& w : u->second) list += (list.empty() ? "" : ", ") + w;
        lines.push_back(fn + ": NULL now gives NULL, so these may give other results for NULL inputs: " + list);
    }
    return true;
}

std::vector<std::string> legacy_report(const std::vector<Declared>& declared, const std::set<std::string>& moved,
                                       const std::set<std::string>& ours_untouched) {
    std::map<std::string, std::vector<const Declared*>> by_module;
    for (const Declared& d : declared)
        if (d.engine.empty() && !d.module.empty() && !moved.count(d.name)) by_module[d.module].push_back(&d);
    std::vector<std::string> lines;
    if (by_module.empty()) return lines;
    bool any_cstring = false, any_other = false;
    for (const auto& [module, list] : by_module) {
        std::string names;
        for (const Declared* d : list) {
            bool cstring = false;
            for (const Argument& a : d->args) cstring |= a.type.type == 40;
            (cstring ? any_cstring : any_other) = true;
            names += (names.empty() ? "" : ", ") + d->name + (cstring ? " (CSTRING)" : "") +
                     (ours_untouched.count(d->name) ? " (ours, left untouched)" : "");
        }
        lines.push_back("stays legacy, module " + module + ": " + names);
    }
    lines.push_back(
        "Firebird 4 and 5 load these modules only from a directory that UdfAccess in firebird.conf names (its default "
        "is None: every call fails with \"module name or entrypoint could not be found\")");
    if (any_cstring)
        lines.push_back(
            "Firebird 6 has no CSTRING: a function marked CSTRING fails at prepare (\"Data type unknown\")");
    if (any_other)
        lines.push_back(
            "Firebird 6.0 (snapshot 6.0.0.2123): a call of any other legacy function crashes the engine; move or "
            "replace them before the first call there");
    return lines;
}

bool rights_report(Database& db, const Session& s, const std::vector<Declared>& declared,
                   const std::set<std::string>& moved, const std::set<std::string>& tables,
                   std::vector<std::string>& lines, bool& lacking, std::string& error) {
    std::set<std::string> owners;
    for (const Declared& d : declared)
        if (moved.count(d.name)) owners.insert(d.owner);
    for (const std::string& t : tables) {
        std::vector<Row> rows;
        if (!db.query("SELECT RDB$OWNER_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + literal(t), rows)) {
            error = db.error();
            return false;
        }
        if (!rows.empty()) owners.insert(text(rows[0][0]));
    }
    owners.erase("");
    std::string list;
    for (const std::string& o : owners) list += (list.empty() ? "" : ", ") + o;
    lacking = !s.admin() && !(owners.size() == 1 && *owners.begin() == s.user) && !owners.empty();
    lines.push_back("who may move: SYSDBA, the database's owner (" + (s.owner.empty() ? "-" : s.owner) +
                    "), a user with the role RDB$ADMIN, or the owner of what it alters (" +
                    (list.empty() ? "-" : list) + "); you are " + s.user +
                    (s.role.empty() || s.role == "NONE" ? "" : " with the role " + s.role));
    if (lacking)
        lines.push_back("you (" + s.user +
                        ") are none of these: unless granted ALTER ANY FUNCTION (and ALTER ANY TABLE), the move will "
                        "be refused; " +
                        who_may_move());
    return true;
}

}  // namespace tavro::declare
