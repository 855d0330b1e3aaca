// uPD78F92xx flash microcontrollers (30-pin) through their on-chip flash
// firmware over one bidirectional asynchronous data line (algorithm 509 of
// the USB models): four-byte command frames and data bytes, each answered
// with a status byte. The chip erases, blank-checks, programs, verifies and
// sums its flash itself; the flash cannot be read out.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

inline constexpr int kAlgoUpd78f92xx = 509;

int RdUPD78F92xxY2(int type);
int PgmUPD78F92xxY2();
int EraUPD78F92xxY2();
int SecUPD78F92xxY2();

// The checksum the chip's command B0h returns, over the bytes given.
std::uint16_t Upd78f92xxChecksum(std::span<const std::uint8_t> bytes);
// The security byte the option values make (FFh: nothing to protect).
std::uint8_t Upd78f92xxSecurityByte();

void RegisterUpd78f92xx();

}  // namespace fennick
