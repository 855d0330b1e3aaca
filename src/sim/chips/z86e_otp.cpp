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

#include "sim/chips/parallel_memory.h"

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

// The option byte and the protection it gives; the option space is selected
// by the rise of the second programming pin to its high voltage.
class Z86eOption : public PmQuirks {
public:
    explicit Z86eOption(const Z86Part& part) : p_(part) {}

    void Unpowered(ParallelMemory&) override {
        steps_ = 0;
        option_ = wasHigh_ = sawSelect_ = false;
    }
    void Counted(ParallelMemory&, bool reset) override {
        if (!reset) ++steps_;
        else if (!sawSelect_) steps_ = 0;
    }
    void Pins(ParallelMemory& m, SocketPins& s) override {
        if (!p_.optionSelect) return;
        const bool high = s.Millivolts(p_.optionSelect) > kHighVoltMv;
        if (high && !wasHigh_) {
            option_ = p_.mode == Addressing::Counter ? steps_ >= kOptionSelectSteps : m.Address(s) == kOptionSelectAddr;
            sawSelect_ = true;
        }
        wasHigh_ = high;
    }
    PmReadout Read(const ParallelMemory&, std::uint32_t addr, std::uint32_t stored) const override {
        if (option_) return {addr == OptionIndex() ? optionByte_ : 0xFFu, false};
        if (Protected()) return {0xFF, false};
        return {stored};
    }
    bool Write(ParallelMemory&, SocketPins&, std::uint32_t addr, std::uint32_t& data) override {
        if (option_) {
            if (addr == OptionIndex()) optionByte_ &= static_cast<std::uint8_t>(data);
            return false;
        }
        return !Protected();
    }

private:
    bool Protected() const { return (optionByte_ & 1) == 0; }
    std::uint32_t OptionIndex() const { return p_.mode == Addressing::Bus ? kOptionAddrBus : 0; }

    const Z86Part& p_;
    std::uint8_t optionByte_ = 0xFF;
    int steps_ = 0;
    bool option_ = false, wasHigh_ = false, sawSelect_ = false;
};

ParallelMemoryKind KindOf(const Z86Part& p) {
    ParallelMemoryKind k;
    k.name = p.name;
    k.probe = {p.pinCount, {p.gnd}, {p.vcc}};
    k.address = p.addr;
    k.data.assign(p.data.begin(), p.data.end());
    k.vcc = PmSocket(p.vcc, p.pinCount);
    k.vccMinMv = kVccMinMv;
    k.resetWhenUnpowered = true;
    k.limits = {{{}, kPinMaxMv, "over-voltage on pin ", true}, {{k.vcc}, kVccMaxMv, "VCC over-voltage"}};
    k.damage = PmDamage::Every;
    k.cells = p.size;
    k.cellKind = PmCells::Eprom;
    k.addressing = p.mode == Addressing::Counter ? PmAddress::Counted : PmAddress::Pins;
    k.counterReset = p.start;
    k.counterClock = p.step;
    // A low read strobe shows the byte; a falling program pin with the read
    // strobe high writes it.
    k.outputEnables = {{p.oe, 0}};
    k.write = PmWrite::Leading;
    k.strobe = {p.pgm, 0};
    k.writeGuards = {{p.oe, 1}};
    k.writeHoldsOutputsOff = true;
    k.needsDrivenData = true;
    if (const int vppPin = p.vpp ? p.vpp : p.optionSelect) k.program = {{vppPin}, kHighVoltMv + 1};
    k.quirks = [&p] { return std::make_unique<Z86eOption>(p); };
    return k;
}

struct Registrations {
    std::vector<ParallelMemoryKind> kinds;
    Registrations() {
        kinds.reserve(Parts().size());
        for (const auto& part : Parts()) RegisterParallelMemory(kinds.emplace_back(KindOf(part)));
    }
};
const Registrations kRegistrations;

}  // namespace
}  // namespace fennick::sim
