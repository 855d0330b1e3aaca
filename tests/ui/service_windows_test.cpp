#include "ui/service_windows.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <cstdlib>

#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "core/worker.h"
#include "hw/maker_values.h"
#include "hw/service/self_test.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

void Shot(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("FENNICK_SHOTS")) w.grab().save(QString(dir) + "/" + name + ".png");
}

class ServiceWindows : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetServices();
        ResetMakerValues();
        CurDev = CurDevRecord{};
    }
    void TearDown() override {
        WaitForWorker();
        ResetServices();
        ResetMakerValues();
    }
    test::RecordingFrontend ui;
};

// Model 5: the relay boxes are disabled though their bits are set, and the
// boxes follow the stored items.
TEST_F(ServiceWindows, SelfTestBoxesFollowModelAndSettings) {
    HwModel = 5;
    svSelfTestItems.Set(0x8065);  // Logic, Vpp, Vcc relay, Ground relay, Stop if fail
    TFormTestSelf d;
    Shot(d, "self_test_model5");
    EXPECT_TRUE(d.Box(kSelfLogic)->isEnabled());
    EXPECT_TRUE(d.Box(kSelfLogic)->isChecked());
    EXPECT_FALSE(d.Box(kSelfPull)->isChecked());
    EXPECT_FALSE(d.Box(kSelfVccRelay)->isEnabled());
    EXPECT_TRUE(d.Box(kSelfVccRelay)->isChecked());
    EXPECT_FALSE(d.Box(kSelfGndRelay)->isEnabled());
    EXPECT_TRUE(d.Box(kSelfStopIfFail)->isChecked());
    // Only Stop if fail: stored, nothing runs (there is no programmer to ask).
    d.Box(kSelfLogic)->setChecked(false);
    d.Box(kSelfVpp)->setChecked(false);
    d.Box(kSelfVccRelay)->setChecked(false);
    d.Box(kSelfGndRelay)->setChecked(false);
    d.BitBtn1Click();
    EXPECT_EQ(svSelfTestItems.Get(), 0x8000);
    EXPECT_TRUE(ui.log.empty()) << ui.LogText();
    EXPECT_EQ(Busy, 0);
}

TEST_F(ServiceWindows, RepeatRunOffersTheDevicesFunctionsInOrder) {
    CurDev.OpFlags = (1u << 0) | (1u << 2) | (1u << 10);
    TTestHP_ w;
    ASSERT_EQ(w.Function()->count(), 3);
    EXPECT_EQ(w.Function()->itemText(0), "Blank Check");
    EXPECT_EQ(w.Function()->itemText(1), "Read");
    EXPECT_EQ(w.Function()->itemText(2), "Auto");
    auto* edit = w.findChild<QLineEdit*>("EditMaxCount");
    edit->clear();
    for (const char* c : {"1", "2", "a", "3"}) edit->insert(c);  // typed one key at a time
    EXPECT_EQ(edit->text(), "123");
    EXPECT_EQ(RepeatMax, 123);
    edit->clear();
    EXPECT_EQ(RepeatMax, 0);
}

// GO with no function to run is refused and nothing starts.
TEST_F(ServiceWindows, RepeatRunWithoutAFunctionRefusesGo) {
    std::atomic<int> runs{0};
    Svc().RunOp = [&](int&, int) { return ++runs, 1; };
    svRepeatFunc.Set(4);  // beyond the one item the device offers
    svRepeatMax.Set(3);
    CurDev.OpFlags = 1u << 1;
    TTestHP_ w;
    EXPECT_EQ(w.Function()->currentIndex(), -1);
    w.ButtonGoClick();
    EXPECT_FALSE(w.Running());
    EXPECT_EQ(w.findChild<QLabel*>("LabelStatus")->text(), "IDLE");
    w.Timer1Timer();
    WaitForWorker();
    EXPECT_EQ(runs, 0);
    CurDev.OpFlags = 0;
    TTestHP_ none;
    none.ButtonGoClick();
    EXPECT_FALSE(none.Running());
}

// A maximum of 3 runs exactly three operations and goes back to IDLE; a
// maximum of 0 starts none.
TEST_F(ServiceWindows, RepeatRunStopsAtTheCount) {
    std::atomic<int> runs{0};
    std::atomic<int> lastOp{-1};
    Svc().RunOp = [&](int&, int op) {
        lastOp = op;
        return ++runs, 1;
    };
    CurDev.OpFlags = (1u << 0) | (1u << 1) | (1u << 3);
    svRepeatFunc.Set(2);
    svRepeatMax.Set(3);
    TTestHP_ w;
    w.ButtonGoClick();
    EXPECT_TRUE(w.Running());
    EXPECT_EQ(w.findChild<QLabel*>("LabelStatus")->text(), "BUSY");
    for (int tick = 0; tick < 10 && w.Running(); ++tick) {
        w.Timer1Timer();
        WaitForWorker();
    }
    EXPECT_FALSE(w.Running());
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(lastOp, 3);  // Verify
    EXPECT_EQ(w.findChild<QLabel*>("LabelStatus")->text(), "IDLE");
    EXPECT_EQ(w.findChild<QLabel*>("LabelPass")->text(), "3");
    Shot(w, "repeat_run_done");
    // RESET clears the counts shown.
    w.ButtonResetClick();
    EXPECT_EQ(w.findChild<QLabel*>("LabelCount")->text(), "0");
    w.findChild<QLineEdit*>("EditMaxCount")->setText("0");
    w.ButtonGoClick();
    w.Timer1Timer();
    WaitForWorker();
    EXPECT_FALSE(w.Running());
    EXPECT_EQ(runs, 3);
}

// The access code comes from the settings: typing its last digit unlocks at
// once and sets the marker; Clear Password clears the whole field. Without a
// configured code nothing unlocks.
TEST_F(ServiceWindows, EngineeringWindowUnlocksWithTheConfiguredCode) {
    svWindowFlags.Set(0x1);
    {
        TFormTest w(nullptr);
        auto* edit = w.findChild<QLineEdit*>("MaskEditPassword");
        edit->setText("1234567");
        EXPECT_FALSE(w.Unlocked());
    }
    Maker().engineeringCode = "1234567";
    TFormTest w(nullptr);
    w.show();
    auto* edit = w.findChild<QLineEdit*>("MaskEditPassword");
    auto* panel = w.findChild<QWidget*>("PanelButton");
    EXPECT_FALSE(panel->isVisible());
    edit->setText("123456");
    EXPECT_FALSE(w.Unlocked());
    edit->setText("1234568");
    EXPECT_FALSE(w.Unlocked());
    edit->setText("1234567");
    EXPECT_TRUE(w.Unlocked());
    EXPECT_EQ(svWindowFlags.Get(), 0x1u | (std::uint32_t{kEngMarker} << 8));
    EXPECT_TRUE(panel->isVisible());
    Shot(w, "engineering_window_unlocked");
    w.ButtonClearPasswordClick();
    EXPECT_EQ(svWindowFlags.Get(), 0u);
    EXPECT_FALSE(w.Unlocked());
    EXPECT_TRUE(edit->text().isEmpty());
}

}  // namespace
}  // namespace fennick
