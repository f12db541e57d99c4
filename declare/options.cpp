/*
 * Turns the command line into one Options value and refuses unknown options, malformed values and
 * combinations that do not belong together. A single table drives both halves: parse() looks each
 * argument up in it to learn how many values follow and which group the option is in, and help()
 * prints the same rows. Values are checked as they are read, combinations only after the last
 * argument, so the order of options does not matter to those checks. Errors go through bad_input,
 * and the code after each such call relies on it not returning.
 */
#include "options.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "tool.h"

namespace tavro::declare {
namespace {

// The values index the titles array in help(), so a new or moved group needs its title at the same
// position.
enum class Group { script, move, other };

// A row only describes an option: a new one also needs its branch in parse(), or it is accepted
// and listed but stores nothing.
struct OptionRow {
    const char* name;
    const char* value;  // how --help names its value(s); empty: none
    int values;         // how many arguments follow it; -1: one, if it is no option
    Group group;
    const char* help;
};

// Every option, in the order --help lists them.
const OptionRow option_table[] = {
    {"--form", "legacy|udr", 1, Group::script, "the form to declare (default udr)"},
    {"--only", "NAME|PATTERN[,...]", 1, Group::script,
     "only these functions, by SQL name or shell pattern, any case (repeatable)"},
    {"--family", "FAMILY[,...]", 1, Group::script,
     "only these families of the reference, or a library: tavro_udf, tavro_file (repeatable)"},
    {"--text-length", "N", 1, Group::script, "every text argument and result at N characters"},
    {"--length", "NAME=N", 1, Group::script, "the texts of function NAME at N characters (repeatable)"},
    {"--longest", "", 0, Group::script,
     "UDR: every text at the longest the function takes or gives, within VARCHAR(32765) and UTF8's 8191"},
    {"--drop", "", 0, Group::script, "the statements that remove the declarations instead"},
    {"--move-to", "udr|legacy DATABASE", 2, Group::move,
     "move the database's declarations of our functions to that form; without --apply, print the statements"},
    {"--apply", "", 0, Group::move, "run the move (one transaction for the functions) and finish it"},
    {"--module", "NAME[,...]", 1, Group::move, "also move legacy declarations under these module names"},
    {"--leave-inactive", "", 0, Group::move,
     "leave inactive the indexes over the moved functions that were inactive before (a failed restore's)"},
    {"--user", "USER", 1, Group::move, "log in as USER (default: ISC_USER, or none embedded)"},
    {"--password", "PASSWORD", 1, Group::move, "the password; better given in ISC_PASSWORD"},
    {"--role", "ROLE", 1, Group::move, "the role to log in with, e.g. RDB$ADMIN"},
    {"--examples", "[NAME|PATTERN[,...]]", -1, Group::other,
     "each function's examples, one a line, EXPR => RESULT as the engine case files write them (<null> for SQL "
     "NULL); all functions by default"},
    {"--help", "", 0, Group::other, "this text"},
};

// Matches the whole name exactly, so abbreviations and the --name=value form are unknown options.
// The pointer is into the static table and stays valid; null means no such option.
const OptionRow* find(const std::string& a) {
    for (const OptionRow& s : option_table)
        if (a == s.name) return &s;
    return nullptr;
}

void help() {
    std::string text =
        "usage: tavro-declare [SCRIPT OPTIONS]                        a declaration script on standard output\n"
        "       tavro-declare --move-to udr|legacy DATABASE [MOVE OPTIONS]\n";
    const char* titles[] = {"Script options:", "Move options:", "Other:"};
    for (Group g : {Group::script, Group::move, Group::other}) {
        text += std::string("\n") + titles[static_cast<int>(g)] + "\n";
        for (const OptionRow& s : option_table) {
            if (s.group != g) continue;
            // The name and its values, then the help in a column, wrapped at 100.
            const std::size_t column = 30, width = 100;
            std::string line = std::string("  ") + s.name + (*s.value ? std::string(" ") + s.value : "");
            // A name part of 30 characters or more gets a line of its own and its help starts on
            // the next. "  --move-to udr|legacy DATABASE" is 31 long and does; "  --only
            // NAME|PATTERN[,...]" is 27 and is padded to 30 instead.
            if (line.size() >= column) text += line + "\n", line.clear();
            line.resize(column, ' ');
            std::istringstream words(s.help);
            for (std::string w; words >> w;) {
                // A line no longer than the column holds no help word yet, so it is never broken
                // there: a word too long for the width overruns instead of leaving a blank line
                // before it.
                if (line.size() > column && line.size() + 1 + w.size() > width)
                    text += line + "\n", line = std::string(column, ' ');
                line += (line.size() > column ? " " : "") + w;
            }
            text += line + "\n";
        }
    }
    // These numbers are written out by hand, so a change to the status_ constants must be repeated
    // here.
    text +=
        "\nExit status: 0 done (or nothing to do, said so); 1 refused, nothing changed; 2 bad input;\n"
        "3 the move is committed but a step after it failed (the statements that finish it are printed).\n";
    std::cout << text;
}

// A length in characters: digits only, 1 or more.
int parse_length(const std::string& opt, const std::string& s) {
    // The limit of six characters is tested before std::stoi runs, which keeps the conversion from
    // overflowing: 999999 is the largest length accepted here. Leading zeros pass, so 0040 gives
    // 40, while 0 is refused.
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos || std::stoi(s) < 1)
        bad_input(opt + ": '" + s + "' is not a length (a number of characters, 1 or more)");
    return std::stoi(s);
}

}  // namespace

