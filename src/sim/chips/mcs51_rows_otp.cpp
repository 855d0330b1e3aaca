// Rows of the parallel model for the OTP microcontrollers without a named
// family (the OTP-nnn rows of the catalogue). Each is a one-time array that
// a pulse programs (bits only away from the blank value), read while its
// read strobe is active:
// - common layout (OTP-198, OTP-185, OTP-184): address lines, a low program
//   pulse with the programming voltage on socket pin 5, chip enable on pin 30
//   low; OTP-185 holds pin 44 high for the code, low for its security array,
//   whose pulses lock the code against reads;
// - 40-pin layout (OTP-190, OTP-191): OTP-190 programs on pin 26 with the
//   programming voltage on its read strobe, pin 40; OTP-191 on pin 19 with
//   pin 40 at the programming voltage, its security state (D7) read with the
//   programming voltage on pin 16;
// - OTP-158 in the layout of the programmer models other than model 1 (40
//   pins) and on adapter 112 (32 pins);
// - OTP-172: blank at 00h, both address bytes latched from the data pins on
//   the rising edges of two strobes; a pulse programs only with the
//   programming voltage on its VPP pin (socket pin 34 of the 28-pin layout,
//   32 of the 40-pin one, the pin the read holds at 5 V); a pulse with the
//   mode pin low locks it;
// - OTP-109: eleven address bits latched on the falling edge of one strobe,
//   the pulse being the programming voltage on pin 9 while the program
//   control, pin 5, is high;
// - OTP-124: low and high address bytes latched on falling strobe edges, the
//   pulse being the programming voltage on pin 19, pins 21 and 22 held high;
// - OTP-570: 13 address lines, a low pulse on pin 27 with the programming
//   voltage on pin 9, entered with its mode pin low once powered.
#include <array>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

constexpr std::uint8_t B(int pin) { return static_cast<std::uint8_t>(pin); }

constexpr Mcs51Mode kCode[] = {
    {0, 0, Mcs51Act::ReadCode},
    {0, 0, Mcs51Act::ProgramCode},
};
// Mode line 0 (a program control) high: a pulse programs the code; reads
// whatever its level.
constexpr Mcs51Mode kCodeOnControl[] = {
    {0, 0, Mcs51Act::ReadCode},
    {1, 1, Mcs51Act::ProgramCode},
};
// Mode line 0 high: code; low: a pulse sets lock bit 1.
constexpr Mcs51Mode kCodeOrLock[] = {
    {1, 1, Mcs51Act::ReadCode},
    {1, 1, Mcs51Act::ProgramCode},
    {0, 1, Mcs51Act::ProgramLock, 0},
};
// Mode line 0 high: the security state (D7 low once locked); low: code.
constexpr Mcs51Mode kCodeOrState[] = {
    {1, 1, Mcs51Act::ReadLocks},
    {0, 1, Mcs51Act::ReadCode},
    {0, 1, Mcs51Act::ProgramCode},
};

constexpr std::array<std::uint8_t, 8> kData134{21, 22, 23, 25, 26, 27, 28, 29};

constexpr Mcs51Pins Pins134(int lines, int pulse) {
    constexpr std::array<std::uint8_t, 18> a{20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38};
    Mcs51Pins p;
    for (int i = 0; i < lines; ++i) p.address[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)];
    p.data = kData134;
    p.entry = {{{30, 0}}};
    p.vcc = 40;
    p.gnd = {B(24), 0};
    p.strobe = pulse;
    p.strobeActive = 0;
    p.vpp = 5;
    p.outputEnable = 32;
    p.outputActive = 0;
    return p;
}

Mcs51Part Part134(std::uint32_t bytes, int lines, int pulse, bool lock) {
    Mcs51Part part{};
    part.bytes = bytes;
    part.modes = lock ? std::span<const Mcs51Mode>(kCodeOrLock) : std::span<const Mcs51Mode>(kCode);
    part.pins = Pins134(lines, pulse);
    if (lock) part.pins.mode = {B(44)};
    part.lockStopsRead = 0x01;
    part.lockStopsProgram = 0x00;
    part.probe = {40, {20}, {36}};
    return part;
}

