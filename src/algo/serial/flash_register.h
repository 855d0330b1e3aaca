// One description of a serial-flash register, read by both sides: the family
// reads, compares and writes the chip's register with it, and the option
// panel shows and edits the register's image in the settings record with it.
// A register is one to eight bytes wide, sent and received first byte lowest.
#pragma once

#include <array>
#include <cstdint>

#include "algo/serial/flash_port.h"

namespace fennick {

struct FlashReg {
    const char* name = "";      // area name ("Lock Register" ...)
    std::uint8_t readCmd = 0;   // 0: not readable
    std::uint8_t writeCmd = 0;  // 0: not writable
    int width = 1;              // bytes, 1 to 8
    std::uint32_t svOffset = 0; // image in the settings record, `width` bytes little-endian
    std::uint64_t defaultValue = 0;
    // Bits the user may change; also the compare mask of a verify (0: the
    // register is absent).
    std::uint64_t mask = 0;
    // Names of the bits of a one-byte register, most significant first
    // ("-R-" reserved); empty where the panel lists fields instead.
    std::array<const char*, 8> bitNames{};

    // Frame details: an address (configuration registers at fixed addresses),
    // dummy bytes before the data of a read, and for a few registers the
    // value sent in the address phase instead of the data phase.
    int addrBytes = 0;
    std::uint32_t addr = 0;
    int dummyBytes = 0;
    bool valueAsAddress = false;
    // Write enable before the write (password registers and the like go
    // without on some parts).
    bool writeEnable = true;
    // Busy polling after a write (0: none).
    std::uint32_t writeTime = 300;
};

// A register from its commands, width in bytes, image in the settings
// record, factory value, bits the user may change and write time.
inline FlashReg FlashRegOf(const char* name, std::uint8_t readCmd, std::uint8_t writeCmd, int width,
                           std::uint32_t svOffset, std::uint64_t defaultValue, std::uint64_t mask,
                           std::uint32_t writeTime) {
    FlashReg r;
    r.name = name;
    r.readCmd = readCmd;
    r.writeCmd = writeCmd;
    r.width = width;
    r.svOffset = svOffset;
    r.defaultValue = defaultValue;
    r.mask = mask;
    r.writeTime = writeTime;
    return r;
}

// The register's image in the settings record, and setting it.
std::uint64_t RegOption(const FlashReg& reg);
void SetRegOption(const FlashReg& reg, std::uint64_t value);
// Writes the factory value into the image (option defaults).
inline void SetRegDefault(const FlashReg& reg) { SetRegOption(reg, reg.defaultValue); }

// The chip's register. 1 (value set) or -1.
int ReadFlashReg(FlashPort& port, const FlashReg& reg, std::uint64_t& value);
// Writes `value` to the chip and waits for the write. 1, -1 or 3.
int WriteFlashReg(FlashPort& port, const FlashReg& reg, std::uint64_t value);
// Writes the image from the settings record.
inline int ProgramFlashReg(FlashPort& port, const FlashReg& reg) { return WriteFlashReg(port, reg, RegOption(reg)); }

// A register read from the chip against its image: type 2 stores the chip's
// value into the image, type 3 compares the bits of `mask` and logs both
// values and the mask on a difference, other types pass. 1 or -1.
int CmpFlashReg(const FlashReg& reg, std::uint64_t chip, std::uint64_t mask, int type);
inline int CmpFlashReg(const FlashReg& reg, std::uint64_t chip, int type) {
    return CmpFlashReg(reg, chip, reg.mask, type);
}

// The mask of all bits of a register width.
inline constexpr std::uint64_t WidthMask(int width) {
    return width >= 8 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (8 * width)) - 1);
}

}  // namespace fennick
