// The page-latch flash 8051 with a hardware security byte and an extra row
// (the AT89C51RC2 kind, and the T89C51Rx2, T89C51RD2 and AT89C51xD2 parts):
// programmed in parallel at VCC level. Five mode lines (P3.3, P2.6, P2.7,
// P3.6, P3.7 as code bits 4..0) select the function, P0 carries data, P1,
// P2.0-P2.5, P3.4 and P3.5 the address, ALE/PROG is the strobe and P2.7, one
// of the mode lines, is also the read strobe (low while a byte is read).
//
// The chip takes nothing until it has seen 69h and 96h latched in the entry
// code and 55h and AAh in the unlock code (a part without the entry code
// needs only the unlock). Bytes are loaded into a page latch, then a pulse
// in the code-program or extra-row-program code writes the loaded bytes of
// the page. The security byte (HSB) is loaded and programmed in two codes
// (or with one long pulse in the load code); its lock bits LB0..LB2 (bits
// 0..2, 0 = programmed) go to 0 only and come back only with a chip erase,
// which clears the code, the lock bits and the extra row. Any lock bit stops
// code programming (each level keeps the one below it); LB1 and LB2 stop
// code reads as well (the data lines float).
// A part with a data EEPROM or data and boot areas takes them with P3.0 low;
// of the areas A15 high picks the data area, low the boot area, and an erase
// pulse with P3.0 low erases both.
#pragma once

#include <array>
#include <cstdint>

#include "sim/chip_model.h"

namespace fennick::sim {

struct HsbFlashPart {
    std::uint32_t bytes;
    std::array<std::uint8_t, 4> signature;  // at 30h, 31h, 60h, 61h
    std::uint8_t hsb = 0xFF;                // as shipped
    std::uint32_t page = 128;               // page latch and extra row
    bool entryCode = true;                  // 69h, 96h in the entry code before the unlock
    bool sigReadsRow = false;               // the signature code reads the extra row (copies at 30h..61h)
    bool ready = false;                     // ready on P3.2 (low while it programs)
    std::uint32_t eepromBytes = 0;          // data EEPROM selected by P3.0 low
    std::uint32_t areaBytes = 0;            // data (A15 high) and boot (A15 low) areas selected by P3.0 low
    bool cc01Pins = false;                  // the T89C51CC01's own 44-pin programming map
};

// What a test may ask of the chip beyond its array.
class HsbFlashState {
public:
    virtual ~HsbFlashState() = default;
    virtual std::uint8_t Hsb() const = 0;
    virtual std::uint8_t Row(std::uint32_t i) const = 0;  // extra row byte
    virtual void SetRow(std::uint32_t i, std::uint8_t v) = 0;
    virtual void SetHsb(std::uint8_t v) = 0;
    virtual void SetSignature(std::size_t i, std::uint8_t v) = 0;  // 0..3: 30h, 31h, 60h, 61h
    virtual std::uint8_t Eeprom(std::uint32_t i) const = 0;
    virtual std::uint8_t Area(bool data, std::uint32_t i) const = 0;  // byte i of the data or boot area
};

void RegisterHsbFlashPart(const char* prefix, const HsbFlashPart& part);
struct HsbFlashRegistrar {
    HsbFlashRegistrar(const char* prefix, const HsbFlashPart& part) { RegisterHsbFlashPart(prefix, part); }
};

}  // namespace fennick::sim
