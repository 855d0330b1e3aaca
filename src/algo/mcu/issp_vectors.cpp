#include "algo/mcu/issp_vectors.h"

#include "engine/pin_ops.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kSamplePin = 1;

}  // namespace

void IsspLink::Edge(int level) {
    HwFunc.SetPin(pins.sclk, level);
    if (timing == IsspTiming::Cy7c6Edge) HwFunc.Delay(1);
}

void IsspLink::Pulse() {
    switch (timing) {
        case IsspTiming::Psoc:
            HwFunc.SetPin(pins.sclk, kHigh);
            HwFunc.SetPin(pins.sclk, kLow);
            break;
        case IsspTiming::Cy7c6Edge:
            Edge(kHigh);
            Edge(kLow);
            break;
        case IsspTiming::Cy7c6:
            HwFunc.SetPin(pins.sclk, kHigh);
            HwFunc.SetPin(pins.sclk, kLow);
            HwFunc.Delay(1);
            break;
        case IsspTiming::Bits:
            PinPulse(pins.sclk, kPulseHighLow);
            break;
    }
}

void IsspLink::Clock(int n) {
    for (int i = 0; i < n; ++i) Pulse();
}

std::uint32_t IsspLink::Send(std::string_view vector, std::uint32_t address, int addressBits, std::uint32_t data,
                             int dataBits) {
    std::uint32_t value = 0;
    int addressBit = addressBits - 1;
    int dataBit = dataBits - 1;
    if (timing == IsspTiming::Bits) {
        HwFunc.SetPin(pins.sdata, kLow);
        Clock(10);
    }
    for (char symbol : vector) {
        switch (symbol) {
            case '0':
            case '1':
                HwFunc.SetPin(pins.sdata, symbol == '1' ? kHigh : kLow);
                Pulse();
                break;
            case 'a':
                HwFunc.SetPin(pins.sdata, addressBit >= 0 ? static_cast<int>((address >> addressBit) & 1) : kLow);
                --addressBit;
                Pulse();
                break;
            case 'd':
                HwFunc.SetPin(pins.sdata, dataBit >= 0 ? static_cast<int>((data >> dataBit) & 1) : kLow);
                --dataBit;
                Pulse();
                break;
            case 'Z':
                HwFunc.SetPin(pins.sdata, kFloat);
                if (timing == IsspTiming::Cy7c6Edge) {
                    // The turnaround leaves SCLK high: the first sample's
                    // falling edge then hands the line to the chip.
                    Edge(kHigh);
                    Edge(kLow);
                    Edge(kHigh);
                } else {
                    Pulse();
                }
                break;
            case 'L':
            case 'H':
            case 'D': {
                if (timing == IsspTiming::Cy7c6Edge) {
                    Edge(kLow);
                    Edge(kHigh);
                } else {
                    Pulse();
                }
                if (timing == IsspTiming::Bits) {
                    PinPulse(kSamplePin, kPulseHighLow);
                    HwFunc.Delay(1);
                }
                const int level = HwFunc.RdPin(pins.sdata);
                if (LptDirect && dataBit >= 0 && level == 1) value |= std::uint32_t{1} << dataBit;
                --dataBit;
                break;
            }
            case 'E':
                if (timing == IsspTiming::Bits) {
                    Pulse();
                } else if (timing == IsspTiming::Cy7c6Edge) {
                    HwFunc.SetPin(pins.sdata, kHigh);
                    Edge(kLow);
                    Edge(kHigh);
                    Edge(kLow);
                } else {
                    HwFunc.SetPin(pins.sdata, kFloat);
                    Clock(2);
                }
                break;
            default:
                if (timing == IsspTiming::Bits) Pulse();
                break;
        }
    }
    if (timing != IsspTiming::Bits) HwFunc.SetPin(pins.sdata, kFloat);
    return value;
}

std::uint32_t IsspLink::Rd8() const {
    std::uint32_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 1) | static_cast<std::uint32_t>(HwFunc.GetPin(pins.sdata) & 1);
    return v;
}

std::uint32_t IsspLink::Rd16() const {
    std::uint32_t v = 0;
    for (int i = 0; i < 16; ++i) v = (v << 1) | static_cast<std::uint32_t>(HwFunc.GetPin(pins.sdata) & 1);
    return v;
}

}  // namespace fennick
