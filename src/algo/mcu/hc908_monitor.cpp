// 68HC908 monitor mode on the USB models. Held in reset with the IRQ pin at
// the test voltage and the mode pins at their entry levels, the part starts
// its monitor ROM, which talks over one port pin at a time: every byte it
// receives is echoed, and READ, WRITE, IREAD, IWRITE, READSP and RUN reach
// the whole memory map. The programmer's transmitter sends a byte through
// register 11; its receiver keeps the last byte heard in register 6 and the
// one before in register 7.
//
// Before anything else the part takes eight security bytes, compared with
// its flash at FFF6h-FFFDh, and answers the last one with a break. A RAM
// routine from the data file is then loaded and started; algorithm 500
// exchanges bytes with it over an 8-bit port latched by strobe pulses,
// algorithm 501 over the monitor line (whose Read uses the monitor alone).
// A mass erase destroys the internal oscillator trim value of some parts,
// so Erase reads it first and writes it back.
#include "algo/mcu/hc908_monitor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/own_address.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "platform/usb_port.h"

namespace fennick {
namespace {

constexpr int kTypeProgram = 1, kTypeErase = 5;

// Monitor commands; the monitor echoes every byte it is sent.
constexpr std::uint8_t kMonWrite = 0x49, kMonRead = 0x4A, kMonIWrite = 0x19, kMonIRead = 0x1A, kMonReadSp = 0x0C,
                       kMonRun = 0x28;
// Programmer registers of the monitor line.
constexpr int kRegLastRx = 6, kRegPrevRx = 7, kRegMonPin = 9, kRegBaud = 10, kRegTx = 11;
constexpr int kLow = 0, kHigh = 1;
constexpr int kGroup = 0;
constexpr int kMsgSyncFail = 185;
constexpr std::uint8_t kRoutineReady = 0xAA;
constexpr std::uint16_t kSecurityFirst = 0xFFF6;  // FFF6h-FFFDh
constexpr std::uint16_t kSecurityFlag = 0x0080;   // bit 6 set once the security bytes matched
constexpr std::uint8_t kSecurityPassed = 0x40;
constexpr std::uint8_t kEraseAll = 0xF1;          // count byte that asks the routine of 501 for a mass erase
constexpr std::uint8_t kRoutinePcLow = 0xAC;      // the routines start at 00ACh
constexpr int kKindTssop = 15, kKindDfn = 19;

// ---- Tables ------------------------------------------------------------------

struct Level {
    int pin = 0;
    int level = 0;
};

struct MonPins {
    int clock = 0, reset = 0, monitor = 0, strobe = 0, aux = 0;
    std::array<int, 8> group{};  // bit 0 first
    std::array<Level, 4> entry{};
};

constexpr int kAnyKind = -1, kOtherKind = -2;
constexpr std::uint16_t kAnySub = 0xFFFF;
constexpr std::uint16_t Subs(std::initializer_list<int> s) {
    std::uint16_t m = 0;
    for (int v : s) m = static_cast<std::uint16_t>(m | (1u << v));
    return m;
}

struct PinRow {
    int pins;
    int kind;             // package kind, kAnyKind, or kOtherKind (any but 15)
    std::uint16_t subs;   // SubAlgo1 values served (bit n)
    bool entryOnlySub1;   // the entry levels apply with SubAlgo1 1 only
    MonPins p;
};

constexpr Level H(int pin) { return {pin, kHigh}; }
constexpr Level L(int pin) { return {pin, kLow}; }

// Algorithm 500: clock, reset, monitor, strobe, auxiliary, the port, entry levels.
constexpr PinRow kPins500[] = {
    {16, kKindTssop, Subs({8}), false, {18, 24, 19, 22, 17, {25, 28, 27, 26, 32, 31, 30, 29}, {H(22), L(17)}}},
    {16, kOtherKind, Subs({8}), false, {30, 20, 31, 18, 29, {21, 24, 23, 22, 28, 27, 26, 25}, {H(18), L(29)}}},
    {16, kKindTssop, Subs({2, 7}), false, {24, 28, 17, 32, 25, {19, 18, 31, 30, 27, 26, 23, 22}, {H(32), L(25)}}},
    {16, kOtherKind, Subs({2, 7}), false, {20, 24, 29, 28, 21, {31, 30, 27, 26, 23, 22, 19, 18}, {H(28), L(21)}}},
    {20, kAnyKind, Subs({0}), false, {17, 34, 29, 33, 32, {29, 28, 27, 26, 25, 22, 21, 20}, {H(29), H(28), L(27), L(26)}}},
    {20, kAnyKind, Subs({6}), false, {16, 34, 33, 22, 23, {33, 32, 31, 30, 29, 28, 27, 26}, {H(33), H(32), L(31), H(30)}}},
    {20, kAnyKind, Subs({7}), false, {17, 33, 28, 29, 32, {20, 21, 22, 23, 24, 25, 26, 27}, {H(29), L(32)}}},
    {28, kAnyKind, Subs({0}), false, {14, 38, 31, 36, 35, {31, 30, 28, 27, 25, 22, 21, 20}, {H(31), H(30), L(28), L(27)}}},
    {28, kAnyKind, Subs({6}), false, {12, 38, 37, 22, 23, {37, 36, 35, 34, 31, 30, 29, 28}, {H(37), H(36), L(35), H(34)}}},
    {40, kAnyKind, kAnySub, true, {9, 10, 37, 25, 26, {27, 28, 29, 30, 31, 32, 33, 34}, {L(44), H(11), L(12), L(14)}}},
    {42, kAnyKind, kAnySub, true, {8, 9, 38, 24, 25, {28, 29, 30, 31, 32, 33, 34, 35}, {L(45), H(10), L(11), L(13)}}},
    {44, kAnyKind, Subs({1}), false, {8, 9, 40, 26, 27, {30, 31, 32, 33, 34, 35, 36, 37}, {L(3), H(10), L(11), L(13)}}},
    {44, kAnyKind, Subs({6}), false, {7, 44, 43, 20, 21, {43, 42, 41, 40, 33, 32, 31, 30}, {H(43), H(42), L(41), H(40)}}},
};

// Algorithm 501: no port, everything on the monitor line.
constexpr PinRow kPins501[] = {
    {8, kKindDfn, kAnySub, false, {24, 26, 21, 0, 0, {}, {H(28), L(25)}}},
    {8, kOtherKind, kAnySub, false, {22, 24, 27, 0, 0, {}, {H(26), L(23)}}},
    {16, kAnyKind, kAnySub, false, {26, 25, 19, 0, 0, {}, {H(19), L(18), H(21), L(22)}}},
    {28, kAnyKind, kAnySub, false, {13, 14, 33, 0, 0, {}, {H(33), L(34), H(27), L(28)}}},
    {32, kAnyKind, kAnySub, false, {12, 13, 34, 0, 0, {}, {H(34), L(35), H(26), L(27)}}},
};

// Register 9: the socket pin that carries the monitor line.
struct MonPinCode {
    int pin, code;
};
constexpr MonPinCode kMonPinCodes[] = {{17, 64}, {19, 1},  {21, 2},  {23, 3},  {27, 4},  {28, 14}, {29, 5},  {31, 6},
                                       {33, 7},  {34, 8},  {35, 9},  {37, 10}, {38, 11}, {40, 12}, {43, 141}};

struct Region {
    std::uint16_t start, length;
};
// By SubAlgo: up to five regions, a start of 0 ends the list; the first
// length is the progress denominator.
struct RegionRow {
    std::array<Region, 5> r;
};
constexpr RegionRow Hc908RegionTbl[16] = {
    {{{{0xF600, 0x0600}, {0xFFD0, 0x0030}}}}, {{{{0xEC00, 0x1000}, {0xFFD0, 0x0030}}}},
    {{{{0x8000, 0x7E00}, {0xFFDC, 0x0024}}}}, {{{{0xE000, 0x1E00}, {0xFFDC, 0x0024}}}},
    {{{{0xC000, 0x3E00}, {0xFFDC, 0x0024}}}}, {{{{0xF600, 0x0800}, {0xFFDC, 0x0024}}}},
    {{{{0xE000, 0x1E00}, {0xFFDC, 0x0024}}}}, {{{{0xEE00, 0x1000}, {0xFFDC, 0x0024}}}},
    {{{{0xE000, 0x1E00}, {0xFFDC, 0x0024}}}}, {{{{0xDC00, 0x2999}, {0xFFF0, 0x0010}}}},
    {{{{0xF800, 0x0600}, {0xFFB0, 0x0050}}}}, {{{{0xEE00, 0x1000}, {0xFFB0, 0x0050}}}},
    {{{{0xDE00, 0x2000}, {0xFFB0, 0x0050}}}}, {{{{0xDE00, 0x2000}, {0xFF7E, 0x0082}}}},
    {{{{0xEE00, 0x1000}, {0xFFBE, 0x0042}}}}, {{{{0xF600, 0x0800}, {0xFFBE, 0x0042}}}},
};

// Routine items by SubAlgo1: program, erase (0: the other item), the other
// operations (0: none), and where loading starts.
struct RoutineRow {
    int program, erase, other;
    std::uint16_t loadAt;
    std::uint16_t eraseLoadAt;
};
constexpr RoutineRow kRoutines[9] = {
    {173, 0, 172, 0xAC, 0xAC}, {174, 174, 172, 0xAC, 0xAC}, {176, 0, 175, 0xAC, 0xAC},
    {177, 177, 0, 0xAC, 0xAC}, {178, 179, 0, 0xAC, 0x50},   {180, 180, 0, 0xAC, 0xAC},
    {181, 0, 182, 0xAC, 0xAC}, {150, 0, 151, 0xAC, 0xAC},   {152, 0, 153, 0xAC, 0xAC},
};

struct Excluded {
    std::uint16_t first, last;
};

// ---- State of one operation ------------------------------------------------

struct Session {
    int algo = 0;
    int level = 0;
    int freq = 83;
    int monCode = -1;
    MonPins p;
    bool entry = true;
    std::vector<std::uint8_t> routine;
    std::uint16_t loadAt = kRoutinePcLow;
    int strobeTime = 5;
};
Session s;

struct Walk {
    int region = -1;
    std::uint32_t addr = 0, left = 0, count = 0;
};
Walk w;

bool Is500() { return s.algo == kAlgoMon500; }
bool TrimHolding() { return Is500() ? (SubAlgo1 == 2 || SubAlgo1 == 7 || SubAlgo1 == 8) : SubAlgo1 == 3; }

std::optional<Excluded> ExcludedRange() {
    switch (SubAlgo1) {
        case 2:
        case 3:
            return Excluded{0xFFBF, 0xFFC1};
        case 7:
            return Excluded{0xFF7F, 0xFFDD};
        case 8:
            return Excluded{0xFFBF, 0xFFCF};
        default:
            return std::nullopt;
    }
}
bool IsExcluded(std::uint32_t a) {
    const auto x = ExcludedRange();
    return x && a >= x->first && a <= x->last;
}

int FreqFor(int algo) {
    if (algo == kAlgoMon500) {
        if (SubAlgo1 == 2 || SubAlgo1 == 7 || SubAlgo1 == 8) return 170;
        if (SubAlgo1 == 6) return 250;
        return 83;
    }
    return (SubAlgo1 >= 3 && SubAlgo1 <= 5) ? 170 : 83;
}

bool Serves(int algo) {
    if (algo == kAlgoMon500) return SubAlgo1 <= 8 && SubAlgo1 != 3 && SubAlgo1 != 4 && SubAlgo1 != 5;
    return SubAlgo1 >= 3 && SubAlgo1 <= 5;
}

const PinRow* FindPins(int algo) {
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    const std::span<const PinRow> rows = algo == kAlgoMon500 ? std::span<const PinRow>(kPins500)
                                                             : std::span<const PinRow>(kPins501);
    for (const PinRow& r : rows) {
        if (r.pins != pkg.PinCount || !(r.subs & (1u << SubAlgo1))) continue;
        if (r.kind == kKindTssop || r.kind == kKindDfn) {
            if (pkg.PkgKind != r.kind) continue;
        } else if (r.kind == kOtherKind) {
            const int special = pkg.PinCount == 8 ? kKindDfn : kKindTssop;
            if (pkg.PkgKind == special) continue;
        }
        return &r;
    }
    return nullptr;
}

int RefuseSetting() {
    DbgPrintf("**Wrong setting");
    LogPrintf("Wrong setting!");
    return kFailure;
}

// Everything an operation needs that can be checked unpowered: the
// sub-algorithm, its region row, the pin row of the package, the page and
// the routine item with its length.
int Choose(int algo, int type, bool routine) {
    s = Session{};
    s.algo = algo;
    if (!Serves(algo) || SubAlgo > 15 || Hc908RegionTbl[SubAlgo].r[0].start == 0) return RefuseSetting();
    const PinRow* row = FindPins(algo);
    if (!row) return RefuseSetting();
    s.p = row->p;
    s.entry = !row->entryOnlySub1 || SubAlgo1 == 1;
    s.freq = FreqFor(algo);
    s.strobeTime = (SubAlgo1 == 2 || SubAlgo1 == 7 || SubAlgo1 == 8) ? 30 : 5;
    for (const MonPinCode& c : kMonPinCodes)
        if (c.pin == s.p.monitor) s.monCode = c.code;
    if (type == kTypeProgram && pg.Page < 1) return RefuseSetting();
    if (!routine) return kSuccess;
    const RoutineRow& rr = kRoutines[SubAlgo1];
    int item = rr.other;
    s.loadAt = rr.loadAt;
    if (type == kTypeProgram) item = rr.program;
    if (type == kTypeErase) {
        item = rr.erase ? rr.erase : rr.other;
        s.loadAt = rr.eraseLoadAt;
    }
    if (item == 0) {
        LogPrintf("-This operation is not available.");
        return kFailure;
    }
    // The item is a RAM image from address 0: loading starts at its own
    // load address, so an item that ends there has nothing to send.
    auto bytes = ReadHwItem(item);
    if (!bytes || bytes->size() <= s.loadAt) {
        LogPrintf("-The 68HC908 monitor routine (data file item %d) is missing or too short.", item);
        return kFailure;
    }
    if (!MaySendImage(item, *bytes, "68HC908 monitor routine", TheUsbPort().IsReal())) return kFailure;
    s.routine = std::move(*bytes);
    return kSuccess;
}

// ---- The monitor line --------------------------------------------------------

void MonTx(std::uint8_t b, int units) {
    HwFunc.WrReg(kRegTx, b);
    HwFunc.Delay(static_cast<std::uint32_t>(s.freq * units));
}
void MonAddr(std::uint16_t a) {
    MonTx(static_cast<std::uint8_t>(a >> 8), 24);
    MonTx(static_cast<std::uint8_t>(a), 24);
}
// READ: the byte comes last, in register 6.
void MonRead(std::uint16_t a) {
    MonTx(kMonRead, 24);
    MonAddr(a);
    HwFunc.Delay(static_cast<std::uint32_t>(s.freq * 24));
    HwFunc.RdReg(kRegLastRx);
}
void MonWrite(std::uint16_t a, std::uint8_t v) {
    MonTx(kMonWrite, 24);
    MonAddr(a);
    MonTx(v, 36);
}
std::uint8_t RbByte(int i) { return static_cast<std::uint8_t>(UsbRbWord(i) & 0xFF); }

// ---- Ports of algorithm 500's routine -----------------------------------------

void StrobePulse() { PinPulseDly2(s.p.strobe, kPulseHighLow, static_cast<std::uint32_t>(s.strobeTime), static_cast<std::uint32_t>(s.strobeTime)); }

// A byte to the running routine: the port (500) or the monitor line (501).
void RoutineByte(std::uint8_t b) {
    if (Is500()) {
        HwFunc.SetGroup(kGroup, 0, 7, b);
        StrobePulse();
    } else {
        MonTx(b, 15);
    }
}
void RoutineAddr(std::uint32_t a) {
    RoutineByte(static_cast<std::uint8_t>(a >> 8));
    RoutineByte(static_cast<std::uint8_t>(a));
}

// ---- Entry and power ---------------------------------------------------------

void PowerOff() {
    HwFunc.SetPin(s.p.reset, kLow);
    HwFunc.Delay(100);
    HwFunc.VppOnOff(0, 50);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, s.level);
    UsbClkOut(s.p.clock, 0);
    if (!Is500()) UsbClkOut(s.p.monitor, 0);
    HwFunc.Reset();
    HwFunc.DelayMs(100);
}

int InitMon(int type) {
    if (Is500()) {
        USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroup, 0, 7)); };
        USB_Func.VfyPage = 256;
        OpState.Page = static_cast<std::uint32_t>(pg.Page);
        USB_Func.PgmPage = pg.Page;
    } else {
        // The IREAD picker: each IREAD leaves three read-back words (echo,
        // register 6, register 7); the first of its two bytes is the earlier
        // one (register 7).
        USB_Func.ReadFunc = [] { return 0u; };
    }
    auto& g = PinGroups[kGroup];
    g.fill(0);
    if (Is500())
        for (std::size_t i = 0; i < 8; ++i) g[i] = static_cast<std::uint8_t>(s.p.group[i]);
    s.level = (type == kTypeProgram || type == kTypeErase) ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = s.level;
    OpState.blankchar = 0xFF;
    OpState.DataMask = 0xFF;
    HwFunc.SetPull(Is500() && SubAlgo1 == 1 ? 0 : 1, Is500() ? s.level : OpState.VCCV);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    UsbSetClk(6000);
    DbgPrintf("Page:%d SubAlgo:%d SubAlgo1:%d freq:%d", pg.Page, SubAlgo, SubAlgo1, s.freq);
    HwFunc.WrReg(kRegBaud, s.freq);
    if (s.monCode >= 0) HwFunc.WrReg(kRegMonPin, s.monCode);

    UsbClkOut(1, 1);
    UsbClkOut(2, 1);
    UsbClkOut(s.p.clock, 1);
    if (s.entry)
        for (const Level& l : s.p.entry)
            if (l.pin) HwFunc.SetPin(l.pin, l.level);
    HwFunc.WrReg(kRegTx, 0xFF);
    HwFunc.SetPin(s.p.reset, kLow);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, s.level);
    HwFunc.DelayMs(1);
    if (Is500() && SubAlgo1 == 1) HwFunc.SetPullMode(1);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(Is500() ? 1000 : 100);
    HwFunc.SetPin(s.p.reset, kHigh);
    HwFunc.DelayMs(3);
    UsbClkOut(s.p.monitor, 1);
    if (Is500()) {
        HwFunc.SetPin(s.p.strobe, kLow);
        HwFunc.SetPin(s.p.aux, kLow);
    }
    return kSuccess;
}

