// The configuration-word container of the PIC families programmed through
// cPic: one panel a word that exists, titled by its address, the user IDs,
// the note, and OK writing the words into the buffer.
#include "options/panels/opt_y3_pic.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <algorithm>

#include "buffer/device_buffer.h"
#include "core/program_state.h"
#include "engine/bus/pic_icsp.h"
#include "options/forms/pic_config_desc.h"
#include "options/panels/hint_pause.h"
#include "options/panels/option_panels.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

constexpr const char* kOsc[] = {"LP", "XT", "HS", "EC", nullptr};
const BitFieldDesc kWord1[] = {{1, 0, 0, "FOSC", kOsc}, {}};

class Y3PicContainer : public ::testing::Test {
protected:
    test::TempDir dir;
    void SetUp() override {
        LibraryPath = dir.path();  // a swap file of its own, whatever runs beside
        ASSERT_EQ(AllocBuffers(), 1);
        pic.SetDefault();
        pic.CfgAddr = {0x8007, 0x8008, 0x8009, 0x800A, 0x800B};
        pic.UserIdAddr = 0x8000;
        PicCfgDesc = {};
        PicCfgDesc[0] = kWord1;
    }
    void TearDown() override { FreeBuffers(); }
    static std::vector<std::string> Titles(const ContainerDesc& d) {
        std::vector<std::string> t;
        for (const auto& p : d.panels) {
            if (auto* r = std::get_if<RegisterDesc>(&p.panel)) t.push_back(r->title);
            if (auto* n = std::get_if<NoteDesc>(&p.panel)) t.push_back(n->title + ":" + n->lines.back());
        }
        return t;
    }
};

TEST_F(Y3PicContainer, PanelsFollowTheWordsThatExist) {
    pic.CfgMask = {0x3FFF, 0, 0, 0, 0};
    EXPECT_EQ(Titles(DescribeY3Pic(480)),
              (std::vector<std::string>{
                  "Address 8007h : Configuration Word", "Address 8000h - 8003h : User ID",
                  "Note:The \"CONFIGURATION WORDS\" are programmed by setting \"Security\" Function."}));
    pic.CfgMask = {0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF};
    const auto t = Titles(DescribeY3Pic(483));
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[0], "Address 8007h : Configuration Word-1 : OSCILLATORS");
    EXPECT_EQ(t[4], "Address 800Bh : Configuration Word-5 : CODE PROTECTION");
    pic.DataAddr = 0xF000;
    pic.DataSize = 256;
    EXPECT_EQ(Titles(DescribeY3Pic(482)).back(), "Note:EEPROM memory are located on buffer word address F000h-F0FFh.");
}

// Panels stacked from 17, every row's control on column 330, the hint pause
// 20 s while the container is open and 2 s after.
TEST_F(Y3PicContainer, PanelsStackOnOneValueColumnUnderALongHintPause) {
    pic.CfgMask = {0x3FFF, 0x3FFF, 0, 0, 0};
    PicCfgDesc[1] = kWord1;
    QWidget holder;
    auto c = MakeY3PicContainer(480);
    EXPECT_EQ(HintPause(), 20000);
    QGroupBox* box = c->GbOption();
    box->setParent(&holder);
    box->resize(box->sizeHint());
    holder.show();
    QApplication::processEvents();
    EXPECT_GE(box->width(), 700);
    int top = std::max(17, box->contentsMargins().top()), rows = 0;
    for (int i = 0; i < box->layout()->count(); ++i) {
        QWidget* w = box->layout()->itemAt(i)->widget();
        if (!w) continue;
        EXPECT_EQ(w->y(), top) << i;
        top += w->height();
    }
    for (auto* reg : box->findChildren<RegisterPanel*>())
        for (int r = 0; r < reg->RowCount(); ++r, ++rows) {
            QWidget* value = reg->Row(r)->Combo() ? static_cast<QWidget*>(reg->Row(r)->Combo()) : reg->Row(r)->Edit();
            EXPECT_EQ(value->mapTo(box, QPoint(0, 0)).x(), 330) << r;
        }
    EXPECT_EQ(rows, 6);  // FOSC of both words, the four user IDs
    c.reset();
    EXPECT_EQ(HintPause(), kHintPauseAfterClose);
}

TEST_F(Y3PicContainer, OkWritesTheWordsIntoTheBuffer) {
    pic.CfgMask = {0x3FFF, 0, 0, 0, 0};
    Store::Buffer(2 * 0x8007, 2).Set(0x3FFC);
    auto c = MakeY3PicContainer(480);
    auto& d = static_cast<DescribedContainer&>(*c);
    ASSERT_EQ(d.registers.size(), 2u);
    QComboBox* osc = d.registers[0]->Row(0)->Combo();
    osc->setCurrentIndex(2);
    emit osc->activated(2);
    std::uint8_t valid = 1;
    c->Ok(valid);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(Store::Buffer(2 * 0x8007, 2).Get(), 0x3FFEu);
}

}  // namespace
}  // namespace fennick
