// Non-volatile SRAM with a store command, clock RAM and read-only parts,
// driven pin by pin. Each set-up looks its pin map up by the device's
// variant and package and refuses the operation before any supply when there
// is none; a scope powers the socket down on every way out.
#include "algo/parallel/pin_driver_store_ram.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "algo/parallel/pin_driver_frame.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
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

constexpr int kLow = 0, kHigh = 1;
constexpr std::uint32_t kBank = 256;
constexpr int kPkgDip = 0, kPkgPlcc = 1, kPkgTsop = 4, kPkgSoic = 9;

int SupplyOf(int mode) { return PinDriverSupply(mode); }

void SetPinIf(int pin, int level) {
    if (pin) HwFunc.SetPin(pin, level);
}

void GroupFrom(int g, const std::vector<int>& pins) {
    auto& row = PinGroups[static_cast<std::size_t>(g)];
    row.fill(0);
    for (std::size_t i = 0; i < pins.size() && pins[i]; ++i) row[i] = static_cast<std::uint8_t>(pins[i]);
}

int PackageKind() { return PinInfo(CurDev.PinStyle).PkgKind; }

// ------------------------------------------------------------ record 371

constexpr int kAlgo371 = 371;
constexpr int kAddrGroup371 = 1, kDataGroup371 = 0;

// DevPins of the non-volatile SRAM: 0 is a pin the map does not have.
struct Nvs371Pins {
    std::vector<int> addr;  // A0 up
    std::vector<int> data;  // D0 up
    int ce = 0, oe = 0, write = 0;
    int control = 0;  // store/recall control line (SubAlgo 0, 1, 3)
    int store = 0, recall = 0;
};

std::optional<Nvs371Pins> Nvs371Map(int subAlgo, int pins, int kind) {
    if (subAlgo == 2) {
        switch (pins) {
            case 16:
                return Nvs371Pins{{21, 20, 19, 18, 17, 31}, {27, 28, 29, 30}, 22, 0, 26, 0, 24, 25};
            case 18:
                return Nvs371Pins{{21, 20, 19, 18, 17, 31, 32, 16}, {27, 28, 29, 30}, 22, 0, 26, 0, 24, 25};
            case 20:
                return Nvs371Pins{{20, 19, 18, 17, 16, 32, 33, 15}, {26, 27, 28, 31}, 21, 0, 25, 0, 23, 24};
            default:
                return std::nullopt;
        }
    }
    std::optional<Nvs371Pins> m;
    if (pins == 28 && kind == kPkgDip)
        m = Nvs371Pins{{20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31}, {21, 22, 23, 25, 26, 27, 28, 29}, 30, 32, 37, 11};
    else if (pins == 28 && kind == kPkgSoic)
        m = Nvs371Pins{{27, 26, 25, 24, 23, 22, 21, 20, 14, 13, 38}, {28, 29, 30, 32, 33, 34, 35, 36}, 37, 12, 16, 18};
    else if (pins == 32 && kind == kPkgPlcc)
        m = Nvs371Pins{{19, 18, 17, 16, 15, 14, 13, 12, 37, 36, 32}, {21, 22, 23, 26, 27, 28, 29, 30}, 31, 33, 39, 10};
    else if (pins == 32 && kind == kPkgTsop)
        m = Nvs371Pins{{19, 18, 17, 16, 15, 14, 13, 12, 36, 35, 32}, {21, 22, 23, 26, 27, 28, 29, 30}, 31, 33, 39, 10};
    if (!m || subAlgo > 3) return std::nullopt;
    if (subAlgo == 3) {
        m->addr = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12};
        m->data = {21, 22, 23, 25, 26, 27, 28, 29};
        m->ce = 30;
        m->oe = 32;
        m->write = 37;
        m->store = 36;
    }
    return m;
}

Nvs371Pins nvs;
int nvsDataLast = 7;

void AddrNvs371(std::uint32_t a) {
    if ((a & 0xFF) == 0 || a == ChipStart) HwFunc.SetGroup(kAddrGroup371, 8, 12, a >> 8);
    HwFunc.SetGroup(kAddrGroup371, 0, 7, a);
}

