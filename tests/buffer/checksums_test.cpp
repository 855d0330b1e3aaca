#include "buffer/checksums.h"

#include <gtest/gtest.h>

#include <map>

#include "buffer/buffer_fixture.h"
#include "core/progress.h"
#include "core/sv_fields.h"

namespace fennick::test {
namespace {

class Checksums : public BufferTest {
protected:
    void SetUp() override {
        BufferTest::SetUp();
        ResetChecksums();
        BufHooks().CurrentDevice = [this] { return dev; };
        ChkHooks().SetLabel = [this](int kind, const std::string& text) { labels[kind] = text; };
    }
    void TearDown() override {
        ResetChecksums();
        BufferTest::TearDown();
    }
    void Put(std::uint32_t address, std::string_view bytes) {
        for (char c : bytes) SetBufByte(address++, static_cast<std::uint8_t>(c));
    }

    FileDevice dev;
    std::map<int, std::string> labels;
};

TEST_F(Checksums, CrcsMatchTheirPublishedCheckValues) {
    Put(0x0, "123456789");
    Put(0x1'0000, "abc");
    struct Case {
        int kind;
        std::uint32_t start, end, value;
    } cases[] = {
        {kCrc16, 0, 8, 0xBB3D},
        {kCrcCcitt, 0, 8, 0x29B1},
        {kCrc32, 0, 8, 0xCBF43926},
        {kCrcXmodem, 0x1'0000, 0x1'0002, 0xFA60},
        {kCrcCv, 0x1'0000, 0x1'0002, 0x7E01D},
        // No bytes: the initial value through the final step.
        {kCrcCcitt, 5, 4, 0xFFFF},
        {kCrc32, 5, 4, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t v = 0;
        EXPECT_EQ(CalcCrc(c.start, c.end, c.kind, v), 1);
        EXPECT_EQ(v, c.value) << c.kind;
    }
}

TEST_F(Checksums, CrcsRunAcrossPagesAsOneStream) {
    // "123456789" with its middle on the next page: the walk must not care.
    Put(0xFFFC, "123456789");
    SetBufPage(0x0);
    std::uint32_t v = 0;
    ASSERT_EQ(CalcCrc(0xFFFC, 0x1'0004, kCrc32, v), 1);
    EXPECT_EQ(v, 0xCBF43926u);
    ASSERT_EQ(CalcCrc(0xFFFC, 0x1'0004, kCrc16, v), 1);
    EXPECT_EQ(v, 0xBB3Du);
}

TEST_F(Checksums, SelectedCrcsAreShownAndLoggedAfterTheSum) {
    Put(0x0, "123456789");  // still unsaved in the window
    svCrcMask.Set(0x01 | 0x02 | 0x10);
    ASSERT_EQ(CalcChecksum(0, 8), 1);
    EXPECT_EQ(ChkSumValue, 0x1DDu);  // '1' + ... + '9'
    EXPECT_EQ(Crc16Value, 0xBB3Du);
    EXPECT_EQ(Crc32Value, 0xCBF43926u);
    EXPECT_EQ(CrcCcittValue, 0u);  // not selected
    ShowChecksums(3);
    EXPECT_EQ(labels[kSumKind], "01DD");
    EXPECT_EQ(labels[kCrc16], "BB3D");
    EXPECT_EQ(labels[kCrc32], "3926");
    EXPECT_EQ(labels[kCrcCcitt], "");
    EXPECT_TRUE(ui.LogHas("-Buffer checksum : 01DDh"));
    EXPECT_TRUE(ui.LogHas("-Buffer checksumCRC-16 : BB3Dh"));
    EXPECT_TRUE(ui.LogHas("-Buffer checksumCRC-32 : 3926h"));
    EXPECT_EQ(ui.progress.back(), 100);

    svChecksum32.Set(1);
    EXPECT_EQ(ChecksumText(kCrc32, false), "CBF43926");
    CrcCcittValue = 0x29B1;
    EXPECT_EQ(ChecksumText(kCrcCcitt, false), "000029B1");
    ChkSumValue = 0x12345;
    svChecksum32.Set(0);
    EXPECT_EQ(ChecksumText(kSumKind, false), "2345");
}

TEST_F(Checksums, WordSumIsLittleEndianAndCrossesPages) {
    svChecksumSelect.Set(1);
    SetBufByte(0x0, 0x01);
    SetBufByte(0x1, 0x02);     // word 0x0201
    SetBufByte(0xFFFF, 0x10);  // its word's high byte is the first of page 1
    SetBufByte(0x1'0000, 0x20);
    ASSERT_EQ(CalcBufSum(0xFFFE, 0x1'0001), 1);
    EXPECT_EQ(ChkSumValue, 0x10FFu + 0xFF20u);
    ASSERT_EQ(CalcBufSum(0, 1), 1);
    EXPECT_EQ(ChkSumValue, 0x0201u);
}

TEST_F(Checksums, AFuseMapCountsOnlyItsValidFuses) {
    DevType = 1;
    dev.size = 100;  // bytes 0..11 and the low 4 bits of byte 12
    ASSERT_EQ(CalcBufSum(0, 0), 1);
    EXPECT_EQ(ChkSumValue, 12u * 0xFF + 0x0F);
    dev.algo = 214;  // 128 extra fuses: 228 bits, the low 4 bits of byte 28
    ASSERT_EQ(CalcBufSum(0, 0), 1);
    EXPECT_EQ(ChkSumValue, 28u * 0xFF + 0x0F);
    dev = {};
    dev.size = 96;  // a whole number of bytes: byte 12 drops out
    ASSERT_EQ(CalcBufSum(0, 0), 1);
    EXPECT_EQ(ChkSumValue, 12u * 0xFF);
}

TEST_F(Checksums, YesToAbortEndsTheCrcsWithAUserBreak) {
    SetBufPage(0x3'0000);
    SetBufPage(0x0);
    svCrcMask.Set(0x01 | 0x02 | 0x10);
    AbortReq = 1;  // ESC: the next page step asks
    ui.answers = {true};
    Crc32Value = 0x1234;
    EXPECT_EQ(CalcChecksum(0, 0x3'FFFF), 3);
    EXPECT_EQ(Crc32Value, 0x1234u);  // never started
    EXPECT_EQ(ui.log.back(), "-User break.");
    EXPECT_EQ(ui.questions, (std::vector<std::string>{"Abort?"}));
    EXPECT_EQ(BufPage, 0);
}

TEST_F(Checksums, ADeviceChecksumReplacesTheSumAndItsCrcLines) {
    dev.algo = 111;
    svCrcMask.Set(0x01 | 0x02);
    // An empty slot: the family is not built, the generic sum stands in.
    EXPECT_FALSE(SelDevSumFunc());
    DevSumSlots()[static_cast<int>(DevSumSlot::PIC16C7xx_111)] = [] { return 0xBEEFu; };
    EXPECT_EQ(DevSumSlotOf(336), DevSumSlot::PIC16C7xx_111);
    EXPECT_EQ(DevSumSlotOf(1), DevSumSlot::Count);
    ASSERT_EQ(CalcChecksum(0, 0xFF), 1);
    EXPECT_EQ(ChkSumValue, 0xBEEFu);
    ShowChecksums(3);
    EXPECT_EQ(labels[kCrc16], "");
    EXPECT_FALSE(ui.LogHas("CRC-16"));
}

// The window shows the labels while an operation may be computing the device
// checksum that it chose: showing them must not choose again.
TEST_F(Checksums, ShowingTheLabelsLeavesTheChosenDeviceChecksumAlone) {
    svCrcMask.Set(0x01 | 0x02);
    DevSumFunc = [] { return 0x1111u; };
    ShowChecksums(1);
    EXPECT_FALSE(HasDevSum());
    ASSERT_TRUE(DevSumFunc);
    EXPECT_EQ(DevSumFunc(), 0x1111u);
    dev.algo = 111;
    DevSumSlots()[static_cast<int>(DevSumSlot::PIC16C7xx_111)] = [] { return 0xBEEFu; };
    EXPECT_TRUE(HasDevSum());
    EXPECT_EQ(DevSumFunc(), 0x1111u);
}

TEST_F(Checksums, LargeDevicesLogAroundTheCalculation) {
    dev.size = 0x200000;
    ASSERT_EQ(CalcChecksum(0, 0x1F'FFFF), 1);
    ASSERT_GE(ui.log.size(), 2u);
    EXPECT_EQ(ui.log[ui.log.size() - 2], "-Calculating check sum...");
    EXPECT_EQ(ui.log.back(), "-Done.");
    EXPECT_EQ(ChkSumValue, 0x200000u * 0xFF);
}

TEST_F(Checksums, HeldValuesAndGangChildrenAreLeftAlone) {
    ChkSumValue = 7;
    ChecksumHeld = 1;
    EXPECT_EQ(CalcChecksum(0, 0xFF), -1);
    ShowChecksums(3);
    EXPECT_TRUE(labels.empty());
    ChecksumHeld = 0;
    AutoMode = 1;
    EXPECT_EQ(CalcChecksum(0, 0xFF), -1);
    AutoMode = 0;
    EXPECT_EQ(ChkSumValue, 7u);
}

TEST_F(Checksums, RangesPast2GbAreRefusedNotWrapped) {
    svCrcMask.Set(0x01 | 0x02);
    EXPECT_EQ(CalcChecksum(0, 0x8000'0000), -1);
    std::uint32_t v = 5;
    EXPECT_EQ(CalcCrc(0x7FFF'FFFF, 0xFFFF'FFFF, kCrc16, v), -1);
    EXPECT_EQ(BufPageCnt, 1);
}

TEST_F(Checksums, TheDeviceLabelFollowsTheRunningOperation) {
    svChecksumDevAfterAuto.Set(1);
    CurOp = 3;
    EXPECT_EQ(ChecksumText(kSumKind, true), "-Device checksum : 0000h");
    CurOp = 10;
    OpType = 2;
    EXPECT_EQ(ChecksumText(kSumKind, true), "-Buffer checksum : 0000h");
    OpType = 1;
    EXPECT_EQ(ChecksumText(kCrcCv, true), "-Device checksumCRC-CV : 0000h");
}

}  // namespace
}  // namespace fennick::test
