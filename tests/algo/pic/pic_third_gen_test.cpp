// The flash PICs of the common option dialog on the simulated programmer: a
// PIC16F1704 in its socket, taken through the sequencer's commands.
#include "algo/pic/pic_third_gen.h"

#include <fmt/printf.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "buffer/algo_file_traits.h"
#include "buffer/checksums.h"
#include "buffer/data_files.h"
#include "catalogue/current_file_device.h"
#include "catalogue/device_setup.h"
#include "core/program_state.h"
#include "engine/bus/pic_icsp.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

constexpr int kUsbModel = 4;
constexpr std::uint32_t kIds = 0x8000, kCfg1 = 0x8007, kCfg2 = 0x8008;

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x1D3 + 0x155) & 0x3FFF); }

std::filesystem::path FixtureDir() {
    if (const char* src = std::getenv("FENNICK_SOURCE_DIR")) return std::filesystem::path(src) / "tests/fixtures/pic";
    return std::filesystem::path(FENNICK_TEST_BIN_DIR).parent_path().parent_path().parent_path() / "tests/fixtures/pic";
}

class Pic1704 : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        const DeviceEntry* dev = FindDevice("PIC16F1704");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, kUsbModel)) << ui.LogText();
        PrcStr.Mask = 0x3;  // program memory and user IDs
    }
    void TearDown() override {
        PrcStr.Mask = 1;
        ChipStart = 0;
        ResetFileTraits();
        ResetChecksums();
        FamilyBench::TearDown();
    }
    static std::uint16_t Word(std::uint32_t a) { return pic.GetBufWord(a); }
    static void SetWord(std::uint32_t a, std::uint16_t w) { pic.SetBufWord(a, w); }
    std::uint16_t ChipWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(Chip()[2 * a] | Chip()[2 * a + 1] << 8);
    }
    void FillImage(std::uint16_t cfg1) {
        for (std::uint32_t a = 0; a < 0x1000; ++a) SetWord(a, Pattern(a));
        for (std::uint32_t i = 0; i < 4; ++i) SetWord(kIds + i, static_cast<std::uint16_t>(0x0A0 + i));
        SetWord(kCfg1, cfg1);
        SetWord(kCfg2, 0x1FFF);
    }
    void ClearImage() {
        for (std::uint32_t a = 0; a < 0x1000; ++a) SetWord(a, 0);
        for (std::uint32_t a = kIds; a <= kCfg2; ++a) SetWord(a, 0);
    }
};

TEST_F(Pic1704, ProgramSecurityAndReadBringBackMemoryIdsAndConfiguration) {
    FillImage(0x3FE4);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a : {0u, 0x3Fu, 0x800u, 0xFFFu}) EXPECT_EQ(ChipWord(a), Pattern(a)) << a;

    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x1000; ++a) ASSERT_EQ(Word(a), Pattern(a)) << a;
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Word(kIds + i), 0x0A0 + i);
    EXPECT_EQ(Word(kCfg1), 0x3FE4) << "the part has no bit 8: it reads back as 1";
    EXPECT_EQ(Word(kCfg2), 0x1FFF);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

TEST_F(Pic1704, TheIdentifierComesFromThePartInTheSocket) {
    IdRd = IdRd2 = 0;
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(IdRd, 0);
    EXPECT_EQ(IdRd2, 0x3043);
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_F(Pic1704, ACodeProtectedPartReadsZeroUntilErased) {
    FillImage(0x3F64);  // CP (bit 7) clear
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_NE(Run(kCmdVerify), 1) << "program memory of a protected part reads 0";
    ClearImage();
    PrcStr.Mask = 1;
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(Word(0x10), 0);
    EXPECT_EQ(Word(kCfg1), 0x3F64) << "the configuration still reads";

    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << "the bulk erase frees the part: " << ui.LogText();
    FillImage(0x3FE4);
    ASSERT_EQ(Run(kCmdProgram), 1);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// Blank check looks at the configuration words under their masks; verify
// leaves them to Security.
TEST_F(Pic1704, ConfigurationWordsCountForBlankCheckButNotForVerify) {
    FillImage(0x3FE4);
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetWord(a, 0x3FFF);
    PrcStr.Mask = 0;  // the configuration words alone
    EXPECT_NE(Run(kCmdBlankCheck), 1) << "WDTE and FOSC bits are cleared";
    PrcStr.Mask = 0x3;
    FillImage(0x3FE4);
    SetWord(kCfg1, 0x3FFF);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_NE(Run(kCmdSecurity), 1) << "Security verifies the words it wrote";
}

// A range that starts inside program memory reaches the chip at its own
// addresses (the buffer start holding its first cell), the cells around it
// untouched.
TEST_F(Pic1704, ARangeStartingInsideTheMemoryLandsAtItsAddresses) {
    FillImage(0x3FE4);
    PrcStr.Mask = 1;
    ASSERT_EQ(Run(kCmdErase), 1);
    ChipStart = 0x105;
    ChipEnd = 0x1F0;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x104), 0x3FFF);
    EXPECT_EQ(ChipWord(0x105), Pattern(0));
    EXPECT_EQ(ChipWord(0x1F0), Pattern(0x1F0 - 0x105));
    EXPECT_EQ(ChipWord(0x1F1), 0x3FFF);
    ChipEnd = 0xFFF;
}