PowerScope SetupNvs371(int mode, int& ok) {
    ok = -1;
    const auto map = Nvs371Map(SubAlgo, PackagePinCount(), PackageKind());
    if (!map) {
        RefusePinMap("non-volatile SRAM");
        return PowerScope([] {});
    }
    nvs = *map;
    nvsDataLast = CurDev.DataWidth == 8 ? 7 : 3;
    if (static_cast<int>(nvs.data.size()) <= nvsDataLast) nvsDataLast = static_cast<int>(nvs.data.size()) - 1;
    USB_Func.ReadFunc = [] {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup371, 0, nvsDataLast));
        return OpState.read_d;
    };
    USB_Func.VfyPage = USB_Func.PgmPage = static_cast<std::int32_t>(std::min<std::uint32_t>(256, CurDev.Size));
    SupplyOf(mode);
    GroupFrom(kAddrGroup371, nvs.addr);
    GroupFrom(kDataGroup371, nvs.data);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kAddrGroup371, 0, 10, 0);
    for (int p : {nvs.recall, nvs.store, nvs.control, nvs.oe}) SetPinIf(p, kHigh);
    SetPinIf(nvs.ce, kHigh);
    SetPinIf(nvs.write, kHigh);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(200);
    ok = 1;
    return PowerScope([] {
        // PowerDownNvs371
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.GndOnOff(0);
        UsbFlush();
        PowerDownSocket();
    });
}

void WrByteNvs371(std::uint32_t value) {
    HwFunc.SetPin(nvs.ce, kLow);
    HwFunc.SetGroup(kDataGroup371, 0, nvsDataLast, value);
    HwFunc.SetPin(nvs.write, kLow);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(nvs.write, kHigh);
    HwFunc.SetPin(nvs.ce, kHigh);
}

void RdByteNvs371() {
    HwFunc.SetPin(nvs.ce, kLow);
    SetPinIf(nvs.oe, kLow);
    HwFunc.DelayQ(3);
    const auto v = HwFunc.RdGroup(kDataGroup371, 0, nvsDataLast);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v);
    SetPinIf(nvs.oe, kHigh);
    HwFunc.SetPin(nvs.ce, kHigh);
}

// The SRAM's contents into the non-volatile array, by the variant's method.
void StoreNvs371() {
    HwFunc.FloatGroup(kDataGroup371, 0, nvsDataLast);
    switch (SubAlgo) {
        case 0:
            HwFunc.SetPin(nvs.ce, kLow);
            HwFunc.SetPin(nvs.control, kLow);
            HwFunc.SetPin(nvs.write, kLow);
            HwFunc.Delay(10);
            HwFunc.SetPin(nvs.write, kHigh);
            HwFunc.SetPin(nvs.control, kHigh);
            HwFunc.SetPin(nvs.ce, kHigh);
            break;
        case 1: {
            HwFunc.SetPin(nvs.control, kLow);
            constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 3> kSequence = {
                {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x33}}};
            for (const auto& [addr, data] : kSequence) {
                HwFunc.SetGroup(kAddrGroup371, 0, 10, addr);
                WrByteNvs371(data);
            }
            HwFunc.SetPin(nvs.control, kHigh);
            break;
        }
        default:
            HwFunc.SetPin(nvs.store, kLow);
            HwFunc.Delay(10);
            HwFunc.SetPin(nvs.store, kHigh);
            break;
    }
    HwFunc.DelayMs(10);
}

// The non-volatile array back into the SRAM.
void RecallNvs371() {
    if (SubAlgo == 2) {
        HwFunc.SetPin(nvs.recall, kLow);
        HwFunc.Delay(10);
        HwFunc.SetPin(nvs.recall, kHigh);
    } else {
        for (int p : {nvs.control, nvs.oe, nvs.ce}) SetPinIf(p, kLow);
        HwFunc.Delay(10);
        for (int p : {nvs.ce, nvs.oe, nvs.control}) SetPinIf(p, kHigh);
    }
    HwFunc.Delay(100);
}

// ------------------------------------------------------------ record 428

constexpr int kAlgo428 = 428;
constexpr int kAdGroup = 0;
constexpr std::uint32_t kRtcCentury = 50;
constexpr std::uint32_t kRtcClockRegs = 14;

