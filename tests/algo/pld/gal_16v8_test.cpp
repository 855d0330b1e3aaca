// The GAL 16V8 and 20V8 records on simulated programmers with the chip
// model in the socket: a JEDEC file to the chip and back, security and the
// erase that frees it, the signature deciding voltages and refusals, the
// user's break, the compare file, and the row layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "algo/pld/gal_rows.h"
#include "algo/pld/pld_fuse_steps.h"
#include "buffer/data_files.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "sim/chips/gal_serial_row.h"
#include "algo/pld/pld_bench.h"

namespace fennick::test {
namespace {

struct GalCase {
    const char* device;
    int model;
};

class GalBench : public PldBench {
protected:
    // A chip of another signature in the socket, as a user could seat one.
    void Seat(sim::GalChipRow row) { board->Sock().chip = sim::MakeGalChip(row); }

    bool Secured() { return Chip()[(Fuses() + 7) / 8 + 8] != 0xFF; }

    // A fuse pattern with blown and intact fuses in every row, the user
    // signature and the architecture fuses.
    static int Pattern(std::uint32_t n, int seed) { return SeededFuse(n, seed); }

    std::string WriteJedec(int seed) { return WriteJedecOf([seed](std::uint32_t n) { return Pattern(n, seed); }, 1); }
    int PackagePins() const { return CurFileDevice().pinCount; }

    // The fuse map of a JEDEC file as one text, whatever its row length.
    static std::vector<std::string> LLines(const std::string& path) { return {FuseText(path)}; }

    void ClearMap() { FillMap(0); }
};

class GalRoundTrip : public GalBench, public ::testing::WithParamInterface<GalCase> {};

TEST_P(GalRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Attach(GetParam().device, GetParam().model);
    const std::string in = WriteJedec(3);
    std::vector<int> map;
    LoadAndProgram(in, map, false);
    if (HasFatalFailure()) return;
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(ChipFuse(n), map[n]) << "chip fuse " << n;
    if (CurDev.Algo == 232) {
        // The row of used product terms: a term with any intact fuse.
        for (int t = 0; t < 64; ++t) {
            int used = 0;
            for (int c = 0; c < 32; ++c) used |= map[static_cast<std::size_t>(t * 32 + c)];
            EXPECT_EQ((Chip()[(Fuses() + 7) / 8 + t / 8] >> (t % 8)) & 1, used) << "term " << t;
        }
    }

    ClearMap();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), map[n]) << "read fuse " << n;
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(LLines(out), LLines(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Secured());
    ClearMap();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::uint32_t array = CurDev.Algo == 219 || CurDev.Algo == 232 ? 2048 : 2560;
    for (std::uint32_t n = 0; n < array; ++n) ASSERT_EQ(GetBufBit(n), 1) << "a secured array reads 1 at " << n;
    for (std::uint32_t n = array; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), map[n]) << "still readable: " << n;
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, map[n]);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";
    EXPECT_EQ(Run(kCmdProgram), -1) << "nor can it be programmed";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(Secured()) << "the erase frees it";
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

