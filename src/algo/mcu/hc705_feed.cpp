// The bootloader feeds. The counter-fed members present, for every address of
// the chip's counter, either the byte to program or, outside the user areas,
// a byte the bootloader will skip over (the first byte of the next area);
// each byte is followed by one counter clock. Reading goes the same way, with
// the chip's byte on the read port. The port bootloader of 143 programs a
// byte for every strobe it acknowledges and shows the outcome of its program
// and verify passes on two indicator pins.
#include "algo/mcu/hc705_feed.h"

#include <array>
#include <span>

#include "algo/mcu/avr_hvpp.h"
#include "algo/mcu/hc705_common.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

using hc705::Span;

constexpr int kTypeProgram = 1;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;

int Vpp() { return pg.Vpp / 10; }

// ---- Address maps -----------------------------------------------------------

// Addresses outside the user areas that still get a byte: the one at `from`.
struct Presented {
    std::uint32_t lo, hi, from;
};

struct FeedMap {
    std::array<Span, 4> handled{};
    int handledCount = 0;
    std::array<Presented, 4> presented{};
    int presentedCount = 0;
    std::uint32_t bufferOffset = 0;  // the buffer byte of address a is at a + offset
    bool skipBlankFirst = false;     // 0020h with a 00h byte gets neither byte nor clock

    bool Handled(std::uint32_t a) const { return hc705::InSpans(std::span(handled.data(), handledCount), a); }
    const Presented* PresentedAt(std::uint32_t a) const {
        for (int i = 0; i < presentedCount; ++i)
            if (a >= presented[i].lo && a <= presented[i].hi) return &presented[i];
        return nullptr;
    }
    std::uint8_t Byte(std::uint32_t a) const { return Buffer8[(a + bufferOffset) & 0xFFFF]; }
};

constexpr FeedMap kMap133{{{{0x0700, 0x0F00}, {0x0FF0, 0x0FFF}}}, 2, {{{0x0000, 0x06FF, 0x0700}, {0x0F01, 0x0FEF, 0x0FF0}}}, 2, 0, false};
constexpr FeedMap kMap134[] = {
    {{{{0x0020, 0x004F}, {0x0100, 0x12FF}, {0x1F00, 0x1F00}, {0x1FF0, 0x1FFF}}},
     4,
     {{{0x0000, 0x001F, 0x0020}, {0x0050, 0x00FF, 0x0100}, {0x1300, 0x1EFF, 0x1F00}, {0x1F01, 0x1FEF, 0x1FF0}}},
     4,
     0,
     true},
    {{{{0x0020, 0x004F}, {0x0100, 0x0900}, {0x0FF0, 0x0FFF}}},
     3,
     {{{0x0000, 0x001F, 0x0020}, {0x0050, 0x00FF, 0x0100}, {0x0901, 0x0FEF, 0x0FF0}}},
     3,
     0x1000,
     true},
    {{{{0x0020, 0x004F}, {0x0100, 0x12FF}, {0x1EFF, 0x1F00}, {0x1FF0, 0x1FFF}}},
     4,
     {{{0x0000, 0x001F, 0x0020}, {0x0050, 0x00FF, 0x0100}, {0x1300, 0x1EFE, 0x1EFF}, {0x1F01, 0x1FEF, 0x1FF0}}},
     4,
     0,
     true},
};
constexpr FeedMap kMap135{{{{0x0020, 0x004F}, {0x0A80, 0x1E80}, {0x1FF0, 0x1FFF}}}, 3, {}, 0, 0, false};
constexpr FeedMap kMap147{{{{0x0100, 0x0EFF}, {0x0FF0, 0x0FFF}}}, 2, {{{0x0000, 0x00FF, 0x0100}, {0x0F00, 0x0FEF, 0x0FF0}}}, 2, 0, false};

// One row a member: mode register 3 (type 1 / others), the two control
// values of register 0, and its waits.
struct Feed {
    int algo;
    int modeProgram, modeOther;
    int control1, control2;
    std::uint32_t addrMod;  // 0: the engine's
    std::uint32_t programGap, readGap;  // Delay units before each address
    std::uint32_t supplyMs;             // wait after each supply step
    int readReg;
    bool programWaitsReady;  // register 3 bit 0 clears first
    bool programWholeCounter;  // Program walks the whole counter, whatever the range
    std::uint32_t counterEnd;
};
constexpr Feed kFeeds[] = {
    {kAlgoHc705Feed133, 7, 1, 8, 9, 256, 100, 40, 100, 0, false, false, 0},
    {kAlgoHc705Feed134, 7, 1, 14, 15, 0, 200, 120, 10, 2, true, true, 0x1FFF},
    {kAlgoHc705Feed135, 1, 5, 14, 15, 0, 120, 120, 10, 0, false, false, 0},
    {kAlgoHc705Feed147, 14, 8, 6, 7, 0, 200, 120, 10, 2, true, true, 0x0FFF},
};

