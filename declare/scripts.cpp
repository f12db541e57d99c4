// The scripts tavro-declare writes on standard output: legacy (one per library,
// as the engine loads each from its own module) or UDR, or the drop scripts.
#include "scripts.h"

#include <fnmatch.h>

#include <algorithm>
#include <iostream>
#include <set>

#include "udr_form.h"

namespace tavro::declare {
namespace {

// The legacy declaration, its texts at n characters (0: the row's lengths).
std::string declaration(const Entry& e, int n = 0) {
    std::string s = "DECLARE EXTERNAL FUNCTION " + sql_name(e);
    for (std::size_t i = 0; i < e.args.size(); ++i) {
        s += i ? ",\n  " : "\n  ";
        // Without NULL the engine passes a pointer to a zero value for SQL NULL and
        // the library's NULL test could never see it.
        s += type_text(e.arg_info[i], n) + (e.blob_args[i] ? "" : " NULL");
    }
    s += "\n  RETURNS ";
    switch (e.kind) {
        case Kind::free_it: s += type_text(e.result_info, n) + " FREE_IT"; break;
        // A text by value is a pointer the engine copies and does not free.
        case Kind::by_value: s += type_text(e.result_info, n) + (e.text_result ? "" : " BY VALUE"); break;
        case Kind::blob: s += "PARAMETER " + std::to_string(e.args.size()); break;
        case Kind::worker: break;
    }
    s += "\n  ENTRY_POINT '" + e.name + "' MODULE_NAME '" + e.lib + "';\n";
    return s;
}

// The functions a script declares, in the rows' order, each with the length of
// its texts (0: the row's own).
struct Selected {
    const Entry* e;
    int length;
};

// The functions a form can declare in this build.
std::vector<const Entry*> declarable(bool udr) {
    std::vector<const Entry*> pool;
    for (const Entry& e : entries)
        if (e.kind != Kind::worker && (udr || in_flavour(e, fb2_build))) pool.push_back(&e);
    return pool;
}

// label: the option the patterns came from, for messages.
std::vector<Selected> select(const Options& o, bool udr, const std::string& label = "--only") {
    const std::vector<const Entry*> pool = declarable(udr);

    std::set<const Entry*> chosen;
    for (const std::string& pattern : o.only) {
        bool any = false;
        for (const Entry* e : pool)
            if (fnmatch(pattern.c_str(), sql_name(*e).c_str(), FNM_CASEFOLD) == 0) chosen.insert(e), any = true;
        if (any) continue;
        for (const Entry& e : entries)
            if (e.kind != Kind::worker && lower(pattern) == e.name && sql_name(e) != e.name)
                bad_input(label + ": no function " + pattern + "; its SQL name is " + sql_name(e));
        for (const Entry& e : entries)
            if (e.kind != Kind::worker && fnmatch(pattern.c_str(), sql_name(e).c_str(), FNM_CASEFOLD) == 0)
                bad_input(label + ": " + pattern + " is not in the Firebird 1.5 client build");
        bad_input(label + ": no function matches '" + pattern + "'");
    }
    for (const std::string& f : o.family) {
        // A library is always known, even one whose build has no function yet.
        const bool library = f == "tavro_udf" || f == "tavro_file";
        bool known = library;
        for (const Family& fam : families)
            if (fam.id == f) known = true;
        if (!known) bad_input("--family: no family '" + f + "' (a family of the reference, or tavro_udf, tavro_file)");
        bool any = false;
        for (const Entry* e : pool)
            if (e->family == f || e->lib == f) chosen.insert(e), any = true;
        if (!any && !library) bad_input("--family: " + f + " has no function in this form and build");
    }
    const bool all = o.only.empty() && o.family.empty();

    std::vector<Selected> r;
    std::set<std::string> lengths_used;
    const int form_max = udr ? udr_max_varchar : legacy_max_text;
    for (const Entry* e : pool) {
        if (!all && !chosen.count(e)) continue;
        int n = o.text_length;
        auto it = o.length.find(lower(sql_name(*e)));
        if (it != o.length.end()) {
            if (!has_text(*e)) bad_input("--length " + it->first + ": the function has no text argument or result");
            n = it->second;
            lengths_used.insert(it->first);
        }
        if (n && has_text(*e)) {
            const std::string opt = it != o.length.end() ? "--length " + it->first : std::string("--text-length");
            if (n > form_max)
                bad_input(opt + ": " + std::to_string(n) + " is over the " + (udr ? "UDR" : "legacy") +
                          " form's longest text, " + std::to_string(form_max));
            bool utf8 = e->result_info.text && e->result_info.charset == "UTF8";
            bool deflt = e->result_info.text && e->result_info.charset.empty();
            for (const TypeInfo& t : e->arg_info) {
                utf8 |= t.text && t.charset == "UTF8";
                deflt |= t.text && t.charset.empty();
            }
            if ((utf8 || deflt) && n > utf8_max_text)
                bad_input(opt + ": " + sql_name(*e) + " has " +
                          (utf8 ? "UTF8 text" : "text in the database's character set") + ", at most " +
                          std::to_string(utf8_max_text) + " characters");
        }
        r.push_back({e, has_text(*e) ? n : 0});
    }
    for (const auto& [name, n] : o.length)
        if (!lengths_used.count(name)) bad_input("--length " + name + ": not one of the functions declared");
    return r;
}

std::string legacy_header(const std::string& lib, bool complete, const std::string& shown, bool drop) {
    if (complete && drop)
        return "/* " + lib + ": removes every declaration of " + lib + ".sql. Generated; do not edit. */\n\n";
    if (complete)
        return std::string("/* ") + lib + ": declarations for the Firebird " + (fb2_build ? "2" : "1.5") +
               " client build. Generated; do not edit.\n"
               "   Run into a database with isql: isql-fb -i " +
               lib + ".sql <database> */\n\n";
    return "/* " + lib + ": " + (drop ? "removes the declarations" : "declarations") + " written by tavro-declare" +
           shown + " */\n\n";
}

std::string udr_header(bool complete, const std::string& shown, bool drop) {
    const std::string m = udr_module;
    if (complete && drop)
        return "/* " + m + ": removes every function of " + m + ".sql. Generated; do not edit. */\n\n";
    if (complete)
        return "/* " + m +
               ": every function of tavro_udf and tavro_file for the UDR engine (Firebird 3 and later).\n"
               "   Generated; do not edit. libtavro_udr.so must be in the engine's UDR module directory\n"
               "   (Debian: /usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/udr).\n"
               "   Run into a database with isql: isql-fb -i " +
               m + ".sql <database> */\n\n";
    return "/* " + m + ": " + (drop ? "removes the functions" : "functions for the UDR engine") +
           " written by tavro-declare" + shown + " */\n\n";
}

}  // namespace

int write_script(const Options& o) {
    const bool udr = o.form == "udr";
    if (udr && !fb2_build) bad_input("--form udr: the Firebird 1.5 client build has no UDR module");
    const std::vector<Selected> sel = select(o, udr);
    const std::vector<const Entry*> pool = declarable(udr);
    // A script of every function at the lengths of the build is the one it installs.
    const bool own_lengths = o.text_length == 0 && o.length.empty() && !o.longest;
    auto complete_for = [&](const std::string& lib) {
        auto in = [&](const Entry* e) { return lib.empty() || e->lib == lib; };
        return own_lengths && std::count_if(sel.begin(), sel.end(), [&](const Selected& s) { return in(s.e); }) ==
                                  std::count_if(pool.begin(), pool.end(), in);
    };
    const bool complete = complete_for("");
    std::string out;
    if (udr) {
        std::string body;
        for (const Selected& s : sel)
            body += o.drop ? "DROP FUNCTION " + sql_name(*s.e) + ";\n"
                           : udr_declaration(*s.e, s.length, o.longest ? Lengths::longest : Lengths::defaults) + "\n";
        out = udr_header(complete, o.shown, o.drop) + body + "COMMIT;\n";
    } else {
        // One script per library, as the engine loads each from its own module.
        for (const char* lib : {"tavro_udf", "tavro_file"}) {
            std::string body;
            const bool lib_complete = complete_for(lib);
            for (const Selected& s : sel)
                if (s.e->lib == lib)
                    body += o.drop ? "DROP EXTERNAL FUNCTION " + sql_name(*s.e) + ";\n"
                                   : declaration(*s.e, s.length) + "\n";
            // A library asked for by name gets its script even when it is empty.
            const bool named = std::find(o.family.begin(), o.family.end(), lib) != o.family.end();
            if (body.empty() && !named) continue;
            out += legacy_header(lib, lib_complete, o.shown, o.drop) + body + "COMMIT;\n";
        }
    }
    std::cout << out;
    std::cout.flush();
    return std::cout ? status_done : status_refused;
}

int write_examples(const Options& o) {
    // The functions are chosen as --only chooses them, from those this build declares.
    Options chosen;
    chosen.only = o.example_names;
    std::string out;
    for (const Selected& s : select(chosen, fb2_build, "--examples"))
        for (const std::string& x : s.e->examples) out += x + "\n";
    std::cout << out;
    std::cout.flush();
    return std::cout ? status_done : status_refused;
}

}  // namespace tavro::declare
