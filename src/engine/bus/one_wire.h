// 1-Wire EEPROMs of the scratchpad kind: reset and presence, time slots on
// one data line pulled low through its ground switch, the scratchpad write,
// read and copy with their CRC-16, and the ROM identifier with its CRC-8. The
// part draws its power from the pulled-up data line: no VCC is switched.
//
// Every command follows a reset and a skip-ROM byte. Times are HwFunc.Delay
// units; the family sets them before Init. Bytes read are sampled in their
// slots and decoded once the samples have come back (OneWireRdByteCb).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/pin_sampler.h"

namespace fennick {

class COneWire {
public:
    std::uint8_t Pin = 23;  // the data line
    std::uint32_t ResetLow = 480;
    std::uint32_t ResetHigh = 40;
    std::uint32_t PresenceAt = 60;     // release to the presence sample, sampling overhead included
    std::uint32_t PresenceAfter = 10;  // after the presence sample; also added to every read slot
    std::uint32_t Spare = 110;
    std::uint32_t Write0Low = 60;
    std::uint32_t Write1Low = 5;
    std::uint32_t ReadLow = 7;
    std::uint32_t Slot = 65;
    std::array<std::uint8_t, 8> RomId{};  // family code first, CRC last
    std::uint32_t RomIdAddr = 0;          // where the family keeps the identifier in the buffer
    std::uint32_t RomIdLen = 8;

    // Sets up the read-back and the line and ends with a reset: 1 when a part
    // answered, -1 otherwise (and for a package the adapter has no data pin
    // for, before anything is switched on).
    int Init(int op);
    void PowerOff();

    void Pulse(std::uint32_t low, std::uint32_t after);
    void Reset();
    // True when no part answered the reset (or its sample was lost).
    bool SamplePresence();
    int ResetPresence();

    void WrByte(int byte);
    void WrBytes(std::span<const std::uint8_t> data);
    void WrWord(int value);
    // Eight read slots: the byte is in read_d at once where the vector acts
    // at once; where it queues, OneWireRdByteCb decodes it after the queue
    // has run. The per-cell step of the family's read loop.
    void QueueRdByte();
    void RdByteSlots() { QueueRdByte(); }
    // Reads bytes now: 1, or -1 when the transfer failed.
    int RdBytes(std::span<std::uint8_t> out);
    // Reads up to tries bytes until one equals expected: 1, else -1.
    int WaitByte(int expected, int tries);

    int WrScratchpad(std::uint32_t address, std::span<const std::uint8_t> data);
    int RdScratchpad(std::span<std::uint8_t> out);  // Page + 3 bytes: TA1, TA2, E/S, data
    void CopyScratchpad(int ta1, int ta2, int es);
    // One row from the buffer at Cur (stepping BuffInc) to CurAddr: 1 or -1.
    int PgmPage();
    // One row of data to address: write, read back and copy the scratchpad.
    int PgmRow(std::uint32_t address, std::span<const std::uint8_t> data);
    // n bytes of memory from address (read memory): 1 or -1.
    int RdMemory(std::uint32_t address, std::span<std::uint8_t> out);
    // Reads the ROM identifier into RomId; IdRd2 becomes the family code. A
    // CRC difference is only traced. 1, or -1 when the transfer failed.
    int ReadRom();

private:
    void ReadSlots(int bytes, PinSampler* samples);
    PinSampler samples_;
};

extern COneWire onewire;

// The read-back decoder: eight samples of the data pin, the first as bit 0.
// Byte 133 of a DS2431 or DS28E07 holds a value set at the factory, so its
// verify takes the buffer's byte.
std::uint32_t OneWireRdByteCb();

}  // namespace fennick
