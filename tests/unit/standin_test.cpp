// The stand-in itself must behave like the engine, or every blob test lies.
#include "standin.h"

#include <ib_util.h>

using namespace standin;

// With a 4-byte buffer "abcdef" comes as 4 and 2 bytes, the empty segment as a piece of 0, and
// "gh" as 2. The loop therefore has to go by the return value and not by the length.
TEST(StandIn, InputBlobDeliversSegmentsInBufferSizedPieces) {
    InputBlob in({"abcdef", "", "gh"});
    BLOBCALLBACK b = in.record();
    EXPECT_EQ(b->blob_total_length, 8);
    EXPECT_EQ(b->blob_max_segment, 6);
    EXPECT_EQ(b->blob_number_segments, 3);
    std::string got;
    ISC_UCHAR buf[4];
    ISC_USHORT len = 0;
    std::vector<int> pieces;
    while (b->blob_get_segment(b->blob_handle, buf, sizeof buf, &len)) {
        got.append(reinterpret_cast<char*>(buf), len);
        pieces.push_back(len);
    }
    EXPECT_EQ(got, "abcdefgh");
    EXPECT_EQ(pieces, (std::vector<int>{4, 2, 0, 2}));
    // The call that reports the end clears the length first, so nothing is left over from the last
    // piece.
    EXPECT_EQ(len, 0);
}

TEST(StandIn, NullBlobsHaveNoHandle) {
    InputBlob in({"x"}, true);
    OutputBlob out(true);
    EXPECT_EQ(in.record()->blob_handle, nullptr);
    EXPECT_EQ(out.record()->blob_handle, nullptr);
}

// The empty put must stay visible in segments(), although content() joins the pieces and cannot
// show it.
TEST(StandIn, OutputBlobRecordsEverySegment) {
    OutputBlob out;
    BLOBCALLBACK b = out.record();
    b->blob_put_segment(b->blob_handle, reinterpret_cast<const ISC_UCHAR*>("hello"), 5);
    b->blob_put_segment(b->blob_handle, reinterpret_cast<const ISC_UCHAR*>(""), 0);
    b->blob_put_segment(b->blob_handle, reinterpret_cast<const ISC_UCHAR*>("!"), 1);
    EXPECT_EQ(out.segments(), (std::vector<std::string>{"hello", "", "!"}));
    EXPECT_EQ(out.content(), "hello!");
}

// The first and last rows of the calendar range are checked with the finest fraction, 9999, which
// must not carry into the next second.
TEST(StandIn, TimestampsRoundTripThroughTheCodec) {
    EXPECT_EQ(show(ts(2009, 9, 25, 14, 30, 0, 1234)), "2009-09-25 14:30:00.1234");
    EXPECT_EQ(show(ts(1, 1, 1)), "0001-01-01 00:00:00.0000");
    EXPECT_EQ(show(ts(9999, 12, 31, 23, 59, 59, 9999)), "9999-12-31 23:59:59.9999");
    EXPECT_EQ(show(static_cast<const ISC_TIMESTAMP*>(nullptr)), "NULL");
}

#ifndef __SANITIZE_ADDRESS__
// Without the sanitizer the stand-in's guard region is what sees a result written
// one byte past its block.
TEST(StandIn, GuardRegionSeesAWritePastTheBlock) {
    auto* p = static_cast<unsigned char*>(ib_util_malloc(32768));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(standin::block_intact(p));
    unsigned char keep = p[32768];
    // Index 32768 is the first guard byte of a 32768-byte block, and 0 differs from the guard
    // value.
    p[32768] = 0;
    EXPECT_FALSE(standin::block_intact(p));
    // The old byte has to be put back before the block is freed, because engine_free aborts the
    // whole test binary on a damaged guard.
    p[32768] = keep;
    EXPECT_TRUE(standin::block_intact(p));
    standin::engine_free(p);
}
#endif
