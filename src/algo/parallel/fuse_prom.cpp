// Fuse-link PROMs at pin level. SubAlgo selects the pin map, the maker of
// the device row the blowing method:
//   A (AMD): output at 20 V, then the enable pin lifted to 15 V (odd pins,
//     through its VCC switch) or 20 V (even pins, the programming supply);
//   T (TI): VCC at 6.0 V, outputs disabled, a short 16 V pulse on the output;
//   F (Fujitsu): VCC at 7.0 V, enable at 20 V, output pulsed until the bit
//     reads 1, then once more;
//   N (National, Signetics, Philips, Russian, QP): VCC and the output raised
//     by maker, the enable pin pulsed low.
// A maker with none of these gets no blowing step: its bytes only verify.
#include "algo/parallel/fuse_prom.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo = 300;
constexpr int kAddrGroup = 0, kDataGroup = 1;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kHeldHighFrom = 100;  // a control pin above this is pin - 100, driven high
constexpr int kBatch = 256;
constexpr std::uint32_t kProgressStep = 16;
constexpr std::uint32_t kSettleMs = 100;

// Supply levels, 0.1 V.
constexpr int kRest = 50;
constexpr int kAmdVout = 200, kAmdEnableOdd = 150;
constexpr int kTiVcc = 60, kTiVout = 160;
constexpr int kFujitsuVcc = 70, kFujitsuVout = 200;
constexpr int kFujitsuTries = 1000;

// Maker rows of the catalogue (MfgNames).
constexpr int kMfgAmd = 2, kMfgFujitsu = 15, kMfgNational = 37, kMfgSignetics = 41, kMfgPhilips = 52,
              kMfgTi = 58, kMfgRussian = 68, kMfgQp = 103;

struct FuseMap {
    int pins;  // package the map is laid out for
    std::vector<int> addr, data, control;
};

#define OCTAL_DATA 21, 22, 23, 25, 26, 27, 28, 29
// Pin-map table by SubAlgo: socket pins of A0 upward, D0 upward, and the
// control pins, the first of which is the enable pin of the blowing methods.
const std::array<FuseMap, 19> kFuseMaps = {{
    {16, {26, 27, 28, 29, 30}, {17, 18, 19, 20, 21, 22, 23, 25}, {31}},
    {16, {21, 22, 23, 20, 19, 18, 17, 31}, {28, 27, 26, 25}, {29, 30}},
    {16, {21, 22, 23, 20, 19, 18, 17, 31, 30}, {28, 27, 26, 25}, {29}},
    {20, {15, 16, 17, 18, 19, 31, 32, 33}, {20, 21, 22, 23, 25, 26, 27, 28}, {29, 30}},
    {18, {20, 21, 22, 19, 18, 17, 16, 32, 31, 30}, {29, 28, 27, 26}, {25, 23}},
    {20, {15, 16, 17, 18, 19, 30, 31, 32, 33}, {20, 21, 22, 23, 25, 26, 27, 28}, {29}},
    {18, {20, 21, 22, 19, 18, 17, 16, 32, 31, 30, 23}, {29, 28, 27, 26}, {25}},
    {24, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34}, {OCTAL_DATA}, {32, 130, 131, 33}},
    {20, {19, 20, 21, 18, 17, 16, 15, 33, 32, 31, 22, 26}, {30, 29, 28, 27}, {25, 23}},
    {24, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 33}, {OCTAL_DATA}, {32, 130, 131}},
    {24, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 33, 31}, {OCTAL_DATA}, {32, 130}},
    {24, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 33, 31, 30}, {OCTAL_DATA}, {32}},
    {28, {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 37, 36, 35, 34}, {OCTAL_DATA}, {33, 32, 131, 30}},
    {20, {23, 22, 21, 20, 19, 18, 17, 16, 15, 33, 32, 31}, {28, 27, 26, 25}, {29, 30}},
    {24, {20, 19, 18, 17, 16, 15, 14, 13, 35}, {OCTAL_DATA}, {33, 30, 31, 132, 134}},
    {24, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34}, {OCTAL_DATA}, {33, 30, 31, 132}},
    {24, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 33}, {OCTAL_DATA}, {31, 30, 132}},
    {24, {20, 19, 18, 17, 16, 15, 14, 13, 35}, {OCTAL_DATA}, {32, 130, 131, 33}},
    {24, {20, 19, 18, 17, 16, 15, 14, 13, 35}, {OCTAL_DATA}, {33, 32, 130, 131}},
}};
#undef OCTAL_DATA