bool ChooseFeedMap(int algo, FeedMap& out) {
    switch (algo) {
        case kAlgoHc705Feed133: out = kMap133; return true;
        case kAlgoHc705Feed134:
            if (SubAlgo >= std::size(kMap134)) return false;
            out = kMap134[SubAlgo];
            return true;
        case kAlgoHc705Feed135: out = kMap135; return true;
        case kAlgoHc705Feed147: out = kMap147; return true;
        default: return false;
    }
}

struct FeedSession {
    const Feed* feed = nullptr;
    FeedMap map;
    int level = 0;
};
FeedSession f;

constexpr int kRegControl = 0, kRegPower = 1, kRegClock = 2, kRegMode = 3, kRegData = 4;

void Clock() {
    HwFunc.WrReg(kRegClock, 1);
    HwFunc.WrReg(kRegClock, 0);
}

bool Is(int algo) { return f.feed->algo == algo; }

void FeedSetup(int type) {
    const bool program = type == kTypeProgram;
    f.level = program && !Is(kAlgoHc705Feed133) ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = f.level;
    OpState.blankchar = 0;
    if (f.feed->addrMod) OpState.AddrMod = f.feed->addrMod;
    const std::uint32_t ms = f.feed->supplyMs;
    HwFunc.SetPull(Is(kAlgoHc705Feed133) ? 0 : 1, f.level);
    if (Is(kAlgoHc705Feed135))
        HwFunc.SetLevels(0, 120, 0, 0);
    else
        HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegMode, program ? f.feed->modeProgram : f.feed->modeOther);
    HwFunc.WrReg(kRegClock, 0);
    HwFunc.WrReg(kRegControl, f.feed->control1);
    HwFunc.WrReg(kRegPower, program ? 14 : 15);
    HwFunc.WrReg(kRegPower, program ? 6 : 7);
    HwFunc.VccOnOff(1, f.level);
    HwFunc.DelayMs(ms);
    if (!Is(kAlgoHc705Feed135)) {
        HwFunc.VppOnOff(1, Vpp());
    } else {
        SupplyPinSwitch(2, SubAlgo != 0 ? 4 : 6, 1, 120);
        if (program) {
            HwFunc.RampUp(2, 120, Vpp(), 5, 10);
            if (SubAlgo != 0)
                SupplyPinSwitch(2, 6, 1, Vpp());
            else
                HwFunc.VppOnOff(1, Vpp());
        }
    }
    HwFunc.DelayMs(ms);
    HwFunc.WrReg(kRegControl, f.feed->control2);
    HwFunc.Delay(100);
}

void FeedPowerOff() {
    HwFunc.WrReg(kRegControl, 0);
    if (Is(kAlgoHc705Feed135)) {
        if (SubAlgo != 0) SupplyPinSwitch(2, 6, 0, 50);
        SupplyPinSwitch(2, SubAlgo != 0 ? 4 : 6, 0, 0);
    } else {
        HwFunc.VppOnOff(0, Is(kAlgoHc705Feed147) ? 50 : Vpp());
    }
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, f.level);
    HwFunc.Delay(100);
    HwFunc.WrReg(kRegPower, 0);
}

template <typename Body>
int FeedOperation(int algo, int type, Body body) {
    f.feed = nullptr;
    for (const Feed& x : kFeeds)
        if (x.algo == algo) f.feed = &x;
    if (!f.feed || !ChooseFeedMap(algo, f.map)) return hc705::WrongSetting();
    PowerScope power([] {
        FeedPowerOff();
        PowerDownSocket();
    });
    FeedSetup(type);
    return body();
}

// 134 leaves 0020h alone when its byte is 00h (no byte, no clock).
bool SkipsFirst(std::uint32_t a) { return f.map.skipBlankFirst && a == 0x0020 && f.map.Byte(a) == 0; }

