// Sector protection of the 5 V and 3 V JEDEC byte flash on the USB register
// logic: the makers' high-voltage and command methods as rows of one table,
// run by the shared protect-all / unprotect / protect-selected driver.
#pragma once

#include "algo/parallel/jedec_protect.h"

namespace fennick {

// A method row: the catalogue algorithm that owns it (72 also serves 6, 27
// its own rows), the sub-algorithm that picks it, and the supply level of
// both programming channels (0.1 V).
struct ByteFlashMethod {
    int owner;
    int subAlgo1;
    ProtectMethod method;
};

// The method of a catalogue algorithm and sub-algorithm, or null when it has
// none (the write is then not available).
const ByteFlashMethod* ByteFlashProtectMethod(int catalogueAlgo, int subAlgo1);

// The JEDEC bus over the USB register logic: address registers, write
// cycles, block reads of the device-memory stream, programming supply onto
// pins, direct control registers.
class UsbRegisterJedecBus : public JedecBus {
public:
    void Write(std::uint32_t address, std::uint32_t data, JedecForm form) override;
    void SetAddress(std::uint32_t address) override;
    void SetAddressLow(std::uint8_t low) override;
    int Read(std::span<std::uint16_t> words) override;
    void Pin(int pin, int level) override;
    void HighVoltage(int pin, bool on) override;
    void Latch(int latch, int value) override;
    void Level(int channel, int level) override;
    void DelayUs(std::uint32_t us) override;
    void DelayMs(std::uint32_t ms) override;
};

}  // namespace fennick
