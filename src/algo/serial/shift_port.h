// The byte shifter of the parallel-port programmers' serial logic: register 0
// frames the chip (bit 0 is its active-low select), register 6 holds the byte
// to send and, after the shift, the byte received, a write of 8 to register 7
// starts the shift and register 7 bit 1 is set while it runs. The 25-series
// and DataFlash families of the classic table speak their chip's protocol
// over it through the FlashPort interface.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "algo/serial/flash_port.h"

namespace fennick {

// The power-up and the chip-select values of one family.
struct ShifterProfile {
    int select = 6;   // register 0 value that selects the chip
    int release = 7;  // and the one that releases it
    // Written once before VCC, in order: (register, value); 0 ends the list.
    std::array<std::pair<int, int>, 3> beforeVcc{{{3, 12}, {5, 2}, {0, 0}}};
    int onReg4 = 1;   // register 4 after VCC (-1: not written)
    int offReg4 = 0;  // register 4 at the power-down
    bool releaseAtClose = true;  // register 0 released first at the power-down
    int pullMode = 0;
    bool levelsOff = true;        // all four supply levels to 0 before ground
    bool delayBeforeReg4 = false;  // 100 ms between VCC on and register 4
    bool resetAfter = true;       // programmer reset and 100 ms at the power-down
};

class ShifterPort final : public FlashPort {
public:
    // Bounded wait on the shifter: register 7 reads before a byte counts as lost.
    static constexpr int kShiftPolls = 1000;

    int Open(int op) override;
    void Close() override;
    int Transfer(const SpiFrame& frame) override;
    // Framed status reads (0x05) with a 100-unit delay before each, until
    // bit 0 is clear; `count` reads at most. With `streaming`, one 0x05 and
    // then status bytes in the same frame.
    int WaitReady(std::uint32_t count, bool progress) override;
    std::uint32_t BlockSize() const override { return block; }

    // One byte through the shifter: 1, or -1 when the shift never ends.
    int Exchange(std::uint8_t out, std::uint8_t& in);
    void Select(bool on);
    bool Failed() const { return failed_; }

    // Set by the family before Open.
    ShifterProfile profile;
    int level = 0;  // 0.1 V
    std::uint32_t block = 256;
    bool streaming = false;
    std::uint8_t statusCmd = 0x05;
    std::uint8_t readyMask = 0x01;  // busy bit, or (readyHigh) the ready bit
    bool readyHigh = false;
    std::uint32_t pollDelay = 100;  // HwFunc.Delay units before each status read

private:
    bool failed_ = false;
    bool open_ = false;
};

}  // namespace fennick
