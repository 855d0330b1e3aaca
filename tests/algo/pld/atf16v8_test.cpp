// The ATF16V8 and ATF20V8 records on simulated programmers with the serial-row
// model in the socket: a JEDEC file to the chip and back, security and the
// erase that frees it, the signature text deciding refusals and widths, a
// stuck fuse, the user's break, each record's own pulse sequence, and the
// reversed-text signature reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "algo/pld/atf22v10.h"
#include "algo/pld/gal_rows.h"
#include "algo/pld/text_signature.h"
#include "buffer/data_files.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "sim/chips/atf_spld.h"
#include "algo/pld/pld_bench.h"

namespace fennick::test {
namespace {

class AtfBench : public PldBench {
protected:
    void Seat(sim::AtfChipRow row) { board->Sock().chip = sim::MakeAtfChip(row); }

    bool Secured() { return Chip().back() != 0xFF; }
    std::uint32_t ArrayFuses() const {
        if (CurDev.Algo == 230 || CurDev.Algo == 247) return 5808;
        return CurDev.Algo == 229 ? 2560 : 2048;
    }
    // Program/verify's socket pin.
    int ProgVerifyPin() const {
        if (CurDev.Algo == 230 || CurDev.Algo == 247) return 15;
        return CurFileDevice().pinCount == 20 ? 33 : 34;
    }

    static int Pattern(std::uint32_t n, int seed) { return SeededFuse(n, seed); }
    void Fill(int seed) {
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, Pattern(n, seed));
    }

