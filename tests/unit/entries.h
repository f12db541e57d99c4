// Every SQL entry point of the library as data, read from the same .def files the
// generator reads: a test (or a fuzzer) can call each one through the engine
// stand-in with arguments of its declared types, without naming it.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "standin.h"
#include "tavro_sql.h"

namespace entries {

namespace sql = tavro::sql;

// Decides every argument of one call. The defaults are ordinary valid values.
struct Chooser {
    virtual ~Chooser() = default;
    virtual bool null(int /*pos*/) { return false; }
    virtual ISC_LONG integer(int /*pos*/) { return 1; }
    virtual ISC_SHORT smallint(int /*pos*/) { return 1; }
    virtual double dbl(int /*pos*/) { return 1.0; }
    virtual ISC_TIMESTAMP timestamp(int /*pos*/) { return ISC_TIMESTAMP{55099, 522000000}; }  // 2009-09-25 14:30
    virtual ISC_DATE date(int /*pos*/) { return 55099; }
    virtual ISC_TIME time(int /*pos*/) { return 522000000; }
    // The text's bytes; a longer text is cut to the declared length.
    virtual std::string text(int /*pos*/, int /*declared*/) { return "1"; }
    // The segments of an input blob; null_blob passes the all-zero record of SQL NULL.
    virtual std::vector<std::string> blob(int /*pos*/) { return {"abc"}; }
    virtual bool null_blob(int /*pos*/) { return false; }
};

// What one call gave back.
struct Outcome {
    bool null = false;             // NULL result (null pointer, or a blob result left NULL)
    bool text = false;             // a text result
    std::size_t text_length = 0;   // its length up to the NUL (32768 when there is none in the block)
    int declared_length = 0;       // the declared CSTRING length of a text result
    bool utf8 = false;             // declared CHARACTER SET UTF8: the length counts characters
    std::string text_value;        // the text result's bytes
    std::vector<std::size_t> segments;  // segment sizes of a blob result
};

enum class Kind { free_it, by_value, blob };

struct Entry {
    const char* name;
    const char* family;
    Kind kind;
    std::string arg_types;  // one letter per argument: I S D T d t C B
    std::function<Outcome(Chooser&)> call;
};

// ---- arguments -----------------------------------------------------------------

template <class Tag>
struct Arg;

template <class V>
struct ScalarArg {
    V v{};
    bool is_null = false;
    V* ptr() { return is_null ? nullptr : &v; }
};

template <>
struct Arg<sql::Integer> : ScalarArg<ISC_LONG> {
    static constexpr char letter = 'I';
    void fill(Chooser& c, int pos) { is_null = c.null(pos), v = c.integer(pos); }
};
template <>
struct Arg<sql::Smallint> : ScalarArg<ISC_SHORT> {
    static constexpr char letter = 'S';
    void fill(Chooser& c, int pos) { is_null = c.null(pos), v = c.smallint(pos); }
};
template <>
struct Arg<sql::Double> : ScalarArg<double> {
    static constexpr char letter = 'D';
    void fill(Chooser& c, int pos) { is_null = c.null(pos), v = c.dbl(pos); }
};
template <>
struct Arg<sql::Timestamp> : ScalarArg<ISC_TIMESTAMP> {
    static constexpr char letter = 'T';
    void fill(Chooser& c, int pos) { is_null = c.null(pos), v = c.timestamp(pos); }
};
template <>
struct Arg<sql::Date> : ScalarArg<ISC_DATE> {
    static constexpr char letter = 'd';
    void fill(Chooser& c, int pos) { is_null = c.null(pos), v = c.date(pos); }
};
template <>
struct Arg<sql::Time> : ScalarArg<ISC_TIME> {
    static constexpr char letter = 't';
    void fill(Chooser& c, int pos) { is_null = c.null(pos), v = c.time(pos); }
};

// A text in a heap buffer of exactly its length plus the NUL, as tight as the
// engine's own, so that the sanitizers see a read past the terminator.
template <int N, sql::Charset C>
struct Arg<sql::Cstring<N, C>> {
    static constexpr char letter = 'C';
    std::unique_ptr<char[]> buf;
    bool is_null = false;
    void fill(Chooser& c, int pos) {
        is_null = c.null(pos);
        std::string s = c.text(pos, N);
        if (s.size() > static_cast<std::size_t>(N)) s.resize(N);
        std::size_t nul = s.find('\0');
        if (nul != std::string::npos) s.resize(nul);
        buf.reset(new char[s.size() + 1]);
        std::memcpy(buf.get(), s.c_str(), s.size() + 1);
    }
    char* ptr() { return is_null ? nullptr : buf.get(); }
};

template <>
struct Arg<sql::Blob> {
    static constexpr char letter = 'B';
    std::unique_ptr<standin::InputBlob> in;
    void fill(Chooser& c, int pos) {
        bool n = c.null_blob(pos);
        in = std::make_unique<standin::InputBlob>(n ? std::vector<std::string>{} : c.blob(pos), n);
    }
    BLOBCALLBACK ptr() { return in->record(); }
};

// ---- calls ---------------------------------------------------------------------

template <class R>
void describe_result(Outcome& o, const void* r) {
    o.null = r == nullptr;
    if constexpr (R::is_text) {
        o.text = true;
        o.declared_length = R::length;
        o.utf8 = R::charset == sql::Charset::UTF8;
        if (r) {
            o.text_length = strnlen(static_cast<const char*>(r), 32768);
            o.text_value.assign(static_cast<const char*>(r), o.text_length);
        }
    }
}

template <class Decl>
struct Caller;

template <class R, class... A>
struct Caller<R(A...)> {
    static std::string letters() { return std::string{Arg<A>::letter...}; }

