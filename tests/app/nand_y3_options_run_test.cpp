// The NAND option containers of the common option dialog against the
// simulated chip: what the dialog sets decides where the data land, Cancel
// keeps the settings, and a frame size the verify cannot use is refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <set>

#include "algo/nand/nand_engine_family.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "options/forms/family_options.h"
#include "options/forms/y3_nand_v2_form.h"
#include "options/panels/hint_pause.h"
#include "options/panels/opt_y3_main.h"
#include "options/panels/option_panels.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kBlockBytes = 2048 * 64;

// As the user does it: a choice picked, a number typed over the old one.
void Pick(BitFieldRow* row, int index) {
    row->Combo()->setCurrentIndex(index);
    emit row->Combo()->activated(index);
}
void Type(BitFieldRow* row, const char* text) {
    row->Edit()->selectAll();
    QTest::keyClicks(row->Edit(), text);
}

class NandY3OptionsRun : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        RegisterNandY3V2Family(565);
        RegisterNandY3V2Family(566);
    }
    void TearDown() override {
        ResetY3Families();
        FamilyBench::TearDown();
    }
    void Select(const char* name) {
        const DeviceEntry* dev = FindDeviceOn(name, 8);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        InitDevOption(kOptDefaults);
    }
    // Opens the dialog; `edit` works on its register panels, then OK or Cancel.
    void Dialog(const std::function<void(std::vector<RegisterPanel*>&)>& edit, bool ok) {
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<OptY3MainDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            const auto found = OptY3Gb->findChildren<RegisterPanel*>();
            std::vector<RegisterPanel*> panels(found.begin(), found.end());
            edit(panels);
            QTest::mouseClick(ok ? d->OkButton() : d->CancelButton(), Qt::LeftButton);
            if (QApplication::activeModalWidget() == d) d->reject();  // refused: the dialog stayed open
        });
        ShowOptY3Main();
    }
    // Rows of the pages the chip holds.
    std::set<std::uint32_t> ChipRows() {
        const auto image = board->Sock().chip->SaveImage();
        std::set<std::uint32_t> rows;
        for (std::size_t at = 8; at + 4 <= image.size(); at += 4 + 2112)
            rows.insert(image[at] | (image[at + 1] << 8) | (image[at + 2] << 16));
        return rows;
    }
};

// "Reserved Block Area" from block 100 on: the data of bad blocks 3 and 5
// land in blocks 100 and 101.
TEST_F(NandY3OptionsRun, TheReservedAreaSetInTheDialogReceivesTheBadBlocksData) {
    Select("K9F1G08U0D");
    Dialog(
        [](std::vector<RegisterPanel*>& p) {
            ASSERT_GE(p.size(), 4u);
            Pick(p[0]->Row(0), 2);      // Reserved Block Area
            Pick(p[0]->Row(1), 0);      // spare area not used
            Type(p[1]->Row(1), "11");   // last block
            Type(p[3]->Row(0), "100");  // reserved area start
        },
        true);
    EXPECT_EQ(svNd_Algorithm.Get(), 2);
    EXPECT_EQ(svNd_RsvBlockStart.Get(), 100);
    for (std::uint32_t a = 0; a < 12 * kBlockBytes; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ (a >> 12)));
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto rows = ChipRows();
    EXPECT_TRUE(rows.count(100 * 64) && rows.count(101 * 64)) << ui.LogText();
    EXPECT_FALSE(rows.count(3 * 64) || rows.count(5 * 64));
}

TEST_F(NandY3OptionsRun, CancelChangesNothing) {
    Select("K9F1G08U0D");
    const auto before = SvRecord.bytes;
    Dialog(
        [](std::vector<RegisterPanel*>& p) {
            Pick(p[0]->Row(0), 0);
            Type(p[1]->Row(0), "7");
        },
        false);
    EXPECT_EQ(SvRecord.bytes, before);
}

// The tolerant-verify panel exists for parts that need it: a frame size that
// is no power of two is refused and nothing is stored; 512 is taken.
TEST_F(NandY3OptionsRun, TheEccFrameSizeMustBeAPowerOfTwo) {
    Select("K9F1G08U0D");
    std::size_t plain = 0;
    Dialog([&plain](std::vector<RegisterPanel*>& p) { plain = p.size(); }, false);
    Select("S34ML01G2");
    std::size_t tolerant = 0;
    svNd_IBMaxAllow.Set(8);
    Dialog(
        [&tolerant](std::vector<RegisterPanel*>& p) {
            tolerant = p.size();
            Type(p[1]->Row(2), "9");
            Type(p[4]->Row(0), "768");
        },
        true);
    EXPECT_EQ(tolerant, plain + 1);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, "Incorrect data input(Tolerant Verification:ECC frame size)");
    EXPECT_EQ(svNd_ECCFrameSize.Get(), 512);
    EXPECT_EQ(svNd_IBMaxAllow.Get(), 8);
    Dialog([](std::vector<RegisterPanel*>& p) { Type(p[4]->Row(0), "256"); }, true);
    EXPECT_EQ(svNd_ECCFrameSize.Get(), 256);
    EXPECT_EQ(svNd_RsvBlockStart.Get(), 1004);  // above the row's 100, kept while the row is not edited
}

