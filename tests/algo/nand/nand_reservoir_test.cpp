// 16-bit NAND with a reservoir table: a new device scanned and its table
// written by the program, the round trip with bad blocks at the start, at
// the end, in runs and in the reservoir, the operations that must not
// write, physical reads, the failure paths and the register steps.
#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "algo/nand/nand_block_tables.h"
#include "algo/nand/nand_reservoir.h"
#include "algo/parallel/bus_steps.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kPageWords = 264, kBlockCells = 32 * kPageWords, kRawPage = 2 * kPageWords;

std::uint16_t Pattern(std::uint32_t i) { return static_cast<std::uint16_t>(i * 0x9E37 ^ (i >> 7)); }

class NandReservoirTest : public FamilyBench {
protected:
    void Attach(const char* name, int blocks, int badBlock = -1) {
        const DeviceEntry* dev = FindDeviceOn(name, 0);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
        faults->badBlock = badBlock;
        svNandReadMode366.Set(0);
        SetDevRange();
        ChipEnd = static_cast<std::uint32_t>(blocks) * kBlockCells - 1;
        BufEnd = 2 * (ChipEnd + 1) - 1;
    }
    static void SetWord(std::uint32_t i, std::uint16_t v) {
        SetBufByte(2 * i, static_cast<std::uint8_t>(v));
        SetBufByte(2 * i + 1, static_cast<std::uint8_t>(v >> 8));
    }
    static std::uint16_t Word(std::uint32_t i) {
        return static_cast<std::uint16_t>(GetBufByte(2 * i) | GetBufByte(2 * i + 1) << 8);
    }
    std::map<std::uint32_t, std::vector<std::uint16_t>> Pages() const {
        const auto image = board->Sock().chip->SaveImage();
        std::map<std::uint32_t, std::vector<std::uint16_t>> pages;
        for (std::size_t at = 8; at + 4 + kRawPage <= image.size(); at += 4 + kRawPage) {
            const std::uint32_t r = image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                                    static_cast<std::uint32_t>(image[at + 3]) << 24;
            auto& w = pages[r];
            for (std::size_t i = 0; i < kPageWords; ++i)
                w.push_back(static_cast<std::uint16_t>(image[at + 4 + 2 * i] | image[at + 5 + 2 * i] << 8));
        }
        return pages;
    }
    std::optional<ReservoirSlots> TableAt(int block) const {
        const auto pages = Pages();
        const auto it = pages.find(static_cast<std::uint32_t>(block) * 32);
        if (it == pages.end()) return std::nullopt;
        std::array<std::uint16_t, kReservoirWords> page;
        std::copy_n(it->second.begin(), page.size(), page.begin());
        return DecodeReservoirTable(page);
    }
};

struct Case {
    int blocks, badBlock;
    std::vector<std::pair<int, int>> moved;  // bad user block, its replacement
};
// Factory-bad blocks of the 2048-block part: 1, 2, 1024 and 2047 (the table
// then sits at 2045 and 2046).
const Case kCases[] = {
    {3, -1, {{1, 2044}, {2, 2043}}},                // a run at the range's end
    {3, 0, {{0, 2044}, {1, 2043}, {2, 2042}}},      // the first block too
    {3, 2044, {{1, 2043}, {2, 2042}}},              // a bad reservoir block skipped
    {12, 11, {{1, 2044}, {2, 2043}, {11, 2042}}},   // the range's last block
};

