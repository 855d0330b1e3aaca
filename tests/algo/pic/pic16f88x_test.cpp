// The PIC16F88x family on simulated programmers: program memory, data
// EEPROM, IDs and configuration words through the sequencer, code
// protection and the bulk erase that frees it.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "algo/pic/pic_tables.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "hw/hw_func.h"
#include "platform/file_io.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kWords = 0x2000;

class Pic88x : public NamedPartBench {
protected:
    static std::uint16_t Word(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x1357 + 0x0A5) & 0x3FFF); }
    // A program, data bytes, IDs 1-4 and unprotected configuration words.
    void FillImage() {
        for (std::uint32_t a = 0; a < kWords; ++a) SetPicBufWord(a, Word(a));
        for (std::uint32_t i = 0; i < 256; ++i) SetPicBufWord(0x2100 + i, static_cast<std::uint16_t>(i ^ 0x5A));
        for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x2000 + i, static_cast<std::uint16_t>(i + 1));
        SetPicBufWord(0x2007, 0x2FE4);  // CP and CPD off (bits 6, 7 set)
        SetPicBufWord(0x2008, 0x3EFF);
        SetBufPage(0);
    }
    std::uint16_t ChipWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(Chip()[2 * a] | Chip()[2 * a + 1] << 8);
    }
};

TEST_P(Pic88x, ProgramVerifySecurityAndReadBackEveryArea) {
    Use("PIC16F886");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    FillImage();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a : {0u, 1u, 7u, 8u, 0x1234u, kWords - 1}) EXPECT_EQ(ChipWord(a), Word(a)) << a;
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();

    for (std::uint32_t a = 0; a < 0x2200; ++a) SetPicBufWord(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a : {0u, 0x777u, kWords - 1}) EXPECT_EQ(PicBufWord(a), Word(a)) << a;
    EXPECT_EQ(PicBufWord(0x2100 + 3), 3 ^ 0x5A);
    EXPECT_EQ(PicBufWord(0x2100 + 255), 255 ^ 0x5A);
    EXPECT_EQ(PicBufWord(0x2002) & 0xF, 3);
    EXPECT_EQ(PicBufWord(0x2007), 0x2FE4);
    EXPECT_EQ(PicBufWord(0x2008) & 0x0700, 0x0600);
}

// A cleared CP bit makes program memory read 0; the bulk erase frees it.
TEST_P(Pic88x, ProtectedPartReadsZeroUntilErased) {
    Use("PIC16F886");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillImage();
    SetPicBufWord(0x2007, 0x2FA4);  // CP on
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x10), 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// The identifier comes from the chip in the socket.
TEST_P(Pic88x, ReadIdGivesTheDeviceWord) {
    Use("PIC16F887");
    IdRd = IdRd2 = 0;
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(IdRd2, 0x2080);
}

// A package without pins in the module's table, or a sub-algorithm without a
// data-EEPROM size, is refused before any switch closes: nothing is kept
// from the previous device.
TEST_P(Pic88x, UnlistedPackageOrSubAlgoIsRefusedUnpowered) {
    struct Case {
        std::int16_t pinStyle;
        std::uint8_t subAlgo;
        const char* log;
    } cases[] = {{3, 1, "Wrong setting!"}, {91, 7, "Wrong SubAlgo!"}};
    for (const auto& c : cases) {
        DeviceEntry dev = *FindDevice("PIC16F886");
        dev.PinStyle = c.pinStyle;
        dev.SubAlgo = c.subAlgo;
        ASSERT_TRUE(FamilyBench::Use(dev, GetParam())) << ui.LogText();
        svIdCheck.Set(0);  // the refusal of the operation itself, without the identifier read first
        const std::size_t before = trace->Events().size();
        EXPECT_EQ(Run(kCmdProgram), -1) << c.pinStyle;
        EXPECT_TRUE(ui.LogHas(c.log)) << ui.LogText();
        if (c.pinStyle != 3) continue;  // the operations' refusal; the sequencer may still test the socket
        for (std::size_t i = before; i < trace->Events().size(); ++i) {
            const auto& e = trace->Events()[i];
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1 && e.text != "gnd") << e.text << " pin " << e.a;
        }
    }
}

