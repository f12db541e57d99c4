// tavro-declare: writes the declaration (or drop) script a DBA asks for on
// standard output, from the same .def rows as the libraries, and moves the
// declarations of an existing database between the legacy and the UDR form.
// tavro-declare --help lists the options; the exit statuses are in tool.h.
#include "move.h"
#include "options.h"
#include "scripts.h"
#include "tool.h"

int main(int argc, char** argv) {
    using namespace tavro::declare;
    load();
    if (check()) return status_refused;
    const Options o = parse(argc, argv);
    if (!o.move_to.empty()) return move(o);
    if (o.examples) return write_examples(o);
    return write_script(o);
}
