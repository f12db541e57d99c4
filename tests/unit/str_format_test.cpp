// Special characters, codes and formatting over single-byte text. Latin-1 bytes
// are written as escapes.
#include "standin.h"
#include "str_format.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using namespace standin;

extern "C" {
char* excelstring(const char*);
}

namespace {

constexpr const char* kNull = "<NULL>";

std::string text(char* p) {
    auto r = take(p);
    return r ? std::string(r.get()) : std::string(kNull);
}

std::string heap_excel(const std::string& t) {
    long before = Allocations::count;
    char* p = intern_excelstring(t.c_str(), 0);
    EXPECT_EQ(Allocations::count, before) << "heap mode took a result block";
    if (!p) return kNull;
    std::string out(p);
    std::free(p);
    return out;
}

}  // namespace

TEST(StrFormat, ExcelStringQuotesOneField) {
    const struct {
        std::string in, want;
    } cases[] = {
        {"a\"b", "\"a\"\"b\""},
        {"", "\"\""},
        {"line1\r\nline2", "\"line1\nline2\""},
        {"\r\r", "\"\""},
        {"\"", "\"\"\"\""},
        {"x\xE4y", "\"x\xE4y\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(excelstring(c.in.c_str())), c.want) << c.in;
        EXPECT_EQ(text(intern_excelstring(c.in.c_str(), 1)), c.want) << c.in;
        EXPECT_EQ(heap_excel(c.in), c.want) << c.in;
    }
}

TEST(StrFormat, ExcelStringNeverSplitsADoubledQuote) {
    const std::string wrap = "\"";
    // The body stops at 31997 characters.
    EXPECT_EQ(text(excelstring(std::string(32767, 'a').c_str())), wrap + std::string(31997, 'a') + wrap);
    EXPECT_EQ(heap_excel(std::string(40000, 'a')), wrap + std::string(31997, 'a') + wrap);
    // 31996 letters and a quote: the doubled quote would need 31998, so it goes whole.
    const std::string q = std::string(31996, 'a') + "\"b";
    EXPECT_EQ(text(excelstring(q.c_str())), wrap + std::string(31996, 'a') + wrap);
    EXPECT_EQ(heap_excel(q), wrap + std::string(31996, 'a') + wrap);
    // 31995 letters and a quote: exactly 31997 with the pair.
    const std::string fits = std::string(31995, 'a') + "\"b";
    EXPECT_EQ(text(excelstring(fits.c_str())), wrap + std::string(31995, 'a') + "\"\"" + wrap);
    // Only quotes: every field stays an even run of them.
    const std::string quotes(20000, '"');
    const std::string got = text(excelstring(quotes.c_str()));
    EXPECT_EQ(got, wrap + std::string(31996, '"') + wrap);
    // CRs do not count towards the limit.
    const std::string crs = std::string(5000, '\r') + std::string(31997, 'c');
    EXPECT_EQ(text(excelstring(crs.c_str())), wrap + std::string(31997, 'c') + wrap);
}

TEST(StrFormat, ExcelStringNull) {
    long before = Allocations::count;
    EXPECT_EQ(intern_excelstring(nullptr, 0), nullptr);
    EXPECT_EQ(intern_excelstring(nullptr, 1), nullptr);
    EXPECT_EQ(Allocations::count, before);
    expect_null_in_each_position(excelstring, "a");
}
