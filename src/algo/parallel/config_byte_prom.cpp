// CMOS PROMs with configuration bytes at pin level. Each set-up fills the
// device's pin roles (DevPins) from its table, hands the address and data
// pins to two pin groups, and programs the array with pulse, verify and
// over-program; the configuration byte or word follows once the array has
// succeeded, without read-back: Read and verify check it.
#include "algo/parallel/config_byte_prom.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/dev_names.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAddrGroup = 0, kDataGroup = 1;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kRestVpp = 50;  // 5.0 V
constexpr std::uint32_t kCfgPulseUs = 10000;
constexpr int kBatch = 256;
constexpr int kAux = 5;

// The device pin map of the pin-level families: 0 is an unassigned role.
struct DevPinMap {
    std::array<std::uint8_t, 17> addr{};
    std::array<std::uint8_t, 16> data{};
    std::uint8_t Pgm = 0, Oe = 0, Vpp = 0;
    std::array<std::uint8_t, kAux> aux{};  // X1..X5
};
DevPinMap DevPins;
int addrCount = 0, dataCount = 0;

// Address pins up to the first unassigned one, and the data pins, as the two
// groups.
void LoadDevPinGroups() {
    PinGroups[kAddrGroup].fill(0);
    PinGroups[kDataGroup].fill(0);
    addrCount = dataCount = 0;
    while (addrCount < static_cast<int>(DevPins.addr.size()) && DevPins.addr[static_cast<std::size_t>(addrCount)]) {
        PinGroups[kAddrGroup][static_cast<std::size_t>(addrCount)] = DevPins.addr[static_cast<std::size_t>(addrCount)];
        ++addrCount;
    }
    while (dataCount < static_cast<int>(DevPins.data.size()) && DevPins.data[static_cast<std::size_t>(dataCount)]) {
        PinGroups[kDataGroup][static_cast<std::size_t>(dataCount)] = DevPins.data[static_cast<std::size_t>(dataCount)];
        ++dataCount;
    }
}

void SetPinIf(int pin, int level) {
    if (pin) HwFunc.SetPin(pin, level);
}

void SetAddrBits(int first, int last, std::uint32_t value) {
    if (first < addrCount) HwFunc.SetGroup(kAddrGroup, first, std::min(last, addrCount - 1), value);
}
void SetData(std::uint32_t v) { HwFunc.SetGroup(kDataGroup, 0, dataCount - 1, v); }
void FloatData() { HwFunc.FloatGroup(kDataGroup, 0, dataCount - 1); }

// The data group now (queued models: after an execute); -1 when the
// transfer failed.
int ReadDataNow(std::uint32_t& v) {
    const auto direct = HwFunc.RdGroup(kDataGroup, 0, dataCount - 1);
    if (LptDirect) {
        v = OpState.read_d = static_cast<std::uint32_t>(direct);
        return 1;
    }
    if (UsbExecute() != 1) return -1;
    v = OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, dataCount - 1));
    return 1;
}

void ReadBackSettings(int verifyBatch, int programBatch) {
    USB_Func.ReadFunc = [] {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, dataCount - 1));
        return OpState.read_d;
    };
    USB_Func.VfyPage = verifyBatch;
    USB_Func.PgmPage = programBatch;
}

bool SameChannel(int a, int b) { return a % 2 == b % 2; }
int ChannelOf(int pin) { return pin % 2 ? 1 : 2; }

// A configuration pin onto the programming supply: directly when it shares
// the channel that already carries it, else switched on at pg.Vpp / 10.
void CfgPinVpp(int pin, int supplied, int on) {
    if (SameChannel(pin, supplied))
        HwFunc.VppPin(pin, on);
    else
        VppPinSwitch(pin, on, on ? pg.Vpp / 10 : kRestVpp);
}

// ------------------------------------------------------------ algorithm 301

constexpr int kAlgo301 = 301;
constexpr std::array<std::uint8_t, 14> kAddr301 = {26, 27, 28, 29, 30, 31, 32, 33, 34, 37, 38, 39, 40, 41};
constexpr std::array<std::uint8_t, 16> kData301 = {23, 22, 21, 20, 19, 18, 17, 16, 13, 12, 11, 10, 9, 8, 7, 6};
constexpr int kRead301 = 43, kPulse301 = 44, kVpp301 = 4, kHigh301 = 42;
constexpr int kCfgPin301 = 28;  // A2: takes the programming supply for the configuration word
constexpr std::uint32_t kCfgWord301 = 0x4000;
constexpr std::uint32_t kCfgSetBits301 = 0x0008;
constexpr std::uint32_t kCfgCheckMask301 = 0x7001;

