#include <gmock/gmock.h>

#include <set>
#include <utility>
#include <vector>

#include "algo/parallel/jedec_byte_engine.h"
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

// Byte-wide JEDEC flash (algorithm 72 and the catalogue's 27) on the
// simulated Yorvane-III's parallel-bus engine.
class JedecByteEngine : public JedecEngineBench {
protected:
    JedecByteEngine() : JedecEngineBench(JedecByteEngineOptionRoutines) {}
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = ChipEnd - ChipStart;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) Buffer8[a - ChipStart] = Pattern(a);
    }
    static std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a - ChipStart) * 37u + 11u); }
    std::uint8_t Chip(std::uint32_t a) { return prog->board().Sock().chip->Array()[a]; }
};

TEST_F(JedecByteEngine, AutoThenReadGiveBackTheInputInEveryPackage) {
    struct Case {
        const char* name;
        std::uint32_t flags, first, last;
    };
    const Case cases[] = {
        {"Am29F040B", 0, 0xFF00, 0x100FF},
        {"Am29F040B", 0x0200, 0xFF00, 0x100FF},  // unlock bypass
        {"Am29F040", 0x0100, 0x7FF00, 0x7FFFF},  // the catalogue's 27: unlock bypass by its own flag
        {"Am29LV017D", 0, 0x1FFF00, 0x1FFFFF},
        {"Am29LV065D", 0, 0x7FFF00, 0x7FFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        CurDev.DevFlags = c.flags;
        auto& m = prog->board().Sock().chip->Array();
        std::fill(m.begin(), m.end(), 0x00);
        Range(c.first, c.last);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        EXPECT_FALSE(prog->board().AnySupplyOn());
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Chip(a), Pattern(a)) << std::hex << a;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) Buffer8[a - ChipStart] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Buffer8[a - ChipStart], Pattern(a));
        EXPECT_THAT(Errors(*prog), IsEmpty());
    }
}

TEST_F(JedecByteEngine, ThePartWithTheSixCycleIdentifierEntryIsFoundAndRuns) {
    Select("W29EE011");
    Range(0x1FF00, 0x1FFFF);
    prog->trace().Clear();
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    const auto w = BusWrites();
    const std::vector<std::pair<std::uint32_t, int>> entry{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80},
                                                           {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x60}};
    ASSERT_GE(w.size(), entry.size());
    EXPECT_EQ(std::vector(w.begin(), w.begin() + 6), entry);
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Chip(a), Pattern(a)) << std::hex << a;
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_F(JedecByteEngine, ThePrefixOrTheBypassEntryGoesBeforeTheEngineProgramsEachByte) {
    Select("Am29F040B");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    Range(0x10, 0x13);
    for (std::uint32_t flags : {0u, 0x0200u}) {
        SCOPED_TRACE(flags);
        CurDev.DevFlags = flags;
        auto& m = prog->board().Sock().chip->Array();
        std::fill(m.begin(), m.end(), 0xFF);
        prog->trace().Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto w = BusWrites();
        const std::vector<std::pair<std::uint32_t, int>> bypass{{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x20}};
        const bool entered = std::search(w.begin(), w.end(), bypass.begin(), bypass.end()) != w.end();
        EXPECT_EQ(entered, flags != 0);
        // Each byte: the prefix cycles of its kind, then the byte.
        const auto unlocks = std::count(w.begin(), w.end(), std::pair<std::uint32_t, int>(0x5555, 0xAA));
        EXPECT_EQ(unlocks, flags ? 1 : 5) << "one autoselect, then one prefix a byte";
        EXPECT_EQ(std::count(w.begin(), w.end(), std::pair<std::uint32_t, int>(0x0000, 0xA0)), flags ? 4 : 0);
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Chip(a), Pattern(a));
    }
}

TEST_F(JedecByteEngine, TheDialogProtectsTheMarkedGroupsByEachMethodTheModelKnows) {
    // 12 V on A9 and OE# with write pulses (method 8), and on RESET# (4),
    // whose set-up cycle for each group (60h with A6 and A1) unprotects
    // every group on the part: only one marked group survives it. The 3 V
    // part after the 5 V one: the dialog reads at its own level, not at
    // the one the last operation left.
    for (const char* name : {"Am29F040B", "Am29LV017D"}) {
        SCOPED_TRACE(name);
        Select(name);
        const bool resetMethod = SubAlgo1 == 4;
        auto marks = SectorProtByte.Get();
        std::fill(marks.begin(), marks.end(), 0);
        marks[1] = 1;
        if (!resetMethod) marks[3] = 1;
        ASSERT_EQ(Routine("PgmSecProtY3_72"), 1) << ui.LogText();
        EXPECT_FALSE(prog->board().AnySupplyOn());
        std::fill(marks.begin(), marks.end(), 0);
        ASSERT_EQ(Routine("RdSecProtY3_72"), 1) << ui.LogText();
        for (int g = 0; g < 8; ++g) EXPECT_EQ(marks[g], g == 1 || (g == 3 && !resetMethod) ? 1 : 0) << g;
        svEraseBeforePgm.Set(0);
        Range(0x10000, 0x1000F);  // group 1
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(Chip(0x10000), 0xFF);
        EXPECT_FALSE(prog->board().AnySupplyOn());
    }
}

