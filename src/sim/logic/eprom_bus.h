// The socket side of the byte-wide EPROM logic configurations: which socket
// pins carry the address, data and control lines in each socket scheme, and a
// driver that puts a bus cycle onto them. The register decoders of the USB and
// parallel-port configurations share it.
#pragma once

#include <array>
#include <cstdint>

#include "sim/board.h"

namespace fennick::sim {

struct EpromScheme {
    std::array<std::uint8_t, 23> addr;  // socket pins of A0..A22; 0 past the scheme's lines
    int ce, oe, pgm;                    // pgm 0: none
    std::array<std::uint8_t, 8> data{};      // D0..D7; all 0: the DIP's data pins
    std::array<std::uint8_t, 2> heldHigh{};  // pins the scheme holds high (a flash part's RESET#); 0: none
};

// Schemes 0 to 8; null for any other number.
const EpromScheme* EpromSchemeOf(int number);

// The address counter of the USB models' register decoders: registers 8, 9
// and 10 hold bits 0-7, 8-15 and 16-23, register 7 bits 24-31. The address
// with the byte of register reg (one of those four) set to value.
inline std::uint32_t WithAddressByte(std::uint32_t address, int reg, int value) {
    const int shift = reg == 7 ? 24 : 8 * (reg - 8);
    return (address & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value & 0xFF) << shift);
}

class EpromBusDriver {
public:
    explicit EpromBusDriver(Board& board) : b_(board) {}
    // Also drives the scheme's held-high pins.
    void SetScheme(const EpromScheme* s);
    bool HasScheme() const { return s_ != nullptr; }

    void Address(std::uint32_t a);
    // Drives the data lines with the value, or releases them.
    void Data(std::uint8_t value);
    void ReleaseData();
    std::uint8_t SampleData() const;
    void Ce(int level) { Line(s_ ? s_->ce : 0, level); }
    void Oe(int level) { Line(s_ ? s_->oe : 0, level); }
    void ReleaseOe();
    void Pgm(int level) { Line(s_ ? s_->pgm : 0, level); }

private:
    const std::array<std::uint8_t, 8>& DataPins() const;
    void Line(int pin, int level);
    Board& b_;
    const EpromScheme* s_ = nullptr;
};

}  // namespace fennick::sim
