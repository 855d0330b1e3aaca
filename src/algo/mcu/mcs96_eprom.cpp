// 87C196 slave programming: with the reset pin held low the part powers up,
// the four mode pins select slave programming (5), and reset high starts it.
// A latch-strobe pulse takes an address word from the bus; an odd address
// is a program command for the word at the address below it, an even one a
// read that the part steps by itself while the read-mode pin is low. A low
// pulse of the program/read strobe then moves one word. The chip
// configuration word CCB0 sits at word 100Ch; its bits 6 and 7 are the lock
// bits, burnt only by Security.
#include "algo/mcu/mcs96_eprom.h"

#include <array>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kBusGroup = 0, kModeGroup = 1;
constexpr std::array<int, 16> kBus{42, 41, 40, 39, 38, 37, 36, 33, 32, 31, 30, 29, 28, 27, 26, 25};
constexpr int kResetPin = 16, kClockPin = 22;
constexpr int kVppChannel = 1, kVppPin = 5, kVppSwitchPin = 35;
constexpr int kModeSlaveProgram = 5;

constexpr std::uint32_t kEpromFirstWord = 0x1000, kEpromFirstByte = 0x2000;
constexpr std::uint32_t kCcb0Word = 0x100C, kCcb0Command = 0x2019;
constexpr std::uint16_t kCcbLockBits = 0xC0;
constexpr int kMsgWrongId = 210;

constexpr int kKindProgram = 1, kKindRead = 2;
constexpr int kTypeRead = 2, kTypeVerify = 3;

constexpr std::array<std::uint32_t, 15> kLastWord = {0x4FFF, 0x27FF, 0x2FFF, 0x4FFF, 0x6FFF, 0x1FFF, 0x2FFF, 0x4FFF,
                                                     0x27FF, 0x2FFF, 0x3FFF, 0x4FFF, 0x2FFF, 0x2FFF, 0x4FFF};

// By SubAlgo1: MD0..MD3, latch strobe, program/read strobe, read-mode pin,
// fourth control pin.
constexpr std::array<Mcs96Pins, 3> kPins = {{
    {{10, 9, 8, 7}, 13, 12, 11, 14},
    {{8, 9, 11, 10}, 13, 14, 24, 12},
    {{11, 12, 13, 14}, 9, 8, 7, 10},
}};

Mcs96Pins pins{};
int readType = kTypeRead;  // the data step of the running read, for the CCB hook

// Wait w(n): n x 0.3 delay units.
void W(std::uint32_t n) { HwFunc.Delay(n * 3 / 10); }

// A buffer word as the part holds it: the loops apply the byte-swap
// setting to every word they program or compare, so CCB0 takes it too.
std::uint32_t ChipWordOf(int cell) {
    const std::uint32_t v = Buffer16[cell];
    return svByteSwap.Get() != 0 ? ((v & 0xFF) << 8) | (v >> 8) : v;
}

// After each word read: CCB0 is logged by a read and never fails a verify
// (Program forces its lock bits to 1, so the chip differs from the buffer).
void CcbHook() {
    if (OpState.CurAddr != kCcb0Word) return;
    if (readType == kTypeRead) LogPrintf(" CCB0:%04X", static_cast<unsigned>(OpState.read_d & 0xFFFF));
    if (readType == kTypeVerify) OpState.read_d = ChipWordOf(OpState.Cur);
}

std::uint32_t DecodeWord() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kBusGroup, 0, 15) & 0xFFFF);
    CcbHook();
    return OpState.read_d;
}

void Exit() {
    HwFunc.SetPin(kResetPin, 0);
    HwFunc.VppPin(kVppSwitchPin, 0);
    HwFunc.Delay(100);
    SupplyPinSwitch(kVppChannel, kVppPin, 0, 50);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, 20);
    HwFunc.SetGroup(kModeGroup, 0, 3, 0);
    SetClkPin(kClockPin, 0);
}

// The rows of the device, or "Wrong setting!" before any supply is switched.
bool TakeRows(std::uint32_t& lastWord) {
    const auto last = Mcs96LastWord(SubAlgo);
    const auto p = Mcs96PinsOf(SubAlgo1);
    if (!last || !p) {
        LogLine("Wrong setting!");
        return false;
    }
    lastWord = *last;
    pins = *p;
    return true;
}

void Entry(int kind) {
    USB_Func.ReadFunc = DecodeWord;
    USB_Func.VfyPage = USB_Func.PgmPage = 256;
    OpState.VCCP = kind == kKindProgram ? pg.Vccp / 10 : OpState.VCCV;
    OpState.AddrMod = 256;
    SetPinGroup(kBusGroup, {kBus[0], kBus[1], kBus[2], kBus[3], kBus[4], kBus[5], kBus[6], kBus[7], kBus[8], kBus[9],
                            kBus[10], kBus[11], kBus[12], kBus[13], kBus[14], kBus[15]});
    SetPinGroup(kModeGroup, {pins.md[0], pins.md[1], pins.md[2], pins.md[3]});
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kResetPin, 0);
    for (int pin : {pins.readMode, pins.strobe, pins.latch, pins.fourth}) HwFunc.SetPin(pin, 1);
    SetClkPin(kClockPin, 1);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    SupplyPinSwitch(kVppChannel, kVppPin, 1, pg.Vpp / 10);
    HwFunc.DelayMs(1);
    HwFunc.VppPin(kVppSwitchPin, 1);
    HwFunc.DelayMs(1);
    HwFunc.SetGroup(kModeGroup, 0, 3, kModeSlaveProgram);
    HwFunc.SetPin(kResetPin, 1);
    W(1100);
}

