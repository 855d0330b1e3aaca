// The microcontroller containers in the common option dialog: what OK writes
// into the buffer or the settings (and, for the AT89LP5x, the bytes its
// Security programs), that Cancel writes nothing, and their texts in each
// language.
#include "options/forms/mcu_config_containers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QEventLoop>
#include <QHelpEvent>
#include <QLayout>
#include <QTimer>
#include <QToolTip>
#include <cstdlib>
#include <string>

#include "algo/mcs51/at89lp5x_serial.h"
#include "catalogue/current_device.h"
#include "buffer/device_buffer.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/forms/at89c51rc2_options.h"
#include "options/forms/family_options.h"
#include "options/panels/hint_pause.h"
#include "options/panels/opt_y3_main.h"
#include "options/panels/option_panels.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

// A choice as the user makes it (the panels take the activated item).
void Pick(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
void Type(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    emit edit->textEdited(text);
}

class McuContainers : public ::testing::Test {
protected:
    test::TempDir dir;
    test::RecordingFrontend ui;
    std::unique_ptr<OptY3MainDialog> dialog;
    void SetUp() override {
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        SvRecord.Clear();
        ResetY3Families();
        ui.traceVisible = true;
    }
    void TearDown() override {
        Close();
        ResetY3Families();
        FreeBuffers();
        SubAlgo = 0;
    }
    void Close() {
        dialog.reset();
        OptY3Form.reset();
        OptY3Gb = nullptr;
    }
    void Use(const char* name, int algo, int sub = 0) {
        CurDevName = CurDevEntry.Name = name;
        CurDev.Algo = static_cast<std::uint32_t>(algo);
        SubAlgo = static_cast<std::uint8_t>(sub);
    }
    DescribedContainer& Open() {
        Close();
        const int r = InitDevOption(kOptBuild);
        dialog = std::make_unique<OptY3MainDialog>(r == 1);
        dialog->show();
        QApplication::processEvents();
        return dynamic_cast<DescribedContainer&>(*OptY3Form);
    }
    static void Shot(QWidget& w, const std::string& name) {
        QApplication::processEvents();
        if (const char* d = std::getenv("FENNICK_SHOTS")) w.grab().save(QString(d) + "/" + name.c_str() + ".png");
    }
};

// AT89LP5x: user fuses and lock mode in the settings; OK recomputes the
// fuse and lock bytes that Security writes into the chip, Cancel neither.
TEST_F(McuContainers, At89lp5xFusesReachTheBytesSecurityWrites) {
    RegisterMcs51Options();
    Use("AT89LP52", kAlgoAT89LP5x);
    ASSERT_EQ(InitDevOption(kOptDefaults), 1);
    const std::uint16_t fuses0 = svAT89LP5x_581_Fuses.Get();
    auto& c = Open();
    ASSERT_EQ(c.registers.size(), 2u);
    auto* fuses = c.registers[0];
    ASSERT_EQ(fuses->RowCount(), 8);
    EXPECT_EQ(fuses->Row(0)->Combo()->itemText(3), "00h 00h Internal Auxiliary Oscillator (IRC)");
    Pick(fuses->Row(0)->Combo(), 3);  // IRC
    Pick(c.registers[1]->Row(0)->Combo(), 2);  // lock mode 3
    dialog->CancelButton()->click();
    EXPECT_EQ(svAT89LP5x_581_Fuses.Get(), fuses0);
    EXPECT_EQ(svAT89LP5x_581_LockBits.Get(), 0);

    auto& again = Open();
    Pick(again.registers[0]->Row(0)->Combo(), 3);
    Pick(again.registers[1]->Row(0)->Combo(), 2);
    dialog->OkButton()->click();
    EXPECT_EQ(svAT89LP5x_581_Fuses.Get(), (fuses0 & ~3u) | 3u);
    EXPECT_EQ(svAT89LP5x_581_LockBits.Get(), 2);
    // Clock source fuses at addresses 00h and 01h both programmed (00h).
    EXPECT_EQ(AT89LPx.dFuses[0], 0x00);
    EXPECT_EQ(AT89LPx.dFuses[1], 0x00);
    EXPECT_EQ(AT89LPx.dLockBits[0], 0x00);
    EXPECT_EQ(AT89LPx.dLockBits[1], 0x00);
    EXPECT_EQ(AT89LPx.dLockBits[2], 0xFF);
}

// PIC18F2xK20: a panel for each configuration byte with a list (CONFIG1L,
// 3L and 4H have none and are never rewritten), the K22 lists and defaults
// on a K22 part, the user ID as eight rows; OK writes the buffer.
TEST_F(McuContainers, Pic18f2xk20BytesGoToTheBuffer) {
    RegisterPicOptions();
    bool ran = false;
    P18F2xK20InitSlot() = [&ran](int) {
        ran = true;
        AreaNames[0] = "Flash";
        AreaCount = 1;
        return 1;
    };
    for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(0x300000 + i, 0x5A);
    for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(0x200000 + i, static_cast<std::uint8_t>(0x30 + i));
    SetBufPage(0);
    for (const char* name : {"PIC18F25K20", "PIC18F26K22"}) {
        SCOPED_TRACE(name);
        const bool k22 = std::string(name).find("K22") != std::string::npos;
        Use(name, 485);
        auto& c = Open();
        EXPECT_TRUE(ran);
        ASSERT_EQ(c.registers.size(), 12u);  // 11 configuration bytes and the ID
        EXPECT_EQ(c.registers[0]->Title()->text().contains("CONFIG1H, Address : 0x300001"), true);
        EXPECT_EQ(c.registers[0]->RowCount(), k22 ? 5 : 3);
        EXPECT_EQ(c.registers[0]->Title()->text().contains(k22 ? "Default:25h" : "Default:07h"), true);
        EXPECT_EQ(c.registers[1]->Row(0)->Combo()->itemText(0), k22 ? "00 = VBOR set to 2.85V" : "00 = VBOR set to 3.0V");
        // The protection bytes name each field by its bit alone.
        ASSERT_TRUE(c.registers[5]->Title()->text().contains("CONFIG5L, Address : 0x300008"));
        EXPECT_EQ(c.registers[5]->Row(0)->NameLabel()->text().toStdString(), "CP3");
        EXPECT_EQ(c.registers[6]->Row(1)->NameLabel()->text().toStdString(), "CPB");
        EXPECT_EQ(c.registers[8]->Row(2)->NameLabel()->text().toStdString(), "WRTC");
        EXPECT_EQ(c.registers[10]->Row(0)->NameLabel()->text().toStdString(), "EBTRB");
        auto* id = c.registers.back();
        ASSERT_EQ(id->RowCount(), 8);
        Shot(*dialog, std::string("y3-") + name);
        if (k22) {
            dialog->CancelButton()->click();
            continue;
        }
        Pick(c.registers[0]->Row(2)->Combo(), 8);  // FOSC 1000
        Type(id->Row(0)->Edit(), "A5");
        dialog->OkButton()->click();
        EXPECT_EQ(BufPage, 0);  // the buffer window went back to the first page
        EXPECT_EQ(GetBufByte(0x300001), 0x58);
        EXPECT_EQ(GetBufByte(0x200000), 0xA5);
        EXPECT_EQ(GetBufByte(0x200001), 0x31);
        for (std::uint32_t untouched : {0x300000u, 0x300004u, 0x300007u}) EXPECT_EQ(GetBufByte(untouched), 0x5A);
    }
    // The cancelled K22 dialog wrote nothing.
    EXPECT_EQ(GetBufByte(0x300001), 0x58);
    P18F2xK20InitSlot() = nullptr;
    RegisterPicOptions();
}

// The family's set-up routine names the part's areas; without it the
// dispatcher offers none.
TEST_F(McuContainers, Pic18f2xk20AreasComeFromItsFamily) {
    RegisterPicOptions();
    Use("PIC18F25K20", 485);
    EXPECT_EQ(InitDevOption(kOptBuild), 1);
    EXPECT_EQ(AreaCount, 3);
    EXPECT_EQ(AreaNames[0], "Flash");
    const auto family = P18F2xK20InitSlot();
    P18F2xK20InitSlot() = nullptr;
    EXPECT_EQ(InitDevOption(kOptBuild), 1);
    EXPECT_EQ(AreaCount, 0);
    P18F2xK20InitSlot() = family;
}

// AT89C51RC2: the HSB caption names the part's default pattern; the XAF
// bytes are hexadecimal edits; OK stores and traces them.
TEST_F(McuContainers, At89c51rc2ExtraFlashBytes) {
    RegisterAt89c51rc2Options();
    Use("AT89C51RC2", 388, 1);
    ASSERT_EQ(InitDevOption(kOptDefaults), 1);
    auto& c = Open();
    ASSERT_EQ(c.statusRegs.size(), 1u);
    EXPECT_EQ(c.statusRegs[0]->Title()->text().contains("Default:10xx1111b"), true);
    ASSERT_EQ(c.registers.size(), 1u);
    ASSERT_EQ(c.registers[0]->RowCount(), 3);
    EXPECT_EQ(c.registers[0]->Row(1)->Edit()->text(), "FC");
    Type(c.registers[0]->Row(1)->Edit(), "12");
    dialog->OkButton()->click();
    EXPECT_EQ(svAT89C51RC2_388SBV.Get(), 0x12);
    EXPECT_EQ(svAT89C51RC2_388SSB.Get(), 0xFF);
    bool traced = false;
    for (const auto& l : ui.trace) traced = traced || l.find("*svAT89C51RC2_388_SBV:12") != std::string::npos;
    EXPECT_TRUE(traced);
    Use("AT89C51ID2", 388, 2);
    EXPECT_EQ(Open().statusRegs[0]->Title()->text().contains("Default:101x1111b"), true);
}

// The PIC18F2xK20 and AT89LP5x containers put every row's choice list or
// edit on their value column (the first also stacks its panels from its
// running top) and keep a hint up for 20 s while they are open; 2 s after.
TEST_F(McuContainers, HintContainersKeepOneValueColumnAndHoldTheirHints) {
    RegisterPicOptions();
    RegisterMcs51Options();
    P18F2xK20InitSlot() = [](int) { return 1; };
    struct Case {
        const char* name;
        int algo, column;
        bool stacked;
    };
    for (const Case& k : {Case{"PIC18F25K20", 485, 340, true}, Case{"AT89LP52", kAlgoAT89LP5x, 220, false}}) {
        SCOPED_TRACE(k.name);
        Use(k.name, k.algo);
        ASSERT_EQ(InitDevOption(kOptDefaults), 1);
        auto& c = Open();
        EXPECT_EQ(HintHidePause(), 20000);
        QGroupBox* box = c.GbOption();
        int rows = 0;
        for (auto* r : c.registers)
            for (int i = 0; i < r->RowCount(); ++i, ++rows) {
                QWidget* value = r->Row(i)->Combo() ? static_cast<QWidget*>(r->Row(i)->Combo()) : r->Row(i)->Edit();
                EXPECT_EQ(value->mapTo(box, QPoint(0, 0)).x(), k.column) << r->Title()->text().toStdString() << " " << i;
            }
        EXPECT_GT(rows, 8);
        if (k.stacked) {
            int top = std::max(17, box->contentsMargins().top());
            for (int i = 0; i < box->layout()->count(); ++i) {
                QWidget* w = box->layout()->itemAt(i)->widget();
                if (!w) continue;
                EXPECT_EQ(w->y(), top) << i;
                top += w->height();
            }
        }
        Close();
        EXPECT_EQ(HintHidePause(), kHintPauseAfterClose);
    }
    P18F2xK20InitSlot() = nullptr;
    RegisterPicOptions();

    // A hint then stays up for the hide pause, and goes after it.
    QLineEdit edit;
    edit.setToolTip("00h: In-System Programming Disabled (Enabled at POR only)");
    edit.show();
    QApplication::processEvents();
    SetHintHidePause(300);
    const QPoint at = edit.mapToGlobal(QPoint(2, 2));
    QHelpEvent ev(QEvent::ToolTip, QPoint(2, 2), at);
    QApplication::sendEvent(&edit, &ev);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), edit.toolTip());
    QEventLoop loop;
    QTimer::singleShot(900, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(QToolTip::isVisible());
    SetHintHidePause(kHintPauseAfterClose);
}

