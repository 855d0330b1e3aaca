#include "algo/mcs51/w78e378.h"

#include <algorithm>
#include <array>

#include "algo/mcs51/mcs51_erase.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5;
constexpr int kAddrGroup = 0, kBusGroup = 1, kModeGroup = 2;

// Socket pins of the 44-pin package.
constexpr std::array<int, 8> kBus{7, 6, 43, 42, 41, 39, 38, 37};  // address low byte, then data
constexpr std::array<int, 7> kHigh{36, 35, 34, 33, 32, 31, 30};   // A8..A14
constexpr std::array<int, 3> kModeLines{21, 20, 9};               // M0, M1, M2
constexpr int kCe = 10, kOe = 11, kLatch = 8, kRst = 12, kVpp = 19, kFixedHigh = 18, kFixedLow = 17;
constexpr int kPackagePins = 44;

constexpr int kModeRead = 0, kModeId = 1, kModeProgram = 2, kModeErase = 4;
constexpr int kEraseLevel = 145;  // 14.5 V
constexpr int kRestLevel = 50;
constexpr std::uint32_t kErasePulseUs = 1000;
constexpr int kExtraErasePulses = 10;
constexpr std::uint32_t kPage = 256;

std::uint32_t RawRead() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kBusGroup, 0, 7) & 0xFF); }
std::uint32_t RdBackW78E378_402() { return RawRead(); }

void Group(int g, std::initializer_list<std::span<const int>> parts) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    std::size_t i = 0;
    for (auto part : parts)
        for (int p : part) group[i++] = static_cast<std::uint8_t>(p);
}

// Only the 44-pin package has the wiring: anything else is refused before
// any supply.
bool Layout402() {
    if (PinInfo(CurDev.PinStyle).PinCount == kPackagePins) return true;
    LogPrintf("Wrong setting!");
    return false;
}

// The programming voltage goes on the part's own VPP pin (socket 19), not
// on the pin the 44-pin 8051 package gives EA/VPP: that one carries a bus
// line here.
void VppOnOff402(int on, int level) { VppPinSwitch(kVpp, on, level); }

void OffW78E378_402() {
    HwFunc.SetPin(kCe, 1);
    HwFunc.SetPin(kOe, 1);
    VppOnOff402(0, kRestLevel);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    PowerDownSocket();
}

void InitW78E378_402(int op) {
    USB_Func.ReadFunc = RdBackW78E378_402;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    Group(kAddrGroup, {kBus, kHigh});
    Group(kBusGroup, {kBus});
    Group(kModeGroup, {kModeLines});
    OpState.VCCP = op == kSetProgram || op == kSetErase ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kOe, 1);
    HwFunc.SetPin(kCe, 1);
    HwFunc.SetPin(kLatch, 1);
    HwFunc.SetPin(kRst, 0);
    HwFunc.SetPin(kFixedHigh, 1);
    HwFunc.SetPin(kFixedLow, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.SetGroup(kAddrGroup, 8, 14, (ChipStart >> 8) & 0x7F);
    if (op == kSetProgram) VppOnOff402(1, pg.Vpp / 10);
    if (op == kSetErase) VppOnOff402(1, kEraseLevel);
}

void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 2, static_cast<std::uint64_t>(code)); }

void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 14, (a >> 8) & 0x7F); }
// The low byte on the bus, taken by the latch line going low.
void AddrLow(std::uint32_t a) {
    HwFunc.SetGroup(kBusGroup, 0, 7, a & 0xFF);
    HwFunc.SetPin(kLatch, 0);
}

void RdOpW78E378_402() {
    HwFunc.FloatGroup(kBusGroup, 0, 7);
    HwFunc.SetPin(kOe, 0);
    HwFunc.DelayQ(3);
    const auto v = HwFunc.RdGroup(kBusGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kOe, 1);
}

// One latched cell read, the latch back high after it.
void ReadCell(std::uint32_t a) {
    AddrLow(a);
    RdOpW78E378_402();
    HwFunc.SetPin(kLatch, 1);
}

