#include "algo/parallel/jedec_nor_engine.h"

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
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/bounded_wait.h"
#include "engine/bus/parallel_engine.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

// ---- Pins ----

// A signal of the family's pin maps: an address line, a data line or a control.
struct Signal {
    enum Kind { Addr, Ctrl } kind;
    int index;
};
constexpr Signal A(int n) { return {Signal::Addr, n}; }
constexpr Signal C(ParCtrl c) { return {Signal::Ctrl, c}; }
// One signal moved to a pin (0: the signal has no pin).
struct Move {
    Signal signal;
    int pin;
};

struct BaseMap {
    std::array<std::uint8_t, 19> addr;  // A0..A18
    std::array<std::uint8_t, 16> data;  // D0..D15
    std::uint8_t ce, oe, we, reset, wp, byte;
};

// TSOP48 and SOP44 as the data sheets number them, as socket pins.
constexpr BaseMap k48Pins{{25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16},
                          {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
                          26,
                          28,
                          11,
                          12,
                          14,
                          47};
constexpr BaseMap k44Pins{{13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4},
                          {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33},
                          14,
                          16,
                          45,
                          46,
                          0,
                          35};

// Variants, tried in order: the package's pin count, the names (empty: any
// other device), the base map and what differs from it. A row without a base
// has no map: the device is refused.
struct PinVariant {
    int pins;
    std::initializer_list<const char*> names;
    const BaseMap* base;
    std::initializer_list<Move> moves;
};

const PinVariant kPinVariants[] = {
    {44,
     {"MSP55LV128", "MSP55LV256"},
     &k44Pins,
     {{A(8), 43},
      {A(9), 42},
      {A(10), 41},
      {A(11), 40},
      {A(12), 39},
      {A(13), 38},
      {A(14), 37},
      {A(15), 36},
      {A(16), 35},
      {A(19), 44},
      {A(20), 45},
      {A(21), 3},
      {A(22), 34},
      {C(kCtrlWe), 46},
      {C(kCtrlReset), 0},
      {C(kCtrlByte), 0}}},
    {44,
     {"MX26L6420"},
     &k44Pins,
     {{A(19), 45}, {A(20), 46}, {A(21), 3}, {C(kCtrlWe), 35}, {C(kCtrlReset), 0}, {C(kCtrlByte), 0}}},
    {44, {"MX29LV160"}, &k44Pins, {{A(19), 45}, {C(kCtrlWe), 46}, {C(kCtrlReset), 3}}},
    {44, {"Am29F400B"}, &k44Pins, {{A(18), 3}, {C(kCtrlRyBy), 4}}},
    {44, {}, &k44Pins, {{C(kCtrlRyBy), 3}}},
    {48, {"MX29LV128"}, &k48Pins, {{A(19), 9}, {A(20), 10}, {A(21), 13}, {A(22), 15}}},
    {48,
     {"MX29LV160", "MX29LV320", "MX29LV640", "S29JL032"},
     &k48Pins,
     {{A(19), 9}, {A(20), 10}, {A(21), 13}, {C(kCtrlRyBy), 15}}},
    {48, {}, &k48Pins, {{A(19), 15}, {A(20), 10}, {A(21), 9}}},
    {56, {"Am29BL802CB"}, &k48Pins, {{A(19), 9}, {A(20), 10}, {A(21), 13}, {C(kCtrlRyBy), 15}}},
    {56, {}, nullptr, {}},
};

bool NameMatches(const PinVariant& v, std::string_view name) {
    if (v.names.size() == 0) return true;
    return std::any_of(v.names.begin(), v.names.end(),
                       [name](const char* n) { return name.find(n) != std::string_view::npos; });
}

// ---- Device flags and family state ----

constexpr std::uint32_t kFlagUnlockBypass = 0x0100;
constexpr std::uint32_t kFlagSectorErase = 0x1000;
constexpr std::uint32_t kFlagAcc = 0x2000;
constexpr std::uint32_t kFlagNoAccErase = 0x8000;

constexpr int kPollModeD7 = 7, kPollModeToggle = 17;
constexpr int kBusSpeed = 5;
constexpr int kIdWords = 16;
constexpr int kOpProgram = 1, kOpRead = 2;

// Manufacturers (rows of the maker table).
constexpr int kMfgHynix = 21, kMfgMacronix = 30, kMfgSamsung = 46, kMfgSt = 49, kMfgSst = 56, kMfgToshiba = 59;

// The sector-erase status: 600 reads, 1 ms before each.
constexpr int kSectorEraseTries = 600;
constexpr std::uint32_t kSectorEraseTryUs = 1000;

struct Family {
    bool unlockBypass = false, sectorErase = false, acc = false, noAccErase = false, dualDie = false;
    int vhh = 0;  // protection voltage, 0.1 V
};
Family fam;

// The unlock-address pairs and cycle forms of the family's commands.
constexpr JedecCommandSet kCommands{0x5555, 0x2AAA, JedecForm::Addr16Byte, false};
constexpr JedecCommandSet kWordCommands{0x5555, 0x2AAA, JedecForm::Addr16Word, false};
constexpr JedecCommandSet kBypassEntry{0x555, 0x2AA, JedecForm::Addr16Byte, false};
// Two byte-wide dies side by side: commands doubled, the pair swapped for erase.
constexpr JedecCommandSet kDualDieErase{0xAAA, 0x555, JedecForm::Addr16Word, true};
constexpr JedecCommandSet kDualDieProgram{0x555, 0xAAA, JedecForm::Addr16Word, true};

using EngineBus = EngineJedecBus;

int PinOf(ParCtrl c) { return ParPinMap.C(c); }

void PowerDown() { PowerDownEngine(); }

int PollingModeOf(int pollMode) {
    // Any other value gets the data-bit-7 polling too, never the mode of a
    // device set up before.
    return pollMode == kPollModeToggle ? bmPolToggle : bmPolD7;
}

// The family set-up before every entry: 1 with the part powered, or -1 before
// any supply is switched when the package has no map.
int SetUp(int op) {
    const std::uint32_t flags = CurDev.DevFlags;
    fam.dualDie = DevNameHas("MSP55LV256");
    fam.unlockBypass = (flags & kFlagUnlockBypass) && !fam.dualDie;
    fam.sectorErase = flags & kFlagSectorErase;
    fam.acc = flags & kFlagAcc;
    fam.noAccErase = flags & kFlagNoAccErase;
    fam.vhh = pg.Vpp != 0 ? pg.Vpp / 10 : pg.Vccp < 290 ? 100 : 120;
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    DbgPrintf("AddrMod:%x", OpState.AddrMod);
    DbgPrintf("UnlockBypass:%04x", flags & kFlagUnlockBypass);
    DbgPrintf("ACC         :%04x", flags & kFlagAcc);
    DbgPrintf("NoAccEra    :%04x", flags & kFlagNoAccErase);
    DbgPrintf("DownNo:%d SchNo:%d", CurDev.DownNo, SchNo);
    DbgPrintf("pg.Vccp:%d pg.Vpp:%d Vhh:%d", pg.Vccp, pg.Vpp, fam.vhh);

    DbgPrintf("----------------> 29Fx00Y3");
    DbgPrintf("DownNoOrg:%d", CurDevEntry.DownNo);
    ClearParPinMap();
    const auto map = JedecNorPinMap(PinInfo(CurDev.PinStyle).PinCount, CurDevName);
    if (!map) {
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName);
        return -1;
    }
    if (LoadEngineMap(*map, 1) != 1) return -1;

    HwFunc.WrReg(kParRegBusSpeed, kBusSpeed);
    DbgPrintf("lcBusSpeed:%d", kBusSpeed);
    SetPollingMode(PollingModeOf(CurDev.PollMode));
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + 200));
    DbgPrintf("pg.Tpwp:%d", pg.Tpwp);

    PowerUpEngine(EngineVcc(op), {});
    return 1;
}

