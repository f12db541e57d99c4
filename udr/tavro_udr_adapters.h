// The UDR adapters of the .def rows that a generated unit includes after this
// header: one Factory, registered with the module at load time, per SQL function.
// Each family's rows get a unit of their own (see udr/CMakeLists.txt).
#pragma once

#include "tavro_udr.h"

// The tokens are plain macros: they come after every other header.
#include "tavro_tokens.h"

#define TAVRO_FAMILY(id, title, fb2_only)
#define TAVRO_FN(name, result, args, doc)                                                                \
    extern "C" ::tavro::udr::Prototype<result args, ::tavro::udr::Kind::free_it>::type name;            \
    static ::tavro::udr::Factory<::tavro::udr::Function<result args, &::name, ::tavro::udr::Kind::free_it>> \
        tavro_udr_##name(#name);
#define TAVRO_FN_BYVALUE(name, result, args, doc)                                                         \
    extern "C" ::tavro::udr::Prototype<result args, ::tavro::udr::Kind::by_value>::type name;            \
    static ::tavro::udr::Factory<::tavro::udr::Function<result args, &::name, ::tavro::udr::Kind::by_value>> \
        tavro_udr_##name(#name);
#define TAVRO_FN_BLOB(name, args, doc)                                                                    \
    extern "C" ::tavro::udr::Prototype<::tavro::sql::Blob args, ::tavro::udr::Kind::blob>::type name;    \
    static ::tavro::udr::Factory<                                                                         \
        ::tavro::udr::Function<::tavro::sql::Blob args, &::name, ::tavro::udr::Kind::blob>>              \
        tavro_udr_##name(#name);
#define TAVRO_WORKER(name, doc)
#define TAVRO_PARAMS(name, ...)
#define TAVRO_EXAMPLE(name, text)
