// Nanoseconds per call through the engine stand-in: every entry point of the
// build (a sweep over the .def files, short and 100-byte arguments), targeted
// runs of the functions whose work grows with their input, and peers called in
// the same run: Firebird's bundled fbudf and ib_udf, OpenSSL's MD5 and libuuid.
// Functions of families not in this build are looked up by name at run time and
// skipped when absent, so the file builds on any state of the library.
//
//   build/bench/tavro_micro_bench                       everything, ratios at the end
//   build/bench/tavro_micro_bench --benchmark_filter=md5
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <openssl/md5.h>
#include <ib_util.h>
#include <uuid/uuid.h>  // uuid_t; the library itself is opened at run time

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "entries.h"

namespace {

using namespace entries;

// ---- the sweep: every entry point with arguments of its declared types ----------

// An argument filled once and put back before every call, since some entry points
// count their arguments down or write into them.
template <class Tag>
struct Slot {
    // The argument as the entry point sees it. It must be filled once before the first restore(),
    // because saved starts out value-initialised and restore() would otherwise overwrite a with
    // that.
    Arg<Tag> a;
    decltype(Arg<Tag>::v) saved{};
    void fill(Chooser& c, int pos) {
        a.fill(c, pos);
        saved = a.v;
    }
    void restore() { a.v = saved; }
    auto ptr() { return a.ptr(); }
};
// For text the pointed-to bytes have to be put back, not a value, so this version keeps a copy of
// the buffer's contents.
template <int N, sql::Charset C>
struct Slot<sql::Cstring<N, C>> {
    Arg<sql::Cstring<N, C>> a;
    std::string saved;
    void fill(Chooser& c, int pos) {
        a.fill(c, pos);
        // The copy stops at the first NUL, so saved holds just the text. Bytes of the buffer
        // behind the terminator are neither kept nor restored.
        saved = a.buf.get();
    }
    // The extra byte is the terminator. A call that cut the text short by writing a NUL into it,
    // or moved its end, is undone as well.
    void restore() { std::memcpy(a.buf.get(), saved.c_str(), saved.size() + 1); }
    char* ptr() { return a.ptr(); }
};
// An input blob is read once per call: a fresh one each time (its set-up is in the
// figure; the targeted blob runs below have none).
template <>
struct Slot<sql::Blob> {
    Arg<sql::Blob> a;
    // Chooser and position are remembered because restore() takes no arguments yet has to repeat
    // the whole fill. Calling restore() before fill() would go through a null pointer.
    Chooser* c = nullptr;
    int pos = 0;
    void fill(Chooser& ch, int p) {
        c = &ch, pos = p;
        a.fill(ch, p);
    }
    void restore() { a.fill(*c, pos); }
    BLOBCALLBACK ptr() { return a.ptr(); }
};

// Declared but not defined: just a function type R(A...) matches the specialisation below, so a
// table row of another shape fails to compile.
template <class Decl>
struct Sweep;

// Takes a declaration apart into result and arguments. The three static runners differ in how the
// result comes back: a heap block to free, a plain value, or an output blob passed in as a last
// parameter.
template <class R, class... A>
struct Sweep<R(A...)> {
    // The index sequence pairs each slot with its place in the argument list. The comma fold runs
    // from left to right, so the chooser is asked for positions 0, 1, 2 and so on in that order.
    template <std::size_t... I>
    static void fill(std::tuple<Slot<A>...>& s, Chooser& c, std::index_sequence<I...>) {
        (std::get<I>(s).fill(c, static_cast<int>(I)), ...);
    }

    static void free_it(benchmark::State& st, void* sym, Chooser* c) {
        using Fn = typename R::ret (*)(typename A::arg...);
        // Nothing checks this cast. The types in the table row must be the ones the entry point
        // was compiled with, or the call passes its arguments wrongly.
        Fn f = reinterpret_cast<Fn>(sym);
        std::tuple<Slot<A>...> s;
        fill(s, *c, std::index_sequence_for<A...>{});
        for (auto _ : st) {
            // Restoring happens inside the timed loop, so its cost is part of every sweep figure.
            // For an entry point without arguments the fold is empty and does nothing.
            std::apply([](auto&... x) { (x.restore(), ...); }, s);
            auto r = std::apply([f](auto&... x) { return f(x.ptr()...); }, s);
            benchmark::DoNotOptimize(r);
            // The result block belongs to the caller and is released on each pass, or the loop
            // would pile up memory over its iterations. A null result is harmless here, since free
            // ignores it.
            std::free(r);
        }
    }

    static void by_value(benchmark::State& st, void* sym, Chooser* c) {
        using Fn = typename R::value (*)(typename A::arg...);
        Fn f = reinterpret_cast<Fn>(sym);
        std::tuple<Slot<A>...> s;
        fill(s, *c, std::index_sequence_for<A...>{});
        for (auto _ : st) {
            std::apply([](auto&... x) { (x.restore(), ...); }, s);
            // The result arrives in a register or as a plain value, so there is nothing to free.
            // DoNotOptimize keeps the compiler from treating it as unused.
            auto r = std::apply([f](auto&... x) { return f(x.ptr()...); }, s);
            benchmark::DoNotOptimize(r);
        }
    }

