// The JTAG-only configuration memory on simulated programmers, through the
// catalogue and the sequencer.
#include <gmock/gmock.h>

#include <string>

#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

class JtagConfigDevice : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        svInsertTest.Set(0);
        const DeviceEntry* dev = FindDevice("JTAG-CONFIG-1M");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
};

// The marker bit is set in block 0's first write and cleared last; read and
// verify never see it clear.
TEST_P(JtagConfigDevice, WritesTheCompletionMarkerLastAndHidesIt) {
    Range(0, 0x3F);
    for (std::uint32_t a = 0; a <= 0x3F; ++a) SetBufByte(a, static_cast<std::uint8_t>(0x80 + a));
    SetBufByte(3, 0xC3);  // the marker bit set, as images have it
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[3], 0x83) << "the marker is cleared on the part";
    EXPECT_EQ(Chip()[0x3F], 0xBF);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    SetBufByte(3, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(3), 0xC3) << "read reports the marker set";
    EXPECT_THAT(ui.trace, ::testing::Contains("ReadLoop() TmpBuff[3]:83"));
}

// A range inside the memory: the blocks before it are sent blank, the cells
// outside it keep their values.
TEST_P(JtagConfigDevice, ARangeInsideBlocksLeavesTheCellsAroundIt) {
    Range(0, 0x1FFFF);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Chip()[0x12] = 0x5A;
    Range(0x13, 0x2C);
    for (std::uint32_t a = 0x13; a <= 0x2C; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x12], 0x5A);
    EXPECT_EQ(Chip()[0x13], 0x13);
    EXPECT_EQ(Chip()[0x2C], 0x2C);
    EXPECT_EQ(Chip()[0x2D], 0xFF);
    EXPECT_EQ(Chip()[3], 0xBF) << "only the marker bit of block 0";
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// Another identification code stops before any access.
TEST_P(JtagConfigDevice, AWrongIdentificationStopsEveryOperation) {
    board->Sock().chip.reset();
    Range(0, 0xFF);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, JtagConfigDevice, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

}  // namespace
}  // namespace fennick::test
