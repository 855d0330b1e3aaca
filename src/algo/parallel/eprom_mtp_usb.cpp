// Byte-wide multiple-time-programmable EPROMs of the MX26C1000 kind, driven
// pin by pin: programmed by PGM pulses with VPP up and CE low, erased
// electrically with the programming voltage on A9 and long PGM pulses after
// every byte has been programmed to 0. Reads run at 4.5 V.
#include "algo/parallel/eprom_mtp_usb.h"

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
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo = 510;
constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr int kPins = 32;
// Socket pins (the device sits with its pin p on socket pin p + 8).
constexpr int kCe = 30, kOe = 32, kPgm = 39, kA9 = 34;
constexpr std::uint8_t kData[] = {21, 22, 23, 25, 26, 27, 28, 29};
constexpr std::uint8_t kAddr[] = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10};
constexpr int kAddrLast = 16;
constexpr int kReadVcc = 45, kIdLevel = 120, kRest = 50;  // 0.1 V
constexpr int kErasePasses = 20;
constexpr std::uint32_t kErasePulseUs = 500000;

int setupMode = 2;

// The read-back decoder: the next queued read of D0..D7.
std::uint32_t RdBack510() { return ReadBackGroup(kDataGroup, 8); }

// VPP off after a program or erase, then CE high, VCC and ground off.
void PowerDown510() {
    if (setupMode == 1) HwFunc.VppOnOff(0, kRest);
    HwFunc.Delay(100);
    PowerDownCeFirst(kCe, 100, 10);
}

PowerScope Setup510(int mode, int& result) {
    result = -1;
    setupMode = mode == 1 ? 1 : 2;
    if (PackagePinCount() != kPins) {
        RefusePinMap("multiple-time-programmable EPROM");
        return PowerScope([] {});
    }
    USB_Func.ReadFunc = RdBack510;
    USB_Func.VfyPage = 4096;
    OpState.Page = 256;
    USB_Func.PgmPage = 256;
    InstallPinGroup(kDataGroup, kData);
    InstallPinGroup(kAddrGroup, kAddr);
    // Every read, blank check and identifier read at 4.5 V.
    OpState.VCCP = setupMode == 1 ? PinSupplyLevel(1) : kReadVcc;
    HwFunc.SetPull(1, 33);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    ReleasePins(1, 48);
    for (int p : {kPgm, kCe, kOe}) HwFunc.SetPin(p, kLvHigh);
    HwFunc.SetGroup(kAddrGroup, 0, kAddrLast, 0);
    if (HwLinkFailed()) return PowerScope([] { PowerDownSocket(); });
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    // CE stays low until the power-down; a program or erase has VPP up too.
    if (setupMode == 1) HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    HwFunc.SetPin(kCe, kLvLow);
    HwFunc.Delay(100);
    result = 1;
    return PowerScope(PowerDown510);
}

void AddrHi510(std::uint32_t addr) { HwFunc.SetGroup(kAddrGroup, 8, kAddrLast, addr >> 8); }
void AddrLo510(std::uint32_t addr) { HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF); }

int Pulse510() {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    PinPulseUs(kPgm, kPulseLowHigh, static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    HwFunc.Delay(2);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    return 1;
}

void RdOe510() {
    HwFunc.SetPin(kOe, kLvLow);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kOe, kLvHigh);
}

int RdCb510(std::uint32_t addr) {
    AddrLo510(addr);
    RdOe510();
    return 1;
}

int RdRange510(std::uint32_t first, std::uint32_t last, int type) {
    CellReader rd;
    rd.SetAddress = AddrHi510;
    rd.addrBlock = 256;
    rd.Issue = RdCb510;
    return WalkRead({first, last}, rd, type);
}

void EraPulse510() {
    VppPinSwitch(kA9, 1, pg.Vpp / 10);
    HwFunc.Delay(10);
    PinPulseUs(kPgm, kPulseLowHigh, kErasePulseUs);
    HwFunc.Delay(10);
    VppPinSwitch(kA9, 0, kRest);
    HwFunc.Delay(10);
}

}  // namespace

int Id510() {
    int r = 0;
    PowerScope power = Setup510(2, r);
    if (r != 1) return -1;
    VppPinSwitch(kA9, 1, kIdLevel);
    HwFunc.Delay(10);
    for (std::uint32_t a : {0u, 1u}) {
        AddrLo510(a);
        RdOe510();
    }
    VppPinSwitch(kA9, 0, kRest);
    return TakeIds();
}

int Rd510(int type) {
    int r = 0;
    PowerScope power = Setup510(2, r);
    if (r != 1) return -1;
    return RdRange510(ChipStart, ChipEnd, type);
}

int Pgm510() {
    int r = 0;
    PowerScope power = Setup510(1, r);
    if (r != 1) return -1;
    PulseSteps steps;
    steps.BatchSetup = AddrHi510;
    steps.CellSetup = AddrLo510;
    steps.Pulse = Pulse510;
    steps.AfterPulse = RdOe510;
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

int EraMX26C1000() {
    int r = 0;
    PowerScope power = Setup510(1, r);
    if (r != 1) return -1;
    DbgPrintf("EraMX26C1000() Program all...");
    // Every byte to 0 first, without verify; a confirmed abort ends the
    // erase before any erase pulse.
    OpState.pgm_d = 0;
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        const int ev = CheckEvent(a);
        if (ev == 3) return 3;
        if (ev != 1) break;
        if (a == ChipStart || (a & 0xFF) == 0) AddrHi510(a);
        AddrLo510(a);
        OpState.pgm_d = 0;
        Pulse510();
        if (a == ChipEnd) break;
    }
    ResetStatus();
    std::uint32_t from = 0;  // the whole part is erased
    for (int pass = 1; pass <= kErasePasses; ++pass) {
        EraPulse510();
        DbgPrintf("EraMX26C1000() count:%d", pass);
        r = RdRange510(from, ChipEnd, 0);
        if (r == 1 || r == 3) return r;
        from = OpState.CurAddr;  // the next check starts where this one stopped
    }
    return -1;
}

void RegisterEpromMtpUsb() {
    AlgoRecord r;
    r.ReadId = Id510;
    r.Read = Rd510;
    r.Program = Pgm510;
    r.Erase = EraMX26C1000;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo, r);
}

}  // namespace fennick
