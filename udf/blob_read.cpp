// Blobs read as text: size figures, parts, lines, counts, comparisons, searches.
//
// The blob text is every byte the engine delivers, with the trailing white space
// cut by a NUL over its first byte. Parts and positions count in the stored
// bytes of the whole blob, however long; a text result carries at most its
// first 32767 bytes, which are all that a result block can hold.
#include "blob_read.h"

#include <cstdlib>

#include "str_format.h"
#include "str_tables.h"

using namespace tavro;

namespace {

// Length of the text once trailing white space is cut.
std::size_t cut_length(const unsigned char* p, std::size_t n) {
    while (n > 0 && is_white(p[n - 1])) --n;
    return n;
}

// The stored bytes [from, from + len) of the blob into out (len <= max_text, out
// holding len + 1 bytes), ended by the reader's NUL where it falls inside them.
// Only as much of the blob is read as decides the result: the window itself and
// the bytes behind it up to the first that is not white space.
void read_window(const blobcallback* b, std::size_t from, std::size_t len, char* out) {
    out[0] = '\0';
    if (len == 0) return;
    const std::size_t total = blob_length(b), to = from + len;
    unsigned char skip[4096];
    SegmentReader reader(b);
    std::size_t pos = 0;  // bytes delivered so far
    std::size_t cut = 0;  // one past the last byte that is not white space
    while (pos < total && !(pos >= to && cut >= to)) {
        unsigned char* dst;
        std::size_t want;
        if (pos >= from && pos < to) {
            dst = reinterpret_cast<unsigned char*>(out) + (pos - from);
            want = to - pos;
        } else {
            dst = skip;
            want = pos < from ? from - pos : sizeof skip;
            if (want > sizeof skip) want = sizeof skip;
        }
        if (want > total - pos) want = total - pos;
        std::size_t got = 0;
        if (!reader.next(dst, want, got)) break;
        std::size_t keep = cut_length(dst, got);
        if (keep > 0) cut = pos + keep;
        pos += got;
    }
    std::size_t end = pos < to ? pos : to;
    if (cut > from && cut < end) end = cut;
    if (cut == from) end = from;
    out[end > from ? end - from : 0] = '\0';
}

// The blob text in a heap buffer (mode 0); NULL when the heap has no room.
char* heap_text(BLOBCALLBACK b) { return intern_blobaspchar(b, 0); }

// A part of the blob by 0-based start and count, both clamped to the stored
// length in 64 bits, so no pair of INTEGERs can overflow or reach outside.
char* blob_part(BLOBCALLBACK b, long long start, long long count) {
    const long long total = static_cast<long long>(blob_length(b));
    if (count < 0) count = 0;
    if (start < 0) start = 0;
    if (start > total) start = total;
    if (count > total - start) count = total - start;
    if (count > static_cast<long long>(max_text)) count = static_cast<long long>(max_text);
    char* block = result_block<char>();
    if (block) read_window(b, static_cast<std::size_t>(start), static_cast<std::size_t>(count), block);
    return block;
}

// A text read in mode 0 handed to fn, then freed; NULL for a NULL blob or no heap.
template <class Fn>
auto with_text(BLOBCALLBACK b, Fn fn) -> decltype(fn(static_cast<const char*>(nullptr))) {
    if (!blob_present(b)) return nullptr;
    char* text = heap_text(b);
    if (!text) return nullptr;
    auto r = fn(static_cast<const char*>(text));
    std::free(text);
    return r;
}

}  // namespace

