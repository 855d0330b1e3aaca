// The EPROM-cell EPLDs on their chip model: the model's cells and a JEDEC
// file loaded into the buffer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../pld/pld_bench.h"
#include "sim/chips/classic_epld_cells.h"

namespace fennick::test {

class EpldCellBench : public PldBench {
protected:
    sim::ClassicEpldChip& Cells() { return *sim::AsClassicEpld(board->Sock().chip.get()); }
    std::uint8_t& CellByte(int row, int column) { return Chip()[Cells().CellIndex(row, column)]; }
    void Load(const std::string& path) {
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(path, CurFileDevice(), sum, blown), 1) << ui.LogText();
    }
};

}  // namespace fennick::test
