#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "algo/parallel/jedec_ppb_engine.h"
#include "algo/parallel/jedec_ppb_protect.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"
#include "jedec_engine_bench.h"

namespace fennick::test {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

// The word-wide part with persistent and dynamic protection bits
// (S29GL064N kind) on the simulated Yorvane-III's parallel-bus engine.
class JedecPpbRun : public JedecWordEngineBench {
protected:
    JedecPpbRun() : JedecWordEngineBench(JedecPpbOptionRoutines, "S29GL064N", 0xFFF0, 0x1000F) {}
};

TEST_F(JedecPpbRun, AutoThenReadGiveBackTheInputByBufferAndWordProgramAndWithTheDpbsCleared) {
    for (std::uint32_t flags : {0x0400u, 0x2400u, 0x1400u}) {
        SCOPED_TRACE(flags);
        CurDev.DevFlags = flags;
        auto& m = prog->board().Sock().chip->Array();
        std::fill(m.begin(), m.end(), 0x00);
        Range(0xFFF0, 0x1000F);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        EXPECT_FALSE(prog->board().AnySupplyOn());
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(Buffer16[w - ChipStart], Pattern(w));
    }
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_F(JedecPpbRun, TheWriteBufferAndTheOtherPageModesSendTheirOwnCycles) {
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    Range(0x20, 0x2F);  // one page of 16 words
    struct Case {
        int subAlgo1;
        std::vector<std::pair<std::uint32_t, int>> head;
    };
    const Case cases[] = {
        {0, {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0xE6}}},
        {1, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x20, 0x25}, {0x20, 15}}},
        {2, {{0x20, 0xA5}}},
        {3, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subAlgo1);
        SubAlgo1 = c.subAlgo1;
        prog->trace().Clear();
        Run(kCmdProgram);
        // The identifier check comes first; the page follows its own head.
        const auto all = BusWrites();
        const auto at = std::search(all.begin(), all.end(), c.head.begin(), c.head.end());
        ASSERT_NE(at, all.end());
        const std::vector w(at + static_cast<long>(c.head.size()), all.end());
        ASSERT_GE(w.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(w[static_cast<std::size_t>(i)], (std::pair<std::uint32_t, int>(0x20u + i, Pattern(0x20u + i) & 0xFF)));
        }
        if (c.subAlgo1 == 1) {
            EXPECT_EQ(w[16], (std::pair<std::uint32_t, int>(0x2F, 0x29)));
        }
        EXPECT_FALSE(prog->board().AnySupplyOn());
    }
    SubAlgo1 = 4;  // no such page mode: refused before anything is switched on
    svIdCheck.Set(0);
    prog->trace().Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(BusWrites().empty());
}

// The stand-in rows of the cycle forms that no named part takes bring their
// form from their row: each page goes out after that form's own head.
struct PageForm {
    const char* device;
    int subAlgo1;
    std::vector<std::pair<std::uint32_t, int>> head;
};
class JedecPpbFormRow : public JedecWordEngineBench, public ::testing::WithParamInterface<PageForm> {
protected:
    JedecPpbFormRow() : JedecWordEngineBench(JedecPpbOptionRoutines, GetParam().device, 0x20, 0x2F) {}
};

TEST_P(JedecPpbFormRow, EachStandInRowSendsItsOwnPageHead) {
    const PageForm& f = GetParam();
    EXPECT_EQ(SubAlgo1, f.subAlgo1);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    prog->trace().Clear();
    Run(kCmdProgram);
    const auto all = BusWrites();
    const auto at = std::search(all.begin(), all.end(), f.head.begin(), f.head.end());
    ASSERT_NE(at, all.end());
    const std::vector w(at + static_cast<long>(f.head.size()), all.end());
    ASSERT_GE(w.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(w[static_cast<std::size_t>(i)], (std::pair<std::uint32_t, int>(0x20u + i, Pattern(0x20u + i) & 0xFF)));
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Rows, JedecPpbFormRow,
                         ::testing::Values(PageForm{"FLASH16-PG396-F0", 0, {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0xE6}}},
                                           PageForm{"FLASH16-PG396-F2", 2, {{0x20, 0xA5}}},
                                           PageForm{"FLASH16-PG396-F3", 3, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}}}),
                         [](const auto& info) { return "F" + std::to_string(info.param.subAlgo1); });

// The 56- and 64-pin packages on their adapters: the engine drives the
// adapter's own map (A22 on socket pin 1), and only the name the algorithm
// knows for it gives the TSOP56 part the faster bus.
struct AdapterRow {
    const char* device;
    int busSpeed;
};
class JedecPpbAdapterRow : public JedecWordEngineBench, public ::testing::WithParamInterface<AdapterRow> {
protected:
    JedecPpbAdapterRow() : JedecWordEngineBench(JedecPpbOptionRoutines, GetParam().device, 0x3FFFF0, 0x40000F) {}
};

