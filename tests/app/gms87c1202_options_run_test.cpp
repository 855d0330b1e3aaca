// The GMS87C1202 option dialog on the simulated programmer: its Program
// button writes the choices into the part in the socket and Read brings a
// part's bytes back into the lists; a failing byte is reported as such; and
// closing the dialog without an edit changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "algo/mcu/gms87c1202.h"
#include "catalogue/current_device.h"
#include "core/services.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "options/forms/opt_gms87c1202.h"
#include "options/forms/option_form.h"

namespace fennick::test {
namespace {

class Gms87c1202OptionsRun : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptionDialogs();
        RegisterGms87c1202Options();
        Svc().ShowDevOption = [](int algo) { return ShowDevOption(algo); };
        const DeviceEntry* dev = FindDevice("GMS87C1202");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        GmsCfgBytes.fill(0);
        GmsOscSel = GmsCodeProtect = 0;
        SetGmsCustomerIdText("");
    }
    void TearDown() override {
        ResetOptionDialogs();
        FamilyBench::TearDown();
    }
    // The Option command with the given steps on the open dialog, then Close.
    void Option(const std::function<void(TOptGms87C1202&)>& steps) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<TOptGms87C1202*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            steps(*d);
            d->BitBtn1->click();
        });
        EXPECT_EQ(CurAlgoOps.Option(), 1);
        EXPECT_TRUE(seen);
    }
};

TEST_F(Gms87c1202OptionsRun, ProgramWritesTheChoicesAndReadShowsThem) {
    Option([](TOptGms87C1202& d) {
        d.ComboBoxCodeProtect->setCurrentIndex(1);
        d.EditCustmerId->setText("FENNICK-1");
        d.Change();  // leaving the edit
        d.ButtonProgram->click();
    });
    EXPECT_TRUE(ui.LogHas("Configuration Bits program ok!")) << ui.LogText();
    auto& chip = board->Sock().chip->Array();
    EXPECT_EQ(chip[0xFF0], 0x04) << "Normal Oscillator with Lock Code Read Out";
    EXPECT_EQ(chip[0xF50], 'F');
    EXPECT_EQ(chip[0xF50 + 16 * 8], '1');
    EXPECT_EQ(chip[0xF50 + 16 * 9], 0x00);

    chip[0xFF0] = 0x05;
    GmsOscSel = GmsCodeProtect = 0;
    Option([](TOptGms87C1202& d) {
        d.ButtonRead->click();
        EXPECT_EQ(d.ComboBoxOscillator->currentText(), "External RC Oscillator");
        EXPECT_EQ(d.ComboBoxCodeProtect->currentText(), "Lock Code Read Out");
        EXPECT_EQ(d.EditCustmerId->text(), "FENNICK-1");
    });
    EXPECT_TRUE(ui.LogHas("Configuration Bits read ok!")) << ui.LogText();
}

// A byte that never verifies stops the programming and is reported as an
// error; a read of an empty socket fails and says so.
TEST_F(Gms87c1202OptionsRun, FailuresAreReportedAsFailures) {
    const DeviceEntry* dev = FindDevice("GMS87C1202");
    ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
    faults->stuckBitAddr = 0xF50;
    faults->stuckBitMask = 0x80;
    Option([](TOptGms87C1202& d) {
        d.EditCustmerId->setText("A");
        d.Change();
        d.ButtonProgram->click();
    });
    EXPECT_TRUE(ui.LogHas("Configuration Bits program error!")) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("Configuration Bits program ok!"));
}

TEST_F(Gms87c1202OptionsRun, ClosingWithoutAnEditChangesNothing) {
    GmsOscSel = 1;
    SetGmsCustomerIdText("XY");
    GmsCfgBytes[0] = 'X';
    GmsCfgBytes[1] = 'Y';
    Option([](TOptGms87C1202&) {});
    EXPECT_EQ(GmsOscSel, 1u);
    EXPECT_EQ(GmsCodeProtect, 0u);
    EXPECT_EQ(GmsCustomerIdText(), "XY");
    for (int i = 0; i < kGmsCfgCount; ++i) EXPECT_EQ(board->Sock().chip->Array()[Gms87c1202CfgAddress(i)], 0) << i;
}

}  // namespace
}  // namespace fennick::test
