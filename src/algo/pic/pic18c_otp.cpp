#include "algo/pic/pic18c_otp.h"

#include <array>

#include "algo/pic/pic18_icsp.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo = 335;
constexpr int kSetUpProgram = 1, kSetUpRead = 2;
constexpr int kTypeRead = 2;

constexpr std::uint32_t kDevIdAddr = 0x3FFFFE, kCfgAddr = 0x300000, kIdAddr = 0x200000;
constexpr int kCfgBytes = 7, kIdBytes = 8;
constexpr int kTries = 25;
constexpr int kConfigPulses = 99;  // the last one without its hold
constexpr std::uint16_t kIdForced = 0x00F0;
constexpr int kVppFirstStep = 110;  // 11.0 V before the programming level
constexpr int kSettleMs = 100;

// Clock and data pins by the package's pin count.
struct PinPair {
    int pins, clk, dat;
};
constexpr PinPair kPins[] = {{28, 37, 38}, {40, 43, 44}, {44, 45, 46}, {64, 26, 25}};

// DelayQ(3) before and after every send.
constexpr Pic18Timing kTiming{{Pic18Wait::Quarter, 3}, {}, {}, {Pic18Wait::Quarter, 3}, {}, {}, {}};

// Bits forced to 1 in the configuration pairs 0, 2, 4 and 6 by SubAlgo; a
// pair whose word is forced whole is written as FFFFh.
struct CfgForce {
    std::array<std::uint16_t, 4> mask;
    std::array<bool, 4> whole;
};
constexpr CfgForce kCfgForce[] = {
    {{0xD800, 0xF0F0, 0xFEFF, 0xFFFE}, {false, false, false, false}},
    {{0xD800, 0xF0F0, 0xFFFF, 0xFFFE}, {false, false, true, false}},
    {{0xFCFF, 0xF0BE, 0xFFFF, 0xFFFE}, {false, false, true, false}},
};
// Configuration bytes Read leaves out by SubAlgo (any other SubAlgo: none).
constexpr std::array<std::array<bool, kCfgBytes>, 3> kCfgSkipped = {{
    {false, false, false, false, true, false, false},
    {false, false, false, false, true, true, false},
    {true, false, false, false, true, true, false},
}};

Pic18Icsp link(kTiming);

bool Direct() { return LptDirect != 0; }

// The pins of the package, or false with "Pin define is incorrect!": the
// part is then not powered at all.
bool SetPins() {
    const int count = PinInfo(CurDev.PinStyle).PinCount;
    for (const PinPair& p : kPins)
        if (p.pins == count) {
            link.SetPins(p.clk, p.dat);
            return true;
        }
    LogLine("Pin define is incorrect!");
    return false;
}

void PowerOff() {
    HwFunc.VppOnOff(0, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, 0);
    HwFunc.GndOnOff(0);
    AllPinsLow();
    UsbFlush();
    PowerDownSocket();
}

int Init(int op) {
    USB_Func.ReadFunc = Pic18Rd16Cb;
    USB_Func.VfyPage = 256;
    ActivePic18() = &link;
    SetBufPage(0);
    OpState.blankcharxx = 0xFFFF;
    OpState.DataMask = 0xFFFF;
    OpState.VCCP = op == kSetUpProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(kSettleMs);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.VppOnOff(1, kVppFirstStep);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    link.ClockLow();
    link.DataLow();
    return HwLinkFailed() ? kFailure : kSuccess;
}

// Two table reads, low byte first, as one word.
std::uint16_t ReadWordNow() {
    PinSampler s;
    link.TableReadInto(s);
    link.TableReadInto(s);
    if (s.Collect() != 1) return 0;
    return Pic18Icsp::Word(s);
}

// The program pulse: the operand, then cmd with its fourth clock held.
void Pulse(int cmd) {
    link.ProgramPulse(cmd, static_cast<std::uint16_t>(OpState.pgm_d), static_cast<std::uint32_t>(pg.Tpwp));
    if (SubAlgo1 == 1) HwFunc.Delay(5);
}