// The newer parts take at most 9.0 V on MCLR: a programming voltage meant for
// the older ones harms them, their own 9.0 V does not.
TEST_P(Pic88x, ProgrammingVoltageAboveTheNewerPartsLimitHarmsThem) {
    struct Case {
        const char* name;
        std::int32_t vpp;
        bool harmed;
    } cases[] = {{"PIC16F1827", 1200, true}, {"PIC16F1827", 900, false}, {"PIC16F886", 1200, false}};
    for (const auto& c : cases) {
        DeviceEntry dev = *FindDevice(c.name);
        dev.Vpp = c.vpp;
        ASSERT_TRUE(FamilyBench::Use(dev, GetParam())) << ui.LogText();
        svIdCheck.Set(0);
        ClearLinkFailure();
        ui.answers.assign(64, true);
        int mark = LogLineCount();
        RunOp(mark, kCmdRead);
        EXPECT_EQ(!board->Sock().damage.empty(), c.harmed) << c.name << " at " << c.vpp;
        board->Sock().damage.clear();
    }
}

// The PIC16F182x kind: the configuration area at 8000h, the data EEPROM in
// the second buffer page (word F000h), configuration word 2 under 3713h; a
// hex save carries the data read from the chip at byte 1E000h.
TEST_P(Pic88x, ConfigurationAt8000hAndDataInTheSecondPage) {
    Use("PIC16F1827");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetPicBufWord(a, Word(a));
    for (std::uint32_t i = 0; i < 256; ++i) SetPicBufWord(0xF000 + i, static_cast<std::uint16_t>(0xFF - i));
    for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x8000 + i, static_cast<std::uint16_t>(0xA + i));
    SetPicBufWord(0x8007, 0x3FFF);
    SetPicBufWord(0x8008, 0x1603);  // the reserved bit 4 clear: written and read back as it is
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x10000; ++a) SetPicBufWord(a, 0x3FFF);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x0ABC), Word(0x0ABC));
    EXPECT_EQ(PicBufWord(0xF000 + 5), 0xFF - 5);
    EXPECT_EQ(PicBufWord(0x8001) & 0xF, 0xB);
    EXPECT_EQ(PicBufWord(0x8008) & 0x3713, 0x1603);
    SetBufPage(0);
    const std::string file = dir.path() + "/read.hex";
    ASSERT_EQ(SaveBufHex(file, 0, 0x1FFF, 1, CurFileDevice()), 1) << ui.LogText();
    const auto bytes = ReadWholeFile(file, 1 << 20);
    ASSERT_TRUE(bytes);
    const std::string text(bytes->begin(), bytes->end());
    EXPECT_NE(text.find(":10E00000FF00FE00FD00FC00FB00FA00F900F800"), std::string::npos);
}

// Configuration word 2 of the PIC16F193x goes to the chip and comes back
// under the part's mask 3733h: LVP, DEBUG, VCAPEN and WRT are kept.
TEST_P(Pic88x, PIC16F1933KeepsEveryBitOfConfigurationWord2) {
    Use("PIC16F1933");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SetPicBufWord(0x8007, 0x3FFF);
    SetPicBufWord(0x8008, 0x1613);  // LVP off, DEBUG on, VCAPEN 01, WRT 11
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    SetPicBufWord(0x8008, 0);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x8008), 0x1613);
    SetBufPage(0);
}

// The PIC16F88's 256 data EEPROM bytes at buffer word 2100h are erased,
// programmed, verified and read like program memory; its hex file carries
// configuration word 2 beside word 1.
TEST_P(Pic88x, PIC16F88DataEepromAt2100h) {
    Use("PIC16F88");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetPicBufWord(a, Word(a));
    for (std::uint32_t i = 0; i < 256; ++i) SetPicBufWord(0x2100 + i, static_cast<std::uint16_t>(i ^ 0xA5));
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    SetPicBufWord(0x2100 + 7, 0x00);
    SetBufPage(0);
    EXPECT_NE(Run(kCmdVerify), 1) << "a changed data byte verifies";
    for (std::uint32_t i = 0; i < 256; ++i) SetPicBufWord(0x2100 + i, 0);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i : {0u, 7u, 0x80u, 255u}) EXPECT_EQ(PicBufWord(0x2100 + i), i ^ 0xA5) << i;
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 256; ++i) SetPicBufWord(0x2100 + i, 0);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x2100 + 7), 0xFF) << "the erase leaves the data EEPROM";
    // A hex file keeps both configuration words.
    SetPicBufWord(0x2007, 0x3F2A);
    SetPicBufWord(0x2008, 0x3FFC);
    SetBufPage(0);
    const std::string file = dir.path() + "/f88.hex";
    ASSERT_EQ(SaveBufHex(file, 0, 0x1FFF, 1, CurFileDevice()), 1) << ui.LogText();
    const auto bytes = ReadWholeFile(file, 1 << 20);
    ASSERT_TRUE(bytes);
    const std::string text(bytes->begin(), bytes->end());
    EXPECT_NE(text.find(":02400E002A3F"), std::string::npos) << text;
    EXPECT_NE(text.find(":02401000FC3F"), std::string::npos) << text;
}

