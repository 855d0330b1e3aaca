#include "algo/parallel/jedec_buffer_engine.h"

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
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kBusSpeed = 4;
constexpr int kReadBlock = 0x4000;
constexpr int kOverridePin = 12;  // RESET# of the 48-pin word-wide map
constexpr int kOverrideLevel = 120, kOverrideRest = 50;

// ---- Pin maps ----

struct MapRow {
    int algo, pins;
    std::array<std::uint8_t, 23> addr;  // A0..A22 (0: none)
    std::array<std::uint8_t, 16> data;  // D0..D15 (0: none)
    std::uint8_t ce, oe, we, reset, wp, ryBy, byte, vpp, vcc, gnd, spare;
};

const MapRow kMaps[] = {
    {kAlgoJedecBufferPgm,
     40,
     {25, 24, 23, 22, 21, 20, 19, 18, 12, 11, 40, 10, 9, 8, 7, 6, 5, 44, 17, 41, 42, 33, 0},
     {29, 30, 31, 32, 36, 37, 38, 39},
     26, 28, 13, 14, 0, 16, 0, 15, 34, 27, 0},
    {kAlgoJedecBufferPgm,
     48,
     {27, 22, 21, 20, 19, 18, 17, 16, 10, 9, 42, 8, 7, 6, 5, 4, 3, 46, 15, 43, 44, 35, 2},
     {31, 32, 33, 34, 38, 39, 40, 41},
     28, 30, 11, 12, 0, 14, 0, 0, 36, 29, 25},
    {kAlgoJedecWordLockdown,
     48,
     {25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 9, 10, 13, 0},
     {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
     26, 28, 11, 12, 14, 15, 47, 0, 37, 27, 0},
};

// The adapter that algorithm 78's map does not serve.
constexpr int kAdapterNo78 = 313;

int PinOf(ParCtrl c) { return ParPinMap.C(c); }
void SetCtrl(ParCtrl c, int function) { SetParPinFunc(PinOf(c), function); }

// ---- Shared set-up ----

struct Family {
    int algo = 0;
    bool vppOn = false;       // the programming supply is on (VppOnOff)
    bool overrideOn = false;  // 12 V on RESET#
};
Family fam;

// The programming supply goes off first.
void PowerDown420() {
    PowerDownEngine([] {
        if (fam.vppOn) VppOnOff(0);
        fam.vppOn = false;
    });
}

void OverrideOff() {
    if (!fam.overrideOn) return;
    VppPinSwitch(kOverridePin, 0, kOverrideRest);
    fam.overrideOn = false;
}

void PowerDown78() {
    OverrideOff();
    SetCtrl(kCtrlOe, kParFuncHigh);
    SetCtrl(kCtrlCe, kParFuncHigh);
    HwFunc.WrReg(kParRegEngine, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

int LoadMap(int algo, int busTiming) {
    ClearParPinMap();
    const bool adapterRefused = algo == kAlgoJedecWordLockdown && CurDev.AdtNo == kAdapterNo78;
    const auto map = adapterRefused ? std::nullopt : JedecBufferPinMap(algo, PinInfo(CurDev.PinStyle).PinCount);
    if (!map) {
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName.c_str());
        return -1;
    }
    return LoadEngineMap(*map, busTiming);
}

// Pull mode 0 at VCC itself; the byte-wide maps have no BYTE# and no WP#/ACC.
void PowerUp(int op) {
    EnginePowerUp steps;
    steps.pullMode = 0;
    steps.pullAt33Above36 = false;
    PowerUpEngine(EngineVcc(op), steps);
}

int SetUp420(int op) {
    fam.algo = kAlgoJedecBufferPgm;
    DbgPrintf("----------------> 29F0x0pgY3");
    DbgPrintf(" DownNoOrg:%d", CurDevEntry.DownNo);
    if (LoadMap(kAlgoJedecBufferPgm, 0) != 1) return -1;
    OpState.Page = std::max(pg.Page, 1);
    DbgPrintf("Page:%d", OpState.Page);
    HwFunc.WrReg(kParRegBusSpeed, kBusSpeed);
    DbgPrintf("lcBusSpeed:%d", kBusSpeed);
    SetPollingMode(bmPolToggle);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + 1000));
    PowerUp(op);
    return 1;
}

