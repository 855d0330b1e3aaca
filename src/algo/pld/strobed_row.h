// The erasable PLD with sixteen outputs whose row address is put on six
// pins and taken by an address strobe (algorithm 241): its entries and their
// registration.
#pragma once

namespace fennick {

int RdStrobeRow_241(int type);
int PgmStrobeRow_241();
int EraStrobeRow_241();
int SecStrobeRow_241();

// The row layouts, in fuse numbers of the map. Reading: the fuse of word bit
// `bit` of word `word` of walk step `step` (0-45), -1 for a bit without one.
// Programming: the fuse whose complement is shifted at position `position`
// (first shifted 0) of step `step`; the architecture steps shift each fuse
// as a group of ten copies.
int StrobeRowReadFuse(int step, int word, int bit);
int StrobeRowShiftFuse(int step, int position);
// Bits a programming step shifts: 160, or 20 for the last architecture row.
int StrobeRowShiftBits(int step);
// Words a read step takes: 10 for the array rows, else 1.
int StrobeRowWords(int step);

void RegisterStrobedRowPld();

}  // namespace fennick
