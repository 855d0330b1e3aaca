// JTAG CPLDs with a mode-entry sequence on simulated programmers: the
// fuse-position maps, a JEDEC file through program and read back, a stuck
// cell, the identifier and security checks, an abort, the refused package,
// and the mode entry and instructions each operation gives the chip.
#include "algo/cpld/mode_entry_jtag.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "jtag_pld_bench.h"
#include "sim/chips/jtag_tap.h"

namespace fennick::test {
namespace {

struct MapCase {
    int algo;
    void (*build)();
    std::uint32_t fuses;
    std::map<std::uint32_t, int> shared;  // fuses taken by more than one position, and how many
};

const MapCase kMaps[] = {
    {kAlgoJtagCpld326, BuildFusePosMap_326, 16806, {{16720, 2}, {16721, 3}, {16722, 3}, {16723, 3}, {16724, 4}}},
    {kAlgoJtagCpld327,
     BuildFusePosMap_327,
     34190,
     {{34080, 2}, {34081, 3}, {34082, 3}, {34083, 3}, {34084, 3}, {34085, 3}, {34086, 3}, {34087, 3}, {34088, 4}}},
};

// Every position but the security bit takes a fuse of the device, and only
// the stated fuses of the last row's sub-rows are taken more than once.
TEST(ModeEntryFuseMap, InRangeAndOneToOneBesidesTheSharedFuses) {
    for (const MapCase& m : kMaps) {
        SCOPED_TRACE(m.algo);
        m.build();
        const int security = FusePosSecurityEntry(m.algo);
        std::map<std::uint32_t, int> count;
        for (int e = 0; e < FusePosEntries(m.algo); ++e) {
            if (e == security) continue;
            const std::uint32_t f = FusePosMap(e);
            EXPECT_LT(f, m.fuses) << "entry " << e;
            ++count[f];
        }
        std::map<std::uint32_t, int> shared;
        for (const auto& [f, n] : count)
            if (n > 1) shared[f] = n;
        EXPECT_EQ(shared, m.shared);
        EXPECT_LT(m.fuses, 50000u) << "the register images lie above the map";
    }
    // Worked by hand from the steps of each map.
    BuildFusePosMap_326();
    EXPECT_EQ(FusePosEntries(kAlgoJtagCpld326), 16720);
    EXPECT_EQ(FusePosMap(768), 16176);  // row 3, bit 0
    EXPECT_EQ(FusePosMap(864), 0);      // row 3, bit 96
    EXPECT_EQ(FusePosMap(865), 96);
    EXPECT_EQ(FusePosMap(8944 + 2), 7680 + 192);
    EXPECT_EQ(FusePosMap(8960 + 64), 7681);
    EXPECT_EQ(FusePosMap(16624), 16724);  // written last over row 64's tail
    EXPECT_EQ(FusePosMap(16624 + 3), 16725);
    EXPECT_EQ(FusePosMap(16624 + 95), 16805);
    EXPECT_EQ(FusePosSecurityEntry(kAlgoJtagCpld326), 256 * 65 + 8 * 7);
    BuildFusePosMap_327();
    EXPECT_EQ(FusePosEntries(kAlgoJtagCpld327), 34016);
    EXPECT_EQ(FusePosMap(1296), 32160);
    EXPECT_EQ(FusePosMap(1728 + 80), 1);
    EXPECT_EQ(FusePosMap(9408 + 1), 32649);
    EXPECT_EQ(FusePosMap(25488), 33360);
    EXPECT_EQ(FusePosMap(33888 + 8), 34081);
    EXPECT_EQ(FusePosMap(33888 + 11), 34090);
    EXPECT_EQ(FusePosMap(33960 + 55), 34189);
    EXPECT_EQ(FusePosSecurityEntry(kAlgoJtagCpld327), 256 * 132 + 8 * 25);
}

// The fuses no position reaches (the JEDEC file's own); a test pattern keeps
// them at 1, as an erased chip shows them.
std::set<std::uint32_t> Unmapped(int algo, std::uint32_t fuses) {
    (algo == kAlgoJtagCpld326 ? BuildFusePosMap_326 : BuildFusePosMap_327)();
    std::set<std::uint32_t> out;
    for (std::uint32_t f = 0; f < fuses; ++f) out.insert(f);
    for (int e = 0; e < FusePosEntries(algo); ++e)
        if (e != FusePosSecurityEntry(algo)) out.erase(FusePosMap(e));
    return out;
}

class ModeEntryChip : public JtagPldChip, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        JtagPldChip::SetUp();
        Select("ATF1502BE", GetParam());
        if (HasFatalFailure()) return;
        unmapped = Unmapped(kAlgoJtagCpld326, dev->Size);
    }
    static int PatternBit(std::uint32_t f) { return (f * 7 + f / 13) % 3 != 0 ? 1 : 0; }
    void Pattern() {
        for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, unmapped.count(f) ? 1 : PatternBit(f));
    }
    void ClearFuses(int v) override {
        for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, unmapped.count(f) ? 1 : v);
    }
    sim::RowTapChip& Tap() { return dynamic_cast<sim::RowTapChip&>(*board->Sock().chip); }
    std::set<std::uint32_t> unmapped;
};

