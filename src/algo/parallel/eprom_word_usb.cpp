// 16-bit UV EPROMs with up to 21 address lines (the M27C322 kind), driven
// pin by pin. A page of 4096 words is pulsed and read back in one queued
// batch a pass; a pass stops checking at its first mismatch, so every word
// from there on is pulsed again in the next. The M27C322 shares OE and VPP:
// its VPP is switched onto that pin for every word; the other parts keep VPP
// on for the whole program.
#include "algo/parallel/eprom_word_usb.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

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
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo = 430;
constexpr int kAddrGroup = 0, kDataGroup = 1;
constexpr std::uint32_t kPageWords = 4096;
constexpr std::uint32_t kBlankWord = 0xFFFF;
constexpr int kIdLevel = 120, kRest = 50;  // 0.1 V
constexpr int kMfgSt = 0x20, kDevM27C322 = 0x34;

struct Map430 {
    std::array<std::uint8_t, 21> addr;  // A0..A20, 0 not connected
    std::array<std::uint8_t, 16> data;  // D0..D15
    std::uint8_t vpp, ce, oe;
};

constexpr std::array<KeyedPinMap<Map430>, 3> kMaps = {{
    {40,
     {{25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 0, 0, 0},
      {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
      5,
      6,
      24}},
    {42,
     {{13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 45, 35},
      {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33},
      16,
      14,
      16}},
    {44,
     {{26, 27, 28, 29, 30, 31, 32, 33, 34, 37, 38, 39, 40, 41, 42, 43, 44, 45, 0, 0, 0},
      {23, 22, 21, 20, 19, 18, 17, 16, 13, 12, 11, 10, 9, 8, 7, 6},
      4,
      5,
      24}},
}};

Map430 pins;
bool vppEachWord = false;  // PgmPulseVpp430 rather than PgmPulse430

// The read-back decoder: the next queued read of D0..D15.
std::uint32_t RdBack430() { return ReadBackGroup(kDataGroup, 16); }

// VCC off alone; the ground follows with the programmer's idle state.
void PowerDown430() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
    PowerDownSocket();
}

PowerScope Setup430(int mode, int& result) {
    result = -1;
    const auto map = PinMapFor<Map430>(kMaps, PackagePinCount());
    if (!HavePinMap(map, "16-bit EPROM")) return PowerScope([] {});
    pins = *map;
    USB_Func.ReadFunc = RdBack430;
    USB_Func.VfyPage = 4096;
    OpState.Page = kPageWords;
    USB_Func.PgmPage = kPageWords;
    InstallPinGroup(kAddrGroup, pins.addr);
    InstallPinGroup(kDataGroup, pins.data);
    OpState.VCCP = PinSupplyLevel(mode == 1 ? 1 : 2);
    HwFunc.SetPull(CurDevEntry.Name.rfind("M27C322", 0) == 0 ? 1 : 0, 33);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    for (int p : {pins.ce, pins.oe, pins.vpp}) HwFunc.SetPin(p, kLvHigh);
    HwFunc.DelayMs(1);
    if (HwLinkFailed()) return PowerScope([] { PowerDownSocket(); });
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    result = 1;
    return PowerScope(PowerDown430);
}

void RdOe430() {
    HwFunc.SetPin(pins.oe, kLvLow);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 15);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFFFF);
    HwFunc.SetPin(pins.oe, kLvHigh);
}

int RdCb430(std::uint32_t addr) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF);
    RdOe430();
    return 1;
}

// The address lines of one word: the high ones where the page loop reaches
// a boundary, and at the first word of a pass (a range may begin inside a
// block).
void WordAddress(std::uint32_t addr, bool first, int highLast) {
    if (vppEachWord && (first || (addr & 0xFFFF) == 0)) HwFunc.SetGroup(kAddrGroup, 16, highLast, addr >> 16);
    if (first || (addr & 0xFF) == 0) HwFunc.SetGroup(kAddrGroup, 8, vppEachWord ? 15 : highLast, addr >> 8);
}

void PgmPulseVpp430(std::uint32_t addr, std::uint32_t word) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.SetGroup(kDataGroup, 0, 15, word);
    PinPulseUs(pins.ce, kPulseLowHigh, static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    HwFunc.VppOnOff(0, kRest);
    HwFunc.SetPin(pins.oe, kLvLow);
    HwFunc.Delay(5);
    HwFunc.SetPin(pins.ce, kLvLow);
    HwFunc.RdGroup(kDataGroup, 0, 15);
    HwFunc.SetPin(pins.ce, kLvHigh);
}

