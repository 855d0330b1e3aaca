// The generic NAND geometries and their address cycles.
#include "algo/nand/nand_latch_geometry.h"

#include <gmock/gmock.h>

namespace fennick {
namespace {

using ::testing::ElementsAre;

TEST(NandLatchGeometry, OnlyTheFiveSubAlgorithmsHaveOne) {
    for (int s : {0, 1, 2, 3, 9, 21, -1}) EXPECT_FALSE(NandLatchGeomOf(s)) << s;
    EXPECT_EQ(NandLatchGeomOf(4)->blocks, 1024);
    EXPECT_EQ(NandLatchGeomOf(7)->cycles, 4);
    EXPECT_EQ(NandLatchGeomOf(5)->BlockBytes(), 16384u);
    EXPECT_EQ(NandLatchGeomOf(5)->TransferBytes(true) * 32, 16896);
    EXPECT_EQ(NandLatchGeomOf(8)->BlockBytes(), 131072u);
}

// Small pages: A, A >> 9, A >> 17 (and A >> 25 with four cycles); the last
// block of an 8,192-block part needs the fourth. Large pages: the column
// (the spare area at 2,048 bytes, or 1,024 words) and the page number, so
// that the upper half of a 1 Gbit part is reached.
TEST(NandLatchGeometry, AddressCycles) {
    const auto g5 = *NandLatchGeomOf(5), g7 = *NandLatchGeomOf(7), g8 = *NandLatchGeomOf(8);
    EXPECT_THAT(NandPageCycles(g5, 3, 2, false, false), ElementsAre(0, 98, 0));
    EXPECT_THAT(NandPageCycles(g7, 8191, 31, true, false), ElementsAre(0, 0xFF, 0xFF, 0x03));
    EXPECT_THAT(NandBlockCycles(g7, 8191), ElementsAre(0xE0, 0xFF, 0x03));
    EXPECT_THAT(NandPageCycles(g8, 1023, 63, false, false), ElementsAre(0, 0, 0xFF, 0xFF));
    EXPECT_THAT(NandPageCycles(g8, 512, 1, true, false), ElementsAre(0x00, 0x08, 0x01, 0x80));
    EXPECT_THAT(NandPageCycles(g8, 0, 0, true, true), ElementsAre(0x00, 0x04, 0, 0));
    EXPECT_THAT(NandBlockCycles(g8, 1023), ElementsAre(0xC0, 0xFF));
}

}  // namespace
}  // namespace fennick
