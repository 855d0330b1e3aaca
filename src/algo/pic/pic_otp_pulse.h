// Programming one word of an EPROM or OTP PIC: program pulses until the word
// reads back right, then over-programming pulses in proportion to the pulses
// it needed. The families differ in the pulse bound, the over-programming
// factor, the pulse's wait and what the queued models send in place of the
// read-back loop: each is one PicOtpPulseRow.
#pragma once

#include <cstdint>

#include "algo/pic/pic_serial.h"

namespace fennick {

struct PicOtpPulseRow {
    // Pulses tried before the word counts as failed: n runs while n < limit.
    int (*limit)();
    int overFactor;       // over-programming pulses per pulse needed
    bool hwDelay;         // the pulse waits HwFunc.Delay(pg.Tpwp), not pg.Tpwp us
    int queuedPulses;     // pulses the queued models send without read-back
    std::uint32_t after;  // HwFunc.Delay after each pulse (0: none)
};

// The mid-range rule: pg.Retry bounds the pulses, three over-programming
// pulses per pulse needed (PIC16C6x/7x, PIC12C67x, PIC14000).
extern const PicOtpPulseRow kPicOtpMidrange;
// The PIC16C7xx kind: as the mid-range rule with one over-programming pulse per pulse.
extern const PicOtpPulseRow kPicOtpMidrange1x;
// The PIC14000: as the mid-range rule, the pulse timed in hardware delay units.
extern const PicOtpPulseRow kPicOtpPic14000;
// Baseline 12-bit parts: at most seven pulses, eleven over-programming pulses each.
extern const PicOtpPulseRow kPicOtpBaseline;

// One program pulse: Load Data (command 2) of word, Begin Programming
// (command 8), the pulse width, End Programming (command 14).
void PicOtpPulse(PicLink& link, const PicOtpPulseRow& row, std::uint32_t word);

// Programs word at the chip's pointer by the row's rule, comparing under
// mask. 1, or -1 when it did not read back within the bound (direct models
// only; on the queued models the verify step checks). The pointer is left
// where it was.
int PicOtpProgramWord(PicLink& link, const PicOtpPulseRow& row, std::uint32_t word, std::uint16_t mask);

}  // namespace fennick
