// CoolRunner XPLA3 CPLDs by JTAG on simulated programmers: the row
// addresses and tables, a JEDEC file to each part and back, the ISP bit,
// security, a stuck cell, an abort and the refused variants.
#include <gmock/gmock.h>

#include <set>

#include "algo/cpld/fuse_map_item.h"
#include "algo/cpld/xpla3_jtag.h"
#include "engine/op_state.h"
#include "sim/chips/row_scan_cpld.h"
#include "jtag_pld_bench.h"
#include "mapped_pld_bench.h"

namespace fennick::test {
namespace {

// Row addresses: the upper half with the top bit, the lower half without;
// the special row after the upper half; entry 127 of the table is 10h.
TEST(Xpla3Tables, RowAddressesAndTables) {
    const Xpla3Geom316& g0 = Xpla3GeomTbl_316[0];
    EXPECT_EQ(RowAddress_316(g0, 0), 0x40u);
    EXPECT_EQ(RowAddress_316(g0, 3), 0x40u | 2u);
    EXPECT_EQ(RowAddress_316(g0, 52), 0u);
    EXPECT_EQ(RowAddress_316(g0, 55), 2u);
    EXPECT_EQ(RowAddress_316(g0, 104), 0x40u | (52u ^ 26u));
    EXPECT_EQ(RowAddrTbl_316(127), 0x10u);
    EXPECT_EQ(RowAddrTbl_316(128), 128u ^ 64u);
    // Every row and the special row have addresses of their own, within A bits.
    for (int s = 0; s < 3; ++s) {
        const Xpla3Geom316& g = Xpla3GeomTbl_316[static_cast<std::size_t>(s)];
        SCOPED_TRACE(s);
        std::set<std::uint32_t> seen;
        for (int r = 0; r <= g.rows; ++r) {
            const std::uint32_t a = RowAddress_316(g, r);
            EXPECT_LT(a, 1u << g.addrBits);
            EXPECT_TRUE(seen.insert(a).second) << "row " << r;
        }
        // The synthetic table: one-to-one onto the fuses below the ISP bit.
        const std::uint32_t fuses = static_cast<std::uint32_t>(g.rows * (g.rowBits - 1));
        const auto t = SyntheticTable_316(g, fuses);
        ASSERT_EQ(t.size(), static_cast<std::size_t>(g.rows * g.rowBits));
        std::set<std::uint16_t> f;
        for (std::uint16_t e : t) {
            if (e == kNoFuse) continue;
            EXPECT_TRUE(f.insert(e).second && e < fuses);
        }
        EXPECT_EQ(f.size(), fuses);
        EXPECT_EQ(t[static_cast<std::size_t>(1 + 2 * g.rows)], g.rowBits - 1 + 2) << "row 1, bit 2";
    }
}

class Xpla3Chip : public MappedPldBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MappedPldBench::SetUp();
        svInsertTest.Set(0);
        Attach("XCR3032XL", GetParam());
        ui.traceVisible = true;
    }
    sim::RowScanChip& Model() { return dynamic_cast<sim::RowScanChip&>(*board->Sock().chip); }
    std::uint32_t IspFuse() const { return CurDev.Size - 1; }
};

// A JEDEC file, ISP bit included, goes into the chip and comes back: the
// special row is written last with the map's ISP bit and security 1.
TEST_P(Xpla3Chip, JedecRoundTripWithTheIspBit) {
    std::vector<int> map;
    const std::string in = LoadJedec(map);
    ASSERT_EQ(map[IspFuse()], 0) << "the bench's file clears the ISP bit";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(Model().Cell(104, 1), 0) << "the ISP bit";
    EXPECT_EQ(Model().Cell(104, 0), 1) << "not secured";
    EXPECT_EQ(Model().Cell(2, 5), map[2 * 113 + 5]);
    EXPECT_EQ(Model().Cell(2, 113), 0) << "a bit without a fuse is shifted as 0";
    FillMap(1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufBit(IspFuse()), 0) << "the read copies the chip's ISP bit";
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), map[n]) << "fuse " << n;
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
}

