// The resident 68HC705 loaders. The bootstrap ROM takes a 176-byte routine
// from the programmer and runs it; no byte comes back to say that it
// started, so a missing routine shows up as ready waits that run out. The
// routine then takes address high, address low and a data byte (or returns
// one) for every cell. EPROM bytes are blank at 00h and EEPROM bytes at FFh,
// so the blank value follows the address; 0100h is the EEPROM option byte.
#include "algo/mcu/hc705_loader.h"

#include <array>
#include <span>
#include <vector>

#include "algo/mcu/avr_hvpp.h"
#include "algo/mcu/hc705_common.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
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

constexpr std::size_t kRoutineBytes = 176;
constexpr int kTypeProgram = 1, kTypeVerifyOption = 2, kTypeErase = 5;
constexpr std::uint32_t kOptionByte = 0x0100;
constexpr std::uint32_t kEepromLast = 0x01FF;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;

// ---- Memory maps ----------------------------------------------------------

struct LoaderMap {
    std::array<Span, 4> eprom{};
    int eproms = 0;
    Span eeprom{};
    bool hasEeprom = false;

    bool InEprom(std::uint32_t a) const { return hc705::InSpans(std::span(eprom.data(), eproms), a); }
    bool InEeprom(std::uint32_t a) const { return hasEeprom && a >= eeprom.lo && a <= eeprom.hi; }
    bool Selected(std::uint32_t a) const { return InEprom(a) || InEeprom(a); }
    int Blank(std::uint32_t a) const { return InEeprom(a) ? 0xFF : 0x00; }
};

constexpr Span kEe101{0x0101, 0x01FF}, kEe100{0x0100, 0x01FF};
constexpr LoaderMap kMap139{{{{0x0020, 0x004F}, {0x0100, 0x01FF}, {0x0800, 0x1EFF}, {0x1FF2, 0x1FFF}}}, 4, {}, false};
constexpr LoaderMap kMap141B{{{{0x0020, 0x004F}, {0x0300, 0x3DFE}, {0x3FF0, 0x3FFF}}}, 3, kEe101, true};
constexpr LoaderMap kMapEeOnly{{}, 0, kEe101, true};
constexpr LoaderMap kMap137X{{{{0x0400, 0x7DFF}, {0x7FDE, 0x7FDE}, {0x7FF2, 0x7FFF}}}, 3, kEe100, true};
constexpr LoaderMap kMap137B{{{{0x0020, 0x004F}, {0x0300, 0x3DFE}, {0x3FF2, 0x3FFF}}}, 3, kEe100, true};
constexpr LoaderMap kMapUsb141{{{{0x0020, 0x004F}, {0x0300, 0x3DFE}, {0x3FF0, 0x3FFF}}}, 3, kEe101, true};
constexpr LoaderMap kMapUsb137{{{{0x0020, 0x004F}, {0x0300, 0x3DFE}, {0x3FF2, 0x3FFF}}}, 3, kEe101, true};

// Algorithm 140 from its table row; a zero bound names no address.
LoaderMap MapOf140(const Hc705EeRow& r) {
    LoaderMap m;
    m.eeprom = {r.eeLow, r.eeHigh};
    m.hasEeprom = r.eeHigh != 0;
    auto add = [&m](std::uint32_t lo, std::uint32_t hi) {
        if (hi != 0) m.eprom[static_cast<std::size_t>(m.eproms++)] = {lo, hi};
    };
    add(r.low, r.high);
    add(r.single, r.single);
    add(r.low2, r.high2);
    return m;
}

// The map of the device's sub-algorithm; false when its table has no row.
bool ChooseMap(int algo, bool usb, LoaderMap& out) {
    if (usb) {
        const int v = algo == kAlgoHc705Loader141 ? SubAlgo : SubAlgo1;
        out = v == 1 ? (algo == kAlgoHc705Loader141 ? kMapUsb141 : kMapUsb137) : kMapEeOnly;
        return true;
    }
    switch (algo) {
        case kAlgoHc705Loader139: out = kMap139; return true;
        case kAlgoHc705Loader141: out = SubAlgo == 1 ? kMap141B : kMapEeOnly; return true;
        case kAlgoHc705Loader137:
            if (SubAlgo > 1) return false;
            out = SubAlgo == 0 ? kMap137X : kMap137B;
            return true;
        case kAlgoHc705Loader140:
            if (SubAlgo >= std::size(Hc705EeTbl)) return false;
            out = MapOf140(Hc705EeTbl[SubAlgo]);
            return true;
        default: return false;
    }
}

