// Bipolar fuse PROMs on the pin-map bus of the USB programmers.
//   586  82S series: VCC raised, the output at VPP while the chip is enabled.
//   590  MH74S187/287: VCC raised, the output grounded for the pulse.
//   588  AM27S series: the output ramped to 20 V, then the chip enable to 15 V.
//   585  HM-7648/7649: blank reads all ones; VCC at 12 V, the output at VPP.
//   589  WS57C43/49/51/71/191/291 CMOS one-time PROMs in the bipolar
//        pinouts: blank reads all ones; programmed EPROM-style, the byte on
//        the outputs and one pulse on the package's programming pin, page by
//        page through the pulse-and-verify loop.
// Reading is an ordinary bus read; programming reads each byte back before
// every pass and pulses only the bits that still differ.
#include "algo/mcu/bipolar_prom.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "catalogue/packages.h"
#include "core/device_entry.h"
#include "core/log.h"
#include "engine/algo_registry.h"
#include "engine/bus/pin_bus.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo586 = 586, kAlgo590 = 590, kAlgo588 = 588, kAlgo585 = 585, kAlgo589 = 589;
constexpr std::uint16_t kOps = 1055;  // blank check, program, read, verify, compare, auto
constexpr int kVccNormal = 50;        // 0.1 V
constexpr int kEnableChannel = 3;     // the AM27S chip-enable supply
constexpr int kAm27sDataLevel = 200, kAm27sEnableLevel = 150, kAm27sVcc = 53;
constexpr int kStrobePin588 = 30;
constexpr std::uint32_t kBatch = 16, kLargeBatch588 = 256, kLargeSize588 = 4095;

// The member constants.
struct PromMember {
    int algo;
    int blank;     // the blank value of the blank check
    int raisedVcc; // VCC while programming, 0.1 V
    int tries;     // read-and-pulse passes per address
};
constexpr std::array<PromMember, 5> kMembers = {{
    {kAlgo586, 0x00, 87, 5},
    {kAlgo590, 0x00, 105, 5},
    {kAlgo588, 0x00, kAm27sVcc, 5},
    {kAlgo585, 0xFF, 120, 10},
    {kAlgo589, 0xFF, 0, 5},  // VCC is the row's programming VCC; no raise
}};

// The WS57C parts: reads batched 256 at a time, programmed in pages of 128
// with five tries whatever the selection set, and the programming supply
// back at 5.0 V between pulses.
constexpr int kWs57cVfyPage = 256, kWs57cPage = 128, kWs57cRetry = 5, kWs57cVppRest = 50;

constexpr PinBusMap Map(std::initializer_list<int> addr, std::initializer_list<int> data,
                        std::initializer_list<int> low, std::initializer_list<int> high, int vcc) {
    PinBusMap m{};
    std::size_t i = 0;
    for (int p : addr) m.Addr[i++] = static_cast<std::uint8_t>(p);
    m.AddrBits = static_cast<std::uint8_t>(i);
    i = 0;
    for (int p : data) m.Data[i++] = static_cast<std::uint8_t>(p);
    m.DataBits = static_cast<std::uint8_t>(i);
    i = 0;
    for (int p : low) m.ActiveLow[i++] = static_cast<std::uint8_t>(p);
    i = 0;
    for (int p : high) m.ActiveHigh[i++] = static_cast<std::uint8_t>(p);
    m.Vpp = static_cast<std::uint8_t>(vcc);
    m.Gnd = 24;
    return m;
}

#define D4 28, 27, 26, 25
#define D8A 17, 18, 19, 20, 21, 22, 23, 25
#define D8B 20, 21, 22, 23, 25, 26, 27, 28
#define D8C 21, 22, 23, 25, 26, 27, 28, 29
constexpr PinBusMap k256x4 = Map({21, 22, 23, 20, 19, 18, 17, 31}, {D4}, {29, 30}, {}, 32);
constexpr PinBusMap k512x4 = Map({21, 22, 23, 20, 19, 18, 17, 31, 30}, {D4}, {29}, {}, 32);
constexpr PinBusMap k1Kx4 = Map({20, 21, 22, 19, 18, 17, 16, 32, 31, 30}, {29, 28, 27, 26}, {23, 25}, {}, 33);
constexpr PinBusMap k2Kx4 = Map({20, 21, 22, 19, 18, 17, 16, 32, 31, 30, 23}, {29, 28, 27, 26}, {25}, {}, 33);
constexpr PinBusMap k32x8 = Map({26, 27, 28, 29, 30}, {D8A}, {31}, {}, 32);
constexpr PinBusMap k256x8 = Map({15, 16, 17, 18, 19, 31, 32, 33}, {D8B}, {29, 30}, {}, 34);
constexpr PinBusMap k512x8_24 = Map({20, 19, 18, 17, 16, 15, 14, 13, 35}, {D8C}, {33, 32}, {31, 30}, 36);
constexpr PinBusMap k512x8_20 = Map({15, 16, 17, 18, 19, 30, 31, 32, 33}, {D8B}, {29}, {}, 34);
constexpr PinBusMap k1Kx8 = Map({20, 19, 18, 17, 16, 15, 14, 13, 35, 34}, {D8C}, {33, 32}, {31, 30}, 36);
constexpr PinBusMap k2Kx8 = Map({20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 33}, {D8C}, {32}, {31, 30}, 36);
constexpr PinBusMap k512x8_588 = Map({20, 19, 18, 17, 16, 15, 14, 13, 35}, {D8C}, {33}, {}, 36);
constexpr PinBusMap k1Kx8_588 = Map({20, 19, 18, 17, 16, 15, 14, 13, 35, 34}, {D8C}, {33}, {}, 36);
constexpr PinBusMap k2Kx8_588 = Map({20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 33}, {D8C}, {31}, {}, 36);
constexpr PinBusMap k16Kx8 =
    Map({20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 37, 36, 35, 34}, {D8C}, {33, 32, 30}, {31}, 38);
