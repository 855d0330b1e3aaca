// Small-page NAND in the gang sockets of the parallel-port models: the
// K9F5608 model carries factory-bad blocks 1, 2, 1024 and 2047; a socket may
// be given a further bad block of its own (a factory mark in its image).
#include "algo/nand/nand_gang.h"

#include <gmock/gmock.h>

#include <cstring>
#include <vector>

#include "algo/nand/nand_latch_bench.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

constexpr int kLastBlock = 2047;

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 29 + (a >> 9)) ^ 0x5A); }

class NandGang : public NandLatchBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        NandLatchBench::SetUp();
        view.writes = {2, 3, 4, 5, 6, 7, 14};
        view.reads = {2, 6};
    }
    // The range over blocks [first, last]; the buffer holds `blocks` blocks
    // of the pattern and then blanks.
    std::vector<std::uint8_t> Range(int first, int last, int blocks) {
        ChipStart = static_cast<std::uint32_t>(first) * kBlock;
        ChipEnd = static_cast<std::uint32_t>(last + 1) * kBlock - 1;
        BufStart = 0;
        BufEnd = ChipEnd - ChipStart;
        std::vector<std::uint8_t> image(BufEnd + 1, 0xFF);
        for (std::uint32_t a = 0; a < static_cast<std::uint32_t>(blocks) * kBlock; ++a) image[a] = Pattern(a);
        Put(image);
        return image;
    }
    // A factory mark (the sixth spare byte of the first page) on a block of one socket's chip.
    void MarkBad(int socket, int block) {
        auto image = board->Sock(socket).chip->SaveImage();
        const std::uint32_t row = static_cast<std::uint32_t>(block) * kPages;
        for (int i = 0; i < 4; ++i) image.push_back(static_cast<std::uint8_t>(row >> (8 * i)));
        std::vector<std::uint8_t> page(kPage + kSpare, 0xFF);
        page[kPage + 5] = 0x00;
        image.insert(image.end(), page.begin(), page.end());
        board->Sock(socket).chip->LoadImage(image);
    }
    void UseGang(const char* name, int sockets) {
        Use(name, 77, GetParam());
        GangIdx = GetParam() == 3 ? sockets - 1 : 0;
        svBlankBeforePgm.Set(0);
    }
};

// Erase, blank check, program, verify and read back over the start of the
// chip (bad blocks 1 and 2, a run) and its end (bad block 2047): the image
// lies in the good blocks, packed in the buffer, and the chip holds it there.
TEST_P(NandGang, RoundTripSkipsTheBadBlocks) {
    UseGang("K9F5608U0D", 2);
    struct Case {
        int first, last, bad;
    };
    for (const Case c : {Case{0, 6, 2}, Case{2042, kLastBlock, 1}}) {
        SCOPED_TRACE(c.first);
        const int used = c.last - c.first + 1 - c.bad;
        const auto image = Range(c.first, c.last, used);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        Put(std::vector<std::uint8_t>(image.size(), 0));
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const std::size_t bytes = static_cast<std::size_t>(used) * kBlock;
        EXPECT_EQ(Buffer(bytes), std::vector<std::uint8_t>(image.begin(), image.begin() + bytes));
        for (int s = 0; s <= GangIdx; ++s) {
            int b = 0;
            for (int block = c.first; block <= c.last; ++block) {
                if (block == 1 || block == 2 || block == kLastBlock) continue;
                EXPECT_EQ(ChipBlock(s, block), Slice(image, static_cast<std::uint32_t>(b++))) << block;
            }
        }
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty()) << (trace->Errors().empty() ? "" : trace->Errors().front());
    }
}

// Sockets with bad blocks in different places: each gets the same data
// shifted past its own bad blocks, and the one that skips more stops
// earlier; the data it drops must be blank, or the program fails.
TEST_P(NandGang, EachSocketShiftsPastItsOwnBadBlocks) {
    if (GetParam() != 3) GTEST_SKIP() << "eight sockets on model 3 only";
    UseGang("K9F5608U0D", 2);
    MarkBad(1, 4);
    MarkBad(1, 5);
    auto image = Range(0, 7, 3);  // blocks 0, 3, 4 in socket 0; 0, 3, 6 in socket 1
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipBlock(0, 4), Slice(image, 2));
    EXPECT_EQ(ChipBlock(1, 4), std::vector<std::uint8_t>(kBlock, 0xFF));
    EXPECT_EQ(ChipBlock(1, 6), Slice(image, 2));
    OpState.SocketNo = 1;

    // Five blocks of data: socket 1 has room for three only.
    image = Range(0, 7, 5);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Socket#2: 4 bad block(s) skipped"));
    EXPECT_EQ(ChipBlock(0, 6), Slice(image, 4));
}

