// Each family is a pin map, a power-up and its instruction framing on the
// clocked shift lines; reads go through the byte loops, so a range may start
// anywhere: every family addresses the first cell of the range itself.
#include "algo/serial/classic/pin_serial.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "algo/serial/classic/microwire.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/bounded_wait.h"
#include "engine/bus/clocked_shift.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kLowHigh = 2;  // PinPulse: low, then high

void WaitUs(int us) { HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(us, 0))); }

// The power-down of a scope: the family's steps, then the idle programmer.
template <typename F>
PowerScope ScopeOff(F off) {
    return PowerScope([off] {
        off();
        PowerDownSocket();
    });
}

// ---------------------------------------------------------------- 44

struct Pins44 {
    std::uint8_t select, data, we, inClock, outClock;
};
constexpr KeyedPinMap<Pins44> kPins44[] = {
    {8, {21, 22, 23, 25, 26}},
    {14, {18, 19, 23, 25, 26}},
    {20, {17, 18, 22, 26, 27}},
    {28, {13, 16, 20, 28, 29}},
};
constexpr Pins44 kPins44Tssop8{23, 24, 26, 27, 28};
Pins44 p44;

std::optional<Pins44> Map44() {
    const int pins = PackagePinCount();
    if (pins == 8 && PkgKindName(PinInfo(CurDev.PinStyle).PkgKind) == "TSSOP") return kPins44Tssop8;
    return PinMapFor<Pins44>(kPins44, pins);
}

ShiftLines Lines44() {
    return {.clock = p44.inClock, .dataOut = p44.data, .dataIn = p44.data, .pulse = kLowHigh, .msbFirst = true};
}

void Start44() {
    PinPulse(p44.outClock, kLowHigh);
    HwFunc.SetPin(p44.data, kLvLow);
    PinPulse(p44.inClock, kLowHigh);
    HwFunc.SetPin(p44.data, kLvFloat);
    PinPulse(p44.outClock, kLowHigh);
}

void WriteByte44(int v) {
    ShiftOut(Lines44(), static_cast<std::uint32_t>(v), 8);
    HwFunc.SetPin(p44.data, kLvFloat);
}

std::uint32_t ReadByte44() {
    std::uint32_t v = 0;
    for (int i = 7; i >= 0; --i) {
        HwFunc.SetPin(p44.outClock, kLvLow);
        v |= static_cast<std::uint32_t>(HwFunc.RdPin(p44.data) & 1) << i;
        HwFunc.SetPin(p44.outClock, kLvHigh);
    }
    if (LptDirect) OpState.read_d = v;
    return v;
}

PowerScope Prepare44(int op, int& result) {
    result = -1;
    const auto map = Map44();
    if (!map) {
        RefusePinMap("serial EEPROM");
        return PowerScope([] {});
    }
    p44 = *map;
    USB_Func.ReadFunc = ShiftDecoder(Lines44(), 8);
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = std::max(pg.Page, 1);
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    const std::array<PinLevel, 4> rest = {
        {{p44.select, kLvHigh}, {p44.we, kLvLow}, {p44.inClock, kLvHigh}, {p44.outClock, kLvHigh}}};
    const std::array<PinLevel, 1> after = {{{p44.select, kLvLow}}};
    PinPowerUp up;
    up.pull = 0;
    up.rest = rest;
    up.vccMs = 100;
    up.after = after;
    result = PinPowerOn(up, op);
    return ScopeOff([] {
        const std::array<PinLevel, 1> first = {{{p44.select, kLvHigh}}};
        PinPowerDown down;
        down.first = first;
        PinPowerOff(down);
    });
}