// Register 7 of the last security byte holds its echo and register 6 the
// break that follows it.
int SecBytes(int type) {
    std::array<std::uint8_t, 8> bytes{};
    bytes.fill(0xFF);
    if (type == 2 || type == 3) {
        SetBufPage(0);
        for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = Buffer8[kSecurityFirst + i];
    }
    for (int i = 0; i < 8; ++i) {
        HwFunc.WrReg(kRegTx, bytes[static_cast<std::size_t>(i)]);
        HwFunc.Delay(static_cast<std::uint32_t>(s.freq * 24 + (i == 7 ? s.freq * 12 : 0)));
        HwFunc.RdReg(kRegLastRx);
        HwFunc.RdReg(kRegPrevRx);
    }
    HwFunc.Delay(static_cast<std::uint32_t>(s.freq));
    if (UsbExecute() != 1) return kFailure;
    int result = kSuccess;
    for (int i = 0; i < 8; ++i) {
        const std::uint8_t last = RbByte(2 * i), prev = RbByte(2 * i + 1);
        const std::uint8_t b = bytes[static_cast<std::size_t>(i)];
        DbgPrintf("%d:0x%04X 0x%04X", i, prev * 256 + last, b);
        const bool ok = i < 7 ? last == b : (last == 0 && prev == b);
        if (!ok) result = kFailure;
    }
    return result;
}

