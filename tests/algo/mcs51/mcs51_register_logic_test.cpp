// The small 8051 parts behind the register logics of the parallel-port
// models: the latched-address EPROMs (87C75x) and the 20-pin parts that count
// their own address. Register steps as their flow charts give them, the
// high address byte and the counter set to the range's first address,
// security that needs every bit it was asked for, the encryption table, and
// the refusals before any supply.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "algo/mcs51/mcs51_families.h"
#include "algo/parallel/bus_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

class RegisterLogic : public FamilyBench {
protected:
    void Use(const char* name, int model = 0) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svEncMode.Set(0);
        svSecMode.Set(0);
        svIdCheck.Set(0);
        // The bench's sequencer reset drops the encryption entries the families registered.
        RegisterMcs51Families();
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = last - first;
    }
    bool AnySwitchOn() const {
        const auto& ev = trace->Events();
        return std::any_of(ev.begin(), ev.end(),
                           [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
    }
};

const StepView kSequencedView{{0, 1, 2, 3, 9}, {9}, true, {}, -1};
const StepView kCounterView{{0, 1, 2, 4, 9}, {9}, true, {}, -1};

// One byte at 123h: power-up code 47h, the mode latched through 73h/63h, the
// high byte loaded at the range's first address, pg.Retry strobes of C2h
// under 12.7 V, the read-back of register 9.
TEST_F(RegisterLogic, TheLatchedAddressPartTakesItsRegisterSteps) {
    Use("87C751");
    Range(0x123, 0x123);
    SetBufByte(0, 0x5A);
    StepRecorder rec(*trace);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const Steps steps = StepsOf(*trace, kSequencedView);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r2=252", "r3=71"},
                                       {"r1=165", "r2=253", "r3=115", "r3=99", "r3=67"},
                                       {"r3=99", "r0=1", "r3=67"},
                                       {"r0=35", "r9=90", "r3=66", "vpp18+"},
                                       {"r3=67", "vpp18-", "r9?"}}))
        << Join(steps);
    EXPECT_EQ(CountRun(steps, {"r3=194", "r3=66"}), pg.Retry) << Join(steps);
    EXPECT_EQ(Chip()[0x123], 0x5A);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// Security with both bits asked for: the status read (mode 65h FDh), then
// bit 1 and bit 2 (65h FCh), each five sequences of 25 strobes.
TEST_F(RegisterLogic, SecurityProgramsEachBitWithFiveSequencesOf25Strobes) {
    Use("87C751");
    Range(0, 0x7FF);
    for (std::uint32_t a = 0; a <= 0x7FF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svSecMode.Set(1);
    StepRecorder rec(*trace);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    const Steps steps = StepsOf(*trace, kSequencedView);
    EXPECT_EQ(CountStep(steps, "r3=194"), 2 * 5 * 25) << Join(steps);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r1=101", "r2=253", "r3=115"}, {"r1=101", "r2=252", "r3=115"}})) << Join(steps);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a part with security bit 2 still verifies";
}

// Bit 1 alone set logs and is programmed again; both set end with -1; and a
// status that never shows bit 2 fails a request for both bits.
TEST_F(RegisterLogic, SecurityNeedsEveryBitItWasAskedFor) {
    Use("87C751");
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Device Secured!(Security bit 1)")) << ui.LogText();

    Use("87C750");
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    const auto read = HwFunc.RdReg;
    HwFunc.RdReg = [read](int reg) { return reg == 9 ? read(reg) & ~0x40 : read(reg); };
    svSecMode.Set(1);
    EXPECT_EQ(CurAlgoOps.Security(), -1) << "only bit 1 reads set";
    EXPECT_FALSE(board->AnySupplyOn());
    HwFunc.RdReg = read;
    EXPECT_EQ(Run(kCmdSecurity), -1) << "both bits are set now";
    EXPECT_TRUE(ui.LogHas(" Device Secured!(Security bit 2)")) << ui.LogText();
}

// A range that starts inside a 256-byte block lands at its own addresses.
TEST_F(RegisterLogic, ARangeInsideABlockGetsItsHighByteFirst) {
    Use("87C751");
    Range(0x1F0, 0x20F);
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(0x40 + i));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0x1F0; a <= 0x20F; ++a) EXPECT_EQ(Chip()[a], 0x40 + (a - 0x1F0)) << a;
    EXPECT_EQ(Chip()[0xF0], 0xFF);
}