struct Rtc428Pins {
    int pins;
    std::array<int, 8> ad;
    int cs, as, ws, ds;
    int heldLow;
    std::array<int, 2> heldHigh, floated;
};
constexpr std::array<Rtc428Pins, 3> kRtc428 = {{
    {24, {16, 17, 18, 19, 20, 21, 22, 23}, 25, 26, 27, 29, 13, {30, 33}, {31, 35}},
    {28, {15, 16, 17, 18, 19, 20, 22, 24}, 26, 27, 29, 31, 12, {32, 35}, {33, 37}},
    {32, {13, 14, 15, 17, 19, 20, 21, 23}, 25, 26, 28, 30, 9, {31, 36}, {33, 38}},
}};
Rtc428Pins rtc;

PowerScope SetupRtc428(int mode, int& ok) {
    ok = -1;
    const int pins = PackagePinCount();
    const auto* row =
        std::find_if(kRtc428.begin(), kRtc428.end(), [pins](const Rtc428Pins& r) { return r.pins == pins; });
    if (row == kRtc428.end()) {
        RefusePinMap("clock RAM");
        return PowerScope([] {});
    }
    rtc = *row;
    USB_Func.ReadFunc = [] {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kAdGroup, 0, 7));
        return OpState.read_d;
    };
    USB_Func.VfyPage = 128;
    SupplyOf(mode);
    auto& g = PinGroups[kAdGroup];
    g.fill(0);
    for (std::size_t i = 0; i < rtc.ad.size(); ++i) g[i] = static_cast<std::uint8_t>(rtc.ad[i]);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : {rtc.cs, rtc.heldHigh[0], rtc.heldHigh[1], rtc.ws, rtc.ds}) HwFunc.SetPin(p, kHigh);
    HwFunc.SetPin(rtc.heldLow, kLow);
    HwFunc.SetPin(rtc.as, kLow);
    ReleasePins(rtc.floated[0], rtc.floated[0]);
    ReleasePins(rtc.floated[1], rtc.floated[1]);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(rtc.cs, kLow);
    ok = 1;
    return PowerScope([] {
        // PowerDownRtc428
        HwFunc.SetPin(rtc.cs, kHigh);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.GndOnOff(0);
        PowerDownSocket();
    });
}

void LatchRtc428(std::uint32_t a) {
    HwFunc.SetPin(rtc.as, kHigh);
    HwFunc.SetGroup(kAdGroup, 0, 7, a & 0xFF);
    HwFunc.SetPin(rtc.as, kLow);
}

// ------------------------------------------------------------ record 429

constexpr int kAlgo429 = 429;
constexpr int kAddrGroup429 = 0, kDataGroup429 = 1;

struct Rom429Pins {
    int pins;
    std::vector<int> addr;  // A0 up
    int ce, oe;
};
const std::array<Rom429Pins, 2> kRom429 = {{
    {28, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 32}, 30, 30},
    {32, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38, 39, 9}, 30, 32},
}};
constexpr std::array<int, 8> kRomData = {21, 22, 23, 25, 26, 27, 28, 29};
Rom429Pins rom;

PowerScope SetupRom429(int mode, int& ok) {
    ok = -1;
    const int pins = PackagePinCount();
    const auto* row =
        std::find_if(kRom429.begin(), kRom429.end(), [pins](const Rom429Pins& r) { return r.pins == pins; });
    if (row == kRom429.end()) {
        LogPrintf("Wrong setting!");
        RefusePinMap("ROM");
        return PowerScope([] {});
    }
    rom = *row;
    USB_Func.ReadFunc = [] {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup429, 0, 7));
        return OpState.read_d;
    };
    USB_Func.VfyPage = USB_Func.PgmPage = 256;
    SupplyOf(mode);
    GroupFrom(kAddrGroup429, rom.addr);
    GroupFrom(kDataGroup429, {kRomData.begin(), kRomData.end()});
    HwFunc.SetPull(0, OpState.VCCP);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(rom.ce, kHigh);
    HwFunc.SetPin(rom.oe, kHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    ok = 1;
    return PowerScope([] {
        // PowerDownRom429
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(10);
        HwFunc.Reset();
        PowerDownSocket();
    });
}

}  // namespace

