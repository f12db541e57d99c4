// tavro_file: copies blobs into files on the server and files into blobs. The
// paths are opened by the server process, with its rights and relative to its
// working directory, exactly as the caller gives them: opening them is the job.
#include <cstdio>
#include <cstdlib>

#include "blob_read.h"

using namespace tavro;

namespace {

// blob_save's results besides the byte count.
constexpr ISC_LONG save_no_buffer = -1;
constexpr ISC_LONG save_write_failed = -2;

constexpr std::size_t load_chunk = 4096;
constexpr long long load_limit = 0x7fffffffLL;

}  // namespace

// Writes the blob's bytes to the file, replacing it. The count of bytes written,
// -1 when no segment buffer could be had, -2 when the file could not be opened,
// written or closed: a full disk must never read as success.
TAVRO_EXPORT ISC_LONG* blob_save(const char* path, BLOBCALLBACK blob) {
    if (path == nullptr || !blob_present(blob)) return nullptr;
    ISC_LONG* result = result_block<ISC_LONG>();
    if (!result) return nullptr;
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        *result = save_write_failed;
        return result;
    }
    const std::size_t size = segment_buffer_size(blob);
    unsigned char* buf = static_cast<unsigned char*>(std::malloc(size));
    if (!buf) {
        std::fclose(f);
        *result = save_no_buffer;
        return result;
    }
    SegmentReader reader(blob);
    long long written = 0;
    bool failed = false;
    std::size_t got = 0;
    while (reader.next(buf, size, got)) {
        if (got == 0) continue;
        std::size_t n = std::fwrite(buf, 1, got, f);
        written += static_cast<long long>(n);
        // Once a write falls short the file is not the blob, whatever follows.
        if (n != got) {
            failed = true;
            break;
        }
    }
    std::free(buf);
    // Buffered bytes reach the disk only here: a failure of the close is a failed write.
    if (std::fclose(f) != 0) failed = true;
    if (written > 0x7fffffffLL) written = 0x7fffffffLL;
    *result = failed ? save_write_failed : static_cast<ISC_LONG>(written);
    return result;
}

// Fills the output blob with the file's bytes, in 4096-byte segments. A file that
// cannot be opened, or a NULL path, leaves the blob empty; a read error ends the
// copy where it happened; at most 2147483647 bytes are loaded.
TAVRO_EXPORT BLOBCALLBACK blob_load(const char* path, BLOBCALLBACK blob) {
    if (!blob_writable(blob) || path == nullptr) return blob;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return blob;
    unsigned char* buf = static_cast<unsigned char*>(std::malloc(load_chunk));
    if (!buf) {
        std::fclose(f);
        return blob;
    }
    // An endless file (/dev/zero) ends where a blob's 32-bit length figure does.
    long long room = load_limit;
    for (;;) {
        std::size_t want = room < static_cast<long long>(load_chunk) ? static_cast<std::size_t>(room) : load_chunk;
        std::size_t n = std::fread(buf, 1, want, f);
        blob->blob_put_segment(blob->blob_handle, buf, static_cast<ISC_USHORT>(n));
        room -= static_cast<long long>(n);
        if (n < load_chunk || room <= 0) break;
    }
    std::free(buf);
    std::fclose(f);
    return blob;
}

TAVRO_EXPORT char* fileversion() { return text_result("tavro 20090925"); }

#include "tavro_check.h"
#include "file_functions.def"
