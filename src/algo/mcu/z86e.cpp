// Zilog Z86E OTP parts in EPROM mode. The counter-addressed parts take a
// start pulse and then count their address up on every step pulse, so a
// range that starts above 0 is stepped there first; the bus-addressed parts
// take a full address, the high part at every 256-byte block and at the
// first address of a range. Every byte is pulsed until it reads back, then
// given an over-program pulse of the pulses used times Topwp. The option and
// security passes pulse fixed pin patterns; most of them cannot be read back.
#include "algo/mcu/z86e.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "algo/mcu/placed_entry.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "buffer/device_buffer.h"
#include "core/progress.h"
#include "core/sv_fields_zilog.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1;
constexpr int kKindProgram = 1, kTypeRead = 2;
constexpr std::uint32_t kOptionPulseUs = 75000, kLongPulseUs = 780000, kConfigPulseUs = 150000;
constexpr int kRest = 50;  // 5.0 V

int VccFor(int kind) { return kind == kKindProgram ? pg.Vccp / 10 : OpState.VCCV; }
std::uint32_t Us(int t) { return static_cast<std::uint32_t>(t < 0 ? 0 : t); }

int PackagePins() { return PinInfo(CurDev.PinStyle).PinCount; }

// One pin role set of a record and package.
struct ZPins {
    std::array<int, 15> addr{};  // A0.. (0 ends a shorter bus)
    int addrCount = 0;
    std::array<int, 8> data{};
    int ce = 0, oe = 0, pgm = 0, vpp2 = 0, vpp = 0;
    int step = 0, start = 0;  // counter-addressed parts
    int ctl = 0, ctl2 = 0;    // records 163, 165
};

ZPins pins;
int dataGroup = 1;

void DefineGroups() {
    if (pins.addrCount > 0) {
        std::array<std::uint8_t, kPinGroupSize> g{};
        for (int i = 0; i < pins.addrCount; ++i) g[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pins.addr[i]);
        PinGroups[0] = g;
    }
    std::array<std::uint8_t, kPinGroupSize> d{};
    for (int i = 0; i < 8; ++i) d[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pins.data[i]);
    PinGroups[static_cast<std::size_t>(dataGroup)] = d;
}

void DriveData(std::uint32_t v) { HwFunc.SetGroup(dataGroup, 0, 7, v); }
void FloatData() { HwFunc.FloatGroup(dataGroup, 0, 7); }
void SetAddr(std::uint32_t v) { HwFunc.SetGroup(0, 0, pins.addrCount - 1, v); }
void SetAddrLow(std::uint32_t v) { HwFunc.SetGroup(0, 0, 7, v & 0xFF); }
void SetAddrHigh(std::uint32_t v) { HwFunc.SetGroup(0, 8, pins.addrCount - 1, v >> 8); }

void InstallReadBack() {
    USB_Func.ReadFunc = [] {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(dataGroup, 0, 7) & 0xFF);
        return OpState.read_d;
    };
    USB_Func.VfyPage = 256;
}