INSTANTIATE_TEST_SUITE_P(Devices, GalRoundTrip,
                         ::testing::Values(GalCase{"GAL16V8D", 0}, GalCase{"GAL16V8D", 8}, GalCase{"GAL16V8", 4},
                                           GalCase{"GAL20V8B", 0}, GalCase{"GAL20V8", 8},
                                           GalCase{"GAL20V8B(PLCC28)", 0}, GalCase{"GAL16LV8D", 0},
                                           GalCase{"GAL16LV8D", 8}, GalCase{"GAL20LV8D", 8}, GalCase{"GAL16V8D", 1},
                                           GalCase{"GAL16V8D", 6}, GalCase{"GAL20V8B", 9}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The highest level the programming channel reached, in 0.1 V.
class GalSignatures : public GalBench {
protected:
    int HighestVpp(int channel) const { return TopSupplyLevel(channel); }
    // The longest time the strobe was held low with program/verify high, in
    // microseconds: the programming pulse.
    std::uint64_t WidestStrobe(int strobe, int progVerify) const {
        const auto widths = StrobeWidthsWhileWriting(strobe, progVerify);
        return widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    }
};

TEST_F(GalSignatures, TheChipInTheSocketChoosesVoltagesAndRefusals) {
    struct Row {
        const char* device;  // the device selected
        const char* chip;    // the chip seated
        void (*change)(sim::GalChipRow&);
        int command, result;
        bool idMessage;  // "Incorrect device ID." logged
        int vpp;         // highest programming level (0.1 V), 0 not checked
        std::uint64_t pulseUs = 0;  // the programming pulse (strobe low), 0 not checked
    };
    const Row rows[] = {
        // Coded values: programming code 3 is 10 ms, voltage code 21 is 15.5 V.
        {"GAL16V8D", "GAL16V8D", nullptr, kCmdProgram, 1, false, 155, 10000},
        // The maker's table: National, algorithm code 2 is 16.5 V.
        {"GAL16V8D", "GAL16V8", nullptr, kCmdProgram, 1, false, 165, 15000},
        // The other makers' table without a full signature: code 5 is 12.5 V, 5 ms.
        {"GAL16V8D", "GAL16V8D",
         [](sim::GalChipRow& r) {
             r.maker = 32;
             r.programMinMv = 12000;
             r.pulseMinUs = 4000;
         },
         kCmdProgram, 1, false, 125, 5000},
        {"GAL16V8D", "GAL16V8D", [](sim::GalChipRow& r) { r.algorithmCode = 6; }, kCmdProgram, -1, false, 0},
        // A 20V8 code the record does not know starts from the first order,
        // whatever chip came before (the row above seated a B-order part).
        {"GAL20V8B", "GAL20V8B", nullptr, kCmdProgram, 1, false, 155, 10000},
        // The 20V8 National table: code 5 is 14.0 V, 10 ms.
        {"GAL20V8B", "GAL20V8B",
         [](sim::GalChipRow& r) {
             r.maker = 143;
             r.programMinMv = 13500;
         },
         kCmdProgram, 1, false, 140, 10000},
        {"GAL20V8B", "GAL20V8", [](sim::GalChipRow& r) { r.deviceCode = 40; }, kCmdProgram, 1, false, 145, 40000},
        {"GAL16V8D", "GAL16V8D", [](sim::GalChipRow& r) { r.maker = 64; }, kCmdRead, -1, false, 0},
        {"GAL20V8B", "GAL20V8B", [](sim::GalChipRow& r) { r.maker = 64; }, kCmdRead, -1, true, 0},
        // A code without a width refuses the operation that needs it.
        {"GAL16V8D", "GAL16V8D", [](sim::GalChipRow& r) { r.programCode = 14; }, kCmdProgram, -1, true, 0},
        {"GAL16V8D", "GAL16V8D", [](sim::GalChipRow& r) { r.programCode = 15; }, kCmdErase, 1, false, 0},
        {"GAL16V8D", "GAL16V8D", [](sim::GalChipRow& r) { r.eraseCode = 7; }, kCmdErase, -1, true, 0},
        {"GAL16LV8D", "GAL16LV8D", [](sim::GalChipRow& r) { r.programCode = 15; }, kCmdSecurity, -1, true, 0},
        // Reading: the maker's table keeps the edit level at 12.0 V, a full
        // signature names its own (code 16 is 13.0 V).
        {"GAL16V8D", "GAL16V8", nullptr, kCmdRead, 1, false, 120},
        {"GAL16V8D", "GAL16V8D", [](sim::GalChipRow& r) { r.readVoltageCode = 16; }, kCmdRead, 1, false, 130},
        {"GAL16LV8D", "GAL16LV8D", nullptr, kCmdProgram, 1, false, 150, 10000},
        // The 3.3 V records take only their own full signatures.
        {"GAL16LV8D", "GAL16V8D", nullptr, kCmdRead, -1, true, 0},
        {"GAL20LV8D", "GAL20V8B", nullptr, kCmdRead, -1, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.device) + " with " + r.chip + ", command " + std::to_string(r.command));
        Attach(r.device, 0);
        sim::GalChipRow chip = *sim::FindGalChipRow(r.chip);
        if (r.change) r.change(chip);
        Seat(chip);
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, n % 3 == 0);
        const std::vector<std::uint8_t> before = Chip();
        trace->Clear();
        const int lines = static_cast<int>(ui.log.size());
        EXPECT_EQ(Run(r.command), r.result) << ui.LogText();
        const bool id = LoggedSince(static_cast<std::size_t>(lines), "Incorrect device ID.");
        EXPECT_EQ(id, r.idMessage) << ui.LogText();
        if (r.result == -1) {
            EXPECT_EQ(Chip(), before) << "a refused chip is not touched";
        }
        if (r.result == 1 && r.command == kCmdProgram) {
            // The architecture order, too, is the seated chip's.
            for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(ChipFuse(n), GetBufBit(n)) << "fuse " << n;
        }
        if (r.vpp) {
            EXPECT_EQ(HighestVpp(2), r.vpp);
        }
        if (r.pulseUs) {
            // The programmer's millisecond waits run a little long.
            const std::uint64_t pulse = WidestStrobe(25, CurFileDevice().pinCount == 20 ? 33 : 34);
            EXPECT_GE(pulse, r.pulseUs);
            EXPECT_LT(pulse, r.pulseUs + 1500);
        }
    }
}

