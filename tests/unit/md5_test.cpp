// MD5: the RFC 1321 suite, the block and buffer boundaries, the incremental
// routines, and encryptmd5 against md5sum as an independent oracle.
#include "md5.h"
#include "standin.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace standin;

extern "C" char* encryptmd5(const char*);

namespace {

std::string hex(const unsigned char* d) {
    char buf[33];
    for (int i = 0; i < 16; ++i) std::snprintf(buf + 2 * i, 3, "%02x", d[i]);
    return buf;
}

std::string digest_of(const std::string& s) {
    unsigned char d[16];
    EXPECT_EQ(md5(reinterpret_cast<const unsigned char*>(s.data()), static_cast<std::uint32_t>(s.size()), d), d);
    return hex(d);
}

std::string encrypt(const std::string& s) {
    auto r = take(encryptmd5(s.c_str()));
    return r ? std::string(r.get()) : "NULL";
}

// Bytes 1..255 only, so every prefix also passes as a C string.
std::string random_text(std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(1 + g() % 255);
    return s;
}

// md5sum over one file per length, run once.
std::map<std::size_t, std::string> md5sum_of_prefixes(const std::string& text, const std::vector<std::size_t>& lengths) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("md5test." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string cmd = "cd '" + dir.string() + "' && md5sum";
    for (std::size_t n : lengths) {
        std::ofstream(dir / std::to_string(n), std::ios::binary).write(text.data(), static_cast<std::streamsize>(n));
        cmd += " " + std::to_string(n);
    }
    std::map<std::size_t, std::string> out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char sum[64], name[64];
        while (std::fscanf(p, "%32s %63s", sum, name) == 2) out[std::stoul(name)] = sum;
        pclose(p);
    }
    std::filesystem::remove_all(dir);
    return out;
}

}  // namespace

TEST(Md5, Rfc1321Suite) {
    const struct {
        const char* text;
        const char* digest;
    } suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : suite) {
        EXPECT_EQ(digest_of(c.text), c.digest) << '"' << c.text << '"';
        EXPECT_EQ(encrypt(c.text), c.digest) << '"' << c.text << '"';
    }
}

TEST(Md5, BlockAndBufferBoundariesAgreeWithMd5sum) {
    // One or two final blocks (55/56, 63/64/65), one or several buffer loads
    // (1023..2048), and the longest text a CSTRING argument carries.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    for (std::size_t n : {1023, 1024, 1025, 1087, 1088, 1089, 2047, 2048, 2049, 4096, 10000, 32765, 32766, 32767})
        lengths.push_back(n);
    const std::string text = random_text(32767, 1321);
    const auto oracle = md5sum_of_prefixes(text, lengths);
    ASSERT_EQ(oracle.size(), lengths.size()) << "md5sum did not answer for every length";
    for (std::size_t n : lengths) {
        const std::string prefix = text.substr(0, n);
        EXPECT_EQ(digest_of(prefix), oracle.at(n)) << n << " bytes";
        EXPECT_EQ(encrypt(prefix), oracle.at(n)) << n << " bytes through encryptmd5";
    }
    // The boundary lengths of one repeated byte, from the published tool too.
    const std::string a(65, 'a');
    const auto a_oracle = md5sum_of_prefixes(a, {55, 56, 63, 64, 65});
    for (std::size_t n : {55, 56, 63, 64, 65}) EXPECT_EQ(digest_of(a.substr(0, n)), a_oracle.at(n)) << n;
    EXPECT_EQ(digest_of(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(Md5, IncrementalEqualsOneShot) {
    const std::string text = random_text(5000, 7);
    // Pieces of awkward sizes, some leaving the buffer with full blocks and some without.
    for (std::size_t piece : {1, 7, 63, 64, 65, 500, 1024}) {
        md5_context c;
        md5_init(&c);
        ASSERT_NE(c.buffer, nullptr);
        EXPECT_EQ(c.size, 0u);
        EXPECT_EQ(c.total, 0u);
        std::size_t placed = 0;
        while (placed < text.size()) {
            std::size_t n = std::min({piece, text.size() - placed, static_cast<std::size_t>(md5_buffer_size - c.size)});
            std::memcpy(c.buffer + c.size, text.data() + placed, n);
            c.size += static_cast<std::uint32_t>(n);
            placed += n;
            md5_update(&c);
            EXPECT_LT(c.size, 64u);
        }
        unsigned char d[16];
        md5_final(d, &c);
        EXPECT_EQ(hex(d), digest_of(text)) << "pieces of " << piece;
        EXPECT_EQ(c.total, text.size());
        std::free(c.buffer);
    }
}

TEST(Md5, FinalWithoutUpdateStillDigestsEverything) {
    // A caller that fills the buffer and goes straight to md5_final.
    const std::string text = random_text(700, 3);
    md5_context c;
    md5_init(&c);
    std::memcpy(c.buffer, text.data(), text.size());
    c.size = static_cast<std::uint32_t>(text.size());
    unsigned char d[16];
    md5_final(d, &c);
    EXPECT_EQ(hex(d), digest_of(text));
    std::free(c.buffer);
}

TEST(Md5, EncryptMd5NullAndBytes) {
    expect_null_in_each_position(encryptmd5, "abc");
    // Bytes above 0x7F are digested as they are (here the UTF-8 and the Latin-1 of "ä").
    // (digests from md5sum).
    EXPECT_EQ(encrypt("\xC3\xA4"), "8419b71c87a225a2c70b50486fbee545");
    EXPECT_EQ(encrypt("\xE4"), "c15bcc5577f9fade4b4a3256190a59b0");
}