int FeedProgramBody() {
    if (f.feed->programWaitsReady) {
        int i = 0;
        while (i < 10000 && (HwFunc.RdReg(kRegMode) & 1)) ++i;
        if (i == 10000) {
            DbgPrintf("Bootloader not ready");
            return kFailure;
        }
    }
    const std::uint32_t first = f.feed->programWholeCounter ? 0 : ChipStart;
    const std::uint32_t last = f.feed->programWholeCounter ? f.feed->counterEnd : ChipEnd;
    for (std::uint32_t a = first; a <= last; ++a) {
        if (const int e = CheckEvent(a); e != kSuccess) return e;
        OpState.CurAddr = a;
        HwFunc.Delay(f.feed->programGap);
        if (f.map.Handled(a)) {
            if (SkipsFirst(a)) continue;
            const std::uint8_t v = f.map.Byte(a);
            HwFunc.WrReg(kRegData, v);
            Clock();
            if (v != 0 && Is(kAlgoHc705Feed133)) HwFunc.DelayMs(3);
            if (v != 0 && Is(kAlgoHc705Feed135)) HwFunc.DelayMs(5);
            if (Is(kAlgoHc705Feed134) || Is(kAlgoHc705Feed147)) HwFunc.DelayMs(8);
        } else if (Is(kAlgoHc705Feed135)) {
            continue;  // no counter: nothing outside the areas
        } else if (const Presented* p = f.map.PresentedAt(a)) {
            if (Is(kAlgoHc705Feed147)) {
                Clock();
                HwFunc.WrReg(kRegData, f.map.Byte(p->from));
            } else {
                HwFunc.WrReg(kRegData, f.map.Byte(p->from));
                Clock();
            }
        } else {
            Clock();
        }
    }
    return kSuccess;
}

int FeedReadBody(int type) {
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        if (const int e = CheckEvent(a); e != kSuccess) return e;
        HwFunc.Delay(f.feed->readGap);
        if (f.map.Handled(a)) {
            const auto v = static_cast<std::uint32_t>(HwFunc.RdReg(f.feed->readReg)) & 0xFF;
            Clock();
            hc705::AtCell(a, f.map.bufferOffset);
            OpState.read_d = v;
            if (const int r = HwFunc.RdVfy8(type); r != kSuccess) return r;
        } else if (!Is(kAlgoHc705Feed135)) {
            Clock();
        }
    }
    return kSuccess;
}

// ---- 134 on the USB models --------------------------------------------------

constexpr int kUsbData = 0;
constexpr int kPinUsbReady = 23, kPinUsbReset = 11, kPinUsbIrq = 12;

void UsbClock() {
    HwFunc.WrReg(9, 2);
    HwFunc.WrReg(9, 0);
}

void UsbFeedPowerOff() {
    HwFunc.SetPin(kPinUsbReset, kLow);
    HwFunc.SetPin(kPinUsbIrq, kLow);
    HwFunc.VppOnOff(0, Vpp());
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, f.level);
    HwFunc.Delay(100);
    SetClkPin(37, 0);
    SetClkPin(36, 0);
    UsbFlush();
}

void UsbFeedSetup(int type) {
    const bool program = type == kTypeProgram;
    f.level = program ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = f.level;
    OpState.blankchar = 0;
    SetPinGroup(kUsbData, {20, 19, 18, 17, 16, 15, 14, 13});
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kUsbData, 0, 7)); };
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    HwFunc.SetPull(1, f.level);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    UsbSetClk(2000);
    HwFunc.SetPin(26, kHigh);
    HwFunc.SetPin(29, program ? kHigh : kLow);
    HwFunc.SetPin(28, program ? kHigh : kLow);
    HwFunc.SetPin(kPinUsbReset, kLow);
    HwFunc.SetPin(35, kHigh);
    HwFunc.SetPin(kPinUsbIrq, kHigh);
    UsbClkOut(27, 1);
    SetClkPin(37, 1);
    SetClkPin(36, 1);
    HwFunc.WrReg(9, 1);
    HwFunc.VccOnOff(1, f.level);
    HwFunc.DelayMs(10);
    HwFunc.VppOnOff(1, Vpp());
    HwFunc.SetPin(kPinUsbIrq, kFloat);
    HwFunc.DelayMs(1);
    HwFunc.WrReg(9, 0);
    HwFunc.SetPin(kPinUsbReset, kHigh);
    HwFunc.DelayMs(1);
}

template <typename Body>
int UsbFeedOperation(int type, Body body) {
    f.feed = &kFeeds[1];
    if (!ChooseFeedMap(kAlgoHc705Feed134, f.map)) return hc705::WrongSetting();
    ClearQueuedWaitLatch();
    PowerScope power([] {
        UsbFeedPowerOff();
        PowerDownSocket();
    });
    UsbFeedSetup(type);
    return body();
}

