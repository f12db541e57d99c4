// Test-only entry points for the UDR glue: see probe.def.
#include <cstdio>

#include "tavro_udf.h"

using tavro::any_null;
using tavro::text_result;
using tavro::value_result;

// Prints the three counters of the blob, then each read as its return code and bytes: one segment
// abc read with size 100 gives "1/3/3 1:abc 0:". The size is limited to 0 through 100 because that
// is what seg holds.
TAVRO_EXPORT char* probe_blobinfo(BLOBCALLBACK b, const ISC_LONG* size) {
    if (!b->blob_handle || any_null(size) || *size < 0 || *size > 100) return nullptr;
    char* block = nullptr;
    tavro::TextOut out = tavro::text_block(block);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%d/%d/%d", static_cast<int>(b->blob_number_segments),
                  static_cast<int>(b->blob_max_segment), static_cast<int>(b->blob_total_length));
    out.put(buf);
    // At most 20 reads, so a source that never returns 0 cannot keep the loop going.
    for (int i = 0; i < 20; ++i) {
        ISC_UCHAR seg[100];
        ISC_USHORT got = 0;
        const short r = b->blob_get_segment(b->blob_handle, seg, static_cast<ISC_USHORT>(*size), &got);
        std::snprintf(buf, sizeof buf, " %d:", r);
        out.put(buf);
        out.put(reinterpret_cast<const char*>(seg), got);
        if (r == 0) break;
    }
    return block;
}

// A NULL input is passed on by clearing the output's handle. Segments longer than 300 bytes come
// out cut into several.
TAVRO_EXPORT BLOBCALLBACK probe_blobcopy(BLOBCALLBACK in, BLOBCALLBACK out) {
    if (!in->blob_handle) {
        out->blob_handle = nullptr;
        return out;
    }
    ISC_UCHAR seg[300];
    ISC_USHORT got = 0;
    // The copy ends only when a read returns 0 and brings no bytes; a partial segment returns a
    // nonzero code and goes on.
    while (in->blob_get_segment(in->blob_handle, seg, sizeof seg, &got) != 0 || got)
        if (got) out->blob_put_segment(out->blob_handle, seg, got);
    return out;
}

// Writes the whole text once per count, up to 1000 segments: ab with 3 gives three segments of two
// bytes. A count of 0 or less gives an empty blob, not NULL.
TAVRO_EXPORT BLOBCALLBACK probe_blobwrite(const char* text, const ISC_LONG* n, BLOBCALLBACK out) {
    if (any_null(text, n)) {
        out->blob_handle = nullptr;
        return out;
    }
    for (ISC_LONG i = 0; i < *n && i < 1000; ++i)
        out->blob_put_segment(out->blob_handle, reinterpret_cast<const ISC_UCHAR*>(text),
                              static_cast<ISC_USHORT>(std::strlen(text)));
    return out;
}

TAVRO_EXPORT char* probe_nulls(const ISC_SHORT* s, const ISC_DATE* d, const ISC_TIME* t, const double* x,
                               const char* c) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s%d %s%d %s%u %s%g %s%s", s ? "" : "-", s ? *s : 0, d ? "" : "-", d ? *d : 0,
                  t ? "" : "-", t ? *t : 0u, x ? "" : "-", x ? *x : 0.0, c ? "" : "-", c ? c : "");
    return text_result(buf);
}

TAVRO_EXPORT ISC_SHORT* probe_smallint(const ISC_SHORT* s) {
    if (any_null(s)) return nullptr;
    return value_result<ISC_SHORT>(static_cast<ISC_SHORT>(*s + 1));
}

TAVRO_EXPORT ISC_DATE* probe_date(const ISC_DATE* d) {
    if (any_null(d)) return nullptr;
    return value_result<ISC_DATE>(*d + 1);
}

TAVRO_EXPORT ISC_TIME* probe_time(const ISC_TIME* t) {
    if (any_null(t)) return nullptr;
    // Adds one second and wraps at midnight: 863995000, half a second before it, becomes 5000.
    return value_result<ISC_TIME>((*t + 10000) % 864000000u);
}

// A double returned by value has no way to say NULL, so a NULL argument gives 0; probe_double
// returns a pointer and can.
TAVRO_EXPORT double probe_half(const double* x) { return x ? *x / 2 : 0; }

TAVRO_EXPORT double* probe_double(const double* x) {
    if (any_null(x)) return nullptr;
    return value_result<double>(*x * *x);
}

// Changes the caller's own buffer before making the result from it. Only the letters a to z are
// touched, so bytes of other characters stay as they are.
TAVRO_EXPORT char* probe_upper_inplace(char* s) {
    if (any_null(s)) return nullptr;
    for (char* p = s; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return text_result(s);
}

TAVRO_EXPORT char* probe_utf8_twice(const char* s) {
    if (any_null(s)) return nullptr;
    char* block = nullptr;
    tavro::TextOut out = tavro::text_block(block);
    out.put(s);
    out.put(s);
    return block;
}

TAVRO_EXPORT char* probe_win1252(const char* s) {
    if (any_null(s)) return nullptr;
    char* block = nullptr;
    tavro::TextOut out = tavro::text_block(block);
    for (const char* p = s; *p; ++p) {
        char h[3];
        // Shows each byte as it was received, in two hex digits. Without the unsigned cast a byte
        // such as E9 could be widened as a negative number.
        std::snprintf(h, sizeof h, "%02X", static_cast<unsigned char>(*p));
        out.put(h);
    }
    return block;
}

// Hands back the argument's own pointer, with no new block; NULL passes through.
TAVRO_EXPORT char* probe_text_byvalue(char* s) { return s; }

#include "tavro_check.h"
#include "probe.def"
