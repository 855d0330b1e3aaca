// The fixed-sequence device: every access waits for the two status bits,
// then moves one byte with the command/data select line high (a command, or
// the status) or low (data). A command with an argument is the argument's
// low and high byte as data, then the command byte.
//
// A device that never reports ready ends the sequence with the failure
// sound and -1: the rest of the sequence would go to a device that does not
// take it.
#include "algo/mcu/fixed_sequence.h"

#include <cstdint>
#include <optional>

#include "catalogue/current_device.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/result_sound.h"

namespace fennick {
namespace {

constexpr int kDataGroup = 0;
constexpr int kSelect = 18, kEnable = 31, kReadStrobe = 17, kWriteStrobe = 32, kReset = 19, kHeldHigh = 25;
constexpr std::uint32_t kReadyBits = 0x03;
constexpr int kStatusReads = 10;
constexpr int kProgram = 1, kRead = 2;

void PowerOff_353() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

void Init_353(int type, std::optional<PowerScope>& power) {
    SetPinGroup(kDataGroup, {29, 20, 28, 21, 27, 22, 26, 23});
    OpState.VCCP = type == kProgram ? pg.Vccp / 10 : OpState.VCCV;
    power.emplace([] {
        PowerOff_353();
        PowerDownSocket();
    });
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(50, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {kWriteStrobe, kReadStrobe, kEnable, kSelect, kHeldHigh}) HwFunc.SetPin(pin, kLvHigh);
    HwFunc.SetPin(kReset, kLvLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(kReset, kLvHigh);
    HwFunc.DelayMs(100);
}

void RdStatus_353() {
    HwFunc.SetPin(kSelect, kLvHigh);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(kEnable, kLvLow);
    HwFunc.SetPin(kReadStrobe, kLvLow);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kDataGroup, 0, 7) & 0xFF);
    HwFunc.SetPin(kReadStrobe, kLvHigh);
    HwFunc.SetPin(kEnable, kLvHigh);
}

int WaitStatus_353() {
    for (int i = 0; i < kStatusReads; ++i) {
        RdStatus_353();
        if ((OpState.read_d & kReadyBits) == kReadyBits) return 1;
    }
    BeepResult(-1);
    return -1;
}

int WrByte(int select, std::uint32_t value) {
    if (WaitStatus_353() != 1) return -1;
    HwFunc.SetPin(kSelect, select);
    HwFunc.SetGroup(kDataGroup, 0, 7, value & 0xFF);
    HwFunc.SetPin(kEnable, kLvLow);
    HwFunc.SetPin(kWriteStrobe, kLvLow);
    HwFunc.SetPin(kWriteStrobe, kLvHigh);
    HwFunc.SetPin(kEnable, kLvHigh);
    return 1;
}

int WrCmd_353(std::uint32_t cmd) { return WrByte(kLvHigh, cmd); }
int WrData_353(std::uint32_t value) { return WrByte(kLvLow, value); }
int WrCmdArg_353(std::uint32_t arg, std::uint32_t cmd) {
    if (WrData_353(arg & 0xFF) != 1 || WrData_353(arg >> 8) != 1) return -1;
    return WrCmd_353(cmd);
}

// The set-up commands and the two fills, in the device's order; -1 at the
// first access the device does not take.
int Sequence() {
    struct Arg {
        std::uint32_t arg, cmd;
    };
    constexpr Arg kSetup[] = {{0x0000, 0x42}, {0x0020, 0x43}, {0x1400, 0x40}, {0x0028, 0x41}, {0x0003, 0x22}};
    if (WrCmd_353(0x80) != 1 || WrCmd_353(0xA0) != 1) return -1;
    for (const Arg& a : kSetup)
        if (WrCmdArg_353(a.arg, a.cmd) != 1) return -1;
    if (WrCmd_353(0x9C) != 1) return -1;

    struct Fill {
        std::uint32_t at, count;
    };
    constexpr Fill kFills[] = {{0x1400, 320}, {0x0000, 128 * 32}};
    for (const Fill& f : kFills) {
        if (WrCmdArg_353(f.at, 0x24) != 1) return -1;
        for (std::uint32_t i = 0; i < f.count; ++i)
            if (WrData_353(0x00) != 1 || WrCmd_353(0xC0) != 1) return -1;
    }
    for (std::uint32_t j = 0; j < 16; ++j)
        if (WrCmdArg_353(j * 32, 0x24) != 1 || WrData_353(0xAA) != 1 || WrCmd_353(0xC4) != 1) return -1;
    if (WrCmdArg_353(0x1400, 0x24) != 1) return -1;
    for (std::uint32_t i = 0; i < 80; ++i)
        if (WrCmdArg_353(0x1400 + i, 0x24) != 1 || WrData_353(0x10 + i % 10) != 1 || WrCmd_353(0xC4) != 1)
            return -1;
    if (WrCmdArg_353(0x0000, 0x21) != 1 || WrCmd_353(0x9F) != 1) return -1;
    for (int i = 0; i < 3; ++i) HwFunc.DelayMs(1000);
    return 1;
}

int NoOperation() { return 1; }

}  // namespace

// Read runs the sequence; the data step is never called, so the buffer is
// left as it is. Nothing comes back to check, so a blank check, verify or
// compare is not available rather than a pass.
int Rd_353(int type) {
    if (type != kRead) return OpNotAvail();
    std::optional<PowerScope> power;
    Init_353(kRead, power);
    return Sequence();
}

int Pgm_353() {
    std::optional<PowerScope> power;
    Init_353(kProgram, power);
    return 1;
}

void RegisterFixedSequence() {
    AlgoRecord r;
    r.Group = 5;
    r.Read = Rd_353;
    r.Program = Pgm_353;
    r.Erase = NoOperation;
    r.Security = NoOperation;
    // The parallel-port models only: its device rows offer it on no USB model.
    AddAlgoRecord(AlgoTableId::Main, kAlgoFixedSequence, r);
}

}  // namespace fennick
