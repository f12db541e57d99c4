// Writes, from the families' .def files, the DECLARE EXTERNAL FUNCTION and drop
// scripts and the list of exported symbols of each library for one build flavour,
// the function reference in Markdown, and in the Firebird 2 client build the
// CREATE FUNCTION ... ENGINE UDR and drop scripts of libtavro_udr.so.
//
//   tavro_gen <fb2|fb15> <sql-dir> <docs-dir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tavro_tokens.h"

namespace {

using tavro::sql::Charset;

enum class Kind { free_it, by_value, blob, worker };

struct Family {
    std::string lib, id, title;
    bool fb2_only;
};

struct Entry {
    std::string lib, family, name, result;
    std::vector<std::string> args;  // SQL types as declared, without the NULL keyword
    std::vector<bool> blob_args;
    Kind kind;
    std::string doc;
    bool text_result = false;
};

std::vector<Family> families;
std::vector<Entry> entries;

template <class T>
std::string sql_type() {
    std::string s = T::name;
    if constexpr (T::is_text) {
        s += "(" + std::to_string(T::length) + ")";
        if (T::charset != Charset::none) s += std::string(" CHARACTER SET ") + tavro::sql::charset_name(T::charset);
    }
    return s;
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
    }
};

void family(const std::string& lib, const char* id, const char* title, bool fb2_only) {
    families.push_back({lib, id, title, fb2_only});
}

template <class Decl>
void fn(const std::string& lib, const char* name, Kind kind, const char* doc) {
    Entry e{lib, families.back().id, name, "", {}, {}, kind, doc};
    Describe<Decl>::into(e);
    entries.push_back(std::move(e));
}

void worker(const std::string& lib, const char* name, const char* doc) {
    entries.push_back({lib, families.back().id, name, "", {}, {}, Kind::worker, doc});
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

// Entry-point names that Firebird 3 reserves or cannot call unquoted, or that name
// one of its built-in functions (a declaration would silently take the built-in's
// place in the whole database). Their SQL names carry the prefix below; the entry point keeps its name.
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
    "list"};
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

std::string declaration(const Entry& e) {
    std::string s = "DECLARE EXTERNAL FUNCTION " + sql_name(e);
    for (std::size_t i = 0; i < e.args.size(); ++i) {
        s += i ? ",\n  " : "\n  ";
        // Without NULL the engine passes a pointer to a zero value for SQL NULL and
        // the library's NULL test could never see it.
        s += e.args[i] + (e.blob_args[i] ? "" : " NULL");
    }
    s += "\n  RETURNS ";
    switch (e.kind) {
        case Kind::free_it: s += e.result + " FREE_IT"; break;
        // A text by value is a pointer the engine copies and does not free.
        case Kind::by_value: s += e.result + (e.text_result ? "" : " BY VALUE"); break;
        case Kind::blob: s += "PARAMETER " + std::to_string(e.args.size()); break;
        case Kind::worker: break;
    }
    s += "\n  ENTRY_POINT '" + e.name + "' MODULE_NAME '" + e.lib + "';\n";
    return s;
}

std::string signature(const Entry& e) {
    std::string s = sql_name(e) + "(";
    std::size_t shown = e.kind == Kind::blob ? e.args.size() - 1 : e.args.size();
    for (std::size_t i = 0; i < shown; ++i) s += (i ? ", " : "") + e.args[i];
    s += ")";
    return s;
}

std::string result_text(const Entry& e) {
    switch (e.kind) {
        case Kind::free_it: return e.result;
        case Kind::by_value: return e.result + (e.text_result ? "" : " (never NULL)");
        case Kind::blob: return "BLOB";
        case Kind::worker: return "";
    }
    return "";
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

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) std::cerr << "cannot write " << path << "\n";
    return static_cast<bool>(out);
}

std::string md_escape(std::string s) {
    std::string r;
    for (char c : s) {
        if (c == '|') r += "\\|";
        else r += c;
    }
    return r;
}

#include "gen_engine_notes.inc"

