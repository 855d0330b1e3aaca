// The STM8 family on the simulated USB programmers: the single-wire debug
// link to an STM8 chip model, flash, data EEPROM and option bytes through
// the sequencer, read-out protection and its removal by Erase.
#include "algo/mcu/stm8.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "platform/file_io.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kFlash = 8192, kEeprom = 640, kOptionAt = kFlash + kEeprom;

class Stm8Family : public NamedPartBench {
protected:
    void FillBuffer() {
        SetBufPage(0);
        for (std::uint32_t a = 0; a < kEeprom; ++a) Buffer8[0x4000 + a] = static_cast<std::uint8_t>(a * 7 + 1);
        for (std::uint32_t a = 0; a < kFlash; ++a) Buffer8[0x8000 + a] = static_cast<std::uint8_t>((a * 37) ^ (a >> 8));
    }
    void ClearBuffer() {
        SetBufPage(kStm8OptionPage);
        std::fill(Buffer8, Buffer8 + 0x10000, 0xEE);
        SetBufPage(0);
        std::fill(Buffer8, Buffer8 + 0x10000, 0xEE);
    }
    bool SupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    std::uint8_t* Options() { return Chip().data() + kOptionAt; }
};

TEST_P(Stm8Family, FlashAndEepromRoundTripThroughTheChip) {
    Use("STM8S103F3");
    FillBuffer();
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_TRUE(std::equal(Chip().begin(), Chip().begin() + kFlash, Buffer8 + 0x8000));
    EXPECT_TRUE(std::equal(Chip().begin() + kFlash, Chip().begin() + kOptionAt, Buffer8 + 0x4000));
    const std::vector<std::uint8_t> flash(Buffer8 + 0x8000, Buffer8 + 0x8000 + kFlash);
    const std::vector<std::uint8_t> eeprom(Buffer8 + 0x4000, Buffer8 + 0x4000 + kEeprom);

    ClearBuffer();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(std::vector<std::uint8_t>(Buffer8 + 0x8000, Buffer8 + 0x8000 + kFlash), flash);
    EXPECT_EQ(std::vector<std::uint8_t>(Buffer8 + 0x4000, Buffer8 + 0x4000 + kEeprom), eeprom);
    // The read also fills the fifteen option words, and nothing past them.
    SetBufPage(kStm8OptionPage);
    // Auto's security step wrote the blank option page: OPT0 FFh, each
    // complement 00h.
    EXPECT_EQ(Buffer16[0], 0xFF);
    EXPECT_EQ(Buffer16[1], 0xFF);
    EXPECT_EQ(Buffer16[2], 0x00);
    EXPECT_EQ(Buffer16[15], 0xEEEE);
    SetBufPage(0);

    // A cell that differs fails verify at its own address.
    SetBufPage(0);
    Buffer8[0x8000 + 100] ^= 0x01;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

TEST_P(Stm8Family, ASmallProgramOfOurOwnComesBackUnchanged) {
    Use("STM8S103F3");
    const std::string fixture = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/stm8/blink.ihx";
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + 0x10000, 0);
    ASSERT_EQ(LoadHexFile(fixture, 0, 0), 1);
    const std::vector<std::uint8_t> image(Buffer8 + 0x8000, Buffer8 + 0x8000 + kFlash);
    ASSERT_NE(std::count(image.begin(), image.end(), 0), static_cast<long>(image.size()));
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();

    std::fill(Buffer8, Buffer8 + 0x10000, 0x55);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string saved = dir.path() + "/read.bin";
    ASSERT_EQ(SaveBinFile(saved, 0x8000, 0x8000 + kFlash - 1), 1);
    const auto bytes = ReadWholeFile(saved, 1 << 20);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, image);
}

TEST_P(Stm8Family, SecurityWritesTheOptionBlockAndProtectionHoldsUntilErase) {
    Use("STM8S103F3");
    FillBuffer();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetBufPage(kStm8OptionPage);
    for (int i = 0; i < 15; ++i) Buffer16[i] = 0;
    Buffer16[0] = 0xAA;  // read-out protection
    Buffer16[3] = 0x12;  // OPT2
    Buffer16[4] = 0x77;  // a complement word: never sent, the complement is made
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Options()[0], 0xAA);
    EXPECT_EQ(Options()[3], 0x12);
    EXPECT_EQ(Options()[4], 0xED);
    // Page 64: the closing pair lands on the block's last two bytes.
    EXPECT_EQ(Options()[0x3E], 0x00);
    EXPECT_EQ(Options()[0x3F], 0xFF);

    // A protected part reads zeros: its data no longer verifies.
    FillBuffer();
    EXPECT_EQ(Run(kCmdVerify), -1);
    ClearBuffer();
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(std::count(Buffer8 + 0x8000, Buffer8 + 0x8000 + kFlash, 0), static_cast<long>(kFlash));

    // Erase lifts the protection, which clears the memories; then the part
    // takes a program again.
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Options()[0], 0x00);
    EXPECT_EQ(std::count(Chip().begin(), Chip().begin() + kOptionAt, 0), static_cast<long>(kOptionAt));
    FillBuffer();
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// Erase with a SubAlgo that has no unprotect block would send a bare option
// frame header, and the next frames would land in the option bytes: it is
// refused before anything is written.
TEST_P(Stm8Family, EraseWithAnUnlistedSubAlgoWritesNothing) {
    auto& dev = const_cast<DeviceEntry&>(*FindDevice("STM8S103F3"));
    const DeviceEntry kept = dev;
    dev.SubAlgo = 2;
    ASSERT_TRUE(FamilyBench::Use(dev, GetParam())) << ui.LogText();
    Chip()[0] = 0x5A;
    Chip()[kOptionAt + 1] = 0x33;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!"));
    EXPECT_EQ(Chip()[0], 0x5A);
    EXPECT_EQ(Chip()[kOptionAt + 1], 0x33);
    dev = kept;
}