int RdW78E378_402(int type) {
    if (!Layout402()) return -1;
    PowerScope power(OffW78E378_402);
    InitW78E378_402(kSetRead);
    Mode(kModeRead);
    CellReader rd;
    rd.SetAddress = AddrHigh;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        ReadCell(a);
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

int PgmW78E378_402() {
    if (!Layout402()) return -1;
    PowerScope power(OffW78E378_402);
    InitW78E378_402(kSetProgram);
    Mode(kModeProgram);
    PulseSteps steps;
    steps.BatchSetup = AddrHigh;
    steps.CellSetup = AddrLow;
    steps.Pulse = [] {
        HwFunc.SetGroup(kBusGroup, 0, 7, OpState.pgm_d & 0xFF);
        PinPulseUs(kCe, 2, static_cast<std::uint32_t>(pg.Tpwp));
        return 1;
    };
    steps.AfterPulse = [] {
        RdOpW78E378_402();
        HwFunc.SetPin(kLatch, 1);
    };
    // At most PgmTryLimit - 1 = 9 pulses a byte (the engine's row of 402).
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

int IdW78E378_402() {
    if (!Layout402()) return -1;
    PowerScope power(OffW78E378_402);
    InitW78E378_402(kSetRead);
    Mode(kModeId);
    AddrHigh(0);
    ReadCell(0);
    const std::uint32_t m = OpState.read_d;
    ReadCell(1);
    std::uint32_t d = OpState.read_d;
    std::uint32_t first = m;
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        first = RawRead();
        d = RawRead();
    }
    IdRd = static_cast<int>(first & 0xFF);
    IdRd2 = static_cast<int>(d & 0xFF);
    return 1;
}

// The 256 bytes of the page at `page` into CmpBuf.
int ReadPage(std::uint32_t page) {
    ReserveCmpBuf(kPage);
    AddrHigh(page);
    for (std::uint32_t i = 0; i < kPage; ++i) {
        ReadCell(i);
        if (LptDirect) CmpBuf[i] = static_cast<std::uint8_t>(OpState.read_d);
    }
    return UsbRdBlock(RdBackW78E378_402, static_cast<int>(kPage));
}

void ErasePulse() { PinPulseUs(kCe, 2, kErasePulseUs); }

// One 1 ms pulse, then the pages from 0 checked in turn; a page that is not
// blank gets one more pulse and is read again, ten extra pulses at most.
int EraW78E378() {
    if (!Layout402()) return -1;
    PowerScope power(OffW78E378_402);
    InitW78E378_402(kSetErase);
    Mode(kModeErase);
    ErasePulse();
    int extra = 0;
    M51EraseSteps steps;
    steps.passes = kExtraErasePulses;
    steps.resume = M51Resume::AtBlock;
    steps.Check = [](std::uint32_t from, std::uint32_t& failAt) {
        for (std::uint32_t page = from / kPage * kPage; page < CurDev.Size; page += kPage) {
            if (const int e = CheckEvent(page); e != 1) return e;
            if (ReadPage(page) != 1) return -1;
            const auto end = CmpBuf.begin() + static_cast<std::ptrdiff_t>(std::min(kPage, CurDev.Size - page));
            const auto bad = std::find_if(CmpBuf.begin(), end, [](std::uint8_t b) { return b != 0xFF; });
            if (bad != end) {
                failAt = page + static_cast<std::uint32_t>(bad - CmpBuf.begin());
                return 0;
            }
        }
        return 1;
    };
    steps.Pulse = [&extra] {
        DbgPrintf("EraW78E378() %d", extra);
        ErasePulse();
        ++extra;
        return 1;
    };
    return M51EraseUntilBlank({0, CurDev.Size - 1}, steps);
}

}  // namespace

void RegisterW78e378() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = IdW78E378_402;
    r.Read = RdW78E378_402;
    r.Program = PgmW78E378_402;
    r.Erase = EraW78E378;
    AddAlgoRecord(AlgoTableId::Main, kAlgoW78E378, r);
}

}  // namespace fennick
