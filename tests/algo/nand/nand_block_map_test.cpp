// NAND with a block map page group: the round trip with bad blocks at the
// start, at the end and in runs (in the range and in the reservoir), the
// map the program leaves, the operations that must not write, the failure
// paths, and the record's own register steps.
#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "algo/nand/nand_block_map.h"
#include "algo/nand/nand_block_tables.h"
#include "algo/parallel/bus_steps.h"
#include "core/result.h"
#include "engine/op_state.h"
#include "engine/presets.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kPageBytes = 512, kRawPage = 528, kBlockBytes = 32 * kPageBytes;

std::uint8_t Pattern(std::uint32_t i) { return static_cast<std::uint8_t>((i * 29 + (i >> 9)) ^ 0x5A); }

class NandBlockMapTest : public FamilyBench {
protected:
    void Attach(int blocks, int reservoir, int badBlock = -1) {
        const DeviceEntry* dev = FindDeviceOn("K9K1G08U0M", 0);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
        faults->badBlock = badBlock;
        NandValues.PgmBlockSize = blocks;
        NandValues.ReservoirStart = reservoir;
        SetDevRange();
        ChipEnd = static_cast<std::uint32_t>(blocks) * kBlockBytes - 1;
        BufEnd = ChipEnd;
    }
    // The chip's stored pages (page row, 528 bytes).
    std::map<std::uint32_t, std::vector<std::uint8_t>> Pages() const {
        const auto image = board->Sock().chip->SaveImage();
        std::map<std::uint32_t, std::vector<std::uint8_t>> pages;
        for (std::size_t at = 8; at + 4 + kRawPage <= image.size(); at += 4 + kRawPage) {
            const std::uint32_t r = image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                                    static_cast<std::uint32_t>(image[at + 3]) << 24;
            pages[r].assign(image.begin() + static_cast<std::ptrdiff_t>(at + 4),
                            image.begin() + static_cast<std::ptrdiff_t>(at + 4 + kRawPage));
        }
        return pages;
    }
};

struct Case {
    int blocks, badBlock;
    BlockMapPairs pairs;  // with the reservoir from 4093 (4096 is factory-bad)
};
// Factory-bad blocks of the part: 1, 2, 4096 and 8191.
const Case kCases[] = {
    {3, -1, {{1, 4095}, {2, 4097}}},              // a run at the range's end
    {12, 0, {{0, 4095}, {1, 4097}, {2, 4098}}},   // at the start, then a run
    {12, 11, {{1, 4095}, {2, 4097}, {11, 4098}}}, // a run, and the range's last block
};

TEST_F(NandBlockMapTest, RoundTripReplacesBadBlocks) {
    for (const Case& c : kCases) {
        SCOPED_TRACE("blocks " + std::to_string(c.blocks) + ", extra bad block " + std::to_string(c.badBlock));
        Attach(c.blocks, 4093, c.badBlock);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_TRUE(Pages().empty());
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, Pattern(i));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();

        // Each block of the range in its own block or its replacement.
        std::map<int, int> target;
        for (int b = 0; b < c.blocks; ++b) target[b] = b;
        for (const auto& [bad, to] : c.pairs) target[bad] = to;
        const auto pages = Pages();
        for (const auto& [b, t] : target)
            for (std::uint32_t p = 0; p < 32; ++p) {
                const auto it = pages.find(static_cast<std::uint32_t>(t) * 32 + p);
                ASSERT_NE(it, pages.end()) << "block " << b << " page " << p;
                for (std::uint32_t i = 0; i < kPageBytes; ++i)
                    ASSERT_EQ(it->second[i], Pattern(static_cast<std::uint32_t>(b) * kBlockBytes + p * kPageBytes + i));
            }
        // The map in page 0 of block 4093; block 4094 erased.
        const auto map = pages.find(4093 * 32);
        ASSERT_NE(map, pages.end());
        std::array<std::uint8_t, kBlockMapPageBytes> head;
        std::copy_n(map->second.begin(), head.size(), head.begin());
        EXPECT_EQ(DecodeBlockMapPage(head), c.pairs);
        EXPECT_EQ(pages.lower_bound(4094 * 32), pages.lower_bound(4095 * 32));

        // Read, verify, blank check and the list leave the chip as it is.
        const auto before = board->Sock().chip->SaveImage();
        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t i = 0; i <= BufEnd; ++i) ASSERT_EQ(GetBufByte(i), Pattern(i)) << i;
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
        ui.log.clear();
        InitOpState();
        EXPECT_EQ(ShowBadBlocksNand360(), 1);
        EXPECT_THAT(ui.log, ::testing::Contains("Address:00004000 Block No:1"));
        EXPECT_THAT(ui.log, ::testing::Contains("Bad Block count : " + std::to_string(c.badBlock >= 0 ? 5 : 4)));
        EXPECT_EQ(board->Sock().chip->SaveImage(), before);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A stuck bit fails the verify at its address; a device without the map
