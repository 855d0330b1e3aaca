#include "algo/parallel/jedec_boot16_latch.h"

#include <algorithm>
#include <cstdint>

#include "algo/parallel/jedec_commands.h"
#include "algo/parallel/jedec_latch.h"
#include "algo/parallel/latch_walk.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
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

constexpr int kAlgoBootBlock16 = 41, kAlgoBootBlock16Protect = 52;
constexpr int kKindWrite = 1, kKindRead = 2;

using latch::kRegAddr0, latch::kRegAddr1, latch::kRegAddr2, latch::kRegControl, latch::kRegReadMode,
    latch::kRegData, latch::kRegDataHigh, latch::kRegCycleMode;
using latch::kReadSingle, latch::kReadIncrement, latch::kCycleModeNormal, latch::kCycleModeCommand;
constexpr std::uint32_t kFlagWide = 0x400;

// Control values of this family's logic.
constexpr int kCtlPowerUp = 146, kCtlRest = 147, kCtlWrite = 157, kCtlRead = 159, kCtlReadLoop = 155,
              kCtlHvPulse = 25, kCtlHvRest = 153;

constexpr int kPullLevel = 33;
constexpr int kOverrideLevel = 120, kVppRest = 20;
constexpr int kProtectLevel = 120, kProtectRest = 50;
constexpr int kVerifyReads = 20, kFixedTimeTries = 20, kEraseSteps = 100;
constexpr int kProtectTries = 25, kUnprotectTries = 1000;
constexpr std::uint32_t kCmd1 = 0x5555, kCmd2 = 0x2AAA;
// The high-voltage protection lines.
constexpr int kPinProtect = 35, kPinPulse = 24, kPinUnprotect = 6;

// SubAlgo1: 1 the override on the extra pin, 2 the programming supply on it
// with fixed-time programming and erase.
constexpr int kSubAlgo1Override = 1, kSubAlgo1Supply = 2;

struct ExtraPin {
    std::uint32_t adapter;
    int pin;
};
constexpr ExtraPin kExtraPins[] = {{80, 46}, {81, 12}, {82, 4}, {106, 5}};

struct Family {
    int vccp = 0;
    int extraPin = 0;
    bool extraOn = false, vppOn = false;
};
Family fam;
latch::JedecLatch bus;

void Reg(int reg, int value) { bus.Write(reg, value); }
void Cycle(std::uint32_t address, std::uint8_t data) { bus.Cycle(address, data); }
void Command(std::uint8_t command) { bus.Command(kCmd1, kCmd2, command); }
void EraseSetup() {
    Command(kJedecEraseSetup);
    Cycle(kCmd1, kJedecUnlockData1);
    Cycle(kCmd2, kJedecUnlockData2);
}

std::uint16_t Word() { return bus.ReadData(); }
std::uint16_t ReadWord() { return bus.ReadUnder(kCtlRead, kCtlWrite); }

// Every socket read in turn; true when each gives the value under the mask.
bool AllSockets(std::uint16_t mask, std::uint16_t value, std::uint16_t& last) {
    return latch::GangPoll(bus, [&](int) {
        last = ReadWord();
        return (last & mask) == value;
    });
}

// ---- Power ----

int ExtraPinOf(std::uint32_t adapter) {
    for (const ExtraPin& e : kExtraPins)
        if (e.adapter == adapter) return e.pin;
    return 0;
}

// The level of the extra pin for program and erase; 0: none.
int ExtraLevel() {
    if (SubAlgo1 == kSubAlgo1Override) return ProtectOverride == 1 ? kOverrideLevel : 0;
    if (SubAlgo1 == kSubAlgo1Supply) return pg.Vpp / 10;
    return 0;
}

// Program and erase raise the extra pin for the supply variant, and for the
// override variant when the override is chosen.
bool NeedsExtraPin() {
    return SubAlgo1 == kSubAlgo1Supply || (SubAlgo1 == kSubAlgo1Override && ProtectOverride == 1);
}

