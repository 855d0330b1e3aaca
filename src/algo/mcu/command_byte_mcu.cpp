// Command-byte bus microcontrollers. The two records share the protocol and
// differ in command codes, pins, clock polarity, bus read and programming
// pulse (the Variant rows); their pins come from a table by the package's
// pin count, and a package without a row is refused with "Wrong setting!"
// before any supply is switched. Reading sends the high address at every
// 256-byte boundary and at the range's first address, so a range that
// starts inside a block reads its own cells.
#include "algo/mcu/command_byte_mcu.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "algo/mcu/placed_entry.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

namespace {
std::uint8_t togglePin1Bit = 0;
}  // namespace

int TogglePin1() {
    togglePin1Bit ^= 1;
    HwFunc.SetPin(1, togglePin1Bit);
    return 1;
}

void ResetTogglePin1() { togglePin1Bit = 0; }

namespace {

constexpr int kDataGroup = 0;
constexpr int kProgramType = 1, kReadType = 2, kFuseType = 6;
constexpr int kPulseHigh = 3, kPulseLow = 2;  // PinPulseUs modes
constexpr int kMsgSecured = 193;              // "Device is secured."
constexpr std::uint8_t kCmdAddrLow = 0x84, kCmdAddrHigh = 0x85, kCmdStart = 0x87;
constexpr std::uint8_t kModeProgram = 0x02, kModeFuse = 0x04;
constexpr std::uint8_t kNotProtected = 0x20;  // bit 5 of the protection query
constexpr int kSecurityRounds = 25;
constexpr std::uint8_t kIdHigh = 0x0B;
constexpr std::array<std::uint8_t, 3> kIdLow = {0xE2, 0xE3, 0xE4};
constexpr int kPin27 = 27;  // 179: held low, later the 4.0 V supply

// Socket pins of one package.
struct Pins {
    int pinCount;
    std::array<int, 8> data;
    int cmdStrobe, readStrobe, clock, reset;  // reset 0: none
    int held;                                 // held high
    std::vector<int> low;                     // held low
};

const std::array<Pins, 5> kPins177 = {{
    {40, {27, 22, 28, 21, 29, 20, 30, 19}, 18, 31, 25, 32, 23, {5, 6, 17}},
    {48, {29, 20, 30, 19, 31, 18, 32, 17}, 14, 35, 25, 36, 23, {1, 2}},
    {24, {27, 22, 28, 21, 29, 20, 30, 19}, 18, 31, 25, 32, 23, {13, 14}},
    {16, {17, 18, 19, 20, 32, 31, 30, 29}, 28, 27, 24, 23, 22, {}},
    {18, {16, 17, 18, 19, 33, 32, 31, 30}, 28, 27, 24, 23, 22, {}},
}};
const std::array<Pins, 2> kPins179 = {{
    {20, {15, 16, 17, 18, 34, 33, 32, 31}, 30, 19, 24, 0, 22, {28, 27}},
    {24, {13, 14, 15, 16, 36, 35, 34, 33}, 32, 17, 24, 0, 22, {28, 27}},
}};

// What the two records do differently.
struct Variant {
    std::uint8_t modeCmd;   // mode command; alone: the protection query
    std::uint8_t preamble;  // access preamble (data 0)
    bool idleHigh;          // clock idles high (a clock is low, then high)
    bool floatBeforeByte;   // the bus floated before each byte is driven
    int page;               // Page, USB_Func.PgmPage
};
constexpr Variant k177{0xF0, 0x26, true, true, 16};
constexpr Variant k179{0x40, 0x21, false, false, 128};

Pins pins = kPins177[0];
const Variant* v = &k177;
std::uint8_t highCache = 0;

template <std::size_t N>
bool Place(const std::array<Pins, N>& table) {
    const int n = PinInfo(CurDev.PinStyle).PinCount;
    for (const auto& p : table)
        if (p.pinCount == n) {
            pins = p;
            return true;
        }
    return false;
}

void Set(int pin, std::uint8_t level) { HwFunc.SetPin(pin, level); }

std::uint32_t DecodeData() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

void Blocks() {
    USB_Func.ReadFunc = DecodeData;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = v->page;
    OpState.Page = static_cast<std::uint32_t>(v->page);
    highCache = 0;
    SetPinGroup(kDataGroup, {pins.data[0], pins.data[1], pins.data[2], pins.data[3], pins.data[4], pins.data[5],
                             pins.data[6], pins.data[7]});
}

// n clocks; pin 1 toggles before each clock, between its edges and once
// after the last one.
void Clock(int n) {
    const std::uint8_t first = v->idleHigh ? kLvLow : kLvHigh, second = v->idleHigh ? kLvHigh : kLvLow;
    for (int i = 0; i < n; ++i) {
        TogglePin1();
        Set(pins.clock, first);
        TogglePin1();
        Set(pins.clock, second);
    }
    TogglePin1();
}

void Byte(std::uint8_t b) {
    if (v->floatBeforeByte) HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetGroup(kDataGroup, 0, 7, b);
    Clock(1);
}

void SendCmdOnly(std::uint8_t cmd) {
    Set(pins.readStrobe, kLvLow);
    Set(pins.cmdStrobe, kLvHigh);
    Byte(cmd);
}

void SendCmd(std::uint8_t cmd, std::uint8_t data) {
    SendCmdOnly(cmd);
    Set(pins.cmdStrobe, kLvLow);
    Byte(data);
}

void RdBus() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Set(pins.readStrobe, kLvHigh);
    if (v == &k177) {
        Clock(1);
        HwFunc.Delay(30);
    } else {
        Set(pins.clock, kLvHigh);
        HwFunc.DelayQ(3);
    }
    const auto d = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(d & 0xFF);
    if (v == &k179) Set(pins.clock, kLvLow);
}