// The data bus while the read strobe is low; on the direct models into read_d.
void ReadStrobed(int strobe, int before, int during) {
    if (before) HwFunc.DelayQ(static_cast<std::uint32_t>(before));
    HwFunc.SetPin(strobe, kLow);
    if (during) HwFunc.DelayQ(static_cast<std::uint32_t>(during));
    const auto v = HwFunc.RdGroup(dataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(strobe, kHigh);
}

// Program-and-verify of one byte under a mask: a byte 0xFF is left as it is;
// otherwise at most Retry - 1 pulses until the masked read equals, then the
// over-program pulse of the pulses used times Topwp.
int PgmVfyMasked(const std::function<void(std::uint32_t)>& pulse, const std::function<void()>& read,
                 std::uint32_t mask) {
    const std::uint32_t want = OpState.pgm_d & 0xFF;
    if (want == 0xFF) return 1;
    for (int n = 1; n < pg.Retry; ++n) {
        pulse(Us(pg.Tpwp));
        read();
        if (!LptDirect && UsbRdData(USB_Func.ReadFunc) < 0) return -1;
        if ((OpState.read_d & mask) == (want & mask)) {
            pulse(static_cast<std::uint32_t>(n) * Us(pg.Topwp));
            return 1;
        }
    }
    return -1;
}

// ================================================== counter-addressed, 160 and 161

constexpr int kP22 = 22, kP23 = 23, kP24 = 24, kP25 = 25, kP26 = 26, kP27 = 27, kP28 = 28;
constexpr std::array<int, 8> kData16x = {30, 31, 32, 33, 16, 17, 18, 19};
constexpr int kPins16x = 18;

bool TakePins16x() {
    if (PackagePins() != kPins16x) return false;
    if (CurDev.Algo == kAlgoZ86E08 && SubAlgo > 2) return false;
    pins = {};
    pins.data = kData16x;
    dataGroup = 1;
    return true;
}

void Exit16x() {
    if (CurDev.Algo == kAlgoZ86E08) HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.Reset();
    PowerDownSocket();
}

PowerScope Entry16x(int kind) {
    InstallReadBack();
    OpState.AddrMod = 16;
    DefineGroups();
    OpState.VCCP = VccFor(kind);
    HwFunc.SetPull(1, 50);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    if (CurDev.Algo == kAlgoZ86E02) {
        for (int p : {kP22, kP23, kP24, kP25, kP28}) HwFunc.SetPin(p, kHigh);
        HwFunc.SetPin(kP27, kLow);
    } else {
        for (int p : {kP22, kP23, kP28, kP24, kP25}) HwFunc.SetPin(p, kHigh);
        for (int p : {kP26, kP27}) HwFunc.SetPin(p, kLow);
    }
    HwFunc.VccOnOff(1, 50);
    HwFunc.Delay(100);
    return PowerScope(Exit16x);
}

void Pulse16x(std::uint32_t us) {
    DriveData(OpState.pgm_d);
    HwFunc.DelayQ(2);
    PinPulseUs(kP28, kPulseLowHigh, us);
    HwFunc.DelayQ(2);
    FloatData();
    HwFunc.DelayQ(2);
}

void Read16x() {
    ReadStrobed(kP23, 0, CurDev.Algo == kAlgoZ86E08 ? 4 : 2);
    HwFunc.DelayQ(2);
}

void Step16x() {
    HwFunc.DelayQ(2);
    HwFunc.SetPin(kP27, kHigh);
    HwFunc.DelayQ(2);
    HwFunc.SetPin(kP27, kLow);
    HwFunc.DelayQ(2);
}

// The chip's counter stands at 0 after the start pulse.
void StepTo(std::uint32_t first, const std::function<void()>& step) {
    for (std::uint32_t a = 0; a < first; ++a) step();
}

int ProgramLoop16x() {
    HwFunc.SetPin(kP22, kLow);
    PinPulse(kP26, kPulseHighLow);
    StepTo(ChipStart, [] { PinPulse(kP27, kPulseHighLow); });
    CellWriter w;
    w.Cell = [](std::uint32_t) {
        if (PgmVfyMasked(Pulse16x, Read16x, 0xFF) != 1) return -1;
        PinPulse(kP27, kPulseHighLow);  // also past a blank byte: the chip stays in step
        return 1;
    };
    return WalkProgram(DeviceRange(), w);
}

void OptionPulse(std::uint32_t us) {
    HwFunc.DelayQ(2);
    PinPulseUs(kP28, kPulseLowHigh, us);
    HwFunc.DelayQ(2);
}
void Pin(int p, int level) {
    HwFunc.SetPin(p, level);
    HwFunc.DelayQ(2);
}
void OnSupply(int p, int on) {
    HwFunc.VppPin(p, on);
    HwFunc.DelayQ(2);
}

// Record 160's option pass: a power cycle of its own after the code.
void Option160() {
    PowerScope power = Entry16x(kKindProgram);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    VppPinSwitch(kP22, 1, 100);
    HwFunc.Delay(10);
    const unsigned opt = svZ86E02Opt.Get();
    // Bit 2 ("WDT Enable") takes the pattern of bit 0.
    auto rcPattern = [] {
        Pin(kP24, kLow);
        OptionPulse(kOptionPulseUs);
        Pin(kP24, kHigh);
    };
    if (opt & 1) rcPattern();
    if (opt & 2) {
        OnSupply(kP24, 1);
        Pin(kP23, kLow);
        OptionPulse(kOptionPulseUs);
        Pin(kP23, kHigh);
        OnSupply(kP24, 0);
        HwFunc.Delay(10);
    }
    if (opt & 4) rcPattern();
    VppPinSwitch(kP22, 0, 50);
    HwFunc.VppOnOff(0, 50);
}

int Pgm160() {
    if (!TakePins16x()) return WrongSetting();
    {
        PowerScope power = Entry16x(kKindProgram);
        HwFunc.SetLevel(4, OpState.VCCP);
        HwFunc.Delay(10);
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        HwFunc.DelayQ(10);
        const int r = ProgramLoop16x();
        if (r != 1) return r;
    }
    Option160();
    return UsbFlush() == -1 ? -1 : 1;
}

// The 64 address steps that select the option space of SubAlgo 2.
PowerScope Entry161Options() {
    HwFunc.SetPull(0, 50);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 110, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : {kP22, kP24, kP26}) HwFunc.SetPin(p, kLow);
    for (int p : {kP23, kP28}) HwFunc.SetPin(p, kHigh);
    OpState.VCCP = pg.Vccp / 10;
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.SetPin(kP26, kHigh);
    for (int i = 0; i < 64; ++i) Step16x();
    return PowerScope(Exit16x);
}

