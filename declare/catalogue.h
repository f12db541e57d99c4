// The catalogue: names as statements must spell them, types as RDB$FIELDS and
// RDB$FUNCTION_ARGUMENTS describe them, and the functions a database declares.
#pragma once

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client.h"
#include "tool.h"

namespace tavro::declare {

std::string trim(std::string s);

// Dialect 1 has no quoted names: there a name goes in as it is only when it is
// a plain upper-case one (anything else refuses the whole move, see move()).
extern bool dialect1;
bool plain_name(const std::string& name);
// Names read from a catalogue go into statements quoted, never as they are.
std::string quote(const std::string& name);
// Firebird 6 keeps names in schemas: there a function or index is named with its
// own (a bare name would go to the first schema of the search path).
extern bool schemas;
std::string qualified(const std::string& schema, const std::string& name);
// A literal of catalogue text (the only way a name enters a query).
std::string literal(const std::string& s);

int number(const std::optional<std::string>& v, int if_null = 0);
std::string text(const std::optional<std::string>& v);

// A type as the catalogue describes it (RDB$FIELDS or RDB$FUNCTION_ARGUMENTS).
struct CatalogueType {
    int type = 0, sub_type = 0, length = 0, scale = 0, precision = 0, chars = 0, charset_id = -1, bytes_per_char = 1;
    std::string charset;
    bool is_text() const { return type == 14 || type == 37 || type == 40; }
    // Characters of a text: RDB$CHARACTER_LENGTH, or, where a restore left it
    // empty, the byte length over the set's bytes per character.
    int characters() const { return chars > 0 ? chars : length / std::max(bytes_per_char, 1); }
};

// An argument (position 1 and on) or the result (position 0) of a function.
struct Argument {
    int position = 0, mechanism = 0;
    std::string name;  // a UDR or PSQL declaration's own; empty for a legacy one
    CatalogueType type;
};

struct Declared {
    std::string name, module, entry_point, engine, owner;
    std::string schema;  // Firebird 6; empty before
    int return_argument = 0;
    std::vector<Argument> args;  // position 0, where present, is the result
};

// The columns every type query selects, in this order, from a type source f and
// a character set cs.
extern const char* const type_columns;
constexpr std::size_t type_column_count = 9;

CatalogueType read_type(const Row& r, std::size_t at);
// The SQL spelling of a catalogue type; empty where it has none here.
std::string sql_of(const CatalogueType& t);
// The catalogue's type code of a row's tag.
int type_code(const TypeInfo& t);

// The names a source text calls: each identifier followed by "(", unquoted ones in
// upper case as the engine stores them; literals and comments skipped.
std::set<std::string> called_names(const std::string& src);
// Every name a source text holds (tables, columns, functions, ...), spelled so.
std::set<std::string> named_in(const std::string& src);

// Every function outside packages and the system's, with its arguments.
bool read_functions(Database& db, std::vector<Declared>& out, std::string& error);

}  // namespace tavro::declare
