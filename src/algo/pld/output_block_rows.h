// Erasable serial-row PLDs whose rows are read back through output blocks
// (algorithms 209, 240, 393 and 210): their entries, the row layouts that
// read and programming share, and their registration.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace fennick {

int RdSerRow_209(int type);
int PgmSerRow_209();
int EraSerRow_209();
int SecSerRow_209();

int RdSerRow_240(int type);
int PgmSerRow_240();
int EraSerRow_240();
int SecSerRow_240();

int RdSerRow_393(int type);
int PgmSerRow_393();
int EraSerRow_393();
int SecSerRow_393();

int RdSerRow_210(int type);
int PgmSerRow_210();
int EraSerRow_210();
int SecSerRow_210();

// What the silicon ID of a 209-type part selects (levels in 0.1 V); none for
// an ID the record does not take.
struct SerRowLevels {
    int program, editProgram, editOther;
    std::uint32_t firstEraseUs;
};
std::optional<SerRowLevels> SerRowLevelsFor(int siliconId);

// Row layouts in fuse numbers of the map, for the record `algo` with its
// variant `subAlgo`. Rows: the device rows a read or a program walks, in
// walk order. Reading: the fuse behind output `output` of word `word` of a
// row, -1 for an output that carries none. Programming: the fuse shifted at
// position `position` (first shifted 0) of a row, -1 for a constant 0.
std::span<const int> OutputRowRows(int algo, int subAlgo);
int OutputRowWords(int algo, int row);
int OutputRowLength(int algo, int subAlgo);
int OutputRowReadFuse(int algo, int subAlgo, int row, int word, int output);
int OutputRowShiftFuse(int algo, int subAlgo, int row, int position);
int OutputRowOutputs(int algo);

void RegisterOutputBlockRows();

}  // namespace fennick
