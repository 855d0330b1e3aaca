// The address and data lines are pin groups of the hardware vector. The
// high address lines are driven at the first cell of a range and again at
// every 256-cell boundary.
#include "algo/serial/classic/parallel_nv.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "algo/serial/classic/eeprom_settings.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kHighLow = 3, kLowHigh = 2;
constexpr int kDataGroup = 0, kAddrGroup = 1;  // multiplexed bus
int ShowOptXx8C64() { return ShowDevOptionOf(CurDev.Algo); }

// ---------------------------------------------------------------- 8 and 9

struct MuxPins {
    std::array<std::uint8_t, 8> ad;
    std::vector<int> high;          // A8 and up
    std::uint8_t as, ds, rw, rd, wr, ce;
    std::vector<PinLevel> held;
};

std::optional<MuxPins> MuxMap(int algo, int pins) {
    const bool a9 = algo == 9;
    if (pins == 24)
        return MuxPins{{19, 20, 21, 22, 23, 25, 26, 27}, {33, 32, 29, 31, 14}, 34,
                       static_cast<std::uint8_t>(a9 ? 30 : 0), static_cast<std::uint8_t>(a9 ? 35 : 0),
                       static_cast<std::uint8_t>(a9 ? 0 : 30), static_cast<std::uint8_t>(a9 ? 0 : 35), 28,
                       a9 ? std::vector<PinLevel>{{17, kLvLow}, {18, kLvLow}}
                          : std::vector<PinLevel>{{17, kLvLow}, {18, kLvHigh}}};
    if (pins == 28)
        return MuxPins{{21, 22, 23, 25, 26, 27, 28, 29}, {35, 34, 31, 33, 12, 36, 11}, 13,
                       static_cast<std::uint8_t>(a9 ? 32 : 0), static_cast<std::uint8_t>(a9 ? 37 : 0),
                       static_cast<std::uint8_t>(a9 ? 0 : 32), static_cast<std::uint8_t>(a9 ? 0 : 37),
                       static_cast<std::uint8_t>(a9 ? 15 : 30),
                       a9 ? std::vector<PinLevel>{{14, kLvLow}, {30, kLvLow}}
                          : std::vector<PinLevel>{{14, kLvHigh}, {15, kLvHigh}}};
    return std::nullopt;
}

int muxAlgo = 9;
MuxPins mux;
int muxLast = 12;  // last entry of the address group

void Strobe() {
    if (muxAlgo == 9)
        PinPulse(mux.ds, kHighLow);
    else
        PinPulse(mux.wr, kLowHigh);
}

void MuxWrite(std::uint32_t a, int d) {
    HwFunc.SetGroup(kAddrGroup, 0, muxLast, a);
    PinPulse(mux.as, kHighLow);
    HwFunc.SetGroup(kDataGroup, 0, 7, static_cast<std::uint64_t>(d & 0xFF));
    Strobe();
}

void MuxHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, muxLast, a >> 8); }

void MuxRead(std::uint32_t low) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, low & 0xFF);
    PinPulse(mux.as, kHighLow);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    const int strobe = muxAlgo == 9 ? mux.ds : mux.rd;
    HwFunc.SetPin(strobe, muxAlgo == 9 ? 1 : 0);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(strobe, muxAlgo == 9 ? 0 : 1);
}

void Prefix(std::uint32_t addr) {
    std::uint32_t a = 0x5555, b = 0x2AAA;
    if (SubAlgo == 0) {
        a = addr > 4095 ? 0x1555 : 0x0555;
        b = addr > 4095 ? 0x1AAA : 0x0AAA;
    }
    MuxWrite(a, 0xAA);
    MuxWrite(b, 0x55);
    MuxWrite(a, 0xA0);
}

void PageWrite(std::uint32_t addr, int cells) {
    if (muxAlgo == 9) HwFunc.SetPin(mux.rw, 0);
    Prefix(addr);
    MuxHigh(addr);
    for (int i = 0; i < cells; ++i) {
        const long long at = OpState.Cur + static_cast<long long>(i) * std::max(OpState.BuffInc, 1);
        if (at < 0 || at >= static_cast<long long>(kBufWindowSize)) break;
        HwFunc.SetGroup(kAddrGroup, 0, 7, (addr + static_cast<std::uint32_t>(i)) & 0xFF);
        PinPulse(mux.as, kHighLow);
        OpState.pgm_d = Buffer8[at];
        HwFunc.SetGroup(kDataGroup, 0, 7, Buffer8[at]);
        Strobe();
    }
    if (muxAlgo == 9) HwFunc.SetPin(mux.rw, 1);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
}

