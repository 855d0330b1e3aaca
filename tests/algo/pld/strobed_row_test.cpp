// The strobed-row-address PLD on simulated programmers with its chip model
// in the socket: a JEDEC file to the chip and back, security and the erase
// that frees it, a stuck fuse, the identification, the user's break, a
// package without a pin map, and the row layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "algo/pld/strobed_row.h"
#include "buffer/data_files.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "algo/pld/pld_bench.h"
#include "sim/chips/word_row_pld.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kFuses = 6482;

class StrobedRowBench : public PldBench {
protected:
    bool Secured() { return Chip()[(kFuses + 7) / 8] != 0xFF; }
    static int Pattern(std::uint32_t n, int seed) { return SeededFuse(n, seed); }
    void Fill(int (*f)(std::uint32_t)) {
        for (std::uint32_t n = 0; n < kFuses; ++n) SetBufBit(n, f(n));
    }

    std::string WriteJedec(int seed) {
        return WriteJedecFile(dir.path() + "/in.jed", {CurFileDevice().pinCount, kFuses, 0, 40},
                              [seed](std::uint32_t n) { return Pattern(n, seed); });
    }
};

struct StrobedRowCase {
    const char* device;
    int model;
};

class StrobedRowRoundTrip : public StrobedRowBench, public ::testing::WithParamInterface<StrobedRowCase> {};

TEST_P(StrobedRowRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Attach(GetParam().device, GetParam().model);
    const std::string in = WriteJedec(3);
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
    std::vector<int> map(kFuses);
    for (std::uint32_t n = 0; n < kFuses; ++n) map[n] = GetBufBit(n);

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < kFuses; ++n) ASSERT_EQ(ChipFuse(n), map[n]) << "chip fuse " << n;

    Fill([](std::uint32_t) { return 0; });
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < kFuses; ++n) ASSERT_EQ(GetBufBit(n), map[n]) << "read fuse " << n;
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();  // with its check: every fuse reads 0
    EXPECT_TRUE(Secured());
    Fill([](std::uint32_t) { return 1; });
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < kFuses; ++n) ASSERT_EQ(GetBufBit(n), 0) << "a secured part reads 0 at " << n;
    for (std::uint32_t n = 0; n < kFuses; ++n) SetBufBit(n, map[n]);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(Secured()) << "the erase frees it";
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

