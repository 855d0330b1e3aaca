#include "algo/parallel/jedec_boot16_engine.h"

#include <algorithm>
#include <array>
#include <initializer_list>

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

constexpr int kOpWrite = 1, kOpRead = 2;
constexpr int kBusSpeed = 6;
constexpr int kPollModeToggle = 17;
constexpr int kEraseTries = 10000;
constexpr int kOverrideLevel = 120, kVppRest = 20;
constexpr int kProtectLevel = 120, kProtectRest = 50;
constexpr int kProtectTries = 25, kUnprotectPulses = 1000;
constexpr int kPkgPlcc = 1;

struct Family {
    int resetLevel = 0;  // 0.1 V on RESET# for program and erase (0: none)
    bool resetOn = false, vppOn = false;
};
Family fam;

int PinOf(ParCtrl c) { return ParPinMap.C(c); }
void SetCtrl(ParCtrl c, int function) { SetParPinFunc(PinOf(c), function); }

ParPinMapData Map(std::initializer_list<std::uint8_t> addr, std::initializer_list<std::uint8_t> data,
                  std::uint8_t ce, std::uint8_t oe, std::uint8_t we, std::uint8_t reset, std::uint8_t aux) {
    ParPinMapData m;
    m.Addr.fill(kParNoLine);
    m.Data.fill(kParNoLine);
    m.Ctrl.fill(kParNoCtrl);
    std::copy(addr.begin(), addr.end(), m.Addr.begin());
    std::copy(data.begin(), data.end(), m.Data.begin());
    auto ctrl = [&m](ParCtrl c, std::uint8_t pin) { m.C(c) = pin ? pin : kParNoCtrl; };
    ctrl(kCtrlCe, ce);
    ctrl(kCtrlOe, oe);
    ctrl(kCtrlWe, we);
    ctrl(kCtrlReset, reset);
    ctrl(kCtrlWp, aux);  // the auxiliary control, driven high
    return m;
}

void SuppliesOff() {
    if (fam.resetOn) VppPinSwitch(PinOf(kCtrlReset), 0, OpState.VCCP);
    fam.resetOn = false;
    if (fam.vppOn) HwFunc.VppOnOff(0, kVppRest);
    fam.vppOn = false;
}

void PowerDown() { PowerDownEngine(SuppliesOff); }

int SetUp(int op) {
    DbgPrintf("----------------> 49F1025Y3");
    ClearParPinMap();
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    const auto map = BootBlock16PinMap(pkg.PinCount, pkg.PkgKind == kPkgPlcc);
    if (!map) {
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName.c_str());
        return -1;
    }
    if (LoadEngineMap(*map, 1) != 1) return -1;
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    HwFunc.WrReg(kParRegBusSpeed, kBusSpeed);
    DbgPrintf("lcBusSpeed:%d", kBusSpeed);
    SetPollingMode(CurDev.PollMode == kPollModeToggle ? bmPolToggle : bmPolD7);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + 100));
    // Pull mode 0; 5 ms for VCC, the auxiliary control (in the WP#/ACC
    // place) raised with RESET#, and 10 ms for the engine.
    EnginePowerUp steps;
    steps.pullMode = 0;
    steps.wpLowFirst = false;
    steps.vccSettleMs = 5;
    steps.waitAfterReset = false;
    steps.settleMs = 10;
    PowerUpEngine(EngineVcc(op), steps);
    return 1;
}

// The programming supply and RESET# for program and erase, by SubAlgo1.
void SuppliesOn() {
    if (pg.Vpp != 0) {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        fam.vppOn = true;
    }
    int level = 0;
    if (SubAlgo1 == 1 && ProtectOverride == 1) level = kOverrideLevel;
    if (SubAlgo1 == 2) level = pg.Vpp / 10;
    if (level && PinOf(kCtrlReset) != kParNoCtrl) {
        VppPinSwitch(PinOf(kCtrlReset), 1, level);
        fam.resetOn = true;
    }
}

constexpr JedecCommandSet kCommands = kJedecByteCommands;

int ReadId() {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    EngineJedecBus bus;
    JedecCommands(bus, kCommands).Autoselect();
    SetAddr32(0);
    std::array<std::uint16_t, 2> w{};
    if (bus.Read(w) != 1) return -1;
    // An identifier whose expected high byte is 0 is taken as 8 bits.
    IdRd = (pg.MfgId >> 8) ? w[0] : (w[0] & 0xFF);
    IdRd2 = (pg.DevId >> 8) ? w[1] : (w[1] & 0xFF);
    DbgPrintf("MfgIdRd:0x%04x DevIdRd:0x%04X", IdRd, IdRd2);
    return 1;
}

