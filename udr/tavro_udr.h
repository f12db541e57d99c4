// The UDR glue: one adapter template that calls an entry point of tavro_udf or
// tavro_file exactly as the legacy interface does, from the engine's message
// buffers. The build instantiates it once per .def row (tavro_udr_adapters.h, in one
// generated unit per family); apart from the UTC twins below, nothing here knows
// any single function.
//
// What the adapter does for every call:
// - each argument is copied out of the input message into storage of its own, and
//   the entry point gets a pointer to that copy, or a null pointer for SQL NULL
//   (entry points may write into their arguments; the engine's message stays
//   untouched);
// - text arrives as VARCHAR and is handed over NUL-terminated in a writable buffer
//   of its actual length plus one, from the call's storage (call_storage.h): no
//   function instance keeps a buffer of its declared length;
// - blobs are wrapped in a BLOBCALLBACK record whose callbacks go to the UDR blob
//   interface; a NULL blob is an all-zero record, as the legacy engine passes it;
// - a result block is copied into the output message and handed back to the
//   thread's storage, which keeps one for the next call (a text returned by value
//   is copied and not freed: it is no block); a blob result is
//   created before the call, handed over as the last argument and becomes the
//   function's return value (SQL NULL when the function clears its handle);
// - what the legacy engine refuses, the adapter refuses with the same message: a
//   NaN or infinite double, a text longer than its declared length; but where the
//   legacy form cuts a text at the longest it can return (32767 bytes), a result
//   declared at the longest a VARCHAR can be (32765 bytes) is cut there too;
// - on an engine with session time zones (Firebird 4 and later), a TIMESTAMP that
//   the entry point gives in the server process's zone is given in the session's
//   zone instead (see UtcTwin).
#pragma once

#define FB_UDR_STATUS_TYPE ::Firebird::ThrowStatusWrapper
#include <firebird/UdrCppEngine.h>
#include <ibase.h>

// Firebird 3's headers (Debian 12's firebird-dev) know no zoned types, but a module
// built with them runs on Firebird 4 and later too, where sessions have zones: the
// zoned result below must not depend on the headers of the build.
#ifndef SQL_TIMESTAMP_TZ
#define SQL_TIMESTAMP_TZ 32754
typedef struct {
    ISC_TIMESTAMP utc_timestamp;
    ISC_USHORT time_zone;
} ISC_TIMESTAMP_TZ;
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "call_storage.h"
#include "tavro_sql.h"

// Entry points whose TIMESTAMP result is an instant broken down in the server
// process's zone, and their twins that give the same instant in UTC.
extern "C" ISC_TIMESTAMP* uuid1timestamp(char*);
extern "C" ISC_TIMESTAMP* uuid1comprtimestamp(char*);
extern "C" ISC_TIMESTAMP* intern_uuid1timestamp_utc(char*);
extern "C" ISC_TIMESTAMP* intern_uuid1comprtimestamp_utc(char*);

