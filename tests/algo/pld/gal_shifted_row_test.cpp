// The GAL records with a shifted row address on simulated programmers with
// the chip model in the socket: a JEDEC file to the chip and back, security
// and the erase that frees it, a stuck fuse, the signature's refusals, and
// fuse positions worked out by hand.
#include "sim/chips/gal_shifted_row.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "algo/pld/gal_shifted_row.h"
#include "algo/pld/pld_bench.h"

namespace fennick::test {
namespace {

struct ShiftedCase {
    const char* device;
    int model;
    std::uint32_t array;  // fuses of the AND array: a secured part reads them as 1
    // Fuses the variant neither writes nor reads: they stay erased on the
    // chip and as they were in the buffer.
    std::uint32_t keptFrom = 0, keptTo = 0;
    bool Kept(std::uint32_t n) const { return n >= keptFrom && n < keptTo; }
};

class ShiftedGalBench : public PldBench {
protected:
    void Fill(int (*f)(std::uint32_t)) {
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, f(n));
    }
    static int Pattern(std::uint32_t n) { return SeededFuse(n, 3); }
    // Clears the buffer before a read, but for the fuses the read leaves alone.
    void ClearAllBut(const ShiftedCase& c) {
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, c.Kept(n) ? Pattern(n) : 0);
    }

    std::string WriteJedec() { return WriteJedecOf(Pattern, 1); }
};

class ShiftedGalRoundTrip : public ShiftedGalBench, public ::testing::WithParamInterface<ShiftedCase> {};

TEST_P(ShiftedGalRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    const ShiftedCase& c = GetParam();
    Attach(c.device, c.model);
    const std::string in = WriteJedec();
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(ChipFuse(n), c.Kept(n) ? 1 : Pattern(n)) << "chip fuse " << n;
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed part is not blank";
    if (CurDev.Algo == 234) {
        // The row of used product terms: a term with any intact fuse.
        const std::size_t terms = (5960 + 7) / 8 + 1;
        for (std::uint32_t t = 0; t < 132; ++t) {
            int used = 0;
            for (std::uint32_t r = 0; r < 44; ++r) used |= Pattern(t * 44 + r);
            EXPECT_EQ((Chip()[terms + t / 8] >> (t % 8)) & 1, used) << "term " << t;
        }
    }

    ClearAllBut(c);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), Pattern(n)) << "read fuse " << n;
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ClearAllBut(c);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::uint32_t array = c.array;
    for (std::uint32_t n = 0; n < array; ++n) ASSERT_EQ(GetBufBit(n), 1) << "a secured array reads 1 at " << n;
    for (std::uint32_t n = array; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), Pattern(n)) << "still readable: " << n;
    Fill(Pattern);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << "the erase frees it";
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

