#include <gtest/gtest.h>

#include <vector>

#include "buffer/device_buffer.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

// The bit-serial PROM record on a simulated parallel-port programmer (model 0,
// every call at once) and on a queued USB model (8), through the sequencer.
class BitSerialProm : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("BITSERIAL-PROM-2K");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
        for (std::uint32_t i = 0; i < 0x800; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 5 + 0x31);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
};

TEST_P(BitSerialProm, ProgramsVerifiesAndReadsARangeThatStartsInsideTheChip) {
    Range(0x123, 0x1A0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Blank check ok."));
    EXPECT_TRUE(ui.LogHas("Verification ok."));
    EXPECT_FALSE(board->AnySupplyOn());
    for (std::uint32_t a : {0x123u, 0x150u, 0x1A0u}) EXPECT_EQ(Chip()[a], Buffer8[a]) << a;
    EXPECT_EQ(Chip()[0x122], 0xFF) << "the cells before ChipStart are not programmed";
    EXPECT_EQ(Chip()[0x1A1], 0xFF);

    for (std::uint32_t a = 0x123; a <= 0x1A0; ++a) Buffer8[a] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0x150], static_cast<std::uint8_t>(0x150 * 5 + 0x31));
    EXPECT_EQ(Buffer8[0x1A0], static_cast<std::uint8_t>(0x1A0 * 5 + 0x31));
    EXPECT_TRUE(board->Sock().damage.empty());
}

TEST_P(BitSerialProm, ABitThatDoesNotReadBackStopsTheProgramAtItsCell) {
    Range(0, 0x3F);
    faults->stuckBitAddr = 0x21;
    faults->stuckBitMask = 0x04;
    Buffer8[0x21] = 0xF0;  // its third bit wants 0
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x21u);
    EXPECT_EQ(OpState.pgm_d, 0xF0u);
    EXPECT_EQ(Chip()[0x21], 0xF8) << "bits 0 to 2 had their pulse, bit 3 none";
    EXPECT_EQ(Chip()[0x22], 0xFF);
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(BitSerialProm, ABlankCheckReadsEveryByte) {
    Range(0, 0x7FF);
    Chip()[0x7FF] = 0xFE;
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_TRUE(ui.LogHas(" Chip addr:00007FFh  data:FEh")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Models, BitSerialProm, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

}  // namespace
}  // namespace fennick::test