TEST_P(JedecPpbAdapterRow, TheWordsAcrossA22LandInTheirCellsAtTheRowsBusSpeed) {
    ui.traceVisible = true;
    ui.trace.clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) EXPECT_EQ(ChipWord(w), Pattern(w)) << w;
    EXPECT_FALSE(prog->board().AnySupplyOn());
    const std::string speed = "lcBusSpeed:" + std::to_string(GetParam().busSpeed);
    EXPECT_NE(std::find(ui.trace.begin(), ui.trace.end(), speed), ui.trace.end());
}

INSTANTIATE_TEST_SUITE_P(Rows, JedecPpbAdapterRow,
                         ::testing::Values(AdapterRow{"S29GL128PxxTxxR2", 6}, AdapterRow{"FLASH16-PG396-B64", 5}),
                         [](const auto& info) { return "Speed" + std::to_string(info.param.busSpeed); });

TEST_F(JedecPpbRun, TheDialogProgramsThePpbsOfTheMarkedGroupsAndTheyRefuseWork) {
    ui.traceVisible = true;
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[1] = marks[5] = 1;
    ASSERT_EQ(Routine("SectorUnProtectPPB"), 1) << ui.LogText();
    EXPECT_THAT(ui.trace, Contains("-- SectorUnProtectPPB() --"));
    EXPECT_THAT(ui.trace, Contains("-- SectorProtectPPB(1) -- 2"));
    EXPECT_FALSE(prog->board().AnySupplyOn());
    std::fill(marks.begin(), marks.end(), 0);
    ASSERT_EQ(Routine("RdSecProtY3_396"), 1) << ui.LogText();
    for (int g = 0; g < 8; ++g) EXPECT_EQ(marks[g], g == 1 || g == 5 ? 1 : 0) << g;
    // Sector 1 (words 0x8000-0xFFFF) refuses the program and the erase.
    svEraseBeforePgm.Set(0);
    Range(0x8000, 0x800F);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(ChipWord(0x8000), 0xFFFF);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecPpbRun, TheSolidBitsCanOnlyBeAddedAndAFailedBitFailsTheWrite) {
    CurDev.DevFlags = 0x1400;
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[2] = 1;
    ASSERT_EQ(Routine("SectorUnProtectPPB"), 1) << ui.LogText();
    std::fill(marks.begin(), marks.end(), 0);
    ASSERT_EQ(Routine("SectorUnProtectPPB"), 1) << ui.LogText();
    ASSERT_EQ(Routine("RdSecProtY3_396"), 1);
    EXPECT_EQ(marks[2], 1) << "never cleared";
    // A part that never ends its bit program: the write fails, the socket is off.
    marks[3] = 1;
    prog->faults().chipNeverReady = true;
    EXPECT_EQ(Routine("SectorUnProtectPPB"), -1);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecPpbRun, ThePartsThatAskForItAreErasedSectorBySectorOverTheRange) {
    // By the expected identifiers: 7Fh with 227Eh, or Macronix with the
    // DPB/SPB flag; the others get the chip erase.
    struct Case {
        int mfg, dev;
        std::uint32_t flags;
        bool bySector;
    };
    const Case cases[] = {{0x7F, 0x227E, 0x0400, true}, {0xC2, 0x227E, 0x1400, true}, {0xC2, 0x227E, 0x0400, false}};
    svIdCheck.Set(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mfg * 0x10000 + c.flags);
        pg.MfgId = c.mfg;
        pg.DevId = c.dev;
        CurDev.DevFlags = c.flags;
        auto& m = prog->board().Sock().chip->Array();
        std::fill(m.begin(), m.end(), 0x00);
        Range(0xFFF0, 0x1000F);  // the end of sector 1 and the start of sector 2
        prog->trace().Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const auto w = BusWrites();
        const bool chip = std::find(w.begin(), w.end(), std::pair<std::uint32_t, int>(0x5555, 0x10)) != w.end();
        EXPECT_EQ(chip, !c.bySector);
        EXPECT_EQ(ChipWord(0x8000), 0xFFFF);
        EXPECT_EQ(ChipWord(0x17FFF), 0xFFFF);
        EXPECT_EQ(ChipWord(0x7FFF), c.bySector ? 0x0000 : 0xFFFF);
        EXPECT_EQ(ChipWord(0x18000), c.bySector ? 0x0000 : 0xFFFF);
        EXPECT_FALSE(prog->board().AnySupplyOn());
    }
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_F(JedecPpbRun, AChipEraseThatNeverEndsFailsAndAnUnlistedPackageIsRefused) {
    prog->faults().chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_FALSE(prog->board().AnySupplyOn());
    prog->faults().chipNeverReady = false;
    CurDev.PinStyle = 229;  // 44 pins
    prog->trace().Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    for (const auto& e : prog->trace().Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << e.text;
    // The 64-ball package takes its adapter's map, and adapter 348 has none.
    CurDev.PinStyle = 232;
    CurDev.AdtNo = 348;
    prog->trace().Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas(": no pin map for adapter 348")) << ui.LogText();
    for (const auto& e : prog->trace().Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << e.text;
}

// A part whose protection-bit writes take longer than one toggle wait:
// bit 6 toggles for busyReads reads (bit 0 showing the opposite of the end
// state), then bit 0 reads 0 (set) at every address but the stuck one, and
// 1 after an erase.
struct SlowBitBus : JedecBus {
    void Write(std::uint32_t a, std::uint32_t d, JedecForm) override {
        if (d == kJedecProgram) ++programs;
        if (d == 0x00 && a >= 0x10) bitWrites.push_back(a);
        address = a;
    }
    void SetAddress(std::uint32_t a) override { address = a; }
    void SetAddressLow(std::uint8_t) override {}
    int Read(std::span<std::uint16_t> words) override {
        for (auto& w : words) {
            if (busyReads > 0) {
                --busyReads;
                toggle ^= 0x40;
                w = static_cast<std::uint16_t>(toggle | (erased ? 0 : 1));
            } else {
                w = erased || address == stuck ? 0x0001 : 0x0000;
            }
        }
        return 1;
    }
    void Pin(int, int) override {}
    void HighVoltage(int, bool) override {}
    void Latch(int, int) override {}
    void Level(int, int) override {}
    void DelayUs(std::uint32_t us) override { rounds += us == 500 ? 1 : 0; }
    void DelayMs(std::uint32_t) override {}

    long busyReads = 0;
    std::uint16_t toggle = 0;
    bool erased = false;
    std::uint32_t address = 0, stuck = 0xFFFFFFFF;
    int programs = 0, rounds = 0;
    std::vector<std::uint32_t> bitWrites;
};

TEST(JedecPpbSlowBits, AWriteThatOutlastsOneToggleWaitIsWaitedForWithinItsTries) {
    {
        // The erase of all PPBs: 2500 busy reads span three toggle waits.
        SlowBitBus bus;
        bus.busyReads = 2500;
        bus.erased = true;
        EXPECT_EQ(PpbEraseAll(bus, 0x400000), 1);
        EXPECT_EQ(bus.rounds, 3);
    }
    {
        // One that never ends uses the whole budget of its size.
        SlowBitBus bus;
        bus.busyReads = 1L << 40;
        bus.erased = true;
        EXPECT_EQ(PpbEraseAll(bus, 0x400000), -1);
        EXPECT_EQ(bus.rounds, PpbEraseTries(0x400000));
    }
    {
        // A bit program still busy after the first wait is set on the second try.
        SlowBitBus bus;
        bus.busyReads = 1500;
        EXPECT_EQ(PpbProgramBit(bus, 0x8000, true), 1);
        EXPECT_EQ(bus.programs, 2);
    }
}

TEST(JedecPpbSlowBits, AnSpbThatStaysClearFailsTheWriteButTheOtherMarkedGroupsGetTheirs) {
    SlowBitBus bus;
    bus.stuck = 0x8000;
    std::array<std::uint8_t, 3> marks{1, 1, 1};
    ProtectTarget t;
    t.groups = {0x10, 0x8000, 0x10000};
    t.marks = marks;
    EXPECT_EQ(SpbProgramSelected(bus, t), -1);
    EXPECT_EQ(bus.programs, 1 + 25 + 1);
    EXPECT_EQ(bus.bitWrites.back(), 0x10000u);
}

TEST(JedecPpbBudgets, ListedSizesAndTheNextOneUpForOthers) {
    EXPECT_EQ(PpbChipEraseTries(0x400000), 200000);
    EXPECT_EQ(PpbChipEraseTries(0x800000), 350000);
    EXPECT_EQ(PpbChipEraseTries(0xC00000), 350000);
    EXPECT_EQ(PpbChipEraseTries(0x1000000), 350000);
    EXPECT_EQ(PpbChipEraseTries(0x2000000), 500000);
    EXPECT_EQ(PpbChipEraseTries(0x8000000), 600000);
    EXPECT_EQ(PpbEraseTries(0x800000), 1000);
    EXPECT_EQ(PpbEraseTries(0xC00000), 2000);
    EXPECT_EQ(PpbEraseTries(0x4000000), 8000);
    EXPECT_EQ(PpbEraseTries(0x8000000), 8000);
}

}  // namespace
}  // namespace fennick::test
