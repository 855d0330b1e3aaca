// Zilog Z86E one-time-programmable parts in EPROM mode. With VCC up, a low
// read strobe shows the addressed byte; a falling edge of the program pin
// with the read strobe high writes the data lines into it (programming only
// clears bits). The counter-addressed parts clear their address on a falling
// edge of the start pin and count up on a falling edge of the step pin; the
// bus-addressed parts take the address lines. The Z86E4x-type counter parts
// and the Z86E40-type bus parts hold an option byte (bit 0 clear: the code
// is protected and reads as FFh): it is selected when the second
// programming pin rises while three steps have been counted (counter) or
// while address 3 is on the bus (bus; the byte then sits at address 63).
// A byte is written only with the programming voltage on the part's
// programming pin, and never into protected code.
// More than 7 V on VCC or 14 V on any pin damages the part. Pinouts follow
// our pin maps (socket pins of the packages in the bare socket); the option
// selection and the limits are not checked against the data sheets
// (unconfirmed).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500, kVccMaxMv = 7000, kPinMaxMv = 14000, kHighVoltMv = 10000;

enum class Addressing { Counter, Bus };

struct Z86Part {
    const char* name;
    Addressing mode;
    int pinCount;
    std::size_t size;
    int vcc, gnd;  // package pins
    std::array<int, 8> data;  // socket pins from here on
    int oe, pgm;
    int start, step;          // counter parts
    std::vector<int> addr;    // bus parts, A0 upward
    int optionSelect = 0;     // the programming pin whose rise selects the option space; 0: no option byte
    int vpp = 0;              // the programming-voltage pin when not optionSelect; 0: not checked
};

const std::array<int, 8> kD18 = {30, 31, 32, 33, 16, 17, 18, 19};
const std::array<int, 8> kD28 = {34, 35, 36, 37, 38, 11, 12, 13};
const std::array<int, 8> kD40 = {39, 40, 41, 42, 43, 6, 7, 8};
const std::vector<int> kA28 = {29, 30, 31, 33, 14, 15, 16, 17, 24, 25, 27, 26};
const std::vector<int> kA40 = {30, 31, 34, 38, 9, 10, 11, 14, 23, 26, 28, 27};
const std::vector<int> kA40Z8 = {17, 18, 19, 20, 21, 22, 23, 24, 35, 36, 37, 38, 39, 40, 41};
const std::array<int, 8> kD40Z8 = {25, 26, 27, 28, 29, 30, 31, 32};

const std::vector<Z86Part>& Parts() {
    static const std::vector<Z86Part> parts = {
        {"Z86E02", Addressing::Counter, 18, 0x200, 5, 14, kD18, 23, 28, 26, 27, {}},
        {"Z86E03", Addressing::Counter, 18, 0x200, 5, 14, kD18, 23, 28, 26, 27, {}},
        {"Z86E04", Addressing::Counter, 18, 0x400, 5, 14, kD18, 23, 28, 26, 27, {}},
        {"Z86E06", Addressing::Counter, 18, 0x400, 5, 14, kD18, 23, 28, 26, 27, {}},
        {"Z86E08", Addressing::Counter, 18, 0x800, 5, 14, kD18, 23, 28, 26, 27, {}},
        {"Z86E45", Addressing::Counter, 18, 0x1000, 5, 14, kD18, 23, 28, 26, 27, {}, 25},
        {"Z86E43", Addressing::Counter, 28, 0x4000, 9, 14, kD28, 21, 31, 29, 30, {}, 23},
        {"Z86E44", Addressing::Counter, 40, 0x4000, 11, 31, kD40, 20, 34, 30, 31, {}, 22},
        {"Z86E40", Addressing::Bus, 40, 0x1000, 11, 31, kD40, 20, 29, 0, 0, kA40, 22},
        {"Z86E34", Addressing::Bus, 28, 0x1000, 9, 14, kD28, 21, 28, 0, 0, kA28, 23},
        {"Z86E30", Addressing::Bus, 28, 0x1000, 9, 14, kD28, 21, 28, 0, 0, kA28, 0, 23},
        {"Z86E31", Addressing::Bus, 28, 0x800, 9, 14, kD28, 21, 28, 0, 0, kA28, 0, 23},
        {"Z86E42", Addressing::Bus, 40, 0x1000, 11, 31, kD40, 20, 29, 0, 0, kA40, 0, 22},
        {"Z86E21", Addressing::Bus, 40, 0x2000, 1, 11, kD40Z8, 43, 42, 0, 0, kA40Z8, 0, 34},
        {"Z86E61", Addressing::Bus, 40, 0x4000, 1, 11, kD40Z8, 43, 42, 0, 0, kA40Z8, 0, 34},
        {"Z86E63", Addressing::Bus, 40, 0x8000, 1, 11, kD40Z8, 43, 42, 0, 0, kA40Z8, 0, 34},
    };
    return parts;
}

