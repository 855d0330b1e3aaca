// Registers reached by address rather than by a command of their own: the
// read-any-register (0x65) and write-any-register (0x71) commands of the
// flash whose status, configuration, one-time and password registers sit in
// one register address space. A register here is one or more consecutive byte
// addresses, least significant byte first, with the value bits it keeps.
//
// The transport is the family's: a byte read and a byte write at a register
// address. AnyRegSpi gives them over a FlashPort; the octal family gives its
// own. A register set is a table of registers, each with the settings field
// the user's value lives in, its factory default and the bits a verify
// compares; the routines below read, compare and write such a table.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "algo/serial/flash_port.h"
#include "core/sv_record.h"

namespace fennick {

inline constexpr std::uint8_t kSpiReadAnyReg = 0x65;
inline constexpr std::uint8_t kSpiWriteAnyReg = 0x71;
// Volatile copies of a register answer at this offset from the non-volatile one.
inline constexpr std::uint32_t kVolatileRegOffset = 0x800000;
// What the trace shows in place of a password read from a chip or held in
// the settings.
inline constexpr const char* kPasswordNotShown = "(not shown)";

struct AnyRegIo {
    // The byte at a register address, or -1 when the transfer failed.
    std::function<int(std::uint32_t addr)> read;
    // Write enable, the write, the wait: 1, -1 or 3.
    std::function<int(std::uint32_t addr, std::uint8_t value)> write;
};

// 0x65 with `addrBytes` address bytes and one dummy byte; 0x71 after write
// enable, then busy polling for at most `pollTime` units (none after a write
// of a volatile copy).
AnyRegIo AnyRegSpi(FlashPort& port, int addrBytes, std::uint32_t pollTime);

// A settings field of any width, as a register table names it.
struct SvSlot {
    std::uint32_t offset = 0;
    std::uint8_t width = 0;  // bytes; 0: the register has no settings field

    std::uint64_t Get() const;
    void Set(std::uint64_t value) const;
};
template <typename T>
constexpr SvSlot Slot(SvField<T> field) {
    return SvSlot{field.offset, static_cast<std::uint8_t>(sizeof(T))};
}

struct AnyReg {
    const char* name;
    std::uint32_t addr;      // register address of the lowest byte
    std::uint8_t bytes;      // 1 to 8 consecutive addresses
    std::uint64_t bitsMask;  // bits the register has (EnduraFlex pointers: 11)
    std::uint64_t cmpMask;   // bits a verify compares
    std::uint64_t factory;   // the option default of a new device
    SvSlot option;           // the user's value
};

// One register: its bytes read and assembled, masked to its bits. 1 or -1.
int ReadAnyReg(const AnyRegIo& io, const AnyReg& reg, std::uint64_t& value);
// One register written byte by byte, lowest address first; stops at the
// first byte that fails. 1, -1 or 3.
int WriteAnyReg(const AnyRegIo& io, const AnyReg& reg, std::uint64_t value);

// Every register of a table into `values` (same order). 1 or -1.
int ReadAnyRegs(const AnyRegIo& io, std::span<const AnyReg> regs, std::span<std::uint64_t> values);
// A read step over registers of a table: type 2 stores each chip value in
// its option field, 3 compares under the register's mask (and stops at the
// first difference), other types pass. 1 or -1.
int CompareAnyRegs(std::span<const AnyReg> regs, std::span<const std::uint64_t> chip, int type);
// Writes the option value of each register; with `onlyChanged` a register
// whose chip value already equals it is left alone (one-time registers are
// then never rewritten needlessly). Stops at the first failure.
int WriteAnyRegs(const AnyRegIo& io, std::span<const AnyReg> regs, std::span<const std::uint64_t> chip,
                 bool onlyChanged);
// Writes each register's factory value into its option field.
void DefaultAnyRegs(std::span<const AnyReg> regs);

// A chip register against its option value, `width` bytes wide: type 2
// stores, 3 compares the bits of `mask`, other types pass. 1 or -1.
int CmpRegValue(std::uint64_t chip, std::uint64_t& option, std::uint64_t mask, int width, int type);

}  // namespace fennick