// The end of a page write: up to 300 samples of data until the part says
// ready. A break asked for meanwhile is taken by the loop round the page,
// as in the other ready waits here: taken in the wait it would end the run
// as a failed write.
int Ready44() {
    PinPulse(p44.outClock, kLowHigh);
    HwFunc.SetPin(p44.data, kLvHigh);
    PinPulse(p44.inClock, kLowHigh);
    HwFunc.SetPin(p44.data, kLvFloat);
    const auto outcome = WaitUntil({.tries = 300, .breakable = false}, [] {
        HwFunc.SetPin(p44.outClock, kLvLow);
        const int level = SamplePinNow(p44.data);
        HwFunc.SetPin(p44.outClock, kLvHigh);
        return level < 0 ? -1 : level;
    });
    return WaitResult(outcome) == 1 ? 1 : -1;
}

// ---------------------------------------------------------------- 15

constexpr int kSel15 = 22, kData15 = 24, kClk15 = 25, kGnd15 = 27;
const ShiftLines kLines15{.clock = kClk15, .dataOut = kData15, .dataIn = kData15, .pulse = 3, .msbFirst = false,
                          .sampleAfterPulse = true, .dataRest = -1, .edgeDelay = 3};

PowerScope Prepare15(int op, int& result) {
    USB_Func.ReadFunc = ShiftDecoder(kLines15, 8);
    USB_Func.VfyPage = USB_Func.PgmPage = 16;
    OpState.AddrMod = 16;
    HwFunc.GndPin(kGnd15, 1);
    static constexpr PinLevel rest[] = {{kSel15, kLvHigh}, {kClk15, kLvLow}};
    PinPowerUp up;
    up.pull = 1;
    up.rest = rest;
    up.vccMs = 10;
    result = PinPowerOn(up, op);
    return ScopeOff([] {
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.DelayMs(10);
        HwFunc.GndOnOff(0);
        HwFunc.DelayMs(10);
    });
}

void Address15(std::uint32_t a, int last) {
    HwFunc.SetPin(kSel15, kLvHigh);
    ShiftOut(kLines15, a & 0x7F, 7);
    ShiftBit(kLines15, last);
}

// ---------------------------------------------------------------- 71

constexpr int kData71 = 25, kClk71 = 26;
constexpr int kReadOffset71 = -5;  // half a volt below the read level
const ShiftLines kLines71{.clock = kClk71, .dataOut = kData71, .dataIn = kData71, .pulse = 3, .msbFirst = true};

void Start71(bool highVoltage) {
    HwFunc.SetPin(kData71, kLvHigh);
    if (highVoltage) {
        SupplyPinSwitch(2, kClk71, 1, 120);
        HwFunc.SetPin(kData71, kLvLow);
        SupplyPinSwitch(2, kClk71, 0, 50);
    } else {
        HwFunc.SetPin(kClk71, kLvHigh);
        HwFunc.SetPin(kData71, kLvLow);
    }
    HwFunc.SetPin(kClk71, kLvLow);
}

void Stop71() {
    HwFunc.SetPin(kClk71, kLvHigh);
    HwFunc.SetPin(kData71, kLvHigh);
    HwFunc.SetPin(kClk71, kLvLow);
    HwFunc.SetPin(kData71, kLvLow);
}

void ByteOut71(int v) {
    ShiftOut(kLines71, static_cast<std::uint32_t>(v), 8);
    HwFunc.SetPin(kData71, kLvFloat);
}

PowerScope Prepare71(int op, int& result) {
    USB_Func.ReadFunc = ShiftDecoder(kLines71, 8);
    USB_Func.VfyPage = USB_Func.PgmPage = 16;
    OpState.AddrMod = 16;
    static constexpr PinLevel rest[] = {{kClk71, kLvLow}};
    PinPowerUp up;
    up.pull = 1;
    up.readOffset = kReadOffset71;
    up.rest = rest;
    up.vccMs = 10;
    result = PinPowerOn(up, op);
    return ScopeOff([] { PinPowerOff({}); });
}

// ---------------------------------------------------------------- 48

constexpr int kCs48 = 21, kDo48 = 22, kDi48 = 25, kClk48 = 26, kHigh48 = 23;

