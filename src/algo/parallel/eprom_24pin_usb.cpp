#include "algo/parallel/eprom_24pin_usb.h"

#include <algorithm>
#include <cstdint>

#include "algo/parallel/pin_memory_usb.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo = 305;
constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr int kPins = 24;
// The part with its pin n on socket pin n + 12.
constexpr int kHeldHigh = 30, kOe = 32;
constexpr std::uint8_t kData[] = {21, 22, 23, 25, 26, 27, 28, 29};
constexpr std::uint8_t kAddr[] = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 33, 31};
constexpr int kAddrLast = 11;
constexpr int kRest = 50;  // 0.1 V: the programming supply between pulses

bool vppOn = false;

// The read-back decoder: the next queued read of D0..D7.
std::uint32_t RdBack305() { return ReadBackGroup(kDataGroup, 8); }

void PowerDown305() {
    if (vppOn) HwFunc.VppOnOff(0, kRest);
    vppOn = false;
    PowerDownCeFirst(0, 100, 100);
    HwFunc.Delay(100);
}

PowerScope Setup305(int mode, int& result) {
    result = -1;
    vppOn = false;
    if (PackagePinCount() != kPins) {
        RefusePinMap("the 24-pin EPROM");
        return PowerScope([] {});
    }
    USB_Func.ReadFunc = RdBack305;
    USB_Func.VfyPage = 1024;
    OpState.Page = 256;
    USB_Func.PgmPage = 256;
    OpState.VCCP = PinSupplyLevel(mode == 1 ? 1 : 2);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kOe, kLvHigh);
    HwFunc.SetPin(kHeldHigh, kLvHigh);
    InstallPinGroup(kDataGroup, kData);
    InstallPinGroup(kAddrGroup, kAddr);
    HwFunc.SetGroup(kAddrGroup, 0, kAddrLast, 0);
    HwFunc.Delay(100);
    if (HwLinkFailed()) return PowerScope([] { PowerDownSocket(); });
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    result = 1;
    return PowerScope(PowerDown305);
}

void AddrHi305(std::uint32_t addr) { HwFunc.SetGroup(kAddrGroup, 8, kAddrLast, (addr >> 8) & 0x0F); }
void AddrLo305(std::uint32_t addr) { HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF); }

int Pulse305() {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.Delay(2);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    vppOn = true;
    HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    HwFunc.VppOnOff(0, kRest);
    vppOn = false;
    HwFunc.Delay(2);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    return 1;
}

void RdOe305() {
    HwFunc.SetPin(kOe, kLvLow);
    HwFunc.Delay(2);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kOe, kLvHigh);
    HwFunc.Delay(2);
}

int RdCb305(std::uint32_t addr) {
    AddrLo305(addr);
    RdOe305();
    return 1;
}

}  // namespace

int Rd305(int type) {
    int r = 0;
    PowerScope power = Setup305(2, r);
    if (r != 1) return -1;
    CellReader rd;
    // The high lines at the range's first byte too, not only at each 256.
    rd.SetAddress = AddrHi305;
    rd.addrBlock = 256;
    rd.Issue = RdCb305;
    return WalkRead(DeviceRange(), rd, type);
}

int Pgm305() {
    int r = 0;
    PowerScope power = Setup305(1, r);
    if (r != 1) return -1;
    PulseSteps steps;
    steps.BatchSetup = AddrHi305;
    steps.CellSetup = AddrLo305;
    steps.Pulse = Pulse305;
    steps.AfterPulse = RdOe305;
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

void RegisterEprom24PinUsb() {
    AlgoRecord r;
    r.Read = Rd305;
    r.Program = Pgm305;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo, r);
}

}  // namespace fennick
