#include "algo/parallel/jedec_boot_latch.h"

#include <array>
#include <cstdint>

#include "algo/parallel/jedec_boot_block.h"
#include "algo/parallel/jedec_commands.h"
#include "algo/parallel/jedec_latch.h"
#include "algo/parallel/latch_walk.h"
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
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kAlgoBootBlock8 = 40;
constexpr int kKindWrite = 1, kKindRead = 2;

using latch::kRegAddr0, latch::kRegAddr1, latch::kRegAddr2, latch::kRegControl, latch::kRegReadMode,
    latch::kRegData, latch::kRegCycleMode, latch::kRegOptions;
using latch::kReadSingle, latch::kReadIncrement, latch::kCycleModeNormal, latch::kCycleModeCommand;

// Control values of this family's logic.
constexpr int kCtlIdle = 211, kCtlWrite = 221, kCtlRead = 223, kCtlReadLoop = 219, kCtlPowerPulse = 147,
              kCtlSdpRead = 199, kCtlSdpRest = 215, kCtlHvRest = 131, kCtlHvPulse = 3;

constexpr int kPullLevel = 33;
constexpr int kOverrideLevel = 120, kOverrideRest = 20, kHvLockLevel = 120;
constexpr int kProgramTries = 25, kVerifyReads = 20, kEraseSteps = 100;
constexpr std::uint32_t kFlagOverride = 0x200, kFlagWide = 0x400;
constexpr std::uint32_t kSmallPart = 0x40000;  // parts up to 256 KB hold address bit 18 high
constexpr int kSizeFlag = 4;
constexpr std::uint32_t kCmd1 = 0x5555, kCmd2 = 0x2AAA;
// The high-voltage lockout lines: A9, OE# and CE# of the 32-pin position.
constexpr int kPinA9 = 34, kPinOe = 32, kPinCe = 30;

// SubAlgo 0: JEDEC commands; any other: software data protection parts, of
// which 1 switches the protection on again after a program or an erase.
constexpr unsigned kSubAlgoJedec = 0, kSubAlgoSdpToggled = 1;

struct Family {
    int vccp = 0;
    int sizeFlag = 0;
    bool wide = false;
    int overridePin = 0;
    bool overrideOn = false;
};
Family fam;

// Command cycles write address bits 0-15 only.
const latch::JedecLatch bus({false, true, false, 8});

void Reg(int reg, int value) { bus.Write(reg, value); }

void High(std::uint32_t address) { Reg(kRegAddr2, static_cast<int>((address >> 16) & 0xFF) | fam.sizeFlag); }

void Address(std::uint32_t address) {
    Reg(kRegAddr0, static_cast<int>(address & 0xFF));
    Reg(kRegAddr1, static_cast<int>((address >> 8) & 0xFF));
    High(address);
}

// The command addresses of the parts that take them one line up.
std::uint32_t CommandAddress(std::uint32_t address) {
    if (!fam.wide) return address;
    if (address == kCmd1) return 0xAAAA;
    if (address == kCmd2) return 0x5555;
    return address;
}

void Cycle(std::uint32_t address, std::uint8_t data) { bus.Cycle(CommandAddress(address), data); }

void Command(std::uint8_t command) {
    Cycle(kCmd1, kJedecUnlockData1);
    Cycle(kCmd2, kJedecUnlockData2);
    Cycle(kCmd1, command);
}
void EraseSetup() {
    Command(kJedecEraseSetup);
    Cycle(kCmd1, kJedecUnlockData1);
    Cycle(kCmd2, kJedecUnlockData2);
}

std::uint8_t ReadByte() { return static_cast<std::uint8_t>(bus.ReadUnder(kCtlRead, kCtlWrite)); }
std::uint8_t ReadAt(std::uint32_t address) {
    Address(address);
    return ReadByte();
}

// Reads every socket in turn: true when each gives the value under the mask.
bool AllSockets(std::uint8_t mask, std::uint8_t value, std::uint8_t& last) {
    return latch::GangPoll(bus, [&](int) {
        last = ReadByte();
        return (last & mask) == value;
    });
}