constexpr Mcs51Pins Pins40(int pulse, int readStrobe) {
    Mcs51Pins p;
    p.address = {25, 24, 23, 14, 13, 12, 11, 10, 31, 30, 27, 28, 20};
    p.data = {32, 33, 34, 35, 36, 37, 38, 39};
    p.vcc = 44;
    p.gnd = {B(17), 0};
    p.strobe = pulse;
    p.strobeActive = 0;
    p.vpp = 40;
    p.outputEnable = readStrobe;
    p.outputActive = 0;
    p.readsWhileStrobe = true;  // the pulse pin stays low around the reads
    return p;
}

Mcs51Part Part40(int pulse, int readStrobe, bool state) {
    Mcs51Part part{};
    part.bytes = 0x2000;
    part.modes = state ? std::span<const Mcs51Mode>(kCodeOrState) : std::span<const Mcs51Mode>(kCode);
    part.pins = Pins40(pulse, readStrobe);
    if (state) {
        part.pins.mode = {B(16)};
        part.pins.modeMinMv = 11500;
    }
    part.lockReadBit = {7, -1, -1, -1};
    part.probe = {40, {13}, {40}};
    return part;
}

constexpr Mcs51Pins Pins158() {
    Mcs51Pins p;
    p.address = {15, 16, 17, 18, 21, 22, 23, 24, 13, 14, 35, 36, 37, 38, 7};
    p.data = {25, 26, 27, 28, 31, 32, 33, 34};
    p.entry = {{{42, 0}}};
    p.vcc = 44;
    p.gnd = {B(39), 0};
    p.strobe = 11;
    p.strobeActive = 0;
    p.vpp = 5;
    p.outputEnable = 41;
    p.outputActive = 0;
    return p;
}
constexpr Mcs51Pins Pins158P32() {
    Mcs51Pins p;
    p.address = {5, 17, 19, 20, 21, 22, 23, 33, 15, 16, 9, 34, 35, 36, 18};
    p.data = {25, 26, 13, 28, 29, 30, 31, 32};
    p.entry = {{{38, 0}}};
    p.vcc = 44;
    p.gnd = {B(24), 0};
    p.strobe = 14;
    p.strobeActive = 0;
    p.vpp = 40;
    p.outputEnable = 37;
    p.outputActive = 0;
    return p;
}
constexpr std::array<Mcs51AdapterPins, 1> kAdapters158{{{112, Pins158P32(), 32, 16, 32}}};

Mcs51Part Part158() {
    Mcs51Part part{};
    part.bytes = 0x8000;
    part.modes = kCode;
    part.pins = Pins158();
    part.adapters = kAdapters158;
    part.probe = {40, {35}, {40}};
    return part;
}

constexpr Mcs51Pins Pins172(bool small) {
    Mcs51Pins p;
    const std::array<std::uint8_t, 8> d =
        small ? std::array<std::uint8_t, 8>{18, 19, 20, 21, 28, 29, 30, 31} : std::array<std::uint8_t, 8>{20, 21, 22, 23, 26, 27, 28, 29};
    p.data = d;
    p.mode = {B(small ? 22 : 24)};
    p.vcc = small ? 38 : 44;
    p.gnd = {B(small ? 24 : 35), 0};
    p.strobe = small ? 36 : 34;
    p.strobeActive = 0;
    p.vpp = small ? 34 : 32;
    p.outputEnable = small ? 35 : 33;
    p.outputActive = 0;
    p.latch[0] = {small ? 13 : 15, 1, Mcs51LatchTo::Address, d, 0};
    p.latch[1] = {small ? 14 : 16, 1, Mcs51LatchTo::Address, d, 8};
    return p;
}

Mcs51Part Part172(bool small) {
    Mcs51Part part{};
    part.bytes = 0x10000;
    part.modes = kCodeOrLock;
    part.pins = Pins172(small);
    part.blank = 0x00;
    part.lockStopsRead = 0x01;
    part.lockStopsProgram = 0x00;
    part.probe = small ? ProbePins{28, {14}, {28}} : ProbePins{40, {31}, {40}};
    return part;
}

