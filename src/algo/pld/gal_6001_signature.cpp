#include "algo/pld/gal_6001_signature.h"

namespace fennick {
namespace {

constexpr std::array<int, 4> kVerify = {5, 10, 50, 100};
constexpr std::array<std::uint32_t, 8> kEraseMs = {10, 25, 50, 100, 200, 400, 800, 1};
constexpr std::array<std::uint32_t, 16> kProgramMs = {1, 1, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 50, 55};
constexpr std::array<int, 31> kVoltage = {50,  55,  60,  65,  70,  75,  80,  86,  90,  95,  100,
                                          105, 110, 115, 120, 125, 130, 135, 140, 145, 150, 155,
                                          160, 165, 170, 175, 180, 185, 190, 195, 200};

}  // namespace

int Gal6001Signature::Bits(int first, int count) const {
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const int b = first + i;
        v |= ((data[static_cast<std::size_t>(b / 8)] >> (b % 8)) & 1) << i;
    }
    return v;
}

void Gal6001Signature::SetBit(int bit, int value) {
    auto& byte = data[static_cast<std::size_t>(bit / 8)];
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    byte = static_cast<std::uint8_t>(value ? byte | mask : byte & ~mask);
}

int Gal6001Verify(int code) { return kVerify[static_cast<std::size_t>(code & 3)]; }
std::uint32_t Gal6001EraseMs(int code) { return kEraseMs[static_cast<std::size_t>(code & 7)]; }
std::uint32_t Gal6001ProgramMs(int code) { return kProgramMs[static_cast<std::size_t>(code & 15)]; }

std::optional<int> Gal6001Voltage(int code) {
    if (code < 0 || code >= static_cast<int>(kVoltage.size())) return std::nullopt;
    return kVoltage[static_cast<std::size_t>(code)];
}

}  // namespace fennick