void Bit48(int b) {
    HwFunc.SetPin(kDi48, b & 1);
    PinPulseUs(kClk48, 3, 1);
}
void Out48(int v) {
    for (int i = 7; i >= 0; --i) Bit48((v >> i) & 1);
}
void In48() {
    std::uint32_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v |= static_cast<std::uint32_t>(HwFunc.RdPin(kDo48) & 1) << i;
        PinPulseUs(kClk48, 3, 1);
    }
    if (LptDirect) OpState.read_d = v;
}
const ShiftLines kLines48{.clock = kClk48, .dataOut = kDi48, .dataIn = kDo48, .pulse = 3, .msbFirst = true};

PowerScope Prepare48(int op, int& result) {
    USB_Func.ReadFunc = ShiftDecoder(kLines48, 8);
    USB_Func.VfyPage = 16;
    OpState.AddrMod = 16;
    USB_Func.PgmPage = std::max(pg.Page, 1);
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    static constexpr PinLevel rest[] = {{kHigh48, kLvHigh}, {kCs48, kLvHigh}, {kClk48, kLvLow}, {kDi48, kLvLow}};
    PinPowerUp up;
    up.pull = 0;
    up.rest = rest;
    up.beforeVcc = 10;
    up.vccMs = 100;
    result = PinPowerOn(up, op);
    return ScopeOff([] {
        PinPowerDown down;
        down.beforeVcc = 100;
        down.afterVcc = 100;
        PinPowerOff(down);
        UsbFlush();
    });
}

// ---------------------------------------------------------------- 70

struct Pins70 {
    std::uint8_t cs, sk, di, dout, pe;
};
constexpr KeyedPinMap<Pins70> kPins70[] = {{0, {21, 22, 23, 24, 26}}, {1, {23, 24, 25, 26, 28}}};
Pins70 p70;

ShiftLines Lines70(bool msbFirst) {
    return {.clock = p70.sk, .dataOut = p70.di, .dataIn = p70.dout, .pulse = kLowHigh, .msbFirst = msbFirst,
            .sampleAfterPulse = true};
}

void Out70(std::uint32_t v, int n, bool msbFirst) {
    ShiftOut(Lines70(msbFirst), v, n);
    HwFunc.Delay(1);
}

PowerScope Prepare70(int op, int& result) {
    result = -1;
    const auto map = PinMapFor<Pins70>(kPins70, SubAlgo1);
    if (!map) {
        RefusePinMap("three-wire EEPROM");
        return PowerScope([] {});
    }
    p70 = *map;
    USB_Func.ReadFunc = ShiftDecoder(Lines70(false), 16);
    USB_Func.VfyPage = USB_Func.PgmPage = 256;
    OpState.AddrMod = 16;
    const std::array<PinLevel, 4> rest = {
        {{p70.cs, kLvHigh}, {p70.pe, kLvHigh}, {p70.sk, kLvHigh}, {p70.di, kLvLow}}};
    PinPowerUp up;
    up.pull = 0;
    up.rest = rest;
    up.vccMs = 1;
    result = PinPowerOn(up, op);
    return ScopeOff([] {
        const std::array<PinLevel, 2> first = {{{p70.cs, kLvHigh}, {p70.pe, kLvHigh}}};
        PinPowerDown down;
        down.first = first;
        down.beforeVcc = 100;
        down.afterVcc = 100;
        down.afterGround = 100;
        PinPowerOff(down);
    });
}

int Busy70() {
    HwFunc.SetPin(p70.sk, kLvLow);
    HwFunc.SetPin(p70.cs, kLvLow);
    int r = 1;
    if (LptDirect) {
        const auto outcome = WaitUntil({.tries = 100, .breakable = false}, [] {
            HwFunc.DelayMs(1);
            return HwFunc.RdPin(p70.dout) & 1;
        });
        r = outcome == WaitOutcome::Ready ? 1 : -1;
    } else {
        // The queued wait ends on its own time-out and reports nothing: a part
        // that never became ready is found by the verify.
        UsbQueueWaitPin(p70.dout, 1, 20000);
    }
    HwFunc.SetPin(p70.cs, kLvHigh);
    HwFunc.SetPin(p70.sk, kLvHigh);
    return r;
}

