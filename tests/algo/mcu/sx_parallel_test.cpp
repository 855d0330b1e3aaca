// SX parts in the parallel programming mode on the simulated programmers:
// program memory with the user ID region, the configuration words through
// Security and Read, a start above word 0, the hex records behind the code,
// the command words on the bus, and the package refused before any supply.
#include "algo/mcu/sx_parallel.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

constexpr int kVppPin = 38;  // MCLR of the 28-pin layout
constexpr std::uint32_t kWords = 0x800;

class SxParallel : public NamedPartBench {
protected:
    void Fill(std::uint16_t seed) {
        for (std::uint32_t w = 0; w < kWords; ++w)
            SetSxBufferWord(w, static_cast<std::uint16_t>((w * 37 + seed) ^ (w >> 3)) & 0xFFF);
        for (std::uint32_t i = 0; i < kSxIdWords; ++i) SetSxBufferWord(kSxIdWord + i, static_cast<std::uint16_t>(0x100 + i));
    }
    std::uint16_t ChipWord(std::uint32_t w) { return static_cast<std::uint16_t>(Chip()[2 * w] | Chip()[2 * w + 1] << 8); }
    void ClearBuffer() {
        for (std::uint32_t a = 0; a < 0x2024; ++a) SetBufByte(a, 0);
    }
    // The command words as the chip latches them: the bus when VPP rises.
    std::vector<int> Commands() {
        std::vector<int> out;
        std::vector<int> level(49, 0);
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Pin && e.a >= 1 && e.a <= 48) level[static_cast<std::size_t>(e.a)] = e.b;
            if (e.kind == sim::TraceKind::Switch && e.a == kVppPin && e.b == 1 && e.text == "vpp") {
                int w = 0;
                for (int i = 0; i < 12; ++i) w |= (level[static_cast<std::size_t>(16 + i)] == 1) << i;
                out.push_back(w);
            }
        }
        return out;
    }
};

// Erase, blank check, program with the ID region, verify, read back: every
// word and every ID, and the read stores FUSE and FUSEX beside them.
TEST_P(SxParallel, ProgramVerifyAndReadWithTheIdRegion) {
    Use("SX28AC");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Fill(5);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t w = 0; w < kWords; ++w) ASSERT_EQ(ChipWord(w), SxBufferWord(w)) << w;
    // Security writes the configuration words of the buffer.
    SetSxBufferWord(kSxFuseWord, 0xA5C);
    SetSxBufferWord(kSxFuseXWord, 0x3F0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Program FUSES OK")) << ui.LogText();
    ClearBuffer();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t w = 0; w < kWords; ++w) ASSERT_EQ(SxBufferWord(w), ChipWord(w)) << w;
    for (std::uint32_t i = 0; i < kSxIdWords; ++i) EXPECT_EQ(SxBufferWord(kSxIdWord + i), 0x100 + i) << i;
    EXPECT_EQ(SxBufferWord(kSxFuseWord), 0xA5C);
    EXPECT_EQ(SxBufferWord(kSxFuseXWord), 0x3F0);
    EXPECT_TRUE(ui.LogHas(" FUSE : A5Ch")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" FUSEX : 3F0h")) << ui.LogText();
    // A verify that finds another ID word fails after the code passed.
    SetSxBufferWord(kSxIdWord + 3, 0x555);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Not Same User ID region and Buffer")) << ui.LogText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// FUSE with CP cleared protects the code: it reads back as zeros and takes