TEST_F(Pic1704, OnlyTheUserIdAreaLeavesProgramMemoryAlone) {
    FillImage(0x3FE4);
    ASSERT_EQ(Run(kCmdErase), 1);
    PrcStr.Mask = 0x2;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0), 0x3FFF);
    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(Word(kIds + 3), 0x0A3);
    EXPECT_EQ(Word(kCfg1), 0x3FFF);
    EXPECT_EQ(Word(0), 0) << "program memory is not read";
}

// A package that no pin rule covers is refused before any supply is on.
TEST_F(Pic1704, APackageWithoutPinsIsRefusedUnpowered) {
    CurDev.PinStyle = 6;  // a 24-pin memory socket row: no ICSP pins
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    trace->Clear();
    for (const auto& op : {CurAlgoOps.Program, CurAlgoOps.Erase, CurAlgoOps.Security}) EXPECT_EQ(op(), -1);
    EXPECT_EQ(CurAlgoOps.Read(2), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
}

// The PIC16F1704 program built by gputils: loaded, programmed, read back
// into a cleared buffer and saved, it gives the same words again.
TEST_F(Pic1704, TheAssembledProgramComesBackUnchanged) {
    const auto src = FixtureDir() / "count1704.hex";
    ASSERT_TRUE(std::filesystem::exists(src)) << src;
    ClearImage();
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetWord(a, 0x3FFF);
    ASSERT_EQ(LoadHexFile(src.string(), 0, 0), 1);
    std::vector<std::uint16_t> loaded;
    for (std::uint32_t a = 0; a < 0x1000; ++a) loaded.push_back(Word(a));
    for (std::uint32_t a = kIds; a <= kCfg2; ++a) loaded.push_back(Word(a));
    EXPECT_EQ(Word(kCfg1), 0x3FE4);

    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    InstallPicHooks();  // as start-up does: the areas beside program memory go into the file
    const std::string out = dir.path() + "/read.hex";
    ASSERT_EQ(SaveBufHex(out, 0, 2 * 0x1000 - 1, 1, CurFileDevice()), 1);

    ClearImage();
    ASSERT_EQ(LoadHexFile(out, 0, 0), 1);
    std::vector<std::uint16_t> again;
    for (std::uint32_t a = 0; a < 0x1000; ++a) again.push_back(Word(a));
    for (std::uint32_t a = kIds; a <= kCfg2; ++a) again.push_back(Word(a));
    // 0x8004-0x8006 (reserved, revision and device ID) are not in either file.
    for (std::uint32_t i : {0x1004u, 0x1005u, 0x1006u}) again[i] = loaded[i];
    EXPECT_EQ(again, loaded);
}

TEST(PicThirdGenRows, PackageVariantsGiveOneEntryEach) {
    DeviceList.clear();
    cSelDevSetup setup;
    setup.AddPic(ThirdGenRows(399)[0], 399, 1100, 3000, 4);  // PIC12F635, variants 0x1809
    ASSERT_EQ(DeviceList.size(), 3u) << "DIP8, SOIC8 and DFN8; bit 11 adds none";
    EXPECT_EQ(DeviceList[0].PinStyle, 110);
    EXPECT_EQ(DeviceList[1].AdtNo, 532);
    EXPECT_EQ(DeviceList[2].AdtNo, 68);
    DeviceList.clear();
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// The families with a data EEPROM: the 183xx through PC loads and
// read-and-increment commands, the 1840 through the counter's low byte. The
// 1840's word 2 has its reserved bit 4 clear: the bit is inside the word's
// mask, so it is written and read back as the buffer has it.
struct EepromCase {
    const char* device;
    std::uint32_t words;
    std::uint32_t cfgWords;
    std::uint16_t cfg[4];
};

// Programs words first..last, neither on a row boundary, from the buffer
// start, then checks every word of the rows around them on the chip: each
// at its own address, the words beside the range erased.
class RowRangeBench : public FamilyBench {
protected:
    void ExpectRangeInsideRowsLands(std::uint32_t first, std::uint32_t last) {
        const auto image = [](std::uint32_t i) { return static_cast<std::uint16_t>((i * 0x2B1 + 0x155) & 0x3FFF); };
        const std::uint32_t savedStart = ChipStart, savedEnd = ChipEnd;
        PrcStr.Mask = 1;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::uint32_t i = 0; i <= last - first; ++i) pic.SetBufWord(i, image(i));
        ChipStart = first;
        ChipEnd = last;
        const int programmed = Run(kCmdProgram);
        const int verified = Run(kCmdVerify);
        ChipStart = savedStart;
        ChipEnd = savedEnd;
        ASSERT_EQ(programmed, 1) << ui.LogText();
        EXPECT_EQ(verified, 1) << ui.LogText();
        for (std::uint32_t a = first & ~0x3Fu; a < (last | 0x3Fu) + 1; ++a) {
            const auto got = static_cast<std::uint16_t>(Chip()[2 * a] | Chip()[2 * a + 1] << 8);
            EXPECT_EQ(got, a >= first && a <= last ? image(a - first) : 0x3FFF) << std::hex << "word " << a;
        }
    }
};

class PicWithEeprom : public RowRangeBench, public ::testing::WithParamInterface<EepromCase> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice(GetParam().device);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        PrcStr.Mask = 0x7;  // program memory, data EEPROM, user IDs
    }
    void TearDown() override {
        PrcStr.Mask = 1;
        FamilyBench::TearDown();
    }
};

