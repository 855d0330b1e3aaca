// The fed CPU of the 68HC705J1. At every opcode fetch the chip shows the low
// byte of its program counter on port A; the programmer checks it while it
// brings the chip into step and then feeds short instruction sequences that
// read or program one byte each and jump back to 00C0h. The EPROM programming
// register at 0018h has EPGM (bit 0), MPGM (bit 1) and LATCH (bit 2); the mask
// option register MOR at 07F1h holds the security bit (bit 6).
#include "algo/mcu/hc705_j1.h"

#include <array>

#include "algo/mcu/hc705_common.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

using hc705::Span;

constexpr int kTypeBlank = 0, kTypeProgram = 1, kTypeRead = 2;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;

// 68HC05 instructions fed.
constexpr std::uint8_t kLdaImm = 0xA6, kStaDir = 0xB7, kLdaExt = 0xC6, kStaExt = 0xC7, kJmpExt = 0xCC;
constexpr std::uint8_t BSET(int n) { return static_cast<std::uint8_t>(0x10 + 2 * n); }
constexpr std::uint8_t BCLR(int n) { return static_cast<std::uint8_t>(0x11 + 2 * n); }
constexpr std::uint8_t kEprog = 0x18;
constexpr int kEpgm = 0, kMpgm = 1, kLatch = 2;
constexpr std::uint16_t kLoop = 0x00C0;
constexpr std::uint32_t kMor = 0x07F1;
constexpr std::uint8_t kSecurityBit = 0x40, kMorMask = 0xBF;

constexpr Span kUserEprom[] = {{0x0300, 0x07CF}, {0x07F0, 0x07FF}};

struct J1Pins {
    int pinCount;
    int clock, pinA, pinB, pinC;
    std::array<int, 8> portA;  // bit 0 first
    std::array<int, 3> group1;
};
constexpr J1Pins kJ1Pins[] = {
    {20, 15, 20, 21, 34, {32, 31, 30, 29, 28, 27, 26, 25}, {19, 18, 17}},
    {16, 18, 21, 20, 17, {31, 30, 29, 28, 27, 26, 25, 24}, {3, 2, 1}},
};

constexpr int kPortA = 0, kGroup1 = 1;

struct J1Session {
    const J1Pins* pins = nullptr;
    int level = 0;
    std::uint8_t pgmCnt = 0;
    bool mismatch = false;
};
J1Session j;

void Tick() {
    HwFunc.DelayQ(3);
    HwFunc.SetPin(j.pins->clock, kHigh);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(j.pins->clock, kLow);
    HwFunc.DelayQ(3);
}

void Step(int n = 0) {
    Tick();
    HwFunc.FloatGroup(kPortA, 0, 7);
    HwFunc.Delay(1);
    for (int i = 0; i < n; ++i) Tick();
}

std::uint32_t PortA() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kPortA, 0, 7)); }

// Port A now: at once on the direct models, through the queue on the others.
void ReadPortA() {
    const auto v = HwFunc.RdGroup(kPortA, 0, 7);
    if (LptDirect)
        OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    else
        UsbRdData(PortA);
}

// One fetch: the chip shows PCL on port A while the clock is low, then
// takes the byte driven while the clock is high.
void opFetch(std::uint8_t byte, bool check) {
    Step();
    if (check) {
        ReadPortA();
        DbgPrintf("opFetch() read_d:%02x pgmCnt:%02x", OpState.read_d & 0xFF, j.pgmCnt);
        if ((OpState.read_d & 0xFF) != j.pgmCnt) j.mismatch = true;
    }
    HwFunc.SetPin(j.pins->clock, kHigh);
    HwFunc.SetGroup(kPortA, 0, 7, byte);
    HwFunc.SetPin(j.pins->clock, kLow);
    ++j.pgmCnt;
}

void Feed(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) opFetch(b, false);
}

void JmpLoop() {
    Feed({kJmpExt, static_cast<std::uint8_t>(kLoop >> 8), static_cast<std::uint8_t>(kLoop)});
    j.pgmCnt = 0xBF;
}
void LdaImm(std::uint8_t v) { Feed({kLdaImm, v}); }
void StaDir(std::uint8_t address) {
    Feed({kStaDir, address});
    Step(3);
}
void StaExt(std::uint32_t a) {
    Feed({kStaExt, static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)});
    Step(3);
}
void LdaExt(std::uint32_t a) {
    Feed({kLdaExt, static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)});
    Step(1);
}
void Bit(std::uint8_t opcode) {
    Feed({opcode, kEprog});
    Step(5);
}

void J1PowerOff() {
    HwFunc.FloatGroup(kPortA, 0, 7);
    HwFunc.SetPin(j.pins->pinC, kLow);
    HwFunc.Delay(100);
    HwFunc.VppOnOff(0, 50);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, j.level);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
}

