// One-time-programmable (fuse) PALs in 24- and 28-pin packages whose fuse is
// selected by raising all input pins but one to the high level VIHH: one
// fuse at a time, blown by a pulse on one output and read on the outputs.
#pragma once

#include <cstdint>
#include <functional>

namespace fennick {

int RdPal_273(int type);
int PgmPal_273();
int SecPal_273();

// The variant of SubAlgo1: polarity, VIHH level (0.1 V) and array shape;
// valid false for a VIHH code or shape the record does not know.
struct Variant273 {
    bool valid = false;
    int logic = 0, vihh = 0, type = 0;
};
Variant273 DecodeSubAlgo1_273(int subAlgo1);
// The cells of a shape as (term, line) in fuse order.
int CellCount273(int type);
bool CellExists273(int type, int term, int line);
// Every cell of a shape with its fuse number, in fuse order, stopping at
// the first visit that does not return 1; the last result.
using CellVisit273 = std::function<int(int term, int line, std::uint32_t fuse)>;
int ForCells273(int type, const CellVisit273& f);

void RegisterOtpPalVihh();

}  // namespace fennick
