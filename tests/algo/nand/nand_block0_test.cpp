// Small-page NAND with block-0 device information on the parallel-port
// models: the K9F5608 model carries factory-bad blocks 1, 2, 1024 and 2047.
#include "algo/nand/nand_block0.h"

#include <gmock/gmock.h>

#include <cstring>
#include <vector>

#include "algo/nand/nand_block0_info.h"
#include "algo/nand/nand_latch_bench.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "engine/presets.h"

namespace fennick::test {
namespace {


std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 37 + (a >> 10)) ^ 0x3C); }

class NandBlock0 : public NandLatchBench, public ::testing::WithParamInterface<int> {
protected:
    void UseGang(const char* name, int algo) {
        Use(name, algo, GetParam());
        GangIdx = GetParam() == 3 ? 1 : 0;
        svBlankBeforePgm.Set(0);
    }
    std::vector<std::uint8_t> Range(int blocks, int used) {
        ChipStart = 0;
        ChipEnd = static_cast<std::uint32_t>(blocks) * kBlock - 1;
        BufStart = 0;
        BufEnd = ChipEnd;
        std::vector<std::uint8_t> image(ChipEnd + 1, 0xFF);
        for (std::uint32_t a = 0; a < static_cast<std::uint32_t>(used) * kBlock; ++a) image[a] = Pattern(a);
        Put(image);
        return image;
    }
    void RoundTrip(const std::vector<std::uint8_t>& image, std::size_t used) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        Put(std::vector<std::uint8_t>(image.size(), 0));
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(Buffer(used), std::vector<std::uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(used)));
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty()) << (trace->Errors().empty() ? "" : trace->Errors().front());
    }
};

// The list form: the first NandPgmBlocks good blocks take the image (block 0
// holds the list, 1 and 2 are bad), and block 0 names them.
TEST_P(NandBlock0, ListRoundTrip) {
    UseGang("K9F5608U0D-B0LIST", 83);
    NandValues.PgmBlockSize = 4;
    const auto image = Range(8, 4);
    RoundTrip(image, 4 * kBlock);
    for (int s = 0; s <= GangIdx; ++s) {
        for (int b = 0; b < 4; ++b) EXPECT_EQ(ChipBlock(s, 3 + b), Slice(image, static_cast<std::uint32_t>(b))) << b;
        const auto block0 = ChipBlock(s, 0);
        EXPECT_TRUE(Block0ListHasMode(block0, 6));
        EXPECT_EQ(Block0ListEntry(block0, 1), kBadEntry);
        EXPECT_EQ(Block0ListEntry(block0, 3), 0);
        EXPECT_EQ(Block0ListEntry(block0, 6), 3);
        EXPECT_EQ(Block0ListEntry(block0, 7), kFreeEntry);
    }
    // Physical mode reads block 0 and the bad blocks as they lie.
    NandValues.ReadMode[0] = 1;
    Put(std::vector<std::uint8_t>(image.size(), 0));
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Slice(Buffer(image.size()), 3), Slice(image, 0));
    EXPECT_TRUE(Block0ListHasMode(Slice(Buffer(image.size()), 0), 6));
    NandValues.ReadMode[0] = 0;

    // More image than the numbered blocks: the rest was dropped, so it fails.
    Range(8, 5);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("were not programmed"));
}

// A fresh chip keeps its block 0 through read, verify, blank check and the
// bad-block list; only erase and program write it.
TEST_P(NandBlock0, OnlyProgramAndEraseWriteBlock0) {
    for (const auto& [name, algo] : {std::pair{"K9F5608U0D-B0LIST", 83}, std::pair{"K9F5608U0D-B0MAP", 86}}) {
        SCOPED_TRACE(name);
        UseGang(name, algo);
        Range(2, 0);
        const auto before = board->Sock(0).chip->SaveImage();
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
        ui.log.clear();
        EXPECT_EQ(Traced(algo == 83 ? ShowBadBlocksNand83 : ShowBadBlocksNand86), 1);
        // Block 1 of 16 KB: the list form names the block, the map form its
        // two 8 KB sectors.
        EXPECT_THAT(ui.LogText(), ::testing::HasSubstr(algo == 83 ? "Address:00004000h, Block No:0001"
                                                                  : "Address:00004000h, Sector No:2\n"
                                                                    "Address:00006000h, Sector No:3"));
        EXPECT_THAT(ui.LogText(), ::testing::HasSubstr(algo == 83 ? "Bad Block Count: 5" : "Bad Sector Count: 10"));
        EXPECT_EQ(board->Sock(0).chip->SaveImage(), before);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_NE(board->Sock(0).chip->SaveImage(), before);
    }
}

