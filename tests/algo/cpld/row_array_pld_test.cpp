// The row-array PLDs with their chip model: the cell layouts as data, a
// JEDEC file to the chip and back with security and the erase that frees
// it, a stuck bit, a package without pins, the user's break, and each
// record's own pulse counts.
#include "algo/cpld/row_array_pld.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../pld/pld_bench.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "jtag_pld_bench.h"

namespace fennick::test {
namespace {

constexpr int kColumns = 64;

struct Variant {
    int algo, subAlgo;
    const char* device;
};
constexpr Variant kVariants[] = {
    {311, 0, "ROWARRAY20-1842"}, {311, 1, "ROWARRAY20-2378"}, {312, 0, "ROWARRAY24-2178"}, {312, 1, "ROWARRAY24-2714"}};

// Every cell of a variant's walk.
template <typename F>
void ForEachCell(int algo, int subAlgo, F f) {
    for (int part = 0; part < 4; ++part)
        for (int r = 0; r < RowArrayRows(algo, subAlgo, part); ++r)
            for (int c = 0; c < RowArrayColumns(algo, subAlgo, part); ++c)
                f(part, RowArrayCellOf(algo, subAlgo, part, r, c));
}

TEST(RowArrayLayout, EveryFuseOnceAtItsOwnCell) {
    for (const Variant& v : kVariants) {
        const std::uint32_t fuses = RowArrayFuses(v.algo, v.subAlgo);
        std::vector<int> seen(fuses, 0);
        std::set<int> addresses;
        ForEachCell(v.algo, v.subAlgo, [&](int part, const RowArrayCell& cell) {
            EXPECT_TRUE(addresses.insert(cell.row * kColumns + cell.column).second)
                << v.device << ": two cells at row " << cell.row << " column " << cell.column;
            EXPECT_LT(cell.row, 16);
            EXPECT_LT(cell.column, kColumns);
            for (std::int32_t f : cell.fuse) {
                if (f < 0) continue;
                ASSERT_LT(static_cast<std::uint32_t>(f), fuses) << v.device << " part " << part;
                ++seen[static_cast<std::size_t>(f)];
            }
        });
        for (std::uint32_t n = 0; n < fuses; ++n) ASSERT_EQ(seen[n], 1) << v.device << " fuse " << n;
    }
}

TEST(RowArrayLayout, PositionsWorkedByHand) {
    // 311, SubAlgo 0: main columns from 28 on are device columns 36 on.
    EXPECT_EQ(RowArrayCellOf(311, 0, 0, 0, 28).column, 36);
    EXPECT_EQ(RowArrayCellOf(311, 0, 0, 0, 27).column, 27);
    EXPECT_EQ(RowArrayCellOf(311, 1, 0, 0, 28).column, 28);
    EXPECT_EQ(RowArrayCellOf(312, 0, 0, 0, 40).column, 40);
    // Row 1 bit 3 column 5: (1 x 8 + 3) x 46 + 5; row 4 bit 1 column 2: 36 + 2 + 1472.
    EXPECT_EQ(RowArrayCellOf(311, 0, 0, 1, 5).fuse[3], 511);
    EXPECT_EQ(RowArrayCellOf(311, 0, 0, 4, 2).fuse[1], 1510);
    EXPECT_EQ(RowArrayCellOf(312, 1, 0, 5, 0).fuse[1], 41 * 64);
    EXPECT_EQ(RowArrayCellOf(312, 1, 0, 5, 0).fuse[2], -1) << "row 5 has two bits";
    // Per-term extra fuses: mask 05h puts k 0 on bit 2, k 1 on bit 0.
    const RowArrayCell extra = RowArrayCellOf(311, 0, 1, 0, 3);
    EXPECT_EQ(extra.row, 10);
    EXPECT_EQ(extra.fuse[2], 3 * 46 + 36);
    EXPECT_EQ(extra.fuse[0], 3 * 46 + 37);
    EXPECT_EQ(extra.fuse[1], -1);
    EXPECT_EQ(RowArrayCellOf(312, 1, 1, 2, 1).fuse[7], 12 + 64 + 44);
    // Row 11: column 44 - row; row 1 bit 7 is the first of its eight.
    EXPECT_EQ(RowArrayCellOf(311, 0, 2, 1, 0).column, 43);
    EXPECT_EQ(RowArrayCellOf(311, 0, 2, 1, 0).fuse[7], 1834);
    EXPECT_EQ(RowArrayCellOf(312, 0, 2, 0, 0).fuse[1], 2168);
    // Signature cells count down.
    EXPECT_EQ(RowArrayCellOf(311, 1, 3, 0, 0).fuse[0], 2377);
    EXPECT_EQ(RowArrayCellOf(312, 1, 3, 1, 0).fuse[7], 2713 - 15);
    EXPECT_EQ(RowArrayCellOf(312, 1, 3, 1, 0).row, 13);
    EXPECT_EQ(RowArrayRows(311, 0, 3), 0) << "the smaller array has no signature cells";
}

class RowArrayBench : public PldBench {
protected:
    const Variant* v = nullptr;
    void AttachVariant(const Variant& variant, int model) {
        v = &variant;
        Attach(variant.device, model);
    }
    std::uint8_t ChipCell(const RowArrayCell& c) {
        return Chip()[static_cast<std::size_t>(c.row * kColumns + c.column)];
    }
    // The chip holds the map: row 11 cells complemented.
    void ExpectChipHolds(const std::vector<int>& map) {
        ForEachCell(v->algo, v->subAlgo, [&](int part, const RowArrayCell& cell) {
            for (int i = 0; i < 8; ++i) {
                if (cell.fuse[i] < 0) continue;
                const int bit = (ChipCell(cell) >> i) & 1;
                ASSERT_EQ(part == 2 ? !bit : bit, map[static_cast<std::size_t>(cell.fuse[i])])
                    << "fuse " << cell.fuse[i];
            }
        });
    }
    bool Secured() { return (Chip()[11 * kColumns + 44] & 0xFC) != 0xFC; }
};

struct RoundTripCase {
    int variant, model;
};

class RowArrayRoundTrip : public RowArrayBench, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RowArrayRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    AttachVariant(kVariants[GetParam().variant], GetParam().model);
    JedecRoundTrip([this](const std::vector<int>& map) { ExpectChipHolds(map); });
    if (HasFailure()) return;

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();  // with its check after security
    EXPECT_TRUE(Secured());
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(Secured()) << "the erase frees it";
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Variants, RowArrayRoundTrip,
                         ::testing::Values(RoundTripCase{0, 0}, RoundTripCase{0, 8}, RoundTripCase{1, 4},
                                           RoundTripCase{1, 0}, RoundTripCase{2, 8}, RoundTripCase{2, 6},
                                           RoundTripCase{3, 0}, RoundTripCase{3, 8}),
                         [](const auto& info) {
                             return DeviceTestName(kVariants[info.param.variant].device) + "_model" +
                                    std::to_string(info.param.model);
                         });

TEST_F(RowArrayBench, AStuckBitFailsTheVerifyAtItsFuse) {
    for (int variant : {0, 3}) {
        AttachVariant(kVariants[variant], 8);
        const RowArrayCell cell = RowArrayCellOf(v->algo, v->subAlgo, 0, 2, 7);
        const auto fuse = static_cast<std::uint32_t>(cell.fuse[4]);
        FillMap(1);
        SetBufBit(fuse, 0);
        faults->stuckBitAddr = static_cast<std::uint32_t>(cell.row * kColumns + cell.column);
        faults->stuckBitMask = 1u << 4;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdProgram), -1) << "the verify after programming finds it";
        EXPECT_EQ(OpState.FailAddr, fuse) << v->device;
        faults->stuckBitMask = 0;
    }
}

