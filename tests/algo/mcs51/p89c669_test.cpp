// The P89C669 on the simulated programmer: code and special area go in and
// come back, the special cells follow the settings, the security levels
// build up and stop reads until an erase frees the part, a verify takes the
// first special-area byte from the chip being verified, and the failure
// paths end with the socket off.
#include "sim/chips/p89c669.h"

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
#include "sim/chip_model.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kCode = 0x18000, kArea = 0x2000;

bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

class P89c669 : public FamilyBench {
protected:
    void Use(int model) {
        const DeviceEntry* dev = FindDevice("P89C669");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        Options(0x00, 0xFF, 0x00, 0x00, 0, 3);
    }
    static void Options(int status, int i2c, int boot0, int boot1, int config, int security) {
        svSecModeOpts[1].Set(static_cast<std::uint8_t>(status));
        svSecModeOpts[2].Set(static_cast<std::uint8_t>(i2c));
        svSecModeOpts[3].Set(static_cast<std::uint8_t>(boot0));
        svSecModeOpts[4].Set(static_cast<std::uint8_t>(boot1));
        svSecModeOpts[5].Set(static_cast<std::uint8_t>(config));
        svSecModeOpts[6].Set(static_cast<std::uint8_t>(security));
    }
    const sim::P89c669State& State() { return dynamic_cast<const sim::P89c669State&>(*board->Sock().chip); }
    static void Pattern(std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t a = from; a <= to; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 3 + (a >> 9)));
    }
};

// On both kinds of programmer: the erase, the code and the special area
// across 18000h, the special cells from the settings; a verify whose special
// cells differ from the settings fails; security levels 1 to 3 in turn stop
// reads, and an erase frees the part.
TEST_F(P89c669, RoundTripSpecialCellsAndSecurity) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        Use(model);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ChipStart = BufStart = 0x17F00;
        ChipEnd = BufEnd = kCode - 1;
        Pattern(0x17F00, kCode + kArea - 1);
        Options(0x01, 0x40, 0x12, 0x34, 1, 3);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x17F00], GetBufByte(0x17F00));
        EXPECT_EQ(Chip()[0x17EFF], 0xFF);
        EXPECT_EQ(State().SpecialArea()[0], 0xFF);  // the chip's own byte
        EXPECT_EQ(State().SpecialArea()[0x1FFF], GetBufByte(kCode + 0x1FFF));
        EXPECT_EQ(State().SpecialCell(0), 0x01);
        EXPECT_EQ(State().SpecialCell(1), 0x40);
        EXPECT_EQ(State().SpecialCell(2), 0x12);
        EXPECT_EQ(State().SpecialCell(3), 0x34);
        EXPECT_EQ(State().SpecialCell(4), 0x80);
        // The first special-area byte verifies whatever the buffer holds there.
        SetBufByte(kCode, 0x5A);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_EQ(GetBufByte(kCode), 0x5A);
        svSecModeOpts[3].Set(0x13);
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        svSecModeOpts[3].Set(0x00);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(svSecModeOpts[3].Get(), 0x12);
        EXPECT_EQ(svSecModeOpts[5].Get(), 1);

        svSecModeOpts[6].Set(2);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(State().LockBits(), 7);
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        ChipStart = BufStart = 0;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(State().LockBits(), 0);
        EXPECT_EQ(Chip()[0x17F00], 0xFF);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A verify compares the first special-area byte with the chip's own value of
// it, not with FFh: a part that holds another value there verifies whatever
// the buffer holds at 18000h, and the buffer keeps its byte; the next byte
// is compared as it stands.
TEST_F(P89c669, VerifyTakesTheFirstSpecialAreaByteFromTheChip) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        Use(model);
        ChipStart = BufStart = 0x17F00;
        ChipEnd = BufEnd = kCode - 1;
        for (std::uint32_t a = 0x17F00; a < kCode + kArea; ++a) SetBufByte(a, 0xFF);
        SetBufByte(kCode, 0x00);
        auto& chip = dynamic_cast<sim::P89c669State&>(*board->Sock().chip);
        chip.SetSpecialAreaByte(0, 0x3C);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_EQ(GetBufByte(kCode), 0x00);
        chip.SetSpecialAreaByte(1, 0x3C);
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        EXPECT_EQ(OpState.CurAddr, kCode + 1);
    }
}