// The software data protection of the SST28SF kind: seven read cycles.
void SdpReads(std::uint32_t last) {
    std::array<std::uint32_t, 7> seq{};
    std::copy(kSdpReadPrefix.begin(), kSdpReadPrefix.end(), seq.begin());
    seq.back() = last;
    for (std::uint32_t a : seq) {
        Reg(kRegAddr0, static_cast<int>(a & 0xFF));
        Reg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        Reg(kRegControl, kCtlSdpRead);
        Reg(kRegControl, kCtlSdpRest);
    }
}
void SdpOff() { SdpReads(kSdpReadOff); }
void SdpOn() { SdpReads(kSdpReadOn); }

// ---- Power ----

int OverridePin() {
    switch (PinInfo(CurDev.PinStyle).PinCount) {
        case 40:
            return 14;
        case 44:
            return 4;
        default:
            return 9;
    }
}

void OverrideOn() {
    if (!(CurDev.DevFlags & kFlagOverride) || ProtectOverride != 1) return;
    VppPinSwitch(fam.overridePin, 1, kOverrideLevel);
    fam.overrideOn = true;
}
void OverrideOff() {
    if (!fam.overrideOn) return;
    VppPinSwitch(fam.overridePin, 0, kOverrideRest);
    fam.overrideOn = false;
}

void PowerDown() {
    OverrideOff();
    Reg(kRegControl, kCtlIdle);
    bus.NoSockets();
    HwFunc.VccOnOff(0, fam.vccp);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
}

void PowerUp(int kind) {
    fam.wide = CurDev.DevFlags & kFlagWide;
    fam.sizeFlag = CurDev.Size <= kSmallPart ? kSizeFlag : 0;
    fam.overridePin = OverridePin();
    fam.overrideOn = false;
    fam.vccp = kind == kKindWrite ? pg.Vccp / 10 : (OpState.VCCV > 0 ? OpState.VCCV : pg.VccN);
    OpState.VCCP = fam.vccp;
    HwFunc.SetPull(0, kPullLevel);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    Reg(kRegAddr1, static_cast<int>((ChipStart >> 8) & 0xFF));
    High(ChipStart);
    bus.NoSockets();
    Reg(kRegControl, kCtlIdle);
    Reg(kRegReadMode, kReadSingle);
    Reg(kRegCycleMode, kCycleModeNormal);
    HwFunc.VccOnOff(1, fam.vccp);
    if (SubAlgo1 == 2) {
        if (kind == kKindWrite) Reg(kRegOptions, 1);
        Reg(kRegControl, kCtlPowerPulse);
        HwFunc.DelayMs(10);
        Reg(kRegControl, kCtlIdle);
    }
    HwFunc.DelayMs(100);
}

// ---- Entries ----

int IdFlash8_40() {
    PowerScope power(PowerDown);
    PowerUp(kKindWrite);
    bus.AllSockets();
    Reg(kRegControl, kCtlWrite);
    Command(kJedecAutoselect);
    Reg(kRegAddr1, 0);
    Reg(kRegAddr2, fam.sizeFlag);
    Reg(kRegAddr0, 0);
    IdRd = ReadByte();
    Reg(kRegAddr0, 1);
    IdRd2 = ReadByte();
    Reg(kRegAddr0, 2);
    const std::uint8_t third = ReadByte();
    Cycle(0, kJedecReset);
    DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X (%02X)", IdRd, IdRd2, third);
    return 1;
}

int RdFlash8_40(int type) {
    PowerScope power(PowerDown);
    PowerUp(kKindRead);
    const auto byte = [] { return static_cast<std::uint16_t>(HwFunc.RdReg(kRegData) & 0xFF); };
    return latch::ReadWalk(bus, {8, kCtlReadLoop, kReadIncrement, fam.sizeFlag}, byte, type);
}

// A programmed byte reads back whole on every socket in the same sweep.
bool Verified(std::uint8_t v) {
    std::uint8_t last = 0;
    for (int k = 0; k < kVerifyReads; ++k)
        if (AllSockets(0xFF, v, last)) return true;
    OpState.read_d = last;
    return false;
}

int ProgramByte(std::uint32_t address, std::uint8_t v) {
    Reg(kRegAddr0, static_cast<int>(address & 0xFF));
    for (int t = 0; t < kProgramTries; ++t) {
        if (SubAlgo == kSubAlgoJedec) {
            // The logic's command-cycle mode puts the unlock addresses out.
            Reg(kRegData, kJedecUnlockData1);
            Reg(kRegData, kJedecUnlockData2);
            Reg(kRegData, kJedecProgram);
        } else {
            Reg(kRegData, 0x10);
        }
        Reg(kRegData, v);
        if (Verified(v)) return 1;
    }
    return -1;
}

