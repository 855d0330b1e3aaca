#include "options/forms/pic_y3_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <bit>
#include <cstdlib>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/bus/pic_icsp.h"
#include "options/forms/pic_config_desc.h"
#include "options/option_actions.h"
#include "options/panels/opt_y3_main.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

// Every field inside its word's mask, no bit in two fields, and a value name
// for every value of a field.
TEST(PicConfigLists, FieldsAreInTheirMaskOneToOneAndFullyNamed) {
    for (const PicCfgList& l : AllPicCfgLists()) {
        SCOPED_TRACE(::testing::Message() << "algorithm " << l.algo << " word " << l.word << " mask " << l.mask);
        std::uint32_t seen = 0;
        for (const BitFieldDesc& f : FieldList(l.fields)) {
            SCOPED_TRACE(f.Text);
            ASSERT_LE(f.LoBit, f.HiBit);
            const std::uint32_t m = FieldMask(f);
            EXPECT_EQ(m & ~std::uint32_t{l.mask}, 0u) << "outside the implemented bits";
            EXPECT_EQ(m & seen, 0u) << "a bit in two fields";
            seen |= m;
            ASSERT_NE(f.ValueNames, nullptr);
            int n = 0;
            while (f.ValueNames[n]) ++n;
            EXPECT_EQ(n, 1 << (f.HiBit - f.LoBit + 1));
        }
    }
}

class PicY3Form : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        ResetY3Families();
        ResetOptActions();
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        RegisterPicY3Options();
        CurDev.PinStyle = 125;  // DIP14
    }
    void TearDown() override {
        OptY3Form.reset();
        OptY3Gb = nullptr;
        ResetY3Families();
        ResetOptActions();
        FreeBuffers();
        pic = cPic{};
    }
    std::unique_ptr<OptY3MainDialog> Open(int algo, const char* name, std::uint8_t subAlgo = 0) {
        CurDev.Algo = static_cast<std::uint32_t>(algo);
        CurDevEntry.Name = name;
        CurDevName = name;
        SubAlgo = subAlgo;
        OptY3Form.reset();
        const int r = InitDevOption(kOptBuild);
        auto d = std::make_unique<OptY3MainDialog>(r == 1);
        d->show();
        return d;
    }
    DescribedContainer& Container() { return static_cast<DescribedContainer&>(*OptY3Form); }
    test::RecordingFrontend ui;
    test::TempDir dir;
};

// The part chosen sets the masks, the rows and the value names of the
// write-protection field.
TEST_F(PicY3Form, ThePartInUseChoosesTheRowsAndNames) {
    auto d = Open(480, "PIC16F1703");
    EXPECT_EQ(pic.CfgMask[0], 0x0EFB);
    EXPECT_EQ(AreaNames[0], "Flash");
    EXPECT_EQ(AreaNames[1], "User ID");
    EXPECT_EQ(AreaCount, 2);
    ASSERT_EQ(Container().registers.size(), 3u);  // two words and the user IDs
    EXPECT_TRUE(Container().registers[0]->Title()->text().contains("Address 8007h : Configuration Word-1"));
    EXPECT_EQ(Container().registers[0]->RowCount(), 7);
    QComboBox* wrt = Container().registers[1]->Row(8)->Combo();
    ASSERT_NE(wrt, nullptr);
    EXPECT_TRUE(wrt->itemText(0).contains("7FFh"));

    d.reset();
    d = Open(480, "PIC16F1705");
    EXPECT_EQ(pic.CfgMask[0], 0x3EFF);
    EXPECT_EQ(Container().registers[0]->RowCount(), 9);
    EXPECT_TRUE(Container().registers[1]->Row(8)->Combo()->itemText(0).contains("1FFFh"));
    if (const char* shot = std::getenv("FENNICK_PIC3_SHOT")) d->grab().save(shot);
}

// OK writes the edited field into the configuration word in the buffer,
// which Security then programs; the user IDs are buffer words too.
TEST_F(PicY3Form, WhatIsChosenGoesIntoTheBufferWords) {
    pic.SetBufWord(0x8007, 0x3FFF);
    pic.SetBufWord(0x8000, 0x0005);
    auto d = Open(480, "PIC16F1704");
    RegisterPanel* word1 = Container().registers[0];
    int cp = -1;
    for (int i = 0; i < word1->RowCount(); ++i)
        if (word1->Row(i)->NameLabel()->text().startsWith("CP:")) cp = i;
    ASSERT_GE(cp, 0);
    QComboBox* cpBox = word1->Row(cp)->Combo();
    cpBox->setCurrentIndex(0);  // protected, as a user's choice
    emit cpBox->activated(0);
    RegisterPanel* ids = Container().registers.back();
    EXPECT_TRUE(ids->Row(0)->Edit()->text().endsWith("5"));
    QLineEdit* id1 = ids->Row(1)->Edit();
    id1->selectAll();
    QTest::keyClicks(id1, "2A");
    std::uint8_t valid = 1;
    Container().Ok(valid);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(pic.GetBufWord(0x8007), 0x3F7F);
    EXPECT_EQ(pic.GetBufWord(0x8001) & 0x3FFF, 0x002A);
    EXPECT_EQ(pic.GetBufWord(0x8000), 0x0005) << "an untouched ID keeps its value";
}

