// The JTAG-programmed PLD on the eight-socket programmer (gang table,
// algorithm 293): its entries, their registration, and the test-logic reset
// that the JTAG PLD records share.
#pragma once

#include <cstdint>

namespace fennick {

// The port's pins of a JTAG PLD record (socket pins).
struct PldJtagPins {
    int tms = 0, tck = 0, tdi = 0;
};

// Five clocks with TMS high and TDI low: from any state of the port to
// Test-Logic-Reset.
void PldJtagReset(const PldJtagPins& pins);

// The steps of the record on this programmer, each an entry into the port
// of row_tap_port.h.
enum class RowPortEnd;
void ClockGangJtag_293(int tms, int tdi);
void IrGangJtag_293(int code, RowPortEnd end);
void DrWrGangJtag_293(std::uint32_t first, int count);
void DrRdGangJtag_293(std::uint32_t first, int count);
void WaitGangJtag_293(std::uint32_t us);
void ExitGangJtag_293();
int RowBitsGangJtag_293(int row, int type);
int RowGangJtag_293(int row, int type);
// The part a variant names (rows, data-register length, chunks a row), the
// one the row port's fuse positions follow; none outside the table.
struct RowPortVariant;
const RowPortVariant* VariantGangJtag_293(int subAlgo);

int RdGangJtag_293(int type);
int PgmGangJtag_293();
int EraGangJtag_293();
int SecGangJtag_293();

void RegisterGangJtagPld();

}  // namespace fennick
