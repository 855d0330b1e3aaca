// Factory-programmed Intel-command flash on the bus-engine programmers,
// against the simulated parts: both factory modes round the block layout,
// the refusals before any supply, the failures the parts report, and the
// register steps of one block in each mode.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "algo/parallel/intel_block_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class IntelEfp : public FamilyBench {
protected:
    void Select(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        svIdCheck.Set(0);
        svEraseBeforePgm.Set(1);
        AutoMask.Set(kAutoWordSet | kAutoErase | kAutoBlank | kAutoProgram | kAutoVerify);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = 2 * (ChipEnd - ChipStart) + 1;
        for (std::uint32_t w = first; w <= last; ++w) Buffer16[w - first] = Pattern(w);
    }
    static std::uint16_t Pattern(std::uint32_t w) { return static_cast<std::uint16_t>(w * 0x9E37u + 0x0101u); }
    std::uint16_t ChipWord(std::uint32_t w) {
        return static_cast<std::uint16_t>(Chip()[2 * w] | Chip()[2 * w + 1] << 8);
    }
    bool AnySupplySwitchedOn() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    // The register steps of one operation, with the socket checked unpowered.
    Steps Traced(int (*op)(int&)) {
        StepView view;
        view.writes = {1, 2, 120, 122};
        view.switches = false;
        ClearLinkFailure();
        Steps steps;
        {
            StepRecorder rec(*trace);
            int mark = LogLineCount();
            EXPECT_EQ(op(mark), 1) << ui.LogText();
            HwFunc.Reset();
            steps = StepsOf(*trace, view);
        }
        EXPECT_FALSE(board->AnySupplyOn());
        return steps;
    }
};

TEST(EfpBlockTbl, CountsAndSizesFollowTheSubAlgorithm) {
    struct Case {
        int subAlgo;
        std::uint32_t flags;
        int blocks;
        std::uint32_t first, last;  // sizes of the first and last block
        std::uint32_t total;
    };
    const Case cases[] = {
        {0, 0, 135, 0x1000, 0x8000, 0x400000},       {1, 0, 135, 0x8000, 0x1000, 0x400000},
        {2, 0, 71, 0x1000, 0x8000, 0x200000},        {13, 0, 131, 0x10000, 0x4000, 0x800000},
        {14, 0, 259, 0x4000, 0x10000, 0x1000000},    {100, 0, 128, 0x10000, 0x10000, 0x800000},
        {101, 0, 259, 0x4000, 0x10000, 0x1000000},   {103, 0, 1027, 0x10000, 0x4000, 0x4000000},
        {105, 0, 1024, 0x10000, 0x10000, 0x4000000}, {12, 0x100, 131, 0x10000, 0x4000, 0x800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subAlgo);
        const auto l = EfpBlockTbl(c.subAlgo, c.flags);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->BlockSize(), c.blocks);
        EXPECT_EQ(l->Size(0), c.first);
        EXPECT_EQ(l->Size(c.blocks - 1), c.last);
        EXPECT_EQ(l->Start(c.blocks), c.total);
        EXPECT_EQ(l->BlockAt(l->Start(c.blocks - 1) + 1), c.blocks - 1);
    }
    EXPECT_FALSE(EfpBlockTbl(6, 0));
    EXPECT_FALSE(EfpBlockTbl(106, 0));
}

