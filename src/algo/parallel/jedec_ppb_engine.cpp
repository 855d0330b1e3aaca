#include "algo/parallel/jedec_ppb_engine.h"

#include <algorithm>
#include <array>

#include "algo/parallel/jedec_commands.h"
#include "algo/parallel/jedec_engine_bus.h"
#include "algo/parallel/jedec_engine_session.h"
#include "algo/parallel/jedec_nor_engine.h"
#include "algo/parallel/jedec_ppb_protect.h"
#include "algo/parallel/jedec_protect.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/bus/parallel_engine.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kAdapterOwnMap = 203;

constexpr std::uint32_t kFlagPpb = 0x0400, kFlagDpbSpb = 0x1000, kFlagWordProgram = 0x2000;

constexpr int kSectorEraseTries = 10000;

struct Family {
    bool ppb = false, dpbSpb = false, wordProgram = false;
    bool vppOn = false;
};
Family fam;

int PinOf(ParCtrl c) { return ParPinMap.C(c); }

constexpr JedecCommandSet kCommands = kJedecByteCommands;
constexpr JedecCommandSet kWordCommands = kJedecWordCommands;

// The programming supply goes off first.
void PowerDown() {
    PowerDownEngine([] {
        if (fam.vppOn) VppOnOff(0);
        fam.vppOn = false;
    });
}

// 48 pins: the 48-pin flash map with A19-A22 on 9, 10, 13 and 15 and no
// RY/BY#; adapter 203 and the 56- and 64-pin packages: the adapter's map.
int LoadMap() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    ClearParPinMap();
    if (pins == 48 && CurDev.AdtNo != kAdapterOwnMap) {
        auto m = JedecNorPinMap(48, "");
        m->Addr[19] = 9;
        m->Addr[20] = 10;
        m->Addr[21] = 13;
        m->Addr[22] = 15;
        m->C(kCtrlRyBy) = kParNoCtrl;
        ParPinMap = *m;
    } else if (pins != 48 && pins != 56 && pins != 64) {
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName.c_str());
        return -1;
    } else if (SetAdtPinMap(static_cast<int>(CurDev.AdtNo)) != 1) {
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for adapter %d", CurDevName.c_str(), static_cast<int>(CurDev.AdtNo));
        return -1;
    }
    return LoadEngineMap(ParPinMap, 1);
}

int SetUp(int op) {
    DbgPrintf("----------------> 29Fx00pgY3");
    DbgPrintf("DownNoOrg:%d AdtNo:%d", CurDevEntry.DownNo, CurDev.AdtNo);
    if (LoadMap() != 1) return -1;
    OpState.Page = std::max(pg.Page, 1);
    const std::uint32_t f = CurDev.DevFlags;
    fam.ppb = f & kFlagPpb;
    fam.dpbSpb = f & kFlagDpbSpb;
    fam.wordProgram = f & kFlagWordProgram;
    DbgPrintf("Page:%d", OpState.Page);
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    const int busSpeed = DevNameHas("S29GL128PxxTxxR2") ? 6 : 5;
    HwFunc.WrReg(kParRegBusSpeed, busSpeed);
    DbgPrintf("lcBusSpeed:%d", busSpeed);
    SetPollingMode(bmPolToggle);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + 1000));
    DbgPrintf("pg.Tpwp:%d", pg.Tpwp);

    // The power-up of the 16-bit JEDEC family unchanged.
    PowerUpEngine(EngineVcc(op), {});
    return 1;
}

void SupplyOn() {
    VppOnOff(1);
    fam.vppOn = pg.Vpp != 0;
}

int DpbClear() {
    EngineJedecBus bus;
    return PpbDpbClear(bus);
}

// ---- Entries ----

int ReadId() {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    EngineJedecBus bus;
    JedecCommands(bus, kCommands).Autoselect();
    SetAddr32(0);
    std::array<std::uint16_t, 16> w{};
    if (bus.Read(w) != 1) return -1;
    IdRd = w[0];
    IdRd2 = w[1];
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return 1;
}

int Read(int type) {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    return RdParWords16(type);
}

int PgmPage() {
    if (IsBufBlankChunk16()) return 1;
    const int n = CurPageCells();
    const std::uint32_t a = OpState.CurAddr;
    PpbPageCycles(SubAlgo1, a, n);
    HwFunc.WrReg(kParRegOverPgm, 0);
    return 1;
}

