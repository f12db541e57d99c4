// SQL types as the .def files name them. Each tag knows its SQL spelling and the
// C type an entry point receives or returns for it, so the compiler (signature
// check) and the generator (declaration scripts) read one description.
#pragma once

#include <ibase.h>

#include <type_traits>

namespace tavro::sql {

enum class Charset { none, NONE, OCTETS, ASCII, ISO8859_1, WIN1250, WIN1251, WIN1252, UTF8 };

constexpr const char* charset_name(Charset c) {
    switch (c) {
        case Charset::none: return "";
        case Charset::NONE: return "NONE";
        case Charset::OCTETS: return "OCTETS";
        case Charset::ASCII: return "ASCII";
        case Charset::ISO8859_1: return "ISO8859_1";
        case Charset::WIN1250: return "WIN1250";
        case Charset::WIN1251: return "WIN1251";
        case Charset::WIN1252: return "WIN1252";
        case Charset::UTF8: return "UTF8";
    }
    return "";
}

// value: what a by-value result returns; arg: what a by-reference argument is;
// ret: what a FREE_IT result returns.
template <class V>
struct Scalar {
    using value = V;
    using arg = V*;
    using ret = V*;
    static constexpr bool is_text = false;
    static constexpr bool is_blob = false;
    static constexpr int length = 0;
    static constexpr Charset charset = Charset::none;
};

struct Integer : Scalar<ISC_LONG> {
    static constexpr const char* name = "INTEGER";
};
struct Smallint : Scalar<ISC_SHORT> {
    static constexpr const char* name = "SMALLINT";
};
struct Double : Scalar<double> {
    static constexpr const char* name = "DOUBLE PRECISION";
};
struct Timestamp : Scalar<ISC_TIMESTAMP> {
    static constexpr const char* name = "TIMESTAMP";
};
struct Date : Scalar<ISC_DATE> {
    static constexpr const char* name = "DATE";
};
struct Time : Scalar<ISC_TIME> {
    static constexpr const char* name = "TIME";
};

template <int N, Charset C = Charset::none>
struct Cstring {
    static_assert(N > 0 && N <= 32767, "CSTRING length out of range");
    static_assert(C != Charset::UTF8 || N <= 8191, "CSTRING in UTF8 is limited to 8191 characters");
    // Without a set of its own the text takes the database's default, and a UTF8
    // database refuses more than 8191 characters: the script would stop there.
    static_assert(C != Charset::none || N <= 8191,
                  "CSTRING longer than 8191 characters needs a single-byte character set, e.g. CSTRING_CS(n, NONE)");
    using value = char;
    using arg = char*;
    using ret = char*;
    static constexpr const char* name = "CSTRING";
    static constexpr bool is_text = true;
    static constexpr bool is_blob = false;
    static constexpr int length = N;
    static constexpr Charset charset = C;
};

struct Blob {
    using value = blobcallback;
    using arg = BLOBCALLBACK;
    using ret = BLOBCALLBACK;
    static constexpr const char* name = "BLOB";
    static constexpr bool is_text = false;
    static constexpr bool is_blob = true;
    static constexpr int length = 0;
    static constexpr Charset charset = Charset::none;
};

// A C parameter matches its tag when it is the tag's pointer type, with or
// without const on the pointee (some entry points write into their arguments).
template <class Expected, class Actual>
constexpr bool param_matches =
    std::is_same_v<Expected, Actual> ||
    (std::is_pointer_v<Expected> && std::is_pointer_v<Actual> &&
     std::is_same_v<std::remove_const_t<std::remove_pointer_t<Actual>>, std::remove_pointer_t<Expected>>);

template <class Decl, class Fn>
struct Signature;

// Decl is a function type over tags, for example Timestamp(Timestamp, Integer).
template <class R, class... A, class FR, class... FA>
struct Signature<R(A...), FR (*)(FA...)> {
    static constexpr bool args_match = sizeof...(A) == sizeof...(FA) && (param_matches<typename A::arg, FA> && ...);
    static constexpr bool free_it = args_match && std::is_same_v<typename R::ret, FR>;
    // A text returned by value is the pointer itself, handed back without FREE_IT.
    static constexpr bool by_value =
        args_match && (std::is_same_v<typename R::value, FR> || (R::is_text && std::is_same_v<typename R::ret, FR>));
};
template <class R, class... A, class FR, class... FA>
requires(sizeof...(A) != sizeof...(FA)) struct Signature<R(A...), FR (*)(FA...)> {
    static constexpr bool args_match = false;
    static constexpr bool free_it = false;
    static constexpr bool by_value = false;
};

}  // namespace tavro::sql
