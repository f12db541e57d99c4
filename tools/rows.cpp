// The .def rows read by the compiler into the table of rows.h: each row's C++
// types (tavro_tokens.h) are described once here, at load().
#include "rows.h"

#include <iostream>

#include "tavro_tokens.h"

namespace tavro::rows {

using tavro::sql::Charset;

std::vector<Family> families;
std::vector<Entry> entries;

namespace {

template <class T>
std::string sql_type() {
    std::string s = T::name;
    if constexpr (T::is_text) {
        s += "(" + std::to_string(T::length) + ")";
        if (T::charset != Charset::none) s += std::string(" CHARACTER SET ") + tavro::sql::charset_name(T::charset);
    }
    return s;
}

template <class T>
TypeInfo type_info() {
    TypeInfo t;
    t.name = T::name;
    t.text = T::is_text;
    t.length = T::length;
    if constexpr (T::is_text)
        if (T::charset != Charset::none) t.charset = tavro::sql::charset_name(T::charset);
    return t;
}

template <class Decl>
struct Describe;
template <class R, class... A>
struct Describe<R(A...)> {
    static void into(Entry& e) {
        e.result = sql_type<R>();
        e.text_result = R::is_text;
        (e.args.push_back(sql_type<A>()), ...);
        (e.blob_args.push_back(A::is_blob), ...);
        e.result_info = type_info<R>();
        (e.arg_info.push_back(type_info<A>()), ...);
    }
};

void family(const std::string& lib, const char* id, const char* title, bool fb2_only) {
    families.push_back({lib, id, title, fb2_only});
}

template <class Decl>
void fn(const std::string& lib, const char* name, Kind kind, const char* doc) {
    Entry e{lib, families.back().id, name, "", {}, {}, kind, doc, false, {}, {}, {}, {}};
    Describe<Decl>::into(e);
    entries.push_back(std::move(e));
}

[[maybe_unused]] void worker(const std::string& lib, const char* name, const char* doc) {
    entries.push_back({lib, families.back().id, name, "", {}, {}, Kind::worker, doc, false, {}, {}, {}, {}});
}

}  // namespace

std::string type_text(const TypeInfo& t, int n) {
    if (!t.text) return t.name;
    std::string s = t.name + "(" + std::to_string(n ? n : t.length) + ")";
    if (!t.charset.empty()) s += " CHARACTER SET " + t.charset;
    return s;
}

#define TAVRO_FAMILY(id, title, fb2_only) family(lib, #id, title, fb2_only);
#define TAVRO_FN(name, result, args, doc) fn<result args>(lib, #name, Kind::free_it, doc);
#define TAVRO_FN_BYVALUE(name, result, args, doc) fn<result args>(lib, #name, Kind::by_value, doc);
#define TAVRO_FN_BLOB(name, args, doc) fn<::tavro::sql::Blob args>(lib, #name, Kind::blob, doc);
#define TAVRO_WORKER(name, doc) worker(lib, #name, doc);

void load() {
    {
        const std::string lib = "tavro_udf";
#include "udf_defs.inc"
    }
    {
        const std::string lib = "tavro_file";
#include "file_defs.inc"
    }
}

// Entry-point names that an engine we run on (Firebird 2.5 to 6) reserves or cannot
// call unquoted, or that name one of its built-in functions (a declaration would
// silently take the built-in's place in the whole database, or fail to parse). Their SQL names carry the prefix below; the entry point keeps its name.
const std::set<std::string> firebird_names = {
    // reserved words
    "character", "hour", "left", "lower", "minute", "month", "right", "second", "upper", "year",
    // keywords that can be declared but not called unquoted (name followed by "(")
    "millisecond", "week", "size", "space",
    // built-in functions
    "abs", "acos", "ascii_char", "ascii_val", "asin", "atan", "atan2", "bin_and", "bin_not", "bin_or", "bin_shl",
    "bin_shr", "bin_xor", "bit_length", "ceil", "ceiling", "char_length", "character_length", "char_to_uuid", "cos",
    "cosh", "cot", "dateadd", "datediff", "decode", "exp", "floor", "gen_id", "gen_uuid", "hash", "ln", "log", "log10",
    "lpad", "maxvalue", "minvalue", "mod", "octet_length", "overlay", "pi", "power", "rand", "replace", "reverse",
    "round", "rpad", "sign", "sin", "sinh", "sqrt", "tan", "tanh", "trunc", "uuid_to_char", "rdb$get_context",
    "rdb$set_context", "first_value", "last_value", "lag", "lead", "nth_value", "rank", "dense_rank", "row_number",
    "list",
    // Firebird 5: a keyword, "quarter(x)" fails to parse
    "quarter",
    // Firebird 6: built-in functions, which no declaration may name unquoted
    "ltrim", "rtrim"};
const std::string renamed_prefix = "tavro_";

std::string sql_name(const Entry& e) {
    // A leading underscore is no valid start of an unquoted SQL name either.
    bool needs_prefix = firebird_names.count(e.name) || e.name.empty() || e.name[0] == '_';
    return needs_prefix ? renamed_prefix + e.name : e.name;
}

bool in_flavour(const Entry& e, bool fb2) {
    for (const Family& f : families)
        if (f.lib == e.lib && f.id == e.family) return fb2 || !f.fb2_only;
    return true;
}

int check() {
    int errors = 0;
    std::set<std::string> names, symbols;
    for (const Entry& e : entries) {
        if (!symbols.insert(e.lib + ":" + e.name).second) {
            std::cerr << "duplicate export " << e.name << "\n";
            ++errors;
        }
        if (e.kind == Kind::worker) continue;
        std::string n = sql_name(e);
        if (!names.insert(e.lib + ":" + n).second) {
            std::cerr << "duplicate SQL name " << n << "\n";
            ++errors;
        }
        if (n.size() > 31) {
            std::cerr << "SQL name longer than 31 characters: " << n << "\n";
            ++errors;
        }
        if (e.kind == Kind::blob && (e.blob_args.empty() || !e.blob_args.back())) {
            std::cerr << e.name << ": a blob result needs the output BLOB as its last argument\n";
            ++errors;
        }
    }
    return errors;
}

}  // namespace tavro::rows
