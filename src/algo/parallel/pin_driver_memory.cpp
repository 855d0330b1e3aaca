// Pin-driver memories. Every record keeps the same frame: pin group 0 holds
// the data lines, group 1 the address lines from A0 up; the set-up installs
// the read-back decoder of the data group, powers the socket and brings the
// control pins to rest; a scope powers the socket down on every way out.
// Addresses go out in two halves: the bits above A7 at the first address of
// a loop and at every 256-address boundary, the low byte at every address.
#include "algo/parallel/pin_driver_memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "algo/parallel/pin_driver_frame.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr int kLow = 0, kHigh = 1;
constexpr int kRestVpp = 50;  // 5.0 V
constexpr int kIdVpp = 120;   // 12.0 V on A9 for the signature
constexpr int kMfgRamtron = 104;
constexpr std::uint32_t kBank = 256;

// The socket's bottom end: the data and low address pins of a 28-pin DIP
// (its ground pin 14 on socket pin 24 is left out of the data group).
#define PIN_DATA 21, 22, 23, 25, 26, 27, 28, 29
#define PIN_ADDR_LOW 20, 19, 18, 17, 16, 15, 14, 13

// ------------------------------------------------------------ shared frame

int addrLast = 12;  // last address entry in use

void InstallDataDecoder(int verifyBatch) {
    USB_Func.ReadFunc = [] {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7));
        return OpState.read_d;
    };
    USB_Func.VfyPage = verifyBatch;
}
void PageSettings(int page) {
    OpState.Page = static_cast<std::uint32_t>(page);
    USB_Func.PgmPage = page;
}

int SupplyOf(int mode) { return PinDriverSupply(mode); }
void GroundUp() { PinDriverGroundUp(); }

void HighAddr(std::uint32_t a) {
    if (addrLast >= 8) HwFunc.SetGroup(kAddrGroup, 8, addrLast, a >> 8);
}
void LowAddr(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, std::min(addrLast, 7), a); }
void DataOut(std::uint32_t v) { HwFunc.SetGroup(kDataGroup, 0, 7, v); }
void DataFloat() { HwFunc.FloatGroup(kDataGroup, 0, 7); }

// The data group; on the direct models the value goes into read_d at once.
void SampleData() {
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v);
}

// The value just sampled: on the queued models after an execute. -1 when
// the transfer failed.
int TakeSample() {
    if (LptDirect) return 1;
    if (UsbExecute() != 1) return -1;
    OpState.read_d = USB_Func.ReadFunc();
    return 1;
}

