// What the configuration PROMs behind a test access port share: the JTAG
// pins by package, the identification code read after reset, the byte step
// of their array reads (eight TDO samples, least significant bit first, with
// a clock after each, while the port stays in Shift-DR) and the decoder of
// those samples on the queued models.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

struct JtagPromPins {
    int packagePins;
    int tms, tck, tdi, tdo;
};

// The pins of the current device's package among the given ones; empty (and
// "Wrong pin info" in the trace) for a package the family has no pins for.
std::optional<JtagPromPins> JtagPromPinsFor(std::initializer_list<JtagPromPins> rows);

// Installs the TDO decoder and the read batch of the family.
void JtagPromReadBack(int tdo, int verifyPage, int programPage);

// Test-Logic-Reset, Run-Test/Idle, the identification instruction and its
// 32 bits, first byte lowest; "IdCode:%08lx" in the trace. Empty when the
// samples were lost.
std::optional<std::uint32_t> JtagPromIdCode(std::uint32_t instruction);

// The read loop's byte step in Shift-DR.
int JtagPromReadByte();
// From Run-Test/Idle into Shift-DR and from Shift-DR back to Run-Test/Idle.
void JtagPromEnterShiftDr();
void JtagPromLeaveShiftDr();
// Clocks past n bytes of the stream in Shift-DR.
void JtagPromSkipBytes(std::uint32_t n);

// The 8-bit status poll of the family: instruction 0xE3 before every read.
int JtagPromPoll(std::uint32_t waitUs, std::uint32_t waitUnits, int tries, bool progress);

}  // namespace fennick
