// The clock-counted 256-byte parts by their trace: the clock count of entry,
// address steps and power-down, one programmed byte that does not read back,
// a user break in the read loop, and the package refused before any supply.
#include "algo/mcu/clock_counted_mcu.h"

#include <gmock/gmock.h>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

class ClockCounted : public NamedPartBench {
protected:
    // Rising edges of a pin after the last trace clear.
    int Rises(int pin) {
        int n = 0, level = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Pin && e.a == pin) {
                if (e.b == 1 && level == 0) ++n;
                level = e.b;
            }
        return n;
    }
};

// A buffer of FFh bytes gets no programming pulse at all: 10 + 118 + 7 + 3
// clocks of entry, five per address step of the 256 bytes, and ten at each
// of the two power-downs.
TEST_P(ClockCounted, BlankBufferCountsOnlyTheAddressSteps) {
    Use("CCMCU167-18");
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + 0x100, 0xFF);
    trace->Clear();
    EXPECT_EQ(Pgm_167(), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Clock Count:1428")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Clock Count:1438")) << ui.LogText();
    EXPECT_EQ(Rises(32), 1438);
    EXPECT_EQ(Rises(16), 1) << "the program pin rises at the entry only";
    EXPECT_EQ(Rises(33), 256) << "one address step a byte";
}

// A byte that does not read back after its pulse stops programming with its
// line; the pulse costs its clocks.
TEST_P(ClockCounted, AByteThatDoesNotReadBackStopsTheLoop) {
    Use("CCMCU167-20");
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + 0x100, 0xFF);
    Buffer8[0] = 0x5A;
    faults->emptySocket = true;
    trace->Clear();
    EXPECT_EQ(Pgm_167(), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Addr:000 2 5a ")) << ui.LogText();
    // Entry 138, the byte 2 + 1 + 2 + 5, then two power-downs.
    EXPECT_TRUE(ui.LogHas("Clock Count:158")) << ui.LogText();
    EXPECT_EQ(Rises(15), 2) << "entry and one programming pulse";
}

// A read takes Size + 3 bytes, five clocks each.
TEST_P(ClockCounted, ReadCountsFiveClocksAByte) {
    Use("CCMCU167-18");
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Clock Count:1442")) << ui.LogText();
}

// The first reading lands one cell up: buffer byte 0 is left as it was, and
// the Size + 3 readings fill bytes 1 to Size + 3.
TEST_P(ClockCounted, ReadStoresFromTheSecondCell) {
    Use("CCMCU167-18");
    for (std::uint32_t a = 0; a < 0x110; ++a) SetBufByte(a, 0x5A);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0), 0x5A);
    for (std::uint32_t a = 1; a <= 0x103; ++a) ASSERT_NE(GetBufByte(a), 0x5A) << a;
    EXPECT_EQ(GetBufByte(0x104), 0x5A);
}

// A confirmed abort in the read loop is a user break, after the power-down.
TEST_P(ClockCounted, AUserBreakInTheReadIsPassedOn) {
    Use("CCMCU167-18");
    ui.answers.assign(4, true);
    AbortReq = 1;
    EXPECT_EQ(Rd_167(2), 3);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Clock Count:")) << ui.LogText();
}

TEST_P(ClockCounted, AnotherPackageIsRefusedUnpowered) {
    Use("CCMCU167-18");
    CurDev.PinStyle = 876;
    for (int command : {kCmdRead, kCmdProgram, kCmdSecurity}) {
        trace->Clear();
        EXPECT_EQ(Run(command), -1) << command;
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
    }
}

// The round trip against the chip model: blank check, program, verify and
// read back (byte 0 is programmed but never read: the readings start one
// cell up, and those past the 256 cells read FFh), a stuck bit that stops
// programming at its address, and the security bit after which the part
// no longer reads back.
TEST_P(ClockCounted, RoundTripOnTheChipModel) {
    Use("CCMCU167-20");
    svInsertTest.Set(0);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0xFF;
    auto& chip = board->Sock().chip->Array();
    for (std::uint32_t a = 0; a < 0x110; ++a) SetBufByte(a, 0xFF);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x100; ++a) SetBufByte(a, a % 5 == 0 ? 0xFF : static_cast<std::uint8_t>(a * 13 + 7));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x100; ++a) ASSERT_EQ(chip[a], GetBufByte(a)) << a;
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    for (std::uint32_t a = 0; a < 0x110; ++a) SetBufByte(a, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 1; a < 0x100; ++a) ASSERT_EQ(GetBufByte(a), chip[a]) << a;
    for (std::uint32_t a = 0x100; a <= 0x103; ++a) EXPECT_EQ(GetBufByte(a), 0xFF) << a;
    EXPECT_FALSE(board->AnySupplyOn());

    std::fill(chip.begin(), chip.end(), 0xFF);
    for (std::uint32_t a = 0; a < 0x110; ++a) SetBufByte(a, a < 0x100 ? 0x00 : 0xFF);
    faults->stuckBitAddr = 0x40;
    faults->stuckBitMask = 0x10;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Addr:040 2 00 10")) << ui.LogText();
    faults->stuckBitMask = 0;

    std::fill(chip.begin(), chip.end(), 0x00);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x100; ++a) SetBufByte(a, 0x00);
    std::fill(chip.begin(), chip.end(), 0x3C);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 1; a < 0x100; ++a) ASSERT_EQ(GetBufByte(a), 0x00) << "a secured part read back at " << a;
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Models, ClockCounted, ::testing::Values(0, 4, 8));

}  // namespace
}  // namespace fennick::test