void Option161() {
    const unsigned opt = svZ86E08Opt.Get();
    auto pulse = [](std::uint32_t us) {
        PinPulseUs(kP28, kPulseLowHigh, us);
    };
    if (SubAlgo == 2) {
        PowerScope power = Entry161Options();
        if (opt & 1) {
            HwFunc.SetPin(kP24, kHigh);
            pulse(kConfigPulseUs);
            HwFunc.Delay(10);
        }
        if (opt & 2) {
            HwFunc.SetPin(kP24, kHigh);
            HwFunc.SetPin(kP23, kLow);
            pulse(kConfigPulseUs);
            HwFunc.SetPin(kP23, kHigh);
            HwFunc.Delay(10);
        }
        if (opt & 4) {
            HwFunc.SetPin(kP24, kLow);
            pulse(kConfigPulseUs);
            HwFunc.SetPin(kP24, kHigh);
            HwFunc.Delay(10);
        }
        if (opt & 8) {
            HwFunc.VppPin(kP24, 1);
            HwFunc.SetPin(kP23, kLow);
            pulse(kConfigPulseUs);
            HwFunc.SetPin(kP23, kHigh);
            HwFunc.VppPin(kP24, 0);
            HwFunc.SetPin(kP24, kLow);
            HwFunc.Delay(10);
        }
        HwFunc.VppOnOff(0, 50);
        return;
    }
    if ((opt & 0x0F) == 0) return;
    PowerScope power = Entry16x(kKindProgram);
    HwFunc.SetPin(kP24, kHigh);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    VppPinSwitch(kP22, 1, 100);
    HwFunc.Delay(10);
    if (opt & 1) {
        pulse(kOptionPulseUs);
        HwFunc.Delay(10);
    }
    if (SubAlgo == 0) {
        if (opt & 2) {
            HwFunc.SetPin(kP23, kLow);
            pulse(kLongPulseUs);
            HwFunc.SetPin(kP23, kHigh);
            HwFunc.Delay(10);
        }
        if (opt & 4) {
            HwFunc.SetPin(kP24, kLow);
            pulse(kLongPulseUs);
            HwFunc.SetPin(kP24, kHigh);
            HwFunc.Delay(10);
        }
        if (opt & 8) {
            HwFunc.SetPin(kP24, kLow);
            HwFunc.SetPin(kP23, kLow);
            pulse(kLongPulseUs);
            HwFunc.SetPin(kP23, kHigh);
            HwFunc.SetPin(kP24, kHigh);
            HwFunc.Delay(10);
        }
    }
    VppPinSwitch(kP22, 0, 50);
    HwFunc.Delay(10);
    HwFunc.VppOnOff(0, 50);
}

int Pgm161() {
    if (!TakePins16x()) return WrongSetting();
    {
        PowerScope power = Entry16x(kKindProgram);
        HwFunc.SetLevel(4, OpState.VCCP);
        HwFunc.Delay(10);
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        HwFunc.DelayQ(10);
        const int r = ProgramLoop16x();
        HwFunc.VppOnOff(0, 20);
        HwFunc.DelayQ(10);
        if (r != 1) return r;
    }
    Option161();
    return UsbFlush() == -1 ? -1 : 1;
}

int Rd16x(int type) {
    if (!TakePins16x()) return WrongSetting();
    PowerScope power = Entry16x(type);
    VppPinSwitch(kP24, 1, CurDev.Algo == kAlgoZ86E02 ? 127 : 130);
    HwFunc.DelayQ(10);
    HwFunc.SetPin(kP22, kLow);
    HwFunc.DelayQ(10);
    PinPulse(kP26, kPulseHighLow);
    HwFunc.DelayQ(10);
    StepTo(ChipStart, Step16x);
    const int r = RdLoop8(ChipStart, ChipEnd, [] {
        Read16x();
        Step16x();
        return 1;
    }, type);
    VppPinSwitch(kP24, 0, 50);
    return r;
}