// ---- Parallel handshake -----------------------------------------------------

// One column of the handshake: how a member reaches the routine through the
// logic's registers. A strobe is register 3 low for `strobe` (reads:
// `readStrobe`) Delay units.
struct Handshake {
    int algo;
    int readyTries;  // reads of register 1 bit 0
    std::uint32_t strobe, readStrobe;
    int addrHighReg, addrLowReg;
    int selectReg, selectOut, selectIn;  // direction select before a data byte
    int dataOutReg;
    bool readWaits;  // data in waits for the ready bit too
    bool onlyProgramEraseWait;  // 140: ready waits only in types 1 and 5
    int readItem, programItem, programItemOther, eraseItem;
};

constexpr int kRegStrobe = 3, kRegReady = 1, kRegDataIn = 0;

constexpr Handshake kHandshakes[] = {
    {kAlgoHc705Loader139, 100000, 20, 30, 1, 1, 2, 0xCF, 0xDF, 5, true, false, 187, 188, 188, 0},
    {kAlgoHc705Loader141, 65535, 30, 30, 6, 2, 4, 0, 1, 7, true, false, 192, 193, 193, 194},
    {kAlgoHc705Loader137, 65535, 50, 50, 6, 2, 4, 0, 1, 5, true, false, 183, 184, 186, 185},
    {kAlgoHc705Loader140, 65535, 25, 30, 6, 2, 4, 0, 1, 5, false, true, 183, 184, 184, 185},
};

const Handshake* HandshakeOf(int algo) {
    for (const Handshake& h : kHandshakes)
        if (h.algo == algo) return &h;
    return nullptr;
}

struct Session {
    const Handshake* hs = nullptr;
    LoaderMap map;
    int type = 0;
    int level = 0;
    bool waits = true;
};
Session s;

int Vpp() { return pg.Vpp / 10; }

int ReadyWait() {
    if (!s.waits) return kSuccess;
    for (int i = 0; i < s.hs->readyTries; ++i)
        if (HwFunc.RdReg(kRegReady) & 1) return kSuccess;
    DbgPrintf("Ready time-out at %04X", OpState.CurAddr);
    return kFailure;
}

void Strobe(std::uint32_t t) {
    HwFunc.WrReg(kRegStrobe, 0);
    HwFunc.Delay(t);
    HwFunc.WrReg(kRegStrobe, 1);
}

int SendByte(int reg, int value) {
    if (ReadyWait() != kSuccess) return kFailure;
    HwFunc.WrReg(reg, value & 0xFF);
    Strobe(s.hs->strobe);
    return kSuccess;
}

int Address(std::uint32_t a) {
    OpState.CurAddr = a;
    if (SendByte(s.hs->addrHighReg, static_cast<int>(a >> 8)) != kSuccess) return kFailure;
    return SendByte(s.hs->addrLowReg, static_cast<int>(a & 0xFF));
}

int DataOut(std::uint8_t v) {
    if (ReadyWait() != kSuccess) return kFailure;
    HwFunc.WrReg(s.hs->selectReg, s.hs->selectOut);
    HwFunc.WrReg(s.hs->dataOutReg, v);
    Strobe(s.hs->strobe);
    return kSuccess;
}

int DataIn(std::uint32_t& v) {
    if (s.hs->readWaits && ReadyWait() != kSuccess) return kFailure;
    HwFunc.WrReg(s.hs->selectReg, s.hs->selectIn);
    Strobe(s.hs->readStrobe);
    v = static_cast<std::uint32_t>(HwFunc.RdReg(kRegDataIn)) & 0xFF;
    return kSuccess;
}

int AddressAndData(std::uint32_t a, std::uint8_t v) {
    if (Address(a) != kSuccess) return kFailure;
    return DataOut(v);
}

void UploadBytes(std::span<const std::uint8_t> routine, int reg, int pulseReg, std::uint32_t gap, std::uint32_t ms) {
    for (std::uint8_t b : routine) {
        HwFunc.Delay(gap);
        HwFunc.WrReg(reg, b);
        if (pulseReg >= 0) {
            HwFunc.WrReg(pulseReg, 1);
            HwFunc.WrReg(pulseReg, 0);
        }
        HwFunc.DelayMs(ms);
    }
}