int PgmFlash8_40() {
    PowerScope power(PowerDown);
    PowerUp(kKindWrite);
    OverrideOn();
    bus.AllSockets();
    if (SubAlgo != kSubAlgoJedec)
        SdpOff();
    else
        Reg(kRegCycleMode, kCycleModeCommand);
    Reg(kRegControl, kCtlWrite);
    latch::WalkBanks banks(bus, fam.sizeFlag);
    const int r = PgmLoop8(ChipStart, ChipEnd, [&banks] {
        const std::uint32_t a = OpState.CurAddr;
        banks.At(a);
        const auto v = static_cast<std::uint8_t>(OpState.pgm_d);
        if (v == 0xFF) return 1;
        return ProgramByte(a, v);
    });
    if (SubAlgo == kSubAlgoSdpToggled) SdpOn();
    return r;
}

int EraFlash8_40() {
    PowerScope power(PowerDown);
    PowerUp(kKindWrite);
    OverrideOn();
    bus.AllSockets();
    if (SubAlgo == kSubAlgoSdpToggled) SdpOff();
    Reg(kRegControl, kCtlWrite);
    if (SubAlgo != kSubAlgoJedec) {
        Cycle(0, 0x30);
        Cycle(0, 0x30);
    } else {
        EraseSetup();
        Cycle(kCmd1, kJedecChipErase);
    }
    const int r = latch::EraseWait(kEraseSteps, [] {
        std::uint8_t last = 0;
        return AllSockets(0x80, 0x80, last);
    });
    if (r == kUserBreak) return r;
    if (SubAlgo == kSubAlgoSdpToggled) SdpOn();
    return r;
}

int Option() { return ShowDevOptionOf(kAlgoBootBlock8); }

// Each boot-block routine runs in a write power-up with every socket on.
template <typename F>
int BootBlockRoutine(F body) {
    PowerScope power(PowerDown);
    PowerUp(kKindWrite);
    bus.AllSockets();
    Reg(kRegControl, kCtlWrite);
    return body();
}

std::uint8_t AutoselectByte(std::uint32_t address) {
    Command(kJedecAutoselect);
    const std::uint8_t v = ReadAt(address);
    Cycle(0, kJedecReset);
    return v;
}

// The lockout bit: in the top boot block of the 128 KB and 256 KB parts,
// at address 2 on the others.
std::uint32_t LockoutAddress() {
    switch (CurDev.Size) {
        case 0x20000:
            return 0x1C002;
        case 0x40000:
            return 0x3C002;
        default:
            return 2;
    }
}

// The CE# lines of the sockets: pin 30 (and the gang adapter's 1-8) on
// models 0 and 1, pins 1 up to the socket count on the others.
void GangCe(int on) {
    const bool classic = HwModel == 0 || HwModel == 1;
    if (classic && GangIdx == 0) return;
    const int last = classic ? 8 : GangIdx + 1;
    for (int p = 1; p <= last; ++p) HwFunc.VppPin(p, on);
}

}  // namespace

int ShowBlockProt_40() {
    return BootBlockRoutine([] {
        Command(0x95);
        const std::uint8_t v = ReadByte();
        Cycle(0, kJedecReset);
        LogPrintf("%s", BlockProtectText(v));
        return 1;
    });
}

int PgmBlockProt_40(int flag) {
    return BootBlockRoutine([flag] {
        EraseSetup();
        Cycle(flag == 0 ? kCmd1 : kCmd2, 0x70);
        HwFunc.DelayMs(25);
        return 1;
    });
}

int ShowBootBlockProt_40() {
    return BootBlockRoutine([] {
        const std::uint8_t v = AutoselectByte(0xC002);
        LogPrintf(v & 1 ? "Boot block protected." : "Boot Block protection disabled.");
        return 1;
    });
}