INSTANTIATE_TEST_SUITE_P(Devices, ShiftedGalRoundTrip,
                         ::testing::Values(ShiftedCase{"GAL22V10D", 0, 5808}, ShiftedCase{"GAL22V10D", 8, 5808},
                                           ShiftedCase{"GAL22V10D(PLCC28)", 4, 5808}, ShiftedCase{"GAL20RA10", 0, 3200},
                                           ShiftedCase{"GAL20RA10(PLCC28)", 4, 3200},
                                           ShiftedCase{"GAL20RA10", 8, 3200}, ShiftedCase{"GAL18V10", 0, 3476},
                                           ShiftedCase{"GAL18V10", 8, 3476}, ShiftedCase{"GAL26CV12", 0, 6344},
                                           ShiftedCase{"GAL26CV12", 5, 6344}, ShiftedCase{"PALCE20RA10", 0, 3200},
                                           ShiftedCase{"PALCE20RA10", 8, 3200},
                                           ShiftedCase{"PALCE20RA10(PLCC28)", 0, 3200}, ShiftedCase{"GAL22LV10D", 4, 5828},
                                           ShiftedCase{"GAL22LV10D", 8, 5828}, ShiftedCase{"GAL20XV10", 0, 1600},
                                           ShiftedCase{"GAL20XV10", 8, 1600},
                                           ShiftedCase{"GAL20XV10(PLCC28)", 4, 1600},
                                           ShiftedCase{"EEPLD-20RA10-V1", 0, 3200, 3210, 3274},
                                           ShiftedCase{"EEPLD-20RA10-V1", 8, 3200, 3210, 3274}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// One fuse cleared in an otherwise intact map lands where the records'
// tables put it.
TEST_F(ShiftedGalBench, SingleFusesLandAtTheirJedecNumbers) {
    struct Row {
        const char* device;
        std::uint32_t fuse;
    };
    // 22V10: row 1 bit 2 is fuse 1 + 44 x 2; the architecture register swaps
    // pairs (its bit 0 is fuse 5809). 20RA10: architecture bits count down
    // from 3209. 18V10: row 35 bit 95 is 35 + 36 x 95. The parallel 20RA10
    // runs eight terms down in each byte of a row: row 5 bit 0 is fuse 285,
    // bit 7 fuse 5.
    const Row rows[] = {{"GAL22V10D", 89},   {"GAL22V10D", 5809},  {"GAL22V10D", 5828}, {"GAL20RA10", 3209},
                        {"GAL20RA10", 3273}, {"GAL18V10", 3455},   {"GAL26CV12", 6367}, {"PALCE20RA10", 285},
                        {"PALCE20RA10", 5},  {"PALCE20RA10", 3273}, {"GAL20XV10", 41},
                        {"GAL20XV10", 1630}, {"GAL20XV10", 1620},   {"GAL20XV10", 1631}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.device) + " fuse " + std::to_string(r.fuse));
        Attach(r.device, 0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Fill([](std::uint32_t) { return 1; });
        SetBufBit(r.fuse, 0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(ChipFuse(n), n == r.fuse ? 0 : 1) << n;
    }
}

TEST_F(ShiftedGalBench, AStuckFuseFailsAtItsAddress) {
    for (int model : {0, 8}) {
        Attach("GAL22V10D", model);
        ASSERT_EQ(Run(kCmdErase), 1);
        Fill([](std::uint32_t) { return 0; });
        faults->stuckBitAddr = 100;  // fuse 803 stays intact
        faults->stuckBitMask = 0x08;
        // The parallel model finds it while programming, the queued one in
        // the verify that follows.
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(OpState.FailAddr, 803u) << "model " << model;
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.FailAddr, 803u) << "model " << model;
    }
}

TEST_F(ShiftedGalBench, ARefusedSignatureLeavesTheMapAndTheChipAlone) {
    Attach("GAL22V10D", 8);
    faults->wrongId = true;
    Fill([](std::uint32_t n) { return static_cast<int>(n % 3 == 0); });
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), n % 3 == 0 ? 1 : 0) << n;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// The signature's codes choose the programming voltage and pulse, or refuse
// the part; the pulse is the strobe held low with program/verify high.
TEST_F(ShiftedGalBench, TheSignatureCodesChooseVoltageAndPulseOrRefuse) {
    struct Row {
        const char* device;
        int algorithm, deviceCode, maker;
        int result;
        int vpp;  // highest level on the programming channel, 0.1 V
        std::uint64_t pulseMs;
    };
    const Row rows[] = {
        {"GAL22V10D", 6, 72, 161, -1, 0, 0},  {"GAL22V10D", 5, 73, 143, 1, 150, 50},
        {"GAL22V10D", 1, 72, 32, 1, 154, 80}, {"GAL22V10D", 0, 74, 161, -1, 0, 0},
        {"GAL22V10D", 0, 72, 64, -1, 0, 0},   {"GAL18V10", 4, 80, 161, -1, 0, 0},
        {"GAL18V10", 5, 80, 161, 1, 165, 10}, {"GAL20RA10", 3, 97, 161, 1, 140, 80},
        {"GAL20RA10", 4, 96, 161, -1, 0, 0},  {"GAL26CV12", 1, 88, 161, 1, 157, 80},
        {"GAL20XV10", 2, 101, 161, 1, 145, 40}, {"GAL20XV10", 0, 101, 161, 1, 165, 10},
        {"GAL20XV10", 4, 101, 161, -1, 0, 0}, {"GAL20XV10", 0, 72, 161, -1, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.device) + " code " + std::to_string(r.algorithm));
        Attach(r.device, 0);
        board->Sock().chip = sim::MakeGalShiftedChipWithId(r.device, r.algorithm, r.deviceCode, r.maker);
        Fill([](std::uint32_t) { return 1; });
        SetBufBit(0, 0);
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), r.result) << ui.LogText();
        if (r.result == -1) {
            EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
        }
        if (r.result != 1) continue;
        int top = 0;
        std::uint64_t widest = 0, fell = 0;
        bool low = false, writing = false;
        const int strobe = r.device == std::string("GAL18V10") ? 22 : r.device == std::string("GAL26CV12") ? 24 : 25;
        const int pv = r.device == std::string("GAL18V10") ? 33 : r.device == std::string("GAL26CV12") ? 13 : 15;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Supply && e.a == 2) top = std::max(top, e.b / 100);
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == pv) writing = e.b == 1;
            if (e.a != strobe) continue;
            if (e.b == 0 && !low && writing) fell = e.timeUs, low = true;
            if (e.b == 1 && low) widest = std::max(widest, e.timeUs - fell), low = false;
        }
        EXPECT_EQ(top, r.vpp);
        EXPECT_GE(widest, r.pulseMs * 1000);
        EXPECT_LT(widest, r.pulseMs * 1000 + 1500);
        EXPECT_EQ(ChipFuse(0), 0) << "programmed";
    }
}