// The package's programming-supply pin, which HwFunc.VppOnOff switches.
int PackageVppPin() { return PinInfo(CurDev.PinStyle).VppPinPos; }

PowerScope Prepare301(int op, int& result) {
    result = -1;
    if (PackageVppPin() != kVpp301) {
        RefusePinMap("16-bit PROM");
        return PowerScope([] {});
    }
    ReadBackSettings(kBatch, kBatch);
    DevPins = {};
    std::copy(kAddr301.begin(), kAddr301.end(), DevPins.addr.begin());
    std::copy(kData301.begin(), kData301.end(), DevPins.data.begin());
    DevPins.Oe = kRead301;
    DevPins.Pgm = kPulse301;
    DevPins.Vpp = kVpp301;
    LoadDevPinGroups();
    OpState.blankcharxx = 0x0000;
    const int level = PinSupplyLevel(op);
    HwFunc.SetPull(1, level);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    SetAddrBits(0, addrCount - 1, 0);
    for (int p : {kRead301, kPulse301, kVpp301, kHigh301}) HwFunc.SetPin(p, kHigh);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, level);
    HwFunc.DelayMs(10);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.SetPin(kVpp301, kFloat);
    HwFunc.Delay(100);
    result = 1;
    return PowerScope([] {
        HwFunc.VppOnOff(0, kRestVpp);
        HwFunc.Delay(10);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(10);
        HwFunc.GndOnOff(0);
        UsbFlush();
        PowerDownSocket();
    });
}

void ReadWord301() {
    HwFunc.SetPin(kRead301, kLow);
    HwFunc.DelayQ(3);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, dataCount - 1);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v);
    HwFunc.SetPin(kRead301, kHigh);
}

void HighAddr301(std::uint32_t a) { SetAddrBits(8, 13, a >> 8); }

// The configuration word, taken from its buffer word with bit 3 set.
std::uint16_t CfgBufWord301() {
    const std::uint32_t i = kCfgWord301 * 2;
    std::uint16_t w = static_cast<std::uint16_t>(GetBufByte(i) | (GetBufByte(i + 1) << 8));
    if (svByteSwap.Get() != 0) w = static_cast<std::uint16_t>((w >> 8) | (w << 8));
    return w;
}

}  // namespace

int PgmCY7C276_301() {
    int ok = 0;
    PowerScope power = Prepare301(1, ok);
    if (ok != 1) return -1;
    CellWriter w;
    w.width = 16;
    w.SetAddress = HighAddr301;
    w.addrBlock = 256;
    w.Cell = [](std::uint32_t a) {
        const std::uint32_t word = OpState.pgm_d & 0xFFFF;
        if (word == 0x0000) return 1;
        SetAddrBits(0, 7, a);
        SetData(word);
        HwFunc.DelayQ(3);
        PinPulseUs(kPulse301, kPulseLowHigh, static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
        HwFunc.DelayQ(3);
        PinPulseUs(kPulse301, kPulseLowHigh, static_cast<std::uint32_t>(std::max(pg.Topwp, 0)));
        HwFunc.DelayQ(3);
        FloatData();
        // Only every 256th word is read back here; the verify step reads all.
        if (a % 256 != 0) return 1;
        ReadWord301();
        std::uint32_t got = OpState.read_d;
        if (!LptDirect) {
            if (UsbExecute() != 1) return -1;
            got = OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, dataCount - 1));
        }
        DbgPrintf("PgmLoop() Addr:%04x pgm_d:%04x read_d:%04x", a, word, got & 0xFFFF);
        return (got & 0xFFFF) == word ? 1 : -1;
    };
    const int r = WalkProgram(DeviceRange(), w);
    if (r != 1) return r;
    const std::uint16_t cfg = CfgBufWord301();
    CfgPinVpp(kCfgPin301, kCfgPin301, 1);
    SetAddrBits(0, addrCount - 1, kCfgWord301);
    SetData(cfg | kCfgSetBits301);
    HwFunc.DelayQ(3);
    PinPulseUs(kPulse301, kPulseLowHigh, kCfgPulseUs);
    CfgPinVpp(kCfgPin301, kCfgPin301, 0);
    DbgPrintf("PgmCY7C276() %04x", cfg);
    return UsbFlush() == -1 ? -1 : 1;
}