int PgmBootBlockProt_40(int flag) {
    return BootBlockRoutine([flag] {
        Reg(kRegControl, kCtlHvRest);
        HwFunc.SetLevel(1, kHvLockLevel);
        HwFunc.SetLevel(2, kHvLockLevel);
        HwFunc.VppPin(kPinA9, 1);
        HwFunc.VppPin(kPinOe, 1);
        if (flag == 1) {
            if (HwModel == 0 || HwModel == 1) HwFunc.VppPin(kPinCe, 1);
            GangCe(1);
            Reg(kRegControl, kCtlHvPulse);
            HwFunc.Delay(100);
            Reg(kRegControl, kCtlHvRest);
            if (HwModel == 0 || HwModel == 1) {
                HwFunc.VppPin(kPinCe, 0);
                HwFunc.Delay(4);
            }
            GangCe(0);
            HwFunc.VppPin(kPinOe, 0);
        } else {
            bus.AllSockets();
            Reg(kRegControl, kCtlHvPulse);
            HwFunc.Delay(100);
            Reg(kRegControl, kCtlHvRest);
            bus.NoSockets();
            HwFunc.VppPin(kPinOe, 0);
        }
        HwFunc.VppPin(kPinA9, 0);
        HwFunc.SetLevel(1, 0);
        HwFunc.SetLevel(2, 0);
        return 1;
    });
}

int ShowBootBlockLock_40() {
    return BootBlockRoutine([] {
        const std::uint8_t v = AutoselectByte(LockoutAddress());
        LogPrintf(v & 1 ? "Boot block lockout enabled." : "Boot block lockout disabled.");
        return 1;
    });
}

int PgmBootBlockLock_40(int flag) {
    return BootBlockRoutine([flag] {
        EraseSetup();
        Cycle(kCmd1, flag == 1 ? 0x20 : 0x40);
        HwFunc.DelayMs(1000);
        return 1;
    });
}

int ShowBootBlockLock2_40() {
    return BootBlockRoutine([] {
        Command(kJedecAutoselect);
        const std::uint8_t bottom = ReadAt(2);
        const std::uint8_t top = ReadAt(0x7FFF2);
        Cycle(0, kJedecReset);
        LogPrintf(bottom & 1 ? "Bottom Boot block lockout enabled." : "Bottom Boot block lockout disabled.");
        LogPrintf(top & 1 ? "Top    Boot block lockout enabled." : "Top    Boot block lockout disabled.");
        return 1;
    });
}

int PgmBootBlockLock2_40(int flag) {
    return BootBlockRoutine([flag] {
        EraseSetup();
        Cycle(kCmd1, 0x40);
        Address(flag == 1 ? 0x7FFFF : 0);
        Reg(kRegData, 0x00);
        // The lockout write runs on after its cycle: power stays up for it.
        HwFunc.DelayMs(20);
        return 1;
    });
}

std::vector<std::pair<const char*, std::function<int()>>> JedecBootLatchOptionRoutines() {
    return {{"ShowBlockProt_40", ShowBlockProt_40},
            {"PgmBlockProt_40_0", [] { return PgmBlockProt_40(0); }},
            {"PgmBlockProt_40_1", [] { return PgmBlockProt_40(1); }},
            {"ShowBootBlockProt_40", ShowBootBlockProt_40},
            {"PgmBootBlockProt_40_0", [] { return PgmBootBlockProt_40(0); }},
            {"PgmBootBlockProt_40_1", [] { return PgmBootBlockProt_40(1); }},
            {"ShowBootBlockLock_40", ShowBootBlockLock_40},
            {"PgmBootBlockLock_40_0", [] { return PgmBootBlockLock_40(0); }},
            {"PgmBootBlockLock_40_1", [] { return PgmBootBlockLock_40(1); }},
            {"ShowBootBlockLock2_40", ShowBootBlockLock2_40},
            {"PgmBootBlockLock2_40_0", [] { return PgmBootBlockLock2_40(0); }},
            {"PgmBootBlockLock2_40_1", [] { return PgmBootBlockLock2_40(1); }}};
}

void RegisterJedecBootLatch() {
    AlgoRecord r;
    r.Group = 9;
    r.ReadId = IdFlash8_40;
    r.Read = RdFlash8_40;
    r.Program = PgmFlash8_40;
    r.Erase = EraFlash8_40;
    r.Option = Option;
    AddAlgoRecord(AlgoTableId::Main, kAlgoBootBlock8, r);
}

}  // namespace fennick