// ---------------------------------------------------------------- 12

constexpr int kCe12 = 21, kSk12 = 22, kDi12 = 23, kDo12 = 24, kRecall12 = 26, kStore12 = 27, kFree12 = 28;
const ShiftLines kLines12{.clock = kSk12, .dataOut = kDi12, .dataIn = kDo12, .pulse = 3, .msbFirst = true,
                          .sampleAfterPulse = false, .dataRest = 0};

void Command12(int byte) { ShiftOut(kLines12, static_cast<std::uint32_t>(byte), 8); }

PowerScope Prepare12(int op, int& result) {
    ShiftLines in = kLines12;
    in.msbFirst = false;
    USB_Func.ReadFunc = ShiftDecoder(in, 16);
    USB_Func.VfyPage = USB_Func.PgmPage = 16;
    static constexpr PinLevel rest[] = {{kCe12, kLvLow}, {kSk12, kLvLow}, {kDi12, kLvLow}, {kRecall12, kLvHigh},
                                        {kStore12, kLvHigh}};
    static constexpr PinLevel after[] = {{kFree12, kLvFloat}};
    PinPowerUp up;
    up.pull = 1;
    up.rest = rest;
    up.vccMs = 100;
    up.after = after;
    result = PinPowerOn(up, op);
    // The RAM takes the EEPROM's contents.
    PinPulseUs(kRecall12, kLowHigh, 10);
    return ScopeOff([] { PinPowerOff({}); });
}

// ---------------------------------------------------------------- 17

constexpr int kCs17 = 21, kSk17 = 22, kDi17 = 23, kDo17 = 24, kLow17 = 25, kEnable17 = 26, kReady17 = 27,
              kFree17 = 28;
const ShiftLines kLines17{.clock = kSk17, .dataOut = kDi17, .dataIn = kDo17, .pulse = kLowHigh, .msbFirst = false,
                          .sampleAfterPulse = true, .dataRest = 0};

void Instruction17(int first, int second) {
    HwFunc.SetPin(kCs17, kLvLow);
    ShiftOut(kLines17, static_cast<std::uint32_t>(first), 8);
    ShiftOut(kLines17, static_cast<std::uint32_t>(second), 8);
}

int Busy17() {
    const auto outcome = WaitUntil({.tries = 1000, .breakable = false}, [] {
        HwFunc.Delay(100);
        return HwFunc.RdPin(kReady17) & 1;
    });
    return outcome == WaitOutcome::Ready ? 1 : -1;
}

PowerScope Prepare17(int op, int& result) {
    static constexpr PinLevel rest[] = {{kLow17, kLvLow},  {kFree17, kLvFloat},   {kCs17, kLvHigh},
                                        {kSk17, kLvLow},   {kDi17, kLvLow},       {kDo17, kLvFloat},
                                        {kEnable17, kLvLow}, {kReady17, kLvFloat}};
    static constexpr PinLevel after[] = {{kEnable17, kLvHigh}, {kSk17, kLvHigh}};
    PinPowerUp up;
    up.pull = 1;
    up.rest = rest;
    up.vccMs = 1;
    up.after = after;
    result = PinPowerOn(up, op);
    return ScopeOff([] { PinPowerOff({}); });
}

}  // namespace

// ---------------------------------------------------------------- entries

int RdSerial_44(int type) {
    int r = 0;
    PowerScope power = Prepare44(2, r);
    if (r != 1) return -1;
    Start44();
    WriteByte44(static_cast<int>((ChipStart >> 8) & 0xFF));
    WriteByte44(static_cast<int>(ChipStart & 0xFF));
    return RdLoop8(ChipStart, ChipEnd, [] {
        ReadByte44();
        return 1;
    }, type);
}