// The bus read of a value the routine needs at once (the queued models run
// the queue for it).
int RdBusNow() {
    RdBus();
    return UsbRdData(DecodeData) < 0 ? -1 : 1;
}

int PgmPulse() {
    const auto us = static_cast<std::uint32_t>(pg.Tpwp);
    Set(pins.readStrobe, kLvLow);
    if (v == &k177) Set(pins.cmdStrobe, kLvLow);
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    if (v == &k177)
        PinPulseUs(pins.clock, kPulseLow, us);
    else
        PinPulseUs(pins.clock, kPulseHigh, us);
    return 1;
}

// The protection query: 1 while bit 5 of the byte read is set, else -1.
int ChkSec() {
    SendCmdOnly(v->modeCmd);
    if (RdBusNow() != 1) return -1;
    DbgPrintf("Check_Security() read_d:%2x", OpState.read_d & 0xFF);
    return (OpState.read_d & kNotProtected) ? 1 : -1;
}

int Secured() {
    LogLine(MsgText(kMsgSecured));
    return -1;
}

// The programming address: the preamble, the high byte when it differs
// from the one last sent, the low byte, the start command.
void ProgramAddress(std::uint32_t a) {
    SendCmd(v->preamble, 0);
    const auto high = static_cast<std::uint8_t>(a >> 8);
    if (high != highCache) {
        SendCmd(kCmdAddrHigh, high);
        highCache = high;
    }
    SendCmd(kCmdAddrLow, static_cast<std::uint8_t>(a));
    SendCmdOnly(kCmdStart);
}

// The read address: 177 puts the preamble in front; the high byte at each
// 256-byte boundary and at the range's first address.
int ReadCell(std::uint32_t first) {
    const std::uint32_t a = OpState.CurAddr;
    if (v == &k177) SendCmd(v->preamble, 0);
    if ((a & 0xFF) == 0 || a == first) SendCmd(kCmdAddrHigh, static_cast<std::uint8_t>(a >> 8));
    SendCmd(kCmdAddrLow, static_cast<std::uint8_t>(a));
    SendCmdOnly(kCmdStart);
    RdBus();
    return 1;
}

int ProgramRange() {
    SendCmd(kCmdAddrHigh, 0);
    PulseSteps s;
    s.CellSetup = ProgramAddress;
    s.Pulse = PgmPulse;
    s.AfterPulse = RdBus;
    return PgmLoop8Pulse(ChipStart, ChipEnd, s);
}

int ReadRange(int type) {
    SendCmd(kCmdAddrHigh, 0);
    const std::uint32_t first = ChipStart;
    return RdLoop8(
        first, ChipEnd, [first] { return ReadCell(first); }, type);
}

// Up to 25 rounds of a pulse and the query, until the chip reports itself
// protected.
int BurnProtection(bool startEachRound) {
    OpState.pgm_d = 0;
    for (int i = 0; i < kSecurityRounds; ++i) {
        if (startEachRound) SendCmdOnly(kCmdStart);
        PgmPulse();
        SendCmdOnly(v->modeCmd);
        if (RdBusNow() != 1) return -1;
        if ((OpState.read_d & kNotProtected) == 0) return 1;
    }
    return -1;
}

bool Place_177() {
    v = &k177;
    return Place(kPins177);
}
bool Place_179() {
    v = &k179;
    return Place(kPins179);
}

void Use177() { v = &k177; }
void Use179() { v = &k179; }

}  // namespace

// ---- 177 ----

void Clock_177(int n) {
    Use177();
    Clock(n);
}
void SendCmd_177(std::uint8_t cmd, std::uint8_t data) {
    Use177();
    SendCmd(cmd, data);
}
void SendCmdOnly_177(std::uint8_t cmd) {
    Use177();
    SendCmdOnly(cmd);
}
void RdBus_177() {
    Use177();
    RdBus();
}
int PgmPulse_177() {
    Use177();
    return PgmPulse();
}
int ChkSec_177() {
    Use177();
    return ChkSec();
}

