// Search and replace over UTF-8 texts and blobs, by UTF-16 code units.
#include "utf8_units.h"

#include <unicode/ustring.h>

#include "blob_write.h"

using namespace tavro;
using namespace tavro::utf8;

// Negative counts and null pointers count as empty texts.
TAVRO_EXPORT UChar* intern_u_replacestring(const UChar* text, ISC_LONG text_count, const UChar* search,
                                           ISC_LONG search_count, const UChar* replacement, ISC_LONG replacement_count,
                                           ISC_LONG all, ISC_LONG ignore_case) {
    if (!text || text_count < 0) text_count = 0;
    if (!search || search_count < 0) search_count = 0;
    if (!replacement || replacement_count < 0) replacement_count = 0;
    int32_t n = 0;
    return replace_units(text, text_count, search, search_count, replacement, replacement_count, all != 0,
                         ignore_case != 0, -1, &n);
}

TAVRO_EXPORT ISC_LONG* u_substr(const char* text, const char* pattern) {
    if (any_null(text, pattern)) return nullptr;
    Units t, p;
    if (!from_utf8(text, t) || !from_utf8(pattern, p)) return nullptr;
    const UChar* hit = u_strstr(t.data(), p.data());
    if (!hit) return nullptr;
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(hit - t.data()));
}

TAVRO_EXPORT char* u_replacestring(const char* text, const char* search, const char* replacement, const ISC_LONG* all,
                                   const ISC_LONG* ignore_case) {
    if (any_null(text, search, replacement, all, ignore_case)) return nullptr;
    Units t, s, r;
    if (!from_utf8(text, t) || !from_utf8(search, s) || !from_utf8(replacement, r)) return nullptr;
    int32_t n = 0;
    // Only the first 8191 characters can be returned: the replacement stops there.
    UChar* out = replace_units(t.data(), t.size(), s.data(), s.size(), r.data(), r.size(), *all != 0, *ignore_case != 0,
                               max_result_units, &n);
    if (!out) return nullptr;
    char* res = result_utf8(out, n);
    std::free(out);
    return res;
}

namespace {
// The blob's text converted to units; ill-formed UTF-8 in it becomes U+FFFD.
bool blob_units(BLOBCALLBACK blob, Units& out) {
    char* raw = intern_blobaspchar(blob, 0);
    if (!raw) return false;
    const bool ok = from_utf8(raw, out);
    std::free(raw);
    return ok;
}
}  // namespace

// The whole result, however long, goes to the blob; a NULL blob counts as empty.
// A NULL search, replacement or flag writes nothing: the result is an empty blob.
TAVRO_EXPORT BLOBCALLBACK u_blobreplacestring(BLOBCALLBACK blob, const char* search, const char* replacement,
                                              const ISC_LONG* all, const ISC_LONG* ignore_case, BLOBCALLBACK out) {
    if (!blob_writable(out) || any_null(search, replacement, all, ignore_case)) return out;
    Units t, s, r;
    if (!blob_units(blob, t) || !from_utf8(search, s) || !from_utf8(replacement, r)) return out;
    // Beyond max_blob_result (in UTF-16 units, at most as many bytes of UTF-8 and a
    // half more) the result is NULL rather than gigabytes on the server's heap.
    constexpr int64_t max_units = static_cast<int64_t>(max_blob_result / 2);
    int32_t n = 0;
    UChar* units = replace_units(t.data(), t.size(), s.data(), s.size(), r.data(), r.size(), *all != 0,
                                 *ignore_case != 0, max_units + 1, &n);
    if (!units || n > max_units) {
        std::free(units);
        set_null_blob(out);
        return out;
    }
    int64_t len = 0;
    char* bytes = heap_utf8(units, n, &len);
    std::free(units);
    if (!bytes) return out;
    strblob(bytes, out);
    std::free(bytes);
    return out;
}

TAVRO_EXPORT ISC_LONG* u_blobsubstr(BLOBCALLBACK blob, const char* pattern) {
    if (!blob_present(blob) || any_null(pattern)) return nullptr;
    Units t, p;
    if (!blob_units(blob, t) || !from_utf8(pattern, p)) return nullptr;
    const UChar* hit = u_strstr(t.data(), p.data());
    return value_result<ISC_LONG>(hit ? static_cast<ISC_LONG>(hit - t.data()) : -1);
}

#include "tavro_check.h"
#include "utf8_search.def"