// A signature without the width an operation needs (programming codes 14
// and 15, erase code 7) is refused for that operation only.
TEST_F(ShiftedGalBench, AWidthTheSignatureDoesNotCodeRefusesOnlyTheOperationNeedingIt) {
    struct Row {
        std::array<int, 5> codes;
        int read, program, erase, security;
    };
    const Row rows[] = {
        {{2, 3, 14, 20, 10}, 1, -1, 1, -1},
        {{2, 3, 15, 20, 10}, 1, -1, 1, -1},
        {{2, 7, 3, 20, 10}, 1, 1, -1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.codes[2] * 10 + r.codes[1]);
        Attach("GAL22LV10D", 8);
        board->Sock().chip = sim::MakeGalShiftedChip("GAL22LV10D", &r.codes);
        EXPECT_EQ(Run(kCmdRead), r.read) << ui.LogText();
        EXPECT_EQ(Run(kCmdProgram), r.program);
        EXPECT_EQ(Run(kCmdErase), r.erase);
        EXPECT_EQ(Run(kCmdSecurity), r.security);
        EXPECT_EQ(ui.LogHas("Incorrect device ID."), true);
    }
}

using AbortAt = EscAtPercent;

TEST_F(ShiftedGalBench, AConfirmedAbortIsTheUsersBreakAndAReadChangesOnlyWhatItRead) {
    for (const char* device : {"GAL22V10D", "GAL22LV10D", "PALCE20RA10"}) {
        SCOPED_TRACE(device);
        Attach(device, 8);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Fill([](std::uint32_t) { return 0; });
        {
            AbortAt esc(30);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(ChipFuse(Fuses() - 1), 1) << "the last row had no pulse";
    }
    Attach("GAL22V10D", 0);
    ASSERT_EQ(Run(kCmdErase), 1);
    Fill([](std::uint32_t) { return 0; });
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    Fill([](std::uint32_t) { return 1; });
    {
        AbortAt esc(30);
        EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    }
    EXPECT_EQ(GetBufBit(0), 0) << "row 0 was read";
    EXPECT_EQ(GetBufBit(43), 1) << "row 43 was not: the map keeps its fuse";
    EXPECT_EQ(GetBufBit(5891), 1);
}

TEST_F(ShiftedGalBench, APackageWithoutAPinMapIsRefusedBeforeAnySupply) {
    for (const char* device : {"GAL22V10D", "GAL26CV12", "PALCE20RA10", "GAL22LV10D"}) {
        SCOPED_TRACE(device);
        Attach(device, 0);
        CurDev.PinStyle = 0;  // an 8-pin package
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("No pin assignment for GAL rows")) << ui.LogText();
        for (const auto& e : trace->Events())
            ASSERT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1 && e.text != "gnd") << "switched on: " << e.text;
    }
}