int Read(int type) {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    return RdParWords16(type);
}

int Program() {
    PowerScope power(PowerDown);
    if (SetUp(kOpWrite) != 1) return -1;
    EngineJedecBus bus;
    JedecCommands cmd(bus, kCommands);
    for (std::uint32_t p : cmd.ProgramPrefix()) WrFpgaReg32(kParRegPgmPrefix, p);
    SuppliesOn();
    return PgmLoopWordAll([&cmd] {
        if (OpState.pgm_d == static_cast<std::uint32_t>(OpState.blankcharxx)) return 1;
        if (SubAlgo1 == 2) {
            cmd.Command(kJedecProgram);
            WrAddr32Data16(OpState.CurAddr, static_cast<std::uint16_t>(OpState.pgm_d));
            HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
            return 1;
        }
        SetAddr32(OpState.CurAddr);
        HwFunc.WrReg(kParRegDataHigh, static_cast<int>((OpState.pgm_d >> 8) & 0xFF));
        HwFunc.WrReg(kParRegPgmCycle, static_cast<int>(OpState.pgm_d & 0xFF));
        return 1;
    });
}

int Erase() {
    PowerScope power(PowerDown);
    if (SetUp(kOpWrite) != 1) return -1;
    SuppliesOn();
    EngineJedecBus bus;
    JedecCommands(bus, kCommands).ChipErase();
    if (SubAlgo1 == 2) {
        HwFunc.DelayMs(500);
        return 1;
    }
    return PollParReady(kEraseTries, true);
}

// ---- Boot-block lockout ----

int RdBootBlockY3_41() {
    DialogReadLevel();
    int r = -1;
    {
        PowerScope power(PowerDown);
        if (SetUp(kOpRead) == 1) {
            EngineJedecBus bus;
            JedecCommands cmd(bus, kCommands);
            cmd.Autoselect();
            SetAddr32(2);
            std::uint16_t w = 0;
            if (bus.ReadWord(w) == 1) {
                LogPrintf(w & 1 ? "Boot block lockout enabled." : "Boot block lockout disabled.");
                r = 1;
            }
            cmd.Reset();
        }
    }
    HwFunc.Reset();
    return r;
}

int PgmBootBlockY3_41() {
    DialogReadLevel();
    int r = -1;
    {
        PowerScope power(PowerDown);
        if (SetUp(kOpWrite) == 1) {
            EngineJedecBus bus;
            JedecCommands cmd(bus, kCommands);
            cmd.EraseSetup();
            cmd.Cycle(0x5555, 0x40);
            HwFunc.DelayMs(1000);
            r = UsbFlush() == 1 ? 1 : -1;
        }
    }
    HwFunc.Reset();
    return r;
}

// ---- Sector protection of algorithm 52 ----

struct Pins {
    int a9, oe, ce;
};
Pins HvPins() { return {ParPinMap.Addr[9], PinOf(kCtrlOe), PinOf(kCtrlCe)}; }

void WePulse(std::uint32_t us, bool ms = false) {
    SetCtrl(kCtrlWe, kParFuncLow);
    if (ms)
        HwFunc.DelayMs(us);
    else
        HwFunc.Delay(us);
    SetCtrl(kCtrlWe, kParFuncHigh);
}

// Bit 0 of the word at the address set: 0, 1, or -1 when the read failed.
int Bit0Here() {
    EngineJedecBus bus;
    std::uint16_t w = 0;
    if (bus.ReadWord(w) != 1) return -1;
    return w & 1;
}
int Bit0(std::uint32_t address) {
    SetAddr32(address);
    return Bit0Here();
}

int Protect52(const ProtectTarget& t, bool selected) {
    const Pins p = HvPins();
    HwFunc.VppPin(p.a9, 1);
    int r = 1;
    for (std::size_t g = 0; g < t.groups.size() && r == 1; ++g) {
        if (selected && !t.marks[g]) continue;
        r = -1;
        // The group's address once; each try's verify leaves A1 set for the next pulse.
        SetAddr32(t.groups[g]);
        for (int k = 0; k < kProtectTries && r != 1; ++k) {
            HwFunc.VppPin(p.oe, 1);
            HwFunc.Delay(4);
            WePulse(100);
            HwFunc.VppPin(p.oe, 0);
            SetAddr32(t.groups[g] | 0x02);
            HwFunc.Delay(4);
            if (Bit0Here() == 1) r = 1;
        }
    }
    HwFunc.VppPin(p.a9, 0);
    SetCtrl(kCtrlWe, kParFuncWe);
    return r;
}

