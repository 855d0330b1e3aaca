#include "algo/parallel/jedec_byte_engine.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "algo/parallel/jedec_byte_protect.h"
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
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kBusSpeed = 4;
constexpr int kReadBlock = 0x4000;
constexpr int kAlgo27 = 27;
constexpr int kAdapterNoPins = 232;
constexpr int kDownNo313 = 313;
constexpr int kPollModeD7 = 7, kPollModeToggle = 17;
constexpr int kProtectLevel = 120, kProtectLevelLow = 100;
constexpr int kCommandPollTries = 200;  // the end of a protect command

// The maker (a row of the maker table) with its own protection level.
constexpr int kMfgEon = 80;

struct Family {
    bool unlockBypass = false, type1 = false, acc = false, resetOnPin9 = false;
    bool vppOn = false;
};
Family fam;

int PinOf(ParCtrl c) { return ParPinMap.C(c); }
void SetCtrl(ParCtrl c, int function) { SetParPinFunc(PinOf(c), function); }

// A map from lists of socket pins (0: no pin).
ParPinMapData Map(std::initializer_list<std::uint8_t> addr, std::initializer_list<std::uint8_t> data,
                  std::uint8_t ce, std::uint8_t oe, std::uint8_t we, std::uint8_t reset, std::uint8_t ryBy,
                  std::uint8_t wp = 0) {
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
    ctrl(kCtrlRyBy, ryBy);
    ctrl(kCtrlWp, wp);
    return m;
}

// The engine as the protection methods' bus: their CE# and write-pulse
// latches become the CE# pin and the WE# pin taken from the engine and given
// back. The methods read the same address again and again, while a block
// read of the engine steps its address registers: each read puts them back.
class EngineMethodBus : public EngineJedecBus {
public:
    void Write(std::uint32_t address, std::uint32_t data, JedecForm form) override {
        const bool full = form == JedecForm::Addr32Byte || form == JedecForm::Addr32Word;
        at_ = full ? address : (at_ & 0xFFFF0000u) | (address & 0xFFFFu);
        EngineJedecBus::Write(address, data, form);
    }
    void SetAddress(std::uint32_t address) override {
        at_ = address;
        EngineJedecBus::SetAddress(address);
    }
    void SetAddressLow(std::uint8_t low) override {
        at_ = (at_ & ~0xFFu) | low;
        EngineJedecBus::SetAddressLow(low);
    }
    int Read(std::span<std::uint16_t> words) override {
        const int r = EngineJedecBus::Read(words);
        SetAddr32(at_);
        return r;
    }
    void Latch(int latch, int value) override {
        constexpr int kCeLatch = 3, kCeLow = 254, kWeLatch = 4, kWeLow = 11;
        if (latch == kCeLatch) return SetCtrl(kCtrlCe, value == kCeLow ? kParFuncLow : kParFuncHigh);
        if (latch == kWeLatch) return SetCtrl(kCtrlWe, value == kWeLow ? kParFuncLow : kParFuncWe);
        HwFunc.WrReg(latch, value);
    }

private:
    std::uint32_t at_ = 0;
};

// The programming supply goes off first.
void PowerDown() {
    PowerDownEngine([] {
        if (fam.vppOn) VppOnOff(0);
        fam.vppOn = false;
    });
}

int AlgoOrg() { return static_cast<int>(CurDevEntry.Algo); }

int SetUp(int op) {
    const std::uint32_t f = CurDev.DevFlags;
    if (AlgoOrg() == kAlgo27) {
        fam = {(f & 0x0100) != 0, false, false, false};
    } else {
        fam = {(f & 0x0200) != 0, (f & 0x0400) != 0, (f & 0x1000) != 0, (f & 0x0100) != 0};
    }
    DbgPrintf("----------------> 29F0x0Y3");
    ClearParPinMap();
    const auto map = JedecByteEnginePinMap(PinInfo(CurDev.PinStyle).PinCount, AlgoOrg(),
                                           static_cast<int>(CurDev.AdtNo), static_cast<int>(CurDevEntry.DownNo),
                                           fam.resetOnPin9);
    DbgPrintf(" UnlockBypess:%x", fam.unlockBypass);
    DbgPrintf(" Type1:%x", fam.type1);
    DbgPrintf(" ACC:%x", fam.acc);
    DbgPrintf(" SchNo:%d", SchNo);
    DbgPrintf(" SubAlgo:0x%X SubAlgo1:0x%X", SubAlgo, SubAlgo1);
    if (!map) {
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package or adapter", CurDevName.c_str());
        return -1;
    }
    if (LoadEngineMap(*map, 0) != 1) return -1;
    HwFunc.WrReg(kParRegBusSpeed, kBusSpeed);
    DbgPrintf("lcBusSpeed:%d", kBusSpeed);
    // Any other polling value gets data-bit-7 polling, never the last device's.
    SetPollingMode(CurDev.PollMode == kPollModeToggle ? bmPolToggle : bmPolD7);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + 200));
    DbgPrintf("pg.Tpwp:%d", pg.Tpwp);
    SetCtrl(kCtrlReset, kParFuncLow);
    const int readVcc = OpState.VCCV > 0 ? OpState.VCCV : pg.VccN;
    const int vcc = op == kOpProgram ? pg.Vccp / 10 : readVcc;
    OpState.VCCP = vcc;
    HwFunc.SetPull(0, vcc);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(10);
    SetCtrl(kCtrlReset, kParFuncHigh);
    SetCtrl(kCtrlCe, kParFuncLow);
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    return 1;
}