namespace tavro::udr {

// Firebird 4 gives each session a time zone of its own (the server's at first,
// then SET TIME ZONE or the client's), and turns every TIMESTAMP WITH TIME ZONE
// into the session's local time where a TIMESTAMP is wanted. On such an engine the
// adapter of an entry point listed here sets its result message to TIMESTAMP WITH
// TIME ZONE, fills it from the UTC twin, and the engine converts it to the
// declared TIMESTAMP in the session's zone: the value agrees with LOCALTIMESTAMP
// and CURRENT_TIMESTAMP whatever the session's zone. The legacy form cannot see
// the session and stays with the server process's zone.
template <auto Fn>
struct UtcTwin {
    static constexpr std::nullptr_t fn = nullptr;
};
template <>
struct UtcTwin<&::uuid1timestamp> {
    static constexpr auto fn = &::intern_uuid1timestamp_utc;
};
template <>
struct UtcTwin<&::uuid1comprtimestamp> {
    static constexpr auto fn = &::intern_uuid1comprtimestamp_utc;
};
template <auto Fn>
constexpr bool has_utc_twin = !std::is_same_v<decltype(UtcTwin<Fn>::fn), const std::nullptr_t>;

// Whether the engine knows time zones: Firebird 4 and later hand over message
// metadata of interface version 4 or later (Firebird 3's is version 3), and the
// client library must be able to encode a zoned timestamp.
inline bool engine_has_time_zones(const Firebird::IMessageMetadata* m, const Firebird::IUtil* util) {
    return m->cloopVTable->version >= 4 && util->cloopVTable->version >= 4;
}

using Firebird::CheckStatusWrapper;
using Firebird::FbException;
using Firebird::IAttachment;
using Firebird::IBlob;
using Firebird::IExternalContext;
using Firebird::IMessageMetadata;
using Firebird::IRoutineMetadata;
using Firebird::IStatus;
using Firebird::ITransaction;
using Firebird::ThrowStatusWrapper;

enum class Kind { free_it, by_value, blob };

// The C type of an entry point declared by a .def row.
template <class Decl, Kind K>
struct Prototype;
template <class R, class... A>
struct Prototype<R(A...), Kind::free_it> {
    using type = typename R::ret(typename A::arg...);
};
// A text returned by value is a pointer the engine copies and does not free.
template <class R, class... A>
struct Prototype<R(A...), Kind::by_value> {
    using type = std::conditional_t<R::is_text, typename R::ret, typename R::value>(typename A::arg...);
};
template <class... A>
struct Prototype<sql::Blob(A...), Kind::blob> {
    using type = BLOBCALLBACK(typename A::arg...);
};

// Where one field of a message lives, read from the metadata the engine passes.
struct Field {
    unsigned offset = 0, null_offset = 0, length = 0, charset = 0;
};

// The message type a tag travels as.
template <class T>
constexpr unsigned message_type() {
    if constexpr (T::is_text) return SQL_VARYING;
    else if constexpr (T::is_blob) return SQL_BLOB;
    else if constexpr (std::is_same_v<T, sql::Integer>) return SQL_LONG;
    else if constexpr (std::is_same_v<T, sql::Smallint>) return SQL_SHORT;
    else if constexpr (std::is_same_v<T, sql::Double>) return SQL_DOUBLE;
    else if constexpr (std::is_same_v<T, sql::Timestamp>) return SQL_TIMESTAMP;
    else if constexpr (std::is_same_v<T, sql::Date>) return SQL_TYPE_DATE;
    else if constexpr (std::is_same_v<T, sql::Time>) return SQL_TYPE_TIME;
    else static_assert(sizeof(T) == 0, "type without a UDR form");
}

constexpr unsigned charset_utf8 = 4;

[[noreturn]] void raise(IStatus* status, const ISC_STATUS* vector);
// "Invalid floating point value returned by UDF f" and its overflow twin, as the
// legacy engine says them. The engine adds where it happened ("At function 'F'").
[[noreturn]] void raise_double(IStatus* status, const char* name, double v);
// "string right truncation, expected length n, actual m".
[[noreturn]] void raise_truncation(IStatus* status, unsigned expected, unsigned actual);
// "Unable to allocate memory from operating system".
[[noreturn]] void raise_no_memory(IStatus* status);

// The longest VARCHAR in bytes, and so the longest text a UDR function returns.
constexpr unsigned longest_varchar = 32765;
// A declaration whose types do not match the entry point's.
[[noreturn]] void raise_declaration(IStatus* status, const char* name, const char* what);

// Characters of a UTF-8 text: the bytes that do not continue a sequence.
unsigned utf8_length(const char* s, unsigned n);
// Bytes of the first `chars` characters of a UTF-8 text of n bytes.
unsigned utf8_prefix(const char* s, unsigned n, unsigned chars);

// The attachment and transaction of a call, fetched only when a blob needs them.
class CallContext {
public:
    CallContext(ThrowStatusWrapper* status, IExternalContext* context) : status_(status), context_(context) {}
    ~CallContext() {
        if (tra_) tra_->release();
        if (att_) att_->release();
    }
    IAttachment* attachment() {
        if (!att_) att_ = context_->getAttachment(status_);
        return att_;
    }
    ITransaction* transaction() {
        if (!tra_) tra_ = context_->getTransaction(status_);
        return tra_;
    }
    ThrowStatusWrapper* status() const { return status_; }
    IExternalContext* context() const { return context_; }

private:
    ThrowStatusWrapper* status_;
    IExternalContext* context_;
    IAttachment* att_ = nullptr;
    ITransaction* tra_ = nullptr;
};

// A BLOBCALLBACK record over an IBlob. The callbacks are called from entry
// points built without exceptions, so they never throw: an engine error ends the
// blob for the entry point (no more data, writes ignored) and is raised once the
// entry point has returned.
class BlobRecord {
public:
    explicit BlobRecord(IExternalContext* context) : status_(context->getMaster()->getStatus()), check_(status_) {}
    BlobRecord(const BlobRecord&) = delete;
    BlobRecord& operator=(const BlobRecord&) = delete;
    ~BlobRecord();