void J1Setup(int type) {
    const J1Pins& p = *j.pins;
    SetPinGroup(kPortA, {p.portA[0], p.portA[1], p.portA[2], p.portA[3], p.portA[4], p.portA[5], p.portA[6],
                         p.portA[7]});
    SetPinGroup(kGroup1, {p.group1[0], p.group1[1], p.group1[2]});
    USB_Func.ReadFunc = PortA;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.blankchar = 0;
    j.level = type == kTypeProgram ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = j.level;
    HwFunc.SetPull(1, j.level);
    ReleasePins(1, 48);
    HwFunc.DelayMs(50);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(10);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(p.pinA, kHigh);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, j.level);
    HwFunc.DelayMs(50);
    HwFunc.SetGroup(kGroup1, 0, 2, 0);
    HwFunc.SetPin(p.clock, kLow);
    HwFunc.SetPin(p.pinC, kLow);
    for (int i = 0; i < 10000; ++i) Tick();
    HwFunc.SetPin(p.pinA, kHigh);
    HwFunc.SetPin(p.pinB, kLow);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.DelayQ(20);
    HwFunc.SetPin(p.pinC, kHigh);
    HwFunc.FloatGroup(kGroup1, 0, 2);
    HwFunc.SetPin(p.pinA, kFloat);
    HwFunc.SetPin(p.pinB, kFloat);
    HwFunc.SetPin(p.clock, kLow);
}

// Brings the fed CPU into step: the reset vector 00C0h, then the first
// instruction there. 1, or -1 when the chip did not show the expected
// program counter.
int Synchronise() {
    j.mismatch = false;
    j.pgmCnt = 0xFE;
    opFetch(0x00, true);
    opFetch(0x00, true);
    j.pgmCnt = 0xFF;
    opFetch(0xC0, true);
    j.pgmCnt = 0xC0;
    opFetch(kLdaImm, true);
    j.pgmCnt = 0xBF;
    HwFunc.Delay(5);
    if (j.mismatch) {
        LogMsgNo(hc705::kMsgSyncFail);
        return kFailure;
    }
    // Preparation of every operation.
    LdaImm(0x20);
    StaDir(0x1F);
    return kSuccess;
}

template <typename Body>
int J1Operation(int type, Body body) {
    j.pins = nullptr;
    const int count = PinInfo(CurDevEntry.PinStyle).PinCount;
    for (const J1Pins& p : kJ1Pins)
        if (p.pinCount == count) j.pins = &p;
    if (!j.pins) return hc705::WrongSetting();
    PowerScope power([] {
        J1PowerOff();
        PowerDownSocket();
    });
    J1Setup(type);
    if (Synchronise() != kSuccess) return kFailure;
    return body();
}

