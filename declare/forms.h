// A database's declaration of one of our functions in the other form: the
// statement that replaces it, or why it cannot be replaced.
#pragma once

#include <string>
#include <vector>

#include "catalogue.h"

namespace tavro::declare {

struct Move {
    std::string name, reason;        // reason: why it cannot move (empty: it can)
    std::string schema;              // Firebird 6
    std::vector<std::string> notes;  // what changes for callers
    std::string statement;
    const Entry* e = nullptr;
    bool null_change = false;  // an argument declared without NULL: NULL now reaches the function
};

// The library row a module name and entry point stand for, or null.
const Entry* find_entry(const std::string& lib, const std::string& entry_point);
// A module name as the engine resolves it: no directory, no .so or .dll.
std::string module_base(std::string m);

// Legacy to UDR: the same SQL name, argument order, types, lengths and sets.
Move to_udr(const Declared& d, const Entry& e);
// UDR to legacy: types and lengths from the catalogue, NULL keywords, FREE_IT,
// BY VALUE and RETURNS PARAMETER from the row (a UDR catalogue records none).
Move to_legacy(const Declared& d, const Entry& e);

}  // namespace tavro::declare
