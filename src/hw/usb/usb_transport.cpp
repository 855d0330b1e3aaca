#include "hw/usb/usb_transport.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/frontend.h"
#include "core/log.h"
#include "core/program_state.h"
#include "hw/connection.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/maker_values.h"
#include "hw/usb/usb_queue.h"
#include "platform/host_clock.h"
#include "platform/os_platform.h"

namespace fennick {

UsbFuncRecord USB_Func;
int UseCyApi = 1;
std::unique_ptr<UsbDevice> UsbHandle;
int UsbMaxPkt = 64;
std::uint16_t UsbVendorId = 0, UsbProductId = 0, UsbReleaseId = 0;
int UsbDevNo = -1;

namespace {

constexpr std::array<UsbModelIdentity, 6> kUsbModels{{
    {4, 0x0021, 1, 0x20, 0x10},
    {5, 0x0022, 1, 0x20, 0x10},
    {6, 0x0023, 1, 0x20, 0x10},
    {7, 0x0024, 1, 0x20, 0x10},
    {8, 0x0024, 2, 0x40, 0x01},
    {9, 0x0024, 3, 0x40, 0x01},
}};

// Endpoint address of each endpoint code.
std::uint8_t EndpointOf(int code) {
    switch (code) {
        case kEpQueueOut:
            return 0x02;
        case kEpEepromOut:
            return 0x04;
        case kEpReadBackIn:
            return 0x86;
        case kEpStatusIn:
            return 0x88;
        default:
            return 0;
    }
}

constexpr int kKernelDriverDevices = 20;
constexpr int kDownloadPiece = 1024;  // bytes per firmware control request

bool enumerated = false;
bool accessDeniedTold = false;

std::vector<UsbDeviceInfo> VendorDevices() { return TheUsbPort().Enumerate(Maker().usbVendor); }

void Forget() { UsbHandle.reset(); }

// Keeps the opened device when it is a programmer of the current model.
int KeepWhenModelMatches(std::unique_ptr<UsbDevice> dev, const UsbDeviceInfo& info, int maxPacket) {
    const UsbModelIdentity* id = UsbIdentityOf(HwModel);
    if (!dev || !id || info.vendor != Maker().usbVendor || info.product != id->product || info.release != id->release)
        return -1;
    UsbMaxPkt = maxPacket;
    UsbVendorId = info.vendor;
    UsbProductId = info.product;
    UsbReleaseId = info.release;
    USB_Func.CfgMask = id->cfgMask;
    USB_Func.ReadyMask = id->readyMask;
    UsbHandle = std::move(dev);
    return 1;
}

std::unique_ptr<UsbDevice> OpenNth(int n, UsbDeviceInfo* info) {
    if (HwModel < 4 || n < 0) return nullptr;
    auto devices = VendorDevices();
    if (static_cast<std::size_t>(n) >= devices.size()) return nullptr;
    *info = devices[static_cast<std::size_t>(n)];
    UsbStatus why = UsbStatus::Ok;
    auto dev = TheUsbPort().Open(*info, &why);
    if (!dev && why == UsbStatus::AccessDenied && !accessDeniedTold) {
        // Said once a run: the user has to act outside the program.
        accessDeniedTold = true;
        LogLine(UsbAccessDeniedText(), LogStyle::Red);
    }
    if (!dev) DbgPrintf("USB device %d: %s", n, UsbStatusText(why));
    return dev;
}

// Kernel-driver set: the pipe list's last entry gives the packet size.
int EzUsbFind(int n) {
    Forget();
    UsbDeviceInfo info;
    auto dev = OpenNth(n, &info);
    if (!dev) return -1;
    auto eps = dev->Endpoints();
    const int maxPacket = eps.empty() ? 64 : eps.back().maxPacket;
    return KeepWhenModelMatches(std::move(dev), info, maxPacket);
}

// Vendor-class set: endpoint 0x88 gives the packet size; a device without it
// is not taken.
int CyUsbFind(int n) {
    Forget();
    UsbDeviceInfo info;
    auto dev = OpenNth(n, &info);
    if (!dev) return -1;
    for (const auto& ep : dev->Endpoints())
        if (ep.address == 0x88) return KeepWhenModelMatches(std::move(dev), info, ep.maxPacket);
    return -1;
}

int OpenProgrammer(const std::function<int(int)>& find) {
    if (HwModel < 4) return -1;
    if (AutoMode) return find(UsbNo);
    if (!enumerated) {
        enumerated = true;
        UsbDevNo = UsbEnumProgrammers();
        // A programmer that failed while it was being listed was passed over;
        // its failure must not fail the one chosen.
        ClearLinkFailure();
    }
    if (UsbDevNo < 0) return -1;
    return find(UsbDevNo);
}

int UserRequest(bool logged, int request, int value, int index) {
    int r = -1;
    if (UsbHandle) {
        auto t = UsbHandle->Control(kUsbHostToDevice | kUsbTypeClass, static_cast<std::uint8_t>(request),
                                    static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(index), {},
                                    kBulkTimeoutMs);
        r = t.ok() ? 1 : -1;
    }
    if (r != 1) {
        NoteLinkFailure();
        if (logged) LogLine("CyUSB_UserRequest() failed.", LogStyle::Red);
    }
    return r;
}

int VendorRequest(bool logged, int request, int value, int length, std::uint8_t data, int direction,
                  std::span<std::uint8_t> buffer) {
    int r = -1;
    if (UsbHandle && length >= 0) {
        std::vector<std::uint8_t> block(static_cast<std::size_t>(length), 0);
        UsbTransfer t;
        if (direction == 0) {
            if (!block.empty()) block[0] = data;
            for (std::size_t i = 1; i < block.size() && i < buffer.size(); ++i) block[i] = buffer[i];
            t = UsbHandle->Control(kUsbHostToDevice | kUsbTypeVendor, static_cast<std::uint8_t>(request),
                                   static_cast<std::uint16_t>(value), 0, block, kBulkTimeoutMs);
        } else {
            t = UsbHandle->Control(kUsbDeviceToHost | kUsbTypeVendor, static_cast<std::uint8_t>(request),
                                   static_cast<std::uint16_t>(value), 0, block, kBulkTimeoutMs);
            if (t.ok()) std::copy_n(block.begin(), std::min(block.size(), buffer.size()), buffer.begin());
        }
        r = t.ok() && t.length == block.size() ? 1 : -1;
    }
    if (r != 1) {
        NoteLinkFailure();
        if (logged) LogLine("USB_VendorRequest() failed.", LogStyle::Red);
    }
    return r;
}

int BulkTransfer(bool logged, int code, int direction, std::span<std::uint8_t> buffer) {
    const std::uint8_t ep = EndpointOf(code);
    if (!UsbHandle || ep == 0) {
        NoteLinkFailure();
        if (logged) LogLine("CyUSB_BulkTransfer() failed.", LogStyle::Red);
        return -1;
    }
    UsbTransfer t =
        direction == 1 ? UsbHandle->BulkOut(ep, buffer, kBulkTimeoutMs) : UsbHandle->BulkIn(ep, buffer, kBulkTimeoutMs);
    // A transfer that moves fewer bytes than asked has lost commands or data.
    if (t.ok() && t.length == buffer.size()) return 1;
    NoteLinkFailure();
    if (logged) LogPrintfRed("CyUSB_BulkTransfer() failed dir:0x%02X", direction);
    DbgPrintf("Bulk transfer on endpoint 0x%02X: %s, %d of %d bytes", ep, UsbStatusText(t.status),
              static_cast<int>(t.length), static_cast<int>(buffer.size()));
    return -1;
}

int Download(bool logged, int address, std::span<const std::uint8_t> data) {
    if (!UsbHandle) return -1;
    for (std::size_t at = 0; at < data.size(); at += kDownloadPiece) {
        std::vector<std::uint8_t> piece(
            data.begin() + static_cast<std::ptrdiff_t>(at),
            data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + kDownloadPiece)));
        auto t =
            UsbHandle->Control(kUsbHostToDevice | kUsbTypeVendor, kReqFirmware,
                               static_cast<std::uint16_t>(address + static_cast<int>(at)), 0, piece, kBulkTimeoutMs);
        if (!t.ok() || t.length != piece.size()) {
            NoteLinkFailure();
            if (logged) LogLine("USB_VendorRequest() failed.", LogStyle::Red);
            return -1;
        }
    }
    return 1;
}

