#include "algo/mcs51/mcs51_sequenced_eprom.h"

#include <array>
#include <cstdint>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_map_lookup.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

// Programmer registers of the logic.
constexpr int kRegAddr = 0, kRegMode = 1, kRegMode2 = 2, kRegControl = 3, kRegData = 9;
// Control codes of register 3.
constexpr int kCtlPowerUp = 0x47, kCtlIdle = 0x43, kCtlModeLatch = 0x73, kCtlModeHeld = 0x63, kCtlPgmSetup = 0x42,
              kCtlPgmPulse = 0xC2;
constexpr int kCtlAddrHigh = kCtlModeHeld;  // register 0 takes the high address byte meanwhile
constexpr int kMode2AtPowerUp = 0xFC;

// Modes: register 1 and register 2.
struct Mode104 {
    std::uint8_t reg1, reg2;
};
constexpr int kModeCode = 0, kModeEncTable = 1, kModeSecBit1 = 2, kModeSecBit2 = 3;
constexpr std::array<Mode104, 4> kModes{{{0xA5, 0xFD}, {0x25, 0xFD}, {0x65, 0xFD}, {0x65, 0xFC}}};

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kVppLevel = 127;    // 12.7 V, whatever the device row says
constexpr int kVppOffLevel = 50;  // 5.0 V left on the channel
constexpr int kAttempts = 25;     // programming attempts of a byte
constexpr int kSecSequences = 5, kSecPulses = 25;
constexpr int kEncBytes = 16;                             // the chip's table, whatever size the dialog shows
constexpr std::uint8_t kSecBit1 = 0x80, kSecBit2 = 0x40;  // security status: 1 = programmed
constexpr std::uint32_t kProgressEvery = 16;

std::uint8_t RdValue = 0, WrValue = 0xFF;

// The logic leads the 24- and 28-pin DIP parts; the programming voltage goes
// to the pin the package row names, so a package without one is refused.
bool Package104() {
    const PinInfoRow& row = PinInfo(CurDev.PinStyle);
    const bool dip = PkgKindName(row.PkgKind) == "DIP";
    if (dip && (row.PinCount == 24 || row.PinCount == 28) && row.VppPin != 0) return true;
    RefusePinMap("8051 register logic");
    return false;
}

void SetMode8051_104(int mode) {
    const Mode104& m = kModes[static_cast<std::size_t>(mode)];
    HwFunc.WrReg(kRegMode, m.reg1);
    HwFunc.WrReg(kRegMode2, m.reg2);
    HwFunc.WrReg(kRegControl, kCtlModeLatch);
    HwFunc.Delay(100);
    HwFunc.WrReg(kRegControl, kCtlModeHeld);
    HwFunc.Delay(100);
}

void SetAddrHi8051_104(std::uint32_t high) {
    HwFunc.WrReg(kRegControl, kCtlAddrHigh);
    HwFunc.WrReg(kRegAddr, static_cast<int>(high & 0xFF));
    HwFunc.WrReg(kRegControl, kCtlIdle);
}

void RdByte8051_104() {
    HwFunc.Delay(10);
    RdValue = static_cast<std::uint8_t>(HwFunc.RdReg(kRegData) & 0xFF);
}

void Off8051_104() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    PowerDownSocket();
}

// Set-up and power-up (op 1 the programming supply, 2 the read supply) with
// the mode latched, under the caller's power scope.
void Init8051_104(int op, int mode) {
    OpState.AddrMod = kProgressEvery;
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegMode2, kMode2AtPowerUp);
    HwFunc.WrReg(kRegControl, kCtlPowerUp);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    SetMode8051_104(mode);
    HwFunc.WrReg(kRegControl, kCtlIdle);
}

// One programming attempt of WrValue: count pulses, then the read-back.
int PgmByte8051_104(int count) {
    HwFunc.WrReg(kRegData, WrValue);
    HwFunc.WrReg(kRegControl, kCtlPgmSetup);
    HwFunc.VppOnOff(1, kVppLevel);
    HwFunc.Delay(10);
    for (int i = 0; i < count; ++i) {
        HwFunc.WrReg(kRegControl, kCtlPgmPulse);  // the pulse lasts while the code stands
        HwFunc.Delay(100);
        HwFunc.WrReg(kRegControl, kCtlPgmSetup);
        HwFunc.Delay(10);
    }
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.VppOnOff(0, kVppOffLevel);
    RdByte8051_104();
    return RdValue == WrValue ? 1 : -1;
}

