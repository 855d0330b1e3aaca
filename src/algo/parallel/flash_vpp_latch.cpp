// Byte-wide 12 V flash that takes its commands on the data bus, on the
// latch bus of models 0 and 3 (records 2 and 7). The device's SubAlgo picks
// the method: pulse and verify (40h, the byte, a timed wait, C0h and a
// compare) with the erase by pre-programming to 00h and 10 ms erase pulses
// each checked by the erase verify A0h (0), the same without pre-programming
// and 100 ms pulses (4); the status kind (40h, the byte, status until 80h)
// with block erase 20h D0h over the boot-block layouts (1 and 2); and the
// kind that shows the byte itself when done, with the two-byte erase 30h
// 30h (3). SubAlgo1 1 puts the programming supply on socket pin 38 too.
//
// Control values: 159 set-up, 157 command mode (register 6 writes go to the
// chip), 143 a read in the command mode, 15 a plain read, 31 idle.
#include "algo/parallel/flash_vpp_latch.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/parallel/intel_commands.h"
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
#include "hw/supply_sequences.h"

namespace fennick {
namespace {

constexpr int kAlgoVpp = 2, kAlgoVppTwin = 7;
constexpr int kOpWrite = 1;

constexpr int kRegAddr0 = 0, kRegAddr1 = 1, kRegAddr2 = 2, kRegGate = 3, kRegControl = 4, kRegMode = 5, kRegData = 6;
constexpr int kSocketsNone = 255, kSocketsAll = 0;
constexpr int kCtlSetup = 159, kCtlCommand = 157, kCtlStrobe = 143, kCtlRead = 15, kCtlIdle = 31;
constexpr int kModeIdle = 0, kModeCount = 9;
constexpr int kPullCap = 33;
constexpr int kRestLevel = 50;
constexpr int kSecondVppPin = 38, kSecondVppChannel = 2;

// The commands of this family beside the Intel set's.
constexpr std::uint8_t kProgramVerify = 0xC0, kEraseVerify = 0xA0, kErase = 0x20;

enum Method { kPulse = 0, kBlockLow = 1, kBlockHigh = 2, kTwoByte = 3, kPulseNoPreprogram = 4 };

// The erase-verify sweeps: pulse length and the pulses a run may give.
struct SweepRow {
    std::uint32_t pulseMs;
    int pulses;
};
constexpr SweepRow kSweepPreprogrammed{10, 1001};
constexpr SweepRow kSweepOnly{100, 31};

// The block starts of the boot-block layouts (SubAlgo 1 and 2).
constexpr std::array<std::uint32_t, 4> kBlocksLow{0x00000, 0x02000, 0x03000, 0x04000};
constexpr std::array<std::uint32_t, 4> kBlocksHigh{0x00000, 0x1C000, 0x1D000, 0x1E000};

constexpr int kStatusChecks = 100, kShowChecks = 1000, kBlockPolls = 3000, kTwoBytePolls = 100;
constexpr std::uint32_t kTwoBytePollMs = 100;

bool SecondVpp() { return SubAlgo1 == 1; }
int SocketOf(int n) { return ~(1 << n) & 0xFF; }

void PowerDown() {
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.WrReg(kRegGate, kSocketsNone);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

// The socket with its supplies for one entry, off however it ends.
class VppSocket {
public:
    // op: 1 program or erase, else the read type.
    int Open(int op) {
        OpState.VCCP = op == kOpWrite ? pg.Vccp / 10 : (OpState.VCCV ? OpState.VCCV : kRestLevel);
        scope_.emplace([this] {
            Supplies(false, 0);
            PowerDown();
        });
        HwFunc.SetPull(0, SubAlgo == kPulse || HwModel == 3 ? kPullCap : OpState.VCCP);
        HwFunc.SetLevels(0, 0, 0, 0);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(100);
        HwFunc.WrReg(kRegAddr0, static_cast<int>(ChipStart & 0xFF));
        HwFunc.WrReg(kRegAddr1, static_cast<int>((ChipStart >> 8) & 0xFF));
        HwFunc.WrReg(kRegAddr2, static_cast<int>((ChipStart >> 16) & 0xFF));
        HwFunc.WrReg(kRegGate, kSocketsNone);
        HwFunc.WrReg(kRegControl, kCtlSetup);
        HwFunc.WrReg(kRegMode, kModeIdle);
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(100);
        return kSuccess;
    }

    // The programming supply (and the second 12 V pin) on at the level, or
    // back at 5.0 V and off. The erase lets the supply settle for a
    // millisecond before the second pin takes it.
    void Supplies(bool on, int level, std::uint32_t settleMs = 0) {
        if (on) {
            HwFunc.VppOnOff(1, level);
            if (settleMs) HwFunc.DelayMs(settleMs);
            if (SecondVpp()) SupplyPinSwitch(kSecondVppChannel, kSecondVppPin, 1, level);
            supplies_ = true;
            return;
        }
        if (!supplies_) return;
        if (SecondVpp()) SupplyPinSwitch(kSecondVppChannel, kSecondVppPin, 0, kRestLevel);
        HwFunc.VppOnOff(0, kRestLevel);
        supplies_ = false;
    }

private:
    bool supplies_ = false;
    std::optional<PowerScope> scope_;
};

// One read in the command mode with the sockets as they stand.
std::uint32_t ReadStrobed() {
    HwFunc.WrReg(kRegControl, kCtlStrobe);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
    HwFunc.WrReg(kRegControl, kCtlCommand);
    return OpState.read_d;
}

// Every gang socket read in the command mode and compared; the first
// mismatch stops. The sockets are all enabled again afterwards.
bool GangCheck(std::uint32_t expected) {
    bool pass = true;
    for (int socket = 0; socket <= GangIdx && pass; ++socket) {
        HwFunc.WrReg(kRegGate, SocketOf(socket));
        pass = ReadStrobed() == expected;
        if (!pass && GangIdx > 0) DbgPrintf("Socket%d %05X %02X %02X", socket + 1, OpState.CurAddr, expected, OpState.read_d);
    }
    HwFunc.WrReg(kRegGate, kSocketsAll);
    return pass;
}

void Command(std::uint8_t c) { HwFunc.WrReg(kRegData, c); }

// One byte at the address the registers hold.
int ProgramByte(std::uint32_t addr, std::uint32_t value) {
    HwFunc.WrReg(kRegAddr0, static_cast<int>(addr & 0xFF));
    OpState.pgm_d = value;
    switch (SubAlgo) {
        case kPulse:
        case kPulseNoPreprogram:
            for (int n = 0; n < pg.Retry; ++n) {
                Command(kIntelProgram);
                Command(static_cast<std::uint8_t>(value));
                HwFunc.Delay(static_cast<std::uint32_t>(pg.Tpwp));
                Command(kProgramVerify);
                if (GangCheck(value)) return kSuccess;
            }
            return kFailure;
        case kTwoByte:
            Command(kIntelProgram);
            Command(static_cast<std::uint8_t>(value));
            for (int n = 0; n < kShowChecks; ++n)
                if (GangCheck(value)) return kSuccess;
            return kFailure;
        default:
            Command(kIntelProgram);
            Command(static_cast<std::uint8_t>(value));
            for (int n = 0; n < kStatusChecks; ++n)
                if (GangCheck(kIntelReady)) return kSuccess;
            return kFailure;
    }
}

// Registers 1 and 2 for the first address of a walk and at their
// boundaries, each write followed by the wait the pre-programming gives it.
struct HighAddress {
    explicit HighAddress(std::uint32_t settle) : settle_(settle) {}
    void operator()(std::uint32_t a) {
        const bool first = !sent_;
        if (first || (a & 0xFF) == 0) {
            HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
            if (settle_) HwFunc.Delay(settle_);
        }
        if (first || (a & 0xFFFF) == 0) {
            HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
            if (settle_) HwFunc.Delay(settle_);
        }
        sent_ = true;
    }
    std::uint32_t settle_;
    bool sent_ = false;
};

// The program run over the range; zero programs every address to 00h (the
// erase's pre-programming), blank bytes too.
int ProgramRun(bool zero) {
    HighAddress high(zero ? 100 : 0);
    if (zero)
        return WalkAddresses(DeviceRange(), 1, [&high](std::uint32_t a) {
            high(a);
            return ProgramByte(a, 0x00);
        });
    CellWriter w;
    w.skipBlank = true;
    w.SetAddress = [&high](std::uint32_t a) { high(a); };
    w.addrBlock = 0x100;
    w.Cell = [](std::uint32_t a) { return ProgramByte(a, OpState.pgm_d); };
    return WalkProgram(DeviceRange(), w);
}

// The erase-verify sweep: after A0h one read, then the gang check; an
// address that does not read FFh gets an erase pulse and is verified again,
// until it reads blank or the run's pulses are used up.
int VerifySweep(const SweepRow& row) {
    int pulses = 0;
    HighAddress high(0);
    return WalkAddresses(DeviceRange(), 1, [&](std::uint32_t a) {
        high(a);
        HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
        for (;;) {
            Command(kEraseVerify);
            ReadStrobed();
            if (GangCheck(0xFF)) return kSuccess;
            if (pulses >= row.pulses) {
                DbgPrintf("EraFlashVpp_2() pulses:%d Addr:%05X", pulses, a);
                return kFailure;
            }
            Command(kErase);
            Command(kErase);
            HwFunc.DelayMs(row.pulseMs);
            ++pulses;
        }
    });
}

int BlockErase(std::span<const std::uint32_t> blocks) {
    for (std::uint32_t b : blocks) {
        OpState.CurAddr = b;
        HwFunc.WrReg(kRegAddr0, static_cast<int>(b & 0xFF));
        HwFunc.WrReg(kRegAddr1, static_cast<int>((b >> 8) & 0xFF));
        HwFunc.WrReg(kRegAddr2, static_cast<int>((b >> 16) & 0xFF));
        Command(kIntelEraseSetup);
        Command(kIntelConfirm);
        bool done = false;
        for (int n = 0; n < kBlockPolls && !done; ++n) {
            HwFunc.DelayMs(1);
            Command(kIntelReadStatus);
            done = GangCheck(kIntelReady);
        }
        if (!done) {
            DbgPrintf("EraFlashVpp_2() block %05X status %02X", b, OpState.read_d);
            return kFailure;
        }
    }
    return kSuccess;
}

int TwoByteErase() {
    Command(kIntelChipEraseSetup);
    Command(kIntelChipEraseSetup);
    for (int n = 0; n < kTwoBytePolls; ++n) {
        HwFunc.DelayMs(kTwoBytePollMs);
        if (GangCheck(0xFF)) return kSuccess;
    }
    return kFailure;
}

// ---- Entries ----

int RdFlashVpp_2(int type) {
    VppSocket s;
    if (s.Open(type) != kSuccess) return kFailure;
    s.Supplies(true, kRestLevel);
    HwFunc.WrReg(kRegMode, kModeCount);
    HwFunc.WrReg(kRegGate, SocketOf(OpState.SocketNo));
    HwFunc.WrReg(kRegControl, kCtlRead);
    CellReader r;
    r.width = 8;
    r.SetAddress = [](std::uint32_t a) { HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF)); };
    r.addrBlock = 0x10000;
    r.Issue = [](std::uint32_t) {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
        return kSuccess;
    };
    return WalkRead(DeviceRange(), r, type);
}

int PgmFlashVpp_2() {
    VppSocket s;
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    s.Supplies(true, pg.Vpp / 10);
    HwFunc.WrReg(kRegGate, kSocketsAll);
    HwFunc.WrReg(kRegControl, kCtlCommand);
    return ProgramRun(false);
}

int EraFlashVpp_2() {
    // A method the family does not know: nothing is sent.
    if (SubAlgo > kPulseNoPreprogram) {
        LogPrintfRed("No erase method for sub-algorithm %d of %s.", static_cast<int>(SubAlgo), CurDevName);
        return 0;
    }
    VppSocket s;
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    s.Supplies(true, pg.Vpp / 10, 1);
    HwFunc.WrReg(kRegGate, kSocketsAll);
    HwFunc.WrReg(kRegControl, kCtlCommand);
    switch (SubAlgo) {
        case kBlockLow:
            return BlockErase(kBlocksLow);
        case kBlockHigh:
            return BlockErase(kBlocksHigh);
        case kTwoByte:
            return TwoByteErase();
        case kPulse:
            if (const int r = ProgramRun(true); r != kSuccess) return r;
            LogPrintf(" Program all ok!");
            ResetStatus();
            return VerifySweep(kSweepPreprogrammed);
        default:
            return VerifySweep(kSweepOnly);
    }
}

}  // namespace

void RegisterFlashVppLatch() {
    for (int algo : {kAlgoVpp, kAlgoVppTwin}) {
        AlgoRecord r;
        r.Group = 8;
        r.Read = RdFlashVpp_2;
        r.Program = PgmFlashVpp_2;
        r.Erase = EraFlashVpp_2;
        AddAlgoRecord(AlgoTableId::Main, algo, r);
    }
}

}  // namespace fennick