void Setup(int type, std::span<const std::uint8_t> routine) {
    s.type = type;
    s.level = type == kTypeProgram ? pg.Vccp / 10 : OpState.VCCV;
    s.waits = !s.hs->onlyProgramEraseWait || type == kTypeProgram || type == kTypeErase;
    OpState.VCCP = s.level;
    OpState.blankchar = 0;
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    switch (s.hs->algo) {
        case kAlgoHc705Loader139:
            HwFunc.SetPull(1, s.level);
            HwFunc.SetLevels(0, 0, 0, 100);
            HwFunc.WrReg(4, 0);
            HwFunc.WrReg(3, 1);
            HwFunc.WrReg(2, 254);
            HwFunc.WrReg(2, 222);
            HwFunc.VccOnOff(1, s.level);
            HwFunc.DelayMs(10);
            SupplyPinSwitch(4, 18, 1, 100);
            HwFunc.DelayMs(10);
            HwFunc.WrReg(0, 16);
            HwFunc.WrReg(2, 223);
            UploadBytes(routine, 1, 4, 200, 5);
            break;
        case kAlgoHc705Loader141:
            HwFunc.SetPull(1, s.level);
            HwFunc.SetLevels(0, 0, 0, 0);
            HwFunc.WrReg(5, 0);
            HwFunc.WrReg(3, 1);
            HwFunc.WrReg(0, 254);
            HwFunc.WrReg(0, 222);
            HwFunc.VccOnOff(1, s.level);
            HwFunc.DelayMs(10);
            HwFunc.WrReg(6, 16);
            // IRQ lifted to 9 V for a moment: the bootstrap ROM takes over.
            VppPinSwitch(18, 1, 90);
            HwFunc.Delay(100);
            HwFunc.WrReg(0, 223);
            HwFunc.Delay(100);
            VppPinSwitch(18, 0, 0);
            HwFunc.Delay(100);
            UploadBytes(routine, 2, 5, 200, 5);
            break;
        case kAlgoHc705Loader137:
            OpState.AddrMod = 16;
            HwFunc.SetPull(0, s.level);
            HwFunc.SetLevels(0, 100, 50, Vpp());
            HwFunc.WrReg(3, 1);
            HwFunc.WrReg(0, 254);
            HwFunc.DelayMs(10);
            SupplyPinSwitch(3, 19, 1, 50);
            HwFunc.DelayMs(10);
            HwFunc.VccOnOff(1, s.level);
            HwFunc.DelayMs(10);
            SupplyPinSwitch(2, 18, 1, 100);
            HwFunc.DelayMs(10);
            HwFunc.WrReg(6, 24);
            HwFunc.DelayMs(10);
            HwFunc.WrReg(0, 255);
            HwFunc.DelayMs(10);
            UploadBytes(routine, 1, -1, 150, 2);
            break;
        case kAlgoHc705Loader140:
            HwFunc.SetPull(0, s.level);
            HwFunc.SetLevels(50, 155, 0, 0);
            HwFunc.WrReg(3, 1);
            HwFunc.WrReg(0, 250);
            HwFunc.VccOnOff(1, s.level);
            SupplyPinSwitch(1, 17, 1, s.level);
            HwFunc.WrReg(6, 24);
            HwFunc.WrReg(0, 251);
            UploadBytes(routine, 1, -1, 200, 5);
            break;
    }
}

