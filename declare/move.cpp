// To UDR, CREATE OR ALTER FUNCTION replaces a legacy declaration in place under
// every dependent, so only the functions change. The way back has no such form:
// each dependent is stubbed, the function dropped and declared again, and the
// dependent restored from its own source text, all in the same transaction.
//
// The order of the transactions, each committed before the next:
//   1. expression indexes over the functions made inactive (the way back: dropped),
//      so that no DDL runs while such an index is active (the engine can crash);
//   2. the move itself, every function in one transaction, each called once with
//      NULL arguments in its new form before the commit;
//   3. each of those indexes active again, and the ones a failed restore left
//      inactive activated, one transaction per index.
// A failure in 1 or 2 undoes 1 (status 1); one in 3 leaves the move done and
// prints the statements that finish it (status 3).
#include "move.h"

#include <cctype>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "catalogue.h"
#include "dependents.h"
#include "forms.h"
#include "reports.h"
#include "udr_form.h"

namespace tavro::declare {
namespace {

// The database refused to be read: one line, status 1, nothing changed.
[[noreturn]] void refused(const std::string& what) {
    std::cerr << "tavro-declare: " << what << "\n";
    std::exit(status_refused);
}

const char* const shutdown_words[] = {"online", "in multi-user maintenance", "in single-user maintenance",
                                      "shut down (full)"};

enum class Committed { no, yes, unknown };

// Whether the functions are in the new form: asked in the same attachment, or,
// where that is lost, in a new one.
Committed committed(Database& db, const Options& o, const std::vector<Move>& moves, bool udr) {
    auto count = [&](Database& in) -> std::optional<std::size_t> {
        std::vector<Declared> declared;
        std::string error;
        in.rollback();
        if (!in.start() || !read_functions(in, declared, error)) return std::nullopt;
        in.rollback();
        std::size_t done = 0;
        for (const Move& m : moves)
            for (const Declared& d : declared)
                if (d.name == m.name && d.schema == m.schema && (d.engine == "UDR") == udr) ++done;
        return done;
    };
    std::optional<std::size_t> done = count(db);
    if (!done) {
        Database again;
        if (again.attach(o.database, o.user, o.password, o.role)) done = count(again);
    }
    if (!done || (*done != 0 && *done != moves.size())) return Committed::unknown;
    return *done ? Committed::yes : Committed::no;
}

}  // namespace

int move(const Options& o) {
    std::set<std::string> modules;
    // Per module named with --module: declarations found, and moved.
    std::map<std::string, std::pair<int, int>> asked;
    for (const std::string& m : split_list(o.modules)) {
        modules.insert(m);
        asked[m] = {0, 0};
    }
    if (!o.modules.empty() && modules.empty()) bad_input("--module: no module name given");
    const bool udr = o.move_to == "udr";
    if (udr) modules.insert({"tavro_udf", "tavro_file"});
    else modules.insert(udr_module);

    Database db;
    if (!db.attach(o.database, o.user, o.password, o.role)) {
        // A failed restore leaves a database in single-user maintenance, which
        // admits this one attachment; a full shutdown admits none.
        if (db.failed_with(isc_shutdown))
            bad_input("cannot open " + o.database + ": it is shut down (" + db.error() +
                      "); bring it to single-user maintenance first, as its owner or SYSDBA: gfix -online single " +
                      o.database + ", then run this again");
        bad_input("cannot open " + o.database + ": " + db.error());
    }
    if (!db.start()) refused("cannot start a transaction in " + o.database + ": " + db.error());
    dialect1 = db.dialect() == 1;
    std::string error;
    {
        // Firebird 2.5 has no UDR (nor the catalogue columns read below): say what to do.
        std::vector<Row> v;
        if (db.query("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE", v) && !v.empty() &&
            number(v[0][0], 3) < 3)
            refused(o.database + " runs on Firebird " + text(v[0][0]) +
                    ", which has no UDR: back it up with its gbak, restore the backup on Firebird 3 or later and "
                    "move it there (README: Upgrade day)");
    }
    Session session;
    if (!read_session(db, session, error)) refused("cannot read the session of " + o.database + ": " + error);
    schemas = session.engine_major >= 6;
    std::vector<Declared> declared;
    if (!read_functions(db, declared, error)) refused("cannot read the functions of " + o.database + ": " + error);

    std::vector<Move> moves;
    std::vector<std::string> untouched;  // "NAME: reason"
    for (const Declared& d : declared) {
        auto unnamable = [&] {
            if (!dialect1 || plain_name(d.name)) return false;
            untouched.push_back(d.name + ": a dialect 1 database cannot name it in a statement");
            return true;
        };
        if (udr) {
            if (!d.engine.empty() || d.module.empty()) continue;  // not a legacy declaration
            const std::string base = module_base(d.module);
            if (!modules.count(base) && !modules.count(d.module)) continue;
            auto a = asked.find(asked.count(d.module) ? d.module : base);
            if (a != asked.end()) ++a->second.first;
            if (unnamable()) continue;
            const std::string lib = base == "tavro_udf" || base == "tavro_file" ? base : "";
            const Entry* e = find_entry(lib, d.entry_point);
            if (!e) {
                untouched.push_back(d.name + ": module " + d.module + " has no entry point " + d.entry_point);
                continue;
            }
            Move m = to_udr(d, *e);
            if (!m.reason.empty()) {
                untouched.push_back(d.name + ": " + m.reason);
                continue;
            }
            moves.push_back(m);
            if (a != asked.end()) ++a->second.second;
        } else {
            if (d.engine != "UDR") continue;
            const std::size_t bang = d.entry_point.find('!');
            if (bang == std::string::npos || !modules.count(d.entry_point.substr(0, bang))) continue;
            auto a = asked.find(d.entry_point.substr(0, bang));
            if (a != asked.end()) ++a->second.first;
            if (unnamable()) continue;
            const std::string entry = d.entry_point.substr(bang + 1);
            const Entry* e = find_entry("", entry);
            if (!e || !in_flavour(*e, fb2_build)) {
                untouched.push_back(d.name + ": no legacy entry point " + entry + " in this build");
                continue;
            }
            Move m = to_legacy(d, *e);
            if (!m.reason.empty()) {
                untouched.push_back(d.name + ": " + m.reason);
                continue;
            }
            moves.push_back(m);
            if (a != asked.end()) ++a->second.second;
        }
    }
    // A module asked for by name that has nothing of ours is a mistake in the
    // command, not a report.
    for (const auto& [name, count] : asked) {
        if (count.first == 0) bad_input("--module " + name + ": no declaration in " + o.database + " uses it");
        if (count.second == 0)
            bad_input("--module " + name + ": none of its " + std::to_string(count.first) +
                      " declarations is a function of tavro's");
    }

    std::set<std::string> moved;
    for (const Move& m : moves) moved.insert(m.name);
    if (!udr && !moves.empty() && session.engine_major >= 6)
        refused("--move-to legacy: Firebird " + std::to_string(session.engine_major) +
                " cannot run legacy declarations (a CSTRING one fails at prepare, any other call crashes the 6.0 "
                "snapshot's engine); nothing changed");

    // The way back rebuilds every dependent; a function with one that cannot be
    // rebuilt stays as it is.
    std::vector<Dependent> dependents;
    while (!udr) {
        std::map<std::string, std::string> refusals;
        dependents.clear();
        if (!rebuildable_dependents(db, moved, refusals, dependents, error))
            refused("cannot read " + o.database + ": " + error);
        if (refusals.empty()) break;
        for (auto it = moves.begin(); it != moves.end();) {
            auto r = refusals.find(it->name);
            if (r == refusals.end()) {
                ++it;
                continue;
            }
            untouched.push_back(it->name + ": " + r->second);
            moved.erase(it->name);
            it = moves.erase(it);
        }
    }

    // Our functions already in the target form (a database moved before, restored
    // where the module was missing): their inactive indexes are activated too.
    std::set<std::string> ours = moved;
    for (const Declared& d : declared) {
        const std::size_t bang = d.entry_point.find('!');
        if (udr && d.engine == "UDR" && bang != std::string::npos && d.entry_point.substr(0, bang) == udr_module)
            ours.insert(d.name);
        if (!udr && d.engine.empty() && modules.count(module_base(d.module))) ours.insert(d.name);
    }
    std::vector<ExpressionIndex> indexes, over_moved;
    if (!expression_indexes(db, ours, indexes, error) || !expression_indexes(db, moved, over_moved, error))
        refused("cannot read " + o.database + ": " + error);
    // Inactive indexes that call one of our functions by a name the database does
    // not declare: a restore that stopped before the functions (gbak "Exiting
    // before completion"), which no move can finish.
    std::set<std::string> undeclared;
    for (const Entry& e : entries)
        if (e.kind != Kind::worker) {
            std::string n = sql_name(e);
            for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            undeclared.insert(n);
        }
    for (const Declared& d : declared) undeclared.erase(d.name);
    std::vector<ExpressionIndex> orphans;
    if (!expression_indexes(db, undeclared, orphans, error)) refused("cannot read " + o.database + ": " + error);
    // Columns typed CSTRING by a legacy function, made again over its UDR form.
    std::vector<std::string> retyped, retyped_what;
    if (udr && !cstring_columns(db, ours, retyped, retyped_what, error))
        refused("cannot read " + o.database + ": " + error);
    // The indexes to keep inactive during the DDL: over what moves, or over any of
    // ours when columns are made again.
    std::set<std::string> moving_under;
    for (const ExpressionIndex& i : retyped.empty() ? over_moved : indexes) moving_under.insert(i.name);

    // The statements, in the order they run.
    std::vector<std::string> before, dropped, main, after, undo, reactivate;
    std::vector<ExpressionIndex> activated;  // indexes activated that were inactive before
    std::set<std::string> tables;
    for (const ExpressionIndex& i : indexes) {
        if (i.inactive == 0) {
            // Active: the to-UDR move deactivates it around the DDL (the way back
            // drops and recreates it as a dependent).
            if (!udr || !moving_under.count(i.name)) continue;
            before.push_back("ALTER INDEX " + qualified(i.schema, i.name) + " INACTIVE");
            reactivate.push_back("ALTER INDEX " + qualified(i.schema, i.name) + " ACTIVE");
            tables.insert(i.table);
        } else if (!o.leave_inactive) {
            // Inactive: left so by a restore that could not evaluate it, or by hand.
            activated.push_back(i);
            tables.insert(i.table);
        }
    }
    for (const Dependent& d : dependents) {
        before.insert(before.end(), d.deactivate.begin(), d.deactivate.end());
        dropped.insert(dropped.end(), d.drop.begin(), d.drop.end());
        if (!d.drop.empty()) undo.insert(undo.end(), d.restore.begin(), d.restore.end());
        for (const std::string& s : d.stub)
            if (s.rfind("--", 0) != 0) main.push_back(s);
    }
    for (const Move& m : moves) {
        if (!udr) main.push_back("DROP FUNCTION " + qualified(m.schema, m.name));
        main.push_back(m.statement);
    }
    if (!udr) {
        std::vector<std::string> again;
        if (!grants(db, moved, again, error)) refused("cannot read " + o.database + ": " + error);
        main.insert(main.end(), again.begin(), again.end());
    }
    // Restored in reverse, so that what was stubbed last (and may be used by what
    // was stubbed first) is back first.
    for (auto d = dependents.rbegin(); d != dependents.rend(); ++d)
        for (const std::string& s : d->restore) main.push_back(s);
    main.insert(main.end(), retyped.begin(), retyped.end());
    after = reactivate;
    for (const ExpressionIndex& i : activated)
        after.push_back("ALTER INDEX " + qualified(i.schema, i.name) + " ACTIVE");

    // The reports, before any change.
    std::vector<std::string> nulls, rights;
    bool lacking = false;
    if (!null_report(db, moves, nulls, error) ||
        !rights_report(db, session, declared, moved, tables, rights, lacking, error))
        refused("cannot read " + o.database + ": " + error);
    std::set<std::string> ours_untouched;
    for (const std::string& u : untouched) ours_untouched.insert(u.substr(0, u.find(':')));
    const std::vector<std::string> legacy =
        udr ? legacy_report(declared, moved, ours_untouched) : std::vector<std::string>{};

    // isql's terminator for the printed script: one that no statement contains
    // (a rebuilt source may hold a '^' in a literal).
    std::string term = "^";
    for (const char* t : {"^", "!!", "^~^", "#^#^#"}) {
        term = t;
        bool used = false;
        for (const auto* list : {&before, &dropped, &main, &after})
            for (const std::string& st : *list) used |= st.find(t) != std::string::npos;
        if (!used) break;
    }
    std::ostringstream script;
    script << "/* tavro-declare --move-to " << o.move_to << ": " << moves.size() << " function"
           << (moves.size() == 1 ? "" : "s") << ", " << dependents.size() << " dependent"
           << (dependents.size() == 1 ? "" : "s") << " rebuilt, " << activated.size() << " inactive index"
           << (activated.size() == 1 ? "" : "es") << " to activate */\n";
    if (moves.empty()) script << "-- nothing to move\n";
    for (const Move& m : moves)
        for (const std::string& n : m.notes) script << "-- " << m.name << ": " << n << "\n";
    for (const std::string& n : nulls) script << "-- NULL change: " << n << "\n";
    for (const std::string& u : untouched) script << "-- left untouched: " << u << "\n";
    for (const std::string& l : legacy) script << "-- " << l << "\n";
    if (!main.empty() || !after.empty())
        for (const std::string& r : rights) script << "-- " << r << "\n";
    if (session.shutdown_mode > 0 && session.shutdown_mode < 4)
        script << "-- the database is " << shutdown_words[session.shutdown_mode]
               << " (as a failed restore leaves it), which the move needs no change of; gfix -online " << o.database
               << " brings it online\n";
    for (const Dependent& d : dependents) script << "-- rebuilt: " << d.what << "\n";
    for (const std::string& w : retyped_what)
        script << "-- made again from its source, VARCHAR where CSTRING was (Firebird 6 reads no CSTRING): " << w
               << "\n";
    for (const ExpressionIndex& i : activated)
        script << "-- activated after the move (inactive before): index " << i.name << "\n";
    for (const ExpressionIndex& i : orphans)
        if (i.inactive)
            script << "-- index " << i.name << " is inactive and calls a function of ours that the database does not "
                   << "declare: a restore that stopped before its functions? Restore again with the module installed\n";
    if (o.apply && !moves.empty()) script << "-- each function was called once with NULL arguments before the commit\n";
    script << "SET TERM " << term << " ;\n";
    auto stage = [&](const std::vector<std::string>& list, bool always) {
        for (const std::string& st : list) script << st << term << "\n";
        if (always || !list.empty()) script << "COMMIT" << term << "\n";
    };
    stage(before, false);
    stage(dropped, false);
    stage(main, !main.empty());
    // One transaction per index, so that one that cannot be activated leaves the others active.
    for (const std::string& st : after) stage({st}, true);
    script << "SET TERM ; " << term << "\n";

    for (const std::string& u : untouched) std::cerr << "tavro-declare: left untouched: " << u << "\n";
    if (!o.apply) {
        std::cout << script.str();
        return status_done;
    }
    db.rollback();
    if (main.empty() && after.empty()) {
        std::cout << script.str() << "-- nothing to move in " << o.database << "; nothing changed\n";
        return status_done;
    }
    // Before the move commits, each function is called once with NULL arguments
    // in its new form: a module the server cannot load (no libtavro_udr.so on the
    // UDR path, no UdfAccess for the legacy libraries) or a declaration the glue
    // refuses then undoes the whole move instead of breaking every dependent.
    std::vector<std::string> probes;
    for (const Move& m : moves) {
        if (m.e->lib == "tavro_file") continue;  // files on the server: not even a NULL call
        const std::size_t n = m.e->kind == Kind::blob ? m.e->arg_info.size() - 1 : m.e->arg_info.size();
        std::string call = qualified(m.schema, m.name) + "(";
        for (std::size_t i = 0; i < n; ++i) call += i ? ", NULL" : "NULL";
        probes.push_back("SELECT " + call + ") FROM RDB$DATABASE");
    }
    bool denied = false, at_commit = false;
    auto run = [&](const std::vector<std::string>& list, const std::string& stage,
                   const std::vector<std::string>* checks = nullptr) {
        if (list.empty()) return true;
        auto failed = [&](const std::string& what) {
            denied |= db.failed_with(isc_no_priv);
            std::cerr << "tavro-declare: " << stage << ": " << what << db.error() << "\n";
            db.rollback();
            return false;
        };
        if (!db.start()) return failed("");
        for (const std::string& s : list)
            if (!db.execute(s)) return failed("");
        std::vector<Row> ignore;
        if (checks)
            for (const std::string& c : *checks)
                if (!db.query(c, ignore)) return failed(c + ": ");
        if (!db.commit()) {
            at_commit = true;
            return failed("");
        }
        return true;
    };
    // What is left when a step fails: the statements that finish it, and status 3.
    auto unfinished = [&](const std::string& what, const std::vector<std::string>& left) {
        std::cerr << "tavro-declare: " << what << "; run these once the cause is mended:\n";
        for (const std::string& st : left) std::cerr << "  " << st << ";\n";
        return status_unfinished;
    };
    // Refused before the commit: what the tool changed is put back (the indexes
    // a committed first step made inactive or dropped).
    auto refusal = [&](const std::vector<std::string>& put_back, bool recreate) {
        if (denied) std::cerr << "tavro-declare: " << who_may_move() << "\n";
        std::vector<std::string> left;
        if (recreate && !run(undo, "creating expression indexes again")) left = undo;
        for (const std::string& st : put_back)
            if (!run({st}, "activating an index again")) left.push_back(st);
        if (left.empty()) {
            std::cerr << "tavro-declare: refused; nothing changed in " << o.database << "\n";
            return status_refused;
        }
        return unfinished(
            "the move was refused and the functions are as they were, but what the tool changed "
            "before could not all be put back",
            left);
    };
    // The way back's indexes, inactive but not yet dropped.
    std::vector<std::string> undeactivate;
    for (const Dependent& d : dependents)
        for (std::string st : d.deactivate) undeactivate.push_back(st.replace(st.rfind(" INACTIVE"), 9, " ACTIVE"));
    if (!run(before, "deactivating expression indexes")) return refusal({}, false);
    if (!run(dropped, "dropping expression indexes")) return refusal(undeactivate, false);
    bool committed_move = run(main, "the move", &probes);
    // A commit that failed (the connection lost in it) may still have committed:
    // a new attachment tells.
    if (!committed_move && at_commit) {
        const Committed c = committed(db, o, moves, udr);
        if (c == Committed::unknown)
            return unfinished(
                "the connection failed at the commit, and whether the move is committed is unknown; run the same "
                "command again (it moves what is left), then these",
                after);
        committed_move = c == Committed::yes;
        if (committed_move) std::cerr << "tavro-declare: the move is committed nonetheless\n";
    }
    if (!committed_move) return refusal(reactivate, true);
    // Committed: from here a failure leaves the move done.
    std::vector<std::string> left;
    for (const std::string& st : after)
        if (!run({st}, "activating an index")) left.push_back(st);
    std::cout << script.str();
    if (!left.empty()) {
        std::cout << "-- moved in " << o.database << ", but not every index could be activated (see standard error)\n";
        return unfinished("the move is committed, but a step after it failed", left);
    }
    for (const ExpressionIndex& i : activated) std::cout << "-- activated index " << i.name << "\n";
    std::cout << "-- applied to " << o.database << "\n";
    if (session.shutdown_mode > 0 && session.shutdown_mode < 4)
        std::cout << "-- the database is still " << shutdown_words[session.shutdown_mode] << ": gfix -online "
                  << o.database << " brings it online\n";
    return status_done;
}

}  // namespace tavro::declare
