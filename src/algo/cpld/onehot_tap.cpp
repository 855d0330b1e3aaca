#include "algo/cpld/onehot_tap.h"

#include "engine/pin_ops.h"
#include "hw/hw_func.h"

namespace fennick {

namespace {
constexpr int kIrBits = 6;
}  // namespace

void OneHotTap::Clock(int tms, int tdi) const {
    HwFunc.SetPin(pins_.tms, tms);
    HwFunc.SetPin(pins_.tdi, tdi);
    PinPulse(pins_.tck, pins_.clockPulse);
}

void OneHotTap::Reset() const {
    for (int i = 0; i < 5; ++i) Clock(1, 0);
}

void OneHotTap::ToShiftDr() const {
    Clock(1, 0);
    Clock(0, 0);
    Clock(0, 0);
}

void OneHotTap::CloseToIdle() const {
    Clock(1, 0);
    Clock(0, 0);
}

void OneHotTap::Ir(std::uint32_t code) const {
    for (int tms : {1, 1, 0, 0}) Clock(tms, 0);
    for (int i = 0; i < kIrBits; ++i) Clock(i == kIrBits - 1 ? 1 : 0, static_cast<int>((code >> i) & 1));
    if (pins_.irSettleDelay) HwFunc.Delay(pins_.irSettleDelay);
    CloseToIdle();
}

void OneHotTap::Mode(std::uint32_t modeInstr, int m) const {
    Ir(modeInstr);
    ToShiftDr();
    const int bits[] = {m, 0, 0, 1, 0};
    for (int i = 0; i < 5; ++i) Clock(i == 4 ? 1 : 0, bits[i]);
    CloseToIdle();
}

void OneHotTap::ShiftImage(std::uint32_t instruction, const std::vector<std::uint8_t>& image) const {
    Ir(instruction);
    ToShiftDr();
    const std::size_t last = image.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) Clock(i == last ? 1 : 0, image[i]);
    CloseToIdle();
}

void OneHotTap::NextRow(std::uint32_t addressInstr) const {
    Ir(addressInstr);
    ToShiftDr();
    Clock(1, 0);
    CloseToIdle();
}

}  // namespace fennick