void PowerOff() {
    switch (s.hs->algo) {
        case kAlgoHc705Loader139:
            SupplyPinSwitch(2, 10, 0, Vpp());
            HwFunc.Delay(100);
            SupplyPinSwitch(4, 18, 0, 0);
            HwFunc.Delay(100);
            HwFunc.VccOnOff(0, s.level);
            HwFunc.Delay(100);
            HwFunc.WrReg(2, 0);
            break;
        case kAlgoHc705Loader141:
            HwFunc.WrReg(0, 224);
            HwFunc.Delay(10);
            HwFunc.VccOnOff(0, s.level);
            HwFunc.WrReg(0, 0);
            break;
        case kAlgoHc705Loader137:
            HwFunc.WrReg(0, 224);
            HwFunc.DelayMs(10);
            for (int pin : {36, 10, 18}) {
                SupplyPinSwitch(pin == 18 ? 2 : 4, pin, 0, 0);
                HwFunc.DelayMs(10);
            }
            HwFunc.VccOnOff(0, s.level);
            HwFunc.DelayMs(10);
            HwFunc.WrReg(0, 0);
            break;
        case kAlgoHc705Loader140:
            HwFunc.WrReg(0, 224);
            HwFunc.Delay(100);
            SupplyPinSwitch(2, 20, 0, 0);
            HwFunc.Delay(100);
            HwFunc.VccOnOff(0, s.level);
            HwFunc.Delay(100);
            SupplyPinSwitch(1, 17, 0, 0);
            HwFunc.Delay(100);
            HwFunc.WrReg(0, 0);
            break;
    }
}

int RoutineItem(int type) {
    if (type == kTypeErase) return s.hs->eraseItem;
    if (type == kTypeProgram) return SubAlgo == 0 ? s.hs->programItem : s.hs->programItemOther;
    return s.hs->readItem;
}

// Set-up, the body and the power-off of a parallel member. The map and the
// routine are checked before anything is switched on.
template <typename Body>
int Operation(int algo, int type, Body body) {
    s.hs = HandshakeOf(algo);
    if (!s.hs || !ChooseMap(algo, false, s.map)) return hc705::WrongSetting();
    const auto routine = hc705::LoadRoutine(RoutineItem(type), kRoutineBytes, "68HC705 loader routine");
    if (!routine) return kFailure;
    PowerScope power([] {
        PowerOff();
        PowerDownSocket();
    });
    Setup(type, *routine);
    return body();
}

// Program pins 36 and 10 of algorithm 137, 100 Delay units apart.
void Supply137On() {
    SupplyPinSwitch(4, 36, 1, Vpp());
    HwFunc.Delay(100);
    SupplyPinSwitch(4, 10, 1, Vpp());
    HwFunc.Delay(100);
}

int ProgramBody() {
    const int algo = s.hs->algo;
    switch (algo) {
        case kAlgoHc705Loader139:
            SupplyPinSwitch(2, 10, 1, Vpp());
            HwFunc.DelayMs(10);
            break;
        case kAlgoHc705Loader141:
            VppPinSwitch(10, 1, Vpp());
            HwFunc.Delay(10);
            break;
        case kAlgoHc705Loader137: Supply137On(); break;
        case kAlgoHc705Loader140: SupplyPinSwitch(2, 20, 1, Vpp()); break;
    }
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        if (const int e = CheckEvent(a); e != kSuccess) return e;
        const bool selected = s.map.Selected(a);
        const bool eeprom = s.map.InEeprom(a);
        const std::uint8_t v = Buffer8[a & 0xFFFF];
        bool programmed = false;
        if (algo == kAlgoHc705Loader139) {
            // Every selected byte, blank ones included.
            if (selected && AddressAndData(a, v) != kSuccess) return kFailure;
            programmed = selected;
        } else if (selected && v != s.map.Blank(a) && !(algo == kAlgoHc705Loader137 && a == kOptionByte)) {
            // The option byte is Security's; 137's EEPROM pass starts at 0101h.
            if (AddressAndData(a, v) != kSuccess) return kFailure;
            if (algo == kAlgoHc705Loader141) HwFunc.DelayMs(eeprom ? (a == kEepromLast ? 300 : 3) : 5);
            if (algo == kAlgoHc705Loader137) HwFunc.DelayMs(eeprom ? 60 : 2);
            if (algo == kAlgoHc705Loader140 && eeprom) HwFunc.DelayMs(60);
            programmed = true;
        }
        if (algo == kAlgoHc705Loader141 && (programmed || !selected)) HwFunc.Delay(200);
        if (algo == kAlgoHc705Loader137 && programmed) HwFunc.Delay(200);
    }
    if (algo == kAlgoHc705Loader139 && ReadyWait() != kSuccess) return kFailure;
    if (algo == kAlgoHc705Loader141) VppPinSwitch(10, 0, 0);
    return kSuccess;
}

