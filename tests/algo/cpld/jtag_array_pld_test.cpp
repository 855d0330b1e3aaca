// The JTAG array PLDs with their TAP model: the image layouts against the
// parallel family's, a JEDEC file to the chip and back with security and
// the erase, a stuck cell, the identifier checks, the user's break, the
// shift images left in the buffer and each record's own clock.
#include "algo/cpld/jtag_array_pld.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../pld/pld_bench.h"
#include "algo/cpld/shift_array_pld.h"
#include "engine/bus/jtag.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "jtag_pld_bench.h"
#include "sim/chips/jtag_tap.h"

namespace fennick::test {
namespace {

struct Variant {
    int algo, subAlgo;
    const char* device;
    std::uint32_t image;
};
constexpr Variant kVariants[] = {
    {213, 0, "JTAGARRAY-7756", 20000}, {213, 1, "JTAGARRAY-15136", 20000}, {214, 0, "JTAGARRAY-36992", 40000}};

TEST(JtagArrayLayout, ImagesCoverTheParallelLayoutsOnce) {
    for (const Variant& v : kVariants) {
        const int layout = v.algo == 214 ? 9 : v.subAlgo == 0 ? 0 : 5;
        const std::uint32_t fuses = ShiftArrayGeometryOf(layout)->fuses;
        std::vector<int> seen(fuses, 0);
        for (int row = 0; row < JtagArrayRows(v.algo, v.subAlgo); ++row)
            for (int bit = 0; bit < JtagArrayBits(v.algo, v.subAlgo); ++bit) {
                const JtagArrayFuse f = JtagArrayFuseOf(v.algo, v.subAlgo, row, bit);
                if (f.fuse < 0) continue;
                ASSERT_LT(static_cast<std::uint32_t>(f.fuse), fuses);
                ++seen[static_cast<std::size_t>(f.fuse)];
            }
        for (std::uint32_t n = 0; n < fuses; ++n) ASSERT_EQ(seen[n], 1) << v.device << " fuse " << n;
    }
    // Bit i: column i mod J, plane (Q - 1) - i div J.
    EXPECT_EQ(JtagArrayFuseOf(213, 0, 2, 0).fuse, ShiftArrayFuseOf(0, 2, 0, 1).fuse);
    EXPECT_EQ(JtagArrayFuseOf(213, 0, 2, 72).fuse, 1);
    EXPECT_EQ(JtagArrayFuseOf(213, 1, 5, 70 * 3 + 4).fuse, 4 * 52 + 5);
    EXPECT_EQ(JtagArrayFuseOf(214, 0, 73, 7).fuse, 36879 + 0) << "plane 7 of the first signature cell";
    EXPECT_TRUE(JtagArrayFuseOf(214, 0, 73, 7).signature);
}

class JtagArrayBench : public PldBench {
protected:
    const Variant* v = nullptr;
    void AttachVariant(const Variant& variant, int model, const char* device = nullptr) {
        v = &variant;
        Attach(device ? device : variant.device, model);
    }
    sim::RowTapChip& Tap() { return *dynamic_cast<sim::RowTapChip*>(board->Sock().chip.get()); }
    int Columns() const { return JtagArrayBits(v->algo, v->subAlgo); }
    void ExpectChipHolds(const std::vector<int>& map) {
        for (int row = 0; row < JtagArrayRows(v->algo, v->subAlgo); ++row)
            for (int bit = 0; bit < Columns(); ++bit) {
                const JtagArrayFuse f = JtagArrayFuseOf(v->algo, v->subAlgo, row, bit);
                if (f.fuse < 0) continue;
                const int cell = Tap().Cell(row, bit);
                ASSERT_EQ(f.signature ? !cell : cell, map[static_cast<std::size_t>(f.fuse)]) << "fuse " << f.fuse;
            }
    }
};

struct RoundTripCase {
    int variant, model;
    const char* device = nullptr;
};

class JtagArrayRoundTrip : public JtagArrayBench, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(JtagArrayRoundTrip, AJedecFileGoesToTheChipAndBackAndTheEraseFreesASecuredPart) {
    AttachVariant(kVariants[GetParam().variant], GetParam().model, GetParam().device);
    JedecRoundTrip([this](const std::vector<int>& map) { ExpectChipHolds(map); });
    if (HasFailure()) return;
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Tap().Secured());
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(Tap().Secured());
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Variants, JtagArrayRoundTrip,
                         ::testing::Values(RoundTripCase{0, 0}, RoundTripCase{0, 8},
                                           RoundTripCase{0, 4, "JTAGARRAY-A24-7756"}, RoundTripCase{1, 8},
                                           RoundTripCase{1, 0}, RoundTripCase{2, 0}, RoundTripCase{2, 8}),
                         [](const auto& info) {
                             return DeviceTestName(info.param.device ? info.param.device
                                                                     : kVariants[info.param.variant].device) +
                                    "_model" + std::to_string(info.param.model);
                         });

TEST_F(JtagArrayBench, AStuckCellFailsTheVerifyAtItsFuse) {
    AttachVariant(kVariants[1], 8);
    const int row = 9, bit = 70 * 2 + 11;  // plane 1, column 11
    const auto fuse = static_cast<std::uint32_t>(JtagArrayFuseOf(213, 1, row, bit).fuse);
    FillMap(1);
    SetBufBit(fuse, 0);
    const int rowBytes = (Columns() + 7) / 8;
    faults->stuckBitAddr = static_cast<std::uint32_t>(row * rowBytes + bit / 8);
    faults->stuckBitMask = static_cast<std::uint8_t>(1u << (bit % 8));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1) << "the verify after programming finds it";
    EXPECT_EQ(OpState.FailAddr, fuse);
}

