// Word-wide Intel-command flash on the latch bus of models 0 and 3. Each
// record's logic configuration has its own control values (register 4) and
// its own way of putting a word out (register 6 the low byte, register 7 the
// high byte, in the order its logic takes them); the flows follow the
// parts' flow charts:
//
// - 19: 40h, the word, the pulse time, C0h and a read-back of every gang
//   socket, up to Retry times; erased by programming every word to 0, then
//   walking the range with erase verify (A0h, or a plain read for SubAlgo 1)
//   and 20h 20h erase pulses where a word is not yet FFFFh.
// - 79: the same pulse kind without gang checks (SubAlgo other than 0), or
//   10h word writes that show the word itself when done and 128-word sector
//   erases after the software data protection is lifted (SubAlgo 0).
// - 38: 40h and the word with status polling of every socket; block erase
//   20h D0h over Blk38Tbl, one log line rewritten per block.
// - 89: every word written (FFFFh too) and polled; block erase every 32 K
//   words from the range's start.
// - 28: commands on register 6 alone; block erase of sixteen 32 K-word
//   blocks.
#include "algo/parallel/intel_word_latch.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_latch_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace intel_latch;

constexpr int kAlgo19 = 19, kAlgo79 = 79, kAlgo38 = 38, kAlgo89 = 89, kAlgo28 = 28;
constexpr int kOpWrite = 1, kReadType = 2;

// The commands beside the Intel set's.
constexpr std::uint8_t kProgramVerify = 0xC0, kEraseVerify = 0xA0, kErase = 0x20, kSstProgram = 0x10;
constexpr std::uint16_t kErased = 0xFFFF;

// Control values (register 4) and read modes (register 5) of each record.
struct Controls {
    int setup, write, read, arrayRead, powerDown;
    int readMode;
};
constexpr Controls k19{159, 153, 143, 15, 31, 9};
constexpr Controls k89{159, 153, 143, 15, 31, 9};
constexpr Controls k38{255, 253, 127, 127, 31, 3};
constexpr int kCtl19EraseWalk = 157;
constexpr int kCtl79Rest = 146, kCtl79Read = 147, kCtl79Write = 145, kMode79Rest = 8, kMode79Count = 9;
constexpr int kCtl28Rest = 10, kCtl28Idle = 11, kCtl28Write = 9, kCtl28Read = 3, kMode28Rest = 4, kMode28Count = 5;

constexpr int kPull89 = 33, kPull79 = 33;
constexpr int kTries38 = 100, kTries89 = 1000, kTries28 = 100, kTries79Pulse = 25, kTries79Sst = 10, kReads79Sst = 20;
constexpr int kErasePulses19A = 1000, kErasePulses19B = 200, kErasePulses79 = 1000;
constexpr int kEraseSteps38 = 30, kEraseSteps28 = 50, kErasePolls89 = 500, kFinalPolls89 = 1000, kSectorPolls79 = 100;
constexpr std::uint32_t kBlock89 = 0x8000, kSector79 = 128;
constexpr int kBlocks28 = 16;

// The blocks of algorithm 38 in units of 4096 words, then the end mark.
constexpr std::array<std::uint8_t, 24> kBlk38{0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x40, 0x48, 0x50, 0x58,
                                              0x60, 0x68, 0x70, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};
constexpr std::uint8_t kBlk38End = 0x80;

// The software data protection of the SST kind is lifted by reading these
// addresses in turn.
constexpr std::array<std::uint32_t, 8> kUnprotectReads{0x1823, 0x1820, 0x1822, 0x0418, 0x041B, 0x0419, 0x041A, 0x0000};

int EraseCount19 = 0;

std::uint16_t Lo(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFF); }
std::uint16_t Hi(std::uint32_t v) { return static_cast<std::uint16_t>((v >> 8) & 0xFF); }

// Registers 6 then 7, in the control value already set.
std::uint16_t DataLowFirst() {
    const int lo = HwFunc.RdReg(kRegData) & 0xFF;
    const int hi = HwFunc.RdReg(kRegDataHigh) & 0xFF;
    return static_cast<std::uint16_t>(lo | (hi << 8));
}
// A read under `read`, then `back` again.
std::uint16_t ReadUnder(int read, int back) {
    Reg(kRegControl, static_cast<std::uint32_t>(read));
    const std::uint16_t v = DataLowFirst();
    Reg(kRegControl, static_cast<std::uint32_t>(back));
    OpState.read_d = v;
    return v;
}

