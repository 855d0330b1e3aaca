#include "engine/bus/clocked_shift.h"

#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

void Pulse(const ShiftLines& l) {
    if (l.edgeDelay == 0) {
        PinPulse(l.clock, l.pulse);
        return;
    }
    const int first = l.pulse == kPulseHighLow ? 1 : 0;
    HwFunc.SetPin(l.clock, first);
    HwFunc.Delay(l.edgeDelay);
    HwFunc.SetPin(l.clock, 1 - first);
    HwFunc.Delay(l.edgeDelay);
}

int BitIndex(const ShiftLines& l, int i, int count) { return l.msbFirst ? count - 1 - i : i; }

}  // namespace

void ShiftBit(const ShiftLines& l, int bit) {
    HwFunc.SetPin(l.dataOut, bit & 1);
    if (l.edgeDelay != 0) HwFunc.Delay(l.edgeDelay);
    Pulse(l);
    if (l.dataRest >= 0) HwFunc.SetPin(l.dataOut, l.dataRest);
}

void ShiftOut(const ShiftLines& l, std::uint32_t value, int count) {
    for (int i = 0; i < count && i < 32; ++i) ShiftBit(l, static_cast<int>((value >> BitIndex(l, i, count)) & 1));
}

std::uint32_t ShiftIn(const ShiftLines& l, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count && i < 32; ++i) {
        if (l.sampleAfterPulse) Pulse(l);
        const int level = HwFunc.RdPin(l.dataIn) & 1;
        if (!l.sampleAfterPulse) Pulse(l);
        value |= static_cast<std::uint32_t>(level) << BitIndex(l, i, count);
    }
    if (!LptDirect) return 0;
    OpState.read_d = value;
    return value;
}

std::uint32_t ClockedInLsb(std::uint8_t dataPin, int count, const std::function<void()>& clock) {
    std::uint32_t value = 0;
    for (int i = 0; i < count && i < 32; ++i) {
        value |= static_cast<std::uint32_t>(HwFunc.RdPin(dataPin) & 1) << i;
        clock();
    }
    if (LptDirect) OpState.read_d = value;
    return value;
}

std::uint32_t DecodeShift(const ShiftLines& l, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count && i < 32; ++i)
        value |= static_cast<std::uint32_t>(HwFunc.GetPin(l.dataIn) & 1) << BitIndex(l, i, count);
    return value;
}

std::function<std::uint32_t()> ShiftDecoder(const ShiftLines& lines, int count) {
    return [lines, count] {
        OpState.read_d = DecodeShift(lines, count);
        return OpState.read_d;
    };
}

}  // namespace fennick