int Sec160() {
    if (!TakePins16x()) return WrongSetting();
    PowerScope power = Entry16x(kKindProgram);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    VppPinSwitch(kP22, 1, 100);
    HwFunc.VppPin(kP24, 1);
    HwFunc.Delay(10);
    PinPulseUs(kP28, kPulseLowHigh, kOptionPulseUs);
    HwFunc.Delay(10);
    HwFunc.VppPin(kP24, 0);
    VppPinSwitch(kP22, 0, 50);
    HwFunc.Delay(10);
    HwFunc.VppOnOff(0, 50);
    return 1;
}

int Sec161() {
    if (!TakePins16x()) return WrongSetting();
    if (SubAlgo == 2) {
        PowerScope power = Entry161Options();
        HwFunc.SetPin(kP24, kHigh);
        HwFunc.VppPin(kP24, 1);
        HwFunc.Delay(10);
        PinPulseUs(kP28, kPulseLowHigh, kConfigPulseUs);
        HwFunc.Delay(10);
        HwFunc.VppPin(kP24, 0);
        HwFunc.VppOnOff(0, 50);
        return 1;
    }
    PowerScope power = Entry16x(kKindProgram);
    VppPinSwitch(kP24, 1, 130);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.VppPin(kP22, 1);
    HwFunc.Delay(10);
    PinPulseUs(kP28, kPulseLowHigh, kLongPulseUs);
    HwFunc.Delay(10);
    HwFunc.VppPin(kP22, 0);
    HwFunc.VppOnOff(0, 50);
    VppPinSwitch(kP24, 0, 50);
    return 1;
}

// ================================================== counter-addressed, 166

struct Pins166Row {
    int pinCount;
    std::array<int, 8> data;
    int ce, oe, pgm, vpp2, vpp, step, start;
};
constexpr std::array<Pins166Row, 3> kPins166 = {{
    {18, {30, 31, 32, 33, 16, 17, 18, 19}, 22, 23, 28, 24, 25, 27, 26},
    {28, {34, 35, 36, 37, 38, 11, 12, 13}, 20, 21, 31, 22, 23, 30, 29},
    {40, {39, 40, 41, 42, 43, 6, 7, 8}, 19, 20, 34, 21, 22, 31, 30},
}};

bool TakePins166() {
    for (const auto& row : kPins166)
        if (row.pinCount == PackagePins()) {
            pins = {};
            pins.data = row.data;
            pins.ce = row.ce, pins.oe = row.oe, pins.pgm = row.pgm;
            pins.vpp2 = row.vpp2, pins.vpp = row.vpp, pins.step = row.step, pins.start = row.start;
            dataGroup = 0;
            return true;
        }
    return false;
}

void Exit166() {
    VppPinSwitch(pins.vpp, 0, 50);
    VppPinSwitch(pins.vpp2, 0, 50);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Reset();
    PowerDownSocket();
}

// Entry with c address steps before the second high-voltage pin rises: 0
// for the code, 3 for the option byte.
PowerScope Entry166(int kind, int steps) {
    InstallReadBack();
    DefineGroups();
    OpState.VCCP = VccFor(kind);
    HwFunc.SetPull(kind == kKindProgram ? 1 : 0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(pins.oe, kHigh);
    HwFunc.SetPin(pins.ce, kLow);
    HwFunc.SetPin(pins.pgm, kHigh);
    HwFunc.SetPin(pins.step, kLow);
    HwFunc.SetPin(pins.start, kLow);
    HwFunc.VccOnOff(1, 50);
    HwFunc.DelayMs(50);
    VppPinSwitch(pins.vpp2, 1, pg.Vpp / 10);
    PinPulse(pins.start, kPulseHighLow);
    for (int i = 0; i < steps; ++i) PinPulse(pins.step, kPulseHighLow);
    VppPinSwitch(pins.vpp, 1, pg.Vpp / 10);
    HwFunc.DelayMs(1);
    HwFunc.SetLevel(3, OpState.VCCP);
    HwFunc.SetLevel(4, OpState.VCCP);
    if (kind != kKindProgram) VppPinSwitch(pins.vpp, 1, 50);
    HwFunc.Delay(100);
    PinPulse(pins.start, kPulseHighLow);
    return PowerScope(Exit166);
}

void Pulse166(std::uint32_t us) {
    DriveData(OpState.pgm_d);
    HwFunc.DelayQ(3);
    PinPulseUs(pins.pgm, kPulseLowHigh, us);
    FloatData();
}
void Read166() { ReadStrobed(pins.oe, 0, 0); }

int Opt166(std::uint8_t value, std::uint32_t mask) {
    PowerScope power = Entry166(kKindProgram, 3);
    OpState.pgm_d = value;
    return PgmVfyMasked(Pulse166, Read166, mask);
}

}  // namespace