template <typename Body>
int Operation(int kind, Body body) {
    std::uint32_t lastWord = 0;
    if (!TakeRows(lastWord)) return kFailure;
    PowerScope power([] {
        Exit();
        PowerDownSocket();
    });
    Entry(kind);
    return body(lastWord);
}

void Latch(std::uint32_t a) {
    HwFunc.SetGroup(kBusGroup, 0, 15, a & 0xFFFF);
    HwFunc.SetPin(pins.latch, 0);
    W(50);
    HwFunc.SetPin(pins.latch, 1);
    W(220);
}

void WordRead() {
    HwFunc.FloatGroup(kBusGroup, 0, 15);
    HwFunc.SetPin(pins.strobe, 0);
    W(50);
    const auto v = HwFunc.RdGroup(kBusGroup, 0, 15);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFFFF);
    HwFunc.SetPin(pins.strobe, 1);
    W(50);
}

void WordPulse() {
    HwFunc.SetGroup(kBusGroup, 0, 15, OpState.pgm_d & 0xFFFF);
    HwFunc.Delay(20);
    HwFunc.SetPin(pins.strobe, 0);
    HwFunc.Delay(190);
    HwFunc.SetPin(pins.strobe, 1);
    W(220);
}

}  // namespace

std::optional<std::uint32_t> Mcs96LastWord(int subAlgo) {
    if (subAlgo < 0 || subAlgo >= static_cast<int>(kLastWord.size())) return std::nullopt;
    return kLastWord[static_cast<std::size_t>(subAlgo)];
}

std::uint32_t Mcs96IdAddress(int subAlgo) { return subAlgo == 5 ? 0x2070 : 0x0070; }

std::optional<Mcs96Pins> Mcs96PinsOf(int subAlgo1) {
    if (subAlgo1 < 0 || subAlgo1 >= static_cast<int>(kPins.size())) return std::nullopt;
    return kPins[static_cast<std::size_t>(subAlgo1)];
}

int RdId87C196xx() {
    return Operation(kKindRead, [](std::uint32_t) {
        readType = -1;
        Latch(Mcs96IdAddress(SubAlgo));
        WordRead();
        if (UsbRdData(DecodeWord) == kFailure) return kFailure;
        IdRd = static_cast<int>((OpState.read_d >> 8) & 0xFF);
        IdRd2 = static_cast<int>(OpState.read_d & 0xFF);
        if (IdRd != pg.MfgId || IdRd2 != pg.DevId) LogMsgNo(kMsgWrongId);
        return kSuccess;
    });
}

int Rd87C196xx(int type) {
    return Operation(kKindRead, [type](std::uint32_t lastWord) {
        readType = type;
        SetBufPage(0);
        OpState.Cur = static_cast<int>(kEpromFirstWord);
        Latch(kEpromFirstByte);
        HwFunc.SetPin(pins.readMode, 0);
        W(170);
        return RdLoop16(kEpromFirstWord, lastWord, [] {
            WordRead();
            W(220);
            if (LptDirect) CcbHook();
            return kSuccess;
        }, type);
    });
}

int Pgm87C196xx() {
    return Operation(kKindProgram, [](std::uint32_t lastWord) {
        SetBufPage(0);
        OpState.Cur = static_cast<int>(kEpromFirstWord);
        return PgmLoop16(kEpromFirstWord, lastWord, [] {
            if (OpState.CurAddr == kCcb0Word) OpState.pgm_d |= kCcbLockBits;
            Latch(2 * OpState.CurAddr + 1);
            WordPulse();
            return kSuccess;
        });
    });
}

int Sec87C196xx() {
    return Operation(kKindProgram, [](std::uint32_t) {
        Latch(kCcb0Command);
        SetBufPage(0);
        OpState.Cur = static_cast<int>(kCcb0Word);
        OpState.pgm_d = ChipWordOf(static_cast<int>(kCcb0Word)) | 0xFF3F;
        DbgPrintf("Sec87C196xx() CCB0(pgm_d):%04x", static_cast<unsigned>(OpState.pgm_d));
        WordPulse();
        return UsbFlush() == kFailure ? kFailure : kSuccess;
    });
}

void RegisterMcs96Eprom() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = RdId87C196xx;
    r.Read = Rd87C196xx;
    r.Program = Pgm87C196xx;
    r.Security = Sec87C196xx;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMcs96, r);
}

}  // namespace fennick