// ---- Entries ----

int ReadId() {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    EngineBus bus;
    JedecCommands(bus, kCommands).Autoselect();
    SetAddr32(pg.MfgId == 0x1C ? 0x100 : 0);
    std::array<std::uint16_t, kIdWords> words{};
    if (bus.Read(words) != 1) return -1;
    IdRd = words[0];
    IdRd2 = words[1];
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return 1;
}

int Read(int type) {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    return RdParWords16(type);
}

int Program() {
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    if (fam.acc) {
        VppOnOff(1);
        HwFunc.Delay(10);
    }
    EngineBus bus;
    std::array<std::uint32_t, 4> prefix{};
    if (fam.dualDie) {
        prefix = JedecCommands(bus, kDualDieProgram).ProgramPrefix();
    } else if (fam.unlockBypass) {
        JedecCommands(bus, kBypassEntry).EnterBypass();
        prefix = kJedecBypassPrefix;
    } else {
        prefix = JedecCommands(bus, kCommands).ProgramPrefix();
    }
    for (std::uint32_t p : prefix) WrFpgaReg32(kParRegPgmPrefix, p);
    // The engine runs the prefix, the data write and its status polling for
    // every word; a word equal to the blank value is left as it is.
    const int r = PgmLoopWordAll([] {
        if (OpState.pgm_d == static_cast<std::uint32_t>(OpState.blankcharxx)) return 1;
        SetAddr32(OpState.CurAddr);
        HwFunc.WrReg(kParRegDataHigh, static_cast<int>((OpState.pgm_d >> 8) & 0xFF));
        HwFunc.WrReg(kParRegPgmCycle, static_cast<int>(OpState.pgm_d & 0xFF));
        return 1;
    });
    if (fam.acc) {
        VppOnOff(0);
        HwFunc.Delay(10);
    }
    return r;
}