    // An existing blob to read; a NULL one leaves the record all zero.
    void open(CallContext& call, ISC_QUAD* id);
    // A fresh blob to write the result into.
    void create(CallContext& call);
    // Closes the written blob into *id; false when the entry point made it NULL.
    bool finish(CallContext& call, ISC_QUAD* id);
    // Raises the first engine error a callback met.
    void check(ThrowStatusWrapper* status) {
        if (failed_) throw FbException(status_);
        (void)status;
    }

    BLOBCALLBACK record() { return &rec_; }

private:
    static short get_segment(void* hnd, ISC_UCHAR* buffer, ISC_USHORT size, ISC_USHORT* got);
    static void put_segment(void* hnd, const ISC_UCHAR* buffer, ISC_USHORT size);
    static ISC_LONG lseek(void* hnd, ISC_USHORT mode, ISC_LONG offset);
    bool failed(CheckStatusWrapper& st);
    void connect();

    blobcallback rec_{};
    IBlob* blob_ = nullptr;
    ISC_QUAD id_{};
    bool writing_ = false;
    IStatus* status_;
    CheckStatusWrapper check_;
    bool failed_ = false;
};

// Storage for one argument during a call, and the pointer the entry point gets.
template <class T, class = void>
struct Argument {
    typename T::value value{};
    typename T::arg ptr = nullptr;
    static std::size_t text_bytes(const unsigned char*, const Field&) { return 0; }
    void load(CallContext&, const unsigned char* in, const Field& f, TextArena&) {
        if (*reinterpret_cast<const ISC_SHORT*>(in + f.null_offset)) return;
        std::memcpy(&value, in + f.offset, sizeof value);
        ptr = &value;
    }
    void after(CallContext&) {}
};

template <class T>
struct Argument<T, std::enable_if_t<T::is_text>> {
    char* ptr = nullptr;
    // The text's bytes as the message holds them, never more than the field's length.
    static unsigned length(const unsigned char* in, const Field& f) {
        ISC_USHORT n;
        std::memcpy(&n, in + f.offset, sizeof n);
        return n > f.length ? f.length : n;
    }
    // What load takes from the call's storage: the text and its NUL.
    static std::size_t text_bytes(const unsigned char* in, const Field& f) {
        if (*reinterpret_cast<const ISC_SHORT*>(in + f.null_offset)) return 0;
        return length(in, f) + 1;
    }
    void load(CallContext&, const unsigned char* in, const Field& f, TextArena& texts) {
        if (*reinterpret_cast<const ISC_SHORT*>(in + f.null_offset)) return;
        const unsigned n = length(in, f);
        char* buffer = texts.take(n + 1);
        std::memcpy(buffer, in + f.offset + sizeof(ISC_USHORT), n);
        buffer[n] = '\0';
        ptr = buffer;
    }
    void after(CallContext&) {}
};

template <class T>
struct Argument<T, std::enable_if_t<T::is_blob>> {
    std::unique_ptr<BlobRecord> blob;
    BLOBCALLBACK ptr = nullptr;
    static std::size_t text_bytes(const unsigned char*, const Field&) { return 0; }
    void load(CallContext& call, const unsigned char* in, const Field& f, TextArena&) {
        blob = std::make_unique<BlobRecord>(call.context());
        if (!*reinterpret_cast<const ISC_SHORT*>(in + f.null_offset)) {
            ISC_QUAD id;
            std::memcpy(&id, in + f.offset, sizeof id);
            blob->open(call, &id);
        }
        ptr = blob->record();
    }
    // The result of a blob function: a fresh blob the entry point writes into.
    void prepare_result(CallContext& call) {
        blob = std::make_unique<BlobRecord>(call.context());
        blob->create(call);
        ptr = blob->record();
    }
    void after(CallContext& call) { blob->check(call.status()); }
};

// The adapter of one entry point. One instance serves one attachment; it holds the
// layout of its messages only, and each call's storage is the call's own.
template <class Decl, auto Fn, Kind K>
class Function;

template <class R, class... A, auto Fn, Kind K>
class Function<R(A...), Fn, K> : public Firebird::IExternalFunctionImpl<Function<R(A...), Fn, K>, ThrowStatusWrapper> {
    // A blob result travels as the last argument of the entry point, not in the message.
    static constexpr unsigned entry_args = sizeof...(A);
    static constexpr unsigned message_args = K == Kind::blob ? entry_args - 1 : entry_args;
    using Tags = std::tuple<A...>;

public:
    Function(ThrowStatusWrapper* status, [[maybe_unused]] IExternalContext* context, IRoutineMetadata* metadata) {
        const char* n = metadata->getName(status);
        name_ = n ? n : "";
        auto release = [](IMessageMetadata* m) { m->release(); };
        std::unique_ptr<IMessageMetadata, decltype(release)> in(metadata->getInputMetadata(status), release);
        std::unique_ptr<IMessageMetadata, decltype(release)> out(metadata->getOutputMetadata(status), release);
        if (in->getCount(status) != message_args) raise_declaration(status, name_.c_str(), "argument count");
        if (out->getCount(status) != 1) raise_declaration(status, name_.c_str(), "result");
        read_fields(status, in.get(), std::make_index_sequence<message_args>{});
        result_ = field(status, out.get(), 0, message_type<R>());
        if constexpr (has_utc_twin<Fn>) zone_result(status, context, out.get());
    }