int SetUp78(int op) {
    fam.algo = kAlgoJedecWordLockdown;
    DbgPrintf("----------------> 29Fx002Y3");
    DbgPrintf("DownNoOrg:%d DownNoY2:%d AdtNo:%d", CurDevEntry.DownNo, CurDev.DownNo, CurDev.AdtNo);
    if (LoadMap(kAlgoJedecWordLockdown, 1) != 1) return -1;
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    HwFunc.WrReg(kParRegBusSpeed, kBusSpeed);
    DbgPrintf("lcBusSpeed:%d", kBusSpeed);
    SetPollingMode(bmPolToggle);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + 200));
    DbgPrintf("pg.Tpwp:%d", pg.Tpwp);
    PowerUp(op);
    return 1;
}

constexpr JedecCommandSet kCommands = kJedecByteCommands;          // 5555h/2AAAh
constexpr JedecCommandSet kBufferCommands = kJedecShortByteCommands;  // 555h/2AAh

// The protection groups of the current layout and the dialog's marks.
bool Groups(ProtectTarget& t) {
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return false;
    t.groups.assign(tables.groups.begin(), tables.groups.end() - 1);
    t.marks = SectorProtByte.Get();
    return t.groups.size() <= t.marks.size();
}

// ---- Algorithm 420: byte-wide, write buffer ----

int ReadId420() {
    PowerScope power(PowerDown420);
    if (SetUp420(kOpRead) != 1) return -1;
    EngineJedecBus bus;
    JedecCommands(bus, kCommands).Autoselect();
    SetAddr32(0);
    std::array<std::uint16_t, 2> w{};
    if (bus.Read(w) != 1) return -1;
    IdRd = w[0] & 0xFF;
    IdRd2 = w[1] & 0xFF;
    DbgPrintf("MfgIdRd:0x%04x DevIdRd:0x%04X", IdRd, IdRd2);
    return 1;
}

int Read420(int type) {
    PowerScope power(PowerDown420);
    if (SetUp420(kOpRead) != 1) return -1;
    OpState.Page = kReadBlock;
    ReserveCmpBuf(kReadBlock);
    // The range may start anywhere: each block names its own address.
    return RdLoopChunk8(
        [] {
            SetAddr32(OpState.CurAddr);
            return RdParBlock(CurPageCells(), CmpBuf);
        },
        type);
}

// One page through the write buffer at CurAddr. The count and the confirm
// address follow the cells of this step, so a short first or last page of
// the range loads exactly what it holds.
int PgmBuffer420() {
    if (IsBufBlankChunk8()) return 1;
    const int n = CurPageCells();
    const std::uint32_t a = OpState.CurAddr;
    EngineJedecBus bus;
    JedecCommands cmd(bus, kBufferCommands);
    cmd.Unlock();
    WrAddr16Data8(a, kJedecWriteBuffer);
    HwFunc.WrReg(kParRegDataLow, n - 1);
    for (int i = 0; i < n; ++i) {
        HwFunc.WrReg(kParRegAddr0, static_cast<int>((a + static_cast<std::uint32_t>(i)) & 0xFF));
        HwFunc.WrReg(kParRegDataLow, static_cast<int>(PageCell(8, i)));
    }
    WrAddr16Data8(a + static_cast<std::uint32_t>(n) - 1, kJedecBufferConfirm);
    HwFunc.WrReg(kParRegOverPgm, 0);  // the engine polls the device
    return 1;
}

int Program420() {
    if (pg.Page < 1) {
        // Checked before anything is switched: a buffer of no bytes.
        LogPrintf("-%s: the device has no page size", CurDevName.c_str());
        return -1;
    }
    PowerScope power(PowerDown420);
    if (SetUp420(kOpProgram) != 1) return -1;
    VppOnOff(1);
    fam.vppOn = pg.Vpp != 0;
    return PgmLoopChunk(PgmBuffer420);
}

// Poll budget of the chip erase: at least one unit of 64 K cells.
int EraseTries420() {
    const int units = static_cast<int>(std::max<std::uint32_t>(CurDev.Size / 65536, 1));
    return units * (pg.Vpp != 0 ? 1500 : 3000);
}