// Poll tries of about 1 ms for a chip erase.
int ChipEraseTries() {
    // At least one unit: a part below 64 K cells still gets its erase time.
    int t = static_cast<int>(std::max<std::uint32_t>(CurDev.Size / 65536, 1)) * 30;
    if (!fam.noAccErase) t *= 4;
    if (CurMfgNo == kMfgSst) t = 10;
    if (CurMfgNo == kMfgMacronix) t *= 2;
    if (CurDevName.rfind("MSP55LV128", 0) == 0) t = 2000;
    t *= 80;
    if (DevNameHas("MSP55LV256")) t = 1800;
    return t;
}

int ChipErase() {
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    const int tries = ChipEraseTries();
    DbgPrintf("Chip Erase Time : Approximately %d Sec", tries / 1000);
    if (!fam.noAccErase) {
        VppOnOff(1);
        HwFunc.Delay(10);
    }
    EngineBus bus;
    if (fam.dualDie) {
        JedecCommands(bus, kDualDieErase).ChipErase();
        HwFunc.DelayMs(1);
    } else {
        JedecCommands(bus, kCommands).ChipErase();
    }
    // Each try is a read of the status over the link, about 1 ms.
    const int r = PollParReady(tries, true);
    if (!fam.noAccErase) {
        VppOnOff(0);
        HwFunc.Delay(10);
    }
    return r;
}

// Done when DQ7 reads 1, DQ6 stops toggling or the word reads erased.
int ToggleWait(std::uint32_t sector) {
    int tries = 0;
    HwFunc.Delay(kSectorEraseTryUs);
    const WaitOutcome w = WaitUntil({kSectorEraseTries, kSectorEraseTryUs, false}, [&tries, sector] {
        ++tries;
        if (RdParBlock(2) != 1) return -1;
        const std::uint16_t a = UsbRbWord(0), b = UsbRbWord(1);
        DbgPrintf("%08x %03d %04x %04x", sector, tries, a, b);
        return (a & 0x80) || ((a ^ b) & 0x40) == 0 || a == 0xFFFF ? 1 : 0;
    });
    if (w == WaitOutcome::TimedOut) DbgPrintf("%08x %03d %04x", sector, tries, UsbRbWord(0));
    return WaitResult(w);
}

int SectorErase() {
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    if (!fam.noAccErase) {
        VppOnOff(1);
        HwFunc.Delay(10);
    }
    DbgPrintf("EraSector Start ----------------");
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return -1;
    EngineBus bus;
    JedecCommands cmd(bus, kWordCommands);
    int r = 1;
    // Every sector that holds a cell of the range, once, from its start.
    for (std::size_t s = 0; s + 1 < tables.sectors.size() && r == 1; ++s) {
        const std::uint32_t start = tables.sectors[s], next = tables.sectors[s + 1];
        if (next <= ChipStart || start > ChipEnd) continue;
        const std::uint32_t size = next - start;
        DbgPrintf("Addr: %Xh", start);
        DbgPrintf("SectorSize: %d (%Xh)", size, size);
        r = AddrModCheck(start);
        if (r != 1) break;
        SetAddr32(start);
        cmd.SectorErase(start);
        r = ToggleWait(start);
    }
    if (r == 1) r = FinalPollingCheck(ChipEnd);
    if (!fam.noAccErase) {
        VppOnOff(0);
        HwFunc.Delay(10);
    }
    return r;
}

int Erase() { return (CurDev.DevFlags & kFlagSectorErase) ? SectorErase() : ChipErase(); }

