// The UDR declarations: the same functions, SQL names, argument order and
// character sets as the legacy ones, declared for the module libtavro_udr.so.
#pragma once

#include <set>
#include <string>

#include "tool.h"

namespace tavro::declare {

// Entry points whose result depends on more than their arguments; the rest are
// declared DETERMINISTIC.
extern const std::set<std::string> udr_not_deterministic;
extern const char* const udr_module;

// How the texts of a declaration are sized.
enum class Lengths { defaults, longest };

// CSTRING(n) [CHARACTER SET cs] as VARCHAR(n) [CHARACTER SET cs], n cut to the
// longest VARCHAR (no engine text value is longer); others as they are.
std::string udr_type(const std::string& legacy);

// The UDR declaration; its texts at n characters, or (n 0) as `lengths` says.
std::string udr_declaration(const Entry& e, int n = 0, Lengths lengths = Lengths::defaults);

// The parameter name of a UDR declaration: the row's (TAVRO_PARAMS), or A1, A2, ...
// where it has none.
std::string udr_parameter_name(const Entry& e, std::size_t position);

// udr_lengths.cpp: the declared length of a text of a UDR declaration in the
// installed script, position 0-based, -1 the result.
int udr_default_length(const Entry& e, int position);
// The longest such a text can be: the row's own length within VARCHAR's.
int udr_longest_length(const Entry& e, int position);

}  // namespace tavro::declare