int MuxPageStep() {
    const std::uint32_t addr = OpState.CurAddr;
    const int cells = CurPageCells();
    if (!LptDirect) {
        PageWrite(addr, cells);
        return 1;
    }
    int differs = 0;  // the first cell of the last try that did not read back
    for (int tryNo = 0; tryNo < 5; ++tryNo) {
        PageWrite(addr, cells);
        differs = -1;
        for (int i = 0; i < cells && differs < 0; ++i) {
            const long long at = OpState.Cur + static_cast<long long>(i) * std::max(OpState.BuffInc, 1);
            if (at < 0 || at >= static_cast<long long>(kBufWindowSize)) break;
            MuxRead(addr + static_cast<std::uint32_t>(i));
            if ((OpState.read_d & 0xFF) != Buffer8[at]) differs = i;
        }
        if (differs < 0) return 1;
        DbgPrintf("Addr:%X Retry:%d", addr, tryNo);
    }
    // The report names the cell that failed, with what it read.
    OpState.CurAddr = addr + static_cast<std::uint32_t>(differs);
    OpState.Cur += differs * std::max(OpState.BuffInc, 1);
    return -1;
}

PowerScope MuxPrepare(int algo, int op, int& result) {
    result = -1;
    muxAlgo = algo;
    const auto map = MuxMap(algo, PackagePinCount());
    if (!map) {
        RefusePinMap("multiplexed-bus EEPROM");
        return PowerScope([] {});
    }
    mux = *map;
    muxLast = 7 + static_cast<int>(mux.high.size());
    std::vector<int> addr(mux.ad.begin(), mux.ad.end());
    addr.insert(addr.end(), mux.high.begin(), mux.high.end());
    PinGroups[kDataGroup].fill(0);
    PinGroups[kAddrGroup].fill(0);
    for (std::size_t i = 0; i < 8; ++i) PinGroups[kDataGroup][i] = mux.ad[i];
    for (std::size_t i = 0; i < addr.size(); ++i) PinGroups[kAddrGroup][i] = static_cast<std::uint8_t>(addr[i]);
    USB_Func.ReadFunc = [] {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
        return OpState.read_d;
    };
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = std::max(pg.Page, 1);
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    std::vector<PinLevel> rest;
    for (int p : mux.high) rest.push_back({static_cast<std::uint8_t>(p), kLvLow});
    rest.insert(rest.end(), mux.held.begin(), mux.held.end());
    rest.push_back({mux.as, kLvLow});
    if (algo == 9) {
        rest.push_back({mux.ds, kLvLow});
        rest.push_back({mux.ce, kLvLow});
        rest.push_back({mux.rw, kLvHigh});
    } else {
        rest.push_back({mux.ce, kLvLow});
        rest.push_back({mux.rd, kLvHigh});
        rest.push_back({mux.wr, kLvHigh});
    }
    const std::array<PinLevel, 1> after = {{{mux.ce, static_cast<std::uint8_t>(algo == 9 ? kLvHigh : kLvLow)}}};
    PinPowerUp up;
    up.pull = 0;
    up.rest = rest;
    up.vccMs = 100;
    up.after = after;
    result = PinPowerOn(up, op);
    return PowerScope([] {
        HwFunc.SetPin(mux.ce, muxAlgo == 9 ? kLvLow : kLvHigh);
        HwFunc.Delay(10);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        HwFunc.GndOnOff(0);
        UsbFlush();
        PowerDownSocket();
    });
}