// Each record's own steps on both transports: the programming pulses
// (strobe low with program/verify high) and the clock pulses of a Program.
TEST_F(ShiftedGalBench, EachRecordKeepsItsPulseAndClockCountsOnBothTransports) {
    struct Row {
        const char* device;
        int strobe, progVerify, clock;
        int pulses, clocks;
    };
    const Row rows[] = {
        // 45 rows of 132 bits and 6 address bits, the 20 architecture bits in and out.
        // After the signature: 6 address bits and the signature's own length.
        {"GAL22V10D", 25, 15, 22, 46, 38 + 45 * 138 + 40},
        // The same from the signature, each row between two addresses, and the term row.
        {"GAL22LV10D", 26, 14, 22, 47, 138 + 45 * 144 + 20 + 144},
        {"GAL20RA10", 25, 15, 22, 42, 86 + 41 * 86 + 20},
        // No architecture read-back.
        {"GAL18V10", 22, 33, 20, 38, 86 + 37 * 102 + 20},
        {"GAL26CV12", 24, 13, 22, 54, 128 + 53 * 128 + 48},
        // 41 rows of 40 bits and the 31 architecture bits in and out.
        {"GAL20XV10", 25, 15, 22, 42, 46 + 41 * 46 + 62},
        // Parallel address: 40 rows of 80, the 10 architecture bits, the user row.
        {"PALCE20RA10", 25, 34, 22, 42, 41 * 80 + 10},
    };
    for (const Row& r : rows)
        for (int model : {0, 8}) {
            SCOPED_TRACE(std::string(r.device) + " model " + std::to_string(model));
            Attach(r.device, model);
            Fill([](std::uint32_t) { return 1; });
            trace->Clear();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            // Only the first time VPP is on: the verify that follows reads.
            int pulses = 0, clocks = 0, cycles = 0;
            bool writing = false, on = false;
            for (const auto& e : trace->Events()) {
                if (e.kind == sim::TraceKind::Switch && e.text == "vpp") {
                    if (e.b == 1 && !on) ++cycles;
                    on = e.b == 1;
                }
                if (e.kind != sim::TraceKind::Pin || cycles != 1 || !on) continue;
                if (e.a == r.progVerify) writing = e.b == 1;
                if (e.a == r.strobe && e.b == 0 && writing) ++pulses;
                if (e.a == r.clock && e.b == 1) ++clocks;
            }
            EXPECT_EQ(pulses, r.pulses);
            EXPECT_EQ(clocks, r.clocks);
        }
}

TEST_F(ShiftedGalBench, The20RA10WithoutItsUserSignatureLeavesThoseFusesAlone) {
    Attach("GAL20RA10", 0);
    ASSERT_EQ(Run(kCmdErase), 1);
    Fill([](std::uint32_t) { return 0; });
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SubAlgo = 1;
    Fill([](std::uint32_t) { return 1; });
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < 3210; ++n) ASSERT_EQ(GetBufBit(n), 0) << n;
    for (std::uint32_t n = 3210; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << "not read: " << n;
    SubAlgo = 0;
}

