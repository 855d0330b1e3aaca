#include "algo/pld/serial_row.h"

#include "engine/pin_ops.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1;
constexpr std::uint32_t kEdgeWait = 5;  // queued delay units around framed edges

}  // namespace

void SerialRowBus::RowAddress(int row) const {
    if (pins_.rowGroup >= 0) {
        HwFunc.SetGroup(pins_.rowGroup, 0, pins_.rowBits - 1, static_cast<std::uint64_t>(row));
        return;
    }
    for (int i = 0; i < pins_.rowBits; ++i) ShiftBit((row >> i) & 1);
}

void SerialRowBus::ShiftBit(int bit) const {
    HwFunc.SetPin(pins_.dataIn, bit & 1);
    if (edges_ == RowEdges::Plain) {
        PinPulse(pins_.clock, kPulseHighLow);
        HwFunc.SetPin(pins_.dataIn, kLow);
        return;
    }
    HwFunc.SetPin(pins_.clock, kHigh);
    HwFunc.DelayQ(kEdgeWait);
    HwFunc.SetPin(pins_.clock, kLow);
    HwFunc.SetPin(pins_.dataIn, kLow);
    HwFunc.DelayQ(kEdgeWait);
}

void SerialRowBus::LoadStrobe(std::uint32_t us) const {
    if (us == 0)
        PinPulse(pins_.strobe, kPulseLowHigh);
    else
        PinPulseUs(pins_.strobe, kPulseLowHigh, us);
}

void SerialRowBus::ProgramPulse(std::uint32_t us) const {
    HwFunc.SetPin(pins_.progVerify, kHigh);
    if (edges_ == RowEdges::Plain) {
        HwFunc.SetPin(pins_.strobe, kLow);
        HwFunc.DelayUs(us);
        HwFunc.SetPin(pins_.strobe, kHigh);
    } else {
        HwFunc.DelayQ(kEdgeWait);
        PinPulseUs(pins_.strobe, kPulseLowHigh, us);
        HwFunc.DelayQ(kEdgeWait);
    }
    HwFunc.SetPin(pins_.progVerify, kLow);
}

}  // namespace fennick