TAVRO_EXPORT char* intern_blobaspchar(BLOBCALLBACK blob, int mode) {
    if (mode != 0) {
        char* block = result_block<char>();
        if (!block) return nullptr;
        block[0] = '\0';
        if (blob_present(blob)) {
            std::size_t n = blob_length(blob);
            read_window(blob, 0, n < max_text ? n : max_text, block);
        }
        return block;
    }
    const std::size_t total = blob_length(blob);
    char* buf = static_cast<char*>(std::malloc(total + 1));
    if (!buf) return nullptr;
    std::size_t pos = 0;
    SegmentReader reader(blob);
    while (pos < total) {
        std::size_t got = 0;
        if (!reader.next(reinterpret_cast<unsigned char*>(buf) + pos, total - pos, got)) break;
        pos += got;
    }
    std::memset(buf + pos, 0, total + 1 - pos);
    buf[cut_length(reinterpret_cast<unsigned char*>(buf), pos)] = '\0';
    return buf;
}

TAVRO_EXPORT char* blobaspchar(BLOBCALLBACK blob) {
    if (!blob_present(blob)) return nullptr;
    return intern_blobaspchar(blob, 1);
}

TAVRO_EXPORT ISC_LONG* blobsize(BLOBCALLBACK blob) {
    if (!blob_present(blob)) return nullptr;
    return value_result<ISC_LONG>(blob->blob_total_length);
}

TAVRO_EXPORT ISC_LONG* blobsegmentcount(BLOBCALLBACK blob) {
    if (!blob_present(blob)) return nullptr;
    return value_result<ISC_LONG>(blob->blob_number_segments);
}

TAVRO_EXPORT ISC_LONG* blobmaxsegmentlength(BLOBCALLBACK blob) {
    if (!blob_present(blob)) return nullptr;
    return value_result<ISC_LONG>(blob->blob_max_segment);
}

TAVRO_EXPORT char* blobmid(BLOBCALLBACK blob, const ISC_LONG* start, const ISC_LONG* count) {
    if (!blob_present(blob) || any_null(start, count)) return nullptr;
    return blob_part(blob, *start, *count);
}

TAVRO_EXPORT char* r_blobmid(BLOBCALLBACK blob, const ISC_LONG* start, const ISC_LONG* count) {
    if (!blob_present(blob) || any_null(start, count)) return nullptr;
    const long long s = *start < 1 ? 0 : static_cast<long long>(*start) - 1;
    return blob_part(blob, s, *count);
}

TAVRO_EXPORT char* blobleft(BLOBCALLBACK blob, const ISC_LONG* n) {
    if (!blob_present(blob) || any_null(n)) return nullptr;
    return blob_part(blob, 0, *n);
}

TAVRO_EXPORT char* blobright(BLOBCALLBACK blob, const ISC_LONG* n) {
    if (!blob_present(blob) || any_null(n)) return nullptr;
    return blob_part(blob, static_cast<long long>(blob_length(blob)) - *n, *n);
}

// Line n, 1-based, without its LF or CR LF; the empty text past the last line.
TAVRO_EXPORT char* blobline(BLOBCALLBACK blob, const ISC_LONG* n) {
    if (!blob_present(blob) || any_null(n)) return nullptr;
    const ISC_LONG wanted = *n;
    return with_text(blob, [wanted](const char* text) -> char* {
        const char* line = text;
        for (ISC_LONG i = 1; i < wanted && line; ++i) {
            line = std::strchr(line, '\n');
            if (line) ++line;
        }
        if (!line) return text_result("", 0);
        const char* lf = std::strchr(line, '\n');
        std::size_t len = lf ? static_cast<std::size_t>(lf - line) : std::strlen(line);
        if (lf && len > 0 && line[len - 1] == '\r') --len;
        return text_result(line, len);
    });
}

TAVRO_EXPORT ISC_LONG* bloblinecount(BLOBCALLBACK blob) {
    return with_text(blob, [](const char* text) {
        ISC_LONG lines = 0;
        const char* p = text;
        for (; *p; ++p)
            if (*p == '\n') ++lines;
        if (p != text && p[-1] != '\n') ++lines;
        return value_result<ISC_LONG>(lines);
    });
}

