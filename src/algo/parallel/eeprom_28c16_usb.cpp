// The 2 KB byte-write EEPROM of the 28C16 kind, driven pin by pin: the
// address and data lines are pin groups, each byte is written by one WE pulse
// and then polled on DQ7 (or DQ6 toggling), or given its write time.
#include "algo/parallel/eeprom_28c16_usb.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "algo/parallel/pin_memory_usb.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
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

constexpr int kAlgo = 573;
constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr int kAddrLast = 18;  // A11 to A18 are not connected
constexpr int kPollTries = 100;
constexpr int kPollDataBit7 = 7, kPollToggleBit6 = 17, kPollTimed = 2;
constexpr int kManyAddrMod = 16;    // progress steps with long write times
constexpr int kLongWriteUs = 4999;  // above this a timed write shows progress more often
constexpr std::uint32_t kLargeVfy = 4096, kSmallVfy = 256;

struct Map28C16 {
    std::array<std::uint8_t, 11> addr;  // A0..A10
    std::array<std::uint8_t, 8> data;
    std::uint8_t ce, oe, we;
};

constexpr std::array<KeyedPinMap<Map28C16>, 2> kMaps = {{
    {24, {{20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31}, {21, 22, 23, 25, 26, 27, 28, 29}, 30, 32, 33}},
    {32, {{19, 18, 17, 16, 15, 14, 13, 12, 37, 36, 32}, {21, 22, 23, 26, 27, 28, 29, 30}, 31, 33, 39}},
}};

Map28C16 pins;

// The data group now: the queue is run first on the USB models.
int ReadDataNow(std::uint32_t& value) {
    const auto direct = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) {
        value = static_cast<std::uint32_t>(direct & 0xFF);
        return 1;
    }
    if (UsbExecute() != 1) return -1;
    value = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return 1;
}

// The read-back decoder: the next queued read of D0..D7.
std::uint32_t RdBack573() { return ReadBackGroup(kDataGroup, 8); }

void PowerDown573() { PowerDownCeFirst(pins.ce, 100, 100); }

// The set-up of an operation (mode 1 program, else the read type), or a
// refusal before any supply when the package has no map or no page.
PowerScope Setup28C16Y2(int mode, int& result) {
    result = -1;
    const auto map = PinMapFor<Map28C16>(kMaps, PackagePinCount());
    if (!HavePinMap(map, "28C16 EEPROM")) return PowerScope([] {});
    pins = *map;
    InstallPinGroup(kDataGroup, pins.data);
    InstallPinGroup(kAddrGroup, pins.addr);
    USB_Func.ReadFunc = RdBack573;
    USB_Func.VfyPage = static_cast<std::int32_t>(CurDev.Size >= kLargeVfy - 1 ? kLargeVfy : kSmallVfy);
    int page = pg.Page;
    if (CurDev.PollMode == kPollTimed && pg.Tpwp != 0) page = 1;
    if (mode == 1 && page <= 0) {
        LogPrintf("-Page size 0: nothing can be written.");
        return PowerScope([] {});
    }
    OpState.Page = static_cast<std::uint32_t>(std::max(page, 1));
    USB_Func.PgmPage = static_cast<std::int32_t>(OpState.Page);
    OpState.VCCP = PinSupplyLevel(mode == 1 ? 1 : 2);
    DbgPrintf("28C16Y2() Page:%d", static_cast<int>(OpState.Page));
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(pins.we, kLvHigh);
    HwFunc.SetPin(pins.ce, kLvHigh);
    HwFunc.SetPin(pins.oe, kLvHigh);
    HwFunc.Delay(100);
    if (HwLinkFailed()) return PowerScope([] { PowerDownSocket(); });
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(pins.ce, kLvLow);
    HwFunc.Delay(100);
    result = 1;
    return PowerScope(PowerDown573);
}

void WrByte573(std::uint32_t addr, std::uint32_t value) {
    HwFunc.SetGroup(kAddrGroup, 0, kAddrLast, addr);
    HwFunc.SetGroup(kDataGroup, 0, 7, value & 0xFF);
    PinPulse(pins.we, kPulseLowHigh);
}

void OeRead() {
    HwFunc.SetPin(pins.oe, kLvLow);
    HwFunc.RdGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(pins.oe, kLvHigh);
}

