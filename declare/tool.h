// What every part of tavro-declare shares: the row table, the build flavour, the
// form's text limits and the one way bad input ends the program.
#pragma once

#include <string>
#include <vector>

#include "rows.h"

namespace tavro::declare {

using namespace tavro::rows;

#ifdef TAVRO_DECLARE_FB15
constexpr bool fb2_build = false;
#else
constexpr bool fb2_build = true;
#endif

// The longest text each form can declare: CSTRING(32767), VARCHAR(32765) (32767
// bytes less its length word); UTF8 stops at 8191 characters in both.
constexpr int legacy_max_text = 32767;
constexpr int udr_max_varchar = 32765;
constexpr int utf8_max_text = 8191;

// Exit statuses.
enum Status : int {
    status_done = 0,
    status_refused = 1,     // the database refused; nothing changed
    status_bad_input = 2,   // one line on standard error; nothing changed
    status_unfinished = 3,  // something changed and a step is left: the statements that finish it are printed
};

// One line on standard error, exit status 2.
[[noreturn]] void bad_input(const std::string& what);

std::vector<std::string> split_list(const std::string& s);
std::string lower(std::string s);
bool has_text(const Entry& e);

}  // namespace tavro::declare