int RdCY7C276_301(int type) {
    int ok = 0;
    PowerScope power = Prepare301(2, ok);
    if (ok != 1) return -1;
    CellReader rd;
    rd.width = 16;
    rd.SetAddress = HighAddr301;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        SetAddrBits(0, 7, a);
        ReadWord301();
        return 1;
    };
    const int r = WalkRead(DeviceRange(), rd, type);
    if (r != 1) return r;
    CfgPinVpp(kCfgPin301, kCfgPin301, 1);
    SetAddrBits(0, addrCount - 1, kCfgWord301);
    ReadWord301();
    std::uint32_t got = OpState.read_d;
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        got = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, dataCount - 1));
    }
    CfgPinVpp(kCfgPin301, kCfgPin301, 0);
    got &= 0xFFFF;
    const std::uint16_t buf = CfgBufWord301();
    DbgPrintf("RdCY7C276() %04x read_d:%04x", buf, got);
    if (type == 2) {
        // Stored in the buffer's byte order, as the array's words are.
        const std::uint32_t kept = svByteSwap.Get() != 0 ? ((got & 0xFF) << 8) | (got >> 8) : got;
        SetBufByte(kCfgWord301 * 2, static_cast<std::uint8_t>(kept));
        SetBufByte(kCfgWord301 * 2 + 1, static_cast<std::uint8_t>(kept >> 8));
        return 1;
    }
    if (type == 3) return (buf & kCfgCheckMask301) == (got & kCfgCheckMask301) ? 1 : -1;
    if (type == 0) return got == 0 ? 1 : -1;
    return 1;
}

