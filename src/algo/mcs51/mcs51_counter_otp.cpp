#include "algo/mcs51/mcs51_counter_otp.h"

#include <algorithm>
#include <cstdint>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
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
#include "hw/supply_sequences.h"

namespace fennick {
namespace {

// Programmer registers of the logic.
constexpr int kRegMode = 0, kRegStep = 1, kRegStrobe = 2, kRegControl = 4, kRegData = 9;
// Mode codes of register 0.
constexpr int kModePgmCode = 14, kModeRdCode = 12, kModePgmEnc = 10, kModeLock1 = 15, kModeLock2 = 3;
constexpr int kStrobeIdle = 3, kStrobePulse = 11;
constexpr int kCtlReset = 7, kCtlIdle = 3, kCtlDataOut = 1;  // 7 at power-up and power-down, 1 data driven

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kVppChannel = 1;
constexpr int kVppPin = 15;       // RST/VPP, package pin 1 of the 20-pin DIP
constexpr int kVppOffLevel = 50;  // 5.0 V
constexpr int kPackagePins = 20;
constexpr std::uint32_t kProgressEvery = 16;

std::uint8_t RdValue = 0, WrValue = 0xFF;

// Socket pin 15 carries the programming voltage: only the 20-pin DIP puts
// RST/VPP there.
bool Package173() {
    const PinInfoRow& row = PinInfo(CurDev.PinStyle);
    if (PkgKindName(row.PkgKind) == "DIP" && row.PinCount == kPackagePins) return true;
    RefusePinMap("8051 address-counter logic");
    return false;
}

void Off8051_173() {
    HwFunc.WrReg(kRegControl, kCtlReset);
    HwFunc.VccOnOff(0, OpState.VCCP);
    PowerDownSocket();
}

// Set-up and power-up (op 1 the programming supply, 2 the read supply), under
// the caller's power scope. The chip's counter stands at 0 afterwards.
void Init8051_173(int op) {
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.AddrMod = kProgressEvery;
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegControl, kCtlReset);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(11);
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.WrReg(kRegStrobe, kStrobeIdle);
    HwFunc.WrReg(kRegStep, 0);
}

// One step of the chip's counter past `addr`: the step line changes its level
// at every address.
void NextAddr8051_173(std::uint32_t addr) {
    HwFunc.Delay(10);
    HwFunc.WrReg(kRegStep, addr % 2 == 0 ? 1 : 0);
}

// The counter starts at 0: a range that starts higher steps the chip there
// first, so that chip and buffer stay on the same address.
void StepTo(std::uint32_t first) {
    for (std::uint32_t a = 0; a < first; ++a) NextAddr8051_173(a);
}

void RdByte8051_173() {
    HwFunc.Delay(10);
    RdValue = static_cast<std::uint8_t>(HwFunc.RdReg(kRegData) & 0xFF);
}

void PgmPulses8051_173(int count) {
    HwFunc.WrReg(kRegData, WrValue);
    HwFunc.WrReg(kRegControl, kCtlDataOut);
    SupplyPinSwitch(kVppChannel, kVppPin, 1, pg.Vpp / 10);
    for (int i = 0; i < count; ++i) {
        HwFunc.WrReg(kRegStrobe, kStrobePulse);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.WrReg(kRegStrobe, kStrobeIdle);
        HwFunc.Delay(10);
    }
    SupplyPinSwitch(kVppChannel, kVppPin, 0, kVppOffLevel);
    HwFunc.WrReg(kRegControl, kCtlIdle);
}

// One attempt a byte: program, then the read of the same cell.
int PgmVfyByte8051_173() {
    HwFunc.WrReg(kRegMode, kModePgmCode);
    PgmPulses8051_173(pg.Retry);
    HwFunc.WrReg(kRegMode, kModeRdCode);
    RdByte8051_173();
    return RdValue == WrValue ? 1 : -1;
}

int Pgm8051_173() {
    if (!Package173()) return -1;
    PowerScope power(Off8051_173);
    Init8051_173(kSetProgram);
    HwFunc.WrReg(kRegMode, kModePgmCode);
    StepTo(ChipStart);
    CellWriter w;
    w.Cell = [](std::uint32_t a) {
        WrValue = static_cast<std::uint8_t>(OpState.pgm_d);
        if (WrValue != 0xFF && PgmVfyByte8051_173() != 1) return -1;
        NextAddr8051_173(a);  // also past a blank byte, so that the chip stays in step
        return 1;
    };
    return WalkProgram(DeviceRange(), w);
}

int Rd8051_173(int type) {
    if (!Package173()) return -1;
    PowerScope power(Off8051_173);
    Init8051_173(kSetRead);
    HwFunc.WrReg(kRegMode, kModeRdCode);
    StepTo(ChipStart);
    CellReader rd;
    rd.Issue = [](std::uint32_t a) {
        RdByte8051_173();
        OpState.read_d = M51DecodeRead(RdValue, a);
        NextAddr8051_173(a);
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

int PgmEnc_173() {
    if (!Package173()) return -1;
    PowerScope power(Off8051_173);
    Init8051_173(kSetProgram);
    HwFunc.WrReg(kRegMode, kModePgmEnc);
    const int size = std::clamp(static_cast<int>(pg.EncSize), 0, static_cast<int>(sizeof(EncTable)));
    for (int i = 0; i < size; ++i) {
        UpdateProgress(static_cast<std::uint32_t>(i));
        WrValue = EncTable[i];
        if (WrValue != 0xFF) PgmPulses8051_173(pg.Retry);
        NextAddr8051_173(static_cast<std::uint32_t>(i));
    }
    return 1;
}

int Sec8051_173() {
    if (!Package173()) return -1;
    PowerScope power(Off8051_173);
    Init8051_173(kSetProgram);
    WrValue = 0xFF;
    HwFunc.WrReg(kRegMode, kModeLock1);
    PgmPulses8051_173(pg.Retry);
    if (svSecMode.Get() != 0) {
        HwFunc.WrReg(kRegMode, kModeLock2);
        PgmPulses8051_173(pg.Retry);
    }
    return 1;
}

int Option8051_173() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

void RegisterMcs51CounterOtp() {
    AlgoRecord r;
    r.Group = 6;
    r.Read = Rd8051_173;
    r.Program = Pgm8051_173;
    r.Security = Sec8051_173;
    r.Option = Option8051_173;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMcs51Counter, r);
    RegisterEncryptRoutine(kAlgoMcs51Counter, false, PgmEnc_173);
}

}  // namespace fennick
