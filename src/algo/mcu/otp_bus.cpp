// The parallel OTP bus. A Bus row names the pin groups, how the address
// reaches the part (plain lines, with the lines from A8 up set at each
// 256-byte block, or latched from the data pins by strobes) and the read
// strobe; each record gives its own power-up, power-down and pulse. The
// high address part is set at the first address of a range as well as at
// every 256-byte boundary, so a range that starts inside a block reaches the
// right cells.
#include "algo/mcu/otp_bus.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/bus/par_pin_map.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kProgram = 1, kRead = 2, kSecurity = 6;
constexpr std::uint32_t kBlock = 256;

// ---- The shared bus ----

struct Bus {
    int dataGroup = 0, addrGroup = 1;
    int addrLines = 0;  // entries of the address group
    // Latched address: strobes that take the low and the high byte from the
    // data pins (0: plain address lines).
    int loStrobe = 0, hiStrobe = 0;
    int readStrobe = 0;
    bool wideHigh = false;  // lines A16 up set only at each 64 KB boundary
};

void Group(int g, std::initializer_list<int> pins) { SetPinGroup(g, pins); }
void Group(int g, const int* pins, int n) {
    auto& row = PinGroups[static_cast<std::size_t>(g)];
    row.fill(0);
    for (int i = 0; i < n && i < kPinGroupSize - 1; ++i) row[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pins[i]);
}

std::uint32_t Decode(int group) {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(group, 0, 7) & 0xFF);
    return OpState.read_d;
}

void Pages(int verify, int program) {
    USB_Func.VfyPage = verify;
    USB_Func.PgmPage = program;
    OpState.Page = static_cast<std::uint32_t>(program);
}

int Vccp(int kind) { return kind == kProgram ? pg.Vccp / 10 : OpState.VCCV; }

// The high address part: lines A8 up, or the high byte latched from the
// data pins. first: the range's first address (it sets every line).
void AddrHigh(const Bus& b, std::uint32_t a, std::uint32_t first) {
    if (b.hiStrobe) {
        HwFunc.SetGroup(b.dataGroup, 0, 7, a >> 8 & 0xFF);
        PinPulse(b.hiStrobe, kPulseLowHigh);
        return;
    }
    if (!b.wideHigh) {
        HwFunc.SetGroup(b.addrGroup, 8, b.addrLines - 1, a >> 8);
        return;
    }
    HwFunc.SetGroup(b.addrGroup, 8, 15, a >> 8 & 0xFF);
    if ((a & 0xFFFF) == 0 || a == first) HwFunc.SetGroup(b.addrGroup, 16, b.addrLines - 1, a >> 16);
}

void AddrLow(const Bus& b, std::uint32_t a) {
    if (b.loStrobe) {
        HwFunc.SetGroup(b.dataGroup, 0, 7, a & 0xFF);
        PinPulse(b.loStrobe, kPulseLowHigh);
        return;
    }
    HwFunc.SetGroup(b.addrGroup, 0, 7, a & 0xFF);
}

// Read strobe low, the data pins into read_d (queued: one read), strobe high.
void BusRead(const Bus& b) {
    if (b.loStrobe) HwFunc.FloatGroup(b.dataGroup, 0, 7);
    HwFunc.SetPin(b.readStrobe, kLvLow);
    const auto v = HwFunc.RdGroup(b.dataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(b.readStrobe, kLvHigh);
}

// The data pins carry pgm_d while the pin pulses low for us.
void BusPulse(const Bus& b, int pin, std::uint32_t us) {
    HwFunc.SetGroup(b.dataGroup, 0, 7, OpState.pgm_d & 0xFF);
    PinPulseUs(pin, kPulseLowHigh, us);
    HwFunc.FloatGroup(b.dataGroup, 0, 7);
}

// Read(type) over ChipStart..ChipEnd: the high part at the first address
// and every 256-byte block, the low part and the read at each address.
// each: a step of the record at every address (instead of the high part).
int BusReadLoop(const Bus& b, int type, const std::function<void(std::uint32_t)>& each = {},
                const std::function<void()>& read = {}) {
    const auto range = DeviceRange();
    CellReader r;
    if (!each) {
        r.SetAddress = [&b, range](std::uint32_t a) { AddrHigh(b, a, range.first); };
        r.addrBlock = kBlock;
    }
    r.Issue = [&](std::uint32_t a) {
        if (each)
            each(a);
        else
            AddrLow(b, a);
        if (read)
            read();
        else
            BusRead(b);
        return 1;
    };
    return WalkRead(range, r, type);
}

// Pulse, read back, pulse again: the standard steps of the bus with the
// record's pulse.
PulseSteps BusSteps(const Bus& b, std::function<int()> pulse, const std::function<void(std::uint32_t)>& each = {}) {
    PulseSteps s;
    const std::uint32_t first = ChipStart;
    if (each) {
        s.CellSetup = each;
    } else {
        s.BatchSetup = [&b, first](std::uint32_t a) { AddrHigh(b, a, first); };
        s.CellSetup = [&b](std::uint32_t a) { AddrLow(b, a); };
    }
    s.Pulse = std::move(pulse);
    s.AfterPulse = [&b] { BusRead(b); };
    return s;
}

// A row of the current record without over-program pulse and with every
// try given to a byte (the parts that know no over-programmed bit).
PulseRow PlainRow(int algo) {
    PulseRow row = PulseRowOf(algo);
    row.overFactor = 0;
    row.overPgmEnds = false;
    return row;
}

int WrongSetting() {
    LogLine("Wrong setting!");
    return -1;
}

int PinCount() { return PinInfo(CurDev.PinStyle).PinCount; }

// ---- Records 198, 185, 184: the common socket layout ----

constexpr int kData134[8] = {21, 22, 23, 25, 26, 27, 28, 29};
constexpr int kAddr134[18] = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38};
constexpr int kEnable134 = 30, kReadStrobe134 = 32, kHold198 = 9, kSecSelect185 = 44;
constexpr int kPulse198 = 39, kPulse184 = 37;