enum class Method { None, Amd, Ti, Fujitsu, National };

Method MethodOf(int mfg) {
    switch (mfg) {
        case kMfgAmd: return Method::Amd;
        case kMfgFujitsu: return Method::Fujitsu;
        case kMfgNational:
        case kMfgSignetics:
        case kMfgPhilips:
        case kMfgRussian:
        case kMfgQp: return Method::National;
        case kMfgTi: return Method::Ti;
        default: return Method::None;
    }
}

// The map of the running operation.
FuseMap fmap;
int enablePin = 0;
int cePulsePin = 0;  // SubAlgo 14 to 16: the second control pin, pulsed before every read and blow
int dataBits = 8;

int PinOf(int control) { return control > kHeldHighFrom ? control - kHeldHighFrom : control; }
int LevelOf(int control) { return control > kHeldHighFrom ? kHigh : kLow; }

void ChipEnablePulse() {
    if (cePulsePin) PinPulse(cePulsePin, kPulseHighLow);
}

// The data group's value now: on the queued models after an execute.
int ReadDataNow(std::uint32_t& value) {
    const auto direct = HwFunc.RdGroup(kDataGroup, 0, dataBits - 1);
    if (LptDirect) {
        value = OpState.read_d = static_cast<std::uint32_t>(direct);
        return 1;
    }
    if (UsbExecute() != 1) return -1;
    value = OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, dataBits - 1));
    return 1;
}

// The VCC level that the blowing methods raise and restore.
void SetVccLevel(int level) {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    // The USB models share model 4's VCC relays: a package whose VCC pin has
    // one takes its level from the relay channel on each of them.
    if (HwModel >= 4 && HwModel <= 9) {
        const auto vcc = ParsePinList(PinInfo(CurDev.PinStyle).VccPins);
        const int pin = vcc.empty() ? 0 : ZifPinOfDevPin(vcc.front());
        if (HwFunc.VccRelayPin(pin, 2) == 1)
            HwFunc.SetLevel(5, level);
        else
            HwFunc.SetLevel(pin % 2 ? 3 : 4, level);
    } else if (pins == 16) {
        HwFunc.SetLevel(4, level);
    } else if (pins == 18) {
        HwFunc.SetLevel(3, level);
    } else {
        HwFunc.SetLevel(4, level - 8);
    }
    HwFunc.Delay(50);
}

void VppChannels(int level) {
    HwFunc.SetLevel(1, level);
    HwFunc.SetLevel(2, level);
}

int DataPin(int bit) { return PinGroups[kDataGroup][static_cast<std::size_t>(bit)]; }

void BlowAmd(int bit) {
    const int d = DataPin(bit);
    ChipEnablePulse();
    HwFunc.VppPin(d, 1);
    HwFunc.Delay(100);
    VppChannels(kAmdVout);
    if (enablePin % 2) {
        HwFunc.VccPin(enablePin, 1);
        HwFunc.Delay(100);
        HwFunc.SetLevel(3, kAmdEnableOdd);
        HwFunc.Delay(10);
        VppChannels(kRest);
        HwFunc.VppPin(d, 0);
        HwFunc.SetLevel(3, kRest);
        HwFunc.VccPin(enablePin, 0);
    } else {
        HwFunc.VppPin(enablePin, 1);
        HwFunc.Delay(100);
        HwFunc.Delay(10);
        HwFunc.VppPin(d, 0);
        HwFunc.VppPin(enablePin, 0);
        VppChannels(kRest);
        HwFunc.Delay(10);
    }
}