int PgmSerial_44() {
    int r = 0;
    PowerScope power = Prepare44(1, r);
    if (r != 1) return -1;
    HwFunc.SetPin(p44.we, kLvHigh);
    r = PgmLoop8Page(ChipStart, ChipEnd, [] {
        Start44();
        WriteByte44(static_cast<int>((OpState.CurAddr >> 8) & 0xFF));
        WriteByte44(static_cast<int>(OpState.CurAddr & 0xFF));
        const int cells = CurPageCells();
        for (int i = 0; i < cells; ++i) {
            const long long at = OpState.Cur + static_cast<long long>(i) * std::max(OpState.BuffInc, 1);
            if (at < 0 || at >= static_cast<long long>(kBufWindowSize)) break;
            WriteByte44(Buffer8[at]);
        }
        return Ready44();
    });
    HwFunc.SetPin(p44.we, kLvLow);
    return r;
}

int RdSerial_15(int type) {
    int r = 0;
    PowerScope power = Prepare15(2, r);
    if (r != 1) return -1;
    return RdLoop8(ChipStart, ChipEnd, [] {
        Address15(OpState.CurAddr, 0);
        HwFunc.SetPin(kSel15, kLvLow);
        HwFunc.SetPin(kData15, kLvFloat);
        ShiftIn(kLines15, 8);
        return 1;
    }, type);
}

int PgmSerial_15() {
    int r = 0;
    PowerScope power = Prepare15(1, r);
    if (r != 1) return -1;
    CellWriter w;
    w.Cell = [](std::uint32_t a) {
        HwFunc.SetPin(kSel15, kLvHigh);
        ShiftOut(kLines15, OpState.pgm_d & 0xFF, 8);  // the data before the address
        ShiftOut(kLines15, a & 0x7F, 7);
        ShiftBit(kLines15, 1);
        HwFunc.SetPin(kData15, kLvLow);
        HwFunc.SetPin(kSel15, kLvLow);
        PinPulseDly2(kClk15, 3, 3, 3);
        WaitUs(pg.Tpwp);
        return 1;
    };
    return WalkProgram(DeviceRange(), w);
}

int EraSerial_15() {
    int r = 0;
    PowerScope power = Prepare15(1, r);
    if (r != 1) return -1;
    OpState.BlankChkAfterEra = 1;
    return WalkAddresses(DeviceRange(), 1, [](std::uint32_t a) {
        Address15(a, 1);
        HwFunc.SetPin(kSel15, kLvLow);
        PinPulseDly2(kClk15, 3, 3, 3);
        WaitUs(pg.Tpwp);
        return 1;
    });
}

int RdSerial_71(int type) {
    int r = 0;
    PowerScope power = Prepare71(2, r);
    if (r != 1) return -1;
    r = RdLoop8(ChipStart, ChipEnd, [] {
        Start71(false);
        ByteOut71(static_cast<int>(((OpState.CurAddr << 2) | 0x80) & 0xFF));
        ShiftIn(kLines71, 8);
        return 1;
    }, type);
    Stop71();
    return r;
}

int PgmSerial_71() {
    int r = 0;
    PowerScope power = Prepare71(1, r);
    if (r != 1) return -1;
    return PgmLoop8(ChipStart, ChipEnd, [] {
        Start71(SubAlgo == 1);
        ByteOut71(static_cast<int>(((OpState.CurAddr << 2) | 0x40) & 0xFF));
        ByteOut71(static_cast<int>(OpState.pgm_d & 0xFF));
        Stop71();
        WaitUs(pg.Tpwp);
        return 1;
    });
}

int RdSerial_48(int type) {
    int r = 0;
    PowerScope power = Prepare48(2, r);
    if (r != 1) return -1;
    HwFunc.SetPin(kCs48, kLvLow);
    Out48(0xA7);
    Out48(static_cast<int>(ChipStart & 0xFF));  // the read goes on from ChipStart
    In48();
    if (!LptDirect && UsbExecute() != 1) return -1;
    r = RdLoop8(ChipStart, ChipEnd, [] {
        In48();
        return 1;
    }, type);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(kCs48, kLvHigh);
    return r;
}

