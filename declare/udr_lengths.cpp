// The length policy of the installed UDR script (tavro_udr.sql). The engine's cost
// of a UDR call grows with the declared length of its texts: it copies and clears
// whole messages on every call, and holds them per declared function and
// attachment. Measured with 32 connections running a mix of every family
// (bench/server_mix.sh): at 8191 characters the UDR form makes more calls a second
// than the legacy form in Super and Classic, on a server memory within 1.1 times
// the legacy form's; at the longest (32765) memory grows by about 110 KB per
// declared function per attachment and throughput falls by a third to a half.
// --longest and --text-length/--length bypass it; --move-to keeps the database's.
#include <algorithm>
#include <set>
#include <string>

#include "udr_form.h"

namespace tavro::declare {

namespace {

// Every text, unless it is shorter in its row: also the longest text a UTF8
// argument or result can be, so one length holds in every character set.
constexpr int default_text_length = 8191;

// Text builders, whose results are long by purpose (a padding, a repetition).
const std::set<std::string> text_builders = {"space",    "strofchar", "strrepeat", "padleft",
                                             "padright", "padcenter", "r_padleft", "r_padright"};

// Blob and file functions move whole texts between blobs, files and SQL: a text
// cut shorter than the longest would make them useless for what they are for.
bool moves_whole_texts(const Entry& e) {
    return e.kind == Kind::blob || e.lib == "tavro_file" ||
           std::find(e.blob_args.begin(), e.blob_args.end(), true) != e.blob_args.end();
}

}  // namespace

int udr_default_length(const Entry& e, int position) {
    const int longest = udr_longest_length(e, position);
    if (moves_whole_texts(e)) return longest;
    if (position < 0 && text_builders.count(e.name)) return longest;
    return std::min(longest, default_text_length);
}

}  // namespace tavro::declare
