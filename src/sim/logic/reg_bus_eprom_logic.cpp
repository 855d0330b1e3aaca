// Configuration 237 of the parallel-port programmers, our own definition:
// the register logic of the register-bus EPROM microcontroller in DIP40.
// Registers lead to socket pins as follows:
// - register 0: address A0-A7 on pins 5-12; register 1: A8-A15 on 13-20;
// - register 6: the byte for the data lines D0-D7 on pins 25-32, driven
//   while bit 2 of register 2 is set; read, the data lines' levels;
// - register 2: bit 0 on pin 36 (the chip's standby), bit 1 on 37 (erase
//   strobe, low active), bit 2 on 38 (output enable, low active), bit 4 on
//   39 (program strobe);
// - register 3: the chip's mode lines, bits 0-4 on pins 40, 41, 42, 43, 33;
// - register 4: bit 0 on pin 21 (the chip's supply gate), bit 1 on pin 22
//   (the pulse window, low active).
// Lines are driven from the first write of their register. The programming
// voltage on pin 35 is the programmer's own switch.
#include <array>
#include <memory>
#include <string>

#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

constexpr int kRegAddrLo = 0, kRegAddrHi = 1, kRegStrobes = 2, kRegMode = 3, kRegGate = 4, kRegData = 6;
constexpr std::array<int, 8> kAddrLo = {5, 6, 7, 8, 9, 10, 11, 12};
constexpr std::array<int, 8> kAddrHi = {13, 14, 15, 16, 17, 18, 19, 20};
constexpr std::array<int, 8> kData = {25, 26, 27, 28, 29, 30, 31, 32};
constexpr std::array<int, 5> kStrobes = {36, 37, 38, 0, 39};  // bit 3 leads nowhere
constexpr std::array<int, 5> kMode = {40, 41, 42, 43, 33};
constexpr std::array<int, 2> kGate = {21, 22};
constexpr int kOutputEnable = 0x04;

class RegBusEpromLogic : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        if (reg != kRegAddrLo && reg != kRegAddrHi && reg != kRegStrobes && reg != kRegMode && reg != kRegGate &&
            reg != kRegData)
            return false;
        if (value < 0 || value > 0xFF) {
            board.Error("register-bus EPROM logic: register " + std::to_string(reg) + " value " + std::to_string(value));
            return true;
        }
        regs_[static_cast<std::size_t>(reg)] = value;
        written_ |= 1u << reg;
        Lines(board);
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg != kRegData) return false;
        int v = 0;
        for (std::size_t i = 0; i < kData.size(); ++i)
            if (board.ReadLevel(kData[i])) v |= 1 << i;
        *value = v;
        return true;
    }

private:
    template <std::size_t N>
    void Put(Board& b, const std::array<int, N>& pins, int reg, bool on) const {
        const int v = regs_[static_cast<std::size_t>(reg)];
        for (std::size_t i = 0; i < N; ++i) {
            if (pins[i] == 0) continue;
            if (on) b.SetLevel(pins[i], (v >> i) & 1);
            b.SetDriver(pins[i], on);
        }
    }
    bool Has(int reg) const { return written_ & (1u << reg); }
    void Lines(Board& b) const {
        Put(b, kAddrLo, kRegAddrLo, Has(kRegAddrLo));
        Put(b, kAddrHi, kRegAddrHi, Has(kRegAddrHi));
        Put(b, kStrobes, kRegStrobes, Has(kRegStrobes));
        Put(b, kMode, kRegMode, Has(kRegMode));
        Put(b, kGate, kRegGate, Has(kRegGate));
        const bool data = Has(kRegData) && (!Has(kRegStrobes) || (regs_[kRegStrobes] & kOutputEnable));
        Put(b, kData, kRegData, data);
    }

    std::array<int, 7> regs_{};
    unsigned written_ = 0;
};

const LatchLogicRegistrar kRegistrar({237}, [](int) { return std::make_unique<RegBusEpromLogic>(); });

}  // namespace
}  // namespace fennick::sim
