// Logic arrays reached a cell at a time in parallel: a row and a column
// address select a cell, the data lines carry all of its fuses at once, and
// a strobe reads or programs it. Record 280 is a one-time array of 4-bit
// cells (a programmed fuse reads 1); record 211 an erasable array of 20-bit
// cells behind three mode pins, whose address and data share pins and whose
// product-term tables come from the data file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace fennick {

// ---- Record 280 ----
int RdParPld_280(int type);
int PgmParPld_280();
int SecParPld_280();

void PowerUpParPld_280(int type);
void PowerDownParPld_280();
// Column code onto group 1, row code onto group 2.
void AddrParPld_280(std::uint32_t rowCode, std::uint32_t columnCode);
// The loop steps: the cell read (kept for the second pass), the cell
// programmed, the cell's fuses through the per-fuse step.
int RdCellParPld_280(int row, int column, int part, int type, int index);
int PgmCellParPld_280(int row, int column, int part);
int WordStepParPld_280(int row, int column, int part, int type);

// The four parts of the array in walk order: rows and columns of the walk
// (end bounds exclusive) and the bits each cell carries.
struct ParPldPart280 {
    int row0, rowEnd, col0, colEnd;
    std::uint32_t mask;
};
inline constexpr int kParPldParts280 = 4;
const ParPldPart280& ParPldPartOf280(int part);
std::uint32_t RowCodeParPld_280(int part, int row);
std::uint32_t ColumnCodeParPld_280(int column);
// The fuse of bit `bit` of a cell; -1 for a bit outside the part's mask.
int FuseOfParPld_280(int part, int row, int column, int bit);

// ---- Record 211 ----
int RdParPld_211(int type);
int PgmParPld_211();
int EraParPld_211();
int SecParPld_211();

// The product-term table PT (140 entries) and the tables T60-T63 (88
// entries each) of the data file.
struct ParPldTables211 {
    std::vector<std::uint16_t> pt;
    std::array<std::vector<std::uint16_t>, 4> t;
};
inline constexpr int kParPldItemPt211 = 7211;  // PT, 140 16-bit entries
inline constexpr int kParPldItemT211 = 7212;   // T60, T61, T62, T63, 88 16-bit entries each
// The synthetic tables that run in place of the marked stand-in items: a
// bijection of the structure's ranges, no chip's map.
ParPldTables211 StandInTablesParPld_211();

// The cells of a row of the walk: part 0 columns 0-43, part 1 columns 60-63.
struct ParPldBit211 {
    int bit;
    std::uint32_t fuse;
};
// The fuses a cell carries, from the tables.
std::vector<ParPldBit211> CellFusesParPld_211(const ParPldTables211& tables, int row, int column);

int PowerUpParPld_211(int type);
void PowerDownParPld_211();
void AddrLatchParPld_211(int row, int column);
void ModePulseParPld_211(int mode, std::uint32_t us);
int RdCellParPld_211(int row, int column, int part, int type, int index);
int PgmColParPld_211(int column, int part);
int WordStepParPld_211(int row, int column, int part, int type);
// The two-pass loop of record 211: as PldRowColLoop, with 32-bit words.
using ParPldCell211 = std::function<int(int row, int column, int part, int type, int index)>;
using ParPldStep211 = std::function<int(int row, int column, int part, int type)>;
int RowColLoop32_211(int row0, int rowEnd, int col0, int colEnd, const ParPldCell211& cell, const ParPldStep211& step,
                     int part, int type);

void RegisterParallelArrayPlds();

}  // namespace fennick