void PgmPulse430(std::uint32_t addr, std::uint32_t word) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF);
    HwFunc.SetGroup(kDataGroup, 0, 15, word);
    HwFunc.Delay(2);
    PinPulseUs(pins.ce, kPulseLowHigh, static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    HwFunc.Delay(2);
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    RdOe430();
}

// One page of the page loop: passes of pulses over the words not yet done.
int PgmChunk430() {
    const std::uint32_t first = OpState.CurAddr;
    const int cells = CurPageCells();
    std::vector<std::uint32_t> want(static_cast<std::size_t>(cells));
    for (int j = 0; j < cells; ++j) want[static_cast<std::size_t>(j)] = PageCell(16, j);
    std::vector<bool> done(want.size(), false);
    const int highLast = vppEachWord ? 20 : 17;
    const int cur0 = OpState.Cur;
    int failed = 0;
    for (int pass = 0; pass < std::max(pg.Retry, 1); ++pass) {
        std::vector<int> sent;
        for (int j = 0; j < cells; ++j) {
            const std::uint32_t addr = first + static_cast<std::uint32_t>(j);
            WordAddress(addr, j == 0, highLast);
            const std::uint32_t w = want[static_cast<std::size_t>(j)];
            if (w == kBlankWord || done[static_cast<std::size_t>(j)]) continue;
            if (vppEachWord)
                PgmPulseVpp430(addr, w);
            else
                PgmPulse430(addr, w);
            sent.push_back(j);
        }
        if (sent.empty()) return 1;
        if (!LptDirect && UsbExecute() != 1) return -1;
        bool clean = true;
        for (int j : sent) {
            const std::uint32_t got = LptDirect ? OpState.read_d : USB_Func.ReadFunc();
            if (!clean) continue;  // the rest of the pass is pulsed again
            if (got != want[static_cast<std::size_t>(j)]) {
                DbgPrintf("%08x %04x %04x %02d", first + static_cast<std::uint32_t>(j), got,
                          want[static_cast<std::size_t>(j)], pass);
                failed = j;
                clean = false;
                continue;
            }
            done[static_cast<std::size_t>(j)] = true;
        }
        if (clean) return 1;
    }
    OpState.CurAddr = first + static_cast<std::uint32_t>(failed);
    OpState.Cur = cur0 + failed * std::max(OpState.BuffInc, 1);
    return -1;
}

}  // namespace

int Id430() {
    int r = 0;
    PowerScope power = Setup430(2, r);
    if (r != 1) return -1;
    const int a9 = pins.addr[9];
    HwFunc.SetPin(pins.ce, kLvLow);
    VppPinSwitch(a9, 1, kIdLevel);
    HwFunc.Delay(5);
    // The lines above A9 low as well; A9 keeps its 12 V.
    HwFunc.SetGroup(kAddrGroup, 10, 20, 0);
    for (std::uint32_t a : {0u, 1u}) {
        HwFunc.SetGroup(kAddrGroup, 0, 8, a);
        RdOe430();
    }
    VppPinSwitch(a9, 0, 0);
    return TakeIds();
}

int Rd430(int type) {
    int r = 0;
    // Blank check and verify too read at the read supply.
    PowerScope power = Setup430(2, r);
    (void)type;
    if (r != 1) return -1;
    HwFunc.SetPin(pins.ce, kLvLow);
    CellReader rd;
    rd.width = 16;
    rd.SetAddress = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 20, a >> 8); };
    rd.addrBlock = 256;
    rd.Issue = RdCb430;
    r = WalkRead(DeviceRange(), rd, type);
    HwFunc.SetPin(pins.ce, kLvHigh);
    return r;
}

int Pgm430() {
    vppEachWord = pg.MfgId == kMfgSt && pg.DevId == kDevM27C322;
    int r = 0;
    PowerScope power = Setup430(1, r);
    if (r != 1) return -1;
    if (!vppEachWord) HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.SetPin(pins.vpp, kLvFloat);
    HwFunc.Delay(100);
    r = PgmLoop16Page(ChipStart, ChipEnd, PgmChunk430);
    if (!vppEachWord) HwFunc.VppOnOff(0, kRest);
    return r;
}

void RegisterEpromWordUsb() {
    AlgoRecord r;
    r.ReadId = Id430;
    r.Read = Rd430;
    r.Program = Pgm430;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo, r);
}

}  // namespace fennick