int Erase420() {
    PowerScope power(PowerDown420);
    if (SetUp420(kOpProgram) != 1) return -1;
    VppOnOff(1);
    fam.vppOn = pg.Vpp != 0;
    EngineJedecBus bus;
    JedecCommands(bus, kCommands).ChipErase();
    return PollParReady(EraseTries420(), true);
}

// Dialog Read: each group's protection into the marks.
int RdSecProtY3_420() {
    DialogReadLevel();
    PowerScope power(PowerDown420);
    ProtectTarget t;
    if (!Groups(t)) return -1;
    if (SetUp420(kOpRead) != 1) return -1;
    EngineJedecBus bus;
    return SectorStatus29ROM(bus, t, 0);
}

// Dialog Write: protect all, unprotect all, protect the marked, with the
// programming supply on RESET#.
int PgmSecProtY3_420() {
    DialogReadLevel();
    PowerScope power([] {
        HwFunc.SetLevel(1, 0);
        HwFunc.SetLevel(2, 0);
        PowerDown420();
    });
    ProtectTarget t;
    if (!Groups(t)) return -1;
    if (SetUp420(kOpProgram) != 1) return -1;
    t.resetPin = PinOf(kCtrlReset);  // the map the set-up loaded
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.SetLevel(2, pg.Vpp / 10);
    EngineJedecBus bus;
    int r = SectorProtect29ROM(bus, t, t.resetPin, 0);
    if (r != -1) r = SectorUnProtect29ROM(bus, t, t.resetPin);
    if (r != -1) r = SectorProtect29ROM(bus, t, t.resetPin, 1);
    if (UsbFlush() != 1) r = -1;
    return r;
}

// ---- Algorithm 78: word-wide, lockdown ----

int ReadId78() {
    PowerScope power(PowerDown78);
    if (SetUp78(kOpRead) != 1) return -1;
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

int Read78(int type) {
    PowerScope power(PowerDown78);
    if (SetUp78(kOpRead) != 1) return -1;
    OpState.Page = kReadBlock;
    ReserveCmpBuf(2 * kReadBlock);
    return RdLoopChunk16(
        [] {
            SetParRdCount(10);
            SetAddr32(OpState.CurAddr);
            return RdParBlock(CurPageCells(), CmpBuf);
        },
        type);
}

// 12 V on RESET# lifts the lockdown for program and erase when the device
// has the mode and the user enabled it.
void OverrideOn() {
    if (SubAlgo1 != 1 || ProtectOverride != 1) return;
    VppPinSwitch(kOverridePin, 1, kOverrideLevel);
    fam.overrideOn = true;
}

int Program78() {
    if (SubAlgo1 != 0 && SubAlgo1 != 1) {
        // Only the command before each word (0) and the single-pulse mode
        // (1) program; any other choice would write nothing.
        LogPrintf("-%s: no program mode %d", CurDevName.c_str(), SubAlgo1);
        return -1;
    }
    PowerScope power(PowerDown78);
    if (SetUp78(kOpProgram) != 1) return -1;
    OverrideOn();
    EngineJedecBus bus;
    JedecCommands cmd(bus, kCommands);
    // The single-pulse program mode is entered once; then every write programs.
    const bool singlePulse = SubAlgo1 == 1;
    if (singlePulse) cmd.ProgramModeEntry();
    return PgmLoopWordAll([&cmd, singlePulse] {
        if (OpState.pgm_d == static_cast<std::uint32_t>(OpState.blankcharxx)) return 1;
        if (!singlePulse) cmd.Command(kJedecProgram);
        WrAddr16Data16(OpState.CurAddr, static_cast<std::uint16_t>(OpState.pgm_d));
        if (CurDev.PollMode == 6)
            HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        else
            HwFunc.WrReg(kParRegOverPgm, 0);
        return 1;
    });
}

int Erase78() {
    PowerScope power(PowerDown78);
    if (SetUp78(kOpProgram) != 1) return -1;
    OverrideOn();
    SetAddr32(0);
    EngineJedecBus bus;
    JedecCommands cmd(bus, kCommands);
    cmd.ChipErase();
    const int r = PollParReady(SubAlgo1 != 0 ? 10000 : 3000, true);
    cmd.Cycle(0x5555, kJedecReset);
    return r;
}

// Dialog Read: the lockdown of each group, by autoselect at group | 2.
int RdSecProtY3_78() {
    DialogReadLevel();
    PowerScope power(PowerDown78);
    ProtectTarget t;
    if (!Groups(t)) return -1;
    if (SetUp78(kOpRead) != 1) return -1;
    EngineJedecBus bus;
    JedecCommands(bus, kCommands).Autoselect();
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        SetAddr32(t.groups[g] | 2);
        // On the engine a read of the status word is a one-word block read.
        t.marks[g] = ChkParStatus0(1) == 1 ? 1 : 0;
    }
    return UsbFlush() == 1 ? 1 : -1;
}