// Record 213 compares all 32 bits, record 214 bits 0-27 (its chip answers
// version 1). Another identifier programs nothing.
TEST_F(JtagArrayBench, TheIdentifierIsCheckedAsEachRecordSays) {
    AttachVariant(kVariants[2], 0);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    AttachVariant(kVariants[0], 0);
    SubAlgo = 1;  // the chip is the other geometry
    FillMap(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    for (int row = 0; row < 62; ++row)
        for (int bit = 0; bit < 144; ++bit) ASSERT_EQ(Tap().Cell(row, bit), 1) << "nothing programmed";
}

TEST_F(JtagArrayBench, AnotherPackageIsRefusedBeforeAnySupply) {
    AttachVariant(kVariants[2], 8);
    CurDev.PinStyle = 6;  // DIP24
    trace->Clear();
    EXPECT_EQ(RdJtagPld_214(2), -1);
    EXPECT_EQ(PgmJtagPld_214(), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for JTAG array PLD")) << ui.LogText();
    ExpectNothingSwitchedOn();

    // Record 213 has two geometries; a third is not taken for the second.
    AttachVariant(kVariants[1], 8);
    SubAlgo = 2;
    FillMap(1);
    trace->Clear();
    ui.log.clear();
    EXPECT_EQ(RdJtagPld_213(2), -1);
    EXPECT_EQ(PgmJtagPld_213(), -1);
    EXPECT_EQ(EraJtagPld_213(), -1);
    EXPECT_EQ(SecJtagPld_213(), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for JTAG array PLD")) << ui.LogText();
    ExpectNothingSwitchedOn();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << "the map stays, fuse " << n;
}

TEST_F(JtagArrayBench, AnAbortStopsProgrammingAndAReadKeepsTheRowsItDidNotRead) {
    // A percentage each record's row steps reach.
    for (auto [variant, percent] : {std::pair{0, 29}, std::pair{2, 30}}) {
        AttachVariant(kVariants[variant], 0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        FillMap(0);
        {
            EscAtPercent esc(percent);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        const int last = JtagArrayRows(v->algo, v->subAlgo) - 2;
        EXPECT_EQ(Tap().Cell(last, 0), 1) << v->device << ": a late row kept its cells";
        ASSERT_EQ(Run(kCmdErase), 1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        FillMap(1);
        {
            EscAtPercent esc(percent);
            EXPECT_EQ(Run(kCmdRead), 3);
        }
        const JtagArrayFuse late = JtagArrayFuseOf(v->algo, v->subAlgo, 50, 3);
        const JtagArrayFuse early = JtagArrayFuseOf(v->algo, v->subAlgo, 2, 3);
        EXPECT_EQ(GetBufBit(static_cast<std::uint32_t>(early.fuse)), 0) << "row 2 was read";
        EXPECT_EQ(GetBufBit(static_cast<std::uint32_t>(late.fuse)), 1) << "row 50 was not";
    }
}

// The chip writes, erases and secures only after instruction 15 has opened
// programming access with its bit 3.
TEST_F(JtagArrayBench, TheChipWritesOnlyWithProgrammingAccess) {
    AttachVariant(kVariants[0], 0);
    HwFunc.GndOnOff(1);
    HwFunc.VccOnOff(1, 50);
    HwFunc.DelayMs(1);
    JtagInit(34, 15, 12, 37, 6);
    JtagReset();
    JtagClock(0, 0);
    auto access = [](std::uint64_t value) {
        JtagIr(15);
        JtagWrDr(value, 5);
    };
    auto programRow0 = [] {
        JtagIr(3);
        JtagWrDr(std::uint64_t{1} << 61, 62);  // row 0 selected: the 1 shifted last
        JtagIr(4);
        JtagWrDr(0, 64);  // the row's first cells to be cleared
        JtagIr(6);
        HwFunc.DelayMs(50);
        JtagIr(1);
    };
    auto erase = [] {
        JtagIr(5);
        HwFunc.DelayMs(100);
        JtagIr(1);
    };
    programRow0();
    EXPECT_EQ(Tap().Cell(0, 143), 1) << "no access: the row stays erased";
    access(0x08);
    programRow0();
    EXPECT_EQ(Tap().Cell(0, 143), 0) << "with access the row is written";
    access(0x00);
    erase();
    EXPECT_EQ(Tap().Cell(0, 143), 0) << "access closed: no erase";
    access(0x08);
    erase();
    EXPECT_EQ(Tap().Cell(0, 143), 1);
    JtagReset();
    PowerDownSocket();
}

// After a read the image bits above the fuses hold the last row shifted;
// record 214 clocks with its own 3-unit delays, record 213 through the engine.
TEST_F(JtagArrayBench, EachRecordKeepsItsImageAndItsClock) {
    for (int variant : {0, 2}) {
        AttachVariant(kVariants[variant], 0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        // The last row's sense is the erased row: ones, the signature row's zeros.
        const int n = Columns();
        int ones = 0;
        for (int i = 0; i < n; ++i) ones += GetBufBit(v->image + static_cast<std::uint32_t>(i));
        EXPECT_EQ(ones, 0) << v->device << ": the last row is the signature row, erased it reads 0";
        trace->Clear();
        ASSERT_EQ(CurAlgoOps.Read(2), 1) << ui.LogText();
        const int tck = v->algo == 214 ? 12 : 15;
        std::uint64_t high = 0, low = 0;
        int gaps = 0, edges = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != tck) continue;
            if (e.b == 1) high = e.timeUs;
            if (e.b == 0 && high) {
                low = e.timeUs;
                ++edges;
                if (low - high >= 3) ++gaps;
            }
        }
        ASSERT_GT(edges, 1000);
        if (v->algo == 214) {
            EXPECT_GT(gaps, edges / 2) << "record 214 holds TCK high for its 3 DelayQ units";
        }
    }
}

}  // namespace
}  // namespace fennick::test
