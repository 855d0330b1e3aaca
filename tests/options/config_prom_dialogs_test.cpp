#include "options/forms/config_prom_dialogs.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "hw/hw_func.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class ConfigPromDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
    }
    std::string UserCode() {
        const auto s = svIspPromUserCode.Get();
        return std::string(s.begin(), s.end());
    }
    test::RecordingFrontend ui;
};

// The groups a part has are enabled; OK writes only their bits and keeps
// the others; a four-character user code has no terminating zero.
TEST_F(ConfigPromDialogs, InSystemPromDialogStoresTheBitsOfItsPart) {
    struct Case {
        int subAlgo;
        bool mode, cf;
        std::uint8_t after;  // from 0x41 with SERIAL and None chosen
    } cases[] = {{0, true, false, 0x43}, {1, true, true, 0x63}, {2, false, false, 0x41}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subAlgo);
        SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        svIspPromConfig.Set(0x41);
        for (auto& b : svIspPromUserCode.Get()) b = 0;
        IspPromOptionDialog d;
        EXPECT_EQ(d.ModeGroup()->isEnabled(), c.mode);
        EXPECT_EQ(d.CfGroup()->isEnabled(), c.cf);
        d.Mode()->button(1)->setChecked(true);
        d.Cf()->button(1)->setChecked(true);
        d.UserCode()->setText("ABCD");
        d.accept();
        EXPECT_EQ(svIspPromConfig.Get(), c.after);
        EXPECT_EQ(UserCode(), "ABCD");
    }
    IspPromOptionDialog again;
    EXPECT_EQ(again.UserCode()->text(), "ABCD");
    again.UserCode()->setText("X");
    again.accept();
    EXPECT_EQ(UserCode(), std::string("X\0\0\0", 4)) << "a short code is zero-filled";
}

// The forced bits come back after OK, and Load Default changes nothing
// before OK.
TEST_F(ConfigPromDialogs, PlatformFlashDialogKeepsTheForcedBits) {
    SubAlgo = 1;
    svPfRdpt.Set(0x0000);
    svPfCcb.Set(0x1234);
    {
        PlatformFlashOptionDialog d;
        EXPECT_EQ(d.EditAt(PlatformFlashOptionDialog::kRdpt)->text(), "FFFC");
        EXPECT_EQ(d.EditAt(PlatformFlashOptionDialog::kCcb)->text(), "FFF4");
        d.DefaultButton()->click();
        EXPECT_EQ(d.EditAt(PlatformFlashOptionDialog::kBtc)->text(), "FFFFFFE4");
        d.reject();
    }
    EXPECT_EQ(svPfCcb.Get(), 0xFFF4) << "opening applies the forced bits, Cancel nothing more";
    PlatformFlashOptionDialog d;
    d.EditAt(PlatformFlashOptionDialog::kRdpt)->setText("0000");
    d.EditAt(PlatformFlashOptionDialog::kUc)->setText("0badc0de");
    d.accept();
    EXPECT_EQ(svPfRdpt.Get(), 0xFFFC);
    EXPECT_EQ(svPfUserCode.Get(), 0x0BADC0DEu);
}

// Algorithm 34 keeps its reset bit apart from 30's; hidden boxes are stored
// too, on any way out.
TEST_F(ConfigPromDialogs, SerialPromBitsAreStoredOnEveryClose) {
    CurDev.Algo = 34;
    svXc17ResetBit.Set(1);
    svXc17ExpressMode.Set(1);
    {
        SerialPromBitsDialog d;
        d.show();
        EXPECT_FALSE(d.ResetBit()->isChecked()) << "34's own bit";
        EXPECT_FALSE(d.ExpressMode()->isVisible());
        d.ResetBit()->setChecked(true);
        d.reject();  // Esc
    }
    EXPECT_EQ(svXc17ResetBit34.Get(), 1);
    EXPECT_EQ(svXc17ResetBit.Get(), 1);
    EXPECT_EQ(svXc17ExpressMode.Get(), 1) << "hidden and stored as it was";

    CurDev.Algo = 30;
    CurDev.DevFlags = 0x100;
    SerialPromBitsDialog d;
    d.show();
    EXPECT_TRUE(d.BusyPullDown()->isVisible());
    d.ResetBit()->setChecked(false);
    d.BusyPullDown()->setChecked(true);
    d.accept();
    EXPECT_EQ(svXc17ResetBit.Get(), 0);
    EXPECT_EQ(svXc17BusyPullDown.Get(), 1);
}

// The option-fuse buttons report what the routine gave: with no routine
// for the programmer the button fails and says so.
TEST_F(ConfigPromDialogs, At17ButtonsReportTheRoutinesResult) {
    ResetOptActions();
    ResetServices();
    RegisterConfigPromOptions();
    std::vector<int> beeps;
    Svc().BeepResult = [&](int r) { beeps.push_back(r); };
    CurDev.Algo = 355;
    SubAlgo1 = 0;
    LptDirect = 0;
    OptionForm form(DescribeAt17Options());
    form.show();
    EXPECT_EQ(form.FieldWidgetAt(1), nullptr) << "no oscillator setting on this part";
    form.ActionButton(1)->click();
    EXPECT_TRUE(ui.LogHas("RdPolarityAT17Fxx not available")) << ui.LogText();
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_NE(beeps[0], 1);
    OptActions().routines["PgmPolarityAT17Fxx"] = [] { return 1; };
    form.ActionButton(0)->click();
    EXPECT_EQ(beeps.back(), 1);
}

}  // namespace
}  // namespace fennick