// An adapter without an extra pin is refused, before any supply is on, when
// the operation needs that pin.
bool Listed(bool programOrErase = false) {
    fam.extraPin = ExtraPinOf(CurDev.AdtNo);
    if (fam.extraPin || !programOrErase || !NeedsExtraPin()) return true;
    LogPrintf("Wrong setting!!! AdtNo:%d SubAlgo1:%d", CurDev.AdtNo, SubAlgo1);
    return false;
}

void ExtraOn() {
    const int level = ExtraLevel();
    if (!level || !fam.extraPin) return;
    VppPinSwitch(fam.extraPin, 1, level);
    fam.extraOn = true;
}
// The programming supply goes off before the extra pin.
void SuppliesOff() {
    if (fam.vppOn) HwFunc.VppOnOff(0, kVppRest);
    fam.vppOn = false;
    if (fam.extraOn) VppPinSwitch(fam.extraPin, 0, fam.vccp);
    fam.extraOn = false;
}

void PowerDown() {
    SuppliesOff();
    Reg(kRegControl, kCtlRest);
    bus.NoSockets();
    HwFunc.VccOnOff(0, fam.vccp);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
}

void PowerUp(int kind) {
    bus = latch::JedecLatch({(CurDev.DevFlags & kFlagWide) != 0, false, false, 16});
    fam.extraOn = fam.vppOn = false;
    fam.vccp = kind == kKindWrite ? pg.Vccp / 10 : (OpState.VCCV > 0 ? OpState.VCCV : pg.VccN);
    OpState.VCCP = fam.vccp;
    HwFunc.SetPull(0, kPullLevel);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    Reg(kRegAddr2, static_cast<int>((ChipStart >> 16) & 0xFF));
    bus.NoSockets();
    Reg(kRegControl, kCtlPowerUp);
    Reg(kRegReadMode, kReadSingle);
    Reg(kRegCycleMode, kCycleModeNormal);
    HwFunc.VccOnOff(1, fam.vccp);
    HwFunc.DelayMs(100);
    Reg(kRegControl, kCtlRest);
    HwFunc.DelayMs(10);
}

// ---- Entries ----

int IdFlash16_41() {
    if (!Listed()) return -1;
    PowerScope power(PowerDown);
    PowerUp(kKindRead);
    bus.SocketOnly(0);
    Reg(kRegControl, kCtlWrite);
    Command(kJedecAutoselect);
    Reg(kRegControl, kCtlRead);
    Reg(kRegAddr1, 0);
    Reg(kRegAddr2, 0);
    Reg(kRegAddr0, 0);
    IdRd = Word();
    Reg(kRegAddr0, 1);
    IdRd2 = Word();
    Reg(kRegControl, kCtlWrite);
    Command(kJedecReset);
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return 1;
}

int RdFlash16_41(int type) {
    if (!Listed()) return -1;
    PowerScope power(PowerDown);
    PowerUp(kKindRead);
    return latch::ReadWalk(bus, {16, kCtlReadLoop, kReadIncrement, 0}, Word, type);
}

// The word's cycles: the logic's command-cycle mode puts the unlock
// addresses out for the three command bytes.
void WordCycles(std::uint16_t w) {
    Reg(kRegData, kJedecUnlockData1);
    Reg(kRegData, kJedecUnlockData2);
    Reg(kRegData, kJedecProgram);
    Reg(kRegDataHigh, w >> 8);
    Reg(kRegData, w & 0xFF);
}

// Parts programmed in a fixed time: the word is read back on every socket.
int ProgramWordTimed(std::uint16_t w) {
    for (int t = 0; t < kFixedTimeTries; ++t) {
        WordCycles(w);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        bool all = true;
        for (int n = 0; n <= GangIdx; ++n) {
            bus.SocketOnly(n);
            const std::uint16_t got = ReadWord();
            if (got != w) {
                all = false;
                OpState.read_d = got;
            }
        }
        // Every socket takes the next cycles again.
        bus.AllSockets();
        if (all) return 1;
        HwFunc.DelayMs(10);
    }
    return -1;
}