// The WS57C parts.
constexpr PinBusMap kWs4Kx8 = Map({20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 33, 31}, {D8C}, {32}, {30}, 36);
constexpr PinBusMap kWs8Kx8 = Map({20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 33, 31, 30}, {D8C}, {32}, {}, 36);
constexpr PinBusMap kWs16Kx8 =
    Map({20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 37, 36, 35, 34}, {D8C}, {33, 32, 30}, {31}, 38);
constexpr PinBusMap kWs32Kx8 =
    Map({20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 37, 36, 35, 34, 33}, {D8C}, {30, 32}, {31}, 38);
constexpr PinBusMap kWs2Kx8 = Map({20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 33}, {D8C}, {32}, {31, 30}, 36);
#undef D4
#undef D8A
#undef D8B
#undef D8C

struct MapRow {
    int algo;
    int subAlgo;
    const PinBusMap* map;
};
constexpr std::array<MapRow, 28> kMaps = {{
    {kAlgo586, 1, &k256x4},     {kAlgo586, 2, &k512x4},      {kAlgo586, 3, &k1Kx4},
    {kAlgo586, 4, &k2Kx4},      {kAlgo586, 5, &k32x8},       {kAlgo586, 6, &k256x8},
    {kAlgo586, 7, &k512x8_24},  {kAlgo586, 8, &k512x8_20},   {kAlgo586, 9, &k1Kx8},
    {kAlgo586, 10, &k2Kx8},     {kAlgo590, 1, &k256x4},      {kAlgo588, 1, &k512x4},
    {kAlgo588, 2, &k2Kx4},      {kAlgo588, 3, &k32x8},       {kAlgo588, 4, &k256x4},
    {kAlgo588, 5, &k256x8},     {kAlgo588, 6, &k512x8_588},  {kAlgo588, 7, &k512x8_20},
    {kAlgo588, 8, &k1Kx4},      {kAlgo588, 9, &k1Kx8_588},   {kAlgo588, 10, &k2Kx8_588},
    {kAlgo588, 11, &k16Kx8},    {kAlgo585, 1, &k512x8_20},   {kAlgo589, 1, &kWs4Kx8},
    {kAlgo589, 2, &kWs8Kx8},    {kAlgo589, 3, &kWs16Kx8},    {kAlgo589, 4, &kWs32Kx8},
    {kAlgo589, 5, &kWs2Kx8},
}};

// Pins the AM27S members hold at a fixed level after power-up (pin, level).
struct FixedPins {
    int subAlgo;
    std::array<std::array<int, 2>, 4> pins;  // {0, 0} ends the list
};
constexpr std::array<FixedPins, 3> kFixed588 = {{
    {6, {{{30, 0}, {34, 1}, {32, 1}, {31, 0}}}},
    {9, {{{30, 0}, {31, 0}, {32, 1}, {0, 0}}}},
    {10, {{{30, 0}, {32, 1}, {0, 0}, {0, 0}}}},
}};

const PromMember* member = nullptr;

int DataBits() { return PinBus.DataBits; }
std::uint32_t DataMask() { return (1u << DataBits()) - 1; }
int DataPin(int bit) { return PinBus.Data[static_cast<std::size_t>(bit)]; }
bool Strobed588() {
    return member->algo == kAlgo588 && (SubAlgo == 6 || SubAlgo == 9 || SubAlgo == 10);
}
int Vout1() { return pg.Vpp / 10; }

const PinBusMap* MapOf(int algo) {
    for (const MapRow& r : kMaps)
        if (r.algo == algo && r.subAlgo == SubAlgo) return r.map;
    return nullptr;
}

