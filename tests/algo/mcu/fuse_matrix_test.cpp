// The fuse matrix against its chip model: the existing cells of each map
// round trip through the fuse map; a blank map sends no pulse; a cell that
// will not blow fails at its fuse; unlisted settings never power the
// socket; the security pulses by method.
#include "algo/mcu/fuse_matrix.h"

#include <gmock/gmock.h>

#include <algorithm>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

class FuseMatrixRun : public NamedPartBench {
protected:
    // The chip cells (row * 32 + column) of the map's fuses, in fuse order.
    std::vector<int> CellsOfMap() {
        const FuseMatrixMap* m = FuseMatrixMapOf(SubAlgo1 >> 4);
        std::vector<int> out;
        for (int r = 0; r < kFuseMatrixRows; ++r)
            for (int c = 0; c < kFuseMatrixColumns; ++c)
                if (FuseMatrixCellExists(*m, r, c)) out.push_back(r * kFuseMatrixColumns + c);
        return out;
    }
    void ClearMap(std::size_t n) {
        for (std::uint32_t f = 0; f < n; ++f) SetBufBit(f, 0);
    }
    bool NoSupplySwitched() {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return false;
        return true;
    }
};

TEST_P(FuseMatrixRun, EveryMapRoundTripsThroughTheFuseMap) {
    for (const char* name : {"FUSE-MATRIX-320", "FUSE-MATRIX-384", "FUSE-MATRIX-448", "FUSE-MATRIX-512",
                             "FUSE-MATRIX-2048"}) {
        SCOPED_TRACE(name);
        Use(name);
        const std::vector<int> cells = CellsOfMap();
        ASSERT_EQ(cells.size(), CurDev.Size);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        for (std::uint32_t f = 0; f < cells.size(); ++f) SetBufBit(f, (f * 7 + f / 5) % 3 == 0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t f = 0; f < cells.size(); ++f)
            ASSERT_EQ(Chip()[static_cast<std::size_t>(cells[f])], GetBufBit(f)) << "fuse " << f;
        int blown = 0;
        for (std::uint8_t c : Chip()) blown += c;
        int wanted = 0;
        for (std::uint32_t f = 0; f < cells.size(); ++f) wanted += GetBufBit(f);
        EXPECT_EQ(blown, wanted) << "a cell outside the map or the fuse map was blown";
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        std::vector<int> want;
        for (std::uint32_t f = 0; f < cells.size(); ++f) want.push_back(GetBufBit(f));
        ClearMap(cells.size());
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t f = 0; f < cells.size(); ++f) ASSERT_EQ(GetBufBit(f), want[f]) << "fuse " << f;
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// Variant 0: fuse 6 is row 0, column 8 (columns 6 and 7 do not exist), and
// the first fuse of row 8 follows the 20 of row 1.
TEST_P(FuseMatrixRun, FusesCountOnlyTheCellsOfTheMap) {
    Use("FUSE-MATRIX-320");
    ClearMap(320);
    SetBufBit(6, 1);
    SetBufBit(40, 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[8], 1);
    EXPECT_EQ(Chip()[8 * 32], 1);
}

TEST_P(FuseMatrixRun, ABlankMapSendsNoPulse) {
    Use("FUSE-MATRIX-448");
    ClearMap(448);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // The pulse raises channel 4 (channel 5 on model 4); reading never does.
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Supply && (e.a == 4 || e.a == 5) && e.b > 6000) << e.a << " " << e.b;
    for (std::uint8_t c : Chip()) ASSERT_EQ(c, 0);
}

// The cells from fuse 100 up refuse to blow: the parallel models stop at
// the first with its fuse and place; on the USB models the verify after
// programming finds it.
TEST_P(FuseMatrixRun, ACellThatWillNotBlowFailsAtItsFuse) {
    Use("FUSE-MATRIX-512");
    const std::vector<int> cells = CellsOfMap();
    ClearMap(cells.size());
    for (std::uint32_t f = 90; f < 110; ++f) SetBufBit(f, 1);
    faults->chipNeverReadyFrom = cells[100];
    EXPECT_EQ(Run(kCmdProgram), -1);
    if (LptDirect) {
        EXPECT_TRUE(ui.LogHas("Fuse 100 (row 27, column 4) did not blow.")) << ui.LogText();
    }
    EXPECT_EQ(Chip()[static_cast<std::size_t>(cells[99])], 1);
    EXPECT_EQ(Chip()[static_cast<std::size_t>(cells[100])], 0);
}

TEST_P(FuseMatrixRun, UnlistedSettingsAreRefusedUnpowered) {
    Use("FUSE-MATRIX-320");
    struct Case {
        int subAlgo1, package, adapter, command;
    };
    for (const Case& c : {Case{0x50, kFuseMatrixPackage, 0, kCmdRead}, Case{0xF0, kFuseMatrixPackage, 0, kCmdProgram},
                          Case{0x0C, kFuseMatrixPackage, 0, kCmdProgram}, Case{0x00, 21, 0, kCmdSecurity},
                          Case{0x00, kFuseMatrixPackage, 5, kCmdRead}}) {
        SubAlgo1 = static_cast<std::uint8_t>(c.subAlgo1);
        CurDev.PinStyle = static_cast<decltype(CurDev.PinStyle)>(c.package);
        CurDev.AdtNo = static_cast<decltype(CurDev.AdtNo)>(c.adapter);
        trace->Clear();
        EXPECT_EQ(Run(c.command), -1) << c.subAlgo1 << "/" << c.package << "/" << c.adapter;
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        EXPECT_TRUE(NoSupplySwitched());
    }
}

// The security methods by SubAlgo (their pulses are not verified): the
// highest level channel 1 reaches and the pins the supplies go onto.
TEST_P(FuseMatrixRun, SecurityPulsesByMethod) {
    Use("FUSE-MATRIX-320");
    struct Case {
        int subAlgo, peakMv;
    };
    for (const Case& c : {Case{0, 16000}, Case{3, 17500}, Case{1, 14000}}) {
        SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        trace->Clear();
        ASSERT_EQ(Sec_FuseMatrix_272(), 1) << ui.LogText();
        int peak = 0;
        bool pin15 = false, pin25 = false;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Supply && e.a == 1) peak = std::max(peak, e.b);
            if (e.kind == sim::TraceKind::Switch && e.b == 1) {
                pin15 |= e.a == 15;
                pin25 |= e.a == 25;
            }
        }
        EXPECT_NEAR(peak, c.peakMv, 200) << c.subAlgo;
        EXPECT_TRUE(pin15 && pin25) << c.subAlgo;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, FuseMatrixRun, ::testing::Values(0, 4, 8));

}  // namespace
}  // namespace fennick::test
