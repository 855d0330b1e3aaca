// The Z8F debug-wire record against the debug-port target: the debugger's
// commands reach the flash through its controller, the option byte at
// address 0 is written by Security only, its read protection hides the
// memory from the debugger, and the mass erase frees the part.
#include "algo/mcu/z8f_debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

class Z8fDebug : public NamedPartBench {
protected:
    void SetUp() override {
        NamedPartBench::SetUp();
        svVfyAfterPgm.Set(0);
        svBlankBeforePgm.Set(0);
        Use("Z8F0213");
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0x7FF;
        for (std::uint32_t a = 0; a <= 0x7FF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 3 + 1));
    }
};

// Program leaves the option bytes erased: verify passes over them, a read
// brings them back as FFh; Security then writes buffer byte 0.
TEST_P(Z8fDebug, ProgramThenSecurityWritesTheOptionByteLast) {
    SetBufByte(0, 0xF7);  // read protection off (bit 2 set)
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0xFF);
    EXPECT_EQ(Chip()[1], 0xFF);
    EXPECT_EQ(Chip()[0x7FF], static_cast<std::uint8_t>(0x7FF * 3 + 1));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0xF7);
    for (std::uint32_t a = 0; a <= 0x7FF; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0), 0xF7);
    EXPECT_EQ(GetBufByte(1), 0xFF);
    for (std::uint32_t a = 2; a <= 0x7FF; ++a) ASSERT_EQ(GetBufByte(a), Chip()[a]) << a;
    EXPECT_TRUE(trace->Errors().empty());
}

// A bit stuck at 1 is found by the verify, at its address.
TEST_P(Z8fDebug, AStuckBitFailsTheVerify) {
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1);
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x80;
    Chip()[0x123] |= 0x80;  // as the cell holds it
    SetBufByte(0x123, 0x00);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("000123h")) << ui.LogText();
}

// The buffer holds each cell at its own address: with the range starting
// above the buffer start, the failing cell is still named by its address.
TEST_P(Z8fDebug, AStuckBitIsNamedAtItsAddressWhateverTheBufferStart) {
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1);
    ChipStart = 0x100;
    BufStart = 0;
    BufEnd = ChipEnd - ChipStart;
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x80;
    Chip()[0x123] |= 0x80;
    SetBufByte(0x123, 0x00);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000123h")) << ui.LogText();
}

// With FRP clear the debugger reads FFh everywhere and discards its writes
// after the next reset;
// the mass erase frees the part, option byte included.
TEST_P(Z8fDebug, ReadProtectionHidesTheMemoryUntilErase) {
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1);
    SetBufByte(0, 0xFB);
    ASSERT_EQ(Run(kCmdSecurity), 1);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a protected part no longer reads back";
    const std::vector<std::uint8_t> before = Chip();
    for (std::uint32_t a = 2; a < before.size(); ++a) SetBufByte(a, 0);
    (void)Run(kCmdProgram);  // the sequencer's verify cannot pass
    EXPECT_EQ(Chip(), before) << "a protected part discards the debugger's writes";
    ASSERT_EQ(Run(kCmdErase), 1);
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, Z8fDebug, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
