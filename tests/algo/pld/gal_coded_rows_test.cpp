// The signature-coded GAL records with a parallel row address on simulated
// programmers: a JEDEC file to the chip and back, security and the erase
// that frees it, a stuck fuse, the signature's refusals, the user's break,
// a package without pins, and the row layouts.
#include "algo/pld/gal_coded_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/pld/pld_bench.h"
#include "buffer/data_files.h"
#include "engine/op_state.h"
#include "sim/chips/gal_serial_row.h"

namespace fennick::test {
namespace {

struct CodedCase {
    const char* device;
    int model;
};

class CodedGalBench : public PldBench {
protected:
    void Seat(sim::GalChipRow row) { board->Sock().chip = sim::MakeGalChip(row); }
    bool Secured() { return Chip()[(Fuses() + 7) / 8 + 8] != 0xFF; }
    std::uint32_t ArrayFuses() const { return CurDev.Algo == kAlgoGalCoded20 ? 2048 : 2560; }
};

class CodedGalRoundTrip : public CodedGalBench, public ::testing::WithParamInterface<CodedCase> {};

TEST_P(CodedGalRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Attach(GetParam().device, GetParam().model);
    const std::vector<int> map = JedecRoundTrip();
    if (HasFailure()) return;

    // Security: no check follows; the array reads all ones, the rest stays readable.
    ExpectSecurityHoldsUntilErased(map, ArrayFuses(), [this] { return Secured(); });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

INSTANTIATE_TEST_SUITE_P(Devices, CodedGalRoundTrip,
                         ::testing::Values(CodedCase{"GAL16VP8B", 0}, CodedCase{"GAL16VP8B", 8},
                                           CodedCase{"GAL20VP8B", 0}, CodedCase{"GAL20VP8B", 9},
                                           CodedCase{"GAL20VP8B(PLCC28)", 0}, CodedCase{"GAL20VP8B(PLCC28)", 4},
                                           CodedCase{"GAL20VP8B", 1}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST_F(CodedGalBench, AStuckFuseFailsTheVerifyAtItsNumber) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("GAL20VP8B", model);
        ExpectStuckFuseFailsAt(100, "Fail address:100(64h)");
    }
}

TEST_F(CodedGalBench, TheSignatureChoosesTheLevelsAndRefusesWhatTheRecordCannotServe) {
    struct Row {
        const char* device;
        void (*change)(sim::GalChipRow&);
        int command, result;
        int vpp;  // highest level of the programming channel (0.1 V), 0 not checked
    };
    const Row rows[] = {
        // Voltage code 21 is 15.5 V to program; the read level is coded too (16: 13.0 V).
        {"GAL16VP8B", nullptr, kCmdProgram, 1, 155},
        {"GAL16VP8B", [](sim::GalChipRow& r) { r.readVoltageCode = 16; }, kCmdRead, 1, 130},
        {"GAL16VP8B", [](sim::GalChipRow& r) { r.deviceCode = 0x3D; }, kCmdRead, -1, 0},
        {"GAL20VP8B", [](sim::GalChipRow& r) { r.deviceCode = 0x1D; }, kCmdRead, -1, 0},
        {"GAL20VP8B", [](sim::GalChipRow& r) { r.algorithmCode = 4; }, kCmdRead, -1, 0},
        {"GAL20VP8B", [](sim::GalChipRow& r) { r.maker = 143; }, kCmdProgram, -1, 0},
        // A width the signature does not code refuses the operation that needs it.
        {"GAL20VP8B", [](sim::GalChipRow& r) { r.programCode = 14; }, kCmdProgram, -1, 0},
        {"GAL16VP8B", [](sim::GalChipRow& r) { r.programCode = 15; }, kCmdSecurity, -1, 0},
        {"GAL16VP8B", [](sim::GalChipRow& r) { r.programCode = 15; }, kCmdErase, 1, 0},
        {"GAL20VP8B", [](sim::GalChipRow& r) { r.eraseCode = 7; }, kCmdErase, -1, 0},
        {"GAL20VP8B", [](sim::GalChipRow& r) { r.eraseCode = 7; }, kCmdRead, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.device) + ", command " + std::to_string(r.command));
        Attach(r.device, 0);
        sim::GalChipRow chip = *sim::FindGalChipRow(r.device);
        if (r.change) r.change(chip);
        Seat(chip);
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, n % 3 == 0);
        const std::vector<std::uint8_t> before = Chip();
        trace->Clear();
        const int lines = static_cast<int>(ui.log.size());
        EXPECT_EQ(Run(r.command), r.result) << ui.LogText();
        const bool id = LoggedSince(static_cast<std::size_t>(lines), "Incorrect device ID.");
        EXPECT_EQ(id, r.result == -1) << ui.LogText();
        if (r.result == -1) {
            EXPECT_EQ(Chip(), before) << "a refused chip is not touched";
            for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), n % 3 == 0 ? 1 : 0) << n;
        }
        const int channel = CurFileDevice().pinCount == 28 ? 1 : 2;
        if (r.vpp) {
            EXPECT_EQ(HighestSupplyLevel(*trace, channel), r.vpp);
        }
    }
}

