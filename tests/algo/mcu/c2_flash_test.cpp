// The C2 record against the debug-port target: C2 frames reach the flash
// programming interface, block reads and writes of 256 bytes go through the
// flash data register, the lock byte secures the part and the device erase
// frees it.
#include "algo/mcu/c2_flash.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

class C2Flash : public NamedPartBench {
protected:
    void SetUp() override {
        NamedPartBench::SetUp();
        svVfyAfterPgm.Set(0);
        svBlankBeforePgm.Set(0);
        Use("C8051F310");
        Range(0, 0x3FFF);
        for (std::uint32_t a = 0; a <= 0x3FFF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + 3));
        SetBufByte(0x3DFF, 0xFF);  // the lock byte stays erased
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
};

// Called as the identifier check calls it: the operation state gives the
// read level.
TEST_P(C2Flash, ReadsTheDeviceIdFromRegisterZero) {
    InitOpState();
    ASSERT_EQ(RdIdC2_415(), 1);
    EXPECT_EQ(IdRd, 0);
    EXPECT_EQ(IdRd2, 0x08);
    EXPECT_TRUE(trace->Errors().empty());
}

TEST_P(C2Flash, EraseProgramVerifyAndReadBack) {
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x3FFF; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x3FFF; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x3FFF; ++a) ASSERT_EQ(GetBufByte(a), Chip()[a]) << a;
    EXPECT_TRUE(trace->Errors().empty()) << ::testing::PrintToString(trace->Errors());
}

// A range starting inside the flash is read from its own block.
TEST_P(C2Flash, ReadStartsAtTheRangeStart) {
    for (std::uint32_t a = 0; a < 0x4000; ++a) Chip()[a] = static_cast<std::uint8_t>(a ^ (a >> 8));
    Chip()[0x3DFF] = 0xFF;  // the lock byte erased: the part is not secured
    Range(0x1200, 0x12FF);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0x1200; a <= 0x12FF; ++a) ASSERT_EQ(GetBufByte(a), Chip()[a]) << a;
}

TEST_P(C2Flash, AStuckBitFailsTheVerifyAtItsAddress) {
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1);
    Chip()[0x2345] |= 0x10;
    SetBufByte(0x2345, 0x00);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("002345h")) << ui.LogText();
}

// Security writes F0h at 3DFFh whatever the buffer holds there; the part
// then reads FFh everywhere until the device erase.
TEST_P(C2Flash, SecurityLocksUntilTheDeviceErase) {
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1);
    SetBufByte(0x3DFF, 0x12);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x3DFF], 0xF0);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part no longer reads back";
    ASSERT_EQ(Run(kCmdErase), 1);
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// The 8 KB part keeps its lock byte at 1DFFh, below its reserved last page.
TEST_P(C2Flash, TheSmallPartIsLockedAtItsOwnLockByte) {
    Use("C8051F300");
    Range(0, 0x1FFF);
    SetBufByte(0x1DFF, 0xFF);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x1DFF], 0xF0);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part no longer reads back";
}

// An empty socket never answers the flash commands.
TEST_P(C2Flash, NoAnswerFailsTheOperation) {
    faults->emptySocket = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_EQ(Run(kCmdRead), -1);
}

TEST_P(C2Flash, AnUnlistedPackageIsRefusedBeforeAnySupply) {
    CurDev.PinStyle = kPinInfoRows;  // past the package table: no row
    trace->Clear();
    for (auto op : {RdIdC2_415, EraC2_415, PgmC2_415, SecC2_415}) {
        EXPECT_EQ(op(), -1);
    }
    EXPECT_EQ(RdC2_415(2), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    EXPECT_FALSE(AnySupplySwitched());
}

INSTANTIATE_TEST_SUITE_P(Models, C2Flash, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
