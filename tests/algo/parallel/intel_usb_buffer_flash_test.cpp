// Write-buffer flash with lock bits on the USB models, against the simulated
// parts: the round trip, the locks from the dialog's routines (a locked
// block is cleared before program and erase), the refusals before any
// supply, and the register steps of one buffer.
#include "algo/parallel/intel_usb_buffer_flash.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "algo/parallel/intel_usb_bench.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "options/with_programmer.h"

namespace fennick::test {
namespace {

class IntelUsbBuffer : public IntelUsbBench {
protected:
    static int Routine(const char* name) {
        for (auto& [n, r] : IntelUsbBufferFlashOptionRoutines())
            if (std::string_view(n) == name) return WithProgrammer(r);
        return 0;
    }
    static void SetMarks(std::initializer_list<std::size_t> groups) {
        auto m = SectorProtByte.Get();
        std::fill(m.begin(), m.end(), 0);
        for (std::size_t g : groups) m[g] = 1;
    }
};

// Auto across a block boundary of a used part: both blocks erased, the
// range programmed through the buffer and verified; the read gives the words
// back and a stuck bit fails the verify at its address.
TEST_F(IntelUsbBuffer, RoundTripAcrossABlockBoundary) {
    Select("TE28F320J3C");
    std::fill(Chip().begin(), Chip().end(), 0x00);
    Range(0xFFC0, 0x1003F);
    Buffer16[5] = 0xFFFF;
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    for (std::uint32_t w : {0xFFC0u, 0xFFFFu, 0x10000u, 0x1003Fu}) EXPECT_EQ(ChipWord(w), Pattern(w)) << w;
    EXPECT_EQ(ChipWord(0xFFC5), 0xFFFF);
    EXPECT_EQ(ChipWord(0x1FFFF), 0xFFFF) << "the second block was erased";
    EXPECT_EQ(ChipWord(0x20000), 0x0000) << "the third was not";
    for (std::uint32_t w = 0; w < 0x80; ++w) Buffer16[w] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer16[0], Pattern(0xFFC0));
    EXPECT_EQ(Buffer16[0x7F], Pattern(0x1003F));
    faults->stuckBitAddr = 0x10010;
    faults->stuckBitMask = 0x01;
    Buffer16[0x50] = 0xFFFE;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("10010")) << ui.LogText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// The dialog's write locks the marked blocks and its read gives them back;
// program clears the lock bits first, so a locked block still takes data.
TEST_F(IntelUsbBuffer, TheDialogsLocksReadBackAndProgramClearsThem) {
    Select("TE28F320J3C");
    SetMarks({1, 3, 31});
    ASSERT_EQ(Routine("PgmSecProtY2_37"), 1) << ui.LogText();
    SetMarks({});
    ASSERT_EQ(Routine("RdSecProtY2_37"), 1) << ui.LogText();
    auto m = SectorProtByte.Get();
    std::vector<std::uint8_t> want(32, 0);
    want[1] = want[3] = want[31] = 1;
    EXPECT_EQ(std::vector<std::uint8_t>(m.begin(), m.begin() + 32), want);
    EXPECT_FALSE(board->AnySupplyOn());

    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(0x10000, 0x1003F);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x10000), Pattern(0x10000));
    ASSERT_EQ(Routine("RdSecProtY2_37"), 1) << ui.LogText();
    EXPECT_EQ(SectorProtByte.Get()[1], 0) << "the locks were cleared";

    // A clear or a lock that never finishes fails the dialog's write, also
    // with no block marked (only the clear runs).
    faults->chipNeverReady = true;
    for (auto marked : {std::initializer_list<std::size_t>{}, {2}}) {
        SetMarks(marked);
        EXPECT_EQ(Routine("PgmSecProtY2_37"), -1) << marked.size() << " marked";
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// The buffer steps: the logic's buffer command held in register 6, its
// strobe in register 15 around a wait, the word count, each word high byte
// first with only the low address register, and D0h.
TEST_F(IntelUsbBuffer, OneBufferKeepsItsRegisterSteps) {
    Select("TE28F320J3C");
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(0x100, 0x10F);
    StepView view;
    view.writes = {1, 2, 6, 8, 15};
    Steps steps;
    {
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        steps = StepsOf(*trace, view);
    }
    EXPECT_TRUE(HasRun(steps, {"r6=232"}));
    Steps run{"r15=1", "r15=0", "r8=0", "r1=15"};
    for (int i = 0; i < 16; ++i) {
        const std::uint16_t w = Pattern(0x100 + static_cast<std::uint32_t>(i));
        run.push_back("r8=" + std::to_string(i));
        run.push_back("r2=" + std::to_string(w >> 8));
        run.push_back("r1=" + std::to_string(w & 0xFF));
    }
    run.push_back("r1=208");
    EXPECT_TRUE(HasRun(steps, run)) << Join(steps);
    EXPECT_EQ(CountStep(steps, "r15=1"), 1);
}

// Refusals before any supply: an unlisted sub-algorithm (no block size) or
// package, or no write-buffer size; an erase kind past 1 does nothing (0).
TEST_F(IntelUsbBuffer, UnlistedVariantsTouchNothing) {
    Select("TE28F320J3C");
    svIdCheck.Set(0);
    trace->Clear();
    SubAlgo = 77;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("no block size for sub-algorithm 77")) << ui.LogText();
    SubAlgo = 160;
    CurDev.PinStyle = 238;  // DIP32
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("no socket scheme for a 32-pin package")) << ui.LogText();
    CurDev.PinStyle = 231;
    SubAlgo1 = 2;
    EXPECT_EQ(Run(kCmdErase), 0);
    SubAlgo1 = 0;
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    pg.Page = 0;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("no write-buffer size")) << ui.LogText();
    EXPECT_FALSE(AnySupplySwitchedOn());
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// Algorithm 507: the program-option steps decide what a program does. The
// flash step alone programs and reads back like algorithm 37; with the lock
// step the marked blocks end locked and a block that will not lock fails
// the program; the protection-register step writes C0h and each user word.
TEST_F(IntelUsbBuffer, ProtectionRegisterPartFollowsTheOptionSteps) {
    Select("TE28F320J3A");
    svProtOpt507.Set(0x80 | 0x02);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    Range(0x10000, 0x1003F);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x10000), Pattern(0x10000));
    for (std::uint32_t w = 0; w < 0x40; ++w) Buffer16[w] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer16[0x3F], Pattern(0x1003F));

    svProtOpt507.Set(0x80 | 0x02 | 0x08);
    SetMarks({1, 5});
    Range(0x20000, 0x2003F);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetMarks({});
    ASSERT_EQ(Routine("SectorStatus28Fx00pg1Y2"), 1) << ui.LogText();
    auto m = SectorProtByte.Get();
    EXPECT_EQ(m[1], 1);
    EXPECT_EQ(m[5], 1);
    EXPECT_EQ(m[2], 0);

    // The protection-register words, without the flash.
    svProtOpt507.Set(0x80 | 0x04);
    for (std::uint32_t i = 0; i < 4; ++i) svOtpBlockAddr[i].Set(static_cast<std::uint16_t>(0x1111 * (i + 1)));
    StepView view;
    view.writes = {1, 2, 8};
    Steps steps;
    {
        StepRecorder rec(*trace);
        Run(kCmdProgram);
        steps = StepsOf(*trace, view);
    }
    EXPECT_TRUE(HasRun(steps, {"r8=0", "r2=0", "r1=192", "r8=133", "r2=17", "r1=17"})) << Join(steps);
    EXPECT_TRUE(HasRun(steps, {"r8=0", "r2=0", "r1=192", "r8=136", "r2=68", "r1=68"})) << Join(steps);
}