// The map form: the image's blocks go to the end of the chip, past bad
// block 2047, and a logical read follows the map.
TEST_P(NandBlock0, MapRoundTrip) {
    UseGang("K9F5608U0D-B0MAP", 86);
    const auto image = Range(6, 3);
    RoundTrip(image, 3 * kBlock);
    for (int s = 0; s <= GangIdx; ++s) {
        for (int b = 0; b < 3; ++b) EXPECT_EQ(ChipBlock(s, 2044 + b), Slice(image, static_cast<std::uint32_t>(b))) << b;
        const auto block0 = ChipBlock(s, 0);
        // Page 0 holds the first half, page 7 the second.
        std::vector<std::uint8_t> map(512);
        for (std::size_t i = 0; i < 256; ++i) {
            map[i] = block0[i];
            map[256 + i] = block0[0xE00 + 256 + i];
        }
        EXPECT_TRUE(Block0MapHasSignature(map));
        EXPECT_EQ(Block0MapImageBlocks(map), 3);
        EXPECT_EQ(Block0MapPlacement(map, 2), 2046);
        EXPECT_THAT(Block0MapBadBlocks(map), ::testing::ElementsAre(0, 1, 2, 1024, 2047));
    }
    // Data after the first blank block is not part of the image: refused.
    Range(6, 2);
    for (std::uint32_t a = 4 * kBlock; a < 5 * kBlock; ++a) SetBufByte(a, 0x00);
    SetBufPage(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
}

// An image that reaches past the first 64 KB window of the buffer: finding
// its end must not move the window the program then writes from, so each
// block goes to the chip as the file has it (the 16 MB part's map places
// the ten blocks before its bad last block).
TEST_P(NandBlock0, AMapImagePastTheFirstWindowGoesToTheChipAsItIs) {
    UseGang("K9F2808U0C-B0MAP", 86);
    const auto image = Range(16, 10);
    RoundTrip(image, 10 * kBlock);
    for (int s = 0; s <= GangIdx; ++s)
        for (int b = 0; b < 10; ++b)
            EXPECT_EQ(ChipBlock(s, 1013 + b), Slice(image, static_cast<std::uint32_t>(b))) << "socket " << s << " block " << b;
}

// The largest parts: their bad block 2048 lies in the list's last pages,
// which the set-up reads back, so the erase steps over it.
TEST_P(NandBlock0, ListOfTheLargestPartsIsReadWhole) {
    if (GetParam() != 0) GTEST_SKIP() << "the chip is the same on every model";
    UseGang("K9F1208U0C-B0LIST", 83);
    Range(1, 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Block0ListEntry(ChipBlock(0, 0), 2048), kBadEntry);
}

// Rows the family does not know are refused before any supply.
TEST_P(NandBlock0, UnknownRowsAreRefusedUnpowered) {
    UseGang("K9F5608U0D-B0MAP", 86);
    SubAlgo = 7;  // no fourth address cycle on this record
    for (auto entry : {CurAlgoOps.Program, CurAlgoOps.Erase}) {
        EXPECT_EQ(Traced(entry), -1);
        EXPECT_EQ(Count("vcc+"), 0);
    }
}

// The register steps on model 0: 83 reads its list in one sequential read
// (spare dropped), formats a fresh chip's block 0 (erase, then the mode text
// in the first page) and erases from the first good block; 86 reads its map
// from pages 0 and 7.
TEST_P(NandBlock0, RegisterSteps) {
    if (GetParam() != 0) GTEST_SKIP() << "the steps of one socket";
    view.writes = {2, 3, 4, 5, 6};
    view.reads = {2, 6};
    UseGang("K9F5608U0D-B0LIST", 83);
    Range(1, 0);
    ASSERT_EQ(Traced(EraNand83), 1);
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"gnd+", "r2=8", "r3=255", "r4=19", "r5=0", "vcc+", "r5=1", "r4=17", "r3=254", "r2=1", "r6=0", "r2=0",
                 "r2=2", "r6=0", "r6=0", "r6=0", "r2=0", "r4=19", "r2?"},
                {"r2?", "r6?"},
                {"r4=17", "r3=255", "r5=0", "r3=254", "r2=1", "r6=80"},
                {"r5=2", "r4=17", "r3=254", "r2=1", "r6=96", "r2=0", "r2=2", "r6=0", "r6=0", "r2=0", "r2=1", "r6=208",
                 "r2=0"},
                {"r2=1", "r6=128", "r2=0", "r2=2", "r6=0", "r6=0", "r6=0", "r2=0", "r2?", "r6=78", "r6=65", "r6=78"},
                {"r5=6", "r3=254", "r2=1", "r6=96", "r2=0", "r2=2", "r6=96", "r6=0", "r2=0", "r2=1", "r6=208"}}))
        << "steps differ";
    EXPECT_EQ(Count("r6?") >= 17 * 528, true);

    UseGang("K9F5608U0D-B0MAP", 86);
    ASSERT_EQ(Traced([] { return ReadNand86(kCmdRead); }), 1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"gnd+", "r2=8", "r3=255", "r4=19", "r5=4", "vcc+", "r5=5", "r3=254", "r4=17",
                                        "r2=1", "r6=0", "r2=0", "r2=2", "r6=0", "r6=0", "r6=0", "r2=0", "r2?"},
                                       {"r2?", "r4=19", "r6?"},
                                       {"r4=17", "r2=1", "r6=0", "r2=0", "r2=2", "r6=0", "r6=7", "r6=0", "r2=0"}}))
        << "steps differ";
}

INSTANTIATE_TEST_SUITE_P(Models, NandBlock0, ::testing::Values(0, 3));

}  // namespace
}  // namespace fennick::test
