// tavro_file: blobs saved to files and files loaded into blobs, inside a private
// temporary directory.
#include "standin.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace standin;
namespace fs = std::filesystem;

extern "C" {
// The tests below hold blob_save to this contract: it returns the count of bytes written, -2 when
// the file cannot be opened or written, and a null pointer when the path or the blob is null.
ISC_LONG* blob_save(const char*, BLOBCALLBACK);
BLOBCALLBACK blob_load(const char*, BLOBCALLBACK);
char* fileversion();
}

namespace {

// Every byte value in turn, n bytes long.
std::string every_byte(std::size_t n) {
    std::string s(n, '\0');
    // Byte 0 is a NUL, so code that handled the data as a C string would stop at once;
    // every_byte(1) is a lone NUL.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 256);
    return s;
}

// The last piece takes what is left: 100000 bytes cut at 32767 give three full pieces and one of
// 1699. An empty string gives no pieces. The size must not be 0, or the loop would not advance.
std::vector<std::string> pieces(const std::string& s, std::size_t size) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size(); i += size) out.push_back(s.substr(i, size));
    return out;
}

std::string read_file(const fs::path& p) {
    // A file that cannot be opened also reads as an empty string, so tests for an empty file ask
    // fs::exists and fs::file_size instead.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& s) {
    // Opening truncates an existing file, and the destructor flushes, so the contents are in place
    // when this returns.
    std::ofstream out(p, std::ios::binary);
    out << s;
}

std::vector<std::size_t> sizes(const OutputBlob& b) {
    std::vector<std::size_t> v;
    for (const std::string& s : b.segments()) v.push_back(s.size());
    return v;
}

class FileFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable string.
        std::string tmpl = (fs::temp_directory_path() / "tavro_file_test.XXXXXX").string();
        // A fatal failure here keeps the test body from running with an empty dir_, which would
        // make every path() relative to the working directory.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    // blob_save's result, or "NULL".
    static std::string save(const std::string& p, BLOBCALLBACK b) {
        // Turning the result into text lets a null pointer, an error code and a byte count go
        // through the same comparison.
        auto r = take(blob_save(p.c_str(), b));
        return r ? std::to_string(*r) : "NULL";
    }

    fs::path dir_;
};

TEST_F(FileFunctions, SaveWritesEveryByteOfEverySegmentShape) {
    // 65535 is the largest length an ISC_USHORT holds. The case 65536/65535 leaves a final segment
    // of one byte, and 70000/1024 has small segments but a total beyond 16 bits.
    struct Case {
        std::size_t length, segment;
    } cases[] = {{100000, 32767}, {100000, 65535}, {3000, 256}, {70000, 1024}, {1, 1}, {65536, 65535}};
    for (const Case& c : cases) {
        const std::string bytes = every_byte(c.length);
        InputBlob in(pieces(bytes, c.segment));
        EXPECT_EQ(save(path("b.bin"), in.record()), std::to_string(c.length)) << c.length << "/" << c.segment;
        // EXPECT_TRUE on the comparison keeps a failure from printing up to 100000 binary bytes
        // twice.
        EXPECT_TRUE(read_file(path("b.bin")) == bytes) << c.length << "/" << c.segment;
    }
}

TEST_F(FileFunctions, SaveReplacesAnExistingFile) {
    // The old content is longer than the new, so a save that did not truncate would leave 4997 x's
    // behind "new".
    write_file(path("old.txt"), std::string(5000, 'x'));
    InputBlob in({"new"});
    EXPECT_EQ(save(path("old.txt"), in.record()), "3");
    EXPECT_EQ(read_file(path("old.txt")), "new");
}

TEST_F(FileFunctions, SaveOfAnEmptyBlobEmptiesTheFile) {
    write_file(path("e.txt"), "something");
    InputBlob none({});
    EXPECT_EQ(save(path("e.txt"), none.record()), "0");
    EXPECT_TRUE(fs::exists(path("e.txt")));
    EXPECT_EQ(fs::file_size(path("e.txt")), 0u);
    InputBlob empty_segment({""});
    EXPECT_EQ(save(path("e2.txt"), empty_segment.record()), "0");
    EXPECT_EQ(fs::file_size(path("e2.txt")), 0u);
}

// The engine answers a request for 0 bytes with no bytes for ever: a record that
// claims no longest segment must still be read through, and not hang.
TEST_F(FileFunctions, SaveNeverAsksForZeroBytes) {
    InputBlob in({"abc", "defgh"});
    in.record()->blob_max_segment = 0;
    EXPECT_EQ(save(path("z.bin"), in.record()), "8");
    EXPECT_EQ(read_file(path("z.bin")), "abcdefgh");
    InputBlob wide({"abc"});
    // 1 << 20 does not fit the 16-bit request length, and its low 16 bits are all zero: cutting it
    // down by a plain cast would again ask for 0 bytes.
    wide.record()->blob_max_segment = 1 << 20;
    EXPECT_EQ(save(path("w.bin"), wide.record()), "3");
}

// An engine that answers "more to come" without bytes for ever: the save ends.
TEST_F(FileFunctions, SaveEndsOnAnEngineThatNeverEnds) {
    struct Endless {
        static short get(void*, ISC_UCHAR*, ISC_USHORT, ISC_USHORT* len) {
            *len = 0;
            return -1;
        }
    } endless;
    blobcallback r{};
    r.blob_handle = &endless;
    r.blob_get_segment = &Endless::get;
    // The record promises 100 bytes in 3 segments, but the expected 0 counts what was really
    // written.
    r.blob_total_length = 100;
    r.blob_number_segments = 3;
    r.blob_max_segment = 100;
    EXPECT_EQ(save(path("e.bin"), &r), "0");
}

