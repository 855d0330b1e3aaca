#include "algo/parallel/jedec_unlock_engine.h"

#include <algorithm>
#include <array>

#include "algo/parallel/jedec_commands.h"
#include "algo/parallel/jedec_engine_bus.h"
#include "algo/parallel/jedec_engine_session.h"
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
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpWrite = 1, kOpRead = 2;
constexpr int kBusSpeed = 4;
constexpr int kPollModeToggle = 17;
constexpr int kAdapterNoMap = 313;
constexpr std::uint32_t kFlagSectorUnlock = 0x100;
constexpr int kOverrideLevel = 120, kOverrideRest = 50, kVppRest = 10;

struct Family {
    bool sectorUnlock = false;
    int op = 0;
    bool overrideOn = false, vppOn = false;
};
Family fam;

int PinOf(ParCtrl c) { return ParPinMap.C(c); }

// The supplies of a program or erase go off once the engine is.
void PowerDown() {
    PowerDownEngine({}, [] {
        if (fam.overrideOn) VppPinSwitch(PinOf(kCtrlReset), 0, kOverrideRest);
        fam.overrideOn = false;
        if (fam.vppOn) HwFunc.VppOnOff(0, kVppRest);
        fam.vppOn = false;
    });
}

int SetUp(int op) {
    fam.op = op;
    fam.sectorUnlock = CurDev.DevFlags & kFlagSectorUnlock;
    DbgPrintf("----------------> 49Fx00Y3");
    DbgPrintf("DownNoOrg:%d DownNoY2:%d AdtNo:%d", CurDevEntry.DownNo, CurDev.DownNo, CurDev.AdtNo);
    ClearParPinMap();
    const auto map = SectorUnlockPinMap(PinInfo(CurDev.PinStyle).PinCount, static_cast<int>(CurDev.AdtNo), SubAlgo1);
    if (!map) {
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName.c_str());
        return -1;
    }
    if (LoadEngineMap(*map, 1) != 1) return -1;
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    DbgPrintf("SectorUnlockMode:0x%X", CurDev.DevFlags & kFlagSectorUnlock);
    HwFunc.WrReg(kParRegBusSpeed, kBusSpeed);
    DbgPrintf("lcBusSpeed:%d", kBusSpeed);
    SetPollingMode(CurDev.PollMode == kPollModeToggle ? bmPolToggle : bmPolD7);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + 200));
    DbgPrintf("pg.Tpwp:%d", pg.Tpwp);
    // Pull mode 0 at VCC itself; a program or erase raises its supplies
    // before the control pins.
    EnginePowerUp steps;
    steps.pullMode = 0;
    steps.pullAt33Above36 = false;
    if (op == kOpWrite) {
        steps.supplies = [] {
            HwFunc.VppOnOff(1, pg.Vpp / 10);
            fam.vppOn = true;
            if (ProtectOverride == 1) {
                VppPinSwitch(PinOf(kCtrlReset), 1, kOverrideLevel);
                fam.overrideOn = true;
            }
        };
    }
    PowerUpEngine(EngineVcc(op), steps);
    return 1;
}

constexpr JedecCommandSet kCommands = kJedecByteCommands;

// Every sector of the range: one unlock cycle, then 70h at the sector.
int SectorUnlock() {
    for (std::uint32_t a = ChipStart; a <= ChipEnd;) {
        const std::int64_t size = SectorSizeAt(a);
        if (size <= 0) break;
        SetAddr32(a);
        WrAddr16Data8(0x5555, kJedecUnlockData1);
        WrAddr32Data8(a, 0x70);
        const std::uint32_t next = (a / static_cast<std::uint32_t>(size) + 1) * static_cast<std::uint32_t>(size);
        if (next <= a) break;
        a = next;
    }
    return 1;
}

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

// Two words at a time (the byte-swap option is the buffer reader's). The
// chip programs nothing of a pair that lacks its second word, so a lone last
// word of the range goes with FFFFh, which leaves the cell after it as it is.
int PgmDualWord() {
    const int n = CurPageCells();
    const std::uint32_t w0 = PageCell(16, 0), w1 = n > 1 ? PageCell(16, 1) : 0xFFFF;
    const auto blank = static_cast<std::uint32_t>(OpState.blankcharxx);
    if (w0 == blank && w1 == blank) return 1;
    WrAddr16Data8(0x5555, kJedecUnlockData1);
    WrAddr16Data8(0x2AAA, kJedecUnlockData2);
    WrAddr16Data8(0x5555, 0xA1);
    WrAddr32Data16(OpState.CurAddr, static_cast<std::uint16_t>(w0));
    WrAddr32Data16(OpState.CurAddr + 1, static_cast<std::uint16_t>(w1));
    HwFunc.WrReg(kParRegOverPgm, 0);
    return 1;
}

