#include "algo/mcu/avr_hvsp.h"

#include "engine/pin_ops.h"
#include "engine/pin_sampler.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1;

int Bit(std::uint8_t v, int i) { return (v >> i) & 1; }

}  // namespace

void AvrHvsp::Clock() {
    for (int i = 0; i < pulses; ++i) {
        if (!delayed) {
            PinPulse(pins.sci, kPulseHighLow);
            continue;
        }
        HwFunc.SetPin(pins.sci, kHigh);
        HwFunc.Delay(1);
        HwFunc.SetPin(pins.sci, kLow);
        HwFunc.Delay(1);
    }
}

void AvrHvsp::Clocks(int n) {
    for (int i = 0; i < n; ++i) Clock();
}

void AvrHvsp::DataBits(std::uint8_t sdi, std::uint8_t sii) {
    for (int i = 7; i >= 0; --i) {
        HwFunc.SetPin(pins.sdi, Bit(sdi, i));
        HwFunc.SetPin(pins.sii, Bit(sii, i));
        Clock();
    }
}

void AvrHvsp::SendFrame(std::uint8_t sdi, std::uint8_t sii) {
    Clock();
    DataBits(sdi, sii);
    Clocks(2);
}

void AvrHvsp::XferFrame(std::uint8_t sdi, std::uint8_t sii, PinSampler& samples) {
    Clock();
    samples.Sample(pins.sdo);
    for (int i = 7; i >= 0; --i) {
        HwFunc.SetPin(pins.sdi, Bit(sdi, i));
        HwFunc.SetPin(pins.sii, Bit(sii, i));
        Clock();
        if (i > 0) samples.Sample(pins.sdo);
    }
    Clocks(2);
}

void AvrHvsp::ReadBits(PinSampler& samples) {
    for (int i = 0; i < 8; ++i) {
        Clock();
        samples.Sample(pins.sdo);
    }
}

std::uint8_t AvrHvsp::Byte(PinSampler& samples) {
    std::uint8_t v = 0;
    for (int i = 0; i < 8; ++i) v = static_cast<std::uint8_t>((v << 1) | samples.Next());
    return v;
}

int AvrHvsp::WaitReady(std::uint32_t delayUs, int tries) const { return PollPin(pins.sdo, kHigh, delayUs, tries); }

}  // namespace fennick