// The part took the security bytes (its flag byte at 0080h has bit 6 set).
// A part that did not still echoes and breaks, but keeps its flash shut:
// reading or programming it then would give zeros as data.
bool SecurityPassed() {
    MonRead(kSecurityFlag);
    if (UsbExecute() != 1) return false;
    const std::uint8_t flag = RbByte(0);
    DbgPrintf("SecVfy:%02x", flag);
    return (flag & kSecurityPassed) != 0;
}

int Upload(int type) {
    DbgPrintf("UploadCode() size:%d", static_cast<int>(s.routine.size()));
    if (SecBytes(type) != kSuccess || (type != kTypeErase && !SecurityPassed())) {
        LogPrintf("-Upload code fail.");
        return kFailure;
    }
    MonRead(static_cast<std::uint16_t>(s.loadAt - 1));
    for (std::size_t a = s.loadAt; a < s.routine.size(); ++a) {
        MonTx(kMonIWrite, 24);
        MonTx(s.routine[a], 34);
    }
    if (UsbExecute() != 1) {
        LogPrintf("-Upload code fail.");
        return kFailure;
    }
    MonTx(kMonReadSp, 60);
    HwFunc.RdReg(kRegLastRx);
    HwFunc.RdReg(kRegPrevRx);
    if (UsbExecute() != 1) {
        LogPrintf("-Upload code fail.");
        return kFailure;
    }
    const auto sp = static_cast<std::uint16_t>(RbByte(0) | (RbByte(1) << 8));
    DbgPrintf("StackPointer:%x", sp);
    for (int i = 0; i < 5; ++i) MonWrite(static_cast<std::uint16_t>(sp + i), 0);
    MonWrite(static_cast<std::uint16_t>(sp + 5), kRoutinePcLow);
    MonTx(kMonRun, 24);
    HwFunc.RdReg(kRegLastRx);
    if (UsbExecute() != 1) {
        LogPrintf("-Upload code fail.");
        return kFailure;
    }
    const std::uint8_t run = RbByte(0);
    DbgPrintf("Run() %x", run);
    if (run != kMonRun) {
        LogPrintf("-Upload code fail.");
        return kFailure;
    }
    if (!Is500()) return kSuccess;
    // The routine of 500 announces itself on the port.
    UsbClkOut(s.p.monitor, 0);
    HwFunc.FloatGroup(kGroup, 0, 7);
    HwFunc.DelayMs(1);
    if (UsbExecute() != 1) return kFailure;
    HwFunc.RdGroup(kGroup, 0, 7);
    if (UsbExecute() != 1) return kFailure;
    UsbRbIdx = 0;
    const auto ready = static_cast<int>(HwFunc.GetGroup(kGroup, 0, 7));
    StrobePulse();
    DbgPrintf("Init():%x", ready);
    if (ready != kRoutineReady) {
        LogMsgNo(kMsgSyncFail);
        return kFailure;
    }
    return kSuccess;
}

