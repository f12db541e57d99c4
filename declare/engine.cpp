// The tool is linked against libfbclient.so.2, which the loader takes from the
// system: Debian's client, which embeds Debian's engine whatever FIREBIRD says.
// A database on an engine of Firebird's own installer (/opt/firebird, Firebird 5
// or 6) is opened embedded only through that tree's own client library, so the
// tool starts itself again with the tree's lib/ first on the library path, the
// same variable naming the tree as for the build and the tests.
#include "engine.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace tavro::declare {
namespace {

bool is_file(const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first directory of TAVRO_FIREBIRD that is a tree with a client library of
// its own that embeds (Firebird 3 and later; 2.5's libfbclient only talks to servers).
std::string named_tree() {
    const char* v = std::getenv("TAVRO_FIREBIRD");
    if (!v) return {};
    std::istringstream in(v);
    for (std::string d; std::getline(in, d, ':');) {
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        if (d.empty()) continue;
        if (is_file(d + "/bin/isql") && is_file(d + "/lib/libfbclient.so.2") && !is_file(d + "/lib/libfbembed.so"))
            return d;
    }
    return {};
}

}  // namespace

void use_named_engine(char** argv) {
    // Set on the second start, so that it happens once.
    if (std::getenv("TAVRO_DECLARE_ENGINE")) return;
    const std::string tree = named_tree();
    if (tree.empty()) return;
    setenv("TAVRO_DECLARE_ENGINE", tree.c_str(), 1);
    setenv("FIREBIRD", tree.c_str(), 0);
    const char* old = std::getenv("LD_LIBRARY_PATH");
    const std::string path = tree + "/lib" + (old && *old ? std::string(":") + old : std::string());
    setenv("LD_LIBRARY_PATH", path.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::cerr << "tavro-declare: cannot start again with " << tree << "/lib: " << std::strerror(errno)
              << "; going on with the system's client library\n";
}

}  // namespace tavro::declare