// The WS57C parts take their programming pulse on the pin the package row
// names. A package that names none, or one the bus map drives as an address,
// data or enable line, would put the programming voltage against the
// programmer's own driver: such a program is refused before any supply.
bool Ws57cProgrammingPinOk(const PinBusMap& map) {
    const PinInfoRow& row = PinInfo(CurDev.PinStyle);
    const int pin = row.VppPin == 0 ? 0 : row.VppPinPos;
    bool onBus = false;
    for (std::size_t i = 0; i < map.AddrBits; ++i) onBus = onBus || map.Addr[i] == pin;
    for (std::size_t i = 0; i < map.DataBits; ++i) onBus = onBus || map.Data[i] == pin;
    if (pin >= 1 && pin <= 48 && !onBus) return true;
    LogPrintfRed("Package %d gives %s no programming pin of its own: programming is not available.",
                 static_cast<int>(CurDev.PinStyle), CurDevName);
    return false;
}

void PowerDownProm() {
    HwFunc.SetLevel(1, member->algo == kAlgo585 ? Vout1() : 0);
    HwFunc.SetLevel(2, member->algo == kAlgo585 ? Vout1() : 0);
    SetPinBusCtrl(PinBus, false);
    HwFunc.DelayMs(1);
    PinBusPowerOff(PinBus);
    UsbFlush();
    PowerDownSocket();
}

// The set-up of each member: op 1 program, 2 read. A sub-algorithm without
// a map is refused before any supply is switched on.
PowerScope SetupProm(int algo, int op, int& result) {
    result = -1;
    for (const PromMember& m : kMembers)
        if (m.algo == algo) member = &m;
    ClearPinBusMap(PinBus);
    OpState.blankchar = member->blank;
    const PinBusMap* map = MapOf(algo);
    if (!map) {
        DbgPrintf("%s() Error! Wrong setting", "Init");
        LogLine("Wrong setting!");
        return PowerScope([] {});
    }
    if (algo == kAlgo589 && op == 1 && !Ws57cProgrammingPinOk(*map)) return PowerScope([] {});
    PinBus = *map;
    if (PinBusPowerOn(PinBus, op) != 1) return PowerScope([] { PowerDownSocket(); });
    if (algo == kAlgo589) {
        USB_Func.VfyPage = kWs57cVfyPage;
        OpState.Page = kWs57cPage;
        USB_Func.PgmPage = kWs57cPage;
        pg.Retry = kWs57cRetry;
    } else {
        USB_Func.VfyPage = USB_Func.PgmPage = static_cast<std::int32_t>(std::min<std::uint32_t>(kBatch, CurDev.Size));
        OpState.AddrMod = kBatch;
    }
    if (algo == kAlgo588 && CurDev.Size > kLargeSize588) {
        USB_Func.VfyPage = static_cast<std::int32_t>(kLargeBatch588);
        OpState.AddrMod = kLargeBatch588;
    }
    switch (algo) {
        case kAlgo586:
            DbgPrintf("pg.Tpwp:%dus Vout1:%d Vccp:%d", pg.Tpwp, Vout1(), SubAlgo == 5 ? 100 : member->raisedVcc);
            break;
        case kAlgo590: DbgPrintf("pg.Tpwp:%dus Vccp:%d", pg.Tpwp, member->raisedVcc); break;
        case kAlgo588:
            for (const FixedPins& f : kFixed588)
                if (f.subAlgo == SubAlgo)
                    for (const auto& [pin, level] : f.pins)
                        if (pin) HwFunc.SetPin(pin, level);
            DbgPrintf("pg.Tpwp:%dus Vop:%d Vcsp:%d Vccp:%d", pg.Tpwp, kAm27sDataLevel, kAm27sEnableLevel, kAm27sVcc);
            break;
        case kAlgo585:
            DbgPrintf("pg.Tpwp:%d Vph:%d Vope:%d", pg.Tpwp, member->raisedVcc, Vout1());
            if (op == 1) {
                HwFunc.SetLevel(1, Vout1());
                HwFunc.SetLevel(2, Vout1());
            }
            break;
        default: break;
    }
    HwFunc.DelayMs(1);
    if (algo != kAlgo585) UsbFlush();
    result = 1;
    return PowerScope(PowerDownProm);
}

void Strobe588() {
    if (!Strobed588()) return;
    HwFunc.SetPin(kStrobePin588, 1);
    HwFunc.SetPin(kStrobePin588, 0);
}

// Read callback of 586, 590 and 588: address, chip enabled, 3 us, sample,
// chip disabled.
int ReadCell(int, std::uint32_t) {
    WrPinBusAddr(PinBus, OpState.CurAddr);
    SetPinBusCtrl(PinBus, true);
    Strobe588();
    HwFunc.DelayUs(3);
    const auto v = HwFunc.RdGroup(kPinBusDataGroup, 0, DataBits() - 1);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v) & DataMask();
    SetPinBusCtrl(PinBus, false);
    return 1;
}

// The 585 is enabled once for the whole loop; its callback only addresses
// and samples.
int ReadCell585(int, std::uint32_t) {
    WrPinBusAddr(PinBus, OpState.CurAddr);
    const auto v = HwFunc.RdGroup(kPinBusDataGroup, 0, DataBits() - 1);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v) & DataMask();
    return 1;
}

