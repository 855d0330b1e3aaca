// The P89C5xX2 parts in their parallel mode on the simulated programmer: a
// program goes in and comes back after the zero-fill-and-pulse erase, lock
// bits stop the verify until an erase frees the part, the identification
// bytes and lock state come from the chip, the 6-clock bit is attempted
// only after a good code loop, and the failure paths end with the socket off.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <map>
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

constexpr std::uint32_t kSize = 0x1000;
constexpr int kProgDip = 34;  // ALE/PROG of the DIP40

bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

class P89c5xX2 : public FamilyBench {
protected:
    void Use(const char* name, int model, int pinStyle = 21) {
        for (const DeviceEntry& dev : DeviceList)
            if (dev.Name == name && dev.PinStyle == pinStyle) {
                ASSERT_TRUE(FamilyBench::Use(dev, model)) << ui.LogText();
                svProtect340.Set(3);
                svClockSel340.Set(0);
                return;
            }
        FAIL() << "no " << name << " row in package " << pinStyle;
    }
    const sim::Mcs51State& State() { return dynamic_cast<const sim::Mcs51State&>(*board->Sock().chip); }
    // PROG pulses of at most 1 ms under the mode code (the code and bit
    // pulses), from the levels of the mode lines P3.0, P3.1, P3.7, P2.6.
    int ProgPulses(int mode) {
        constexpr std::array<int, 4> kModeDip{14, 15, 21, 31};
        std::map<int, int> level;
        int n = 0, at = -1;
        std::uint64_t fell = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            level[e.a] = e.b;
            if (e.a != kProgDip) continue;
            if (e.b == 0) {
                fell = e.timeUs;
                at = 0;
                for (std::size_t i = 0; i < kModeDip.size(); ++i) at |= (level[kModeDip[i]] == 1 ? 1 : 0) << i;
            }
            if (e.b == 1 && fell && e.timeUs - fell <= 1000 && at == mode) ++n;
            if (e.b == 1) fell = 0;
        }
        return n;
    }
};

// Erase (zero fill, erase pulses until the status reads done, pulses and
// blank checks), program, verify and read back on both kinds of programmer
// and in both packages; lock bits 1 and 2 stop the verify until an erase.
TEST_F(P89c5xX2, RoundTripAndLocksHoldUntilErase) {
    for (auto [model, style] : {std::pair{0, 21}, std::pair{4, 21}, std::pair{8, 56}}) {
        SCOPED_TRACE(model);
        Use("P89C51X2", model, style);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Chip()[0x123], 0xFF);
        for (std::uint32_t a = 0; a < kSize; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 5 + 3));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0xFFF], GetBufByte(0xFFF));
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        FillBuf(0, kSize - 1, 0x00);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(GetBufByte(0x800), Chip()[0x800]);
        EXPECT_TRUE(ui.LogHas(" 12-CLK selected.")) << ui.LogText();  // the chip's own clock byte

        svProtect340.Set(1);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_TRUE(State().LockBit(0) && State().LockBit(1));
        EXPECT_FALSE(State().LockBit(2));
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_FALSE(State().LockBit(0) || State().LockBit(1));
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A range that starts inside a 256-byte block is addressed whole at its
// first byte; a stuck bit fails the verify at its address.
TEST_F(P89c5xX2, ARangeInsideABlockKeepsItsAddressesAndAStuckBitFailsThere) {
    Use("P89C51X2", 4);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < kSize; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ 0x5A));
    ChipStart = BufStart = 0x3F0;
    ChipEnd = BufEnd = 0x5FF;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x3EF], 0xFF);
    EXPECT_EQ(Chip()[0x3F0], GetBufByte(0x3F0));
    EXPECT_EQ(Chip()[0x5FF], GetBufByte(0x5FF));
    EXPECT_EQ(Chip()[0x0F0], 0xFF);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    faults->stuckBitAddr = 0x456;
    faults->stuckBitMask = 0x01;
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x456u);
}

// ReadId takes the manufacturer and device bytes from the chip and reports
// its lock state, except as part of an erase or auto run.
TEST_F(P89c5xX2, IdBytesAndLockStateComeFromTheChip) {
    Use("P89C51X2", 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svProtect340.Set(2);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(State().LockBit(2));
    const int mark = LogLineCount();
    IdRd = IdRd2 = 0;
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    CurOp = kCmdRead;
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x15u);
    EXPECT_EQ(IdRd2, 0x01B0u);
    EXPECT_TRUE(ui.LogHas("Device is secured. (Lock Bits 1,2,3)")) << ui.LogText();
    CurOp = kCmdErase;
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(LogLineCount() - mark, 1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

// The 6-clock bit follows only a good code loop: with the clock choice at 12
// nothing is pulsed in its mode; with 6 one pulse sets it, a read reports the
// chip's 6-clock mode, and an erase takes it back; a failing code loop pulses
// none.
TEST_F(P89c5xX2, TheClockBitFollowsOnlyAGoodLoop) {
    constexpr int kClockMode = 0x0A;
    Use("P89C51X2", 0);
    FillBuf(0, kSize - 1, 0xFF);
    SetBufByte(0x10, 0x12);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ProgPulses(kClockMode), 0);
    EXPECT_EQ(Chip()[0x10], 0x12);
    svClockSel340.Set(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ProgPulses(kClockMode), 1);
    EXPECT_TRUE(State().LockBit(3));
    EXPECT_FALSE(State().LockBit(0));
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" 6-CLK selected.")) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(State().LockBit(3));
    faults->stuckBitAddr = 0x10;
    faults->stuckBitMask = 0x01;
    SetBufByte(0x10, 0x10);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(ProgPulses(kClockMode), 0);
}

// "None" powers nothing; a package without the 40- or 44-pin map is refused
// before any supply; a confirmed abort during the erase's zero fill is a user
// break.
TEST_F(P89c5xX2, FailurePaths) {
    for (int model : {0, 4}) {
        Use("P89C51X2", model);
        trace->Clear();
        EXPECT_EQ(Run(kCmdSecurity), 1);
        EXPECT_FALSE(AnySwitchOn(*trace));
        CurDev.PinStyle = 4;
        trace->Clear();
        EXPECT_EQ(Run(kCmdErase), -1);
        EXPECT_FALSE(AnySwitchOn(*trace));
        EXPECT_TRUE(ui.LogHas("no 8051 pin map for a 20-pin package")) << ui.LogText();
    }
    // An erase-status kind the part table does not know.
    Use("P89C51X2", 0);
    SubAlgo1 = 7;
    trace->Clear();
    EXPECT_EQ(CurAlgoOps.Erase(), -1);
    EXPECT_FALSE(AnySwitchOn(*trace));
    Use("P89C51X2", 4);
    EscOnProgress esc;
    SetFrontend(&esc);
    EXPECT_EQ(Run(kCmdErase), kUserBreak) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    SetFrontend(&ui);
}

}  // namespace
}  // namespace fennick::test