// ---- 143: port bootloader with strobe and acknowledge ------------------------

constexpr int kRegPortData = 3, kRegPortStatus = 1;

struct PortSupply {
    int channel, pin;
};
constexpr PortSupply kPortSupplies[] = {{1, 17}, {2, 12}};

struct PortPins {
    int pinCount;
    int reset, strobe, clock, vpp, held, ack, pb1, pb2;
    std::array<int, 8> data;
};
constexpr PortPins kPortPins[] = {
    {28, 38, 12, 14, 17, 16, 25, 23, 24, {30, 31, 32, 33, 34, 35, 36, 37}},
    {40, 6, 7, 9, 12, 11, 32, 30, 31, {37, 38, 39, 40, 41, 42, 43, 44}},
};

const PortSupply* supply = nullptr;
const PortPins* pins = nullptr;
int portLevel = 0;

void PortPowerOff() {
    HwFunc.WrReg(0, 0);
    HwFunc.Delay(100);
    SupplyPinSwitch(supply->channel, supply->pin, 0, 0);
    HwFunc.Delay(100);
    HwFunc.VppOnOff(0, Vpp());
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCV);
    HwFunc.WrReg(kRegPortStatus, 0);
}

void PortSetup() {
    OpState.AddrMod = 16;
    OpState.VCCP = OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCV);
    if (SubAlgo != 0)
        HwFunc.SetLevels(0, 127, 0, 0);
    else
        HwFunc.SetLevels(127, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(2, 0);
    HwFunc.WrReg(0, 6);
    HwFunc.Delay(100);
    HwFunc.WrReg(kRegPortStatus, 7);
    HwFunc.WrReg(kRegPortStatus, 3);
    HwFunc.VccOnOff(1, OpState.VCCV);
    SupplyPinSwitch(supply->channel, supply->pin, 1, 127);
    HwFunc.WrReg(0, 7);
    HwFunc.Delay(100);
}

template <typename Body>
int PortOperation(Body body) {
    if (SubAlgo >= std::size(kPortSupplies)) return hc705::WrongSetting();
    supply = &kPortSupplies[SubAlgo];
    PowerScope power([] {
        PortPowerOff();
        PowerDownSocket();
    });
    PortSetup();
    return body();
}

// The pass that presents every byte again; the status bit at the last
// address says whether the chip found them all as programmed.
int PortVerifyPass(bool presentBuffer) {
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        if (const int e = CheckEvent(a); e != kSuccess) return e;
        OpState.CurAddr = a;
        HwFunc.WrReg(kRegPortData, presentBuffer ? Buffer8[a & 0xFFFF] : 0);
        Clock();
        HwFunc.Delay(600);
    }
    return (HwFunc.RdReg(kRegPortStatus) & 1) ? kSuccess : kFailure;
}

// ---- 143 on the USB models ----------------------------------------------------

constexpr int kPortGroup = 0;

int RdPin_143(int pin) {
    HwFunc.RdPin(pin);
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        UsbRbIdx = 0;
    }
    return HwFunc.GetPin(pin) ? 1 : 0;
}

int StrobeAck_143(std::uint32_t delay, bool check) {
    HwFunc.SetPin(pins->strobe, kLow);
    if (check) HwFunc.RdPin(pins->ack);
    PollPin(pins->ack, kLow, 200, 1);
    HwFunc.SetPin(pins->strobe, kHigh);
    if (check) HwFunc.RdPin(pins->ack);
    HwFunc.Delay(delay);
    if (!check) {
        UsbFlush();
        return kSuccess;
    }
    if (UsbExecute() != 1) return kFailure;
    UsbRbIdx = 0;
    const int before = HwFunc.GetPin(pins->ack);
    const int after = HwFunc.GetPin(pins->ack);
    return before == 1 && after == 0 ? kSuccess : kFailure;
}

void PowerOff_143() {
    HwFunc.SetPin(pins->reset, kLow);
    HwFunc.SetPin(pins->vpp, kHigh);
    HwFunc.Delay(100);
    VppPinSwitch(pins->vpp, 0, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCV);
    HwFunc.Delay(100);
    SetClkPin(pins->clock, 0);
}

