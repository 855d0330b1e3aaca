// The signature register of the GAL6001/6002 kind: 75 bits held as bytes
// (data[k] = bits 8k .. 8k+7, least significant first). data[0] keeps the
// erase counter, data[1] .. data[3] the algorithm, device and maker codes;
// the bits above code the verify value, the pulse widths and the two
// voltages. Its own time and voltage tables, apart from the other GALs'.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kGal6001SignatureBits = 75;

struct Gal6001Signature {
    std::array<std::uint8_t, 10> data{};
    int Bits(int first, int count) const;
    int eraseCounter() const { return data[0] & 0x7F; }
    int algorithmCode() const { return data[1]; }
    int deviceCode() const { return data[2]; }
    int maker() const { return data[3]; }
    int verifyCode() const { return Bits(32, 2); }
    int eraseCode() const { return Bits(34, 3); }
    int programCode() const { return Bits(37, 4); }
    int programVoltageCode() const { return Bits(41, 5); }
    int readVoltageCode() const { return Bits(46, 5); }
    void SetBit(int bit, int value);
    int Bit(int bit) const { return Bits(bit, 1); }
};

// The coded values: verify 5 .. 100, pulses in ms, voltages in 0.1 V. A
// voltage code past the list (31) has no voltage.
int Gal6001Verify(int code);
std::uint32_t Gal6001EraseMs(int code);
std::uint32_t Gal6001ProgramMs(int code);
std::optional<int> Gal6001Voltage(int code);

}  // namespace fennick