TEST_F(IntelEfp, BothFactoryModesProgramAcrossBlocksFromChipStart) {
    struct Case {
        const char* device;
        std::uint32_t first, last;
    };
    const Case cases[] = {
        {"28F320W30B", 0x6FF0, 0x900F},      // parameter blocks into the first main block
        {"28F640P30B", 0xFFE0, 0x1001F},     // the last parameter block into a main block
        {"28F128P30T", 0x7EFFF0, 0x7F000F},  // the last main block into the parameter blocks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Select(c.device);
        std::fill(Chip().begin(), Chip().end(), 0x00);
        Range(c.first, c.last);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        for (std::uint32_t w = c.first; w <= c.last; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
        EXPECT_EQ(ChipWord(c.first - 1), 0xFFFF) << "its block was erased";
        EXPECT_FALSE(board->AnySupplyOn());
        // Read back from ChipStart into a cleared buffer.
        std::fill(Buffer16, Buffer16 + (c.last - c.first + 1), 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(Buffer16[0], Pattern(c.first));
        EXPECT_EQ(Buffer16[c.last - c.first], Pattern(c.last));
    }
}

TEST_F(IntelEfp, SingleWordModeSkipsBlankBlocksAndTheBufferedModeDoesNot) {
    for (const char* device : {"28F320W30B", "28F640P30B"}) {
        SCOPED_TRACE(device);
        Select(device);
        svEraseBeforePgm.Set(0);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        Range(0, 0x3FFF);
        std::fill(Buffer16, Buffer16 + 0x4000, 0xFFFF);
        const Steps steps = Traced(OpProgram);
        const bool buffered = std::string_view(device) == "28F640P30B";
        EXPECT_EQ(CountStep(steps, "r1=128"), buffered ? 1 : 0) << "80h setups";
        EXPECT_EQ(CountStep(steps, "r1=48"), 0) << "30h setups";
    }
}

TEST_F(IntelEfp, TraceOfOneBlockInEachMode) {
    // Single words: setup at the block, the two polls of entry, every word in
    // the program phase, FFFFh past the block and its poll, the same words
    // in the verify phase, FFFFh past the block, the ready poll.
    Select("28F320W30B");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    Range(0x1000, 0x1001);  // block 1 of the parameter blocks
    std::fill(Buffer16, Buffer16 + 0x1000, 0xFFFF);
    Buffer16[0] = 0x1234;
    Buffer16[1] = 0xABCD;
    Steps steps = Traced(OpProgram);
    EXPECT_TRUE(HasRun(steps, {"r1=48", "r1=208", "r120=5", "r122=0", "r120=6", "r122=0", "r2=18",
                               "r1=52", "r2=171", "r1=205", "r2=255", "r1=255", "r122=0", "r2=18",
                               "r1=52", "r2=171", "r1=205", "r2=255", "r1=255", "r120=2", "r122=0"}))
        << Join(steps);
    // Each block was unlocked first: 60h, D0h and a poll for all 71 blocks.
    EXPECT_EQ(CountRun(steps, {"r2=0", "r1=96", "r1=208", "r122=0"}), 71);

    // Buffered: setup, entry polls, 32 words at one address then the
    // ready-for-data poll, FFFFh past the 64 K-word block, the ready poll.
    Select("28F640P30B");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    Range(0x10000, 0x1001F);
    steps = Traced(OpProgram);
    Steps want = {"r1=128", "r1=208", "r120=5", "r122=0", "r120=6", "r122=0"};
    for (std::uint32_t w = 0x10000; w <= 0x1001F; ++w) {
        want.push_back("r2=" + std::to_string(Pattern(w) >> 8));
        want.push_back("r1=" + std::to_string(Pattern(w) & 0xFF));
    }
    want.insert(want.end(), {"r122=0", "r2=255", "r1=255", "r120=2", "r122=0"});
    EXPECT_TRUE(HasRun(steps, want)) << Join(steps);
    for (std::uint32_t w = 0x10000; w <= 0x1001F; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
}

TEST_F(IntelEfp, UnlistedVariantsAreRefusedBeforeAnySupply) {
    struct Case {
        const char* what;
        void (*change)();
    };
    const Case cases[] = {
        {"a sub-algorithm outside the block table", [] { SubAlgo = 7; }},
        {"a 48-pin package", [] { CurDev.PinStyle = 237; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select("28F640P30B");
        for (int cmd : {kCmdRead, kCmdProgram, kCmdErase}) {
            c.change();
            trace->Clear();
            EXPECT_EQ(Run(cmd), -1) << cmd;
            EXPECT_FALSE(AnySupplySwitchedOn()) << cmd;
        }
    }
    EXPECT_TRUE(ui.LogHas("Wrong Setting!!!")) << ui.LogText();
}

TEST_F(IntelEfp, TheFailuresThePartsReport) {
    // Without the factory supply the part refuses the mode: the engine's poll
    // latches the error and the program fails. A stuck bit fails the verify
    // at its address; a part that never finishes fails the erase.
    Select("28F640P30B");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(0, 0x3F);
    pg.Vpp = 330;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(ChipWord(0), 0xFFFF);
    EXPECT_FALSE(board->AnySupplyOn());
    // A block erase needs no more than that logic-level supply.
    Chip()[0] = 0x00;
    EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0), 0xFFFF);

    Select("28F320W30B");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(0, 0x3F);
    faults->stuckBitAddr = 0x21;
    faults->stuckBitMask = 0x04;
    Buffer16[0x21] = 0;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000021h")) << ui.LogText();
    faults->stuckBitMask = 0;

    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_F(IntelEfp, EraseTouchesOnlyTheBlocksOfTheRange) {
    Select("28F640W30T");
    std::fill(Chip().begin(), Chip().end(), 0x00);
    Range(0x3F7FF0, 0x3F800F);  // the last main block and the first parameter block
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x3F0000), 0xFFFF);
    EXPECT_EQ(ChipWord(0x3F8FFF), 0xFFFF);
    EXPECT_EQ(ChipWord(0x3EFFFF), 0x0000);
    EXPECT_EQ(ChipWord(0x3F9000), 0x0000);
    EXPECT_EQ(ChipWord(0), 0x0000) << "block 0 lies before the range";
}

TEST_F(IntelEfp, TheAdapterRunsEveryOperationAt3V) {
    // A programming VCC of 5 V in the row would harm the part's I/O supply
    // (3.6 V at most): on adapter 266 every operation runs at 3.0 V.
    Select("28F640P30B");
    pg.Vccp = 500;
    pg.VccN = 50;
    Range(0, 0x1F);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(board->Sock().damage.empty()) << board->Sock().damage.front();
}

}  // namespace
}  // namespace fennick::test
