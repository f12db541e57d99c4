// The command line: one table of options, from which both the parser and --help
// are made.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tavro::declare {

struct Options {
    // A script on standard output.
    std::string form = "udr";
    std::vector<std::string> only, family;
    int text_length = 0;
    std::map<std::string, int> length;  // lower-case SQL name -> characters
    bool drop = false, longest = false;
    // --examples: the functions whose examples are printed (empty: all).
    bool examples = false;
    std::vector<std::string> example_names;
    // --move-to
    std::string move_to, database, user, password, role, modules;
    bool password_given = false, apply = false, leave_inactive = false;
    // What the header of a non-default script repeats (never the password).
    std::string shown;
};

// Reads the command line; blanks the password in argv. Bad input ends the program
// (status 2), --help too (status 0).
Options parse(int argc, char** argv);

}  // namespace tavro::declare
