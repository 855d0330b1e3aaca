// The first flash generation of 14-bit PICs on simulated programmers: rows
// and chip erase of the PIC16F877A kind, and the erase of the PIC12F675 kind
// that keeps the calibration word and the band-gap bits.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

class Pic8xx : public NamedPartBench {
protected:
    static std::uint16_t Word(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x0B35 + 7) & 0x3FFF); }
    void Fill(std::uint32_t words, std::uint16_t cfg) {
        for (std::uint32_t a = 0; a < words; ++a) SetPicBufWord(a, Word(a));
        for (std::uint32_t i = 0; i < 128; ++i) SetPicBufWord(0x2100 + i, static_cast<std::uint16_t>(i * 3));
        for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x2000 + i, static_cast<std::uint16_t>(9 - i));
        SetPicBufWord(0x2007, cfg);
        SetBufPage(0);
    }
};

TEST_P(Pic8xx, RowPartProgramsReadsAndProtects) {
    Use("PIC16F877A");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Fill(0x2000, 0x3F7F);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x2200; ++a) SetPicBufWord(a, 0x3FFF);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x1ABC), Word(0x1ABC));
    EXPECT_EQ(PicBufWord(0x2100 + 100), 300 & 0xFF);
    EXPECT_EQ(PicBufWord(0x2007), 0x3F7F & 0x2FCF);
    EXPECT_EQ(PicBufWord(0x2001), 8);
    // CP (bit 13) cleared: program memory reads 0 until the chip erase.
    Fill(0x2000, 0x1F7F);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_P(Pic8xx, EraseKeepsTheCalibrationWordAndBandGapBits) {
    Use("PIC12F675");
    ASSERT_EQ(CurDev.Size, 0x3FFu);
    ASSERT_EQ(ChipEnd, 0x3FEu);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::uint16_t cal = PicBufWord(0x3FF);
    EXPECT_EQ(cal, 0x3480);
    EXPECT_TRUE(ui.LogHas("OSCCAL:3480h")) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x2007) & 0x3000, 0x2000);
    Fill(0x3FF, 0x31D4);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x400; ++a) SetPicBufWord(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x3FF), cal);
    EXPECT_EQ(PicBufWord(0x2007) & 0x3000, 0x2000);
    EXPECT_EQ(PicBufWord(0x10), 0x3FFF);
}

// Both parts enter programming mode anywhere in a wide MCLR window, so a
// wrong programming voltage would still program: the highest level the
// programming supply reaches is the part's own.
TEST_P(Pic8xx, MclrCarriesThePartsOwnProgrammingVoltage) {
    const std::pair<const char*, std::uint16_t> parts[] = {{"PIC16F877A", 0x3F7F}, {"PIC12F675", 0x31D4}};
    for (const auto& [name, cfg] : parts) {
        Use(name);
        ASSERT_EQ(Run(kCmdErase), 1) << name << ui.LogText();
        Fill(CurDev.Size, cfg);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << name << ui.LogText();
        int topMv = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Supply && (e.a == 1 || e.a == 2)) topMv = std::max(topMv, e.b);
        EXPECT_NEAR(topMv, pg.Vpp * 10, 100) << name;
    }
}

// Security programs the word the buffer holds now (the file or the dialog
// set it), not one left over from an earlier read: a stale 0 would protect
// the part.
TEST_P(Pic8xx, SecurityBurnsTheBuffersWordNotAStaleOne) {
    Use("PIC16F877A");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Fill(0x2000, 0x3F7F);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    PicCfgWord = 0;
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();  // not protected
    SetPicBufWord(0x2007, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x2007), 0x3F7F & 0x2FCF);
}

// A configuration row or data-EEPROM size the family does not have is
// refused before the operation switches anything on: the only power-up is
// the identifier read that starts every microcontroller operation, and the
// chip keeps its erased words. (Security writes no data byte, so only the
// configuration row stops it.)
TEST_P(Pic8xx, UnlistedRowsAreRefusedUnpowered) {
    struct Case {
        int subAlgo, subAlgo1;
        const char* log;
        std::vector<int> ops;
    } cases[] = {{0, 21, "Wrong Setting!", {kCmdProgram, kCmdRead, kCmdSecurity}},
                 {0, 0, "Wrong Setting!", {kCmdProgram, kCmdRead, kCmdSecurity}},
                 {5, 26, " Wrong SubAlgo!", {kCmdProgram, kCmdRead}}};
    Use("PIC16F877A");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (const auto& c : cases)
        for (const int op : c.ops) {
            DeviceEntry dev = *FindDevice("PIC16F877A");
            dev.SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
            dev.SubAlgo1 = static_cast<std::uint8_t>(c.subAlgo1);
            ASSERT_TRUE(FamilyBench::Use(dev, GetParam())) << ui.LogText();
            Fill(0x2000, 0x0000);
            const std::size_t before = trace->Events().size();
            EXPECT_EQ(Run(op), -1) << c.subAlgo << "/" << c.subAlgo1 << " op " << op;
            EXPECT_TRUE(ui.LogHas(c.log)) << ui.LogText();
            int vppOn = 0;
            for (std::size_t i = before; i < trace->Events().size(); ++i) {
                const auto& e = trace->Events()[i];
                vppOn += e.kind == sim::TraceKind::Switch && e.b == 1 && e.text == "vpp";
            }
            EXPECT_LE(vppOn, 1) << c.subAlgo << "/" << c.subAlgo1 << " op " << op;
            const auto erased = [](std::uint8_t b) { return b == 0xFF || b == 0x3F; };
            EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), erased))
                << c.subAlgo << "/" << c.subAlgo1 << " op " << op;
            EXPECT_FALSE(std::any_of(ui.trace.begin(), ui.trace.end(),
                                     [](const std::string& l) { return l.find("Sec16F8xx()") != std::string::npos; }));
        }
}

// A range that starts inside program memory reaches the chip at its own
// addresses, word by word and in rows, and reads back from there.
TEST_P(Pic8xx, ARangeStartingInsideTheMemoryLandsAtItsAddresses) {
    const std::pair<const char*, std::uint16_t> parts[] = {{"PIC12F675", 0x31D4}, {"PIC16F877A", 0x3F7F}};
    for (const auto& [name, cfg] : parts) {
        Use(name);
        ASSERT_EQ(Run(kCmdErase), 1) << name << ui.LogText();
        Fill(CurDev.Size, cfg);
        ChipStart = 0x108;
        ChipEnd = 0x1F7;
        ASSERT_EQ(Run(kCmdProgram), 1) << name << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << name << ui.LogText();
        const auto chip = [&](std::uint32_t a) {
            return static_cast<std::uint16_t>(Chip()[2 * a] | Chip()[2 * a + 1] << 8);
        };
        EXPECT_EQ(chip(0x107), 0x3FFF) << name;
        EXPECT_EQ(chip(0x108), Word(0)) << name;
        EXPECT_EQ(chip(0x1F7), Word(0x1F7 - 0x108)) << name;
        EXPECT_EQ(chip(0x1F8), 0x3FFF) << name;
        for (std::uint32_t a = 0; a < 0x100; ++a) SetPicBufWord(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << name << ui.LogText();
        EXPECT_EQ(PicBufWord(0), Word(0)) << name;
        EXPECT_EQ(PicBufWord(0x1F7 - 0x108), Word(0x1F7 - 0x108)) << name;
        EXPECT_EQ(PicBufWord(0x2100 + 100), 300 & 0xFF) << name;  // the data EEPROM still at its place
        ChipStart = 0;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Pic8xx, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