constexpr JedecCommandSet kCommands = kJedecByteCommands;
constexpr JedecCommandSet kShortCommands = kJedecShortByteCommands;

int ReadId() {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    if (pg.MfgId == 0xDA && pg.DevId == 0xC1) {
        WrAddr16Data8(0x5555, 0xAA);
        WrAddr16Data8(0x2AAA, 0x55);
        WrAddr16Data8(0x5555, 0x80);
        WrAddr16Data8(0x5555, 0xAA);
        WrAddr16Data8(0x2AAA, 0x55);
        WrAddr16Data8(0x5555, 0x60);
    } else {
        EngineJedecBus bus;
        JedecCommands(bus, kCommands).Autoselect();
    }
    SetAddr32(pg.MfgId == 0x1C ? 0x100 : 0);
    EngineJedecBus bus;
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
    OpState.Page = kReadBlock;
    ReserveCmpBuf(kReadBlock);
    return RdLoopChunk8(
        [] {
            SetAddr32(OpState.CurAddr);
            return RdParBlock(CurPageCells(), CmpBuf);
        },
        type);
}

int Program() {
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    if (fam.acc) {
        VppOnOff(1);
        fam.vppOn = pg.Vpp != 0;
    }
    EngineJedecBus bus;
    std::array<std::uint32_t, 4> prefix{};
    if (fam.unlockBypass) {
        JedecCommands(bus, kShortCommands).EnterBypass();
        prefix = kJedecBypassPrefix;
    } else {
        prefix = JedecCommands(bus, kCommands).ProgramPrefix();
    }
    for (std::uint32_t p : prefix) WrFpgaReg32(kParRegPgmPrefix, p);
    return PgmLoopByte([] {
        if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
        SetAddr32(OpState.CurAddr);
        HwFunc.WrReg(kParRegPgmCycle, static_cast<int>(OpState.pgm_d & 0xFF));
        return 1;
    });
}

// Poll tries of the chip erase: at least one unit of 64 K cells.
int MaxTiem() {
    const int units = static_cast<int>(std::max<std::uint32_t>(CurDev.Size / 65536, 1));
    return units * (pg.Vpp != 0 ? 15 : 30) * 100;
}

int Erase() {
    const int tries = MaxTiem();
    DbgPrintf("MaxTiem:%dms", tries);
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    if (fam.acc && pg.MfgId != 0xC2) {
        VppOnOff(1);
        fam.vppOn = pg.Vpp != 0;
    }
    EngineJedecBus bus;
    JedecCommands(bus, kCommands).ChipErase();
    return PollParReady(tries, true);
}

bool Groups(ProtectTarget& t) {
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return false;
    t.groups.assign(tables.groups.begin(), tables.groups.end() - 1);
    t.marks = SectorProtByte.Get();
    return t.groups.size() <= t.marks.size();
}

// Dialog Read: the status byte at group + 2 of each group.
int RdSecProtY3_72() {
    DialogReadLevel();
    PowerScope power(PowerDown);
    ProtectTarget t;
    if (!Groups(t)) return -1;
    if (SetUp(kOpRead) != 1) return -1;
    EngineJedecBus bus;
    JedecCommands cmd(bus, kShortCommands);
    cmd.Autoselect();
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        SetAddr32(t.groups[g]);
        std::array<std::uint16_t, 16> w{};
        if (bus.Read(w) != 1) return -1;
        const int v = w[2] & 0xFF;
        if (v == 0xFE || v == 0xFF) {
            LogPrintf("Wrong Protection data");
            WrAddr32Data8(0, kJedecReset);
            return -1;
        }
        t.marks[g] = v == 1 ? 1 : 0;
    }
    WrAddr32Data8(0, kJedecReset);
    return UsbFlush() == 1 ? 1 : -1;
}

