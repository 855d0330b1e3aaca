// Record 58: a 16-bit memory behind the bus interface of its logic image.
// Address, data and control go into numbered registers; the interface
// strobes a write cycle when the low data byte is written and samples the
// word when the low data byte is read. Registers 0-2 hold the address,
// 3 the chip enables (active low), 4 the cycle control, 5 the continuous
// read, 6 and 7 the data bytes, 8 and 9 the interface's set-up.
#include "algo/parallel/bus58.h"

#include <cstdint>
#include <optional>

#include "algo/parallel/register_bus_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/result_sound.h"

namespace fennick {
namespace {

constexpr int kAlgo = 58;
constexpr int kGroup = 9;
constexpr int kOpProgram = 1, kOpRead = 2;

constexpr int kRegAddr0 = 0, kRegAddr1 = 1, kRegAddr2 = 2, kRegEnable = 3, kRegCycle = 4, kRegBurst = 5,
              kRegData = 6, kRegDataHigh = 7, kRegSetup = 8, kRegMode = 9;
constexpr int kEnableNone = 0xFF, kEnableAll = 0;
constexpr int kCycleIdle = 0x93, kCycleWrite = 0xDD, kCycleRead = 0xDF, kCycleBurst = 0xDB;
constexpr int kSetupPowerUp = 4, kSetupProgram = 8;
constexpr int kModePowerUp = 8, kModeSram = 0;

constexpr int kToggleReads = 10;
constexpr int kErasePasses = 50;
constexpr std::uint32_t kErasePassMs = 100;
constexpr std::uint32_t kEraseDone = 0x8080;

int SocketEnable() { return ~(1 << OpState.SocketNo) & 0xFF; }

void WriteWord(int value) {
    HwFunc.WrReg(kRegDataHigh, (value >> 8) & 0xFF);
    HwFunc.WrReg(kRegData, value & 0xFF);
}

void Bus58Cmd(std::uint32_t address, int byte) {
    HwFunc.WrReg(kRegAddr0, static_cast<int>(address & 0xFF));
    HwFunc.WrReg(kRegAddr1, static_cast<int>((address >> 8) & 0xFF));
    HwFunc.WrReg(kRegDataHigh, byte);
    HwFunc.WrReg(kRegData, byte);
}

std::uint32_t SampleWord() {
    const auto lo = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
    const auto hi = static_cast<std::uint32_t>(HwFunc.RdReg(kRegDataHigh) & 0xFF);
    return lo | (hi << 8);
}

void Bus58ReadWord() {
    HwFunc.WrReg(kRegCycle, kCycleRead);
    OpState.read_d = SampleWord();
    HwFunc.WrReg(kRegCycle, kCycleWrite);
}

void Bus58ProgramWord() {
    HwFunc.WrReg(kRegCycle, kCycleWrite);
    WriteWord(0xAAAA);
    WriteWord(0x5555);
    WriteWord(0xA0A0);
    WriteWord(static_cast<int>(OpState.pgm_d & 0xFFFF));
}

// Bit 6 toggles on every read while the chip is busy.
int Bus58ToggleWait() {
    Bus58ReadWord();
    std::uint32_t last = OpState.read_d;
    for (int i = 0; i < kToggleReads; ++i) {
        Bus58ReadWord();
        if (((OpState.read_d ^ last) & 0x40) == 0) return kSuccess;
        last = OpState.read_d;
    }
    LogPrintfRed("Addr:%05Xh busy after %d reads!", OpState.CurAddr, kToggleReads);
    return kFailure;
}

void Bus58PowerDown() {
    HwFunc.WrReg(kRegCycle, kCycleIdle);
    HwFunc.WrReg(kRegEnable, kEnableNone);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
}

// Powers the socket into the scope, which powers it down however the
// operation ends. A package without pin rule is refused before any supply
// is switched.
int Bus58PowerUp(std::optional<PowerScope>& scope, int type) {
    if (!GroundRegisterBusSocket(scope, Bus58PowerDown, type == kOpProgram, 0)) return kFailure;
    HwFunc.WrReg(kRegAddr0, static_cast<int>(ChipStart & 0xFF));
    HwFunc.WrReg(kRegAddr1, static_cast<int>((ChipStart >> 8) & 0xFF));
    HwFunc.WrReg(kRegAddr2, static_cast<int>((ChipStart >> 16) & 0xFF));
    HwFunc.WrReg(kRegEnable, kEnableNone);
    HwFunc.WrReg(kRegCycle, kCycleIdle);
    HwFunc.WrReg(kRegBurst, 0);
    HwFunc.WrReg(kRegSetup, kSetupPowerUp);
    HwFunc.WrReg(kRegMode, kModePowerUp);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(5);
    return kSuccess;
}

// The socket, powered for one operation.
class Bus58Socket {
public:
    int Open(int type) { return Bus58PowerUp(scope_, type); }

private:
    std::optional<PowerScope> scope_;
};

int Bus58ReadId() {
    Bus58Socket s;
    if (s.Open(kOpRead) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegEnable, kEnableAll);
    HwFunc.WrReg(kRegCycle, kCycleWrite);
    Bus58Cmd(0x5555, 0xAA);
    Bus58Cmd(0x2AAA, 0x55);
    Bus58Cmd(0x5555, 0x90);
    HwFunc.WrReg(kRegAddr2, 0);
    HwFunc.WrReg(kRegAddr1, 0);
    HwFunc.WrReg(kRegAddr0, 0);
    Bus58ReadWord();
    IdRd = static_cast<int>(OpState.read_d);
    HwFunc.WrReg(kRegAddr0, 1);
    Bus58ReadWord();
    IdRd2 = static_cast<int>(OpState.read_d);
    Bus58Cmd(0x5555, 0xAA);
    Bus58Cmd(0x2AAA, 0x55);
    Bus58Cmd(0x5555, 0xF0);
    HwFunc.WrReg(kRegAddr0, 0);
    HwFunc.WrReg(kRegEnable, kEnableNone);
    return kSuccess;
}

void SetWhole(std::uint32_t a) {
    HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
    HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
    HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
}

int Bus58Read(int type) {
    Bus58Socket s;
    if (s.Open(type) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegEnable, SocketEnable());
    HwFunc.WrReg(kRegCycle, kCycleBurst);
    HwFunc.WrReg(kRegBurst, 1);
    // The interface counts the low 16 bits: the whole address goes out for
    // the first word, wherever the range starts, and again at each bank.
    CellReader r;
    r.width = 16;
    r.SetAddress = SetWhole;
    r.addrBlock = 0x10000;
    r.Issue = [](std::uint32_t) {
        OpState.read_d = SampleWord();
        return kSuccess;
    };
    return WalkRead(DeviceRange(), r, type);
}

int Bus58Program() {
    Bus58Socket s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegSetup, kSetupProgram);
    HwFunc.WrReg(kRegEnable, kEnableAll);
    HwFunc.WrReg(kRegCycle, kCycleWrite);
    std::int64_t high = -1;  // address bits 8-23 last sent
    CellWriter w;
    w.width = 16;
    w.skipBlank = true;
    w.Cell = [&high](std::uint32_t a) {
        const std::int64_t h = a >> 8;
        if (h != high) {
            HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
            HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
            high = h;
        }
        HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
        Bus58ProgramWord();
        return Bus58ToggleWait();
    };
    return WalkProgram(DeviceRange(), w);
}

int Bus58Erase() {
    Bus58Socket s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegEnable, kEnableAll);
    HwFunc.WrReg(kRegCycle, kCycleWrite);
    Bus58Cmd(0x5555, 0xAA);
    Bus58Cmd(0x2AAA, 0x55);
    Bus58Cmd(0x5555, 0x80);
    Bus58Cmd(0x5555, 0xAA);
    Bus58Cmd(0x2AAA, 0x55);
    Bus58Cmd(0x5555, 0x10);
    for (int pass = 1; pass <= kErasePasses; ++pass) {
        const int wait = ShowWaitTime(pass);
        if (wait != kSuccess) return wait;
        HwFunc.DelayMs(kErasePassMs);
        Bus58ReadWord();
        if (OpState.read_d & kEraseDone) return kSuccess;
    }
    LogPrintfRed("Erase not finished after %d s!", kErasePasses * kErasePassMs / 1000);
    return kFailure;
}