// A read loop over the device range: the high address at the first cell
// and every 256 cells, then the record's cell read (which sets the low byte).
int ReadRange(const std::function<void()>& cell, int type) {
    CellReader rd;
    rd.SetAddress = HighAddr;
    rd.addrBlock = kBank;
    rd.Issue = [&cell](std::uint32_t a) {
        OpState.CurAddr = a;
        cell();
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

// Every address of the range written with its buffer byte.
int WriteRange(const std::function<int()>& cell) {
    CellWriter w;
    w.SetAddress = HighAddr;
    w.addrBlock = kBank;
    w.Cell = [&cell](std::uint32_t a) {
        OpState.CurAddr = a;
        return cell() == -1 ? -1 : 1;
    };
    return WalkProgram(DeviceRange(), w);
}

PulseSteps AddressSteps() {
    PulseSteps s;
    s.BatchSetup = HighAddr;
    s.CellSetup = LowAddr;
    return s;
}

PowerScope Refused() {
    return PowerScope([] {});
}

// ------------------------------------------------------------ record 53

constexpr int kAlgo53 = 53;
constexpr int kCe53 = 30, kOe53 = 32, kWe53 = 37;

PowerScope SetupPin53(int mode) {
    InstallDataDecoder(256);
    PageSettings(16);
    OpState.AddrMod = 16;
    OpState.BlankChkAfterEra = 1;
    SupplyOf(mode);
    SetPinGroup(kDataGroup, {PIN_DATA});
    SetPinGroup(kAddrGroup, {PIN_ADDR_LOW, 35, 34, 31, 33, 12});
    addrLast = 12;
    HwFunc.SetPull(0, OpState.VCCP);
    AllPinsLevel(kLow, 1);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    HwFunc.SetGroup(kAddrGroup, 0, addrLast, 0);
    DataFloat();
    for (int p : {kWe53, kCe53, kOe53}) HwFunc.SetPin(p, kHigh);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    return PowerScope([] {
        // PowerDownPin53
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        HwFunc.GndOnOff(0);
        UsbFlush();
        PowerDownSocket();
    });
}

void RdOePin53() {
    HwFunc.SetPin(kCe53, kLow);
    HwFunc.Delay(1);
    HwFunc.SetPin(kOe53, kLow);
    HwFunc.Delay(1);
    SampleData();
    HwFunc.SetPin(kOe53, kHigh);
    HwFunc.SetPin(kCe53, kHigh);
}

int PulsePin53() {
    DataOut(OpState.pgm_d);
    HwFunc.SetPin(kCe53, kLow);
    PinPulseUs(kWe53, kPulseLowHigh, static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    HwFunc.SetPin(kCe53, kHigh);
    DataFloat();
    HwFunc.Delay(1);
    return 1;
}

// ------------------------------------------------------------ record 65

constexpr int kAlgo65 = 65;
constexpr int kStrobe65 = 32;
constexpr std::array<int, 2> kProgramEnables65 = {12, 37};  // high outside programming

PowerScope SetupPin65(int mode) {
    InstallDataDecoder(256);
    PageSettings(16);
    OpState.AddrMod = 16;
    SupplyOf(mode);
    SetPinGroup(kDataGroup, {PIN_DATA});
    SetPinGroup(kAddrGroup, {PIN_ADDR_LOW, 35, 34, 31, 30, 33});
    addrLast = 12;
    GroundUp();
    DataFloat();
    for (int p : {kStrobe65, 12, 37, 36, 38}) HwFunc.SetPin(p, kHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.VppOnOff(1, kRestVpp);
    HwFunc.Delay(100);
    for (int p : kProgramEnables65) HwFunc.SetPin(p, kLow);
    HwFunc.Delay(100);
    return PowerScope([] {
        // PowerDownPin65
        for (int p : kProgramEnables65) HwFunc.SetPin(p, kHigh);
        HwFunc.Delay(10);
        HwFunc.VppOnOff(0, 0);
        HwFunc.Delay(10);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.GndOnOff(0);
        PowerDownSocket();
    });
}

void RdPinStrobe65() {
    HwFunc.SetPin(kStrobe65, kLow);
    SampleData();
    HwFunc.SetPin(kStrobe65, kHigh);
}

// Channel 1 from 5.0 V up to the programming level in 1.0 V steps, 10 us apart.
int PulsePin65() {
    DataOut(OpState.pgm_d);
    HwFunc.RampUp(1, kRestVpp, pg.Vpp / 10, 10, 10);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(kStrobe65, kLow);
    HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    HwFunc.SetPin(kStrobe65, kHigh);
    HwFunc.RampDown(1, pg.Vpp / 10, kRestVpp, 10, 10);
    HwFunc.DelayQ(3);
    DataFloat();
    return 1;
}

// ------------------------------------------------------------ record 66

constexpr int kAlgo66 = 66;
constexpr int kStrobe66 = 30, kOe66 = 32, kPass66 = 37;

PowerScope SetupPin66(int mode) {
    InstallDataDecoder(256);
    OpState.blankchar = 0x00;  // these parts are blank at 00h
    SupplyOf(mode);
    SetPinGroup(kDataGroup, {PIN_DATA});
    SetPinGroup(kAddrGroup, {PIN_ADDR_LOW, 35, 34, 31, 33, 12, 36});
    addrLast = 13;
    GroundUp();
    ReleasePins(1, 48);
    HwFunc.SetPin(kStrobe66, kHigh);
    HwFunc.SetGroup(kAddrGroup, 0, addrLast, 0);
    HwFunc.SetPin(kPass66, kHigh);
    HwFunc.SetPin(kOe66, kHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.VppOnOff(1, kRestVpp);
    HwFunc.Delay(10);
    return PowerScope([] {
        // PowerDownPin66
        HwFunc.Delay(10);
        HwFunc.VppOnOff(0, 0);
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        HwFunc.GndOnOff(0);
        UsbFlush();
        PowerDownSocket();
    });
}

void RdOePin66() {
    HwFunc.SetPin(kOe66, kLow);
    SampleData();
    HwFunc.SetPin(kOe66, kHigh);
}

void PulsePin66(std::uint32_t width) {
    DataOut(OpState.pgm_d);
    HwFunc.DelayQ(3);
    PinPulseUs(kStrobe66, kPulseLowHigh, width);
    DataFloat();
}

// Every address is programmed, 00h too: pass 1 with pin 37 high, pass 2 with
// it low; a byte that reads back equal after n pulses gets two more of n
// pulse widths each.
int PgmBytePin66() {
    const auto tpwp = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0));
    if ((OpState.CurAddr & 0xFF) == 0 || OpState.CurAddr == ChipStart) HighAddr(OpState.CurAddr);
    LowAddr(OpState.CurAddr);
    for (int pass = 0; pass < 2; ++pass) {
        HwFunc.SetPin(kPass66, pass == 0 ? kHigh : kLow);
        bool done = false;
        for (int n = 1; n < pg.Retry && !done; ++n) {
            PulsePin66(tpwp);
            RdOePin66();
            if (TakeSample() != 1) return -1;
            if ((OpState.read_d & 0xFF) == (OpState.pgm_d & 0xFF)) {
                for (int extra = 0; extra < 2; ++extra) PulsePin66(static_cast<std::uint32_t>(n) * tpwp);
                done = true;
            }
        }
        HwFunc.SetPin(kPass66, kHigh);
        if (!done) return -1;
    }
    return 1;
}

// ------------------------------------------------------------ record 348

constexpr int kAlgo348 = 348;
constexpr int kOe348 = 32;

void PulsePin348(std::uint32_t width) {
    DataOut(OpState.pgm_d);
    HwFunc.DelayQ(5);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.DelayUs(width);
    HwFunc.VppOnOff(0, kRestVpp);
    HwFunc.DelayQ(5);
}

PowerScope SetupPin348(int mode) {
    InstallDataDecoder(256);
    PageSettings(256);
    SupplyOf(mode);
    SetPinGroup(kDataGroup, {PIN_DATA});
    SetPinGroup(kAddrGroup, {PIN_ADDR_LOW, 35, 34, 31, 30, 33});
    addrLast = 12;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kAddrGroup, 0, addrLast, 0);
    HwFunc.SetPin(kOe348, kHigh);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    return PowerScope([] {
        // PowerDownPin348
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.DelayMs(100);
        PowerDownSocket();
    });
}

void RdOePin348() {
    HwFunc.SetPin(kOe348, kLow);
    HwFunc.DelayQ(5);
    SampleData();
    HwFunc.SetPin(kOe348, kHigh);
    HwFunc.DelayQ(5);
}

// ------------------------------------------------------------ record 49

constexpr int kAlgo49 = 49;

struct Mux49Pins {
    std::array<int, 8> data;  // D0..D7, also address bits 0..7
    std::array<int, 8> high;  // A8..A15
    int oeVpp;                // output enable and programming supply
    int latch;                // address strobe and program strobe
};
constexpr std::array<Mux49Pins, 2> kMux49 = {{
    {{20, 28, 21, 27, 22, 26, 23, 25}, {29, 19, 30, 18, 31, 17, 32, 16}, 15, 33},
    {{25, 33, 26, 32, 27, 31, 28, 30}, {34, 24, 15, 23, 16, 22, 17, 21}, 20, 18},
}};
Mux49Pins mux;

void GroupOf(int g, const std::array<int, 8>& pins) {
    auto& row = PinGroups[static_cast<std::size_t>(g)];
    row.fill(0);
    for (std::size_t i = 0; i < pins.size(); ++i) row[i] = static_cast<std::uint8_t>(pins[i]);
}

// SetupMux49: an unlisted SubAlgo is refused before any supply.
PowerScope SetupMux49(int mode, int& ok) {
    ok = -1;
    if (SubAlgo >= kMux49.size()) {
        LogPrintf("SubAlgo not defined!");
        RefusePinMap("multiplexed EPROM");
        return Refused();
    }
    mux = kMux49[SubAlgo];
    InstallDataDecoder(4096);
    PageSettings(256);
    OpState.AddrMod = 16;
    SupplyOf(mode);
    GroupOf(kDataGroup, mux.data);
    GroupOf(kAddrGroup, mux.high);
    GroundUp();
    DataFloat();
    HwFunc.SetGroup(kAddrGroup, 0, 7, 0);
    HwFunc.SetPin(mux.oeVpp, kHigh);
    HwFunc.SetPin(mux.latch, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    ok = 1;
    return PowerScope([] {
        // PowerDownMux49
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.GndOnOff(0);
        UsbFlush();
        PowerDownSocket();
    });
}

void HighAddrMux49(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a >> 8); }
// The low byte on the data lines, latched by a high pulse.
void LowAddrMux49(std::uint32_t a) {
    DataOut(a & 0xFF);
    PinPulse(mux.latch, kPulseHighLow);
}

void RdOeMux49() {
    HwFunc.SetPin(mux.oeVpp, kLow);
    SampleData();
    HwFunc.SetPin(mux.oeVpp, kHigh);
}

int PulseMux49() {
    VppPinSwitch(mux.oeVpp, 1, pg.Vpp / 10);
    HwFunc.DelayQ(2);
    DataOut(OpState.pgm_d);
    HwFunc.DelayQ(2);
    PinPulseUs(mux.latch, kPulseHighLow, static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    HwFunc.DelayQ(2);
    DataFloat();
    VppPinSwitch(mux.oeVpp, 0, kRestVpp);
    HwFunc.DelayQ(2);
    return 1;
}

// ------------------------------------------------------------ record 88

constexpr int kAlgo88 = 88;
constexpr int kCe88 = 30, kOe88 = 32, kErase88 = 11;
int write88 = 37;

PowerScope SetupEep88(int mode) {
    InstallDataDecoder(256);
    PageSettings(16);
    OpState.AddrMod = 16;
    SupplyOf(mode);
    SetPinGroup(kDataGroup, {PIN_DATA});
    SetPinGroup(kAddrGroup, {PIN_ADDR_LOW, 35, 34, 31, 33, 12});
    addrLast = SubAlgo == 0 ? 10 : 12;
    write88 = SubAlgo == 0 ? 33 : 37;
    GroundUp();
    ReleasePins(1, 48);
    HwFunc.SetGroup(kAddrGroup, 0, addrLast, 0);
    for (int p : {write88, kCe88, kOe88, kErase88}) HwFunc.SetPin(p, kHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.SetPin(kCe88, kLow);
    HwFunc.Delay(100);
    return PowerScope([] {
        // PowerDownEep88
        HwFunc.SetPin(kCe88, kHigh);
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        HwFunc.GndOnOff(0);
        UsbFlush();
        PowerDownSocket();
    });
}

int WrPulseEep88() {
    DataOut(OpState.pgm_d);
    PinPulseUs(write88, kPulseLowHigh, static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    DataFloat();
    return 1;
}

void RdOeEep88() {
    HwFunc.SetPin(kOe88, kLow);
    SampleData();
    HwFunc.SetPin(kOe88, kHigh);
}

// ------------------------------------------------------------ record 97

constexpr int kAlgo97 = 97;
constexpr int kCeRam = 30, kOeRam = 32, kWeRam = 37;

struct Ram97Row {
    int addrLast;
    int write;
    int extra;  // held high while powered, 0 none
};
constexpr std::array<Ram97Row, 11> kRam97 = {{
    {10, 33, 0},
    {12, 37, 0},
    {14, 37, 0},
    {14, 37, 0},
    {12, 37, 0},
    {14, 37, 0},
    {16, 37, 0},
    {16, 37, 0},
    {18, 37, 0},
    {12, 37, 36},
    {16, 37, 38},
}};
Ram97Row ram97;
bool ramtron = false;  // chip enable strobed around each access instead of held low

void RamAddrGroup() { SetPinGroup(kAddrGroup, {PIN_ADDR_LOW, 35, 34, 31, 33, 12, 36, 11, 39, 10, 38, 9}); }

PowerScope SetupRam97(int mode, int& ok) {
    ok = -1;
    if (SubAlgo >= kRam97.size()) {
        RefusePinMap("non-volatile RAM");
        return Refused();
    }
    ram97 = kRam97[SubAlgo];
    ramtron = CurMfgNo == kMfgRamtron;
    InstallDataDecoder(2048);
    SupplyOf(mode);
    DbgPrintf("Algo:%d SubAlgo:%d", static_cast<int>(CurDev.Algo), static_cast<int>(SubAlgo));
    SetPinGroup(kDataGroup, {PIN_DATA});
    RamAddrGroup();
    addrLast = ram97.addrLast;
    GroundUp();
    ReleasePins(1, 48);
    HwFunc.SetGroup(kAddrGroup, 0, addrLast, 0);
    for (int p : {ram97.write, kCeRam, kOeRam}) HwFunc.SetPin(p, kHigh);
    if (ram97.extra) HwFunc.SetPin(ram97.extra, kHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    if (!ramtron) HwFunc.SetPin(kCeRam, kLow);
    ok = 1;
    return PowerScope([] {
        // PowerDownRam97
        if (!ramtron) HwFunc.SetPin(kCeRam, kHigh);
        if (ram97.extra) HwFunc.SetPin(ram97.extra, kLow);
        HwFunc.Delay(10);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        HwFunc.GndOnOff(0);
        PowerDownSocket();
    });
}

// ------------------------------------------------------------ record 98

constexpr int kAlgo98 = 98;
constexpr std::uint32_t kClockBytes98 = 14;  // clock registers at 0..13, never checked on write
constexpr std::array<int, 3> kAddrLast98 = {12, 14, 16};

PowerScope SetupRam98(int mode, int& ok) {
    ok = -1;
    if (SubAlgo >= kAddrLast98.size()) {
        RefusePinMap("non-volatile RAM");
        return Refused();
    }
    InstallDataDecoder(256);
    OpState.Page = 256;
    USB_Func.PgmPage = 2048;
    SupplyOf(mode);
    SetPinGroup(kDataGroup, {PIN_DATA});
    RamAddrGroup();
    addrLast = kAddrLast98[SubAlgo];
    GroundUp();
    ReleasePins(1, 48);
    for (int p : {kWeRam, kCeRam, kOeRam}) HwFunc.SetPin(p, kHigh);
    HwFunc.SetGroup(kAddrGroup, 0, addrLast, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(200);
    HwFunc.SetPin(kCeRam, kLow);
    HwFunc.DelayMs(1);
    ok = 1;
    return PowerScope([] {
        // PowerDownRam98
        HwFunc.Delay(10);
        HwFunc.SetPin(kCeRam, kHigh);
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        HwFunc.GndOnOff(0);
        UsbFlush();
        PowerDownSocket();
    });
}

void RdOeRam() {
    HwFunc.SetPin(kOeRam, kLow);
    SampleData();
    HwFunc.SetPin(kOeRam, kHigh);
}

// The read and pulse-program entries of the plain-bus records: the set-up
// for the operation, then the low address and the record's own cell read
// at every address, or its pulse and read in the pulse-and-verify loop.
template <typename Setup>
int ReadEntry(Setup setup, void (*cellRead)(), int type) {
    PowerScope power = setup(2);
    return ReadRange(
        [cellRead] {
            LowAddr(OpState.CurAddr);
            cellRead();
        },
        type);
}

template <typename Setup>
int PulseEntry(Setup setup, int (*pulse)(), void (*read)()) {
    PowerScope power = setup(1);
    PulseSteps s = AddressSteps();
    s.Pulse = pulse;
    s.AfterPulse = read;
    return PgmLoop8Pulse(ChipStart, ChipEnd, s);
}

}  // namespace

// ------------------------------------------------------------ entries

int RdPin53(int type) { return ReadEntry(SetupPin53, RdOePin53, type); }

int PgmPin53() { return PulseEntry(SetupPin53, PulsePin53, RdOePin53); }

// Chip erase: with the data lines at FFh, WE#, OE# and CE# go low in that
// order; CE# and OE# rise first and WE# is held for the erase time.
int EraPin53() {
    PowerScope power = SetupPin53(1);
    HwFunc.SetPin(kCe53, kHigh);
    DataOut(0xFF);
    HwFunc.Delay(1);
    for (int p : {kWe53, kOe53, kCe53}) HwFunc.SetPin(p, kLow);
    HwFunc.Delay(10);
    HwFunc.SetPin(kCe53, kHigh);
    HwFunc.SetPin(kOe53, kHigh);
    HwFunc.DelayMs(25);
    HwFunc.SetPin(kWe53, kHigh);
    HwFunc.Delay(2);
    return UsbFlush() == -1 ? -1 : 1;
}

int RdPin65(int type) { return ReadEntry(SetupPin65, RdPinStrobe65, type); }

int PgmPin65() { return PulseEntry(SetupPin65, PulsePin65, RdPinStrobe65); }

int RdPin66(int type) {
    PowerScope power = SetupPin66(2);
    HwFunc.SetPin(kStrobe66, kLow);
    HwFunc.SetPin(kPass66, kLow);
    HwFunc.Delay(10);
    const int r = ReadRange(
        [] {
            LowAddr(OpState.CurAddr);
            RdOePin66();
        },
        type);
    HwFunc.SetPin(kStrobe66, kHigh);
    HwFunc.SetPin(kPass66, kHigh);
    return r;
}

int PgmPin66() {
    PowerScope power = SetupPin66(1);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    return PgmLoop8(ChipStart, ChipEnd, PgmBytePin66);
}

// The whole 13-bit address goes out at every cell.
int RdPin348(int type) {
    PowerScope power = SetupPin348(2);
    CellReader rd;
    rd.Issue = [](std::uint32_t a) {
        OpState.CurAddr = a;
        HwFunc.SetGroup(kAddrGroup, 0, addrLast, a);
        RdOePin348();
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

int PgmPin348() {
    PowerScope power = SetupPin348(1);
    PulseSteps s = AddressSteps();
    s.CellSetup = [](std::uint32_t a) {
        LowAddr(a);
        HwFunc.DelayQ(5);
    };
    s.Pulse = [] {
        PulsePin348(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
        DataFloat();
        return 1;
    };
    s.AfterPulse = RdOePin348;
    s.OverPgm = [](std::uint32_t width) {
        PulsePin348(width);
        DataFloat();
    };
    return PgmLoop8Pulse(ChipStart, ChipEnd, s);
}

// The signature with 12 V on A9: maker at A8 low, device at A8 high. The
// data lines are floated for each read (driving them would read back the
// programmer's own levels); no address byte is latched.
int IdMux49() {
    int ok = 0;
    PowerScope power = SetupMux49(2, ok);
    if (ok != 1) return -1;
    const int a9 = mux.high[1];
    DataOut(0);
    VppPinSwitch(a9, 1, kIdVpp);
    HwFunc.Delay(10);
    std::array<int*, 2> ids = {&IdRd, &IdRd2};
    for (std::uint32_t i = 0; i < ids.size(); ++i) {
        HighAddrMux49(i << 8);
        HwFunc.Delay(10);
        DataFloat();
        RdOeMux49();
        if (LptDirect) *ids[i] = static_cast<int>(OpState.read_d & 0xFF);
    }
    VppPinSwitch(a9, 0, kRestVpp);
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        for (int* id : ids) *id = static_cast<int>(USB_Func.ReadFunc() & 0xFF);
    }
    return 1;
}

int RdMux49(int type) {
    int ok = 0;
    PowerScope power = SetupMux49(2, ok);
    if (ok != 1) return -1;
    CellReader rd;
    rd.SetAddress = HighAddrMux49;
    rd.addrBlock = kBank;
    rd.Issue = [](std::uint32_t a) {
        LowAddrMux49(a);
        DataFloat();
        RdOeMux49();
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

int PgmMux49() {
    int ok = 0;
    PowerScope power = SetupMux49(1, ok);
    if (ok != 1) return -1;
    PulseSteps s;
    s.BatchSetup = HighAddrMux49;
    s.CellSetup = LowAddrMux49;
    s.Pulse = PulseMux49;
    s.AfterPulse = RdOeMux49;
    return PgmLoop8Pulse(ChipStart, ChipEnd, s);
}

int RdEep88(int type) { return ReadEntry(SetupEep88, RdOeEep88, type); }

int PgmEep88() { return PulseEntry(SetupEep88, WrPulseEep88, RdOeEep88); }

// SubAlgo 0 has no chip erase: FFh is written through the range. The others
// erase the chip with one write pulse while pin 11 is low.
int EraEep88() {
    PowerScope power = SetupEep88(1);
    if (SubAlgo != 0) {
        HwFunc.SetPin(kErase88, kLow);
        PinPulseUs(write88, kPulseLowHigh, static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
        HwFunc.SetPin(kErase88, kHigh);
        return UsbFlush() == -1 ? -1 : 1;
    }
    DataOut(0xFF);
    return WalkAddresses(DeviceRange(), 1, [](std::uint32_t a) {
        if ((a & 0xFF) == 0 || a == ChipStart) HighAddr(a);
        LowAddr(a);
        OpState.pgm_d = 0xFF;
        WrPulseEep88();
        if (pg.Tpwp > 2000 && UsbFlush() == -1) return -1;
        return 1;
    });
}

int RdRam97(int type) {
    int ok = 0;
    PowerScope power = SetupRam97(2, ok);
    if (ok != 1) return -1;
    return ReadRange(
        [] {
            LowAddr(OpState.CurAddr);
            if (ramtron) HwFunc.SetPin(kCeRam, kLow);
            RdOeRam();
            if (ramtron) HwFunc.SetPin(kCeRam, kHigh);
        },
        type);
}

// Written like RAM: no read-back, so a cell that does not take its byte
// shows only in a following verify.
int PgmRam97() {
    int ok = 0;
    PowerScope power = SetupRam97(1, ok);
    if (ok != 1) return -1;
    return WriteRange([] {
        LowAddr(OpState.CurAddr);
        DataOut(OpState.pgm_d);
        if (ramtron) HwFunc.SetPin(kCeRam, kLow);
        HwFunc.SetPin(ram97.write, kLow);
        HwFunc.SetPin(ram97.write, kHigh);
        if (ramtron) HwFunc.SetPin(kCeRam, kHigh);
        return 1;
    });
}

// The clock registers at 0..13 are written without a check; on the direct
// models every other byte is read back at once.
int PgmRam98() {
    int ok = 0;
    PowerScope power = SetupRam98(1, ok);
    if (ok != 1) return -1;
    return WriteRange([] {
        LowAddr(OpState.CurAddr);
        DataOut(OpState.pgm_d);
        PinPulse(kWeRam, kPulseLowHigh);
        if (!LptDirect || OpState.CurAddr < kClockBytes98) return 1;
        DataFloat();
        RdOeRam();
        return (OpState.read_d & 0xFF) == (OpState.pgm_d & 0xFF) ? 1 : -1;
    });
}

// Blocks of 256 cells. During verify the clock registers of the block at
// address 0 are taken from the buffer, so they always verify.
int RdRam98(int type) {
    int ok = 0;
    PowerScope power = SetupRam98(2, ok);
    if (ok != 1) return -1;
    DataFloat();
    return RdLoop8Blk(
        ChipStart, ChipEnd,
        [type] {
            const std::uint32_t base = OpState.CurAddr;
            const std::uint32_t n = std::min<std::uint32_t>(kBank, ChipEnd - base + 1);
            // A range that starts inside a bank makes each block cross one:
            // the high lines follow at the crossing.
            for (std::uint32_t i = 0; i < n; ++i) {
                if (i == 0 || (base + i) % kBank == 0) HighAddr(base + i);
                LowAddr(base + i);
                RdOeRam();
                if (LptDirect) CmpBuf[i] = static_cast<std::uint8_t>(OpState.read_d);
            }
            if (!LptDirect) {
                if (UsbExecute() != 1) return -1;
                for (std::uint32_t i = 0; i < n; ++i) CmpBuf[i] = static_cast<std::uint8_t>(USB_Func.ReadFunc());
            }
            if (type == 3)
                for (std::uint32_t i = 0; base + i < kClockBytes98 && i < n; ++i)
                    CmpBuf[i] = GetBufByte(BufStart + (base + i - ChipStart));
            return 1;
        },
        type);
}

void RegisterPinDriverMemory() {
    const PinDriverRecord records[] = {
        {kAlgo53, nullptr, RdPin53, PgmPin53, EraPin53}, {kAlgo65, nullptr, RdPin65, PgmPin65, nullptr},
        {kAlgo66, nullptr, RdPin66, PgmPin66, nullptr},  {kAlgo348, nullptr, RdPin348, PgmPin348, nullptr},
        {kAlgo49, IdMux49, RdMux49, PgmMux49, nullptr},  {kAlgo88, nullptr, RdEep88, PgmEep88, EraEep88},
        {kAlgo97, nullptr, RdRam97, PgmRam97, nullptr},  {kAlgo98, nullptr, RdRam98, PgmRam98, nullptr},
    };
    AddPinDriverRecords(records);
}

}  // namespace fennick