// The byte now, the queue run first on the USB models; -1 when it fails.
std::int64_t SampleNow(bool toggleEnable) {
    if (toggleEnable) SetPinBusCtrl(PinBus, true);
    Strobe588();
    HwFunc.DelayUs(3);
    const auto direct = HwFunc.RdGroup(kPinBusDataGroup, 0, DataBits() - 1);
    if (toggleEnable) SetPinBusCtrl(PinBus, false);
    std::uint32_t v = static_cast<std::uint32_t>(direct);
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        v = static_cast<std::uint32_t>(HwFunc.GetGroup(kPinBusDataGroup, 0, DataBits() - 1));
    }
    OpState.read_d = v & DataMask();
    return OpState.read_d;
}

// The bits a pass pulses: those the buffer wants away from the blank value
// that the chip does not show yet.
std::uint32_t BitsToBlow(std::uint32_t want, std::uint32_t now) {
    return member->blank ? (~want & now) & DataMask() : (want & ~now) & DataMask();
}

void FusePulse586(int bit) {
    const int pin = DataPin(bit);
    VppPinSwitch(pin, 1, Vout1());
    HwFunc.DelayUs(30);
    SetPinBusCtrl(PinBus, true);
    HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    SetPinBusCtrl(PinBus, false);
    HwFunc.DelayUs(30);
    VppPinSwitch(pin, 0, 0);
    HwFunc.DelayUs(30);
    UsbFlush();
}

int PgmCell586(int, std::uint32_t value) {
    const std::uint32_t want = value & DataMask();
    WrPinBusAddr(PinBus, OpState.CurAddr);
    FloatPinBusData(PinBus);
    const int raised = SubAlgo == 5 ? 100 : member->raisedVcc;
    for (int attempt = 0; attempt < member->tries; ++attempt) {
        const std::int64_t now = SampleNow(true);
        if (now < 0) return -1;
        if (static_cast<std::uint32_t>(now) == want) return 1;
        HwFunc.DelayUs(10);
        SetPinBusVpp(PinBus, raised);
        HwFunc.DelayUs(40);
        const std::uint32_t blow = BitsToBlow(want, static_cast<std::uint32_t>(now));
        for (int bit = 0; bit < DataBits(); ++bit)
            if ((blow >> bit) & 1) FusePulse586(bit);
        if (SubAlgo == 5) {
            SetPinBusVpp(PinBus, 0);
            HwFunc.DelayUs(80);
        }
        SetPinBusVpp(PinBus, kVccNormal);
        HwFunc.DelayUs(40);
    }
    return -1;
}

void FusePulse590(int bit) {
    const int pin = DataPin(bit);
    HwFunc.DelayUs(100);
    SetPinBusVpp(PinBus, member->raisedVcc);
    HwFunc.DelayUs(100);
    HwFunc.GndPin(pin, 1);
    HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    HwFunc.GndPin(pin, 0);
    HwFunc.DelayUs(100);
    SetPinBusVpp(PinBus, kVccNormal);
    HwFunc.DelayUs(40);
    SetPinBusVpp(PinBus, 0);
    HwFunc.DelayUs(3000);
    SetPinBusVpp(PinBus, kVccNormal);
    HwFunc.DelayUs(40);
    UsbFlush();
}

int PgmCell590(int, std::uint32_t value) {
    const std::uint32_t want = value & DataMask();
    WrPinBusAddr(PinBus, OpState.CurAddr);
    FloatPinBusData(PinBus);
    SetPinBusCtrl(PinBus, true);
    for (int attempt = 0; attempt < member->tries; ++attempt) {
        const std::int64_t now = SampleNow(false);
        if (now < 0) return -1;
        if (static_cast<std::uint32_t>(now) == want) return 1;
        SetPinBusCtrl(PinBus, true);
        const std::uint32_t blow = BitsToBlow(want, static_cast<std::uint32_t>(now));
        for (int bit = 0; bit < DataBits(); ++bit)
            if ((blow >> bit) & 1) FusePulse590(bit);
    }
    return -1;
}

void FusePulse588(int bit) {
    const int pin = DataPin(bit);
    const int channel = pin % 2 ? 1 : 2;
    const int enable = PinBus.ActiveLow[0];
    HwFunc.VppPin(pin, 1);
    HwFunc.RampUp(channel, 0, kAm27sDataLevel, 10, 10);
    HwFunc.DelayUs(10);
    HwFunc.VccPin(enable, 1);
    HwFunc.RampUp(kEnableChannel, 0, kAm27sEnableLevel, 1, 20);
    HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    HwFunc.VppPin(pin, 0);
    HwFunc.SetLevel(channel, 0);
    HwFunc.DelayUs(10);
    SupplyPinSwitch(kEnableChannel, enable, 0, 0);
    HwFunc.DelayUs(5000);
    UsbFlush();
}