// The socket's power for one entry: the record's power-down however the
// entry ends.
struct Power {
    explicit Power(std::function<void()> down) : scope(std::move(down)) {}
    PowerScope scope;
};

int Vccp(int mode) {
    OpState.VCCP = mode == kOpWrite ? pg.Vccp / 10 : OpState.VCCV;
    return OpState.VCCP;
}
// The programming supply of the set-ups: the part's VPP while writing, the
// read supply otherwise.
int VppLevel(int mode) { return mode == kOpWrite ? pg.Vpp / 10 : OpState.VCCV; }

void GroundAndWait(int pullMode, int pull) {
    HwFunc.SetPull(pullMode, pull);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
}

int ProgramWords(bool skipBlank, const std::function<int(std::uint32_t)>& word) {
    return ProgramCells(16, skipBlank, word);
}
int ReadWords(bool bank1, const std::function<std::uint16_t()>& value, int type) {
    return ReadCells(16, bank1, value, type);
}

// Registers 1 and 2 of an address walk: at its first word, and at each 256-
// and 64 K-word boundary.
struct HighAddress {
    void operator()(std::uint32_t a) {
        if (!sent || (a & 0xFF) == 0) Reg(kRegAddr1, a >> 8);
        if (!sent || (a & 0xFFFF) == 0) Reg(kRegAddr2, a >> 16);
        sent = true;
    }
    bool sent = false;
};

// ---- Record 19 ----