// The unprotect step alone: a locked block is cleared and the program
// passes; a clear that never finishes fails the program (-1, no "Program
// ok." line, the socket unpowered) where it once went on and passed.
TEST_F(IntelUsbBuffer, AFailedUnlockFailsTheProgram) {
    Select("TE28F320J3A");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(0x10000, 0x1003F);
    SetMarks({2});
    ASSERT_EQ(Routine("SectorProtect28Fx00pg1Y2"), 1) << ui.LogText();
    svProtOpt507.Set(0x80 | 0x01);
    faults->chipNeverReady = true;
    ui.log.clear();
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("Program ok.")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());

    faults->chipNeverReady = false;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetMarks({});
    ASSERT_EQ(Routine("SectorStatus28Fx00pg1Y2"), 1) << ui.LogText();
    EXPECT_EQ(SectorProtByte.Get()[2], 0) << "the lock was cleared";
}

// The protection words reach the chip's protection register: a read gives
// them back into the settings, the verify compares them, and once the lock
// step has locked the user words a different word no longer programs.
TEST_F(IntelUsbBuffer, TheProtectionWordsAndTheirLockReachTheChip) {
    Select("TE28F320J3A");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(0x10000, 0x1003F);
    const std::uint16_t words[] = {0x1234, 0xA5A5, 0x0F0F, 0x8001};
    for (std::uint32_t i = 0; i < 4; ++i) svOtpBlockAddr[i].Set(words[i]);
    svProtOpt507.Set(0x80 | 0x04);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 4; ++i) svOtpBlockAddr[i].Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(svOtpBlockAddr[i].Get(), words[i]) << i;

    svProtOpt507.Set(0x80 | 0x04 | 0x10);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svOtpBlockAddr[3].Set(0x0001);  // clears one more bit: possible only while unlocked
    svProtOpt507.Set(0x80 | 0x04);
    EXPECT_EQ(Run(kCmdProgram), -1);
    svOtpBlockAddr[3].Set(0);
    svProtOpt507.Set(0x80 | 0x04);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svOtpBlockAddr[3].Get(), 0x8001);
}