// Waits for the byte just written: DQ7 shows its own bit 7 again (mode 7) or
// DQ6 stops toggling (mode 17). -1 after the tries, or at once for another mode.
int Poll573(int mode, int tries, std::uint32_t written) {
    if (mode != kPollDataBit7 && mode != kPollToggleBit6) return -1;
    for (int t = 0; t < tries; ++t) {
        if (mode == kPollDataBit7) {
            std::uint32_t v = 0;
            HwFunc.SetPin(pins.oe, kLvLow);
            const int r = ReadDataNow(v);
            HwFunc.SetPin(pins.oe, kLvHigh);
            if (r != 1) return -1;
            if (((v ^ written) & 0x80) == 0) return 1;
        } else {
            OeRead();
            OeRead();
            if (UsbExecute() != 1) return -1;
            const auto first = HwFunc.GetGroup(kDataGroup, 0, 7), second = HwFunc.GetGroup(kDataGroup, 0, 7);
            if (((first ^ second) & 0x40) == 0) return 1;
        }
    }
    return -1;
}

// One page of the page loop: its bytes written one by one, each waited for.
int PgmPage573() {
    const std::uint32_t addr = OpState.CurAddr;
    const int cells = CurPageCells();
    HwFunc.SetGroup(kAddrGroup, 0, kAddrLast, addr);
    for (int i = 0; i < cells; ++i) {
        const long long at = OpState.Cur + static_cast<long long>(i) * std::max(OpState.BuffInc, 1);
        if (at < 0 || at >= static_cast<long long>(kBufWindowSize)) break;
        const std::uint32_t value = Buffer8[at];
        OpState.pgm_d = value;
        WrByte573(addr + static_cast<std::uint32_t>(i), value);
        if (CurDev.PollMode == kPollTimed) {
            HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
            continue;
        }
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        if (Poll573(CurDev.PollMode, kPollTries, value) != 1) {
            OpState.CurAddr = addr + static_cast<std::uint32_t>(i);
            OpState.Cur = static_cast<int>(at);
            return -1;
        }
    }
    return 1;
}

int RdCb573(std::uint32_t addr) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF);
    HwFunc.SetPin(pins.oe, kLvLow);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(pins.oe, kLvHigh);
    return 1;
}

// CAT28C16A in its DIP, its PLCC on the PLCC-32 adapter and its SOIC on the
// SOIC adapter.
constexpr std::array<DevRow, 3> kDevices = {{
    {8, "CAT28C16A", 0, 2048, 500, 0, 0, "6.1a", 0x000FFFFFF000, 6, 0},
    {8, "CAT28C16A", 0, 2048, 500, 0, 0, "6.1a", 0x000FFFFFF000, 731, 208},
    {8, "CAT28C16A", 0, 2048, 500, 0, 0, "6.1a", 0x001FEF7F9B00, 220, 29},
}};

}  // namespace

int Rd573(int type) {
    int r = 0;
    PowerScope power = Setup28C16Y2(type, r);
    if (r != 1) return -1;
    CellReader rd;
    // A range that starts inside a 256-byte block sets its high lines too.
    rd.SetAddress = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, kAddrLast, a >> 8); };
    rd.addrBlock = 256;
    rd.Issue = RdCb573;
    return WalkRead(DeviceRange(), rd, type);
}

int Pgm573() {
    int r = 0;
    PowerScope power = Setup28C16Y2(1, r);
    if (r != 1) return -1;
    if (pg.Tpwp > kLongWriteUs && CurDev.PollMode == kPollTimed) OpState.AddrMod = kManyAddrMod;
    return PgmLoop8Page(ChipStart, ChipEnd, PgmPage573);
}

void RegDev28C16(cSelDevSetup& setup) {
    constexpr std::uint16_t kOps = 0x41E;  // program, read, verify, compare, auto
    for (const DevRow& row : kDevices)
        setup.AddDev(row, 0, kKindMemory, kAlgo, 0, 47, kOps, 31, kPollDataBit7, 8, 1, 0, 10000);
}

void RegisterEeprom28C16Usb() {
    AlgoRecord r;
    r.Read = Rd573;
    r.Program = Pgm573;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo, r);
    SetRegistration("RegDev28C16", RegDev28C16);
}

}  // namespace fennick
