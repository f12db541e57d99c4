/*
 * Works out from the catalogue what depends on a set of functions, and the SQL that frees those
 * objects from the functions and later puts them back. rebuildable_dependents runs
 * Dependents::collect, which passes dependency rows to build; build fills a Dependent with stub
 * and restore statements or gives a reason for refusing. The remaining functions list grants,
 * expression indexes, CSTRING columns and the users of a function in readable words. They only
 * read the catalogue and hand back text, leaving it to the caller to run the statements. The
 * queries share one Database, which needs a started transaction.
 */
#include "dependents.h"

#include <cctype>

namespace tavro::declare {
namespace {

// Object types of RDB$DEPENDENCIES.
enum : int {
    // Several queries below repeat these codes as bare numbers (2, 3, 6 and 15), so the two have
    // to stay in step.
    obj_view = 1,
    obj_trigger = 2,
    obj_computed = 3,
    obj_validation = 4,
    obj_procedure = 5,
    obj_expression_index = 6,
    obj_field = 9,
    obj_udf = 15,
    obj_package_body = 19
};

// Parameters of a PSQL routine as its header spells them.
std::string parameter_text(const Row& r, std::size_t at) {
    // at: name, field source, null flag, mechanism, relation, field, default source, then the type columns
    const std::string source = text(r[at + 1]), relation = text(r[at + 4]), field = text(r[at + 5]);
    std::string s = quote(text(r[at])) + " ";
    // The first match decides: a column reference, then a named domain, then the bare type. A
    // source starting with RDB$ is a domain the engine made for an inline type, so its name is not
    // used and the type is spelled out. With mechanism 1 the parameter takes just the domain's
    // type, hence TYPE OF.
    if (!relation.empty()) s += "TYPE OF COLUMN " + quote(relation) + "." + quote(field);
    else if (source.rfind("RDB$", 0) != 0) s += (number(r[at + 3]) == 1 ? "TYPE OF " : "") + quote(source);
    else if (sql_of(read_type(r, at + 7)).empty()) return "";
    else s += sql_of(read_type(r, at + 7));
    // Firebird's syntax wants NOT NULL before the default.
    if (number(r[at + 2]) == 1) s += " NOT NULL";
    // The default is appended as stored, with no keyword added, so the source has to bring its own
    // DEFAULT or equals sign.
    if (r[at + 6] && !trim(*r[at + 6]).empty()) s += " " + trim(*r[at + 6]);
    return s;
}

// Collects the statements for a set of functions in one pass. The set `seen` travels through the
// build calls and keeps one object from being rebuilt twice when several dependency rows lead to
// it.
class Dependents {
public:
    explicit Dependents(Database& db) : db_(db) {}

    // The dependents of the named functions; false with reason when one of them
    // cannot be rebuilt here.
    bool collect(const std::set<std::string>& functions, std::map<std::string, std::string>& refused,
                 std::vector<Dependent>& out) {
        std::vector<Row> rows;
        // Type 15 on the depended-on side limits this to functions; which of them matter is
        // decided in the loop, against the caller's set.
        if (!q("SELECT DISTINCT d.RDB$DEPENDED_ON_NAME, d.RDB$DEPENDENT_NAME, d.RDB$DEPENDENT_TYPE FROM "
               "RDB$DEPENDENCIES d WHERE d.RDB$DEPENDED_ON_TYPE = 15",
               rows))
            return false;
        std::set<std::string> seen;
        for (const Row& r : rows) {
            const std::string fn = text(r[0]), name = text(r[1]);
            if (!functions.count(fn)) continue;
            Dependent d;
            std::string why;
            // build has four outcomes. True with statements is a new dependent, true without any
            // is one already handled, false with a reason marks the function as refused, and false
            // with no reason is a failed query that ends the whole collection. When a function is
            // refused more than once, the last reason stays.
            if (build(name, number(r[2]), d, why, seen)) {
                if (!d.stub.empty()) out.push_back(d);
            } else if (why.empty()) {
                return false;
            } else {
                refused[fn] = why;
            }
        }
        return true;
    }
    std::string error() const { return error_; }

private:
    // Copies the message at once, since the next call on the same Database would overwrite it.
    bool q(const std::string& sql, std::vector<Row>& rows) {
        if (db_.query(sql, rows)) return true;
        error_ = db_.error();
        return false;
    }

