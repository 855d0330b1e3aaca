#include <gmock/gmock.h>

#include <utility>
#include <vector>

#include "algo/parallel/jedec_buffer_engine.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"
#include "jedec_engine_bench.h"
#include "hw/link_state.h"

namespace fennick::test {
namespace {

using ::testing::IsEmpty;

// The byte-wide write-buffer parts (algorithm 420) and the word-wide
// lockdown part (algorithm 78) on the simulated Yorvane-III's parallel-bus
// engine, through their records and the sequencer.
class JedecBufferRun : public JedecEngineBench {
protected:
    JedecBufferRun() : JedecEngineBench(JedecBufferEngineOptionRoutines) {}
    int Width() const { return CurDev.DataWidth > 8 ? 2 : 1; }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = Width() * (ChipEnd - ChipStart + 1) - 1;
        for (std::uint32_t c = ChipStart; c <= ChipEnd; ++c) SetBuf(c, Pattern(c));
    }
    static std::uint16_t Pattern(std::uint32_t c) { return static_cast<std::uint16_t>((c - ChipStart) * 0x9E37u + 0x1234u); }
    void SetBuf(std::uint32_t c, std::uint16_t v) {
        if (Width() == 2)
            Buffer16[c - ChipStart] = v;
        else
            Buffer8[c - ChipStart] = static_cast<std::uint8_t>(v);
    }
    std::uint16_t Buf(std::uint32_t c) { return Width() == 2 ? Buffer16[c - ChipStart] : Buffer8[c - ChipStart]; }
    std::uint16_t Want(std::uint32_t c) { return Width() == 2 ? Pattern(c) : Pattern(c) & 0xFF; }
    std::uint16_t Chip(std::uint32_t c) {
        auto& m = prog->board().Sock().chip->Array();
        if (Width() == 1) return m[c];
        return static_cast<std::uint16_t>(m[2 * c] | m[2 * c + 1] << 8);
    }

};

TEST_F(JedecBufferRun, AutoThenReadGiveBackTheInputForEveryPartAndVariant) {
    struct Case {
        const char* name;
        int subAlgo1;
        std::uint32_t first, last;
    };
    // Ranges across a 64 K boundary; the 48-pin byte part at its top (A22).
    const Case cases[] = {
        {"S29GL032A(x8)", 0, 0xFFE0, 0x1001F},
        {"S29GL064A(x8)", 0, 0x7FFF00, 0x7FFFFF},
        {"AT49BV160", 1, 0xFFF0, 0x1000F},
        {"AT49BV160", 0, 0xFFF0, 0x1000F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        SubAlgo1 = c.subAlgo1;
        auto& m = prog->board().Sock().chip->Array();
        std::fill(m.begin(), m.end(), 0x00);
        Range(c.first, c.last);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
        EXPECT_FALSE(prog->board().AnySupplyOn());
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Chip(a), Want(a)) << std::hex << a;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) SetBuf(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Buf(a), Want(a)) << std::hex << a;
        EXPECT_THAT(Errors(*prog), IsEmpty());
    }
}

TEST_F(JedecBufferRun, AStuckBitFailsTheVerifyAtItsAddress) {
    Select("S29GL032A(x8)");
    Range(0x100, 0x1FF);
    SetBuf(0x120, 0x00);
    prog->faults().stuckBitMask = 0x01;
    prog->faults().stuckBitAddr = 0x120;
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000120h")) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecBufferRun, TheWriteBufferGetsItsCountItsBytesAndTheConfirmAndBlankPagesAreSkipped) {
    Select("S29GL032A(x8)");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    Range(0x40, 0x7F);  // two pages of 32 bytes, the second blank
    for (std::uint32_t a = 0x60; a <= 0x7F; ++a) SetBuf(a, 0xFF);
    prog->trace().Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto w = BusWrites();
    auto at = std::find(w.begin(), w.end(), std::pair<std::uint32_t, int>(0x40, 0x25));
    ASSERT_NE(at, w.end());
    ASSERT_GE(at - w.begin(), 2);
    EXPECT_EQ(*(at - 2), (std::pair<std::uint32_t, int>(0x555, 0xAA)));
    EXPECT_EQ(*(at - 1), (std::pair<std::uint32_t, int>(0x2AA, 0x55)));
    EXPECT_EQ(*(at + 1), (std::pair<std::uint32_t, int>(0x40, 31)));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(*(at + 2 + i), (std::pair<std::uint32_t, int>(0x40u + i, Want(0x40u + i))));
    EXPECT_EQ(*(at + 34), (std::pair<std::uint32_t, int>(0x5F, 0x29)));
    EXPECT_EQ(std::count(w.begin(), w.end(), std::pair<std::uint32_t, int>(0x60, 0x25)), 0) << "blank page skipped";
}

TEST_F(JedecBufferRun, ThePageProgramModeIsEnteredOnceAndPlainProgramCyclesOtherwise) {
    Select("AT49BV160");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    Range(0x100, 0x10F);
    for (int sub : {1, 0}) {
        SCOPED_TRACE(sub);
        SubAlgo1 = sub;
        auto& m = prog->board().Sock().chip->Array();
        std::fill(m.begin(), m.end(), 0xFF);
        prog->trace().Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto w = BusWrites();
        const auto a0 = std::count_if(w.begin(), w.end(), [](auto& p) { return p.first == 0x5555 && p.second == 0xA0; });
        const auto e80 = std::count_if(w.begin(), w.end(), [](auto& p) { return p.first == 0x5555 && p.second == 0x80; });
        EXPECT_EQ(a0, sub == 1 ? 1 : 16);
        EXPECT_EQ(e80, sub == 1 ? 1 : 0);
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Chip(a), Want(a)) << std::hex << a;
    }
}