int CpuControl(std::uint8_t value) { return USB_Func.VendorRequest(kReqFirmware, kCpuControlReg, 1, value, 0, {}); }

int FirmwareItem(int model) {
    if (!UseCyApi) return 3000;
    switch (model) {
        case 4:
            return 3030;
        case 5:
            return 3031;
        case 7:
            return 3032;
        case 6:
            return 3033;
        case 8:
            return 3034;
        case 9:
            return 3035;
        default:
            return -1;
    }
}

}  // namespace

const UsbModelIdentity* UsbIdentityOf(int model) {
    for (const auto& m : kUsbModels)
        if (m.model == model) return &m;
    return nullptr;
}

void InstallUsbDriverSet(bool vendorClassSet) {
    UseCyApi = vendorClassSet ? 1 : 0;
    const bool logged = vendorClassSet;
    if (vendorClassSet) {
        USB_Func.Find = CyUsbFind;
        USB_Func.Open = [] { return OpenProgrammer(CyUsbFind); };
    } else {
        USB_Func.Find = EzUsbFind;
        USB_Func.Open = [] { return OpenProgrammer(EzUsbFind); };
    }
    USB_Func.Close = [] { Forget(); };
    USB_Func.UserRequest = [logged](int rq, int v, int i) { return UserRequest(logged, rq, v, i); };
    USB_Func.VendorRequest = [logged](int rq, int v, int len, std::uint8_t d, int dir, std::span<std::uint8_t> b) {
        return VendorRequest(logged, rq, v, len, d, dir, b);
    };
    USB_Func.BulkTransfer = [logged](int code, int dir, std::span<std::uint8_t> b) {
        return BulkTransfer(logged, code, dir, b);
    };
    USB_Func.Download = [logged](int address, std::span<const std::uint8_t> d) { return Download(logged, address, d); };
}

