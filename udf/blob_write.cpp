// Blob results: from a text, two blobs joined, a blob and a text joined, and a
// blob's text after search and replace. Each writes through the output record
// the engine passes last and returns that record.
#include "blob_write.h"

#include <cstdlib>
#include <initializer_list>

#include "str_search.h"
#include "str_tables.h"

using namespace tavro;

namespace {

constexpr char line_break[] = "\r\n";

std::size_t cut_length(const char* p) {
    std::size_t n = std::strlen(p);
    while (n > 0 && is_white(static_cast<unsigned char>(p[n - 1]))) --n;
    return n;
}

// The text, trailing white space cut; a NULL text counts as empty.
void put_text(const blobcallback* out, const char* text) {
    if (text == nullptr) text = "";
    put_bytes(out, text, cut_length(text));
}

// Copies the input blob's bytes unchanged, one output segment per piece read; a
// missing or NULL input copies nothing.
void copy_blob(const blobcallback* in, const blobcallback* out, unsigned char* buf, std::size_t size) {
    if (!blob_present(in)) return;
    const std::size_t total = blob_length(in);
    SegmentReader reader(in);
    std::size_t copied = 0, got = 0;
    while (copied < total && reader.next(buf, size, got)) {
        put_bytes(out, reinterpret_cast<const char*>(buf), got);
        copied += got;
    }
}

// One buffer for both inputs, large enough for the longest segment of either,
// so each segment is read in one piece; a small stack buffer when the heap has
// no room (the segments then come over in pieces).
class CopyBuffer {
public:
    CopyBuffer(const blobcallback* a, const blobcallback* b) {
        std::size_t want = 1;
        for (const blobcallback* x : {a, b})
            if (blob_present(x) && segment_buffer_size(x) > want) want = segment_buffer_size(x);
        heap_ = static_cast<unsigned char*>(std::malloc(want));
        size_ = heap_ ? want : sizeof fallback_;
    }
    ~CopyBuffer() { std::free(heap_); }
    CopyBuffer(const CopyBuffer&) = delete;
    CopyBuffer& operator=(const CopyBuffer&) = delete;
    unsigned char* data() { return heap_ ? heap_ : fallback_; }
    std::size_t size() const { return size_; }

private:
    unsigned char* heap_ = nullptr;
    unsigned char fallback_[1024];
    std::size_t size_ = 0;
};

}  // namespace

TAVRO_EXPORT BLOBCALLBACK strblob(const char* text, BLOBCALLBACK out) {
    put_text(out, text);
    return out;
}

TAVRO_EXPORT BLOBCALLBACK blobcat(BLOBCALLBACK a, BLOBCALLBACK b, BLOBCALLBACK out) {
    if (!blob_writable(out)) return out;
    CopyBuffer buf(a, b);
    copy_blob(a, out, buf.data(), buf.size());
    put_bytes(out, line_break, 2);
    copy_blob(b, out, buf.data(), buf.size());
    return out;
}

TAVRO_EXPORT BLOBCALLBACK blobcatstr(BLOBCALLBACK a, const char* text, BLOBCALLBACK out) {
    if (!blob_writable(out)) return out;
    {
        CopyBuffer buf(a, nullptr);
        copy_blob(a, out, buf.data(), buf.size());
    }
    put_bytes(out, line_break, 2);
    put_text(out, text);
    return out;
}

// The blob's text after search and replace, of any length up to max_blob_result
// (beyond it NULL), written as strblob writes it. A NULL blob reads as the empty text; a NULL search, replacement or
// flag writes nothing, which the engine gives back as an empty blob.
TAVRO_EXPORT BLOBCALLBACK blobreplacestring(BLOBCALLBACK blob, const char* search, const char* repl,
                                            const ISC_LONG* all, const ISC_LONG* ignore_case, BLOBCALLBACK out) {
    if (!blob_writable(out) || any_null(search, repl, all, ignore_case)) return out;
    char* text = intern_blobaspchar(blob, 0);
    if (!text) return out;
    char* replaced = intern_replacestring(text, search, repl, all, ignore_case, 0);
    std::free(text);
    if (!replaced) {
        set_null_blob(out);  // beyond max_blob_result, or no memory
        return out;
    }
    put_text(out, replaced);
    std::free(replaced);
    return out;
}

#include "tavro_check.h"
#include "blob_write.def"
