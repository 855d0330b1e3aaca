// The steps the tests of the JTAG logic devices with a fuse map of their
// own share: a JEDEC file loaded, the chip read back into a cleared map and
// saved as the same file, a stuck cell found at its fuse, and an abort while
// programming.
#pragma once

#include <string>
#include <vector>

#include "../pld/pld_bench.h"

namespace fennick::test {

class MappedPldBench : public PldBench {
protected:
    // The bench's JEDEC file, loaded; its path, and the map in `map`.
    std::string LoadJedec(std::vector<int>& map) {
        const std::string in = WriteJedec();
        std::uint32_t sum = 0, blown = 0;
        EXPECT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
        map.assign(Fuses(), 0);
        for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);
        return in;
    }
    // The chip read into a map of `fill` and saved gives the file back.
    void ExpectReadBackIs(const std::string& in, int fill) {
        FillMap(fill);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const std::string out = dir.path() + "/out.jed";
        ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
        EXPECT_EQ(FuseText(out), FuseText(in));
    }
    // A JEDEC file through erase, program and read back.
    void JedecThroughChip() {
        std::vector<int> map;
        const std::string in = LoadJedec(map);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ExpectReadBackIs(in, 0);
    }
    // A map of zeros programmed over a cell that stays 1 (byte and bit of
    // the chip's image): the verify fails and names the fuse.
    void ExpectStuckCellAt(std::size_t byte, std::uint8_t mask, const char* failText) {
        FillMap(0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        faults->stuckBitAddr = byte;
        faults->stuckBitMask = mask;
        svVfyAfterPgm.Set(0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_TRUE(ui.LogHas(failText)) << ui.LogText();
    }
    // Yes to "Abort?" at 20 % of a Program of zeros into an erased chip: 3.
    void ExpectAbortWhileProgramming() {
        FillMap(0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        svEraseBeforePgm.Set(0);
        EscAtPercent esc(20);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
};

}  // namespace fennick::test