    static void blob(benchmark::State& st, void* sym, Chooser* c) {
        using Fn = BLOBCALLBACK (*)(typename A::arg..., BLOBCALLBACK);
        Fn f = reinterpret_cast<Fn>(sym);
        std::tuple<Slot<A>...> s;
        fill(s, *c, std::index_sequence_for<A...>{});
        for (auto _ : st) {
            std::apply([](auto&... x) { (x.restore(), ...); }, s);
            // A new output blob for each call, so no call appends to what an earlier one wrote.
            // Its construction and destruction are timed too.
            standin::OutputBlob out;
            // The output record follows the declared inputs, as in Fn. The returned pointer is not
            // freed, in contrast to free_it.
            auto r = std::apply([f, &out](auto&... x) { return f(x.ptr()..., out.record()); }, s);
            benchmark::DoNotOptimize(r);
        }
    }
};

// Longer than 100 bytes, so each substr(0, 100) taken from it gives exactly 100 bytes, and the
// repeated texts below are built from the whole sentence.
const std::string sentence100 =
    "The quick brown fox jumps over the lazy dog; Zwölf Boxkämpfer jagen Viktor quer über den Sylter Deich";

// Short arguments: the registry's defaults ("1", 1, 1.0, 2009-09-25 14:30).
struct ShortArgs : Chooser {};
// A text of 100 bytes (WIN1252 letters among them) for every text and blob, 10 for
// every count.
struct Text100 : Chooser {
    ISC_LONG integer(int) override { return 10; }
    double dbl(int) override { return 1234.5678; }
    std::string text(int, int) override { return sentence100.substr(0, 100); }
    std::vector<std::string> blob(int) override { return {sentence100.substr(0, 100)}; }
};
// Both choosers are namespace-scope objects because the registered sweeps keep their addresses and
// use them much later, when main runs the benchmarks.
ShortArgs short_args;
Text100 text100;

// Turns the definition table into benchmarks: the macros below give each row kind a meaning, and
// the include then expands into one registration loop per entry point. A row that needs no run
// expands to nothing.
void register_sweep() {
    // The file library writes server files: not part of a loop.
    const char* fam = "";
#include "tavro_tokens.h"
// Rows carry no family of their own. fam holds the last family seen, so a family's line has to
// come before its functions for their names to be right.
#define TAVRO_FAMILY(id, title, fb2_only) fam = #id;
#define TAVRO_WORKER(name, doc)
#define TAVRO_PARAMS(name, ...)
#define TAVRO_EXAMPLE(name, text)
// Registers one entry point twice, with short and with 100-byte arguments. The name is built as
// sweep_short/family/function, and print_ratios relies on the sweep_ prefix. A symbol that dlsym
// cannot find is passed over. The minimum time of 0.02 seconds keeps the sum over all entry points
// bearable.
#define TAVRO_SWEEP(name, how, ...)                                                                 \
    for (auto [tag, ch] : {std::pair<const char*, Chooser*>{"short", &short_args}, {"text100", &text100}}) { \
        void* sym = dlsym(RTLD_DEFAULT, #name);                                                       \
        if (!sym) continue;                                                                           \
        benchmark::RegisterBenchmark((std::string("sweep_") + tag + "/" + fam + "/" #name).c_str(),   \
                                     &Sweep<__VA_ARGS__>::how, sym, ch)                                      \
            ->MinTime(0.02);                                                                          \
    }
// args comes with its own parentheses, so writing result and args side by side forms a function
// type: a result R with args (A, B) becomes Sweep<R (A, B)>.
#define TAVRO_FN(name, result, args, doc) TAVRO_SWEEP(name, free_it, result args)
#define TAVRO_FN_BYVALUE(name, result, args, doc) TAVRO_SWEEP(name, by_value, result args)
// A blob row has no result column. sql::Blob stands in as the result type to form a function type,
// from which BlobInputs yields the declaration that Sweep takes apart.
#define TAVRO_FN_BLOB(name, args, doc) TAVRO_SWEEP(name, blob, BlobInputs<::tavro::sql::Blob args>::type)
#include "udf_defs.inc"
#undef TAVRO_FN
#undef TAVRO_FN_BYVALUE
#undef TAVRO_FN_BLOB
#undef TAVRO_WORKER
#undef TAVRO_FAMILY
#undef TAVRO_PARAMS
#undef TAVRO_EXAMPLE
}

// ---- targeted runs: looked up by name, skipped when absent ----------------------

// The entry point of that name when the build has it with these argument letters.
template <class Fn>
Fn entry(const char* name, const char* letters) {
    for (const Entry& e : all())
        if (std::strcmp(e.name, name) == 0)
            return e.arg_types == letters ? reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name)) : nullptr;
    return nullptr;
}
// Unlike entry(), this looks up the bare symbol with no check of its arguments, so the caller's Fn
// has to match the function's real signature.
template <class Fn>
Fn worker(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

void* bundled_lib(const char* file) {
    // The two parts are joined as they stand, so the directory macro has to end with a slash.
    std::string path = std::string(TAVRO_BUNDLED_UDF_DIR) + file;
    // RTLD_LOCAL keeps the peer's symbols out of the global scope, so the RTLD_DEFAULT lookups
    // above cannot find a peer's function in place of ours. A library that is missing gives null.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}
template <class Fn>
Fn bundled(const char* file, const char* name) {
    // The handle is never closed, as the returned function pointer is called long after
    // registration. Opening the same file again only raises its reference count.
    void* h = bundled_lib(file);
    return h ? reinterpret_cast<Fn>(dlsym(h, name)) : nullptr;
}

// A NUL-terminated text in a buffer of exactly its size, as the engine passes it.
struct Text {
    // Owns the bytes that p() points to, so a Text has to outlive the calls using it. The runs
    // build theirs inside the benchmark body, before the timed loop, and thus start from unspoilt
    // text.
    std::vector<char> b;
    explicit Text(const std::string& s) : b(s.begin(), s.end()) { b.push_back('\0'); }
    char* p() { return b.data(); }
};

// Repeats unit and cuts the last copy at exactly n bytes, wherever that falls, even inside a word.
// unit must not be empty, or the loop would never reach n.
std::string repeat_to(const std::string& unit, std::size_t n) {
    std::string s;
    while (s.size() < n) s += unit;
    s.resize(n);
    return s;
}

// An input blob that can be rewound, and an output blob that only counts.
struct ReadBlob {
    std::string data;
    // seg is the length of a stored segment, at the read position in bytes. The position alone is
    // enough to find the current segment, so rewinding means setting it to 0.
    std::size_t seg, at = 0;
    blobcallback rec{};
    ReadBlob(std::string d, std::size_t segment) : data(std::move(d)), seg(segment) {
        rec.blob_get_segment = &get;
        rec.blob_handle = this;
        rec.blob_total_length = static_cast<ISC_LONG>(data.size());
        rec.blob_max_segment = static_cast<ISC_LONG>(std::min(seg, data.size()));
        // Rounded up, so a shorter last segment counts: 32767 bytes in segments of 1024 give
        // (32767 + 1023) / 1024 = 32, the last one holding 1023 bytes. A 100-byte blob gives 1.
        rec.blob_number_segments = static_cast<ISC_LONG>((data.size() + seg - 1) / seg);
    }
    // rec.blob_handle points back at this object, so a copy would hand out a record that still
    // reads from the original.
    ReadBlob(const ReadBlob&) = delete;
    void rewind() { at = 0; }
    static short get(void* h, ISC_UCHAR* buf, ISC_USHORT size, ISC_USHORT* len) {
        ReadBlob* b = static_cast<ReadBlob*>(h);
        *len = 0;
        // At the end the call returns 0 with a length of 0. Whoever reads in a loop depends on
        // this to stop.
        if (b->at >= b->data.size()) return 0;
        // End of the segment that the position lies in. With seg 1024 and at 1500 it is (1500 /
        // 1024 + 1) * 1024 = 2048, so one call gives at most 548 bytes.
        std::size_t seg_end = (b->at / b->seg + 1) * b->seg;
        // The smallest of buffer size, rest of the segment and rest of the data. A read never
        // crosses a segment border, and a segment larger than the buffer is delivered over several
        // calls.
        std::size_t n = std::min({static_cast<std::size_t>(size), seg_end - b->at, b->data.size() - b->at});
        std::memcpy(buf, b->data.data() + b->at, n);
        *len = static_cast<ISC_USHORT>(n);
        b->at += n;
        return 1;
    }
};
// Drops what is written and adds up the lengths, so a blob run measures the entry point and not
// the storage of its output. As in ReadBlob, the record points back at the object, which must stay
// where it is.
struct SinkBlob {
    std::size_t bytes = 0;
    blobcallback rec{};
    SinkBlob() {
        rec.blob_put_segment = &put;
        rec.blob_handle = this;
    }
    static void put(void* h, const ISC_UCHAR*, ISC_USHORT len) { static_cast<SinkBlob*>(h)->bytes += len; }
};

// Registers a run unless its function was not found, which is how absent entry points and peers
// drop out. body is run after the registering function has returned, and possibly several times
// while the library finds an iteration count, so it must not refer to that function's automatic
// variables.
template <class Fn, class Body>
void add(const std::string& name, Fn f, Body body, int repetitions = 0) {
    if (!f) return;
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [f, body](benchmark::State& st) mutable { body(st, f); });
    // With repetitions just the aggregates are reported, among them the median that RatioReporter
    // picks out. With 0 the benchmark keeps the library's default.
    if (repetitions) b->Repetitions(repetitions)->ReportAggregatesOnly(true);
}

// Calls a FREE_IT entry point in a loop and frees each result as the engine does.
template <class R, class... P, class... X>
void loop(benchmark::State& st, R* (*f)(P...), X... x) {
    for (auto _ : st) {
        R* r = f(x...);
        benchmark::DoNotOptimize(r);
        std::free(r);
    }
}

using TsFn = ISC_TIMESTAMP* (*)(ISC_TIMESTAMP*, ISC_LONG*);
using TextFn = char* (*)(char*);
using IntOfText = ISC_LONG* (*)(char*);
using IntOfTs = ISC_LONG* (*)(ISC_TIMESTAMP*);
using TextOfTs = char* (*)(ISC_TIMESTAMP*);

constexpr int reps = 5;  // pairs that are quoted as ratios: medians of five

void register_dates() {
    const ISC_TIMESTAMP start = standin::ts(2009, 9, 25, 14, 30, 0);
    // One row per pair: our name, fbudf's spelling of it and the amount to add. Large amounts
    // beside small ones show whether the time grows with the distance moved.
    struct Move {
        const char* ours;
        const char* theirs;
        int n;
    };
    for (Move m : {Move{"addday", "addDay", 10}, Move{"addday", "addDay", 5000}, Move{"addmonth", "addMonth", 10},
                   Move{"addmonth", "addMonth", 500}, Move{"addyear", "addYear", 10}, Move{"addhour", "addHour", 10},
                   Move{"addweek", "addWeek", 10}}) {
        // Both sides use our spelling in their benchmark names, so that print_ratios gets from one
        // to the other by changing the prefix: dates/tavro/addday/10 to dates/fbudf/addday/10.
        std::string suffix = std::string("/") + m.ours + "/" + std::to_string(m.n);
        add("dates/tavro" + suffix, entry<TsFn>(m.ours, "TI"), [start, m](benchmark::State& st, TsFn f) {
            ISC_TIMESTAMP t = start;
            ISC_LONG n = m.n;
            loop(st, f, &t, &n);
        }, reps);
        // fbudf moves its argument in place and returns it: put the start back each time.
        add("dates/fbudf" + suffix, bundled<TsFn>("fbudf.so", m.theirs), [start, m](benchmark::State& st, TsFn f) {
            ISC_TIMESTAMP t = start;
            ISC_LONG n = m.n;
            for (auto _ : st) {
                // Otherwise the moves would add up: at 5000 days a call, 1000 iterations would
                // already be 5 million days away from the start, and the run would time a
                // different date on each pass.
                t = start;
                benchmark::DoNotOptimize(f(&t, &n));
            }
        }, reps);
    }
    using LeapFn = int (*)(ISC_TIMESTAMP*);
    // Ours returns an allocated integer that loop() frees, while fbudf's returns a plain int. The
    // ratio therefore includes the cost of the result block.
    add("dates/tavro/isleapyear", entry<IntOfTs>("isleapyear", "T"), [start](benchmark::State& st, IntOfTs f) {
        ISC_TIMESTAMP t = start;
        loop(st, f, &t);
    }, reps);
    add("dates/fbudf/isleapyear", bundled<LeapFn>("fbudf.so", "isLeapYear"), [start](benchmark::State& st, LeapFn f) {
        ISC_TIMESTAMP t = start;
        for (auto _ : st) benchmark::DoNotOptimize(f(&t));
    }, reps);
    // Week numbers: a late-December day, where the year's week rules decide.
    for (const char* name : {"kalenderwoche", "week", "weekofyear", "yearofyear"}) {
        add(std::string("weeks/") + name, entry<IntOfTs>(name, "T"), [](benchmark::State& st, IntOfTs f) {
            // A Monday that belongs to ISO week 1 of 2013 although its calendar year is 2012, so
            // week and year have to be worked out across the year's end.
            ISC_TIMESTAMP t = standin::ts(2012, 12, 31, 12);
            loop(st, f, &t);
        });
    }
    for (const char* name : {"woyiso", "woy"}) {
        add(std::string("weeks/") + name, entry<TextOfTs>(name, "T"), [](benchmark::State& st, TextOfTs f) {
            ISC_TIMESTAMP t = standin::ts(2012, 12, 31, 12);
            loop(st, f, &t);
        });
    }
    // Formatting: names in another language, and numbers only.
    using StrLang = char* (*)(ISC_TIMESTAMP*, char*, char*);
    struct Format {
        const char* tag;
        const char* format;
        const char* lang;
    };
    // The tag goes into the benchmark name in place of the format, whose blanks and slashes-to-be
    // would make filtering awkward.
    for (Format f : {Format{"names_de", "%A, %d. %B %Y", "de"}, Format{"numeric_de", "%d.%m.%Y %H:%M", "de"},
                     Format{"names_uk", "%A, %d %B %Y", "uk"}}) {
        add(std::string("dates/datetostrlang/") + f.tag, entry<StrLang>("datetostrlang", "TCC"),
            [start, f](benchmark::State& st, StrLang fn) {
                ISC_TIMESTAMP t = start;
                // Built once per run outside the timed loop, so copying the format and the
                // language code is not in the figure.
                Text format(f.format), lang(f.lang);
                loop(st, fn, &t, format.p(), lang.p());
            });
    }
    using Gformat = char* (*)(char*, ISC_TIMESTAMP*);
    add("dates/gformatd/dd.mm.yyyy_hh:nn", entry<Gformat>("gformatd", "CT"), [start](benchmark::State& st, Gformat f) {
        ISC_TIMESTAMP t = start;
        // The format is the first argument here and the timestamp the second, the reverse of
        // datetostrlang; the letters CT guard that order.
        Text format("dddd, dd.mm.yyyy hh:nn:ss");
        loop(st, f, format.p(), &t);
    });
    using TwoTs = ISC_LONG* (*)(ISC_TIMESTAMP*, ISC_TIMESTAMP*);
    add("dates/tavro/daysbetween", entry<TwoTs>("daysbetween", "TT"), [start](benchmark::State& st, TwoTs f) {
        // The two dates lie 14677 days apart, with the later one passed first.
        ISC_TIMESTAMP a = start, b = standin::ts(1969, 7, 20);
        loop(st, f, &a, &b);
    });
}

void register_numbers() {
    using DblFn = double* (*)(double*);
    using IntOfDbl = ISC_LONG* (*)(double*);
    using ByValDbl = double (*)(double*);
    using ByValInt = int (*)(double*);
    // The names f_sqrt and sqrt differ between the libraries, so print_ratios pairs these runs by
    // full name and not by swapping a prefix. The peer returns its double by value and has no
    // block to free.
    add("math/tavro/f_sqrt", entry<DblFn>("f_sqrt", "D"), [](benchmark::State& st, DblFn f) {
        double x = 2.0;
        loop(st, f, &x);
    }, reps);
    add("math/ib_udf/sqrt", bundled<ByValDbl>("ib_udf.so", "IB_UDF_sqrt"), [](benchmark::State& st, ByValDbl f) {
        double x = 2.0;
        for (auto _ : st) benchmark::DoNotOptimize(f(&x));
    }, reps);
    add("math/tavro/f_sign", entry<IntOfDbl>("f_sign", "D"), [](benchmark::State& st, IntOfDbl f) {
        double x = -2.5;
        loop(st, f, &x);
    }, reps);
    add("math/ib_udf/sign", bundled<ByValInt>("ib_udf.so", "IB_UDF_sign"), [](benchmark::State& st, ByValInt f) {
        double x = -2.5;
        for (auto _ : st) benchmark::DoNotOptimize(f(&x));
    }, reps);
    using Words = char* (*)(double*, ISC_LONG*, char*);
    for (const char* lang : {"de", "uk", "fr"}) {
        add(std::string("words/numinwords/") + lang, entry<Words>("numinwords", "DIC"),
            [lang](benchmark::State& st, Words f) {
                double x = 1234567.89;
                ISC_LONG dec = 2;
                Text l(lang);
                for (auto _ : st) {
                    // Set before each call, so that every iteration asks for two decimals whatever
                    // the previous call left in dec.
                    dec = 2;  // clamped in place
                    char* r = f(&x, &dec, l.p());
                    benchmark::DoNotOptimize(r);
                    std::free(r);
                }
            });
    }
    using Round = double* (*)(double*, ISC_LONG*);
    add("math/tavro/zahlrunden", entry<Round>("zahlrunden", "DI"), [](benchmark::State& st, Round f) {
        double x = 1234.5678;
        ISC_LONG n = 2;
        loop(st, f, &x, &n);
    });
}

void register_text() {
    // Static: the runs below keep pointers to them.
    static const std::string t100 = sentence100.substr(0, 100);
    static const std::string big = repeat_to(sentence100 + " ", 32767);
    // Four blanks and 96 bytes of text make 100 again, so ltrim has something to remove while the
    // size stays comparable.
    const std::string padded = "    " + t100.substr(0, 96);
    // Case mapping and trimming beside ib_udf (CSTRING(255) there, 100 bytes here).
    for (const char* name : {"lower", "upper", "ltrim", "rtrim"}) {
        add(std::string("text/tavro/") + name + "/100", entry<TextFn>(name, "C"),
            [padded](benchmark::State& st, TextFn f) {
                Text a(padded);
                loop(st, f, a.p());
            }, reps);
        add(std::string("text/tavro/") + name + "/32767", entry<TextFn>(name, "C"),
            [big](benchmark::State& st, TextFn f) {
                Text a(big);
                loop(st, f, a.p());
            });
    }
    // upper has no run on this side, so its tavro figure appears without a ratio. The 32767-byte
    // texts are left out too, being far beyond the peer's 255 bytes.
    for (const char* name : {"lower", "ltrim", "rtrim"}) {
        std::string sym = std::string("IB_UDF_") + name;
        add(std::string("text/ib_udf/") + name + "/100", bundled<TextFn>("ib_udf.so", sym.c_str()),
            [padded](benchmark::State& st, TextFn f) {
                Text a(padded);
                loop(st, f, a.p());
            }, reps);
    }
    // Padding: (text, width, fill) as ib_udf's lpad takes it.
    using Pad = char* (*)(char*, ISC_LONG*, char*);
    // The narrow width fits both libraries. The wide one is run for ours alone, because of the
    // limit checked below, and shows how the cost grows with the padding.
    for (int width : {200, 32767}) {
        std::string w = std::to_string(width);
        add("pad/tavro/r_padleft/" + w, entry<Pad>("r_padleft", "CIC"), [t100, width](benchmark::State& st, Pad f) {
            Text a(t100), fill("*");
            ISC_LONG n = width;
            loop(st, f, a.p(), &n, fill.p());
        }, reps);
        add("pad/tavro/r_padright/" + w, entry<Pad>("r_padright", "CIC"), [t100, width](benchmark::State& st, Pad f) {
            // A fill of two bytes, so the padding is a repeated pattern and not a run of one byte.
            Text a(t100), fill("-=");
            ISC_LONG n = width;
            loop(st, f, a.p(), &n, fill.p());
        });
        if (width <= 255)
            add("pad/ib_udf/lpad/" + w, bundled<Pad>("ib_udf.so", "IB_UDF_lpad"),
                [t100, width](benchmark::State& st, Pad f) {
                    Text a(t100), fill("*");
                    ISC_LONG n = width;
                    loop(st, f, a.p(), &n, fill.p());
                }, reps);
    }
    // Search and replace, on 100 bytes and on a full 32767-byte text with many hits.
    using Replace = char* (*)(char*, char*, char*);
    using Replace5 = char* (*)(char*, char*, char*, ISC_LONG*, ISC_LONG*);
    using Pos = ISC_LONG* (*)(char*, char*);
    // Pointers to the two static strings, which the lambdas keep. The size goes into the name, and
    // /100 is what print_ratios later looks for to recognise small inputs.
    for (const std::string* s : {&t100, &big}) {
        std::string n = std::to_string(s->size());
        add("replace/replace/" + n, entry<Replace>("replace", "CCC"), [s](benchmark::State& st, Replace f) {
            // Each hit is replaced by two bytes, so the result grows with the number of hits and
            // cannot be written over the input's own length.
            Text a(*s), from("o"), to("0O");
            loop(st, f, a.p(), from.p(), to.p());
        });
        add("replace/replacestring_nocase/" + n, entry<Replace5>("replacestring", "CCCII"),
            [s](benchmark::State& st, Replace5 f) {
                Text a(*s), from("THE"), to("a");
                ISC_LONG all = 1, nocase = 1;
                loop(st, f, a.p(), from.p(), to.p(), &all, &nocase);
            });
        add("search/strpos_miss/" + n, entry<Pos>("strpos", "CC"), [s](benchmark::State& st, Pos f) {
            // The pattern comes first for strpos and second for stringcount below. It shares its
            // first two letters with "Deich" but occurs nowhere, so the search cannot end early at
            // a hit.
            Text pat("Dexxh"), a(*s);
            loop(st, f, pat.p(), a.p());
        });
        add("search/stringcount/" + n, entry<Pos>("stringcount", "CC"), [s](benchmark::State& st, Pos f) {
            // The 100-byte text holds this pattern five times: in over, Boxkämpfer, quer, über and
            // Sylter.
            Text a(*s), pat("er");
            loop(st, f, a.p(), pat.p());
        });
        // Words: counted, found by number (the last word of the text) and split by delimiters.
        add("words/wordcount/" + n, entry<IntOfText>("wordcount", "C"), [s](benchmark::State& st, IntOfText f) {
            Text a(*s);
            loop(st, f, a.p());
        });
        using Nth = char* (*)(char*, ISC_LONG*);
        add("words/findnthword/" + n, entry<Nth>("findnthword", "CI"), [s](benchmark::State& st, Nth f) {
            Text a(*s);
            ISC_LONG words = 0;
            // Counted once before the timed loop and kept in words, since k itself is used up by
            // each call.
            for (char c : *s) words += c == ' ';
            ISC_LONG k = words;
            for (auto _ : st) {
                k = words;  // counted down in place
                char* r = f(a.p(), &k);
                benchmark::DoNotOptimize(r);
                std::free(r);
            }
        });
        using WordNum = char* (*)(char*, ISC_LONG*, char*, ISC_LONG*);
        add("words/wordnum/" + n, entry<WordNum>("wordnum", "CICI"), [s](benchmark::State& st, WordNum f) {
            Text a(*s), delim(" ;");
            // Whether words are numbered from zero or one, the chosen one is "over" or "jumps" and
            // ends by byte 30. The 64 bytes put back before each call therefore cover the damage
            // without copying a 32767-byte text every time.
            ISC_LONG k = 5, mode = 0;
            for (auto _ : st) {
                // It ends the chosen word in the argument: put the byte back.
                std::memcpy(a.p(), s->c_str(), std::min<std::size_t>(s->size(), 64));
                char* r = f(a.p(), &k, delim.p(), &mode);
                benchmark::DoNotOptimize(r);
                std::free(r);
            }
        });
    }
    // UTF-8 case mapping through ICU: 100 bytes and 8191 characters.
    const std::string u = "Straße Ärger ПРИВЕТ мир Ωμέγα ";
    for (const char* name : {"u_upper", "u_lower", "u_propercase"}) {
        add(std::string("utf8/") + name + "/100", entry<TextFn>(name, "C"), [u](benchmark::State& st, TextFn f) {
            std::string s = u + u + u;
            while (s.size() > 100) s.pop_back();
            // Drops trailing bytes until an ASCII byte is last, so that the cut cannot leave half
            // a character. One copy of u is 46 bytes, so 100 bytes are two copies and "Straße "
            // with its blank, and here nothing has to go.
            while ((static_cast<unsigned char>(s.back()) & 0xC0) == 0x80 || static_cast<unsigned char>(s.back()) >= 0xC0)
                s.pop_back();
            Text a(s);
            loop(st, f, a.p());
        });
        add(std::string("utf8/") + name + "/8191chars", entry<TextFn>(name, "C"), [u](benchmark::State& st, TextFn f) {
            std::string s;
            std::size_t chars = 0;
            // Walks over u again and again byte by byte, but counts characters, which is why the
            // index wraps at the byte length while the limit is 8191.
            for (std::size_t i = 0; chars < 8191; i = (i + 1) % u.size()) {
                unsigned char c = static_cast<unsigned char>(u[i]);
                // Continuation bytes have the form 10xxxxxx and belong to the character before
                // them, so just the other bytes raise the count. "Ä" is two bytes and counts once.
                if ((c & 0xC0) != 0x80) {
                    if (chars + 1 > 8191) break;
                    ++chars;
                }
                s += u[i];
            }
            // The loop stops right after the first byte of the last counted character, so a
            // multi-byte one would be incomplete and has to go. With 30 characters in u, 8191 is
            // 273 copies and one more, the single-byte "S", which stays.
            while ((static_cast<unsigned char>(s.back()) & 0xC0) == 0x80 || static_cast<unsigned char>(s.back()) >= 0xC0)
                s.pop_back();
            Text a(s);
            loop(st, f, a.p());
        });
    }
}

void register_blobs() {
    static const std::string t100 = sentence100.substr(0, 100);
    // Each copy ends with a line break, so the line counter has many lines to find in the large
    // text, whereas the 100-byte one has none.
    static const std::string big = repeat_to(sentence100 + "\n", 32767);
    using FromBlob = char* (*)(BLOBCALLBACK);
    using IntOfBlob = ISC_LONG* (*)(BLOBCALLBACK);
    for (const std::string* s : {&t100, &big}) {
        std::string n = std::to_string(s->size());
        for (const char* name : {"blobaspchar", "excelblob"}) {
            add(std::string("blob/") + name + "/" + n, entry<FromBlob>(name, "B"), [s](benchmark::State& st, FromBlob f) {
                // One blob serves the whole run. Its set-up is outside the timed loop, and
                // rewinding it costs a single assignment.
                ReadBlob b(*s, 1024);
                for (auto _ : st) {
                    // Without this the second and all later calls would find the blob at its end
                    // and time an empty input.
                    b.rewind();
                    char* r = f(&b.rec);
                    benchmark::DoNotOptimize(r);
                    std::free(r);
                }
            });
        }
        for (const char* name : {"bloblinecount", "blobwordcount"}) {
            add(std::string("blob/") + name + "/" + n, entry<IntOfBlob>(name, "B"),
                [s](benchmark::State& st, IntOfBlob f) {
                    ReadBlob b(*s, 1024);
                    for (auto _ : st) {
                        b.rewind();
                        ISC_LONG* r = f(&b.rec);
                        benchmark::DoNotOptimize(r);
                        std::free(r);
                    }
                });
        }
        using ToBlob = BLOBCALLBACK (*)(char*, BLOBCALLBACK);
        add("blob/strblob/" + n, entry<ToBlob>("strblob", "C"), [s](benchmark::State& st, ToBlob f) {
            Text a(*s);
            // Shared by all iterations; its byte count simply goes on growing and is not read.
            SinkBlob out;
            for (auto _ : st) benchmark::DoNotOptimize(f(a.p(), &out.rec));
        });
        using BlobReplace = BLOBCALLBACK (*)(BLOBCALLBACK, char*, char*, ISC_LONG*, ISC_LONG*, BLOBCALLBACK);
        add("blob/blobreplacestring/" + n, entry<BlobReplace>("blobreplacestring", "BCCII"),
            [s](benchmark::State& st, BlobReplace f) {
                ReadBlob b(*s, 1024);
                // Search text and replacement have the same length, so the output is as long as
                // the input however many hits there are.
                Text from("the"), to("THE");
                ISC_LONG all = 1, nocase = 1;
                SinkBlob out;
                for (auto _ : st) {
                    b.rewind();
                    benchmark::DoNotOptimize(f(&b.rec, from.p(), to.p(), &all, &nocase, &out.rec));
                }
            });
    }
}

void register_digests() {
    static const std::string big = repeat_to(sentence100, 32767);
    static const std::string t100 = sentence100.substr(0, 100);
    using Md5 = unsigned char* (*)(const unsigned char*, std::uint32_t, unsigned char*);
    // Makes the same run for either digest: both get identical bytes through the same signature,
    // so the pair differs in the function alone. The inner lambda holds its own copy of the text.
    auto md5_run = [](const std::string& s) {
        return [s](benchmark::State& st, Md5 f) {
            unsigned char d[16];
            for (auto _ : st) benchmark::DoNotOptimize(f(reinterpret_cast<const unsigned char*>(s.data()),
                                                         static_cast<std::uint32_t>(s.size()), d));
            // Adds a throughput in bytes per second to the report, which makes the 100-byte and
            // the 32767-byte runs comparable.
            st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s.size()));
        };
    };
    // Brings MD5's size_t length to the 32-bit one of our signature. The lambda captures nothing
    // and so converts to a plain function pointer.
    Md5 openssl = [](const unsigned char* p, std::uint32_t n, unsigned char* d) { return MD5(p, n, d); };
    // Only beside our own digest: without it there is nothing to compare.
    if (worker<Md5>("md5")) {
        add("md5/tavro/32767", worker<Md5>("md5"), md5_run(big), reps);
        add("md5/openssl/32767", openssl, md5_run(big), reps);
        add("md5/tavro/100", worker<Md5>("md5"), md5_run(t100), reps);
        add("md5/openssl/100", openssl, md5_run(t100), reps);
    }
    for (const std::string* s : {&t100, &big}) {
        add("md5/encryptmd5/" + std::to_string(s->size()), entry<TextFn>("encryptmd5", "C"),
            [s](benchmark::State& st, TextFn f) {
                Text a(*s);
                loop(st, f, a.p());
                st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s->size()));
            });
    }
}

