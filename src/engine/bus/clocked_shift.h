// Clocked serial lines driven pin by pin: a clock pin, a data pin the part
// reads and a data pin it drives (the two may be one pin). A family says how
// its part is clocked (pulse direction, bit order, whether a bit is sampled
// before or after its clock pulse, the level the data pin rests at between
// bits, the wait after each edge) and shifts commands, addresses and data
// through one routine for every model: on the direct models ShiftIn gives the
// value at once; on the queued models it queues the samples and the
// family's read-back decoder (ShiftDecoder) takes them in the same order.
#pragma once

#include <cstdint>
#include <functional>

namespace fennick {

struct ShiftLines {
    std::uint8_t clock = 0;
    std::uint8_t dataOut = 0;          // driven by the programmer
    std::uint8_t dataIn = 0;           // driven by the part
    int pulse = 3;                     // PinPulse mode: 3 high then low, 2 low then high
    bool msbFirst = true;
    bool sampleAfterPulse = false;     // pulse, then sample (else sample, then pulse)
    int dataRest = -1;                 // data-out level after each bit (-1: left as the bit)
    std::uint32_t edgeDelay = 0;       // HwFunc.Delay after the data change and each clock edge
};

// The bits of value, count of them (up to 32), in the lines' order.
void ShiftOut(const ShiftLines& lines, std::uint32_t value, int count);
// One bit.
void ShiftBit(const ShiftLines& lines, int bit);
// count bits (up to 32) of the data-in pin. Direct models: the value, also in
// OpState.read_d. Queued models: the samples are queued; the value is 0.
std::uint32_t ShiftIn(const ShiftLines& lines, int count);
// The queued models' decoder of one ShiftIn of count bits.
std::uint32_t DecodeShift(const ShiftLines& lines, int count);
// DecodeShift as a read-back function, leaving the value in OpState.read_d.
std::function<std::uint32_t()> ShiftDecoder(const ShiftLines& lines, int count);

// A part that shifts its data out on a clock of the family's own making (its
// own edges and waits): count bits of dataPin, the first into bit 0, each
// sampled before clock() runs. Direct models: the value, also in
// OpState.read_d. Queued models: the samples are queued; decode them with
// DecodeShift({.dataIn = dataPin, .msbFirst = false}, count).
std::uint32_t ClockedInLsb(std::uint8_t dataPin, int count, const std::function<void()>& clock);

}  // namespace fennick