// Families with several words title them by number; the 183xx note names
// the data EEPROM's buffer words.
TEST_F(PicY3Form, TheEepromNoteAndTheWordTitles) {
    auto d = Open(482, "PIC16F18325", 3);
    ASSERT_EQ(Container().registers.size(), 5u);
    EXPECT_TRUE(Container().registers[3]->Title()->text().contains("Address 800Ah : Configuration Word-4"));
    EXPECT_TRUE(Container().registers[4]->Title()->text().contains("Address 8000h - 8003h : User ID"));
    EXPECT_TRUE(Container().registers[2]->Row(1)->Combo()->itemText(0).contains("1FFFh"));
    d.reset();
    d = Open(481, "PIC12F675x");
    ASSERT_EQ(Container().registers.size(), 2u);
    EXPECT_TRUE(Container().registers[0]->Title()->text().contains("Address 2007h : Configuration Word"));
    EXPECT_FALSE(Container().registers[0]->Title()->text().contains("Word-"));
}

// The 8-bit command families: five words titled by their subject on the
// PIC16F188xx, no word 3 on the PIC16F152xx, whose boot-block sizes follow
// the part's memory; OK writes the chosen field into its buffer word and
// Cancel leaves the words alone.
TEST_F(PicY3Form, TheEightBitCommandFamilies) {
    CurDev.PinStyle = 91;  // DIP28
    CurDev.Size = 0x2000;
    auto d = Open(483, "PIC16F18855", 2);
    EXPECT_EQ(AreaCount, 3);
    EXPECT_EQ(AreaNames[1], "Data EEPROM");
    ASSERT_EQ(Container().registers.size(), 6u);
    EXPECT_TRUE(Container().registers[2]->Title()->text().contains("Configuration Word-3 : WINDOWED WATCHDOG"));
    EXPECT_TRUE(Container().registers[4]->Title()->text().contains("Configuration Word-5 : CODE PROTECTION"))
        << Container().registers[4]->Title()->text().toStdString();
    EXPECT_TRUE(Container().registers[3]->Row(2)->Combo()->itemText(0).contains("1FFFh")) << "8K words";

    d.reset();
    CurDev.PinStyle = 973;  // SOIC8
    CurDev.Size = 0x800;
    pic.SetBufWord(0x800B, 0x3FFF);
    d = Open(487, "PIC16F15213", 1);
    EXPECT_EQ(AreaCount, 2);
    ASSERT_EQ(Container().registers.size(), 5u) << "four words and the user IDs";
    EXPECT_TRUE(Container().registers[2]->Title()->text().contains("Configuration Word-4"));
    EXPECT_FALSE(Container().registers[0]->Title()->text().contains(" : OSCILLATORS"))
        << "the subjects are the 188xx's";
    RegisterPanel* word4 = Container().registers[2];
    QComboBox* bbsize = word4->Row(word4->RowCount() - 1)->Combo();
    EXPECT_TRUE(bbsize->itemText(3).startsWith("011 = Half of the user program memory"));
    QComboBox* cp = Container().registers[3]->Row(0)->Combo();
    cp->setCurrentIndex(0);
    emit cp->activated(0);
    d->reject();
    EXPECT_EQ(pic.GetBufWord(0x800B), 0x3FFF) << "Cancel changes nothing";
    d.reset();
    d = Open(487, "PIC16F15213", 1);
    cp = Container().registers[3]->Row(0)->Combo();
    cp->setCurrentIndex(0);
    emit cp->activated(0);
    std::uint8_t valid = 1;
    Container().Ok(valid);
    EXPECT_EQ(pic.GetBufWord(0x800B) & 0x0001, 0) << "code protection chosen";
}

// The dialogs in English, Korean and Japanese: every button's text fits;
// with FENNICK_SHOTS set each is saved there for a look.
TEST_F(PicY3Form, TheEightBitCommandDialogsInEachLanguage) {
    CurDev.PinStyle = 91;
    for (int algo : {483, 487})
        for (int lang : {1, 2, 3}) {
            SCOPED_TRACE(::testing::Message() << algo << " language " << lang);
            SetLangId(lang);
            CurDev.Size = algo == 483 ? 0x2000 : 0x4000;
            auto d = Open(algo, algo == 483 ? "PIC16F18855" : "PIC16F15256", 2);
            d->adjustSize();
            QApplication::processEvents();
            for (QPushButton* b : d->findChildren<QPushButton*>())
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')));
            if (const char* dir = std::getenv("FENNICK_SHOTS"))
                d->grab().save(QString("%1/pic%2-lang%3.png").arg(dir).arg(algo).arg(lang));
        }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
