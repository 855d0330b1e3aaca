#include "hw/connection.h"

#include <algorithm>
#include <cstring>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "hw/hw_func.h"
#include "hw/hw_texts.h"
#include "hw/link_state.h"
#include "hw/maker_values.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "platform/host_clock.h"
#include "platform/port_io.h"

namespace fennick {

std::array<std::uint8_t, kIdBufSize> IdBuf{};
std::array<std::array<char, 11>, kProgListRows> ProgList{};
int ProgCount = 0;
int SocketSlots = 8;
int AdapterBits = 0;

namespace {

constexpr int kReopenTries = 30;  // after a firmware download the controller re-enumerates
constexpr int kReopenPauseMs = 100;

void Beep(int result) {
    if (Svc().BeepResult) Svc().BeepResult(result);
}

void StartKeyTimer(bool on) {
    if (Svc().EnableStartKeyTimer) Svc().EnableStartKeyTimer(on);
}

std::string Field(const std::string& text, std::size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, ' ');
    return f;
}

bool IsUsb(int model) { return model >= 4 && model <= 10; }

// Opens the programmer again once it has come back with its firmware.
int ReopenAfterRestart() {
    for (int i = 0; i < kReopenTries; ++i) {
        if (USB_Func.Open() == 1) return 1;
        SleepMs(kReopenPauseMs);
    }
    return -1;
}

// Claims the parallel port at LptBase for the next try.
bool OpenLptPort() {
    std::string why;
    if (ThePortIo().Open(LptBase, &why)) return true;
    DbgPrintf("Parallel port %X: %s", LptBase, why);
    return false;
}

int TryParallel(int type) {
    if (!OpenLptPort()) return -1;
    if (type == kConnectStartup || type < 0) HwFunc.DownLogic(static_cast<int>(CurDev.DownNo));
    return RdIdentity();
}

int ReopenDevice(int deviceNo) {
    for (int i = 0; i < kReopenTries; ++i) {
        if (USB_Func.Find(deviceNo) == 1) return 1;
        SleepMs(kReopenPauseMs);
    }
    return -1;
}

}  // namespace

const char* DefaultModelName(int model) {
    switch (model) {
        case 0:
            return "Yorvane";
        case 1:
            return "Dunmere";
        case 3:
            return "Yorvane-8Gang";
        case 4:
            return "Yorvane-II";
        case 5:
            return "Ombrel";
        case 6:
            return "Halvek4G";
        case 7:
            return "Dunmere2";
        case 8:
            return "Yorvane-III";
        case 9:
            return "Halvek-II";
        case 10:
            return "Dunmere-3";
        default:
            return "?";
    }
}

const char* UsbModelTag(int model) {
    switch (model) {
        case 8:
            return "YV3";
        case 9:
            return "HK2";
        default:
            return "";
    }
}

std::string ExpectedIdentityTag(int model) { return Field(Maker().makerTag + UsbModelTag(model), 16); }

std::string BuildIdentityText(int model, const std::string& hwRev, const std::string& serial) {
    return Field(Maker().makerTag, 4) + Field(UsbModelTag(model), 12) + Field("HWREV", 8) + Field(hwRev, 8) +
           Field("SERAIL", 8) + Field(serial, 8) + kUsbRevText;
}

std::string IdentityRecordCheck(std::span<const std::uint8_t> record) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < record.size() && i < kIdRecordSize; ++i)
        if (i < 24 || i > 27) sum += record[i];
    return fmt::sprintf("%04x", sum & 0xFFFF);
}

bool IdentityRecordValid(std::span<const std::uint8_t> record) {
    if (record.size() < kIdRecordSize) return false;
    if (std::memcmp(record.data(), Maker().makerTag.data(), 4) != 0) return false;
    const std::string want = IdentityRecordCheck(record);
    for (int i = 0; i < 4; ++i)
        if (std::tolower(record[24 + static_cast<std::size_t>(i)]) != want[static_cast<std::size_t>(i)]) return false;
    return true;
}

int RdIdentity() {
    HwFunc.Reset();
    int r;
    if (IsUsb(HwModel)) {
        r = HwFunc.RdIdent(11);
    } else {
        r = HwFunc.RdIdent(9);
        if (r == -1) r = HwFunc.RdIdent(5);
    }
    (void)r;
    return std::memcmp(IdBuf.data(), Maker().makerTag.data(), 4) == 0 ? 1 : -1;
}

int UsbCheckIdentity() {
    if (UsbEepRead(0, IdBuf) != 1) return 0x80;
    int bits = 0;
    const std::string tag = ExpectedIdentityTag(HwModel);
    if (std::memcmp(IdBuf.data() + kIdTextOffset, tag.data(), 16) != 0) bits |= 0x01;
    if (std::memcmp(IdBuf.data() + kIdUsbRevOffset, kUsbRevText, 16) != 0) bits |= 0x02;
    return bits;
}

