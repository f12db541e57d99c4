// The registry of entry points, expanded from every .def file of the build.
#include "entries.h"

#include <cstdio>

namespace entries {
namespace {

// Finds an entry point by its exported name in the running process. A missing name aborts at once,
// so a null address is never cast to a function pointer and called.
void* symbol(const char* name) {
    void* p = dlsym(RTLD_DEFAULT, name);
    if (!p) {
        std::fprintf(stderr, "entry point %s is not in the binary\n", name);
        std::abort();
    }
    return p;
}

}  // namespace

// The list is built on the first call and kept for the life of the process, so references to its
// entries stay valid.
const std::vector<Entry>& all() {
    static const std::vector<Entry> list = [] {
        std::vector<Entry> v;
        // Both carry over from one macro line to the next: a family line sets them for the
        // functions after it, so the order of the definitions matters.
        const char* fam = "";
        bool skip = false;
#include "tavro_tokens.h"
// The Firebird 1.5 client build carries no family marked FB2_ONLY.
#ifdef TAVRO_FB15
#define TAVRO_FAMILY(id, title, fb2_only) \
    fam = #id;                            \
    skip = fb2_only;
#else
// Here skip stays false, so each family is kept.
#define TAVRO_FAMILY(id, title, fb2_only) fam = #id;
#endif
#define TAVRO_WORKER(name, doc)
#define TAVRO_PARAMS(name, ...)
#define TAVRO_EXAMPLE(name, text)
// The result type and the parenthesised args join into a function type: Integer with (Date, Time)
// gives Integer(Date, Time) and the letters "dt". The symbol is looked up at each call, not while
// the list is built.
#define TAVRO_FN(name, result, args, doc)                                                            \
    if (!skip) v.push_back(Entry{#name, fam, Kind::free_it, Caller<result args>::letters(), [](Chooser& c) {         \
                          return Caller<result args>::free_it(symbol(#name), c);                       \
                      }});
#define TAVRO_FN_BYVALUE(name, result, args, doc)                                                    \
    if (!skip) v.push_back(Entry{#name, fam, Kind::by_value, Caller<result args>::letters(), [](Chooser& c) {        \
                          return Caller<result args>::by_value(symbol(#name), c);                      \
                      }});
// The declared args end with the output blob, which BlobInputs drops: (Integer, Blob) gives the
// letters "I".
#define TAVRO_FN_BLOB(name, args, doc)                                                               \
    if (!skip) v.push_back(Entry{#name, fam, Kind::blob, BlobCaller<BlobInputs<::tavro::sql::Blob args>::type>::letters(), \
                      [](Chooser& c) {                                                               \
                          return BlobCaller<BlobInputs<::tavro::sql::Blob args>::type>::call(symbol(#name), c); \
                      }});
#include "udf_defs.inc"
#include "file_defs.inc"
        return v;
    }();
    return list;
}

}  // namespace entries
