// The configuration-word dialog of the 14-bit flash PICs and its edits: "*"
// positions take no key, the bit string and the digits stay in step, the ID
// keeps its bytes as typed, and OK writes only the implemented bits.
#include "options/forms/pic14_cfg_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <string>

#include "buffer/device_buffer.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "options/panels/masked_digit_edit.h"
#include "support/temp_dir.h"
#include "support_qt/caption_fit.h"

namespace fennick {
namespace {

class Pic14Dialog : public ::testing::Test {
protected:
    test::TempDir dir;
    void SetUp() override {
        LibraryPath = dir.path();  // a swap file of its own, whatever runs beside
        ASSERT_EQ(AllocBuffers(), 1);
    }
    void TearDown() override { FreeBuffers(); }
    static void Put(std::uint32_t word, std::uint16_t v) {
        SetBufByte(2 * word, static_cast<std::uint8_t>(v));
        SetBufByte(2 * word + 1, static_cast<std::uint8_t>(v >> 8));
    }
    static std::uint16_t Get(std::uint32_t word) {
        return static_cast<std::uint16_t>(GetBufByte(2 * word) | GetBufByte(2 * word + 1) << 8);
    }
};

TEST(Pic14Texts, MaskedBitsShowAStar) {
    struct Case {
        std::uint32_t value, mask;
        const char *bin, *hex;
    } cases[] = {
        {0x3FFF, 0x20CF, "1*****11**1111", "2*CF"},
        {0x3FFF, 0x0003, "************11", "***3"},
        {0x0FFF, 0x000F, "**********1111", "***F"},
        {0x1234, 0x3FFF, "01001000110100", "1234"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CfgBinText(c.value, c.mask), c.bin) << std::hex << c.mask;
        EXPECT_EQ(CfgHexText(c.value, c.mask), c.hex) << std::hex << c.mask;
    }
    EXPECT_EQ(CfgHexValue("2*CF"), 0x20CFu);
    EXPECT_EQ(CfgBinValue("01001000110100"), 0x1234u);
    EXPECT_EQ(IdAscText(0x1234), ".4");
    EXPECT_EQ(IdAscText(0x4142), "AB");
}

// Row 3 (mask 20CFh): typing skips the "*" positions; the bit string
// follows the digits; OK keeps the unimplemented bits of the buffer word.
TEST_F(Pic14Dialog, TypingChangesOnlyImplementedBits) {
    Put(0x2007, 0x3FFF);
    Pic14CfgDialog d({0x20CF, 0, 0x2007, 0, 0x2000}, false);
    EXPECT_EQ(d.Hex(1)->text(), "2*CF");
    EXPECT_EQ(d.Bin(1)->text(), "1*****11**1111");
    EXPECT_FALSE(d.Bin(2)->isVisibleTo(&d));
    d.Hex(1)->setCursorPosition(1);  // on the "*": the key lands on the next digit
    EXPECT_TRUE(d.Hex(1)->TypeChar('0'));
    EXPECT_EQ(d.Hex(1)->text(), "2*0F");
    EXPECT_EQ(d.Bin(1)->text(), "1*****00**1111");
    d.Bin(1)->setCursorPosition(0);
    EXPECT_FALSE(d.Bin(1)->TypeChar('7'));
    EXPECT_TRUE(d.Bin(1)->TypeChar('0'));
    d.Store();
    EXPECT_EQ(Get(0x2007), (0x3FFF & ~0x20CF) | 0x000F);
}

// The ID as bytes: an unprintable byte stays what it was, and a zero high
// byte keeps the low one.
TEST_F(Pic14Dialog, IdBytesChangeOnlyWhereTyped) {
    for (std::uint32_t i = 0; i < 4; ++i) Put(0x2000 + i, static_cast<std::uint16_t>(0x40 + i + 1));
    Pic14CfgDialog d({0x3FFF, 0x0003, 0x2007, 0x2008, 0x2000}, false);
    EXPECT_EQ(d.Id()->Hex()->text(), "1234");
    EXPECT_EQ(d.Id()->Text()->text(), ".4");
    d.Id()->Text()->setCursorPosition(1);
    EXPECT_TRUE(d.Id()->TypeText('B'));
    EXPECT_EQ(d.Id()->Value(), 0x1242);  // the unprintable 12h stays
    d.Id()->Text()->setCursorPosition(0);
    QTest::keyClicks(d.Id()->Text(), "A");
    EXPECT_EQ(d.Id()->Hex()->text(), "4142");
    d.Id()->SetValue(0x0012);
    d.Id()->Text()->setCursorPosition(1);
    EXPECT_TRUE(d.Id()->TypeText('C'));
    EXPECT_EQ(d.Id()->Value(), 0x0043);
    if (const char* dir = std::getenv("FENNICK_SHOTS")) {
        d.show();
        d.grab().save(QString(dir) + "/pic14_cfg.png");
    }
    d.Store();
    EXPECT_EQ(Get(0x2000), 0x0040);  // upper bits kept, nibble 0
    EXPECT_EQ(Get(0x2002), 0x0044);
    EXPECT_EQ(Get(0x2003), 0x0043);
}

// Both words, in both copies of the dialog, fit their texts in each
// language (FENNICK_SHOTS=<folder> keeps the pictures).
TEST_F(Pic14Dialog, TextsFitInEachLanguage) {
    for (int lang : {1, 2, 3}) {
        SetLangId(lang);
        for (bool second193x : {false, true}) {
            SCOPED_TRACE(std::to_string(lang) + (second193x ? " 193x" : ""));
            Pic14CfgDialog d({0x3FFF, 0x0003, 0x2007, 0x2008, 0x2000}, second193x);
            d.show();
            d.adjustSize();
            QApplication::processEvents();
            test::ExpectCaptionsFit(d);
            if (const char* dir = std::getenv("FENNICK_SHOTS"))
                d.grab().save(
                    QString("%1/pic14_cfg-%2-lang%3.png").arg(dir).arg(second193x ? "193x" : "one").arg(lang));
        }
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