TEST_P(Xpla3Chip, SecuredChipIsRefusedUntilErased) {
    FillMap(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Model().Secured());
    for (int cmd : {kCmdRead, kCmdProgram}) {
        ui.log.clear();
        EXPECT_EQ(Run(cmd), -1) << cmd;
        EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
    }
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_P(Xpla3Chip, StuckCellIsReportedAtItsFuse) {
    ExpectStuckCellAt(15 * 3, 0x04, "341(155h)");  // row 3 of 15-byte rows, bit 2: fuse 3 * 113 + 2
    EXPECT_EQ(OpState.ErrFlag, 1) << "the failing bit sets the error flag";
}

// Yes to "Abort?" while programming stops before the next row, without the
// special row: 3.
TEST_P(Xpla3Chip, AbortStopsProgramming) {
    ExpectAbortWhileProgramming();
    EXPECT_EQ(Model().Cell(103, 0), 1);
    EXPECT_EQ(Model().Cell(104, 1), 1) << "the special row was not written";
}

// A variant outside the table ("Wrong data!"), the variant without a fuse
// table and a missing table are refused before any supply; another
// chip after power-up.
TEST_P(Xpla3Chip, Refusals) {
    const DeviceEntry& dev = *FindDevice("XCR3032XL");
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        SetCurDev(dev, 0);
        if (step == 0) SubAlgo = 4;
        if (step == 1) SubAlgo = 3;
        if (step == 2)
            SetDataItemReader([](int item) -> std::optional<std::vector<std::uint8_t>> {
                if (item == 7330) return std::nullopt;
                return ReadDatItem(item);
            });
        trace->Clear();
        ui.log.clear();
        EXPECT_EQ(RdXpla3_316(2), -1);
        EXPECT_TRUE(ui.LogHas(step == 0 ? "Wrong data!" : step == 1 ? "SubAlgo 3" : "item 7330) is missing."))
            << ui.LogText();
        ExpectNothingSwitchedOn();
    }
}

TEST_P(Xpla3Chip, AnotherChipIsRefused) {
    board->Sock().chip.reset();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
}

// The instructions of each operation, on the port and the queued transport.
TEST_P(Xpla3Chip, EachOperationGivesItsOwnInstructions) {
    FillMap(1);
    OpState.VCCV = 33;
    using V = std::vector<std::uint32_t>;
    auto since = [this](std::size_t from) {
        const auto& log = Model().InstructionLog();
        return V(log.begin() + static_cast<long>(from), log.end());
    };
    const V init{1, 9, 12}, down{13, 16};
    std::size_t mark = Model().InstructionLog().size();
    ASSERT_EQ(EraXpla3_316(), 1) << ui.LogText();
    EXPECT_EQ(since(mark), (V{1, 9, 12, 10, 13, 16}));
    mark = Model().InstructionLog().size();
    ASSERT_EQ(PgmXpla3_316(), 1) << ui.LogText();
    V pgm = init;
    pgm.insert(pgm.end(), 105, 11);
    pgm.insert(pgm.end(), down.begin(), down.end());
    EXPECT_EQ(since(mark), pgm);
    mark = Model().InstructionLog().size();
    ASSERT_EQ(SecXpla3_316(), 1) << ui.LogText();
    EXPECT_EQ(since(mark), (V{1, 9, 12, 11, 11, 13, 16}));
}

INSTANTIATE_TEST_SUITE_P(Models, Xpla3Chip, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

class Xpla3Parts : public MappedPldBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(Xpla3Parts, JedecRoundTrip) {
    svInsertTest.Set(0);
    Attach(GetParam(), 8);
    JedecThroughChip();
}

INSTANTIATE_TEST_SUITE_P(Parts, Xpla3Parts, ::testing::Values("XCR3064XL", "XCR3128XL"),
                         [](const auto& info) { return DeviceTestName(info.param); });

}  // namespace
}  // namespace fennick::test
