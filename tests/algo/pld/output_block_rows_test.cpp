// The serial-row PLDs with output-block rows on simulated programmers with
// their chip model in the socket: a JEDEC file to each kind and back,
// security and the erase that frees it, a stuck fuse, the signature, the
// user's break, a package without a pin map, the variants, and the row
// layouts.
#include "algo/pld/output_block_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/pld/pld_bench.h"
#include "catalogue/current_device.h"
#include "engine/op_state.h"

namespace fennick::test {
namespace {

class OutputRowsBench : public PldBench {
protected:
    std::uint32_t fuses = 0;      // the map of the file
    std::uint32_t chipFuses = 0;  // the part's own cells (the user signature is not one)

    void Seat(const char* device, int model) {
        Attach(device, model);
        const DeviceEntry* dev = FindDevice(device);
        fuses = CurDev.Size;
        chipFuses = dev->UesLen ? dev->UesAddr : dev->Size;
    }
    bool Secured() { return Chip()[(chipFuses + 7) / 8] != 0xFF; }
    void FillArray(int v) {
        for (std::uint32_t n = 0; n < chipFuses; ++n) SetBufBit(n, v);
    }
};

struct OutputRowsCase {
    const char* device;
    int model;
    int securedReads;  // what every fuse of a secured part reads
};

class OutputRowsRoundTrip : public OutputRowsBench, public ::testing::WithParamInterface<OutputRowsCase> {};

TEST_P(OutputRowsRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Seat(GetParam().device, GetParam().model);
    const std::string in = WriteJedec();
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
    std::vector<int> map(fuses);
    for (std::uint32_t n = 0; n < fuses; ++n) map[n] = GetBufBit(n);

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < chipFuses; ++n) ASSERT_EQ(ChipFuse(n), map[n]) << "chip fuse " << n;