// ------------------------------------------------------------ entries

// The store runs after the loop whatever its result, so that what was
// written is kept.
int PgmNvs371() {
    int ok = 0;
    PowerScope power = SetupNvs371(1, ok);
    if (ok != 1) return -1;
    const int r = PgmLoop8(ChipStart, ChipEnd, [] {
        AddrNvs371(OpState.CurAddr);
        WrByteNvs371(OpState.pgm_d);
        return 1;
    });
    StoreNvs371();
    return r;
}

int RdNvs371(int type) {
    int ok = 0;
    PowerScope power = SetupNvs371(type, ok);
    if (ok != 1) return -1;
    RecallNvs371();
    return RdLoop8(
        ChipStart, ChipEnd,
        [] {
            AddrNvs371(OpState.CurAddr);
            RdByteNvs371();
            return 1;
        },
        type);
}

// Every address of the range is written, the clock registers too.
int PgmRtc428() {
    int ok = 0;
    PowerScope power = SetupRtc428(1, ok);
    if (ok != 1) return -1;
    return PgmLoop8(ChipStart, ChipEnd, [] {
        LatchRtc428(OpState.CurAddr);
        HwFunc.SetGroup(kAdGroup, 0, 7, OpState.pgm_d);
        HwFunc.SetPin(rtc.ws, kLow);
        HwFunc.SetPin(rtc.ws, kHigh);
        return 1;
    });
}

// A read stores every address; blank check, verify and compare pass over
// the clock registers (0 to 13) and the century byte (50), which the clock
// itself changes. The buffer position of an address is the address itself.
int RdRtc428(int type) {
    int ok = 0;
    PowerScope power = SetupRtc428(2, ok);
    if (ok != 1) return -1;
    const auto read = [] {
        LatchRtc428(OpState.CurAddr);
        HwFunc.FloatGroup(kAdGroup, 0, 7);
        HwFunc.SetPin(rtc.ds, kLow);
        const auto v = HwFunc.RdGroup(kAdGroup, 0, 7);
        if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v);
        HwFunc.SetPin(rtc.ds, kHigh);
        return 1;
    };
    const auto select = [](std::uint32_t a) {
        OpState.Cur = static_cast<int>(a & 0xFFFF);
        if (OpType == 2) return 1;
        return a < kRtcClockRegs || a == kRtcCentury ? 0 : 1;
    };
    return RdLoop8Skip(ChipStart, ChipEnd, read, nullptr, select, type);
}

// With CE# and OE# on one pin (28 pins) the pin stays low through the loop
// and is pulsed high after each read.
int RdRom429(int type) {
    int ok = 0;
    PowerScope power = SetupRom429(2, ok);
    if (ok != 1) return -1;
    const int last = static_cast<int>(rom.addr.size()) - 1;
    HwFunc.SetPin(rom.ce, kLow);
    CellReader rd;
    rd.SetAddress = [last](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup429, 8, last, a >> 8); };
    rd.addrBlock = kBank;
    rd.Issue = [](std::uint32_t a) {
        HwFunc.SetGroup(kAddrGroup429, 0, 7, a);
        HwFunc.SetPin(rom.oe, kLow);
        const auto v = HwFunc.RdGroup(kDataGroup429, 0, 7);
        if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v);
        if (rom.ce == rom.oe)
            PinPulse(rom.oe, kPulseHighLow);
        else
            HwFunc.SetPin(rom.oe, kHigh);
        return 1;
    };
    const int r = WalkRead(DeviceRange(), rd, type);
    HwFunc.SetPin(rom.ce, kHigh);
    return r;
}

void RegisterPinDriverStoreRam() {
    const PinDriverRecord records[] = {
        {kAlgo371, nullptr, RdNvs371, PgmNvs371, nullptr},
        {kAlgo428, nullptr, RdRtc428, PgmRtc428, nullptr},
        {kAlgo429, nullptr, RdRom429, nullptr, nullptr},
    };
    AddPinDriverRecords(records);
}

}  // namespace fennick
