// Pin operations of the device families: single pins and pins of a group,
// clock pulses, bit-serial shifts, the programmer's clock output, waiting for
// a pin, and the programming supply on a pin. All go through the hardware
// vector: at once on the direct models, queued on the others.
#pragma once

#include <cstdint>

namespace fennick {

// Pulse modes: kPulseHighLow drives high then low; any other value low then high.
inline constexpr int kPulseHighLow = 3;
inline constexpr int kPulseLowHigh = 0;

// Shift flags.
inline constexpr int kShiftLsbFirst = 1;    // PinShiftIn: first bit into bit 0; PinShiftOut: MSB first
inline constexpr int kShiftClockFirst = 2;  // pulse the clock before the data

int RdGroupPin(int group, int index);
void SetGroupPin(int group, int index, int level);
// The programming supply on pin index of a group.
void SwGroupPinV12(int group, int index, int on);
// Indexes first..last with bit (i - first) of value.
void SwPinGroupV12(int group, int first, int last, std::uint64_t value);
void SwPinGroupGnd(int group, int first, int last, std::uint64_t value);
void AllPinsLow();
void AllPinsLevel(int level, std::uint32_t ms);

void PinPulse(int pin, int mode);
void PinPulseDly(int pin, int mode, std::uint32_t units);
// DelayQ after each edge, each only when not 0.
void PinPulseDly2(int pin, int mode, std::uint32_t first, std::uint32_t second);
// The queue is sent first when nearly full, so that long pulse loops never
// overrun it.
void PinPulseUs(int pin, int mode, std::uint32_t us);

// Direct models: the value. Queued models sample through PinSampler instead.
std::uint32_t PinShiftIn(int dataPin, int count, int clockPin, int clockMode, int flags);
void PinShiftOut(std::uint32_t value, int dataPin, int count, int clockPin, int clockMode, int flags);

// The programmer's clock output on a socket pin; pins without a clock on
// the parallel models get none.
void SetClkPin(int pin, int on);
// Waits for the pin to read the level: direct models up to count reads with
// delayUs between (1, or -1); queued models one hardware wait of delayUs x
// count whose verdict comes with the read-back (1).
int PollPin(int pin, int level, std::uint32_t delayUs, int count);

// The programming supply of a pin (channel 1 for odd pins, 2 for even).
void VppPinSwitch(int pin, int on, int level);
// On: switch, then the level; off: open the switch, channel back to 5.0 V.
void VppPinSet(int on, int level, int pin);

}  // namespace fennick
