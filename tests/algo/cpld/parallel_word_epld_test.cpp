// The one-time EPLD with a parallel 10-bit cell port on simulated
// programmers: its cell map, a JEDEC file through blank check, program and
// read back on both transports, pulse and verify with its over-program
// pulse, a cell that never verifies, security, an abort and a refused
// package.
#include "algo/cpld/parallel_word_epld.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../pld/pld_bench.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "engine/op_state.h"
#include "sim/chips/word_cell_epld.h"

namespace fennick::test {
namespace {

constexpr int kLpt = 0, kUsb = 4;

struct Walk {
    int row0, rowEnd, col0, colEnd, kind, plane;
};
const Walk kWalk[] = {
    {0, 16, 0, 44, 0, 0}, {7, 8, 0, 44, 1, 1}, {0, 1, 0, 1, 2, 1}, {2, 3, 0, 1, 3, 1}, {15, 16, 0, 44, 4, 0}};

class ParallelWordEpld : public PldBench {
protected:
    void Attach(int model) {
        PldBench::Attach("PWORD-EPLD-22V10", model);
        ASSERT_NE(ChipOf(), nullptr);
    }
    sim::WordCellChip* ChipOf() { return dynamic_cast<sim::WordCellChip*>(board->Sock().chip.get()); }
};

TEST_F(ParallelWordEpld, TheCellMapCoversEveryFuseOnceAtTheWorkedPositions) {
    std::set<std::int32_t> seen;
    for (const Walk& w : kWalk)
        for (int r = w.row0; r < w.rowEnd; ++r)
            for (int c = w.col0; c < w.colEnd; ++c)
                for (std::int32_t f : CellFuses_291(w.kind, r, c)) {
                    if (f < 0) continue;
                    EXPECT_LT(f, 5828);
                    EXPECT_TRUE(seen.insert(f).second) << "fuse " << f << " twice";
                }
    EXPECT_EQ(seen.size(), 5828u);
    EXPECT_EQ(CellFuses_291(0, 0, 0)[9], 88) << "data bit 9 is output 0";
    EXPECT_EQ(CellFuses_291(0, 14, 0)[5], 2816) << "row 14: outputs 4 and 5 only";
    EXPECT_EQ(CellFuses_291(0, 14, 0)[6], -1);
    EXPECT_EQ(CellFuses_291(1, 7, 3)[4], 2907);
    EXPECT_EQ(CellFuses_291(2, 0, 0)[6], 5814);
    EXPECT_EQ(CellFuses_291(4, 15, 5)[6], 5);
    EXPECT_EQ(CellFuses_291(4, 15, 5)[3], 5769);
}

TEST_F(ParallelWordEpld, AJedecFileRoundTripsOnBothTransports) {
    for (int model : {kLpt, kUsb}) {
        SCOPED_TRACE(model);
        Attach(model);
        const std::string in = WriteJedec();
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (const Walk& w : kWalk)
            for (int r = w.row0; r < w.rowEnd; ++r)
                for (int c = w.col0; c < w.colEnd; ++c) {
                    const auto f = CellFuses_291(w.kind, r, c);
                    for (int b = 0; b < 10; ++b)
                        if (f[static_cast<std::size_t>(b)] >= 0) {
                            ASSERT_EQ((ChipOf()->Word(w.plane, r, c) >> b) & 1u,
                                      static_cast<std::uint32_t>(
                                          GetBufBit(static_cast<std::uint32_t>(f[static_cast<std::size_t>(b)]))))
                                << "fuse " << f[static_cast<std::size_t>(b)];
                        }
                }
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
        FillMap(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const std::string out = dir.path() + "/out.jed";
        ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
        EXPECT_EQ(FuseText(out), FuseText(in));
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_TRUE(ChipOf()->Secured());
        EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part reads every bit programmed";
    }
}

// A cell bit that verifies after its third pulse gets 3 x 1200 us more; one
// that needs more than five pulses fails the program at that cell.
TEST_F(ParallelWordEpld, PulseAndVerifyOverProgramsByThePulsesNeeded) {
    Attach(kLpt);
    FillMap(0);
    SetBufBit(88, 1);  // row 0, column 0, data bit 9
    SetBufBit(89, 1);  // column 1
    ChipOf()->NeedPulses(0, 0, 0, 9, 3);
    ChipOf()->NeedPulses(0, 0, 1, 9, 6);
    svVfyAfterPgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    // Widths as the chip measured them, switching time included.
    const auto w = ChipOf()->Pulses(0, 0, 0);
    ASSERT_EQ(w.size(), 4u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(w[k] >= 400 && w[k] < 600) << w[k];
    EXPECT_TRUE(w[3] >= 3600 && w[3] < 4800) << w[3];
    EXPECT_EQ(ChipOf()->Pulses(0, 0, 1).size(), 5u) << "five tries, no over-program pulse";
    EXPECT_EQ(ChipOf()->Pulses(0, 0, 2).size(), 0u) << "the program stopped at the failing cell";
    EXPECT_EQ(ChipOf()->Pulses(1, 7, 0).size(), 0u);
}

TEST_F(ParallelWordEpld, AnAbortStopsBeforeTheNextCell) {
    Attach(kLpt);
    FillMap(1);
    {
        EscAtPercent esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_NE(ChipOf()->Word(0, 0, 0), 0u);
    EXPECT_EQ(ChipOf()->Word(0, 15, 43), 0u);
}

TEST_F(ParallelWordEpld, APackageWithoutPinsIsRefusedUnpowered) {
    Attach(kLpt);
    CurDev.PinStyle = 95;  // DIP20
    trace->Clear();
    for (int cmd : {kCmdBlankCheck, kCmdProgram, kCmdSecurity}) {
        ui.log.clear();
        EXPECT_EQ(Run(cmd), -1) << cmd;
        EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
    }
    ExpectNothingSwitchedOn();
}

}  // namespace
}  // namespace fennick::test
