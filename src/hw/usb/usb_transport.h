// The USB transport of models 4 to 9: the record USB_Func with the routines of
// the chosen driver set, the models' USB identities, the control requests and
// endpoints, the controller firmware download and the boot-EEPROM access.
//
// Two driver sets exist, as the programmers' drivers on the two kinds of system
// behave differently: the kernel-driver set (device numbers are driver
// devices, the controller is only restarted on models 5 to 9, nothing is
// logged) and the vendor-class set (firmware is always downloaded, failures are
// logged in red). Both run on the UsbPort in force; on Linux the platform
// classification chooses the vendor-class set on 64-bit systems.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/usb_port.h"

namespace fennick {

// Endpoint codes of BulkTransfer.
inline constexpr int kEpQueueOut = 2;    // command queue and logic stream
inline constexpr int kEpEepromOut = 3;   // boot-EEPROM write packets
inline constexpr int kEpReadBackIn = 4;  // read-back data
inline constexpr int kEpStatusIn = 5;    // status byte and boot-EEPROM read

// Control requests.
inline constexpr std::uint8_t kReqFirmware = 0xA0;  // vendor: CPU control register and RAM
inline constexpr std::uint16_t kCpuControlReg = 0xE600;
inline constexpr std::uint8_t kReqMode = 0xB5;  // class: mode switch
inline constexpr std::uint16_t kModeCommand = 0;
inline constexpr std::uint16_t kModeLogicLoad = 1;
inline constexpr std::uint16_t kModeStatus = 5;
inline constexpr std::uint16_t kModeEepromRead = 0x4003;
inline constexpr std::uint16_t kModePokeXdata = 4;  // OR (byte << 8)

inline constexpr int kFirmwareBytes = 8192;
inline constexpr int kEepromBytes = 8192;
inline constexpr int kEepromPieceMax = 60;
inline constexpr unsigned kBulkTimeoutMs = 10000;

struct UsbModelIdentity {
    int model;
    std::uint16_t product;
    std::uint16_t release;
    std::uint8_t cfgMask;
    std::uint8_t readyMask;
};
// The identity row of a model, or null (parallel models and model 10).
const UsbModelIdentity* UsbIdentityOf(int model);

struct UsbFuncRecord {
    std::function<int(int deviceNo)> Find;  // 1 found and kept, -1 none
    std::function<int()> Open;
    std::function<void()> Close;
    std::function<int(int request, int value, int index)> UserRequest;
    std::function<int(int request, int value, int length, std::uint8_t data, int direction,
                      std::span<std::uint8_t> buffer)>
        VendorRequest;
    std::function<int(int code, int direction, std::span<std::uint8_t> buffer)> BulkTransfer;
    std::function<int(int address, std::span<const std::uint8_t> data)> Download;
    std::uint8_t CfgMask = 0;
    std::uint8_t ReadyMask = 0;
    std::uint8_t RdRomWait = 0;
    // Read-back settings of the current algorithm.
    std::function<std::uint32_t()> ReadFunc;
    std::function<int()> OverPgm;
    std::int32_t VfyPage = 1;
    std::int32_t PgmPage = 1;
};
extern UsbFuncRecord USB_Func;

extern int UseCyApi;  // 1: the vendor-class driver set
extern std::unique_ptr<UsbDevice> UsbHandle;
extern int UsbMaxPkt;  // packet size of the in endpoints: 64 or 512
extern std::uint16_t UsbVendorId, UsbProductId, UsbReleaseId;
extern int UsbDevNo;  // driver device number in use, -1 none

// Installs one of the two driver sets into USB_Func (once at start-up).
void InstallUsbDriverSet(bool vendorClassSet);
// Chooses the driver set by the platform classification and installs it.
void ChooseUsbDriverSet();

// The driver device numbers the enumeration may try (20 kernel-driver devices,
// or as many as the vendor-class driver reports).
int UsbDriverDeviceCount();

int UsbLoadFirmware();
int UsbEepRead(int address, std::span<std::uint8_t> buffer);
// Takes the firmware back to command mode after a failed status or EEPROM read.
void UsbBackToCommandMode();
int UsbEepWrite(int address, std::span<const std::uint8_t> data);

// The driver check at start-up: counts the programmers present and those that
// can be opened; when some cannot, tells the user how to grant access (this
// system runs no installer). Returns 1 after the message, else the count present.
int CheckUsbDriver();

// Forgets the enumeration and closes the device (tests, a new programmer list).
void ResetUsbTransport();
// Makes the next open list the programmers again (after a change of model the
// old list and device number belong to another model).
void ForgetUsbEnumeration();

}  // namespace fennick
