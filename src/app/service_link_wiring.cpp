#include "app/service_link_wiring.h"

#include "core/services.h"
#include "ui/calibration_dialog.h"
#include "ui/comm_serial_dialog.h"
#include "ui/commands.h"
#include "ui/main_window.h"

namespace fennick {

void RegisterServiceLinkCommands() {
    RegisterCommand("SmHandlerMode", [] { ShowCommSerial(Form1); });
    RegisterCommand("SmY2Calibration", [] { ShowCalY2(Form1); });
    Svc().SerialEcho = [](std::string_view line) { CommSerialPrintf(line); };
    Svc().SerialEchoStatus = [](std::string_view line, bool fail) { CommSerialEchoStatus(line, fail); };
}

}  // namespace fennick