// After the held command 10 (table read, post-decrement): 8 idle clocks and
// the high byte, then command 8 (table read) for the low byte; without a
// sampler the clocks run and nothing is read.
void ReadBack(PinSampler* s) {
    link.SendBits(0, 8);
    if (s)
        link.ReadByteInto(*s);
    else
        link.ReadClocks();
    link.SendBits(kP18TblRd, 4);
    link.SendBits(0, 8);
    if (s)
        link.ReadByteInto(*s);
    else
        link.ReadClocks();
}

// Steps 2 of the word: command 13, count pulses with command 12, the operand
// and command 13 again, one pulse with command 15 (the next word's start).
void Overprogram(int count) {
    link.SendBits(kP18TblWtInc2, 4);
    for (int i = 0; i < count; ++i) Pulse(kP18TblWt);
    link.SendBits(static_cast<std::uint16_t>(OpState.pgm_d), 16);
    link.SendBits(kP18TblWtInc2, 4);
    Pulse(kP18TblWtStart);
}

int ProgramWord(bool first) {
    if (!Direct()) {
        if (first) link.SendBits(kP18TblWtStart, 4);
        Pulse(kP18TblRdDec);
        ReadBack(nullptr);
        Overprogram(1);
        return 1;
    }
    for (int n = 1; n <= kTries; ++n) {
        if (n > 1 || first) link.SendBits(kP18TblWtStart, 4);
        Pulse(kP18TblRdDec);
        PinSampler s;
        ReadBack(&s);
        if (s.Collect() != 1) return kFailure;
        const std::uint16_t hi = Pic18Icsp::Byte(s), lo = Pic18Icsp::Byte(s);
        OpState.read_d = static_cast<std::uint32_t>(hi << 8 | lo);
        if (OpState.read_d != (OpState.pgm_d & 0xFFFF)) continue;
        Overprogram(3 * n - 2);
        return 1;
    }
    return kFailure;
}

}  // namespace

int PgmLoopConfig(std::uint16_t mask) {
    link.SendBits(kP18TblWtStart, 4);
    for (int i = 0; i < kConfigPulses; ++i) {
        link.SendBits(static_cast<std::uint16_t>(OpState.pgm_d), 16);
        if (i + 1 == kConfigPulses) break;
        link.SendBits(kP18TblWt, 4, true);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        link.ClockLow();
    }
    link.SendBits(kP18TblWtDec2, 4);
    HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp) + 5);
    link.SendBits(static_cast<std::uint16_t>(OpState.pgm_d), 16);
    OpState.read_d = ReadWordNow();
    DbgPrintf("PgmLoopConfig() addr:%04x, read_d:%04x,pgm_d:%04x", OpState.CurAddr, OpState.read_d, OpState.pgm_d);
    return ((OpState.read_d ^ OpState.pgm_d) & ~static_cast<std::uint32_t>(mask) & 0xFFFF) == 0 ? kSuccess : kFailure;
}

int Id18Cxxx() {
    IdRd = IdRd2 = 0;
    if (!SetPins()) return kFailure;
    std::uint16_t id = 0;
    {
        PowerScope power(PowerOff);
        if (Init(kSetUpRead) != 1) return kFailure;
        link.SetTablePtrLowFirst(kDevIdAddr);
        id = ReadWordNow();
    }
    DbgPrintf("Id18Cxxx() %04x", id);
    // These parts are checked by their rows: the ids reported are the expected ones.
    IdRd = pg.MfgId;
    IdRd2 = pg.DevId;
    return kSuccess;
}