int Program() {
    PowerScope power(PowerDown);
    if (SetUp(kOpWrite) != 1) return -1;
    EngineJedecBus bus;
    JedecCommands cmd(bus, kCommands);
    if (fam.sectorUnlock) {
        OpState.Page = 2;
        SectorUnlock();
        cmd.Command(0xE0);
        WrAddr16Data8(0, 0x01);
        return PgmLoopChunk16(PgmDualWord);
    }
    cmd.ProgramModeEntry();
    return PgmLoopWordAll([] {
        if (OpState.pgm_d == static_cast<std::uint32_t>(OpState.blankcharxx)) return 1;
        WrAddr16Data16(OpState.CurAddr, static_cast<std::uint16_t>(OpState.pgm_d));
        HwFunc.WrReg(kParRegOverPgm, 0);
        return 1;
    });
}

// Poll tries of the chip erase: at least one unit of 64 K cells.
int EraseTries() {
    const int units = static_cast<int>(std::max<std::uint32_t>(CurDev.Size / 65536, 1));
    return units * 25 * 100 * (pg.Vpp != 0 ? 1 : 4);
}

int Erase() {
    PowerScope power(PowerDown);
    if (SetUp(kOpWrite) != 1) return -1;
    if (fam.sectorUnlock) SectorUnlock();
    EngineJedecBus bus;
    JedecCommands(bus, kCommands).ChipErase();
    const int r = PollParReady(EraseTries(), true);
    HwFunc.DelayMs(1000);
    return r;
}

bool Groups(ProtectTarget& t) {
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return false;
    t.groups.assign(tables.groups.begin(), tables.groups.end() - 1);
    t.marks = SectorProtByte.Get();
    return t.groups.size() <= t.marks.size();
}

int RdSecProtY3_55() {
    DialogReadLevel();
    PowerScope power(PowerDown);
    ProtectTarget t;
    if (!Groups(t)) return -1;
    if (SetUp(kOpRead) != 1) return -1;
    EngineJedecBus bus;
    JedecCommands cmd(bus, kCommands);
    cmd.Autoselect();
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        SetAddr32(t.groups[g] | 2);
        t.marks[g] = ChkParStatus0(1) == 1 ? 1 : 0;
    }
    cmd.Reset();
    return UsbFlush() == 1 ? 1 : -1;
}

// Each marked group in turn, checked after its own command; the first that
// does not read protected ends the write.
int PgmSecProtY3_55() {
    DialogReadLevel();
    PowerScope power(PowerDown);
    ProtectTarget t;
    if (!Groups(t)) return -1;
    if (SetUp(kOpRead) != 1) return -1;
    EngineJedecBus bus;
    JedecCommands cmd(bus, kCommands);
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        if (!t.marks[g]) continue;
        SetAddr32(t.groups[g]);
        cmd.SectorLockdown(t.groups[g]);
        HwFunc.DelayMs(1000);
        cmd.Reset();
        HwFunc.Delay(10);
        cmd.Autoselect();
        SetAddr32(t.groups[g] | 2);
        const int ok = ChkParStatus0(1);
        cmd.Reset();
        if (ok != 1) {
            LogPrintf("-Sector %d (%Xh) did not lock", static_cast<int>(g), t.groups[g]);
            return -1;
        }
    }
    return UsbFlush() == 1 ? 1 : -1;
}

int Option() { return ShowDevOptionOf(kAlgoJedecSectorUnlock); }

}  // namespace

std::optional<ParPinMapData> SectorUnlockPinMap(int pinCount, int adapter, int subAlgo1) {
    if (pinCount != 48 || adapter == kAdapterNoMap) return std::nullopt;
    ParPinMapData m;
    m.Addr.fill(kParNoLine);
    m.Data.fill(kParNoLine);
    m.Ctrl.fill(kParNoCtrl);
    const std::array<std::uint8_t, 22> addr{25, 24, 23, 22, 21, 20, 19, 18, 8,  7,  6,
                                            5,  4,  3,  2,  1,  48, 17, 16, 15, 10, 9};
    std::copy(addr.begin(), addr.end(), m.Addr.begin());
    const std::array<std::uint8_t, 16> data{29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45};
    std::copy(data.begin(), data.end(), m.Data.begin());
    m.C(kCtrlCe) = 26;
    m.C(kCtrlOe) = 28;
    m.C(kCtrlWe) = 11;
    m.C(kCtrlReset) = 12;
    m.C(kCtrlWp) = 14;
    m.C(kCtrlVcc) = 37;
    m.C(kCtrlGnd) = 27;
    if (subAlgo1 == 0) {
        m.C(kCtrlVpp) = 13;
    } else {
        m.Addr[19] = 9;
        m.Addr[21] = 13;
        m.C(kCtrlRyBy) = 15;
        m.C(kCtrlByte) = 47;
    }
    return m;
}

std::vector<std::pair<const char*, std::function<int()>>> JedecUnlockOptionRoutines() {
    return {{"RdSecProtY3_55", RdSecProtY3_55}, {"PgmSecProtY3_55", PgmSecProtY3_55}};
}

void RegisterJedecUnlockEngine() {
    AlgoRecord r;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Option = Option;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoJedecSectorUnlock, r);
}

}  // namespace fennick