TEST_F(GalSignatures, ARefusedReadLeavesTheFuseMapAlone) {
    Attach("GAL16V8D", 8);
    faults->wrongId = true;
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, n % 3 == 0);
    EXPECT_EQ(Run(kCmdRead), -1);
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), n % 3 == 0 ? 1 : 0) << n;
}

using AbortAt = EscAtPercent;

class GalBreak : public GalBench, public ::testing::WithParamInterface<int> {};

TEST_P(GalBreak, AnAbortStopsBeforeTheNextPulseAndAReadChangesOnlyWhatItRead) {
    Attach("GAL16V8D", GetParam());
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 0);
    {
        AbortAt esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    // Rows go out one after the other, 64 fuses apart: the first rows are
    // written, the last ones never had their pulse.
    EXPECT_EQ(ChipFuse(0), 0);
    EXPECT_EQ(ChipFuse(31), 1) << "row 31 had no pulse";
    EXPECT_EQ(ChipFuse(2056), 1) << "nor the user signature";

    ASSERT_EQ(Run(kCmdErase), 1);
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();  // every fuse 0 on the chip
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 1);
    {
        AbortAt esc(30);
        EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_EQ(GetBufBit(0), 0) << "row 0 was read";
    EXPECT_EQ(GetBufBit(31), 1) << "row 31 was not: the map keeps its fuse";
    EXPECT_EQ(GetBufBit(2056), 1);
    EXPECT_EQ(GetBufBit(2193), 1);
}

INSTANTIATE_TEST_SUITE_P(Models, GalBreak, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

TEST_F(GalSignatures, ACompareWritesOneLinePerDifferingFuse) {
    Attach("GAL16V8D", 0);
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, n % 4 == 0);
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetBufBit(100, !GetBufBit(100));
    SetBufBit(2101, !GetBufBit(2101));
    ASSERT_EQ(Run(kCmdCompare), 1) << ui.LogText();
    std::ifstream in(dir.path() + "/COMPARE.TXT", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("00000064h:(00)-(01)"), std::string::npos) << text;
    EXPECT_NE(text.find("00000835h:(01)-(00)"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << "two head lines and two fuses:\n" << text;
}

// Every row bit lands on its own fuse of the map, and every fuse is reached.
TEST(GalRows, EveryRowLayoutCoversTheFuseMapOnce) {
    struct Case {
        const GalClass* cls;
        GalArchOrder order;
    };
    for (const Case& c : {Case{&kGal16V8Class, GalArchOrder::A16}, Case{&kGal16V8Class, GalArchOrder::B16},
                          Case{&kGal20V8Class, GalArchOrder::A20}, Case{&kGal20V8Class, GalArchOrder::B20}}) {
        std::vector<int> hits(c.cls->fuses, 0);
        for (int row = 0; row < GalRowCount(*c.cls); ++row)
            for (int j = 0; j < GalRowBits(*c.cls, row); ++j) {
                const std::uint32_t f = GalRowFuse(*c.cls, c.order, row, j);
                ASSERT_LT(f, c.cls->fuses) << "row " << row << " bit " << j;
                ++hits[f];
            }
        EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; }))
            << "order " << static_cast<int>(c.order);
    }
}

TEST_F(GalSignatures, ThePhysicalStepChecksOnlyTheArrayAfterSecurityAndNamesTheIndex) {
    Attach("GAL16V8D", 0);
    OpState.blankchar = 1;
    OpState.secchar = 1;
    struct Row {
        std::uint32_t algo, fuse, word;
        int type, result;
    };
    const Row rows[] = {
        {219, 12047, 0, 6, -1}, {219, 12048, 0, 6, 1},  {220, 12559, 0, 6, -1},
        {220, 12560, 0, 6, 1},  {221, 12560, 0, 6, -1},  // other records compare every fuse
        {219, 10100, 0, 0, -1}, {219, 10100, 1, 0, 1},
    };
    for (const Row& r : rows) {
        CurDev.Algo = r.algo;
        EXPECT_EQ(PldFuseBitPhys(r.fuse, 0, r.word, r.type), r.result) << r.algo << " " << r.fuse;
        EXPECT_EQ(OpState.FailAddr, r.fuse - kPhysFuseBase);
    }
    EXPECT_EQ(PldFuseBitPhys(10005, 3, 8, 2), 1);
    EXPECT_EQ(GetBufBit(10005), 1) << "bit 3 of the word is stored with the offset";
    EXPECT_EQ(GetFuseBits(10005, 1), 1u);
}

}  // namespace
}  // namespace fennick::test