void register_uuids() {
    using Gen = int (*)(void*);
    using NoArgText = char* (*)();
    // libuuid is opened with deep binding: this binary exports the library's own
    // getrandom (an SQL function of the random family), which would otherwise stand
    // in for the system call wrapper that libuuid reads its randomness through.
    using UuidLib = void (*)(unsigned char*);
    using Unparse = void (*)(const unsigned char*, char*);
    // The handle stays open for the life of the process, as the two pointers below are called
    // during the runs.
    void* h = dlopen("libuuid.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    static UuidLib generate = h ? reinterpret_cast<UuidLib>(dlsym(h, "uuid_generate_random")) : nullptr;
    // Static, so the lambda further down can use it without capturing it.
    static Unparse unparse = h ? reinterpret_cast<Unparse>(dlsym(h, "uuid_unparse_lower")) : nullptr;
    // The peer counts as present only if both functions were found. Otherwise libuuid is null,
    // add() skips both of its runs, and unparse is never called through a null pointer.
    UuidLib libuuid = generate && unparse ? generate : nullptr;
    if (worker<Gen>("uuid_create_v4")) {
        add("uuid/tavro/uuid_create_v4", worker<Gen>("uuid_create_v4"), [](benchmark::State& st, Gen f) {
            alignas(8) unsigned char u[16];
            for (auto _ : st) benchmark::DoNotOptimize(f(u));
        }, reps);
        add("uuid/libuuid/uuid_generate_random", libuuid, [](benchmark::State& st, UuidLib f) {
            uuid_t u;
            for (auto _ : st) {
                f(u);
                benchmark::DoNotOptimize(u[0]);
            }
        }, reps);
    }
    if (entry<NoArgText>("uuid4", "")) {
        // The whole SQL job: a new UUID as text in a result block.
        add("uuid/tavro/uuid4", entry<NoArgText>("uuid4", ""), [](benchmark::State& st, NoArgText f) {
            loop(st, f);
        }, reps);
        add("uuid/libuuid/generate_unparse", libuuid, [](benchmark::State& st, UuidLib f) {
            uuid_t u;
            for (auto _ : st) {
                f(u);
                // 36 characters of UUID text and the terminating NUL. Allocating and freeing a
                // block here gives the peer the same job as uuid4, whose result is a block too.
                char* r = static_cast<char*>(ib_util_malloc(37));
                unparse(u, r);
                benchmark::DoNotOptimize(r);
                std::free(r);
            }
        }, reps);
    }
    for (const char* name : {"uuid4compr", "uuid1rand", "uuid1randcompr"}) {
        add(std::string("uuid/tavro/") + name, entry<NoArgText>(name, ""), [](benchmark::State& st, NoArgText f) {
            loop(st, f);
        });
    }
    using Conv = char* (*)(char*);
    add("uuid/tavro/compressuuid", entry<Conv>("compressuuid", "C"), [](benchmark::State& st, Conv f) {
        Text a("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
        loop(st, f, a.p());
    });
    add("uuid/tavro/expanduuidcompr", entry<Conv>("expanduuidcompr", "C"), [](benchmark::State& st, Conv f) {
        Text a("3Z5tNuQHH1h1Jb00c4_wwE");
        loop(st, f, a.p());
    });
}

// The result block itself: what a fresh 32768-byte block costs beside one of the
// value's own size.
void register_frame() {
    using Malloc = void* (*)(long);
    // No lookup is needed, as ib_util is linked in. Passing it through add() makes the call an
    // indirect one like all the others.
    Malloc m = &ib_util_malloc;
    for (long size : {8L, 32768L}) {
        add("frame/ib_util_malloc_free/" + std::to_string(size), m, [size](benchmark::State& st, Malloc f) {
            for (auto _ : st) {
                // The single byte written through a volatile pointer keeps the allocation from
                // being optimised away and touches the block's first page, not the rest of it.
                void* p = f(size);
                benchmark::DoNotOptimize(p);
                *static_cast<volatile char*>(p) = 1;
                std::free(p);
            }
        }, reps);
    }
}

// ---- ratios ---------------------------------------------------------------------

// Keeps each benchmark's time per iteration (the median where there are
// repetitions) and prints the pairs as ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Nanoseconds per iteration by registered name. A benchmark that failed or was filtered out
    // has no entry, and print_ratios treats that as absent.
    std::map<std::string, double> ns;
    // Prints as the base class does, then records one time per benchmark: the median where there
    // are repetitions, the lone run otherwise. Means, deviations and single repetitions are passed
    // over, or the last one reported would overwrite the median.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            bool aggregate = r.run_type == Run::RT_Aggregate;
            if (aggregate && r.aggregate_name != "median") continue;
            if (!aggregate && r.repetitions > 1) continue;
            // Given in the benchmark's own time unit, so it is brought to nanoseconds below: 2.5
            // microseconds become 2500.
            double t = r.GetAdjustedRealTime();
            switch (r.time_unit) {
                case benchmark::kSecond: t *= 1e9; break;
                case benchmark::kMillisecond: t *= 1e6; break;
                case benchmark::kMicrosecond: t *= 1e3; break;
                default: break;
            }
            // function_name is the name given at registration, without the additions for minimum
            // time, repetitions or aggregate that the printed name carries. The lookups in
            // print_ratios need it in this bare form.
            ns[r.run_name.function_name] = t;
        }
    }
};

