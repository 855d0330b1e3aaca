// The signature-coded GAL records with a shifted row address on simulated
// programmers: a JEDEC file to the chip and back, the row of used columns,
// security and the erase that frees it, a stuck fuse, the signature's
// levels and refusals, the user's break, each record's own steps, and the
// row layouts.
#include "algo/pld/gal_coded_shifted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "algo/pld/pld_bench.h"
#include "buffer/data_files.h"
#include "engine/op_state.h"
#include "sim/chips/gal_shifted_row.h"

namespace fennick::test {
namespace {

class ShiftedCodedGal : public PldBench {
protected:
    // The model's image: the map up to the end of the user-signature row,
    // the security byte, then the row of used columns.
    std::size_t MapBytes() const { return CurDev.Algo == 223 ? (7848 + 150 + 7) / 8 : (6368 + 122 + 7) / 8; }
    bool Secured() { return Chip()[MapBytes()] != 0xFF; }
    int ColumnCell(int j) { return (Chip()[MapBytes() + 1 + static_cast<std::size_t>(j / 8)] >> (j % 8)) & 1; }
    std::uint32_t ArrayFuses() const { return CurDev.Algo == 223 ? 7800 : 6344; }
};

struct ShiftedCase {
    const char* device;
    int model;
};

class ShiftedCodedGalRoundTrip : public ShiftedCodedGal, public ::testing::WithParamInterface<ShiftedCase> {};

TEST_P(ShiftedCodedGalRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Attach(GetParam().device, GetParam().model);
    const std::vector<int> map = JedecRoundTrip();
    if (HasFailure()) return;
    // The row of used columns: bit j is 1 when column j holds a 1.
    const int bits = CurDev.Algo == 223 ? 150 : 122;
    for (int j = 0; j < bits; ++j) {
        int any = 0;
        for (int r = 0; r < 52; ++r) any |= map[static_cast<std::size_t>(j * 52 + r)];
        ASSERT_EQ(ColumnCell(j), any) << "column " << j;
    }

    ExpectSecurityHoldsUntilErased(map, ArrayFuses(), [this] { return Secured(); });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

INSTANTIATE_TEST_SUITE_P(Devices, ShiftedCodedGalRoundTrip,
                         ::testing::Values(ShiftedCase{"GAL26V12", 0}, ShiftedCase{"GAL26V12", 8},
                                           ShiftedCase{"GAL26V12", 4}, ShiftedCase{"GAL26CLV12", 0},
                                           ShiftedCase{"GAL26CLV12", 8}, ShiftedCase{"GAL26CLV12", 5}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST_F(ShiftedCodedGal, AStuckFuseFailsAtItsNumber) {
    // 223 compares each row while programming the next (parallel models);
    // 365 and the USB models leave it to the verify.
    for (const ShiftedCase& c : {ShiftedCase{"GAL26V12", 0}, ShiftedCase{"GAL26V12", 8}, ShiftedCase{"GAL26CLV12", 0},
                                 ShiftedCase{"GAL26CLV12", 9}}) {
        SCOPED_TRACE(std::string(c.device) + " on model " + std::to_string(c.model));
        Attach(c.device, c.model);
        ExpectStuckFuseFailsAt(105, "Fail address:105(69h)");
    }
}

TEST_F(ShiftedCodedGal, TheSignatureChoosesTheLevelsAndRefusesWhatTheRecordCannotServe) {
    constexpr std::array<int, 5> kRead130 = {2, 3, 4, 20, 16}, kRead110 = {2, 3, 4, 20, 12};
    constexpr std::array<int, 5> kNoProgram14 = {2, 3, 14, 20, 10}, kNoProgram15 = {2, 3, 15, 20, 10};
    constexpr std::array<int, 5> kNoErase = {2, 7, 4, 20, 10};
    struct Row {
        const char* device;
        const std::array<int, 5>* codes;  // verify, erase, program, voltages; null: the part's own
        int algorithmCode, deviceCode, maker;  // 0: the part's own
        int command, result;
        int vpp;  // highest level of channel 2 (0.1 V), 0 not checked
    };
    const Row rows[] = {
        // 223: programming voltage code 20 is 15.0 V; a read level at or
        // below 12.0 V keeps the first 12.0 V, one above it is reached.
        {"GAL26V12", nullptr, 0, 0, 0, kCmdProgram, 1, 150},
        {"GAL26V12", nullptr, 0, 0, 0, kCmdRead, 1, 120},
        {"GAL26V12", &kRead130, 0, 0, 0, kCmdRead, 1, 130},
        {"GAL26V12", nullptr, 5, 0x5C, 161, kCmdRead, 1, 0},
        {"GAL26V12", nullptr, 4, 0x5D, 161, kCmdRead, -1, 0},
        {"GAL26V12", nullptr, 5, 0x59, 161, kCmdRead, -1, 0},
        {"GAL26V12", nullptr, 5, 0x5D, 143, kCmdProgram, -1, 0},
        // 365: the levels are reached from the first 10.0 V.
        {"GAL26CLV12", &kRead110, 0, 0, 0, kCmdRead, 1, 110},
        {"GAL26CLV12", nullptr, 0x25, 0x58, 161, kCmdRead, 1, 100},
        {"GAL26CLV12", nullptr, 5, 0x59, 161, kCmdRead, -1, 0},
        {"GAL26CLV12", nullptr, 0x15, 0x5D, 161, kCmdRead, -1, 0},
        // A width the signature does not code refuses the operation that needs it.
        {"GAL26V12", &kNoProgram14, 0, 0, 0, kCmdProgram, -1, 0},
        {"GAL26V12", &kNoProgram15, 0, 0, 0, kCmdSecurity, -1, 0},
        {"GAL26V12", &kNoProgram15, 0, 0, 0, kCmdErase, 1, 0},
        {"GAL26CLV12", &kNoErase, 0, 0, 0, kCmdErase, -1, 0},
        {"GAL26CLV12", &kNoErase, 0, 0, 0, kCmdRead, 1, 0},
        {"GAL26CLV12", &kNoProgram14, 0, 0, 0, kCmdProgram, -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.device) + ", command " + std::to_string(r.command) + ", device code " +
                     std::to_string(r.deviceCode));
        Attach(r.device, 0);
        if (r.codes)
            board->Sock().chip = sim::MakeGalShiftedChip(r.device, r.codes);
        else if (r.deviceCode)
            board->Sock().chip = sim::MakeGalShiftedChipWithId(r.device, r.algorithmCode, r.deviceCode, r.maker);
        ui.log.clear();
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, n % 3 == 0);
        const std::vector<std::uint8_t> before = Chip();
        trace->Clear();
        EXPECT_EQ(Run(r.command), r.result) << ui.LogText();
        EXPECT_EQ(ui.LogHas("Incorrect device ID."), r.result == -1) << ui.LogText();
        if (r.result == -1) {
            EXPECT_EQ(Chip(), before) << "a refused chip is not touched";
            for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), n % 3 == 0 ? 1 : 0) << n;
        }
        if (r.vpp) {
            EXPECT_EQ(HighestSupplyLevel(*trace, 2), r.vpp);
        }
    }
}

// 365 raises VCC to 5 V only to program a part of the generation that asks
// for it; reading, and the other generation, stay at 3.3 V.
TEST_F(ShiftedCodedGal, OnlyTheRaisingGenerationProgramsAt5V) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        auto vccTop = [&](int generation, int command) {
            Attach("GAL26CLV12", model);
            board->Sock().chip = sim::MakeGalShiftedChipWithId("GAL26CLV12", generation, 0x59, 161);
            FillMap(1);
            trace->Clear();
            Run(command);
            int top = 0;
            for (const auto& e : trace->Events())
                if (e.kind == sim::TraceKind::Supply && e.a != 2) top = std::max(top, e.b);
            return top;
        };
        const int raised = vccTop(0x15, kCmdErase), low = vccTop(0x25, kCmdErase), read = vccTop(0x15, kCmdRead);
        EXPECT_GT(raised, low);
        EXPECT_EQ(low, read);
    }
}

