// libtavro_udr.so: every SQL function of tavro_udf and tavro_file for the UDR
// engine. This unit holds the module's entry point and the glue the adapters
// share; the adapters themselves are instantiated from the families' .def rows in
// one generated unit per family (tavro_udr_adapters.h), so a family added to udf/
// or fileudf/ gets its UDR form without an edit here, and the build spreads the
// templates' heavy compilation over the cores.
#include "tavro_udr.h"

#include <ib_util.h>

#include <cstdlib>

#include "tavro_udf.h"

FB_UDR_IMPLEMENT_ENTRY_POINT

static_assert(tavro::udr::result_block_bytes == tavro::result_block_size);

// Result blocks of the entry points are released by the adapter, not by the engine.
// Inside the engine, libib_util's allocator hands out blocks of the engine's own
// pool that only its legacy UDF caller can free, so this library carries its own:
// a plain malloc block (the calling thread's spare one when it has it) that the
// adapter gives back to the thread. Hidden, so it binds only this library's calls.
extern "C" void* ib_util_malloc(long size) { return tavro::udr::take_block(size); }

namespace tavro::udr {

void raise(IStatus* status, const ISC_STATUS* vector) { throw FbException(status, vector); }

void raise_double(IStatus* status, const char* name, double v) {
    const ISC_STATUS code = std::isnan(v) ? isc_udf_fp_nan : isc_udf_fp_overflow;
    const ISC_STATUS vector[] = {isc_arg_gds,    isc_expression_eval_err,
                                 isc_arg_gds,    code,
                                 isc_arg_string, reinterpret_cast<ISC_STATUS>(name),
                                 isc_arg_end};
    raise(status, vector);
}

void raise_truncation(IStatus* status, unsigned expected, unsigned actual) {
    const ISC_STATUS vector[] = {isc_arg_gds,    isc_arith_except,
                                 isc_arg_gds,    isc_string_truncation,
                                 isc_arg_gds,    isc_trunc_limits,
                                 isc_arg_number, static_cast<ISC_STATUS>(expected),
                                 isc_arg_number, static_cast<ISC_STATUS>(actual),
                                 isc_arg_end};
    raise(status, vector);
}

void raise_no_memory(IStatus* status) {
    const ISC_STATUS vector[] = {isc_arg_gds, isc_virmemexh, isc_arg_end};
    raise(status, vector);
}

void raise_declaration(IStatus* status, const char* name, const char* what) {
    static const char text[] = "tavro_udr: the declaration does not match the library's function";
    const ISC_STATUS vector[] = {isc_arg_gds,    isc_random,
                                 isc_arg_string, reinterpret_cast<ISC_STATUS>(text),
                                 isc_arg_gds,    isc_random,
                                 isc_arg_string, reinterpret_cast<ISC_STATUS>(what),
                                 isc_arg_gds,    isc_udf_name,
                                 isc_arg_string, reinterpret_cast<ISC_STATUS>(name),
                                 isc_arg_end};
    raise(status, vector);
}

unsigned utf8_length(const char* s, unsigned n) {
    unsigned chars = 0;
    for (unsigned i = 0; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++chars;
    return chars;
}

unsigned utf8_prefix(const char* s, unsigned n, unsigned chars) {
    for (unsigned i = 0; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars-- == 0) return i;
    return n;
}

bool BlobRecord::failed(CheckStatusWrapper& st) {
    if (st.getState() & IStatus::STATE_ERRORS) failed_ = true;
    return failed_;
}

void BlobRecord::open(CallContext& call, ISC_QUAD* id) {
    blob_ = call.attachment()->openBlob(call.status(), call.transaction(), id, 0, nullptr);
    writing_ = false;
    // The sizes the legacy record carries: segment count, longest segment, total length.
    const unsigned char items[] = {isc_info_blob_num_segments, isc_info_blob_max_segment,
                                   isc_info_blob_total_length};
    unsigned char info[64] = {};
    blob_->getInfo(call.status(), sizeof items, items, sizeof info, info);
    for (unsigned char* p = info; p + 3 <= info + sizeof info && *p != isc_info_end;) {
        const unsigned char item = *p++;
        const short len = static_cast<short>(p[0] | (p[1] << 8));
        p += 2;
        if (len < 0 || p + len > info + sizeof info) break;
        const ISC_LONG value = isc_vax_integer(reinterpret_cast<const ISC_SCHAR*>(p), len);
        p += len;
        if (item == isc_info_blob_num_segments) rec_.blob_number_segments = value;
        else if (item == isc_info_blob_max_segment) rec_.blob_max_segment = value;
        else if (item == isc_info_blob_total_length) rec_.blob_total_length = value;
        else break;
    }
    connect();
}

void BlobRecord::create(CallContext& call) {
    blob_ = call.attachment()->createBlob(call.status(), call.transaction(), &id_, 0, nullptr);
    writing_ = true;
    connect();
}

void BlobRecord::connect() {
    rec_.blob_get_segment = &get_segment;
    rec_.blob_put_segment = &put_segment;
    rec_.blob_lseek = &lseek;
    rec_.blob_handle = this;
}

bool BlobRecord::finish(CallContext& call, ISC_QUAD* id) {
    if (!rec_.blob_handle) return false;  // the function's way of saying NULL
    blob_->close(call.status());
    blob_ = nullptr;  // a closed blob has released itself
    std::memcpy(id, &id_, sizeof id_);
    return true;
}

BlobRecord::~BlobRecord() {
    if (blob_) {
        CheckStatusWrapper quiet(status_);
        if (writing_) blob_->cancel(&quiet);
        else blob_->close(&quiet);
        if (quiet.getState() & IStatus::STATE_ERRORS) blob_->release();
    }
    status_->dispose();
}

short BlobRecord::get_segment(void* hnd, ISC_UCHAR* buffer, ISC_USHORT size, ISC_USHORT* got) {
    auto* self = static_cast<BlobRecord*>(hnd);
    if (got) *got = 0;
    if (!self || !self->blob_ || self->failed_) return 0;
    unsigned n = 0;
    self->check_.init();
    const int r = self->blob_->getSegment(&self->check_, size, buffer, &n);
    if (self->failed(self->check_)) return 0;
    if (got) *got = static_cast<ISC_USHORT>(n);
    // As the legacy engine answers: 1 a whole segment, -1 a part of one, 0 the end.
    if (r == IStatus::RESULT_OK) return 1;
    if (r == IStatus::RESULT_SEGMENT) return -1;
    return 0;
}

void BlobRecord::put_segment(void* hnd, const ISC_UCHAR* buffer, ISC_USHORT size) {
    auto* self = static_cast<BlobRecord*>(hnd);
    if (!self || !self->blob_ || self->failed_) return;
    self->check_.init();
    self->blob_->putSegment(&self->check_, size, buffer);
    self->failed(self->check_);
}

ISC_LONG BlobRecord::lseek(void* hnd, ISC_USHORT mode, ISC_LONG offset) {
    auto* self = static_cast<BlobRecord*>(hnd);
    if (!self || !self->blob_ || self->failed_) return -1;
    self->check_.init();
    const int r = self->blob_->seek(&self->check_, mode, offset);
    return self->failed(self->check_) ? -1 : r;
}

}  // namespace tavro::udr
