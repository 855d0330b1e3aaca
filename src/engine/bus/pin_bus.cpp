#include "engine/bus/pin_bus.h"

#include <algorithm>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

PinBusMap PinBus;

namespace {

constexpr int kSocketPins = 48;
constexpr int kPullUp = 1;
[[maybe_unused]] constexpr int kFloat = 2;
constexpr int kSmallDevice = 16;
constexpr std::uint32_t kLargeDevice = 0x10000;
constexpr std::uint32_t kLargeAddrMod = 4096;
constexpr int kVppOddChannel = 3, kVppEvenChannel = 4;

// The high address part last written; -1 after power-up, so that the first
// cell always gets its whole address whatever ChipStart is.
std::int64_t lastHigh = -1;

int Bits(std::uint8_t n, int max) { return std::min<int>(n, max); }

template <std::size_t N>
void StoreGroup(int g, const std::array<std::uint8_t, N>& pins) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    for (std::size_t i = 0; i < N && pins[i] != 0; ++i) group[i] = pins[i];
}

bool MapOk(const PinBusMap& m) {
    auto ok = [](std::uint8_t p) { return p <= kSocketPins; };
    return std::all_of(m.Addr.begin(), m.Addr.end(), ok) && std::all_of(m.Data.begin(), m.Data.end(), ok) &&
           std::all_of(m.ActiveLow.begin(), m.ActiveLow.end(), ok) &&
           std::all_of(m.ActiveHigh.begin(), m.ActiveHigh.end(), ok) && ok(m.Vpp) && ok(m.Gnd);
}

}  // namespace

void ClearPinBusMap(PinBusMap& map) {
    const std::uint8_t addrBits = map.AddrBits, dataBits = map.DataBits;
    map = PinBusMap{};
    map.AddrBits = addrBits;
    map.DataBits = dataBits;
}

void SetPinBusCtrl(const PinBusMap& map, bool active) {
    for (std::uint8_t p : map.ActiveLow)
        if (p) HwFunc.SetPin(p, active ? 0 : 1);
    for (std::uint8_t p : map.ActiveHigh)
        if (p) HwFunc.SetPin(p, active ? 1 : 0);
}

void WrPinBusAddr(const PinBusMap& map, std::uint32_t address) {
    const int n = Bits(map.AddrBits, 16);
    if (n <= 8) {
        HwFunc.SetGroup(kPinBusAddrGroup, 0, n - 1, address);
        return;
    }
    // At a low byte of 0 the high part is always written again, whatever the
    // family did to the address pins since.
    const std::int64_t high = address >> 8;
    if ((address & 0xFF) == 0 || high != lastHigh) {
        HwFunc.SetGroup(kPinBusAddrGroup, 8, n - 1, static_cast<std::uint64_t>(high));
        lastHigh = high;
    }
    HwFunc.SetGroup(kPinBusAddrGroup, 0, 7, address & 0xFF);
}

void WrPinBusAddrWide(const PinBusMap& map, std::uint32_t address) {
    const int n = Bits(map.AddrBits, 16);
    HwFunc.SetGroup(kPinBusAddrGroup, 0, n - 1, address);
    lastHigh = n > 8 ? static_cast<std::int64_t>(address >> 8) : -1;
}

void WrPinBusData(const PinBusMap& map, std::uint32_t value) {
    HwFunc.SetGroup(kPinBusDataGroup, 0, Bits(map.DataBits, 16) - 1, value);
}

void FloatPinBusData(const PinBusMap& map) { HwFunc.FloatGroup(kPinBusDataGroup, 0, Bits(map.DataBits, 16) - 1); }

std::uint32_t GetPinBusData() {
    const int width = std::clamp<int>(CurDev.DataWidth, 1, 16);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kPinBusDataGroup, 0, width - 1));
    return OpState.read_d;
}

std::int64_t RdPinBusData(const PinBusMap& map) {
    HwFunc.RdGroup(kPinBusDataGroup, 0, Bits(map.DataBits, 16) - 1);
    if (!LptDirect && UsbExecute() != 1) return -1;
    return GetPinBusData() & 0xFFFF;
}

void SetPinBusVpp(const PinBusMap& map, int level) {
    HwFunc.SetLevel(map.Vpp % 2 ? kVppOddChannel : kVppEvenChannel, level);
}

int PinBusPowerOn(const PinBusMap& map, int operation) {
    if (!MapOk(map)) {
        LogPrintf("Wrong pin info");
        return -1;
    }
    StoreGroup(kPinBusAddrGroup, map.Addr);
    StoreGroup(kPinBusDataGroup, map.Data);
    USB_Func.ReadFunc = GetPinBusData;
    if (CurDev.Size <= kSmallDevice) USB_Func.VfyPage = USB_Func.PgmPage = static_cast<std::int32_t>(CurDev.Size);
    OpState.AddrMod = CurDev.Size > kLargeDevice ? kLargeAddrMod : std::max<std::uint32_t>(CurDev.Size / 128, 1);
    OpState.VCCP = operation == 1 ? pg.Vccp / 10 : OpState.VCCV;
    lastHigh = -1;
    ReleasePins(1, kSocketPins);
    HwFunc.SetPull(kPullUp, OpState.VCCP);
    HwFunc.GndOnOff(1);
    WrPinBusAddr(map, 0);
    FloatPinBusData(map);
    SetPinBusCtrl(map, false);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    if (LptDirect) return 1;
    return UsbFlush() == 1 ? 1 : -1;
}

void PinBusPowerOff(const PinBusMap& map) {
    SetPinBusCtrl(map, false);
    HwFunc.VccOnOff(0, OpState.VCCP);
    lastHigh = -1;
}

int PinBusAddrLoop(std::uint32_t start, std::uint32_t end, const PinBusCell& routine, int mode) {
    const AddrRange range{start, end};
    if (mode == 1) {
        CellWriter writer;
        writer.Cell = [&routine](std::uint32_t) { return routine(OpState.Cur, OpState.pgm_d) == 1 ? 1 : -1; };
        return WalkProgram(range, writer);
    }
    CellReader reader;
    reader.Issue = [&routine](std::uint32_t) { return routine(OpState.Cur, 0) == 1 ? 1 : -1; };
    return WalkRead(range, reader, mode);
}

void ResetPinBus() {
    PinBus = PinBusMap{};
    lastHigh = -1;
}

}  // namespace fennick
