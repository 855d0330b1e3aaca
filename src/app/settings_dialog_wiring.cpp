#include "app/settings_dialog_wiring.h"

#include <string>
#include <vector>

#include "buffer/auto_inc_serial.h"
#include "core/services.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"
#include "hw/usb/usb_transport.h"
#include "options/forms/sector_protection.h"

namespace fennick {
namespace {

// The base logic configuration that a newly chosen programmer is given.
constexpr int kBaseLogic = 47;
// A list row: two digits of the programmer number, then its 8-character serial.
constexpr int kSerialStart = 2;
constexpr int kSerialLength = 8;

void ResetOpenedProgrammer() {
    if (USB_Func.Open) USB_Func.Open();
    if (HwFunc.Reset) HwFunc.Reset();
    if (USB_Func.Close) USB_Func.Close();
}

int SelectMasterProgrammer(int row) {
    if (row < 0 || row >= ProgCount || row >= kProgListRows) return -1;
    ResetOpenedProgrammer();
    const auto& entry = ProgList[static_cast<std::size_t>(row)];
    UsbDevNo = (entry[0] - '0') * 10 + (entry[1] - '0');
    if (USB_Func.Open) USB_Func.Open();
    UsbRestartWithFirmware();
    UsbCheckIdentity();
    CurLogic = -1;
    if (HwFunc.DownLogic) HwFunc.DownLogic(kBaseLogic);
    if (HwFunc.Reset) HwFunc.Reset();
    if (USB_Func.Close) USB_Func.Close();
    return 1;
}

}  // namespace

void WireSettingsDialogServices() {
    auto& s = Svc();
    s.ProgrammerSerials = [] {
        std::vector<std::string> serials;
        for (int i = 0; i < ProgCount && i < kProgListRows; ++i) {
            const auto& entry = ProgList[static_cast<std::size_t>(i)];
            std::string serial(entry.data() + kSerialStart, kSerialLength);
            serials.push_back(serial.substr(0, serial.find('\0')));
        }
        return serials;
    };
    s.SelectMasterProgrammer = SelectMasterProgrammer;
    s.ShowOptSecProt = ShowOptSecProt;
    s.CalcAutoIncSerial = CalcAutoIncSerial;
    s.BuildSectorTables = [] {
        BuildSectorTables();
        return SectorCount;
    };
}

}  // namespace fennick
