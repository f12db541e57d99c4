// libFuzzer target over every SQL entry point of both libraries. The fuzzer's bytes
// choose the function and then each of its arguments, typed as its declaration says:
// NULL in any position, any INTEGER, SMALLINT and DOUBLE (NaN, infinities,
// subnormals), any day number and time word, texts of any bytes up to the declared
// length in buffers of exactly their size, blobs of any content and segment sizes.
// After each call it checks what the engine relies on: a text result ends within
// its declared length (and is well-formed UTF-8 where declared so), no result block
// is written past its end (the sanitizer, or the stand-in's guard region), and the
// call returns within a second (and a second for each 32 MiB of blob it wrote).
//
// TAVRO_FUZZ_FAMILY=id[,id...] limits the run to the named families. The file
// functions get paths inside a fresh temporary directory only.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "entries.h"

namespace {

std::vector<const entries::Entry*> targets;
std::string scratch_dir;

bool is_file_family(const entries::Entry& e) { return std::strcmp(e.family, "file_functions") == 0; }

// Valid UTF-8 with at most max characters.
bool utf8_within(const std::string& s, std::size_t max) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        unsigned cp = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            unsigned char x = static_cast<unsigned char>(s[i + k]);
            if ((x >> 6) != 2) return false;
            cp = cp << 6 | (x & 0x3F);
        }
        static const unsigned min_for[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < min_for[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
        ++chars;
    }
    return chars <= max;
}

[[noreturn]] void finding(const entries::Entry& e, const char* what) {
    std::fprintf(stderr, "FINDING in %s: %s\n", e.name, what);
    std::abort();
}

struct FuzzChooser : entries::Chooser {
    FuzzedDataProvider& d;
    bool paths;
    FuzzChooser(FuzzedDataProvider& data, bool file_paths) : d(data), paths(file_paths) {}

    bool null(int) override { return d.ConsumeIntegralInRange<int>(0, 15) == 0; }

    ISC_LONG integer(int) override {
        static const ISC_LONG special[] = {0,     1,     -1,    2,          3,          7,       10,
                                           31,    255,   -255,  32767,      32768,      65535,   65536,
                                           INT_MAX, INT_MIN, INT_MAX - 1, 1431655766, -2147483647, 1000000000};
        switch (d.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: return special[d.ConsumeIntegralInRange<std::size_t>(0, std::size(special) - 1)];
            case 1: return d.ConsumeIntegralInRange<ISC_LONG>(-100, 100);
            default: return d.ConsumeIntegral<ISC_LONG>();
        }
    }

    ISC_SHORT smallint(int) override { return d.ConsumeIntegral<ISC_SHORT>(); }

    double dbl(int) override {
        static const double special[] = {0.0,
                                         -0.0,
                                         1.0,
                                         -1.0,
                                         0.5,
                                         2.5,
                                         -2.5,
                                         1e300,
                                         -1e300,
                                         4294967301.0,
                                         2147483648.0,
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::denorm_min(),
                                         std::numeric_limits<double>::max(),
                                         std::numeric_limits<double>::lowest(),
                                         std::numeric_limits<double>::epsilon()};
        switch (d.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: return special[d.ConsumeIntegralInRange<std::size_t>(0, std::size(special) - 1)];
            case 1: return d.ConsumeFloatingPointInRange<double>(-1e6, 1e6);
            default: {
                std::uint64_t bits = d.ConsumeIntegral<std::uint64_t>();
                double v;
                std::memcpy(&v, &bits, sizeof v);
                return v;
            }
        }
    }

    ISC_DATE date(int) override {
        if (d.ConsumeBool()) return d.ConsumeIntegralInRange<ISC_DATE>(-678575, 2973483);
        return d.ConsumeIntegral<ISC_DATE>();
    }
    ISC_TIME time(int) override {
        if (d.ConsumeBool()) return d.ConsumeIntegralInRange<ISC_TIME>(0, 863999999);
        return d.ConsumeIntegral<ISC_TIME>();
    }
    ISC_TIMESTAMP timestamp(int pos) override { return ISC_TIMESTAMP{date(pos), time(pos)}; }

    // Short texts straight from the fuzzer's bytes, or long ones up to the declared
    // length built by repeating a piece of them.
    std::string text(int, int declared) override {
        if (paths) return scratch_dir + "/f" + std::to_string(d.ConsumeIntegralInRange<int>(0, 3));
        std::size_t max = static_cast<std::size_t>(declared);
        if (d.ConsumeIntegralInRange<int>(0, 7) != 0) return d.ConsumeRandomLengthString(max);
        std::size_t len;
        switch (d.ConsumeIntegralInRange<int>(0, 2)) {
            case 0: len = max; break;
            case 1: len = max > 0 ? max - 1 : 0; break;
            default: len = d.ConsumeIntegralInRange<std::size_t>(0, max);
        }
        std::string piece = d.ConsumeRandomLengthString(16);
        if (piece.empty()) piece = "a";
        std::string s;
        s.reserve(len);
        while (s.size() < len) s += piece;
        s.resize(len);
        return s;
    }

    bool null_blob(int) override { return d.ConsumeIntegralInRange<int>(0, 15) == 0; }

    std::vector<std::string> blob(int) override {
        std::vector<std::string> segs;
        int count = d.ConsumeIntegralInRange<int>(0, 8);
        for (int i = 0; i < count; ++i) {
            if (d.ConsumeIntegralInRange<int>(0, 5) != 0) {
                segs.push_back(d.ConsumeRandomLengthString(300));
                continue;
            }
            // A long segment: up to 65535 bytes of a repeated piece.
            std::size_t len = d.ConsumeIntegralInRange<std::size_t>(1, 65535);
            std::string piece = d.ConsumeRandomLengthString(16);
            if (piece.empty()) piece = " ";
            std::string s;
            s.reserve(len);
            while (s.size() < len) s += piece;
            s.resize(len);
            segs.push_back(std::move(s));
        }
        return segs;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* only = std::getenv("TAVRO_FUZZ_FAMILY");
    std::string list = only ? std::string(",") + only + "," : "";
    for (const entries::Entry& e : entries::all())
        if (list.empty() || list.find(std::string(",") + e.family + ",") != std::string::npos) targets.push_back(&e);
    if (targets.empty()) {
        std::fprintf(stderr, "no entry point in TAVRO_FUZZ_FAMILY=%s\n", only ? only : "");
        std::exit(2);
    }
    char tmpl[] = "/tmp/tavro-fuzz-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    scratch_dir = dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider d(data, size);
    const entries::Entry& e = *targets[d.ConsumeIntegralInRange<std::size_t>(0, targets.size() - 1)];
    FuzzChooser c(d, is_file_family(e));
    auto start = std::chrono::steady_clock::now();
    entries::Outcome o = e.call(c);
    // A second for any call, and a second more for each 32 MiB of blob it wrote:
    // a blob result may legitimately be large (up to the 256 MiB heap limit).
    std::size_t written = 0;
    for (std::size_t seg : o.segments) written += seg;
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(1 + (written >> 25)))
        finding(e, "call took over a second");
    if (o.text && !o.null) {
        if (o.text_length >= 32768) finding(e, "text result without a NUL in its block");
        std::size_t declared = static_cast<std::size_t>(o.declared_length);
        if (o.utf8 ? !utf8_within(o.text_value, declared) : o.text_length > declared)
            finding(e, o.utf8 ? "text result is no UTF-8 of at most its declared characters"
                              : "text result longer than its declared length");
    }
    for (std::size_t seg : o.segments)
        if (seg > 65535) finding(e, "blob segment over 65535 bytes");
    return 0;
}