namespace {

// ------------------------------------------------------------ algorithm 303

constexpr int kAlgo303 = 303;
constexpr int kInitByte303 = 0x800, kSyncFlag303 = 0x801;

struct Map303 {
    std::vector<std::uint8_t> addr, data;
    std::vector<PinLevel> controls;  // in order, with their set-up levels
    int pgm = 0, strobe = 0, special = 0;
    int highBit;  // highest address bit
};

#define LOW20 20, 19, 18, 17, 16, 15, 14, 13
#define LOW19 19, 18, 17, 16, 15, 14, 13, 12
#define DATA24 21, 22, 23, 25, 26, 27, 28, 29
#define DATA28 21, 22, 23, 26, 27, 28, 29, 30

std::optional<Map303> Map303Of(int sub, int pins) {
    switch (sub) {
        case 0:
            return Map303{{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 37, 36, 35, 34},
                          {DATA24},
                          {{33, kLvLow}, {32, kLvHigh}, {31, kLvHigh}, {30, kLvLow}},
                          0, 32, 0, 13};
        case 1:
            return Map303{{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 37, 36, 35, 34, 33},
                          {DATA24},
                          {{32, kLvHigh}, {31, kLvHigh}, {30, kLvLow}},
                          0, 32, 0, 14};
        case 2:
        case 3: {
            const bool p24 = pins == 24;
            if (!p24 && pins != 28) return std::nullopt;
            Map303 m = p24 ? Map303{{LOW20, 35, 34, 33}, {DATA24}, {}, 0, 0, 0, 10}
                           : Map303{{LOW19, 37, 36, 35}, {DATA28}, {}, 0, 0, 0, 10};
            const int c0 = p24 ? 30 : 32, c1 = p24 ? 31 : 33, c2 = p24 ? 32 : 34;
            if (sub == 2) {
                m.pgm = c0, m.strobe = c1, m.special = c2;
            } else {
                m.strobe = c2;
            }
            // Every control rests high; the read strobe and the program pin are active low.
            m.controls = {{static_cast<std::uint8_t>(c0), kLvHigh},
                          {static_cast<std::uint8_t>(c1), kLvHigh},
                          {static_cast<std::uint8_t>(c2), kLvHigh}};
            return m;
        }
        case 4:
        case 5: {
            const int high = sub == 4 ? 11 : 12;
            if (pins == 24) return Map303{{LOW20, 35, 34, 33, 31, 30}, {DATA24}, {{32, kLvHigh}}, 0, 32, 0, high};
            if (pins == 28) return Map303{{LOW19, 37, 36, 35, 33, 32}, {DATA28}, {{34, kLvHigh}}, 0, 34, 0, high};
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

Map303 m303;

PowerScope Prepare303(int op, int& result) {
    result = -1;
    const auto map = Map303Of(SubAlgo, PackagePinCount());
    if (!map) {
        DbgPrintf(SubAlgo > 5 ? "Wrong setting" : "Wrong pin info");
        RefusePinMap("PROM");
        return PowerScope([] {});
    }
    // The programming supply goes to the package's VPP pin: the special-read
    // pin of SubAlgo 2, some pin of the others.
    if (SubAlgo == 2 ? PackageVppPin() != map->special : PackageVppPin() == 0) {
        RefusePinMap("PROM");
        return PowerScope([] {});
    }
    m303 = *map;
    ReadBackSettings(1024, kBatch);
    DevPins = {};
    std::copy(m303.addr.begin(), m303.addr.begin() + std::min<std::size_t>(m303.addr.size(), m303.highBit + 1),
              DevPins.addr.begin());
    std::copy(m303.data.begin(), m303.data.end(), DevPins.data.begin());
    DevPins.Pgm = static_cast<std::uint8_t>(m303.pgm);
    DevPins.Oe = static_cast<std::uint8_t>(m303.strobe);
    DevPins.Vpp = static_cast<std::uint8_t>(m303.special);
    LoadDevPinGroups();
    if (SubAlgo == 2) OpState.blankchar = 0x00;
    const int level = PinSupplyLevel(op);
    HwFunc.SetPull(1, level);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    SetPinLevels(m303.controls);
    SetAddrBits(0, addrCount - 1, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, level);
    HwFunc.DelayMs(1);
    if (SubAlgo == 2) HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    result = 1;
    return PowerScope([] {
        if (SubAlgo == 2) HwFunc.VppOnOff(0, kRestVpp);
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        HwFunc.GndOnOff(0);
        HwFunc.Delay(100);
        UsbFlush();
        PowerDownSocket();
    });
}

void Read303() {
    HwFunc.SetPin(m303.strobe, kLow);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, dataCount - 1);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v);
    HwFunc.SetPin(m303.strobe, kHigh);
}

PulseSteps Steps303() {
    PulseSteps s;
    s.BatchSetup = [](std::uint32_t a) { SetAddrBits(8, m303.highBit, a >> 8); };
    s.CellSetup = [](std::uint32_t a) { SetAddrBits(0, 7, a); };
    s.Pulse = [] {
        SetData(OpState.pgm_d);
        HwFunc.DelayQ(2);
        const auto us = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0));
        if (SubAlgo == 2) {
            PinPulseUs(m303.pgm, kPulseLowHigh, us);
        } else {
            HwFunc.VppOnOff(1, pg.Vpp / 10);
            HwFunc.DelayUs(us);
            HwFunc.VppOnOff(0, kRestVpp);
        }
        HwFunc.DelayQ(2);
        FloatData();
        return 1;
    };
    s.AfterPulse = Read303;
    return s;
}

// A configuration location of the registered part: its address, A1 on the
// programming supply, the byte, and a program pulse.
void PgmCfg303(std::uint32_t addr, std::uint32_t value, std::uint32_t us) {
    const int a1 = DevPins.addr[1];
    SetAddrBits(0, addrCount - 1, addr);
    CfgPinVpp(a1, m303.special, 1);
    HwFunc.DelayQ(2);
    SetData(value);
    HwFunc.DelayQ(2);
    PinPulseUs(m303.pgm, kPulseLowHigh, us);
    HwFunc.DelayQ(2);
    FloatData();
    CfgPinVpp(a1, m303.special, 0);
    HwFunc.Delay(100);
}

}  // namespace

