// tavro-declare: writes the declaration (or drop) script a DBA asks for on
// standard output, from the same .def rows as the libraries, and moves the
// declarations of an existing database between the legacy and the UDR form.
// tavro-declare --help lists the options; the exit statuses are in tool.h.
#include <cstring>

#include "engine.h"
#include "move.h"
#include "options.h"
#include "scripts.h"
#include "tool.h"

int main(int argc, char** argv) {
    using namespace tavro::declare;
    // Before the options are read: reading them blanks a given password in argv.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--move-to") == 0) use_named_engine(argv);
    load();
    if (check()) return status_refused;
    const Options o = parse(argc, argv);
    if (!o.move_to.empty()) return move(o);
    if (o.examples) return write_examples(o);
    return write_script(o);
}