// A JEDEC file goes into the chip and comes back as the same file.
TEST_P(ModeEntryChip, JedecFileRoundTrip) {
    Pattern();
    ExpectJedecFileRoundTrip();
    EXPECT_FALSE(Tap().Cell(65 + 7, 0) == 0) << "programming leaves the security cell alone";
}

// A cell that stays 1 fails the verify at the fuse its position maps to.
TEST_P(ModeEntryChip, StuckCellIsReportedAtItsFuse) {
    ClearFuses(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    faults->stuckBitAddr = 3 * 32;  // row 3 of 32-byte rows, cells 0 .. 7
    faults->stuckBitMask = 0x01;    // cell 0: entry 768, fuse 16176
    svVfyAfterPgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("16176(3F30h)")) << ui.LogText();
}

// Another part: refused with its message before anything is written.
TEST_P(ModeEntryChip, AnotherIdentifierIsRefused) {
    board->Sock().chip.reset();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    EXPECT_EQ(Run(kCmdErase), -1);
}

// Security clears the security cell; the secured chip then refuses every
// operation but erase, and an erase frees it. A refused read keeps the
// buffer as it was.
TEST_P(ModeEntryChip, SecuredChipIsRefusedUntilErased) {
    Pattern();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Tap().Cell(65 + 7, 0), 0);
    ClearFuses(1);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
    for (std::uint32_t f = 0; f < dev->Size; ++f) ASSERT_EQ(GetBufBit(f), 1) << "fuse " << f;
    EXPECT_EQ(Run(kCmdSecurity), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// Yes to "Abort?" at the end of a row: programming ends with 3 before the
// next row goes in.
TEST_P(ModeEntryChip, AbortStopsProgrammingAfterARow) {
    ClearFuses(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    struct EscAtOnce : RecordingFrontend {
        void SetProgress(int percent) override {
            RecordingFrontend::SetProgress(percent);
            AbortReq = 1;
        }
    } esc;
    esc.answers.assign(8, true);
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    const auto& a = Chip();
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0xFF; })) << "no row was written";
}

// A package without a pin map switches nothing on.
TEST_P(ModeEntryChip, APackageWithoutPinsIsRefusedUnpowered) {
    const DeviceEntry* big = FindDevice("ATF1504BE");
    ASSERT_NE(big, nullptr);
    SetCurDev(*big, 0);
    CurDev.PinStyle = 0x3FF;  // an empty package row
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
}

// The mode entry: 32 entry clocks, each with bit i of both words on the
// data pins (bit 0 first), before the auxiliary supply and the port.
TEST_P(ModeEntryChip, ModeEntryClocksInBothWords) {
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    int level[49] = {};
    std::uint32_t a = 0, b = 0;
    int clocks = 0;
    bool auxBeforeClocks = false;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Switch && e.b == 1 && (e.a == 17 || e.a == 37) && clocks < 32)
            auxBeforeClocks = true;
        if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
        if (e.a == 3 && e.b == 1 && level[3] == 0 && clocks < 32) {
            a |= static_cast<std::uint32_t>(level[45] & 1) << clocks;
            b |= static_cast<std::uint32_t>(level[4] & 1) << clocks;
            ++clocks;
        }
        level[e.a] = e.b;
    }
    EXPECT_EQ(clocks, 32);
    EXPECT_EQ(a, kModeEntryWordA);
    EXPECT_EQ(b, kModeEntryWordB);
    EXPECT_FALSE(auxBeforeClocks);
}