    // The result message of an entry point with a UTC twin, on an engine with time
    // zones: TIMESTAMP WITH TIME ZONE, which the engine converts to the declared
    // TIMESTAMP. The declaration is left alone when it does not declare a TIMESTAMP
    // result (the adapter then refuses it).
    static void setup_result([[maybe_unused]] ThrowStatusWrapper* status, [[maybe_unused]] IExternalContext* context,
                             [[maybe_unused]] IRoutineMetadata* metadata,
                             [[maybe_unused]] Firebird::IMetadataBuilder* out) {
        if constexpr (has_utc_twin<Fn>) {
            auto release = [](IMessageMetadata* m) { m->release(); };
            std::unique_ptr<IMessageMetadata, decltype(release)> declared(metadata->getOutputMetadata(status), release);
            if (!engine_has_time_zones(declared.get(), context->getMaster()->getUtilInterface())) return;
            if (declared->getCount(status) != 1 || (declared->getType(status, 0) & ~1u) != SQL_TIMESTAMP) return;
            zone_message(status, out);
        }
    }

    void dispose() override { delete this; }
    void getCharSet(ThrowStatusWrapper*, IExternalContext*, char*, unsigned) override {}

    void execute(ThrowStatusWrapper* status, IExternalContext* context, void* in, void* out) override {
        CallContext call(status, context);
        const auto* message = static_cast<const unsigned char*>(in);
        TextArena texts(text_bytes(message, std::make_index_sequence<message_args>{}));
        if (!texts.ok()) raise_no_memory(status);
        std::tuple<Argument<A>...> a;
        load(call, message, a, texts, std::make_index_sequence<message_args>{});
        if constexpr (K == Kind::blob) std::get<entry_args - 1>(a).prepare_result(call);
        invoke(call, static_cast<unsigned char*>(out), a, std::make_index_sequence<entry_args>{});
    }

private:
    static void zone_message(ThrowStatusWrapper* status, Firebird::IMetadataBuilder* b) {
        b->setType(status, 0, SQL_TIMESTAMP_TZ);
        b->setLength(status, 0, sizeof(ISC_TIMESTAMP_TZ));
    }