// One operation: the unpowered checks, then one power cycle held by a scope.
template <typename Body>
int Operation(int algo, int type, bool routine, Body body) {
    if (Choose(algo, type, routine) != kSuccess) return kFailure;
    PowerScope power([] {
        PowerOff();
        PowerDownSocket();
    });
    InitMon(type);
    if (routine && Upload(type) != kSuccess) return kFailure;
    return body();
}

// ---- Region walker, progress and the verify step -------------------------------

void WalkStart() { w = Walk{}; }

std::uint32_t RegionLength(const Region& r) {
    // A length running past FFFFh stops there.
    return std::min<std::uint32_t>(r.length, 0x10000u - r.start);
}

int NextAddr(std::uint32_t step) {
    const auto& regions = Hc908RegionTbl[SubAlgo].r;
    if (w.region >= 0 && w.left > step) {
        w.addr += step;
        w.left -= step;
        w.count += step;
        return (w.addr & 0xFF) == 0 ? 2 : 1;
    }
    if (w.region >= 0) w.count += step;
    const int next = w.region + 1;
    if (next >= static_cast<int>(regions.size()) || regions[static_cast<std::size_t>(next)].start == 0) return -1;
    w.region = next;
    w.addr = regions[static_cast<std::size_t>(next)].start;
    w.left = RegionLength(regions[static_cast<std::size_t>(next)]);
    AtOwnAddress(w.addr);
    return 2;
}

