#include "options/forms/stm8_option_dialog.h"

#include <gtest/gtest.h>

#include <set>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "algo/mcu/stm8.h"
#include "buffer/device_buffer.h"
#include "core/program_state.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

class Stm8OptionDialogs : public ::testing::Test {
protected:
    test::TempDir dir;
    void SetUp() override {
        LibraryPath = dir.path();  // a swap file of its own, whatever runs beside
        ASSERT_EQ(AllocBuffers(), 1);
    }
    void TearDown() override { FreeBuffers(); }
    static void SetWord(int w, std::uint16_t v) {
        SetBufPage(kStm8OptionPage);
        Buffer16[w] = v;
        SetBufPage(0);
    }
    static std::uint16_t Word(int w) {
        SetBufPage(kStm8OptionPage);
        const std::uint16_t v = Buffer16[w];
        SetBufPage(0);
        return v;
    }
};

TEST(Stm8BitString, TextMaskAndValue) {
    EXPECT_EQ(Stm8BitText(0xA5, 0xFF), "1010 0101");
    EXPECT_EQ(Stm8BitMask(0xFF), "9999 9999;_");
    EXPECT_EQ(Stm8BitText(0x15, 0x1F), "xxx1 0101");
    EXPECT_EQ(Stm8BitMask(0x1F), "\\x\\x\\x9 9999;_");
    EXPECT_EQ(Stm8BitValue("1010 0101"), 0xA5);
    EXPECT_EQ(Stm8BitValue("xxx1 0101"), 0x15);  // fixed bits read 0
}

// Each dialog edits distinct option words inside the fifteen the chip has,
// and no bit beyond a byte.
TEST(Stm8OptionRows, AreInRangeAndOneToOne) {
    for (auto rows : {Stm8SOptionRows(), Stm8LOptionRows()}) {
        std::set<int> words;
        for (const Stm8OptionRow& r : rows) {
            EXPECT_GE(r.word, 0);
            EXPECT_LT(r.word, 15);
            EXPECT_EQ(r.mask & ~0xFFu, 0u) << r.label;
            EXPECT_TRUE(words.insert(r.word).second) << r.label;
        }
    }
}

// An L-line OPT3 word holding E5h shows its five bits and goes back as 05h.
TEST_F(Stm8OptionDialogs, FixedBitsAreStoredAsZero) {
    for (int w = 0; w < 16; ++w) SetWord(w, 0x1100 + w);
    SetWord(8, 0xE5);
    Stm8OptionDialog d(Stm8LOptionRows());
    EXPECT_EQ(d.Edit(2)->text(), "xxx0 0101");
    EXPECT_EQ(d.ValueLabel(2)->text(), "0005h");
}

TEST_F(Stm8OptionDialogs, OkStoresEveryRowAndNothingElse) {
    for (int w = 0; w < 16; ++w) SetWord(w, 0x1100 + w);
    SetWord(8, 0xE5);
    Stm8OptionDialog d(Stm8LOptionRows());
    d.show();
    for (auto* b : d.findChildren<QAbstractButton*>())
        if (b->text().contains("OK")) b->click();
    EXPECT_EQ(Word(8), 0x05);
    EXPECT_EQ(Word(0), 0x00);  // 1100h shown as its low byte, stored whole
    EXPECT_EQ(Word(1), 0x1101) << "not a row of the L dialog";

    // The S dialog never touches words 2, 4, 6 and 8.
    for (int w = 0; w < 16; ++w) SetWord(w, 0x3300 + w);
    Stm8OptionDialog s(Stm8SOptionRows());
    for (auto* b : s.findChildren<QAbstractButton*>())
        if (b->text().contains("OK")) b->click();
    for (int w : {2, 4, 6, 8}) EXPECT_EQ(Word(w), 0x3300 + w) << w;
    for (int w : {0, 1, 3, 5, 7, 9}) EXPECT_EQ(Word(w), w) << w;
}

TEST_F(Stm8OptionDialogs, OnlyZeroAndOneReachTheEdits) {
    SetWord(0, 0xA5);
    Stm8OptionDialog d(Stm8SOptionRows());
    d.show();
    QLineEdit* e = d.Edit(0);
    e->setFocus();
    e->setCursorPosition(0);
    for (Qt::Key k : {Qt::Key_2, Qt::Key_9, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_A}) QTest::keyClick(e, k);
    EXPECT_EQ(e->text(), "1010 0101");
    e->setCursorPosition(0);
    QTest::keyClick(e, Qt::Key_0);
    EXPECT_EQ(e->text(), "0010 0101");
    EXPECT_EQ(d.ValueLabel(0)->text(), "0025h");

    // Cancel stores nothing; the next dialog shows the old value.
    d.reject();
    Stm8OptionDialog again(Stm8SOptionRows());
    EXPECT_EQ(again.Edit(0)->text(), "1010 0101");
    EXPECT_EQ(Word(0), 0xA5);
}

}  // namespace
}  // namespace fennick