// Data polling: on a gang bit 7 on every socket decides, a single socket
// reads the whole word back.
int ProgramWordPolled(std::uint16_t w) {
    WordCycles(w);
    const std::uint16_t mask = GangIdx > 0 ? 0x80 : 0xFFFF;
    std::uint16_t last = 0;
    for (int k = 0; k < kVerifyReads; ++k)
        if (AllSockets(mask, w & mask, last)) return 1;
    OpState.read_d = last;
    return -1;
}

int PgmFlash16_41() {
    if (!Listed(true)) return -1;
    PowerScope power(PowerDown);
    PowerUp(kKindWrite);
    if (pg.Vpp != 0) {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        fam.vppOn = true;
    }
    ExtraOn();
    Reg(kRegCycleMode, kCycleModeCommand);
    bus.AllSockets();
    HwFunc.DelayMs(10);
    Reg(kRegControl, kCtlWrite);
    latch::WalkBanks banks(bus);
    return PgmLoop16(ChipStart, ChipEnd, [&banks] {
        const std::uint32_t a = OpState.CurAddr;
        banks.At(a);
        const auto w = static_cast<std::uint16_t>(OpState.pgm_d);
        if (w == 0xFFFF) return 1;
        Reg(kRegAddr0, static_cast<int>(a & 0xFF));
        return SubAlgo1 == kSubAlgo1Supply ? ProgramWordTimed(w) : ProgramWordPolled(w);
    });
}

int EraFlash16_41() {
    if (!Listed(true)) return -1;
    PowerScope power(PowerDown);
    PowerUp(kKindWrite);
    ExtraOn();
    bus.AllSockets();
    HwFunc.DelayMs(10);
    Reg(kRegControl, kCtlWrite);
    EraseSetup();
    Cycle(kCmd1, kJedecChipErase);
    if (SubAlgo1 == kSubAlgo1Supply) {
        HwFunc.DelayMs(500);
        return 1;
    }
    return latch::EraseWait(kEraseSteps, [] {
        std::uint16_t last = 0;
        return AllSockets(0x80, 0x80, last);
    });
}

int Option41() { return ShowDevOptionOf(kAlgoBootBlock16); }
int Option52() { return ShowDevOptionOf(kAlgoBootBlock16Protect); }

// The sector's first cell: sector units of 4 K cells.
void SectorAddress(std::uint32_t sector) {
    Reg(kRegAddr1, static_cast<int>((sector << 4) & 0xFF));
    Reg(kRegAddr2, static_cast<int>(sector >> 4));
}

int ProtectSectors(std::span<const std::uint32_t> sectors, std::span<const std::uint8_t> flags, bool flaggedOnly) {
    HwFunc.VppPin(kPinProtect, 1);
    int r = 1;
    for (std::size_t i = 0; i < sectors.size() && r == 1; ++i) {
        if (flaggedOnly && !flags[i]) continue;
        SectorAddress(sectors[i]);
        r = -1;
        for (int t = 0; t < kProtectTries && r != 1; ++t) {
            HwFunc.VppPin(kPinPulse, 1);
            HwFunc.Delay(4);
            Reg(kRegControl, kCtlHvPulse);
            HwFunc.Delay(100);
            Reg(kRegControl, kCtlHvRest);
            HwFunc.VppPin(kPinPulse, 0);
            Reg(kRegAddr0, 2);
            HwFunc.Delay(4);
            if (ReadWord() == 1) r = 1;
        }
    }
    HwFunc.VppPin(kPinProtect, 0);
    return r;
}

int UnprotectChip(std::span<const std::uint32_t> sectors) {
    HwFunc.VppPin(kPinProtect, 1);
    int r = -1;
    for (int t = 0; t < kUnprotectTries && r != 1; ++t) {
        Reg(kRegAddr1, 0x90);
        HwFunc.VppPin(kPinUnprotect, 1);
        HwFunc.VppPin(kPinPulse, 1);
        HwFunc.Delay(4);
        Reg(kRegControl, kCtlHvPulse);
        HwFunc.DelayMs(10);
        Reg(kRegControl, kCtlHvRest);
        HwFunc.VppPin(kPinUnprotect, 0);
        HwFunc.VppPin(kPinPulse, 0);
        Reg(kRegAddr0, 0x42);
        r = 1;
        for (std::uint32_t s : sectors) {
            SectorAddress(s);
            HwFunc.Delay(4);
            if (ReadWord() != 0) {
                r = -1;
                break;
            }
        }
    }
    HwFunc.VppPin(kPinProtect, 0);
    return r;
}

}  // namespace

