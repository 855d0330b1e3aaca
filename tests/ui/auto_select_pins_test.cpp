// The pin-count dialog of the Dunmere's automatic selection: its texts, Cancel,
// and OK with no pin count chosen, which the signature read refuses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "support/recording_frontend.h"
#include "ui/auto_select_pins_dialog.h"

namespace fennick::test {
namespace {

class AutoSelectPins : public ::testing::Test {
protected:
    // Runs `act` on the dialog once it is shown.
    int Show(const std::function<void(QWidget*)>& act) {
        QTimer::singleShot(0, [act] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "TFormAutoSelectDn" && w->isVisible()) return act(w);
        });
        int mfg = -1, dev = -1, pins = -1;
        const int r = ShowAutoSelectDn(&mfg, &dev, &pins);
        lastPins = pins;
        return r;
    }
    RecordingFrontend ui;
    int lastPins = -1;
};

TEST_F(AutoSelectPins, ShowsItsChoicesAndWarningAndCancels) {
    const int r = Show([](QWidget* d) {
        for (const char* name : {"pin32", "pin28", "pin24"}) {
            auto* b = d->findChild<QRadioButton*>(name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_FALSE(b->isChecked());
        }
        EXPECT_EQ(d->findChild<QRadioButton*>("pin28")->text().toStdString(), "28pin");
        const std::string text = d->findChild<QPlainTextEdit*>("warningText")->toPlainText().toStdString();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9) << "ten lines";
        EXPECT_NE(text.find("use this feature in Dunmere."), std::string::npos);
        if (const char* shots = std::getenv("FENNICK_SCREENSHOTS")) {
            d->findChild<QRadioButton*>("pin32")->setChecked(true);
            d->grab().save(QString(shots) + "/auto_select_dn.png");
        }
        d->findChild<QPushButton*>("cancelButton")->click();
    });
    EXPECT_EQ(r, -5);
}

TEST_F(AutoSelectPins, OkWithoutAPinCountIsRefused) {
    const int r = Show([](QWidget* d) { d->findChild<QPushButton*>("okButton")->click(); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(lastPins, 0);
    EXPECT_TRUE(ui.LogHas("no pin count chosen")) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