// Dialog Write: protect all, unprotect (the method itself runs twice for
// the Alliance parts of method 5), protect the marked groups, with the
// method of the sub-algorithm.
int PgmSecProtY3_72() {
    DialogReadLevel();
    const ByteFlashMethod* m = ByteFlashProtectMethod(AlgoOrg(), SubAlgo1);
    if (!m) {
        // A method the family lacks touches nothing.
        LogPrintf("-%s: no protection method %d", CurDevName.c_str(), SubAlgo1);
        return 0;
    }
    // The RESET# methods (72's 4, the catalogue 27's 2) raise RESET#: a map
    // without that line (the 32-pin one without its RESET# flag) is refused
    // before any supply is on.
    const bool resetMethod = AlgoOrg() == kAlgo27 ? SubAlgo1 == 2 : SubAlgo1 == 4;
    if (resetMethod) {
        const bool resetOnPin9 = AlgoOrg() != kAlgo27 && (CurDev.DevFlags & 0x0100) != 0;
        const auto map = JedecByteEnginePinMap(PinInfo(CurDev.PinStyle).PinCount, AlgoOrg(),
                                               static_cast<int>(CurDev.AdtNo),
                                               static_cast<int>(CurDevEntry.DownNo), resetOnPin9);
        if (map && map->C(kCtrlReset) == kParNoCtrl) {
            LogPrintf("-%s: no RESET# line for protection method %d", CurDevName.c_str(), SubAlgo1);
            return -1;
        }
    }
    int level = kProtectLevel;
    if (AlgoOrg() == kAlgoJedecByteEngine && ((SubAlgo1 == 2 && CurMfgNo != kMfgEon) || SubAlgo1 == 7))
        level = kProtectLevelLow;
    PowerScope power([] {
        SetCtrl(kCtrlCe, kParFuncHigh);
        HwFunc.SetLevel(1, 0);
        HwFunc.SetLevel(2, 0);
        PowerDown();
    });
    ProtectTarget t;
    if (!Groups(t)) return -1;
    if (SetUp(kOpProgram) != 1) return -1;
    t.resetPin = PinOf(kCtrlReset);
    t.a9Pin = ParPinMap.Addr[9];
    t.oePin = PinOf(kCtrlOe);
    t.cePin = PinOf(kCtrlCe);
    t.wePin = PinOf(kCtrlWe);
    t.verifyWriteEachGroup = true;
    t.commandPoll = [](bool progress) { return PollParReady(kCommandPollTries, progress); };
    HwFunc.SetLevel(1, level);
    HwFunc.SetLevel(2, level);
    SetCtrl(kCtrlCe, kParFuncHigh);
    EngineMethodBus bus;
    int r = m->method.protect(bus, t, false);
    if (r != -1) r = m->method.unprotect(bus, t);
    if (r != -1) r = m->method.protect(bus, t, true);
    if (UsbFlush() != 1) r = -1;
    return r;
}

int Option() { return ShowDevOptionOf(kAlgoJedecByteEngine); }

}  // namespace

std::optional<ParPinMapData> ByteFlashMap32(bool resetOnPin9) {
    return Map({20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38, 9},
               {21, 22, 23, 25, 26, 27, 28, 29}, 30, 32, 39, resetOnPin9 ? 9 : 0, 0);
}

std::optional<ParPinMapData> ByteFlashMap40(bool bv008) {
    if (bv008)
        return Map({25, 24, 23, 22, 21, 20, 19, 18, 12, 11, 40, 10, 9, 8, 7, 6, 5, 44, 17, 41},
                   {29, 30, 31, 32, 36, 37, 38, 39}, 26, 28, 13, 14, 16);
    return Map({28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 12, 11, 10, 9, 8, 7, 6, 5},
               {29, 30, 31, 32, 36, 37, 38, 39}, 13, 41, 42, 16, 40);
}

std::optional<ParPinMapData> ByteFlashMap44() {
    return Map({18, 17, 16, 15, 12, 11, 10, 9, 8, 7, 6, 5, 44, 43, 42, 41, 40, 39, 38, 37},
               {19, 20, 21, 22, 26, 27, 28, 29}, 45, 31, 32, 4, 30);
}

std::optional<ParPinMapData> JedecByteEnginePinMap(int pinCount, int algoOrg, int adapter, int downNoOrg,
                                                   bool resetOnPin9) {
    switch (pinCount) {
        case 32:
            return ByteFlashMap32(resetOnPin9);
        case 40: {
            if (algoOrg == kAlgo27) {
                // The adapter without pins of its own is refused, not run bare.
                if (adapter == kAdapterNoPins) return std::nullopt;
                return ByteFlashMap40(false);
            }
            auto m = ByteFlashMap40(true);
            m->Addr[20] = 42;
            m->Addr[21] = 33;
            return m;
        }
        case 44:
            return ByteFlashMap44();
        case 48:
            if (downNoOrg == kDownNo313)
                return Map({30, 29, 28, 27, 22, 21, 20, 19, 18, 17, 16, 15, 10, 9, 8, 7, 6, 5, 4, 3, 46},
                           {31, 32, 33, 34, 38, 39, 40, 41}, 11, 43, 44, 14, 42);
            return Map({27, 22, 21, 20, 19, 18, 17, 16, 10, 9, 42, 8, 7, 6, 5, 4, 3, 46, 15, 43, 44, 35, 2},
                       {31, 32, 33, 34, 38, 39, 40, 41}, 28, 30, 11, 12, 14);
        default:
            return std::nullopt;
    }
}

std::vector<std::pair<const char*, std::function<int()>>> JedecByteEngineOptionRoutines() {
    return {{"RdSecProtY3_72", RdSecProtY3_72}, {"PgmSecProtY3_72", PgmSecProtY3_72}};
}

void RegisterJedecByteEngine() {
    AlgoRecord r;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Option = Option;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoJedecByteEngine, r);
}

}  // namespace fennick