int PgmCell588(int, std::uint32_t value) {
    const std::uint32_t want = value & DataMask();
    if (want == 0) return 1;
    WrPinBusAddr(PinBus, OpState.CurAddr);
    FloatPinBusData(PinBus);
    for (int attempt = 0; attempt < member->tries; ++attempt) {
        const std::int64_t now = SampleNow(true);
        if (now < 0) return -1;
        if (static_cast<std::uint32_t>(now) == want) return 1;
        HwFunc.DelayUs(10);
        SetPinBusVpp(PinBus, kAm27sVcc);
        HwFunc.DelayUs(50);
        const std::uint32_t blow = BitsToBlow(want, static_cast<std::uint32_t>(now));
        for (int bit = 0; bit < DataBits(); ++bit)
            if ((blow >> bit) & 1) FusePulse588(bit);
        SetPinBusVpp(PinBus, kVccNormal);
        HwFunc.DelayUs(50);
    }
    return -1;
}

int PgmCell585(int, std::uint32_t value) {
    const std::uint32_t want = value & DataMask();
    WrPinBusAddr(PinBus, OpState.CurAddr);
    SetPinBusCtrl(PinBus, true);
    FloatPinBusData(PinBus);
    for (int attempt = 0; attempt < member->tries; ++attempt) {
        HwFunc.DelayUs(5);
        const std::int64_t now = RdPinBusData(PinBus);
        if (now < 0) return -1;
        const std::uint32_t read = static_cast<std::uint32_t>(now) & DataMask();
        OpState.read_d = read;
        if (read == want) return 1;
        WrPinBusData(PinBus, 0xFF);
        HwFunc.DelayUs(10);
        SetPinBusCtrl(PinBus, false);
        HwFunc.DelayUs(10);
        SetPinBusVpp(PinBus, member->raisedVcc);
        HwFunc.DelayUs(10);
        const std::uint32_t blow = BitsToBlow(want, read);
        for (int bit = 0; bit < DataBits(); ++bit) {
            if (!((blow >> bit) & 1)) continue;
            HwFunc.DelayUs(20);
            HwFunc.VppPin(DataPin(bit), 1);
            HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
            HwFunc.VppPin(DataPin(bit), 0);
        }
        HwFunc.DelayUs(10);
        SetPinBusVpp(PinBus, OpState.VCCP);
        HwFunc.DelayUs(10);
        FloatPinBusData(PinBus);
        SetPinBusCtrl(PinBus, true);
    }
    return -1;
}

// The WS57C read: data pins to input, chip enabled, 3 us, sample, chip
// disabled. The program loop's read-back is the same without the address.
void SampleWs57c() {
    FloatPinBusData(PinBus);
    SetPinBusCtrl(PinBus, true);
    HwFunc.DelayUs(3);
    const auto v = HwFunc.RdGroup(kPinBusDataGroup, 0, DataBits() - 1);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v) & DataMask();
    SetPinBusCtrl(PinBus, false);
}

int ReadCellWs57c(int, std::uint32_t) {
    WrPinBusAddr(PinBus, OpState.CurAddr);
    SampleWs57c();
    return 1;
}

// One programming pulse: the byte on the outputs, then the programming
// supply through the package's own sequence for the row's pulse width.
int PulseWs57c() {
    WrPinBusData(PinBus, OpState.pgm_d);
    HwFunc.DelayUs(3);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    HwFunc.VppOnOff(0, kWs57cVppRest);
    HwFunc.DelayUs(10);
    return 1;
}

PulseSteps Ws57cSteps() {
    PulseSteps s;
    s.CellSetup = [](std::uint32_t addr) { WrPinBusAddr(PinBus, addr); };
    s.Pulse = PulseWs57c;
    s.AfterPulse = SampleWs57c;
    return s;
}

int ReadProm(int algo, int type) {
    int r = 0;
    PowerScope power = SetupProm(algo, 2, r);
    if (r != 1) return -1;
    if (algo == kAlgo589) return PinBusAddrLoop(ChipStart, ChipEnd, ReadCellWs57c, type);
    if (algo != kAlgo585) return PinBusAddrLoop(ChipStart, ChipEnd, ReadCell, type);
    SetPinBusCtrl(PinBus, true);
    FloatPinBusData(PinBus);
    const int result = PinBusAddrLoop(ChipStart, ChipEnd, ReadCell585, type);
    SetPinBusCtrl(PinBus, false);
    return result;
}

int ProgramProm(int algo, const PinBusCell& cell) {
    int r = 0;
    PowerScope power = SetupProm(algo, 1, r);
    if (r != 1) return -1;
    return PinBusAddrLoop(ChipStart, ChipEnd, cell, 1);
}

// Device rows: width, VPP and pulse width follow from the sub-algorithm.
constexpr std::uint8_t kPhilips = 52, kTesla = 137, kAmd = 2, kHarris = 19;
constexpr std::uint64_t kMask16 = 0x00000000FFFF0000, kMask18 = 0x00000001FFFF8000;
constexpr std::uint64_t kMask20 = 0x00000003FFFFC000, kMask24 = 0x0000000FFFFFF000;

constexpr DevRow Row(std::uint8_t mfg, const char* name, int sub, std::uint32_t size, const char* note,
                     std::uint64_t mask, int package) {
    return {mfg, name, static_cast<std::uint8_t>(sub), size, 500, 0, 0, note, mask, static_cast<std::int16_t>(package), 0};
}

