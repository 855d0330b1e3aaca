// Byte-wide FRAM, NV SRAM and timekeeper RAMs driven pin by pin as static
// RAMs: chip, output and write enable, all active low. The timekeepers keep
// clock registers in their address space (the DS1286 its first 14 bytes, the
// DS1746 and the M48T parts the top 8); a verify skips those of them that lie
// inside the range.
#include "algo/mcu/nv_ram.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "core/device_entry.h"
#include "core/log.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo576 = 576, kAlgo578 = 578, kAlgo582 = 582, kAlgo584 = 584;
constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr std::uint16_t kOps = 1054;  // program, read, verify, compare, auto
constexpr int kVerify = 3;
constexpr std::uint32_t kLowClockRegs578 = 14;  // DS1286: registers 0-13
constexpr std::uint32_t kTopClockRegs = 8;      // DS1746, M48T: the top eight bytes

struct NvRamPins {
    int algo;
    int subAlgo;
    std::array<std::uint8_t, 17> addr;  // A0 upward, 0 past the part's lines
    int ce, oe, we;
    int ce2;  // second chip enable, active high; 0 none
    int vcc;  // the VCC pin held low before VCC is switched on; 0 none
};

#define NV_ADDR15 20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 11
constexpr std::array<NvRamPins, 6> kPins = {{
    {kAlgo576, 0, {NV_ADDR15}, 30, 32, 37, 0, 0},
    {kAlgo576, 1, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12}, 30, 32, 37, 0, 0},
    {kAlgo578, 0, {20, 19, 18, 17, 16, 15}, 30, 32, 37, 0, 38},
    {kAlgo582, 1, {NV_ADDR15, 39, 10}, 30, 32, 37, 0, 40},
    {kAlgo584, 1, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31}, 30, 32, 33, 0, 36},
    {kAlgo584, 2, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12}, 30, 32, 37, 36, 38},
}};
#undef NV_ADDR15
constexpr std::array<std::uint8_t, 8> kDataPins = {21, 22, 23, 25, 26, 27, 28, 29};

const NvRamPins* pins = nullptr;
int algo = 0;
int addrBits = 0;
std::int64_t lastHigh = -1;

// The module's read-back routine: the data group's eight bits.
std::uint32_t ReadBack() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

// The low 8 address bits every cycle; the bits above only when they change
// (at a 256-byte boundary, and at the first cell of any range). The DS1286
// takes all six of its bits every time.
void SetAddress(std::uint32_t addr) {
    if (addrBits <= 8) {
        HwFunc.SetGroup(kAddrGroup, 0, addrBits - 1, addr);
        return;
    }
    const std::int64_t high = addr >> 8;
    if (high != lastHigh) {
        HwFunc.SetGroup(kAddrGroup, 8, addrBits - 1, static_cast<std::uint64_t>(high));
        lastHigh = high;
    }
    HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF);
}

void CycleWait() {
    if (algo != kAlgo576) HwFunc.DelayUs(1);
}

int ReadCycle() {
    SetAddress(OpState.CurAddr);
    HwFunc.SetPin(pins->ce, kLvLow);
    if (pins->ce2) HwFunc.SetPin(pins->ce2, kLvHigh);
    HwFunc.SetPin(pins->oe, kLvLow);
    CycleWait();
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(pins->oe, kLvHigh);
    if (pins->ce2) HwFunc.SetPin(pins->ce2, kLvLow);
    HwFunc.SetPin(pins->ce, kLvHigh);
    return 1;
}

int WriteCycle() {
    SetAddress(OpState.CurAddr);
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.SetPin(pins->ce, kLvLow);
    if (pins->ce2) HwFunc.SetPin(pins->ce2, kLvHigh);
    HwFunc.SetPin(pins->we, kLvLow);
    CycleWait();
    HwFunc.SetPin(pins->we, kLvHigh);
    if (pins->ce2) HwFunc.SetPin(pins->ce2, kLvLow);
    HwFunc.SetPin(pins->ce, kLvHigh);
    return 1;
}

void AddressLow() { HwFunc.SetGroup(kAddrGroup, 0, addrBits - 1, 0); }

void PowerDownNvRam() {
    if (algo == kAlgo584) HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(pins->ce, kLvHigh);
    HwFunc.DelayUs(10);
    if (algo == kAlgo578 || algo == kAlgo584) AddressLow();
    HwFunc.VccOnOff(0, OpState.VCCP);
    if (algo == kAlgo576) {
        HwFunc.DelayUs(100);
        HwFunc.GndOnOff(0);
    } else {
        HwFunc.DelayMs(10);
        HwFunc.GndOnOff(0);
        HwFunc.DelayMs(10);
    }
    UsbFlush();
    PowerDownSocket();
}

