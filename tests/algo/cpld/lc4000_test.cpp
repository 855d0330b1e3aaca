// LC4000-family CPLDs by JTAG on simulated programmers: the fuse map of each
// geometry, a JEDEC file through program and read back, the identifier
// check, a stuck cell, security and erase, an abort and refused variants.
#include <gmock/gmock.h>

#include <algorithm>
#include <set>
#include <string>

#include "algo/cpld/lc4000_jtag.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "sim/chips/jtag_tap.h"
#include "jtag_pld_bench.h"

namespace fennick::test {
namespace {

// Every geometry's rows and the user signature behind them fill the fuse
// map once each.
TEST(Lc4000FuseMap, InRangeAndOneToOne) {
    const auto ues = CurDev.UesAddr;
    const auto uesLen = CurDev.UesLen;
    for (const CpldGeom364& g : CpldGeomTbl_364) {
        SCOPED_TRACE(g.rowBits);
        const std::uint32_t array = static_cast<std::uint32_t>(g.rows * g.rowBits);
        CurDev.UesAddr = array;
        CurDev.UesLen = 32;
        std::set<std::uint32_t> seen;
        for (int row = -1; row < g.rows; ++row)
            for (int i = 0; i < (row < 0 ? 32 : g.rowBits); ++i) {
                const std::uint32_t f = FuseOf_364(g.rowBits, row, i);
                EXPECT_LT(f, array + 32);
                EXPECT_TRUE(seen.insert(f).second) << "fuse " << f << " twice";
            }
        EXPECT_EQ(seen.size(), array + 32);
        EXPECT_LT(array + 32, 400000u) << "the register images lie above the map";
    }
    // Worked by hand: row 2, bit 5 of the 172-bit rows; the signature's
    // first register bit is its last fuse.
    CurDev.UesAddr = 17200;
    EXPECT_EQ(FuseOf_364(172, 2, 5), 349u);
    EXPECT_EQ(FuseOf_364(172, -1, 0), 17231u);
    EXPECT_EQ(FuseOf_364(172, -1, 31), 17200u);
    CurDev.UesAddr = ues;
    CurDev.UesLen = uesLen;
}

TEST(Lc4000Tables, IdentifiersAndMasks) {
    for (const CpldId364& id : CpldIdTbl_364) EXPECT_EQ(id.code & 0xFFF, 0x043u);
    EXPECT_EQ(CpldIdTbl_364[0].code, 0x01805043u);
    EXPECT_EQ(CpldIdTbl_364[0].mask, 0x0FFFFFFFu);
    EXPECT_EQ(CpldIdTbl_364[27].mask, 0xFFFFFFFFu);
    EXPECT_EQ(CpldIdTbl_364[29].mask, 0x0FFFFFFFu);
    EXPECT_EQ(CpldIdTbl_364[33].code, 0x11810043u);
    EXPECT_EQ(CpldGeomTbl_364[9].eraUs, 50000u);
    EXPECT_EQ(CpldGeomTbl_364[9].eraDoneUs, 60u);
}

// Every identifier entry and every geometry is selectable: some row takes
// it, and each row's size is its geometry's array and user signature.
class Lc4000Catalogue : public FamilyBench {};

TEST_F(Lc4000Catalogue, EachEntryAndGeometryHasARowOfItsSize) {
    std::set<int> ids, geoms;
    for (const auto& e : DeviceList) {
        if (e.Algo != kAlgoLc4000) continue;
        SCOPED_TRACE(e.Name);
        ASSERT_LT(e.SubAlgo1, kCpldGeoms364);
        const CpldGeom364& g = CpldGeomTbl_364[e.SubAlgo1];
        EXPECT_EQ(e.UesAddr, static_cast<std::uint32_t>(g.rows * g.rowBits));
        EXPECT_EQ(e.Size, e.UesAddr + static_cast<std::uint32_t>(e.UesLen));
        ids.insert(static_cast<int>(e.SubAlgo));
        geoms.insert(static_cast<int>(e.SubAlgo1));
    }
    for (int i = 0; i < kCpldIds364; ++i) EXPECT_TRUE(ids.count(i)) << "identifier entry " << i;
    for (int i = 0; i < kCpldGeoms364; ++i) EXPECT_TRUE(geoms.count(i)) << "geometry " << i;
}

class Lc4000Chip : public JtagPldChip, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        JtagPldChip::SetUp();
        Select("LC4032V", GetParam());
    }
    static int PatternBit(std::uint32_t f) { return (f * 7 + f / 13) % 3 != 0 ? 1 : 0; }
    void Pattern() {
        for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, PatternBit(f));
    }
};

// A JEDEC file, user signature included, goes into the chip and comes back
// unchanged.
TEST_P(Lc4000Chip, JedecFileRoundTrip) {
    Pattern();
    ExpectJedecFileRoundTrip();
}

// A cell that stays 1 fails the verify at its fuse.
TEST_P(Lc4000Chip, StuckCellIsReportedAtItsFuse) {
    ClearFuses(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    faults->stuckBitAddr = 22 * 2;  // row 2 of 22-byte rows, cells 0 .. 7
    faults->stuckBitMask = 0x20;    // cell 5: fuse 2 * 172 + 5
    svVfyAfterPgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("349(15Dh)")) << ui.LogText();
}

