// The version text, aif and null substitution.
#include "standin.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

using namespace standin;

extern "C" {
// These prototypes are written by hand, and C linkage matches on the name alone: a parameter list
// changed in the library would still link here and go wrong only when called.
char* version();
char* aif(const char*, const char*, const char*, const char*, const char*);
char* snvl(const char*, const char*);
char* snvl2(const char*, const char*, const char*);
ISC_LONG* invl(const ISC_LONG*, const ISC_LONG*);
ISC_LONG* invl2(const char*, const ISC_LONG*, const ISC_LONG*);
double* dnvl(const double*, const double*);
double* dnvl2(const char*, const double*, const double*);
}

namespace {

// Hands the result to take() and checks the block. Pass a result in before the next library call,
// because the size check reads the shared Allocations::last_size. The checks are EXPECT_ because
// the fatal ASSERT_ macros can't be used in a function that returns a value.
template <class T>
auto one_block(T* p) {
    auto r = take(p);
    EXPECT_NE(r, nullptr);
    EXPECT_EQ(Allocations::last_size, 32768);
    return r;
}

// A null result becomes the text "<NULL>", so a comparison fails with a readable message instead
// of building a std::string from a null pointer.
std::string text(char* p) {
    auto r = one_block(p);
    return r ? std::string(r.get()) : "<NULL>";
}

// The two answers differ, so the returned word shows which branch aif took.
std::string cond(const char* left, const char* op, const char* right) {
    return text(aif(left, op, right, "then", "else"));
}

// A page that cannot be read: an argument the function must not look at.
struct Untouchable {
    // PROT_NONE makes the first access to the page fault. A failed mmap leaves MAP_FAILED in page,
    // which is not null, so the test has to check for it before using the pointer.
    Untouchable() {
        size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        page = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~Untouchable() { munmap(page, size); }
    // Only casts the address and reads nothing; the type parameter lets the same page stand for a
    // text, an integer or a double argument.
    template <class T>
    const T* as() const {
        return static_cast<const T*>(page);
    }
    void* page;
    std::size_t size;
};

// Compares doubles as integers, because == holds 0.0 and -0.0 equal and no NaN equal to itself.
std::uint64_t bits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

}  // namespace

TEST(Diverse, Version) {
    EXPECT_EQ(text(version()), "tavro 20090925");
    EXPECT_EQ(std::strlen("tavro 20090925"), 14u);
}

TEST(Diverse, AifComparesTextsByteByByte) {
    // The order is that of text, not of numbers: "10" sorts before "9" because '1' is less than
    // '9'. When one text is the start of the other, the shorter sorts first, as "a" before "ab".
    struct {
        const char *left, *op, *right, *want;
    } cases[] = {
        {"10", ">", "9", "else"},
        {"10", "<", "9", "then"},
        {"abc", "=", "abc", "then"},
        {"abc", "=", "abd", "else"},
        {"abc", "<>", "abd", "then"},
        {"abc", "<>", "abc", "else"},
        {"a", "<", "ab", "then"},
        {"ab", ">", "a", "then"},
        {"b", "<=", "b", "then"},
        {"c", "<=", "b", "else"},
        {"b", ">=", "b", "then"},
        {"a", ">=", "b", "else"},
        {"", "=", "", "then"},
        {"", "<", "a", "then"},
        // bytes are unsigned: a high byte sorts after z
        {"\xE4", ">", "z", "then"},
        {"\xE4", "<", "z", "else"},
        // case and trailing blanks count
        {"A", "=", "a", "else"},
        {"x ", "=", "x", "else"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cond(c.left, c.op, c.right), c.want) << c.left << " " << c.op << " " << c.right;
}

TEST(Diverse, AifComparesNumbersInSinglePrecision) {
    // A float holds 24 significant bits, so 16777217 (2^24 + 1) rounds to 16777216 and the two
    // compare equal, while 16777218 is exact. Just above 1 the step is about 1.19e-7, so 1.0000001
    // rounds up to the next float and stays greater than 1. 3.4028235e38 is still the largest
    // finite float, hence less than the infinity that 1e39 becomes.
    struct {
        const char *left, *op, *right, *want;
    } cases[] = {
        {"10", "n>", "9", "then"},
        {"10", "n<", "9", "else"},
        {"2.5", "n=", "2.50", "then"},
        {"2.5", "n<>", "2.50", "else"},
        {"-1", "n<=", "-1", "then"},
        {"-1", "n>=", "0", "else"},
        {"1e3", "n=", "1000", "then"},
        {"  7", "n=", "7", "then"},
        {"7kg", "n=", "7", "then"},
        // narrowed to single precision: these differ only past the 24th bit
        {"16777217", "n=", "16777216", "then"},
        {"16777217", "n>", "16777216", "else"},
        {"16777218", "n>", "16777216", "then"},
        {"0.1", "n=", "0.10000000149", "then"},
        {"1.0000001", "n>", "1", "then"},
        // text that is no number reads as 0
        {"abc", "n=", "0", "then"},
        {"", "n=", "-0", "then"},
        {"abc", "n<", "1", "then"},
        // past the single range both sides become infinities
        {"1e39", "n=", "1e300", "then"},
        {"-1e39", "n<", "1e39", "then"},
        {"3.4028235e38", "n<", "1e39", "then"},
        // NaN: only n<> holds
        {"nan", "n<>", "nan", "then"},
        {"nan", "n<>", "1", "then"},
        {"nan", "n=", "nan", "else"},
        {"nan", "n<", "1", "else"},
        {"nan", "n>=", "1", "else"},
        {"1", "n<=", "nan", "else"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cond(c.left, c.op, c.right), c.want) << c.left << " " << c.op << " " << c.right;
}

TEST(Diverse, AifKnowsOnlyItsTwelveOperators) {
    for (const char* op : {"==", "n=>", "", "n", "!=", "= ", " =", "n= ", "N=", "=<", "<>=", "n<>>", "ne", "nn="}) {
        // The equal pair exposes an operator misread as =, <= or >=, and the pair 1 and 2 below
        // one misread as < or <>. Only a misreading as > would give "else" for both.
        EXPECT_EQ(cond("1", op, "1"), "else") << "'" << op << "'";
        EXPECT_EQ(cond("1", op, "2"), "else") << "'" << op << "'";
    }
}

TEST(Diverse, AifCopiesTheChosenTextWhole) {
    // 32767 characters and the NUL fill the 32768-byte block exactly.
    const std::string longest(32767, 'x');
    EXPECT_EQ(text(aif("a", "=", "a", longest.c_str(), "")), longest);
    EXPECT_EQ(text(aif("a", "=", "b", "", longest.c_str())), longest);
    EXPECT_EQ(text(aif("a", "=", "a", "", "x")), "");
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows, and e is one.
    EXPECT_EQ(text(aif("a", "=", "a",
                       "Gr\xC3\xB6\xC3\x9F"
                       "e",
                       "x")),
              "Gr\xC3\xB6\xC3\x9F"
              "e");
    expect_null_in_each_position(aif, "a", "=", "a", "y", "n");
}

TEST(Diverse, TextSubstitution) {
    EXPECT_EQ(text(snvl(nullptr, nullptr)), "");
    EXPECT_EQ(text(snvl("a", nullptr)), "a");
    EXPECT_EQ(text(snvl(nullptr, "b")), "b");
    EXPECT_EQ(text(snvl("a", "b")), "a");
    // An empty text is a value, not NULL, so the substitute is not used.
    EXPECT_EQ(text(snvl("", "x")), "");
    const std::string longest(32767, 'y');
    EXPECT_EQ(text(snvl(nullptr, longest.c_str())), longest);

    // Even an empty test value counts as present: the pointer decides, not the content.
    const char* present = "";
    EXPECT_EQ(text(snvl2(present, "a", "b")), "a");
    // A chosen argument that is null gives an empty text; the other argument does not step in for
    // it.
    EXPECT_EQ(text(snvl2(present, nullptr, "b")), "");
    EXPECT_EQ(text(snvl2(nullptr, "a", "b")), "b");
    EXPECT_EQ(text(snvl2(nullptr, "a", nullptr)), "");
    EXPECT_EQ(text(snvl2(nullptr, nullptr, nullptr)), "");
}

TEST(Diverse, IntegerSubstitution) {
    // The smallest integer is included to show that it passes through as a value and is not taken
    // for a NULL marker.
    const ISC_LONG a = 7, b = -5, min = INT32_MIN;
    // The block returned by one_block lives until the end of the full expression, so the value is
    // copied out before the block goes.
    auto val = [](ISC_LONG* p) { return *one_block(p); };
    EXPECT_EQ(val(invl(nullptr, nullptr)), 0);
    EXPECT_EQ(val(invl(&a, nullptr)), 7);
    EXPECT_EQ(val(invl(nullptr, &b)), -5);
    EXPECT_EQ(val(invl(&a, &b)), 7);
    EXPECT_EQ(val(invl(&min, &a)), INT32_MIN);
    const char* present = "x";
    EXPECT_EQ(val(invl2(present, &a, &b)), 7);
    // The chosen argument is null, so the result is 0 and not the -5 of the other one.
    EXPECT_EQ(val(invl2(present, nullptr, &b)), 0);
    EXPECT_EQ(val(invl2(nullptr, &a, &b)), -5);
    EXPECT_EQ(val(invl2(nullptr, &a, nullptr)), 0);
}

TEST(Diverse, EightByteSubstitutionCopiesBits) {
    auto val = [](double* p) { return bits(*one_block(p)); };
    const double a = 2.5, b = -0.0;
    double payload_nan;
    // All exponent bits are set and the top fraction bit is clear, which makes this a signalling
    // NaN on common hardware. Arithmetic on it would set that bit and change the pattern, so only
    // a copy of the bits passes.
    const std::uint64_t nan_bits = 0xFFF4000000000123ULL;
    std::memcpy(&payload_nan, &nan_bits, sizeof payload_nan);
    EXPECT_EQ(val(dnvl(nullptr, nullptr)), 0u);
    EXPECT_EQ(val(dnvl(&a, nullptr)), bits(2.5));
    // The sign bit is what counts here; with == a result of plain 0.0 would pass too.
    EXPECT_EQ(val(dnvl(nullptr, &b)), bits(-0.0));
    EXPECT_EQ(val(dnvl(&payload_nan, &a)), nan_bits);
    const char* present = "";
    EXPECT_EQ(val(dnvl2(present, &a, &b)), bits(2.5));
    EXPECT_EQ(val(dnvl2(present, nullptr, &b)), 0u);
    EXPECT_EQ(val(dnvl2(nullptr, &a, &payload_nan)), nan_bits);
    EXPECT_EQ(val(dnvl2(nullptr, &a, nullptr)), 0u);
}

TEST(Diverse, TheTestValueAndTheArgumentNotChosenAreNeverRead) {
    Untouchable u;
    ASSERT_NE(u.page, MAP_FAILED);
    const ISC_LONG a = 1;
    const double d = 1.5;
    // A read of the untouchable page would crash the test.
    EXPECT_EQ(text(snvl2(u.as<char>(), "a", u.as<char>())), "a");
    // The chosen argument is null, and the third must not be tried in its place.
    EXPECT_EQ(text(snvl2(u.as<char>(), nullptr, u.as<char>())), "");
    EXPECT_EQ(text(snvl2(nullptr, u.as<char>(), nullptr)), "");
    EXPECT_EQ(*one_block(invl2(u.as<char>(), &a, u.as<ISC_LONG>())), 1);
    EXPECT_EQ(*one_block(invl2(nullptr, u.as<ISC_LONG>(), nullptr)), 0);
    EXPECT_EQ(*one_block(dnvl2(u.as<char>(), &d, u.as<double>())), 1.5);
    EXPECT_EQ(*one_block(dnvl2(nullptr, u.as<double>(), nullptr)), 0.0);
    // With a first argument present, the two-argument forms must leave the substitute unread.
    EXPECT_EQ(text(snvl("a", u.as<char>())), "a");
    EXPECT_EQ(*one_block(invl(&a, u.as<ISC_LONG>())), 1);
    EXPECT_EQ(*one_block(dnvl(&d, u.as<double>())), 1.5);
}