constexpr std::uint32_t kOptionAddrBus = 63, kOptionSelectAddr = 3;
constexpr int kOptionSelectSteps = 3;

class Z86eOtp : public ChipModel {
public:
    explicit Z86eOtp(const Z86Part& part) : p_(part), array_(part.size, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {p_.pinCount, {p_.gnd}, {p_.vcc}}; }

    void PinsChanged(SocketPins& s) override {
        for (int pin = 1; pin <= 48; ++pin)
            if (s.Millivolts(pin) > kPinMaxMv) s.Damage("over-voltage on pin " + std::to_string(pin));
        const int vcc = s.Millivolts(SocketPinOf(p_.vcc, p_.pinCount));
        if (vcc > kVccMaxMv) s.Damage("VCC over-voltage");
        if (vcc < kVccMinMv) {
            Release(s);
            counter_ = steps_ = 0;
            option_ = wasHigh_ = sawSelect_ = false;
            was_ = {};
            return;
        }
        const int pgm = s.DrivenLevel(p_.pgm), oe = s.DrivenLevel(p_.oe);
        if (p_.mode == Addressing::Counter) {
            const int start = s.DrivenLevel(p_.start), step = s.DrivenLevel(p_.step);
            if (was_.start == 1 && start == 0) counter_ = 0;
            if (was_.step == 1 && step == 0) {
                ++counter_;
                ++steps_;
            }
            if (was_.start == 1 && start == 0 && !sawSelect_) steps_ = 0;
            was_.start = start, was_.step = step;
        }
        if (p_.optionSelect) {
            const bool high = s.Millivolts(p_.optionSelect) > kHighVoltMv;
            if (high && !wasHigh_) {
                option_ = p_.mode == Addressing::Counter ? steps_ >= kOptionSelectSteps : BusAddr(s) == kOptionSelectAddr;
                sawSelect_ = true;
            }
            wasHigh_ = high;
        }
        const std::uint32_t addr = p_.mode == Addressing::Counter ? counter_ : BusAddr(s);
        if (was_.pgm == 1 && pgm == 0 && oe == 1) Write(s, addr);
        was_.pgm = pgm;
        if (oe == 0 && pgm != 0) {
            const int v = Read(s, addr);
            for (int i = 0; i < 8; ++i) s.Drive(p_.data[i], v < 0 ? -1 : (v >> i) & 1);
        } else {
            Release(s);
        }
    }

private:
    struct Levels {
        int start = -1, step = -1, pgm = -1;
    };

    std::uint32_t BusAddr(SocketPins& s) const {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < p_.addr.size(); ++i)
            if (s.DrivenLevel(p_.addr[i]) == 1) a |= 1u << i;
        return a;
    }
    bool Protected() const { return (optionByte_ & 1) == 0; }
    std::uint32_t OptionIndex() const { return p_.mode == Addressing::Bus ? kOptionAddrBus : 0; }

    int Read(SocketPins& s, std::uint32_t addr) const {
        if (option_) return addr == OptionIndex() ? optionByte_ : 0xFF;
        if (Protected()) return 0xFF;
        const auto& f = s.SocketFaults();
        std::uint8_t v = array_[addr % array_.size()];
        if (f.stuckBitMask && addr % array_.size() == f.stuckBitAddr % array_.size()) v |= f.stuckBitMask;
        return v;
    }

    void Write(SocketPins& s, std::uint32_t addr) {
        std::uint8_t d = 0;
        for (int i = 0; i < 8; ++i) {
            const int level = s.DrivenLevel(p_.data[i]);
            if (level < 0) return;  // a pulse without data (an option or security pattern) writes no byte
            d |= static_cast<std::uint8_t>(level << i);
        }
        const int vppPin = p_.vpp ? p_.vpp : p_.optionSelect;
        if (vppPin && s.Millivolts(vppPin) <= kHighVoltMv) return;
        if (option_) {
            if (addr == OptionIndex()) optionByte_ &= d;
            return;
        }
        if (Protected()) return;
        array_[addr % array_.size()] &= d;
    }

    void Release(SocketPins& s) {
        for (int pin : p_.data) s.Drive(pin, -1);
    }

    Z86Part p_;
    std::vector<std::uint8_t> array_;
    std::uint8_t optionByte_ = 0xFF;
    std::uint32_t counter_ = 0;
    int steps_ = 0;
    bool option_ = false, wasHigh_ = false, sawSelect_ = false;
    Levels was_;
};

struct Registrations {
    Registrations() {
        for (const auto& part : Parts())
            RegisterChipModel(part.name, [&part] { return std::make_unique<Z86eOtp>(part); });
    }
};
const Registrations kRegistrations;

}  // namespace
}  // namespace fennick::sim