    // The layout setup_result gave the result message, and the zone of UTC.
    void zone_result([[maybe_unused]] ThrowStatusWrapper* status, [[maybe_unused]] IExternalContext* context,
                     [[maybe_unused]] IMessageMetadata* declared) {
        Firebird::IUtil* util = context->getMaster()->getUtilInterface();
        if (!engine_has_time_zones(declared, util)) return;
        auto release_builder = [](Firebird::IMetadataBuilder* b) { b->release(); };
        std::unique_ptr<Firebird::IMetadataBuilder, decltype(release_builder)> b(declared->getBuilder(status),
                                                                                 release_builder);
        zone_message(status, b.get());
        auto release = [](IMessageMetadata* m) { m->release(); };
        std::unique_ptr<IMessageMetadata, decltype(release)> m(b->getMetadata(status), release);
        result_ = field(status, m.get(), 0, SQL_TIMESTAMP_TZ);
        // The zone "+00:00": Firebird stores a fixed offset as its minutes plus 1439
        // (what IUtil::encodeTimeStampTz gives on Firebird 4 and later; it is the
        // form of stored values, so every engine reads it alike).
        utc_zone_ = 1439;
        zoned_ = true;
    }

    Field field(ThrowStatusWrapper* status, IMessageMetadata* m, unsigned i, unsigned type) {
        if ((m->getType(status, i) & ~1u) != type || m->getScale(status, i) != 0)
            raise_declaration(status, name_.c_str(), "argument or result type");
        Field f;
        f.offset = m->getOffset(status, i);
        f.null_offset = m->getNullOffset(status, i);
        f.length = m->getLength(status, i);
        f.charset = m->getCharSet(status, i);
        return f;
    }

    template <std::size_t... I>
    void read_fields([[maybe_unused]] ThrowStatusWrapper* status, [[maybe_unused]] IMessageMetadata* in,
                     std::index_sequence<I...>) {
        ((args_[I] = field(status, in, I, message_type<std::tuple_element_t<I, Tags>>())), ...);
    }

    template <std::size_t... I>
    std::size_t text_bytes([[maybe_unused]] const unsigned char* in, std::index_sequence<I...>) const {
        return (std::size_t{0} + ... + Argument<std::tuple_element_t<I, Tags>>::text_bytes(in, args_[I]));
    }

    template <class Tuple, std::size_t... I>
    void load([[maybe_unused]] CallContext& call, [[maybe_unused]] const unsigned char* in, [[maybe_unused]] Tuple& a,
              [[maybe_unused]] TextArena& texts, std::index_sequence<I...>) {
        (std::get<I>(a).load(call, in, args_[I], texts), ...);
    }

    void set_null(unsigned char* out, bool null) {
        *reinterpret_cast<ISC_SHORT*>(out + result_.null_offset) = null ? -1 : 0;
    }

    template <class Tuple, std::size_t... I>
    void invoke(CallContext& call, unsigned char* out, Tuple& a, std::index_sequence<I...>) {
        if constexpr (K == Kind::blob) {
            Fn(std::get<I>(a).ptr...);
            (std::get<I>(a).after(call), ...);
            auto& result = *std::get<entry_args - 1>(a).blob;
            set_null(out, !result.finish(call, reinterpret_cast<ISC_QUAD*>(out + result_.offset)));
        } else if constexpr (K == Kind::by_value && R::is_text) {
            typename R::ret r = Fn(std::get<I>(a).ptr...);
            (std::get<I>(a).after(call), ...);
            if (!r) return set_null(out, true);
            store(call.status(), out, r);
        } else if constexpr (K == Kind::by_value) {
            typename R::value v = Fn(std::get<I>(a).ptr...);
            (std::get<I>(a).after(call), ...);
            store(call.status(), out, &v);
        } else {
            typename R::ret r;
            if constexpr (has_utc_twin<Fn>)
                r = zoned_ ? UtcTwin<Fn>::fn(std::get<I>(a).ptr...) : Fn(std::get<I>(a).ptr...);
            else r = Fn(std::get<I>(a).ptr...);
            // The block goes back whatever happens after the call.
            std::unique_ptr<void, void (*)(void*)> block(static_cast<void*>(r), give_back);
            (std::get<I>(a).after(call), ...);
            if (!r) return set_null(out, true);
            if constexpr (has_utc_twin<Fn>) {
                if (zoned_) {
                    const ISC_TIMESTAMP_TZ z{*r, utc_zone_};
                    std::memcpy(out + result_.offset, &z, sizeof z);
                    return set_null(out, false);
                }
            }
            store(call.status(), out, r);
        }
    }