// Both patterns into every word and back.
int SramWalk() {
    Bus58Socket s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegMode, kModeSram);
    HwFunc.WrReg(kRegCycle, kCycleWrite);
    for (std::uint32_t a = 0; a <= ChipEnd; ++a) {
        OpState.CurAddr = a;
        const int ev = CheckEvent(a);
        if (ev != kSuccess) return ev;
        // The first word sets the whole address, wherever the walk starts.
        if (a == 0 || (a & 0xFFFF) == 0) HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
        if (a == 0 || (a & 0xFF) == 0) HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
        for (int pattern : {0xAAAA, 0x5555}) {
            WriteWord(pattern);
            Bus58ReadWord();
            if (OpState.read_d != static_cast<std::uint32_t>(pattern)) {
                DbgPrintf("Addr:%05Xh wrote %04Xh, read %04Xh", a, pattern, OpState.read_d & 0xFFFF);
                return kFailure;
            }
        }
    }
    return kSuccess;
}

}  // namespace

int SramTest() {
    if (!RegisterBusHasPinRule()) {
        BeepResult(kFailure);
        return kFailure;
    }
    const std::uint32_t start = ChipStart, end = ChipEnd;
    ChipStart = 0;
    switch (SubAlgo) {
        case 0: ChipEnd = 0xFFFF; break;
        case 1: ChipEnd = 0x1FFFF; break;
        case 2: ChipEnd = 0x3FFFF; break;
        default: break;
    }
    LogPrintf("SRAM Testing...");
    OpState.AddrMod = 256;
    const int result = SramWalk();
    if (result == kSuccess) {
        LogReplaceLast("SRAM Test ok!");
        ShowProgressAddr(100, ChipEnd);
    } else {
        LogReplaceLast("SRAM Test error!");
    }
    BeepResult(result);
    ChipStart = start;
    ChipEnd = end;
    return result;
}

void RegisterBus58() {
    AlgoRecord r;
    r.Group = kGroup;
    r.ReadId = Bus58ReadId;
    r.Read = Bus58Read;
    r.Program = Bus58Program;
    r.Erase = Bus58Erase;
    r.Option = SramTest;
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