int Init_143(int type) {
    OpState.AddrMod = 16;
    portLevel = type == kTypeProgram ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = OpState.VCCV;
    SetPinGroup(kPortGroup, {pins->data[0], pins->data[1], pins->data[2], pins->data[3], pins->data[4],
                             pins->data[5], pins->data[6], pins->data[7]});
    HwFunc.SetPull(1, portLevel);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    ReleasePins(1, 48);
    HwFunc.SetPin(pins->strobe, kHigh);
    HwFunc.SetPin(pins->reset, kLow);
    HwFunc.SetPin(pins->vpp, kHigh);
    HwFunc.SetPin(pins->held, kHigh);
    UsbSetClk(1000);
    HwFunc.SetPin(pins->clock, kLow);
    SetClkPin(pins->clock, 1);
    HwFunc.DelayMs(10);
    HwFunc.VccOnOff(1, OpState.VCCV);
    VppPinSwitch(pins->vpp, 1, 120);
    HwFunc.SetPin(pins->vpp, kFloat);
    for (int attempt = 0; attempt < 5; ++attempt) {
        DbgPrintf("Init() RESET Retry:%d", attempt);
        HwFunc.SetPin(pins->reset, kHigh);
        HwFunc.DelayMs(20);
        HwFunc.SetGroup(kPortGroup, 0, 7, 0);
        int good = 0;
        while (good < 128 && StrobeAck_143(300, true) == kSuccess) ++good;
        if (good == 128) return kSuccess;
        HwFunc.SetPin(pins->reset, kLow);
        HwFunc.DelayMs(10);
    }
    LogMsgNo(hc705::kMsgSyncFail);
    return kFailure;
}

int PgmLoop_143(int flag) {
    for (std::uint32_t a = ChipStart + 128; a <= ChipEnd; ++a) {
        if (const int e = CheckEvent(a); e != kSuccess) return e;
        OpState.CurAddr = a;
        const std::uint8_t v = flag ? Buffer8[a & 0xFFFF] : 0;
        HwFunc.SetGroup(kPortGroup, 0, 7, v);
        HwFunc.Delay(5);
        if (v == 0) {
            StrobeAck_143(350, false);
            continue;
        }
        HwFunc.VppOnOff(1, Vpp());
        HwFunc.SetPin(pins->held, kFloat);
        HwFunc.Delay(100);
        const int ack = StrobeAck_143(54000, true);
        HwFunc.SetPin(pins->held, kHigh);
        HwFunc.VppOnOff(0, OpState.VCCV);
        HwFunc.Delay(20);
        if (ack != kSuccess) {
            DbgPrintf("PgmLoop() no acknowledge at %04X", a);
            return kFailure;
        }
    }
    PollPin(pins->pb1, kLow, 2000, 1);
    const int pb1 = RdPin_143(pins->pb1);
    DbgPrintf("PgmLoop() PgmLED PB1:%d", pb1);
    return pb1 == 0 ? kSuccess : kFailure;
}

int VfyLoop_143(int flag) {
    ResetStatus();
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        if (const int e = CheckEvent(a); e != kSuccess) return e;
        OpState.CurAddr = a;
        HwFunc.SetGroup(kPortGroup, 0, 7, flag ? Buffer8[a & 0xFFFF] : 0);
        HwFunc.Delay(5);
        const bool check = (a % 256) == 0;
        if (StrobeAck_143(300, check) != kSuccess && check) return kFailure;
    }
    HwFunc.Delay(500);
    const int pb2 = RdPin_143(pins->pb2);
    DbgPrintf("VfyLoop() VfyLED PB2:%d", pb2);
    return pb2 == 0 ? kSuccess : kFailure;
}

template <typename Body>
int PortUsbOperation(Body body) {
    pins = nullptr;
    const int count = PinInfo(CurDevEntry.PinStyle).PinCount;
    for (const PortPins& p : kPortPins)
        if (p.pinCount == count) pins = &p;
    if (!pins) return hc705::WrongSetting();
    // The acknowledge waits of unchecked strobes are ignored, as the checked
    // samples and the indicators say what happened.
    PowerScope power([] {
        PowerOff_143();
        PowerDownSocket();
    });
    return body();
}

}  // namespace

int Hc705FeedRead(int algo, int type) {
    return FeedOperation(algo, type, [type] { return FeedReadBody(type); });
}

int Hc705FeedProgram(int algo) { return FeedOperation(algo, kTypeProgram, FeedProgramBody); }