// A read that the user stops keeps the option settings: only a good read
// stores the chip's special cells.
TEST_F(P89c669, AStoppedReadKeepsTheSettings) {
    Use(4);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0x3FF;
    Options(0xAA, 0xAA, 0xAA, 0xAA, 1, 3);
    EscOnProgress esc;
    SetFrontend(&esc);
    EXPECT_EQ(Run(kCmdRead), kUserBreak) << esc.LogText();
    SetFrontend(&ui);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(svSecModeOpts[static_cast<std::uint32_t>(i)].Get(), 0xAA) << i;
    EXPECT_EQ(svSecModeOpts[5].Get(), 1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svSecModeOpts[1].Get(), 0x00);  // a good read takes the fresh part's cells
    EXPECT_EQ(svSecModeOpts[5].Get(), 0);
}

// ReadId takes the identification cells; a stuck bit fails the verify at its
// address; "None" powers nothing; a package other than the PLCC44 is refused
// before any supply; a confirmed abort during the erase is a user break.
TEST_F(P89c669, IdStuckBitAndFailurePaths) {
    Use(4);
    IdRd = IdRd2 = 0;
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x15u);
    EXPECT_EQ(IdRd2, 0xFF81u);
    ChipStart = BufStart = 0x1000;
    ChipEnd = BufEnd = 0x10FF;
    Pattern(0x1000, 0x10FF);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x1042], GetBufByte(0x1042));
    EXPECT_EQ(Chip()[0x1100], 0xFF);  // a range inside the code writes nothing past it
    faults->stuckBitAddr = 0x1042;
    faults->stuckBitMask = 0x80;
    SetBufByte(0x1042, 0x00);
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x1042u);
    faults->stuckBitMask = 0;
    trace->Clear();
    EXPECT_EQ(Run(kCmdSecurity), 1);
    EXPECT_FALSE(AnySwitchOn(*trace));
    CurDev.PinStyle = 21;
    trace->Clear();
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_FALSE(AnySwitchOn(*trace));
    EXPECT_TRUE(ui.LogHas("no 8051 pin map for a 40-pin package")) << ui.LogText();
    Use(4);
    EscOnProgress esc;
    SetFrontend(&esc);
    EXPECT_EQ(Run(kCmdErase), kUserBreak) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    SetFrontend(&ui);
}

// The special cells that a read stores and a verify compares are those of
// the chip being read: a read id of one chip, then another chip seated, and
// the read takes the second chip's cells, not the first one's.
TEST_F(P89c669, ReadTakesTheCellsOfTheChipInTheSocket) {
    Use(4);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ChipStart = BufStart = 0x17F00;
    ChipEnd = BufEnd = kCode - 1;
    Pattern(0x17F00, kCode + kArea - 1);
    Options(0x01, 0x40, 0x12, 0x34, 1, 3);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svIdCheck.Set(1);  // the verify's id check reads the first chip's cells
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(OptBuf8[2], 0x12);
    svIdCheck.Set(0);
    board->Sock().chip = sim::MakeChipModel("P89C669");  // a fresh part, boot vectors 00h
    ASSERT_NE(board->Sock().chip, nullptr);
    Options(0xAA, 0xAA, 0xAA, 0xAA, 1, 3);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svSecModeOpts[1].Get(), 0x00);
    EXPECT_EQ(svSecModeOpts[2].Get(), 0xFF);
    EXPECT_EQ(svSecModeOpts[3].Get(), 0x00);
    EXPECT_EQ(svSecModeOpts[5].Get(), 0);
    // The first chip's options no longer verify against this one.
    Options(0x01, 0x40, 0x12, 0x34, 1, 3);
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