// The table is always 16 bytes, each verified; decoded reads give the code
// back, undecoded ones NOT(byte XOR key) by address mod 16.
TEST_F(RegisterLogic, TheSixteenByteTableDecodesReads) {
    Use("87C751");
    Range(0, 0x7FF);
    for (std::uint32_t a = 0; a <= 0x7FF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 3));
    pg.EncSize = 64;
    for (int i = 0; i < 64; ++i) EncTable[i] = static_cast<std::uint8_t>(0x21 * i);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdEncrypt), 1) << ui.LogText();
    FillBuf(0, 0x7FF, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a : {0x000u, 0x011u, 0x3FFu}) {
        const std::uint8_t key = EncTable[a % 16];
        EXPECT_EQ(GetBufByte(a), static_cast<std::uint8_t>(~(static_cast<std::uint8_t>(a * 3) ^ key))) << a;
    }
    pg.EncSize = 16;
    svEncMode.Set(1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x25), static_cast<std::uint8_t>(0x25 * 3));
}

// The counter part: power-up, the counter stepped to the range's first
// address, one byte with pg.Retry strobes under VPP on socket pin 15, the
// read in mode 12 and the step past it.
TEST_F(RegisterLogic, TheCounterPartIsSteppedToTheFirstAddress) {
    Use("GMS97C2051");
    Range(3, 3);
    SetBufByte(0, 0xA7);
    StepRecorder rec(*trace);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const Steps steps = StepsOf(*trace, kCounterView);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=7"},
                                       {"r4=3", "r2=3", "r1=0", "r0=14", "r1=1", "r1=0", "r1=1"},
                                       {"r0=14", "r9=167", "r4=1", "vpp15+"},
                                       {"vpp15-", "r4=3", "r0=12", "r9?", "r1=0"}}))
        << Join(steps);
    EXPECT_EQ(CountRun(steps, {"r2=11", "r2=3"}), pg.Retry) << Join(steps);
    EXPECT_EQ(Chip()[3], 0xA7);
    EXPECT_EQ(Chip()[0], 0xFF);
}

// Blank bytes are not programmed but still stepped past; the table is
// pg.EncSize bytes; lock bit 2 stops the verify.
TEST_F(RegisterLogic, TheCounterPartSkipsBlankBytesAndLocks) {
    Use("GMS97C2051");
    Range(0, 0x7FF);
    for (std::uint32_t a = 0; a <= 0x7FF; ++a) SetBufByte(a, a % 5 == 0 ? 0xFF : static_cast<std::uint8_t>(a));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x7FE], 0xFE);
    pg.EncSize = 32;  // the chip's own table
    for (int i = 0; i < 32; ++i) EncTable[i] = static_cast<std::uint8_t>(i * 7);
    EncTable[3] = 0xFF;
    ASSERT_EQ(Run(kCmdEncrypt), 1) << ui.LogText();
    svEncMode.Set(1);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svSecMode.Set(1);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
}

// A package the logic does not lead is refused before any supply; an abort
// ends with 3.
TEST_F(RegisterLogic, ForeignPackagesAreRefusedAndAnAbortStops) {
    Use("GMS97C2051");
    CurDev.PinStyle = 21;  // DIP40: pin 15 is not RST/VPP
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(AnySwitchOn());
    Use("87C751");
    CurDev.PinStyle = 6;  // DIP24 without a VPP pin
    trace->Clear();
    EXPECT_EQ(Run(kCmdSecurity), -1);
    EXPECT_FALSE(AnySwitchOn());
    EXPECT_TRUE(ui.LogHas("No pin assignment for 8051 register logic")) << ui.LogText();
    Use("87C751");
    Range(0, 0x7FF);
    EscOnProgress esc;
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break")) << esc.LogText();
}

}  // namespace
}  // namespace fennick::test