int ReadCell() {
    LdaExt(OpState.CurAddr);
    const auto v = HwFunc.RdGroup(kPortA, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    JmpLoop();
    return kSuccess;
}

void ProgramByte(std::uint32_t a, std::uint8_t v) {
    LdaImm(v);
    Bit(BSET(kLatch));
    StaExt(a);
    if (a == kMor) {
        Bit(BSET(kMpgm));
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        Bit(BCLR(kLatch));
        Bit(BCLR(kMpgm));
    } else {
        Bit(BSET(kEpgm));
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        Bit(BCLR(kLatch));
    }
    JmpLoop();
}

bool InUserEprom(std::uint32_t a) { return a != kMor && hc705::InSpans(kUserEprom, a); }

// ---- 142: RAM download --------------------------------------------------------

constexpr std::uint32_t kImageBytes = 0x4000;
constexpr int kRegAddrLow = 0, kRegAddrHigh = 1, kRegRamData = 3, kRegRamControl = 4, kRegAdvance = 7;

void ResetRamCounter() {
    HwFunc.WrReg(kRegRamControl, 2);
    HwFunc.WrReg(kRegRamControl, 0);
}

int Download() {
    SetBufPage(0);
    ResetRamCounter();
    bool same = true;
    for (std::uint32_t a = 0; a < kImageBytes; ++a) {
        HwFunc.WrReg(kRegRamControl, 4);
        HwFunc.WrReg(kRegRamData, Buffer8[a]);
        HwFunc.WrReg(kRegRamControl, 0);
        if ((HwFunc.RdReg(kRegRamData) & 0xFF) != Buffer8[a]) same = false;
        HwFunc.WrReg(kRegAdvance, 0);
    }
    ResetRamCounter();
    HwFunc.WrReg(kRegRamControl, 0);
    for (std::uint32_t a = 0; a < kImageBytes; ++a) {
        if ((HwFunc.RdReg(kRegRamData) & 0xFF) != Buffer8[a]) same = false;
        HwFunc.WrReg(kRegAdvance, 0);
    }
    ResetRamCounter();
    if (!same) {
        LogPrintf(" Download RAM Fail!");
        return kFailure;
    }
    return kSuccess;
}

std::uint32_t ChipReadAddress() {
    return (static_cast<std::uint32_t>(HwFunc.RdReg(kRegAddrLow)) & 0xFF) |
           ((static_cast<std::uint32_t>(HwFunc.RdReg(kRegAddrHigh)) & 0xFF) << 8);
}

// The monitor polls every 10 ms; a chip that never reports the end is given
// up after a minute rather than watched for ever.
constexpr int kMonitorPolls = 6000;

int DownloadSetupAndRun() {
    const int level = pg.Vccp / 10;
    OpState.AddrMod = 16;
    OpState.VCCP = level;
    PowerScope power([level] {
        HwFunc.WrReg(kRegAddrLow, 0);
        SupplyPinSwitch(2, 12, 0, 50);
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, level);
        HwFunc.Delay(100);
        HwFunc.WrReg(kRegAddrHigh, 0);
        PowerDownSocket();
    });
    if (Download() != kSuccess) return kFailure;
    HwFunc.SetPull(0, level);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegRamControl, 9);
    HwFunc.WrReg(kRegAddrHigh, 1);
    HwFunc.WrReg(kRegAddrLow, 2);
    HwFunc.VccOnOff(1, level);
    HwFunc.DelayMs(100);
    SupplyPinSwitch(2, 12, 1, 120);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(2, 1);
    HwFunc.WrReg(kRegAddrLow, 3);

    bool started = false;
    for (int i = 0; i < 50 && !started; ++i) {
        HwFunc.DelayMs(100);
        started = ChipReadAddress() != 0;
    }
    if (!started) {
        LogPrintf(" Time out!");
        return kFailure;
    }
    for (int poll = 0; poll < kMonitorPolls; ++poll) {
        const std::uint32_t a = ChipReadAddress();
        OpState.CurAddr = a;
        if (const int e = CheckEvent(a); e != kSuccess) return e;
        if (HwFunc.RdReg(kRegRamControl) & 1) {
            for (int i = 0; i < 50; ++i) {
                if (!(HwFunc.RdReg(kRegRamControl) & 2)) return kSuccess;
                HwFunc.DelayMs(100);
            }
            LogPrintf(" Time out!");
            return kFailure;
        }
        HwFunc.DelayMs(10);
    }
    LogPrintf(" Time out!");
    return kFailure;
}

}  // namespace

int RdHC705J1(int type) {
    return J1Operation(type, [type] {
        SetBufPage(0);
        const int r = RdLoop8Skip(
            ChipStart, ChipEnd, ReadCell, nullptr, [](std::uint32_t a) { return InUserEprom(a) ? 1 : 0; }, type);
        if (r != kSuccess) return r;
        OpState.CurAddr = kMor;
        LdaExt(kMor);
        ReadPortA();
        JmpLoop();
        const auto mor = static_cast<std::uint8_t>(OpState.read_d);
        DbgPrintf("RdHC705J1() read_d:%02X", mor);
        if (type == kTypeRead) {
            Buffer8[kMor] = mor | kSecurityBit;
            return kSuccess;
        }
        const std::uint8_t want = type == kTypeBlank ? 0 : Buffer8[kMor];
        if ((mor & kMorMask) != (want & kMorMask)) {
            OpState.CurAddr = kMor;
            OpState.Cur = static_cast<int>(kMor);
            return kFailure;
        }
        return kSuccess;
    });
}

int Hc705J1Program() {
    return J1Operation(kTypeProgram, [] {
        SetBufPage(0);
        const int r = PgmLoop8(ChipStart, ChipEnd, [] {
            const std::uint32_t a = OpState.CurAddr;
            const auto v = static_cast<std::uint8_t>(OpState.pgm_d);
            if (InUserEprom(a) && v != 0) ProgramByte(a, v);
            return kSuccess;
        });
        if (r != kSuccess) return r;
        ProgramByte(kMor, Buffer8[kMor] & kMorMask);
        UsbFlush();
        return kSuccess;
    });
}

int Hc705J1Security() {
    return J1Operation(kTypeProgram, [] {
        ProgramByte(kMor, kSecurityBit);
        UsbFlush();
        return kSuccess;
    });
}

int Hc705DownloadProgram() { return DownloadSetupAndRun(); }

void RegisterHc705J1() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = RdHC705J1;
    r.Program = Hc705J1Program;
    r.Security = Hc705J1Security;
    AddAlgoRecord(AlgoTableId::Main, kAlgoHc705J1, r);
    AlgoRecord d;
    d.Group = 99;
    d.NotOnBusEngine = true;
    d.Program = Hc705DownloadProgram;
    AddAlgoRecord(AlgoTableId::Main, kAlgoHc705Download, d);
    AlgoRecord none;
    none.Kind = 0xFF;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoHc705Download, none);
}

}  // namespace fennick