int Init_177(int type) {
    if (!Place_177()) return WrongSetting();
    Blocks();
    HwFunc.SetPull(0, 50);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : pins.low) Set(p, kLvLow);
    HwFunc.SetGroup(kDataGroup, 0, 7, 0);
    Set(pins.held, kLvHigh);
    Set(pins.cmdStrobe, kLvHigh);
    Set(pins.readStrobe, kLvLow);
    Set(pins.clock, kLvHigh);
    OpState.VCCP = type == kProgramType ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.VppOnOff(1, type == kProgramType ? pg.Vpp / 10 : OpState.VCCP);
    HwFunc.DelayMs(100);
    PinPulseUs(pins.reset, kPulseHigh, 10);
    HwFunc.DelayMs(1);
    Clock(1000);
    SendCmd(0x08, 0xFF);
    HwFunc.Delay(10);
    if (ChkSec() != 1) return Secured();
    return 1;
}

void PowerOff_177() {
    HwFunc.VppOnOff(0, 0);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.GndOnOff(0);
}

int RdId_177() {
    if (SubAlgo == 0) return 1;
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_177, Init_177, PowerOff_177, kReadType, power) != 1) return -1;
    SendCmd(kCmdAddrHigh, 0);
    SendCmd(v->preamble, 0);
    SendCmd(kCmdAddrHigh, kIdHigh);
    std::array<std::uint32_t, 3> id{};
    for (std::size_t i = 0; i < kIdLow.size(); ++i) {
        SendCmd(kCmdAddrLow, kIdLow[i]);
        SendCmdOnly(kCmdStart);
        if (RdBusNow() != 1) return -1;
        id[i] = OpState.read_d & 0xFF;
    }
    IdRd = static_cast<int>(id[0]);
    IdRd2 = static_cast<int>(id[1] << 8 | id[2]);
    power.reset();
    DbgPrintf("MfgIdRd:%02X DevIdRd:%02X", IdRd, IdRd2);
    return 1;
}

int Rd_177(int type) {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_177, Init_177, PowerOff_177, kReadType, power) != 1) return -1;
    return ReadRange(type);
}

int Pgm_177() {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_177, Init_177, PowerOff_177, kProgramType, power) != 1) return -1;
    SendCmd(v->modeCmd, kModeProgram);
    return ProgramRange();
}

int Sec_177() {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_177, Init_177, PowerOff_177, kProgramType, power) != 1) return -1;
    SendCmd(v->modeCmd, kModeFuse);
    return BurnProtection(true);
}

// ---- 179 ----

void Clock_179(int n) {
    Use179();
    Clock(n);
}
void SendCmd_179(std::uint8_t cmd, std::uint8_t data) {
    Use179();
    SendCmd(cmd, data);
}
void Exec_179() {
    Use179();
    SendCmdOnly(kCmdStart);
}
void RdBus_179() {
    Use179();
    RdBus();
}
int PgmPulse_179() {
    Use179();
    return PgmPulse();
}
int ChkSec_179() {
    Use179();
    return ChkSec();
}

int Init_179(int type) {
    if (!Place_179()) return WrongSetting();
    Blocks();
    const bool high = type == kProgramType || type == kFuseType;
    OpState.VCCP = high ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, 50);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : {pins.held, pins.cmdStrobe, pins.readStrobe}) Set(p, kLvHigh);
    for (int p : pins.low) Set(p, kLvLow);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.VppOnOff(1, high ? pg.Vpp / 10 : OpState.VCCP);
    HwFunc.DelayMs(100);
    Clock(500);
    VppPinSwitch(kPin27, 1, 40);
    HwFunc.DelayMs(100);
    Clock(1000);
    if (ChkSec() != 1) return Secured();
    if (type == kProgramType) SendCmd(v->modeCmd, kModeProgram);
    if (type == kFuseType) SendCmd(v->modeCmd, kModeFuse);
    HwFunc.Delay(10);
    return 1;
}

void PowerOff_179() {
    VppPinSwitch(kPin27, 0, 0);
    HwFunc.DelayMs(1);
    PowerOff_177();
}

int Rd_179(int type) {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_179, Init_179, PowerOff_179, kReadType, power) != 1) return -1;
    return ReadRange(type);
}

int Pgm_179() {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_179, Init_179, PowerOff_179, kProgramType, power) != 1) return -1;
    return ProgramRange();
}

int Sec_179() {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_179, Init_179, PowerOff_179, kFuseType, power) != 1) return -1;
    Exec_179();
    return BurnProtection(false);
}

void RegisterCommandByteMcu() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = RdId_177;
    r.Read = Rd_177;
    r.Program = Pgm_177;
    r.Security = Sec_177;
    AddAlgoRecord(AlgoTableId::Main, kAlgoCommandByte177, r);
    AlgoRecord r9;
    r9.Group = 6;
    r9.Read = Rd_179;
    r9.Program = Pgm_179;
    r9.Security = Sec_179;
    AddAlgoRecord(AlgoTableId::Main, kAlgoCommandByte179, r9);
}

}  // namespace fennick