constexpr std::array kRows586 = {
    Row(kPhilips, "82S126", 1, 256, "6.2L", kMask16, 93),   Row(kPhilips, "82S126A", 1, 256, "6.2L", kMask16, 93),
    Row(kPhilips, "82S129", 1, 256, "6.2L", kMask16, 93),   Row(kPhilips, "82S129A", 1, 256, "6.2L", kMask16, 93),
    Row(kPhilips, "82S130", 2, 512, "6.2L", kMask16, 93),   Row(kPhilips, "82S130A", 2, 512, "6.2L", kMask16, 93),
    Row(kPhilips, "82S131", 2, 512, "6.2L", kMask16, 93),   Row(kPhilips, "82S131A", 2, 512, "6.2L", kMask16, 93),
    Row(kPhilips, "82S136", 3, 1024, "6.2L", kMask18, 94),  Row(kPhilips, "82S137", 3, 1024, "6.2L", kMask18, 94),
    Row(kPhilips, "82S184", 4, 2048, "6.2L", kMask18, 94),  Row(kPhilips, "82S185", 4, 2048, "6.2L", kMask18, 94),
    Row(kPhilips, "82S185A", 4, 2048, "6.2L", kMask18, 94), Row(kPhilips, "82S185B", 4, 2048, "6.2L", kMask18, 94),
    Row(kPhilips, "82S23", 5, 32, "6.2L", kMask16, 93),     Row(kPhilips, "82S123", 5, 32, "6.2L", kMask16, 93),
    Row(kPhilips, "82S123A", 5, 32, "6.2L", kMask16, 93),   Row(kPhilips, "82S135", 6, 256, "6.2L", kMask20, 95),
    Row(kPhilips, "82LS135", 6, 256, "6.2L", kMask20, 95),
    Row(kPhilips, "82S140", 7, 512, "6.2L", 0x0000000FFFFFB000, 96),
    Row(kPhilips, "82S141", 7, 512, "6.2L", 0x0000000FFFFFB000, 96),
    Row(kPhilips, "82S146", 8, 512, "6.2L", kMask20, 95),   Row(kPhilips, "82S147", 8, 512, "6.2L", kMask20, 95),
    Row(kPhilips, "82S147A", 8, 512, "6.2L", kMask20, 95),  Row(kPhilips, "82S180", 9, 1024, "6.2L", kMask24, 648),
    Row(kPhilips, "82S181", 9, 1024, "6.2L", kMask24, 648), Row(kPhilips, "82S181A", 9, 1024, "6.2L", kMask24, 648),
    Row(kPhilips, "82S181B", 9, 1024, "6.2L", kMask24, 648), Row(kPhilips, "82S181C", 9, 1024, "6.2L", kMask24, 648),
    Row(kPhilips, "82S190", 10, 2048, "6.2L", kMask24, 648), Row(kPhilips, "82S191", 10, 2048, "6.2L", kMask24, 648),
    Row(kPhilips, "82S191A", 10, 2048, "6.2L", kMask24, 648), Row(kPhilips, "82S191B", 10, 2048, "6.2L", kMask24, 648),
    Row(kPhilips, "82S191C", 10, 2048, "6.2L", kMask24, 648),
};
constexpr std::array kRows590 = {
    Row(kTesla, "MH74S187", 1, 256, "6.3c", kMask16, 93),
    Row(kTesla, "MH74S287", 1, 256, "6.3c", kMask16, 93),
};
constexpr std::array kRows588 = {
    Row(kAmd, "AM27S12", 1, 512, "6.2m", kMask16, 93),     Row(kAmd, "AM27S12A", 1, 512, "6.2m", kMask16, 93),
    Row(kAmd, "AM27S13", 1, 512, "6.2m", kMask16, 93),     Row(kAmd, "AM27S13A", 1, 512, "6.2m", kMask16, 93),
    Row(kAmd, "AM27S20", 4, 256, "6.2m", kMask16, 93),     Row(kAmd, "AM27S20A", 4, 256, "6.2m", kMask16, 93),
    Row(kAmd, "AM27S21", 4, 256, "6.2m", kMask16, 93),     Row(kAmd, "AM27S21A", 4, 256, "6.2m", kMask16, 93),
    Row(kAmd, "AM27S184", 2, 2048, "6.2m", kMask18, 94),   Row(kAmd, "AM27S184A", 2, 2048, "6.2m", kMask18, 94),
    Row(kAmd, "AM27S185", 2, 2048, "6.2m", kMask18, 94),   Row(kAmd, "AM27S185A", 2, 2048, "6.2m", kMask18, 94),
    Row(kAmd, "AM27S18", 3, 32, "6.2m", kMask16, 93),      Row(kAmd, "AM27S18A", 3, 32, "6.2m", kMask16, 93),
    Row(kAmd, "AM27S19", 3, 32, "6.2m", kMask16, 93),      Row(kAmd, "AM27S19A", 3, 32, "6.2m", kMask16, 93),
    Row(kAmd, "AM27S23", 5, 256, "6.2m", kMask20, 95),     Row(kAmd, "AM27S23A", 5, 256, "6.2m", kMask20, 95),
    Row(kAmd, "AM27S25", 6, 512, "6.2n", kMask24, 96),     Row(kAmd, "AM27S25A", 6, 512, "6.2n", kMask24, 96),
    Row(kAmd, "AM27S28", 7, 512, "6.2n", kMask20, 95),     Row(kAmd, "AM27S28A", 7, 512, "6.2n", kMask20, 95),
    Row(kAmd, "AM27S29", 7, 512, "6.2n", kMask20, 95),     Row(kAmd, "AM27S29A", 7, 512, "6.2n", kMask20, 95),
    Row(kAmd, "AM27S32", 8, 1024, "6.2n", kMask18, 94),    Row(kAmd, "AM27S32A", 8, 1024, "6.2n", kMask18, 94),
    Row(kAmd, "AM27S33", 8, 1024, "6.2n", kMask18, 94),    Row(kAmd, "AM27S33A", 8, 1024, "6.2n", kMask18, 94),
    Row(kAmd, "AM27S35", 9, 1024, "6.2n", kMask24, 96),    Row(kAmd, "AM27S35A", 9, 1024, "6.2n", kMask24, 96),
    Row(kAmd, "AM27S37", 9, 1024, "6.2n", kMask24, 96),    Row(kAmd, "AM27S37A", 9, 1024, "6.2n", kMask24, 96),
    Row(kAmd, "AM27S45", 10, 2048, "6.2n", kMask24, 96),   Row(kAmd, "AM27S45A", 10, 2048, "6.2n", kMask24, 96),
    Row(kAmd, "AM27S45SA", 10, 2048, "6.2n", kMask24, 96), Row(kAmd, "AM27S47", 10, 2048, "6.2n", kMask24, 96),
    Row(kAmd, "AM27S47A", 10, 2048, "6.2n", kMask24, 96),  Row(kAmd, "AM27S47SA", 10, 2048, "6.2n", kMask24, 96),
    Row(kAmd, "AM27S51", 11, 16384, "6.2n", kMask24, 12),  Row(kAmd, "AM27S51A", 11, 16384, "6.2n", kMask24, 12),
};
constexpr std::array kRows585 = {
    Row(kHarris, "HM-7648", 1, 512, "6.2h", kMask20, 4),
    Row(kHarris, "HM-7649", 1, 512, "6.2h", kMask20, 4),
};

