// In-circuit programming of the 24-bit-instruction PICs (dsPIC and PIC24)
// by executing core instructions: SIX clocks a 4-bit code 0000 and one
// instruction into the chip, REGOUT (code 0001) reads the 16-bit VISI
// register back. On top of the two commands the common sequences (reset
// vector, NVMKEY unlock, write start, table pointer) and the packing of four
// 24-bit instructions into six 16-bit words that the table reads and writes
// move.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/pin_sampler.h"

namespace fennick {

class SixEngine {
public:
    std::uint8_t ClkPin = 0, DatPin = 0;
    // Wait after each clock edge, in HwFunc.Delay units (0: none). The
    // dsPIC33F and PIC24F links hold each level one unit; dsPIC30F clocks
    // without waits.
    std::uint32_t EdgeWait = 0;

    // Data low, 4 clocks, then the 24 instruction bits least significant first.
    void Six(std::uint32_t instruction);
    void Nop() { Six(0x000000); }
    // Control bits 0001, 8 idle clocks, then 16 data bits sampled with the
    // clock high, least significant first; the value comes from the sampler.
    void RegOut(PinSampler& samples);
    // The same clocks where nothing reads the value (a VISI word a sequence
    // does not evaluate).
    void RegOut();
    // Data low and n clocks: the extra clocks after a mode entry.
    void Clocks(int n);

    // NOP, NOP, GOTO 0x100, NOP.
    void ResetVector();
    // GOTO 0x100, NOP: back to the start of the programming executive's loop.
    void Return();
    // 0x55 then 0xAA into NVMKEY.
    void Unlock();
    // WR set, the wait, WR cleared; a long write takes four NOPs after each edge.
    void StartWrite(bool longWrite, std::uint32_t waitUs);
    // TBLPAG and W6 to a program-counter address, after the reset vector.
    void SetReadPointer(std::uint32_t address);
    // MOV #value, Wn.
    static constexpr std::uint32_t MovLit(std::uint32_t value, int w) {
        return 0x200000u | ((value & 0xFFFFu) << 4) | static_cast<std::uint32_t>(w & 0xF);
    }

private:
    void Bit(int level);
    void RegOutClocks(PinSampler* samples);
};

// Four instructions of four buffer bytes each (low, middle, upper, unused)
// as the six words that W0-W5 carry.
std::array<std::uint16_t, 6> PackFour(std::span<const std::uint8_t, 16> bytes);
// The inverse: six words into the three bytes of each instruction; the
// fourth byte of each is left as it is.
void UnpackFour(std::span<const std::uint16_t, 6> words, std::span<std::uint8_t, 16> bytes);
// The six words of each of `groups` groups, collected in the sampler, into
// CmpBuf as buffer bytes (16 a group). The fourth byte of each instruction
// is the buffer's at OpState.Cur (0xFF for a blank check), so it never
// differs.
void UnpackGroupsToCmpBuf(PinSampler& samples, std::uint32_t groups, bool blankCheck);

}  // namespace fennick
