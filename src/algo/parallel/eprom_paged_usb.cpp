// 28-pin EPROMs with a page register, driven pin by pin: the part shows a
// 16 KB window at A0..A13, and the address bits above it go into the page
// register through the data lines with a low pulse of the strobe pin. One
// kind keeps VPP on while programming and pulses the strobe pin (VPP drops
// to 5 V only while the page register is loaded); the other raises VPP
// around each CE pulse.
#include "algo/parallel/eprom_paged_usb.h"

#include <algorithm>
#include <cstdint>

#include "algo/parallel/pin_memory_usb.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgoVppHeld = 67, kAlgoVppPulsed = 68;
constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr int kPins = 28;
// Socket pins (the device sits with its pin p on socket pin p + 10).
constexpr int kCe = 30, kOe = 32, kStrobe = 37, kVppPin = 11, kA9 = 34;
constexpr std::uint8_t kData[] = {21, 22, 23, 25, 26, 27, 28, 29};
constexpr std::uint8_t kAddr[] = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36};
constexpr std::uint32_t kWindow = 0x4000;  // 16 KB
constexpr int kIdLevel = 120, kRest = 50;  // 0.1 V
constexpr std::uint32_t kLatchUs = 10;

int algo = kAlgoVppHeld;
bool latched = false;  // the page register holds this operation's page

bool VppHeld() { return algo == kAlgoVppHeld; }
int VppLevel() { return pg.Vpp / 10; }

// The read-back decoder: the next queued read of D0..D7.
std::uint32_t RdBack27Page() { return ReadBackGroup(kDataGroup, 8); }

void PowerDown27Page() { PowerDownCeFirst(0, 100, 10); }

// The set-up (mode 1 program, else the read type or 2), or a refusal
// before any supply for a package that is not the 28-pin one.
PowerScope Setup27PageY2(int mode, int& result) {
    result = -1;
    algo = CurDev.Algo;
    latched = false;
    if (PackagePinCount() != kPins) {
        RefusePinMap("paged EPROM");
        return PowerScope([] {});
    }
    USB_Func.ReadFunc = RdBack27Page;
    USB_Func.VfyPage = 4096;
    OpState.Page = 256;
    USB_Func.PgmPage = 256;
    OpState.VCCP = PinSupplyLevel(mode == 1 ? 1 : 2);
    InstallPinGroup(kDataGroup, kData);
    InstallPinGroup(kAddrGroup, kAddr);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : {kVppPin, kStrobe, kCe, kOe}) HwFunc.SetPin(p, kLvHigh);
    HwFunc.SetGroup(kAddrGroup, 0, 13, 0);
    HwFunc.DelayMs(10);
    if (HwLinkFailed()) return PowerScope([] { PowerDownSocket(); });
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    result = 1;
    return PowerScope(PowerDown27Page);
}

void LatchPage27Page(std::uint32_t addr) {
    HwFunc.SetGroup(kDataGroup, 0, 7, addr >> 14);
    PinPulseUs(kStrobe, kPulseLowHigh, kLatchUs);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    latched = true;
}

// A range may begin inside a window: its first address loads the page too.
bool NeedsLatch(std::uint32_t addr) { return !latched || addr % kWindow == 0; }

void AddrHi27Page(std::uint32_t addr) {
    if (NeedsLatch(addr)) {
        HwFunc.Delay(10);
        if (VppHeld())
            HwFunc.VppOnOff(0, kRest);
        else
            HwFunc.SetPin(kCe, kLvLow);
        HwFunc.Delay(10);
        LatchPage27Page(addr);
        if (VppHeld())
            HwFunc.VppOnOff(1, VppLevel());
        else
            HwFunc.SetPin(kCe, kLvHigh);
        HwFunc.Delay(10);
    }
    HwFunc.SetGroup(kAddrGroup, 8, 13, (addr >> 8) & 0x3F);
}

void AddrLo27Page(std::uint32_t addr) { HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF); }

int Pulse27Page() {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.Delay(1);
    const auto width = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0));
    if (VppHeld()) {
        PinPulseUs(kStrobe, kPulseLowHigh, width);
        return 1;
    }
    HwFunc.VppOnOff(1, VppLevel());
    HwFunc.Delay(5);
    PinPulseUs(kCe, kPulseLowHigh, width);
    HwFunc.VppOnOff(0, kRest);
    HwFunc.Delay(5);
    return 1;
}

void RdCb27Page() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    if (!VppHeld()) HwFunc.SetPin(kCe, kLvLow);
    HwFunc.SetPin(kOe, kLvLow);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kOe, kLvHigh);
    if (!VppHeld()) HwFunc.SetPin(kCe, kLvHigh);
}

int RdAddr27Page(std::uint32_t addr) {
    AddrLo27Page(addr);
    HwFunc.SetPin(kOe, kLvLow);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kOe, kLvHigh);
    return 1;
}

}  // namespace

int Id27Page() {
    int r = 0;
    PowerScope power = Setup27PageY2(2, r);
    if (r != 1) return -1;
    VppPinSwitch(kA9, 1, kIdLevel);
    HwFunc.Delay(10);
    HwFunc.SetPin(kCe, kLvLow);
    HwFunc.SetPin(kOe, kLvLow);
    for (std::uint32_t a : {0u, 1u}) {
        HwFunc.SetGroup(kAddrGroup, 0, 13, a);
        HwFunc.Delay(10);
        HwFunc.RdGroup(kDataGroup, 0, 7);
    }
    HwFunc.SetPin(kOe, kLvHigh);
    HwFunc.SetPin(kCe, kLvHigh);
    VppPinSwitch(kA9, 0, kRest);
    return TakeIds();
}

int Rd27Page(int type) {
    int r = 0;
    PowerScope power = Setup27PageY2(type, r);
    if (r != 1) return -1;
    HwFunc.SetPin(kCe, kLvLow);
    CellReader rd;
    rd.SetAddress = [](std::uint32_t a) {
        if (NeedsLatch(a)) LatchPage27Page(a);
        HwFunc.SetGroup(kAddrGroup, 8, 13, (a >> 8) & 0x3F);
    };
    rd.addrBlock = 256;
    rd.Issue = RdAddr27Page;
    r = WalkRead(DeviceRange(), rd, type);
    HwFunc.SetPin(kCe, kLvHigh);
    return r;
}

int Pgm27Page() {
    int r = 0;
    PowerScope power = Setup27PageY2(1, r);
    if (r != 1) return -1;
    if (VppHeld()) {
        HwFunc.VppOnOff(1, VppLevel());
        HwFunc.Delay(100);
        HwFunc.SetPin(kCe, kLvLow);
        HwFunc.Delay(100);
    }
    PulseSteps steps;
    steps.BatchSetup = AddrHi27Page;
    steps.CellSetup = AddrLo27Page;
    steps.Pulse = Pulse27Page;
    steps.AfterPulse = RdCb27Page;
    r = PgmLoop8Pulse(ChipStart, ChipEnd, steps);
    if (VppHeld()) {
        HwFunc.VppOnOff(0, kRest);
        HwFunc.Delay(100);
        HwFunc.SetPin(kCe, kLvHigh);
        HwFunc.Delay(100);
    }
    return r;
}

void RegisterEpromPagedUsb() {
    AlgoRecord r;
    r.ReadId = Id27Page;
    r.Read = Rd27Page;
    r.Program = Pgm27Page;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoVppHeld, r);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoVppPulsed, r);
}

}  // namespace fennick