// A stuck bit fails the verify at its address; a worn block fails program
// and erase in the status.
TEST_P(NandGang, StuckBitAndStatusFailures) {
    UseGang("K9F5608U0D", 1);
    Range(0, 3, 2);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // Buffer byte 0x123 lies in block 0; block 3 holds the second image block.
    faults->stuckBitAddr = 0x123 / kPage * (kPage + kSpare) + 0x123 % kPage;
    faults->stuckBitMask = static_cast<std::uint8_t>(~Pattern(0x123));
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(OpState.MismatchAt, 0x123);
    faults->stuckBitMask = 0;

    faults->failStatusBlock = 3;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("erase error at block 3"));
}

// The early parts have no marks and no scan: nothing is skipped.
TEST_P(NandGang, SmallPagePartsRoundTrip) {
    for (const char* name : {"KM29N040", "KM29N16000", "K9F1608U0A"}) {
        SCOPED_TRACE(name);
        UseGang(name, 1);
        const std::uint32_t block = CurDev.Size == 0x80000 ? 32 * 128 : 256 * 16;
        ChipStart = 0;
        ChipEnd = 3 * block - 1;
        BufStart = 0;
        BufEnd = ChipEnd;
        std::vector<std::uint8_t> image(ChipEnd + 1);
        for (std::uint32_t a = 0; a < image.size(); ++a) image[a] = Pattern(a);
        Put(image);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_THAT(board->Sock().damage, ::testing::IsEmpty());
        EXPECT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
        EXPECT_EQ(IdRd, 0xEC);
        EXPECT_EQ(IdRd2, pg.DevId);
    }
}

// The bad-block list: a line a bad block, the count, and a socket heading
// only where several sockets are in use. It never writes the chip.
TEST_P(NandGang, BadBlockList) {
    UseGang("K9F5608U0D", 2);
    ui.log.clear();
    const auto before = board->Sock(0).chip->SaveImage();
    EXPECT_EQ(Traced(ShowBadBlocksNand77), 1);
    EXPECT_EQ(board->Sock(0).chip->SaveImage(), before);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Address:00004000h, Block No:1"));
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Address:01FFC000h, Block No:2047"));
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Bad Block Count: 4"));
    EXPECT_EQ(ui.LogText().find("Socket#") != std::string::npos, GetParam() == 3) << ui.LogText();
}

// Rows the family does not know are refused before any supply.
TEST_P(NandGang, UnknownRowsAreRefusedUnpowered) {
    UseGang("K9F5608U0D", 1);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        if (c == 0) SubAlgo = 6;
        if (c == 1) {
            SubAlgo = 5;
            CurDev.PinStyle = 228;
        }
        for (auto entry : {CurAlgoOps.Program, CurAlgoOps.Erase, CurAlgoOps.ReadId}) {
            EXPECT_EQ(Traced(entry), -1);
            EXPECT_EQ(Count("vcc+"), 0);
        }
    }
}

// The register steps: power-up, the scan of one block's spare area, and one
// gang page (each socket addressed alone, the data to both, the confirm and
// the status).
TEST_P(NandGang, RegisterSteps) {
    if (GetParam() != 3) GTEST_SKIP() << "the gang steps";
    UseGang("K9F5608U0D", 2);
    ChipStart = 0;
    ChipEnd = kPage - 1;
    BufStart = 0;
    BufEnd = kPage - 1;
    Put(std::vector<std::uint8_t>(kPage, 0x11));
    ASSERT_EQ(Traced(PgmNand77), 1);
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"r2=8", "r14=255", "r4=19", "r5=4", "r4=17"},
                {"r5=0", "r14=254", "r2=1", "r6=80", "r2=0", "r2=2", "r6=0", "r6=0", "r6=0", "r2=0", "r2?"},
                {"r2?", "r4=3", "r6?", "r4=17"},
                {"r2=1", "r6=255", "r2=0", "r14=255", "r5=4"},
                {"r5=6", "r14=254", "r2=1", "r6=128", "r2=0", "r2=2", "r6=0", "r6=0", "r6=0", "r2=0", "r2?", "r14=253",
                 "r2=1", "r6=128", "r2=0", "r2=2", "r6=0", "r6=0", "r6=0", "r2=0", "r2?", "r14=252", "r6=17"},
                {"r2=1", "r6=16", "r2=0", "r2?"},
                {"r2=1", "r6=112", "r2=0", "r4=3", "r6?", "r4=17"},
                {"r5=4", "r14=255"}}))
        << "steps differ";
}

INSTANTIATE_TEST_SUITE_P(Models, NandGang, ::testing::Values(0, 3));

}  // namespace
}  // namespace fennick::test
