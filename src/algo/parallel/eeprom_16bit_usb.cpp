// The 16-bit page-write EEPROM with software data protection and a software
// chip erase, driven pin by pin: address and data lines are pin groups, a page
// of words is loaded by WE pulses and then polled on DQ7 or given its write
// time. Taking protection off or putting it on rewrites the first page with
// its own contents, which the part needs to end the sequence.
#include "algo/parallel/eeprom_16bit_usb.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "algo/parallel/pin_memory_usb.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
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

constexpr int kAlgo = 5;
constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr int kPollTries = 100;
constexpr int kPollDataBit7 = 7, kPollTimed = 6;
constexpr std::uint8_t kFlagDataProtect = 0x40;
constexpr std::uint32_t kCmd1 = 0x5555, kCmd2 = 0x2AAA;

struct Map2816bit {
    std::array<std::uint8_t, 16> data;  // D0..D15
    std::array<std::uint8_t, 16> addr;  // A0..A15
    std::uint8_t ce, oe, we;
};

constexpr std::array<KeyedPinMap<Map2816bit>, 3> kMaps = {{
    {40,
     {{23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
      {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41},
      6,
      24,
      43}},
    {44,
     {{23, 22, 21, 20, 19, 18, 17, 16, 13, 12, 11, 10, 9, 8, 7, 6},
      {26, 27, 28, 29, 30, 31, 32, 33, 34, 37, 38, 39, 40, 41, 42, 43},
      5,
      24,
      45}},
    {48,
     {{46, 45, 44, 43, 42, 40, 39, 38, 36, 35, 34, 32, 31, 30, 29, 28},
      {2, 3, 4, 5, 6, 7, 9, 10, 11, 13, 14, 15, 17, 18, 19, 20},
      27,
      47,
      22}},
}};

Map2816bit pins;
int WePin2816bit = 0;
// The Data Protection Mode dialog's choice (0 Disable, 1 Enable).
int& ProtectSel = DataProtectMode;

// The read-back decoder: the next queued read of D0..D15.
std::uint32_t RdBack2816bit() { return ReadBackGroup(kDataGroup, 16); }

void PowerDown2816bit() { PowerDownCeFirst(pins.ce, 100, 100); }

// The set-up (mode 1 program and erase, else the read type or 2), or a
// refusal before any supply when the package has no map.
PowerScope Setup2816bitY2(int mode, int& result) {
    result = -1;
    const auto map = PinMapFor<Map2816bit>(kMaps, PackagePinCount());
    if (!HavePinMap(map, "16-bit EEPROM")) return PowerScope([] {});
    if (mode == 1 && pg.Page <= 0) {
        LogPrintf("-Page size 0: nothing can be written.");
        return PowerScope([] {});
    }
    pins = *map;
    WePin2816bit = pins.we;
    InstallPinGroup(kDataGroup, pins.data);
    InstallPinGroup(kAddrGroup, pins.addr);
    USB_Func.ReadFunc = RdBack2816bit;
    USB_Func.VfyPage = 4096;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    USB_Func.PgmPage = static_cast<std::int32_t>(OpState.Page);
    OpState.VCCP = PinSupplyLevel(mode == 1 ? 1 : 2);
    DbgPrintf("2816bitY2() Page:%d", static_cast<int>(OpState.Page));
    HwFunc.SetPull(2, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(pins.we, kLvHigh);
    HwFunc.SetPin(pins.ce, kLvHigh);
    HwFunc.SetPin(pins.oe, kLvHigh);
    if (HwLinkFailed()) return PowerScope([] { PowerDownSocket(); });
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(pins.ce, kLvLow);
    HwFunc.Delay(100);
    result = 1;
    return PowerScope(PowerDown2816bit);
}

void WrWord2816bit(std::uint32_t addr, std::uint32_t data) {
    HwFunc.SetGroup(kAddrGroup, 0, 15, addr & 0xFFFF);
    HwFunc.SetGroup(kDataGroup, 0, 15, data & 0xFFFF);
    PinPulse(pins.we, kPulseLowHigh);
}

void RdOe2816bit() {
    HwFunc.SetPin(pins.oe, kLvLow);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 15);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFFFF);
    HwFunc.SetPin(pins.oe, kLvHigh);
}