// The protection groups and the part's quirks for the protection routines.
ProtectTarget Target(const SectorTables& tables) {
    ProtectTarget t;
    t.groups.assign(tables.groups.begin(), tables.groups.end() - 1);
    t.marks = SectorProtByte.Get();
    t.resetPin = PinOf(kCtrlReset);
    t.a9Pin = ParPinMap.Addr[9];
    t.oePin = PinOf(kCtrlOe);
    t.cePin = PinOf(kCtrlCe);
    const bool k8q = CurDevName.rfind("K8Q2815UQB", 0) == 0;
    t.addressGroupFirst = k8q;
    t.shortUnprotectVerify = CurMfgNo == kMfgSamsung && !k8q && !DevNameHas("K8P1615UQB") &&
                             !DevNameHas("K8P3215UQB") && !DevNameHas("K8P6415UQB");
    t.pulseResetFirst = pg.MfgId == 0xDDDA && pg.DevId == 0x227E;
    t.plainVerifyForm1 = CurMfgNo == kMfgToshiba && (pg.DevId == 0xCF || pg.DevId == 0xCD || pg.DevId == 0x4F);
    t.offsetVerifyForm3 = CurMfgNo == kMfgHynix || CurMfgNo == kMfgSt;
    return t;
}

// Dialog Read: every group's protection into the protect marks.
int ReadProtection() {
    DialogReadLevel();
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return -1;
    EngineBus bus;
    return SectorStatus29ROM(bus, Target(tables), (CurDev.DevFlags & kFlagSectorErase) ? 1 : 0);
}

// Dialog Write and Security: protect all, unprotect all, protect the marked.
int SecUnProtect29LVY3() {
    DialogReadLevel();
    const ProtectMethod* method = JedecProtectMethod(SubAlgo1);
    if (!method) {
        DbgPrintf("Wrong setting");
        LogPrintf("%s: no protection method %d", CurDevName, SubAlgo1);
        return -1;
    }
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return -1;
    const ProtectTarget t = Target(tables);
    const bool needsReset = SubAlgo1 == 0 || SubAlgo1 == 2 || SubAlgo1 == 5;
    if (needsReset && t.resetPin == kParNoCtrl) {
        LogPrintf("%s: the package has no RESET# pin for its protection method", CurDevName);
        return -1;
    }
    HwFunc.SetLevel(1, fam.vhh);
    HwFunc.SetLevel(2, fam.vhh);
    HwFunc.Delay(10);
    EngineBus bus;
    int r = RunProtectSequence(bus, t, *method);
    HwFunc.SetLevel(1, 0);
    HwFunc.SetLevel(2, 0);
    HwFunc.Delay(10);
    if (UsbFlush() != 1) r = -1;
    return r;
}

int Option() { return ShowDevOptionOf(kAlgoJedecNor); }

}  // namespace

std::optional<ParPinMapData> JedecNorPinMap(int pinCount, std::string_view deviceName) {
    for (const PinVariant& v : kPinVariants) {
        if (v.pins != pinCount || !NameMatches(v, deviceName)) continue;
        if (!v.base) return std::nullopt;
        ParPinMapData m;
        m.Addr.fill(kParNoLine);
        m.Data.fill(kParNoLine);
        m.Ctrl.fill(kParNoCtrl);
        const BaseMap& b = *v.base;
        std::copy(b.addr.begin(), b.addr.end(), m.Addr.begin());
        std::copy(b.data.begin(), b.data.end(), m.Data.begin());
        auto ctrl = [](std::uint8_t pin) { return pin ? pin : kParNoCtrl; };
        m.C(kCtrlCe) = b.ce;
        m.C(kCtrlOe) = b.oe;
        m.C(kCtrlWe) = b.we;
        m.C(kCtrlReset) = ctrl(b.reset);
        m.C(kCtrlWp) = ctrl(b.wp);
        m.C(kCtrlByte) = ctrl(b.byte);
        for (const Move& mv : v.moves) {
            if (mv.signal.kind == Signal::Addr)
                m.Addr[static_cast<std::size_t>(mv.signal.index)] = static_cast<std::uint8_t>(mv.pin);
            else
                m.Ctrl[static_cast<std::size_t>(mv.signal.index)] = ctrl(static_cast<std::uint8_t>(mv.pin));
        }
        return m;
    }
    return std::nullopt;
}

std::vector<std::pair<const char*, std::function<int()>>> JedecNorOptionRoutines() {
    return {{"RdSecProtY3_46", ReadProtection}, {"SecUnProtect29LVY3", SecUnProtect29LVY3}};
}

void RegisterJedecNorEngine() {
    AlgoRecord r;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Security = SecUnProtect29LVY3;
    r.Option = Option;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoJedecNor, r);
}

}  // namespace fennick