int PgmByteRetry8051_104() {
    if (WrValue == 0xFF) return 1;
    for (int attempt = 0; attempt < kAttempts; ++attempt)
        if (PgmByte8051_104(pg.Retry) == 1) return 1;
    return -1;
}

int Pgm8051_104() {
    if (!Package104()) return -1;
    HwFunc.DelayMs(100);
    PowerScope power(Off8051_104);
    Init8051_104(kSetProgram, kModeCode);
    CellWriter w;
    // The high byte goes in at the first address too, wherever the range starts.
    w.SetAddress = [](std::uint32_t a) { SetAddrHi8051_104(a >> 8); };
    w.addrBlock = 256;
    w.Cell = [](std::uint32_t a) {
        HwFunc.WrReg(kRegAddr, static_cast<int>(a & 0xFF));
        WrValue = static_cast<std::uint8_t>(OpState.pgm_d);
        return PgmByteRetry8051_104();
    };
    return WalkProgram(DeviceRange(), w);
}

int Rd8051_104(int type) {
    if (!Package104()) return -1;
    PowerScope power(Off8051_104);
    Init8051_104(kSetRead, kModeCode);
    CellReader rd;
    rd.SetAddress = [](std::uint32_t a) { SetAddrHi8051_104(a >> 8); };
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        HwFunc.WrReg(kRegAddr, static_cast<int>(a & 0xFF));
        RdByte8051_104();
        OpState.read_d = M51DecodeRead(RdValue, a);
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

int PgmEnc_104() {
    if (!Package104()) return -1;
    PowerScope power(Off8051_104);
    Init8051_104(kSetProgram, kModeEncTable);
    SetAddrHi8051_104(0);
    for (int i = 0; i < kEncBytes; ++i) {
        UpdateProgress(static_cast<std::uint32_t>(i));
        WrValue = EncTable[i];
        HwFunc.WrReg(kRegAddr, i);
        if (PgmByteRetry8051_104() != 1) return -1;
    }
    return 1;
}

// The security status into RdValue (bit 7 security bit 1, bit 6 bit 2); no
// address is loaded.
void RdSec8051_104() {
    PowerScope power(Off8051_104);
    Init8051_104(kSetRead, kModeSecBit1);
    RdByte8051_104();
}

void PgmSecBit(int mode) {
    PowerScope power(Off8051_104);
    Init8051_104(kSetProgram, mode);
    for (int i = 0; i < kSecSequences; ++i) PgmByte8051_104(kSecPulses);  // the status read-back comes later
}

int Sec8051_104() {
    if (!Package104()) return -1;
    OpState.ChkAfterSec = 0;
    WrValue = 0xFF;
    RdSec8051_104();
    if (RdValue & kSecBit1) LogPrintf(" Device Secured!(Security bit 1)");
    if (RdValue & kSecBit2) LogPrintf(" Device Secured!(Security bit 2)");
    if ((RdValue & (kSecBit1 | kSecBit2)) == (kSecBit1 | kSecBit2)) return -1;
    PgmSecBit(kModeSecBit1);
    const bool both = svSecMode.Get() != 0;
    if (both) PgmSecBit(kModeSecBit2);
    RdSec8051_104();
    // Every bit asked for must read programmed, not just one of them.
    const std::uint8_t want = both ? (kSecBit1 | kSecBit2) : kSecBit1;
    return (RdValue & want) == want ? 1 : -1;
}

int Option8051_104() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

void RegisterMcs51SequencedEprom() {
    AlgoRecord r;
    r.Group = 7;
    r.Read = Rd8051_104;
    r.Program = Pgm8051_104;
    r.Security = Sec8051_104;
    r.Option = Option8051_104;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMcs51Sequenced, r);
    RegisterEncryptRoutine(kAlgoMcs51Sequenced, false, PgmEnc_104);
}

}  // namespace fennick