TEST_F(ShiftedCodedGal, AnAbortIsTheUsersBreakAndAReadChangesOnlyWhatItRead) {
    for (const ShiftedCase& c : {ShiftedCase{"GAL26V12", 8}, ShiftedCase{"GAL26CLV12", 0},
                                 ShiftedCase{"GAL26CLV12", 8}}) {
        SCOPED_TRACE(std::string(c.device) + " on model " + std::to_string(c.model));
        Attach(c.device, c.model);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        FillMap(0);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(ChipFuse(0), 0) << "row 0 was written";
        EXPECT_EQ(ChipFuse(51), 1) << "row 51 had no pulse";

        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        FillMap(1);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(GetBufBit(0), 0) << "row 0 was read";
        EXPECT_EQ(GetBufBit(51), 1) << "row 51 was not: the map keeps its fuse";
    }
}

// Each record's own steps on both transports: the clocks before each
// programming pulse (P/V high around the strobe). 223: the signature's
// address and 150 bits, row 0 and its address; then each row's 150 bits
// compared and replaced and the next address; the 48 architecture bits; the
// 23 clocks of its check, the column row and address 53. 365: address, data,
// address for each row; the 24 architecture bits; the column row.
TEST_F(ShiftedCodedGal, ProgramGivesEachRecordsClocksBetweenItsPulses) {
    struct Case {
        const char* device;
        int model;
        std::vector<int> want;
    };
    auto build = [](int first, int each, int rows, std::vector<int> tail) {
        std::vector<int> v{first};
        v.insert(v.end(), static_cast<std::size_t>(rows), each);
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    const std::vector<int> want223 = build(6 + 150 + 156, 156, 52, {48, 23 + 156});
    const std::vector<int> want365 = build(6 + 122 + 134, 134, 52, {24, 128});
    for (const Case& c : {Case{"GAL26V12", 0, want223}, Case{"GAL26V12", 8, want223}, Case{"GAL26CLV12", 0, want365},
                          Case{"GAL26CLV12", 9, want365}}) {
        SCOPED_TRACE(std::string(c.device) + " on model " + std::to_string(c.model));
        Attach(c.device, c.model);
        FillMap(0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        std::vector<int> clocks;
        int run = 0, sclk = 0, stb = 1, pv = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == 22) {
                if (e.b == 1 && sclk == 0) ++run;
                sclk = e.b;
            } else if (e.a == 13) {
                pv = e.b;
            } else if (e.a == 24) {
                if (e.b == 0 && stb == 1 && pv == 1) clocks.push_back(run), run = 0;
                stb = e.b;
            }
        }
        EXPECT_EQ(clocks, c.want);
    }
}

