#include "algo/parallel/word_flash_12v_usb.h"

#include <algorithm>
#include <cstdint>

#include "algo/parallel/pin_memory_usb.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo = 521;
constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr int kPins = 44;
// The 44-pin package with its pin n on socket pin n + 2.
constexpr int kVppPin = 4, kCe = 5, kOe = 24;
constexpr int WePin521 = 45;
constexpr std::uint8_t kData[] = {23, 22, 21, 20, 19, 18, 17, 16, 13, 12, 11, 10, 9, 8, 7, 6};
constexpr std::uint8_t kAddr[] = {26, 27, 28, 29, 30, 31, 32, 33, 34, 37, 38, 39, 40, 41, 42, 43};
constexpr int kHighLevel = 120;  // 0.1 V on the VPP pin
constexpr std::uint32_t kCmdReadId = 0x90, kCmdProgram = 0x40, kCmdProgramVerify = 0xC0, kCmdErase = 0x20,
                        kCmdEraseVerify = 0xA0, kCmdReset = 0xFFFF;
constexpr int kEraseTries = 10;
constexpr std::uint32_t kErased = 0xFFFF;

bool vppOn = false;

// The read-back decoder: the next queued read of D0..D15.
std::uint32_t RdBack521() { return ReadBackGroup(kDataGroup, 16); }

void PowerDown521() {
    // The 12 V on VPP goes first, on every way out.
    if (vppOn) {
        VppPinSwitch(kVppPin, 0, 0);
        HwFunc.DelayMs(10);
        vppOn = false;
    }
    PowerDownCeFirst(kCe, 100, 10000);
}

PowerScope Setup521(int mode, int& result) {
    result = -1;
    vppOn = false;
    if (PackagePinCount() != kPins) {
        RefusePinMap("the 44-pin 12 V flash");
        return PowerScope([] {});
    }
    USB_Func.ReadFunc = RdBack521;
    USB_Func.VfyPage = 4096;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    USB_Func.PgmPage = static_cast<std::int32_t>(OpState.Page);
    InstallPinGroup(kDataGroup, kData);
    InstallPinGroup(kAddrGroup, kAddr);
    OpState.VCCP = PinSupplyLevel(mode == 1 ? 1 : 2);
    HwFunc.SetPull(2, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : {WePin521, kCe, kOe}) HwFunc.SetPin(p, kLvHigh);
    if (HwLinkFailed()) return PowerScope([] { PowerDownSocket(); });
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    UsbFlush();
    HwFunc.Delay(100);
    result = 1;
    return PowerScope(PowerDown521);
}

void HighVoltage(std::uint32_t settleMs) {
    VppPinSwitch(kVppPin, 1, kHighLevel);
    vppOn = true;
    HwFunc.DelayMs(settleMs);
}

void WrWord521(std::uint32_t addr, std::uint32_t data) {
    HwFunc.SetPin(kCe, kLvLow);
    HwFunc.SetGroup(kAddrGroup, 0, 15, addr & 0xFFFF);
    HwFunc.SetGroup(kDataGroup, 0, 15, data & 0xFFFF);
    PinPulse(WePin521, kPulseLowHigh);
    HwFunc.SetPin(kCe, kLvHigh);
}

void RdWord521() {
    HwFunc.SetPin(kCe, kLvLow);
    HwFunc.SetPin(kOe, kLvLow);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 15);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFFFF);
    HwFunc.SetPin(kOe, kLvHigh);
    HwFunc.SetPin(kCe, kLvHigh);
}

// One program pulse, ended by the program verify command; the read that
// follows is left to the operation's verify step.
void PgmWord521(std::uint32_t addr, std::uint32_t data) {
    WrWord521(0, kCmdProgram);
    WrWord521(addr, data);
    HwFunc.Delay(10);
    WrWord521(0, kCmdProgramVerify);
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    HwFunc.Delay(10);
    HwFunc.SetPin(kCe, kLvLow);
    HwFunc.SetPin(kOe, kLvLow);
    HwFunc.Delay(10);
    HwFunc.SetPin(kOe, kLvHigh);
    HwFunc.SetPin(kCe, kLvHigh);
}