INSTANTIATE_TEST_SUITE_P(Devices, StrobedRowRoundTrip,
                         ::testing::Values(StrobedRowCase{"PALCE610", 0}, StrobedRowCase{"PALCE610", 8},
                                           StrobedRowCase{"PALCE610(PLCC28)", 4}, StrobedRowCase{"PALCE610", 6}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST_F(StrobedRowBench, AStuckFuseFailsTheVerifyAtItsNumber) {
    Attach("PALCE610", 8);
    Fill([](std::uint32_t n) { return n == 4321 ? 0 : 1; });
    faults->stuckBitAddr = 4321 / 8;
    faults->stuckBitMask = 1u << (4321 % 8);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1) << "the verify after programming finds it";
    EXPECT_EQ(OpState.FailAddr, 4321u);
    EXPECT_TRUE(ui.LogHas(" Fail address:4321(10E1h)")) << ui.LogText();
}

TEST_F(StrobedRowBench, AnotherIdentificationIsRefusedAndTheMapStaysAsItWas) {
    Attach("PALCE610", 0);
    faults->wrongId = true;
    Fill([](std::uint32_t n) { return static_cast<int>(n % 3 == 0); });
    for (int cmd : {kCmdRead, kCmdProgram, kCmdErase, kCmdSecurity}) {
        EXPECT_EQ(Run(cmd), -1) << cmd;
        EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    }
    for (std::uint32_t n = 0; n < kFuses; ++n) ASSERT_EQ(GetBufBit(n), n % 3 == 0 ? 1 : 0) << n;
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(StrobedRowBench, APackageWithoutAPinMapIsRefusedBeforeAnySupply) {
    Attach("PALCE610", 0);
    CurDev.PinStyle = 4;  // a 20-pin package
    trace->Clear();
    EXPECT_EQ(RdStrobeRow_241(2), -1);
    EXPECT_EQ(PgmStrobeRow_241(), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for strobed-row PLD")) << ui.LogText();
    for (const auto& e : trace->Events()) ASSERT_NE(e.kind, sim::TraceKind::Supply) << "a supply was switched";
}

using StrobedRowAbortAt = EscAtPercent;

class StrobedRowBreak : public StrobedRowBench, public ::testing::WithParamInterface<int> {};

TEST_P(StrobedRowBreak, AnAbortStopsBeforeTheNextPulseAndAReadChangesOnlyWhatItRead) {
    Attach("PALCE610", GetParam());
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Fill([](std::uint32_t) { return 0; });
    {
        StrobedRowAbortAt esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    // Step 0 (input 0) was written, the last input column never had its pulse.
    EXPECT_EQ(ChipFuse(0), 0);
    EXPECT_EQ(ChipFuse(39), 1) << "input 39 is the last array step";
    EXPECT_EQ(ChipFuse(6480), 1) << "nor the last architecture row";

    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();  // every fuse 0 on the chip
    Fill([](std::uint32_t) { return 1; });
    {
        StrobedRowAbortAt esc(30);
        EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_EQ(GetBufBit(0), 0) << "the first word was read";
    EXPECT_EQ(GetBufBit(39), 1) << "the last array step was not: the map keeps its fuse";
    EXPECT_EQ(GetBufBit(6481), 1);
}

INSTANTIATE_TEST_SUITE_P(Models, StrobedRowBreak, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

TEST_F(StrobedRowBench, AHighReadSupplyIsAppliedLower) {
    Attach("PALCE610", 0);
    OpState.blankchar = 1;
    OpState.VCCV = 55;
    EXPECT_EQ(RdStrobeRow_241(0), 1) << ui.LogText();
    EXPECT_EQ(OpState.VCCP, 53);
    OpState.VCCV = 52;
    EXPECT_EQ(RdStrobeRow_241(0), 1) << ui.LogText();
    EXPECT_EQ(OpState.VCCP, 52);
}

// Every read bit and every shifted position lands on a fuse of the map in
// range; the read covers each fuse once, programming every fuse (the
// architecture cells as groups of ten copies).
TEST(StrobedRowLayout, ReadAndProgramCoverTheFuseMap) {
    std::vector<int> read(kFuses, 0), shifted(kFuses, 0);
    for (int step = 0; step < 46; ++step) {
        for (int w = 0; w < StrobeRowWords(step); ++w)
            for (int bit = 0; bit < 16; ++bit) {
                const int f = StrobeRowReadFuse(step, w, bit);
                if (f < 0) continue;
                ASSERT_LT(f, static_cast<int>(kFuses)) << step << " " << w << " " << bit;
                ++read[static_cast<std::size_t>(f)];
            }
        for (int j = 0; j < StrobeRowShiftBits(step); ++j) {
            const int f = StrobeRowShiftFuse(step, j);
            ASSERT_GE(f, 0);
            ASSERT_LT(f, static_cast<int>(kFuses)) << step << " " << j;
            ++shifted[static_cast<std::size_t>(f)];
        }
    }
    for (std::uint32_t n = 0; n < kFuses; ++n) {
        ASSERT_EQ(read[n], 1) << "read fuse " << n;
        ASSERT_EQ(shifted[n], n < 6400 ? 1 : 10) << "shifted fuse " << n;
    }
    // Worked by hand: step 3, word 2, output 0 (word bit 15) is term 2 of
    // input 3; output 7 (bit 8) term 72; output 15 (bit 7) term 152; the
    // first bit shifted for step 3 is term 159, position 80 term 9,
    // position 159 term 70.
    EXPECT_EQ(StrobeRowReadFuse(3, 2, 15), 2 * 40 + 3);
    EXPECT_EQ(StrobeRowReadFuse(3, 2, 8), 72 * 40 + 3);
    EXPECT_EQ(StrobeRowReadFuse(3, 2, 7), 152 * 40 + 3);
    EXPECT_EQ(StrobeRowShiftFuse(3, 0), 159 * 40 + 3);
    EXPECT_EQ(StrobeRowShiftFuse(3, 80), 9 * 40 + 3);
    EXPECT_EQ(StrobeRowShiftFuse(3, 159), 70 * 40 + 3);
    EXPECT_EQ(StrobeRowReadFuse(40, 0, 0), 6440);
    EXPECT_EQ(StrobeRowReadFuse(40, 0, 15), 6400);
    EXPECT_EQ(StrobeRowShiftFuse(40, 0), 6475);
    EXPECT_EQ(StrobeRowShiftFuse(40, 150), 6435);
    EXPECT_EQ(StrobeRowReadFuse(45, 0, 9), 6480);
    EXPECT_EQ(StrobeRowShiftFuse(45, 19), 6481);
}

}  // namespace
}  // namespace fennick::test