// Every bit of every row lands on its own fuse, and every fuse is reached.
TEST(ShiftedCodedGalRows, EachRowLayoutCoversTheFuseMapOnce) {
    for (int algo : {kAlgoGalCodedShifted5V, kAlgoGalCodedShifted3V}) {
        SCOPED_TRACE(algo);
        ExpectRowsCoverFusesOnce(
            FuseCountGalShifted(algo), RowCountGalShifted(algo),
            [algo](int row) { return RowBitsGalShifted(algo, row); },
            [algo](int row, int j) { return RowFuseGalShifted(algo, row, j); });
    }
    // clang-format off
    ExpectRowFuses({
        {223, 0, 1, 52}, {223, 51, 149, 7799}, {223, 52, 0, 7848}, {223, 52, 149, 7997},
        {223, 53, 0, 7836}, {223, 53, 1, 7824}, {223, 53, 3, 7800}, {223, 53, 4, 7837},
        {223, 53, 47, 7811}, {365, 1, 2, 105}, {365, 51, 121, 6343}, {365, 52, 0, 6368},
        {365, 53, 0, 6345}, {365, 53, 1, 6344}, {365, 53, 23, 6366}},
        RowFuseGalShifted);
    // clang-format on
    EXPECT_EQ(RowFuseGalShifted(223, 53, 48), -1);
    EXPECT_EQ(RowFuseGalShifted(365, 54, 0), -1);
}

}  // namespace
}  // namespace fennick::test
