// The small PIC controller on the third-generation programmers' board, as its
// in-circuit serial programming port sees it: the host drives clock and data
// through the controller port of the pin-level logic (bit 0 clock, bit 1
// data, bit 2 data driven) and puts the programming voltage on with latch 38
// output 7 and supply channel 1 at 9 V (8.5 V to 13.5 V: above, the part
// would be damaged, and it takes no command). Mid-range command set: 6-bit
// commands and 16-clock data frames (start bit, 14 data bits, stop bit),
// least significant bit first. 4,096 program words, the identifiers and the
// configuration word at 0x2000.., 256 bytes of data memory.
#pragma once

#include <array>
#include <cstdint>

#include "sim/board.h"

namespace fennick::sim {

class OnboardPic {
public:
    static constexpr std::uint16_t kDeviceId = 0x1403;  // identifier 0x1400, revision 3
    static constexpr int kProgramWords = 4096;

    OnboardPic();
    // The programming-voltage switch (latch 38 output 7).
    void SetVppSwitch(const Board& board, bool on);
    // A new port image.
    void Port(const Board& board, int image);
    // The data line as the host samples it: the host's own level while it
    // drives the line, else what the controller puts out (high when nothing).
    int DataLine() const;

    bool InProgramming() const { return programming_; }
    // The programming voltage went above what the controller stands while
    // its switch was on.
    bool OverVoltage() const { return overVoltage_; }
    std::array<std::uint16_t, kProgramWords>& Program() { return program_; }
    std::uint16_t Config() const { return config_[7]; }
    void SetDeviceIdWord(std::uint16_t w) { config_[6] = w; }
    // Programming cycles that were cut short (end before the write time).
    int ShortCycles() const { return shortCycles_; }

private:
    enum class Frame { Command, LoadIn, ReadOut };
    void CheckVpp(const Board& board);
    void ClockRise(const Board& board);
    void Execute(const Board& board, int command);
    std::uint16_t* Cell();
    void Increment();

    std::array<std::uint16_t, kProgramWords> program_{};
    std::array<std::uint16_t, 16> config_{};  // 0x2000..0x200F
    std::array<std::uint8_t, 256> data_{};
    std::array<std::uint16_t, 4> latches_{};
    bool vppSwitch_ = false, programming_ = false, overVoltage_ = false;
    int port_ = 0;
    int pc_ = 0;
    Frame frame_ = Frame::Command;
    int bits_ = 0;
    std::uint32_t shift_ = 0;
    int command_ = -1;
    int out_ = 1;
    std::uint16_t outWord_ = 0;
    std::uint64_t cycleStartUs_ = 0;
    bool cycle_ = false;
    int shortCycles_ = 0;
};

}  // namespace fennick::sim