TEST_F(NandReservoirTest, RoundTripOnANewDevice) {
    for (const Case& c : kCases) {
        SCOPED_TRACE("blocks " + std::to_string(c.blocks) + ", extra bad block " + std::to_string(c.badBlock));
        Attach("K9F5616U0C", c.blocks, c.badBlock);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        EXPECT_TRUE(Pages().empty());  // the blank check wrote no table
        for (std::uint32_t i = 0; i <= ChipEnd; ++i) SetWord(i, Pattern(i));
        ui.log.clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("-New device found!"));
        EXPECT_TRUE(ui.LogHas("LastValidBlock:2045"));
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();

        std::map<int, int> target;
        for (int b = 0; b < c.blocks; ++b) target[b] = b;
        for (const auto& [bad, to] : c.moved) target[bad] = to;
        const auto pages = Pages();
        for (const auto& [b, t] : target)
            for (std::uint32_t p = 0; p < 32; ++p) {
                const auto it = pages.find(static_cast<std::uint32_t>(t) * 32 + p);
                ASSERT_NE(it, pages.end()) << "block " << b << " page " << p;
                for (std::uint32_t i = 0; i < kPageWords; ++i)
                    ASSERT_EQ(it->second[i], Pattern(static_cast<std::uint32_t>(b) * kBlockCells + p * kPageWords + i));
            }
        // Both copies, word 7 telling them apart; the slots name the moves.
        const auto lower = TableAt(2045), upper = TableAt(2046);
        ASSERT_TRUE(lower && upper);
        EXPECT_EQ(*lower, *upper);
        EXPECT_EQ(pages.at(2045 * 32)[7], 0x0000);
        EXPECT_EQ(pages.at(2046 * 32)[7], 0xFFFF);
        EXPECT_EQ((*lower)[0], kSlotBad);
        EXPECT_EQ((*lower)[1], kSlotTable);
        for (const auto& [bad, to] : c.moved)
            EXPECT_THAT(*lower, ::testing::Contains(kSlotReplaces + static_cast<std::uint32_t>(bad)));

        // Read, verify, blank check and the list leave the chip as it is;
        // the table is found again, not rescanned.
        const auto before = board->Sock().chip->SaveImage();
        for (std::uint32_t i = 0; i <= ChipEnd; ++i) SetWord(i, 0);
        ui.log.clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_FALSE(ui.LogHas("-New device found!"));
        for (std::uint32_t i = 0; i <= ChipEnd; ++i) ASSERT_EQ(Word(i), Pattern(i)) << i;
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
        InitOpState();
        EXPECT_EQ(ShowBadBlocksNand366(), 1);
        EXPECT_TRUE(ui.LogHas("Address:00002000 Block No:1"));
        EXPECT_EQ(board->Sock().chip->SaveImage(), before);

        // Erase keeps the two table blocks.
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_TRUE(TableAt(2045) && TableAt(2046));
        EXPECT_EQ(Pages().size(), 2u);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A physical read returns the blocks in order, the bad ones as they are.
TEST_F(NandReservoirTest, PhysicalRead) {
    Attach("K9F5616U0C", 3);
    for (std::uint32_t i = 0; i <= ChipEnd; ++i) SetWord(i, Pattern(i));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svNandReadMode366.Set(1);
    for (std::uint32_t i = 0; i <= ChipEnd; ++i) SetWord(i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Word(5), Pattern(5));
    EXPECT_EQ(Word(kBlockCells + 5), 0xFFFF);    // bad block 1, not its replacement
    EXPECT_EQ(Word(kBlockCells + 256), 0x0000);  // its factory mark
}

// Another SubAlgo is refused before any supply; a stuck bit fails the
// verify at its word.
TEST_F(NandReservoirTest, Failures) {
    Attach("K9F5616U0C", 1);
    SubAlgo = 2;
    trace->Clear();
    ui.log.clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Wrong type!"));
    for (const auto& e : trace->Events()) EXPECT_NE(e.kind, sim::TraceKind::Switch);

    Attach("K9F5616U0C", 1);
    for (std::uint32_t i = 0; i <= ChipEnd; ++i) SetWord(i, 0);
    faults->stuckBitAddr = 2 * 20;  // byte 40 of row 0: word 20
    faults->stuckBitMask = 0x01;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000014h")) << ui.LogText();
}

// The table written in its order (erase L, page 0 with word 7 = 0, erase
// L + 1, page 0 with word 7 = FFFFh), read addresses framed by 221 / 223
// and words read under 199 / 215; the 4096-block part sends a fourth cycle.
TEST_F(NandReservoirTest, RegisterSteps) {
    for (const char* name : {"K9F5616U0C", "K9F1216U0A"}) {
        SCOPED_TRACE(name);
        const bool big = std::string(name) == "K9F1216U0A";
        Attach(name, 1);
        for (std::uint32_t i = 0; i <= ChipEnd; ++i) SetWord(i, 0x1234);
        StepView view;
        view.writes = {3, 4, 6, 7, 9};
        view.reads = {6, 7};
        InitOpState();
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        Steps steps;
        {
            StepRecorder rec(*trace);
            ASSERT_EQ(PgmNand366(), 1) << ui.LogText();
            steps = StepsOf(*trace, view);
        }
        const int lTop = big ? 4093 : 2045;  // L: the top block is bad
        const auto row = [](int block) { return static_cast<std::uint32_t>(block) * 8192; };
        auto erase = [&](int block) {
            Steps s{"r4=213", "r9=1", "r6=96", "r9=0", "r9=2", "r6=" + std::to_string((row(block) >> 8) & 0xFF),
                    "r6=" + std::to_string((row(block) >> 16) & 0xFF)};
            if (big) s.push_back("r6=" + std::to_string((row(block) >> 24) & 0xFF));
            s.push_back("r9=0");
            return s;
        };
        EXPECT_TRUE(HasRunsInOrder(steps, {erase(lTop), {"r4=213", "r9=1", "r6=128", "r9=0", "r7=0", "r9=2"},
                                           {"r9=0", "r7=192", "r6=219"}, {"r7=64", "r6=0", "r7=0", "r6=0"},
                                           erase(lTop + 1), {"r7=192", "r6=219"}, {"r7=64", "r6=0", "r7=255", "r6=255"}}))
            << Join(steps).substr(0, 3000);
        // The spare scan of a new device: 50h, a read address framed, the words.
        Steps scan{"r4=213", "r9=1", "r6=80", "r9=0", "r4=221", "r9=2", "r6=0", "r6=0", "r6=0"};
        if (big) scan.push_back("r6=0");
        scan.insert(scan.end(), {"r9=0", "r4=223", "r4=199", "r6?", "r7?", "r4=215"});
        EXPECT_TRUE(HasRun(steps, scan)) << Join(steps).substr(0, 3000);
    }
}

}  // namespace
}  // namespace fennick::test