// The WS57C rows (read VCC 5.00 V). The pinouts and pulse shapes could
// not be checked against the data sheets: the rows are for the simulated
// programmer only.
constexpr std::uint8_t kWaferscale = 61;
constexpr std::string_view kWs57cNote = "unconfirmed 6.2n";
constexpr std::uint64_t kMask28 = 0x0000003FFFFFFC00;
constexpr DevRowB Ws57c(const char* name, int sub, std::uint32_t size, int vccp, int vpp, int tpwp, int package,
                        int adapter) {
    const std::uint64_t mask = size <= 8192 ? kMask24 : kMask28;
    return {kWaferscale,
            name,
            static_cast<std::uint8_t>(sub),
            size,
            0,
            static_cast<std::uint16_t>(vccp),
            500,
            static_cast<std::uint16_t>(vpp),
            static_cast<std::uint16_t>(tpwp),
            0,
            0,
            kWs57cNote,
            mask,
            static_cast<std::int16_t>(package),
            static_cast<std::uint16_t>(adapter)};
}
constexpr std::array kRows589 = {
    Ws57c("WS57C43", 1, 4096, 550, 1350, 5000, 629, 0),     Ws57c("WS57C43", 1, 4096, 550, 1350, 5000, 631, 0),
    Ws57c("WS57C43B", 1, 4096, 550, 1350, 3000, 631, 0),    Ws57c("WS57C43C", 1, 4096, 625, 1275, 150, 631, 0),
    Ws57c("WS57C49", 2, 8192, 550, 1350, 3000, 631, 0),     Ws57c("WS57C49B", 2, 8192, 625, 1275, 150, 631, 0),
    Ws57c("WS57C49C", 2, 8192, 625, 1275, 3000, 631, 0),    Ws57c("WS57C51", 3, 16384, 550, 1350, 3000, 198, 0),
    Ws57c("WS57C51", 3, 16384, 550, 1350, 3000, 675, 135),  Ws57c("WS57C51C", 3, 16384, 625, 1275, 150, 198, 0),
    Ws57c("WS57C51C", 3, 16384, 625, 1275, 150, 675, 135),  Ws57c("WS57C71C", 4, 32768, 550, 1250, 3000, 676, 0),
    Ws57c("WS57C71C", 4, 32768, 550, 1250, 3000, 677, 135), Ws57c("WS57C191", 5, 2048, 550, 1350, 3000, 631, 0),
    Ws57c("WS57C191B", 5, 2048, 560, 1350, 3000, 631, 0),   Ws57c("WS57C291", 5, 2048, 550, 1350, 3000, 629, 0),
    Ws57c("WS57C291B", 5, 2048, 560, 1350, 3000, 629, 0),
};