    void store(ThrowStatusWrapper* status, unsigned char* out, const typename R::value* v) {
        if constexpr (R::is_text) {
            const char* s = v;
            std::size_t n = strnlen(s, 32767);
            // The legacy form cuts a text at the longest it can return; so does this
            // one, where the declaration is the longest: a shorter one still fails.
            if (n > result_.length && result_.length == longest_varchar) n = longest_varchar;
            const bool utf8 = result_.charset == charset_utf8;
            const unsigned chars = utf8 ? utf8_length(s, static_cast<unsigned>(n)) : static_cast<unsigned>(n);
            // The declared length in characters: the field holds 4 bytes for each in UTF8.
            const unsigned limit = utf8 ? result_.length / 4 : result_.length;
            if (n > result_.length || chars > limit) {
                // As the engine assigns a text to a shorter one: trailing blanks may go.
                const std::size_t keep = utf8 ? utf8_prefix(s, static_cast<unsigned>(n), limit) : result_.length;
                for (std::size_t i = keep; i < n; ++i)
                    if (s[i] != ' ') raise_truncation(status, limit, chars);
                n = keep;
            }
            ISC_USHORT len = static_cast<ISC_USHORT>(n);
            std::memcpy(out + result_.offset, &len, sizeof len);
            std::memcpy(out + result_.offset + sizeof len, s, n);
        } else {
            if constexpr (std::is_same_v<typename R::value, double>)
                if (!std::isfinite(*v)) raise_double(status, name_.c_str(), *v);
            std::memcpy(out + result_.offset, v, sizeof *v);
        }
        set_null(out, false);
    }

    std::string name_;
    Field args_[message_args ? message_args : 1];
    Field result_;
    bool zoned_ = false;  // the result goes out as TIMESTAMP WITH TIME ZONE in UTC
    ISC_USHORT utc_zone_ = 0;
};

// Registers one adapter under the entry point's name, the name after '!' in
// EXTERNAL NAME 'tavro_udr!name'. The messages stay as the declaration made them,
// but for the result of an entry point with a UTC twin (see UtcTwin).
template <class F>
class Factory : public Firebird::IUdrFunctionFactoryImpl<Factory<F>, ThrowStatusWrapper> {
public:
    explicit Factory(const char* name) {
        Firebird::Udr::FactoryRegistration::schedule<Firebird::IUdrFunctionFactory>(name, this,
                                                                                   &Firebird::Udr::regFunctions);
    }
    void dispose() override {}  // static instances
    void setup(ThrowStatusWrapper* status, IExternalContext* context, IRoutineMetadata* metadata,
               Firebird::IMetadataBuilder*, Firebird::IMetadataBuilder* out) override {
        // A declaration that does not match the entry point is refused here: when it
        // is made (the engine sets the function up at CREATE FUNCTION's commit), or
        // when a statement that calls an older one is prepared. Refused at its first
        // call instead, it left the caller's transaction unable to commit
        // ("Transaction is in use").
        { F check(status, context, metadata); }
        F::setup_result(status, context, metadata, out);
    }
    Firebird::IExternalFunction* newItem(ThrowStatusWrapper* status, IExternalContext* context,
                                         IRoutineMetadata* metadata) override {
        return new F(status, context, metadata);
    }
};

}  // namespace tavro::udr