int ReadBody(int type) {
    const bool is137 = s.hs->algo == kAlgoHc705Loader137;
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        if (const int e = CheckEvent(a); e != kSuccess) return e;
        if (s.map.Selected(a)) {
            if (Address(a) != kSuccess) return kFailure;
            if (is137 && !s.map.InEeprom(a)) HwFunc.Delay(100);
            std::uint32_t v = 0;
            if (DataIn(v) != kSuccess) return kFailure;
            // 137 reads the option byte but keeps it only when storing.
            if (!(is137 && a == kOptionByte && type != kTypeVerifyOption)) {
                hc705::AtCell(a);
                OpState.blankchar = s.map.Blank(a);
                OpState.read_d = v;
                if (const int r = HwFunc.RdVfy8(type); r != kSuccess) return r;
            }
        }
    }
    return kSuccess;
}

int EraseBody() {
    const int algo = s.hs->algo;
    // 141 sends the whole EEPROM page from the option byte on.
    const Span ee = algo == kAlgoHc705Loader141 ? Span{kOptionByte, kEepromLast} : s.map.eeprom;
    if (algo == kAlgoHc705Loader137) SupplyPinSwitch(4, 36, 1, Vpp());
    for (std::uint32_t a = ee.lo; a <= ee.hi; ++a) {
        if (const int e = CheckEvent(a); e != kSuccess) return e;
        if (Address(a) != kSuccess) return kFailure;
        if (algo != kAlgoHc705Loader141)
            HwFunc.DelayMs(10);
        else if (a == kEepromLast)
            HwFunc.DelayMs(300);
    }
    return kSuccess;
}

int SecurityBody() {
    const std::uint8_t v = Buffer8[kOptionByte];
    if (v == 0xFF) return kSuccess;
    if (s.hs->algo == kAlgoHc705Loader137) Supply137On();
    if (AddressAndData(kOptionByte, v) != kSuccess) return kFailure;
    HwFunc.DelayMs(s.hs->algo == kAlgoHc705Loader141 ? 300 : 60);
    return kSuccess;
}

// ---- USB command protocol ---------------------------------------------------

constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr int kPinByteStrobe = 41, kPinUploadStrobe = 39, kPinUploadReady = 40, kPinBusy = 35;
constexpr int kPinReset = 16, kPinIrq = 18, kPinVpp = 10, kPinClock = 13, kPinShiftClock = 46;
constexpr std::uint8_t kReady = 0xAA, kModeProgram = 0xC7, kModeRead = 0xC6;
constexpr std::uint8_t kCmdRead = 0xA1, kCmdEprom = 0xA2, kCmdEeprom = 0xA3, kCmdErase = 0xA4;

// What sets the two USB records apart.
struct UsbTwin {
    int algo;
    int modeBits;   // address group bits 8..13 while the routine loads
    int irqLevel;   // the IRQ pulse, 0.1 V
};
constexpr UsbTwin kUsbTwins[] = {{kAlgoHc705Loader141, 16, 90}, {kAlgoHc705Loader137, 24, 100}};

struct UsbSession {
    const UsbTwin* twin = nullptr;
    LoaderMap map;
    int level = 0;
};
UsbSession u;

std::uint32_t ReadDataGroup() {
    OpState.blankchar = u.map.Blank(OpState.CurAddr);
    return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7));
}

void ByteToRoutine(std::uint8_t b) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, b);
    HwFunc.Delay(10);
    PinPulseUs(kPinByteStrobe, kPulseHighLow, 10);
    HwFunc.Delay(30);
}

void AddressAndCommand(std::uint32_t a, std::uint8_t command) {
    HwFunc.SetGroup(kAddrGroup, 0, 13, a & 0x3FFF);
    HwFunc.Delay(10);
    PinPulseUs(kPinByteStrobe, kPulseHighLow, 10);
    HwFunc.Delay(30);
    ByteToRoutine(command);
}

void UsbPowerOff() {
    HwFunc.SetPin(kPinReset, kLow);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, u.level);
    SetClkPin(kPinClock, 0);
    UsbFlush();
}