// The instructions each operation gives the chip, on the port and the queued
// transport alike.
TEST_P(ModeEntryChip, EachOperationGivesItsOwnInstructions) {
    using V = std::vector<std::uint32_t>;
    auto since = [this](std::size_t from) {
        const auto& log = Tap().InstructionLog();
        return V(log.begin() + static_cast<long>(from), log.end());
    };
    const V powerUp{0x059, 0x2A4}, mode{0x290, 0x292}, status{0x290, 0x292, 0x2A1, 0x2A3, 0x291};
    const V powerDown{0x2A5};
    auto cat = [](std::initializer_list<V> parts) {
        V out;
        for (const V& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    OpState.VCCV = 18;
    std::size_t mark = Tap().InstructionLog().size();
    ASSERT_EQ(EraJtagCpld_326(), 1) << ui.LogText();
    EXPECT_EQ(since(mark), cat({powerUp, {0x293}, powerDown})) << "erase reads no status";
    ClearFuses(1);
    mark = Tap().InstructionLog().size();
    ASSERT_EQ(PgmJtagCpld_326(), 1) << ui.LogText();
    V rowProgram = cat({mode, {0x291}, mode, {0x2A1, 0x2A2, 0x2A6, 0x291}});
    V subProgram = cat({mode, {0x291}, mode, {0x2A1, 0x2A3, 0x2A6, 0x291}});
    V program = cat({powerUp, status});
    for (int r = 0; r < 65; ++r) program = cat({program, rowProgram});
    for (int s = 0; s < 10; ++s) program = cat({program, subProgram});
    EXPECT_EQ(since(mark), cat({program, powerDown}));
    mark = Tap().InstructionLog().size();
    ASSERT_EQ(RdJtagCpld_326(3), 1) << ui.LogText();
    V read = cat({powerUp, status});
    for (int r = 0; r < 65; ++r) read = cat({read, mode, {0x2A1, 0x2A2, 0x291}});
    for (int s = 0; s < 10; ++s) read = cat({read, mode, {0x2A1, 0x2A3, 0x291}});
    EXPECT_EQ(since(mark), cat({read, powerDown}));
    mark = Tap().InstructionLog().size();
    ASSERT_EQ(SecJtagCpld_326(), 1) << ui.LogText();
    const V subRead = cat({mode, {0x2A1, 0x2A3, 0x291}});
    EXPECT_EQ(since(mark), cat({powerUp, status, subRead, subProgram, subRead, powerDown}));
    EXPECT_EQ(PgmJtagCpld_327(), -1) << "the other record's identifier is refused";
}

INSTANTIATE_TEST_SUITE_P(Models, ModeEntryChip, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

// The larger part in both packages: its pin columns, auxiliary supply and
// map carry a pattern into the chip and back.
class ModeEntryParts : public FamilyBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(ModeEntryParts, PatternRoundTrip) {
    svInsertTest.Set(0);
    const DeviceEntry* dev = FindDevice(GetParam());
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
    const auto unmapped = Unmapped(static_cast<int>(dev->Algo), dev->Size);
    auto pattern = [&](std::uint32_t f) { return unmapped.count(f) ? 1 : (f * 5 + f / 17) % 3 != 0 ? 1 : 0; };
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, pattern(f));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, unmapped.count(f) ? 1 : 1 - pattern(f));
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    std::uint32_t wrong = 0;
    for (std::uint32_t f = 0; f < dev->Size; ++f)
        if (GetBufBit(f) != pattern(f)) ++wrong;
    EXPECT_EQ(wrong, 0u);
    // The auxiliary supply went on its package's pins only.
    std::set<int> aux;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Switch && e.b == 1 && e.text == "vpp") aux.insert(e.a);
    EXPECT_EQ(aux, (dev->PinStyle == 892 ? std::set<int>{38} : std::set<int>{17, 37}));
}

INSTANTIATE_TEST_SUITE_P(Parts, ModeEntryParts, ::testing::Values("ATF1504BE", "ATF1504BE(TQFP100)"),
                         [](const auto& info) { return DeviceTestName(info.param); });

}  // namespace
}  // namespace fennick::test