TEST_F(JedecByteEngine, TheOeUnprotectWritesItsVerifyCommandAtEachGroup) {
    // Method 1 by its cycles: the array stands in for the status reads, bit 0
    // set where the protect verifies (group | 2) and clear where the
    // unprotect does (group | 42h), so that one pass verifies every group.
    Select("Am29F040B");
    SubAlgo1 = 1;
    auto& m = prog->board().Sock().chip->Array();
    for (std::uint32_t g = 0; g < 8; ++g) {
        m[g * 0x10000 + 0x02] = 0x01;
        m[g * 0x10000 + 0x42] = 0x00;
    }
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    prog->trace().Clear();
    ASSERT_EQ(Routine("PgmSecProtY3_72"), 1) << ui.LogText();
    const auto w = BusWrites();
    const auto start = std::find(w.begin(), w.end(), std::pair<std::uint32_t, int>(0x62, 0x60));
    ASSERT_NE(start, w.end());
    std::vector<std::pair<std::uint32_t, int>> expected{{0x62, 0x60}, {0x62, 0x60}};
    for (std::uint32_t g = 0; g < 8; ++g) expected.emplace_back(g * 0x10000 + 0x42, 0x40);
    EXPECT_EQ(std::vector(start, start + static_cast<long>(expected.size())), expected);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

// The catalogue 27's unprotect procedures on the engine, by the stand-in
// rows that bring them, in the DIP32 (A9 34, OE# 32, CE# 30, WE# 39): the
// CE# form (1) frees the part, so the write leaves the marked group
// protected; the model does not follow the WE# form (0), which runs out of
// its passes; the RESET# form (2) finds no RESET# line in this map and is
// refused before any supply. Each ends unpowered.
TEST_F(JedecByteEngine, TheAdapterRecordsUnprotectProceduresOnTheEngine) {
    struct Case {
        const char* name;
        int result;
        std::set<int> raised;
    };
    const Case cases[] = {{"FLASH8-SP27-P1", 1, {34, 32, 30}},
                          {"FLASH8-SP27-P0", -1, {34, 32, 39}},
                          {"FLASH8-SP27-P2", -1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        auto marks = SectorProtByte.Get();
        std::fill(marks.begin(), marks.end(), 0);
        marks[5] = 1;
        prog->trace().Clear();
        EXPECT_EQ(Routine("PgmSecProtY3_72"), c.result) << ui.LogText();
        std::set<int> raised;
        for (const auto& e : prog->trace().Events())
            if (e.kind == sim::TraceKind::Switch && e.text == "vpp" && e.b) raised.insert(e.a);
        EXPECT_EQ(raised, c.raised);
        EXPECT_FALSE(prog->board().AnySupplyOn());
        EXPECT_THAT(Errors(*prog), IsEmpty());
        if (c.raised.empty()) {
            EXPECT_TRUE(ui.LogHas("no RESET# line for protection method 2")) << ui.LogText();
            EXPECT_TRUE(BusWrites().empty());
        }
        if (c.result != 1) continue;
        std::fill(marks.begin(), marks.end(), 0);
        ASSERT_EQ(Routine("RdSecProtY3_72"), 1) << ui.LogText();
        for (int g = 0; g < 8; ++g) EXPECT_EQ(marks[g], g == 5 ? 1 : 0) << g;
    }
}

TEST_F(JedecByteEngine, UnknownMethodsPackagesAndAdaptersTouchNothing) {
    Select("Am29F040");  // catalogue 27: methods 0-3 only
    SubAlgo1 = 5;
    prog->trace().Clear();
    EXPECT_EQ(Routine("PgmSecProtY3_72"), 0);
    EXPECT_TRUE(BusWrites().empty());
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_FALSE(JedecByteEnginePinMap(40, 27, 232, 0, false));
    EXPECT_FALSE(JedecByteEnginePinMap(28, 72, 0, 0, false));
    EXPECT_EQ(JedecByteEnginePinMap(32, 72, 0, 0, true)->C(kCtrlReset), 9);
    EXPECT_EQ(JedecByteEnginePinMap(48, 72, 0, 313, false)->Addr[20], 46);
    Select("Am29LV017D");
    CurDev.PinStyle = 229;  // 44 pins: mapped, but not this package's supply
    CurDev.PinStyle = 228;  // the 48-pin word package under a byte map still runs; a 56-pin one does not
    CurDev.PinStyle = 230;
    prog->trace().Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    for (const auto& e : prog->trace().Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << e.text;
}

TEST_F(JedecByteEngine, AChipEraseBudgetHasAtLeastOneUnitAndATimeOutFails) {
    Select("Am29F010B");
    ui.traceVisible = true;
    CurDev.Size = 0x8000;
    prog->faults().chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_THAT(ui.trace, Contains("MaxTiem:3000ms"));
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

}  // namespace
}  // namespace fennick::test
