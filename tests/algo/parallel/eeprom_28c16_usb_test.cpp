#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

constexpr int kWe = 33, kOe = 32;

class Eeprom28C16Usb : public FamilyBench {
protected:
    void UseDevice(int model = 4, int package = 6) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == "CAT28C16A" && e.PinStyle == package) dev = &e;
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = CurDev.Size - 1;
        for (std::uint32_t i = 0; i < CurDev.Size; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 13 + (i >> 8));
    }
    // High-low-high pulses of a pin after the trace was cleared.
    int LowPulses(int pin) const {
        int n = 0, last = -1, before = -1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            if (e.b == 1 && last == 0 && before == 1) ++n;
            before = last;
            last = e.b;
        }
        return n;
    }
};

TEST_F(Eeprom28C16Usb, ProgramVerifyAndReadBackOnTheUsbModels) {
    for (int model : {4, 8}) {
        SCOPED_TRACE(model);
        UseDevice(model);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << "cell " << a;
        const std::vector<std::uint8_t> image(Buffer8, Buffer8 + CurDev.Size);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Buffer8[a], image[a]) << "read back " << a;
    }
}

// Each byte is one WE pulse followed by DQ7 polls; a byte whose bit 7 never
// comes back fails at its address after 100 polls.
TEST_F(Eeprom28C16Usb, EachByteIsPolledOnBit7AndAStuckBitFailsAtItsAddress) {
    UseDevice();
    ChipStart = BufStart = 0x100;
    ChipEnd = BufEnd = 0x103;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(LowPulses(kWe), 4);
    EXPECT_GE(LowPulses(kOe), 4);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = CurDev.Size - 1;
    faults->stuckBitAddr = 0x345;
    faults->stuckBitMask = 0x80;
    Buffer8[0x345] = 0x12;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, 0x345u);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000345h")) << ui.LogText();
    EXPECT_EQ(LowPulses(kWe), 0x346);
}

// With a timed write the byte gets its write time and no poll.
TEST_F(Eeprom28C16Usb, ATimedWriteWaitsInsteadOfPolling) {
    UseDevice();
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 7;
    CurDev.PollMode = 2;
    pg.Tpwp = 10000;
    svVfyAfterPgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(LowPulses(kWe), 8);
    EXPECT_EQ(LowPulses(kOe), 0);
    for (std::uint32_t a = 0; a < 8; ++a) EXPECT_EQ(Chip()[a], Buffer8[a]);
}

// A range that starts inside a 256-byte block drives its high address lines
// from the first byte on.
TEST_F(Eeprom28C16Usb, ARangeInsideABlockReadsTheRightCells) {
    UseDevice();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ChipStart = BufStart = 0x5F0;
    ChipEnd = BufEnd = 0x61F;
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    Buffer8[0x5F3] ^= 0x01;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:00005F3h")) << ui.LogText();
}

TEST_F(Eeprom28C16Usb, AnUnlistedPackageIsRefusedBeforeAnySupply) {
    UseDevice();
    CurDev.PinStyle = 93;  // 16 pins
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for 28C16 EEPROM")) << ui.LogText();
    for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1);
}

}  // namespace
}  // namespace fennick::test
