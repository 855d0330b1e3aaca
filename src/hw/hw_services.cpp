#include "hw/hw_services.h"

#include "core/services.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_logic.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

void RegisterHwServices() {
    ChooseUsbDriverSet();
    RegisterUsbLogicRoutines();
    Svc().ConnectProgrammer = [](int mode) { return ConnectProgrammer(mode); };
    Svc().BindHwFunc = [] { BindHwFunc(); };
    Svc().HwReset = [] { HwFunc.Reset(); };
    Svc().ResultLed = [](int result) { HwFunc.ResultLed(result); };
}

}  // namespace fennick