// The serial NAND container takes its areas from the family's own
// initialiser: the Option of an MX35LF part shows its flash area.
TEST_F(NandY3OptionsRun, TheSerialNandOptionShowsItsAreas) {
    Select("MX35LF1G24AD");
    EXPECT_GE(AreaCount, 1) << ui.LogText();
    EXPECT_EQ(AreaNames[0], "Flash");
    EXPECT_EQ(svNd_CfgImage[3].Get(), 0x38);
}

// The container's layout: the first panel at 17 in the box, each next one
// right below the last, the box 4 pixels below the note; every row's choice
// list or edit at x 290 whatever its label. Hints wait 20 s while the
// container is open and 2 s once it is gone.
TEST_F(NandY3OptionsRun, TheContainerStacksItsPanelsOnOneValueColumn) {
    Select("S34ML01G2");
    QWidget holder;  // keeps the box when the container goes
    auto container = MakeNandY3V2Container();
    EXPECT_EQ(HintPause(), 20000);
    QGroupBox* box = container->GbOption();
    box->setParent(&holder);
    box->resize(box->sizeHint());
    holder.show();
    QApplication::processEvents();
    // 17 from the box's corner, or right below a taller title.
    int top = std::max(17, box->contentsMargins().top()), panels = 0, rows = 0;
    for (int i = 0; i < box->layout()->count(); ++i) {
        QWidget* w = box->layout()->itemAt(i)->widget();
        if (!w) continue;
        EXPECT_EQ(w->y(), top) << i;
        top += w->height();
        ++panels;
        auto* reg = qobject_cast<RegisterPanel*>(w);
        for (int r = 0; reg && r < reg->RowCount(); ++r) {
            QWidget* value = reg->Row(r)->Combo() ? static_cast<QWidget*>(reg->Row(r)->Combo()) : reg->Row(r)->Edit();
            EXPECT_EQ(value->mapTo(box, QPoint(0, 0)).x(), 290) << reg->Title()->text().toStdString() << " " << r;
            ++rows;
        }
    }
    EXPECT_EQ(panels, 9);  // five setting panels, three registers, the note
    EXPECT_EQ(rows, 16);
    EXPECT_EQ(box->height(), top + 4 + box->contentsMargins().bottom());

    // A hint waits for the pause; with none it shows at once.
    QLineEdit* edit = box->findChildren<QLineEdit*>().front();
    edit->setToolTip("0-100");
    const QPoint at = edit->mapToGlobal(QPoint(2, 2));
    QHelpEvent held(QEvent::ToolTip, QPoint(2, 2), at);
    QApplication::sendEvent(edit, &held);
    EXPECT_FALSE(QToolTip::isVisible());
    container.reset();
    EXPECT_EQ(HintPause(), 2000);
    SetHintPause(0);
    QHelpEvent shown(QEvent::ToolTip, QPoint(2, 2), at);
    QApplication::sendEvent(edit, &shown);
    EXPECT_TRUE(QToolTip::isVisible());
    QToolTip::hideText();
    SetHintPause(2000);
}

// Both NAND containers in the common dialog fit their texts in each language
// (FENNICK_SHOTS=<folder> keeps the pictures).
TEST_F(NandY3OptionsRun, TheContainersFitInEachLanguage) {
    RegisterNandOptions();
    for (const auto& [device, model] : {std::pair{"MX30LF1G08AA", 5}, std::pair{"S34ML01G2", 8}}) {
        const DeviceEntry* dev = FindDeviceOn(device, model);
        ASSERT_NE(dev, nullptr) << device;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        InitDevOption(kOptDefaults);
        for (const auto& [choice, lang] : {std::pair{1, "en"}, std::pair{2, "ko"}, std::pair{3, "ja"}}) {
            SCOPED_TRACE(std::string(device) + " " + lang);
            SetLangId(choice);
            bool seen = false;
            QTimer::singleShot(0, [&, device = device, lang = lang] {
                auto* d = qobject_cast<OptY3MainDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(d, nullptr);
                QApplication::processEvents();
                seen = true;
                EXPECT_GE(d->width(), d->sizeHint().width());
                EXPECT_GE(OptY3Gb->width(), OptY3Gb->minimumSizeHint().width());
                // The pane shows the whole box: nothing of it runs under the scroll bar.
                EXPECT_LE(OptY3Gb->width(), OptY3Gb->parentWidget()->width());
                if (const char* dir = std::getenv("FENNICK_SHOTS"))
                    d->grab().save(QString("%1/nand_container_%2_%3.png").arg(dir, device, lang));
                QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
            });
            ShowOptY3Main();
            EXPECT_TRUE(seen);
        }
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick::test