std::string reference() {
    std::string s;
    s += "# tavro function reference\n\n";
    s += "Generated from the libraries' declaration files; `build/docs/reference.md` is written by every build "
         "and a test keeps this copy equal to it.\n\n";
    s += "## Conventions\n\n";
    s += "- Every argument is passed by reference and declared with the keyword `NULL`, so SQL NULL reaches the "
         "function as a null pointer: unless a row says otherwise, any NULL argument gives a NULL result. A NULL "
         "blob arrives as a record with a null handle.\n";
    s +=
        "- Results marked *(never NULL)* are returned `BY VALUE`; all others are returned in a block that the "
        "engine frees (`FREE_IT`), or, for BLOB results, through the last (hidden) argument (`RETURNS PARAMETER n`).\n";
    s += "- `CSTRING` arguments and results without a character set take the connection's bytes as they are "
         "(declare the database with a single-byte character set, or `NONE`, for the text families).\n";
    s += "- A `CHAR` value reaches a `CSTRING` argument padded with blanks to its declared length: `roman2arabic` "
         "of a `CHAR(5)` column holding `XIV` sees `XIV  ` and gives -1, and an operator read from a `CHAR(3)` column "
         "makes `aif` choose its else-text. Pass a `VARCHAR`, or `TRIM(...)` the column.\n";
    s += "- SQL names equal the entry-point names, except for names that Firebird 3 reserves or cannot call "
         "unquoted (such as `week`, or a name that starts with `_`), or that name one of its built-in functions: those "
         "are declared with the prefix `" +
         renamed_prefix + "` (for example `" + renamed_prefix +
         "upper`), so that the built-in keeps its meaning. Renamed here:";
    std::vector<std::string> renamed;
    for (const Entry& e : entries)
        if (e.kind != Kind::worker && sql_name(e) != e.name) renamed.push_back("`" + sql_name(e) + "`");
    if (renamed.empty()) s += " none yet";
    for (std::size_t i = 0; i < renamed.size(); ++i) s += (i ? ", " : " ") + renamed[i];
    s += ".\n\n";
    s += engine_notes;
    for (const char* lib : {"tavro_udf", "tavro_file"}) {
        s += std::string("## ") + lib + "\n\n";
        for (const Family& f : families) {
            if (f.lib != lib) continue;
            s += "### " + f.title + (f.fb2_only ? " (Firebird 2 client build only)" : "") + "\n\n";
            bool any_fn = false, any_worker = false;
            for (const Entry& e : entries)
                if (e.lib == lib && e.family == f.id) (e.kind == Kind::worker ? any_worker : any_fn) = true;
            if (any_fn) {
                s += "| SQL function | result | what it computes |\n|---|---|---|\n";
                for (const Entry& e : entries)
                    if (e.lib == lib && e.family == f.id && e.kind != Kind::worker)
                        s += "| `" + md_escape(signature(e)) + "` | " + result_text(e) + " | " + md_escape(e.doc) +
                             " |\n";
                s += "\n";
            }
            if (any_worker) {
                s += "Exported for C callers, not declared to the engine:\n\n";
                for (const Entry& e : entries)
                    if (e.lib == lib && e.family == f.id && e.kind == Kind::worker)
                        s += "- `" + e.name + "`: " + e.doc + "\n";
                s += "\n";
            }
        }
    }
    return s;
}

#include "gen_udr.inc"

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[1]) != "fb2" && std::string(argv[1]) != "fb15")) {
        std::cerr << "usage: tavro_gen <fb2|fb15> <sql-dir> <docs-dir>\n";
        return 2;
    }
    const bool fb2 = std::string(argv[1]) == "fb2";
    const std::string sql_dir = argv[2], docs_dir = argv[3];
    std::error_code ec;
    std::filesystem::create_directories(sql_dir, ec);
    std::filesystem::create_directories(docs_dir, ec);

    load();
    if (int errors = check()) return errors;

    bool ok = true;
    for (const char* lib : {"tavro_udf", "tavro_file"}) {
        std::string decl = std::string("/* ") + lib + ": declarations for the Firebird " + (fb2 ? "2" : "1.5") +
                           " client build. Generated; do not edit.\n"
                           "   Run into a database with isql: isql-fb -i " +
                           lib + ".sql <database> */\n\n";
        std::string drop =
            std::string("/* ") + lib + ": removes every declaration of " + lib + ".sql. Generated; do not edit. */\n\n";
        std::vector<std::string> exports;
        for (const Entry& e : entries) {
            if (e.lib != lib || !in_flavour(e, fb2)) continue;
            exports.push_back(e.name);
            if (e.kind == Kind::worker) continue;
            decl += declaration(e) + "\n";
            drop += "DROP EXTERNAL FUNCTION " + sql_name(e) + ";\n";
        }
        decl += "COMMIT;\n";
        drop += "COMMIT;\n";
        std::sort(exports.begin(), exports.end());
        std::string exp;
        for (const std::string& n : exports) exp += n + "\n";
        ok &= write_file(sql_dir + "/" + lib + ".sql", decl);
        ok &= write_file(sql_dir + "/" + lib + "_drop.sql", drop);
        ok &= write_file(sql_dir + "/" + lib + ".exports", exp);
    }
    if (fb2) ok &= write_udr_scripts(sql_dir);
    ok &= write_file(docs_dir + "/reference.md", reference());
    return ok ? 0 : 1;
}
