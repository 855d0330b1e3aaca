// MAX II CPLDs by JTAG on simulated programmers: a fuse map through program
// and read back with the done mark, the read order, security, a stuck cell,
// the compare file, the 1.8 V parts, a wrong silicon identifier and the
// refused variants.
#include <gmock/gmock.h>

#include <string>

#include "algo/cpld/max2_jtag.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "jtag_pld_bench.h"
#include "sim/tap_chip.h"

namespace fennick::test {
namespace {

class Max2Chip : public JtagPldChip, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        JtagPldChip::SetUp();
        Select("EPM570", GetParam());
    }
    void Fill(int v) { ClearFuses(v); }
    static int Pattern(std::uint32_t f) { return (f * 5 + f / 11) % 4 != 0 ? 1 : 0; }
    unsigned ChipWord(int w) {
        return Chip()[static_cast<std::size_t>(2 * w)] | Chip()[static_cast<std::size_t>(2 * w + 1)] << 8;
    }
};

// A JEDEC file goes in and comes back; word 0 carries the done mark in bit 5,
// which verify compares with 0 whatever fuse 0 and fuse 5 hold.
TEST_P(Max2Chip, JedecFileRoundTripWithTheDoneMark) {
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, Pattern(f));
    SetBufBit(0, 1);
    SetBufBit(3, 1);  // bits 3 and 4 of word 0 at 0 would secure the chip
    SetBufBit(4, 1);
    SetBufBit(5, 0);  // the file holds what the chip reads back
    const std::string first = std::string(dir.path()) + "/first.jed", second = std::string(dir.path()) + "/second.jed";
    ASSERT_EQ(SaveJedFile(first, CurFileDevice(), ""), 1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0) & 0x20, 0u);
    SetBufBit(5, 1);  // a map with the done bit set still verifies
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    Fill(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    ASSERT_EQ(SaveJedFile(second, CurFileDevice(), ""), 1);
    EXPECT_EQ(FileText(first), FileText(second));
    EXPECT_THAT(ui.trace, ::testing::Contains("IdCode:020a20dd"));
    EXPECT_THAT(ui.trace, ::testing::Contains("SiliconID:ALTERA04"));
}

// The user flash is read first: a read broken off at its first word has
// changed that word's fuses alone.
TEST_P(Max2Chip, ReadStartsWithTheUserFlashAndAnAbortKeepsTheRest) {
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Fill(0);
    EscOnTrace esc("SiliconID:");
    EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    for (std::uint32_t f = 0; f < dev->Size; ++f) ASSERT_EQ(GetBufBit(f), f / 16 == 7168 ? 1 : 0) << "fuse " << f;
}

// Security clears bits 3 and 4 of word 0 and nothing else; the secured chip
// reads zeros until an erase.
TEST_P(Max2Chip, SecurityClearsTwoBitsAndHidesTheFlash) {
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0), 0xFFE7u);
    for (int w = 1; w < 7424; ++w) ASSERT_EQ(ChipWord(w), 0xFFFFu) << w;
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// A cell that stays 1 fails the verify at its fuse; the compare file lists
// each differing fuse.
TEST_P(Max2Chip, StuckCellAndCompareNameTheFuse) {
    Fill(1);
    SetBufBit(1600, 0);  // word 100, bit 0: byte 200
    SetBufBit(116000, 0);
    faults->stuckBitAddr = 200;
    faults->stuckBitMask = 0x01;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("1600(640h)")) << ui.LogText();
    ASSERT_EQ(Run(kCmdCompare), 1) << ui.LogText();
    const std::string cmp = FileText(std::string(dir.path()) + "/COMPARE.TXT");
    EXPECT_THAT(cmp, ::testing::HasSubstr("00000640h:(00)-(01)"));
    EXPECT_THAT(cmp, ::testing::Not(::testing::HasSubstr("0001C520h")));
}

// Another part in the socket, or none: refused with the identifier message.
TEST_P(Max2Chip, AnotherIdentifierIsRefused) {
    board->Sock().chip.reset();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
}

// A part that answers the JTAG identifier but senses zeros where the silicon
// identifier stands; it records the instructions it is given.
class WrongSiliconId : public sim::TapChip {
public:
    WrongSiliconId() : TapChip({11, 13, 12, 25, {{{3, 27}, 3000, 4600}}, {4, 28}}, 10, 0x006) {}
    std::vector<std::uint8_t>& Array() override { return array; }
    std::vector<std::uint32_t> instructions;

private:
    void CaptureDr(std::uint32_t ir) override { Capture(ir == 0x006 ? 0x020A20DD : 0, ir == 0x006 ? 32 : 16); }
    void UpdateIr(std::uint32_t ir) override { instructions.push_back(ir); }
    std::vector<std::uint8_t> array;
};

// Every entry refuses such a part after reading its silicon identifier,
// before it erases or programs anything.
TEST_P(Max2Chip, AWrongSiliconIdentifierIsRefusedByEveryEntry) {
    auto chip = std::make_unique<WrongSiliconId>();
    WrongSiliconId& part = *chip;
    board->Sock().chip = std::move(chip);
    for (int op : {kCmdRead, kCmdVerify, kCmdBlankCheck, kCmdProgram, kCmdErase, kCmdSecurity}) {
        SCOPED_TRACE(op);
        part.instructions.clear();
        EXPECT_EQ(Run(op), -1);
        EXPECT_THAT(part.instructions, ::testing::Contains(0x205u)) << "the silicon identifier was read";
        EXPECT_THAT(part.instructions, ::testing::Not(::testing::Contains(0x2F4u)));
        EXPECT_THAT(part.instructions, ::testing::Not(::testing::Contains(0x2F2u)));
    }
    EXPECT_FALSE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
}

// A variant or adapter without JTAG pins switches nothing on.
TEST_P(Max2Chip, AnAdapterWithoutPinsIsRefusedUnpowered) {
    for (const auto& [sub, adapter] : {std::pair{0, 352u}, std::pair{1, 99u}}) {
        SubAlgo = static_cast<std::uint8_t>(sub);
        CurDev.AdtNo = adapter;
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas("Wrong adapter!")) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Max2Chip, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

// The 1.8 V part runs at 1.8 V: a pattern goes in and comes back.
class Max2Parts : public FamilyBench {};

TEST_F(Max2Parts, TheLowVoltagePartRoundTrips) {
    svInsertTest.Set(0);
    const DeviceEntry* dev = FindDevice("EPM570Z");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
    auto pattern = [](std::uint32_t f) { return f == 5 ? 0 : (f * 3 + f / 7) % 5 != 0 ? 1 : 0; };
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, pattern(f));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(OpState.VCCP, 18);
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, 1 - pattern(f));
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    std::uint32_t wrong = 0;
    for (std::uint32_t f = 0; f < dev->Size; ++f)
        if (GetBufBit(f) != pattern(f)) ++wrong;
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace fennick::test
