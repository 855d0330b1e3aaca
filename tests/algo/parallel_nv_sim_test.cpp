// A TimeKeeper part on the simulated programmers: its clock registers count
// by themselves, so a whole-part program and verify pass while the clock runs
// on, and a verify that ends below the clock still checks its last cell.
#include <gtest/gtest.h>

#include <array>

#include "hw/family_bench.h"

namespace fennick::test {
namespace {

class TimeKeeper : public FamilyBench, public ::testing::WithParamInterface<int> {};

TEST_P(TimeKeeper, TheClockRunsOnWhileTheArrayProgramsAndVerifies) {
    const DeviceEntry* dev = FindDevice("M48T08");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
    svBlankBeforePgm.Set(0);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0x1FFF;
    for (std::uint32_t i = 0; i < 0x1FF8; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 29 + 7));
    // Running (W, R and ST clear), two seconds before midnight of 28 Feb 96.
    const std::array<std::uint8_t, 8> clock = {0x00, 0x58, 0x59, 0x23, 0x04, 0x28, 0x02, 0x96};
    for (std::size_t i = 0; i < clock.size(); ++i) SetBufByte(0x1FF8 + static_cast<std::uint32_t>(i), clock[i]);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();

    port->Clock()->Advance(3'000'000);
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x1FF8), 0x00);  // control
    EXPECT_LT(GetBufByte(0x1FF9), 0x30);  // seconds past midnight
    EXPECT_EQ(GetBufByte(0x1FFA), 0x00);
    EXPECT_EQ(GetBufByte(0x1FFB), 0x00);
    EXPECT_EQ(GetBufByte(0x1FFC), 0x05);  // the next weekday
    EXPECT_EQ(GetBufByte(0x1FFD), 0x29);  // a leap year
    EXPECT_EQ(GetBufByte(0x1FFE), 0x02);
    EXPECT_EQ(GetBufByte(0x1FFF), 0x96);

    // The buffer still holds the time as programmed: only the clock differs.
    for (std::size_t i = 0; i < clock.size(); ++i) SetBufByte(0x1FF8 + static_cast<std::uint32_t>(i), clock[i]);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ChipEnd = BufEnd = 0x0FFF;
    Chip()[0x0FFF] ^= 0x01;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000FFFh")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, TimeKeeper, ::testing::Values(0, 5));

}  // namespace
}  // namespace fennick::test