// Idle, no socket, the programming supply back at its rest level, then VCC
// and ground off.
void PowerDownVpp(int powerDown, int vppRest) {
    Reg(kRegControl, static_cast<std::uint32_t>(powerDown));
    Reg(kRegGate, kSocketsNone);
    HwFunc.VppOnOff(0, vppRest);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

void PowerDownIntel19() { PowerDownVpp(k19.powerDown, 50); }

void SetupIntel19(int mode) {
    const int vcc = Vccp(mode);
    GroundAndWait(0, vcc);
    Address(ChipStart);
    Reg(kRegGate, kSocketsNone);
    Reg(kRegControl, k19.setup);
    Reg(kRegMode, 0);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(100);
    HwFunc.VppOnOff(1, VppLevel(mode));
    HwFunc.DelayMs(1);
}

// A command or data word to every socket at once.
void CmdIntel19(std::uint32_t value) {
    Reg(kRegGate, kSocketsAll);
    Reg(kRegData, Lo(value));
    Reg(kRegDataHigh, Hi(value));
    Reg(kRegGate, kSocketsNone);
}

// Every socket alone in turn read back in the command mode; the first that
// differs stops the check.
bool GangVfyIntel19(std::uint32_t expected) {
    bool same = true;
    for (int socket = 0; socket <= GangIdx && same; ++socket) {
        Reg(kRegGate, static_cast<std::uint32_t>(SocketOnly(socket)));
        same = ReadUnder(k19.read, k19.write) == expected;
    }
    Reg(kRegGate, kSocketsNone);
    return same;
}

int PgmWordIntel19(std::uint32_t addr, std::uint32_t value) {
    Reg(kRegAddr0, addr);
    OpState.pgm_d = value;
    for (int n = 0; n < pg.Retry; ++n) {
        CmdIntel19(kIntelProgram);
        CmdIntel19(value);
        HwFunc.Delay(static_cast<std::uint32_t>(pg.Tpwp));
        CmdIntel19(kProgramVerify);
        if (GangVfyIntel19(value)) return kSuccess;
    }
    return kFailure;
}

int RdIntel19(int type) {
    Power p(PowerDownIntel19);
    SetupIntel19(type);
    Reg(kRegMode, k19.readMode);
    Reg(kRegGate, static_cast<std::uint32_t>(SocketOnly(OpState.SocketNo)));
    Reg(kRegControl, k19.arrayRead);
    return ReadWords(false, DataLowFirst, type);
}

int PgmIntel19() {
    Power p(PowerDownIntel19);
    SetupIntel19(kOpWrite);
    Reg(kRegControl, k19.write);
    return ProgramWords(true, [](std::uint32_t a) { return PgmWordIntel19(a, OpState.pgm_d); });
}

// Erase verify with A0h: a word that reads FFFFh on every socket is done;
// otherwise an erase pulse, and the word is verified again.
int EraVfyIntel19A() {
    for (;;) {
        CmdIntel19(kEraseVerify);
        HwFunc.Delay(10);
        if (GangVfyIntel19(kErased)) return kSuccess;
        if (ShowWaitTime(EraseCount19 / 10) == kUserBreak) return kUserBreak;
        CmdIntel19(kErase);
        CmdIntel19(kErase);
        HwFunc.DelayMs(10);
        // The budget is judged on the count before this pulse.
        if (EraseCount19++ > kErasePulses19A) return kFailure;
    }
}

// The long-pulse kind: a plain read-back, then 20h 20h, a second's pulse
// ended by C0h.
int EraVfyIntel19B() {
    for (;;) {
        if (GangVfyIntel19(kErased)) return kSuccess;
        if (ShowWaitTime(EraseCount19 * 15) == kUserBreak) return kUserBreak;
        CmdIntel19(kErase);
        CmdIntel19(kErase);
        HwFunc.DelayMs(1000);
        CmdIntel19(kProgramVerify);
        HwFunc.DelayMs(500);
        ReadUnder(k19.read, k19.write);
        if (EraseCount19++ > kErasePulses19B) return kFailure;
    }
}

// Every word of the range to 0 (the buffer is not used), then the walk. The
// walk's own result stands: a confirmed break at a wait gives 3.
int ZeroThenWalk(const std::function<int(std::uint32_t)>& zero, const std::function<int(std::uint32_t)>& walk) {
    HighAddress high;
    int r = WalkAddresses(DeviceRange(), 1, [&](std::uint32_t a) {
        high(a);
        return zero(a);
    });
    if (r != kSuccess) return r;
    LogPrintf(" Program all ok!");
    ResetStatus();
    HighAddress again;
    int word = kSuccess;
    r = WalkAddresses(DeviceRange(), 1, [&](std::uint32_t a) {
        again(a);
        Reg(kRegAddr0, a);
        word = walk(a);
        return word;
    });
    return word != kSuccess ? word : r;
}

int EraIntel19() {
    // Only the two walks are known: any other kind is refused untouched.
    if (SubAlgo > 1) {
        LogPrintfRed("No erase method for sub-algorithm %d of %s.", static_cast<int>(SubAlgo), CurDevName);
        return 0;
    }
    EraseCount19 = 0;
    Power p(PowerDownIntel19);
    SetupIntel19(kOpWrite);
    Reg(kRegControl, kCtl19EraseWalk);
    return ZeroThenWalk([](std::uint32_t a) { return PgmWordIntel19(a, 0); },
                        [](std::uint32_t) { return SubAlgo == 0 ? EraVfyIntel19A() : EraVfyIntel19B(); });
}

// ---- Record 79 ----

void PowerDownFlash79() {
    Reg(kRegControl, kCtl79Read);
    Reg(kRegGate, kSocketsNone);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
}

void SetupFlash79(int mode) {
    const int vcc = Vccp(mode);
    GroundAndWait(0, kPull79);
    Address(0);
    Reg(kRegGate, kSocketsNone);
    Reg(kRegControl, kCtl79Rest);
    Reg(kRegMode, kMode79Rest);
    HwFunc.VccOnOff(1, vcc);
    Reg(kRegControl, kCtl79Read);
    HwFunc.DelayMs(100);
}

void Write79(std::uint32_t value) {
    Reg(kRegData, Lo(value));
    Reg(kRegDataHigh, Hi(value));
}
std::uint16_t Read79() { return ReadUnder(kCtl79Read, kCtl79Write); }

void UnprotectFlash79() {
    Reg(kRegGate, kSocketsAll);
    for (std::uint32_t a : kUnprotectReads) {
        Reg(kRegAddr0, a);
        Reg(kRegAddr1, a >> 8);
        Reg(kRegControl, kCtl79Read);
        HwFunc.RdReg(kRegData);
        Reg(kRegControl, kCtl79Write);
    }
    Reg(kRegGate, kSocketsNone);
}

int PgmWordFlash79(std::uint32_t addr, std::uint32_t value) {
    Reg(kRegAddr0, addr);
    OpState.pgm_d = value;
    if (SubAlgo != 0) {
        for (int n = 0; n < kTries79Pulse; ++n) {
            // The pulse lasts from the word's write to C0h, which ends it.
            Write79(kIntelProgram);
            Write79(value);
            HwFunc.Delay(static_cast<std::uint32_t>(pg.Tpwp));
            Write79(kProgramVerify);
            if (Read79() == value) return kSuccess;
        }
        return kFailure;
    }
    int r = kFailure;
    for (int n = 0; n < kTries79Sst && r != kSuccess; ++n) {
        Write79(kSstProgram);
        Write79(value);
        r = kFailure;
        for (int k = 0; k < kReads79Sst && r != kSuccess; ++k)
            if (Read79() == value) r = kSuccess;
        if (r != kSuccess) Write79(kErased);
    }
    return r;
}

int IdFlash79() {
    Power p(PowerDownFlash79);
    SetupFlash79(kReadType);
    if (SubAlgo == 1) HwFunc.VppOnOff(1, pg.Vpp / 10);
    Reg(kRegGate, kSocketsAll);
    Reg(kRegControl, kCtl79Write);
    Write79(kIntelReadId);
    Reg(kRegAddr0, 0);
    IdRd = Read79();
    Reg(kRegAddr0, 1);
    IdRd2 = Read79();
    Reg(kRegGate, kSocketsNone);
    Reg(kRegAddr0, 0);
    Reg(kRegControl, kCtl79Read);
    if (SubAlgo == 1) HwFunc.VppOnOff(0, 20);
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int RdFlash79(int type) {
    Power p(PowerDownFlash79);
    SetupFlash79(kReadType);
    Reg(kRegMode, kMode79Count);
    Reg(kRegGate, kSocketsAll);
    return ReadWords(true, DataLowFirst, type);
}

int PgmFlash79() {
    Power p([] {
        if (SubAlgo == 1) HwFunc.VppOnOff(0, 30);
        PowerDownFlash79();
    });
    SetupFlash79(kOpWrite);
    if (SubAlgo == 1)
        HwFunc.VppOnOff(1, pg.Vpp / 10);
    else
        UnprotectFlash79();
    Reg(kRegControl, kCtl79Write);
    Reg(kRegGate, kSocketsAll);
    return ProgramWords(true, [](std::uint32_t a) { return PgmWordFlash79(a, OpState.pgm_d); });
}

// Erase verify A0h at the word; a word not yet FFFFh gets 20h 20h and a
// 10 ms pulse and is verified again.
int EraVfyFlash79(int& pulses) {
    for (;;) {
        Write79(kEraseVerify);
        HwFunc.Delay(6);
        if (Read79() == kErased) return kSuccess;
        Write79(kErase);
        Write79(kErase);
        HwFunc.DelayMs(10);
        if (++pulses >= kErasePulses79) return kFailure;
    }
}

// The sectors of 128 words over the whole part, each 20h D0h and polled.
int EraSstFlash79() {
    OpState.BlankChkAfterEra = 1;
    Power p(PowerDownFlash79);
    SetupFlash79(kOpWrite);
    UnprotectFlash79();
    Reg(kRegControl, kCtl79Write);
    Reg(kRegGate, kSocketsAll);
    for (std::uint32_t a = 0; a < CurDev.Size; a += kSector79) {
        OpState.CurAddr = a;
        Address(a);
        Write79(kIntelEraseSetup);
        Write79(kIntelConfirm);
        bool done = false;
        for (int n = 0; n < kSectorPolls79 && !done; ++n) {
            HwFunc.Delay(100);
            done = (Read79() & kIntelReady) != 0;
        }
        if (!done) return kFailure;
    }
    return kSuccess;
}

int EraFlash79() {
    if (SubAlgo == 0) return EraSstFlash79();
    Power p([] {
        HwFunc.VppOnOff(0, 30);
        PowerDownFlash79();
    });
    SetupFlash79(kOpWrite);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    Reg(kRegControl, kCtl79Write);
    Reg(kRegGate, kSocketsAll);
    int pulses = 0;
    return ZeroThenWalk([](std::uint32_t a) { return PgmWordFlash79(a, 0); },
                        [&pulses](std::uint32_t) { return EraVfyFlash79(pulses); });
}

// ---- Record 38 ----

void PowerDownIntel38() {
    Reg(kRegControl, k38.powerDown);
    HwFunc.SelSocket(kSocketsNone);
    HwFunc.VppOnOff(0, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

// The high byte first, the cycle on the low byte.
void Write38(std::uint32_t value) {
    Reg(kRegDataHigh, Hi(value));
    Reg(kRegData, Lo(value));
}
std::uint16_t Read38() { return ReadUnder(k38.read, k38.write); }

void SetupIntel38(int mode) {
    const int vcc = Vccp(mode);
    GroundAndWait(1, vcc);
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegControl, k38.setup);
    Reg(kRegMode, 0);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(100);
    HwFunc.VppOnOff(1, VppLevel(mode));
    HwFunc.DelayMs(1);
    Write38(kIntelReadArray);
}

// Status until bit 7: the one socket, or every gang socket in turn (the
// reads count across sockets), all sockets selected again when the last is
// ready. A time-out leaves the socket that is not ready selected, so that the
// next try writes to it alone.
int WaitIntel38() {
    int socket = 0;
    if (GangIdx > 0) HwFunc.SelSocket(SocketOnly(socket));
    for (int n = 0; n < kTries38; ++n) {
        if ((Read38() & kIntelReady) == 0) continue;
        if (GangIdx == 0) return kSuccess;
        if (socket == GangIdx) {
            HwFunc.SelSocket(kSocketsAll);
            return kSuccess;
        }
        HwFunc.SelSocket(SocketOnly(++socket));
    }
    return kFailure;
}

int PgmWordIntel38(std::uint32_t addr, std::uint32_t value) {
    Reg(kRegAddr0, addr);
    for (int n = 0; n < pg.Retry; ++n) {
        Write38(kIntelProgram);
        Write38(value);
        if (WaitIntel38() == kSuccess) return kSuccess;
    }
    return kFailure;
}

int IdIntel38() {
    Power p(PowerDownIntel38);
    SetupIntel38(kReadType);
    HwFunc.SelSocket(kSocketFirstOnly);
    Reg(kRegControl, k38.write);
    Reg(kRegAddr1, 0);
    Reg(kRegAddr2, 0);
    Reg(kRegAddr0, 0);
    Write38(kIntelReadId);
    IdRd = Read38();
    Reg(kRegAddr0, 1);
    Write38(kIntelReadId);
    IdRd2 = Read38();
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int RdIntel38(int type) {
    Power p(PowerDownIntel38);
    SetupIntel38(type);
    Reg(kRegMode, k38.readMode);
    HwFunc.SelSocket(SocketOnly(OpState.SocketNo));
    Reg(kRegControl, k38.arrayRead);
    return ReadWords(false, DataLowFirst, type);
}

int PgmIntel38() {
    Power p(PowerDownIntel38);
    SetupIntel38(kOpWrite);
    Reg(kRegControl, k38.write);
    HwFunc.SelSocket(kSocketsAll);
    return ProgramWords(true, [](std::uint32_t a) { return PgmWordIntel38(a, OpState.pgm_d); });
}

// Each socket in turn until bit 7, one read a step of 100 ms, up to 30
// steps in all.
int BlockWait38() {
    int socket = 0;
    for (int step = 0; step < kEraseSteps38; ++step) {
        if (ShowWaitTime(step) == kUserBreak) return kUserBreak;
        HwFunc.DelayMs(100);
        HwFunc.SelSocket(SocketOnly(socket));
        if ((Read38() & kIntelReady) == 0) continue;
        if (socket == GangIdx) return kSuccess;
        ++socket;
    }
    return kFailure;
}

int EraIntel38() {
    // The block list serves SubAlgo 0 alone.
    if (SubAlgo != 0) {
        LogPrintfRed("No block list for sub-algorithm %d of %s.", static_cast<int>(SubAlgo), CurDevName);
        return 0;
    }
    Power p(PowerDownIntel38);
    SetupIntel38(kOpWrite);
    Reg(kRegControl, k38.write);
    for (std::size_t i = 0; kBlk38[i] != kBlk38End; ++i) {
        const std::uint32_t start = kBlk38[i], next = kBlk38[i + 1];
        OpState.CurAddr = start << 12;
        HwFunc.SelSocket(kSocketsAll);
        Reg(kRegAddr0, 0);
        Reg(kRegAddr1, start << 4);
        Reg(kRegAddr2, start >> 4);
        Write38(kIntelEraseSetup);
        Write38(kIntelConfirm);
        if (const int r = BlockWait38(); r != kSuccess) return r;
        // One line for the whole erase, rewritten per block.
        if (i > 0) RemoveLogLines(1);
        LogPrintf(" Block Address %02X000h - %02XFFFh Erase ok!  ", start, next - 1);
    }
    return kSuccess;
}

// ---- Record 89 ----

void PowerDownIntel89() { PowerDownVpp(k89.powerDown, 20); }

void SetupIntel89(int mode) {
    const int vcc = Vccp(mode);
    GroundAndWait(0, kPull89);
    Address(ChipStart);
    Reg(kRegGate, kSocketsNone);
    Reg(kRegControl, k89.setup);
    Reg(kRegMode, 0);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(100);
    Reg(kRegSupply, 1);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    Reg(kRegSupply, 2);
    Reg(kRegOption, 1);
    HwFunc.DelayMs(1);
}

void Write89(std::uint32_t value) {
    Reg(kRegData, Lo(value));
    Reg(kRegDataHigh, Hi(value));
}
std::uint16_t Read89() { return ReadUnder(k89.read, k89.write); }

// Up to `count` status reads until bit 7, each after delayMs and, when
// asked, the time waited; 3 on a confirmed break.
int PollIntel89(int count, std::uint32_t delayMs, bool showTime) {
    for (int n = 0; n < count; ++n) {
        if (delayMs) HwFunc.DelayMs(delayMs);
        if (showTime && ShowWaitTime(n / 10) == kUserBreak) return kUserBreak;
        if (Read89() & kIntelReady) return kSuccess;
    }
    return kFailure;
}

int PgmWordIntel89(std::uint32_t addr, std::uint32_t value) {
    Reg(kRegAddr0, addr);
    Write89(kIntelProgram);
    Write89(value);
    return PollIntel89(kTries89, 0, false);
}

int IdIntel89() {
    Power p(PowerDownIntel89);
    SetupIntel89(kReadType);
    Reg(kRegGate, static_cast<std::uint32_t>(SocketOnly(OpState.SocketNo)));
    Reg(kRegControl, k89.write);
    Reg(kRegAddr1, 0);
    Reg(kRegAddr2, 0);
    Reg(kRegAddr0, 0);
    Write89(kIntelReadId);
    IdRd = Read89();
    Reg(kRegAddr0, 1);
    Write89(kIntelReadId);
    IdRd2 = Read89();
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int RdIntel89(int type) {
    Power p(PowerDownIntel89);
    SetupIntel89(type);
    Reg(kRegMode, k89.readMode);
    Reg(kRegGate, static_cast<std::uint32_t>(SocketOnly(OpState.SocketNo)));
    Reg(kRegControl, k89.arrayRead);
    return ReadWords(true, DataLowFirst, type);
}

int PgmIntel89() {
    Power p(PowerDownIntel89);
    SetupIntel89(kOpWrite);
    Reg(kRegGate, kSocketsAll);
    Reg(kRegControl, k89.write);
    // Every word is written, FFFFh too.
    const int r = ProgramWords(false, [](std::uint32_t a) { return PgmWordIntel89(a, OpState.pgm_d); });
    if (r != kSuccess) return r;
    return PollIntel89(kFinalPolls89, 0, false);
}

int EraIntel89() {
    Power p(PowerDownIntel89);
    SetupIntel89(kOpWrite);
    Reg(kRegGate, kSocketsAll);
    Reg(kRegControl, k89.write);
    Reg(kRegAddr0, 0);
    // From the block that holds the range's first word, so that a range
    // starting inside a block erases all of its blocks.
    for (std::uint32_t a = ChipStart & ~(kBlock89 - 1); a <= ChipEnd; a += kBlock89) {
        if (const int e = CheckEvent(a); e != 1) return e;
        Reg(kRegAddr1, a >> 8);
        Reg(kRegAddr2, a >> 16);
        Write89(kErase);
        Write89(kIntelConfirm);
        if (const int r = PollIntel89(kErasePolls89, 10, true); r != kSuccess) return r;
        if (ChipEnd - a < kBlock89) break;
    }
    return kSuccess;
}

// ---- Record 28 ----

void PowerDownIntel28() {
    Reg(kRegControl, kCtl28Rest);
    Reg(kRegGate, kSocketsNone);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
}

void SetupIntel28(int mode) {
    const int vcc = Vccp(mode);
    GroundAndWait(0, vcc);
    Address(0);
    Reg(kRegGate, kSocketsNone);
    Reg(kRegControl, kCtl28Rest);
    Reg(kRegMode, kMode28Rest);
    HwFunc.VccOnOff(1, vcc);
    Reg(kRegControl, kCtl28Idle);
    HwFunc.DelayMs(100);
}

// Register 7 then 6 under the read value, then the write value again.
std::uint16_t Read28() {
    Reg(kRegControl, kCtl28Read);
    const int hi = HwFunc.RdReg(kRegDataHigh) & 0xFF;
    const int lo = HwFunc.RdReg(kRegData) & 0xFF;
    Reg(kRegControl, kCtl28Write);
    OpState.read_d = static_cast<std::uint32_t>(lo | (hi << 8));
    return static_cast<std::uint16_t>(OpState.read_d);
}
std::uint16_t ArrayWord28() {
    const int hi = HwFunc.RdReg(kRegDataHigh) & 0xFF;
    const int lo = HwFunc.RdReg(kRegData) & 0xFF;
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

int PgmWordIntel28(std::uint32_t addr, std::uint32_t value) {
    Reg(kRegAddr0, addr);
    Reg(kRegData, kIntelProgram);
    Reg(kRegDataHigh, Hi(value));
    Reg(kRegData, Lo(value));
    for (int n = 0; n < kTries28; ++n)
        if (Read28() & kIntelReady) return kSuccess;
    return kFailure;
}

int RdIntel28(int type) {
    Power p(PowerDownIntel28);
    SetupIntel28(kReadType);
    Reg(kRegMode, kMode28Count);
    Reg(kRegGate, kSocketsAll);
    Reg(kRegControl, kCtl28Read);
    return ReadWords(true, ArrayWord28, type);
}

int PgmIntel28() {
    Power p([] {
        HwFunc.VppOnOff(0, 0);
        PowerDownIntel28();
    });
    SetupIntel28(kOpWrite);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    Reg(kRegControl, kCtl28Write);
    Reg(kRegGate, kSocketsAll);
    return ProgramWords(true, [](std::uint32_t a) { return PgmWordIntel28(a, OpState.pgm_d); });
}

int EraIntel28() {
    OpState.BlankChkAfterEra = 0;
    Power p([] {
        HwFunc.VppOnOff(0, 0);
        PowerDownIntel28();
    });
    SetupIntel28(kOpWrite);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    Reg(kRegControl, kCtl28Write);
    Reg(kRegGate, kSocketsAll);
    for (int i = 0; i < kBlocks28; ++i) {
        OpState.CurAddr = static_cast<std::uint32_t>(i) * 0x8000;
        Reg(kRegAddr1, static_cast<std::uint32_t>((i & 1) << 7));
        Reg(kRegAddr2, static_cast<std::uint32_t>(i >> 1));
        Reg(kRegData, kIntelEraseSetup);
        Reg(kRegData, kIntelConfirm);
        bool done = false;
        for (int step = 0; step < kEraseSteps28 && !done; ++step) {
            if (ShowWaitTime(step) == kUserBreak) return kUserBreak;
            HwFunc.DelayMs(100);
            done = (Read28() & kIntelReady) != 0;
        }
        Reg(kRegData, kIntelReadArray);
        if (!done) return kFailure;
    }
    return kSuccess;
}

struct Record {
    int algo;
    std::function<int()> id;
    std::function<int(int)> read;
    std::function<int()> program, erase;
};

}  // namespace

std::span<const std::uint8_t> Blk38Tbl() { return kBlk38; }

void RegisterIntelWordLatch() {
    const Record records[] = {
        {kAlgo19, {}, RdIntel19, PgmIntel19, EraIntel19},
        {kAlgo79, IdFlash79, RdFlash79, PgmFlash79, EraFlash79},
        {kAlgo38, IdIntel38, RdIntel38, PgmIntel38, EraIntel38},
        {kAlgo89, IdIntel89, RdIntel89, PgmIntel89, EraIntel89},
        {kAlgo28, {}, RdIntel28, PgmIntel28, EraIntel28},
    };
    for (const Record& rec : records) {
        AlgoRecord r;
        r.Group = 9;
        r.ReadId = rec.id;
        r.Read = rec.read;
        r.Program = rec.program;
        r.Erase = rec.erase;
        AddAlgoRecord(AlgoTableId::Main, rec.algo, r);
    }
}

}  // namespace fennick