TEST_P(PicWithEeprom, EveryAreaComesBack) {
    const EepromCase& c = GetParam();
    for (std::uint32_t a = 0; a < c.words; ++a) pic.SetBufWord(a, static_cast<std::uint16_t>((a * 0x2B1 + 7) & 0x3FFF));
    for (std::uint32_t i = 0; i < 4; ++i) pic.SetBufWord(0x8000 + i, static_cast<std::uint16_t>(0x30 + i));
    for (std::uint32_t k = 0; k < c.cfgWords; ++k) pic.SetBufWord(0x8007 + k, c.cfg[k]);
    for (std::uint32_t i = 0; i < 256; ++i)
        pic.SetBufWord(0xF000 + i, static_cast<std::uint16_t>(i == 9 ? 0xFF : i ^ 0x5A));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < c.words; ++a) pic.SetBufWord(a, 0);
    for (std::uint32_t a = 0x8000; a < 0x800B; ++a) pic.SetBufWord(a, 0);
    for (std::uint32_t i = 0; i < 256; ++i) pic.SetBufWord(0xF000 + i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < c.words; ++a) ASSERT_EQ(pic.GetBufWord(a), (a * 0x2B1 + 7) & 0x3FFF) << a;
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(pic.GetBufWord(0xF000 + i) & 0xFF, i == 9 ? 0xFF : i ^ 0x5A) << "EEPROM " << i;
    EXPECT_EQ(pic.GetBufWord(0x8003), 0x33);
    for (std::uint32_t k = 0; k < c.cfgWords; ++k) EXPECT_EQ(pic.GetBufWord(0x8007 + k), c.cfg[k]) << k;
}

// Pages end at the row boundaries of the part's write latches whatever the
// range's first word: the 183xx through PC loads, the 1840 by increments.
TEST_P(PicWithEeprom, ARangeInsideRowsLandsAtItsAddresses) {
    ExpectRangeInsideRowsLands(0x105, 0x1F3);
}

INSTANTIATE_TEST_SUITE_P(Parts, PicWithEeprom,
                         ::testing::Values(EepromCase{"PIC16F18325", 0x2000, 4, {0x3FEC, 0x3FDF, 0x1FFF, 0x3FFF}},
                                           EepromCase{"PIC12F1840", 0x1000, 2, {0x3FE4, 0x1FEF, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.device); });

// The families of the older core, configuration area at 2000h: the 399 kind
// with its data EEPROM behind program memory, word-at-a-time writes and the
// two-step erase, the 481 kind with four-word writes timed by the programmer.
struct ClassicCase {
    const char* device;
    std::uint16_t areas;
    std::uint16_t cfgMask;
    std::uint32_t eepromBytes;
};

class PicClassicCore : public RowRangeBench, public ::testing::WithParamInterface<ClassicCase> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice(GetParam().device);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        PrcStr.Mask = GetParam().areas;
    }
    void TearDown() override {
        PrcStr.Mask = 1;
        FamilyBench::TearDown();
    }
    static std::uint16_t Image(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x2B1 + 7) & 0x3FFF); }
};

