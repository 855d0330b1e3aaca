// The test-access port of the CPLDs with a one-hot row address: 6-bit
// instructions loaded from Run-Test/Idle and back, a mode register of five
// bits, and address and data images shifted from their first bit to their
// last. The parts differ in the socket pins, the width of the clock pulse
// and whether the instruction needs a settling delay before Update-IR.
#pragma once

#include <cstdint>
#include <vector>

namespace fennick {

struct OneHotTapPins {
    int tck = 0, tms = 0, tdi = 0;
    int clockPulse = 0;               // the pulse kind of PinPulse on TCK
    std::uint32_t irSettleDelay = 0;  // hardware delay units after the last instruction bit, 0 none
};

class OneHotTap {
public:
    constexpr explicit OneHotTap(OneHotTapPins pins) : pins_(pins) {}

    // TMS and TDI set, then one pulse on TCK.
    void Clock(int tms, int tdi) const;
    // Five clocks with TMS high: Test-Logic-Reset.
    void Reset() const;
    // From Run-Test/Idle to Shift-DR.
    void ToShiftDr() const;
    // From Exit1 to Update and on to Run-Test/Idle.
    void CloseToIdle() const;
    // The instruction from Run-Test/Idle, least significant bit first, back to Run-Test/Idle.
    void Ir(std::uint32_t code) const;
    // The mode register (instruction modeInstr): bits m, 0, 0, 1, 0.
    void Mode(std::uint32_t modeInstr, int m) const;
    // The instruction, then the image's bits into the data register, TMS high on the last.
    void ShiftImage(std::uint32_t instruction, const std::vector<std::uint8_t>& image) const;
    // The one-hot address moved on by one row: a single clock in the address register.
    void NextRow(std::uint32_t addressInstr) const;

private:
    OneHotTapPins pins_;
};

}  // namespace fennick
