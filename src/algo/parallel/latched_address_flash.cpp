// Byte-wide JEDEC flash on the bus-register frame whose logic takes each
// address by a latch sequence on register 3 (3, 1, 0, 2; it rests at 2):
// registers 0-2 hold the address, register 4 = 21 while commands and data
// are written and 23 otherwise, register 5 = 9 for array reads (the
// counter moves on with each latch sequence) and 10 otherwise. AMIC parts
// need the latch sequence before every status read too. SubAlgo 1 puts the
// part at 20000h in the logic's address space.
#include "algo/parallel/latched_address_flash.h"

#include <cstdint>
#include <vector>

#include "algo/parallel/bus_register.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace latch;

constexpr int kAlgo = 94;
constexpr int kCtlWrite = 21, kCtlRest = 23;
constexpr int kModeRead = 9, kModeRest = 10;
constexpr int kLatchSequence[] = {3, 1, 0, 2};
constexpr int kMfgAmic = 86;
constexpr int kBytePolls = 300, kEraseSteps = 200;
constexpr std::uint32_t kOffsetHigh = 0x20000;

std::uint32_t Offset94 = 0;

const JedecLatch& Bus() {
    static const JedecLatch bus(LatchSetup{false, false, false, 8});
    return bus;
}

void LatchSequence() {
    for (int v : kLatchSequence) Bus().Write(kRegGate, v);
}

void AddrLatch94(std::uint32_t address) {
    Bus().SetAddress(address);
    LatchSequence();
}

void CmdLatch94(std::uint32_t address, int data) {
    AddrLatch94(address);
    Bus().Write(kRegData, data);
}

// A command sequence: register 4 = 21 before its first cycle, 23 after its last.
void Commands(std::initializer_list<std::pair<std::uint32_t, int>> cycles) {
    Bus().Control(kCtlWrite);
    for (const auto& [a, d] : cycles) CmdLatch94(a, d);
    Bus().Control(kCtlRest);
}

void Unlock(int command) { Commands({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, command}}); }

int StatusRead() {
    if (CurMfgNo == kMfgAmic) LatchSequence();
    return Bus().ReadReg(kRegData) & 0xFF;
}

std::vector<Step> PowerDownLatch94() { return {VccOff(), GroundOff()}; }

void SetupLatch94(PowerScope& power, int mode) {
    Offset94 = SubAlgo == 1 ? kOffsetHigh : 0;
    PowerPlan p;
    p.vcc = FrameVcc(mode);
    p.pull = p.vcc;
    p.up = {PullMode(1),
            LevelsOff(),
            GroundOn(),
            Wait(100),
            Reg(kRegAddr0, static_cast<int>(Offset94 & 0xFF)),
            Reg(kRegAddr1, static_cast<int>((Offset94 >> 8) & 0xFF)),
            Reg(kRegAddr2, static_cast<int>((Offset94 >> 16) & 0xFF)),
            Reg(kRegControl, kCtlRest),
            Reg(kRegGate, 2),
            Reg(kRegOption7, 1),
            VccOn(),
            Wait(10),
            Reg(kRegReadMode, kModeRest)};
    p.down = PowerDownLatch94();
    power.Open(std::move(p));
}

int PollLatch94() {
    const auto value = OpState.pgm_d & 0xFF;
    for (int n = 0; n < kBytePolls; ++n) {
        OpState.read_d = static_cast<std::uint32_t>(StatusRead());
        if (((OpState.read_d ^ value) & 0x80) == 0) return kSuccess;
    }
    return kFailure;
}

int PgmByteLatch94(std::uint32_t address) {
    if ((OpState.pgm_d & 0xFF) == static_cast<std::uint32_t>(OpState.blankchar)) return kSuccess;
    const JedecLatch& bus = Bus();
    bus.Control(kCtlWrite);
    CmdLatch94(0x5555, 0xAA);
    CmdLatch94(0x2AAA, 0x55);
    CmdLatch94(0x5555, 0xA0);
    AddrLatch94(address + Offset94);
    bus.Write(kRegData, static_cast<int>(OpState.pgm_d & 0xFF));
    bus.Control(kCtlRest);
    return PollLatch94();
}

int PgmLatch94() {
    PowerScope power(Bus());
    SetupLatch94(power, kModeProgram);
    FrameProgramSpec w;
    w.bank1 = w.bank2 = false;
    return FrameProgram(Bus(), w, PgmByteLatch94);
}

// The read starts the logic's counter at the range's first address (with
// the offset), so that a range that does not start at 0 reads its own
// bytes; each latch sequence then moves the counter on.
int RdLatch94(int type) {
    PowerScope power(Bus());
    SetupLatch94(power, 2);
    const JedecLatch& bus = Bus();
    bus.SetAddress(ChipStart + Offset94);
    bus.Write(kRegReadMode, kModeRead);
    CellReader r;
    r.width = 8;
    r.Issue = [&bus](std::uint32_t) {
        LatchSequence();
        OpState.read_d = static_cast<std::uint32_t>(bus.ReadReg(kRegData) & 0xFF);
        return kSuccess;
    };
    return WalkRead(DeviceRange(), r, type);
}

int IdLatch94() {
    PowerScope power(Bus());
    SetupLatch94(power, 2);
    Unlock(0x90);
    AddrLatch94(0);
    IdRd = Bus().ReadReg(kRegData) & 0xFF;
    AddrLatch94(1);
    IdRd2 = Bus().ReadReg(kRegData) & 0xFF;
    Unlock(0xF0);
    return kSuccess;
}

int EraLatch94() {
    PowerScope power(Bus());
    SetupLatch94(power, kModeProgram);
    Commands({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x10}});
    for (int i = 0; i < kEraseSteps; ++i) {
        if (const int r = ShowWaitTime(i); r != kSuccess) return r;
        HwFunc.DelayMs(100);
        if (StatusRead() & 0x80) return kSuccess;
    }
    return kFailure;
}

}  // namespace

int ActBootLock49LF00x_94() {
    PowerScope power(Bus());
    SetupLatch94(power, kModeProgram);
    Commands({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x40}});
    HwFunc.DelayMs(1000);
    return kSuccess;
}

int RdBootLock49LF00x_94() {
    int value = 0;
    {
        PowerScope power(Bus());
        SetupLatch94(power, kModeProgram);
        Unlock(0x90);
        AddrLatch94(2);
        value = Bus().ReadReg(kRegData) & 0xFF;
        Unlock(0xF0);
    }
    LogPrintf(value & 1 ? "Boot Block Lockout activated." : "Boot Block Lockout inactivated.");
    return kSuccess;
}

void RegisterLatchedAddressFlash() {
    AlgoRecord r;
    r.ReadId = IdLatch94;
    r.Read = RdLatch94;
    r.Program = PgmLatch94;
    r.Erase = EraLatch94;
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