int UsbEnumProgrammers() {
    LogLine(kMsgFindingUsb);
    ProgCount = 0;
    const int devices = UsbDriverDeviceCount();
    for (int d = 0; d < devices && ProgCount < kProgListRows; ++d) {
        if (USB_Func.Find(d) != 1) continue;
        if (UsbLoadFirmware() != 1) {
            USB_Func.Close();
            continue;
        }
        // The controller comes back as a new device once its firmware runs.
        USB_Func.Close();
        if (ReopenDevice(d) != 1) continue;
        const int check = UsbCheckIdentity();
        USB_Func.Close();
        if (check & 0x81) continue;
        auto& row = ProgList[static_cast<std::size_t>(ProgCount)];
        row.fill(0);
        row[0] = static_cast<char>('0' + d / 10 % 10);
        row[1] = static_cast<char>('0' + d % 10);
        std::memcpy(row.data() + 2, IdBuf.data() + kIdSerialOffset, 8);
        const std::string serial(row.data() + 2, 8);
        if (HwModel == 6 || HwModel == 9)
            LogPrintf(" Gang #%d %s", ProgCount + 1, kMsgFound);
        else
            LogPrintf(" %s %s", serial, kMsgFound);
        ++ProgCount;
    }
    LogLine(kMsgDone);
    SocketSlots = ProgCount > 8 ? 16 : 8;
    if (ProgCount == 0) return -1;
    std::sort(ProgList.begin(), ProgList.begin() + ProgCount,
              [](const auto& a, const auto& b) { return std::strncmp(a.data() + 6, b.data() + 6, 5) < 0; });
    if (svMasterSocket.Get() >= ProgCount) svMasterSocket.Set(0);
    const auto& chosen = ProgList[svMasterSocket.Get()];
    return (chosen[0] - '0') * 10 + (chosen[1] - '0');
}

int UsbRestartWithFirmware() {
    if (UsbLoadFirmware() != 1) return -1;
    // The handle belongs to the controller as it was before the restart.
    USB_Func.Close();
    return ReopenAfterRestart();
}

int UsbConnect(int type) {
    ResetUsbQueue();
    USB_Func.Close();
    if (USB_Func.Open() != 1) return -1;
    if (UsbRestartWithFirmware() != 1) return -1;
    if (UsbCheckIdentity() & 0x81) return -1;
    if (type != kConnectStartup) return 1;
    LogLine(UsbMaxPkt == 512 ? kMsgUsb20 : kMsgUsb11);
    if (HwFunc.DownLogic(47) != 1) return -1;
    return UsbCmdRead(kCmdStatus);
}

int RdAdapterId() {
    if ((CurDev.Option & 0x30) == 0) return 0;
    AdapterBits = HwFunc.RdReg(1) & 3;
    return AdapterBits;
}

int ConnectProgrammer(int type) {
    if (IsUsb(HwModel)) {
        LptDirect = 0;
        HwBusEngine = HwModel >= 8 ? 1 : 0;
    } else {
        LptDirect = 1;
    }
    PinOfs = HwModel == 1 ? -4 : 0;
    BindHwFunc();
    if (DemoMode == 1) return 1;

    int r = -1;
    ClearLinkFailure();
    if (IsUsb(HwModel)) {
        r = UsbConnect(type);
        if (r == 1) {
            StartKeyTimer(true);
        } else {
            USB_Func.Close();
            StartKeyTimer(false);
        }
    } else {
        LptPortTable[4] = svPortAddr.Get();
        r = TryParallel(type);
        // The further tries load the logic first whatever the caller.
        if (r == -1) {
            if (LptPortIdx == 0) {
                for (std::uint16_t base : {std::uint16_t{0x378}, std::uint16_t{0x3BC}, std::uint16_t{0x278}}) {
                    LptBase = base;
                    if ((r = TryParallel(-1)) == 1) break;
                }
            } else if (LptPortIdx > 0 && LptPortIdx < 5) {
                LptBase = LptPortTable[static_cast<std::size_t>(LptPortIdx)];
                r = TryParallel(-1);
            }
        }
    }

    if (r == 1) {
        if (Svc().CheckCalibration) Svc().CheckCalibration();
        HwFunc.Reset();
        // A reset that did not reach the programmer leaves it in an unknown state.
        if (!HwLinkFailed()) {
            HwConnected = 1;
            return 1;
        }
    }
    HwConnected = -1;
    CurLogic = -1;
    IdBuf.fill('X');
    if (type == kConnectProduct || type == kConnectStartup)
        LogPrintfRed("%s (%s).", kMsgCannotFind, ModelName);
    else
        LogPrintf("%s!", kMsgCommError);
    InstallDemoStubs();
    Beep(-1);
    return -1;
}

void ResetConnection() {
    IdBuf.fill(0);
    for (auto& row : ProgList) row.fill(0);
    ProgCount = 0;
    SocketSlots = 8;
    ModelName = DefaultModelName(HwModel);
    AdapterBits = 0;
}

}  // namespace fennick
