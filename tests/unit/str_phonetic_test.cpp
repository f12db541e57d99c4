// Soundex and the German phonetic code. Names are written as Latin-1 bytes.
#include "standin.h"

#include <string>

using namespace standin;

extern "C" {
char* soundex(const char*);
char* gsoundex(const char*);
}

namespace {

std::string text(char* p) {
    auto r = take(p);
    return r ? std::string(r.get()) : std::string("<NULL>");
}

}  // namespace

TEST(StrPhonetic, Soundex) {
    const struct {
        std::string name, code;
    } cases[] = {
        {"Robert", "R1630"},   {"Rupert", "R1630"}, {"Tymczak", "T5200"}, {"Pfister", "P1236"},
        {"Ashcraft", "A2613"}, {"Lee", "L0000"},    {"", " 0000"},        {"a", "A0000"},
        {"1abc", "12000"},  // the first byte 1 suppresses the 1 of b
        {"Washington", "W2523"},
        {"robert", "R1630"},
        {"bbb", "B1000"},      // the first letter's own class does not suppress its digit
        {"\xE4pfel", "\xE4" "1400"},  // an accented first letter stays as it is
        {"\xFF", "\xFF" "0000"},
        {"Ab\xE4" "b", "A1000"},  // an accented letter does not separate equal digits
        {"Ab-b", "A1000"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(soundex(c.name.c_str())), c.code) << c.name;
}

TEST(StrPhonetic, SoundexOfEveryFirstByte) {
    for (int b = 1; b < 256; ++b) {
        const std::string name(1, static_cast<char>(b));
        const char first = static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
        EXPECT_EQ(text(soundex(name.c_str())), std::string(1, first) + "0000") << b;
    }
}

TEST(StrPhonetic, Gsoundex) {
    const struct {
        std::string name, code;
    } cases[] = {
        {"M\xFCller", "MYLR"},   {"Mueller", "MYLR"},       {"Miller", "MYLR"},       {"Meier", "MAYR"},
        {"Mayer", "MAYR"},       {"Maier", "MAYR"},         {"Schmidt", "CMYD"},      {"Schmitt", "CMYD"},
        {"Schmied", "CMYD"},     {"Fischer", "VYCR"},       {"Vogel", "VOCL"},        {"Fogel", "VOCL"},
        {"Hauser", "AUSR"},      {"Strau\xDF", "SDRAU"},    {"K\xE4stner", "CSDNR"},  {"Kaestner", "CSDNR"},
        {"Quelle", "CVL"},       {"Bj\xF6rn", "BY\xD6RN"},  {"", ""},                 {"1234", ""},
        {"!!", ""},              {"m\xFCller", "MYLR"},     {"M\xDCLLER", "MYLR"},
        {"Aue", "AU"},   // AU is rewritten first, so the UE is not seen
        {"Boer", "B\xD6R"},      // OE becomes Ö
        {"Phobos", "VOBOS"},     {"Ks", "X"},               {"Ou", "U"},
        {"\xC9mile", "MYL"},     // accented letters other than Ä Ö Ü are dropped first
    };
    for (const auto& c : cases) EXPECT_EQ(text(gsoundex(c.name.c_str())), c.code) << c.name;
}

TEST(StrPhonetic, LongNamesStayInTheBlock) {
    const std::string many(32767, 'b');
    EXPECT_EQ(text(gsoundex(many.c_str())), "B");
    std::string pairs;
    for (int i = 0; i < 16383; ++i) pairs += "AB";
    pairs += "A";
    EXPECT_EQ(text(gsoundex(pairs.c_str())).size(), 32767u);
}

TEST(StrPhonetic, NullGivesNull) {
    const char* n = "x";
    expect_null_in_each_position(soundex, n);
    expect_null_in_each_position(gsoundex, n);
}
