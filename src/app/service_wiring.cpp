#include "app/service_wiring.h"

#include "core/services.h"
#include "hw/service/calibration_check.h"
#include "ui/commands.h"
#include "ui/main_window.h"
#include "ui/service_windows.h"
#include "ui/window_links.h"

namespace fennick {

void RegisterServiceCommands() {
    RegisterCommand("SmHardwaretest", [] { ShowFormTestSelf(Form1); });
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
