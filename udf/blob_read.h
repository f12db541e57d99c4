// Reading the engine's blobs: the piecewise reader that every blob function (and
// tavro_file) goes through, and the whole-blob reader other families call.
#pragma once

#include "tavro_udf.h"

namespace tavro {

// The most one blob_get_segment or blob_put_segment call can carry: its count is
// 16 bits wide.
inline constexpr std::size_t max_segment = 65535;

// True when the record stands for a blob that can be read: the engine passes SQL
// NULL as a record whose handle and callbacks are all null.
inline bool blob_present(const blobcallback* b) {
    return b != nullptr && b->blob_handle != nullptr && b->blob_get_segment != nullptr;
}

inline bool blob_writable(const blobcallback* b) {
    return b != nullptr && b->blob_handle != nullptr && b->blob_put_segment != nullptr;
}

// Hands out an input blob piece by piece. The engine answers a request for 0
// bytes with "more to come" and no bytes for ever, so no request is ever 0 long;
// and since each empty segment of the blob can also come back as such an answer,
// empty answers beyond the blob's segment count end the reading, so nothing can
// keep a caller looping.
class SegmentReader {
public:
    explicit SegmentReader(const blobcallback* b)
        : b_(b),
          empty_left_(b && b->blob_number_segments > 0 ? static_cast<long long>(b->blob_number_segments) + 1 : 1),
          done_(!blob_present(b)) {}

    // Reads at most size bytes (cut to max_segment) into buf; got is how many came.
    // False once the blob has ended; true with got == 0 for an empty segment.
    bool next(unsigned char* buf, std::size_t size, std::size_t& got) {
        got = 0;
        if (done_ || size == 0) return false;
        if (size > max_segment) size = max_segment;
        ISC_USHORT len = 0;
        short rc = b_->blob_get_segment(b_->blob_handle, buf, static_cast<ISC_USHORT>(size), &len);
        got = len > size ? size : len;
        if (rc == 0) {
            // The end; a last piece delivered with it still counts.
            done_ = true;
            return got > 0;
        }
        if (got == 0 && --empty_left_ <= 0) {
            done_ = true;
            return false;
        }
        return true;
    }

    bool done() const { return done_; }

private:
    const blobcallback* b_;
    long long empty_left_;
    bool done_;
};

// The stored length as the record gives it; a negative figure counts as 0.
inline std::size_t blob_length(const blobcallback* b) {
    return blob_present(b) && b->blob_total_length > 0 ? static_cast<std::size_t>(b->blob_total_length) : 0;
}

// A buffer size that holds any one segment of the blob: its longest segment, at
// least 1 byte and at most what one call can carry.
inline std::size_t segment_buffer_size(const blobcallback* b) {
    long long n = b ? b->blob_max_segment : 0;
    if (n < 1) n = 1;
    if (n > static_cast<long long>(max_segment)) n = static_cast<long long>(max_segment);
    return static_cast<std::size_t>(n);
}

}  // namespace tavro

// The whole-blob reader. Mode 0: the whole text in a heap buffer of
// blob_total_length + 1 bytes that the caller frees (NULL if the heap cannot
// supply it); any other mode (1): the text in a result block, at most its first
// 32767 bytes. Trailing white space is cut by a NUL over its first byte; a NULL
// blob reads as the empty text.
TAVRO_EXPORT char* intern_blobaspchar(BLOBCALLBACK blob, int mode);
