// PIC17C4x parallel programming. The start address is loaded over the
// 16-bit bus with a latch pulse; further latch pulses step through the
// words, and the program strobe gives the programming pulses. The
// configuration bits are the separate locations FE00h-FE0Fh: a bit is
// programmed (cleared) by pulsing its location. The words are OTP or UV
// EPROM: a word is pulsed until it reads back right, then given three times
// as many pulses again to make it hold.
#include "algo/pic/pic17c4x_parallel.h"

#include <algorithm>
#include <array>

#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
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

constexpr int kAlgo = 113;
constexpr int kSetupProgram = 1, kSetupRead = 2;
constexpr int kHighGroup = 0, kLowGroup = 1, kBusGroup = 2;
constexpr std::uint16_t kBlank = 0xFFFF;
constexpr std::uint32_t kIdAddr = 0xFDFF;
constexpr std::uint32_t kCfgAddr = 0xFE00;   // device word; also its buffer word (byte 1FC00h)
constexpr int kCfgLocations = 16;
constexpr int kCfgPulses = 100;
constexpr std::uint32_t kCfgSettleMs = 500;
constexpr int kReadLevel = 50;  // VPP while reading, 0.1 V
constexpr int kReadBatch = 256;

// Fixed pins of both packages.
constexpr int kLatch = 29, kPgm = 30, kVccHeld = 31, kClock = 23;
constexpr int kMode26 = 26, kMode27 = 27, kMode28 = 28;
constexpr std::uint32_t kHighByteEntry = 0xE1;  // on the high byte while VPP comes up

// The low bus byte by package.
constexpr std::array<KeyedPinMap<std::array<std::uint8_t, 8>>, 2> kLowBytePins = {{
    {40, {6, 7, 8, 9, 10, 11, 12, 13}},
    {44, {5, 6, 7, 8, 9, 10, 11, 12}},
}};
constexpr std::array<std::uint8_t, 8> kHighBytePins = {15, 16, 17, 18, 19, 20, 21, 22};

std::uint32_t GetWord17() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kBusGroup, 0, 15) & 0xFFFF);
    return OpState.read_d;
}

void LatchPulse() {
    HwFunc.DelayQ(5);
    HwFunc.SetPin(kLatch, kLvHigh);
    HwFunc.Delay(10);
    HwFunc.SetPin(kLatch, kLvLow);
    HwFunc.DelayQ(5);
}

void PowerOff17() {
    HwFunc.VppOnOff(0, 0);
    HwFunc.Delay(100);
    HwFunc.VccPin(kVccHeld, 0);
    HwFunc.SetPin(kVccHeld, kLvLow);
    HwFunc.DelayMs(12);
    HwFunc.VccOnOff(0, 0);
    HwFunc.GndOnOff(0);
    SetClkPin(kClock, 0);
    AllPinsLow();
}

// Set-up, mode entry and the start address a; the scope powers down.
// result -1 with nothing switched on for a package without pins here.
PowerScope Init17(std::uint32_t a, int op, int& result) {
    result = kFailure;
    OptPicLoadCfg();
    const auto low = PinMapFor<std::array<std::uint8_t, 8>>(kLowBytePins, PackagePinCount());
    if (!HavePinMap(low, "PIC17C4x parallel bus")) return PowerScope([] {});
    USB_Func.ReadFunc = GetWord17;
    USB_Func.VfyPage = kReadBatch;
    const auto& l = *low;
    const auto& h = kHighBytePins;
    SetPinGroup(kHighGroup, {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]});
    SetPinGroup(kLowGroup, {l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]});
    SetPinGroup(kBusGroup,
                {l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]});
    OpState.blankcharxx = kBlank;
    OpState.DataMask = kBlank;
    OpState.VCCP = op == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : {kPgm, kLatch, kMode26, kVccHeld}) HwFunc.SetPin(p, kLvLow);
    SetClkPin(kClock, 1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(kMode28, kLvLow);
    HwFunc.SetPin(kMode27, kLvLow);
    HwFunc.SetPin(kMode26, kLvHigh);
    HwFunc.Delay(10);
    HwFunc.SetPin(kVccHeld, kLvHigh);
    HwFunc.VccPin(kVccHeld, 1);
    HwFunc.SetGroup(kHighGroup, 0, 7, kHighByteEntry);
    HwFunc.Delay(100);
    HwFunc.VppOnOff(1, op == kSetupProgram ? pg.Vpp / 10 : kReadLevel);
    HwFunc.Delay(100);
    HwFunc.SetGroup(kBusGroup, 0, 15, a);
    LatchPulse();
    HwFunc.FloatGroup(kBusGroup, 0, 15);
    result = HwLinkFailed() ? kFailure : kSuccess;
    return PowerScope([] {
        PowerOff17();
        PowerDownSocket();
    });
}

