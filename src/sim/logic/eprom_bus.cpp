#include "sim/logic/eprom_bus.h"

namespace fennick::sim {
namespace {

constexpr std::array<std::uint8_t, 8> kDataPins{21, 22, 23, 25, 26, 27, 28, 29};

// A0..A7 on 20 down to 13, A8 35, A9 34, A10 31 in every scheme.
#define LOW_LINES 20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31
constexpr EpromScheme kSchemes[] = {
    {{LOW_LINES}, 30, 32, 0},                                     // 0: 24-pin
    {{LOW_LINES, 33}, 30, 32, 0},                                 // 1: 24-pin, OE#/VPP shared
    {{LOW_LINES, 33, 12, 36}, 30, 32, 37},                        // 2: 28-pin with PGM#
    {{LOW_LINES, 33, 12, 36, 37}, 30, 32, 0},                     // 3: 28-pin
    {{LOW_LINES, 33, 12, 36, 37, 11}, 30, 32, 0},                 // 4: 28-pin, OE#/VPP shared
    {{LOW_LINES, 33, 12, 36, 37, 11, 10, 38}, 30, 32, 39},        // 5: 32-pin with PGM#
    {{LOW_LINES, 33, 12, 36, 37, 11, 10, 38, 39}, 30, 32, 0},     // 6: 32-pin
    {{LOW_LINES, 33, 12, 36, 37, 11, 10, 38, 39, 9}, 30, 32, 0},  // 7: 32-pin, OE#/VPP shared
    {{LOW_LINES, 33, 12, 36, 37, 11, 32}, 30, 10, 39},            // 8: 32-pin, OE# on 10
};
#undef LOW_LINES

}  // namespace

const EpromScheme* EpromSchemeOf(int number) {
    if (number < 0 || number >= static_cast<int>(std::size(kSchemes))) return nullptr;
    return &kSchemes[number];
}

void EpromBusDriver::SetScheme(const EpromScheme* s) {
    s_ = s;
    if (s_)
        for (int pin : s_->heldHigh) Line(pin, 1);
}

const std::array<std::uint8_t, 8>& EpromBusDriver::DataPins() const {
    return s_ && s_->data[0] ? s_->data : kDataPins;
}

void EpromBusDriver::Address(std::uint32_t a) {
    if (!s_) return;
    for (std::size_t i = 0; i < s_->addr.size(); ++i) Line(s_->addr[i], static_cast<int>((a >> i) & 1));
}

void EpromBusDriver::Data(std::uint8_t value) {
    const auto& pins = DataPins();
    for (std::size_t i = 0; i < pins.size(); ++i) Line(pins[i], (value >> i) & 1);
}

void EpromBusDriver::ReleaseData() {
    for (int pin : DataPins()) b_.SetDriver(pin, false);
}

std::uint8_t EpromBusDriver::SampleData() const {
    const auto& pins = DataPins();
    std::uint8_t v = 0;
    for (std::size_t i = 0; i < pins.size(); ++i)
        if (b_.ReadLevel(pins[i])) v = static_cast<std::uint8_t>(v | (1u << i));
    return v;
}

void EpromBusDriver::ReleaseOe() {
    if (s_) b_.SetDriver(s_->oe, false);
}

void EpromBusDriver::Line(int pin, int level) {
    if (pin < 1 || pin > kPins) return;
    b_.SetLevel(pin, level);
    b_.SetDriver(pin, true);
}

}  // namespace fennick::sim
