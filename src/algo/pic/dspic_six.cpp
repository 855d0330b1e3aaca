#include "algo/pic/dspic_six.h"

#include "buffer/device_buffer.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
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
    if (EdgeWait) HwFunc.Delay(EdgeWait);
    HwFunc.SetPin(ClkPin, kLow);
    if (EdgeWait) HwFunc.Delay(EdgeWait);
}

void SixEngine::Clocks(int n) {
    for (int i = 0; i < n; ++i) Bit(kLow);
}

void SixEngine::Six(std::uint32_t instruction) {
    for (int i = 0; i < 4; ++i) Bit(kLow);
    for (int i = 0; i < 24; ++i) Bit(static_cast<int>((instruction >> i) & 1));
}

void SixEngine::RegOut(PinSampler& samples) { RegOutClocks(&samples); }

void SixEngine::RegOut() { RegOutClocks(nullptr); }

void SixEngine::RegOutClocks(PinSampler* samples) {
    Bit(kHigh);
    for (int i = 0; i < 3; ++i) Bit(kLow);
    for (int i = 0; i < 8; ++i) Bit(kLow);
    HwFunc.SetPin(DatPin, kRelease);
    for (int i = 0; i < 16; ++i) {
        HwFunc.SetPin(ClkPin, kHigh);
        if (EdgeWait) HwFunc.Delay(EdgeWait);
        if (samples) samples->Sample(DatPin);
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

void UnpackGroupsToCmpBuf(PinSampler& samples, std::uint32_t groups, bool blankCheck) {
    for (std::uint32_t g = 0; g < groups; ++g) {
        std::array<std::uint16_t, 6> w{};
        for (auto& v : w) v = static_cast<std::uint16_t>(samples.NextBits(16));
        std::span<std::uint8_t, 16> out(CmpBuf.data() + 16 * g, 16);
        UnpackFour(w, out);
        for (std::uint32_t k = 3; k < 16; k += 4) {
            const long long at = OpState.Cur + static_cast<long long>(16 * g + k);
            out[k] = blankCheck || at < 0 || at >= kWindowCells8 ? 0xFF : Buffer8[at];
        }
    }
}

}  // namespace fennick