int PgmCb521() {
    PgmWord521(OpState.CurAddr, OpState.pgm_d);
    return 1;
}

int RdCb521(std::uint32_t addr) {
    HwFunc.SetGroup(kAddrGroup, 0, 15, addr & 0xFFFF);
    RdWord521();
    return 1;
}

// The erase verify read of the address set last: whether it reads FFFFh;
// -1 on a failed transfer.
int ReadsErased(bool& erased) {
    RdWord521();
    if (!LptDirect && UsbExecute() != 1) return -1;
    erased = (LptDirect ? OpState.read_d : USB_Func.ReadFunc()) == kErased;
    return 1;
}

void EraseVerifyAt(std::uint32_t addr) {
    WrWord521(addr, kCmdEraseVerify);
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    HwFunc.Delay(10);
}

}  // namespace

int Id521() {
    if (pg.MfgId == 0 && pg.DevId == 0) return 1;
    int r = 0;
    PowerScope power = Setup521(2, r);
    if (r != 1) return -1;
    HighVoltage(10);
    WrWord521(0, kCmdReadId);
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    HwFunc.Delay(10);
    for (std::uint32_t a : {0u, 1u}) RdCb521(a);
    VppPinSwitch(kVppPin, 0, 0);
    vppOn = false;
    HwFunc.DelayMs(10);
    return TakeIds();
}

int Rd521(int type) {
    int r = 0;
    PowerScope power = Setup521(type, r);
    if (r != 1) return -1;
    CellReader rd;
    rd.width = 16;
    rd.Issue = RdCb521;
    return WalkRead(DeviceRange(), rd, type);
}

int Pgm521() {
    int r = 0;
    PowerScope power = Setup521(1, r);
    if (r != 1) return -1;
    HighVoltage(100);
    return PgmLoop16(ChipStart, ChipEnd, PgmCb521);
}

// Every word to 0 first, then per address erase pulses until it verifies
// erased; an address still programmed after the last pulse fails the erase.
int Era521() {
    int r = 0;
    PowerScope power = Setup521(1, r);
    if (r != 1) return -1;
    HighVoltage(100);
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        if (const int ev = CheckEvent(a / 2); ev != 1) return ev;
        PgmWord521(a, 0);
        if (a == ChipEnd) break;
    }
    HwFunc.DelayMs(10);
    DbgPrintf("\n pgm 0x00 step ok ");
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        if (const int ev = CheckEvent(ChipEnd / 2 + a / 2); ev != 1) return ev;
        EraseVerifyAt(a);
        bool erased = false;
        for (int pulse = 0; pulse <= kEraseTries; ++pulse) {
            if (ReadsErased(erased) != 1) return -1;
            if (erased || pulse == kEraseTries) break;
            WrWord521(0, kCmdErase);
            HwFunc.Delay(10);
            WrWord521(0, kCmdErase);
            HwFunc.DelayMs(10);
            EraseVerifyAt(a);
        }
        if (!erased) {
            LogPrintf("-Erase failed at %Xh", a);
            return -1;
        }
        if (a == ChipEnd) break;
    }
    HwFunc.Delay(100);
    WrWord521(0, kCmdReset);
    WrWord521(0, kCmdReset);
    // The erase lets the part settle longer off 12 V than a program does.
    VppPinSwitch(kVppPin, 0, 0);
    vppOn = false;
    HwFunc.DelayMs(100);
    return 1;
}

void RegisterWordFlash12vUsb() {
    AlgoRecord r;
    r.ReadId = Id521;
    r.Read = Rd521;
    r.Program = Pgm521;
    r.Erase = Era521;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo, r);
}

}  // namespace fennick