int UsbSetup(int type, std::span<const std::uint8_t> routine) {
    const bool d137 = u.twin->algo == kAlgoHc705Loader137;
    u.level = type == kTypeProgram ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = u.level;
    OpState.blankchar = 0;
    SetPinGroup(kDataGroup, {35, 34, 33, 32, 31, 30, 29, 28});
    SetPinGroup(kAddrGroup, {27, 26, 25, 24, 23, 22, 21, 20, 11, 12, 9, 8, 7, 3});
    USB_Func.ReadFunc = ReadDataGroup;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    ReleasePins(1, 48);
    HwFunc.SetPull(1, u.level);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(kPinVpp, kHigh);
    HwFunc.SetPin(kPinIrq, kHigh);
    HwFunc.SetPin(5, kLow);
    HwFunc.SetPin(19, kHigh);
    HwFunc.SetPin(kPinReset, kLow);
    if (!d137) {
        HwFunc.SetPin(kPinUploadStrobe, kHigh);
        HwFunc.SetPin(2, kHigh);
        HwFunc.SetPin(kPinByteStrobe, kLow);
    } else {
        HwFunc.WrReg(10, 220);
        HwFunc.WrReg(11, 0xFF);
        HwFunc.GndPin(14, 1);
        SetClkPin(15, 1);
    }
    UsbSetClk(2000);
    SetClkPin(kPinClock, 1);
    HwFunc.VccOnOff(1, u.level);
    HwFunc.SetGroup(kAddrGroup, 8, 13, static_cast<std::uint64_t>(u.twin->modeBits));
    VppPinSwitch(kPinIrq, 1, u.twin->irqLevel);
    HwFunc.Delay(100);
    HwFunc.SetPin(kPinReset, kHigh);
    HwFunc.Delay(100);
    VppPinSwitch(kPinIrq, 0, 0);
    HwFunc.Delay(100);

    if (!d137) {
        for (std::uint8_t b : routine) {
            HwFunc.Delay(50);
            HwFunc.SetGroup(kAddrGroup, 0, 7, b);
            PollPin(kPinUploadReady, kLow, 100, 10);
            HwFunc.SetPin(kPinUploadStrobe, kLow);
            HwFunc.Delay(10);
            HwFunc.SetPin(kPinUploadStrobe, kHigh);
        }
    } else {
        UsbClkOut(kPinShiftClock, 1);
        for (std::uint8_t b : routine) {
            HwFunc.WrReg(11, b);
            HwFunc.Delay(100);
        }
        HwFunc.SetPin(kPinShiftClock, kHigh);
        UsbClkOut(kPinShiftClock, 0);
    }
    HwFunc.Delay(100);
    HwFunc.RdGroup(kDataGroup, 0, 7);
    if (UsbExecute() != 1) return kFailure;
    UsbRbIdx = 0;
    const auto answer = static_cast<int>(HwFunc.GetGroup(kDataGroup, 0, 7));
    DbgPrintf("Init() %02x", answer);
    if (answer != kReady) {
        LogMsgNo(hc705::kMsgSyncFail);
        return kFailure;
    }
    ByteToRoutine(type == kTypeProgram ? kModeProgram : kModeRead);
    return kSuccess;
}

template <typename Body>
int UsbOperation(int algo, int type, Body body) {
    u.twin = nullptr;
    for (const UsbTwin& t : kUsbTwins)
        if (t.algo == algo) u.twin = &t;
    if (!u.twin || !ChooseMap(algo, true, u.map)) return hc705::WrongSetting();
    const auto routine = hc705::LoadRoutine(169, kRoutineBytes, "68HC705 loader routine");
    if (!routine) return kFailure;
    ClearQueuedWaitLatch();
    PowerScope power([] {
        UsbPowerOff();
        PowerDownSocket();
    });
    if (UsbSetup(type, *routine) != kSuccess) return kFailure;
    // A ready wait that ran out anywhere fails the operation.
    return FinishWithWaits(body());
}

int UsbReadCell() {
    AddressAndCommand(OpState.CurAddr, kCmdRead);
    HwFunc.SetPin(kPinByteStrobe, kHigh);
    HwFunc.Delay(30);
    HwFunc.RdGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(kPinByteStrobe, kLow);
    HwFunc.Delay(5);
    return kSuccess;
}

}  // namespace

int Hc705LoaderRead(int algo, int type) {
    return Operation(algo, type, [type] { return ReadBody(type); });
}

int Hc705LoaderProgram(int algo) { return Operation(algo, kTypeProgram, ProgramBody); }

