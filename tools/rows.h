// The functions as the families' .def rows describe them: the table the generator
// (tavro_gen) and the declaration tool (tavro-declare) both read. rows.cpp fills
// it from udf_defs.inc and file_defs.inc, written by the build.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace tavro::rows {

enum class Kind { free_it, by_value, blob, worker };

struct Family {
    std::string lib, id, title;
    bool fb2_only;
};

// A type as a declaration prints it; texts keep their length apart so that a
// declaration can be written at another length.
struct TypeInfo {
    std::string name, charset;  // charset empty: the database's default
    bool text = false;
    int length = 0;
};

struct Entry {
    std::string lib, family, name, result;
    std::vector<std::string> args;  // SQL types as declared, without the NULL keyword
    std::vector<bool> blob_args;
    Kind kind;
    std::string doc;
    bool text_result = false;
    std::vector<TypeInfo> arg_info;
    TypeInfo result_info;
    // One name per argument the SQL caller passes (TAVRO_PARAMS; a blob result's
    // hidden output blob has none), and the examples (TAVRO_EXAMPLE), each
    // "EXPR => RESULT" as the engine case files print results.
    std::vector<std::string> arg_names;
    std::vector<std::string> examples;
};

extern std::vector<Family> families;
extern std::vector<Entry> entries;

// Fills families and entries from the .def rows.
void load();
// Duplicate exports or SQL names, over-long names, malformed blob rows: the count,
// each told on standard error.
int check();

// The type at a declared length of n characters (0: the row's own).
std::string type_text(const TypeInfo& t, int n = 0);

// Entry-point names that Firebird reserves or cannot call unquoted, or that name
// one of its built-in functions; their SQL names carry renamed_prefix.
extern const std::set<std::string> firebird_names;
extern const std::string renamed_prefix;

std::string sql_name(const Entry& e);
bool in_flavour(const Entry& e, bool fb2);

}  // namespace tavro::rows