// Words are runs of bytes other than space, tab and line feed.
TAVRO_EXPORT ISC_LONG* blobwordcount(BLOBCALLBACK blob) {
    return with_text(blob, [](const char* text) {
        ISC_LONG words = 0;
        bool gap = true;
        for (const char* p = text; *p; ++p) {
            bool sep = *p == ' ' || *p == '\t' || *p == '\n';
            if (!sep && gap) ++words;
            gap = sep;
        }
        return value_result<ISC_LONG>(words);
    });
}

namespace {

// Both blob texts handed to fn; NULL when either blob is NULL.
template <class Fn>
ISC_LONG* with_two_texts(BLOBCALLBACK a, BLOBCALLBACK b, Fn fn) {
    if (!blob_present(a) || !blob_present(b)) return nullptr;
    char* ta = heap_text(a);
    char* tb = ta ? heap_text(b) : nullptr;
    ISC_LONG* r = ta && tb ? value_result<ISC_LONG>(fn(ta, tb)) : nullptr;
    std::free(ta);
    std::free(tb);
    return r;
}

// Offset of pattern in the blob text, -1 when absent or when blob or pattern is NULL.
template <class Fn>
ISC_LONG* search(BLOBCALLBACK blob, const char* pattern, Fn fn) {
    if (!blob_present(blob) || pattern == nullptr) return nullptr;
    return with_text(blob, [&](const char* text) {
        const char* hit = std::strstr(text, pattern);
        return value_result<ISC_LONG>(fn(hit ? static_cast<ISC_LONG>(hit - text) : -1));
    });
}

}  // namespace

TAVRO_EXPORT ISC_LONG* blobcompare(BLOBCALLBACK a, BLOBCALLBACK b) {
    return with_two_texts(a, b, [](const char* x, const char* y) { return std::strcmp(x, y) == 0 ? 1 : 0; });
}

// strcmp of b's text against a's: positive when a sorts before b.
TAVRO_EXPORT ISC_LONG* b_strcmp(BLOBCALLBACK a, BLOBCALLBACK b) {
    return with_two_texts(a, b, [](const char* x, const char* y) { return static_cast<ISC_LONG>(std::strcmp(y, x)); });
}

TAVRO_EXPORT ISC_LONG* blobsubstr(BLOBCALLBACK blob, const char* pattern) {
    return search(blob, pattern, [](ISC_LONG at) { return at; });
}

TAVRO_EXPORT ISC_LONG* b_strpos(const char* pattern, BLOBCALLBACK blob) {
    return search(blob, pattern, [](ISC_LONG at) { return at + 1; });
}

// The same position with both texts mapped through the Latin-1 upper-case table,
// each in a working copy of its full length.
TAVRO_EXPORT ISC_LONG* b_textpos(const char* pattern, BLOBCALLBACK blob) {
    if (pattern == nullptr || !blob_present(blob)) return nullptr;
    char* text = heap_text(blob);
    const std::size_t plen = std::strlen(pattern);
    char* pat = static_cast<char*>(std::malloc(plen + 1));
    ISC_LONG* r = nullptr;
    if (text && pat) {
        for (char* p = text; *p; ++p) *p = static_cast<char>(StringUpTab[static_cast<unsigned char>(*p)]);
        for (std::size_t i = 0; i <= plen; ++i)
            pat[i] = static_cast<char>(StringUpTab[static_cast<unsigned char>(pattern[i])]);
        const char* hit = std::strstr(text, pat);
        r = value_result<ISC_LONG>(hit ? static_cast<ISC_LONG>(hit - text) + 1 : 0);
    }
    std::free(text);
    std::free(pat);
    return r;
}

// The blob text quoted as one spreadsheet field, as excelstring quotes a text.
TAVRO_EXPORT char* excelblob(BLOBCALLBACK blob) {
    return with_text(blob, [](const char* text) { return intern_excelstring(text, 1); });
}

#include "tavro_check.h"
#include "blob_read.def"
