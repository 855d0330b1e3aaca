// The shared NOR flash routines on the register logic of the USB models, with a
// byte-wide JEDEC part in the socket: id read, chip erase and its status
// polling, the sector walk.
#include "algo/parallel/norf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

class Norf : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("Am29F040B");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        SchNo = 3;
        norf = CNorFlash{};
        norf.EraTime = 20'000'000;
    }
};

TEST_F(Norf, ReadsTheIdsAndErasesTheChip) {
    std::fill(Chip().begin(), Chip().end(), 0x00);
    {
        PowerScope power(NorfPowerDown);
        ASSERT_EQ(NorfInit(norf, 1), 1);
        ASSERT_EQ(NorfReadId(norf), 1);
        EXPECT_EQ(IdRd, 0x01);
        EXPECT_EQ(IdRd2, 0xA4);
        ASSERT_EQ(NorfEraChip(norf), 1) << ui.LogText();
    }
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// A busy chip gets n / 2 + 1 polls (one for n = 0); a transfer that fails
// ends the wait with -1 instead of judging stale read-back as status.
TEST_F(Norf, TheStatusWaitIsBoundedAndTrustsNoFailedTransfer) {
    PowerScope power(NorfPowerDown);
    ASSERT_EQ(NorfInit(norf, 1), 1);
    faults->chipNeverReady = true;
    NorfWrite(norf, 0x5555, 0xAA);
    NorfWrite(norf, 0x2AAA, 0x55);
    NorfWrite(norf, 0x5555, 0xA0);
    NorfWrite(norf, 0x0000, 0x80);  // busy for ever: DQ7 reads the complement, 0
    int before = usb->Transfers();
    EXPECT_EQ(NorfWaitDq7(norf, 0, false), -1);
    const int onePoll = usb->Transfers() - before;
    before = usb->Transfers();
    EXPECT_EQ(NorfWaitDq7(norf, 5, false), -1);
    EXPECT_EQ(usb->Transfers() - before, 3 * onePoll);
    faults->failTransferAt = usb->Transfers() + 1;
    EXPECT_EQ(NorfWaitDq7(norf, 100, false), -1);
}

// The walk visits every sector of the range once, from its start: a range
// from inside a sector starts at that sector; one whose first cell lies past
// the sector table stops after the first call.
TEST_F(Norf, TheSectorWalkVisitsEachSectorOfTheRange) {
    struct Case {
        std::uint32_t first, last;
        std::vector<std::uint32_t> visits;
    };
    const Case cases[] = {{0, 0x7FFFF, {0, 0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x70000}},
                          {0x8000, 0x2FFFF, {0, 0x10000, 0x20000}},
                          {0x80000, 0xFFFFF, {0x80000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ChipStart = c.first;
        ChipEnd = c.last;
        std::vector<std::uint32_t> seen;
        EXPECT_EQ(NorfAddrLoop(norf,
                               [&](std::uint32_t a) {
                                   seen.push_back(a);
                                   return 1;
                               }),
                  1);
        EXPECT_EQ(seen, c.visits);
    }
}

// On the bus engine the adapter's pin map comes first: an adapter without
// one is refused before any supply.
TEST_F(Norf, TheBusEngineRefusesAnAdapterWithoutPinMap) {
    const DeviceEntry* dev = FindDevice("Am29F040B");
    ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
    ui.traceVisible = true;
    CurDev.AdtNo = 0;
    trace->Clear();
    EXPECT_EQ(NorfInit(norf, 1), -1);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(std::none_of(trace->Events().begin(), trace->Events().end(), [](const sim::TraceEvent& e) {
        return e.kind == sim::TraceKind::Switch && e.b;
    }));
    EXPECT_TRUE(std::find(ui.trace.begin(), ui.trace.end(), "Wrong pin info") != ui.trace.end());
}

}  // namespace
}  // namespace fennick::test