int Hc705FeedUsbRead(int type) {
    return UsbFeedOperation(type, [type] {
        SetBufPage(0);
        OpState.Cur += static_cast<int>(f.map.bufferOffset);
        return RdLoop8Skip(
            ChipStart, ChipEnd,
            [] {
                HwFunc.RdGroup(kUsbData, 0, 7);
                return kSuccess;
            },
            [] {
                UsbClock();
                HwFunc.Delay(150);
                return kSuccess;
            },
            [](std::uint32_t a) { return f.map.Handled(a) ? 1 : 0; }, type);
    });
}

int Hc705FeedUsbProgram() {
    return UsbFeedOperation(kTypeProgram, [] {
        PollPin(kPinUsbReady, kLow, 1000, 100);
        if (QueuedWaitsPassed() != kSuccess) {
            LogMsgNo(hc705::kMsgSyncFail);
            return kFailure;
        }
        for (std::uint32_t a = 0; a <= f.feed->counterEnd; ++a) {
            if (const int e = CheckEvent(a); e != kSuccess) return e;
            OpState.CurAddr = a;
            if (f.map.Handled(a)) {
                if (SkipsFirst(a)) continue;
                const std::uint8_t v = f.map.Byte(a);
                HwFunc.SetGroup(kUsbData, 0, 7, v);
                UsbClock();
                if (v != 0) {
                    HwFunc.Delay(9000);
                    UsbFlush();
                } else {
                    HwFunc.Delay(150);
                }
            } else {
                HwFunc.SetGroup(kUsbData, 0, 7, f.map.Byte(a + 1));
                UsbClock();
                HwFunc.Delay(150);
            }
        }
        UsbFlush();
        return kSuccess;
    });
}

int Hc705PortRead(int type) {
    return PortOperation([type] {
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
            if (const int e = CheckEvent(a); e != kSuccess) return e;
            Clock();
            HwFunc.DelayMs(1);
            HwFunc.Delay(500);
        }
        // No data comes back: the comparison pass and its status bit only.
        return PortVerifyPass(type != 0);
    });
}

int Hc705PortProgram() {
    return PortOperation([] {
        HwFunc.VppOnOff(1, Vpp());
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
            if (const int e = CheckEvent(a); e != kSuccess) return e;
            OpState.CurAddr = a;
            HwFunc.WrReg(kRegPortData, Buffer8[a & 0xFFFF]);
            Clock();
            HwFunc.DelayMs(54);
        }
        HwFunc.VppOnOff(0, OpState.VCCV);
        ResetStatus();
        return PortVerifyPass(true);
    });
}

int Hc705PortUsbRead(int type) {
    return PortUsbOperation([type] {
        if (Init_143(type) != kSuccess) return kFailure;
        if (const int r = PgmLoop_143(0); r != kSuccess) return r;
        return VfyLoop_143(type);
    });
}

int Hc705PortUsbProgram() {
    return PortUsbOperation([] {
        if (Init_143(kTypeProgram) != kSuccess) return kFailure;
        if (const int r = PgmLoop_143(1); r != kSuccess) return r;
        return VfyLoop_143(3);
    });
}

void RegisterHc705Feed() {
    for (int algo : {kAlgoHc705Feed133, kAlgoHc705Feed134, kAlgoHc705Feed135, kAlgoHc705Feed147}) {
        AlgoRecord r;
        r.Group = 99;
        r.NotOnBusEngine = true;
        r.Read = [algo](int type) { return Hc705FeedRead(algo, type); };
        r.Program = [algo] { return Hc705FeedProgram(algo); };
        AddAlgoRecord(AlgoTableId::Main, algo, r);
    }
    {
        AlgoRecord r;
        r.Group = 6;
        r.Read = Hc705FeedUsbRead;
        r.Program = Hc705FeedUsbProgram;
        AddAlgoRecord(AlgoTableId::Usb, kAlgoHc705Feed134, r);
    }
    {
        AlgoRecord r;
        r.Group = 99;
        r.NotOnBusEngine = true;
        r.Read = Hc705PortRead;
        r.Program = Hc705PortProgram;
        AddAlgoRecord(AlgoTableId::Main, kAlgoHc705Port143, r);
        AlgoRecord d;
        d.Group = 99;
        d.Read = Hc705PortUsbRead;
        d.Program = Hc705PortUsbProgram;
        AddAlgoRecord(AlgoTableId::Usb, kAlgoHc705Port143, d);
    }
    for (int algo : {kAlgoHc705Feed133, kAlgoHc705Feed135, kAlgoHc705Feed147}) {
        AlgoRecord r;
        r.Kind = 0xFF;
        AddAlgoRecord(AlgoTableId::Usb, algo, r);
    }
}

}  // namespace fennick
