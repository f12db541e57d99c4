// Writes, from the families' .def files, the list of exported symbols of each
// library for one build flavour and the function reference in Markdown. The
// declaration scripts are tavro-declare's output (tools/write_scripts.sh).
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

#include "rows.h"

namespace {

using namespace tavro::rows;

// A blob row's last argument is the hidden output blob, so it is left out: three declared
// arguments show as two. The subtraction needs at least one argument, which check() has made sure
// of for blob rows before main calls reference().
std::string signature(const Entry& e) {
    std::string s = sql_name(e) + "(";
    std::size_t shown = e.kind == Kind::blob ? e.args.size() - 1 : e.args.size();
    for (std::size_t i = 0; i < shown; ++i) s += (i ? ", " : "") + e.args[i];
    s += ")";
    return s;
}

// A BY VALUE result gets the never-NULL mark unless it is a text. Blob rows ignore the stored
// result type, and workers have no SQL result to show.
std::string result_text(const Entry& e) {
    switch (e.kind) {
        case Kind::free_it: return e.result;
        case Kind::by_value: return e.result + (e.text_result ? "" : " (never NULL)");
        case Kind::blob: return "BLOB";
        case Kind::worker: return "";
    }
    return "";
}

// A failed open leaves the stream in its failed state, so the one test after the write reports
// that case too. Binary mode keeps each newline a single LF on every platform.
bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) std::cerr << "cannot write " << path << "\n";
    return static_cast<bool>(out);
}

// A bare pipe would end the Markdown table cell early, so "a|b" becomes "a\|b".
std::string md_escape(std::string s) {
    std::string r;
    for (char c : s) {
        if (c == '|') r += "\\|";
        else r += c;
    }
    return r;
}

#include "gen_engine_notes.inc"

// Reads the tables that load() fills and takes no build flavour: families of the Firebird 2 build
// are included and marked in their heading, so the text is the same for fb2 and fb15.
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
    // Workers are skipped because they are never declared in SQL. An entry named week would be
    // listed here as tavro_week.
    std::vector<std::string> renamed;
    for (const Entry& e : entries)
        if (e.kind != Kind::worker && sql_name(e) != e.name) renamed.push_back("`" + sql_name(e) + "`");
    if (renamed.empty()) s += " none yet";
    for (std::size_t i = 0; i < renamed.size(); ++i) s += (i ? ", " : " ") + renamed[i];
    s += ".\n\n";
    s += engine_notes;
    // These names must equal the ones load() gives its rows; a family under any other library name
    // would be left out of the reference without a message.
    for (const char* lib : {"tavro_udf", "tavro_file"}) {
        s += std::string("## ") + lib + "\n\n";
        for (const Family& f : families) {
            if (f.lib != lib) continue;
            s += "### " + f.title + (f.fb2_only ? " (Firebird 2 client build only)" : "") + "\n\n";
            // A first pass over the rows finds which kinds the family has, so that neither a table
            // header nor the C callers' sentence appears with nothing under it.
            bool any_fn = false, any_worker = false;
            // The conditional yields one of the two flags itself, and the assignment sets that
            // one.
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
                // These rows form a list, not a table, so their text needs no pipe escaping.
                for (const Entry& e : entries)
                    if (e.lib == lib && e.family == f.id && e.kind == Kind::worker)
                        s += "- `" + e.name + "`: " + e.doc + "\n";
                s += "\n";
            }
        }
    }
    return s;
}

}  // namespace

// Exit status is 2 for wrong usage, the error count when check() rejects the rows, and 1 when a
// file could not be written.
int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[1]) != "fb2" && std::string(argv[1]) != "fb15")) {
        std::cerr << "usage: tavro_gen <fb2|fb15> <sql-dir> <docs-dir>\n";
        return 2;
    }
    const bool fb2 = std::string(argv[1]) == "fb2";
    const std::string sql_dir = argv[2], docs_dir = argv[3];
    // The error code only keeps create_directories from throwing; a directory that could not be
    // made shows up as a failed write_file.
    std::error_code ec;
    std::filesystem::create_directories(sql_dir, ec);
    std::filesystem::create_directories(docs_dir, ec);

    // Call this once: load() appends, so a second call would make check() report each row as a
    // duplicate export.
    load();
    // Stops before any file is written, since signature() relies on the blob rows having passed.
    if (int errors = check()) return errors;

    bool ok = true;
    for (const char* lib : {"tavro_udf", "tavro_file"}) {
        std::vector<std::string> exports;
        // Workers stay in, as C callers link to them, and the entry-point name is used, not the
        // SQL name: upper is exported as upper even though SQL sees tavro_upper.
        for (const Entry& e : entries)
            if (e.lib == lib && in_flavour(e, fb2)) exports.push_back(e.name);
        // Sorting makes the list independent of the order of the .def rows.
        std::sort(exports.begin(), exports.end());
        std::string exp;
        for (const std::string& n : exports) exp += n + "\n";
        // The &= does not short-circuit, so after one failure the remaining files are still
        // attempted.
        ok &= write_file(sql_dir + "/" + lib + ".exports", exp);
    }
    ok &= write_file(docs_dir + "/reference.md", reference());
    return ok ? 0 : 1;
}
