// The serial-row bus of the electrically erasable PLDs: the row address on
// parallel pins (or shifted into the register ahead of the row), a shift
// register moved by a clock with data in and data out, a strobe that loads
// the addressed row into the register, and a strobe pulse with the
// program/verify line high that writes the register into the row. The
// families differ in pins and in the waits around the edges.
#pragma once

#include <cstdint>

namespace fennick {

struct SerialRowPins {
    int clock = 0;
    int dataIn = 0;
    int dataOut = 0;
    int strobe = 0;
    int progVerify = 0;
    int rowGroup = -1;  // pin group of a parallel row address (entry i = bit i); -1 shifted in
    int rowBits = 6;
};

// Plain: edges back to back, the pulse timed in microseconds. Framed: a wait
// of 5 queued delay units around the clock and the program pulse.
enum class RowEdges { Plain, Framed };

class SerialRowBus {
public:
    SerialRowBus(const SerialRowPins& pins, RowEdges edges) : pins_(pins), edges_(edges) {}

    const SerialRowPins& Pins() const { return pins_; }
    // The row address: on the pin group, or shifted in least significant bit first.
    void RowAddress(int row) const;
    // Data in = bit, one clock, data in low again.
    void ShiftBit(int bit) const;
    // Loads the addressed row into the register: strobe low for us (0: no wait), then high.
    void LoadStrobe(std::uint32_t us) const;
    // Writes the register into the addressed row: program/verify high around a
    // strobe pulse of us microseconds.
    void ProgramPulse(std::uint32_t us) const;

private:
    SerialRowPins pins_;
    RowEdges edges_;
};

}  // namespace fennick
