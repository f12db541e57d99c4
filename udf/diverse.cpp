// The version text, the text conditional aif and the null-substitution functions,
// which take NULL arguments as values and never answer NULL.
#include "tavro_udf.h"

#include <cmath>
#include <cstdlib>

using namespace tavro;

namespace {

constexpr char version_text[] = "tavro 20090925";

enum class Op { eq, ne, lt, gt, le, ge };

struct OpName {
    const char* text;
    Op op;
    bool numeric;
};

constexpr OpName operators[] = {
    {"=", Op::eq, false},  {"<>", Op::ne, false}, {"<", Op::lt, false},  {">", Op::gt, false},
    {"<=", Op::le, false}, {">=", Op::ge, false}, {"n=", Op::eq, true},  {"n<>", Op::ne, true},
    {"n<", Op::lt, true},  {"n>", Op::gt, true},  {"n<=", Op::le, true}, {"n>=", Op::ge, true},
};

// A double narrowed to single precision with IEEE rounding; beyond the float
// range (at or past the midpoint above FLT_MAX) it becomes an infinity, which the
// language leaves undefined for a plain conversion.
float to_single(double d) {
    constexpr double overflow = 0x1.ffffffp127;
    if (std::isnan(d)) return std::nanf("");
    if (d >= overflow) return HUGE_VALF;
    if (d <= -overflow) return -HUGE_VALF;
    return static_cast<float>(d);
}

bool holds(Op op, int c) {
    switch (op) {
        case Op::eq: return c == 0;
        case Op::ne: return c != 0;
        case Op::lt: return c < 0;
        case Op::gt: return c > 0;
        case Op::le: return c <= 0;
        case Op::ge: return c >= 0;
    }
    return false;
}

bool numeric_holds(Op op, float a, float b) {
    switch (op) {
        case Op::eq: return a == b;
        case Op::ne: return a != b;  // also true when either is NaN
        case Op::lt: return a < b;
        case Op::gt: return a > b;
        case Op::le: return a <= b;
        case Op::ge: return a >= b;
    }
    return false;
}

bool condition(const char* left, const char* op_text, const char* right) {
    for (const OpName& o : operators) {
        if (std::strcmp(op_text, o.text) != 0) continue;
        if (o.numeric)
            return numeric_holds(o.op, to_single(std::strtod(left, nullptr)), to_single(std::strtod(right, nullptr)));
        // strcmp compares as unsigned bytes.
        return holds(o.op, std::strcmp(left, right));
    }
    return false;
}

char* text_or_empty(const char* s) { return text_result(s ? s : ""); }

ISC_LONG* integer_or_zero(const ISC_LONG* v) { return value_result<ISC_LONG>(v ? *v : 0); }

// The 8-byte value is copied as bytes, never read as a double.
double* bytes_or_zero(const double* v) {
    double* r = result_block<double>();
    if (!r) return nullptr;
    if (v) std::memcpy(r, v, sizeof(double));
    else std::memset(r, 0, sizeof(double));
    return r;
}

}  // namespace

TAVRO_EXPORT char* version() { return text_result(version_text); }

TAVRO_EXPORT char* aif(const char* left, const char* op, const char* right, const char* then_text,
                       const char* else_text) {
    if (any_null(left, op, right, then_text, else_text)) return nullptr;
    return text_result(condition(left, op, right) ? then_text : else_text);
}

TAVRO_EXPORT char* snvl(const char* a, const char* b) { return text_or_empty(a ? a : b); }

// Only the test's pointer is looked at, never its value; the argument not chosen
// is not looked at either.
TAVRO_EXPORT char* snvl2(const char* test, const char* a, const char* b) { return text_or_empty(test ? a : b); }

TAVRO_EXPORT ISC_LONG* invl(const ISC_LONG* a, const ISC_LONG* b) { return integer_or_zero(a ? a : b); }

TAVRO_EXPORT ISC_LONG* invl2(const char* test, const ISC_LONG* a, const ISC_LONG* b) {
    return integer_or_zero(test ? a : b);
}

TAVRO_EXPORT double* dnvl(const double* a, const double* b) { return bytes_or_zero(a ? a : b); }

TAVRO_EXPORT double* dnvl2(const char* test, const double* a, const double* b) { return bytes_or_zero(test ? a : b); }

#include "tavro_check.h"
#include "diverse.def"