TEST_P(PicClassicCore, EveryAreaComesBackAndProtectionIsErased) {
    const ClassicCase& c = GetParam();
    constexpr std::uint16_t kCfg = 0x3FD4;  // code and data protection off
    for (std::uint32_t a = 0; a < 0x800; ++a) pic.SetBufWord(a, Image(a));
    for (std::uint32_t i = 0; i < 4; ++i) pic.SetBufWord(0x2000 + i, static_cast<std::uint16_t>(0x30 + i));
    pic.SetBufWord(0x2007, kCfg);
    for (std::uint32_t i = 0; i < c.eepromBytes; ++i)
        pic.SetBufWord(0x2100 + i, static_cast<std::uint16_t>(i == 9 ? 0xFF : i ^ 0x5A));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x800; ++a) pic.SetBufWord(a, 0);
    for (std::uint32_t a = 0x2000; a < 0x2008; ++a) pic.SetBufWord(a, 0);
    for (std::uint32_t i = 0; i < c.eepromBytes; ++i) pic.SetBufWord(0x2100 + i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x800; ++a) ASSERT_EQ(pic.GetBufWord(a), Image(a)) << a;
    for (std::uint32_t i = 0; i < c.eepromBytes; ++i)
        ASSERT_EQ(pic.GetBufWord(0x2100 + i) & 0xFF, i == 9 ? 0xFF : i ^ 0x5A) << "EEPROM " << i;
    EXPECT_EQ(pic.GetBufWord(0x2003), 0x33);
    EXPECT_EQ(pic.GetBufWord(0x2007) & c.cfgMask, kCfg & c.cfgMask);

    // Code protection on: program memory reads 0 until the erase frees the part.
    pic.SetBufWord(0x2007, kCfg & ~0x40);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x800; ++a) pic.SetBufWord(a, 0x3FFF);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(pic.GetBufWord(0x10), 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// Four-word writes from a range that starts inside a group of four.
TEST_P(PicClassicCore, ARangeInsideRowsLandsAtItsAddresses) {
    ExpectRangeInsideRowsLands(0x105, 0x1F2);
}

INSTANTIATE_TEST_SUITE_P(Parts, PicClassicCore,
                         ::testing::Values(ClassicCase{"PIC16F684", 0x7, 0x0FFF, 256},
                                           ClassicCase{"PIC16F616", 0x3, 0x03FF, 0}),
                         [](const auto& info) { return std::string(info.param.device); });

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// The data EEPROM of the 399 kind (PIC16F684: 256 bytes behind program
// memory, buffer words from 2100h), on the USB programmer and on the
// parallel-port one, where the record's calls act at once.
class Pic684Eeprom : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    static constexpr std::uint32_t kData = 0x2100, kBytes = 256;
    static constexpr int kClk = 29, kDat = 30;  // the 14-pin package's ICSP pins

    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("PIC16F684");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
        for (std::uint32_t a = 0; a < 0x800; ++a)
            pic.SetBufWord(a, static_cast<std::uint16_t>((a * 0x2B1 + 7) & 0x3FFF));
        pic.SetBufWord(0x2007, 0x3FD4);  // code and data protection off
        for (std::uint32_t i = 0; i < kBytes; ++i) pic.SetBufWord(kData + i, Byte(i));
        PrcStr.Mask = 0x3;  // program memory and data EEPROM
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
    void TearDown() override {
        PrcStr.Mask = 1;
        FamilyBench::TearDown();
    }
    static std::uint16_t Byte(std::uint32_t i) { return static_cast<std::uint16_t>((i * 7 + 0x13) & 0xFF); }

    // The ICSP commands on the pins, each frame's data clocks passed over.
    std::vector<int> Commands() const {
        std::vector<int> falls;
        int clk = 0, dat = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == kDat) dat = e.b == 1;
            if (e.a != kClk) continue;
            if (clk == 1 && e.b == 0) falls.push_back(dat);
            clk = e.b == 1;
        }
        std::vector<int> cmds;
        for (std::size_t i = 0; i + 6 <= falls.size();) {
            int cmd = 0;
            for (int b = 0; b < 6; ++b) cmd |= falls[i + static_cast<std::size_t>(b)] << b;
            cmds.push_back(cmd);
            i += 6;
            if (cmd == 0 || (cmd >= 2 && cmd <= 5)) i += 16;  // a load or read frame
        }
        return cmds;
    }
};

