// ATF1500-type CPLDs in parallel programming mode on simulated programmers:
// the row map, a JEDEC file through program and read back, a stuck cell, the
// signature check, security, an abort, the refused package, and the pin
// work of the strobes, rows and entry sequence.
#include "algo/pld/atf1500_parallel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pld_bench.h"

namespace fennick::test {
namespace {

// Every fuse of each variant is one bit of one row; literal positions from
// the row table.
TEST(Atf1500RowMap, InRangeAndOneToOne) {
    for (int sub : {0, 1}) {
        SCOPED_TRACE(sub);
        const std::uint32_t fuses = sub == 1 ? 24994 : 24993;
        std::set<std::uint32_t> seen;
        for (int row = 0; row < 256; ++row)
            for (int bit = 0; bit < 177; ++bit)
                if (const auto f = FuseNoAtf1500_242(row, bit, sub)) {
                    EXPECT_LT(*f, fuses);
                    EXPECT_TRUE(seen.insert(*f).second) << "fuse " << *f << " twice";
                }
        EXPECT_EQ(seen.size(), fuses);
    }
    struct Case {
        int row, bit, sub;
        std::optional<std::uint32_t> fuse;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {1, 0, 0, 1},
        {0, 1, 0, 152},
        {151, 159, 0, 24319},
        {0, 160, 0, 24320},
        {31, 175, 0, 24831},
        {32, 160, 0, std::nullopt},
        {254, 0, 0, 24832},
        {254, 159, 0, 24991},
        {254, 160, 0, std::nullopt},
        {1, 176, 0, 24992},
        {5, 176, 0, std::nullopt},
        {5, 176, 1, 24993},
        {0, 176, 1, std::nullopt},
        {246, 0, 0, std::nullopt},
        {255, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FuseNoAtf1500_242(c.row, c.bit, c.sub), c.fuse) << c.row << "/" << c.bit;
}

struct Atf1500Case {
    const char* device;
    int model;
};

class Atf1500Chip : public PldBench, public ::testing::WithParamInterface<Atf1500Case> {
protected:
    void SetUp() override {
        PldBench::SetUp();
        svInsertTest.Set(0);
        Attach(GetParam().device, GetParam().model);
    }
    // Cell (row, bit) of the model's image: rows 0 .. 151, then 254.
    int Cell(int row, int bit) {
        const int stored = row == 254 ? 152 : row;
        return (Chip()[static_cast<std::size_t>(stored * 23 + bit / 8)] >> (bit % 8)) & 1;
    }
};

// A JEDEC file goes into the chip and comes back as the same file.
TEST_P(Atf1500Chip, JedecFileRoundTrip) {
    const std::string in = WriteJedec();
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
    std::vector<int> map(Fuses());
    for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (int row = 0; row < 152; ++row)
        for (int bit = 0; bit < 177; ++bit) {
            const auto f = FuseNoAtf1500_242(row, bit, SubAlgo);
            ASSERT_EQ(Cell(row, bit), f ? map[*f] : 1) << row << "/" << bit;
        }
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed part is not blank";
    FillMap(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";
}

// A cell that stays 1 fails the verify at its JEDEC number.
TEST_P(Atf1500Chip, StuckCellIsReportedAtItsFuse) {
    FillMap(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    faults->stuckBitAddr = 2 * 23;  // row 2, bits 0 .. 7
    faults->stuckBitMask = 0x02;    // bit 1: fuse 2 + 152
    svVfyAfterPgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("154(9Ah)")) << ui.LogText();
}

// A signature no part has: refused with its message, nothing written.
TEST_P(Atf1500Chip, AnotherSignatureIsRefused) {
    faults->wrongId = true;
    FillMap(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    const auto& a = Chip();
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// Security programs bit 176 of row 0 alone; the secured part reads zeros
// until an erase.
TEST_P(Atf1500Chip, SecurityProgramsTheLastBitOfRowZero) {
    FillMap(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Cell(0, 176), 0);
    for (int bit = 0; bit < 176; ++bit) ASSERT_EQ(Cell(0, bit), 1) << bit;
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a secured part reads zeros";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// Yes to "Abort?" while programming gives 3 with the socket off.
TEST_P(Atf1500Chip, AbortWhileProgrammingGivesThree) {
    FillMap(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svEraseBeforePgm.Set(0);
    EscAtPercent esc(30);
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_EQ(Cell(151, 0), 1) << "the last rows were not written";
}

// Another package: refused before any supply goes on.
TEST_P(Atf1500Chip, APackageWithoutPinsIsRefusedUnpowered) {
    CurDev.PinStyle = 0x3FF;
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
    ExpectNothingSwitchedOn();
}

INSTANTIATE_TEST_SUITE_P(Devices, Atf1500Chip,
                         ::testing::Values(Atf1500Case{"ATF1500", 0}, Atf1500Case{"ATF1500", 8},
                                           Atf1500Case{"ATF1500A", 0}, Atf1500Case{"ATF1500A", 8}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The pin work of one read and one program, on the port and the queued
// transport: with the entry (SubAlgo 0) every read strobe takes channels 3
// and 4 to 5.0 V and back to 6.2 V; the entry clocks 32 pulses on pin 45;
// a row is 176 clocks and one pulse with program enable high.
class Atf1500Trace : public PldBench, public ::testing::WithParamInterface<int> {};

TEST_P(Atf1500Trace, StrobesRowsAndEntry) {
    svInsertTest.Set(0);
    Attach("ATF1500", GetParam());
    FillMap(1);
    trace->Clear();
    ASSERT_EQ(RdAtf1500_242(3), 1) << ui.LogText();
    int strobes = 0, drops = 0, raises = 0, vppOn = 0;
    bool low = false;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Supply && (e.a == 3 || e.a == 4)) {
            if (e.b == 5000) ++drops;
            if (e.b == 6200) ++raises;
        }
        if (e.kind == sim::TraceKind::Switch && e.b == 1 && e.a == 45) ++vppOn;
        if (e.kind == sim::TraceKind::Pin && e.a == 4) {
            if (e.b == 0) low = true;
            if (e.b == 1 && low) ++strobes, low = false;
        }
    }
    // The signature row, rows 0 .. 151 and 254: 154 read strobes, after the
    // strobe's rise at power-up and in the entry.
    EXPECT_EQ(strobes, 154 + 2);
    EXPECT_EQ(drops, 2 * 154);
    EXPECT_EQ(raises, 2 * 154 + 2) << "and once at the entry";
    EXPECT_GE(vppOn, 1) << "the entry puts the high voltage on the clock pin";

    trace->Clear();
    ASSERT_EQ(PgmAtf1500_242(), 1) << ui.LogText();
    int clocks = 0, pulses = 0, enable = 0;
    for (const auto& e : trace->Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == 46) enable = e.b;
        if (e.a == 45 && e.b == 1) ++clocks;
        if (e.a == 4 && e.b == 0 && enable == 1) ++pulses;
    }
    EXPECT_EQ(pulses, 153);
    EXPECT_EQ(clocks, 1 + 32 + 176 + 153 * 176) << "entry, signature read, rows";
}

// The eight-socket board's socket supply path adds about 1 V to channel 4,
// which the entry variant sets to 6.2 V directly: it is refused there
// unpowered.
TEST_F(PldBench, Atf1500EntryVariantIsRefusedOnTheEightSocketBoard) {
    svInsertTest.Set(0);
    Attach("ATF1500", 3);
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("not available on this programmer")) << ui.LogText();
    ExpectNothingSwitchedOn();
}

INSTANTIATE_TEST_SUITE_P(Models, Atf1500Trace, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

}  // namespace
}  // namespace fennick::test