TEST_F(FileFunctions, SaveThatCannotOpenGivesMinusTwoAndCreatesNothing) {
    InputBlob in({"abc"});
    const std::string missing = (dir_ / "no" / "such" / "dir" / "f.txt").string();
    EXPECT_EQ(save(missing, in.record()), "-2");
    EXPECT_FALSE(fs::exists(dir_ / "no"));
    InputBlob in2({"abc"});
    EXPECT_EQ(save(dir_.string(), in2.record()), "-2");  // a directory
}

// A full disk must not read as success: small blobs fail only when the close
// flushes, large ones in a write.
TEST_F(FileFunctions, SaveToAFullDeviceGivesMinusTwo) {
    // /dev/full opens normally and fails writes with ENOSPC, so these cases reach the error paths
    // after the open.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    InputBlob small({std::string(100, 'a')});
    EXPECT_EQ(save("/dev/full", small.record()), "-2");
    const std::string bytes = every_byte(1000000);
    InputBlob large(pieces(bytes, 32767));
    EXPECT_EQ(save("/dev/full", large.record()), "-2");
}

TEST_F(FileFunctions, SaveOfNullGivesNullWithoutABlock) {
    InputBlob in({"abc"});
    InputBlob null_blob({"abc"}, true);
    blobcallback engine_null{};  // how the engine passes a NULL blob: all zero
    const long before = Allocations::count;
    EXPECT_EQ(blob_save(nullptr, in.record()), nullptr);
    EXPECT_EQ(blob_save(path("n.txt").c_str(), nullptr), nullptr);
    EXPECT_EQ(blob_save(path("n.txt").c_str(), null_blob.record()), nullptr);
    EXPECT_EQ(blob_save(path("n.txt").c_str(), &engine_null), nullptr);
    EXPECT_EQ(Allocations::count, before);
    // Opening for writing would already create the file, so the null checks have to come before
    // it.
    EXPECT_FALSE(fs::exists(path("n.txt")));
}

TEST_F(FileFunctions, LoadPutsSegmentsOf4096Bytes) {
    // A segment shorter than 4096 bytes ends the copy, which gives length / 4096 + 1 segments.
    // After exactly 8192 bytes the end shows only on the next read, which puts an empty third
    // segment.
    struct Case {
        std::size_t length;
        std::vector<std::size_t> segments;
    } cases[] = {{10000, {4096, 4096, 1808}}, {8192, {4096, 4096, 0}}, {0, {0}}, {1, {1}}, {4095, {4095}}};
    for (const Case& c : cases) {
        const std::string bytes = every_byte(c.length);
        write_file(path("l.bin"), bytes);
        OutputBlob out;
        EXPECT_EQ(blob_load(path("l.bin").c_str(), out.record()), out.record());
        EXPECT_EQ(sizes(out), c.segments) << c.length;
        EXPECT_TRUE(out.content() == bytes) << c.length;
    }
}

TEST_F(FileFunctions, LoadOfWhatCannotBeReadGivesAnEmptyBlob) {
    OutputBlob missing;
    EXPECT_EQ(blob_load(path("missing").c_str(), missing.record()), missing.record());
    // No segment at all, whereas an existing empty file gives one segment of length 0.
    EXPECT_TRUE(missing.segments().empty());
    OutputBlob null_path;
    EXPECT_EQ(blob_load(nullptr, null_path.record()), null_path.record());
    EXPECT_TRUE(null_path.segments().empty());
    // A directory opens but fails to read: the copy ends at once.
    OutputBlob directory;
    EXPECT_EQ(blob_load(dir_.string().c_str(), directory.record()), directory.record());
    // Only the content is checked, so a single empty segment would pass too.
    EXPECT_EQ(directory.content(), "");
    write_file(path("x.txt"), "x");
    OutputBlob null_blob(true);
    EXPECT_EQ(blob_load(path("x.txt").c_str(), null_blob.record()), null_blob.record());
    EXPECT_TRUE(null_blob.segments().empty());
    EXPECT_EQ(blob_load(path("x.txt").c_str(), nullptr), nullptr);
}

// An endless device ends where a blob's 32-bit length figure does; only the
// count of bytes is kept here.
TEST_F(FileFunctions, LoadOfAnEndlessDeviceEnds) {
    if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    struct Counter {
        long long bytes = 0, segments = 0;
        static void put(void* h, const ISC_UCHAR*, ISC_USHORT len) {
            auto* c = static_cast<Counter*>(h);
            c->bytes += len;
            ++c->segments;
        }
    } counter;
    blobcallback rec{};
    rec.blob_handle = &counter;
    rec.blob_put_segment = &Counter::put;
    EXPECT_EQ(blob_load("/dev/zero", &rec), &rec);
    // 2^31 - 1 bytes are 524287 full segments of 4096 and a last one of 4095, hence the + 1 below.
    EXPECT_EQ(counter.bytes, 2147483647LL);
    EXPECT_EQ(counter.segments, 2147483647LL / 4096 + 1);
}

TEST_F(FileFunctions, SaveThenLoadGivesTheSameMillionBytes) {
    const std::string bytes = every_byte(1000000);
    InputBlob in(pieces(bytes, 256));
    EXPECT_EQ(save(path("m.bin"), in.record()), "1000000");
    OutputBlob out;
    blob_load(path("m.bin").c_str(), out.record());
    // The 256-byte segments do not survive the file: loading gives 244 segments of 4096 bytes and
    // one of 576.
    EXPECT_EQ(out.segments().size(), 1000000u / 4096 + 1);
    EXPECT_TRUE(out.content() == bytes);
}

TEST(FileVersion, IsTheLibraryVersion) {
    auto r = take(fileversion());
    // The assertion stops the test before a null result is read as a string.
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r.get(), "tavro 20090925");
}

}  // namespace
