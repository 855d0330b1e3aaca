// The logic configuration a device needs on the USB programmers, and the
// algorithm number it runs under there. Device selection fills the input from
// the current device and its package row and applies the choice.
#pragma once

#include <cstdint>
#include <string>

namespace fennick {

struct UsbLogicInput {
    int model = 8;
    int algo = 0;     // the catalogue's algorithm number
    int downNo = 0;   // the catalogue's logic number (D0)
    int adapter = 0;  // CurDev.AdtNo
    std::uint32_t size = 0;
    int packageRow = 0;  // CurDev.PinStyle
    int pinCount = 0;    // of the package row
    bool tsop = false;   // the package row is a TSOP
    std::string name;    // the device's name
    int mfgId = 0, devId = 0;
};

struct UsbLogicChoice {
    int algo = 0;
    int downNo = 0;
    int packageRow = 0;
};

// The algorithm number used on the USB models.
int MapUsbAlgo(int algo, const UsbLogicInput& in);
UsbLogicChoice ChooseUsbLogic(const UsbLogicInput& in);
// Applies the choice to the current device: CurDev.Algo, CurDev.DownNo and,
// for a few algorithms, CurDev.PinStyle.
void SetUsbDownNo();

struct DeviceEntry;
// Whether the record a catalogue entry runs under on a programmer model can
// program it (see UsbRecordProgram).
int UsbEntryProgram(const DeviceEntry& entry, int model);

}  // namespace fennick
