// A program of our own built with gputils, with both configuration words,
// the IDs and data-EEPROM bytes: loaded, programmed and secured, read back
// into a cleared buffer and saved, it comes back with every byte the
// assembler wrote (of the ID words the nibbles the record handles), and the
// configuration records unchanged.
#include <gmock/gmock.h>

#include <map>
#include <sstream>
#include <string>

#include "algo/pic/pic_checksums.h"
#include "algo/pic/pic_tables.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/program_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "platform/file_io.h"

namespace fennick::test {
namespace {

// Address -> byte of the data records of an Intel hex text.
std::map<std::uint32_t, std::uint8_t> HexBytes(const std::string& text) {
    std::map<std::uint32_t, std::uint8_t> bytes;
    std::istringstream in(text);
    std::string line;
    std::uint32_t base = 0;
    while (std::getline(in, line)) {
        if (line.size() < 11 || line[0] != ':') continue;
        auto at = [&](std::size_t i) { return static_cast<std::uint32_t>(std::stoul(line.substr(i, 2), nullptr, 16)); };
        const std::uint32_t n = at(1), offset = at(3) << 8 | at(5), type = at(7);
        if (type == 4) base = (at(9) << 8 | at(11)) << 16;
        if (type != 0) continue;
        for (std::uint32_t i = 0; i < n; ++i) bytes[base + offset + i] = static_cast<std::uint8_t>(at(9 + 2 * i));
    }
    return bytes;
}

std::string Text(const std::string& path) {
    const auto v = ReadWholeFile(path, 1 << 20);
    return v ? std::string(v->begin(), v->end()) : std::string();
}

class PicFixture : public FamilyBench, public ::testing::WithParamInterface<int> {};

TEST_P(PicFixture, AssembledProgramComesBackUnchanged) {
    const DeviceEntry* dev = FindDevice("PIC16F886");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
    const std::string source = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/pic/blink886.hex";
    const std::string original = Text(source);
    ASSERT_FALSE(original.empty());
    ASSERT_EQ(LoadHexFile(source, 0, 0), 1) << ui.LogText();

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();

    // A cleared buffer holds erased words.
    for (std::uint32_t a = 0; a < 0x4400; a += 2) {
        SetBufByte(a, 0xFF);
        SetBufByte(a + 1, 0x3F);
    }
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string saved = dir.path() + "/read.hex";
    ASSERT_EQ(SaveBufHex(saved, 0, 0x43FF, 1, CurFileDevice()), 1) << ui.LogText();
    const std::string back = Text(saved);

    const auto want = HexBytes(original), got = HexBytes(back);
    for (const auto& [addr, byte] : want) {
        // The record programs and reads the low nibble of each ID word only;
        // the other bits are left erased, and read back as such.
        if (addr >= 0x4000 && addr < 0x4008) {
            EXPECT_EQ(got.at(addr) & (addr % 2 ? 0 : 0xF), byte & (addr % 2 ? 0 : 0xF)) << std::hex << addr;
            continue;
        }
        ASSERT_TRUE(got.count(addr)) << std::hex << addr;
        EXPECT_EQ(got.at(addr), byte) << std::hex << addr;
    }
    for (const char* line : {":02400E00E42F9D", ":02401000FF3E71"})
        EXPECT_NE(back.find(line), std::string::npos) << line << "\n"
                                                      << back.substr(back.size() > 400 ? back.size() - 400 : 0);
    EXPECT_EQ(back.substr(back.size() - 13), ":00000001FF\r\n");
}

INSTANTIATE_TEST_SUITE_P(Models, PicFixture, ::testing::Values(0, 4));

// Programs of our own for OTP parts: a PIC16C73B (pulse-programmed words,
// the configuration word burnt by Security) and a PIC12C508 (12-bit words,
// the factory calibration word in the last program word left as it is). The
// assembler keeps the PIC12C508's configuration word at FFFh, where the part
// answers it; this family's buffer and its saved files keep it at the row's
// address (3FFh), so the word goes in from one place and comes back at the
// other, with the bits the part has (Read keeps those under the row's mask).
struct OtpFixture {
    const char* device;
    const char* file;
    std::uint32_t saveEnd;  // last byte of the saved range
    std::uint32_t cfgIn;    // byte address of the configuration word in the assembler's file
    std::uint32_t cfgOut;   // and in the saved file
    std::uint16_t cfgMask;  // its bits that the part holds
    std::uint32_t idFirst;  // first ID byte in both
};

class PicOtpFixture : public FamilyBench, public ::testing::WithParamInterface<int> {};

TEST_P(PicOtpFixture, AssembledProgramComesBackUnchanged) {
    const OtpFixture cases[] = {{"PIC16C73B", "count16c73b.hex", 0x1FFF, 0x400E, 0x400E, 0x3FFF, 0x4000},
                                {"PIC12C508", "count12c508.hex", 0x3FF, 0x1FFE, 0x7FE, 0x01F, 0x400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const DeviceEntry* dev = FindDevice(c.device);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
        const std::string source = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/pic/" + c.file;
        const std::string original = Text(source);
        ASSERT_FALSE(original.empty());
        ASSERT_EQ(LoadHexFile(source, 0, 0, CurFileDevice()), 1) << ui.LogText();
        // The device checksum against the rule computed here: the program
        // words under the core's width (the PIC12C5xx without its last word,
        // the calibration) and the configuration word under its mask.
        const bool base = CurDev.Algo == 114;
        std::uint32_t sum = 0;
        for (std::uint32_t a = 0; a + (base ? 1 : 0) < CurDev.Size; ++a)
            sum += PicBufWord(a) & (base ? 0x0FFFu : 0x3FFFu);
        sum += base ? PicBufWord(0x3FF) & 0x1Fu : PicBufWord(0x2007) & 0x3F7Fu;
        SetBufPage(0);
        EXPECT_EQ(base ? SumPIC12C5xx_114() : SumPIC16C7xx_111(), sum);
        AutoMask.Set(0x8000 | kAutoBlank | kAutoProgram | kAutoVerify | kAutoSecurity);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < 0x4400; ++a) SetBufByte(a, 0);
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const std::string saved = dir.path() + "/read.hex";
        ASSERT_EQ(SaveBufHex(saved, 0, c.saveEnd, 1, CurFileDevice()), 1) << ui.LogText();
        const std::string back = Text(saved);
        const auto want = HexBytes(original), got = HexBytes(back);
        ASSERT_TRUE(want.count(c.cfgIn) && want.count(c.cfgIn + 1));
        ASSERT_TRUE(got.count(c.cfgOut) && got.count(c.cfgOut + 1)) << back;
        auto word = [](const auto& bytes, std::uint32_t at) { return bytes.at(at) | bytes.at(at + 1) << 8; };
        EXPECT_EQ(word(got, c.cfgOut) & c.cfgMask, word(want, c.cfgIn) & c.cfgMask) << back;
        for (const auto& [addr, byte] : want) {
            if (addr == c.cfgIn || addr == c.cfgIn + 1) continue;
            ASSERT_TRUE(got.count(addr)) << std::hex << addr;
            // The ID words carry their low nibble.
            const bool id = addr >= c.idFirst && addr < c.idFirst + 8;
            const std::uint8_t m = id ? (addr % 2 ? 0 : 0xF) : 0xFF;
            EXPECT_EQ(got.at(addr) & m, byte & m) << std::hex << addr;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PicOtpFixture, ::testing::Values(0, 4));


}  // namespace
}  // namespace fennick::test