// The sequencer checks the identifier for every operation; another chip is
// refused before anything is written.
TEST_P(Lc4000Chip, AnotherIdentifierIsRefused) {
    board->Sock().chip.reset();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    EXPECT_EQ(pg.MfgId, 0x0180);
    EXPECT_EQ(pg.DevId, 0x5043);
}

// A secured chip reads zeros from its array until an erase frees it.
TEST_P(Lc4000Chip, SecuredChipHidesItsArrayUntilErased) {
    Pattern();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured chip does not read back";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// Yes to "Abort?" while programming stops before the next row goes in.
TEST_P(Lc4000Chip, AbortStopsProgrammingBeforeTheNextRow) {
    ClearFuses(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    struct EscWhileBuilding : RecordingFrontend {
        void SetProgress(int percent) override {
            RecordingFrontend::SetProgress(percent);
            if (percent >= 5 && !sent) sent = true, AbortReq = 1;
        }
        bool sent = false;
    } esc;
    esc.answers.assign(8, true);
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    const auto& a = Chip();
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0xFF; })) << "no row was written";
    // The port leaves the row register through Test-Logic-Reset, and the
    // chip is told to leave programming before the supply goes off.
    auto* chip = dynamic_cast<sim::RowTapChip*>(board->Sock().chip.get());
    ASSERT_NE(chip, nullptr);
    const auto& log = chip->InstructionLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], 39u);
    EXPECT_EQ(log.back(), 30u);
}

// A variant outside the tables, or a package without pins, switches nothing on.
TEST_P(Lc4000Chip, RefusedVariantsStayUnpowered) {
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        SetCurDev(*dev, 0);
        if (step == 0) SubAlgo = kCpldIds364;
        if (step == 1) SubAlgo1 = kCpldGeoms364;
        if (step == 2) CurDev.PinStyle = 0x3FF;
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
    }
}

// The instructions each operation gives the chip through the shared TAP
// walker, on the port and the queued transport alike.
TEST_P(Lc4000Chip, EachOperationGivesItsOwnInstructions) {
    auto* chip = dynamic_cast<sim::RowTapChip*>(board->Sock().chip.get());
    ASSERT_NE(chip, nullptr);
    auto since = [chip](std::size_t from) {
        const auto& log = chip->InstructionLog();
        return std::vector<std::uint32_t>(log.begin() + static_cast<long>(from), log.end());
    };
    using V = std::vector<std::uint32_t>;
    OpState.VCCV = 33;  // the operation set-up's read supply
    std::size_t mark = chip->InstructionLog().size();
    ASSERT_EQ(RdId_364(), 1);
    EXPECT_EQ(since(mark), (V{22, 30}));
    mark = chip->InstructionLog().size();
    ASSERT_EQ(Era_364(), 1);
    EXPECT_EQ(since(mark), (V{28, 21, 3, 20, 30}));
    ClearFuses(1);
    mark = chip->InstructionLog().size();
    ASSERT_EQ(Pgm_364(), 1);
    EXPECT_EQ(since(mark), (V{28, 21, 33, 39, 26, 47, 30}));
    mark = chip->InstructionLog().size();
    ASSERT_EQ(Rd_364(3), 1) << ui.LogText();
    V read{28, 21, 1};
    for (int row = 0; row < 100; ++row) read.push_back(42);
    // The walk back to Shift-IR passes Update-IR after one bit: instruction 0.
    read.push_back(0);
    read.push_back(30);
    EXPECT_EQ(since(mark), read) << "verify leaves the user signature out";
    mark = chip->InstructionLog().size();
    ASSERT_EQ(Rd_364(2), 1) << ui.LogText();
    read.insert(read.end() - 2, 23);
    EXPECT_EQ(since(mark), read);
    mark = chip->InstructionLog().size();
    ASSERT_EQ(Sec_364(), 1);
    EXPECT_EQ(since(mark), (V{28, 21, 9, 30}));
}

INSTANTIATE_TEST_SUITE_P(Models, Lc4000Chip, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

// Each part and package carries a pattern into its chip and back.
class Lc4000Parts : public JtagPldChip, public ::testing::WithParamInterface<const char*> {};

TEST_P(Lc4000Parts, PatternRoundTrip) {
    ASSERT_NO_FATAL_FAILURE(Select(GetParam(), 8));
    ExpectPatternRoundTrip([](std::uint32_t f) { return (f * 5 + f / 17) % 3 != 0 ? 1 : 0; });
}

INSTANTIATE_TEST_SUITE_P(Parts, Lc4000Parts,
                         ::testing::Values("LC4032C", "LC4032V(TQFP48)", "LC4064B", "LC4064V(TQFP100)", "LC4128V",
                                           "LC4256V", "LC4128B", "LC4256B", "LC4256C", "LC4384V", "LC4384B",
                                           "LC4384C", "LC4512V", "LC4512B", "LC4512C", "CPLD364-E18", "CPLD364-E19",
                                           "CPLD364-E20", "CPLD364-E21", "CPLD364-E22", "CPLD364-E23", "CPLD364-E24",
                                           "CPLD364-E25", "CPLD364-E26", "CPLD364-E27", "CPLD364-E28", "CPLD364-E29",
                                           "CPLD364-E30", "CPLD364-E31", "CPLD364-E32", "CPLD364-E33"),
                         [](const auto& info) { return DeviceTestName(info.param); });

}  // namespace
}  // namespace fennick::test
