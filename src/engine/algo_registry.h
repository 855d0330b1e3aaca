// The algorithm tables, gathered from the family modules. Each module adds the
// records of its algorithm numbers once at start-up; InstallAlgoTables then
// hands the four tables to the hardware vector's binding. A number that no
// module adds stays an absent record.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "hw/hw_func.h"

namespace fennick {

enum class AlgoTableId { Main, Bus, M3, Usb };

// Adds (or replaces) the record of an algorithm number in one table.
void AddAlgoRecord(AlgoTableId table, int algo, AlgoRecord record);
// The record added for the number, or null.
const AlgoRecord* FindAlgoRecord(AlgoTableId table, int algo);
// Every (table, number) added, in table then number order (the sweep walks it).
std::vector<std::pair<AlgoTableId, int>> RegisteredAlgos();
// Every (table, number) added more than once since the last clear: two
// modules claiming one number would leave only the later one reachable.
std::vector<std::pair<AlgoTableId, int>> ReplacedAlgos();

// Opens the option dialog of a device family (0: not available), and the same
// as the Option routine of a record.
int ShowDevOptionOf(int algo);
std::function<int()> DevOptionRoutine(int algo);

// Builds the tables from the records added and gives them to SetAlgoTables.
void InstallAlgoTables();
// Forgets every record and installs empty tables (tests).
void ClearAlgoRecords();

}  // namespace fennick
