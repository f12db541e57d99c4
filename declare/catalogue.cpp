/*
 * Turns rows of Firebird's system tables into plain structures, and turns names, literals and
 * types back into SQL text. read_functions runs two queries through Database: the first makes one
 * Declared per function, the second hangs the arguments on them by a key of schema and name, with
 * read_type decoding the type columns. The flags dialect1 and schemas are shared state that quote,
 * qualified and read_functions consult, so they have to be set before those are called. The
 * scanner at the end finds names in stored source text, for callers that match sources against a
 * set of functions.
 */
#include "catalogue.h"

#include <cctype>
#include <cstdlib>
#include <map>

namespace tavro::declare {

// The order is a contract with read_type, which picks these columns by offset. A column added or
// moved here needs the same change there and in type_column_count.
const char* const type_columns =
    "f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_LENGTH, f.RDB$FIELD_SCALE, f.RDB$FIELD_PRECISION, "
    "f.RDB$CHARACTER_LENGTH, f.RDB$CHARACTER_SET_ID, cs.RDB$CHARACTER_SET_NAME, cs.RDB$BYTES_PER_CHARACTER";

// Doubles each single quote so the text cannot end the literal early: O'Neil becomes 'O''Neil'.
std::string literal(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("''") : std::string(1, c);
    return r + "'";
}

// Strips blanks alone, which is what pads CHAR columns; line breaks stay. For a text of nothing
// but blanks find_last_not_of gives npos, npos + 1 wraps to 0, and the first erase empties the
// string.
std::string trim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    return s;
}

bool dialect1 = false;
bool schemas = false;

std::string qualified(const std::string& schema, const std::string& name) {
    return schema.empty() ? quote(name) : quote(schema) + "." + quote(name);
}

// Accepts what can be written without quotes and still mean the same name: up to 63 characters, a
// capital first, then capitals, digits, _ or $. RATE_2 passes; Rate and 2RATE do not.
bool plain_name(const std::string& name) {
    if (name.empty() || name.size() > 63 || !(name[0] >= 'A' && name[0] <= 'Z')) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$')) return false;
    return true;
}

// In dialect 1 a name that is not plain is replaced by an empty pair of quotes, so the name itself
// never reaches the statement. Otherwise the name is wrapped and inner quotes are doubled: a"b
// becomes "a""b".
std::string quote(const std::string& name) {
    if (dialect1) return plain_name(name) ? name : "\"\"";
    std::string s = "\"";
    for (char c : name) s += c == '"' ? std::string("\"\"") : std::string(1, c);
    return s + "\"";
}

// NULL and empty text both give if_null. read_type passes -1 for the character set, because 0 is a
// real set id and must stay distinct from an absent one.
int number(const std::optional<std::string>& v, int if_null) {
    if (!v || v->empty()) return if_null;
    return std::atoi(v->c_str());
}
std::string text(const std::optional<std::string>& v) { return v ? trim(*v) : std::string(); }

// The row must hold type_column_count values from `at` on, in the order of type_columns.
CatalogueType read_type(const Row& r, std::size_t at) {
    CatalogueType t;
    t.type = number(r[at]);
    t.sub_type = number(r[at + 1]);
    t.length = number(r[at + 2]);
    t.scale = number(r[at + 3]);
    t.precision = number(r[at + 4]);
    t.chars = number(r[at + 5]);
    t.charset_id = number(r[at + 6], -1);
    t.charset = text(r[at + 7]);
    t.bytes_per_char = number(r[at + 8], 1);
    return t;
}