// The word at the current address into read_d (direct models; queued on
// the others).
void ReadCycle() {
    LatchPulse();
    const auto v = HwFunc.RdGroup(kBusGroup, 0, 15);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFFFF);
    LatchPulse();
}

std::uint32_t Tpwp() { return static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)); }

// n programming pulses with pgm_d on the bus; the last one ends under a
// latch pulse.
void ProgramPulses(int n) {
    HwFunc.SetGroup(kBusGroup, 0, 15, OpState.pgm_d);
    HwFunc.DelayQ(5);
    for (int i = 0; i < n - 1; ++i) {
        HwFunc.DelayQ(5);
        PinPulseUs(kPgm, kPulseHighLow, Tpwp());
        HwFunc.DelayQ(5);
    }
    HwFunc.SetPin(kPgm, kLvHigh);
    HwFunc.DelayUs(Tpwp());
    HwFunc.SetPin(kLatch, kLvHigh);
    HwFunc.SetPin(kPgm, kLvLow);
    HwFunc.Delay(10);
    HwFunc.SetPin(kLatch, kLvLow);
    HwFunc.DelayQ(5);
    HwFunc.FloatGroup(kBusGroup, 0, 15);
}

// The sixteen configuration locations, each read and stepped past.
int ReadCfgLocations(std::array<std::uint32_t, kCfgLocations>& values) {
    int r = kFailure;
    PowerScope power = Init17(kCfgAddr, kSetupRead, r);
    if (r != kSuccess) return r;
    for (auto& v : values) {
        ReadCycle();
        LatchPulse();
        v = OpState.read_d;
    }
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        for (auto& v : values) v = USB_Func.ReadFunc();
    }
    return kSuccess;
}

// ---- Operations ----

int Id17() {
    {
        int r = kFailure;
        PowerScope power = Init17(kIdAddr, kSetupRead, r);
        if (r != kSuccess) return r;
        ReadCycle();
        if (!LptDirect) {
            if (UsbExecute() != 1) return kFailure;
            USB_Func.ReadFunc();
        }
    }
    IdRd = 0;
    IdRd2 = static_cast<int>(OpState.read_d & 0xFFE0);
    return kSuccess;
}

int Read17(int type) {
    {
        int r = kFailure;
        // The start address goes over the bus: the walk begins where the chip is.
        PowerScope power = Init17(ChipStart, type, r);
        if (r != kSuccess) return r;
        r = RdLoop16(
            ChipStart, ChipEnd,
            [] {
                ReadCycle();
                LatchPulse();
                return kSuccess;
            },
            type);
        if (r != kSuccess) return r;
    }
    if (type == 2) {
        RdConfigPIC17_113();
        OptPicRefresh();
    }
    return kSuccess;
}

int Pgm17() {
    int r = kFailure;
    PowerScope power = Init17(ChipStart, kSetupProgram, r);
    if (r != kSuccess) return r;
    return PgmLoop16(ChipStart, ChipEnd, [] {
        LatchPulse();
        LatchPulse();
        if (OpState.pgm_d != kBlank) {
            if (LptDirect) {
                int n = 1;
                for (; n < pg.Retry; ++n) {
                    ProgramPulses(1);
                    ReadCycle();
                    if (OpState.read_d == OpState.pgm_d) break;
                }
                if (n >= pg.Retry) {
                    DbgPrintf("Addr:%X Retry:%d pgm_d:%04x read_d:%04x", OpState.CurAddr, n, OpState.pgm_d,
                              OpState.read_d);
                    return kFailure;
                }
                ProgramPulses(3 * n);
                LatchPulse();
                LatchPulse();
            } else {
                ProgramPulses(1);
                LatchPulse();
                LatchPulse();
                ProgramPulses(3);
                LatchPulse();
                LatchPulse();
            }
        }
        LatchPulse();
        return kSuccess;
    });
}

}  // namespace

