// The AT89S8253 in its parallel mode on the simulated programmer: code and
// data EEPROM go in and come back, the fuse byte follows the settings, lock
// bits stop reads until an erase frees the part, and the failure paths power
// nothing or end with the socket off.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kCode = 0x3000, kEeprom = 0x800;

bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

class At89s8253 : public FamilyBench {
protected:
    void Use(int model, int pinStyle = 21) {
        for (const DeviceEntry& dev : DeviceList)
            if (dev.Name == "AT89S8253" && dev.PinStyle == pinStyle) {
                ASSERT_TRUE(FamilyBench::Use(dev, model)) << ui.LogText();
                svAT89S8253Protect.Set(3);
                svAT89S8253Fuses.Set(0x0F);
                return;
            }
        FAIL() << "no AT89S8253 row in package " << pinStyle;
    }
    const sim::Mcs51State& State() { return dynamic_cast<const sim::Mcs51State&>(*board->Sock().chip); }
    void Pattern() {
        for (std::uint32_t a = 0; a < kCode + kEeprom; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + (a >> 8)));
    }
};

// Code and EEPROM through Program and Verify on both kinds of programmer and
// both packages; the fuse byte is written with its high nibble set and
// compared on its low one; lock bits 1 and 2 stop the verify until an erase.
TEST_F(At89s8253, CodeAndEepromRoundTripAndLocksHoldUntilErase) {
    for (auto [model, style] : {std::pair{0, 21}, std::pair{4, 21}, std::pair{8, 56}}) {
        SCOPED_TRACE(model);
        Use(model, style);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Pattern();
        svAT89S8253Fuses.Set(0x0F);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a : {0u, 0x1FFu, 0x2FFFu}) EXPECT_EQ(Chip()[a], GetBufByte(a)) << a;
        EXPECT_EQ(State().Option(0), 0xFF);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        // An EEPROM byte the chip does not hold fails the verify.
        SetBufByte(kCode + 0x123, static_cast<std::uint8_t>(GetBufByte(kCode + 0x123) ^ 0x01));
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        EXPECT_EQ(OpState.CurAddr, kCode + 0x123);
        Pattern();
        // Read back into a cleared buffer.
        FillBuf(0, kCode + kEeprom - 1, 0x00);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(GetBufByte(0x2FFF), Chip()[0x2FFF]);
        Pattern();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();

        svAT89S8253Protect.Set(1);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(State().Option(1) & 0x07, 0x04);
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        svAT89S8253Protect.Set(3);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(State().Option(1), 0xFF);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// Read of type 2 takes the chip's fuse bits 0..3 into the settings; a verify
// whose settings differ from the chip's fuses fails; a stuck code bit fails
// at its address.
TEST_F(At89s8253, FuseBitsFollowTheChipAndAStuckBitFailsAtItsAddress) {
    Use(4);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Pattern();
    svAT89S8253Fuses.Set(0x05);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(State().Option(0), 0xF5);
    svAT89S8253Fuses.Set(0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svAT89S8253Fuses.Get(), 0x05);
    Pattern();
    svAT89S8253Fuses.Set(0x07);
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    svAT89S8253Fuses.Set(0x05);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    faults->stuckBitAddr = 0x1234;
    faults->stuckBitMask = 0x80;
    SetBufByte(0x1234, 0x00);
    ASSERT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    faults->stuckBitMask = 0;
}

// ReadId reports device code 73h whatever the chip answers at 31h; "None"
// powers nothing; a write whose ready line never returns fails; a package
// without the 40- or 44-pin map is refused before any supply; a confirmed
// abort is a user break.
TEST_F(At89s8253, IdAndFailurePaths) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        Use(model);
        IdRd = IdRd2 = 0;
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        EXPECT_EQ(IdRd, 0x1Eu);
        EXPECT_EQ(IdRd2, 0x73u);
        EXPECT_FALSE(board->AnySupplyOn());
        trace->Clear();
        EXPECT_EQ(Run(kCmdSecurity), 1);
        EXPECT_FALSE(AnySwitchOn(*trace));
        svAT89S8253Protect.Set(4);  // no such choice
        EXPECT_EQ(Run(kCmdSecurity), -1);
        EXPECT_FALSE(AnySwitchOn(*trace));
        faults->chipNeverReady = true;
        svAT89S8253Protect.Set(0);
        EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
        EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        faults->chipNeverReady = false;
        CurDev.PinStyle = 4;  // a 20-pin package
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_FALSE(AnySwitchOn(*trace));
        EXPECT_TRUE(ui.LogHas("no 8051 pin map for a 20-pin package")) << ui.LogText();
    }
    Use(4);
    FillBuf(0, kCode + kEeprom - 1, 0x33);
    EscOnProgress esc;
    SetFrontend(&esc);
    EXPECT_EQ(Run(kCmdProgram), kUserBreak) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    SetFrontend(&ui);
}

}  // namespace
}  // namespace fennick::test
