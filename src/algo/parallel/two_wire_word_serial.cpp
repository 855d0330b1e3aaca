// Two-wire word-serial memories: clock C and data D on two socket pins,
// words least significant bit first. The entry holds C high and lifts D;
// most variants then drop D and C again. After each word but the last the
// part is given C high and D released: it drives D high once the word is
// written. The last word gets a fixed wait, after which the part shifts its
// words out on the same clock for the verify.
#include "algo/parallel/two_wire_word_serial.h"

#include <cstdint>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo = 413;
constexpr int kGroup = 5;
constexpr int kSetupProgram = 1, kVerifyType = 3;

constexpr std::uint32_t kHalfClockUs = 50;
constexpr std::uint32_t kReadySettleUs = 100, kReadPauseUs = 3;
constexpr std::uint32_t kEntryMs = 4, kEntryEndMs = 5, kWordGapMs = 2;
constexpr int kReadyPolls = 100;
constexpr std::uint32_t kWriteMarginUs = 10000;

// Clock and data pins: the SubAlgo rows first, then the package.
struct Wires {
    int c = 0, d = 0;
};
struct SubAlgoWires {
    int sub;
    Wires w;
};
constexpr SubAlgoWires kSubAlgoWires[] = {{10, {26, 25}}, {11, {27, 28}}, {12, {27, 26}}};
constexpr Wires kTssop8{21, 24}, kOther8{23, 26};

Wires wires;

bool ComplementWords() { return SubAlgo == 5 || SubAlgo == 6; }
bool HoldsNextPin() { return SubAlgo == 2 || SubAlgo == 3 || SubAlgo == 5 || SubAlgo == 6 || SubAlgo == 7; }
bool ShortEntry() { return ComplementWords(); }
bool Verifies() { return SubAlgo < 10 || SubAlgo > 12; }

// The pins of the device, or none (c 0) for a package with other than 8 pins.
Wires WiresOf() {
    for (const auto& r : kSubAlgoWires)
        if (r.sub == SubAlgo) return r.w;
    const PinInfoRow& p = PinInfo(CurDev.PinStyle);
    if (p.PinCount != 8) return {};
    return PkgKindName(p.PkgKind) == "TSSOP" ? kTssop8 : kOther8;
}

void Clock(int level) {
    HwFunc.SetPin(wires.c, level);
    if (HoldsNextPin()) HwFunc.SetPin(wires.c + 1, kLvHigh);
}

void ClockSer413() {
    HwFunc.Delay(kHalfClockUs);
    Clock(kLvHigh);
    HwFunc.Delay(kHalfClockUs);
    Clock(kLvLow);
    HwFunc.Delay(kHalfClockUs);
}

void EntrySer413() {
    Clock(kLvHigh);
    HwFunc.DelayMs(kEntryMs);
    HwFunc.SetPin(wires.d, kLvHigh);
    HwFunc.DelayMs(kEntryMs);
    if (ShortEntry()) return;
    HwFunc.SetPin(wires.d, kLvLow);
    HwFunc.Delay(100);
    Clock(kLvLow);
    HwFunc.DelayMs(kEntryEndMs);
}

void SendBits(std::uint32_t w) {
    for (int i = 0; i < 16; ++i) {
        HwFunc.SetPin(wires.d, static_cast<int>((w >> i) & 1));
        ClockSer413();
    }
}

std::uint32_t WriteTimeUs() { return static_cast<std::uint32_t>(pg.Tpwp) + kWriteMarginUs; }

}  // namespace

int SetupSer413(int t) {
    if (SubAlgo <= 4) ChipEnd = 11;
    else if (SubAlgo >= 7 && SubAlgo <= 9) ChipEnd = 17;
    USB_Func.VfyPage = USB_Func.PgmPage = static_cast<std::int32_t>(ChipEnd + 1);
    USB_Func.ReadFunc = [] {
        std::uint32_t v = 0;
        for (int i = 0; i < 16; ++i) v |= static_cast<std::uint32_t>(HwFunc.GetPin(wires.d) & 1) << i;
        OpState.read_d = v;
        return v;
    };
    wires = WiresOf();
    if (!wires.c) {
        LogPrintfRed("No clock and data pins for package %d of %s.", static_cast<int>(CurDev.PinStyle), CurDevName);
        return kFailure;
    }
    OpState.VCCP = t == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    AllPinsLevel(0, 10);
    HwFunc.SetPin(wires.c, kLvLow);
    HwFunc.SetPin(wires.d, kLvLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    EntrySer413();
    return kSuccess;
}

void PowerDownSer413() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    AllPinsLevel(0, 100);
}

int WriteWordSer413(unsigned w, bool last) {
    SendBits(w);
    if (ComplementWords()) SendBits(~w & 0xFFFF);
    HwFunc.SetPin(wires.d, kLvLow);
    int r = kSuccess;
    if (!last) {
        HwFunc.Delay(kReadySettleUs);
        Clock(kLvHigh);
        HwFunc.SetPin(wires.d, kLvFloat);
        // The part drives D high once the word is in.
        r = PollPin(wires.d, kLvHigh, WriteTimeUs() / kReadyPolls, kReadyPolls);
        Clock(kLvLow);
    } else {
        HwFunc.DelayUs(WriteTimeUs());
    }
    HwFunc.SetPin(wires.d, kLvLow);
    HwFunc.DelayMs(kWordGapMs);
    return r;
}

void ReadWordSer413() {
    HwFunc.SetPin(wires.d, kLvFloat);
    OpState.read_d = 0;
    for (int i = 0; i < 16; ++i) {
        HwFunc.DelayQ(kReadPauseUs);
        OpState.read_d |= static_cast<std::uint32_t>(HwFunc.RdPin(wires.d) & 1) << i;
        ClockSer413();
    }
}

int PgmSer413() {
    PowerScope p(PowerDownSer413);
    if (SetupSer413(kSetupProgram) != kSuccess) return kFailure;
    int r = PgmLoop16(ChipStart, ChipEnd, [] {
        return WriteWordSer413(OpState.pgm_d, OpState.CurAddr == ChipEnd);
    });
    if (r == kSuccess && Verifies()) {
        // The verify compares from the buffer's start again.
        SetBufPage(BufStart);
        OpState.Cur = BufStartCell();
        r = RdLoop16(ChipStart, ChipEnd, [] {
            ReadWordSer413();
            return kSuccess;
        }, kVerifyType);
    }
    return r;
}

void RegisterTwoWireWordSerial() {
    AlgoRecord r;
    r.Group = kGroup;
    r.Program = PgmSer413;
    // No record of the USB table: those models bind this one.
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