TEST_F(CodedGalBench, AnAbortStopsBeforeTheNextPulseAndAReadChangesOnlyWhatItRead) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("GAL16VP8B", model);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        FillMap(0);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(ChipFuse(0), 0) << "row 0 was written";
        EXPECT_EQ(ChipFuse(31), 1) << "row 31 had no pulse";
        EXPECT_EQ(ChipFuse(2201), 1) << "nor the architecture row";

        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();  // every fuse 0 on the chip
        FillMap(1);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(GetBufBit(0), 0) << "row 0 was read";
        EXPECT_EQ(GetBufBit(31), 1) << "row 31 was not: the map keeps its fuse";
        EXPECT_EQ(GetBufBit(2201), 1);
    }
}

// A row offers only the programmers whose supply switches reach the part's
// VCC and ground pins: on each of them the signature (or identifier) reads.
TEST_F(CodedGalBench, EveryProgrammerARowOffersPowersThePart) {
    for (const char* device : {"GAL16VP8B", "GAL20VP8B", "GAL20VP8B(PLCC28)", "ispGAL22V10", "ispGAL22V10(PLCC28)",
                               "ispGDS14", "ispGDS18", "ispGDS22"}) {
        const DeviceEntry* dev = FindDevice(device);
        ASSERT_NE(dev, nullptr) << device;
        for (int model : {0, 1, 4, 5, 6, 7, 8, 9}) {
            if (!(dev->Models & ModelBit(model)) || !IsDevSupportedOn(*dev, model)) continue;
            SCOPED_TRACE(std::string(device) + " on model " + std::to_string(model));
            Attach(device, model);
            EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        }
    }
}

TEST_F(CodedGalBench, APackageWithoutPinsIsRefusedBeforeAnySupply) {
    Attach("GAL20VP8B", 0);
    CurDev.PinStyle = 4;  // a 20-pin package: the record has no pins for it
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
    ExpectNothingSwitchedOn();
}

// Each record's own steps on both transports: one programming pulse a row
// (P/V high around the strobe), the clocks each row shifts before it (the
// signature's 64 ahead of the first row, 90 for the architecture row).
TEST_F(CodedGalBench, ProgramGivesOnePulseARowWithTheRowsBitsBeforeIt) {
    struct Case {
        const char* device;
        int model;
        int sclk, stb, pv, rows;
    };
    for (const Case& c : {Case{"GAL16VP8B", 0, 22, 24, 33, 34}, Case{"GAL16VP8B", 8, 22, 24, 33, 34},
                          Case{"GAL20VP8B", 0, 22, 24, 34, 42}, Case{"GAL20VP8B", 9, 22, 24, 34, 42},
                          Case{"GAL20VP8B(PLCC28)", 4, 22, 24, 36, 42}}) {
        SCOPED_TRACE(std::string(c.device) + " on model " + std::to_string(c.model));
        Attach(c.device, c.model);
        FillMap(0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        std::vector<int> clocks;
        int run = 0, sclk = 0, stb = 1, pv = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == c.sclk) {
                if (e.b == 1 && sclk == 0) ++run;
                sclk = e.b;
            } else if (e.a == c.pv) {
                pv = e.b;
            } else if (e.a == c.stb) {
                if (e.b == 0 && stb == 1 && pv == 1) clocks.push_back(run), run = 0;
                stb = e.b;
            }
        }
        std::vector<int> want(static_cast<std::size_t>(c.rows), 64);
        want.front() = 128;
        want.back() = 90;
        EXPECT_EQ(clocks, want);
    }
}

// Every bit of every row lands on its own fuse, and every fuse is reached.
TEST(CodedGalRows, EachRowLayoutCoversTheFuseMapOnce) {
    for (int algo : {kAlgoGalCoded20, kAlgoGalCoded24}) {
        SCOPED_TRACE(algo);
        ExpectRowsCoverFusesOnce(
            FuseCountGal(algo), RowCountGal(algo), [algo](int row) { return RowBitsGal(algo, row); },
            [algo](int row, int j) { return RowFuseGal(algo, row, j); });
    }
    // clang-format off
    ExpectRowFuses({
        {357, 0, 1, 32}, {357, 31, 63, 2047}, {357, 32, 0, 2056}, {357, 33, 0, 2201},
        {357, 33, 7, 2194}, {357, 33, 8, 2048}, {357, 33, 12, 2193}, {357, 33, 89, 2055},
        {358, 1, 2, 81}, {358, 40, 63, 2631}, {358, 41, 0, 2713}, {358, 41, 16, 2635},
        {358, 41, 17, 2640}, {358, 41, 85, 2704}},
        RowFuseGal);
    // clang-format on
    EXPECT_EQ(RowFuseGal(357, 33, 90), -1);
    EXPECT_EQ(RowFuseGal(358, 42, 0), -1);
}

}  // namespace
}  // namespace fennick::test
