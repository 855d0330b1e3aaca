// The RAM pattern test on the USB models against static RAMs and dynamic
// RAMs with a row and column latch: every cell takes both patterns, a stuck
// cell fails at its address, and types, sizes and packages
// without a row are refused before any supply.
#include "algo/mcu/ram_test.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "catalogue/current_device.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

class RamPattern : public NamedPartBench {
protected:
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b != 0) return true;
        return false;
    }
};

struct RamCase {
    const char* device;
    std::uint8_t last;  // what every cell holds after the test: the second pattern
};

// Each kind passes and leaves its second pattern in every cell.
TEST_P(RamPattern, EveryCellTakesBothPatterns) {
    for (const RamCase c : {RamCase{"6264", 0xAA}, RamCase{"628128", 0xAA}, RamCase{"4164", 0x00},
                            RamCase{"4464", 0x05}, RamCase{"4416", 0x05}}) {
        SCOPED_TRACE(c.device);
        Use(c.device);
        std::fill(Chip().begin(), Chip().end(), 0x33);
        ASSERT_EQ(Run(kCmdMemTest), 1) << ui.LogText();
        EXPECT_EQ(std::count(Chip().begin(), Chip().end(), c.last), static_cast<std::ptrdiff_t>(Chip().size()));
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A stuck bit fails the test at its cell, in a static RAM and in the upper
// rows of a x1 DRAM with nine address lines (its row is the address above
// the nine column bits).
TEST_P(RamPattern, AStuckCellIsFoundAtItsAddress) {
    for (const auto& [device, cell] : {std::pair{"62256", 0x5A5Au}, std::pair{"41256", 0x3FE01u}}) {
        SCOPED_TRACE(device);
        Use(device);
        faults->stuckBitAddr = cell;
        faults->stuckBitMask = 0x01;
        EXPECT_EQ(Run(kCmdMemTest), -1);
        char where[48];
        std::snprintf(where, sizeof where, "RAM cell %06Xh", cell);
        EXPECT_TRUE(ui.LogHas(where)) << ui.LogText();
    }
}

// A coupling between neighbouring bits of one cell is what the alternating
// patterns are for: the pattern that sets the coupling bit finds it at the
// cell. A coupling between two cells is not found: each cell is read right
// after its own writes, so a victim tested before its aggressor keeps the
// forced bit and the run passes.
TEST_P(RamPattern, ACoupledCellIsFoundByThePatternThatSetsTheCouplingBit) {
    struct Case {
        const char* device;
        std::uint32_t from, to;
        std::uint8_t fromBits, toBits;
        const char* log;  // empty: the run passes
    };
    for (const Case c : {Case{"62256", 0x1234, 0x1234, 0x01, 0x02, "RAM cell 001234h: wrote 55 and AA, read 57 and AA."},
                         Case{"628128", 0x1F00D, 0x1F00D, 0x80, 0x40, "RAM cell 01F00Dh: wrote 55 and AA, read 55 and EA."},
                         Case{"4464", 0x0ABC, 0x0ABC, 0x02, 0x04, "RAM cell 000ABCh: wrote A and 5, read E and 5."},
                         Case{"62256", 0x0100, 0x00FF, 0x01, 0x01, ""}}) {
        SCOPED_TRACE(c.device);
        Use(c.device);
        faults->coupleFromAddr = c.from;
        faults->coupleToAddr = c.to;
        faults->coupleFromBits = c.fromBits;
        faults->coupleToBits = c.toBits;
        if (*c.log) {
            EXPECT_EQ(Run(kCmdMemTest), -1);
            EXPECT_TRUE(ui.LogHas(c.log)) << ui.LogText();
        } else {
            EXPECT_EQ(Run(kCmdMemTest), 1) << ui.LogText();
            EXPECT_EQ(Chip()[c.to], 0xAB);
        }
    }
}

// A type or size without a row, and a package of another pin count, are
// refused before power-up; a type outside the three is not available.
TEST_P(RamPattern, UnlistedSettingsAreRefusedUnpowered) {
    Use("4164");
    trace->Clear();
    CurDev.PinStyle = 12;  // DIP28
    EXPECT_EQ(Run(kCmdMemTest), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    Use("62256");
    trace->Clear();
    SubAlgo1 = 3;
    EXPECT_EQ(Run(kCmdMemTest), -1);
    SubAlgo = 5;
    EXPECT_NE(Run(kCmdMemTest), 1);
    EXPECT_FALSE(AnySupplySwitched());
}

INSTANTIATE_TEST_SUITE_P(Models, RamPattern, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