int PgmWS57C51_303() {
    int r = 0;
    PowerScope power = Prepare303(1, r);
    if (r != 1) return -1;
    r = PgmLoop8Pulse(ChipStart, ChipEnd, Steps303());
    if (r != 1 || SubAlgo != 2) return r;
    const std::uint8_t init = GetBufByte(kInitByte303), sync = GetBufByte(kSyncFlag303);
    PgmCfg303(0, init, static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    DbgPrintf("PgmWS57C51() InitByte:%02X", init);
    if (sync == 1) PgmCfg303(1, 1, kCfgPulseUs);
    DbgPrintf("PgmWS57C51() SynchronousEnabled:%02X", sync);
    return UsbFlush() == -1 ? -1 : 1;
}

int RdWS57C51_303(int type) {
    int r = 0;
    PowerScope power = Prepare303(2, r);
    if (r != 1) return -1;
    const PulseSteps s = Steps303();
    CellReader rd;
    rd.SetAddress = s.BatchSetup;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        SetAddrBits(0, 7, a);
        Read303();
        return 1;
    };
    r = WalkRead(DeviceRange(), rd, type);
    if (r != 1 || SubAlgo != 2) return r;
    HwFunc.SetLevel(ChannelOf(m303.special), kRestVpp);
    SetAddrBits(0, addrCount - 1, 0);
    HwFunc.SetPin(m303.special, kLow);
    HwFunc.Delay(10);
    std::uint32_t init = 0;
    if (ReadDataNow(init) != 1) return -1;
    DbgPrintf("RdWS57C51() InitByte:%02X", init & 0xFF);
    // The init byte follows the array in the buffer.
    OpState.Cur = kInitByte303;
    OpState.read_d = init & 0xFF;
    return BlkRdVfy8(type);
}

namespace {

// ------------------------------------------------------------ algorithm 320

constexpr int kAlgo320 = 320;

struct Map320 {
    int pins, sub;
    std::vector<std::uint8_t> addr, data;
    std::uint8_t P, O, V;
    std::array<std::uint8_t, kAux> aux;  // X1..X5
};

#define L20 20, 19, 18, 17, 16, 15, 14, 13
#define L19 19, 18, 17, 16, 15, 14, 13, 12
#define D24 21, 22, 23, 25, 26, 27, 28, 29
#define D28 21, 22, 23, 26, 27, 28, 29, 30
const Map320 kMaps320[] = {
    {24, 0, {L20, 35}, {D24}, 30, 31, 32, {33, 34, 0, 0, 0}},
    {24, 1, {L20, 35, 34}, {D24}, 30, 31, 32, {33, 0, 0, 0, 0}},
    {24, 2, {L20, 35, 34, 33}, {D24}, 30, 31, 32, {}},
    {24, 4, {L20}, {D24}, 34, 35, 31, {0, 0, 32, 33, 30}},
    {28, 0, {L19, 37}, {D28}, 32, 33, 34, {35, 36, 0, 0, 0}},
    {28, 1, {L19, 37, 36}, {D28}, 32, 33, 34, {35, 0, 0, 0, 0}},
    {28, 2, {L19, 37, 36, 35}, {D28}, 32, 33, 34, {}},
    {28, 3, {L20, 12, 11, 37, 36, 35, 34}, {D24}, 33, 31, 32, {}},
    {28, 4, {L19}, {D28}, 36, 37, 33, {0, 0, 34, 35, 32}},
    {28, 5, {20, 19, 16, 15, 14, 13, 12, 11, 37, 36, 35, 34, 33}, {D24}, 17, 30, 32, {0, 0, 18, 0, 0}},
    {28, 6, {L20}, {D24}, 34, 35, 32, {0, 0, 30, 31, 33}},
    {28, 9, {L20, 12, 11, 37, 36, 35, 34, 33}, {D24}, 31, 30, 32, {}},
    {28, 10, {L20, 35, 34, 31, 33, 12, 36, 37}, {D24}, 30, 32, 11, {}},
    {28, 11, {L20, 12, 11, 37, 36, 35, 34}, {D24}, 31, 30, 32, {0, 0, 0, 33, 0}},
    {28, 12, {L20, 35, 34, 1, 2, 12, 36, 37, 11}, {D24}, 31, 30, 32, {0, 0, 0, 33, 0}},
    {32, 6, {L19}, {D28}, 36, 37, 33, {0, 0, 31, 32, 35}},
    {32, 7, {20, 19, 14, 13, 12, 11, 10, 9, 39, 38, 37, 36, 32, 17, 18, 31}, {D24}, 15, 30, 34, {0, 0, 35, 0, 0}},
    {32, 9, {L19, 11, 10, 39, 38, 37, 36, 35}, {D28}, 32, 31, 33, {}},
    {32, 10, {L19, 37, 36, 32, 35, 11, 38, 39}, {D28}, 31, 33, 10, {}},
    {32, 13, {19, 18, 17, 15, 14, 13, 12, 11, 10, 9, 39, 38, 37, 36}, {21, 22, 23, 25, 26, 27, 28, 30}, 32, 31, 34,
     {0, 0, 0, 35, 0}},
};
#undef L20
#undef L19
#undef D24
#undef D28

Map320 m320;
int X(int n) { return m320.aux[static_cast<std::size_t>(n - 1)]; }

void Pulse320(std::uint32_t us) {
    HwFunc.Delay(10);
    PinPulseUs(m320.P, kPulseLowHigh, us);
    HwFunc.Delay(10);
}

void HighAddr320(std::uint32_t a) {
    switch (SubAlgo) {
        case 4:
        case 6:
            SetAddrBits(0, 7, a >> 8);
            PinPulse(X(4), kPulseHighLow);
            break;
        case 11:
        case 13:
            SetAddrBits(12, 13, a >> 14);
            PinPulse(X(4), kPulseHighLow);
            SetAddrBits(8, 13, a >> 8);
            break;
        case 12:
            SetAddrBits(8, 8, a >> 11);
            SetAddrBits(9, 9, a >> 10);
            PinPulse(X(4), kPulseHighLow);
            SetAddrBits(8, 9, a >> 8);
            SetAddrBits(12, 15, a >> 12);
            break;
        default: SetAddrBits(8, 15, a >> 8); break;
    }
}

void Read320() {
    HwFunc.SetPin(m320.O, kLow);
    HwFunc.DelayQ(3);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, dataCount - 1);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v);
    HwFunc.SetPin(m320.O, kHigh);
}