std::string sql_of(const CatalogueType& t) {
    const std::string cs = t.charset.empty() ? "" : " CHARACTER SET " + t.charset;
    // A scaled or sub-typed integer is spelled as NUMERIC or DECIMAL. The catalogue keeps the
    // scale negative, and a precision of 0 falls back to the widest the storage holds: type 8 with
    // scale -2, sub type 0 and no precision gives NUMERIC(9,2).
    auto exact = [&](const char* base) -> std::string {
        if (t.scale == 0 && t.sub_type == 0) return base;
        const int p = t.precision ? t.precision : (t.type == 7 ? 4 : t.type == 8 ? 9 : 18);
        return std::string(t.sub_type == 2 ? "DECIMAL(" : "NUMERIC(") + std::to_string(p) + "," +
               std::to_string(-t.scale) + ")";
    };
    switch (t.type) {
        case 7: return exact("SMALLINT");
        case 8: return exact("INTEGER");
        case 16: return exact("BIGINT");
        case 10: return "FLOAT";
        case 27: return "DOUBLE PRECISION";
        case 12: return "DATE";
        case 13: return "TIME";
        case 35: return "TIMESTAMP";
        case 28: return "TIME WITH TIME ZONE";
        case 29: return "TIMESTAMP WITH TIME ZONE";
        case 23: return "BOOLEAN";
        case 14: return "CHAR(" + std::to_string(t.characters()) + ")" + cs;
        case 37: return "VARCHAR(" + std::to_string(t.characters()) + ")" + cs;
        case 40: return "CSTRING(" + std::to_string(t.characters()) + ")" + cs;
        case 261: return "BLOB SUB_TYPE " + std::to_string(t.sub_type) + (t.sub_type == 1 ? cs : "");
    }
    // Empty means the type has no spelling here; callers test for it and refuse to rebuild the
    // object.
    return "";
}

// Names missing from the map, CHAR and VARCHAR among them, give -1.
int type_code(const TypeInfo& t) {
    static const std::map<std::string, int> codes = {{"INTEGER", 8},    {"SMALLINT", 7}, {"DOUBLE PRECISION", 27},
                                                     {"TIMESTAMP", 35}, {"DATE", 12},    {"TIME", 13},
                                                     {"CSTRING", 40},   {"BLOB", 261}};
    auto it = codes.find(t.name);
    return it == codes.end() ? -1 : it->second;
}

bool read_functions(Database& db, std::vector<Declared>& out, std::string& error) {
    std::vector<Row> rows;
    if (!db.query("SELECT f.RDB$FUNCTION_NAME, f.RDB$MODULE_NAME, f.RDB$ENTRYPOINT, f.RDB$ENGINE_NAME, "
                  "f.RDB$RETURN_ARGUMENT, f.RDB$OWNER_NAME, " +
                      std::string(schemas ? "f.RDB$SCHEMA_NAME" : "''") +
                      " FROM RDB$FUNCTIONS f WHERE f.RDB$PACKAGE_NAME IS NULL AND "
                      "COALESCE(f.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY f.RDB$FUNCTION_NAME",
                  rows)) {
        error = db.error();
        return false;
    }
    // Holds positions in `out` rather than pointers, since push_back may move the elements. Taking
    // out.size() as the position also keeps it right when `out` was not empty at the start.
    std::map<std::string, std::size_t> at;
    for (const Row& r : rows) {
        Declared d;
        d.name = text(r[0]);
        d.module = text(r[1]);
        d.entry_point = text(r[2]);
        d.engine = text(r[3]);
        d.return_argument = number(r[4]);
        d.owner = text(r[5]);
        d.schema = text(r[6]);
        // The key has the same shape as the first column of the argument query, schema, dot, name,
        // so that the lookup below finds it.
        at[d.schema + "." + d.name] = out.size();
        out.push_back(d);
    }
    // A UDR function's argument keeps its type in RDB$FIELDS (after a restore its
    // own columns read 0); a legacy one's is in the argument row.
    rows.clear();
    const std::string q =
        "SELECT " + std::string(schemas ? "TRIM(a.RDB$SCHEMA_NAME)" : "''") +
        " || '.' || TRIM(a.RDB$FUNCTION_NAME), a.RDB$ARGUMENT_POSITION, a.RDB$MECHANISM, "
        "COALESCE(d.RDB$FIELD_TYPE, a.RDB$FIELD_TYPE), COALESCE(d.RDB$FIELD_SUB_TYPE, a.RDB$FIELD_SUB_TYPE), "
        "COALESCE(d.RDB$FIELD_LENGTH, a.RDB$FIELD_LENGTH), COALESCE(d.RDB$FIELD_SCALE, a.RDB$FIELD_SCALE), "
        "COALESCE(d.RDB$FIELD_PRECISION, a.RDB$FIELD_PRECISION), "
        "COALESCE(d.RDB$CHARACTER_LENGTH, a.RDB$CHARACTER_LENGTH), "
        "COALESCE(d.RDB$CHARACTER_SET_ID, a.RDB$CHARACTER_SET_ID), cs.RDB$CHARACTER_SET_NAME, "
        "cs.RDB$BYTES_PER_CHARACTER, a.RDB$ARGUMENT_NAME "
        "FROM RDB$FUNCTION_ARGUMENTS a LEFT JOIN RDB$FIELDS d ON d.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE "
        "LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = "
        "COALESCE(d.RDB$CHARACTER_SET_ID, a.RDB$CHARACTER_SET_ID) WHERE a.RDB$PACKAGE_NAME IS NULL "
        "ORDER BY a.RDB$FUNCTION_NAME, a.RDB$ARGUMENT_POSITION";
    if (!db.query(q, rows)) {
        error = db.error();
        return false;
    }
    for (const Row& r : rows) {
        auto it = at.find(text(r[0]));
        // The argument query does not filter out system functions, so rows whose function was not
        // listed above are passed over.
        if (it == at.end()) continue;
        Argument a;
        a.position = number(r[1]);
        a.mechanism = number(r[2]);
        // Columns 0 to 2 are key, position and mechanism; the nine type columns take 3 to 11,
        // which leaves the argument's name at 12.
        a.type = read_type(r, 3);
        a.name = text(r[3 + type_column_count]);
        // Rows come sorted by position, so args ends up in ascending order with the result, where
        // there is one at position 0, first.
        out[it->second].args.push_back(a);
    }
    return true;
}