Options parse(int argc, char** argv) {
    Options o;
    bool form_given = false, script_option = false, move_option = false, want_help = false;
    for (int i = 1; i < argc; ++i) {
        const OptionRow* row = find(argv[i] == std::string("-h") ? "--help" : argv[i]);
        if (!row) bad_input("unknown option '" + std::string(argv[i]) + "' (see --help)");
        const std::string a = row->name;
        // With "--move-to udr" alone, argc is 3, i is 1 and two values are wanted: 1 + 2 >= 3, so
        // it is refused. This makes the later reads of argv[i + 1] and argv[i + 2] stay in range.
        // An optional value (-1) never fails here.
        if (i + row->values >= argc) bad_input(a + " needs a value");
        // An optional value is the next argument unless that is an option.
        const int values =
            row->values >= 0 ? row->values : (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0 ? 1 : 0);
        const std::string v = values ? argv[i + 1] : "";
        if (row->group == Group::script) {
            // Only script options are recorded, so a password never reaches this text.
            o.shown += " " + a + (values ? " " + v : "");
            if (a != "--form") script_option = true;
        } else if (row->group == Group::move && a != "--move-to") {
            move_option = true;
        }
        if (a == "--form") {
            o.form = v;
            if (o.form != "legacy" && o.form != "udr") bad_input("--form: '" + o.form + "' is neither legacy nor udr");
            form_given = true;
        } else if (a == "--only") {
            // Repeats add to the list here and for --family and --examples; options that assign a
            // single value keep the last one given.
            for (auto& n : split_list(v)) o.only.push_back(n);
        } else if (a == "--family") {
            for (auto& n : split_list(v)) o.family.push_back(n);
        } else if (a == "--text-length") {
            o.text_length = parse_length(a, v);
        } else if (a == "--length") {
            // Splits at the first '=': "Left=40" stores 40 under "left". An empty name is refused
            // here, and an empty or non-numeric length by parse_length.
            const std::size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) bad_input("--length: '" + v + "' is not NAME=N");
            o.length[lower(v.substr(0, eq))] = parse_length(a, v.substr(eq + 1));
        } else if (a == "--longest") {
            o.longest = true;
        } else if (a == "--drop") {
            o.drop = true;
        } else if (a == "--move-to") {
            o.move_to = v;
            if (o.move_to != "udr" && o.move_to != "legacy")
                bad_input("--move-to: '" + o.move_to + "' is neither udr nor legacy");
            o.database = argv[i + 2];
            if (o.database.empty()) bad_input("--move-to: no database given");
        } else if (a == "--user") {
            o.user = v;
        } else if (a == "--password") {
            // Both v and this member are copies, so overwriting the argument below does not touch
            // the password that is used.
            o.password = v;
            o.password_given = true;
            // Others can read a command line through /proc; blank it at once.
            std::memset(argv[i + 1], 'x', std::strlen(argv[i + 1]));
        } else if (a == "--role") {
            o.role = v;
        } else if (a == "--module") {
            // A second --module replaces the first; several names go in one comma-separated value,
            // which move() splits.
            o.modules = v;
        } else if (a == "--apply") {
            o.apply = true;
        } else if (a == "--leave-inactive") {
            o.leave_inactive = true;
        } else if (a == "--examples") {
            o.examples = true;
            for (auto& n : split_list(v)) o.example_names.push_back(n);
        } else if (a == "--help") {
            want_help = true;
        }
        i += values;
    }
    // Acted on after the loop, so an unknown option or a bad value anywhere on the line is still
    // reported instead of the help; the combination checks below are skipped.
    if (want_help) {
        help();
        std::exit(status_done);
    }
    // The connection's parameter block holds at most 255 bytes of each.
    if (o.user.size() > 255 || o.password.size() > 255 || o.role.size() > 255)
        bad_input("--user, --password or --role: longer than 255 bytes");
    // Keeps --examples and --move-to apart, so main's order of testing them cannot drop one
    // silently.
    if (o.examples && (script_option || form_given || !o.move_to.empty() || move_option))
        bad_input("--examples takes no other option");
    if (!o.move_to.empty()) {
        if (script_option || form_given)
            bad_input("--move-to takes only --user, --password, --role, --module, --leave-inactive and --apply");
    } else if (move_option) {
        // Without this, --apply given alone would be ignored and a declaration script printed.
        bad_input("--user, --password, --role, --module, --leave-inactive and --apply belong to --move-to");
    }
    // A length of 0 stands for not given, which works because parse_length never returns 0.
    if (o.longest && (o.text_length || !o.length.empty()))
        bad_input("--longest: give either it or --text-length/--length");
    if (o.longest && o.form == "legacy")
        bad_input("--longest: the legacy form is always declared at the longest lengths");
    return o;
}

}  // namespace tavro::declare
