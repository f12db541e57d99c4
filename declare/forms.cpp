/*
 * Translates a function declaration between its legacy form (DECLARE EXTERNAL FUNCTION) and its
 * UDR form (CREATE OR ALTER FUNCTION ... ENGINE UDR), checking it against the entry point it
 * names. find_entry supplies the Entry, and to_udr and to_legacy first split the catalogue's rows
 * with shape_of, then compare types one by one and build the SQL as text. Both return a Move that
 * carries either a statement or a reason for refusing. The pointers they work with lead into the
 * caller's Declared and the entries table, so these must outlive their use.
 */
#include "forms.h"

#include <cstring>

#include "udr_form.h"

namespace tavro::declare {
namespace {

// A name as an unquoted declaration stores it.
std::string upper_name(std::string s) {
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Borrowed pointers into a Declared's args, valid only while that Declared lives unchanged. result
// stays null when no row has position 0.
struct Shape {
    std::vector<const Argument*> args;
    const Argument* result = nullptr;
};

// Position 0 marks the returned value. The other rows keep the order they have in d.args, which
// the callers match index by index with the entry's arg_info.
Shape shape_of(const Declared& d) {
    Shape s;
    for (const Argument& a : d.args) {
        if (a.position == 0) s.result = &a;
        else s.args.push_back(&a);
    }
    return s;
}

}  // namespace

// An empty lib matches any library, and the first match in table order wins. Workers are never
// found, even by their exact name. Null means no such entry point.
const Entry* find_entry(const std::string& lib, const std::string& entry_point) {
    for (const Entry& e : entries)
        if (e.kind != Kind::worker && e.name == entry_point && (lib.empty() || e.lib == lib)) return &e;
    return nullptr;
}

std::string module_base(std::string m) {
    const std::size_t slash = m.find_last_of("/\\");
    if (slash != std::string::npos) m.erase(0, slash + 1);
    for (const char* ext : {".so", ".dll", ".DLL"}) {
        const std::size_t n = std::strlen(ext);
        // The strict comparison keeps a name that is nothing but an extension from becoming empty.
        if (m.size() > n && m.compare(m.size() - n, n, ext) == 0) m.erase(m.size() - n);
    }
    return m;
}

// The arguments of an entry point as the engine passes them (a blob result is
// the last one) and the declared result, split from the catalogue's rows.
Move to_udr(const Declared& d, const Entry& e) {
    // The statement is filled in only at the very end, so a refusal at any step returns a Move
    // with a reason and no statement, though notes gathered so far stay in it.
    Move m{d.name, "", d.schema, {}, "", &e};
    const Shape s = shape_of(d);
    auto refuse = [&](const std::string& why) {
        m.reason = why;
        return m;
    };
    // Must come before the loop, which indexes arg_info by the declared argument's number.
    if (s.args.size() != e.arg_info.size())
        return refuse(std::to_string(s.args.size()) + " arguments declared, the entry point " + e.name + " takes " +
                      std::to_string(e.arg_info.size()));
    // Parameter names: the database's own where it has them, ours otherwise.
    std::vector<std::string> types, names;
    bool without_null = false;
    for (std::size_t i = 0; i < s.args.size(); ++i) {
        const Argument& a = *s.args[i];
        const TypeInfo& want = e.arg_info[i];
        const std::string pos = "argument " + std::to_string(i + 1);
        // A scaled number is refused even when its base type fits: NUMERIC(9,2) is stored as an
        // integer with scale -2, so the entry point would see 1.50 as 150.
        if (a.type.type != type_code(want) || (!want.text && a.type.scale != 0))
            return refuse(pos + " is " + (sql_of(a.type).empty() ? "of an unknown type" : sql_of(a.type)) +
                          ", the entry point takes " + want.name);
        if (want.name == "BLOB") {
            if (a.mechanism != 3) return refuse(pos + " is not passed as a blob");
        } else if (a.mechanism != 1 && a.mechanism != 5) {
            return refuse(pos + (a.mechanism == 0 ? " is passed BY VALUE" : " is passed BY DESCRIPTOR") +
                          ", the entry point takes it by reference");
        }
        // Mechanism 1 is by reference without NULL, 5 by reference with it. One argument of the
        // first kind is enough to set the flag for the whole function.
        without_null |= a.mechanism == 1;
        // The name is quoted in the statement below, so one of ours must be in upper case already
        // to be usable unquoted.
        names.push_back(a.name.empty() ? upper_name(udr_parameter_name(e, i)) : a.name);
        if (want.text) {
            int n = a.type.characters();
            if (n > udr_max_varchar) {
                m.notes.push_back(pos + " CSTRING(" + std::to_string(n) + ") becomes VARCHAR(" +
                                  std::to_string(udr_max_varchar) + "), the longest there is");
                n = udr_max_varchar;
            }
            types.push_back("VARCHAR(" + std::to_string(n) + ") CHARACTER SET " +
                            (a.type.charset.empty() ? "NONE" : a.type.charset));
        } else {
            types.push_back(want.name);
        }
    }
    std::string result;
    if (e.kind == Kind::blob) {
        // With three entries in arg_info, the declaration must say RETURNS PARAMETER 3 and have no
        // row at position 0.
        if (s.result || d.return_argument != static_cast<int>(s.args.size()))
            return refuse("the result is not RETURNS PARAMETER " + std::to_string(s.args.size()) +
                          " as the entry point " + e.name + " gives it");
        // The blob result was checked as the last argument in the loop; the UDR form names it only
        // under RETURNS, so it leaves both lists, which must stay equally long.
        types.pop_back();
        names.pop_back();
        result = "BLOB";
    } else {
        if (!s.result || d.return_argument != 0) return refuse("the result is returned in an argument");
        const Argument& r = *s.result;
        const TypeInfo& want = e.result_info;
        if (r.type.type != type_code(want) || (!want.text && r.type.scale != 0))
            return refuse("the result is " + (sql_of(r.type).empty() ? "of an unknown type" : sql_of(r.type)) +
                          ", the entry point returns " + want.name);
        // FREE_IT is stored as the negative of the mechanism.
        const bool free_it = r.mechanism < 0, by_value = r.mechanism == 0;
        // A text result of a by_value entry is still expected by reference, since a C string comes
        // back as a pointer.
        const bool want_free = e.kind == Kind::free_it, want_value = e.kind == Kind::by_value && !want.text;
        if (free_it != want_free || by_value != want_value)
            return refuse(std::string("the result is declared ") +
                          (free_it    ? "FREE_IT"
                           : by_value ? "BY VALUE"
                                      : "by reference") +
                          ", the entry point returns it " +
                          (want_free    ? "FREE_IT"
                           : want_value ? "BY VALUE"
                                        : "by reference"));
        if (want.text) {
            int n = r.type.characters();
            if (n > udr_max_varchar) {
                m.notes.push_back("the result CSTRING(" + std::to_string(n) + ") becomes VARCHAR(" +
                                  std::to_string(udr_max_varchar) + ")");
                n = udr_max_varchar;
            }
            result = "VARCHAR(" + std::to_string(n) + ") CHARACTER SET " +
                     (r.type.charset.empty() ? "NONE" : r.type.charset);
        } else {
            result = want.name;
        }
    }
    m.null_change = without_null;
    if (without_null)
        m.notes.push_back(
            "an argument declared without NULL received a zero or empty value for SQL NULL; it now "
            "receives NULL, and the function gives NULL");
    std::string st = "CREATE OR ALTER FUNCTION " + qualified(d.schema, d.name);
    for (std::size_t i = 0; i < types.size(); ++i) st += (i ? ",\n  " : " (\n  ") + quote(names[i]) + " " + types[i];
    st += types.empty() ? " ()\n" : ")\n";
    st += "  RETURNS " + result + "\n";
    if (!udr_not_deterministic.count(e.name)) st += "  DETERMINISTIC\n";
    st += "  EXTERNAL NAME '" + std::string(udr_module) + "!" + e.name + "' ENGINE UDR";
    m.statement = st;
    return m;
}

// The way back: the Declared here is in UDR form, so a blob result is a returned value instead of
// the last argument, and text is VARCHAR.
Move to_legacy(const Declared& d, const Entry& e) {
    Move m{d.name, "", d.schema, {}, "", &e};
    const Shape s = shape_of(d);
    auto refuse = [&](const std::string& why) {
        m.reason = why;
        return m;
    };
    // A blob entry with three in arg_info shows two arguments in the UDR form.
    const std::size_t shown = e.kind == Kind::blob ? e.arg_info.size() - 1 : e.arg_info.size();
    if (s.args.size() != shown || !s.result)
        return refuse(std::to_string(s.args.size()) + " arguments declared, the entry point " + e.name + " takes " +
                      std::to_string(shown));
    auto legacy_type = [&](const CatalogueType& t, const TypeInfo& want, std::string& out) {
        if (want.text) {
            // 37 is the catalogue's code for VARCHAR, 261 below the one for BLOB.
            if (t.type != 37) return false;
            out = "CSTRING(" + std::to_string(t.characters()) + ") CHARACTER SET " +
                  (t.charset.empty() ? "NONE" : t.charset);
            return true;
        }
        if (want.name == "BLOB") {
            out = "BLOB";
            return t.type == 261;
        }
        out = want.name;
        return t.type == type_code(want) && t.scale == 0;
    };
    std::string st = "DECLARE EXTERNAL FUNCTION " + qualified(d.schema, d.name);
    for (std::size_t i = 0; i < e.arg_info.size(); ++i) {
        std::string t;
        // The test of i comes first because the blob result has no declared argument to look up;
        // its type is set below.
        if (i < shown && !legacy_type(s.args[i]->type, e.arg_info[i], t))
            return refuse("argument " + std::to_string(i + 1) + " is " + sql_of(s.args[i]->type) +
                          ", the entry point takes " + e.arg_info[i].name);
        if (i >= shown) t = "BLOB";
        // NULL lets the function receive SQL NULL as a null pointer; without it a zero or empty
        // value would arrive. Blob arguments are written without it.
        st += (i ? ",\n  " : "\n  ") + t + (e.blob_args[i] ? "" : " NULL");
    }
    st += "\n  RETURNS ";
    if (e.kind == Kind::blob) {
        if (s.result->type.type != 261) return refuse("the result is not a BLOB");
        // Parameters count from 1, so the size of arg_info is the position of the last one, the
        // blob.
        st += "PARAMETER " + std::to_string(e.arg_info.size());
    } else {
        std::string t;
        if (!legacy_type(s.result->type, e.result_info, t))
            return refuse("the result is " + sql_of(s.result->type) + ", the entry point returns " +
                          e.result_info.name);
        // Text that is not FREE_IT gets no keyword, which means by reference.
        st += t + (e.kind == Kind::free_it ? " FREE_IT" : e.text_result ? "" : " BY VALUE");
    }
    st += "\n  ENTRY_POINT '" + e.name + "' MODULE_NAME '" + e.lib + "'";
    m.statement = st;
    return m;
}

}  // namespace tavro::declare