int ShowBootBlockLock_41() {
    if (!Listed()) return -1;
    std::uint16_t lock = 0;
    {
        PowerScope power(PowerDown);
        PowerUp(kKindWrite);
        bus.AllSockets();
        Reg(kRegControl, kCtlWrite);
        Command(kJedecAutoselect);
        Reg(kRegAddr1, 0);
        Reg(kRegAddr2, 0);
        for (std::uint32_t a = 0; a <= 2; ++a) {
            Reg(kRegAddr0, static_cast<int>(a));
            lock = ReadWord();
        }
        Cycle(0, kJedecReset);
    }
    LogPrintf(lock & 1 ? "Boot block lockout enabled." : "Boot block lockout disabled.");
    return 1;
}

// Either button of the dialog sends the one lockout command.
int PgmBootBlockLock_41(int /*flag*/) {
    if (!Listed()) return -1;
    PowerScope power(PowerDown);
    PowerUp(kKindWrite);
    bus.AllSockets();
    Reg(kRegControl, kCtlWrite);
    EraseSetup();
    Cycle(kCmd1, 0x40);
    HwFunc.DelayMs(1000);
    return 1;
}

int PgmSectorProt_41(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    if (!Listed()) return -1;
    const auto list = latch::ListedSectors(sectors, count, flags);
    PowerScope power([] {
        HwFunc.SetLevel(1, kProtectRest);
        HwFunc.SetLevel(2, kProtectRest);
        PowerDown();
    });
    PowerUp(kKindWrite);
    HwFunc.SetLevel(1, kProtectLevel);
    HwFunc.SetLevel(2, kProtectLevel);
    HwFunc.Delay(100);
    bus.AllSockets();
    Reg(kRegControl, kCtlWrite);
    if (ProtectSectors(list, flags, false) != 1) return -1;
    if (UnprotectChip(list) != 1) return -1;
    return ProtectSectors(list, flags, true);
}

// The protection of each sector by its autoselect bit; nothing is written.
int RdSectorProt_41(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    if (!Listed()) return -1;
    const auto list = latch::ListedSectors(sectors, count, flags);
    PowerScope power(PowerDown);
    PowerUp(kKindRead);
    bus.SocketOnly(0);
    Reg(kRegControl, kCtlWrite);
    Command(kJedecAutoselect);
    for (std::size_t i = 0; i < list.size(); ++i) {
        SectorAddress(list[i]);
        Reg(kRegAddr0, 2);
        flags[i] = ReadWord() & 1;
    }
    Cycle(0, kJedecReset);
    return 1;
}

std::vector<std::pair<const char*, std::function<int()>>> JedecBoot16LatchOptionRoutines() {
    return {{"ShowBootBlockLock_41", ShowBootBlockLock_41},
            {"PgmBootBlockLock_41_0", [] { return PgmBootBlockLock_41(0); }},
            {"PgmBootBlockLock_41_1", [] { return PgmBootBlockLock_41(1); }}};
}

void RegisterJedecBoot16Latch() {
    AlgoRecord r;
    r.Group = 9;
    r.ReadId = IdFlash16_41;
    r.Read = RdFlash16_41;
    r.Program = PgmFlash16_41;
    r.Erase = EraFlash16_41;
    r.Option = Option41;
    AddAlgoRecord(AlgoTableId::Main, kAlgoBootBlock16, r);
    r.Option = Option52;
    AddAlgoRecord(AlgoTableId::Main, kAlgoBootBlock16Protect, r);
}

}  // namespace fennick