// The 20XV10 senses the row of the address sent before: its Read sends each
// row's successor first, one load more than the rows it reads. Fuses cleared
// in the chip come back at their own numbers: row 1 bit 1, the first two
// architecture bits (fuses 1630 and 1620) and the user row's first.
TEST_F(ShiftedGalBench, The20XV10ReadsEachRowAfterItsSuccessorsAddress) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("GAL20XV10", model);
        const std::uint32_t cleared[] = {41, 1630, 1620, 1631};
        for (std::uint32_t f : cleared) Chip()[f / 8] &= static_cast<std::uint8_t>(~(1u << (f % 8)));
        Fill([](std::uint32_t) { return 1; });
        trace->Clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n)
            ASSERT_EQ(GetBufBit(n), std::count(std::begin(cleared), std::end(cleared), n) ? 0 : 1) << n;
        // Loads while VPP is on: the signature, the first address, 41 rows,
        // the architecture register.
        int loads = 0;
        bool writing = false, on = false;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Switch && e.text == "vpp") on = e.b == 1;
            if (e.kind != sim::TraceKind::Pin || !on) continue;
            if (e.a == 15) writing = e.b == 1;
            if (e.a == 25 && e.b == 0 && !writing) ++loads;
        }
        EXPECT_EQ(loads, 44);
    }
}

// Each record's array rows, user-signature row and architecture register
// together reach every fuse from 0 up once; the positions were worked by
// hand (array bit j of row r at r + rows x j, the architecture bits in the
// register's own order).
TEST(ShiftedGalMaps, EachRecordsRegistersCoverItsFusesOnce) {
    struct Spot {
        int row;  // a walk row, or -1 for the architecture register
        int bit;
        std::uint32_t fuse;
    };
    struct Map {
        int algo;
        std::uint32_t fuses;
        std::vector<Spot> spots;
    };
    const Map maps[] = {
        {224, 5960, {{3, 5, 223}, {44, 0, 5828}, {44, 131, 5959}, {-1, 0, 5809}, {-1, 19, 5826}}},
        {234, 5960, {{43, 131, 5807}, {-1, 1, 5808}}},
        {221, 3572, {{35, 95, 3455}, {36, 95, 3571}, {-1, 0, 3457}, {-1, 1, 3456}}},
        {222, 3290, {{39, 79, 3199}, {40, 0, 3210}, {-1, 0, 3209}, {-1, 9, 3200}}},
        {226, 1671, {{1, 2, 81}, {40, 39, 1670}, {-1, 0, 1630}, {-1, 1, 1620}, {-1, 30, 1605}}},
        {227, 6490, {{51, 121, 6343}, {52, 121, 6489}, {-1, 0, 6345}, {-1, 23, 6366}}},
    };
    for (const Map& map : maps) {
        SCOPED_TRACE(map.algo);
        const GalShiftedShape s = GalShiftedMap(map.algo);
        ASSERT_GT(s.rows, 0);
        std::set<std::uint32_t> seen;
        auto add = [&](std::uint32_t f) {
            EXPECT_LT(f, map.fuses);
            EXPECT_TRUE(seen.insert(f).second) << f;
        };
        for (int r = 0; r <= s.rows; ++r)
            for (int j = 0; j < s.bits; ++j) add(GalShiftedRowFuse(map.algo, r, j));
        for (int j = 0; j < s.archBits; ++j) add(GalShiftedArchFuse(map.algo, j));
        EXPECT_EQ(seen.size(), map.fuses);
        for (const Spot& p : map.spots)
            EXPECT_EQ(p.row < 0 ? GalShiftedArchFuse(map.algo, p.bit) : GalShiftedRowFuse(map.algo, p.row, p.bit),
                      p.fuse)
                << p.row << " " << p.bit;
    }
}

}  // namespace
}  // namespace fennick::test