int MuxRead8(int algo, int type) {
    int r = 0;
    PowerScope power = MuxPrepare(algo, 2, r);
    if (r != 1) return -1;
    CellReader rd;
    rd.SetAddress = [](std::uint32_t a) { MuxHigh(a); };
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        MuxRead(a);
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

int MuxProgram(int algo) {
    int r = 0;
    PowerScope power = MuxPrepare(algo, 1, r);
    if (r != 1) return -1;
    return PgmLoop8Page(ChipStart, ChipEnd, MuxPageStep);
}

int MuxSecurity(int algo, const SvField<std::uint16_t>& field) {
    const int value = field.Get() & 0xFF;
    DbgPrintf("BPR:%02X", value);
    int r = 0;
    PowerScope power = MuxPrepare(algo, 1, r);
    if (r != 1) return -1;
    if (algo == 9) HwFunc.SetPin(mux.rw, 0);
    MuxWrite(0x0555, 0xAA);
    MuxWrite(0x0AAA, 0x55);
    MuxWrite(0x0555, 0xA0);
    MuxWrite(0x0555, 0xAA);
    MuxWrite(0x0AAA, 0xC0);
    MuxWrite(0x0000, value);
    if (algo == 9) HwFunc.SetPin(mux.rw, 1);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.DelayMs(10);
    power.Off();
    // The register cannot be read back: only a failed transfer is known.
    return UsbFlush() == -1 ? -1 : 1;
}

// ---------------------------------------------------------------- 50 and 51

constexpr int kAddr50 = 0, kData50 = 1;
constexpr std::array<int, 19> kAddrPins50 = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 11, 39, 10, 38, 9};
constexpr std::array<int, 8> kDataPins50 = {21, 22, 23, 25, 26, 27, 28, 29};
constexpr int kCe50 = 30, kOe50 = 32, kCe2Pin50 = 36;

// The package of each layout sits at the bottom of the 32-pin position: a
// smaller one would take address lines on its supply pins, a larger one
// misses them.
struct Layout50 {
    int lastAddr;  // A0..A<lastAddr>
    int we;
    bool timeKeeper;
    bool ce2;
    int pins;  // package pins
};
constexpr std::array<Layout50, 9> kLayouts50 = {{
    {12, 37, true, true, 28},
    {14, 37, true, false, 28},
    {16, 37, false, false, 32},
    {18, 37, false, false, 32},
    {10, 33, true, false, 24},
    {10, 33, false, false, 24},
    {12, 37, false, true, 28},
    {17, 37, false, false, 32},
    {14, 37, false, false, 28},
}};
constexpr int kPins51 = 40;
Layout50 lay;

constexpr std::array<int, 17> kAddrPins51 = {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42};
constexpr std::array<int, 16> kDataPins51 = {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7};
constexpr int kOe51 = 24, kWe51 = 43, kCeA51 = 5, kCeB51 = 6;

// The fixed part of the partition-protection pattern; the protect word's four
// nibbles follow, lowest first.
constexpr std::array<std::uint8_t, 20> kProtectPattern = {0x0F, 0x0E, 0x07, 0x07, 0x03, 0x09, 0x0C, 0x0E, 0x07, 0x03,
                                                          0x09, 0x04, 0x02, 0x04, 0x0A, 0x06, 0x09, 0x01, 0x00, 0x05};

std::array<std::uint8_t, 24> ProtectNibbles(std::uint16_t word) {
    std::array<std::uint8_t, 24> n{};
    std::copy(kProtectPattern.begin(), kProtectPattern.end(), n.begin());
    for (int i = 0; i < 4; ++i) n[20 + i] = static_cast<std::uint8_t>((word >> (4 * i)) & 0xF);
    return n;
}

void Groups(std::span<const int> addr, std::span<const int> data) {
    PinGroups[kAddr50].fill(0);
    PinGroups[kData50].fill(0);
    for (std::size_t i = 0; i < addr.size(); ++i) PinGroups[kAddr50][i] = static_cast<std::uint8_t>(addr[i]);
    for (std::size_t i = 0; i < data.size(); ++i) PinGroups[kData50][i] = static_cast<std::uint8_t>(data[i]);
}