// A row 11 cell that reads other than erased: record 311 leaves those cells
// out of the blank check, record 312 checks them as read.
TEST_F(RowArrayBench, TheBlankCheckTakesTheRow11CellsAsEachRecordSays) {
    struct Case {
        int variant, result;
        std::uint32_t failAddr;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{2, -1, 2170}, Case{3, -1, 2690}}) {
        AttachVariant(kVariants[c.variant], 8);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const RowArrayCell cell = RowArrayCellOf(v->algo, v->subAlgo, 2, 1, 0);
        Chip()[static_cast<std::size_t>(cell.row * kColumns + cell.column)] &= 0x7F;
        EXPECT_EQ(Run(kCmdBlankCheck), c.result) << v->device << ": " << ui.LogText();
        if (c.result != 1) {
            EXPECT_EQ(OpState.FailAddr, c.failAddr) << v->device;
        }
    }
}

TEST_F(RowArrayBench, APackageWithoutPinsIsRefusedBeforeAnySupplyAndTheMapStays) {
    AttachVariant(kVariants[0], 0);
    FillMap(1);
    CurDev.PinStyle = 6;  // the 24-pin package of the other record
    trace->Clear();
    EXPECT_EQ(RdPld_311(2), -1);
    EXPECT_EQ(PgmPld_311(), -1);
    EXPECT_EQ(EraPld_311(), -1);
    EXPECT_EQ(SecPld_311(), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for row-array PLD")) << ui.LogText();
    ExpectNothingSwitchedOn();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << n;
}

TEST_F(RowArrayBench, AnAbortStopsBeforeTheNextCellAndAReadChangesOnlyWhatItRead) {
    AttachVariant(kVariants[2], 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillMap(0);
    {
        EscAtPercent esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    const RowArrayCell first = RowArrayCellOf(312, 0, 0, 0, 0), last = RowArrayCellOf(312, 0, 0, 5, 43);
    EXPECT_EQ(ChipCell(first), 0) << "the first cell was written";
    EXPECT_EQ(ChipCell(last), 0xFF) << "the last main cell was not";

    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();  // every fuse 0
    FillMap(1);
    {
        EscAtPercent esc(30);
        EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    }
    // The walk ended in the main array before its read-back pass.
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << "fuse " << n << " changed";
}

// Each record's own steps through the shared walk: the pulse pin's
// switchings (a read or write pulse each) and the programming supply.
TEST_F(RowArrayBench, EachRecordPulsesItsCellsItsOwnWay) {
    struct Expect {
        int variant, pulsePin, perCell, prePulses;
    };
    for (const Expect& x : {Expect{0, 18, 1, 10}, Expect{2, 16, 2, 10}, Expect{3, 16, 2, 0}}) {
        for (int model : {0, 8}) {
            AttachVariant(kVariants[x.variant], model);
            int cells = 0;
            ForEachCell(v->algo, v->subAlgo, [&](int, const RowArrayCell&) { ++cells; });
            auto pulses = [&] {
                int n = 0;
                for (const auto& e : trace->Events())
                    if (e.kind == sim::TraceKind::Switch && e.b == 1 && e.a == x.pulsePin) ++n;
                return n;
            };
            trace->Clear();
            ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
            EXPECT_EQ(pulses(), x.prePulses + x.perCell * cells) << v->device << " model " << model;
            trace->Clear();
            ASSERT_EQ(CurAlgoOps.Read(2), 1) << ui.LogText();
            EXPECT_EQ(pulses(), cells) << "one held pulse a read cell";
            trace->Clear();
            ASSERT_EQ(CurAlgoOps.Security(), 1) << ui.LogText();
            EXPECT_EQ(pulses(), 1) << "security gives one pulse";
            ASSERT_EQ(CurAlgoOps.Erase(), 1) << ui.LogText();
        }
    }
}

}  // namespace
}  // namespace fennick::test