Bus bus198{0, 1, 18, 0, 0, kReadStrobe134, true};
Bus bus185{0, 1, 18, 0, 0, kReadStrobe134, false};
Bus bus184{0, 1, 13, 0, 0, kReadStrobe134, false};

void Groups134(int lines) {
    Group(0, kData134, 8);
    Group(1, kAddr134, lines);
}

void Init_198(int kind) {
    OpState.VCCP = Vccp(kind);
    Groups134(18);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(1, 0, 17, 0);
    for (int p : {kHold198, kPulse198, kEnable134, kReadStrobe134}) HwFunc.SetPin(p, kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    if (kind == kProgram) HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.SetPin(kEnable134, kLvLow);
}

void Exit_198() {
    HwFunc.SetPin(kReadStrobe134, kLvHigh);
    HwFunc.SetPin(kEnable134, kLvHigh);
    HwFunc.VppOnOff(0, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    PowerDownSocket();
}

void Init_185(int kind) {
    const bool high = kind == kProgram || kind == kSecurity;
    OpState.VCCP = high ? pg.Vccp / 10 : OpState.VCCV;
    USB_Func.ReadFunc = [] { return Decode(0); };
    Pages(256, 256);
    Groups134(18);
    HwFunc.SetPull(0, high ? 30 : OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kSecSelect185, kind == kSecurity ? kLvLow : kLvHigh);
    for (int p : {kPulse198, kEnable134, kReadStrobe134}) HwFunc.SetPin(p, kLvHigh);
    HwFunc.SetGroup(1, 0, 17, ChipStart);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.VppOnOff(1, high ? pg.Vpp / 10 : OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.SetPin(kEnable134, kLvLow);
    HwFunc.Delay(100);
}

void Exit_185() {
    HwFunc.SetPin(kEnable134, kLvHigh);
    HwFunc.Delay(100);
    HwFunc.VppOnOff(0, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
    UsbFlush();
    PowerDownSocket();
}

void Init_184(int kind) {
    OpState.VCCP = Vccp(kind);
    Groups134(13);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.FloatGroup(0, 0, 7);
    for (int p : {kPulse184, kEnable134, kReadStrobe134}) HwFunc.SetPin(p, kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.VppOnOff(1, kind == kProgram ? pg.Vpp / 10 : 50);
    HwFunc.SetPin(kEnable134, kLvLow);
}

void Exit_184() {
    HwFunc.SetPin(kEnable134, kLvHigh);
    HwFunc.VppOnOff(0, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    PowerDownSocket();
}

int Pulse(const Bus& b, int pin) {
    BusPulse(b, pin, static_cast<std::uint32_t>(pg.Tpwp));
    return 1;
}

// ---- Records 190, 191: the 40-pin layout ----

constexpr int kAddr40[13] = {25, 24, 23, 14, 13, 12, 11, 10, 31, 30, 27, 28, 20};
constexpr int kData40[8] = {32, 33, 34, 35, 36, 37, 38, 39};
constexpr int kD7Pin40 = 39, kSecVpp191 = 16, kVpp40 = 40, kHeld40 = 26;
constexpr int kPulse191 = 19, kRead191 = 15;
constexpr int kVppChannel40 = 2;

Bus bus190{1, 0, 13, 0, 0, kVpp40, false};
Bus bus191{1, 0, 13, 0, 0, kRead191, false};

int PinLevelNow(int pin) {
    const int v = HwFunc.RdPin(pin);
    if (LptDirect) return v;
    if (UsbExecute() != 1) return -1;
    return HwFunc.GetPin(pin);
}

// Record 191's security state: D7 reads 1 on an open part, 0 on a secured one.
int SecTest_191() {
    HwFunc.SetGroup(0, 0, 12, 0);
    for (int p : {kHeld40, kRead191, kPulse191}) HwFunc.SetPin(p, kLvLow);
    SupplyPinSwitch(kVppChannel40, kSecVpp191, 1, pg.Vpp / 10);
    const int level = PinLevelNow(kD7Pin40);
    SupplyPinSwitch(kVppChannel40, kSecVpp191, 0, 50);
    for (int p : {kHeld40, kRead191, kPulse191}) HwFunc.SetPin(p, kLvHigh);
    return level;
}

int Init_40(int algo, int kind) {
    OpState.VCCP = Vccp(kind);
    Group(0, kAddr40, 13);
    Group(1, kData40, 8);
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.FloatGroup(1, 0, 7);
    for (int p : {4, 5, 6, 7, 8, 9, 22, 29, 41, 42}) HwFunc.SetPin(p, kLvFloat);
    if (algo == kAlgoOtp40Pin191) HwFunc.SetPin(43, kLvFloat);
    for (int p : {40, 19, 26, 15}) HwFunc.SetPin(p, kLvHigh);
    if (algo == kAlgoOtp40Pin190) HwFunc.SetPin(43, kLvHigh);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(20);
    if (algo != kAlgoOtp40Pin191) return 1;
    const int open = SecTest_191();
    if (open == 1) return 1;
    HwFunc.VccOnOff(0, OpState.VCCP);
    if (open == 0) LogLine(" Device Secured!");
    return -1;
}

void Exit_40() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    PowerDownSocket();
}

// Record 190 raises the programming voltage on its read-strobe pin for
// the pulse only.
int Pulse_190(std::uint32_t us) {
    HwFunc.SetGroup(1, 0, 7, OpState.pgm_d & 0xFF);
    SupplyPinSwitch(kVppChannel40, kVpp40, 1, pg.Vpp / 10);
    HwFunc.SetPin(kHeld40, kLvLow);
    HwFunc.DelayUs(us);
    HwFunc.SetPin(kHeld40, kLvHigh);
    SupplyPinSwitch(kVppChannel40, kVpp40, 0, 50);
    HwFunc.FloatGroup(1, 0, 7);
    return 1;
}

int Pulse_191(std::uint32_t us) {
    HwFunc.SetGroup(1, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.SetPin(kPulse191, kLvLow);
    HwFunc.DelayUs(us);
    HwFunc.SetPin(kPulse191, kLvHigh);
    HwFunc.FloatGroup(1, 0, 7);
    return 1;
}

int Pgm_40(int algo) {
    const Bus& b = algo == kAlgoOtp40Pin190 ? bus190 : bus191;
    const auto pulse = algo == kAlgoOtp40Pin190 ? Pulse_190 : Pulse_191;
    PowerScope power(Exit_40);
    if (Init_40(algo, kProgram) != 1) return -1;
    if (algo == kAlgoOtp40Pin191) {
        SupplyPinSwitch(kVppChannel40, kVpp40, 1, pg.Vpp / 10);
        HwFunc.SetPin(kHeld40, kLvLow);
    }
    const auto tpwp = static_cast<std::uint32_t>(pg.Tpwp);
    PulseSteps s = BusSteps(b, [pulse, tpwp] { return pulse(tpwp); });
    if (algo == kAlgoOtp40Pin190)
        s.AfterPulse = [&b] {
            HwFunc.SetPin(kHeld40, kLvLow);
            BusRead(b);
            HwFunc.SetPin(kHeld40, kLvHigh);
        };
    // One more pulse of the same width after a match.
    s.OverPgm = [pulse, tpwp](std::uint32_t) { pulse(tpwp); };
    PulseRow row = PlainRow(algo);
    row.overFactor = 1;
    row.unit = 1;
    const int r = PulseProgram(ChipStart, ChipEnd, row, s);
    if (algo == kAlgoOtp40Pin191) SupplyPinSwitch(kVppChannel40, kVpp40, 0, 50);
    return r;
}

int Rd_40(int algo, int type) {
    PowerScope power(Exit_40);
    if (Init_40(algo, kRead) != 1) return -1;
    HwFunc.SetPin(kHeld40, kLvLow);
    const int r = BusReadLoop(algo == kAlgoOtp40Pin190 ? bus190 : bus191, type);
    HwFunc.SetPin(kHeld40, kLvHigh);
    return r;
}

// ---- Record 158: the layout by package, adapter and programmer model ----

constexpr Layout158 kLayout158[3] = {
    // 40 pins on programmer model 1.
    {{25, 26, 27, 28, 29, 30, 31, 32}, {17, 18, 19, 20, 21, 22, 23, 24, 15, 16, 33, 34, 35, 36, 11}, 38, 37, 13, 12, 14},
    // 40 pins on the other models.
    {{25, 26, 27, 28, 31, 32, 33, 34}, {15, 16, 17, 18, 21, 22, 23, 24, 13, 14, 35, 36, 37, 38, 7}, 42, 41, 11, 8, 12},
    // 32 pins on adapter 112.
    {{25, 26, 13, 28, 29, 30, 31, 32}, {5, 17, 19, 20, 21, 22, 23, 33, 15, 16, 9, 34, 35, 36, 18}, 38, 37, 14, 11, 27},
};
constexpr int kAdapter158 = 112;

Layout158 lay158{};
Bus bus158{0, 1, 15, 0, 0, 0, false};

// The layout into the pin-role record and the groups; false (refused
// before any supply) for a package or adapter without one.
bool Place_158() {
    Layout158 l{};
    if (!Layout158Of(PinCount(), CurDev.AdtNo, HwModel, l)) return false;
    lay158 = l;
    ParPinMap = {};
    ParPinMap.Ctrl.fill(kParNoCtrl);
    for (int i = 0; i < 8; ++i) ParPinMap.Data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(l.data[i]);
    for (int i = 0; i < 15; ++i) ParPinMap.Addr[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(l.addr[i]);
    ParPinMap.C(kCtrlCe) = static_cast<std::uint8_t>(l.ce);
    ParPinMap.C(kCtrlOe) = static_cast<std::uint8_t>(l.oe);
    ParPinMap.C(kCtrlPgm) = static_cast<std::uint8_t>(l.pgm);
    bus158.readStrobe = l.oe;
    return true;
}

void Vpp2_158(int on) {
    if (HwModel == 1)
        HwFunc.VppPin(lay158.vpp2, on);
    else
        VppPinSwitch(lay158.vpp2, on, on ? pg.Vpp / 10 : 0);
}

void Init_158(int kind) {
    OpState.VCCP = Vccp(kind);
    USB_Func.ReadFunc = [] { return Decode(0); };
    Pages(256, 256);
    Group(0, lay158.data, 8);
    Group(1, lay158.addr, 15);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(1, 0, 14, 0);
    for (int p : {lay158.hold, lay158.pgm, lay158.ce, lay158.oe}) HwFunc.SetPin(p, kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    Vpp2_158(1);
    HwFunc.SetPin(lay158.ce, kLvLow);
}

void Exit_158() {
    HwFunc.SetPin(lay158.ce, kLvHigh);
    HwFunc.SetPin(lay158.oe, kLvHigh);
    Vpp2_158(0);
    HwFunc.VppOnOff(0, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
    UsbFlush();
    PowerDownSocket();
}

// ---- Record 172: the latched address ----

struct Pins172 {
    int data[8];
    int loStrobe, hiStrobe, pgm, rd, ctl, mode;
};
constexpr Pins172 kPins172[2] = {
    {{18, 19, 20, 21, 28, 29, 30, 31}, 13, 14, 36, 35, 34, 22},  // 28-pin package
    {{20, 21, 22, 23, 26, 27, 28, 29}, 15, 16, 34, 33, 32, 24},  // other packages
};
Pins172 pins172 = kPins172[0];
Bus bus172{0, 0, 0, 13, 14, 35, false};

void Pulse_172(std::uint32_t us) {
    HwFunc.SetGroup(0, 0, 7, OpState.pgm_d & 0xFF);
    PinPulseUs(pins172.pgm, kPulseLowHigh, us);
}

void Init_172(int kind) {
    pins172 = kPins172[PinCount() == 28 ? 0 : 1];
    bus172.loStrobe = pins172.loStrobe;
    bus172.hiStrobe = pins172.hiStrobe;
    bus172.readStrobe = pins172.rd;
    const bool high = kind == kProgram || kind == kSecurity;
    OpState.VCCP = high ? pg.Vccp / 10 : OpState.VCCV;
    if (high && pg.Tpwp > 9999) OpState.AddrMod = 16;
    USB_Func.ReadFunc = [] { return Decode(0); };
    Pages(256, 256);
    OpState.blankchar = 0;
    OpState.ChkAfterSec = 1;
    Group(0, pins172.data, 8);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(50, 50, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : {pins172.loStrobe, pins172.hiStrobe, pins172.pgm, pins172.rd}) HwFunc.SetPin(p, kLvHigh);
    HwFunc.SetPin(pins172.mode, kind == kSecurity ? kLvLow : kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    if (high) {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        HwFunc.Delay(10);
        HwFunc.SetPin(pins172.ctl, kLvHigh);
        HwFunc.Delay(10);
        HwFunc.SetPin(pins172.ctl, kLvLow);
    } else {
        HwFunc.VppOnOff(1, 50);
        HwFunc.Delay(10);
        HwFunc.VppPin(pins172.ctl, 1);
        HwFunc.SetPin(pins172.ctl, kLvFloat);
    }
    HwFunc.Delay(10);
}

void Exit_172() {
    HwFunc.VppPin(pins172.ctl, 0);
    HwFunc.Delay(100);
    HwFunc.VppOnOff(0, 50);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
    UsbFlush();
    PowerDownSocket();
}

// ---- Records 109, 124: the multiplexed bus ----

constexpr int kStrobe109 = 15, kRead109 = 13, kPgm109 = 5, kVpp109 = 9;
Bus bus109{1, 0, 11, 0, 0, kRead109, false};

void Init_109(int kind) {
    OpState.VCCP = Vccp(kind);
    USB_Func.ReadFunc = [] { return Decode(1); };
    Pages(256, 256);
    OpState.AddrMod = 16;
    Group(0, {16, 17, 18, 19, 20, 21, 22, 23, 25, 26, 27});
    Group(1, {16, 17, 18, 19, 20, 21, 22, 23});
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(10);
    ReleasePins(1, 48);
    for (int p : {kStrobe109, kPgm109, 8, 11}) HwFunc.SetPin(p, kLvLow);
    HwFunc.SetPin(kRead109, kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    SupplyPinSwitch(1, kVpp109, 1, 50);
    HwFunc.Delay(100);
}

void Exit_109() {
    SupplyPinSwitch(1, kVpp109, 0, 50);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
    PowerDownSocket();
}

// All 11 address lines at every byte, latched by one strobe.
void Addr_109(std::uint32_t a) {
    HwFunc.SetGroup(0, 0, 10, a & 0x7FF);
    PinPulse(kStrobe109, kPulseHighLow);
    HwFunc.FloatGroup(1, 0, 7);
}

int Pulse_109() {
    HwFunc.SetGroup(1, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.SetPin(kPgm109, kLvHigh);
    HwFunc.Delay(2);
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.SetLevel(1, 50);
    HwFunc.Delay(2);
    HwFunc.SetPin(kPgm109, kLvLow);
    HwFunc.FloatGroup(1, 0, 7);
    HwFunc.DelayQ(5);
    return 1;
}

constexpr int kLoStrobe124 = 24, kHiStrobe124 = 23, kDataStrobe124 = 27, kRdPulse124 = 28, kRdEnable124 = 25;
constexpr int kPgm124 = 19, kHold124a = 21, kHold124b = 22;

void Init_124(int kind) {
    OpState.VCCP = Vccp(kind);
    USB_Func.ReadFunc = [] { return Decode(1); };
    Pages(256, 256);
    Group(0, {38, 11, 12, 13, 14, 15, 16, 17, 38, 11, 12, 13, 15});
    Group(1, {38, 11, 12, 13, 14, 15, 16, 17});
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(50, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kPgm124, kLvHigh);
    for (int p : {kDataStrobe124, kLoStrobe124, kHiStrobe124, kRdEnable124, kRdPulse124}) HwFunc.SetPin(p, kLvLow);
    HwFunc.SetPin(kHold124a, kLvHigh);
    HwFunc.SetPin(kHold124b, kLvHigh);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    SupplyPinSwitch(1, kHold124a, 1, 100);
    HwFunc.DelayMs(100);
    SupplyPinSwitch(2, kHold124b, 1, 100);
    HwFunc.DelayMs(100);
}

void Exit_124() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(10);
    SupplyPinSwitch(1, kHold124a, 0, 50);
    HwFunc.DelayMs(10);
    SupplyPinSwitch(2, kHold124b, 0, 50);
    HwFunc.DelayMs(10);
    HwFunc.Reset();
    UsbFlush();
    PowerDownSocket();
}

void AddrHi_124(std::uint32_t a) {
    HwFunc.SetGroup(0, 8, 12, a >> 8);
    PinPulse(kHiStrobe124, kPulseHighLow);
}
void AddrLo_124(std::uint32_t a) {
    HwFunc.SetGroup(0, 0, 7, a & 0xFF);
    PinPulse(kLoStrobe124, kPulseHighLow);
}
int Pulse_124() {
    HwFunc.SetGroup(1, 0, 7, OpState.pgm_d & 0xFF);
    PinPulse(kDataStrobe124, kPulseHighLow);
    HwFunc.Delay(10);
    SupplyPinSwitch(3, kPgm124, 1, pg.Vpp / 10);
    HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    SupplyPinSwitch(3, kPgm124, 0, 50);
    return 1;
}
void Read_124() {
    HwFunc.FloatGroup(1, 0, 7);
    PinPulse(kRdPulse124, kPulseHighLow);
    HwFunc.SetPin(kRdEnable124, kLvHigh);
    HwFunc.Delay(5);
    const auto v = HwFunc.RdGroup(1, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kRdEnable124, kLvLow);
}

// ---- Record 570: the parallel mode with a security bit ----

struct Pins570 {
    int addr[13];
    int data[8];
    int mode, rd, hold, lowA, lowB, vpp, pgm;
};
constexpr Pins570 kPins570[2] = {
    {{6, 5, 44, 43, 42, 41, 40, 39, 38, 33, 32, 31, 30}, {15, 16, 17, 18, 19, 20, 21, 22}, 29, 28, 7, 8, 12, 9, 27},
    {{5, 4, 46, 45, 44, 43, 41, 40, 39, 35, 34, 33, 32}, {15, 16, 17, 18, 19, 21, 22, 23}, 31, 29, 6, 7, 11, 8, 28},
};
Pins570 pins570 = kPins570[0];
Bus bus570{1, 0, 13, 0, 0, 28, false};

bool Place_570() {
    const int n = PinCount();
    if (n != 40 && n != 44) return false;
    pins570 = kPins570[n == 40 ? 0 : 1];
    bus570.readStrobe = pins570.rd;
    return true;
}

void PowerUp_570(int op) {
    USB_Func.ReadFunc = [] { return Decode(1); };
    Pages(256, 16);
    Group(0, pins570.addr, 13);
    Group(1, pins570.data, 8);
    OpState.VCCP = op == kProgram ? pg.Vccp / 10 : op == kSecurity ? pg.Vccp / 10 + 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(10);
    for (int p : {pins570.pgm, pins570.mode, pins570.rd}) HwFunc.SetPin(p, kLvHigh);
    for (int p : {pins570.lowA, pins570.lowB, pins570.vpp}) HwFunc.SetPin(p, kLvLow);
    HwFunc.SetGroup(0, 0, 12, 0);
    HwFunc.SetPin(pins570.hold, kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.DelayUs(100);
    HwFunc.SetPin(pins570.mode, kLvLow);
    HwFunc.DelayUs(10);
}

void PowerDown_570() {
    HwFunc.DelayUs(10);
    HwFunc.SetPin(pins570.mode, kLvHigh);
    HwFunc.DelayUs(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Reset();
    HwFunc.DelayMs(100);
    UsbFlush();
    PowerDownSocket();
}

void Strobe_570() {
    HwFunc.SetPin(pins570.rd, kLvLow);
    HwFunc.DelayUs(1);
    const auto v = HwFunc.RdGroup(1, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(pins570.rd, kLvHigh);
}

// The programming supply through the package's sequence, the hold line
// released.
void SupplyOn_570(int level) {
    HwFunc.VppOnOff(1, level);
    HwFunc.SetPin(pins570.hold, kLvFloat);
}

// The security byte at address 0 with the programming voltage on; -1 when
// the exchange failed.
int SecCheck_570() {
    PowerScope power(PowerDown_570);
    PowerUp_570(kSecurity);
    VppPinSwitch(pins570.vpp, 1, pg.Vpp / 10);
    HwFunc.DelayUs(10);
    HwFunc.SetGroup(0, 0, 12, 0);
    Strobe_570();
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        Decode(1);
    }
    const int v = static_cast<int>(OpState.read_d & 0xFF);
    VppPinSwitch(pins570.vpp, 0, 50);
    power.Off();
    DbgPrintf("SecVfy() read_d:0x%02x", v);
    return v;
}

void SecProgram_570() {
    PowerScope power(PowerDown_570);
    PowerUp_570(kSecurity);
    HwFunc.SetPin(pins570.mode, kLvHigh);
    HwFunc.SetGroup(0, 0, 12, 0x10);
    HwFunc.SetGroup(1, 0, 7, 0xFF);
    SupplyOn_570(pg.Vpp / 10);
    HwFunc.VppPin(pins570.vpp, 1);
    HwFunc.DelayUs(100);
    PinPulseUs(pins570.data[7], kPulseLowHigh, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.DelayUs(10);
    HwFunc.VppPin(pins570.vpp, 0);
    HwFunc.VppOnOff(0, 50);
}

}  // namespace

bool Layout158Of(int pinCount, int adapter, int model, Layout158& out) {
    if (pinCount == 40) {
        out = kLayout158[model == 1 ? 0 : 1];
        return true;
    }
    if (pinCount == 32 && adapter == kAdapter158) {
        out = kLayout158[2];
        return true;
    }
    return false;
}

// ---- Entries ----

int Rd_198(int type) {
    PowerScope power(Exit_198);
    Init_198(kRead);
    return BusReadLoop(bus198, type);
}

int Pgm_198() {
    PowerScope power(Exit_198);
    Init_198(kProgram);
    return PulseProgram(ChipStart, ChipEnd, PlainRow(kAlgoOtpBus198), BusSteps(bus198, [] { return Pulse(bus198, kPulse198); }));
}

int Rd_185(int type) {
    PowerScope power(Exit_185);
    Init_185(kRead);
    return BusReadLoop(bus185, type);
}

int Pgm_185() {
    PowerScope power(Exit_185);
    Init_185(kProgram);
    return PgmLoop8Pulse(ChipStart, ChipEnd, BusSteps(bus185, [] { return Pulse(bus185, kPulse198); }));
}

// 00h into every cell of the security array, one pulse each, nothing read back.
int Sec_185() {
    PowerScope power(Exit_185);
    Init_185(kSecurity);
    OpState.pgm_d = 0x00;
    int r = 1;
    for (std::uint32_t a = ChipStart; a <= ChipEnd && a >= ChipStart; ++a) {
        if (a == ChipStart || a % kBlock == 0) {
            r = CheckEvent(a);
            if (r != 1) return r;
            AddrHigh(bus185, a, ChipStart);
        }
        OpState.CurAddr = a;
        AddrLow(bus185, a);
        Pulse(bus185, kPulse198);
    }
    return r;
}

int Rd_184(int type) {
    PowerScope power(Exit_184);
    Init_184(kRead);
    return BusReadLoop(bus184, type);
}

int Pgm_184() {
    PowerScope power(Exit_184);
    Init_184(kProgram);
    return PulseProgram(ChipStart, ChipEnd, PlainRow(kAlgoOtpBus184), BusSteps(bus184, [] { return Pulse(bus184, kPulse184); }));
}

int Rd_190(int type) { return Rd_40(kAlgoOtp40Pin190, type); }
int Pgm_190() { return Pgm_40(kAlgoOtp40Pin190); }
int Rd_191(int type) { return Rd_40(kAlgoOtp40Pin191, type); }
int Pgm_191() { return Pgm_40(kAlgoOtp40Pin191); }

int Sec_191() {
    PowerScope power(Exit_40);
    if (Init_40(kAlgoOtp40Pin191, kProgram) != 1) return -1;
    HwFunc.SetGroup(0, 0, 12, 0x1DFF);
    HwFunc.SetGroup(1, 0, 7, 0xFC);
    SupplyPinSwitch(kVppChannel40, kVpp40, 1, pg.Vpp / 10);
    HwFunc.VppPin(kSecVpp191, 1);
    HwFunc.SetPin(kD7Pin40, kLvLow);
    HwFunc.DelayMs(1);
    HwFunc.SetPin(kD7Pin40, kLvHigh);
    HwFunc.VppPin(kSecVpp191, 0);
    SupplyPinSwitch(kVppChannel40, kVpp40, 0, 50);
    HwFunc.DelayMs(1);
    HwFunc.FloatGroup(1, 0, 7);
    return SecTest_191() == 0 ? 1 : -1;
}

int Rd_158(int type) {
    if (!Place_158()) return WrongSetting();
    PowerScope power(Exit_158);
    Init_158(kRead);
    return BusReadLoop(bus158, type);
}

int Pgm_158() {
    if (!Place_158()) return WrongSetting();
    PowerScope power(Exit_158);
    Init_158(kProgram);
    return PgmLoop8Pulse(ChipStart, ChipEnd, BusSteps(bus158, [] { return Pulse(bus158, lay158.pgm); }));
}

// The check after security reads the part in the protection mode it was
// locked in (mode pin low, programming voltage on); every other read in the
// read mode.
int Rd_172(int type) {
    PowerScope power(Exit_172);
    Init_172(type == kSecurity ? kSecurity : kRead);
    return BusReadLoop(bus172, type);
}

int Pgm_172() {
    PowerScope power(Exit_172);
    Init_172(kProgram);
    PulseSteps s = BusSteps(bus172, [] {
        Pulse_172(static_cast<std::uint32_t>(pg.Tpwp));
        return 1;
    });
    s.AfterPulse = [] { BusRead(bus172); };
    s.OverPgm = [](std::uint32_t t) { Pulse_172(t); };
    return PgmLoop8Pulse(ChipStart, ChipEnd, s);
}

int Sec_172() {
    PowerScope power(Exit_172);
    Init_172(kSecurity);
    HwFunc.SetGroup(0, 0, 7, 0x60);
    PinPulse(pins172.hiStrobe, kPulseLowHigh);
    HwFunc.FloatGroup(0, 0, 7);
    PinPulseUs(pins172.pgm, kPulseLowHigh, 5 * static_cast<std::uint32_t>(pg.Tpwp));
    return 1;
}

int Rd_109(int type) {
    PowerScope power(Exit_109);
    Init_109(kRead);
    return BusReadLoop(bus109, type, Addr_109);
}

int Pgm_109() {
    PowerScope power(Exit_109);
    Init_109(kProgram);
    return PgmLoop8Pulse(ChipStart, ChipEnd, BusSteps(bus109, Pulse_109, Addr_109));
}

// Both address bytes at every address; the batched reads drain the last,
// short batch as every read loop does.
int Rd_124(int type) {
    PowerScope power(Exit_124);
    Init_124(kRead);
    return BusReadLoop(
        bus109, type,
        [](std::uint32_t a) {
            AddrLo_124(a);
            AddrHi_124(a);
        },
        Read_124);
}

int Pgm_124() {
    PowerScope power(Exit_124);
    Init_124(kProgram);
    PulseSteps s;
    s.BatchSetup = AddrHi_124;
    s.CellSetup = AddrLo_124;
    s.Pulse = Pulse_124;
    s.AfterPulse = Read_124;
    return PgmLoop8Pulse(ChipStart, ChipEnd, s);
}

int RdSec_570() {
    if (!Place_570()) return WrongSetting();
    const int v = SecCheck_570();
    if (v < 0) return -1;
    if ((v & 0x80) == 0) LogLine("-Device secured!");
    return 1;
}

int Rd_570(int type) {
    if (!Place_570()) return WrongSetting();
    PowerScope power(PowerDown_570);
    PowerUp_570(kRead);
    SupplyOn_570(OpState.VCCP);
    const int r = BusReadLoop(bus570, type, {}, Strobe_570);
    HwFunc.VppOnOff(0, 50);
    return r;
}

int Pgm_570() {
    if (!Place_570()) return WrongSetting();
    PowerScope power(PowerDown_570);
    PowerUp_570(kProgram);
    SupplyOn_570(pg.Vpp / 10);
    PulseSteps s = BusSteps(bus570, [] {
        HwFunc.SetGroup(1, 0, 7, OpState.pgm_d & 0xFF);
        HwFunc.DelayUs(10);
        PinPulseUs(pins570.pgm, kPulseLowHigh, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.DelayUs(10);
        HwFunc.FloatGroup(1, 0, 7);
        return 1;
    });
    s.AfterPulse = Strobe_570;
    const int r = PgmLoop8Pulse(ChipStart, ChipEnd, s);
    HwFunc.VppOnOff(0, 50);
    return r;
}

int Sec_570() {
    if (!Place_570()) return WrongSetting();
    OpState.ChkAfterSec = 0;
    int v = SecCheck_570();
    if (v < 0) return -1;
    if ((v & 0x80) == 0) {
        DbgPrintf(" Device secured!");
        return 1;
    }
    SecProgram_570();
    v = SecCheck_570();
    if (v < 0) return -1;
    return (v & 0x80) != 0 ? -1 : 1;
}

void RegisterOtpBus() {
    auto add = [](AlgoTableId t, int algo, int group, std::function<int(int)> rd, std::function<int()> pgm,
                  std::function<int()> sec = {}, std::function<int()> id = {}) {
        AlgoRecord r;
        r.Group = static_cast<std::uint8_t>(group);
        r.Read = std::move(rd);
        r.Program = std::move(pgm);
        if (sec) r.Security = std::move(sec);
        if (id) r.ReadId = std::move(id);
        AddAlgoRecord(t, algo, r);
    };
    add(AlgoTableId::Main, kAlgoOtpBus198, 6, Rd_198, Pgm_198);
    add(AlgoTableId::Main, kAlgoOtpBus185, 8, Rd_185, Pgm_185, Sec_185);
    add(AlgoTableId::Main, kAlgoOtpBus184, 8, Rd_184, Pgm_184);
    add(AlgoTableId::Main, kAlgoOtp40Pin190, 8, Rd_190, Pgm_190);
    add(AlgoTableId::Main, kAlgoOtp40Pin191, 8, Rd_191, Pgm_191, Sec_191);
    add(AlgoTableId::Main, kAlgoOtpLayout158, 6, Rd_158, Pgm_158);
    add(AlgoTableId::Main, kAlgoOtpLatched172, 0, Rd_172, Pgm_172, Sec_172);
    add(AlgoTableId::Main, kAlgoOtpMux109, 8, Rd_109, Pgm_109);
    add(AlgoTableId::Main, kAlgoOtpMux124, 6, Rd_124, Pgm_124);
    // 198, 184, 190 and 191 run on the parallel-port models only: their rows
    // leave the USB models out.
    add(AlgoTableId::Usb, kAlgoOtpSecBit570, 0, Rd_570, Pgm_570, Sec_570, RdSec_570);
}

}  // namespace fennick
