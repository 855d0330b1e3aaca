// Fuse PALs with VIHH input selection. Product term x (0 to 79) and input
// line y (0 to 39) select a fuse: every input but input y / 4 at VIHH, that
// one at the level of bit 0 of y, the line-pair select pin on VIHH for bit 1,
// and the term-select pins on VIHH by bits 0 to 2 of x; the half of the array
// (terms below 40 or not) takes pin A or pin B to VIHH and clocks the read
// with the other. Output (x mod 40) / 8 of the half reads 0 for a blown fuse.
// A blow is one pulse on that output with VCC raised to VIHH; the part's
// present state is not read first.
#include "algo/pld/otp_pal_vihh.h"

#include <array>
#include <cstdint>
#include <optional>

#include "algo/pld/fuse_map_records.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kInputs = 0, kTermsLow = 1, kTermsHigh = 2, kOutLow = 3, kOutHigh = 4;
constexpr int kProgramMode = 1;
constexpr int kTerms = 80, kLines = 40, kHalf = 40;
constexpr int kRaiseModel = 4;

// Where VCC is raised: channel 5, the relay channel, on model 4 and on the
// other USB models alike, at the level asked; channel 4 on the parallel-port
// models, whose relay path adds about a volt (hence the lower levels there).
// On the later USB models channel 4 shares the relay channel's converter
// without that path, so its lower levels would leave VCC near 4.3 V between
// pulses.
bool RaiseOnChannel5() { return HwModel == kRaiseModel || !LptDirect; }

struct Pins273 {
    int a, b;
    std::array<int, 10> inputs;
    std::array<int, 3> termsLow, termsHigh;
    std::array<int, 5> outLow, outHigh;
    int pairLow, pairHigh;
};

// clang-format off
constexpr KeyedPinMap<Pins273> kPinMaps[] = {
    {24, {13, 25, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23}, {27, 28, 29}, {34, 33, 32},
          {35, 34, 33, 32, 31}, {30, 29, 28, 27, 26}, 26, 35}},
    {28, {12, 26, {13, 14, 15, 16, 17, 19, 20, 21, 22, 23}, {28, 29, 30}, {36, 35, 34},
          {37, 36, 35, 34, 33}, {31, 30, 29, 28, 27}, 27, 37}},
};
// clang-format on

