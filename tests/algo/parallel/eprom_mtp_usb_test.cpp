#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

constexpr int kPgm = 39;

class EpromMtpUsb : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("MX26C1000");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0x3FFF;
        for (std::uint32_t i = 0; i <= 0x3FFF; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 11 + (i >> 8));
    }
    int Pulses(int pin) const {
        int n = 0, last = -1, before = -1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            n += e.b == 1 && last == 0 && before == 1;
            before = last;
            last = e.b;
        }
        return n;
    }
};

TEST_F(EpromMtpUsb, EraseProgramVerifyReadBackAndEraseAgain) {
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x3FFF; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << "cell " << a;
    const std::vector<std::uint8_t> image(Buffer8, Buffer8 + 0x4000);
    for (std::uint32_t a = 0; a <= 0x3FFF; ++a) Buffer8[a] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x3FFF; ++a) ASSERT_EQ(Buffer8[a], image[a]) << "read back " << a;
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    ChipEnd = BufEnd = CurDev.Size - 1;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], 0xFF) << "erased " << a;
}

// The erase programs every byte to 0 with one pulse each, then gives 500 ms
// pulses with VPP on A9 until the part reads blank; a byte that stays
// programmed uses the 20 pulses and fails the erase.
TEST_F(EpromMtpUsb, TheEraseZeroesThenPulsesUntilBlank) {
    ChipEnd = BufEnd = 0xFF;
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kPgm), 0x100 + 1);
    // A part that never finishes an erase.
    faults->chipNeverReady = true;
    trace->Clear();
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_EQ(Pulses(kPgm), 0x100 + 20);
}

// A confirmed abort while every byte is zeroed ends the erase with 3: no
// erase pulse, no VPP on A9, the socket unpowered.
TEST_F(EpromMtpUsb, AnAbortWhileZeroingEndsTheErase) {
    ChipEnd = BufEnd = 0xFF;
    {
        EscOnTrace esc("EraMX26C1000() Program all...");
        trace->Clear();
        EXPECT_EQ(Run(kCmdErase), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        EXPECT_FALSE(esc.LogHas("EraMX26C1000() count:")) << esc.LogText();
    }
    SetFrontend(&ui);
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.a == 34 && e.b == 1) << "VPP on A9";
}

// CE goes low once VCC is up (after VPP for a program) and stays low until
// the power-down raises it before VCC goes off.
TEST_F(EpromMtpUsb, CeIsLowFromSetUpToPowerDown) {
    ChipEnd = BufEnd = 0xFF;
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    for (int cmd : {kCmdRead, kCmdProgram}) {
        SCOPED_TRACE(cmd);
        trace->Clear();
        ASSERT_EQ(Run(cmd), 1) << ui.LogText();
        std::string steps;
        int ce = -1;
        bool vcc = false;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Supply && e.a == 5 && (e.b > 0) != vcc)
                steps += (vcc = e.b > 0) ? "vcc+ " : "vcc- ";
            else if (e.kind == sim::TraceKind::Switch && e.text == "vpp")
                steps += e.b ? "vpp+ " : "vpp- ";
            else if (vcc && e.kind == sim::TraceKind::Pin && e.a == 30 && e.b != ce && (ce = e.b) != 2)
                steps += "ce" + std::to_string(e.b) + " ";
        }
        EXPECT_EQ(steps, cmd == kCmdRead ? "vcc+ ce0 ce1 vcc- " : "vcc+ vpp+ ce0 vpp- ce1 vcc- ") << steps;
    }
}

// Reads run at 4.5 V whatever the row's read supply.
TEST_F(EpromMtpUsb, ReadsRunAtFourPointFiveVolts) {
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    int top = 0;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Supply && e.a == 5) top = std::max(top, e.b);
    EXPECT_EQ(top, 4500);
}

// A package other than the 32-pin one has no pin map of ours: every entry is
// refused before any supply is on, and the chip keeps its cells.
TEST_F(EpromMtpUsb, AnotherPackageIsRefusedBeforeAnySupply) {
    int other = 0;
    for (int i = 1; i < 1000 && !other; ++i)
        if (PinInfo(i).PinCount > 0 && PinInfo(i).PinCount != 32) other = i;
    ASSERT_NE(other, 0);
    CurDev.PinStyle = static_cast<decltype(CurDev.PinStyle)>(other);
    Chip()[0x10] = 0x5A;
    for (const int cmd : {kCmdRead, kCmdProgram, kCmdErase}) {
        SCOPED_TRACE(cmd);
        trace->Clear();
        ui.log.clear();
        EXPECT_EQ(Run(cmd), -1);
        EXPECT_TRUE(ui.LogHas("No pin assignment for multiple-time-programmable EPROM")) << ui.LogText();
        for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1);
    }
    EXPECT_EQ(Chip()[0x10], 0x5A);
}

}  // namespace
}  // namespace fennick::test