void ChooseUsbDriverSet() { InstallUsbDriverSet(PlatformUsesVendorClassDriver(GetOsPlatform())); }

int UsbDriverDeviceCount() {
    if (!UseCyApi) return kKernelDriverDevices;
    return static_cast<int>(VendorDevices().size());
}

int UsbLoadFirmware() {
    // The kernel-driver set leaves the firmware in the controller and only
    // restarts it, except on model 4.
    if (!UseCyApi && HwModel >= 5 && HwModel <= 9) {
        if (CpuControl(1) != 1) return -1;
        return CpuControl(0);
    }
    const int item = FirmwareItem(HwModel);
    auto image = item < 0 ? std::nullopt : ReadHwItem(item);
    if (!image) {
        LogPrintfRed("The USB firmware (item %d) is missing from the data file.", item);
        return -1;
    }
    if (!MaySendImage(item, *image, "USB controller firmware", TheUsbPort().IsReal())) return -1;
    if (CpuControl(1) != 1) return -1;
    std::vector<std::uint8_t> ram(kFirmwareBytes, 0);
    std::copy_n(image->begin(), std::min<std::size_t>(image->size(), ram.size()), ram.begin());
    if (USB_Func.Download(0, ram) != 1) return -1;
    SleepMs(100);
    return CpuControl(0);
}

int UsbEepRead(int address, std::span<std::uint8_t> buffer) {
    if (USB_Func.UserRequest(kReqMode, kModeEepromRead, address) != 1) return -1;
    std::vector<std::uint8_t> discard(static_cast<std::size_t>(2 * UsbMaxPkt));
    if (USB_Func.BulkTransfer(kEpStatusIn, 0, discard) != 1 || USB_Func.BulkTransfer(kEpStatusIn, 0, buffer) != 1) {
        UsbBackToCommandMode();
        return -1;
    }
    return USB_Func.UserRequest(kReqMode, kModeCommand, 0);
}

void UsbBackToCommandMode() {
    // A read that was lost leaves the firmware waiting in the read's mode,
    // where it refuses the command queue; the failure is already marked.
    if (USB_Func.UserRequest) USB_Func.UserRequest(kReqMode, kModeCommand, 0);
}

int UsbEepWrite(int address, std::span<const std::uint8_t> data) {
    if (HwBusEngine == 1) {
        UsbWrReg(100, Maker().eepromUnlock);
        if (UsbFlush() != 1) {
            UsbSendLockNow();
            return -1;
        }
    }
    int result = 1;
    for (std::size_t at = 0; at < data.size(); at += kEepromPieceMax) {
        const std::size_t n = std::min<std::size_t>(kEepromPieceMax, data.size() - at);
        const int a = address + static_cast<int>(at);
        DbgPrintf("CurrAddr:%04X", a);
        std::vector<std::uint8_t> packet;
        packet.reserve(n + 5);
        packet.push_back(0x88);
        packet.push_back(static_cast<std::uint8_t>(a >> 8));
        packet.push_back(static_cast<std::uint8_t>(a));
        packet.push_back(static_cast<std::uint8_t>(n));
        packet.insert(packet.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                      data.begin() + static_cast<std::ptrdiff_t>(at + n));
        packet.push_back(0xFF);
        if (USB_Func.BulkTransfer(kEpEepromOut, 1, packet) != 1) {
            result = -1;
            break;
        }
    }
    if (result == 1) SleepMs(1000);
    // Locked again whatever happened, so that a failed write cannot leave the
    // boot EEPROM open to stray writes.
    if (HwBusEngine == 1 && UsbSendLockNow() != 1) result = -1;
    if (result == 1) DbgPrintf("Done!");
    return result;
}

int CheckUsbDriver() {
    int present = 0, usable = 0;
    for (const auto& d : VendorDevices()) {
        if (d.product < 0x0021 || d.product > 0x0024) continue;
        ++present;
        UsbStatus why = UsbStatus::Ok;
        auto dev = TheUsbPort().Open(d, &why);
        if (dev || why == UsbStatus::Busy) ++usable;
    }
    if (usable < present) {
        Ui().ShowMessage(UsbAccessDeniedText(), AppTitle, BoxIcon::Warning);
        return 1;
    }
    return present;
}

void ForgetUsbEnumeration() {
    enumerated = false;
    UsbDevNo = -1;
}

void ResetUsbTransport() {
    Forget();
    enumerated = false;
    UsbDevNo = -1;
    UsbMaxPkt = 64;
    USB_Func.CfgMask = USB_Func.ReadyMask = USB_Func.RdRomWait = 0;
}

}  // namespace fennick