void print_ratios(const RatioReporter& rep) {
    // Returns -1 for a name that was not measured, a value no real time can have.
    auto get = [&](const std::string& k) {
        auto it = rep.ns.find(k);
        return it == rep.ns.end() ? -1.0 : it->second;
    };
    std::printf("\nRatios in this run (medians of %d where quoted against a peer):\n", reps);
    std::printf("%-44s %-40s %8s\n", "ours", "peer", "ours/peer");
    auto pair = [&](const std::string& a, const std::string& b) {
        double x = get(a), y = get(b);
        // Prints a row only if both sides were measured, so a filter or an absent library shortens
        // the table and never causes a division by zero.
        if (x > 0 && y > 0) std::printf("%-44s %-40s %8.2f\n", a.c_str(), b.c_str(), x / y);
    };
    for (const auto& [k, v] : rep.ns) {
        (void)v;
        // The number in substr is the length of the prefix: "dates/tavro/" has 12 characters, so
        // dates/tavro/addyear/10 leads to dates/fbudf/addyear/10. daysbetween has no such partner
        // and prints nothing. Changing a prefix means changing its number here.
        if (k.rfind("dates/tavro/", 0) == 0) pair(k, "dates/fbudf/" + k.substr(12));
        if (k.rfind("math/tavro/f_sqrt", 0) == 0) pair(k, "math/ib_udf/sqrt");
        if (k.rfind("math/tavro/f_sign", 0) == 0) pair(k, "math/ib_udf/sign");
        if (k.rfind("text/tavro/", 0) == 0 && k.find("/100") != std::string::npos)
            pair(k, "text/ib_udf/" + k.substr(11));
        if (k.rfind("pad/tavro/r_padleft/", 0) == 0) pair(k, "pad/ib_udf/lpad/" + k.substr(20));
        if (k.rfind("md5/tavro/", 0) == 0) pair(k, "md5/openssl/" + k.substr(10));
    }
    pair("uuid/tavro/uuid_create_v4", "uuid/libuuid/uuid_generate_random");
    pair("uuid/tavro/uuid4", "uuid/libuuid/generate_unparse");
    // Not a peer but our own baseline: the figure says how many times dearer a 32768-byte block is
    // than an 8-byte one.
    pair("frame/ib_util_malloc_free/32768", "frame/ib_util_malloc_free/8");

    // Own work above 1 us on inputs of 100 bytes or less.
    std::printf("\nAbove 1000 ns a call on inputs of 100 bytes or less:\n");
    int slow = 0;
    for (const auto& [k, v] : rep.ns) {
        // rfind(text, 0) == 0 tests for a prefix. Names with /100 count as small, but not those
        // that go on to /1000; the sweep, date, week, number-word and UUID runs count as small
        // whatever their names end in.
        bool small = k.rfind("sweep_", 0) == 0 || (k.find("/100") != std::string::npos && k.find("/1000") == std::string::npos) ||
                     k.rfind("dates/", 0) == 0 || k.rfind("weeks/", 0) == 0 || k.rfind("words/numinwords", 0) == 0 ||
                     k.rfind("uuid/", 0) == 0;
        // Peers are recognised by their own part of the name, so the list shows no slow function
        // of another library.
        const bool peer = k.find("/libuuid/") != std::string::npos || k.find("/openssl/") != std::string::npos ||
                          k.find("/fbudf/") != std::string::npos || k.find("/ib_udf/") != std::string::npos;
        if (small && !peer && v > 1000.0) {
            std::printf("  %-56s %10.0f ns\n", k.c_str(), v);
            ++slow;
        }
    }
    if (!slow) std::printf("  none\n");
}

}  // namespace

// Registration comes first, since the run works on what is registered by then, and the ratios
// last, since they need the reporter's filled map. Initialize takes the library's own options out
// of argv; whatever is left is unknown and ends the program with 1 before anything is measured.
int main(int argc, char** argv) {
    register_frame();
    register_dates();
    register_numbers();
    register_text();
    register_blobs();
    register_digests();
    register_uuids();
    register_sweep();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    print_ratios(rep);
    benchmark::Shutdown();
    return 0;
}
