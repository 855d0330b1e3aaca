#include "algo/parallel/jedec_boot_engine.h"

#include <algorithm>
#include <array>

#include "algo/parallel/jedec_boot_block.h"
#include "algo/parallel/jedec_byte_engine.h"
#include "algo/parallel/jedec_commands.h"
#include "algo/parallel/jedec_engine_bus.h"
#include "algo/parallel/jedec_engine_session.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "engine/algo_registry.h"
#include "engine/bus/parallel_engine.h"
#include "engine/dev_names.h"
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
constexpr int kReadBlock = 0x4000;
constexpr int kPollModeToggle = 17;
constexpr int kEraseTries = 10000;
constexpr int kOverrideLevel = 120, kOverrideRest = 20, kLockoutLevel = 120;
constexpr std::uint32_t kFlagRst12V = 0x0200;

struct Family {
    bool rst12V = false;
    bool overrideOn = false;
};
Family fam;

int PinOf(ParCtrl c) { return ParPinMap.C(c); }
void SetCtrl(ParCtrl c, int function) { SetParPinFunc(PinOf(c), function); }

constexpr JedecCommandSet kCommands = kJedecByteCommands;
// SubAlgo1 2: commands at AAAh/555h.
constexpr JedecCommandSet kAltCommands{0xAAA, 0x555, JedecForm::Addr16Byte, false};
const JedecCommandSet& Commands() { return SubAlgo1 == 2 ? kAltCommands : kCommands; }

void OverrideOff() {
    if (!fam.overrideOn) return;
    VppPinSwitch(PinOf(kCtrlReset), 0, kOverrideRest);
    fam.overrideOn = false;
}

void PowerDown() { PowerDownEngine(OverrideOff); }

bool FastReadPart() {
    return DevNameIsOneOf("SST39", "VF010/LF010/VF040/LF040");
}

int SetUp(int op) {
    DbgPrintf("----------------> 49F0x0Y3");
    fam.rst12V = CurDev.DevFlags & kFlagRst12V;
    ClearParPinMap();
    const auto map = BootBlock8PinMap(PinInfo(CurDev.PinStyle).PinCount,
                                      DevNameHas("AT49BV008") || DevNameHas("AT49LV008"), CurDev.Size);
    if (!map) {
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName.c_str());
        return -1;
    }
    if (LoadEngineMap(*map, 0) != 1) return -1;
    DbgPrintf("SchNo:%d TypeRST12V:0x%04x", SchNo, CurDev.DevFlags & kFlagRst12V);
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    const int speed = op == kOpRead && FastReadPart() ? 15 : 6;
    HwFunc.WrReg(kParRegBusSpeed, speed);
    DbgPrintf("lcBusSpeed:%d", speed);
    SetPollingMode(CurDev.PollMode == kPollModeToggle ? bmPolToggle : bmPolD7);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + 100));
    SetCtrl(kCtrlReset, kParFuncLow);
    SetCtrl(kCtrlWp, kParFuncLow);
    SetCtrl(kCtrlRyBy, kParFuncFloat);
    const int readVcc = OpState.VCCV > 0 ? OpState.VCCV : pg.VccN;
    const int vcc = op == kOpWrite ? pg.Vccp / 10 : readVcc;
    OpState.VCCP = vcc;
    HwFunc.SetPull(DevNameHas("SST39") ? 1 : 0, vcc);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(5);
    SetCtrl(kCtrlReset, kParFuncHigh);
    SetCtrl(kCtrlWp, kParFuncHigh);
    HwFunc.DelayMs(1);
    SetCtrl(kCtrlCe, kParFuncLow);
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    HwFunc.DelayMs(10);
    return 1;
}

// 12 V on RESET# lifts the boot-block lockout for program and erase.
void OverrideOn() {
    if (PinOf(kCtrlReset) == kParNoCtrl || !fam.rst12V || ProtectOverride != 1) return;
    VppPinSwitch(PinOf(kCtrlReset), 1, kOverrideLevel);
    fam.overrideOn = true;
}