int Unprotect52(const ProtectTarget& t) {
    const Pins p = HvPins();
    HwFunc.VppPin(p.a9, 1);
    std::size_t g = 0;
    int r = t.groups.empty() ? 1 : -1;
    for (int pulse = 0; pulse < kUnprotectPulses && r != 1; ++pulse) {
        SetAddr32(t.groups[g] | 0x9000);
        HwFunc.VppPin(p.ce, 1);
        HwFunc.VppPin(p.oe, 1);
        HwFunc.Delay(4);
        WePulse(10, true);
        HwFunc.VppPin(p.ce, 0);
        HwFunc.VppPin(p.oe, 0);
        for (g = 0; g < t.groups.size(); ++g) {
            HwFunc.Delay(4);
            const int b = Bit0(t.groups[g] | 0x42);
            if (b != 0) break;
        }
        if (g == t.groups.size()) r = 1;
    }
    HwFunc.VppPin(p.a9, 0);
    SetCtrl(kCtrlWe, kParFuncWe);
    return r;
}

bool Groups(ProtectTarget& t) {
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return false;
    t.groups.assign(tables.groups.begin(), tables.groups.end() - 1);
    t.marks = SectorProtByte.Get();
    return t.groups.size() <= t.marks.size();
}

// The sector-protection dialog's Write (and, before, its Read too): protect
// all, unprotect, protect the marked groups.
int SecProtCbY3() {
    DialogReadLevel();
    ProtectTarget t;
    if (!Groups(t)) return -1;
    PowerScope power([] {
        HwFunc.SetLevel(1, kProtectRest);
        HwFunc.SetLevel(2, kProtectRest);
        PowerDown();
    });
    if (SetUp(kOpWrite) != 1) return -1;
    HwFunc.SetLevel(1, kProtectLevel);
    HwFunc.SetLevel(2, kProtectLevel);
    HwFunc.Delay(100);
    int r = Protect52(t, false);
    if (r != -1) r = Unprotect52(t);
    if (r != -1) r = Protect52(t, true);
    if (UsbFlush() != 1) r = -1;
    return r;
}

// The dialog's Read: each group's protect bit with 12 V on A9, nothing written.
int RdSecProtY3_52() {
    DialogReadLevel();
    ProtectTarget t;
    if (!Groups(t)) return -1;
    PowerScope power([] {
        HwFunc.SetLevel(1, kProtectRest);
        HwFunc.SetLevel(2, kProtectRest);
        PowerDown();
    });
    if (SetUp(kOpRead) != 1) return -1;
    HwFunc.SetLevel(1, kProtectLevel);
    HwFunc.SetLevel(2, kProtectLevel);
    HwFunc.Delay(100);
    const Pins p = HvPins();
    HwFunc.VppPin(p.a9, 1);
    HwFunc.Delay(10);
    int r = 1;
    for (std::size_t g = 0; g < t.groups.size() && r == 1; ++g) {
        const int b = Bit0(t.groups[g] | 0x02);
        if (b < 0) r = -1;
        t.marks[g] = b == 1 ? 1 : 0;
    }
    HwFunc.VppPin(p.a9, 0);
    HwFunc.Delay(10);
    if (UsbFlush() != 1) r = -1;
    return r;
}

int Option() { return ShowDevOptionOf(kAlgoBootBlock16); }

}  // namespace

std::optional<ParPinMapData> BootBlock16PinMap(int pinCount, bool plcc) {
    switch (pinCount) {
        case 40:
            return Map({35, 36, 37, 38, 39, 40, 41, 42, 43, 5, 6, 7, 8, 9, 10, 11},
                       {33, 32, 31, 30, 29, 28, 27, 26, 24, 23, 22, 21, 20, 19, 18, 17}, 16, 34, 13, 0, 15);
        case 44:
            if (plcc)
                return Map({26, 27, 28, 29, 30, 31, 32, 33, 34, 37, 38, 39, 40, 41, 42, 43},
                           {23, 22, 21, 20, 19, 18, 17, 16, 13, 12, 11, 10, 9, 8, 7, 6}, 5, 24, 45, 0, 4);
            return Map({13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4},
                       {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33}, 14, 16, 45, 46, 3);
        case 48:
            return Map({25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16},
                       {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45}, 26, 28, 11, 12, 13);
        default:
            return std::nullopt;
    }
}

std::vector<std::pair<const char*, std::function<int()>>> JedecBoot16OptionRoutines() {
    return {{"RdBootBlockY3_41", RdBootBlockY3_41},
            {"PgmBootBlockY3_41", PgmBootBlockY3_41},
            {"RdSecProtY3_52", RdSecProtY3_52},
            {"SecProtCbY3", SecProtCbY3}};
}

void RegisterJedecBoot16Engine() {
    AlgoRecord r;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Option = Option;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoBootBlock16, r);
}

}  // namespace fennick
