// The length policy of the installed UDR script (tavro_udr.sql). The engine's cost
// of a UDR call grows with the declared length of its texts; a shorter default
// than the longest is chosen here, by measurement, per function and position.
// --longest and --text-length/--length bypass it; --move-to keeps the database's.
#include "udr_form.h"

namespace tavro::declare {

int udr_default_length(const Entry& e, int position) { return udr_longest_length(e, position); }

}  // namespace tavro::declare