// Dialog Write: the marked groups are locked down by command; the write
// succeeds when each of them reads locked. A group the user did not mark is
// not looked at: it may well stay open.
int PgmSecProtY3_78() {
    DialogReadLevel();
    PowerScope power(PowerDown78);
    ProtectTarget t;
    if (!Groups(t)) return -1;
    if (SetUp78(kOpProgram) != 1) return -1;
    EngineJedecBus bus;
    JedecCommands cmd(bus, kCommands);
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        if (!t.marks[g]) continue;
        cmd.SectorLockdown(t.groups[g]);
        HwFunc.Delay(200);
    }
    cmd.Reset();
    cmd.Autoselect();
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        if (!t.marks[g]) continue;
        SetAddr32(t.groups[g] | 2);
        if (ChkParStatus0(1) != 1) {
            LogPrintf("-Sector %d (%Xh) did not lock", static_cast<int>(g), t.groups[g]);
            return -1;
        }
    }
    return 1;
}

int Option420() { return ShowDevOptionOf(kAlgoJedecBufferPgm); }
int Option78() { return ShowDevOptionOf(kAlgoJedecWordLockdown); }

}  // namespace

std::optional<ParPinMapData> JedecBufferPinMap(int algo, int pinCount) {
    for (const MapRow& r : kMaps) {
        if (r.algo != algo || r.pins != pinCount) continue;
        ParPinMapData m;
        m.Addr.fill(kParNoLine);
        m.Data.fill(kParNoLine);
        m.Ctrl.fill(kParNoCtrl);
        std::copy(r.addr.begin(), r.addr.end(), m.Addr.begin());
        std::copy(r.data.begin(), r.data.end(), m.Data.begin());
        auto ctrl = [&m](ParCtrl c, std::uint8_t pin) { m.C(c) = pin ? pin : kParNoCtrl; };
        ctrl(kCtrlCe, r.ce);
        ctrl(kCtrlOe, r.oe);
        ctrl(kCtrlWe, r.we);
        ctrl(kCtrlReset, r.reset);
        ctrl(kCtrlWp, r.wp);
        ctrl(kCtrlRyBy, r.ryBy);
        ctrl(kCtrlByte, r.byte);
        ctrl(kCtrlVpp, r.vpp);
        ctrl(kCtrlVcc, r.vcc);
        ctrl(kCtrlGnd, r.gnd);
        ctrl(kCtrlSpare1, r.spare);
        return m;
    }
    return std::nullopt;
}

std::vector<std::pair<const char*, std::function<int()>>> JedecBufferEngineOptionRoutines() {
    return {{"RdSecProtY3_420", RdSecProtY3_420},
            {"PgmSecProtY3_420", PgmSecProtY3_420},
            {"RdSecProtY3_78", RdSecProtY3_78},
            {"PgmSecProtY3_78", PgmSecProtY3_78}};
}

void RegisterJedecBufferEngine() {
    AlgoRecord r;
    r.ReadId = ReadId420;
    r.Read = Read420;
    r.Program = Program420;
    r.Erase = Erase420;
    r.Option = Option420;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoJedecBufferPgm, r);
    AlgoRecord w;
    w.ReadId = ReadId78;
    w.Read = Read78;
    w.Program = Program78;
    w.Erase = Erase78;
    w.Option = Option78;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoJedecWordLockdown, w);
}

}  // namespace fennick