int PgmZ86E44() {
    if (!TakePins166()) return WrongSetting();
    {
        PowerScope power = Entry166(kKindProgram, 0);
        StepTo(ChipStart, [] { PinPulse(pins.step, kPulseHighLow); });
        const int r = PgmLoop8(ChipStart, ChipEnd, [] {
            if (LptDirect) {
                if (PgmVfyMasked(Pulse166, Read166, 0xFF) != 1) return -1;
            } else if ((OpState.pgm_d & 0xFF) != 0xFF) {
                Pulse166(Us(pg.Tpwp));
                Pulse166(Us(pg.Topwp));
            }
            PinPulse(pins.step, kPulseHighLow);
            return 1;
        });
        if (r != 1) return r;
    }
    const auto value = static_cast<std::uint8_t>(svZ86E44Opt.Get() | 0x81);
    DbgPrintf("PgmZ86E44() pgm_d:%02X", value);
    return Opt166(value, 0x7E);
}

int RdZ86E44(int type) {
    if (!TakePins166()) return WrongSetting();
    int r = 0;
    {
        PowerScope power = Entry166(type, 0);
        StepTo(ChipStart, [] { PinPulse(pins.step, kPulseHighLow); });
        r = RdLoop8(ChipStart, ChipEnd, [] {
            Read166();
            PinPulse(pins.step, kPulseHighLow);
            return 1;
        }, type);
    }
    if (r != 1 || type != kTypeRead) return r;
    PowerScope power = Entry166(kTypeRead, 3);
    Read166();
    if (UsbRdData(USB_Func.ReadFunc) < 0) return -1;
    svZ86E44Opt.Set(static_cast<std::uint8_t>(OpState.read_d));
    DbgPrintf("RdZ86E44() read_d:%02X", OpState.read_d & 0xFF);
    return r;
}

