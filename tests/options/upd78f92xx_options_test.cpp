// The Security Mode group of the uPD78F92xx parts as their Option command
// opens it: the three protections, what OK stores, that Cancel stores
// nothing, and that the texts fit in each language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

constexpr int kAlgo = 509;

class Upd78f92xxOptions : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        ResetServices();
        ResetOptActions();
        ResetOptionDialogs();
        RegisterBuiltInOptionDialogs();
        CurDev.Algo = kAlgo;
    }
    void TearDown() override { ResetOptionDialogs(); }
    void Open(const std::function<void(OptionForm&)>& act) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<OptionForm*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            act(*d);
            if (d->isVisible()) d->reject();
        });
        ShowDevOption(kAlgo);
        EXPECT_TRUE(seen);
    }
    static QComboBox* List(QDialog& d, const char* label) {
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->text() == label && l->buddy()) return qobject_cast<QComboBox*>(l->buddy());
        ADD_FAILURE() << "no row " << label;
        return nullptr;
    }
    test::RecordingFrontend ui;
};

TEST_F(Upd78f92xxOptions, OkStoresTheProtectionsAndCancelNothing) {
    Open([](OptionForm& f) {
        ASSERT_NE(List(f, "&Block erasure protection"), nullptr);
        EXPECT_EQ(List(f, "&Write protection")->currentText().toStdString(), "Disabled");
        List(f, "&Block erasure protection")->setCurrentIndex(1);
        f.OkButton()->click();
    });
    EXPECT_EQ(svUpd78F92xxBlkEraProt.Get(), 1);
    EXPECT_EQ(svUpd78F92xxWrProt.Get(), 0);
    EXPECT_EQ(svUpd78F92xxChipEraProt.Get(), 0);
    Open([](OptionForm& f) {
        List(f, "&Write protection")->setCurrentIndex(1);
        List(f, "&Block erasure protection")->setCurrentIndex(0);
        f.CancelButton()->click();
    });
    EXPECT_EQ(svUpd78F92xxBlkEraProt.Get(), 1);
    EXPECT_EQ(svUpd78F92xxWrProt.Get(), 0);
}

// With FENNICK_SHOTS set each language's dialog is saved there for a look.
TEST_F(Upd78f92xxOptions, TextsFitInEachLanguage) {
    for (int lang : {1, 2, 3}) {
        SCOPED_TRACE(lang);
        SetLangId(lang);
        Open([&](OptionForm& f) {
            QApplication::processEvents();
            // A label's mnemonic marker is not drawn.
            for (QLabel* l : f.findChildren<QLabel*>()) {
                if (l->isVisible()) {
                    EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(QString(l->text()).remove('&')));
                }
            }
            for (QComboBox* c : f.findChildren<QComboBox*>()) {
                if (c->isVisible()) {
                    EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance(c->currentText()));
                }
            }
            if (const char* shots = std::getenv("FENNICK_SHOTS"))
                f.grab().save(QString("%1/upd78f92xx-lang%2.png").arg(shots).arg(lang));
            f.CancelButton()->click();
        });
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