// LineMask_273 and TermMask_273: a bit for every existing line and term.
constexpr std::array<std::array<std::uint8_t, 5>, 7> LineMask_273{{{0x3F, 0x33, 0x33, 0x33, 0xF3},
                                                                   {0xFF, 0x33, 0x33, 0x33, 0xFF},
                                                                   {0xFF, 0x3F, 0x33, 0xF3, 0xFF},
                                                                   {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                                                   {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                                                   {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                                                   {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}};
constexpr std::array<std::array<std::uint8_t, 10>, 7> TermMask_273{{
    {0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03},
    {0x00, 0x0F, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x0F, 0x00},
    {0x00, 0x00, 0x0F, 0x0F, 0x03, 0x03, 0x0F, 0x0F, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
    {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F},
    {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
}};
constexpr int kMaxType = 6;
constexpr std::array<int, 2> kVihhLevels{102, 117};
constexpr int kSecurityType = 4;  // takes the 18.0 V security level

// Module state, set at every power-up.
int Logic_273 = 0, Vihh_273 = 0, Type_273 = 0;
Pins273 gPins{};

void DefineGroups(const Pins273& p) {
    PinGroups = {};
    auto put = [](int g, auto pins) {
        for (std::size_t i = 0; i < pins.size(); ++i)
            PinGroups[static_cast<std::size_t>(g)][i] = static_cast<std::uint8_t>(pins[i]);
    };
    put(kInputs, p.inputs);
    put(kTermsLow, p.termsLow);
    put(kTermsHigh, p.termsHigh);
    put(kOutLow, p.outLow);
    put(kOutHigh, p.outHigh);
}

// 1, or -1 before any supply when the package or the variant is not known.
int PowerUp(int type) {
    const auto pins = PinMapFor(std::span<const KeyedPinMap<Pins273>>(kPinMaps), PackagePinCount());
    if (!pins) return RefusePinMap("VIHH-selected PAL");
    const Variant273 v = DecodeSubAlgo1_273(SubAlgo1);
    if (!v.valid) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    gPins = *pins;
    DefineGroups(gPins);
    OpState.VCCP = OpState.VCCV;
    if (type == kProgramMode) {
        pg.Vccp = 500;
        OpState.VCCP = 50;
    }
    OpState.blankchar = 0;
    OpState.secchar = 0;
    Logic_273 = v.logic;
    Vihh_273 = v.vihh;
    Type_273 = v.type;
    DbgPrintf("SubAlgo1:%02x LOGIC:%d TYPE:%d VIHH:%d", static_cast<int>(SubAlgo1), Logic_273, Type_273, Vihh_273);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.SetGroup(kInputs, 0, 9, 0);
    HwFunc.SetPin(gPins.a, 0);
    HwFunc.SetPin(gPins.b, 0);
    return kSuccess;
}

PowerScope Hold() {
    return PowerScope([] {
        HwFunc.VccOnOff(0, OpState.VCCP);
        UsbFlush();
        PowerDownSocket();
    });
}

bool LowHalf(int x) { return x < kHalf; }
int OutputOf(int x) { return (x % kHalf) / 8; }

// AddrPal_273(x, y).
void AddrPal_273(int x, int y) {
    const int input = y / 4;
    SwPinGroupV12(kInputs, 0, 9, ~(1u << input) & 0x3FFu);
    HwFunc.SetGroup(kInputs, 0, 9, y % 2 ? (1u << input) : 0u);
    const bool pair = (y / 2) % 2 == 1;
    SwPinGroupV12(LowHalf(x) ? kTermsLow : kTermsHigh, 0, 2, static_cast<std::uint64_t>(x & 7));
    if (pair) HwFunc.VppPin(LowHalf(x) ? gPins.pairLow : gPins.pairHigh, 1);
}

void FrameOn(int x, int y) {
    HwFunc.SetLevel(1, Vihh_273);
    HwFunc.SetLevel(2, Vihh_273);
    HwFunc.Delay(10);
    HwFunc.VppPin(LowHalf(x) ? gPins.a : gPins.b, 1);
    HwFunc.Delay(10);
    AddrPal_273(x, y);
    HwFunc.Delay(10);
}

void FrameOff(int x) {
    for (int g : {kInputs, kOutLow, kOutHigh}) SwPinGroupV12(g, 0, 9, 0);
    HwFunc.VppPin(LowHalf(x) ? gPins.a : gPins.b, 0);
    HwFunc.SetLevel(1, 0);
    HwFunc.SetLevel(2, 0);
    HwFunc.Delay(10);
}

// The fuse as the map sees it from the outputs' word.
std::uint32_t FuseFromWord(int x, std::uint64_t word) {
    const std::uint32_t bit = static_cast<std::uint32_t>((word >> OutputOf(x)) & 1);
    return Logic_273 == 2 && LowHalf(x) ? bit : bit ^ 1u;
}

// RdBitPal_273: the read clock on the other half's pin, then the outputs.
std::uint64_t RdBitPal_273(int x) {
    PinPulse(LowHalf(x) ? gPins.b : gPins.a, kPulseHighLow);
    return HwFunc.RdGroup(LowHalf(x) ? kOutLow : kOutHigh, 0, 4);
}

// PulsePal_273(x, i): VCC raised to VIHH while output i sits on it.
void PulsePal_273(int x) {
    UsbFlush();
    const bool ch5 = RaiseOnChannel5();
    HwFunc.SetLevel(ch5 ? 5 : 4, ch5 ? Vihh_273 : Vihh_273 - 7);
    const int group = LowHalf(x) ? kOutLow : kOutHigh;
    SwGroupPinV12(group, OutputOf(x), 1);
    HwFunc.Delay(40);
    SwGroupPinV12(group, OutputOf(x), 0);
    HwFunc.SetLevel(ch5 ? 5 : 4, ch5 ? 50 : 43);
    HwFunc.Delay(10);
}

int ForCells(const CellVisit273& f) { return ForCells273(Type_273, f); }

}  // namespace

int ForCells273(int type, const CellVisit273& f) {
    std::uint32_t n = 0;
    for (int x = 0; x < kTerms; ++x)
        for (int y = 0; y < kLines; ++y)
            if (CellExists273(type, x, y))
                if (const int e = f(x, y, n++); e != kSuccess) return e;
    return kSuccess;
}

Variant273 DecodeSubAlgo1_273(int s) {
    Variant273 v;
    v.logic = s & 3;
    const int vihhCode = (s >> 2) & 3;
    v.type = (s >> 4) & 0x0F;
    v.valid = vihhCode < 2 && v.type <= kMaxType;
    v.vihh = vihhCode < 2 ? kVihhLevels[static_cast<std::size_t>(vihhCode)] : 0;
    return v;
}

bool CellExists273(int type, int x, int y) {
    if (type < 0 || type > kMaxType) return false;
    const auto& t = TermMask_273[static_cast<std::size_t>(type)];
    const auto& l = LineMask_273[static_cast<std::size_t>(type)];
    return ((t[static_cast<std::size_t>(x / 8)] >> (x % 8)) & 1) &&
           ((l[static_cast<std::size_t>(y / 8)] >> (y % 8)) & 1);
}

int CellCount273(int type) {
    int n = 0;
    for (int x = 0; x < kTerms; ++x)
        for (int y = 0; y < kLines; ++y) n += CellExists273(type, x, y);
    return n;
}

int RdPal_273(int type) {
    PowerScope power = Hold();
    if (PowerUp(2) != kSuccess) return kFailure;
    const int r = ForCells([&](int x, int y, std::uint32_t n) {
        FrameOn(x, y);
        const std::uint64_t w = RdBitPal_273(x);
        FrameOff(x);
        if (!LptDirect) return kSuccess;
        return PldFuseBit(n, 0, FuseFromWord(x, w), type);
    });
    if (LptDirect || r != kSuccess) return r;
    if (UsbExecute() != 1) return kFailure;
    return ForCells([&](int x, int, std::uint32_t n) {
        const std::uint64_t w = HwFunc.GetGroup(LowHalf(x) ? kOutLow : kOutHigh, 0, 4);
        return PldFuseBit(n, 0, FuseFromWord(x, w), type);
    });
}

// One pulse a fuse of value 1; fuses of value 0 are not touched. A fuse that
// does not read blown ends the program with its number in FailAddr.
int PgmPal_273() {
    PowerScope power = Hold();
    if (PowerUp(kProgramMode) != kSuccess) return kFailure;
    return ForCells([&](int x, int y, std::uint32_t n) {
        OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(n));
        if (UpdateProgress(n) != kSuccess) return kUserBreak;
        if (OpState.pgm_d != 1) return kSuccess;
        FrameOn(x, y);
        PulsePal_273(x);
        int result = kSuccess;
        if (LptDirect) {
            result = FuseFromWord(x, RdBitPal_273(x)) == 1 ? kSuccess : kFailure;
            HwFunc.Delay(10);
        }
        FrameOff(x);
        if (result != kSuccess) OpState.FailAddr = n;
        return result;
    });
}

int SecPal_273() {
    PowerScope power = Hold();
    if (PowerUp(kProgramMode) != kSuccess) return kFailure;
    ReleasePins(1, 48);
    const bool ch5 = RaiseOnChannel5();
    const int raise = ch5 ? 5 : 4;
    // The second scheme raises VCC once for both pulses.
    if (SubAlgo != 0) {
        HwFunc.SetLevel(raise, ch5 ? 72 : 65);
        HwFunc.Delay(10);
        UsbFlush();
    }
    for (int pin : {gPins.a, gPins.b}) {
        const int channel = pin % 2 ? 1 : 2;
        if (SubAlgo == 0) {
            VppPinSwitch(pin, 1, 100);
            HwFunc.Delay(10);
            UsbFlush();
            HwFunc.SetLevel(raise, ch5 ? 100 : 93);
            HwFunc.Delay(10);
            HwFunc.SetLevel(channel, Type_273 == kSecurityType ? 180 : 160);
            HwFunc.Delay(30);
            HwFunc.SetLevel(channel, 100);
            HwFunc.SetLevel(raise, ch5 ? 50 : 43);
            HwFunc.Delay(10);
            VppPinSwitch(pin, 0, 50);
            HwFunc.Delay(100);
        } else {
            VppPinSwitch(pin, 1, 195);
            HwFunc.Delay(30);
            VppPinSwitch(pin, 0, 50);
            HwFunc.Delay(100);
        }
    }
    if (SubAlgo != 0) {
        HwFunc.SetLevel(raise, ch5 ? 50 : 43);
        HwFunc.Delay(10);
    }
    return kSuccess;
}

void RegisterOtpPalVihh() {
    constexpr OneTimeRecord kRecord[] = {{273, RdPal_273, PgmPal_273, SecPal_273}};
    AddOneTimeRecords(kRecord);
}

}  // namespace fennick
