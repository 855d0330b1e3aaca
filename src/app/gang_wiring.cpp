#include "app/gang_wiring.h"

#include <QTimer>
#include <cstdint>

#include "app/simulator_setup.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/gang_params.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "hw/hw_func.h"
#include "hw/service/insertion_test.h"
#include "hw/usb/usb_logic.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "platform/file_io.h"
#include "ui/commands.h"
#include "ui/gang_child.h"
#include "ui/gang_window.h"
#include "ui/main_window.h"
#include "ui/window_links.h"

namespace fennick {
namespace {

void SaveSettings() {
    const std::string path = JoinPath(PerUserFolder(), CfgFileName);
    if (int rc = SaveCfgFile(path, CfgKind::Settings); rc != kCfgOk) ReportCfgSaveError(path, rc);
}

}  // namespace

void SmConcurrentModeClick() {
    if (!Form1 || AutoMode || Busy != 0) return;
    if (HwModel < 4) {
        LogPrintf("-%s", "Gang mode needs USB programmers.");
        return;
    }
    Form1->Timer1()->stop();
    // The children read the settings, the swap file and the chips as they are now.
    if (FlushBufWindow() != 1) {
        if (HwConnected == 1) Form1->Timer1()->start();
        return;
    }
    SaveSettings();
    SimulatorSaveChips();
    {
        TFormGangMode form(Form1);
        form.exec();
    }
    // What the children programmed into the simulated chips comes back here.
    if (SimulatorInstalled()) SimulatorSelectDevice(CurDevName);
    if (HwConnected == 1) Form1->Timer1()->start();
}

void WireGangMode() {
    GangPorts& p = TheGangPorts();
    p.OpenProgrammer = [](int number) { return USB_Func.Find && USB_Func.Find(number) == 1; };
    p.CloseProgrammer = [] {
        if (USB_Func.Close) USB_Func.Close();
    };
    p.StartKeyPressed = UsbStartKeyPressed;
    p.ReadStatus = [] { return UsbCmdRead(kCmdStatus); };
    p.ResetProgrammer = [] {
        if (HwFunc.Reset) HwFunc.Reset();
    };
    p.SocketEmpty = [] { return InsertTestPattern() == 1; };
    p.ResultLed = [](int result) { ResultLedUsb(result); };
    p.ForgetLogic = [] { CurLogic = -1; };
    p.DownLogic = [](int logic) { return HwFunc.DownLogic ? HwFunc.DownLogic(logic) : -1; };
    p.Beep = [](int result) {
        if (Svc().BeepResult) Svc().BeepResult(result);
    };
    p.OpenMainProgrammer = [] { return USB_Func.Open && USB_Func.Open() == 1; };
    p.SaveSettings = SaveSettings;
    p.FlushBuffer = [] { return FlushBufWindow() == 1; };
    Links().LoadPgStruct = LoadPgStruct;
    RegisterCommand("SmConcurrentMode", SmConcurrentModeClick);
}

void StartGangChildLink() {
    if (AutoMode) StartGangChild();
}

}  // namespace fennick