// SST28SF software data protection: seven reads by OE# pulses.
void SdpReads(std::uint32_t last) {
    std::array<std::uint32_t, 7> seq{};
    std::copy(kSdpReadPrefix.begin(), kSdpReadPrefix.end(), seq.begin());
    seq.back() = last;
    for (std::uint32_t a : seq) {
        SetAddr32(a);
        SetCtrl(kCtrlOe, kParFuncLow);
        SetCtrl(kCtrlOe, kParFuncHigh);
    }
    SetCtrl(kCtrlOe, kParFuncOe);
}
void SdpUnprotect() { SdpReads(kSdpReadOff); }
void SdpProtect() { SdpReads(kSdpReadOn); }

int ReadId() {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    EngineJedecBus bus;
    JedecCommands(bus, Commands()).Autoselect();
    SetAddr32(0);
    std::array<std::uint16_t, 2> w{};
    if (bus.Read(w) != 1) return -1;
    IdRd = w[0] & 0xFF;
    IdRd2 = w[1] & 0xFF;
    DbgPrintf("MfgIdRd:0x%04x DevIdRd:0x%04X", IdRd, IdRd2);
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

// One byte through the engine's prefixed program cycle.
int ProgramByte(std::uint8_t v) {
    SetAddr32(OpState.CurAddr);
    HwFunc.WrReg(kParRegPgmCycle, v);
    return 1;
}

// SubAlgo 0 is the JEDEC command set, 1 the software data protection of
// the 28SF kind; no other is known, and none is guessed at.
bool KnownSubAlgo() {
    if (SubAlgo == 0 || SubAlgo == 1) return true;
    LogPrintf("-%s: no program scheme %d", CurDevName.c_str(), SubAlgo);
    return false;
}

int Program() {
    if (!KnownSubAlgo()) return -1;
    PowerScope power(PowerDown);
    if (SetUp(kOpWrite) != 1) return -1;
    OverrideOn();
    if (SubAlgo == 1) SdpUnprotect();
    std::array<std::uint32_t, 4> prefix{};
    if (SubAlgo == 1) {
        prefix = {0x00001010, 0, 0, 0};
    } else if (SubAlgo1 == 2) {
        prefix = {0x0AAAAAAA, 0x05555555, 0x0AAAA0A0, 0};
    } else {
        prefix = {0x5555AAAA, 0x2AAA5555, 0x5555A0A0, 0};
    }
    for (std::uint32_t p : prefix) WrFpgaReg32(kParRegPgmPrefix, p);
    const int r = PgmLoopByte([] {
        if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
        return ProgramByte(static_cast<std::uint8_t>(OpState.pgm_d));
    });
    if (SubAlgo == 1) SdpProtect();
    return r;
}

int Erase() {
    if (!KnownSubAlgo()) return -1;
    PowerScope power(PowerDown);
    if (SetUp(kOpWrite) != 1) return -1;
    OverrideOn();
    if (SubAlgo == 1) SdpUnprotect();
    EngineJedecBus bus;
    if (SubAlgo1 == 2) {
        JedecCommands(bus, kAltCommands).ChipErase();
    } else if (SubAlgo != 0) {
        WrAddr16Data8(0, 0x30);
        WrAddr16Data8(0, 0x30);
    } else {
        if (pg.MfgId == 0x7F && pg.DevId == 0xD5) {
            // This part erases only after every byte reads 0.
            for (std::uint32_t p : JedecCommands(bus, kCommands).ProgramPrefix()) WrFpgaReg32(kParRegPgmPrefix, p);
            if (PgmLoopByte([] { return ProgramByte(0); }) != 1) return -1;
        }
        JedecCommands(bus, kCommands).ChipErase();
    }
    HwFunc.DelayMs(500);
    return PollParReady(kEraseTries, true);
}

// ---- Block-protection routines ----

// Autoselect, one byte at the address, reset.
int AutoselectByte(std::uint32_t address, std::uint8_t& v) {
    EngineJedecBus bus;
    JedecCommands cmd(bus, kCommands);
    cmd.Autoselect();
    SetAddr32(address);
    std::uint16_t w = 0;
    if (bus.ReadWord(w) != 1) return -1;
    v = static_cast<std::uint8_t>(w);
    cmd.Reset();
    return 1;
}

BootBlockScheme Scheme() { return BootBlockSchemeOf(CurMfgNo, pg.MfgId, pg.DevId); }

// Both lockout bits in one autoselect: the bottom one at 2, the top one at 7FFF2h.
int Opt39L0x0ReadBootBlockY3() {
    EngineJedecBus bus;
    JedecCommands cmd(bus, kCommands);
    cmd.Autoselect();
    std::uint16_t bottom = 0, top = 0;
    SetAddr32(2);
    if (bus.ReadWord(bottom) != 1) return -1;
    DbgPrintf("Opt39L0x0ReadBootBlockY3() %02x", bottom & 0xFF);
    SetAddr32(0x7FFF2);
    if (bus.ReadWord(top) != 1) return -1;
    DbgPrintf("Opt39L0x0ReadBootBlockY3() %02x", top & 0xFF);
    cmd.Reset();
    LogPrintf(bottom & 1 ? "Bottom Boot block lockout enabled." : "Bottom Boot block lockout disabled.");
    LogPrintf(top & 1 ? "Top Boot block lockout enabled." : "Top Boot block lockout disabled.");
    return 1;
}

int Opt49F0x0ReadBootBlockY3() {
    std::uint32_t a = 2;
    if (DevNameHas("AT49F001")) a = 0x1C002;
    if (DevNameHas("AT49F002")) a = 0x3C002;
    std::uint8_t v = 0;
    if (AutoselectByte(a, v) != 1) return -1;
    HwFunc.Delay(100);
    DbgPrintf("Opt49F0x0ReadBootBlockY3() read_d:%02X", v);
    LogPrintf(v & 1 ? "Boot block lockout enabled." : "Boot block lockout disabled.");
    return 1;
}

int ReadBootBlock() {
    const BootBlockScheme scheme = Scheme();
    if (scheme == BootBlockScheme::TwoBlocks) return Opt39L0x0ReadBootBlockY3();
    if (scheme == BootBlockScheme::BlockProtect) {
        EngineJedecBus bus;
        JedecCommands cmd(bus, kCommands);
        cmd.Command(0x95);
        std::uint16_t w = 0;
        if (bus.ReadWord(w) != 1) return -1;
        cmd.Reset();
        LogPrintf("%s", BlockProtectText(static_cast<std::uint8_t>(w)));
        return 1;
    }
    if (scheme == BootBlockScheme::HighVoltage) {
        std::uint8_t v = 0;
        if (AutoselectByte(0xC002, v) != 1) return -1;
        LogPrintf(v & 1 ? "Boot block protected." : "Boot Block protection disabled.");
        return 1;
    }
    return Opt49F0x0ReadBootBlockY3();
}

// The lockout by 12 V on A9 and OE# (and CE# to disable) with a WE# pulse;
// CE# and WE# as socket pin levels.
void HighVoltageLockoutWrite(int flag) {
    const int a9 = ParPinMap.Addr[9], oe = PinOf(kCtrlOe), ce = PinOf(kCtrlCe), we = PinOf(kCtrlWe);
    HwFunc.SetPin(ce, 1);
    HwFunc.SetLevel(1, kLockoutLevel);
    HwFunc.SetLevel(2, kLockoutLevel);
    if (flag == 0) {
        HwFunc.VppPin(a9, 1);
        HwFunc.VppPin(oe, 1);
        HwFunc.Delay(5);
        HwFunc.SetPin(ce, 0);
        HwFunc.SetPin(we, 0);
        HwFunc.Delay(100);
        HwFunc.SetPin(we, 1);
        HwFunc.SetPin(ce, 1);
        HwFunc.VppPin(oe, 0);
        HwFunc.VppPin(a9, 0);
    } else {
        HwFunc.VppPin(a9, 1);
        HwFunc.VppPin(oe, 1);
        HwFunc.VppPin(ce, 1);
        HwFunc.SetPin(we, 0);
        HwFunc.Delay(100);
        HwFunc.SetPin(we, 1);
        HwFunc.VppPin(ce, 0);
        HwFunc.Delay(4);
        HwFunc.VppPin(oe, 0);
        HwFunc.VppPin(a9, 0);
    }
    HwFunc.SetLevel(1, 0);
    HwFunc.SetLevel(2, 0);
}

int WriteBootBlock(int flag) {
    EngineJedecBus bus;
    JedecCommands cmd(bus, kCommands);
    const BootBlockScheme scheme = Scheme();
    if (scheme == BootBlockScheme::TwoBlocks) {
        cmd.EraseSetup();
        cmd.Cycle(0x5555, 0x40);
        WrAddr32Data8(flag == 0 ? 0 : 0x7FFFF, 0);
        HwFunc.DelayMs(20);
    } else if (scheme == BootBlockScheme::BlockProtect) {
        cmd.EraseSetup();
        cmd.Cycle(flag == 0 ? 0x5555 : 0x2AAA, 0x70);
        HwFunc.DelayMs(25);
    } else if (scheme == BootBlockScheme::HighVoltage) {
        HighVoltageLockoutWrite(flag);
    } else {
        cmd.EraseSetup();
        cmd.Cycle(0x5555, flag == 0 ? 0x40 : 0x20);
        HwFunc.DelayMs(1000);
    }
    return UsbFlush() == 1 ? 1 : -1;
}

int RdBootBlockY3_40() {
    DialogReadLevel();
    int r = -1;
    {
        PowerScope power(PowerDown);
        if (SetUp(kOpWrite) == 1) r = ReadBootBlock();
    }
    HwFunc.Reset();
    return r;
}

int Option() { return ShowDevOptionOf(kAlgoBootBlock8); }

}  // namespace