Mcs51Part Part109() {
    Mcs51Part part{};
    part.bytes = 0x800;
    part.modes = kCodeOnControl;
    Mcs51Pins& p = part.pins;
    p.mode = {B(5)};  // program control, high for the pulse
    const std::array<std::uint8_t, 8> d{16, 17, 18, 19, 20, 21, 22, 23};
    p.data = d;
    p.vcc = 44;
    p.gnd = {B(24), 0};
    p.strobe = 9;  // the programming voltage itself
    p.strobeActive = 1;
    p.strobeMinMv = 11500;
    p.vpp = 9;
    p.outputEnable = 13;
    p.outputActive = 0;
    p.latch[0] = {15, 0, Mcs51LatchTo::Address, d, 0};
    p.latch[1] = {15, 0, Mcs51LatchTo::Address, {25, 26, 27}, 8};
    part.probe = {40, {20}, {40}};
    return part;
}

Mcs51Part Part124() {
    Mcs51Part part{};
    part.bytes = 0x2000;
    part.modes = kCode;
    Mcs51Pins& p = part.pins;
    const std::array<std::uint8_t, 8> d{38, 11, 12, 13, 14, 15, 16, 17};
    p.data = d;
    p.entry = {{{21, 1}, {22, 1}}};
    p.vcc = 44;
    p.gnd = {B(20), 0};
    p.strobe = 19;
    p.strobeActive = 1;
    p.strobeMinMv = 11500;
    p.vpp = 19;
    p.outputEnable = 25;
    p.outputActive = 1;
    p.latch[0] = {24, 0, Mcs51LatchTo::Address, d, 0};
    p.latch[1] = {23, 0, Mcs51LatchTo::Address, {38, 11, 12, 13, 15}, 8};
    part.probe = {40, {16}, {40}};
    return part;
}

constexpr Mcs51Pins Pins570(bool plcc) {
    Mcs51Pins p;
    if (plcc) {
        p.address = {5, 4, 46, 45, 44, 43, 41, 40, 39, 35, 34, 33, 32};
        p.data = {15, 16, 17, 18, 19, 21, 22, 23};
        p.entry = {{{31, 0}}};
        p.vcc = 38;
        p.strobe = 28;
        p.vpp = 8;
        p.outputEnable = 29;
    } else {
        p.address = {6, 5, 44, 43, 42, 41, 40, 39, 38, 33, 32, 31, 30};
        p.data = {15, 16, 17, 18, 19, 20, 21, 22};
        p.entry = {{{29, 0}}};
        p.vcc = 36;
        p.strobe = 27;
        p.vpp = 9;
        p.outputEnable = 28;
    }
    p.gnd = {B(24), 0};
    p.strobeActive = 0;
    p.outputActive = 0;
    return p;
}

Mcs51Part Part570(bool plcc) {
    Mcs51Part part{};
    part.bytes = 0x2000;
    part.modes = kCode;
    part.pins = Pins570(plcc);
    part.probe = plcc ? ProbePins{44, {24}, {38}} : ProbePins{40, {20}, {32}};
    return part;
}

const Mcs51PartRegistrar k198("OTP-198-", Part134(0x40000, 18, 39, false));
const Mcs51PartRegistrar k185("OTP-185-", Part134(0x10000, 18, 39, true));
const Mcs51PartRegistrar k184("OTP-184-", Part134(0x2000, 13, 37, false));
const Mcs51PartRegistrar k190("OTP-190-", Part40(26, 40, false));
const Mcs51PartRegistrar k191("OTP-191-", Part40(19, 15, true));
const Mcs51PartRegistrar k158("OTP-158-", Part158());
const Mcs51PartRegistrar k172a("OTP-172-4K", Part172(true));
const Mcs51PartRegistrar k172b("OTP-172-8K", Part172(true));
const Mcs51PartRegistrar k172c("OTP-172-16K", Part172(false));
const Mcs51PartRegistrar k172d("OTP-172-24K", Part172(false));
const Mcs51PartRegistrar k172e("OTP-172-32K", Part172(false));
const Mcs51PartRegistrar k109("OTP-109-", Part109());
const Mcs51PartRegistrar k124("OTP-124-", Part124());
const Mcs51PartRegistrar k570a("OTP-570-8K/L44", Part570(true));
const Mcs51PartRegistrar k570b("OTP-570-8K", Part570(false));

}  // namespace
}  // namespace fennick::sim