// Power-up of an operation (1 program, else the read type). A sub-algorithm
// without a pin list is refused before any supply is switched on.
PowerScope PowerUpNvRam(int which, int op, int& result) {
    result = -1;
    algo = which;
    pins = nullptr;
    for (const NvRamPins& p : kPins)
        if (p.algo == which && p.subAlgo == SubAlgo) pins = &p;
    DbgPrintf("Algo:%d SubAlgo:%d", which, SubAlgo);
    if (!pins) {
        if (which == kAlgo582 || which == kAlgo584)
            LogPrintf("%s() Wrong setting", "Init");
        else
            DbgPrintf("%s() Wrong setting", "Init");
        LogLine("Wrong setting!");
        return PowerScope([] {});
    }
    addrBits = static_cast<int>(std::count_if(pins->addr.begin(), pins->addr.end(), [](std::uint8_t p) { return p; }));
    lastHigh = -1;
    PinGroups[kAddrGroup].fill(0);
    PinGroups[kDataGroup].fill(0);
    std::copy(pins->addr.begin(), pins->addr.end(), PinGroups[kAddrGroup].begin());
    std::copy(kDataPins.begin(), kDataPins.end(), PinGroups[kDataGroup].begin());
    USB_Func.ReadFunc = ReadBack;
    if (which == kAlgo576) {
        USB_Func.VfyPage = 2048;
    } else {
        USB_Func.VfyPage = static_cast<std::int32_t>(std::min<std::uint32_t>(CurDev.Size, 256));
        const int page = which == kAlgo578 ? pg.Page : 256;
        OpState.Page = static_cast<std::uint32_t>(std::max(page, 1));
        USB_Func.PgmPage = static_cast<std::int32_t>(OpState.Page);
    }
    OpState.VCCP = op == 1 ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    if (which == kAlgo576) HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    if (which != kAlgo584) HwFunc.DelayMs(10);
    ReleasePins(1, 48);
    if (which == kAlgo584) HwFunc.FloatGroup(kDataGroup, 0, 7);
    if (which == kAlgo576) AddressLow();
    if (pins->vcc) HwFunc.SetPin(pins->vcc, kLvLow);
    HwFunc.SetPin(pins->ce, kLvHigh);
    HwFunc.SetPin(pins->we, kLvHigh);
    HwFunc.SetPin(pins->oe, kLvHigh);
    if (pins->ce2) HwFunc.SetPin(pins->ce2, kLvLow);
    if (which != kAlgo576) AddressLow();
    if (which == kAlgo584) HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    const int settleMs[] = {10, 170, 45, 10};
    HwFunc.DelayMs(static_cast<std::uint32_t>(
        settleMs[which == kAlgo576 ? 0 : which == kAlgo578 ? 1 : which == kAlgo582 ? 2 : 3]));
    result = 1;
    return PowerScope(PowerDownNvRam);
}

// Whether a verify compares the address: not the clock registers.
bool Compared(std::uint32_t addr) {
    if (algo == kAlgo578) return addr >= kLowClockRegs578;
    const bool topClock = algo == kAlgo582 || (algo == kAlgo584 && CurDevName.find("48T") != std::string::npos);
    return !topClock || CurDev.Size < kTopClockRegs || addr < CurDev.Size - kTopClockRegs;
}

int ReadNvRam(int which, int type) {
    int r = 0;
    PowerScope power = PowerUpNvRam(which, type, r);
    if (r != 1) return -1;
    if (which == kAlgo576) return RdLoop8(ChipStart, ChipEnd, ReadCycle, type);
    const auto select = [type](std::uint32_t addr) { return type != kVerify || Compared(addr) ? 1 : 0; };
    return RdLoop8Skip(ChipStart, ChipEnd, ReadCycle, {}, select, type);
}

int ProgramNvRam(int which) {
    int r = 0;
    PowerScope power = PowerUpNvRam(which, 1, r);
    if (r != 1) return -1;
    return PgmLoop8(ChipStart, ChipEnd, WriteCycle);
}

constexpr std::uint8_t kCypress = 9, kRamtron = 104, kDallas = 10, kMaxim = 136, kSt = 49;
constexpr std::uint64_t kMask32K = 0x0000003FFFFFFC00, kMask8K = 0x0000001FFFFFEC00;

constexpr DevRow Row(std::uint8_t mfg, const char* name, int sub, std::uint32_t size, std::uint16_t vccp,
                     const char* note, std::uint64_t mask, int package, int adapter) {
    return {mfg,  name, static_cast<std::uint8_t>(sub), size, vccp, 0, 0, note, mask, static_cast<std::int16_t>(package),
            static_cast<std::uint16_t>(adapter)};
}

#define FRAM(mfg, name, sub, size, vccp, note, mask) \
    Row(mfg, name, sub, size, vccp, note, mask, 12, 0), Row(mfg, name, sub, size, vccp, note, mask, 508, 35)
