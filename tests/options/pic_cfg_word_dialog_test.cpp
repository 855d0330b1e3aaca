// The configuration-word dialog of the classic PICs without a chip: the
// lists a row shows, the field values it splits from the word, and the word
// that OK writes back (bits of no field become 0).
#include <gtest/gtest.h>

#include <QComboBox>

#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "options/forms/pic_cfg_word_dialog.h"
#include "options/panels/masked_digit_edit.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

class PicCfgWordDialogTest : public ::testing::Test {
protected:
    test::TempDir dir;
    void SetUp() override {
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        ResetCurrentDevice();
        CurDev.Algo = 112;
    }
    void TearDown() override {
        ResetCurrentDevice();
        FreeBuffers();
    }
};

TEST_F(PicCfgWordDialogTest, RowsChooseTheListsAndOkJoinsTheWord) {
    struct Case {
        std::uint8_t subAlgo1;
        std::uint16_t word;
        std::vector<std::pair<int, int>> shown;  // field, item
        std::uint16_t stored;
    } cases[] = {
        // Past the table: row 0, oscillator and memory protection only.
        {40, 0x0FFF, {{0, 3}, {3, 1}}, 0x000B},
        // Row 22: field 0 owns bits 4, 1, 0; field 3 bits 11, 10.
        {22, 0x3FFF, {{0, 7}, {1, 1}, {2, 1}, {3, 3}, {4, 1}, {5, 1}, {6, 1}, {8, 1}}, 0x0DFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subAlgo1);
        SubAlgo1 = c.subAlgo1;
        SetPicBufWord(0x2007, c.word);
        SetBufPage(0);
        PicCfgWordDialog d;
        int shown = 0;
        for (int n = 0; n < kPicCfgFieldCount; ++n) shown += d.Field(n)->isVisibleTo(&d) ? 1 : 0;
        EXPECT_EQ(shown, static_cast<int>(c.shown.size()));
        for (const auto& [field, item] : c.shown) EXPECT_EQ(d.Field(field)->currentIndex(), item) << field;
        d.BitBtnOkClick();
        EXPECT_EQ(PicBufWord(0x2007), c.stored);
    }
}

TEST_F(PicCfgWordDialogTest, TheCustomerIdKeepsItsBytes) {
    SubAlgo1 = 6;
    const std::uint16_t ids[] = {1, 2, 3, 4};
    for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x2000 + i, ids[i]);
    SetBufPage(0);
    PicCfgWordDialog d;
    EXPECT_EQ(d.CustomerId()->Value(), 0x1234u);
    EXPECT_EQ(d.CustomerId()->Hex()->text().toStdString(), "1234");
    // A zero first byte and an unprintable second one survive OK untouched.
    d.CustomerId()->SetValue(0x0007);
    d.BitBtnOkClick();
    EXPECT_EQ(PicBufWord(0x2000), 0);
    EXPECT_EQ(PicBufWord(0x2001), 0);
    EXPECT_EQ(PicBufWord(0x2002), 0);
    EXPECT_EQ(PicBufWord(0x2003), 7);
}

// The ID words of a file hold more than their nibble (3FFFh when blank):
// the customer ID shows the nibbles alone.
TEST_F(PicCfgWordDialogTest, TheCustomerIdTakesTheNibbleOfWholeIdWords) {
    SubAlgo1 = 6;
    const std::uint16_t ids[] = {0x3FFF, 0x3FFA, 0x0075, 0x3FF0};
    for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x2000 + i, ids[i]);
    SetBufPage(0);
    PicCfgWordDialog d;
    EXPECT_EQ(d.CustomerId()->Value(), 0xFA50u);
}

TEST_F(PicCfgWordDialogTest, APartWithoutIdWordsShowsNoCustomerIdAndWritesNone) {
    CurDev.Algo = 113;  // the word at 7E00h, no ID words
    SubAlgo1 = 8;
    for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x2000 + i, 0x1111);
    SetBufPage(0);
    PicCfgWordDialog d;
    for (const char* name : {"EditCustmerId", "MaskEditCustmerIdHex", "LabelCustmerId", "LabelCustmerIdHex"}) {
        auto* w = d.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->isEnabled()) << name;
    }
    d.BitBtnOkClick();
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(PicBufWord(0x2000 + i), 0x1111);
}

}  // namespace
}  // namespace fennick
