// CoolRunner-II CPLDs by JTAG on simulated programmers: the map layout and
// row addresses, a JEDEC file through program and read back on each part,
// the DONE row, security, a stuck cell, an abort, and the refusals.
#include <gmock/gmock.h>

#include <algorithm>
#include <set>

#include "algo/cpld/coolrunner2_jtag.h"
#include "algo/cpld/fuse_map_item.h"
#include "engine/op_state.h"
#include "hw/data_items.h"
#include "sim/chips/row_scan_cpld.h"
#include "jtag_pld_bench.h"
#include "mapped_pld_bench.h"

namespace fennick::test {
namespace {

// Each map reaches every fuse of its device once, from the positions the
// layout gives it; variant 32 has no entry at positions 0 and 259.
TEST(CoolRunner2Map, SyntheticMapsAreOneToOne) {
    for (const Xc2cDevice317& d : Xc2cDeviceTbl_317) {
        SCOPED_TRACE(d.name);
        const auto map = SyntheticMap_317(d);
        ASSERT_EQ(map.size(), MapEntries_317(d));
        std::set<int> entries;
        std::set<std::uint16_t> fuses;
        for (int r = 0; r < d.rows; ++r)
            for (int p = 0; p < d.rowLength; ++p) {
                const int e = MapEntryIndex_317(d, r, p);
                if (e < 0) continue;
                ASSERT_LT(static_cast<std::size_t>(e), map.size());
                EXPECT_TRUE(entries.insert(e).second) << "entry " << e << " twice";
                if (map[static_cast<std::size_t>(e)] == kNoFuse) continue;
                EXPECT_LT(map[static_cast<std::size_t>(e)], d.fuses);
                EXPECT_TRUE(fuses.insert(map[static_cast<std::size_t>(e)]).second);
            }
        EXPECT_EQ(entries.size(), map.size());
        EXPECT_EQ(fuses.size(), d.fuses);
    }
    const Xc2cDevice317& v32 = Xc2cDeviceTbl_317[0];
    const Xc2cDevice317& v64 = Xc2cDeviceTbl_317[2];
    EXPECT_EQ(MapEntryIndex_317(v32, 0, 0), -1);
    EXPECT_EQ(MapEntryIndex_317(v32, 5, 259), -1);
    EXPECT_EQ(MapEntryIndex_317(v32, 5, 1), 5);
    EXPECT_EQ(MapEntryIndex_317(v32, 7, 3), 7 + 48 * 2);
    EXPECT_EQ(MapEntryIndex_317(v64, 7, 0), 7);
    EXPECT_EQ(MapEntryIndex_317(v64, 95, 273), 95 + 96 * 273);
}

// Row 3 is Gray code 2, shifted most significant bit first; the DONE row
// (index 48 or 96) goes out as 5.
TEST(CoolRunner2Map, RowAddresses) {
    EXPECT_EQ(RowAddress_317(3, 6), 0b010000u);  // TDI 0, 0, 0, 0, 1, 0
    EXPECT_EQ(RowAddress_317(3, 7), 0b0100000u);
    EXPECT_EQ(RowAddress_317(48, 6), 5u);
    EXPECT_EQ(RowAddress_317(96, 7), 5u);
    EXPECT_EQ(RowAddress_317(0, 6), 0u);
}

class CoolRunner2Chip : public MappedPldBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MappedPldBench::SetUp();
        svInsertTest.Set(0);
        Attach("XC2C32A", GetParam());
        ui.traceVisible = true;
    }
    sim::RowScanChip& Model() { return dynamic_cast<sim::RowScanChip&>(*board->Sock().chip); }
    const Xc2cDevice317& Dev() const { return Xc2cDeviceTbl_317[1]; }
    bool TraceHas(const std::string& text) const {
        return std::count(ui.trace.begin(), ui.trace.end(), text) > 0;
    }
    // The chip cell that holds a fuse of the synthetic map.
    int CellOf(std::uint32_t fuse) {
        const auto map = SyntheticMap_317(Dev());
        for (int r = 0; r < Dev().rows; ++r)
            for (int p = 0; p < Dev().rowLength; ++p) {
                const int e = MapEntryIndex_317(Dev(), r, p);
                if (e >= 0 && map[static_cast<std::size_t>(e)] == fuse) return Model().Cell(r, p);
            }
        return -1;
    }
};