int Hc908Progress(std::uint32_t every) {
    if (w.count % every != 0) return kSuccess;
    if (!Is500()) UsbFlush();
    const std::uint32_t whole = RegionLength(Hc908RegionTbl[SubAlgo].r[0]);
    return ShowProgressAt(w.addr, static_cast<int>(std::min<std::uint32_t>(w.count * 90 / whole, 100)));
}

// The values of one batch, in address order, to the data step; excluded
// addresses are logged, not compared.
int RdVfy(const std::vector<std::uint32_t>& addrs, const std::vector<std::uint32_t>& values, int type) {
    SetBufPage(0);
    for (std::size_t i = 0; i < addrs.size(); ++i) {
        const std::uint32_t a = addrs[i];
        if (a > ChipEnd) break;
        if (IsExcluded(a)) {
            DbgPrintf("Addr:%04x Data:%02x", a, values[i]);
            continue;
        }
        AtOwnAddress(a);
        OpState.read_d = values[i] & 0xFF;
        if (BlkRdVfy8(type) != kSuccess) return kFailure;
    }
    return kSuccess;
}

int Hc908RdVfy(std::vector<std::uint32_t>& addrs, int type, int words) {
    if (!USB_Func.ReadFunc) {
        LogPrintf("\"USB_Func.ReadFunc\" is NULL");
        return kFailure;
    }
    if (addrs.empty()) return kSuccess;
    if (UsbExecute() != 1) return kFailure;
    std::vector<std::uint32_t> values;
    values.reserve(addrs.size());
    if (Is500()) {
        UsbRbIdx = 0;
        for (std::size_t i = 0; i < addrs.size(); ++i) values.push_back(USB_Func.ReadFunc());
    } else {
        for (std::size_t n = 0; n < addrs.size(); ++n) {
            const int word = static_cast<int>(3 * (n / 2) + ((n % 2) == 0 ? 2 : 1));
            values.push_back(word < words ? RbByte(word) : 0);
        }
    }
    const int r = RdVfy(addrs, values, type);
    addrs.clear();
    return r;
}

