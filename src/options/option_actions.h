// The device routines that option dialogs run from their buttons (read or
// program a register, read or write sector protection) and the tables the
// dialogs list. The chip families fill this table with their routines by
// name; a dialog asks for a routine by the name its variant table gives, and
// an empty slot reports "not available" and fails.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace fennick {

// A routine without arguments; 1 success, -1 failure.
using OptRoutine = std::function<int()>;
// Sector-protection routines of the parallel-port models: the protect marks,
// the sector count and the sector boundaries in 4 KB units.
using LptSecProtRoutine =
    std::function<int(std::span<std::uint8_t> marks, int count, std::span<const std::uint32_t> bounds)>;

struct OptActionTable {
    std::map<std::string, OptRoutine> routines;
    std::map<std::string, LptSecProtRoutine> lptSecProt;
    // The protection sectors of the current device: the start of each sector
    // and, last, the end of the last one.
    std::function<std::vector<std::uint32_t>()> BuildSectorTables;
    // Sector (parallel-port routines) and block boundaries by sub-algorithm,
    // in 4 KB units, count + 1 entries.
    std::function<std::vector<std::uint32_t>(int subAlgo)> SectorAddrTbl;
    std::function<std::vector<std::uint32_t>(int subAlgo)> BlockAddrTblM28W;
};

OptActionTable& OptActions();
void ResetOptActions();

// True when a routine of that name is filled in.
bool HasOptRoutine(const std::string& name);
// Runs the routine; an empty slot logs "<name> not available" and gives 0.
int RunOptRoutine(const std::string& name);
int RunLptSecProt(const std::string& name, std::span<std::uint8_t> marks, int count,
                  std::span<const std::uint32_t> bounds);

}  // namespace fennick
