#include "hw/service/supply_measure.h"

#include <gmock/gmock.h>

#include "hw/sim_bench.h"
#include "hw/supply_sequences.h"
#include "sim/supply_monitor.h"

namespace fennick::test {
namespace {

using ::testing::IsEmpty;

class SupplyMeasure : public SimBench {
protected:
    sim::UsbProgrammer& Ready() {
        auto& prog = Plug(8);
        EXPECT_EQ(Connect(8, kConnectCheck), 1);
        CurLogic = -1;  // a new programmer on the bus has none loaded
        EXPECT_EQ(HwFunc.DownLogic(47), 1);
        return prog;
    }
};

TEST(VoutCalTable, KnownRowsAndTheGapBelowOnePointFour) {
    EXPECT_EQ(VoutCalTable[13], 0);
    EXPECT_EQ(VoutCalTable[14], 257);
    EXPECT_EQ(VoutCalTable[15], 263);
    EXPECT_EQ(VoutCalTable[50], 318);
    EXPECT_EQ(VoutCalTable[100], 332);
    EXPECT_EQ(VoutCalTable[250], 344);
    for (int l = 15; l < kVoutLevels; ++l) EXPECT_GE(VoutCalTable[l], VoutCalTable[l - 1]) << l;
}

TEST_F(SupplyMeasure, ReadsEachChannelOverTheTwoWireBus) {
    auto& prog = Ready();
    HwFunc.SetLevel(2, 120);
    HwFunc.SetLevel(3, 50);
    ASSERT_EQ(UsbFlush(), 1);
    EXPECT_EQ(MeasureLevel(1, 120), 120);
    EXPECT_EQ(MeasureLevel(2, 50), 50);
    EXPECT_EQ(MeasureLevel(0, 120), 0) << "channel 1 was not set";
    EXPECT_EQ(AdcReadChannel(1), sim::SupplyMonitor::RawOf(12000));
    // Below 1.4 V the table has no factor.
    EXPECT_EQ(MeasureLevel(1, 10), 0);
    EXPECT_EQ(MeasureLevel(4, 50), -1);
    EXPECT_EQ(MeasureLevel(1, 251), -1);
    EXPECT_THAT(Errors(prog), IsEmpty());
}

TEST_F(SupplyMeasure, SweepPassesWithinHalfAVoltAndStopsAtTheFirstBadChannel) {
    struct Case {
        int offsetMv;  // on channel 2
        int result;
    } cases[] = {{0, 1}, {-400, 1}, {-700, -1}, {450, 1}, {700, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offsetMv);
        NewBus();
        auto& prog = Ready();
        prog.board().SetSupplyError(2, {1000, c.offsetMv});
        std::vector<std::string> lines;
        EXPECT_EQ(CheckVoutLevels(5, [&](const std::string& l) { lines.push_back(l); }), c.result);
        // Five levels a channel; a failure on channel 2 leaves 3 and 4 untested.
        const std::size_t expected = c.result == 1 ? 4 * 5 + 1 : 5 + 1 + 1;
        EXPECT_EQ(lines.size(), expected) << ::testing::PrintToString(lines);
        EXPECT_EQ(lines.back(), "------------------------");
        EXPECT_EQ(lines.front(), "V1 Vout: 50 Vmes: 50 offset:0");
        for (int ch = 1; ch <= 4; ++ch) EXPECT_EQ(prog.board().SupplyMillivolts(ch), 0) << "left at 0 after its sweep";
        EXPECT_THAT(Errors(prog), IsEmpty());
    }
}

}  // namespace
}  // namespace fennick::test
