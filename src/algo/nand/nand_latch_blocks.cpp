#include "algo/nand/nand_latch_blocks.h"

#include "core/log.h"
#include "engine/op_state.h"

namespace fennick::nandlatch {

int EraseRows(const NandLatch& nand, std::span<const std::uint8_t> row) {
    nand.Command(kCmdErase);
    nand.Write(kRegLatch, kLatchAddress);
    for (std::uint8_t c : row) nand.Write(kRegData, c);
    nand.Write(kRegLatch, kLatchData);
    nand.Command(kCmdEraseGo);
    return nand.Completion();
}

int ProgramUnits(const NandLatch& nand, std::span<const std::uint8_t> cycles, std::span<const std::uint16_t> units,
                 bool clearHigh) {
    nand.Command(kCmdProgram);
    if (clearHigh) nand.Write(kRegDataHigh, 0);
    nand.Address(cycles, false);
    for (std::uint16_t u : units) nand.WriteUnit(u);
    nand.Command(kCmdProgramGo);
    return nand.Completion();
}

void ReadIds(const NandLatch& nand, int select, int deselect) {
    nand.Select(select);
    nand.Command(kCmdId);
    const std::uint8_t zero[] = {0};
    nand.Address(zero, true);
    IdRd = nand.ReadUnit();
    IdRd2 = nand.ReadUnit();
    nand.Reset();
    nand.Select(deselect);
}

void LogBadBlockList(std::span<const std::uint8_t> bad, std::uint32_t blockUnits, int limit) {
    LogPrintf("-NAND Bad Block List");
    int lines = 0;
    for (std::size_t b = 0; b < bad.size() && lines < limit; ++b)
        if (bad[b]) {
            LogPrintf("Address:%08X Block No:%d", static_cast<std::uint32_t>(b) * blockUnits, static_cast<int>(b));
            ++lines;
        }
}

}  // namespace fennick::nandlatch