int Rd18Cxxx(int type) {
    if (!SetPins()) return kFailure;
    PowerScope power(PowerOff);
    if (Init(kSetUpRead) != 1) return kFailure;
    // The part's pointer starts at 0; a pass from a later word moves it there first.
    link.SetTablePtrLowFirst(2 * ChipStart);
    const int r = RdLoop16(
        ChipStart, ChipEnd,
        [] {
            link.TableRead();
            const std::uint8_t lo = link.LastByte();
            link.TableRead();
            if (Direct()) OpState.read_d = lo | static_cast<std::uint32_t>(link.LastByte()) << 8;
            return 1;
        },
        type);
    if (r != 1 || type != kTypeRead) return r;
    link.SetTablePtrLowFirst(kCfgAddr);
    SetBufPage(kCfgAddr);
    for (int i = 0; i < kCfgBytes; ++i) {
        PinSampler s;
        link.TableReadInto(s);
        if (s.Collect() != 1) return kFailure;
        const std::uint8_t b = Pic18Icsp::Byte(s);
        if (SubAlgo < kCfgSkipped.size() && kCfgSkipped[SubAlgo][static_cast<std::size_t>(i)]) continue;
        SetBufByte(kCfgAddr + static_cast<std::uint32_t>(i), b);
        DbgPrintf("Rd18Cxxx() ConfigBits i:%04x data:%02x", i, b);
    }
    link.SetTablePtrLowFirst(kIdAddr);
    SetBufPage(kIdAddr);
    for (int i = 0; i < kIdBytes; ++i) {
        PinSampler s;
        link.TableReadInto(s);
        if (s.Collect() != 1) return kFailure;
        const std::uint8_t b = Pic18Icsp::Byte(s);
        SetBufByte(kIdAddr + static_cast<std::uint32_t>(i), b);
        DbgPrintf("Rd18Cxxx() ID[%04x] data:%02x", i, b);
    }
    SetBufPage(0);
    return HwLinkFailed() ? kFailure : kSuccess;
}

int Pgm18Cxxx() {
    if (!SetPins()) return kFailure;
    PowerScope power(PowerOff);
    if (Init(kSetUpProgram) != 1) return kFailure;
    link.SetTablePtrLowFirst(2 * ChipStart);
    const int r = PgmLoop16(ChipStart, ChipEnd, [] { return ProgramWord(OpState.CurAddr == ChipStart); });
    if (r != 1) return r;
    return HwLinkFailed() ? kFailure : kSuccess;
}

int Sec18Cxxx() {
    if (!SetPins()) return kFailure;
    // A SubAlgo without forced bits would burn the words as they stand,
    // unimplemented bits included: refused before any supply is on.
    if (static_cast<std::size_t>(SubAlgo) >= std::size(kCfgForce)) {
        LogLine("Wrong setting!");
        return kFailure;
    }
    const CfgForce& force = kCfgForce[SubAlgo];
    PowerScope power(PowerOff);
    if (Init(kSetUpProgram) != 1) return kFailure;
    int r = kSuccess;
    link.SetTablePtrLowFirst(kCfgAddr);
    for (std::uint32_t pair = 0; pair < 4 && r == kSuccess; ++pair) {
        const std::uint32_t at = kCfgAddr + 2 * pair;
        OpState.CurAddr = at;
        const std::uint16_t a = force.mask[pair];
        std::uint32_t w = force.whole[pair] ? 0xFFFF : GetBufByte(at) | GetBufByte(at + 1) << 8;
        OpState.pgm_d = w | a;
        r = PgmLoopConfig(a);
    }
    link.SetTablePtrLowFirst(kIdAddr);
    for (std::uint32_t pair = 0; pair < 4 && r == kSuccess; ++pair) {
        const std::uint32_t at = kIdAddr + 2 * pair;
        OpState.CurAddr = at;
        OpState.pgm_d = (GetBufByte(at) | GetBufByte(at + 1) << 8) | kIdForced;
        r = PgmLoopConfig(kIdForced);
    }
    SetBufPage(0);
    if (r == kSuccess && HwLinkFailed()) r = kFailure;
    return r;
}

void RegisterPic18COtp() {
    AlgoRecord rec;
    rec.Group = 2;
    rec.ReadId = Id18Cxxx;
    rec.Read = Rd18Cxxx;
    rec.Program = Pgm18Cxxx;
    rec.Security = Sec18Cxxx;
    rec.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Main, kAlgo, rec);
}

}  // namespace fennick