int BootBlockWriteY3_40(int flag) {
    DialogReadLevel();
    int r = -1;
    {
        PowerScope power(PowerDown);
        if (SetUp(kOpWrite) == 1) r = WriteBootBlock(flag);
    }
    HwFunc.Reset();
    return r;
}

std::optional<ParPinMapData> BootBlock8PinMap(int pinCount, bool bv008, std::uint32_t size) {
    switch (pinCount) {
        case 32:
            return ByteFlashMap32(size < 0x80000);
        case 40:
            return ByteFlashMap40(bv008);
        case 44:
            return ByteFlashMap44();
        case 48: {
            auto m = ByteFlashMap32(false);
            const std::array<std::uint8_t, 21> addr{45, 25, 24, 23, 22, 21, 20, 19, 18, 8, 7,
                                                    6,  5,  4,  3,  2,  1,  48, 17, 16, 9};
            m->Addr.fill(kParNoLine);
            std::copy(addr.begin(), addr.end(), m->Addr.begin());
            const std::array<std::uint8_t, 8> data{29, 31, 33, 35, 38, 40, 42, 44};
            std::copy(data.begin(), data.end(), m->Data.begin());
            m->C(kCtrlCe) = 26;
            m->C(kCtrlOe) = 28;
            m->C(kCtrlWe) = 11;
            m->C(kCtrlReset) = 12;
            m->C(kCtrlWp) = 14;
            return m;
        }
        default:
            return std::nullopt;
    }
}

std::vector<std::pair<const char*, std::function<int()>>> JedecBootEngineOptionRoutines() {
    return {{"RdBootBlockY3_40", RdBootBlockY3_40},
            {"PgmBootBlockY3_40_0", [] { return BootBlockWriteY3_40(0); }},
            {"PgmBootBlockY3_40_1", [] { return BootBlockWriteY3_40(1); }}};
}

void RegisterJedecBootEngine() {
    AlgoRecord r;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Option = Option;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoBootBlock8, r);
}

}  // namespace fennick
