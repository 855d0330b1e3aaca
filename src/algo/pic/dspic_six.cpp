#include "algo/pic/dspic_six.h"

#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1, kRelease = 2;
constexpr std::uint32_t kGoto100 = 0x040100;
constexpr std::uint32_t kSetWr = 0xA8E761, kClearWr = 0xA9E761;  // BSET/BCLR NVMCON, #WR
constexpr std::uint32_t kToNvmKey8 = 0x883B38, kToNvmKey9 = 0x883B39;
constexpr std::uint32_t kToTblpag = 0x880190;  // MOV W0, TBLPAG

}  // namespace

void SixEngine::Bit(int level) {
    HwFunc.SetPin(DatPin, level);
    HwFunc.SetPin(ClkPin, kHigh);
    HwFunc.SetPin(ClkPin, kLow);
}

void SixEngine::Six(std::uint32_t instruction) {
    for (int i = 0; i < 4; ++i) Bit(kLow);
    for (int i = 0; i < 24; ++i) Bit(static_cast<int>((instruction >> i) & 1));
}

void SixEngine::RegOut(PinSampler& samples) {
    Bit(kHigh);
    for (int i = 0; i < 3; ++i) Bit(kLow);
    for (int i = 0; i < 8; ++i) Bit(kLow);
    HwFunc.SetPin(DatPin, kRelease);
    for (int i = 0; i < 16; ++i) {
        HwFunc.SetPin(ClkPin, kHigh);
        samples.Sample(DatPin);
        HwFunc.SetPin(ClkPin, kLow);
    }
}

void SixEngine::ResetVector() {
    Nop();
    Nop();
    Six(kGoto100);
    Nop();
}

void SixEngine::Return() {
    Six(kGoto100);
    Nop();
}

void SixEngine::Unlock() {
    Six(MovLit(0x55, 8));
    Six(kToNvmKey8);
    Six(MovLit(0xAA, 9));
    Six(kToNvmKey9);
}

void SixEngine::StartWrite(bool longWrite, std::uint32_t waitUs) {
    const int nops = longWrite ? 4 : 2;
    Six(kSetWr);
    for (int i = 0; i < nops; ++i) Nop();
    HwFunc.DelayUs(waitUs);
    Six(kClearWr);
    for (int i = 0; i < nops; ++i) Nop();
}

void SixEngine::SetReadPointer(std::uint32_t address) {
    ResetVector();
    Six(0x200000u | ((address & 0xFF0000u) >> 12));
    Six(kToTblpag);
    Six(0x200006u | ((address & 0xFFFFu) << 4));
}

std::array<std::uint16_t, 6> PackFour(std::span<const std::uint8_t, 16> p) {
    auto w = [](std::uint8_t hi, std::uint8_t lo) { return static_cast<std::uint16_t>(hi << 8 | lo); };
    return {w(p[1], p[0]), w(p[6], p[2]), w(p[5], p[4]), w(p[9], p[8]), w(p[14], p[10]), w(p[13], p[12])};
}

void UnpackFour(std::span<const std::uint16_t, 6> w, std::span<std::uint8_t, 16> p) {
    auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v); };
    auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    p[0] = lo(w[0]), p[1] = hi(w[0]), p[2] = lo(w[1]);
    p[4] = lo(w[2]), p[5] = hi(w[2]), p[6] = hi(w[1]);
    p[8] = lo(w[3]), p[9] = hi(w[3]), p[10] = lo(w[4]);
    p[12] = lo(w[5]), p[13] = hi(w[5]), p[14] = hi(w[4]);
}

}  // namespace fennick