// Protection off (1) or on (0), each ended by a rewrite of the first page
// with what it holds. The page is read at its full address: the high lines
// may still hold the last programmed page's.
int Sdp2816bit(int off) {
    const std::uint32_t n = OpState.Page;
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    for (std::uint32_t a = 0; a < n; ++a) {
        HwFunc.SetGroup(kAddrGroup, 0, 15, a);
        RdOe2816bit();
    }
    std::vector<std::uint32_t> page(n);
    if (!LptDirect && UsbExecute() != 1) return -1;
    for (std::uint32_t a = 0; a < n; ++a) page[a] = USB_Func.ReadFunc();
    WrWord2816bit(kCmd1, 0xAA);
    WrWord2816bit(kCmd2, 0x55);
    if (off) {
        WrWord2816bit(kCmd1, 0x80);
        WrWord2816bit(kCmd1, 0xAA);
        WrWord2816bit(kCmd2, 0x55);
        WrWord2816bit(kCmd1, 0x20);
    } else {
        WrWord2816bit(kCmd1, 0xA0);
    }
    for (std::uint32_t a = 0; a < n; ++a) WrWord2816bit(a, page[a]);
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    HwFunc.DelayMs(20);
    return 1;
}

int PgmPage2816bit() {
    const std::uint32_t addr = OpState.CurAddr;
    const int cells = CurPageCells();
    HwFunc.SetGroup(kAddrGroup, 0, 15, addr & 0xFFFF);
    std::uint32_t last = 0;
    for (int i = 0; i < cells; ++i) {
        last = PageCell(16, i);
        OpState.pgm_d = last;
        WrWord2816bit(addr + static_cast<std::uint32_t>(i), last);
    }
    if (CurDev.PollMode == kPollTimed) {
        HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
        return 1;
    }
    if (CurDev.PollMode != kPollDataBit7) return 1;
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    for (int t = 0; t < kPollTries; ++t) {
        RdOe2816bit();
        if (!LptDirect && UsbExecute() != 1) return -1;
        const std::uint32_t v = LptDirect ? OpState.read_d : USB_Func.ReadFunc();
        if (((v ^ last) & 0x80) == 0) return 1;
    }
    return -1;
}

int RdAddr2816bit(std::uint32_t addr) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF);
    HwFunc.SetPin(pins.oe, kLvLow);
    HwFunc.DelayQ(3);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 15);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFFFF);
    HwFunc.SetPin(pins.oe, kLvHigh);
    return 1;
}

}  // namespace

int Id2816bit() {
    if (pg.MfgId == 0 && pg.DevId == 0) return 1;
    int r = 0;
    PowerScope power = Setup2816bitY2(2, r);
    if (r != 1) return -1;
    WrWord2816bit(kCmd1, 0xAAAA);
    WrWord2816bit(kCmd2, 0x5555);
    WrWord2816bit(kCmd1, 0x9090);
    HwFunc.DelayMs(10);
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    HwFunc.SetGroup(kAddrGroup, 0, 15, 0);
    RdOe2816bit();
    HwFunc.SetGroup(kAddrGroup, 0, 15, 1);
    RdOe2816bit();
    WrWord2816bit(kCmd1, 0xAAAA);
    WrWord2816bit(kCmd2, 0x5555);
    WrWord2816bit(kCmd1, 0xF0F0);
    HwFunc.DelayMs(10);
    return TakeIds();
}

int Era2816bit() {
    int r = 0;
    PowerScope power = Setup2816bitY2(1, r);
    if (r != 1) return -1;
    WrWord2816bit(kCmd1, 0xAAAA);
    WrWord2816bit(kCmd2, 0x5555);
    WrWord2816bit(kCmd1, 0x8080);
    WrWord2816bit(kCmd1, 0xAAAA);
    WrWord2816bit(kCmd2, 0x5555);
    WrWord2816bit(kCmd1, 0x1010);
    HwFunc.DelayMs(100);
    return UsbFlush() == -1 ? -1 : 1;
}

int Rd2816bit(int type) {
    int r = 0;
    PowerScope power = Setup2816bitY2(type, r);
    if (r != 1) return -1;
    CellReader rd;
    rd.width = 16;
    // A range that starts inside a 256-word block sets its high lines too.
    rd.SetAddress = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); };
    rd.addrBlock = 256;
    rd.Issue = RdAddr2816bit;
    return WalkRead(DeviceRange(), rd, type);
}

int Pgm2816bit() {
    int r = 0;
    PowerScope power = Setup2816bitY2(1, r);
    if (r != 1) return -1;
    const bool sdp = (CurDev.DevFlags & kFlagDataProtect) != 0;
    if (sdp && Sdp2816bit(1) != 1) return -1;
    r = PgmLoop16Page(ChipStart, ChipEnd, PgmPage2816bit);
    // Enable (1) in the Data Protection Mode dialog leaves the part
    // protected, also after a failed or stopped program.
    if (sdp && ProtectSel == 1 && Sdp2816bit(0) != 1 && r == 1) return -1;
    return r;
}

void RegisterEeprom16BitUsb() {
    AlgoRecord r;
    r.ReadId = Id2816bit;
    r.Read = Rd2816bit;
    r.Program = Pgm2816bit;
    r.Erase = Era2816bit;
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Usb, kAlgo, r);
}

}  // namespace fennick
