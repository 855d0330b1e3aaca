// After power-up the chip is clocked a fixed number of times, the programming
// voltage rises, and the mode pin held during seven clocks selects
// programming (low) or security (high). From then on an address step is a
// mode-pin pulse with three clocks; bytes go in and out on an 8-bit bus.
#include "algo/mcu/clock_counted_mcu.h"

#include <array>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// Pin roles by the package's pin count.
struct Pins167 {
    int pinCount;
    int program;
    std::array<int, 3> heldLow;
    int reset;
    int clock, mode;
};
constexpr Pins167 kPinRows[] = {
    {18, 16, {17, 18, 19}, 20, 32, 33},
    {20, 15, {16, 17, 18}, 19, 33, 34},
};
constexpr std::array<int, 8> kData = {28, 27, 26, 25, 24, 23, 22, 21};  // D0..D7
constexpr int kDataGroup = 0;

constexpr int kSetupProgram = 1, kSetupRead = 2;
constexpr int kReadVpp = 90;  // 9.0 V while reading
constexpr std::uint32_t kProgramEnd = 255;

Pins167 p{};
int clockCount = 0;
PinSampler sampler;

std::optional<Pins167> PinsOfPackage() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    for (const Pins167& r : kPinRows)
        if (r.pinCount == pins) return r;
    return std::nullopt;
}

void Clock_167(int n) {
    for (int i = 0; i < n; ++i) {
        HwFunc.SetPin(p.clock, 1);
        HwFunc.Delay(1);
        HwFunc.SetPin(p.clock, 0);
        HwFunc.Delay(1);
    }
    clockCount += n;
}

void NextAddr_167() {
    HwFunc.SetPin(p.mode, 1);
    Clock_167(3);
    HwFunc.SetPin(p.mode, 0);
}

void PgmPulse_167(std::uint32_t us) {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.SetPin(p.program, 1);
    Clock_167(1);
    HwFunc.DelayUs(us);
    HwFunc.SetPin(p.program, 0);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

void SampleData() { sampler.SampleBus(kData); }

// The data bus now: on the queued models the queue runs and the reading is
// decoded before it is compared.
std::uint32_t ReadDataNow() {
    sampler.Clear();
    SampleData();
    const std::uint32_t v = sampler.Collect() == kSuccess ? static_cast<std::uint32_t>(sampler.NextBits(8)) : 0x100;
    sampler.Clear();
    return v;
}

void PowerOff_167() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.Delay(100);
    Clock_167(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    AllPinsLow();
    LogPrintf("Clock Count:%d", clockCount);
}

void Init_167(int type, int mode) {
    clockCount = 0;
    USB_Func.VfyPage = 256;
    OpState.AddrMod = 16;
    sampler.Clear();
    SetPinGroup(kDataGroup, {kData[0], kData[1], kData[2], kData[3], kData[4], kData[5], kData[6], kData[7]});
    OpState.VCCP = type == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    for (int pin : p.heldLow) HwFunc.SetPin(pin, 0);
    for (int pin : {p.mode, p.clock, p.program, p.reset}) HwFunc.SetPin(pin, 0);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    Clock_167(10);
    HwFunc.SetPin(p.reset, 1);
    Clock_167(118);
    HwFunc.VppOnOff(1, type == kSetupProgram ? pg.Vpp / 10 : kReadVpp);
    HwFunc.SetPin(p.program, 1);
    HwFunc.SetPin(p.mode, mode);
    Clock_167(7);
    HwFunc.SetPin(p.program, 0);
    HwFunc.SetPin(p.mode, 0);
}

// The pin row of the package, or "Wrong setting!" before any supply.
bool TakePins() {
    const auto row = PinsOfPackage();
    if (!row) {
        LogLine("Wrong setting!");
        return false;
    }
    p = *row;
    return true;
}

int PgmByteCb_167() {
    pg.Retry = 2;
    bool failed = false;
    int attempts = 1;
    if ((OpState.pgm_d & 0xFF) != 0xFF) {
        Clock_167(2);
        PgmPulse_167(static_cast<std::uint32_t>(pg.Tpwp));
        Clock_167(2);
        OpState.read_d = ReadDataNow();
        if ((OpState.read_d & 0xFF) == (OpState.pgm_d & 0xFF)) {
            PgmPulse_167(static_cast<std::uint32_t>(attempts * pg.Topwp));
        } else {
            attempts = 2;
            failed = true;
        }
    }
    if (failed) LogPrintf("Addr:%03x %d %02x %02x", OpState.CurAddr, attempts, OpState.pgm_d, OpState.read_d);
    NextAddr_167();
    Clock_167(2);
    return failed ? kFailure : kSuccess;
}

void RdByteCb_167() {
    NextAddr_167();
    Clock_167(2);
    SampleData();
}

}  // namespace

int ClockCount_167() { return clockCount; }

int Pgm_167() {
    if (!TakePins()) return kFailure;
    // Two power-downs, as the chip has always been given them: the second
    // count is ten clocks higher.
    PowerScope power([] {
        PowerOff_167();
        PowerOff_167();
        PowerDownSocket();
    });
    Init_167(kSetupProgram, 0);
    Clock_167(3);
    CellWriter writer;
    writer.Cell = [](std::uint32_t) { return PgmByteCb_167(); };
    return WalkProgram({0, kProgramEnd}, writer);
}

int Rd_167(int type) {
    if (!TakePins()) return kFailure;
    PowerScope power([] {
        PowerOff_167();
        PowerDownSocket();
    });
    Init_167(kSetupRead, 0);
    Clock_167(2);
    // The first byte read goes one cell up: the counter has already moved
    // past byte 0 when the first reading is taken.
    OpState.Cur += 1;
    CellReader reader;
    reader.Issue = [](std::uint32_t) {
        RdByteCb_167();
        return kSuccess;
    };
    reader.Value = [] { return static_cast<std::uint32_t>(sampler.NextBits(8)); };
    reader.samples = &sampler;
    const int r = WalkRead({1, CurDev.Size + 2}, reader, type);
    if (r == 3) return 3;
    // A loop that stopped inside a queued batch leaves readings behind.
    sampler.Clear();
    RdByteCb_167();
    OpState.read_d = sampler.Collect() == kSuccess ? static_cast<std::uint32_t>(sampler.NextBits(8)) : 0;
    sampler.Clear();
    LogPrintf("%02x", OpState.read_d);
    const int last = BlkRdVfy8(type);
    return r == kFailure || last == kFailure ? kFailure : kSuccess;
}

int Sec_167() {
    if (!TakePins()) return kFailure;
    PowerScope power([] {
        PowerOff_167();
        PowerDownSocket();
    });
    Init_167(kSetupProgram, 1);
    Clock_167(3);
    NextAddr_167();
    Clock_167(2);
    return kSuccess;
}

int Opt_167() { return kSuccess; }

void RegisterClockCountedMcu() {
    AlgoRecord r;
    r.Group = 0;
    r.Read = Rd_167;
    r.Program = Pgm_167;
    r.Security = Sec_167;
    r.Option = Opt_167;
    AddAlgoRecord(AlgoTableId::Main, kAlgoClockCounted, r);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoClockCounted, r);
}

}  // namespace fennick
