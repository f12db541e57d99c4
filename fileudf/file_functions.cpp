// tavro_file: copies blobs into files on the server and files into blobs.
#include "tavro_udf.h"

using namespace tavro;

TAVRO_EXPORT char* fileversion() { return text_result("tavro 20090925"); }

#include "tavro_check.h"
#include "file_functions.def"