void BytePulse320(std::uint32_t us) {
    SetData(OpState.pgm_d);
    Pulse320(us);
    FloatData();
}

PowerScope Prepare320(int op, int& result) {
    result = -1;
    const int pins = PackagePinCount();
    const Map320* map = nullptr;
    for (const auto& m : kMaps320)
        if (m.pins == pins && m.sub == SubAlgo) map = &m;
    if (!map || PackageVppPin() != map->V) {
        DbgPrintf("Wrong pin info");
        RefusePinMap("PROM");
        return PowerScope([] {});
    }
    m320 = *map;
    ReadBackSettings(kBatch, kBatch);
    OpState.blankchar = CurDevName.rfind("CY7C271A", 0) == 0 ? 0xFF : 0x00;
    DevPins = {};
    std::copy(m320.addr.begin(), m320.addr.end(), DevPins.addr.begin());
    std::copy(m320.data.begin(), m320.data.end(), DevPins.data.begin());
    DevPins.Pgm = m320.P, DevPins.Oe = m320.O, DevPins.Vpp = m320.V;
    DevPins.aux = m320.aux;
    LoadDevPinGroups();
    const int level = PinSupplyLevel(op);
    HwFunc.SetPull(1, level);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : {static_cast<int>(m320.P), static_cast<int>(m320.O), static_cast<int>(m320.V), X(1), X(2)})
        SetPinIf(p, kHigh);
    for (int n : {3, 4, 5}) SetPinIf(X(n), kLow);
    SetAddrBits(0, addrCount - 1, 0);
    HwFunc.VccOnOff(1, level);
    HwFunc.DelayMs(10);
    result = 1;
    return PowerScope([] {
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        HwFunc.GndOnOff(0);
        UsbFlush();
        PowerDownSocket();
    });
}

void SupplyOn320() {
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.SetPin(m320.V, kFloat);
    HwFunc.Delay(10);
}

void SupplyOff320() {
    HwFunc.SetPin(m320.V, kHigh);
    HwFunc.VppOnOff(0, kRestVpp);
}

int AddrPin(int n) { return DevPins.addr[static_cast<std::size_t>(n)]; }

void SetAddr320(std::uint32_t a) { SetAddrBits(0, addrCount - 1, a); }

void PgmCfg235() {
    DbgPrintf("PgmCfg235");
    CfgPinVpp(AddrPin(1), m320.V, 1);
    SetAddr320(0x400);
    HwFunc.SetPin(AddrPin(2), kLow);
    HwFunc.SetPin(m320.P, kLow);
    HwFunc.SetPin(m320.O, kHigh);
    SetPinIf(X(1), kHigh);
    SetData(GetBufByte(0x400));
    Pulse320(kCfgPulseUs);
    CfgPinVpp(AddrPin(1), m320.V, 0);
}