// no more programming, while the IDs and both fuse words still read. The
// erase frees the part for a new program.
TEST_P(SxParallel, CodeProtectHidesTheCodeUntilErased) {
    Use("SX28AC");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Fill(7);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetSxBufferWord(kSxFuseWord, 0xFF7);
    SetSxBufferWord(kSxFuseXWord, 0xF7F);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    ClearBuffer();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t w = 0; w < kWords; ++w) ASSERT_EQ(SxBufferWord(w), 0) << w;
    for (std::uint32_t i = 0; i < kSxIdWords; ++i) EXPECT_EQ(SxBufferWord(kSxIdWord + i), 0x100 + i) << i;
    EXPECT_EQ(SxBufferWord(kSxFuseWord), 0xFF7);
    EXPECT_EQ(SxBufferWord(kSxFuseXWord), 0xF7F);
    // Programming a protected part changes nothing in its array (the part
    // gives no sign of it; the blank check and verify around it are off).
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    const std::vector<std::uint8_t> before(Chip().begin(), Chip().end());
    for (std::uint32_t w = 0; w < kWords; ++w) SetSxBufferWord(w, 0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Chip().begin()));
    // Erase sets CP again: blank, then a new program verifies.
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Fill(11);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// Blank program memory with a programmed ID region fails the blank check.
TEST_P(SxParallel, ABlankCodeWithIdsIsNotBlank) {
    Use("SX28AC");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t w = 0; w < kWords; ++w) SetSxBufferWord(w, 0xFFF);
    for (std::uint32_t i = 0; i < kSxIdWords; ++i) SetSxBufferWord(kSxIdWord + i, 0x0F0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_TRUE(ui.LogHas("Not Blank User ID region")) << ui.LogText();
}

// A range above word 0 reaches the chip's own words: the counter is clocked
// to ChipStart, and the words below it keep their blank value.
TEST_P(SxParallel, ARangeAboveWordZeroLandsOnItsOwnWords) {
    Use("SX28AC");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Fill(9);
    ChipStart = 0x100;
    ChipEnd = 0x1FF;
    BufStart = 0x200;
    BufEnd = 0x3FF;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t w = 0; w < kWords; ++w)
        ASSERT_EQ(ChipWord(w), w >= 0x100 && w <= 0x1FF ? SxBufferWord(w) : 0xFFF) << w;
}

// Each operation latches its own command word when VPP rises, after the
// device word (001h) that the identifier check reads first.
TEST_P(SxParallel, CommandWordsOnTheBus) {
    Use("SX28AC");
    struct Case {
        int command;
        std::vector<int> words;
    };
    const Case cases[] = {
        {kCmdErase, {0x001, 0x010}},
        {kCmdBlankCheck, {0x001, 0x004}},
        {kCmdRead, {0x001, 0x004, 0x002}},
        {kCmdSecurity, {0x001, 0xFFE, 0x003}},
    };
    for (const Case& c : cases) {
        trace->Clear();
        ASSERT_EQ(Run(c.command), 1) << ui.LogText();
        EXPECT_EQ(Commands(), c.words) << c.command;
    }
    EXPECT_EQ(IdRd, 0);
    EXPECT_EQ(IdRd2, 0x0AA);
}

// A read puts FUSE and FUSEX into the buffer, and a hex save carries them in
// its four-byte record at 2020h after the ID records.
TEST_P(SxParallel, HexFileCarriesTheIdsAndFuses) {
    Use("SX28AC");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Fill(3);
    SetSxBufferWord(kSxFuseWord, 0x7BC);
    SetSxBufferWord(kSxFuseXWord, 0xE21);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ClearBuffer();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    TempDir dir;
    const std::string file = dir.File("sx.hex");
    ASSERT_EQ(SaveBufHex(file, 0, 2 * kWords - 1, 1, CurFileDevice()), 1);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_THAT(text.str(), ::testing::HasSubstr(":04202000BC07210ECA"));
    EXPECT_THAT(text.str(), ::testing::HasSubstr(":10200000"));
    ClearBuffer();
    ASSERT_EQ(LoadHexFile(file, 0, 0), 1);
    EXPECT_EQ(SxBufferWord(kSxFuseWord), 0x7BC);
    EXPECT_EQ(SxBufferWord(kSxIdWord + 15), 0x10F);
    EXPECT_EQ(SxBufferWord(0x7FF), ChipWord(0x7FF));
}

// Only the 28-pin DIP row has pin roles: any other package stops every
// operation before a supply is switched.
TEST_P(SxParallel, AnotherPackageIsRefusedUnpowered) {
    Use("SX28AC");
    CurDev.PinStyle = 3;  // an 18-pin DIP row
    for (int command : {kCmdRead, kCmdProgram, kCmdErase, kCmdSecurity}) {
        trace->Clear();
        EXPECT_EQ(Run(command), -1) << command;
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, SxParallel, ::testing::Values(0, 4, 8));

}  // namespace
}  // namespace fennick::test