    // Record 247 clears fuses in the buffer at every power-up (SubAlgo 0: the
    // user signature and fuse 5892, 1: fuse 5892), so a file for those
    // variants holds them 0.
    bool ClearedByVariant(std::uint32_t n) const {
        return CurDev.Algo == 247 && ((SubAlgo == 0 && n >= 5828) || (SubAlgo == 1 && n == 5892));
    }
    std::string WriteJedec(int seed) {
        return WriteJedecOf([this, seed](std::uint32_t n) { return ClearedByVariant(n) ? 0 : Pattern(n, seed); });
    }
};

struct AtfCase {
    const char* device;
    int model;
};

class AtfRoundTrip : public AtfBench, public ::testing::WithParamInterface<AtfCase> {};

TEST_P(AtfRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Attach(GetParam().device, GetParam().model);
    const std::string in = WriteJedec(3);
    std::vector<int> map;
    LoadAndProgram(in, map, true);
    if (HasFatalFailure()) return;
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(ChipFuse(n), map[n]) << "chip fuse " << n;
    if (CurDev.Algo == 243) {
        EXPECT_EQ(ChipFuse(2194), 0) << "the configuration bit is written 0";
    }

    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Secured());
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < ArrayFuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << "a secured array reads 1 at " << n;
    for (std::uint32_t n = ArrayFuses(); n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), map[n]) << "still readable: " << n;
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, map[n]);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(Secured()) << "the erase frees it";
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Devices, AtfRoundTrip,
                         ::testing::Values(AtfCase{"ATF16V8B", 0}, AtfCase{"ATF16V8B", 8}, AtfCase{"ATF16V8BQL", 4},
                                           AtfCase{"ATF16V8C", 0}, AtfCase{"ATF16V8CZ", 8}, AtfCase{"ATF20V8B", 0},
                                           AtfCase{"ATF20V8B", 8}, AtfCase{"ATF20V8B(PLCC28)", 0},
                                           AtfCase{"ATF22V10B", 0}, AtfCase{"ATF22V10B", 8},
                                           AtfCase{"ATF22V10B(PLCC28)", 0}, AtfCase{"ATF22V10C", 0},
                                           AtfCase{"ATF22V10C", 8}, AtfCase{"ATF22V10CQZ", 4},
                                           AtfCase{"EEPLD-22V10-V0", 0}, AtfCase{"EEPLD-22V10-V1", 4}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST_F(AtfBench, TheSignatureTextDecidesRefusalsAndTheCWidths) {
    struct Row {
        const char* device;
        const char* chip;
        const char* text;  // the seated chip's text (null: its own)
        bool forward;
        int command, result;
        std::uint64_t pulseUs = 0;  // the program pulse, 0 not checked
        std::uint64_t eraseUs = 0;  // the first erase pulse, 0 not checked
    };
    const Row rows[] = {
        {"ATF16V8B", "ATF16V8B", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", false, kCmdProgram, 1, 10000},
        {"ATF16V8B", "ATF16V8B", "1F16V8C0", false, kCmdRead, -1},
        {"ATF16V8C", "ATF16V8C", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", false, kCmdRead, -1},
        {"ATF16V8C", "ATF16V8C", "1F16L8C0", false, kCmdProgram, 1, 20000},
        {"ATF16V8C", "ATF16V8C", "1F16V8C3", false, kCmdErase, 1, 0, 400000},
        {"ATF16V8C", "ATF16V8CZ", "1F16V8Z7", false, kCmdProgram, 1, 200000},
        {"ATF16V8C", "ATF16V8C", "1F16V8B0", false, kCmdRead, -1},
        // Older 20V8 parts give the text first character first.
        {"ATF20V8B", "ATF20V8B", "1F20V8B0", true, kCmdProgram, 1, 10000},
        {"ATF20V8B", "ATF20V8B", nullptr, false, kCmdErase, 1, 0, 50000},
        {"ATF20V8B", "ATF20V8B", "1F16V8B0", false, kCmdRead, -1},
        // An all-zero row (no text at all) is an ATF22V10B erased with long pulses.
        {"ATF22V10B", "ATF22V10B", "", false, kCmdErase, 1, 0, 350000},
        {"ATF22V10B", "ATF22V10B", nullptr, false, kCmdErase, 1, 0, 50000},
        {"ATF22V10C", "ATF22V10C", "1F22V10C3", false, kCmdProgram, 1, 5000},
        {"ATF22V10C", "ATF22V10C", "1F22V10C3", false, kCmdErase, 1, 0, 50000},
        {"ATF22V10C", "ATF22V10CQZ", "1F22V10Z3", false, kCmdProgram, 1, 20000},
        {"ATF22V10C", "ATF22V10C", "1F22V10B0", false, kCmdRead, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.device) + " with " + (r.text ? r.text : r.chip));
        Attach(r.device, 0);
        sim::AtfChipRow chip = *sim::FindAtfChipRow(r.chip);
        if (r.text) chip.signature = r.text;
        chip.signatureForward = r.forward;
        Seat(chip);
        Fill(1);
        const std::vector<std::uint8_t> before = Chip();
        trace->Clear();
        const std::size_t lines = ui.log.size();
        EXPECT_EQ(Run(r.command), r.result) << ui.LogText();
        EXPECT_EQ(LoggedSince(lines, "Incorrect device ID."), r.result == -1) << ui.LogText();
        if (r.result == -1) {
            EXPECT_EQ(Chip(), before) << "a refused chip is not touched";
        }
        const auto pulses = StrobeWidthsWhileWriting(25, ProgVerifyPin());
        // The programmer's millisecond waits run a little long.
        if (r.pulseUs) {
            ASSERT_FALSE(pulses.empty());
            EXPECT_GE(pulses.front(), r.pulseUs);
            EXPECT_LT(pulses.front(), r.pulseUs + 1500);
        }
        if (r.eraseUs) {
            ASSERT_FALSE(pulses.empty());
            EXPECT_GE(pulses.front(), r.eraseUs);
            EXPECT_LT(pulses.front(), r.eraseUs + 1500);
        }
    }
}

// Each record's own sequence: pulses per operation, the erase level of the
// B records, and the C record's row 59.
TEST_F(AtfBench, EachRecordKeepsItsOwnPulseSequence) {
    struct Row {
        const char* device;
        int model;
        int pv;
        std::size_t programPulses, erasePulses;
        int eraseLevel;  // highest edit level during Erase, 0.1 V
    };
    const Row rows[] = {
        {"ATF16V8B", 0, 33, 34, 3 + 2 * 34, 125}, {"ATF16V8B", 8, 33, 34, 3 + 2 * 34, 125},
        {"ATF16V8C", 0, 33, 35, 3 + 2 * 34, 110}, {"ATF16V8C", 8, 33, 35, 3 + 2 * 34, 110},
        {"ATF20V8B", 0, 34, 42, 3 + 2 * 42, 125}, {"ATF20V8B", 8, 34, 42, 3 + 2 * 42, 125},
        // 45 rows and the architecture row; the C parts' row 59 only for a 0 in
        // fuse 5892 (the pattern holds 1 there), and always in the pre-program.
        {"ATF22V10B", 0, 15, 46, 3 + 2 * 46, 125}, {"ATF22V10B", 8, 15, 46, 3 + 2 * 46, 125},
        {"ATF22V10C", 0, 15, 46, 3 + 2 * 47, 120}, {"ATF22V10C", 8, 15, 46, 3 + 2 * 47, 120},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.device) + " model " + std::to_string(r.model));
        Attach(r.device, r.model);
        Fill(2);
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(StrobeWidthsWhileWriting(25, r.pv).size(), r.erasePulses);
        EXPECT_EQ(TopSupplyLevel(2), r.eraseLevel);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(StrobeWidthsWhileWriting(25, r.pv).size(), r.programPulses);
        EXPECT_EQ(TopSupplyLevel(2), CurDev.Algo == 230 || CurDev.Algo == 247 ? r.eraseLevel : 110)
            << "programming stays at the edit level";
        trace->Clear();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(StrobeWidthsWhileWriting(25, r.pv).size(), 1u);
    }
}

