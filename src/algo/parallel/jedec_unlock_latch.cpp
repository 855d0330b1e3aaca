#include "algo/parallel/jedec_unlock_latch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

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
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"
#include "hw/supply_sequences.h"

namespace fennick {
namespace {

constexpr int kAlgoSectorUnlock = 55;
constexpr int kKindWrite = 1, kKindRead = 2;

using latch::kRegAddr0, latch::kRegAddr1, latch::kRegAddr2, latch::kRegControl, latch::kRegReadMode,
    latch::kRegData, latch::kRegDataHigh, latch::kRegCycleMode, latch::kCycleModeNormal;
constexpr std::uint32_t kFlagWide = 0x400;

// Control values of this family's logic.
constexpr int kCtlPowerUp = 210, kCtlIdle = 211, kCtlWrite = 221, kCtlRead = 223, kCtlReadLoop = 219;

constexpr int kOverridePin = 12, kOverrideChannel = 2, kOverrideLevel = 120, kOverrideRest = 50;
constexpr int kVppRest = 20;
constexpr int kProgramTries = 25, kVerifyReads = 20, kPairPolls = 20, kEraseSteps = 2000;
constexpr std::uint32_t kFlagDoubleWord = 0x100;
constexpr std::uint32_t kCmd1 = 0x5555, kCmd2 = 0x2AAA;
// The double-word program command takes the short addresses.
constexpr std::uint32_t kPairCmd1 = 0x555, kPairCmd2 = 0xAAA;
constexpr std::uint8_t kSectorUnlock = 0x70, kDoubleWordEntry = 0xE0, kDoubleWordProgram = 0xA1;
// The logic configuration that reads the low byte first.
constexpr std::uint32_t kDownNoLowFirst = 386;

struct Family {
    int kind = 0;
    int vccp = 0;
    bool doubleWord = false;
    bool overrideOn = false, vppOn = false;
};
Family fam;
latch::JedecLatch bus;

void Reg(int reg, int value) { bus.Write(reg, value); }
void Address(std::uint32_t address) { bus.SetAddress(address); }
void Cycle(std::uint32_t address, std::uint8_t data) { bus.Cycle(address, data); }
void Command(std::uint8_t command) { bus.Command(kCmd1, kCmd2, command); }
void EraseSetup() {
    Command(kJedecEraseSetup);
    Cycle(kCmd1, kJedecUnlockData1);
    Cycle(kCmd2, kJedecUnlockData2);
}

std::uint16_t Word() {
    int low = 0, high = 0;
    if (CurDev.DownNo == kDownNoLowFirst) {
        low = HwFunc.RdReg(kRegData);
        high = HwFunc.RdReg(kRegDataHigh);
    } else {
        high = HwFunc.RdReg(kRegDataHigh);
        low = HwFunc.RdReg(kRegData);
    }
    return static_cast<std::uint16_t>((high & 0xFF) << 8 | (low & 0xFF));
}
std::uint16_t ReadWord() {
    Reg(kRegControl, kCtlRead);
    const std::uint16_t w = Word();
    Reg(kRegControl, kCtlWrite);
    return w;
}

bool AllSockets(std::uint16_t mask, std::uint16_t value, std::uint16_t& last) {
    return latch::GangPoll(bus, [&](int) {
        last = ReadWord();
        return (last & mask) == value;
    });
}

// ---- Power ----

void PowerDown() {
    if (fam.overrideOn) SupplyPinSwitch(kOverrideChannel, kOverridePin, 0, kOverrideRest);
    fam.overrideOn = false;
    if (fam.vppOn) HwFunc.VppOnOff(0, kVppRest);
    fam.vppOn = false;
    Reg(kRegControl, kCtlIdle);
    bus.NoSockets();
    HwFunc.VccOnOff(0, fam.vccp);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
}

// The read mode is SubAlgo1 x 2 (+ 1 for reading) in one register.
bool Listed() {
    if (SubAlgo1 < 128) return true;
    LogPrintf("Wrong setting!!! SubAlgo1:%d", SubAlgo1);
    return false;
}

void PowerUp(int kind) {
    bus = latch::JedecLatch({(CurDev.DevFlags & kFlagWide) != 0, false, false, 16});
    fam.kind = kind;
    fam.doubleWord = CurDev.DevFlags & kFlagDoubleWord;
    fam.overrideOn = fam.vppOn = false;
    fam.vccp = kind == kKindWrite ? pg.Vccp / 10 : (OpState.VCCV > 0 ? OpState.VCCV : pg.VccN);
    OpState.VCCP = fam.vccp;
    HwFunc.SetPull(0, fam.vccp);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    Reg(kRegAddr2, static_cast<int>((ChipStart >> 16) & 0xFF));
    bus.NoSockets();
    Reg(kRegControl, kCtlPowerUp);
    Reg(kRegReadMode, 0);
    Reg(kRegCycleMode, kCycleModeNormal);
    HwFunc.VccOnOff(1, fam.vccp);
    HwFunc.DelayMs(100);
    Reg(kRegControl, kCtlIdle);
    if (kind != kKindWrite) return;
    if (pg.Vpp != 0) {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        fam.vppOn = true;
    }
    if (ProtectOverride == 1) {
        SupplyPinSwitch(kOverrideChannel, kOverridePin, 1, kOverrideLevel);
        fam.overrideOn = true;
    }
}

// Every sector of the range along the device's layout: one unlock cycle,
// then 70h at the sector's first address.
void SectorUnlock() {
    for (std::uint32_t a = ChipStart; a <= ChipEnd;) {
        const std::int64_t size = SectorSizeAt(a);
        if (size <= 0) break;
        const auto start = static_cast<std::uint32_t>(a / size * size);
        Cycle(kCmd1, kJedecUnlockData1);
        Cycle(start, kSectorUnlock);
        const std::uint32_t next = start + static_cast<std::uint32_t>(size);
        if (next <= a) break;
        a = next;
    }
}

// ---- Entries ----

int IdFlash16_55() {
    if (!Listed()) return -1;
    PowerScope power(PowerDown);
    PowerUp(kKindRead);
    bus.AllSockets();
    Reg(kRegControl, kCtlWrite);
    Command(kJedecAutoselect);
    Reg(kRegAddr1, 0);
    Reg(kRegAddr2, 0);
    Reg(kRegAddr0, 0);
    IdRd = ReadWord();
    Reg(kRegAddr0, 1);
    IdRd2 = ReadWord();
    Cycle(0, kJedecReset);
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return 1;
}

int RdFlash16_55(int type) {
    if (!Listed()) return -1;
    PowerScope power(PowerDown);
    PowerUp(kKindRead);
    return latch::ReadWalk(bus, {16, kCtlReadLoop, static_cast<int>(SubAlgo1 * 2 + 1), 0}, Word, type);
}

// Word mode: each write programs its cell after the program-mode entry; on
// a gang bit 7 on every socket decides, a single socket reads the word back.
int ProgramWord(std::uint16_t w) {
    const std::uint16_t mask = GangIdx > 0 ? 0x80 : 0xFFFF;
    std::uint16_t last = 0;
    for (int t = 0; t < kProgramTries; ++t) {
        Reg(kRegDataHigh, w >> 8);
        Reg(kRegData, w & 0xFF);
        for (int k = 0; k < kVerifyReads; ++k)
            if (AllSockets(mask, w & mask, last)) return 1;
    }
    OpState.read_d = last;
    return -1;
}

int ProgramWords() {
    Reg(kRegReadMode, static_cast<int>(SubAlgo1 * 2));
    Reg(kRegControl, kCtlWrite);
    EraseSetup();
    Cycle(kCmd1, kJedecProgram);
    latch::WalkBanks banks(bus);
    return PgmLoop16(ChipStart, ChipEnd, [&banks] {
        const std::uint32_t a = OpState.CurAddr;
        banks.At(a);
        const auto w = static_cast<std::uint16_t>(OpState.pgm_d);
        if (w == 0xFFFF) return 1;
        Reg(kRegAddr0, static_cast<int>(a & 0xFF));
        return ProgramWord(w);
    });
}

// Two words at a time; a pair with one blank word is still written. The
// chip programs nothing of a pair that lacks its second word, so the last
// word of a range of odd length goes with FFFFh, which leaves the cell after
// it as it is. The poll waits for bit 7 of the second word.
int ProgramPair(std::uint32_t first, std::span<const std::uint32_t> given) {
    const auto blank = static_cast<std::uint32_t>(OpState.blankcharxx);
    if (std::all_of(given.begin(), given.end(), [blank](std::uint32_t w) { return (w & 0xFFFF) == blank; }))
        return 1;
    const std::array<std::uint32_t, 2> padded{given.front(), 0xFFFF};
    const std::span<const std::uint32_t> words = given.size() == 1 ? std::span<const std::uint32_t>(padded) : given;
    // These three cycles leave the bank register alone.
    for (const auto& [a, d] : {std::pair{kPairCmd1, kJedecUnlockData1}, std::pair{kPairCmd2, kJedecUnlockData2},
                               std::pair{kPairCmd1, kDoubleWordProgram}}) {
        const std::uint32_t at = bus.CommandAddress(a);
        Reg(kRegAddr0, static_cast<int>(at & 0xFF));
        Reg(kRegAddr1, static_cast<int>((at >> 8) & 0xFF));
        Reg(kRegData, d);
    }
    Reg(kRegAddr1, static_cast<int>((first >> 8) & 0xFF));
    Reg(kRegAddr2, static_cast<int>((first >> 16) & 0xFF));
    for (std::size_t i = 0; i < words.size(); ++i) {
        Reg(kRegAddr0, static_cast<int>((first + i) & 0xFF));
        Reg(kRegDataHigh, static_cast<int>((words[i] >> 8) & 0xFF));
        Reg(kRegData, static_cast<int>(words[i] & 0xFF));
    }
    const std::uint16_t want = words.back() & 0x80;
    for (int k = 0; k < kPairPolls; ++k) {
        const std::uint16_t got = ReadWord();
        if ((got & 0x80) == want) return 1;
        OpState.read_d = got;
    }
    return -1;
}

int ProgramPairs() {
    Reg(kRegReadMode, 0);
    Reg(kRegControl, kCtlWrite);
    SectorUnlock();
    Command(kDoubleWordEntry);
    Cycle(0, 0x01);
    CellWriter w;
    w.width = 16;
    w.pageCells = 2;
    w.Page = [](std::uint32_t first, std::span<const std::uint32_t> words) { return ProgramPair(first, words); };
    return WalkProgram(DeviceRange(), w);
}

int PgmFlash16_55() {
    if (!Listed()) return -1;
    PowerScope power(PowerDown);
    PowerUp(kKindWrite);
    bus.AllSockets();
    return fam.doubleWord ? ProgramPairs() : ProgramWords();
}

int EraFlash16_55() {
    if (!Listed()) return -1;
    PowerScope power(PowerDown);
    PowerUp(kKindWrite);
    bus.AllSockets();
    Reg(kRegControl, kCtlWrite);
    if (fam.doubleWord) SectorUnlock();
    EraseSetup();
    Cycle(kCmd1, kJedecChipErase);
    return latch::EraseWait(kEraseSteps, [] {
        std::uint16_t last = 0;
        return AllSockets(0x80, 0x80, last);
    });
}

int Option() { return ShowDevOptionOf(kAlgoSectorUnlock); }

}  // namespace

int RdSectorProt_55(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    if (!Listed()) return -1;
    const auto list = latch::ListedSectors(sectors, count, flags);
    PowerScope power(PowerDown);
    PowerUp(kKindRead);
    bus.AllSockets();
    Reg(kRegControl, kCtlWrite);
    Command(kJedecAutoselect);
    Reg(kRegAddr1, 0);
    Reg(kRegAddr2, 0);
    Reg(kRegAddr0, 2);
    for (std::size_t i = 0; i < list.size(); ++i) {
        Reg(kRegAddr1, static_cast<int>((list[i] << 4) & 0xFF));
        Reg(kRegAddr2, static_cast<int>(list[i] >> 4));
        flags[i] = ReadWord() & 1;
    }
    Cycle(0, kJedecReset);
    return 1;
}

// The override pin stays off: the lockdown runs at the read level.
int PgmSectorProt_55(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    if (!Listed()) return -1;
    const auto list = latch::ListedSectors(sectors, count, flags);
    PowerScope power(PowerDown);
    PowerUp(kKindRead);
    bus.AllSockets();
    Reg(kRegControl, kCtlWrite);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!flags[i]) continue;
        const std::uint32_t sector = list[i] << 12;
        EraseSetup();
        Cycle(sector, kJedecLockdown);
        HwFunc.Delay(200);
        Cycle(0, kJedecReset);
        Command(kJedecAutoselect);
        Address(sector + 2);
        const std::uint16_t status = ReadWord();
        Cycle(0, kJedecReset);
        if (!(status & 1)) return -1;
    }
    return 1;
}

void RegisterJedecUnlockLatch() {
    AlgoRecord r;
    r.Group = 9;
    r.ReadId = IdFlash16_55;
    r.Read = RdFlash16_55;
    r.Program = PgmFlash16_55;
    r.Erase = EraFlash16_55;
    r.Option = Option;
    AddAlgoRecord(AlgoTableId::Main, kAlgoSectorUnlock, r);
}

}  // namespace fennick
