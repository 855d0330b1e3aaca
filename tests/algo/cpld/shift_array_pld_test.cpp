// The shift-register array PLDs with their chip model: the ten layouts as
// data, a JEDEC file to the chip and back with security and the erase that
// frees it, a stuck bit, the refused variants, the signature cells in the
// blank check, the user's break and the row and pulse order.
#include "algo/cpld/shift_array_pld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../pld/pld_bench.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "jtag_pld_bench.h"

namespace fennick::test {
namespace {

struct Part {
    int subAlgo;
    const char* device;
};
constexpr Part kParts[] = {{0, "SHIFTARRAY-7756"},  {1, "SHIFTARRAY-12080"}, {2, "SHIFTARRAY-15552"},
                           {4, "SHIFTARRAY-12832"}, {5, "SHIFTARRAY-15136"}, {6, "SHIFTARRAY-11936"},
                           {7, "SHIFTARRAY-23232"}, {8, "SHIFTARRAY-30144"}, {9, "SHIFTARRAY-36992"}};

template <typename F>
void ForEachBit(int subAlgo, F f) {
    const ShiftArrayGeometry& g = *ShiftArrayGeometryOf(subAlgo);
    for (int r = 0; r < g.iMax; ++r) {
        if (ShiftArrayRowSkipped(subAlgo, r)) continue;
        for (int c = 0; c < g.jMax; ++c)
            for (int i = 0; i < g.width; ++i) f(r, c, i, ShiftArrayFuseOf(subAlgo, r, c, i));
    }
}

TEST(ShiftArrayLayout, EveryFuseOnceInEachLayout) {
    for (int subAlgo = 0; subAlgo < 10; ++subAlgo) {
        const ShiftArrayGeometry& g = *ShiftArrayGeometryOf(subAlgo);
        std::vector<int> seen(g.fuses, 0);
        ForEachBit(subAlgo, [&](int r, int c, int, const ShiftArrayFuse& f) {
            if (f.fuse < 0) return;
            ASSERT_LT(static_cast<std::uint32_t>(f.fuse), g.fuses)
                << "SubAlgo " << subAlgo << " row " << r << " col " << c;
            ++seen[static_cast<std::size_t>(f.fuse)];
        });
        for (std::uint32_t n = 0; n < g.fuses; ++n) ASSERT_EQ(seen[n], 1) << "SubAlgo " << subAlgo << " fuse " << n;
    }
    EXPECT_EQ(ShiftArrayGeometryOf(10), nullptr);
}

TEST(ShiftArrayLayout, PositionsWorkedByHand) {
    EXPECT_EQ(ShiftArrayFuseOf(0, 1, 0, 0).fuse, -1) << "column 0 of an odd row";
    EXPECT_EQ(ShiftArrayFuseOf(0, 2, 0, 1).fuse, 1 + 3862);
    EXPECT_EQ(ShiftArrayFuseOf(0, 3, 1, 0).fuse, 29);
    EXPECT_EQ(ShiftArrayFuseOf(0, 52, 8, 0).fuse, 3666 + 52);
    EXPECT_EQ(ShiftArrayFuseOf(0, 61, 8, 0).fuse, 7739 + 16);
    EXPECT_TRUE(ShiftArrayFuseOf(0, 61, 8, 0).signature);
    EXPECT_EQ(ShiftArrayFuseOf(4, 56, 64, 3).fuse, 3024 + 8 * 15 + 56 + 3 * 3208);
    EXPECT_EQ(ShiftArrayFuseOf(5, 60, 8, 0).fuse, 3655);
    EXPECT_EQ(ShiftArrayFuseOf(5, 58, 8, 0).fuse, -1);
    EXPECT_EQ(ShiftArrayFuseOf(5, 61, 64, 3).fuse, 15087 - 15);
    EXPECT_EQ(ShiftArrayFuseOf(6, 48, 2, 0).fuse, -1);
    EXPECT_EQ(ShiftArrayFuseOf(6, 48, 9, 0).fuse, 2912);
    EXPECT_EQ(ShiftArrayFuseOf(7, 60, 8, 0).fuse, 2823);
    EXPECT_EQ(ShiftArrayFuseOf(7, 52, 55, 0).fuse, -1) << "SubAlgo 7 lists only the first 12 of A";
    EXPECT_EQ(ShiftArrayFuseOf(9, 73, 7, 0).fuse, 36991);
    EXPECT_EQ(ShiftArrayFuseOf(9, 73, 7, 7).fuse, 36879);
    EXPECT_EQ(ShiftArrayFuseOf(9, 72, 8, 0).fuse, 4416 + 9 + 70);
    EXPECT_TRUE(ShiftArrayRowSkipped(4, 44) && ShiftArrayRowSkipped(4, 55) && !ShiftArrayRowSkipped(4, 56));
}

class ShiftArrayBench : public PldBench {
protected:
    int subAlgo = 0;
    void AttachPart(const char* device, int model) {
        Attach(device, model);
        subAlgo = static_cast<int>(SubAlgo);
    }
    const ShiftArrayGeometry& G() const { return *ShiftArrayGeometryOf(subAlgo); }
    int ChipBit(int r, int c, int i) { return (Chip()[static_cast<std::size_t>(r * G().jMax + c)] >> i) & 1; }
    // The chip holds the map: signature cells complemented.
    void ExpectChipHolds(const std::vector<int>& map) {
        ForEachBit(subAlgo, [&](int r, int c, int i, const ShiftArrayFuse& f) {
            if (f.fuse < 0) return;
            const int bit = ChipBit(r, c, i);
            ASSERT_EQ(f.signature ? !bit : bit, map[static_cast<std::size_t>(f.fuse)]) << "fuse " << f.fuse;
        });
    }
    bool Secured() { return Chip().back() != 0xFF; }
};

struct RoundTripCase {
    const char* device;
    int model;
};

class ShiftArrayRoundTrip : public ShiftArrayBench, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(ShiftArrayRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    AttachPart(GetParam().device, GetParam().model);
    JedecRoundTrip([this](const std::vector<int>& map) { ExpectChipHolds(map); });
    if (HasFailure()) return;

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();  // with its check: every cell reads 0
    EXPECT_TRUE(Secured());
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(Secured()) << "the erase frees it";
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ShiftArrayRoundTrip,
    ::testing::Values(RoundTripCase{"SHIFTARRAY-7756", 0}, RoundTripCase{"SHIFTARRAY-7756", 8},
                      RoundTripCase{"SHIFTARRAY-7756(ADT82)", 4}, RoundTripCase{"SHIFTARRAY-12080", 8},
                      RoundTripCase{"SHIFTARRAY-15552", 0}, RoundTripCase{"SHIFTARRAY-12832", 8},
                      RoundTripCase{"SHIFTARRAY-12832", 0}, RoundTripCase{"SHIFTARRAY-15136", 6},
                      RoundTripCase{"SHIFTARRAY-15136(ADT82)", 0}, RoundTripCase{"SHIFTARRAY-11936", 8},
                      RoundTripCase{"SHIFTARRAY-23232", 0}, RoundTripCase{"SHIFTARRAY-30144", 8},
                      RoundTripCase{"SHIFTARRAY-36992", 0}, RoundTripCase{"SHIFTARRAY-36992", 8}),
    [](const auto& info) { return DeviceTestName(info.param.device) + "_model" + std::to_string(info.param.model); });

TEST_F(ShiftArrayBench, AStuckBitFailsTheVerifyAtItsFuse) {
    AttachPart("SHIFTARRAY-15136", 8);
    const int r = 7, c = 20, bit = 2;
    const auto fuse = static_cast<std::uint32_t>(ShiftArrayFuseOf(subAlgo, r, c, bit).fuse);
    FillMap(1);
    SetBufBit(fuse, 0);
    faults->stuckBitAddr = static_cast<std::uint32_t>(r * G().jMax + c);
    faults->stuckBitMask = 1u << bit;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1) << "the verify after programming finds it";
    EXPECT_EQ(OpState.FailAddr, fuse);
}

TEST_F(ShiftArrayBench, AVariantWithoutPinsIsRefusedBeforeAnySupplyAndTheMapStays) {
    AttachPart("SHIFTARRAY-15552", 0);
    FillMap(1);
    for (std::uint8_t variant : {3, 10}) {
        SubAlgo = variant;
        trace->Clear();
        EXPECT_EQ(RdShiftPld_212(2), -1);
        EXPECT_EQ(PgmShiftPld_212(), -1);
        EXPECT_EQ(EraShiftPld_212(), -1);
        EXPECT_EQ(SecShiftPld_212(), -1);
        ExpectNothingSwitchedOn();
    }
    EXPECT_TRUE(ui.LogHas("No pin assignment for shift-register array PLD")) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << n;
}

// The blank check of the signature cells: SubAlgo 9 wants them 0 and fails
// at the fuse of one that is not; SubAlgo 0 and 5 skip them.
TEST_F(ShiftArrayBench, ASignatureCellThatIsNotBlankFailsTheBlankCheckOfSubAlgo9) {
    for (const char* device : {"SHIFTARRAY-36992", "SHIFTARRAY-15136"}) {
        AttachPart(device, 8);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        // Signature fuses 0 leave their cells erased (they read 0); the one
        // set to 1 is programmed and reads 1.
        FillMap(1);
        ForEachBit(subAlgo, [&](int, int, int, const ShiftArrayFuse& f) {
            if (f.signature) SetBufBit(static_cast<std::uint32_t>(f.fuse), 0);
        });
        const ShiftArrayFuse sig = ShiftArrayFuseOf(subAlgo, G().signatureRow, 16, 1);
        ASSERT_TRUE(sig.signature);
        SetBufBit(static_cast<std::uint32_t>(sig.fuse), 1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        // Only the signature cell differs from an erased part's cells now.
        if (subAlgo == 9) {
            EXPECT_EQ(Run(kCmdBlankCheck), -1) << device;
            EXPECT_EQ(OpState.FailAddr, static_cast<std::uint32_t>(sig.fuse));
        } else {
            EXPECT_EQ(Run(kCmdBlankCheck), 1) << device << " skips its signature cells" << ui.LogText();
        }
    }
}

TEST_F(ShiftArrayBench, AnAbortStopsBeforeTheNextRowAndAReadChangesOnlyWhatItRead) {
    AttachPart("SHIFTARRAY-12080", 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillMap(0);
    {
        EscAtPercent esc(29);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_EQ(ChipBit(0, 0, 0), 0) << "row 0 was written";
    EXPECT_EQ(ChipBit(51, 0, 0), 1) << "the last main row was not";

    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();  // every fuse 0
    FillMap(1);
    {
        EscAtPercent esc(29);
        EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    }
    EXPECT_EQ(GetBufBit(static_cast<std::uint32_t>(ShiftArrayFuseOf(subAlgo, 0, 0, 0).fuse)), 0) << "row 0 was read";
    EXPECT_EQ(GetBufBit(static_cast<std::uint32_t>(ShiftArrayFuseOf(subAlgo, 51, 3, 0).fuse)), 1)
        << "row 51 was not: the map keeps its fuse";
}

// Programming order on both transports: the initialisation pulse, then one
// 50 ms strobe a row; SubAlgo 4 leaves rows 44-55 out.
TEST_F(ShiftArrayBench, ProgramPulsesEachRowOnceAfterTheInitialisation) {
    struct Expect {
        const char* device;
        int stb, rows;
    };
    for (const Expect& x : {Expect{"SHIFTARRAY-12832", 13, 52}, Expect{"SHIFTARRAY-15552", 13, 61}}) {
        for (int model : {0, 8}) {
            AttachPart(x.device, model);
            FillMap(1);
            trace->Clear();
            ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
            int strobes = 0;
            for (const auto& e : trace->Events())
                if (e.kind == sim::TraceKind::Pin && e.a == x.stb && e.b == 1) ++strobes;
            EXPECT_EQ(strobes, x.rows + 1) << x.device << " model " << model;
        }
    }
}

}  // namespace
}  // namespace fennick::test