// A package without pin roles would keep the previous device's: the
// operation stops before any supply is switched.
TEST_P(Stm8Family, APackageWithoutPinRolesIsRefusedUnpowered) {
    auto& dev = const_cast<DeviceEntry&>(*FindDevice("STM8S103F3"));
    const DeviceEntry kept = dev;
    dev.PinStyle = 93;  // DIP16
    ASSERT_TRUE(FamilyBench::Use(dev, GetParam())) << ui.LogText();
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!"));
    EXPECT_FALSE(SupplySwitched());
    dev = kept;
}

TEST_P(Stm8Family, AnEmptySocketFailsTheEntry) {
    const DeviceEntry* dev = FindDevice("STM8S103F3");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(FamilyBench::Use(*dev, GetParam(), true));
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
}

TEST_P(Stm8Family, AUserBreakInTheEepromPassIsReported) {
    Use("STM8S103F3");
    // ESC once the link is up, before the first EEPROM block.
    EscOnTrace esc("SchNo");
    EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
}

TEST_P(Stm8Family, TheLLineHasItsOwnRegistersAndProtectionSense) {
    Use("STM8L152C6");
    SetBufPage(kStm8OptionPage);
    std::fill(Buffer16, Buffer16 + 64, 0);
    Buffer16[0] = 0xAA;  // no read-out protection on an L part
    SetBufPage(0);
    for (std::uint32_t a = 0; a < 1024; ++a) Buffer8[0x1000 + a] = static_cast<std::uint8_t>(a ^ 0x3C);
    for (std::uint32_t a = 0; a < 32768; ++a) Buffer8[0x8000 + a] = static_cast<std::uint8_t>(a * 11);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    ClearBuffer();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0x1000 + 5], 5 ^ 0x3C);
    EXPECT_EQ(Buffer8[0x8000 + 300], static_cast<std::uint8_t>(300 * 11));
    SetBufPage(kStm8OptionPage);
    EXPECT_EQ(Buffer16[0], 0xAA);  // unprotected L part
    Buffer16[0] = 0x00;            // anything but AAh protects
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ClearBuffer();
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(Buffer8[0x8000 + 300], 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[32768 + 1024], 0xAA);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// Erase of a part without read-out protection: the option write frees
// nothing, so every block must be erased on its own.
TEST_P(Stm8Family, EraseClearsAnUnprotectedPartBlockByBlock) {
    struct Case {
        const char* name;
        std::uint32_t flash, eeprom, eepromAt;
    };
    for (const Case& c : {Case{"STM8S103F3", kFlash, kEeprom, 0x4000}, Case{"STM8L152C6", 32768, 1024, 0x1000}}) {
        SCOPED_TRACE(c.name);
        Use(c.name);
        SetBufPage(0);
        for (std::uint32_t a = 0; a < c.eeprom; ++a) Buffer8[c.eepromAt + a] = static_cast<std::uint8_t>(a | 0x81);
        for (std::uint32_t a = 0; a < c.flash; ++a) Buffer8[0x8000 + a] = static_cast<std::uint8_t>(a | 0x42);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const auto memories = Chip().begin() + c.flash + c.eeprom;
        EXPECT_EQ(std::count(Chip().begin(), memories, 0), static_cast<long>(c.flash + c.eeprom));
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Stm8Family, ::testing::Values(4, 8));

class Stm8Checksum : public FamilyBench {};

TEST_F(Stm8Checksum, SumsTheAreasOfTheDeviceSize) {
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + 0x10000, 1);
    SubAlgo = 0;
    SubAlgo1 = 0;
    ChipEnd = 4736 - 1;
    EXPECT_EQ(SumSTM8S103Fx(), 0x280u + 0x1000u);
    ChipEnd = 8832 - 1;
    EXPECT_EQ(SumSTM8S103Fx(), 0x280u + 0x2000u);
    SubAlgo = 1;
    SubAlgo1 = 1;
    EXPECT_EQ(SumSTM8S103Fx(), 0x400u + 0x4000u);
    SubAlgo1 = 5;  // no EEPROM part, no flash part
    EXPECT_EQ(SumSTM8S103Fx(), 0u);
    SubAlgo = SubAlgo1 = 0;
}

}  // namespace
}  // namespace fennick::test