int PgmSerial_48() {
    int r = 0;
    PowerScope power = Prepare48(1, r);
    if (r != 1) return -1;
    HwFunc.SetPin(kCs48, kLvLow);
    Out48(0xA7);
    Out48(0x00);
    In48();
    In48();
    HwFunc.SetPin(kCs48, kLvHigh);
    HwFunc.DelayQ(10);
    HwFunc.SetPin(kCs48, kLvLow);
    Out48(0xA6);
    HwFunc.SetPin(kCs48, kLvHigh);
    HwFunc.DelayQ(10);
    if (!LptDirect && UsbExecute() != 1) return -1;
    r = PgmLoop8Page(ChipStart, ChipEnd, [] {
        HwFunc.SetPin(kCs48, kLvLow);
        Out48(0xA2);
        Out48(static_cast<int>(OpState.CurAddr & 0xFF));
        const int cells = CurPageCells();
        for (int i = 0; i < cells; ++i) {
            const long long at = OpState.Cur + static_cast<long long>(i) * std::max(OpState.BuffInc, 1);
            if (at < 0 || at >= static_cast<long long>(kBufWindowSize)) break;
            Out48(Buffer8[at]);
        }
        HwFunc.SetPin(kCs48, kLvHigh);
        WaitUs(pg.Tpwp);
        return UsbFlush() == -1 ? -1 : 1;
    });
    HwFunc.SetPin(kCs48, kLvLow);
    Out48(0xA4);
    HwFunc.SetPin(kCs48, kLvHigh);
    HwFunc.DelayQ(10);
    return r;
}

int RdSerial_70(int type) {
    int r = 0;
    PowerScope power = Prepare70(2, r);
    if (r != 1) return -1;
    return RdLoop16(ChipStart, ChipEnd, [] {
        const std::uint32_t a = OpState.CurAddr;
        HwFunc.SetPin(p70.cs, kLvLow);
        Out70((a >> 8) | 0xA8, 8, true);
        Out70(a & 0xFF, 8, false);
        ShiftIn(Lines70(false), 16);
        HwFunc.SetPin(p70.cs, kLvHigh);
        return 1;
    }, type);
}

int PgmSerial_70() {
    int r = 0;
    PowerScope power = Prepare70(1, r);
    if (r != 1) return -1;
    HwFunc.SetPin(p70.cs, kLvLow);
    Out70(0xA300, 16, true);
    HwFunc.SetPin(p70.cs, kLvHigh);
    return PgmLoop16(ChipStart, ChipEnd, [] {
        const std::uint32_t a = OpState.CurAddr;
        HwFunc.SetPin(p70.pe, kLvLow);
        HwFunc.SetPin(p70.cs, kLvLow);
        Out70((a >> 8) | 0xA4, 8, true);
        Out70(a & 0xFF, 8, false);
        Out70(OpState.pgm_d & 0xFFFF, 16, false);
        HwFunc.SetPin(p70.cs, kLvHigh);
        const int w = Busy70();
        if (w == 1) HwFunc.SetPin(p70.pe, kLvHigh);
        return w;
    });
}

int RdNovram_12(int type) {
    int r = 0;
    PowerScope power = Prepare12(2, r);
    if (r != 1) return -1;
    ShiftLines in = kLines12;
    in.msbFirst = false;
    return RdLoop16(ChipStart, ChipEnd, [in] {
        HwFunc.SetPin(kCe12, kLvHigh);
        Command12(static_cast<int>(((OpState.CurAddr << 3) | 0x86) & 0xFF));
        ShiftIn(in, 16);
        HwFunc.SetPin(kCe12, kLvLow);
        return 1;
    }, type);
}