    template <class Fn, std::size_t... I>
    static auto invoke(Fn f, std::tuple<Arg<A>...>& args, std::index_sequence<I...>) {
        return f(std::get<I>(args).ptr()...);
    }

    template <std::size_t... I>
    static void fill(std::tuple<Arg<A>...>& args, Chooser& c, std::index_sequence<I...>) {
        (std::get<I>(args).fill(c, static_cast<int>(I)), ...);
    }

    static Outcome free_it(void* sym, Chooser& c) {
        using Fn = typename R::ret (*)(typename A::arg...);
        std::tuple<Arg<A>...> args;
        fill(args, c, std::index_sequence_for<A...>{});
        auto r = invoke(reinterpret_cast<Fn>(sym), args, std::index_sequence_for<A...>{});
        Outcome o;
        describe_result<R>(o, r);
        standin::engine_free(r);
        return o;
    }

    static Outcome by_value(void* sym, Chooser& c) {
        // A text by value comes back as the pointer itself (r_c).
        using Fn = std::conditional_t<R::is_text, typename R::ret, typename R::value> (*)(typename A::arg...);
        std::tuple<Arg<A>...> args;
        fill(args, c, std::index_sequence_for<A...>{});
        invoke(reinterpret_cast<Fn>(sym), args, std::index_sequence_for<A...>{});
        return Outcome{};
    }
};

// A blob function: the last declared argument is the output blob it writes.
template <class Decl>
struct BlobCaller;

template <class R, class... A>
struct BlobCaller<R(A...)> {
    static std::string letters() { return std::string{Arg<A>::letter...}; }

    template <class Fn, std::size_t... I>
    static void invoke(Fn f, std::tuple<Arg<A>...>& args, BLOBCALLBACK out, std::index_sequence<I...>) {
        f(std::get<I>(args).ptr()..., out);
    }

    template <std::size_t... I>
    static void fill(std::tuple<Arg<A>...>& args, Chooser& c, std::index_sequence<I...>) {
        (std::get<I>(args).fill(c, static_cast<int>(I)), ...);
    }

    static Outcome call(void* sym, Chooser& c) {
        using Fn = BLOBCALLBACK (*)(typename A::arg..., BLOBCALLBACK);
        std::tuple<Arg<A>...> args;
        fill(args, c, std::index_sequence_for<A...>{});
        standin::OutputBlob out;
        invoke(reinterpret_cast<Fn>(sym), args, out.record(), std::index_sequence_for<A...>{});
        Outcome o;
        o.null = out.record()->blob_handle == nullptr;
        for (const std::string& s : out.segments()) o.segments.push_back(s.size());
        return o;
    }
};

// Splits a blob declaration (inputs..., Blob) into its inputs.
template <class Decl>
struct BlobInputs;
template <class R, class... A>
struct BlobInputs<R(A...)> {
    template <class Tuple, std::size_t... I>
    static auto first(std::index_sequence<I...>) -> R (*)(std::tuple_element_t<I, Tuple>...);
    using type = std::remove_pointer_t<decltype(first<std::tuple<A...>>(std::make_index_sequence<sizeof...(A) - 1>{}))>;
};

// The entry points, in the order of the .def files. Symbols are looked up in the
// running binary, which carries the library's objects.
const std::vector<Entry>& all();

}  // namespace entries
