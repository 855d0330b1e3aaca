// The four-wire ISP records on simulated programmers with the state-machine
// model in the socket: a JEDEC file to the chip and back, the security cell
// and the erase that frees it, a stuck fuse, a wrong identifier, the user's
// break, packages without pins, and the fuse layouts.
#include "algo/pld/isp_four_wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/pld/pld_bench.h"
#include "buffer/data_files.h"
#include "engine/op_state.h"

namespace fennick::test {
namespace {

struct IspCase {
    const char* device;
    int model;
};

class IspBench : public PldBench {
protected:
    bool Secured() { return Chip().back() != 0xFF; }
};

class IspRoundTrip : public IspBench, public ::testing::WithParamInterface<IspCase> {};

TEST_P(IspRoundTrip, AJedecFileGoesToTheChipAndBack) {
    Attach(GetParam().device, GetParam().model);
    const std::vector<int> map = JedecRoundTrip();
    if (HasFailure()) return;

    if (CurDev.Algo == kAlgoIsp22V10) {
        // The security cell: no check follows; the array reads ones until erased.
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_TRUE(Secured());
        FillMap(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < 5808; ++n) ASSERT_EQ(GetBufBit(n), 1) << n;
        for (std::uint32_t n = 5808; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), map[n]) << n;
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, map[n]);
        EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_FALSE(Secured());
    } else {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

INSTANTIATE_TEST_SUITE_P(Devices, IspRoundTrip,
                         ::testing::Values(IspCase{"ispGAL22V10", 0}, IspCase{"ispGAL22V10", 8},
                                           IspCase{"ispGAL22V10(PLCC28)", 1}, IspCase{"ispGAL22V10(PLCC28)", 9},
                                           IspCase{"ispGDS14", 0}, IspCase{"ispGDS14", 8}, IspCase{"ispGDS18", 4},
                                           IspCase{"ispGDS22", 0}, IspCase{"ispGDS22", 6}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST_F(IspBench, AStuckFuseAndAWrongIdentifierAreReported) {
    for (const char* device : {"ispGAL22V10", "ispGDS18"}) {
        for (int model : {0, 8}) {
            SCOPED_TRACE(std::string(device) + " on model " + std::to_string(model));
            Attach(device, model);
            FillMap(0);
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            faults->stuckBitAddr = 50 / 8;
            faults->stuckBitMask = 1u << (50 % 8);
            EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
            EXPECT_EQ(OpState.FailAddr, 50u);
            EXPECT_TRUE(ui.LogHas("Fail address:50(32h)")) << ui.LogText();
            faults->stuckBitMask = 0;

            faults->wrongId = true;
            const std::vector<std::uint8_t> before = Chip();
            for (int command : {kCmdRead, kCmdProgram, kCmdErase}) {
                FillMap(1);
                EXPECT_EQ(Run(command), -1) << command;
                EXPECT_EQ(Chip(), before) << "a refused chip is not touched";
                for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << "the map stays: " << n;
            }
            EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
        }
    }
}

TEST_F(IspBench, AnAbortStopsProgrammingAndAReadChangesOnlyWhatItRead) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("ispGAL22V10", model);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        FillMap(0);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(ChipFuse(0), 0) << "row 0 was written";
        EXPECT_EQ(ChipFuse(43), 1) << "row 43 was not";

        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        FillMap(1);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(GetBufBit(0), 0) << "row 0 was read";
        EXPECT_EQ(GetBufBit(43), 1) << "row 43 was not: the map keeps its fuse";
    }
}

TEST_F(IspBench, APackageWithoutPinsIsRefusedBeforeAnySupply) {
    struct Row {
        const char* device;
        int package;  // a package row the record has no pins for
        const char* text;
    };
    for (const Row& r : {Row{"ispGAL22V10", 348, "-Worng Selecting!"}, Row{"ispGDS22", 365, "Worng define!!!"}}) {
        SCOPED_TRACE(r.device);
        Attach(r.device, 0);
        CurDev.PinStyle = r.package;
        trace->Clear();
        for (int command : {kCmdRead, kCmdProgram, kCmdErase}) EXPECT_EQ(Run(command), -1);
        EXPECT_TRUE(ui.LogHas(r.text)) << ui.LogText();
        ExpectNothingSwitchedOn();
    }
}

// Every bit of every row lands on its own fuse, and every fuse is reached
// (the user signature row shifts 68 bits past the map).
TEST(IspFourWireRows, EachLayoutCoversTheFuseMapOnce) {
    std::vector<int> hits(5892, 0);
    for (int row = 0; row <= 45; ++row)
        for (int j = 0; j < RowBits_361(row); ++j) {
            const int f = RowFuse_361(row, j);
            ASSERT_GE(f, 0);
            if (row == 44 && j >= 64) {
                EXPECT_GE(f, 5892);
                continue;
            }
            ASSERT_LT(f, 5892) << "row " << row << " bit " << j;
            ++hits[static_cast<std::size_t>(f)];
        }
    EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; }));
    std::vector<int> gds(219, 0);
    const int rows[] = {11, 2, 3}, bits[] = {11, 16, 22};
    for (int g = 0; g < 3; ++g)
        for (int r = 0; r < rows[g]; ++r)
            for (int k = 0; k < bits[g]; ++k) {
                const int f = RowFuse_372(g, r, k);
                ASSERT_GE(f, 0);
                ASSERT_LT(f, 219);
                ++gds[static_cast<std::size_t>(f)];
            }
    EXPECT_TRUE(std::all_of(gds.begin(), gds.end(), [](int h) { return h == 1; }));
    EXPECT_EQ(RowFuse_361(1, 2), 89);
    EXPECT_EQ(RowFuse_361(43, 131), 5807);
    EXPECT_EQ(RowFuse_361(45, 0), 5809);
    EXPECT_EQ(RowFuse_361(45, 19), 5826);
    EXPECT_EQ(RowFuse_361(44, 63), 5891);
    EXPECT_EQ(RowFuse_372(0, 10, 10), 120);
    EXPECT_EQ(RowFuse_372(1, 1, 0), 137);
    EXPECT_EQ(RowFuse_372(2, 2, 21), 218);
    EXPECT_EQ(RowFuse_372(2, 3, 0), -1);
}

}  // namespace
}  // namespace fennick::test