// ---- Operations --------------------------------------------------------------

int Read500(int type) {
    return Operation(kAlgoMon500, type, true, [type] {
        WalkStart();
        std::vector<std::uint32_t> batch;
        for (;;) {
            const int r = NextAddr(1);
            if (r < 0 || w.addr > ChipEnd) break;
            if (r == 2) {
                if (Hc908RdVfy(batch, type, 0) != kSuccess) return kFailure;
                RoutineAddr(w.addr);
                HwFunc.FloatGroup(kGroup, 0, 7);
                StrobePulse();
            }
            HwFunc.RdGroup(kGroup, 0, 7);
            StrobePulse();
            batch.push_back(w.addr);
            if ((w.addr & 0xFF) == 0xFF && Hc908RdVfy(batch, type, 0) != kSuccess) return kFailure;
            if (Hc908Progress(256) == kUserBreak) return kUserBreak;
        }
        return Hc908RdVfy(batch, type, 0);
    });
}

int Read501(int type) {
    if (Choose(kAlgoMon501, type, false) != kSuccess) return kFailure;
    PowerScope power([] {
        PowerOff();
        PowerDownSocket();
    });
    InitMon(type);
    if (SecBytes(type) != kSuccess || !SecurityPassed()) {
        LogPrintf("-Can not enter monitor mode.");
        return kFailure;
    }
    WalkStart();
    std::vector<std::uint32_t> batch;
    int words = 0;
    for (;;) {
        const int r = NextAddr(1);
        if (r < 0 || w.addr > ChipEnd) break;
        if (r == 2) {
            if (Hc908RdVfy(batch, type, words) != kSuccess) return kFailure;
            MonRead(static_cast<std::uint16_t>(w.addr - 1));
            if (UsbExecute() != 1) return kFailure;
            words = 0;
        }
        if (batch.size() % 2 == 0) {
            MonTx(kMonIRead, 24);
            HwFunc.RdReg(kRegLastRx);
            HwFunc.Delay(static_cast<std::uint32_t>(s.freq * 29));
            HwFunc.RdReg(kRegLastRx);
            HwFunc.RdReg(kRegPrevRx);
            words += 3;
        }
        batch.push_back(w.addr);
        if ((w.addr & 0xFF) == 0xFF) {
            if (Hc908RdVfy(batch, type, words) != kSuccess) return kFailure;
            words = 0;
        }
        if (Hc908Progress(16) == kUserBreak) return kUserBreak;
    }
    return Hc908RdVfy(batch, type, words);
}