PowerScope Prepare50(int op, int& result) {
    result = -1;
    if (SubAlgo >= kLayouts50.size()) {
        LogPrintf("Wrong setting SubAlgo:%d", static_cast<int>(SubAlgo));
        return PowerScope([] {});
    }
    if (PackagePinCount() != kLayouts50[SubAlgo].pins) {
        RefusePinMap("nonvolatile SRAM");
        return PowerScope([] {});
    }
    lay = kLayouts50[SubAlgo];
    USB_Func.ReadFunc = [] {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kData50, 0, 7) & 0xFF);
        return OpState.read_d;
    };
    USB_Func.VfyPage = USB_Func.PgmPage = 2048;
    DbgPrintf("Algo:%d SubAlgo:%d TimeKeeper:%d", 50, static_cast<int>(SubAlgo), lay.timeKeeper ? 1 : 0);
    std::vector<int> addr(kAddrPins50.begin(), kAddrPins50.begin() + lay.lastAddr + 1);
    Groups(addr, kDataPins50);
    std::vector<PinLevel> rest;
    if (lay.ce2) rest.push_back({kCe2Pin50, kLvLow});
    rest.push_back({static_cast<std::uint8_t>(lay.we), kLvHigh});
    rest.push_back({kCe50, kLvHigh});
    rest.push_back({kOe50, kLvHigh});
    std::vector<PinLevel> after{{kCe50, kLvLow}};
    if (lay.ce2) after.push_back({kCe2Pin50, kLvHigh});
    PinPowerUp up;
    up.pull = 0;
    up.rest = rest;
    up.vccMs = 200;
    up.after = after;
    result = PinPowerOn(up, op);
    HwFunc.DelayMs(1);
    return PowerScope([] {
        HwFunc.Delay(10);
        if (lay.ce2) HwFunc.SetPin(kCe2Pin50, kLvLow);
        HwFunc.SetPin(kCe50, kLvHigh);
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        UsbFlush();
        PowerDownSocket();
    });
}

// The first of the eight clock registers at the top of a TimeKeeper part.
std::uint32_t ClockFirst() { return CurDev.Size > 8 ? CurDev.Size - 8 : 0; }

void High50(std::uint32_t a, int last) { HwFunc.SetGroup(kAddr50, 8, last, a >> 8); }
void Low50(std::uint32_t a) { HwFunc.SetGroup(kAddr50, 0, 7, a & 0xFF); }

void ReadCycle(int oe, int bits) {
    HwFunc.SetPin(oe, kLvLow);
    const auto v = HwFunc.RdGroup(kData50, 0, bits - 1);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v);
    HwFunc.SetPin(oe, kLvHigh);
}

int NvRead(int type, int bits, int last, int oe) {
    CellReader rd;
    rd.width = bits;
    rd.SetAddress = [last](std::uint32_t a) { High50(a, last); };
    rd.addrBlock = 256;
    rd.Issue = [oe, bits](std::uint32_t a) {
        Low50(a);
        ReadCycle(oe, bits);
        return 1;
    };
    AddrRange range = DeviceRange();
    // The clock registers of a TimeKeeper part change by themselves: a verify
    // leaves them out, and only them.
    if (bits == 8 && lay.timeKeeper && type == 3) {
        range.last = std::min(range.last, ClockFirst() - 1);
        if (range.first > range.last) return 1;
    }
    return WalkRead(range, rd, type);
}

int NvProgram(int bits, int last, int oe, int we, bool excludeClock) {
    CellWriter w;
    w.width = bits;
    w.SetAddress = [last](std::uint32_t a) { High50(a, last); };
    w.addrBlock = 256;
    w.Cell = [=](std::uint32_t a) {
        Low50(a);
        HwFunc.SetGroup(kData50, 0, bits - 1, OpState.pgm_d);
        PinPulse(we, kLowHigh);
        if (!LptDirect) return 1;
        if (excludeClock && a >= ClockFirst()) return 1;
        HwFunc.FloatGroup(kData50, 0, bits - 1);
        ReadCycle(oe, bits);
        return OpState.read_d == OpState.pgm_d ? 1 : -1;
    };
    return WalkProgram(DeviceRange(), w);
}

PowerScope Prepare51(int op, int& result) {
    result = -1;
    if (PackagePinCount() != kPins51) {
        RefusePinMap("nonvolatile SRAM");
        return PowerScope([] {});
    }
    USB_Func.ReadFunc = [] {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kData50, 0, 15) & 0xFFFF);
        return OpState.read_d;
    };
    USB_Func.VfyPage = 2048;
    Groups(kAddrPins51, kDataPins51);
    std::vector<PinLevel> rest;
    for (int p : kAddrPins51) rest.push_back({static_cast<std::uint8_t>(p), kLvLow});
    for (int p : {kCeA51, kCeB51, kOe51, kWe51}) rest.push_back({static_cast<std::uint8_t>(p), kLvHigh});
    static constexpr PinLevel after[] = {{kCeA51, kLvLow}, {kCeB51, kLvLow}};
    PinPowerUp up;
    up.pull = 0;
    up.rest = rest;
    up.vccMs = 100;
    up.after = after;
    result = PinPowerOn(up, op);
    HwFunc.Delay(100);
    return PowerScope([] {
        for (int p : {kOe51, kWe51, kCeA51, kCeB51}) HwFunc.SetPin(p, kLvHigh);
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        HwFunc.GndOnOff(0);
        UsbFlush();
        PowerDownSocket();
    });
}

}  // namespace