// Once the flash words are through, a protection word that does not verify
// fails the verify without a failing address; a flash word still names it.
TEST_F(IntelUsbBuffer, AProtectionWordFailsWithoutAFailingAddress) {
    Select("TE28F320J3A");
    svProtOpt507.Set(0x80 | 0x02 | 0x04);
    // The simulated part's user words stay blank.
    for (std::uint32_t i = 0; i < 4; ++i) svOtpBlockAddr[i].Set(0xFFFF);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    Range(0x10000, 0x1003F);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    svOtpBlockAddr[2].Set(0x4321);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(FailRptOff, 1);
    svOtpBlockAddr[2].Set(0xFFFF);
    faults->stuckBitAddr = 0x10010;
    faults->stuckBitMask = 0x01;
    Buffer16[0x10] = 0xFFFE;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(FailRptOff, 0);
    EXPECT_TRUE(ui.LogHas("10010")) << ui.LogText();
}

// The J3D parts read at 2.5 V where the J3C parts read at their 3.3 V; the
// program keeps the row's supply. 2.5 V is below the parts' 2.7 V minimum:
// their model still answers and records each power-up read there (the
// identifier check, the verify, the read) as out of range, so the round trip
// closes with those records and no other.
TEST_F(IntelUsbBuffer, TheJ3dPartsReadAtTwoPointFiveVolts) {
    const auto highest = [this](int code) {
        trace->Clear();
        Run(code);
        int top = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Supply) top = std::max(top, e.b);
        return top;
    };
    for (const auto& [name, read] : {std::pair{"TE28F640J3C", 3300}, {"TE28F640J3D", 2500}, {"TE28F128J3D", 2500}}) {
        SCOPED_TRACE(name);
        Select(name);
        svIdCheck.Set(0);
        Range(0, 0xF);
        EXPECT_EQ(highest(kCmdRead), read);
        EXPECT_EQ(highest(kCmdProgram), 3300);
    }

    for (const char* name : {"TE28F640J3D", "TE28F128J3D"}) {
        SCOPED_TRACE(name);
        Select(name);
        Range(0xFFF0, 0x1000F);
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t w = 0xFFF0; w <= 0x1000F; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t w = 0; w <= 0x1F; ++w) Buffer16[w] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t w = 0xFFF0; w <= 0x1000F; ++w) ASSERT_EQ(Buffer16[w - 0xFFF0], Pattern(w)) << std::hex << w;
        EXPECT_THAT(trace->Errors(), ::testing::AllOf(::testing::Not(::testing::IsEmpty()),
                                                      ::testing::Each(::testing::HasSubstr(
                                                          "VCC 2500 mV, below its minimum"))));
    }
}

}  // namespace
}  // namespace fennick::test