int Program(int algo) {
    return Operation(algo, kTypeProgram, true, [] {
        SetBufPage(0);
        WalkStart();
        const auto page = static_cast<std::uint32_t>(pg.Page);
        const bool slow = Is500() ? (SubAlgo1 == 2 || SubAlgo1 == 7 || SubAlgo1 == 8) : SubAlgo1 == 3;
        for (;;) {
            const int r = NextAddr(page);
            if (r < 0 || w.addr > ChipEnd) break;
            const std::uint32_t n = std::min({page, ChipEnd - w.addr + 1, w.left});
            AtOwnAddress(w.addr);
            RoutineAddr(w.addr);
            RoutineByte(static_cast<std::uint8_t>(n));
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t a = w.addr + i;
                RoutineByte(IsExcluded(a) ? 0xFF : Buffer8[a]);
            }
            HwFunc.DelayUs(n * (slow ? 130 : 80));
            if (Hc908Progress(Is500() ? 256 : 16) == kUserBreak) return kUserBreak;
            if (UsbFlush() != 1) return kFailure;
        }
        return UsbExecute() == 1 ? kSuccess : kFailure;
    });
}

// Reads the trim bytes with the security bytes of one type: true when the
// part took them.
bool ReadTrim(int algo, int type, std::array<std::uint8_t, 3>& trim) {
    if (Choose(algo, type, false) != kSuccess) return false;
    PowerScope power([] {
        PowerOff();
        PowerDownSocket();
    });
    InitMon(type);
    if (SecBytes(type) != kSuccess) return false;
    for (std::uint16_t a : {kSecurityFlag, std::uint16_t{0xFFBF}, std::uint16_t{0xFFC0}, std::uint16_t{0xFFC1}})
        MonRead(a);
    if (UsbExecute() != 1) return false;
    const std::uint8_t flag = RbByte(0);
    trim = {RbByte(1), RbByte(2), RbByte(3)};
    DbgPrintf("SecVfy:%02x", flag);
    DbgPrintf("RESV:%02x IOTV:%02x RESV:%02x", trim[0], trim[1], trim[2]);
    return (flag & kSecurityPassed) != 0;
}

