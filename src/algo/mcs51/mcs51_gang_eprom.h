// The EPROM-type 8051 parts on the eight-socket programmer: the 87C5x kind
// (algorithm 100, with the encryption table and the option register), the
// same interface with a lock-status byte tested before every operation
// (algorithm 195), and the 40-pin parts programmed with one PROG pulse an
// attempt and a single security step (algorithm 101). Every chip is
// programmed at once and read back through its own select line.
#pragma once

namespace fennick {

void RegisterMcs51GangEprom();

// The encryption dialog's option-register buttons on this programmer: read
// (signature bytes and the register at FCh of socket 0, logged, into
// OptionRegValue) and program (every socket at once).
int RdOptionRegGang();
int PgmOptionRegGang();

}  // namespace fennick
