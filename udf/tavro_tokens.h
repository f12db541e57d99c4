// The spelling of SQL types inside .def files. Include this only right before a
// .def file, after every other header: the tokens are plain macros.
#pragma once
#include "tavro_sql.h"

#define INTEGER ::tavro::sql::Integer
#define SMALLINT ::tavro::sql::Smallint
#define DOUBLE ::tavro::sql::Double
#define TIMESTAMP ::tavro::sql::Timestamp
#define DATE ::tavro::sql::Date
#define TIME ::tavro::sql::Time
#define BLOB ::tavro::sql::Blob
// CSTRING(n) takes the caller's character set; CSTRING_CS(n, WIN1252) declares one.
#define CSTRING(n) ::tavro::sql::Cstring<n>
#define CSTRING_CS(n, cs) ::tavro::sql::Cstring<n, ::tavro::sql::Charset::cs>

// Families only in the Firebird 2 client build.
#define ALL_BUILDS false
#define FB2_ONLY true