// fails read and verify; an erase takes the map away; a reservoir that runs
// out fails the program; a range that reaches the reservoir is refused
// before any supply.
TEST_F(NandBlockMapTest, Failures) {
    Attach(2, 8000);
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0);
    faults->stuckBitAddr = 0x10;
    faults->stuckBitMask = 0x01;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000010h")) << ui.LogText();
    faults->stuckBitMask = 0;

    Attach(2, 8000);
    ASSERT_EQ(Run(kCmdErase), 1);
    ui.log.clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas(" Can't find BMPG(Block Map Page Group).")) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdRead), 1);
    ASSERT_EQ(Run(kCmdErase), 1);
    EXPECT_EQ(Run(kCmdVerify), -1);

    Attach(3, 8188);  // group 8188, 8189, 8190; 8191 is bad
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("-No reservoir block left for block 2.")) << ui.LogText();

    Attach(12, 12);
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    for (const auto& e : trace->Events()) EXPECT_NE(e.kind, sim::TraceKind::Switch);

    // The identifier does not depend on the range or the reservoir.
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    IdRd = IdRd2 = 0;
    EXPECT_EQ(RdIdNand360(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0xEC);
    EXPECT_FALSE(board->AnySupplyOn());
}

// The power-up, the spare scan of each block (50h, four cycles, the mark
// bytes framed by 199 / 215), the page program (80h, four cycles, 512 data
// writes, 10h, the completion with 70h) and the map written last: both map
// blocks erased (60h, three row cycles, D0h), the map page programmed.
TEST_F(NandBlockMapTest, RegisterSteps) {
    Attach(1, 8000);
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0x00);
    StepView view;
    view.writes = {0, 1, 2, 3, 4, 5, 8, 9};
    view.reads = {2, 6};
    InitOpState();
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    Steps steps;
    {
        StepRecorder rec(*trace);
        ASSERT_EQ(PgmNand360(), 1) << ui.LogText();
        steps = StepsOf(*trace, view);
    }
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r0=0", "r1=0", "r2=0", "r3=255", "r4=147", "r5=0", "r8=4", "r9=0", "vcc+", "r4=211"},
                                       {"r3=0", "r4=213", "r4=213", "r9=1", "r9=0", "r9=2", "r9=0", "r2?"},
                                       {"r4=199", "r6?", "r4=215"},
                                       {"r4=213", "r9=1", "r9=0", "r3=255"},
                                       {"r4=213", "r3=0", "r4=213", "r9=1", "r9=0", "r9=2", "r9=0", "r2?"}}))
        << Join(steps);
    EXPECT_EQ(CountRun(steps, {"r4=199", "r6?", "r4=215"}), 8192 * 6 + 32 + 3);
    EXPECT_FALSE(board->AnySupplyOn());
    // The data of the page program and the commands around it (register 6).
    view.writes = {6};
    view.reads = {};
    steps = {};
    {
        StepRecorder rec(*trace);
        InitOpState();
        ASSERT_EQ(PgmNand360(), 1);
        steps = StepsOf(*trace, view);
    }
    const Steps page = Between(steps, {"r6=128", "r6=0", "r6=0", "r6=0", "r6=0"}, {"r6=16", "r6=112"});
    EXPECT_EQ(page.size(), 5u + 512u + 2u) << Join(page);
    // Blocks 8000 and 8001: rows 3E800h and 3E820h.
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=96", "r6=0", "r6=232", "r6=3", "r6=208", "r6=112"},
                                       {"r6=96", "r6=32", "r6=232", "r6=3", "r6=208", "r6=112"},
                                       {"r6=128", "r6=0", "r6=0", "r6=232", "r6=3", "r6=254", "r6=253", "r6=1", "r6=0",
                                        "r6=255"}}))
        << Join(Steps(steps.end() - 60, steps.end()));
}

}  // namespace
}  // namespace fennick::test