TEST_F(JedecBufferRun, TheDialogProtectsAndReadsAndAProtectedSectorRefusesWork) {
    for (const char* name : {"S29GL032A(x8)", "AT49BV160"}) {
        SCOPED_TRACE(name);
        Select(name);
        const bool lockdown = CurDev.Algo == kAlgoJedecWordLockdown;
        const std::string rd = lockdown ? "RdSecProtY3_78" : "RdSecProtY3_420";
        const std::string wr = lockdown ? "PgmSecProtY3_78" : "PgmSecProtY3_420";
        auto marks = SectorProtByte.Get();
        std::fill(marks.begin(), marks.end(), 0);
        marks[0] = marks[2] = 1;
        ASSERT_EQ(Routine(wr.c_str()), 1) << ui.LogText();
        EXPECT_FALSE(prog->board().AnySupplyOn());
        std::fill(marks.begin(), marks.end(), 0);
        ASSERT_EQ(Routine(rd.c_str()), 1) << ui.LogText();
        EXPECT_EQ(marks[0], 1);
        EXPECT_EQ(marks[1], 0);
        EXPECT_EQ(marks[2], 1);
        EXPECT_EQ(marks[3], 0);
        // Group 0 now refuses to program.
        svEraseBeforePgm.Set(0);
        Range(0x10, 0x2F);
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(Chip(0x10), Width() == 2 ? 0xFFFF : 0xFF);
        EXPECT_FALSE(prog->board().AnySupplyOn());
        EXPECT_THAT(Errors(*prog), IsEmpty());
    }
}

TEST_F(JedecBufferRun, TheProtectionOverrideProgramsALockedSectorOnlyWhenEnabled) {
    Select("AT49BV160");
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[0] = 1;
    ASSERT_EQ(Routine("PgmSecProtY3_78"), 1) << ui.LogText();
    svEraseBeforePgm.Set(0);
    SubAlgo1 = 1;
    // Enabled, then disabled again: the lock outlives the override.
    for (int override : {1, 0}) {
        SCOPED_TRACE(override);
        ProtectOverride = override;
        Range(override ? 0x10 : 0x20, override ? 0x1F : 0x2F);  // in the locked group 0
        EXPECT_EQ(Run(kCmdProgram), override ? 1 : -1) << ui.LogText();
        EXPECT_EQ(Chip(ChipStart), override ? Want(ChipStart) : 0xFFFF);
        EXPECT_FALSE(prog->board().AnySupplyOn());
        EXPECT_THAT(Errors(*prog), IsEmpty());
    }
    ProtectOverride = 0;
}

// A part under 64 K cells still polls its chip erase (one unit of tries),
// and one that never finishes fails it unpowered.
TEST_F(JedecBufferRun, ASmallPartStillPollsItsChipErase) {
    Select("S29GL032A(x8)");
    ui.traceVisible = true;
    svIdCheck.Set(0);
    CurDev.Size = 0x8000;
    prog->faults().chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_THAT(ui.trace, ::testing::Contains(::testing::StartsWith("0 0x")));
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecBufferRun, AProgramModeOrPageSizeTheFamilyLacksIsRefusedBeforeAnySupply) {
    struct Case {
        const char* name;
        int subAlgo1, page;
    };
    for (const Case& c : {Case{"AT49BV160", 2, 0}, Case{"S29GL032A(x8)", 0, 0}}) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        SubAlgo1 = c.subAlgo1;
        pg.Page = c.page;
        svIdCheck.Set(0);
        svEraseBeforePgm.Set(0);
        svBlankBeforePgm.Set(0);
        Range(0x10, 0x1F);
        prog->trace().Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        for (const auto& e : prog->trace().Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << e.text;
    }
}

TEST_F(JedecBufferRun, AnUnlistedPackageIsRefusedBeforeAnySupplyAndATimeOutFails) {
    Select("AT49BV160");
    CurDev.PinStyle = 229;  // SOP44: no map for this algorithm
    prog->trace().Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    for (const auto& e : prog->trace().Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << e.text;
    Select("AT49BV160");
    CurDev.AdtNo = 313;
    EXPECT_EQ(Run(kCmdRead), -1);

    for (const char* name : {"S29GL032A(x8)", "AT49BV160"}) {
        SCOPED_TRACE(name);
        Select(name);
        prog->faults().chipNeverReady = true;
        EXPECT_EQ(Run(kCmdErase), -1);
        EXPECT_FALSE(prog->board().AnySupplyOn());
        prog->faults().chipNeverReady = false;
    }
}

TEST(JedecBufferPins, MapsByAlgorithmAndPackage) {
    EXPECT_TRUE(ParPinMapValid(*JedecBufferPinMap(kAlgoJedecBufferPgm, 40)));
    EXPECT_EQ(JedecBufferPinMap(kAlgoJedecBufferPgm, 48)->Addr[22], 2);
    EXPECT_EQ(JedecBufferPinMap(kAlgoJedecWordLockdown, 48)->C(kCtrlByte), 47);
    EXPECT_FALSE(JedecBufferPinMap(kAlgoJedecWordLockdown, 44));
    EXPECT_FALSE(JedecBufferPinMap(kAlgoJedecBufferPgm, 32));
}

}  // namespace
}  // namespace fennick::test