// The AVR fuse container stacks its panels on one value column from 100 px;
// in every language each fuse name's word fits left of it (the column moves
// right rather than cut "RSTDISBL").
TEST_F(McuContainers, TheFuseContainerKeepsOneColumnAndCutsNoName) {
    RegisterAvrOptions();
    for (int lang : {1, 2, 3}) {
        SCOPED_TRACE(lang);
        SetLangId(lang);
        Use("ATmega328P", 577, 1);
        ASSERT_EQ(InitDevOption(kOptDefaults), 1);
        auto& c = Open();
        QGroupBox* box = c.GbOption();
        int column = -1, rows = 0;
        for (auto* r : c.registers)
            for (int i = 0; i < r->RowCount(); ++i, ++rows) {
                const int x = r->Row(i)->Combo()->mapTo(box, QPoint(0, 0)).x();
                if (column < 0) column = x;
                EXPECT_EQ(x, column) << r->Title()->text().toStdString() << " " << i;
                QLabel* name = r->Row(i)->NameLabel();
                for (const QString& w : name->text().split(' ', Qt::SkipEmptyParts))
                    EXPECT_LE(name->fontMetrics().horizontalAdvance(w), name->width()) << w.toStdString();
            }
        EXPECT_GE(column, 100);
        EXPECT_GT(rows, 20);
        Close();
    }
    SetLangId(1);
}

// The texts fit in each language (saved with FENNICK_SHOTS).
TEST_F(McuContainers, TextsFitInEachLanguage) {
    RegisterMcs51Options();
    RegisterAvrOptions();
    Use("AT89LP52", kAlgoAT89LP5x);
    ASSERT_EQ(InitDevOption(kOptDefaults), 1);
    for (int lang : {1, 2, 3}) {
        SetLangId(lang);
        for (auto [name, algo, sub] : {std::tuple{"AT89LP52", kAlgoAT89LP5x, 0}, std::tuple{"ATmega328P", 577, 1}}) {
            Use(name, algo, sub);
            if (lang == 1) {
                ASSERT_EQ(InitDevOption(kOptDefaults), 1);
            }
            auto& c = Open();
            for (auto* r : c.registers) {
                for (int i = 0; i < r->RowCount(); ++i) {
                    if (auto* combo = r->Row(i)->Combo()) {
                        EXPECT_GE(combo->width(), combo->fontMetrics().horizontalAdvance(combo->currentText()) / 2);
                    }
                }
            }
            Shot(*dialog, std::string("y3-") + name + "-lang" + std::to_string(lang));
        }
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
