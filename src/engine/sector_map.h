// Sector maps of the serial-flash families and the walker over them. A map is
// a sector count and up to five runs of equal sectors from address 0 upwards;
// the walker hands each sector's number, start and size to a callback (sector
// protection, sector erase, the sector lists of the option panels). The walker
// takes any run-length layout, so the boot-block layouts of the parallel flash
// (hw/sector_layout.h) and the pair lists of the sector loops walk the same way.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "hw/sector_layout.h"

namespace fennick {

// One map: [0] the number of sectors, then up to five (repeat count, size in
// KB) pairs in [1]-[10]; [11] is 0.
using SectorMapRow = std::array<std::uint16_t, 12>;
inline constexpr int kSectorMaps = 52;
extern const std::array<SectorMapRow, kSectorMaps> SectorMapTbl;

// The runs of a map, sizes in bytes; empty for an empty row and for a number
// outside the table.
std::vector<SectorRun> SectorMapRuns(int map);
// The number of sectors of a map; 0 outside the table.
int SectorMapCount(int map);

class CSectorMap {
public:
    // A callback answers 1 to go on; anything else ends the walk with -1.
    using Callback = std::function<int(int sector, const CSectorMap& walker)>;
    using CallbackOp = std::function<int(int sector, const CSectorMap& walker, int op)>;

    // Starts a walk over a map of SectorMapTbl (a number outside the table
    // walks nothing) or over any run list.
    void Begin(int map);
    void Begin(std::span<const SectorRun> runs);
    // Moves to the next sector and returns its start address.
    std::uint32_t Next();

    // Calls the callback for every sector: 1, or -1 as soon as a call answers
    // other than 1. Afterwards Sector holds the number of sectors walked.
    int ForEach(int map, const Callback& fn);
    int ForEachOp(int map, const CallbackOp& fn, int op);
    int ForEach(std::span<const SectorRun> runs, const Callback& fn);

    int MapNo = 0;              // map of the walk, -1 a run list
    int RunPos = 1;             // run in the row: 1, 3, 5, 7, 9
    std::uint32_t Count = 0;    // sectors of the map
    std::uint32_t RunDone = 0;  // sectors done in the current run
    std::uint32_t Sector = 0;   // current sector
    std::uint32_t Addr = 0;     // its start address, bytes
    std::uint32_t Size = 0;     // its size, bytes

private:
    int Walk(const CallbackOp& fn, int op);
    std::vector<SectorRun> runs_;
};

extern CSectorMap secmap;

}  // namespace fennick
