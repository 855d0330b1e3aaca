#include "app/service_wiring.h"

#include "core/program_state.h"
#include "core/services.h"
#include "hw/hw_func.h"
#include "hw/service/hw_test_dn.h"
#include "hw/service/calibration_check.h"
#include "ui/commands.h"
#include "ui/auto_select_pins_dialog.h"
#include "ui/main_window.h"
#include "ui/service_windows.h"
#include "ui/window_links.h"

namespace fennick {

void RegisterServiceCommands() {
    // Model 1 tests its 40 socket pins itself; the others open the self-test window.
    RegisterCommand("SmHardwaretest", [] {
        if (HwModel == 1)
            HwTestDn();
        else
            ShowFormTestSelf(Form1);
    });
    BindSlots(BindStep::ModelRoutines, 1).ModelTest = [](int* mfg, int* dev, int* pins) {
        return ShowAutoSelectDn(mfg, dev, pins, Form1);
    };
    RegisterCommand("SmTestHP", [] { ShowTestHP(Form1); });
    Svc().CheckCalibration = [] { CheckCalibration(); };
    WindowLinks& links = Links();
    links.CreateTestWindow = [] { CreateFormTest(Form1); };
    links.TestWindowVisible = [] { return FormTest() && FormTest()->isVisible(); };
    links.ShowTestWindow = [](bool show) {
        if (!FormTest()) CreateFormTest(Form1);
        if (show) {
            FormTest()->show();
            FormTest()->raise();
        } else {
            FormTest()->hide();
        }
    };
}

}  // namespace fennick
