// The walks that the byte-wide JEDEC flash families of the latch bus share:
// a read of the range through register 6, byte and page programming with the
// address latches set at their boundaries, the chip-erase poll that tests
// the gang sockets one after another, and the JEDEC bus over the latches for
// the shared sector-protection driver.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "algo/parallel/jedec_commands.h"
#include "algo/parallel/jedec_latch.h"

namespace fennick::latch {

// ChipStart..ChipEnd read through register 6 in the read mode the caller set
// up; register 2 goes out at the first address and at each 64 KB bank. The
// data step of the type runs on each byte.
int ReadBytes(const JedecLatch& bus, int type);

// ChipStart..ChipEnd byte by byte: registers 1 and 2 at the first address and
// at their boundaries (256 bytes, 64 KB), bytes equal to the blank value
// skipped, program(address, byte) for the others (1, or -1 to fail the byte).
int ProgramBytes(const JedecLatch& bus, const std::function<int(std::uint32_t, std::uint8_t)>& program);

// ChipStart..ChipEnd in pages of `cells` bytes (split at multiples of it):
// registers 1 and 2 as above, program(first address, the page's bytes) for
// each; the bytes come from the buffer with its split step and byte order.
// -1 for a page of 0 cells.
int ProgramPages(const JedecLatch& bus, int cells,
                 const std::function<int(std::uint32_t, std::span<const std::uint32_t>)>& program);

// The erase poll by socket: steps of 100 ms (ShowWaitTime shows each; a
// confirmed break gives 3 at once), the current socket alone selected and
// tested; ready on the last socket (GangIdx) gives 1, on another the next
// socket is tested from the next step on. -1 when the steps run out.
int EraseBySocket(const JedecLatch& bus, int steps, const std::function<bool()>& ready);

// The JEDEC bus of the protection driver over the latches: command cycles as
// the latch bus writes them, reads under readValue and back to writeValue,
// the programming supply on pins, the registers as latches, hardware waits
// in the logic's units.
class LatchProtectBus : public JedecBus {
public:
    LatchProtectBus(const JedecLatch& bus, int writeValue, int readValue)
        : bus_(bus), write_(writeValue), read_(readValue) {}
    void Write(std::uint32_t address, std::uint32_t data, JedecForm) override {
        bus_.Cycle(address, static_cast<std::uint8_t>(data));
    }
    void SetAddress(std::uint32_t address) override { bus_.SetAddress(address); }
    void SetAddressLow(std::uint8_t low) override { bus_.Write(kRegAddr0, low); }
    int Read(std::span<std::uint16_t> words) override;
    void Pin(int pin, int level) override;
    void HighVoltage(int pin, bool on) override;
    void Latch(int reg, int value) override { bus_.Write(reg, value); }
    void Level(int channel, int level) override;
    void DelayUs(std::uint32_t units) override;
    void DelayMs(std::uint32_t ms) override;

    const JedecLatch& Bus() const { return bus_; }
    // One byte under the read value, then the write value again.
    int ReadByte() { return bus_.ReadUnder(read_, write_) & 0xFF; }

private:
    const JedecLatch& bus_;
    int write_, read_;
};

}  // namespace fennick::latch
