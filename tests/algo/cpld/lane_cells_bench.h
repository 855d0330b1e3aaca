// A simulated programmer with a part of the lane-cell models in the socket:
// its cells by key and lane, the widths of the pulses on a pin, and JEDEC
// files of a given fuse map.
#pragma once

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../pld/pld_bench.h"
#include "sim/chips/lane_cells.h"
#include "sim/chips/pal_cells.h"

namespace fennick::test {

class LaneCellsBench : public PldBench {
protected:
    sim::PalCellsChip& Cells() { return *sim::AsPalCells(board->Sock().chip.get()); }
    // The chip's bit of a cell lane (the models keep two bytes a key).
    int ChipLaneAt(std::uint32_t key, int lane) {
        return (Chip()[2 * key + static_cast<std::uint32_t>(lane) / 8] >> (lane % 8)) & 1;
    }
    // Widths in microseconds of the times the pin sat on a supply switch.
    std::vector<std::uint64_t> PulseWidths(int pin) const {
        std::vector<std::uint64_t> widths;
        std::uint64_t on = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Switch || e.a != pin) continue;
            if (e.b)
                on = e.timeUs;
            else if (on)
                widths.push_back(e.timeUs - on), on = 0;
        }
        return widths;
    }
    // A JEDEC file of the map, rows of rowLen fuses.
    std::string WriteJedecMap(const std::vector<int>& map, std::uint32_t rowLen) {
        std::ostringstream t;
        t << "\x02\nQF" << Fuses() << "*\nF0*\n";
        for (std::uint32_t row = 0; row < Fuses(); row += rowLen) {
            t << "L" << row << " ";
            for (std::uint32_t k = row; k < std::min(row + rowLen, Fuses()); ++k) t << map[k];
            t << "*\n";
        }
        t << "\x03";
        const std::string path = dir.path() + "/in.jed";
        std::ofstream(path, std::ios::binary) << t.str();
        return path;
    }
};

// A test name of a device and a model.
struct LaneRun {
    const char* device;
    int model;
};
inline std::string LaneRunName(const LaneRun& r) {
    std::string n = std::string(r.device) + "_model" + std::to_string(r.model);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

}  // namespace fennick::test
