// Writing the engine's blobs from text.
#pragma once

#include "blob_read.h"

namespace tavro {

// Appends n bytes to the output blob in segments of at most 65535 bytes, the
// most one call can carry, so no text is ever cut; n = 0 writes one empty
// segment. Nothing is written to a record without a handle.
inline void put_bytes(const blobcallback* out, const char* p, std::size_t n) {
    if (!blob_writable(out)) return;
    do {
        std::size_t k = n < max_segment ? n : max_segment;
        out->blob_put_segment(out->blob_handle, reinterpret_cast<const ISC_UCHAR*>(p), static_cast<ISC_USHORT>(k));
        p += k;
        n -= k;
    } while (n > 0);
}

}  // namespace tavro

// Writes the text, trailing white space cut, to the output blob (any length, in
// segments of at most 65535 bytes); a NULL or all-white text writes one empty
// segment. Returns the output record.
TAVRO_EXPORT BLOBCALLBACK strblob(const char* text, BLOBCALLBACK out);
