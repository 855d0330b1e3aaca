// The special-register parallel record 127 on both kinds of programmer: one
// pulse a byte with the programming level raised only for its length, the
// security bit refusing every operation but erase, and erase freeing the
// part.
#include "algo/mcu/special_reg_mcu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "sim/chips/mcs51_parallel.h"

namespace fennick::test {
namespace {

constexpr int kPulse = 34;

class SpecialRegMcu : public NamedPartBench {
protected:
    void SetUp() override {
        NamedPartBench::SetUp();
        Use("SPECIAL-REG-MCU");
        svVfyAfterPgm.Set(0);
        svBlankBeforePgm.Set(0);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    std::uint8_t Special() const { return dynamic_cast<const sim::Mcs51State&>(*board->Sock().chip).Option(0); }
};

// A range inside a 256-byte block: every byte, FFh too, takes one pulse at
// its own address; channel 1 is at the programming level during each pulse
// and back at 5.0 V before the next.
TEST_P(SpecialRegMcu, OnePulseAByteWithTheLevelRaisedForIt) {
    Range(0x1234, 0x1236);
    SetBufByte(0x1234, 0x12);
    SetBufByte(0x1235, 0xFF);
    SetBufByte(0x1236, 0x5A);
    Chip()[0x1235] = 0x00;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    int pulses = 0, level = -1, channel1 = 0;
    bool back = true;      // channel 1 went back to 5.0 V since the last pulse
    bool powered = false;  // VCC switched onto the part
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text.rfind("vcc", 0) == 0) powered = e.b != 0;
        if (e.kind == sim::TraceKind::Supply && e.a == 1) {
            channel1 = e.b;
            if (e.b == 5000) back = true;
        }
        if (e.kind != sim::TraceKind::Pin || e.a != kPulse) continue;
        if (e.b == 0 && level == 1 && powered) {
            ++pulses;
            EXPECT_EQ(channel1, 12500) << "pulse " << pulses;
            EXPECT_TRUE(back) << "pulse " << pulses << " without 5.0 V before it";
            back = false;
        }
        level = e.b;
    }
    EXPECT_EQ(pulses, 3);
    EXPECT_TRUE(back) << "back to 5.0 V after the last pulse";
    EXPECT_EQ(Chip()[0x1234], 0x12);
    EXPECT_EQ(Chip()[0x1235], 0xFF) << "FFh is written like any byte";
    EXPECT_EQ(Chip()[0x1236], 0x5A);
}

// A range whose last batch is shorter than a page: every byte is read into
// the buffer and compared, the last one too.
TEST_P(SpecialRegMcu, ReadAndVerifyReachTheLastShortBatch) {
    Range(0x0FE, 0x104);
    for (std::uint32_t a = 0xFE; a <= 0x104; ++a) {
        Chip()[a] = static_cast<std::uint8_t>(a * 7 + 1);
        SetBufByte(a, 0x00);
    }
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0xFE; a <= 0x104; ++a) EXPECT_EQ(GetBufByte(a), Chip()[a]) << a;
    Chip()[0x104] ^= 0x10;
    EXPECT_EQ(Run(kCmdVerify), -1) << "the last byte is compared";
}

// Security sets bit 0 of the special register; then blank check, read,
// program and security are refused with " Device secured!", and erase
// clears the register and fills the part with FFh.
TEST_P(SpecialRegMcu, SecuredPartOnlyErases) {
    Range(0, 0x1FF);
    for (std::uint32_t a = 0; a <= 0x1FF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ 0x3C));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Special() & 0x01, 0x01);
    for (int command : {kCmdBlankCheck, kCmdRead, kCmdProgram, kCmdSecurity}) {
        ui.log.clear();
        EXPECT_EQ(Run(command), -1) << command;
        EXPECT_TRUE(ui.LogHas(" Device secured!")) << ui.LogText();
    }
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Special(), 0xF8);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, SpecialRegMcu, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