    // Builds the stub and restore statements of one dependent. Returns false with
    // why set when it cannot be rebuilt, with why empty on a catalogue error.
    // A dependent already handled (two check triggers of one constraint, several
    // functions in one view) gives an empty Dependent.
    bool build(const std::string& name, int type, Dependent& d, std::string& why, std::set<std::string>& seen) {
        std::vector<Row> rows;
        switch (type) {
            case obj_trigger: {
                // The joins are outer ones, and the CHECK test sits in the join condition rather
                // than in WHERE, so an ordinary trigger still gives its row, with the constraint
                // name NULL. That NULL is what separates the two cases below.
                if (!q("SELECT rc.RDB$CONSTRAINT_NAME, rc.RDB$RELATION_NAME, t.RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS t "
                       "LEFT JOIN RDB$CHECK_CONSTRAINTS cc ON cc.RDB$TRIGGER_NAME = t.RDB$TRIGGER_NAME "
                       "LEFT JOIN RDB$RELATION_CONSTRAINTS rc ON rc.RDB$CONSTRAINT_NAME = cc.RDB$CONSTRAINT_NAME "
                       "AND rc.RDB$CONSTRAINT_TYPE = 'CHECK' WHERE t.RDB$TRIGGER_NAME = " +
                           literal(name),
                       rows))
                    return false;
                if (rows.empty() || !rows[0][2]) return why = "trigger " + name + " has no source text", false;
                const std::string constraint = text(rows[0][0]), source = trim(*rows[0][2]);
                if (!constraint.empty()) {
                    // Keyed by the constraint and not by the trigger, so that its second trigger
                    // finds the key taken and adds no second DROP CONSTRAINT.
                    if (!seen.insert("check:" + constraint).second) return true;
                    const std::string table = text(rows[0][1]);
                    d.what = "check constraint " + constraint;
                    d.stub.push_back("ALTER TABLE " + quote(table) + " DROP CONSTRAINT " + quote(constraint));
                    // The stored source of a check trigger begins with the word CHECK, so it can
                    // follow the constraint name directly.
                    d.restore.push_back("ALTER TABLE " + quote(table) + " ADD CONSTRAINT " + quote(constraint) + " " +
                                        source);
                    return true;
                }
                if (!seen.insert("trigger:" + name).second) return true;
                d.what = "trigger " + name;
                // Only the body is replaced. Event, position and active state are not mentioned,
                // so ALTER TRIGGER leaves them as they are.
                d.stub.push_back("ALTER TRIGGER " + quote(name) + " AS BEGIN END");
                // No AS is added here, unlike for procedures and functions, because a trigger's
                // stored source already starts with it.
                d.restore.push_back("ALTER TRIGGER " + quote(name) + " " + source);
                return true;
            }
            case obj_computed: {
                // A computed column of a table, or an expression column of a view.
                if (!q(std::string(
                           "SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, r.RDB$VIEW_BLR, f.RDB$COMPUTED_SOURCE, ") +
                           type_columns +
                           " FROM RDB$RELATION_FIELDS rf JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = "
                           "rf.RDB$RELATION_NAME "
                           "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE LEFT JOIN RDB$CHARACTER_SETS "
                           "cs "
                           "ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID WHERE rf.RDB$FIELD_SOURCE = " +
                           literal(name),
                       rows))
                    return false;
                if (rows.empty()) return why = "computed field " + name + " belongs to no table", false;
                const std::string table = text(rows[0][0]), column = text(rows[0][1]);
                // `name` is the field source, not a column. When its relation has view BLR the
                // whole view must be rebuilt, so the call is passed on under the view's name and
                // shares the view's key in `seen`.
                if (rows[0][2]) return build(table, obj_view, d, why, seen);
                if (!seen.insert("computed:" + table + "." + column).second) return true;
                // Four columns come before the type columns in this query, hence the offset.
                const std::string t = sql_of(read_type(rows[0], 4));
                if (t.empty() || !rows[0][3])
                    return why = "computed column " + table + "." + column + " cannot be rebuilt", false;
                d.what = "computed column " + table + "." + column;
                // The type is stated outright in both statements, so the column keeps it while its
                // expression is a stub and other objects that read the column still fit.
                const std::string alter = "ALTER TABLE " + quote(table) + " ALTER " + quote(column) + " TYPE " + t;
                d.stub.push_back(alter + " COMPUTED BY (CAST(NULL AS " + t + "))");
                // The stored expression comes with its own parentheses, so none are added.
                d.restore.push_back(alter + " COMPUTED BY " + trim(*rows[0][3]));
                return true;
            }
            case obj_view: {
                // Reached both from a direct view dependency and from view columns in the case
                // above; the key lets whichever comes first do the work.
                if (!seen.insert("view:" + name).second) return true;
                std::vector<Row> src;
                if (!q("SELECT RDB$VIEW_SOURCE FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + literal(name), src))
                    return false;
                if (src.empty() || !src[0][0]) return why = "view " + name + " has no source text", false;
                // The order by position matters: the names and the NULL casts are built in step
                // from these rows, and the view's own SELECT supplies its columns in that same
                // order.
                if (!q(std::string("SELECT rf.RDB$FIELD_NAME, ") + type_columns +
                           " FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                           "LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
                           "WHERE rf.RDB$RELATION_NAME = " +
                           literal(name) + " ORDER BY rf.RDB$FIELD_POSITION",
                       rows))
                    return false;
                std::string cols, nulls;
                for (const Row& r : rows) {
                    const std::string t = sql_of(read_type(r, 1));
                    if (t.empty()) return why = "view " + name + " has a column of a type not rebuilt here", false;
                    cols += (cols.empty() ? "" : ", ") + quote(text(r[0]));
                    nulls += (nulls.empty() ? "" : ", ") + std::string("CAST(NULL AS ") + t + ")";
                }
                d.what = "view " + name;
                // The stub keeps column names and types, so whatever reads the view remains valid.
                // A view V with A INTEGER and B DATE becomes CREATE OR ALTER VIEW "V" ("A", "B")
                // AS SELECT CAST(NULL AS INTEGER), CAST(NULL AS DATE) FROM RDB$DATABASE.
                const std::string head = "CREATE OR ALTER VIEW " + quote(name) + " (" + cols + ") AS ";
                d.stub.push_back(head + "SELECT " + nulls + " FROM RDB$DATABASE");
                d.restore.push_back(head + trim(*src[0][0]));
                return true;
            }
            case obj_procedure: {
                if (!seen.insert("procedure:" + name).second) return true;
                std::vector<Row> src;
                if (!q("SELECT RDB$PROCEDURE_SOURCE, RDB$PROCEDURE_TYPE FROM RDB$PROCEDURES WHERE RDB$PACKAGE_NAME IS "
                       "NULL AND "
                       "RDB$PROCEDURE_NAME = " +
                           literal(name),
                       src))
                    return false;
                if (src.empty() || !src[0][0]) return why = "procedure " + name + " has no source text", false;
                // After the parameter type in column 0, the columns follow the layout
                // parameter_text expects: seven descriptive ones from index 1, then the type
                // columns from 8. Changing this list means changing that function and the function
                // query further down.
                if (!q(std::string(
                           "SELECT p.RDB$PARAMETER_TYPE, p.RDB$PARAMETER_NAME, p.RDB$FIELD_SOURCE, p.RDB$NULL_FLAG, "
                           "p.RDB$PARAMETER_MECHANISM, p.RDB$RELATION_NAME, p.RDB$FIELD_NAME, p.RDB$DEFAULT_SOURCE, ") +
                           type_columns +
                           " FROM RDB$PROCEDURE_PARAMETERS p JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
                           "p.RDB$FIELD_SOURCE "
                           "LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
                           "WHERE p.RDB$PACKAGE_NAME IS NULL AND p.RDB$PROCEDURE_NAME = " +
                           literal(name) + " ORDER BY p.RDB$PARAMETER_TYPE, p.RDB$PARAMETER_NUMBER",
                       rows))
                    return false;
                std::string in, out;
                for (const Row& r : rows) {
                    const std::string p = parameter_text(r, 1);
                    if (p.empty()) return why = "procedure " + name + " has a parameter type not rebuilt here", false;
                    // Parameter type 0 is an input; the others go to RETURNS. The sort by type and
                    // number keeps each list in its declared order, on which positional callers
                    // depend.
                    std::string& list = number(r[0]) == 0 ? in : out;
                    list += (list.empty() ? "" : ", ") + p;
                }
                d.what = "procedure " + name;
                // ALTER PROCEDURE replaces the header as well as the body, so the full parameter
                // list is repeated in both statements; a parameter left out would be lost.
                const std::string head = "ALTER PROCEDURE " + quote(name) + (in.empty() ? "" : " (" + in + ")") +
                                         (out.empty() ? "" : " RETURNS (" + out + ")") + " AS ";
                // A selectable procedure stays selectable for what selects from it.
                d.stub.push_back(head + (number(src[0][1]) == 1 ? "BEGIN SUSPEND; END" : "BEGIN END"));
                // The stored procedure source begins after AS, which the head already supplies.
                d.restore.push_back(head + trim(*src[0][0]));
                return true;
            }
            case obj_udf: {
                if (!seen.insert("function:" + name).second) return true;
                std::vector<Row> src;
                if (!q("SELECT RDB$FUNCTION_SOURCE, RDB$DETERMINISTIC_FLAG FROM RDB$FUNCTIONS WHERE RDB$PACKAGE_NAME "
                       "IS NULL "
                       "AND RDB$FUNCTION_NAME = " +
                           literal(name),
                       src))
                    return false;
                // Functions with no PSQL source, such as those bound to an external module, end
                // here and are refused.
                if (src.empty() || !src[0][0]) return why = "function " + name + " has no source text", false;
                if (!q(std::string(
                           "SELECT a.RDB$ARGUMENT_POSITION, a.RDB$ARGUMENT_NAME, a.RDB$FIELD_SOURCE, a.RDB$NULL_FLAG, "
                           "a.RDB$ARGUMENT_MECHANISM, a.RDB$RELATION_NAME, a.RDB$FIELD_NAME, a.RDB$DEFAULT_SOURCE, ") +
                           type_columns +
                           " FROM RDB$FUNCTION_ARGUMENTS a JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE "
                           "LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
                           "WHERE a.RDB$PACKAGE_NAME IS NULL AND a.RDB$FUNCTION_NAME = " +
                           literal(name) + " ORDER BY a.RDB$ARGUMENT_POSITION",
                       rows))
                    return false;
                std::string in, ret;
                // Each row is copied, because the branch for the result writes a placeholder name
                // into it.
                for (Row r : rows) {
                    if (number(r[0]) == 0) {
                        r[1] = std::string("X");  // the result has no name; only its type is used
                        const std::string p = parameter_text(r, 1);
                        if (p.empty()) return why = "function " + name + " has a result type not rebuilt here", false;
                        // Cuts the placeholder and the blank after it. "X" INTEGER loses four
                        // characters and leaves INTEGER; in dialect 1, where quote adds nothing, X
                        // INTEGER loses two. Measuring quote's own result keeps both cases right.
                        ret = p.substr(quote("X").size() + 1);
                    } else {
                        const std::string p = parameter_text(r, 1);
                        if (p.empty())
                            return why = "function " + name + " has an argument type not rebuilt here", false;
                        in += (in.empty() ? "" : ", ") + p;
                    }
                }
                if (ret.empty()) return why = "function " + name + " has no result type", false;
                d.what = "function " + name;
                // The DETERMINISTIC flag is part of the header that ALTER FUNCTION replaces, so it
                // is repeated from the catalogue. The parentheses are written even when there are
                // no arguments.
                const std::string head = "ALTER FUNCTION " + quote(name) + " (" + in + ") RETURNS " + ret +
                                         (number(src[0][1]) == 1 ? " DETERMINISTIC" : "") + " AS ";
                d.stub.push_back(head + "BEGIN RETURN NULL; END");
                d.restore.push_back(head + trim(*src[0][0]));
                return true;
            }
            case obj_package_body: {
                if (!seen.insert("package:" + name).second) return true;
                if (!q("SELECT RDB$PACKAGE_BODY_SOURCE FROM RDB$PACKAGES WHERE RDB$PACKAGE_NAME = " + literal(name),
                       rows))
                    return false;
                if (rows.empty() || !rows[0][0]) return why = "package body " + name + " has no source text", false;
                d.what = "package body " + name;
                // Only the body goes; the package header stays, so objects that refer to the
                // package's declarations keep something to refer to. That is why the way back is a
                // new body rather than an ALTER.
                d.stub.push_back("DROP PACKAGE BODY " + quote(name));
                d.restore.push_back("RECREATE PACKAGE BODY " + quote(name) + " AS " + trim(*rows[0][0]));
                return true;
            }
            // Both codes lead to a domain, so they share a key and the domain's CHECK is dropped
            // once.
            case obj_validation:
            case obj_field: {
                if (!seen.insert("domain:" + name).second) return true;
                if (!q("SELECT RDB$VALIDATION_SOURCE FROM RDB$FIELDS WHERE RDB$FIELD_NAME = " + literal(name), rows))
                    return false;
                // Without a CHECK source there is nothing to drop and add again, so the function
                // is reported as refused.
                if (rows.empty() || !rows[0][0])
                    return why = "domain " + name + " uses it other than in a CHECK", false;
                d.what = "domain " + name;
                d.stub.push_back("ALTER DOMAIN " + quote(name) + " DROP CONSTRAINT");
                // The stored source starts with CHECK, so ADD is all that has to precede it.
                d.restore.push_back("ALTER DOMAIN " + quote(name) + " ADD " + trim(*rows[0][0]));
                return true;
            }
            case obj_expression_index: {
                if (!seen.insert("index:" + name).second) return true;
                if (!q("SELECT RDB$RELATION_NAME, RDB$EXPRESSION_SOURCE, RDB$UNIQUE_FLAG, RDB$INDEX_TYPE, "
                       "RDB$INDEX_INACTIVE FROM RDB$INDICES WHERE RDB$INDEX_NAME = " +
                           literal(name),
                       rows))
                    return false;
                if (rows.empty() || !rows[0][1]) return why = "index " + name + " has no source text", false;
                d.what = "index " + name;
                // Deactivation and drop are kept in separate lists, which lets the caller run them
                // in transactions of their own; the reason is given at expression_indexes.
                d.deactivate.push_back("ALTER INDEX " + quote(name) + " INACTIVE");
                d.drop.push_back("DROP INDEX " + quote(name));
                // An SQL comment stands in for a stub. collect discards a Dependent whose stub
                // list is empty, so without this line the index would never be put back.
                d.stub.push_back("-- index " + name + " dropped before");
                d.restore.push_back(std::string("CREATE ") + (number(rows[0][2]) == 1 ? "UNIQUE " : "") +
                                    (number(rows[0][3]) == 1 ? "DESCENDING " : "") + "INDEX " + quote(name) + " ON " +
                                    quote(text(rows[0][0])) + " COMPUTED BY " + trim(*rows[0][1]));
                // CREATE INDEX leaves the index active, so one that was inactive before is
                // switched off again to bring back its former state.
                if (number(rows[0][4]) == 1) d.restore.push_back("ALTER INDEX " + quote(name) + " INACTIVE");
                return true;
            }
        }
        // Reached for object types without a case above. The reason names the raw type number, and
        // since `why` is set, collect takes it as a refusal and not as a catalogue error.
        why = "an object of type " + std::to_string(type) + " (" + name + ") uses it";
        return false;
    }

    // Borrowed, so the Database must outlive this object.
    Database& db_;
    std::string error_;
};

}  // namespace

// Adds to `refused` and `out` without clearing them. True means the catalogue was read through,
// not that every function can be moved: the caller still has to look at `refused`. On false both
// may hold partial results, and `error` has the engine's message.
bool rebuildable_dependents(Database& db, const std::set<std::string>& functions,
                            std::map<std::string, std::string>& refused, std::vector<Dependent>& out,
                            std::string& error) {
    Dependents finder(db);
    if (finder.collect(functions, refused, out)) return true;
    error = finder.error();
    return false;
}

// EXECUTE granted on the functions to others than their owners: the way back drops
// each function, which drops its grants, so they are granted again.
bool grants(Database& db, const std::set<std::string>& functions, std::vector<std::string>& out, std::string& error) {
    std::vector<Row> rows;
    // 'X' is the EXECUTE privilege. COALESCE keeps the grants of a function with no recorded
    // owner, because a comparison with NULL is neither true nor false and would drop the row.
    if (!db.query("SELECT p.RDB$RELATION_NAME, p.RDB$USER, p.RDB$USER_TYPE, p.RDB$GRANT_OPTION FROM "
                  "RDB$USER_PRIVILEGES p JOIN RDB$FUNCTIONS f ON f.RDB$FUNCTION_NAME = p.RDB$RELATION_NAME "
                  "AND f.RDB$PACKAGE_NAME IS NULL WHERE p.RDB$OBJECT_TYPE = 15 AND p.RDB$PRIVILEGE = 'X' "
                  "AND p.RDB$USER <> COALESCE(f.RDB$OWNER_NAME, '')",
                  rows)) {
        error = db.error();
        return false;
    }
    // Maps the grantee's object type to the keyword GRANT needs in front of its name. Grantees of
    // types not listed are skipped below.
    static const std::map<int, std::string> kinds = {{8, "USER "},    {13, "ROLE "},     {5, "PROCEDURE "},
                                                     {2, "TRIGGER "}, {15, "FUNCTION "}, {18, "PACKAGE "},
                                                     {1, "VIEW "}};
    for (const Row& r : rows) {
        if (!functions.count(text(r[0]))) continue;
        auto k = kinds.find(number(r[2]));
        if (k == kinds.end()) continue;
        const std::string who = text(r[1]);
        // PUBLIC is a keyword and goes in bare, but only for type 8; quoted it would name an
        // ordinary user. Anything else is quoted. A grant of F to role R with the option gives
        // GRANT EXECUTE ON FUNCTION "F" TO ROLE "R" WITH GRANT OPTION.
        out.push_back("GRANT EXECUTE ON FUNCTION " + quote(text(r[0])) + " TO " + k->second +
                      (who == "PUBLIC" && k->first == 8 ? who : quote(who)) +
                      (number(r[3]) == 1 ? " WITH GRANT OPTION" : ""));
    }
    return true;
}

// Expression indexes over functions: the engine can crash on DDL after rows under
// such an index have been changed, unless the index is inactive first, in a
// transaction of its own (see the README). An index that a restore could not
// activate has no dependency rows: its source says what it calls.
bool expression_indexes(Database& db, const std::set<std::string>& functions, std::vector<ExpressionIndex>& out,
                        std::string& error) {
    std::vector<Row> rows, deps;
    // The second query runs only if the first succeeded, so error() describes the one that failed.
    // Its codes pair an expression index (6) with a function (15).
    if (!db.query(
            "SELECT i.RDB$INDEX_NAME, i.RDB$RELATION_NAME, i.RDB$INDEX_INACTIVE, i.RDB$EXPRESSION_SOURCE, " +
                std::string(schemas ? "i.RDB$SCHEMA_NAME" : "''") +
                " FROM RDB$INDICES i WHERE i.RDB$EXPRESSION_BLR IS NOT NULL AND COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 "
                "ORDER BY i.RDB$INDEX_NAME",
            rows) ||
        !db.query("SELECT DISTINCT d.RDB$DEPENDENT_NAME, d.RDB$DEPENDED_ON_NAME FROM RDB$DEPENDENCIES d "
                  "WHERE d.RDB$DEPENDED_ON_TYPE = 15 AND d.RDB$DEPENDENT_TYPE = 6",
                  deps)) {
        error = db.error();
        return false;
    }
    std::set<std::string> over;
    for (const Row& d : deps)
        if (functions.count(text(d[1]))) over.insert(text(d[0]));
    // Cleared only after both queries have succeeded, so a failure leaves the caller's list as it
    // was.
    out.clear();
    for (const Row& r : rows) {
        bool uses = over.count(text(r[0])) > 0;
        // The source is searched only when no dependency row settled the matter. called_names
        // folds unquoted names to upper case, so Rate(X) in an expression matches a function
        // stored as RATE.
        if (!uses && r[3])
            for (const std::string& n : called_names(*r[3])) uses |= functions.count(n) > 0;
        // The values go in the order name, table, schema, inactive flag. Indexes already inactive
        // are listed too, and it is the flag that lets the caller tell them apart.
        if (uses) out.push_back({text(r[0]), text(r[1]), text(r[4]), number(r[2])});
    }
    return true;
}

// Finds computed columns and views whose column type is CSTRING (field type 40) and that call one
// of the functions, directly or through another relation, and writes the statements that define
// them again from their own source. `statements` and `what` grow together, so an entry in one
// describes the same index in the other. Both are appended to, and on failure may be partly
// filled.
bool cstring_columns(Database& db, const std::set<std::string>& functions, std::vector<std::string>& statements,
                     std::vector<std::string>& what, std::string& error) {
    std::vector<Row> rows;
    const std::string schema = schemas ? "r.RDB$SCHEMA_NAME" : "''";
    // With schemas a field or relation name may occur more than once, so the joins must match the
    // schema too or they would mix columns of unrelated tables.
    const std::string same_schema = schemas ? " AND f.RDB$SCHEMA_NAME = rf.RDB$FIELD_SOURCE_SCHEMA_NAME "
                                              "AND r.RDB$SCHEMA_NAME = rf.RDB$SCHEMA_NAME"
                                            : "";
    if (!db.query("SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, r.RDB$VIEW_SOURCE, f.RDB$COMPUTED_SOURCE, " +
                      schema +
                      " FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                      "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME" +
                      same_schema +
                      " WHERE f.RDB$FIELD_TYPE = 40 AND COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 "
                      "ORDER BY r.RDB$RELATION_ID, rf.RDB$FIELD_POSITION",
                  rows)) {
        error = db.error();
        return false;
    }
    auto calls_ours = [&](const std::string& src) {
        for (const std::string& n : called_names(src))
            if (functions.count(n)) return true;
        return false;
    };
    // Tables first, then views in the order they were made (a view over a view
    // after it), each view once; a view is made again when it calls one of the
    // functions or reads a relation made again before it.
    std::set<std::string> remade, views;
    for (const Row& r : rows) {
        const std::string table = text(r[0]), column = text(r[1]);
        // Leaves views to the second loop and skips columns with no computed source, which hold
        // stored data and call nothing.
        if (r[2] || !r[3] || !calls_ours(*r[3])) continue;
        // No TYPE is given, unlike in Dependents::build, so the engine derives the column's type
        // afresh from the expression.
        statements.push_back("ALTER TABLE " + qualified(text(r[4]), table) + " ALTER " + quote(column) +
                             " COMPUTED BY " + trim(*r[3]));
        what.push_back("computed column " + table + "." + column);
        remade.insert(table);
    }
    // This second pass relies on `remade` being complete for tables and on the views coming in
    // order of relation id. If V1 reads table T and V2 reads V1, remaking T marks V1, and V1's own
    // entry then marks V2.
    for (const Row& r : rows) {
        const std::string view = text(r[0]);
        // The query returns a row per CSTRING column, so a view with three of them appears three
        // times and is taken at the first.
        if (!r[2] || !views.insert(view).second) continue;
        bool needed = calls_ours(*r[2]);
        for (const std::string& n : named_in(*r[2])) needed |= remade.count(n) > 0;
        if (!needed) continue;
        std::vector<Row> cols;
        // The outer query holds just the CSTRING columns, while CREATE OR ALTER VIEW needs the
        // full list in order, so the names are read separately.
        if (!db.query(
                "SELECT rf.RDB$FIELD_NAME FROM RDB$RELATION_FIELDS rf WHERE rf.RDB$RELATION_NAME = " + literal(view) +
                    (schemas ? " AND rf.RDB$SCHEMA_NAME = " + literal(text(r[4])) : std::string()) +
                    " ORDER BY rf.RDB$FIELD_POSITION",
                cols)) {
            error = db.error();
            return false;
        }
        std::string list;
        for (const Row& c : cols) list += (list.empty() ? "" : ", ") + quote(text(c[0]));
        statements.push_back("CREATE OR ALTER VIEW " + qualified(text(r[4]), view) + " (" + list + ") AS " +
                             trim(*r[2]));
        what.push_back("view " + view);
        remade.insert(view);
    }
    return true;
}

// Fills `out` with readable labels of what uses each function, sorted and without repeats.
// Dependency rows are read first, then the stored sources, and the findings of both are merged. A
// function for which nothing was found gets no entry, so the caller must not expect a key for each
// name it passed in.
bool users_of(Database& db, const std::set<std::string>& functions,
              std::map<std::string, std::vector<std::string>>& out, std::string& error) {
    std::vector<Row> rows;
    // Each dependent with what names it for a reader: the table and column of a
    // computed field, the constraint of a check trigger.
    const std::string q =
        "SELECT DISTINCT d.RDB$DEPENDED_ON_NAME, d.RDB$DEPENDENT_TYPE, d.RDB$DEPENDENT_NAME, "
        "rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, r.RDB$VIEW_BLR, cc.RDB$CONSTRAINT_NAME, rc.RDB$RELATION_NAME "
        "FROM RDB$DEPENDENCIES d "
        "LEFT JOIN RDB$RELATION_FIELDS rf ON d.RDB$DEPENDENT_TYPE = 3 AND rf.RDB$FIELD_SOURCE = d.RDB$DEPENDENT_NAME "
        "LEFT JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
        "LEFT JOIN RDB$CHECK_CONSTRAINTS cc ON d.RDB$DEPENDENT_TYPE = 2 AND cc.RDB$TRIGGER_NAME = d.RDB$DEPENDENT_NAME "
        "LEFT JOIN RDB$RELATION_CONSTRAINTS rc ON rc.RDB$CONSTRAINT_NAME = cc.RDB$CONSTRAINT_NAME "
        "WHERE d.RDB$DEPENDED_ON_TYPE = 15";
    if (!db.query(q, rows)) {
        error = db.error();
        return false;
    }
    // Sets merge an object found in both passes, which works only while the labels in the source
    // queries below are spelled exactly like those in the switch.
    std::map<std::string, std::set<std::string>> named;
    for (const Row& r : rows) {
        const std::string fn = text(r[0]), name = text(r[2]);
        if (!functions.count(fn)) continue;
        std::string what;
        switch (number(r[1])) {
            case obj_view: what = "view " + name; break;
            case obj_trigger:
                // A trigger that enforces a constraint is shown under the constraint's name and
                // table, since its own name is one the engine made up.
                what = r[6] ? "check constraint " + text(r[6]) + " on " + text(r[7]) : "trigger " + name;
                break;
            case obj_computed:
                // With no relation found the raw field name is all there is. Otherwise view BLR
                // decides: a view's column is reported as the view itself, a table's as table and
                // column.
                if (!r[3]) what = "computed field " + name;
                else if (r[5]) what = "view " + text(r[3]);
                else what = "computed column " + text(r[3]) + "." + text(r[4]);
                break;
            case obj_validation:
            case obj_field: what = "domain " + name; break;
            case obj_procedure: what = "procedure " + name; break;
            case obj_expression_index: what = "index " + name; break;
            case obj_udf: what = "function " + name; break;
            case obj_package_body: what = "package " + name; break;
            // Unknown types are still reported, with their number, so that a user of the function
            // is not silently lost.
            default: what = name + " (object type " + std::to_string(number(r[1])) + ")"; break;
        }
        named[fn].insert(what);
    }
    // A restore may leave out dependency rows (Firebird 6 restoring a Firebird 3
    // backup kept none for a computed column): the sources say what they call.
    const char* const sources[] = {
        "SELECT 'view ' || TRIM(RDB$RELATION_NAME), RDB$VIEW_SOURCE FROM RDB$RELATIONS WHERE RDB$VIEW_SOURCE IS NOT "
        "NULL "
        "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'computed column ' || TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME), "
        "f.RDB$COMPUTED_SOURCE FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME WHERE f.RDB$COMPUTED_SOURCE IS NOT NULL "
        "AND r.RDB$VIEW_BLR IS NULL",
        "SELECT 'procedure ' || TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE "
        "RDB$PACKAGE_NAME IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'function ' || TRIM(RDB$FUNCTION_NAME), RDB$FUNCTION_SOURCE FROM RDB$FUNCTIONS WHERE "
        "RDB$PACKAGE_NAME IS NULL AND RDB$FUNCTION_SOURCE IS NOT NULL",
        "SELECT 'package ' || TRIM(RDB$PACKAGE_NAME), RDB$PACKAGE_BODY_SOURCE FROM RDB$PACKAGES WHERE "
        "COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT COALESCE('check constraint ' || TRIM(rc.RDB$CONSTRAINT_NAME) || ' on ' || TRIM(rc.RDB$RELATION_NAME), "
        "'trigger ' || TRIM(t.RDB$TRIGGER_NAME)), t.RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS t LEFT JOIN "
        "RDB$CHECK_CONSTRAINTS cc ON cc.RDB$TRIGGER_NAME = t.RDB$TRIGGER_NAME LEFT JOIN RDB$RELATION_CONSTRAINTS rc ON "
        "rc.RDB$CONSTRAINT_NAME = cc.RDB$CONSTRAINT_NAME WHERE COALESCE(t.RDB$SYSTEM_FLAG, 0) = 0 OR "
        "cc.RDB$TRIGGER_NAME "
        "IS NOT NULL",
        "SELECT 'index ' || TRIM(RDB$INDEX_NAME), RDB$EXPRESSION_SOURCE FROM RDB$INDICES WHERE RDB$EXPRESSION_SOURCE "
        "IS "
        "NOT NULL",
        "SELECT 'domain ' || TRIM(RDB$FIELD_NAME), RDB$VALIDATION_SOURCE FROM RDB$FIELDS WHERE RDB$VALIDATION_SOURCE "
        "IS "
        "NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
    };
    for (const char* q : sources) {
        // query appends, so the rows of the previous source would otherwise be scanned again.
        rows.clear();
        if (!db.query(q, rows)) {
            error = db.error();
            return false;
        }
        // NULL sources are passed over. A computed column C of table T with the source (RATE(A))
        // adds "computed column T.C" under RATE, provided RATE is among the functions asked about.
        for (const Row& r : rows)
            if (r[1])
                for (const std::string& n : called_names(*r[1]))
                    if (functions.count(n)) named[n].insert(text(r[0]));
    }
    // An entry already in `out` for the same function is replaced, while entries for other
    // functions stay.
    for (const auto& [fn, set] : named) out[fn].assign(set.begin(), set.end());
    return true;
}

}  // namespace tavro::declare