// The PIC16F8x kind takes masks and addresses from the layout row: with a
// row of one word, Security writes and checks word 1 only.
TEST_P(Pic88x, LayoutRowChoosesTheConfigurationWords) {
    for (std::uint8_t row : {0, 1}) {
        SCOPED_TRACE(row);
        DeviceEntry dev = *FindDevice("PIC16F88");
        dev.SubAlgo1 = row;
        ASSERT_TRUE(FamilyBench::Use(dev, GetParam())) << ui.LogText();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x2000 + i, static_cast<std::uint16_t>(i + 3));
        SetPicBufWord(0x2007, 0x3F2A);
        SetPicBufWord(0x2008, 0x3FFE);
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        SetPicBufWord(0x2007, 0);
        SetPicBufWord(0x2008, 0);
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        // Row 1 implements bits 12:0 of word 1 and has no word 2.
        EXPECT_EQ(PicBufWord(0x2007), row == 0 ? 0x3F2A : 0x1F2A);
        EXPECT_EQ(PicBufWord(0x2008), row == 0 ? 0x0002 : 0x0000);
        EXPECT_EQ(PicBufWord(0x2003) & 0xF, 6);
        SetBufPage(0);
    }
}

// The configuration dialog of these parts edits the words of the layout row
// in field 15: they must be the words the algorithm programs, under the mask
// it programs them with.
class PicRows : public FamilyBench {};

TEST_F(PicRows, TheDialogRowOfEveryPartIsTheWordsItsAlgorithmPrograms) {
    struct Expect {
        std::uint32_t algo, addr1;
    } expects[] = {{460, 0x2007}, {465, 0x8007}, {470, 0x8007}, {403, 0x2007}, {463, 0x2007}, {406, 0x8007}};
    // Implemented bits of configuration word 2, from the parts' data sheets.
    struct Part {
        const char* name;
        std::uint16_t mask2;
    } parts[] = {{"PIC16F886", 0x0700},  {"PIC16F1933", 0x3733}, {"PIC16F1934", 0x3733}, {"PIC16F1827", 0x3713},
                 {"PIC16F1823", 0x3713}, {"PIC12F1822", 0x3713}, {"PIC16F88", 0x0003}};
    int seen = 0;
    for (const auto& dev : DeviceList)
        for (const auto& e : expects) {
            if (dev.Algo != e.algo) continue;
            ++seen;
            const auto row = PicCfgLayoutRow(dev.SubAlgo1);
            ASSERT_TRUE(row) << dev.Name;
            EXPECT_EQ(row->addr1, e.addr1) << dev.Name;
            EXPECT_EQ(row->idAddr, e.addr1 - 7) << dev.Name;
            for (const auto& p : parts)
                if (dev.Name == p.name) {
                    EXPECT_EQ(row->mask2, p.mask2) << dev.Name;
                }
        }
    EXPECT_GE(seen, 6);
}

// A range that starts inside program memory reaches the chip at its own
// addresses and reads back from there; the data EEPROM keeps its place.
TEST_P(Pic88x, ARangeStartingInsideTheMemoryLandsAtItsAddresses) {
    Use("PIC16F886");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillImage();
    ChipStart = 0x108;
    ChipEnd = 0x1F7;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x107), 0x3FFF);
    EXPECT_EQ(ChipWord(0x108), Word(0));
    EXPECT_EQ(ChipWord(0x1F7), Word(0x1F7 - 0x108));
    EXPECT_EQ(ChipWord(0x1F8), 0x3FFF);
    for (std::uint32_t a = 0; a < 0x100; ++a) SetPicBufWord(a, 0);
    SetPicBufWord(0x2100 + 7, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0), Word(0));
    EXPECT_EQ(PicBufWord(0x1F7 - 0x108), Word(0x1F7 - 0x108));
    EXPECT_EQ(PicBufWord(0x2100 + 7), 7 ^ 0x5A);
    ChipStart = 0;
    ChipEnd = kWords - 1;
}

INSTANTIATE_TEST_SUITE_P(Models, Pic88x, ::testing::Values(0, 4, 8));

}  // namespace
}  // namespace fennick::test