std::uint16_t Pic17LocationsToProgram(std::uint16_t cfg, int subAlgo) {
    // A location is programmed where its flag is 0; the flags of locations
    // 0-4 and 6 are the word's bits, the others 1 unless the part's
    // protection mode clears them.
    std::uint16_t flags = static_cast<std::uint16_t>(0xFFFF & ~0x5F) | (cfg & 0x5F);
    const bool protectedMode = (cfg & 0x50) == 0;
    if (subAlgo == 1 && protectedMode) flags &= 0x7FFF;
    if (subAlgo == 2) {
        flags = static_cast<std::uint16_t>((flags & ~0x4000) | (cfg & 0x4000));
        if (protectedMode) flags &= static_cast<std::uint16_t>(~0xBF00);
    }
    return static_cast<std::uint16_t>(~flags);
}

std::uint16_t Pic17CompareMask(int subAlgo) {
    if (subAlgo == 0 || subAlgo == 1) return 0x005F;
    if (subAlgo == 2) return 0xC05F;
    return 0x405F;
}

std::uint16_t Pic17CfgWordOf(std::uint32_t first, std::uint32_t ninth) {
    return static_cast<std::uint16_t>((ninth & 0xFF) << 8 | (first & 0xFF));
}

void RdConfigPIC17_113() {
    std::array<std::uint32_t, kCfgLocations> v{};
    if (ReadCfgLocations(v) != kSuccess) return;
    const std::uint16_t w = Pic17CfgWordOf(v[0], v[8]);
    DbgPrintf("RdConfigPIC17_113() ConfigWord:%04x", w);
    SetPicBufWord(kCfgAddr, w);
    SetBufPage(0);
}

int PgmConfigPIC17_113() {
    const std::uint16_t c = PicBufWord(kCfgAddr);
    SetBufPage(0);
    const std::uint16_t locations = Pic17LocationsToProgram(c, SubAlgo);
    {
        int r = kFailure;
        PowerScope power = Init17(kCfgAddr, kSetupProgram, r);
        if (r != kSuccess) return r;
        OpState.pgm_d = 0xFF00;
        for (int k = 0; k < kCfgLocations; ++k) {
            ReadCycle();
            if ((locations >> k) & 1) {
                ProgramPulses(kCfgPulses);
                ReadCycle();
            }
            LatchPulse();
        }
        // The reads above only pace the bus: nothing is compared until the
        // read-back below.
        if (!LptDirect && UsbExecute() != 1) return kFailure;
    }
    HwFunc.DelayMs(kCfgSettleMs);
    std::array<std::uint32_t, kCfgLocations> v{};
    if (ReadCfgLocations(v) != kSuccess) return kFailure;
    const std::uint16_t got = Pic17CfgWordOf(v[0], v[8]);
    const std::uint16_t mask = Pic17CompareMask(SubAlgo);
    DbgPrintf("PgmConfigPIC17_113() cfg:%04x read:%04x mask:%04x", c, got, mask);
    return (got & mask) == (c & mask) ? kSuccess : kFailure;
}

void RegisterPic17C4x() {
    AlgoRecord r;
    r.Group = 3;
    r.ReadId = Id17;
    r.Read = Read17;
    r.Program = Pgm17;
    r.Security = PgmConfigPIC17_113;
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
    auto& slot = PicCfgRoutineSlotOf(PicCfgRoutines::Pic17);
    slot.read = RdConfigPIC17_113;
    slot.program = PgmConfigPIC17_113;
}

}  // namespace fennick