void BlowTi(int bit) {
    const int d = DataPin(bit);
    HwFunc.VppPin(d, 1);
    VppChannels(kTiVout);
    HwFunc.Delay(1);
    HwFunc.VppPin(d, 0);
    VppChannels(kRest);
    HwFunc.Delay(50);
}

void FujitsuPulse(int bit) {
    const int d = DataPin(bit);
    SetVccLevel(kFujitsuVcc);
    HwFunc.VppPin(enablePin, 1);
    VppChannels(kFujitsuVout);
    HwFunc.DelayQ(10);
    HwFunc.VppPin(d, 1);
    HwFunc.Delay(10);
    HwFunc.VppPin(d, 0);
    VppChannels(kRest);
    HwFunc.VppPin(enablePin, 0);
    HwFunc.Delay(10);
    SetVccLevel(kRest);
    HwFunc.SetPin(enablePin, kLow);
}

int BlowFujitsu(int bit) {
    std::uint32_t present = 0;
    for (int tryNo = 1; tryNo <= kFujitsuTries; ++tryNo) {
        FujitsuPulse(bit);
        if (ReadDataNow(present) != 1) return -1;
        if ((present >> bit) & 1) {
            FujitsuPulse(bit);
            if (tryNo > 1) DbgPrintf("Addr:%X %d %d %02X", OpState.CurAddr, bit, tryNo, present);
            return 1;
        }
    }
    return -1;
}

struct NationalLevels {
    int vcc, vout;
};
NationalLevels NationalLevelsOf(int mfg) {
    switch (mfg) {
        case kMfgNational: return {105, 105};
        case kMfgRussian: return SubAlgo1 ? NationalLevels{105, 125} : NationalLevels{95, 190};
        default: return {88, 175};  // Signetics, Philips, QP
    }
}

void BlowNational(int bit) {
    const int d = DataPin(bit);
    const NationalLevels lv = NationalLevelsOf(CurMfgNo);
    SetVccLevel(lv.vcc);
    HwFunc.VppPin(d, 1);
    VppChannels(lv.vout);
    HwFunc.Delay(10);
    for (int i = 0, n = CurMfgNo == kMfgQp ? 6 : 1; i < n; ++i) {
        HwFunc.SetPin(enablePin, kLow);
        HwFunc.Delay(100);
        HwFunc.SetPin(enablePin, kHigh);
        HwFunc.Delay(10);
    }
    VppChannels(kRest);
    HwFunc.VppPin(d, 0);
    SetVccLevel(kRest);
}

// Blows the bits of the mask, one by one, by the maker's method.
int BlowBits(std::uint32_t mask) {
    const Method m = MethodOf(CurMfgNo);
    if (m == Method::None || mask == 0) return 1;
    if (m == Method::Ti) {
        SetVccLevel(kTiVcc);
        HwFunc.SetPin(enablePin, kHigh);
        HwFunc.SetGroup(kDataGroup, 0, dataBits - 1, 0);
    }
    for (int bit = 0; bit < dataBits; ++bit) {
        if (!((mask >> bit) & 1)) continue;
        switch (m) {
            case Method::Amd: BlowAmd(bit); break;
            case Method::Ti: BlowTi(bit); break;
            case Method::Fujitsu:
                if (BlowFujitsu(bit) != 1) return -1;
                break;
            case Method::National: BlowNational(bit); break;
            case Method::None: break;
        }
    }
    switch (m) {
        case Method::Ti:
            SetVccLevel(kRest);
            HwFunc.SetPin(enablePin, kLow);
            break;
        case Method::Amd:
            HwFunc.SetPin(enablePin, kLow);
            ChipEnablePulse();
            break;
        case Method::National: HwFunc.SetPin(enablePin, kLow); break;
        default: break;
    }
    return 1;
}