int RdXx8C64_9(int type) { return MuxRead8(9, type); }
int PgmXx8C64_9() { return MuxProgram(9); }
int SecXx8C64_9() { return MuxSecurity(9, svMux9Bpr); }
int RdXx8C64_8(int type) { return MuxRead8(8, type); }
int PgmXx8C64_8() { return MuxProgram(8); }
int SecXx8C64_8() { return MuxSecurity(8, svMux8Bpr); }

int RdNvram_50(int type) {
    int r = 0;
    PowerScope power = Prepare50(2, r);
    if (r != 1) return -1;
    return NvRead(type, 8, lay.lastAddr, kOe50);
}

int PgmNvram_50() {
    int r = 0;
    PowerScope power = Prepare50(1, r);
    if (r != 1) return -1;
    return NvProgram(8, lay.lastAddr, kOe50, lay.we, lay.timeKeeper);
}

int SecNvram_50() {
    // Only the layouts with partitions have a protect word.
    if (SubAlgo != 2 && SubAlgo != 3) {
        LogPrintf("-This device has no partition protection.");
        return -1;
    }
    const std::uint16_t word = (SubAlgo == 2 ? svNvram50Sub2Protect : svNvram50Sub3Protect).Get();
    int r = 0;
    PowerScope power = Prepare50(1, r);
    if (r != 1) return -1;
    HwFunc.SetPin(kCe50, kLvHigh);
    for (std::uint8_t n : ProtectNibbles(word)) {
        HwFunc.SetGroup(kAddr50, 13, 16, n);
        PinPulseUs(kCe50, kLowHigh, 10);
    }
    power.Off();
    return UsbFlush() == -1 ? -1 : 1;
}

int RdNvram_51(int type) {
    int r = 0;
    PowerScope power = Prepare51(2, r);
    if (r != 1) return -1;
    lay.timeKeeper = false;
    return NvRead(type, 16, 16, kOe51);
}

int PgmNvram_51() {
    int r = 0;
    PowerScope power = Prepare51(1, r);
    if (r != 1) return -1;
    return NvProgram(16, 16, kOe51, kWe51, false);
}

int SecNvram_51() {
    const std::uint16_t word = svNvram51Protect.Get();
    int r = 0;
    PowerScope power = Prepare51(1, r);
    if (r != 1) return -1;
    HwFunc.SetPin(kCeA51, kLvHigh);
    HwFunc.SetPin(kCeB51, kLvHigh);
    for (std::uint8_t n : ProtectNibbles(word)) {
        HwFunc.SetGroup(kAddr50, 13, 16, n);
        HwFunc.SetPin(kCeA51, kLvLow);
        HwFunc.SetPin(kCeB51, kLvLow);
        HwFunc.Delay(10);
        HwFunc.SetPin(kCeA51, kLvHigh);
        HwFunc.SetPin(kCeB51, kLvHigh);
    }
    power.Off();
    return UsbFlush() == -1 ? -1 : 1;
}

void RegisterParallelNv() {
    auto add = [](int algo, std::uint8_t group, int (*rd)(int), int (*pgm)(), int (*sec)()) {
        AlgoRecord r;
        r.Group = group;
        r.Read = rd;
        r.Program = pgm;
        r.Security = sec;
        r.Option = ShowOptXx8C64;
        AddAlgoRecord(AlgoTableId::Main, algo, r);
    };
    add(9, 1, RdXx8C64_9, PgmXx8C64_9, SecXx8C64_9);
    add(8, 1, RdXx8C64_8, PgmXx8C64_8, SecXx8C64_8);
    add(50, 9, RdNvram_50, PgmNvram_50, SecNvram_50);
    add(51, 9, RdNvram_51, PgmNvram_51, SecNvram_51);
}

}  // namespace fennick