TEST_F(AtfBench, AStuckFuseFailsTheVerifyAtItsPhysicalIndex) {
    Attach("ATF16V8B", 0);
    ASSERT_EQ(Run(kCmdErase), 1);
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 0);
    faults->stuckBitAddr = 2100 / 8;
    faults->stuckBitMask = 1u << (2100 % 8);
    EXPECT_EQ(Run(kCmdProgram), -1) << "the verify after programming finds it";
    EXPECT_EQ(OpState.FailAddr, 2100u);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(OpState.FailAddr, 2100u) << "user signature fuse 2100 reads 1";
}

// The C record's variant clears fuses of the buffer before every operation.
TEST_F(AtfBench, TheCVariantClearsTheUserSignatureOrFuse5892) {
    struct Row {
        int subAlgo;
        std::uint32_t firstCleared;  // 0: none
    };
    for (const Row& r : {Row{0, 5828}, Row{1, 5892}, Row{2, 0}}) {
        SCOPED_TRACE(r.subAlgo);
        Attach("ATF22V10C", 0);
        SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t n = 5800; n < Fuses(); ++n) {
            const int expected = r.firstCleared && n >= r.firstCleared ? 0 : 1;
            ASSERT_EQ(GetBufBit(n), expected) << "buffer " << n;
            ASSERT_EQ(ChipFuse(n), expected) << "chip " << n;
        }
    }
}

using AbortAt = EscAtPercent;

TEST_F(AtfBench, ARefusedOrAbortedReadChangesOnlyTheFusesItRead) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("ATF16V8C", model);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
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

        faults->wrongId = true;
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, n % 3 == 0);
        EXPECT_EQ(Run(kCmdRead), -1);
        for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), n % 3 == 0 ? 1 : 0) << n;
        faults->wrongId = false;
    }
}

TEST_F(AtfBench, AnAbortDuringProgramStopsBeforeTheNextPulse) {
    Attach("ATF20V8B", 8);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 0);
    AbortAt esc(30);
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    EXPECT_EQ(ChipFuse(0), 0);
    EXPECT_EQ(ChipFuse(39), 1) << "row 39 had no pulse";
    EXPECT_EQ(ChipFuse(2568), 1) << "nor the user signature";
}