// The set-up of one operation (1 program, 2 read), or a refusal before any
// supply when the variant or the package has no map.
PowerScope Prepare(int op, int& result) {
    result = -1;
    if (SubAlgo >= kFuseMaps.size()) {
        DbgPrintf("Wrong setting");
        RefusePinMap("fuse PROM");
        return PowerScope([] {});
    }
    fmap = kFuseMaps[SubAlgo];
    // A map laid out for another package puts address lines on its supplies.
    if (PinInfo(CurDev.PinStyle).PinCount != fmap.pins) {
        RefusePinMap("fuse PROM");
        return PowerScope([] {});
    }
    // AMD's 18-pin parts have the two enables the other way round.
    if (SubAlgo == 4 && CurMfgNo == kMfgAmd) std::swap(fmap.control[0], fmap.control[1]);
    enablePin = PinOf(fmap.control.front());
    cePulsePin = SubAlgo >= 14 && SubAlgo <= 16 ? PinOf(fmap.control[1]) : 0;
    dataBits = static_cast<int>(fmap.data.size());
    PinGroups[kAddrGroup].fill(0);
    PinGroups[kDataGroup].fill(0);
    for (std::size_t i = 0; i < fmap.addr.size(); ++i) PinGroups[kAddrGroup][i] = static_cast<std::uint8_t>(fmap.addr[i]);
    for (std::size_t i = 0; i < fmap.data.size(); ++i) PinGroups[kDataGroup][i] = static_cast<std::uint8_t>(fmap.data[i]);

    USB_Func.ReadFunc = [] {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, dataBits - 1));
        return OpState.read_d;
    };
    USB_Func.VfyPage = USB_Func.PgmPage = static_cast<std::int32_t>(std::min<std::uint32_t>(kBatch, CurDev.Size));
    OpState.AddrMod = kProgressStep;
    OpState.blankchar = 0x00;
    OpState.VCCP = OpState.VCCV;  // the read level, also to program
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(kRest, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(kSettleMs);
    HwFunc.FloatGroup(kDataGroup, 0, dataBits - 1);
    // Signetics and QP parts see their enable go high before it takes its level.
    if (op == 1 && (CurMfgNo == kMfgSignetics || CurMfgNo == kMfgQp)) HwFunc.SetPin(enablePin, kHigh);
    for (int c : fmap.control) HwFunc.SetPin(PinOf(c), LevelOf(c));
    if (HwLinkFailed()) return PowerScope([] { PowerDownSocket(); });
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(kSettleMs);
    result = 1;
    return PowerScope([] {
        HwFunc.VccOnOff(0, OpState.VCCP);
        UsbFlush();
        PowerDownSocket();
    });
}

}  // namespace

int PgmProm_300() {
    int r = 0;
    PowerScope power = Prepare(1, r);
    if (r != 1) return -1;
    CellWriter w;
    w.Cell = [](std::uint32_t addr) {
        const std::uint32_t want = OpState.pgm_d & ((1u << dataBits) - 1);
        HwFunc.FloatGroup(kDataGroup, 0, dataBits - 1);
        HwFunc.SetGroup(kAddrGroup, 0, static_cast<int>(fmap.addr.size()) - 1, addr);
        ChipEnablePulse();
        std::uint32_t present = 0;
        if (ReadDataNow(present) != 1) return -1;
        if (BlowBits(want & ~present) != 1) return -1;
        HwFunc.FloatGroup(kDataGroup, 0, dataBits - 1);
        ChipEnablePulse();
        HwFunc.Delay(10);
        if (ReadDataNow(present) != 1) return -1;
        return present == want ? 1 : -1;
    };
    return WalkProgram(DeviceRange(), w);
}

int RdProm_300(int type) {
    int r = 0;
    PowerScope power = Prepare(2, r);
    if (r != 1) return -1;
    CellReader rd;
    rd.Issue = [](std::uint32_t addr) {
        HwFunc.SetGroup(kAddrGroup, 0, static_cast<int>(fmap.addr.size()) - 1, addr);
        ChipEnablePulse();
        HwFunc.DelayQ(5);
        const auto v = HwFunc.RdGroup(kDataGroup, 0, dataBits - 1);
        if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v);
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

void RegisterFuseProm() {
    AlgoRecord r;
    r.Read = RdProm_300;
    r.Program = PgmProm_300;
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
