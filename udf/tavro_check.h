// Included at the end of a family's source, before its .def file: every line of
// the .def then checks at compile time that the entry point's C signature matches
// the SQL types it is declared with.
#pragma once
#include "tavro_tokens.h"

#define TAVRO_FAMILY(id, title, fb2_only)
#define TAVRO_FN(name, result, args, doc)                                         \
    static_assert(::tavro::sql::Signature<result args, decltype(&name)>::free_it, \
                  #name ": C signature does not match its declaration");
#define TAVRO_FN_BYVALUE(name, result, args, doc)                                  \
    static_assert(::tavro::sql::Signature<result args, decltype(&name)>::by_value, \
                  #name ": C signature does not match its declaration");
#define TAVRO_FN_BLOB(name, args, doc)                                                        \
    static_assert(::tavro::sql::Signature<::tavro::sql::Blob args, decltype(&name)>::free_it, \
                  #name ": C signature does not match its declaration");
#define TAVRO_WORKER(name, doc) static_assert(sizeof(&name) > 0, #name " is not defined");
// Parameter names and examples are read by the row table (tools/rows.cpp); here
// they only have to name an entry point of the family.
#define TAVRO_PARAMS(name, ...) static_assert(sizeof(&name) > 0, "TAVRO_PARAMS: " #name " is not defined");
#define TAVRO_EXAMPLE(name, text) static_assert(sizeof(&name) > 0, "TAVRO_EXAMPLE: " #name " is not defined");