// Positions worked by hand from the row tables: the user signature rows, the
// architecture row's shift order.
TEST(AtfRows, ThePhysicalNumbersOfTheRowsAreTheTablesOnes) {
    struct Pos {
        const GalClass* cls;
        GalArchOrder order;
        int row, bit;
        std::uint32_t fuse;
    };
    const Pos rows[] = {
        {&kGal16V8Class, GalArchOrder::B16, 32, 0, 2056},  {&kGal16V8Class, GalArchOrder::B16, 32, 63, 2119},
        {&kGal16V8Class, GalArchOrder::B16, 33, 4, 2193},  {&kGal16V8Class, GalArchOrder::B16, 33, 81, 2055},
        {&kGal16V8Class, GalArchOrder::B16, 33, 9, 2128},  {&kGal16V8Class, GalArchOrder::B16, 5, 3, 101},
        {&kGal20V8Class, GalArchOrder::B20, 40, 0, 2568},  {&kGal20V8Class, GalArchOrder::B20, 40, 63, 2631},
        {&kGal20V8Class, GalArchOrder::B20, 41, 4, 2705},  {&kGal20V8Class, GalArchOrder::B20, 41, 81, 2567},
        {&kGal20V8Class, GalArchOrder::B20, 7, 2, 87},
    };
    for (const Pos& p : rows) EXPECT_EQ(GalRowFuse(*p.cls, p.order, p.row, p.bit), p.fuse) << p.row << " " << p.bit;
    EXPECT_EQ(GalRowSent(kGal16V8Class, 33), 60);
    EXPECT_EQ(GalRowSent(kGal20V8Class, 41), 60);
}

// The 22V10 map: rows 0 .. 44 and the architecture row reach every fuse
// 0 .. 5891 once (5892, the C parts' own, is a row of its own).
TEST(AtfRows, The22V10RowsCoverTheFuseMapOnce) {
    std::vector<int> hits(5892, 0);
    for (int r = 0; r <= 44; ++r)
        for (int l = 0; l < 132; ++l)
            if (const auto f = Atf22V10RowFuse(r, l)) {
                ASSERT_LT(*f, hits.size()) << r << " " << l;
                ++hits[*f];
            }
    for (int m = 0; m < 20; ++m) ++hits[Atf22V10ArchFuse(m)];
    EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; }));
    EXPECT_EQ(Atf22V10RowFuse(0, 1), 44u);
    EXPECT_EQ(Atf22V10RowFuse(43, 131), 5807u);
    EXPECT_FALSE(Atf22V10RowFuse(44, 67));
    EXPECT_EQ(Atf22V10RowFuse(44, 68), 5828u);
    EXPECT_EQ(Atf22V10RowFuse(44, 131), 5891u);
    EXPECT_EQ(Atf22V10ArchFuse(0), 5809u);
    EXPECT_EQ(Atf22V10ArchFuse(1), 5808u);
    EXPECT_EQ(Atf22V10ArchFuse(19), 5826u);
}

TEST(AtfTextSignature, BothBitOrdersGiveTheText) {
    // "1F16V8C0" reversed: the first eight bits are '0' (0x30), least significant first.
    std::vector<std::uint8_t> bits(64, 0);
    const std::string text = "1F16V8C0";
    for (int i = 0; i < 64; ++i)
        bits[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>((static_cast<unsigned char>(text[static_cast<std::size_t>(7 - i / 8)]) >> (i % 8)) & 1);
    EXPECT_EQ(bits[4], 1);
    EXPECT_EQ(bits[5], 1);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(SignatureTextReversed(bits, 8), text);
    EXPECT_NE(SignatureTextForward(bits, 8), text);
    std::vector<std::uint8_t> fwd(64, 0);
    for (int i = 0; i < 64; ++i)
        fwd[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>((static_cast<unsigned char>(text[static_cast<std::size_t>(i / 8)]) >> (7 - i % 8)) & 1);
    EXPECT_EQ(SignatureTextForward(fwd, 8), text);
    constexpr std::string_view kAccepted[] = {"1F16V8B0", "1F16V8C0"};
    EXPECT_EQ(MatchSignatureText(text, kAccepted), 1);
    EXPECT_FALSE(MatchSignatureText("1F16V8C", kAccepted)) << "compared as whole texts";
    EXPECT_TRUE(SignatureTextIsAll(std::string(8, '\xFF'), 0xFF));
    EXPECT_FALSE(SignatureTextIsAll(text, 0xFF));
}

}  // namespace
}  // namespace fennick::test