int Hc705LoaderErase(int algo) { return Operation(algo, kTypeErase, EraseBody); }

int Hc705LoaderSecurity(int algo) { return Operation(algo, kTypeProgram, SecurityBody); }

int Hc705LoaderUsbRead(int algo, int type) {
    return UsbOperation(algo, type, [type] {
        SetBufPage(0);
        return RdLoop8Skip(
            ChipStart, ChipEnd, UsbReadCell, nullptr,
            [](std::uint32_t a) {
                OpState.blankchar = u.map.Blank(a);
                return u.map.Selected(a) ? 1 : 0;
            },
            type);
    });
}

int Hc705LoaderUsbProgram(int algo) {
    return UsbOperation(algo, kTypeProgram, [] {
        VppPinSwitch(kPinVpp, 1, Vpp());
        SetBufPage(0);
        const int r = PgmLoop8(ChipStart, ChipEnd, [] {
            const std::uint32_t a = OpState.CurAddr;
            const auto v = static_cast<std::uint8_t>(OpState.pgm_d);
            if (a == kOptionByte || !u.map.Selected(a) || v == u.map.Blank(a)) return kSuccess;
            AddressAndCommand(a, u.map.InEeprom(a) ? kCmdEeprom : kCmdEprom);
            ByteToRoutine(v);
            HwFunc.Delay(100);
            PollPin(kPinBusy, kLow, 1000, 20);
            HwFunc.Delay(300);
            return kSuccess;
        });
        VppPinSwitch(kPinVpp, 0, 10);
        return r;
    });
}

int Hc705LoaderUsbErase(int algo) {
    return UsbOperation(algo, kTypeProgram, [] {
        for (std::uint32_t a = u.map.eeprom.lo; a <= u.map.eeprom.hi; ++a) {
            if (const int e = CheckEvent(a); e != kSuccess) return e;
            AddressAndCommand(a, kCmdErase);
            ByteToRoutine(0xFF);
            HwFunc.Delay(100);
            PollPin(kPinBusy, kLow, 1000, 15);
            HwFunc.Delay(300);
        }
        UsbFlush();
        return kSuccess;
    });
}

int Hc705LoaderUsbSecurity(int algo) {
    return UsbOperation(algo, kTypeProgram, [] {
        AddressAndCommand(kOptionByte, kCmdEeprom);
        ByteToRoutine(Buffer8[kOptionByte]);
        HwFunc.Delay(100);
        PollPin(kPinBusy, kLow, 1000, 20);
        HwFunc.Delay(200);
        UsbFlush();
        return kSuccess;
    });
}

void RegisterHc705Loaders() {
    for (int algo : {kAlgoHc705Loader139, kAlgoHc705Loader141, kAlgoHc705Loader137, kAlgoHc705Loader140}) {
        AlgoRecord r;
        r.Group = 99;
        r.NotOnBusEngine = true;
        r.Read = [algo](int type) { return Hc705LoaderRead(algo, type); };
        r.Program = [algo] { return Hc705LoaderProgram(algo); };
        if (algo != kAlgoHc705Loader139) r.Erase = [algo] { return Hc705LoaderErase(algo); };
        if (algo == kAlgoHc705Loader141 || algo == kAlgoHc705Loader137)
            r.Security = [algo] { return Hc705LoaderSecurity(algo); };
        AddAlgoRecord(AlgoTableId::Main, algo, r);
    }
    for (int algo : {kAlgoHc705Loader141, kAlgoHc705Loader137}) {
        AlgoRecord r;
        r.Group = 99;
        r.Read = [algo](int type) { return Hc705LoaderUsbRead(algo, type); };
        r.Program = [algo] { return Hc705LoaderUsbProgram(algo); };
        r.Erase = [algo] { return Hc705LoaderUsbErase(algo); };
        r.Security = [algo] { return Hc705LoaderUsbSecurity(algo); };
        AddAlgoRecord(AlgoTableId::Usb, algo, r);
    }
    // The USB table holds empty records for the two members that the USB
    // models do not offer.
    for (int algo : {kAlgoHc705Loader139, kAlgoHc705Loader140}) {
        AlgoRecord r;
        r.Kind = 0xFF;
        AddAlgoRecord(AlgoTableId::Usb, algo, r);
    }
}

}  // namespace fennick