    FillArray(GetParam().securedReads ^ 1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < fuses; ++n) ASSERT_EQ(GetBufBit(n), map[n]) << "read fuse " << n;
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();  // with its check
    EXPECT_TRUE(Secured());
    FillArray(GetParam().securedReads ^ 1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < chipFuses; ++n)
        ASSERT_EQ(GetBufBit(n), GetParam().securedReads) << "a secured part hides fuse " << n;
    for (std::uint32_t n = 0; n < fuses; ++n) SetBufBit(n, map[n]);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(Secured()) << "the erase frees it";
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// Each record's pins, delays and pulses in order, as one number a kind and
// transport: erase, program a pattern, read it back.
TEST_F(OutputRowsBench, EachRecordKeepsItsPinSequenceOnEachTransport) {
    struct Row {
        const char* device;
        int model;
        std::size_t events;
        std::uint64_t fingerprint;
    };
    const Row rows[] = {
        {"PALCE22V10", 0, 193135, 1218463084876619597ull},
        {"PALCE22V10", 8, 163603, 17694251792237101857ull},
        {"PALCE26V12", 0, 148145, 1460180508815423410ull},
        {"PALCE26V12", 8, 217655, 7497450727007691060ull},
        {"PALCE29M16", 0, 314563, 1257870379889132630ull},
        {"PALCE29M16(PLCC28)", 8, 422923, 12764626392566715246ull},
        {"SERROW-20RA10", 0, 84706, 1356672573448702841ull},
        {"SERROW-20RA10(PLCC28)", 8, 95880, 5694168694323462242ull},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.device) + " on model " + std::to_string(r.model));
        Seat(r.device, r.model);
        for (std::uint32_t n = 0; n < chipFuses; ++n) SetBufBit(n, SeededFuse(n, 3));
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(trace->Events().size(), r.events);
        EXPECT_EQ(TraceFingerprint(), r.fingerprint);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, OutputRowsRoundTrip,
    ::testing::Values(OutputRowsCase{"PALCE22V10", 0, 0}, OutputRowsCase{"PALCE22V10", 8, 0},
                      OutputRowsCase{"PALCE22V10(PLCC28)", 4, 0}, OutputRowsCase{"SERROW-22V10-PT", 0, 0},
                      OutputRowsCase{"SERROW-22V10-LV", 8, 0}, OutputRowsCase{"PALCE26V12", 0, 0},
                      OutputRowsCase{"PALCE26V12", 8, 0}, OutputRowsCase{"SERROW-26V12-B", 6, 0},
                      OutputRowsCase{"PALCE29M16", 0, 1}, OutputRowsCase{"PALCE29M16(PLCC28)", 8, 1},
                      OutputRowsCase{"PALCE29MA16", 4, 1}, OutputRowsCase{"SERROW-20RA10", 0, 0},
                      OutputRowsCase{"SERROW-20RA10(PLCC28)", 8, 0}),
    [](const auto& info) {
        std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST_F(OutputRowsBench, AStuckFuseFailsTheVerifyAtItsNumber) {
    for (const char* device : {"PALCE22V10", "PALCE29M16"}) {
        Seat(device, 8);
        const std::uint32_t fuse = 4321;
        FillArray(1);
        SetBufBit(fuse, 0);
        faults->stuckBitAddr = fuse / 8;
        faults->stuckBitMask = 1u << (fuse % 8);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdProgram), -1) << device << ": the verify after programming finds it";
        EXPECT_EQ(OpState.FailAddr, fuse) << device;
        EXPECT_TRUE(ui.LogHas(" Fail address:4321(10E1h)")) << ui.LogText();
        faults->stuckBitMask = 0;
    }
}

TEST_F(OutputRowsBench, AnotherSignatureIsRefusedAndTheMapStaysAsItWas) {
    for (const char* device : {"PALCE22V10", "PALCE26V12", "PALCE29MA16"}) {
        Seat(device, 0);
        faults->wrongId = true;
        for (std::uint32_t n = 0; n < fuses; ++n) SetBufBit(n, n % 3 == 0);
        for (int cmd : {kCmdRead, kCmdProgram, kCmdErase, kCmdSecurity}) {
            EXPECT_EQ(Run(cmd), -1) << device << " " << cmd;
            EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
        }
        for (std::uint32_t n = 0; n < fuses; ++n) ASSERT_EQ(GetBufBit(n), n % 3 == 0 ? 1 : 0) << device << n;
        EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; })) << device;
        faults->wrongId = false;
    }
    // The 20RA10 kind only shows its signature.
    Seat("SERROW-20RA10", 0);
    faults->wrongId = true;
    FillArray(1);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_F(OutputRowsBench, APackageWithoutAPinMapOrAnUnknownGeometryIsRefusedBeforeAnySupply) {
    struct Entry {
        const char* device;
        int (*read)(int);
        int (*program)();
    };
    for (const Entry& e :
         {Entry{"PALCE22V10", RdSerRow_209, PgmSerRow_209}, Entry{"PALCE29M16", RdSerRow_393, PgmSerRow_393},
          Entry{"SERROW-20RA10", RdSerRow_210, PgmSerRow_210}}) {
        Seat(e.device, 0);
        CurDev.PinStyle = 4;  // a 20-pin package
        trace->Clear();
        EXPECT_EQ(e.read(2), -1) << e.device;
        EXPECT_EQ(e.program(), -1) << e.device;
        EXPECT_TRUE(ui.LogHas("No pin assignment for serial-row PLD")) << ui.LogText();
        for (const auto& ev : trace->Events()) ASSERT_NE(ev.kind, sim::TraceKind::Supply) << e.device;
    }
    Seat("PALCE29M16", 0);
    SubAlgo = 2;
    trace->Clear();
    EXPECT_EQ(RdSerRow_393(2), -1);
    EXPECT_EQ(EraSerRow_393(), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    for (const auto& ev : trace->Events()) ASSERT_NE(ev.kind, sim::TraceKind::Supply);
}

struct BreakCase {
    const char* device;
    int model;
    std::uint32_t lastRowFuse;  // a fuse of the last array row, never pulsed
};

class OutputRowsBreak : public OutputRowsBench, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(OutputRowsBreak, AnAbortStopsBeforeTheNextPulseAndAReadChangesOnlyWhatItRead) {
    Seat(GetParam().device, GetParam().model);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillArray(0);
    {
        EscAtPercent esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_EQ(ChipFuse(0), 0) << "row 0 had its pulse";
    EXPECT_EQ(ChipFuse(GetParam().lastRowFuse), 1) << "the last array row never had its pulse";
    EXPECT_EQ(board->Sock().chip != nullptr, true);

    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();  // every cell 0 on the chip
    FillArray(1);
    {
        EscAtPercent esc(30);
        EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    }
    EXPECT_EQ(GetBufBit(0), 0) << "the first word was read";
    EXPECT_EQ(GetBufBit(GetParam().lastRowFuse), 1) << "the last row was not: the map keeps its fuse";
}

INSTANTIATE_TEST_SUITE_P(Devices, OutputRowsBreak,
                         ::testing::Values(BreakCase{"PALCE22V10", 0, 43}, BreakCase{"PALCE22V10", 8, 43},
                                           BreakCase{"SERROW-20RA10", 0, 39}, BreakCase{"SERROW-20RA10", 8, 39},
                                           BreakCase{"PALCE26V12", 4, 51}, BreakCase{"PALCE29M16", 0, 57}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The variants: the four-pair erase of silicon ID 15, the term-use row,
// the supplies each kind applies.
TEST_F(OutputRowsBench, EachVariantKeepsItsOwnSteps) {
    // Silicon ID 15 needs four erase pairs (the model clears on the fourth).
    Seat("SERROW-22V10-PT", 0);
    FillArray(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    // The term-use row: every product term has an intact fuse except term 5
    // (fuses 220-263), which the map clears.
    ASSERT_EQ(Run(kCmdErase), 1);
    FillArray(1);
    for (std::uint32_t n = 5 * 44; n < 6 * 44; ++n) SetBufBit(n, 0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const std::size_t termRow = (5828 + 7) / 8 + 1;
    for (int k = 0; k < 132; ++k) {
        const int cell = (Chip()[termRow + static_cast<std::size_t>(k / 8)] >> (k % 8)) & 1;
        EXPECT_EQ(cell, k == 131 - 5 ? 0 : 1) << "position " << k;
    }
    EXPECT_EQ(pg.Vccp, 500);

    Seat("PALCE22V10", 0);  // SubAlgo 0 never writes the term-use row
    ASSERT_EQ(Run(kCmdErase), 1);
    FillArray(1);
    for (std::uint32_t n = 5 * 44; n < 6 * 44; ++n) SetBufBit(n, 0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(Chip().begin() + static_cast<std::ptrdiff_t>(termRow), Chip().end(),
                            [](std::uint8_t b) { return b == 0xFF; }));

    Seat("SERROW-22V10-LV", 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(pg.Vccp, 450) << "the low-voltage kind programs at 4.5 V";

    // The 26V12 kind reads at 4.4 V whatever the verify supply.
    Seat("PALCE26V12", 0);
    OpState.blankchar = 1;
    OpState.VCCV = 55;
    FillArray(1);
    EXPECT_EQ(RdSerRow_240(0), 1) << ui.LogText();
    EXPECT_EQ(OpState.VCCP, 44);
}

TEST(OutputRowsLevels, TheSiliconIdChoosesTheLevels) {
    struct Row {
        int id, program, editProgram, editOther;
        std::uint32_t eraseUs;
    };
    for (const Row& r : {Row{2, 135, 105, 105, 250000}, Row{3, 135, 105, 105, 250000}, Row{15, 135, 105, 105, 250000},
                         Row{8, 92, 92, 92, 50000}, Row{9, 87, 87, 87, 50000}, Row{10, 87, 87, 87, 50000},
                         Row{12, 90, 90, 87, 50000}}) {
        const auto l = SerRowLevelsFor(r.id);
        ASSERT_TRUE(l) << r.id;
        EXPECT_EQ(l->program, r.program) << r.id;
        EXPECT_EQ(l->editProgram, r.editProgram) << r.id;
        EXPECT_EQ(l->editOther, r.editOther) << r.id;
        EXPECT_EQ(l->firstEraseUs, r.eraseUs) << r.id;
    }
    for (int id : {0, 1, 4, 5, 6, 7, 11, 13, 14}) EXPECT_FALSE(SerRowLevelsFor(id)) << id;
}

// Every read bit lands on a fuse of the map in range, each fuse once;
// programming shifts every fuse (architecture cells repeated, as stated).
struct LayoutCase {
    int algo, subAlgo;
    std::uint32_t fuses;
};

class OutputRowsLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(OutputRowsLayout, ReadCoversEachFuseOnceAndProgrammingShiftsEveryFuse) {
    const auto [algo, sub, fuses] = GetParam();
    std::vector<int> read(fuses, 0), shifted(fuses, 0);
    for (int row : OutputRowRows(algo, sub)) {
        for (int w = 0; w < OutputRowWords(algo, row); ++w)
            for (int o = 0; o < OutputRowOutputs(algo); ++o) {
                const int f = OutputRowReadFuse(algo, sub, row, w, o);
                if (f < 0) continue;
                ASSERT_LT(f, static_cast<int>(fuses)) << row << " " << w << " " << o;
                ++read[static_cast<std::size_t>(f)];
            }
        for (int k = 0; k < OutputRowLength(algo, sub); ++k) {
            const int f = OutputRowShiftFuse(algo, sub, row, k);
            if (f < 0) continue;
            ASSERT_LT(f, static_cast<int>(fuses)) << row << " " << k;
            ++shifted[static_cast<std::size_t>(f)];
        }
    }
    for (std::uint32_t n = 0; n < fuses; ++n) {
        ASSERT_EQ(read[n], 1) << "read fuse " << n;
        ASSERT_GE(shifted[n], 1) << "shifted fuse " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Records, OutputRowsLayout,
                         ::testing::Values(LayoutCase{209, 0, 5828}, LayoutCase{240, 0, 7848}, LayoutCase{240, 1, 7848},
                                           LayoutCase{393, 0, 10460}, LayoutCase{393, 1, 11040},
                                           LayoutCase{210, 0, 3210}),
                         [](const auto& info) {
                             return "Algo" + std::to_string(info.param.algo) + "_" + std::to_string(info.param.subAlgo);
                         });

// Positions worked by hand from the layouts.
TEST(OutputRowsLayoutByHand, LiteralPositions) {
    // 209: output 0 of row 3, word 2: block 5368 + 2 * 44 + 3; output 9 word 0
    // is term 0; row 60 output 4 is fuse 5818; position 0 of row 3 is term 131.
    EXPECT_EQ(OutputRowReadFuse(209, 0, 3, 2, 0), 5368 + 88 + 3);
    EXPECT_EQ(OutputRowReadFuse(209, 0, 3, 10, 0), -1) << "block 0 has ten rows";
    EXPECT_EQ(OutputRowReadFuse(209, 0, 7, 0, 9), 7);
    EXPECT_EQ(OutputRowReadFuse(209, 0, 60, 0, 4), 5818);
    EXPECT_EQ(OutputRowReadFuse(209, 0, 61, 0, 9), 5809);
    EXPECT_EQ(OutputRowShiftFuse(209, 0, 3, 0), 131 * 44 + 3);
    EXPECT_EQ(OutputRowShiftFuse(209, 0, 60, 0), 43) << "before the first run: the last fuse of row 43";
    EXPECT_EQ(OutputRowShiftFuse(209, 0, 61, 5), 5808) << "before the first run: the last fuse of row 60";
    EXPECT_EQ(OutputRowShiftFuse(209, 0, 60, 6), 5826);
    EXPECT_EQ(OutputRowShiftFuse(209, 0, 61, 131), 5809);
    // 240: output 11 word 9 row 51 is term 9; row 62 output 3 is 7811 + 24 - 3;
    // SubAlgo 0 position 7 is past the first run end (6), SubAlgo 1 not (10).
    EXPECT_EQ(OutputRowReadFuse(240, 0, 51, 9, 11), 9 * 52 + 51);
    EXPECT_EQ(OutputRowReadFuse(240, 0, 62, 0, 3), 7832);
    EXPECT_EQ(OutputRowShiftFuse(240, 0, 60, 7), 7810);
    EXPECT_EQ(OutputRowShiftFuse(240, 1, 60, 7), 7811);
    EXPECT_EQ(OutputRowShiftFuse(240, 0, 2, 149), 2);
    // 393 SubAlgo 0: output 0 word 0 is its last term, 7; position 0 of row 1 is
    // term 8; row 61 output 2 is 10356; row 69 output 0 has none, output 2 10364.
    EXPECT_EQ(OutputRowReadFuse(393, 0, 4, 0, 0), 7 * 58 + 4);
    EXPECT_EQ(OutputRowReadFuse(393, 0, 4, 8, 0), 8 * 58 + 4);
    EXPECT_EQ(OutputRowShiftFuse(393, 0, 1, 0), 8 * 58 + 1);
    EXPECT_EQ(OutputRowShiftFuse(393, 0, 1, 9), 17 * 58 + 1) << "output 1 begins at position 9";
    EXPECT_EQ(OutputRowReadFuse(393, 0, 61, 0, 2), 10356);
    EXPECT_EQ(OutputRowReadFuse(393, 0, 69, 0, 0), -1);
    EXPECT_EQ(OutputRowReadFuse(393, 0, 69, 0, 2), 10364);
    // 393 SubAlgo 1: output 7's terms end 176, 175, 174: word 0 reads 174.
    EXPECT_EQ(OutputRowReadFuse(393, 1, 0, 0, 7), 174 * 58);
    EXPECT_EQ(OutputRowReadFuse(393, 1, 0, 10, 8), 186 * 58);
    // 210: row 5 word 3 output 2 is term 19; row 63 output 9 is 3209, shifted first.
    EXPECT_EQ(OutputRowReadFuse(210, 0, 5, 3, 2), 19 * 40 + 5);
    EXPECT_EQ(OutputRowShiftFuse(210, 0, 63, 0), 3209);
    EXPECT_EQ(OutputRowShiftFuse(210, 0, 63, 1), -1);
    EXPECT_EQ(OutputRowShiftFuse(210, 0, 63, 72), 3200);
}

}  // namespace
}  // namespace fennick::test
