// AT91SAM7S ARM microcontrollers in 64-pin packages through the chip's fast
// flash programming interface (algorithm 439): the flash pages, the lock and
// general-purpose NVM bits kept in the settings record, and the security bit.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoAt91Sam7 = 439;

// Interface steps: a command, address or data word in a mode (0 command, 1 to
// 4 address bytes 0 to 3, 5 data), and a data-phase read. 1, or -1 when a
// handshake line did not answer in time (direct models; the queued models see
// a time-out when the operation ends).
int WrCmd_439(int mode, std::uint16_t value);
int RdData_439(int mode, std::uint16_t value);

// Security bit, lock bits, version and NVM bits into the settings record
// (a secured part: "Device is secured." and -1); the lock and NVM bits from
// the settings into the chip.
int RdOptions_439();
int PgmOptions_439();

int Rd_439(int type);
int Pgm_439();
int Era_439();
int Sec_439();

// The lock regions of the current part (by SubAlgo: AT91SAM7S32, 64, 128,
// 256), 0 for a SubAlgo outside the four.
int At91LockRegions();

void RegisterAt91Sam7();

}  // namespace fennick
