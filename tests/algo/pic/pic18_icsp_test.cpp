// The PIC18 link on recorded pins: 4-bit commands and 16-bit operands least
// significant bit first, the table-pointer load in both byte orders, reads of
// a byte after 8 idle clocks, and the clock held high through a programming
// hold.
#include "algo/pic/pic18_icsp.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/op_state.h"
#include "engine/wire_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

constexpr int kClk = 37, kDat = 38;
constexpr Pic18Timing kPlain{};

// The data level at each falling clock edge, and whether the clock was left
// high at the end.
struct Heard {
    std::vector<int> bits;
    bool clockHigh = false;
};

Heard Listen(const std::vector<PinRecorder::Change>& changes) {
    Heard h;
    int c = 0, d = 0;
    for (const auto& ch : changes) {
        if (ch.pin == kDat) d = ch.level == 1;
        if (ch.pin != kClk) continue;
        if (c == 1 && ch.level == 0) h.bits.push_back(d);
        c = ch.level;
    }
    h.clockHigh = c == 1;
    return h;
}

// The 20-bit frames heard, each as (command, operand).
std::vector<std::pair<int, int>> Frames(const std::vector<int>& bits) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t i = 0; i + 20 <= bits.size(); i += 20) {
        int cmd = 0, op = 0;
        for (int b = 0; b < 4; ++b) cmd |= bits[i + b] << b;
        for (int b = 0; b < 16; ++b) op |= bits[i + 4 + b] << b;
        out.emplace_back(cmd, op);
    }
    return out;
}

class Pic18IcspTest : public ::testing::Test {
protected:
    void SetUp() override { link.SetPins(kClk, kDat); }
    void TearDown() override { ResetOpState(); }
    PinRecorder rec;
    Pic18Icsp link{kPlain};
};

TEST_F(Pic18IcspTest, CommandsAndOperandsGoOutLeastSignificantBitFirst) {
    link.Instr(kP18TblWtStart, 0xA5C3);
    link.Core(kP18BsfEepgd);
    const Heard h = Listen(rec.changes);
    EXPECT_FALSE(h.clockHigh);
    const auto f = Frames(h.bits);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], std::make_pair(0xF, 0xA5C3));
    EXPECT_EQ(f[1], std::make_pair(0x0, 0x8EA6));
}

TEST_F(Pic18IcspTest, TablePointerInBothByteOrders) {
    link.SetTablePtr(0x3FFFFE);
    link.SetTablePtrLowFirst(0x200010);
    const auto f = Frames(Listen(rec.changes).bits);
    const std::vector<std::pair<int, int>> want = {
        {0, 0x0E3F}, {0, 0x6EF8}, {0, 0x0EFF}, {0, 0x6EF7}, {0, 0x0EFE}, {0, 0x6EF6},
        {0, 0x0E10}, {0, 0x6EF6}, {0, 0x0E00}, {0, 0x6EF7}, {0, 0x0E20}, {0, 0x6EF8},
    };
    EXPECT_EQ(f, want);
}

TEST_F(Pic18IcspTest, ReadCommandReleasesDataAndTakesTheByteLowBitFirst) {
    rec.script = {1, 0, 1, 0, 0, 1, 0, 1};  // 0xA5
    link.ReadCmd(kP18TblRdInc);
    EXPECT_EQ(link.LastByte(), 0xA5);
    EXPECT_EQ(OpState.read_d, 0xA5u);
    // 12 bits driven (command 9 and 8 idle clocks), then 8 clocks read.
    const Heard h = Listen(rec.changes);
    ASSERT_EQ(h.bits.size(), 20u);
    EXPECT_EQ((std::vector<int>(h.bits.begin(), h.bits.begin() + 4)), (std::vector<int>{1, 0, 0, 1}));
    int released = 0;
    for (const auto& c : rec.changes) released += c.pin == kDat && c.level == 2;
    EXPECT_EQ(released, 1);
}

TEST_F(Pic18IcspTest, ProgrammingHoldKeepsTheFourthClockHighForItsTime) {
    std::vector<std::uint32_t> us;
    HwFunc.DelayUs = [&](std::uint32_t t) {
        us.push_back(t);
        // The clock is high while the part programs.
        EXPECT_EQ(Listen(rec.changes).clockHigh, true);
    };
    link.ProgramHold(1000);
    EXPECT_EQ(us, std::vector<std::uint32_t>{1000});
    const Heard h = Listen(rec.changes);
    EXPECT_FALSE(h.clockHigh);
    EXPECT_EQ(Frames(h.bits), (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(Pic18IcspTest, OtpPulseHoldsTheCommandAfterTheOperand) {
    std::vector<std::uint32_t> us;
    HwFunc.DelayUs = [&](std::uint32_t t) {
        us.push_back(t);
        EXPECT_TRUE(Listen(rec.changes).clockHigh);
    };
    link.SendBits(kP18TblWtStart, 4);
    link.ProgramPulse(kP18TblRdDec, 0x1234, 100);
    EXPECT_EQ(us, std::vector<std::uint32_t>{100});
    const Heard h = Listen(rec.changes);
    ASSERT_EQ(h.bits.size(), 24u);
    EXPECT_EQ(Frames(h.bits)[0], std::make_pair(0xF, 0x1234));
    EXPECT_EQ((std::vector<int>(h.bits.begin() + 20, h.bits.end())), (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(Pic18IcspTest, TimingRowPlacesItsWaits) {
    static constexpr Pic18Timing kWaits{
        {Pic18Wait::Quarter, 3}, {Pic18Wait::Units, 1}, {}, {Pic18Wait::Units, 5}, {}, {}, {}};
    std::vector<std::uint32_t> units, quarters;
    HwFunc.Delay = [&](std::uint32_t n) { units.push_back(n); };
    HwFunc.DelayQ = [&](std::uint32_t n) { quarters.push_back(n); };
    Pic18Icsp l(kWaits);
    l.SetPins(kClk, kDat);
    l.SendBits(0xF, 4);
    EXPECT_EQ(quarters, std::vector<std::uint32_t>{3});
    EXPECT_EQ(units, (std::vector<std::uint32_t>{1, 1, 1, 1, 5}));
}

}  // namespace
}  // namespace fennick::test
