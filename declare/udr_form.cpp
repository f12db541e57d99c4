// Differences from the legacy declarations, all of them what the UDR interface
// allows and the legacy one could not:
// - text is VARCHAR of the same set, not CSTRING;
// - a blob result is the function's result, not a hidden last argument;
// - no NULL keyword: a UDR function always sees the null flags, and the glue
//   passes a NULL as the null pointer the legacy declarations ask for;
// - DETERMINISTIC where the result depends on the arguments alone.
#include "udr_form.h"

#include <algorithm>

namespace tavro::declare {

// The random numbers, new UUIDs (clock and random node) and the server's files.
const std::set<std::string> udr_not_deterministic = {
    "intrandom", "getrandom",     "doublerandom", "f_rand",                                 // random numbers
    "uuid1mac",  "uuid1maccompr", "uuid1rand",    "uuid1randcompr", "uuid4", "uuid4compr",  // new UUIDs
    "blob_save", "blob_load",                                                               // files on the server
};

const char* const udr_module = "tavro_udr";

std::string udr_type(const std::string& legacy) {
    const std::string cstring = "CSTRING(";
    if (legacy.compare(0, cstring.size(), cstring) != 0) return legacy;
    const std::size_t close = legacy.find(')');
    const int n = std::min(std::stoi(legacy.substr(cstring.size(), close - cstring.size())), udr_max_varchar);
    return "VARCHAR(" + std::to_string(n) + legacy.substr(close);
}

int udr_longest_length(const Entry& e, int position) {
    const TypeInfo& t = position < 0 ? e.result_info : e.arg_info[static_cast<std::size_t>(position)];
    return std::min(t.length, udr_max_varchar);
}

std::string udr_parameter_name(const Entry& e, std::size_t position) {
    return position < e.arg_names.size() ? e.arg_names[position] : "A" + std::to_string(position + 1);
}

std::string udr_declaration(const Entry& e, int n, Lengths lengths) {
    auto length = [&](int position) {
        if (n) return n;
        return lengths == Lengths::longest ? udr_longest_length(e, position) : udr_default_length(e, position);
    };
    std::string s = "CREATE OR ALTER FUNCTION " + sql_name(e);
    const std::size_t shown = e.kind == Kind::blob ? e.args.size() - 1 : e.args.size();
    for (std::size_t i = 0; i < shown; ++i)
        s += (i ? ",\n  " : " (\n  ") + udr_parameter_name(e, i) + " " +
             udr_type(type_text(e.arg_info[i], length(static_cast<int>(i))));
    s += shown ? ")\n" : " ()\n";
    s += "  RETURNS " + (e.kind == Kind::blob ? std::string("BLOB") : udr_type(type_text(e.result_info, length(-1)))) +
         "\n";
    if (!udr_not_deterministic.count(e.name)) s += "  DETERMINISTIC\n";
    s += "  EXTERNAL NAME '" + std::string(udr_module) + "!" + e.name + "' ENGINE UDR;\n";
    return s;
}

}  // namespace tavro::declare