int Erase(int algo) {
    std::array<std::uint8_t, 3> trim{0xFF, 0xFF, 0xFF};
    s.algo = algo;
    const bool holding = TrimHolding();
    // Everything checked before the first power-up.
    if (Choose(algo, kTypeErase, true) != kSuccess) return kFailure;
    if (holding && Choose(algo, kTypeProgram, true) != kSuccess) return kFailure;
    if (holding) {
        if (!ReadTrim(algo, 0, trim) && !ReadTrim(algo, 2, trim)) {
            DbgPrintf("EraHC908JxY2() IOTV %02X %02X %02X", trim[0], trim[1], trim[2]);
            if (AskYesNo("Device secured.\nCan not recover Internal Oscillator Trim Value.\nAbort?") == 1)
                return kUserBreak;
            trim.fill(0xFF);
        } else {
            DbgPrintf("EraHC908JxY2() IOTV %02X %02X %02X", trim[0], trim[1], trim[2]);
        }
    }
    const int erased = Operation(algo, kTypeErase, true, [] {
        if (Is500()) {
            HwFunc.SetPin(s.p.aux, kHigh);
            RoutineAddr(0xF600);
            if (SubAlgo1 == 1) RoutineByte(0);
            HwFunc.SetPin(s.p.aux, kLow);
            HwFunc.DelayMs(100);
        } else {
            RoutineAddr(Hc908RegionTbl[SubAlgo].r[0].start);
            RoutineByte(kEraseAll);
            HwFunc.DelayMs(200);
        }
        return UsbExecute() == 1 ? kSuccess : kFailure;
    });
    if (erased != kSuccess || !holding) return erased;
    return Operation(algo, kTypeProgram, true, [&trim] {
        const bool three = SubAlgo1 == 2 || SubAlgo1 == 3;
        RoutineAddr(three ? 0xFFBF : 0xFFC0);
        RoutineByte(three ? 3 : 1);
        if (three)
            for (std::uint8_t t : trim) RoutineByte(t);
        else
            RoutineByte(trim[1]);
        HwFunc.DelayMs(3);
        return UsbExecute() == 1 ? kSuccess : kFailure;
    });
}

}  // namespace

int InitMon500(int type) {
    if (Choose(kAlgoMon500, type, false) != kSuccess) return kFailure;
    return InitMon(type);
}
int InitMon501(int type) {
    if (Choose(kAlgoMon501, type, false) != kSuccess) return kFailure;
    return InitMon(type);
}
int Hc908SecBytes(int type) { return SecBytes(type); }
int Hc908Upload(int type) { return Upload(type); }
int Hc908NextAddr(std::uint32_t step) { return NextAddr(step); }

int RdHC908JxY2(int type) { return Read500(type); }
int PgmHC908JxY2() { return Program(kAlgoMon500); }
int EraHC908JxY2() { return Erase(kAlgoMon500); }
int RdHC908Mon501(int type) { return Read501(type); }
int PgmHC908Mon501() { return Program(kAlgoMon501); }
int EraHC908Mon501() { return Erase(kAlgoMon501); }

void RegisterHc908Monitor() {
    AlgoRecord r500;
    r500.Group = 99;
    r500.Read = RdHC908JxY2;
    r500.Program = PgmHC908JxY2;
    r500.Erase = EraHC908JxY2;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMon500, r500);
    AlgoRecord r501;
    r501.Group = 99;
    r501.Read = RdHC908Mon501;
    r501.Program = PgmHC908Mon501;
    r501.Erase = EraHC908Mon501;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMon501, r501);
}

}  // namespace fennick
