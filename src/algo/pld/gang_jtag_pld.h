// The JTAG-programmed PLD on the eight-socket programmer (gang table,
// algorithm 293): its entries, their registration, and the test-logic reset
// that the JTAG PLD records share.
#pragma once

namespace fennick {

// The port's pins of a JTAG PLD record (socket pins).
struct PldJtagPins {
    int tms = 0, tck = 0, tdi = 0;
};

// Five clocks with TMS high and TDI low: from any state of the port to
// Test-Logic-Reset.
void PldJtagReset(const PldJtagPins& pins);

int RdGangJtag_293(int type);
int PgmGangJtag_293();
int EraGangJtag_293();
int SecGangJtag_293();

void RegisterGangJtagPld();

}  // namespace fennick