int Program() {
    // Checked before anything is switched: a page mode the family lacks, or
    // pages of no words.
    if (!(CurDev.DevFlags & kFlagWordProgram)) {
        if (SubAlgo1 > 3) {
            LogPrintf("-%s: no page program mode %d", CurDevName.c_str(), SubAlgo1);
            return -1;
        }
        if (pg.Page < 1) {
            LogPrintf("-%s: the device has no page size", CurDevName.c_str());
            return -1;
        }
    }
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    SupplyOn();
    if (fam.dpbSpb && DpbClear() != 1) return -1;
    if (fam.wordProgram) {
        return PgmLoopWordAll([] {
            if (OpState.pgm_d == 0xFFFF) return 1;
            WrAddr16Data8(0x5555, kJedecUnlockData1);
            WrAddr16Data8(0x2AAA, kJedecUnlockData2);
            WrAddr16Data8(0x5555, kJedecProgram);
            WrAddr16Data16(OpState.CurAddr, static_cast<std::uint16_t>(OpState.pgm_d));
            HwFunc.WrReg(kParRegOverPgm, 0);
            return 1;
        });
    }
    return PgmLoopChunk16(PgmPage);
}

int ChipErase() {
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    const bool supply = !DevNameHas("IS29GL256");
    if (supply) SupplyOn();
    if (fam.dpbSpb && DpbClear() != 1) return -1;
    EngineJedecBus bus;
    JedecCommands(bus, kWordCommands).ChipErase();
    return PollParReady(PpbChipEraseTries(CurDev.Size), true);
}

int SectorErase() {
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    SupplyOn();
    if (fam.dpbSpb && DpbClear() != 1) return -1;
    EngineJedecBus bus;
    JedecCommands cmd(bus, kWordCommands);
    int r = PpbForRangeSectors([&cmd](std::uint32_t sector) {
        if (const int e = AddrModCheck(sector); e != 1) return e;
        SetAddr32(sector);
        cmd.SectorErase(sector);
        return PollParReady(kSectorEraseTries, false);
    });
    if (r == 1) r = FinalPollingCheck(ChipEnd);
    return r;
}

// Sector by sector for the parts that ask for it, else the chip erase.
int Erase() { return PpbEraseBySector() ? SectorErase() : ChipErase(); }


// Dialog Read.
int RdSecProtY3_396() {
    DialogReadLevel();
    PowerScope power(PowerDown);
    ProtectTarget t;
    if (!PpbGroups(t)) return -1;
    if (SetUp(kOpRead) != 1) return -1;
    EngineJedecBus bus;
    if (!fam.ppb) return SectorStatus29ROM(bus, t, 0);  // autoselect, bit 0 at group | 2
    if (PpbReadGroups(bus, t, !fam.dpbSpb, fam.dpbSpb) != 1) return -1;
    return UsbFlush() == 1 ? 1 : -1;
}

// Dialog Write.
int SectorUnProtectPPB() {
    DialogReadLevel();
    PowerScope power([] {
        HwFunc.SetLevel(1, 0);
        HwFunc.SetLevel(2, 0);
        PowerDown();
    });
    ProtectTarget t;
    if (!PpbGroups(t)) return -1;
    if (SetUp(kOpProgram) != 1) return -1;
    EngineJedecBus bus;
    int r = 1;
    if (!fam.ppb) {
        t.resetPin = PinOf(kCtrlReset);
        if (t.resetPin == kParNoCtrl) {
            LogPrintf("%s: the package has no RESET# pin for its protection method", CurDevName.c_str());
            return -1;
        }
        HwFunc.SetLevel(1, pg.Vpp / 10);
        HwFunc.SetLevel(2, pg.Vpp / 10);
        r = SectorProtect29ROM(bus, t, t.resetPin, 0);
        if (r != -1) r = SectorUnProtect29ROM(bus, t, t.resetPin);
        if (r != -1) r = SectorProtect29ROM(bus, t, t.resetPin, 1);
    } else if (fam.dpbSpb) {
        // Solid protection bits can be added here, never removed.
        r = SpbProgramSelected(bus, t);
    } else {
        r = PpbWriteSequence(bus, t, CurDev.Size);
    }
    if (UsbFlush() != 1) r = -1;
    return r;
}

int Option() { return ShowDevOptionOf(kAlgoJedecPpb); }

}  // namespace

std::vector<std::pair<const char*, std::function<int()>>> JedecPpbOptionRoutines() {
    return {{"RdSecProtY3_396", RdSecProtY3_396}, {"SectorUnProtectPPB", SectorUnProtectPPB}};
}

void RegisterJedecPpbEngine() {
    AlgoRecord r;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Option = Option;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoJedecPpb, r);
}

}  // namespace fennick