constexpr std::array kRows576 = {
    FRAM(kCypress, "FM1808", 0, 32768, 500, "6.1i", kMask32K),  FRAM(kRamtron, "FM1808", 0, 32768, 500, "6.1i", kMask32K),
    FRAM(kRamtron, "FM18L08", 0, 32768, 330, "1.9a", kMask32K), FRAM(kCypress, "FM1608B", 1, 8192, 500, "6.1i", kMask8K),
    FRAM(kRamtron, "FM1608B", 1, 8192, 500, "6.1i", kMask8K),   FRAM(kRamtron, "FM1608", 1, 8192, 500, "6.1i", kMask8K),
};
#undef FRAM
constexpr std::array kRows578 = {Row(kDallas, "DS1286", 0, 64, 500, "6.1m", 0, 651, 0)};
constexpr std::array kRows582 = {
    Row(kDallas, "DS1746", 1, 131072, 500, "6.2c", 0, 652, 0),
    Row(kMaxim, "DS1746", 1, 131072, 500, "6.2c", 0, 652, 0),
    Row(kDallas, "DS1746W", 1, 131072, 330, "6.2c", 0, 652, 0),
    Row(kMaxim, "DS1746W", 1, 131072, 330, "6.2c", 0, 652, 0),
};
#define ZP24(name, note) Row(kSt, name, 1, 2048, 500, note, 0, 648, 0)
#define ZP28(name, note) Row(kSt, name, 2, 8192, 500, note, 0, 640, 0)
constexpr std::array kRows584 = {
    ZP24("M48Z02", "6.2f"),   ZP24("M48Z12", "6.2f"),    ZP24("M48T02", "6.2f"),   ZP24("M48T12", "1.9a"),
    ZP24("MK48Z02", "1.9a"),  ZP24("MK48Z02B", "1.9a"),  ZP24("MK48Z12", "1.9a"),  ZP24("MK48T02", "1.9a"),
    ZP24("MK48T02B", "1.9a"), ZP24("MK48T12", "1.9a"),   ZP28("M48Z08", "6.2f"),   ZP28("M48Z18", "6.2f"),
    ZP28("M48T08", "6.2f"),   ZP28("M48T18", "6.2f"),    ZP28("MK48Z08", "1.9a"),  ZP28("MK48Z08B", "1.9a"),
    ZP28("MK48Z18", "1.9a"),  ZP28("MK48Z18B", "1.9a"),  ZP28("MK48T08", "1.9a"),  ZP28("MK48T08B", "1.9a"),
    ZP28("MK48T18", "1.9a"),  ZP28("MK48T18B", "1.9a"),
};
#undef ZP24
#undef ZP28

template <std::size_t N>
void AddRows(cSelDevSetup& setup, const std::array<DevRow, N>& rows, int which) {
    const std::uint16_t page = which == kAlgo578 ? 64 : 0;
    for (const DevRow& row : rows)
        setup.AddDev(row, 0, kKindMemory, static_cast<std::uint16_t>(which), 99, 47, kOps, 31, 0, 8, page, 0, 0);
}

}  // namespace

int RdNvRam576(int type) { return ReadNvRam(kAlgo576, type); }
int RdNvRam578(int type) { return ReadNvRam(kAlgo578, type); }
int RdNvRam582(int type) { return ReadNvRam(kAlgo582, type); }
int RdNvRam584(int type) { return ReadNvRam(kAlgo584, type); }
int PgmNvRam576() { return ProgramNvRam(kAlgo576); }
int PgmNvRam578() { return ProgramNvRam(kAlgo578); }
int PgmNvRam582() { return ProgramNvRam(kAlgo582); }
int PgmNvRam584() { return ProgramNvRam(kAlgo584); }

void RegDevFM1808(cSelDevSetup& setup) { AddRows(setup, kRows576, kAlgo576); }
void RegDevDS1286(cSelDevSetup& setup) { AddRows(setup, kRows578, kAlgo578); }
void RegDevDS1746(cSelDevSetup& setup) { AddRows(setup, kRows582, kAlgo582); }
void RegDevM48Z02(cSelDevSetup& setup) { AddRows(setup, kRows584, kAlgo584); }

void RegisterNvRam() {
    const struct {
        int algo;
        int (*read)(int);
        int (*program)();
        const char* registration;
        void (*reg)(cSelDevSetup&);
    } records[] = {
        {kAlgo576, RdNvRam576, PgmNvRam576, "RegDevFM1808", RegDevFM1808},
        {kAlgo578, RdNvRam578, PgmNvRam578, "RegDevDS1286", RegDevDS1286},
        {kAlgo582, RdNvRam582, PgmNvRam582, "RegDevDS1746", RegDevDS1746},
        {kAlgo584, RdNvRam584, PgmNvRam584, "RegDevM48Z02", RegDevM48Z02},
    };
    for (const auto& rec : records) {
        AlgoRecord r;
        r.Read = rec.read;
        r.Program = rec.program;
        AddAlgoRecord(AlgoTableId::Usb, rec.algo, r);
        SetRegistration(rec.registration, rec.reg);
    }
}

}  // namespace fennick
