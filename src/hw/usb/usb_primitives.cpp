#include "hw/usb/usb_primitives.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/program_state.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/pin_latch.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "platform/host_clock.h"

namespace fennick {

std::array<std::uint8_t, 48> UsbPinState{};

namespace {

// Commands of the pin-level logic.
constexpr int kCmdLevel = 0, kCmdDriver = 1, kCmdClock = 2, kCmdClockDivider = 8, kCmdReset9 = 9, kCmdPulse12 = 12;
constexpr int kCmdDac = 16, kCmdPullEnable = 19, kCmdPullMode = 20;
constexpr int kLatch52 = 52, kLatch38 = 38;

struct Bit {
    int latch, mask;
};
struct Output {
    int latch, index;
};

// Second generation, socket pins 1 to 48.
constexpr Bit kVpp2[48] = {{38, 0x80}, {39, 0x80}, {38, 0x40}, {39, 0x40}, {38, 0x20}, {39, 0x20}, {38, 0x10},
                           {39, 0x10}, {38, 0x08}, {39, 0x08}, {38, 0x04}, {39, 0x04}, {38, 0x02}, {39, 0x02},
                           {38, 0x01}, {39, 0x01}, {40, 0x80}, {41, 0x80}, {40, 0x40}, {41, 0x40}, {40, 0x20},
                           {41, 0x20}, {40, 0x10}, {41, 0x10}, {40, 0x08}, {41, 0x08}, {40, 0x04}, {41, 0x04},
                           {40, 0x02}, {41, 0x02}, {40, 0x01}, {41, 0x01}, {42, 0x80}, {43, 0x80}, {42, 0x40},
                           {43, 0x40}, {42, 0x20}, {43, 0x20}, {42, 0x10}, {43, 0x10}, {42, 0x08}, {43, 0x08},
                           {42, 0x04}, {43, 0x04}, {42, 0x02}, {43, 0x02}, {42, 0x01}, {43, 0x01}};
constexpr Output kVcc2[48] = {{44, 5}, {45, 4}, {44, 4}, {45, 5}, {44, 7}, {45, 6}, {44, 6}, {45, 7}, {44, 0}, {45, 3},
                              {44, 1}, {45, 2}, {44, 2}, {45, 0}, {44, 3}, {45, 1}, {46, 4}, {47, 3}, {46, 5}, {47, 2},
                              {46, 6}, {47, 1}, {46, 7}, {47, 0}, {46, 3}, {47, 7}, {46, 2}, {47, 6}, {46, 1}, {47, 5},
                              {46, 0}, {47, 4}, {48, 4}, {49, 7}, {48, 5}, {49, 6}, {48, 6}, {49, 5}, {48, 7}, {49, 4},
                              {48, 0}, {49, 3}, {48, 1}, {49, 2}, {48, 2}, {49, 1}, {48, 3}, {49, 0}};
constexpr Output kGnd2[48] = {{32, 1}, {33, 6}, {32, 0}, {33, 7}, {32, 7}, {33, 5}, {32, 6}, {33, 4}, {32, 5}, {33, 3},
                              {32, 4}, {33, 2}, {32, 3}, {33, 0}, {32, 2}, {33, 1}, {34, 1}, {35, 0}, {34, 0}, {35, 1},
                              {34, 7}, {35, 2}, {34, 6}, {35, 3}, {34, 5}, {35, 4}, {34, 4}, {35, 5}, {34, 3}, {35, 6},
                              {34, 2}, {35, 7}, {36, 1}, {37, 0}, {36, 0}, {37, 1}, {36, 7}, {37, 2}, {36, 6}, {37, 3},
                              {36, 5}, {37, 4}, {36, 4}, {37, 5}, {36, 3}, {37, 6}, {36, 2}, {37, 7}};

// Third generation.
constexpr Bit kVpp3[48] = {{72, 0x10}, {77, 0x10}, {72, 0x20}, {77, 0x20}, {72, 0x40}, {77, 0x40}, {72, 0x80},
                           {77, 0x80}, {72, 0x08}, {77, 0x08}, {72, 0x04}, {77, 0x04}, {72, 0x02}, {77, 0x02},
                           {72, 0x01}, {77, 0x01}, {73, 0x10}, {76, 0x80}, {73, 0x20}, {76, 0x40}, {73, 0x40},
                           {76, 0x20}, {73, 0x80}, {76, 0x10}, {74, 0x01}, {76, 0x08}, {74, 0x02}, {76, 0x04},
                           {74, 0x04}, {76, 0x02}, {74, 0x08}, {76, 0x01}, {74, 0x80}, {75, 0x01}, {74, 0x40},
                           {75, 0x02}, {74, 0x20}, {75, 0x04}, {74, 0x10}, {75, 0x08}, {73, 0x01}, {75, 0x80},
                           {73, 0x02}, {75, 0x40}, {73, 0x04}, {75, 0x20}, {73, 0x08}, {75, 0x10}};
constexpr Bit kVcc3[48] = {{80, 0x01}, {85, 0x01}, {80, 0x02}, {85, 0x02}, {80, 0x04}, {85, 0x04}, {80, 0x08},
                           {85, 0x08}, {80, 0x80}, {85, 0x10}, {80, 0x40}, {85, 0x20}, {80, 0x20}, {85, 0x40},
                           {80, 0x10}, {85, 0x80}, {81, 0x01}, {84, 0x01}, {81, 0x02}, {84, 0x02}, {81, 0x04},
                           {84, 0x04}, {81, 0x08}, {84, 0x08}, {81, 0x80}, {84, 0x80}, {81, 0x40}, {84, 0x40},
                           {81, 0x20}, {84, 0x20}, {81, 0x10}, {84, 0x10}, {82, 0x01}, {83, 0x01}, {82, 0x02},
                           {83, 0x02}, {82, 0x04}, {83, 0x04}, {82, 0x08}, {83, 0x08}, {82, 0x80}, {83, 0x80},
                           {82, 0x40}, {83, 0x40}, {82, 0x20}, {83, 0x20}, {82, 0x10}, {83, 0x10}};
constexpr Output kGnd3[48] = {{32, 2}, {33, 1}, {32, 3}, {33, 0}, {32, 4}, {33, 7}, {32, 5}, {33, 6}, {34, 2}, {35, 1},
                              {34, 3}, {35, 0}, {34, 4}, {35, 7}, {34, 5}, {35, 6}, {36, 2}, {37, 1}, {36, 3}, {37, 0},
                              {36, 4}, {37, 7}, {36, 5}, {37, 6}, {36, 6}, {37, 5}, {36, 7}, {37, 4}, {36, 0}, {37, 3},
                              {36, 1}, {37, 2}, {34, 6}, {35, 5}, {34, 7}, {35, 4}, {34, 0}, {35, 3}, {34, 1}, {35, 2},
                              {32, 6}, {33, 5}, {32, 7}, {33, 4}, {32, 0}, {33, 3}, {32, 1}, {33, 2}};

// Relays of model 4.
struct Relay {
    int pin;
    Output out;
};
constexpr Relay kGndRelays[] = {{15, {51, 7}}, {24, {51, 6}}, {27, {51, 4}}, {34, {51, 1}}, {46, {50, 2}}};
constexpr Relay kVccRelays[] = {{25, {51, 5}}, {28, {51, 3}}, {34, {51, 2}}, {36, {51, 0}},
                                {37, {50, 7}}, {38, {50, 6}}, {40, {50, 5}}, {44, {50, 4}},
                                {46, {50, 3}}, {47, {50, 1}}, {48, {50, 0}}};

// Logic configurations after which the reset drives every pin.
constexpr int kPinLevelLogics[] = {19, 47, 70, 134, 182, 499, 500, 501, 503, 505, 509, 511, 520, 908, 972};

bool ValidPin(int pin) { return pin >= 1 && pin <= 48; }
std::size_t Ix(int pin) { return static_cast<std::size_t>(pin - 1); }

template <std::size_t N>
const Output* RelayOf(const Relay (&rows)[N], int pin) {
    if (HwModel != 4) return nullptr;
    for (const auto& r : rows)
        if (r.pin == pin) return &r.out;
    return nullptr;
}

void Latch(const Output& o, int on) { UsbWrReg(o.latch, o.index | ((on ? 1 : 0) << 3)); }

void MaskLatch(const Bit& b, int on) {
    auto& shadow = PinLatch[static_cast<std::size_t>(b.latch)];
    shadow = static_cast<std::uint8_t>(on == 1 ? shadow | b.mask : shadow & ~b.mask);
    UsbWrReg(b.latch, shadow);
}

// A DAC word goes out on the serial port of register 16, frame and enable
// set, 16 bits most significant first with a clock pulse each.
void DacShift(std::uint16_t word) {
    auto& p = PinLatch[kCmdDac];
    p = static_cast<std::uint8_t>(p | 0x08);
    UsbWrReg(kCmdDac, p);
    p = static_cast<std::uint8_t>(p | 0x04);
    UsbWrReg(kCmdDac, p);
    for (int b = 15; b >= 0; --b) {
        p = static_cast<std::uint8_t>(((word >> b) & 1) ? p | 0x02 : p & ~0x02);
        UsbWrReg(kCmdDac, p);
        p = static_cast<std::uint8_t>(p | 0x01);
        UsbWrReg(kCmdDac, p);
        p = static_cast<std::uint8_t>(p & ~0x01);
        UsbWrReg(kCmdDac, p);
    }
    p = static_cast<std::uint8_t>(p & ~0x08);
    UsbWrReg(kCmdDac, p);
}

// The calibrated code of a level on channels 1 to 5: entry level / 2 of the
// channel's table, 4 more for an odd level.
int CalibrationCode(int channel, int level) {
    const std::size_t at =
        kCalibrationOffset + 256 * static_cast<std::size_t>(channel) + 2 * static_cast<std::size_t>(level / 2);
    int e = (IdBuf[at] | (IdBuf[at + 1] << 8)) & 0x3FF;
    if (e <= 1019 && (level & 1)) e += 4;
    return e;
}

bool LevelInTable(int level, int last = 255) {
    if (level >= 0 && level <= last) return true;
    LogPrintfRed("Supply level %d.%d V is beyond the programmer's range.", level / 10, level % 10);
    return false;
}

constexpr std::uint16_t kSelect2[6] = {0x0000, 0x2000, 0x1000, 0x3000, 0x4000, 0x4000};
constexpr std::uint16_t kUpdate2[6] = {0x8001, 0x8004, 0x8002, 0x8008, 0x8010, 0x8010};
constexpr std::uint16_t kSelect3[6] = {0x4000, 0x0000, 0x1000, 0x2000, 0x3000, 0x3000};

void DacWord2(int channel, int code) {
    DacShift(static_cast<std::uint16_t>(((code & 0x3FF) << 2) | kSelect2[channel]));
    if (UsbHwRevLetter() != 'B') DacShift(kUpdate2[channel]);
}

void SetLevelY2(int channel, int level) {
    if (channel < 0 || channel > 5) return;
    int code;
    if (channel == 0) {
        // The pull level has no table: it stops at 5.0 V.
        code = std::max(0, (std::min(level, 50) - 9) * 4);
    } else {
        if (!LevelInTable(level)) return;
        code = CalibrationCode(channel, level);
        if ((channel == 1 || channel == 2) && level < 14) code = 0;
        if ((channel == 1 || channel == 2) && level >= 230 && code <= 4) code = 1022;
        if (channel == 5 && level < 14) code = 0;
        if ((channel == 3 || channel == 4) && level < 8) code = 0;
    }
    DacWord2(channel, code);
}

void SetLevelY3(int channel, int level) {
    if (channel < 0 || channel > 5) return;
    int code;
    if (channel == 0) {
        // Ten codes a tenth of a volt: a level past the ten DAC bits is
        // refused rather than wrapped round to a low one.
        if (!LevelInTable(level, 0x3FF / 10)) return;
        code = level * 10;
    } else {
        if (!LevelInTable(level)) return;
        code = CalibrationCode(channel, level);
        if ((channel == 1 || channel == 2) && level < 14) code = 0;
        if ((channel == 1 || channel == 2) && level >= 230 && code <= 4) code = 1022;
        if (channel >= 3 && level < 8) code = 0;
    }
    DacShift(static_cast<std::uint16_t>(((code & 0x3FF) << 2) | kSelect3[channel]));
}

void SetLevels(int a, int b, int c, int d) {
    HwFunc.SetLevel(1, a);
    HwFunc.SetLevel(2, b);
    HwFunc.SetLevel(3, c);
    HwFunc.SetLevel(4, d);
}

void SetPullMode(int mode) {
    if (mode >= 0 && mode <= 2) UsbWrReg(kCmdPullMode, mode);
}

std::uint64_t UsbRdGroup(int, int, int) {
    for (int r = 0; r < 6; ++r) UsbRdReg(r);
    return 0;
}

std::uint64_t UsbGetGroup(int g, int first, int last) {
    std::uint64_t v = 0;
    ForEachGroupPin(g, first, last, [&v](int pin, int i) {
        if ((UsbRbWord(UsbRbIdx + (pin - 1) / 8) >> ((pin - 1) % 8)) & 1) v |= std::uint64_t{1} << i;
    });
    UsbRbIdx += 6;
    return v;
}

void Ramp(int channel, int from, int to, int step, int us, bool up) {
    // A step of 0 would never arrive.
    step = std::max(step, 1);
    HwFunc.SetLevel(channel, from);
    for (int level = from; up ? level <= to : level >= to; level += up ? step : -step) {
        HwFunc.SetLevel(channel, level);
        if (us) HwFunc.DelayUs(static_cast<std::uint32_t>(us));
    }
    HwFunc.SetLevel(channel, to);
}

bool PinLevelLogic() {
    return std::find(std::begin(kPinLevelLogics), std::end(kPinLevelLogics), CurLogic) != std::end(kPinLevelLogics);
}

void ResetPins(bool gen3) {
    if (PinLevelLogic()) {
        UsbSetClk(4000);
        HwFunc.WrReg(kCmdReset9, 0);
        for (int p = 1; p <= 48; ++p) {
            UsbPinState[Ix(p)] = 0;
            if (gen3) {
                UsbWrReg(kCmdLevel, p - 1);
                UsbWrReg(kCmdDriver, (p - 1) | 0x40);
            } else {
                UsbWrReg(kCmdDriver, (p - 1) | 0x40);
                UsbWrReg(kCmdLevel, p - 1);
            }
            UsbClkOut(p, 0);
        }
        if (!gen3 && CurLogic == 70)
            for (int v : {1, 0, 2, 0}) HwFunc.WrReg(kCmdPulse12, v);
    } else {
        for (int r = 0; r <= 15; ++r) UsbWrReg(r, 0);
    }
}

void ResetY2() {
    if (DemoMode) return;
    for (int r = 0; r < 128; ++r) PinLatch[static_cast<std::size_t>(r)] = 0;
    UsbFlush();
    UsbPokeXdata(0xE402, 3);
    UsbPokeXdata(0xE403, 3);
    UsbPokeXdata(0xE421, 2);
    UsbPokeXdata(0xE422, 2);
    UsbSetTimeBase(kTimeBase1us);
    SetLevelY2(0, 0);
    UsbStrobe();
    UsbWrReg(kCmdPullEnable, 0);
    UsbWrReg(kCmdPullMode, 0);
    ResetPins(false);
    for (int r = 32; r <= 37; ++r)
        for (int k = 0; k < 8; ++k) UsbWrReg(r, k);
    for (int r = 38; r <= 43; ++r) UsbWrReg(r, 0);
    for (int r = 44; r <= 52; ++r)
        for (int k = 0; k < 8; ++k) UsbWrReg(r, k);
    HwFunc.SetLevels(0, 0, 0, 0);
    UsbWrReg(kCmdClearError, 1);
    UsbWrReg(kCmdClearError, 0);
    if (UsbHwRevLetter() == 'B') DacShift(0x8003);
    UsbFlush();
}

void ResetY3() {
    if (DemoMode) return;
    for (int r = 0; r < 128; ++r) PinLatch[static_cast<std::size_t>(r)] = 0;
    UsbSetTimeBase(kTimeBase1us);
    SetLevelY3(0, 0);
    UsbWrReg(kCmdPullMode, 0);
    ResetPins(true);
    for (int r = 32; r <= 38; ++r)
        for (int k = 0; k < 8; ++k) UsbWrReg(r, k);
    for (int r = 72; r <= 77; ++r) UsbWrReg(r, 0);
    for (int r = 80; r <= 85; ++r) UsbWrReg(r, 0);
    for (int r = 50; r <= 52; ++r)
        for (int k = 0; k < 8; ++k) UsbWrReg(r, k);
    HwFunc.SetLevels(0, 0, 0, 0);
    UsbWrReg(kCmdClearError, 1);
    UsbWrReg(kCmdClearError, 0);
    DacShift(0x8003);
    UsbFlush();
}

// The third generation's latch routines: the supplies are bit masks in the
// shadowed latches 72-77 and 80-85, a supply switched off settles for 3 ticks.
void VppPinY3(int pin, int on) {
    if (!ValidPin(pin)) return;
    MaskLatch(kVpp3[Ix(pin)], on);
    if (on != 1) HwFunc.Delay(3);
}

void VccPinY3(int pin, int on) {
    if (!ValidPin(pin)) return;
    MaskLatch(kVcc3[Ix(pin)], on);
    if (on != 1) HwFunc.Delay(3);
}

void GndPinY3(int pin, int on) {
    if (ValidPin(pin)) Latch(kGnd3[Ix(pin)], on);
}

void SwSupplyY3(int selector, int on) { UsbWrReg(kLatch38, (selector == 19 ? 4 : 5) | ((on ? 1 : 0) << 3)); }

void SetPullModeY3(int mode) { SetPullMode(mode); }

void SetPullY3(int mode, int level) {
    SetLevelY3(0, std::min(level, 50));
    SetPullModeY3(mode);
    UsbWrReg(kLatch52, 8);
    for (int v : {8, 10, 11}) UsbWrReg(kLatch38, v);
}

void RestartUsb() {
    if (HwConnected != 1) return;
    if (USB_Func.UserRequest(kReqMode, kModeLogicLoad, 0) == 1) {
        SleepMs(20);
        USB_Func.Close();
    }
}

}  // namespace

// Pin 49 is the programmer's debug input (bit 0 of port 6), which the
// single-wire debug logic configurations answer.
namespace {
constexpr int kDebugInputPin = 49;
bool ReadablePin(int pin) { return ValidPin(pin) || pin == kDebugInputPin; }
}  // namespace

int UsbRdPin(int pin) {
    if (ReadablePin(pin)) UsbRdReg((pin - 1) / 8);
    return 0;
}

int UsbGetPin(int pin) {
    const int bit = ReadablePin(pin) ? (UsbRbWord(UsbRbIdx) >> ((pin - 1) % 8)) & 1 : 0;
    ++UsbRbIdx;
    return bit;
}

void UsbSetPin(int pin, int level) {
    if (!ValidPin(pin) || level < 0 || level > 2) return;
    const int b = pin - 1;
    auto& state = UsbPinState[Ix(pin)];
    if (level == 2) {
        UsbWrReg(kCmdDriver, b);
        state = 2;
        return;
    }
    if (state == 2) UsbWrReg(kCmdDriver, b | 0x40);
    if (state == level) return;
    UsbWrReg(kCmdLevel, b | (level << 6));
    state = static_cast<std::uint8_t>(level);
}

void UsbClkOut(int pin, int on) {
    if (!ValidPin(pin)) return;
    UsbWrReg(kCmdDriver, (pin - 1) | 0x40);
    UsbWrReg(kCmdClock, (pin - 1) | ((on ? 1 : 0) << 6));
}

void UsbSetClk(int kHz) {
    const int mhz = std::max(kHz / 1000, 1);  // below 1 MHz the divider would divide by zero
    UsbWrReg(kCmdClockDivider, std::max(24 / mhz - 1, 0));
}

int HasGndRelayUsb(int pin) { return RelayOf(kGndRelays, pin) ? 1 : -1; }

void SwLatch52Y2(int flag, int on) { UsbWrReg(kLatch52, (flag ? 5 : 0) | (on == 1 ? 8 : 0)); }

void VSoutCalY2(int channel, int code) {
    if (channel >= 0 && channel <= 5) DacWord2(channel, code);
}

void VSoutCalDn3(int channel, int code) {
    if (channel <= 0 || channel > 5) {
        DbgPrintf("VSoutCalDn3() Wrong source value");
        return;
    }
    DacShift(static_cast<std::uint16_t>(((code & 0x3FF) << 2) | kSelect3[channel]));
}

char UsbHwRevLetter() {
    const char* rev = reinterpret_cast<const char*>(IdBuf.data()) + kIdHwRevOffset;
    if (std::memcmp(rev, "6.0A", 4) == 0) return 'B';  // reported as "1.0B"
    return rev[3];
}

void RegisterUsbPrimitives() {
    for (int model = 4; model <= 9; ++model) {
        const bool gen3 = model >= 8;
        HwFuncTable& t = BindSlots(BindStep::ModelRoutines, model);
        t.Reset = gen3 ? ResetY3 : ResetY2;
        t.SetPull = gen3 ? std::function<void(int, int)>(SetPullY3)
                         : std::function<void(int, int)>([](int mode, int level) {
                               SetLevelY2(0, std::min(level, 50));
                               SetPullMode(mode);
                               UsbWrReg(kCmdPullEnable, 1);
                               for (int v : {8, 11, 12}) UsbWrReg(kLatch52, v);
                           });
        t.CSout = [](int, int, int) { LogLine("Wrong function call CSout()!"); };
        if (gen3) {
            t.VppPin = VppPinY3;
            t.VccPin = VccPinY3;
            t.GndPin = GndPinY3;
        } else {
            t.VppPin = [](int pin, int on) {
                if (ValidPin(pin)) MaskLatch(kVpp2[Ix(pin)], on);
            };
            t.VccPin = [](int pin, int on) {
                if (ValidPin(pin)) Latch(kVcc2[Ix(pin)], on);
            };
            t.GndPin = [](int pin, int on) {
                if (ValidPin(pin)) Latch(kGnd2[Ix(pin)], on);
            };
        }
        t.GndRelayPin = [](int pin, int on) {
            if (const Output* o = RelayOf(kGndRelays, pin))
                Latch(*o, on);
            else
                HwFunc.GndPin(pin, on);
        };
        t.VccRelayPin = [](int pin, int on) {
            const Output* o = RelayOf(kVccRelays, pin);
            if (!o) return -1;
            if (on != 2) Latch(*o, on);
            return 1;
        };
        t.SwSupply = gen3 ? std::function<void(int, int)>(SwSupplyY3)
                          : std::function<void(int, int)>(
                                [](int sel, int on) { UsbWrReg(kLatch52, ((on ? 1 : 0) << 3) | (sel == 19 ? 2 : 1)); });
        t.SetLevels = SetLevels;
        t.SetLevel = gen3 ? SetLevelY3 : SetLevelY2;
        t.Restart = RestartUsb;
        t.GetPin = UsbGetPin;
        t.GetGroup = UsbGetGroup;

        HwFuncTable& p = BindSlots(BindStep::PinRoutines, model);
        p.RdPin = UsbRdPin;
        p.SetPin = UsbSetPin;
        p.RdGroup = UsbRdGroup;
        p.SetPullMode = gen3 ? SetPullModeY3 : SetPullMode;
        p.SetGroup = [](int g, int first, int last, std::uint64_t v) {
            ForEachGroupPin(g, first, last,
                            [v](int pin, int i) { HwFunc.SetPin(pin, static_cast<int>((v >> i) & 1)); });
        };
        p.FloatGroup = [](int g, int first, int last) {
            ForEachGroupPin(g, first, last, [](int pin, int) { HwFunc.SetPin(pin, 2); });
        };
        p.RampUp = [](int c, int from, int to, int step, int us) { Ramp(c, from, to, step, us, true); };
        p.RampDown = [](int c, int from, int to, int step, int us) { Ramp(c, from, to, step, us, false); };
    }
}

}  // namespace fennick