// Walks the text once, with `i` always moving forward. Unquoted names are folded to upper case and
// quoted ones keep their spelling, so both compare directly with catalogue names. Keywords are not
// told apart: COUNT( counts as a call, and callers are expected to intersect the set with names
// they know.
std::set<std::string> names_in(const std::string& src, bool calls_only) {
    std::set<std::string> out;
    auto is_start = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    auto is_part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$'; };
    std::size_t i = 0;
    while (i < src.size()) {
        const char c = src[i];
        std::string name;
        if (c == '\'') {
            // A quote followed by another quote is part of the literal: in 'it''s' the body skips
            // the second of the pair, and the loop stops at the last one. An unclosed literal runs
            // to the end of the text.
            for (++i; i < src.size() && !(src[i] == '\'' && (i + 1 >= src.size() || src[i + 1] != '\'')); ++i)
                if (src[i] == '\'') ++i;
            ++i;
            continue;
        }
        if (c == '-' && i + 1 < src.size() && src[i + 1] == '-') {
            while (i < src.size() && src[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            const std::size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? src.size() : end + 2;
            continue;
        }
        if (c == '"') {
            for (++i; i < src.size(); ++i) {
                if (src[i] == '"') {
                    if (i + 1 < src.size() && src[i + 1] == '"') ++i;
                    else break;
                }
                name += src[i];
            }
            ++i;
        } else if (is_start(c)) {
            for (; i < src.size() && is_part(src[i]); ++i)
                name += static_cast<char>(std::toupper(static_cast<unsigned char>(src[i])));
        } else {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < src.size() && std::isspace(static_cast<unsigned char>(src[j]))) ++j;
        // Blanks and line breaks may stand between a name and its parenthesis: Rate (X) yields
        // RATE, while X, followed by ")", is left out when only calls are wanted.
        if (!calls_only || (j < src.size() && src[j] == '(')) out.insert(name);
    }
    return out;
}

std::set<std::string> called_names(const std::string& src) { return names_in(src, true); }
std::set<std::string> named_in(const std::string& src) { return names_in(src, false); }

}  // namespace tavro::declare