int PgmNovram_12() {
    int r = 0;
    PowerScope power = Prepare12(1, r);
    if (r != 1) return -1;
    HwFunc.SetPin(kCe12, kLvHigh);
    Command12(0x84);
    HwFunc.SetPin(kCe12, kLvLow);
    r = PgmLoop16(ChipStart, ChipEnd, [] {
        HwFunc.SetPin(kCe12, kLvHigh);
        Command12(static_cast<int>(((OpState.CurAddr << 3) | 0x83) & 0xFF));
        ShiftLines out = kLines12;
        out.msbFirst = false;
        ShiftOut(out, OpState.pgm_d & 0xFFFF, 16);
        HwFunc.SetPin(kCe12, kLvLow);
        return 1;
    });
    if (r != 1) return r;
    // The RAM goes into the EEPROM.
    HwFunc.SetPin(kCe12, kLvHigh);
    HwFunc.SetPin(kStore12, kLvLow);
    HwFunc.SetPin(kCe12, kLvLow);
    WaitUs(pg.Tpwp);
    HwFunc.SetPin(kStore12, kLvHigh);
    return 1;
}

int RdSerial_17(int type) {
    int r = 0;
    PowerScope power = Prepare17(2, r);
    if (r != 1) return -1;
    return RdLoop8(ChipStart, ChipEnd, [] {
        Instruction17(static_cast<int>(OpState.CurAddr & 0xFF), 0x01);
        ShiftIn(kLines17, 8);
        HwFunc.SetPin(kCs17, kLvHigh);
        return 1;
    }, type);
}

int PgmSerial_17() {
    int r = 0;
    PowerScope power = Prepare17(1, r);
    if (r != 1) return -1;
    Instruction17(0x00, 0x09);
    HwFunc.SetPin(kCs17, kLvHigh);
    r = PgmLoop8(ChipStart, ChipEnd, [] {
        Instruction17(static_cast<int>(OpState.CurAddr & 0xFF), 0x06);
        ShiftOut(kLines17, OpState.pgm_d & 0xFF, 8);
        HwFunc.SetPin(kCs17, kLvHigh);
        return Busy17();
    });
    if (r != 1) return r;
    Instruction17(0x00, 0x0B);
    HwFunc.SetPin(kCs17, kLvHigh);
    return 1;
}

int EraSerial_17() {
    int r = 0;
    PowerScope power = Prepare17(1, r);
    if (r != 1) return -1;
    Instruction17(0x00, 0x09);
    HwFunc.SetPin(kCs17, kLvHigh);
    Instruction17(0x00, 0x0C);
    HwFunc.SetPin(kCs17, kLvHigh);
    return Busy17();
}

void RegisterPinSerial() {
    auto add = [](int algo, std::uint8_t group, AlgoRecord r) {
        r.Group = group;
        AddAlgoRecord(AlgoTableId::Main, algo, r);
    };
    AlgoRecord r;
    r.Read = RdSerial_44;
    r.Program = PgmSerial_44;
    add(44, 4, r);
    r = {};
    r.Read = RdSerial_15;
    r.Program = PgmSerial_15;
    r.Erase = EraSerial_15;
    r.Kind = 2;
    add(15, 4, r);
    r = {};
    r.Read = RdSerial_71;
    r.Program = PgmSerial_71;
    r.Kind = 4;
    add(71, 5, r);
    r = {};
    r.Read = RdSerial_48;
    r.Program = PgmSerial_48;
    r.Kind = 2;
    add(48, 4, r);
    r = {};
    r.Read = RdSerial_70;
    r.Program = PgmSerial_70;
    add(70, 5, r);
    r = {};
    r.Read = RdNovram_12;
    r.Program = PgmNovram_12;
    add(12, 5, r);
    r = {};
    r.Read = RdSerial_17;
    r.Program = PgmSerial_17;
    r.Erase = EraSerial_17;
    add(17, 5, r);
}

}  // namespace fennick