template <std::size_t N>
void AddRows(cSelDevSetup& setup, const std::array<DevRow, N>& rows, int algo, std::uint8_t (*width)(int),
             std::uint16_t (*vpp)(int), std::uint16_t (*tpwp)(int)) {
    for (const DevRow& row : rows)
        setup.AddDev(row, 0, kKindProm, static_cast<std::uint16_t>(algo), 99, 47, kOps, 31, 0, width(row.SubAlgo), 0,
                     vpp(row.SubAlgo), tpwp(row.SubAlgo));
}

}  // namespace

int Rd82S_586(int type) { return ReadProm(kAlgo586, type); }
int Pgm82S_586() { return ProgramProm(kAlgo586, PgmCell586); }
int RdMH74S_590(int type) { return ReadProm(kAlgo590, type); }
int PgmMH74S_590() { return ProgramProm(kAlgo590, PgmCell590); }
int RdAM27S_588(int type) { return ReadProm(kAlgo588, type); }
int PgmAM27S_588() { return ProgramProm(kAlgo588, PgmCell588); }
int RdHM7648_585(int type) { return ReadProm(kAlgo585, type); }
int PgmHM7648_585() { return ProgramProm(kAlgo585, PgmCell585); }
int RdWS57C_589(int type) { return ReadProm(kAlgo589, type); }
int PgmWS57C_589() {
    int r = 0;
    PowerScope power = SetupProm(kAlgo589, 1, r);
    if (r != 1) return -1;
    return PgmLoop8Pulse(ChipStart, ChipEnd, Ws57cSteps());
}

void RegDevProm586(cSelDevSetup& setup) {
    AddRows(
        setup, kRows586, kAlgo586, [](int s) -> std::uint8_t { return s <= 4 ? 4 : 8; },
        [](int s) -> std::uint16_t { return s == 5 ? 1550 : 1700; },
        [](int s) -> std::uint16_t { return s == 1 || s == 2 || s == 5 ? 1000 : s == 6 || s == 8 ? 100 : 400; });
}

void RegDevProm590(cSelDevSetup& setup) {
    AddRows(
        setup, kRows590, kAlgo590, [](int) -> std::uint8_t { return 4; }, [](int) -> std::uint16_t { return 1050; },
        [](int) -> std::uint16_t { return 1000; });
}

void RegDevAM27S12(cSelDevSetup& setup) {
    AddRows(
        setup, kRows588, kAlgo588,
        [](int s) -> std::uint8_t { return s == 1 || s == 2 || s == 4 || s == 8 ? 4 : 8; },
        [](int) -> std::uint16_t { return 2000; }, [](int) -> std::uint16_t { return 75; });
}

void RegDevHM7648(cSelDevSetup& setup) {
    AddRows(
        setup, kRows585, kAlgo585, [](int) -> std::uint8_t { return 8; }, [](int) -> std::uint16_t { return 1050; },
        [](int) -> std::uint16_t { return 100; });
}

void RegDevWS57C43(cSelDevSetup& setup) {
    for (const DevRowB& row : kRows589) setup.AddDevB(row, 0, kKindProm, kAlgo589, 99, 47, kOps, 31, 0, 8);
}

void RegisterBipolarProm() {
    const struct {
        int algo;
        int (*read)(int);
        int (*program)();
    } records[] = {
        {kAlgo586, Rd82S_586, Pgm82S_586},
        {kAlgo590, RdMH74S_590, PgmMH74S_590},
        {kAlgo588, RdAM27S_588, PgmAM27S_588},
        {kAlgo585, RdHM7648_585, PgmHM7648_585},
    };
    for (const auto& rec : records) {
        AlgoRecord r;
        r.Read = rec.read;
        r.Program = rec.program;
        AddAlgoRecord(AlgoTableId::Usb, rec.algo, r);
        // The rows are offered on the parallel-port model 0 too, where the
        // same routines drive the pins directly. The MH74S and HM-7648 steps
        // raise VCC beyond what the parallel-port models' VCC supply is
        // proven with (its relay path adds about 1 V, so the HM-7648's 12 V
        // would reach the part above 13 V), so 590 and 585 stay on the USB
        // models.
        if (rec.algo != kAlgo590 && rec.algo != kAlgo585) AddAlgoRecord(AlgoTableId::Main, rec.algo, r);
    }
    SetRegistration("RegDevProm586", RegDevProm586);
    SetRegistration("RegDevProm590", RegDevProm590);
    SetRegistration("RegDevAM27S12", RegDevAM27S12);
    SetRegistration("RegDevHM7648", RegDevHM7648);
    AlgoRecord ws57c;
    ws57c.Read = RdWS57C_589;
    ws57c.Program = PgmWS57C_589;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo589, ws57c);
    SetRegistration("RegDevWS57C43", RegDevWS57C43);
}

}  // namespace fennick