// A JEDEC file goes into the chip cell by cell and comes back as the same
// file; the verify that passes sets the DONE bits once.
TEST_P(CoolRunner2Chip, JedecFileRoundTripAndDoneRow) {
    std::vector<int> map;
    const std::string in = LoadJedec(map);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    svVfyAfterPgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); n += 97) EXPECT_EQ(CellOf(n), map[n]) << "fuse " << n;
    // Positions without a fuse keep the erased value; the row ends are programmed 0.
    EXPECT_EQ(Model().Cell(47, 258), 1) << "entry 47 + 48 * 257 holds no fuse";
    EXPECT_EQ(Model().Cell(3, 0), 0);
    EXPECT_EQ(Model().Cell(3, 259), 0);
    // After programming the DONE row is all ones; the verify sets DONE.
    EXPECT_EQ(Model().Cell(48, 1), 1);
    ui.trace.clear();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_TRUE(TraceHas("DONE bit was programmed!"));
    EXPECT_EQ(Model().Cell(48, 9), 0) << "word bit 8 (cell 9) cleared";
    ui.trace.clear();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_FALSE(TraceHas("DONE bit was programmed!")) << "a second verify leaves DONE alone";
    ExpectReadBackIs(in, 0);
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed chip is not blank";
}

// Security writes the mark into the DONE row: read, program and security
// stop with message 193; erase frees the chip.
TEST_P(CoolRunner2Chip, SecuredChipIsRefusedUntilErased) {
    FillMap(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Model().Secured());
    for (int cmd : {kCmdRead, kCmdProgram, kCmdSecurity}) {
        ui.log.clear();
        EXPECT_EQ(Run(cmd), -1) << cmd;
        EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
    }
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(Model().Secured());
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// A cell that stays 1 fails the verify at its fuse.
TEST_P(CoolRunner2Chip, StuckCellIsReportedAtItsFuse) {
    ExpectStuckCellAt(33 * 2, 0x20, "194(C2h)");  // row 2 of 33-byte rows, cell 5: entry 2 + 48 * 4
}

// Yes to "Abort?" while programming stops before the next row: 3.
TEST_P(CoolRunner2Chip, AbortStopsProgramming) {
    ExpectAbortWhileProgramming();
    EXPECT_EQ(Model().Cell(47, 200), 1) << "the last rows were not written";
}

// Another chip, or a map table the data file lacks, is refused; the
// missing table before any supply goes on.
TEST_P(CoolRunner2Chip, Refusals) {
    board->Sock().chip.reset();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    SetDataItemReader([](int item) -> std::optional<std::vector<std::uint8_t>> {
        if (item == 7319) return std::nullopt;
        auto v = ReadDatItem(item);
        if (v.size() <= 4) return std::nullopt;
        return v;
    });
    trace->Clear();
    ui.log.clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("(data file item 7319) is missing.")) << ui.LogText();
    ExpectNothingSwitchedOn();
}

// The instructions of each operation, on the port and the queued transport.
TEST_P(CoolRunner2Chip, EachOperationGivesItsOwnInstructions) {
    FillMap(1);
    auto since = [this](std::size_t from) {
        const auto& log = Model().InstructionLog();
        std::vector<std::uint32_t> v(log.begin() + static_cast<long>(from), log.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        // Leaving programming ends in Test-Logic-Reset, so the power-down's
        // own instructions find no Shift-IR: the log ends with the bypass.
        const auto last = std::find(v.rbegin(), v.rend(), 255u);
        v.erase(last.base(), v.end());
        return v;
    };
    using V = std::vector<std::uint32_t>;
    // Init: identifier, then the DONE row read in its own programming session.
    const V init{1, 232, 238, 240, 192, 255};
    auto with = [&init](V tail) {
        V v = init;
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    OpState.VCCV = 18;  // the operation set-up's read supply
    std::size_t mark = Model().InstructionLog().size();
    ASSERT_EQ(EraXc2c_317(), 1) << ui.LogText();
    EXPECT_EQ(since(mark), with({232, 237, 240, 192, 255}));
    mark = Model().InstructionLog().size();
    ASSERT_EQ(SecXc2c_317(), 1) << ui.LogText();
    EXPECT_EQ(since(mark), with({232, 234, 240, 192, 255}));
}

INSTANTIATE_TEST_SUITE_P(Models, CoolRunner2Chip, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

// Each part carries a JEDEC file into its chip and back.
class CoolRunner2Parts : public MappedPldBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(CoolRunner2Parts, JedecRoundTrip) {
    svInsertTest.Set(0);
    Attach(GetParam(), 8);
    JedecThroughChip();
}

INSTANTIATE_TEST_SUITE_P(Parts, CoolRunner2Parts, ::testing::Values("XC2C32", "XC2C64", "XC2C64A"),
                         [](const auto& info) { return DeviceTestName(info.param); });

}  // namespace
}  // namespace fennick::test