// Verify with the data EEPROM alone: command 5, then 6, for each byte from
// the part's first data address, and nothing else.
TEST_P(Pic684Eeprom, TheDataLoopReadsEachByteThenIncrements) {
    PrcStr.Mask = 0x2;
    trace->Clear();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    std::vector<int> expected;
    for (std::uint32_t i = 0; i < kBytes; ++i) expected.insert(expected.end(), {5, 6});
    const std::vector<int> got = Commands();
    // The identifier check's read of the configuration area comes first.
    const auto pass = std::find(got.begin(), got.end(), 5);
    EXPECT_EQ(std::vector<int>(pass, got.end()), expected) << ::testing::PrintToString(got);
}

// Program with the data EEPROM alone: Load Data (3) and Begin Programming
// (8) for each byte, then Increment (6); an erased byte gets the increment
// only.
TEST_P(Pic684Eeprom, TheDataLoopProgramsEachByteButTheErasedOnes) {
    PrcStr.Mask = 0x2;
    pic.SetBufWord(kData + 0x40, 0x00FF);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::vector<int> expected;
    for (std::uint32_t i = 0; i < kBytes; ++i) {
        if ((pic.GetBufWord(kData + i) & 0xFF) != 0xFF) expected.insert(expected.end(), {3, 8});
        expected.push_back(6);
    }
    // The blank check before and the verify after read with commands 5 and 6.
    const std::vector<int> got = Commands();
    const auto pass = std::find(got.begin(), got.end(), 3);
    const auto end = std::find(pass, got.end(), 5);
    EXPECT_EQ(std::vector<int>(pass, end), expected) << ::testing::PrintToString(got);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), 3), kBytes - 2);  // bytes 40h and B4h are FFh
}

TEST_P(Pic684Eeprom, CompareListsEachDifferentByteAtItsAddress) {
    pic.SetBufWord(kData + 5, 0x00A5);
    pic.SetBufWord(kData + 0xFF, 0x0001);
    pic.SetBufWord(kData + 9, static_cast<std::uint16_t>(0x3F00 | Byte(9)));  // bits above the byte do not count
    ASSERT_EQ(Run(kCmdCompare), 1) << ui.LogText();
    std::ifstream in(dir.path() + "/COMPARE.TXT", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << text.str();
    EXPECT_THAT(lines[2], ::testing::StartsWith(fmt::sprintf("00002105h:(00A5)-(%04X)", Byte(5))));
    EXPECT_THAT(lines[3], ::testing::StartsWith(fmt::sprintf("000021FFh:(0001)-(%04X)", Byte(0xFF))));
}

TEST_P(Pic684Eeprom, AVerifyFailureNamesTheDataByte) {
    pic.SetBufWord(kData + 0x37, static_cast<std::uint16_t>(Byte(0x37) ^ 0x10));
    ASSERT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(fmt::sprintf("  Chip addr:0002137h  data:%04Xh", Byte(0x37)))) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(fmt::sprintf("Buffer addr:000426Eh  data:%04Xh", Byte(0x37) ^ 0x10))) << ui.LogText();

    // A blank check stops at the first programmed byte and names it.
    for (std::uint32_t a = 0; a < 0x800; ++a) pic.SetBufWord(a, 0x3FFF);
    PrcStr.Mask = 0x2;
    ASSERT_EQ(Run(kCmdBlankCheck), -1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(fmt::sprintf(" Chip addr:0002100h  data:%04Xh", Byte(0)))) << ui.LogText();
}

// The device range places program memory, not the data EEPROM: with a range
// that starts inside program memory a failing data byte keeps its address.
TEST_P(Pic684Eeprom, ADataByteKeepsItsAddressWhateverTheDeviceRange) {
    pic.SetBufWord(kData + 0x37, static_cast<std::uint16_t>(Byte(0x37) ^ 0x10));
    PrcStr.Mask = 0x2;
    ChipStart = 0x100;
    ChipEnd = 0x1FF;
    const int r = Run(kCmdVerify);
    ChipStart = 0;
    ChipEnd = 0x7FF;
    ASSERT_EQ(r, -1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(fmt::sprintf("  Chip addr:0002137h  data:%04Xh", Byte(0x37)))) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(fmt::sprintf("Buffer addr:000426Eh  data:%04Xh", Byte(0x37) ^ 0x10))) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, Pic684Eeprom, ::testing::Values(4, 0),
                         [](const auto& info) { return info.param == 0 ? "ParallelPort" : "Usb"; });

}  // namespace
}  // namespace fennick::test