void PgmCfg245() {
    DbgPrintf("PgmCfg245");
    CfgPinVpp(AddrPin(0), m320.V, 1);
    SetAddr320(0x800);
    HwFunc.SetPin(AddrPin(3), kLow);
    SetData(GetBufByte(0x800));
    Pulse320(kCfgPulseUs);
    FloatData();
    SetAddr320(0x801);
    if (GetBufByte(0x801) == 1) {
        HwFunc.SetPin(AddrPin(3), kHigh);
        Pulse320(kCfgPulseUs);
    }
    CfgPinVpp(AddrPin(0), m320.V, 0);
}

void PgmCfg2000() {
    CfgPinVpp(AddrPin(1), m320.V, 1);
    CfgPinVpp(AddrPin(5), m320.V, 1);
    SetAddr320(0x2000);
    HwFunc.SetPin(AddrPin(0), kHigh);
    HwFunc.SetPin(AddrPin(6), kHigh);
    SetData(GetBufByte(0x2000));
    Pulse320(kCfgPulseUs);
    FloatData();
    SetAddr320(0x2001);
    HwFunc.SetPin(AddrPin(0), kLow);
    for (int n : {2, 6, 11, 12}) HwFunc.SetPin(AddrPin(n), kHigh);
    const std::uint8_t flag = GetBufByte(0x2001);
    if (flag == 1) {
        Pulse320(kCfgPulseUs);
    } else if (flag == 2) {
        HwFunc.SetPin(AddrPin(2), kLow);
        Pulse320(kCfgPulseUs);
    }
    CfgPinVpp(AddrPin(1), m320.V, 0);
    CfgPinVpp(AddrPin(5), m320.V, 0);
}

}  // namespace

int PgmCY7C2xx_320() {
    int r = 0;
    PowerScope power = Prepare320(1, r);
    if (r != 1) return -1;
    SupplyOn320();
    PulseSteps s;
    s.BatchSetup = HighAddr320;
    s.CellSetup = [](std::uint32_t a) { SetAddrBits(0, 7, a); };
    s.Pulse = [] {
        BytePulse320(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
        return 1;
    };
    s.AfterPulse = Read320;
    s.OverPgm = BytePulse320;
    r = PgmLoop8Pulse(ChipStart, ChipEnd, s);
    if (r == 1) {
        if (SubAlgo == 1 && DevNameIs("CY7C235A")) PgmCfg235();
        if (SubAlgo == 2 && DevNameIs("CY7C245A")) PgmCfg245();
        if (SubAlgo == 5) PgmCfg2000();
    }
    SupplyOff320();
    if (r == 1 && UsbFlush() == -1) return -1;
    return r;
}

int RdCY7C2xx_320(int type) {
    int r = 0;
    PowerScope power = Prepare320(2, r);
    if (r != 1) return -1;
    SupplyOn320();
    CellReader rd;
    rd.SetAddress = HighAddr320;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        SetAddrBits(0, 7, a);
        Read320();
        return 1;
    };
    r = WalkRead(DeviceRange(), rd, type);
    SupplyOff320();
    if (r != 1) return r;
    HwFunc.Delay(100);
    const bool c235 = SubAlgo == 1 && DevNameIs("CY7C235A"), c245 = SubAlgo == 2 && DevNameIs("CY7C245A");
    if (!c235 && !c245) return 1;
    HwFunc.SetPin(m320.O, kLow);
    HwFunc.SetPin(m320.V, kLow);
    if (c235) {
        SetPinIf(X(1), kLow);
        HwFunc.SetPin(m320.P, kFloat);
    }
    std::uint32_t v = 0;
    if (ReadDataNow(v) != 1) return -1;
    const std::uint32_t at = c235 ? 0x400 : 0x800;
    if (type == 0) return (v & 0xFF) == 0 ? 1 : -1;
    std::uint8_t stored = GetBufByte(at);
    const int c = ChkData8(stored, v, 0xFF, type);
    if (type == 2) {
        SetBufByte(at, stored);
        if (c245) SetBufByte(0x801, 0);
    }
    return c;
}

void RegisterConfigByteProms() {
    auto add = [](int algo, int (*rd)(int), int (*pgm)()) {
        AlgoRecord r;
        r.Group = 0;
        r.Read = rd;
        r.Program = pgm;
        AddAlgoRecord(AlgoTableId::Main, algo, r);
    };
    add(kAlgo301, RdCY7C276_301, PgmCY7C276_301);
    add(kAlgo303, RdWS57C51_303, PgmWS57C51_303);
    add(kAlgo320, RdCY7C2xx_320, PgmCY7C2xx_320);
}

}  // namespace fennick
