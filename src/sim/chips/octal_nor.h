// Octal serial NOR flash model: the chip that the octal bus engine reaches in
// SPI, Octa I/O STR and Octa I/O DTR frames, built from a family row (its
// command table, how the second byte of an octal command is formed, the
// bytes the engine reads before the data, the identifier) and, for a maker's
// register space, protection and one-time areas, an extension. The MX25
// octal parts are the family rows of octal_nor.cpp; other makers add theirs
// in files of their own and register them with MakeOctalNor.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "sim/chip_model.h"

namespace fennick::sim {

enum class OctalKind {
    Status,
    Id,
    ReadArray,
    ReadCr,
    ReadCr2,
    WriteEnable,
    WriteDisable,
    PageProgram,
    Erase4K,
    Erase64K,
    ChipErase,
    WriteReg,
    WriteCr2,
    ResetEnable,
    ResetDevice,
    Ext,  // the family extension answers and acts
};

struct OctalOp {
    int spi;    // SPI command byte, -1 none
    int octal;  // octal command (two bytes), -1 none
    OctalKind kind;
    int spiAddr;  // address bytes in SPI; -1: the extension's present width
    bool octalAddr;  // four address bytes in the octal interfaces
};

// What an extension acts with.
class OctalNorChip {
public:
    virtual ~OctalNorChip() = default;
    virtual bool WriteEnabled() const = 0;
    virtual void SetWriteEnabled(bool on) = 0;
    virtual bool IsBusy() const = 0;
    virtual void BeginBusy(SocketPins& s, std::uint64_t us) = 0;
    // Switches the interface (takes effect with the next frame).
    virtual void SetMode(int mode) = 0;
    virtual int PowerUpMode() const = 0;
    virtual std::uint8_t StatusByte() const = 0;
    virtual void SetStatusBits(std::uint8_t bits) = 0;  // bits 2-7 of the status
};

// A maker's registers and areas on top of the base chip.
class OctalNorExtension {
public:
    virtual ~OctalNorExtension() = default;
    // Address bytes of the -1 commands in SPI.
    virtual int SpiAddrBytes() const { return 3; }
    // The index-th byte of an Ext command's data phase (after the engine's
    // turnaround bytes in the octal interfaces).
    virtual std::uint8_t Output(OctalNorChip&, int code, std::uint32_t addr, std::size_t index) {
        (void)code;
        (void)addr;
        (void)index;
        return 0xFF;
    }
    // Chip select rises after an Ext command with its address complete.
    virtual void Execute(OctalNorChip&, SocketPins&, int code, std::uint32_t addr, std::span<const std::uint8_t> in) {
        (void)code;
        (void)addr;
        (void)in;
    }
    // Protection of [address, address + length) against programs and erases.
    virtual bool Protected(std::uint32_t address, std::uint32_t length) const {
        (void)address;
        (void)length;
        return false;
    }
    // After power-up or a reset (the chip's interface is then its power-up one).
    virtual void Reset(OctalNorChip&, bool powerLoss) { (void)powerLoss; }
    // Page of the array program (0: the family's).
    virtual std::uint32_t PageSize() const { return 0; }
};

struct OctalFamily {
    std::span<const OctalOp> ops;
    bool complement = true;  // second octal command byte: the complement, else the byte again
    std::uint8_t maker = 0xC2;
    std::array<int, 2> idSkip{7, 9};     // engine bytes before the identifier: STR, DTR
    std::array<int, 2> readSkip{20, 41};  // before array data
    int otherSkip = 4;
    bool dtrIdTwice = true;  // each identifier byte twice in DTR
    std::uint32_t page = 256;
    std::unique_ptr<OctalNorExtension> (*extension)() = nullptr;
};

struct OctalRow {
    std::uint32_t bytes;
    std::uint8_t dev1, dev2;
    int minMv, maxMv;
    bool dtrSwap;
    const OctalFamily* family = nullptr;  // null: the MX25 octal family
};

std::unique_ptr<ChipModel> MakeOctalNor(const OctalRow& row);

// The interface the chip powers up in and returns to after a reset (its
// non-volatile setting): kFrameSpi, kFrameOctalStr or kFrameOctalDtr. False
// when the model is not an octal flash.
bool SetOctalPowerUpMode(ChipModel& chip, int mode);
// The interface it is in now, -1 when the model is not an octal flash.
int OctalMode(const ChipModel& chip);
// The extension of an octal flash, null for none.
OctalNorExtension* OctalExtension(ChipModel& chip);

}  // namespace fennick::sim