namespace {

int Sec166() {
    if (!TakePins166()) return WrongSetting();
    return Opt166(0xFE, 0x01);
}

// ================================================== bus-addressed, 162 to 165

struct BusRow {
    int pinCount;
    std::array<int, 15> addr;
    int addrCount;
    std::array<int, 8> data;
    int ce, oe, vpp2, vpp, pgm, ctl, ctl2;
};
constexpr std::array<BusRow, 3> kBus12 = {{
    {28, {29, 30, 31, 33, 14, 15, 16, 17, 24, 25, 27, 26}, 12, {34, 35, 36, 37, 38, 11, 12, 13}, 20, 21, 22, 23, 28, 0, 0},
    {40, {30, 31, 34, 38, 9, 10, 11, 14, 23, 26, 28, 27}, 12, {39, 40, 41, 42, 43, 6, 7, 8}, 19, 20, 21, 22, 29, 0, 0},
    {44, {42, 43, 46, 7, 19, 20, 21, 24, 34, 38, 40, 39}, 12, {8, 9, 10, 11, 12, 16, 17, 18}, 30, 31, 32, 33, 41, 0, 0},
}};
constexpr std::array<BusRow, 2> kBus15 = {{
    {40, {17, 18, 19, 20, 21, 22, 23, 24, 35, 36, 37, 38, 39, 40, 41}, 15, {25, 26, 27, 28, 29, 30, 31, 32}, 9, 43, 16, 34, 42, 10, 7},
    {44, {16, 17, 18, 20, 21, 22, 23, 24, 36, 37, 38, 39, 40, 42, 43}, 15, {25, 26, 27, 28, 29, 31, 32, 33}, 7, 45, 15, 35, 44, 9, 5},
}};

template <std::size_t N>
bool TakeBus(const std::array<BusRow, N>& rows, int pinCount) {
    for (const auto& row : rows)
        if (row.pinCount == pinCount) {
            pins = {};
            pins.addr = row.addr;
            pins.addrCount = row.addrCount;
            pins.data = row.data;
            pins.ce = row.ce, pins.oe = row.oe, pins.vpp2 = row.vpp2, pins.vpp = row.vpp, pins.pgm = row.pgm;
            pins.ctl = row.ctl, pins.ctl2 = row.ctl2;
            dataGroup = 1;
            return true;
        }
    return false;
}

bool TakeBusPins() {
    switch (CurDev.Algo) {
        case kAlgoZ86E40:
        case kAlgoZ86E30: return TakeBus(kBus12, PackagePins());
        case kAlgoZ86E63: return TakeBus(kBus15, PackagePins());
        default: return PackagePins() == 40 && TakeBus(kBus15, 40);  // record 165: one fixed 40-pin layout
    }
}

bool DelayBeforePulse() { return CurDev.Algo == kAlgoZ86E40 || CurDev.Algo == kAlgoZ86E21; }

void PulseBus(std::uint32_t us) {
    DriveData(OpState.pgm_d);
    if (DelayBeforePulse()) HwFunc.DelayQ(3);
    PinPulseUs(pins.pgm, kPulseLowHigh, us);
    FloatData();
}
void ReadBus() {
    if (CurDev.Algo == kAlgoZ86E21) OpState.AddrMod = 16;
    ReadStrobed(pins.oe, 3, 3);
}

void SetupBusRecord() {
    InstallReadBack();
    OpState.Page = 256;
    USB_Func.PgmPage = 256;
    DefineGroups();
}

int ProgramLoopBus() {
    PulseSteps s;
    s.BatchSetup = SetAddrHigh;
    s.CellSetup = SetAddrLow;
    s.Pulse = [] {
        PulseBus(Us(pg.Tpwp));
        return 1;
    };
    s.AfterPulse = ReadBus;
    s.OverPgm = PulseBus;
    return PgmLoop8Pulse(ChipStart, ChipEnd, s);
}

int ReadLoopBus(int type) {
    CellReader rd;
    rd.SetAddress = SetAddrHigh;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        SetAddrLow(a);
        ReadBus();
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

// ---- record 162

void Exit162() {
    VppPinSwitch(pins.vpp, 0, 50);
    VppPinSwitch(pins.vpp2, 0, 50);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Reset();
    PowerDownSocket();
}

// The address on the bus while the supplies rise selects the space: 3 the
// option byte, any other value the code.
PowerScope Entry162(int kind, std::uint32_t initial) {
    SetupBusRecord();
    OpState.VCCP = VccFor(kind);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    SetAddr(initial);
    HwFunc.SetPin(pins.ce, kLow);
    HwFunc.SetPin(pins.oe, kHigh);
    HwFunc.SetPin(pins.pgm, kHigh);
    HwFunc.VccOnOff(1, 50);
    HwFunc.DelayMs(50);
    VppPinSwitch(pins.vpp2, 1, pg.Vpp / 10);
    HwFunc.Delay(10);
    VppPinSwitch(pins.vpp, 1, pg.Vpp / 10);
    HwFunc.Delay(10);
    HwFunc.SetLevel(3, OpState.VCCP);
    HwFunc.SetLevel(4, OpState.VCCP);
    HwFunc.Delay(10);
    if (kind != kKindProgram) VppPinSwitch(pins.vpp, 1, 50);
    HwFunc.Delay(100);
    return PowerScope(Exit162);
}

int Opt162(std::uint8_t value, std::uint32_t mask, bool lowOnly) {
    PowerScope power = Entry162(kKindProgram, 3);
    OpState.pgm_d = value;
    if (lowOnly) SetAddrLow(63);
    else SetAddr(63);
    return PgmVfyMasked(PulseBus, ReadBus, mask);
}

int Pgm162() {
    if (!TakeBusPins()) return WrongSetting();
    {
        PowerScope power = Entry162(kKindProgram, 0);
        const int r = ProgramLoopBus();
        if (r != 1) return r;
    }
    const std::uint8_t opt = svZ86E40Opt.Get();
    if ((opt & 0x3E) == 0x3E) return 1;
    return Opt162(static_cast<std::uint8_t>(opt | 0xC1), 0x3E, false);
}

int Sec162() {
    if (!TakeBusPins()) return WrongSetting();
    return Opt162(0xFE, 0x01, true);
}

}  // namespace

int RdZ86E40(int type) {
    if (!TakeBusPins()) return WrongSetting();
    int r = 0;
    {
        PowerScope power = Entry162(type, 4);
        r = ReadLoopBus(type);
    }
    if (r != 1 || type != kTypeRead) return r;
    PowerScope power = Entry162(kTypeRead, 3);
    SetAddr(63);
    ReadBus();
    if (UsbRdData(USB_Func.ReadFunc) < 0) return -1;
    svZ86E40Opt.Set(static_cast<std::uint8_t>(OpState.read_d));
    DbgPrintf("RdZ86E40() read_d:%02X", OpState.read_d & 0xFF);
    return r;
}

namespace {

// ---- records 163, 164, 165

void ExitBus() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Reset();
    PowerDownSocket();
}

PowerScope EntryBus(int kind) {
    SetupBusRecord();
    OpState.VCCP = VccFor(kind);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(pg.Vpp / 10, pg.Vpp / 10, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(pins.ce, kHigh);
    HwFunc.SetPin(pins.oe, kHigh);
    HwFunc.SetPin(pins.pgm, kHigh);
    const bool wide = CurDev.Algo != kAlgoZ86E30;  // 163 and 165
    if (wide) {
        HwFunc.SetPin(pins.ctl2, kLow);
        HwFunc.SetPin(pins.ctl, kLow);
    }
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(wide ? 1 : 10);
    if (wide && kind != kKindProgram) HwFunc.SetPin(pins.vpp, kHigh);
    HwFunc.SetPin(pins.ce, kLow);
    HwFunc.Delay(10);
    return PowerScope(ExitBus);
}

void Long(int pin) {
    PinPulseUs(pin, kPulseLowHigh, kConfigPulseUs);
}

int Pgm164() {
    if (!TakeBusPins()) return WrongSetting();
    {
        PowerScope power = EntryBus(kKindProgram);
        HwFunc.VppPin(pins.vpp, 1);
        HwFunc.DelayMs(100);
        const int r = ProgramLoopBus();
        HwFunc.VppPin(pins.vpp, 0);
        if (r != 1) return r;
    }
    const unsigned opt = svZ86E30Opt.Get();
    if ((opt & 3) == 0) return 1;
    PowerScope power = EntryBus(kKindProgram);
    HwFunc.VppPin(pins.vpp, 1);
    HwFunc.DelayMs(100);
    HwFunc.VppPin(pins.ce, 1);
    HwFunc.Delay(10);
    if (opt & 1) {
        HwFunc.SetPin(pins.oe, kLow);
        HwFunc.SetPin(pins.vpp2, kLow);
        HwFunc.Delay(10);
        Long(pins.pgm);
        HwFunc.Delay(10);
        HwFunc.SetPin(pins.oe, kHigh);
        HwFunc.SetPin(pins.vpp2, kHigh);
    }
    if (opt & 2) Long(pins.pgm);
    HwFunc.Delay(10);
    HwFunc.VppPin(pins.ce, 0);
    HwFunc.VppPin(pins.vpp, 0);
    return UsbFlush() == -1 ? -1 : 1;
}

int Rd164(int type) {
    if (!TakeBusPins()) return WrongSetting();
    PowerScope power = EntryBus(type);
    HwFunc.VppPin(pins.vpp2, 1);
    HwFunc.DelayMs(100);
    const int r = ReadLoopBus(type);
    HwFunc.VppPin(pins.vpp2, 0);
    HwFunc.Delay(10);
    return r;
}

int Sec164() {
    if (!TakeBusPins()) return WrongSetting();
    PowerScope power = EntryBus(kKindProgram);
    HwFunc.VppPin(pins.vpp, 1);
    HwFunc.DelayMs(100);
    HwFunc.VppPin(pins.ce, 1);
    HwFunc.VppPin(pins.vpp2, 1);
    HwFunc.Delay(10);
    Long(pins.pgm);
    HwFunc.Delay(10);
    for (int p : {pins.vpp2, pins.ce, pins.vpp}) HwFunc.VppPin(p, 0);
    return UsbFlush() == -1 ? -1 : 1;
}

// Records 163 and 165 share the flow; 165 keeps its own waits and trace.
int PgmWide(unsigned opt, bool is165) {
    {
        PowerScope power = EntryBus(kKindProgram);
        HwFunc.VppPin(pins.vpp, 1);
        if (!is165) HwFunc.VppPin(pins.vpp2, 1);
        HwFunc.Delay(10);
        const int r = ProgramLoopBus();
        if (!is165) {
            HwFunc.Delay(10);
            HwFunc.VppPin(pins.vpp2, 0);
        }
        HwFunc.VppPin(pins.vpp, 0);
        if (is165) HwFunc.Delay(10);
        if (r != 1) return r;
    }
    const unsigned used = is165 ? (opt & 3) : (opt & 7);
    if (used == 0) return 1;
    if (is165) DbgPrintf("PgmZ86E21 svZ86E21:%X", opt);
    PowerScope power = EntryBus(kKindProgram);
    HwFunc.VppPin(pins.vpp, 1);
    HwFunc.VppPin(pins.ce, 1);
    HwFunc.Delay(10);
    if (is165) HwFunc.SetPin(pins.vpp2, kLow);
    if (opt & 1) Long(pins.pgm);
    auto configPulse = [is165](std::uint32_t addr) {
        SetAddr(addr);
        HwFunc.VppPin(pins.vpp2, 1);
        HwFunc.VppPin(pins.oe, 1);
        if (is165) HwFunc.DelayQ(10);
        else HwFunc.Delay(10);
        Long(pins.pgm);
        if (is165) HwFunc.DelayQ(10);
        else HwFunc.Delay(10);
        HwFunc.VppPin(pins.oe, 0);
        HwFunc.VppPin(pins.vpp2, 0);
    };
    if (opt & 2) configPulse(3);
    if (!is165 && (opt & 4)) configPulse(11);
    HwFunc.VppPin(pins.ce, 0);
    HwFunc.VppPin(pins.vpp, 0);
    HwFunc.Delay(10);
    return UsbFlush() == -1 ? -1 : 1;
}

int Pgm163() {
    if (!TakeBusPins()) return WrongSetting();
    return PgmWide(svZ86E63Opt.Get(), false);
}

int RdWide(int type) {
    if (!TakeBusPins()) return WrongSetting();
    PowerScope power = EntryBus(type);
    HwFunc.VppPin(pins.vpp2, 1);
    HwFunc.Delay(10);
    const int r = ReadLoopBus(type);
    HwFunc.VppPin(pins.vpp2, 0);
    HwFunc.Delay(10);
    return r;
}

int Sec163() {
    if (!TakeBusPins()) return WrongSetting();
    PowerScope power = EntryBus(kKindProgram);
    HwFunc.VppPin(pins.vpp, 1);
    HwFunc.VppPin(pins.ce, 1);
    HwFunc.SetPin(pins.ctl, kHigh);
    SetAddrLow(0);
    HwFunc.VppPin(pins.vpp2, 1);
    HwFunc.Delay(10);
    Long(pins.pgm);
    HwFunc.Delay(10);
    for (int p : {pins.vpp2, pins.ce, pins.vpp}) HwFunc.VppPin(p, 0);
    HwFunc.Delay(10);
    return UsbFlush() == -1 ? -1 : 1;
}

int Sec165() {
    if (!TakeBusPins()) return WrongSetting();
    PowerScope power = EntryBus(kKindProgram);
    for (int p : {pins.vpp, pins.ce, pins.vpp2}) HwFunc.VppPin(p, 1);
    HwFunc.DelayQ(10);
    Long(pins.pgm);
    HwFunc.DelayQ(10);
    for (int p : {pins.vpp2, pins.ce, pins.vpp}) HwFunc.VppPin(p, 0);
    return UsbFlush() == -1 ? -1 : 1;
}

void Add(int algo, int (*rd)(int), int (*pgm)(), int (*sec)()) {
    AlgoRecord r;
    r.Group = 0;
    r.Read = rd;
    r.Program = pgm;
    r.Security = sec;
    r.Option = DevOptionRoutine(algo);
    AddAlgoRecord(AlgoTableId::Main, algo, r);
}

}  // namespace

int PgmZ86E21() {
    if (!TakeBusPins()) return WrongSetting();
    return PgmWide(svZ86E21.Get(), true);
}

void RegisterZ86e() {
    Add(kAlgoZ86E02, Rd16x, Pgm160, Sec160);
    Add(kAlgoZ86E08, Rd16x, Pgm161, Sec161);
    Add(kAlgoZ86E40, RdZ86E40, Pgm162, Sec162);
    Add(kAlgoZ86E63, RdWide, Pgm163, Sec163);
    Add(kAlgoZ86E30, Rd164, Pgm164, Sec164);
    Add(kAlgoZ86E21, RdWide, PgmZ86E21, Sec165);
    Add(kAlgoZ86E44, RdZ86E44, PgmZ86E44, Sec166);
}

}  // namespace fennick
