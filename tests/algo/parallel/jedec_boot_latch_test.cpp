// Boot-block flash and lockdown flash on the simulated parallel-port
// programmers: each record through the sequencer against the JEDEC NOR
// model, its own register steps, its lockout or protection routines, and
// its failure paths.
#include <gmock/gmock.h>

#include <vector>

#include "algo/parallel/jedec_boot16_latch.h"
#include "algo/parallel/jedec_boot_latch.h"
#include "algo/parallel/jedec_latch.h"
#include "algo/parallel/jedec_unlock_latch.h"
#include "algo/parallel/latch_flash_bench.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "sim/chip_model.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

using ::testing::IsEmpty;

// Asks to abort as soon as a wait shows its time.
struct EscOnWait : RecordingFrontend {
    EscOnWait() {
        traceVisible = true;
        answers.assign(8, true);
    }
    void SetStatusText(int panel, std::string_view text) override {
        RecordingFrontend::SetStatusText(panel, text);
        if (panel == 1 && text.ends_with("sec")) AbortReq = 1;
    }
};

std::uint8_t Byte(std::uint32_t a) { return static_cast<std::uint8_t>((a * 37u + (a >> 9)) ^ 0x5A); }
std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x9E37u + (a >> 5)) ^ 0x5AA5u); }

class BootLatch : public LatchFlashBench {
protected:
    // Bytes first..last of a byte-wide part in range and buffer.
    static void Bytes(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = first;
        BufEnd = last;
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, Byte(a));
    }
    // Words first..last of a word-wide part.
    static void WordRange(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 2 * first;
        BufEnd = 2 * last + 1;
        for (std::uint32_t a = first; a <= last; ++a) SetWord(a, Pattern(a));
    }
    // Erase, blank check, program, verify, read back into a cleared buffer;
    // chip and buffer equal what was programmed.
    void RoundTrip(bool wide) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
            if (wide) {
                ASSERT_EQ(ChipWord(a), Word(a)) << std::hex << a;
                SetWord(a, 0);
            } else {
                ASSERT_EQ(Chip()[a], GetBufByte(a)) << std::hex << a;
                SetBufByte(a, 0);
            }
        }
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
            if (wide)
                ASSERT_EQ(Word(a), ChipWord(a)) << std::hex << a;
            else
                ASSERT_EQ(GetBufByte(a), Chip()[a]) << std::hex << a;
        }
        EXPECT_THAT(trace->Errors(), IsEmpty());
    }
    // A command through the sequencer with the register access traced.
    int TracedRun(int code) {
        StepRecorder rec(*trace);
        const int r = Run(code);
        steps = StepsOf(*trace, view);
        return r;
    }
    // No supply switched on in the steps of the last traced entry.
    bool NoSupplyOn() const {
        for (const auto& st : steps)
            if (st.starts_with("vcc+") || st.starts_with("vpp")) return false;
        return true;
    }
};

// ---- Byte-wide boot-block flash (algorithm 40) ----

// A range that starts and ends inside a 256-byte page and crosses a 64 KB
// bank: a JEDEC part, the lockout part below its boot block, the part with
// software data protection (on again after each run), the two-block part and
// the part with the 12 V lockout.
TEST_F(BootLatch, ByteWideRoundTrips) {
    for (const char* name : {"SST39SF040", "AT49F002T", "SST28SF040A", "W39L040", "V29C51400T"}) {
        SCOPED_TRACE(name);
        Use(name, 40);
        Bytes(0xFF10, 0x100E0);
        SetBufByte(0xFF20, 0xFF);
        RoundTrip(false);
    }
}

// The identifier, the program and the erase pin each variant's own cycles:
// the JEDEC part in the logic's command-cycle mode, the software-data-
// protection part with its seven reads before 10h and the byte.
TEST_F(BootLatch, ByteWideStepsByVariant) {
    Use("SST39SF040", 40);
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
    EXPECT_EQ(IdRd, 0xBF);
    EXPECT_EQ(IdRd2, 0xB7);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"gnd+", "r1=0", "r2=0", "r3=255", "r4=211", "r5=0", "r8=4", "vcc+"},
                                       {"r3=0", "r4=221", "r0=85", "r1=85", "r6=170", "r0=170", "r1=42", "r6=85",
                                        "r0=85", "r1=85", "r6=144"},
                                       {"r1=0", "r2=0", "r0=0", "r4=223", "r6?", "r4=221", "r0=1", "r4=223", "r6?"},
                                       {"r0=0", "r1=0", "r6=240"},
                                       {"r4=211", "r3=255", "vcc-", "gnd-"}}))
        << Join(steps);

    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    svEraseBeforePgm.Set(0);
    svIdCheck.Set(0);
    Bytes(0x1234, 0x1234);
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(HasRun(steps, {"r3=0", "r8=8", "r4=221", "r1=18", "r2=0", "r0=52", "r6=170", "r6=85", "r6=160",
                               "r6=" + std::to_string(Byte(0x1234)), "r4=223", "r6?", "r4=221"}))
        << Join(steps);

    SubAlgo = 1;
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    Steps sdpOff, sdpOn;
    for (std::uint32_t a : {0x1823u, 0x1820u, 0x1822u, 0x0418u, 0x041Bu, 0x0419u}) {
        for (Steps* s : {&sdpOff, &sdpOn})
            s->insert(s->end(), {"r0=" + std::to_string(a & 0xFF), "r1=" + std::to_string(a >> 8), "r4=199", "r4=215"});
    }
    sdpOff.insert(sdpOff.end(), {"r0=26", "r1=4", "r4=199", "r4=215"});
    sdpOn.insert(sdpOn.end(), {"r0=10", "r1=4", "r4=199", "r4=215"});
    EXPECT_TRUE(HasRunsInOrder(steps, {sdpOff, {"r4=221", "r1=18", "r2=0", "r0=52", "r6=16"}, sdpOn})) << Join(steps);
    EXPECT_EQ(CountStep(steps, "r8=8"), 0);
    // Every sub-algorithm but 0 is a part of this kind; only 1 switches the
    // protection on again.
    for (unsigned sub : {2u, 7u}) {
        SubAlgo = sub;
        ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(HasRunsInOrder(steps, {sdpOff, {"r4=221", "r1=18", "r2=0", "r0=52", "r6=16"}})) << Join(steps);
        EXPECT_EQ(CountRun(steps, sdpOn), 0) << Join(steps);
    }

    // Erase: 30h twice at address 0; only the toggling variant switches the
    // protection around it.
    for (unsigned sub : {1u, 2u, 7u}) {
        SubAlgo = sub;
        TracedRun(kCmdErase);
        EXPECT_TRUE(HasRun(steps, {"r0=0", "r1=0", "r6=48", "r0=0", "r1=0", "r6=48"})) << Join(steps);
        EXPECT_EQ(CountRun(steps, {"r4=199", "r4=215"}), sub == 1 ? 14 : 0);
    }
}

// Sub-algorithm 1 switches the software data protection on again after its
// program; sub-algorithm 2 erases without lifting it, so that erase then
// leaves the chip as it was. Once 2 has programmed (and left it off), its
// erase works.
TEST_F(BootLatch, TheSoftwareDataProtectionStaysAsTheVariantLeavesIt) {
    Use("SST28SF040A", 40);
    svEraseBeforePgm.Set(0);
    Bytes(0x200, 0x2FF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SubAlgo = 2;
    Run(kCmdErase);
    EXPECT_EQ(Chip()[0x210], Byte(0x210)) << "the protection was left off";
    svBlankBeforePgm.Set(0);
    Bytes(0x300, 0x3FF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x210], 0xFF);
}

// Parts of 256 KB or less hold address bit 18 high in every write of
// register 2; larger parts do not.
TEST_F(BootLatch, SmallPartsHoldBit18High) {
    Use("AT49F002T", 40);
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
    const Steps powered = Between(steps, {"gnd+"}, {"vcc-"});
    EXPECT_EQ(CountStep(powered, "r2=0"), 0) << Join(steps);
    EXPECT_GE(CountStep(powered, "r2=4"), 2) << Join(steps);
    Use("SST39SF040", 40);
    Traced([] { return CurAlgoOps.ReadId(); });
    EXPECT_EQ(CountStep(steps, "r2=4"), 0) << Join(steps);
}

// The lockout locks the boot block for good: programming it then fails,
// unless the override puts 12 V on RESET# (socket pin 9) for the run.
TEST_F(BootLatch, TheLockoutHoldsUnlessTheOverrideLiftsIt) {
    Use("AT49F002T", 40);
    ASSERT_EQ(ShowBootBlockLock_40(), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout disabled.")) << ui.LogText();
    ASSERT_EQ(Traced([] { return PgmBootBlockLock_40(0); }), 1);
    EXPECT_TRUE(HasRun(steps, {"r6=170", "r0=170", "r1=42", "r6=85", "r0=85", "r1=85", "r6=128", "r0=85", "r1=85",
                               "r6=170", "r0=170", "r1=42", "r6=85", "r0=85", "r1=85", "r6=64"}))
        << Join(steps);
    ASSERT_EQ(ShowBootBlockLock_40(), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout enabled.")) << ui.LogText();

    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Bytes(0x3C000, 0x3C0FF);
    ProtectOverride = 0;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip()[0x3C000], 0xFF);
    ProtectOverride = 1;
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+"}, {"vpp9+"}, {"vpp9-"}, {"vcc-"}})) << Join(steps);
    EXPECT_EQ(Chip()[0x3C001], Byte(0x3C001));
    ProtectOverride = 0;
    EXPECT_THAT(trace->Errors(), IsEmpty());
}

// The other makers' block routines: their status reads and writes by steps.
TEST_F(BootLatch, TheMakersBlockRoutinesSendTheirOwnCycles) {
    Use("SST39SF040", 40);
    Traced([] { return PgmBlockProt_40(1); });
    EXPECT_TRUE(HasRun(steps, {"r0=170", "r1=42", "r6=112"})) << Join(steps);
    Traced(ShowBlockProt_40);
    EXPECT_TRUE(HasRun(steps, {"r0=85", "r1=85", "r6=149", "r4=223", "r6?"})) << Join(steps);

    Use("W39L040", 40);
    Traced([] { return PgmBootBlockLock2_40(1); });
    EXPECT_TRUE(HasRun(steps, {"r6=64", "r0=255", "r1=255", "r2=7", "r6=0"})) << Join(steps);
    Traced(ShowBootBlockLock2_40);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r0=2", "r1=0", "r2=0", "r4=223", "r6?"},
                                       {"r0=242", "r1=255", "r2=7", "r4=223", "r6?"}}))
        << Join(steps);
    EXPECT_TRUE(ui.LogHas("Bottom Boot block lockout disabled.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Top    Boot block lockout enabled.")) << ui.LogText();

    // 12 V on A9 and OE#; the release puts CE# at 12 V as well.
    Use("V29C51400T", 40);
    view.supplies = {1, 2};
    Traced([] { return PgmBootBlockProt_40(1); });
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=131", "L1=120", "L2=120", "vpp34+", "vpp32+", "vpp30+", "r4=3"},
                                       {"r4=131", "vpp30-"},
                                       {"vpp32-", "vpp34-"}, {"vcc-"}}))
        << Join(steps);
    Traced([] { return PgmBootBlockProt_40(0); });
    EXPECT_TRUE(HasRun(steps, {"vpp34+", "vpp32+", "r3=0", "r4=3", "r4=131", "r3=255", "vpp32-", "vpp34-"}))
        << Join(steps);
    Traced(ShowBootBlockProt_40);
    EXPECT_TRUE(HasRun(steps, {"r0=2", "r1=192", "r2=0", "r4=223", "r6?"})) << Join(steps);

    // The lockout bit: in the top boot block of the 128 KB and 256 KB parts
    // (bit 18 held high), at address 2 on the others.
    Use("AT49F002T", 40);
    for (const auto& [size, at] : {std::pair{0x20000u, Steps{"r0=2", "r1=192", "r2=5"}},
                                   std::pair{0x40000u, Steps{"r0=2", "r1=192", "r2=7"}},
                                   std::pair{0x80000u, Steps{"r0=2", "r1=0", "r2=0"}}}) {
        CurDev.Size = size;
        Traced(ShowBootBlockLock_40);
        Steps read = at;
        read.insert(read.end(), {"r4=223", "r6?"});
        EXPECT_TRUE(HasRun(steps, read)) << std::hex << size << ": " << Join(steps);
    }
}

// The 12 V lockout on the part that has it: the lock pulse (flag 0) locks
// the top boot block, which then refuses to program and survives the erase,
// and the status read says so; the release pulse with CE# at 12 V (flag 1)
// frees it. A part without the lockout stays free whatever the pulses.
TEST_F(BootLatch, TheTwelveVoltLockoutLocksAndFreesTheBootBlock) {
    Use("V29C51400T", 40);
    ASSERT_EQ(Traced([] { return PgmBootBlockProt_40(0); }), 1);
    ui.log.clear();
    Traced(ShowBootBlockProt_40);
    EXPECT_TRUE(ui.LogHas("Boot block protected.")) << ui.LogText();
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Bytes(0x7C000, 0x7C0FF);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip()[0x7C000], 0xFF);
    Chip()[0x7C010] = 0x00;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x7C010], 0x00);

    ASSERT_EQ(Traced([] { return PgmBootBlockProt_40(1); }), 1);
    ui.log.clear();
    Traced(ShowBootBlockProt_40);
    EXPECT_TRUE(ui.LogHas("Boot Block protection disabled.")) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x7C001], Byte(0x7C001));
    EXPECT_THAT(trace->Errors(), IsEmpty());

    Use("AT49F002T", 40);  // its lockout is the command one
    Traced([] { return PgmBootBlockProt_40(0); });
    ui.log.clear();
    Traced(ShowBootBlockProt_40);
    EXPECT_TRUE(ui.LogHas("Boot Block protection disabled.")) << ui.LogText();
}

// A chip that never finishes its erase times out; a confirmed abort gives 3;
// a stuck bit fails the program at its address.
TEST_F(BootLatch, ByteWideFailurePaths) {
    Use("SST39SF040", 40);
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    {
        EscOnWait esc;
        EXPECT_EQ(Run(kCmdErase), kUserBreak) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    SetFrontend(&ui);
    faults->chipNeverReady = false;

    // A stuck bit fails the program at its address.
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Bytes(0x100, 0x1FF);
    SetBufByte(0x140, 0x00);
    faults->stuckBitAddr = 0x140;
    faults->stuckBitMask = 0x01;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("0000140h")) << ui.LogText();
}

// ---- Word-wide boot-block flash (algorithms 41 and 52) ----

TEST_F(BootLatch, WordWideRoundTrips) {
    Use("AT49F1024", 41);
    WordRange(0x0F10, 0x30E0);
    SetWord(0x1000, 0xFFFF);
    RoundTrip(true);
    Use("Am29F200BT", 52);
    WordRange(0xFF00, 0x10100);  // across the 64 K-word bank
    RoundTrip(true);
}

// Each word: the command bytes in the logic's command-cycle mode, the high
// byte, the low byte, then the read-back under its own read value.
TEST_F(BootLatch, WordWideSteps) {
    Use("AT49F1024", 41);
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
    EXPECT_EQ(IdRd, 0x1F);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"gnd+", "r2=0", "r3=255", "r4=146", "r5=0", "r8=4", "vcc+", "r4=147"},
                                       {"r3=254", "r4=157"},
                                       {"r6=144", "r4=159", "r1=0", "r2=0", "r0=0", "r6?", "r7?", "r0=1", "r6?", "r7?",
                                        "r4=157"},
                                       {"r6=240"},
                                       {"r4=147", "r3=255", "vcc-", "gnd-"}}))
        << Join(steps);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    svEraseBeforePgm.Set(0);
    svIdCheck.Set(0);
    WordRange(0x0123, 0x0123);
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    const std::uint16_t w = Pattern(0x123);
    EXPECT_TRUE(HasRun(steps, {"r8=8", "r3=0", "r4=157", "r1=1", "r2=0", "r0=35", "r6=170", "r6=85", "r6=160",
                               "r7=" + std::to_string(w >> 8), "r6=" + std::to_string(w & 0xFF), "r4=159", "r6?",
                               "r7?", "r4=157"}))
        << Join(steps);
    // Fixed-time parts: the programming supply on the extra pin of the
    // adapter; an adapter without one is refused before any supply.
    SubAlgo1 = 2;
    EXPECT_EQ(TracedRun(kCmdErase), -1);
    EXPECT_TRUE(NoSupplyOn()) << Join(steps);
    CurDev.AdtNo = 81;
    pg.Vpp = 1200;
    ASSERT_EQ(TracedRun(kCmdErase), 1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+"}, {"vpp12+"}, {"r6=16"}, {"vpp12-"}, {"vcc-"}})) << Join(steps);
    EXPECT_EQ(CountStep(steps, "r4=159"), 0) << "the fixed-time erase does not poll";
    // The programming supply goes off before the extra pin.
    view.supplies = {1, 2};
    TracedRun(kCmdProgram);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+"}, {"L1=120"}, {"vpp12+"}, {"r6=160"}, {"L1=20"}, {"vpp12-"}, {"vcc-"}}))
        << Join(steps);
    // Only program and erase refuse an adapter without the extra pin.
    CurDev.AdtNo = 0;
    EXPECT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1) << ui.LogText();
}

// The fixed-time stand-in row brings its variant, adapter and supply: the
// erase raises the extra pin (12) to the row's programming supply, does
// not poll, and reports success after its fixed wait; the 12 V variant
// leaves the pin alone while the override is off.
TEST_F(BootLatch, TheExtraPinStandInsTakeTheirVariantFromTheirRows) {
    Use("FLASH16-BB41-S2", 41);
    EXPECT_EQ(SubAlgo1, 2);
    ASSERT_EQ(TracedRun(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+"}, {"vpp12+"}, {"r6=16"}, {"vpp12-"}, {"vcc-"}})) << Join(steps);
    EXPECT_EQ(CountStep(steps, "r4=159"), 0);
    Use("FLASH16-BB41-S1", 41);
    EXPECT_EQ(SubAlgo1, 1);
    ASSERT_EQ(TracedRun(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(CountStep(steps, "vpp12+"), 0) << Join(steps);
}

TEST_F(BootLatch, TheWordWideLockoutIsOneCommandForEitherButton) {
    Use("AT49F1024", 41);
    ASSERT_EQ(ShowBootBlockLock_41(), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout disabled.")) << ui.LogText();
    Traced([] { return PgmBootBlockLock_41(1); });
    const Steps one = steps;
    Traced([] { return PgmBootBlockLock_41(0); });
    EXPECT_EQ(steps, one);
    EXPECT_TRUE(HasRun(steps, {"r0=85", "r1=85", "r2=0", "r6=64"})) << Join(steps);
    ASSERT_EQ(ShowBootBlockLock_41(), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout enabled.")) << ui.LogText();
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    WordRange(0x10, 0x1F);  // in the boot block at the bottom
    EXPECT_EQ(Run(kCmdProgram), -1);
}

// The protection write makes the chip's sectors match the marks; the read
// gives them back and writes nothing; a protected sector refuses to program.
TEST_F(BootLatch, SectorProtectionWithTwelveVolts) {
    Use("Am29F200BT", 52);
    const auto table = latch::SectorProtTbl(SubAlgo);
    ASSERT_EQ(table.size(), 8u);
    const std::span<const std::uint32_t> sectors(table.data(), 7);
    std::vector<std::uint8_t> marks{0, 1, 0, 0, 1, 0, 1};
    view.supplies = {1, 2};
    ASSERT_EQ(Traced([&] { return PgmSectorProt_41(marks, 7, sectors); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"L1=120", "L2=120"},
                                       {"vpp35+", "r1=0", "r2=0", "vpp24+", "r4=25", "r4=153", "vpp24-", "r0=2"},
                                       {"vpp35-"},
                                       {"vpp35+", "r1=144", "vpp6+", "vpp24+", "r4=25", "r4=153", "vpp6-", "vpp24-",
                                        "r0=66"},
                                       {"L1=50", "L2=50"}}))
        << Join(steps);
    std::vector<std::uint8_t> read(7, 9);
    ASSERT_EQ(Traced([&] { return RdSectorProt_41(read, 7, sectors); }), 1);
    EXPECT_EQ(read, marks);
    EXPECT_EQ(CountStep(steps, "r4=25"), 0) << "the read pulses nothing";
    EXPECT_FALSE(HasRun(steps, {"vpp35+"}));

    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    WordRange(table[1] << 12, (table[1] << 12) + 0xF);
    EXPECT_EQ(Run(kCmdProgram), -1);
    WordRange(table[2] << 12, (table[2] << 12) + 0xF);
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_THAT(trace->Errors(), IsEmpty());
}

// ---- Word-wide flash with lockdown (algorithm 55) ----

TEST_F(BootLatch, LockdownFlashRoundTripAndSteps) {
    Use("AT49BV6416T", 55);
    WordRange(0x0FF00, 0x10100);
    RoundTrip(true);

    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    svEraseBeforePgm.Set(0);
    svIdCheck.Set(0);
    WordRange(0x40, 0x40);
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    const std::uint16_t w = Pattern(0x40);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"gnd+", "r2=0", "r3=255", "r4=210", "r5=0", "r8=4", "vcc+", "r4=211"},
                                       {"r3=0", "r5=0", "r4=221", "r0=85", "r1=85", "r2=0", "r6=170"},
                                       {"r6=128"},
                                       {"r6=160", "r1=0", "r2=0", "r0=64", "r7=" + std::to_string(w >> 8),
                                        "r6=" + std::to_string(w & 0xFF), "r4=223", "r7?", "r6?", "r4=221"},
                                       {"r4=211", "r3=255", "vcc-", "gnd-"}}))
        << Join(steps);

    // Double-word mode: each sector unlocked, the mode entered, a pair with
    // one blank word still written.
    CurDev.DevFlags |= 0x100;
    WordRange(0x20, 0x23);
    SetWord(0x20, 0xFFFF);
    SetWord(0x22, 0xFFFF);
    SetWord(0x23, 0xFFFF);
    TracedRun(kCmdProgram);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r0=85", "r1=85", "r2=0", "r6=170", "r0=0", "r1=0", "r2=0", "r6=112"},
                                       {"r6=224", "r0=0", "r1=0", "r2=0", "r6=1"},
                                       {"r0=85", "r1=5", "r6=170", "r0=170", "r1=10", "r6=85", "r0=85", "r1=5", "r6=161", "r1=0", "r2=0", "r0=32", "r7=255", "r6=255",
                                        "r0=33"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r6=161"), 1) << "the blank pair is skipped";
    EXPECT_EQ(ChipWord(0x20), 0xFFFF);
    EXPECT_EQ(ChipWord(0x21), Pattern(0x21));

    // The whole round trip in double-word mode, past a 64 K-word bank.
    WordRange(0x0FF00, 0x10100);
    svBlankBeforePgm.Set(1);
    svVfyAfterPgm.Set(1);
    svEraseBeforePgm.Set(1);
    RoundTrip(true);

    // A part without the dual-word program ignores the pairs: the verify
    // after the program fails at the first word.
    board->InsertChip("AT49BV6416T", sim::MakeChipModel("AT49BV160"), "", 0);
    CurDev.DevFlags |= 0x100;
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    WordRange(0x30, 0x33);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x30u);
    EXPECT_EQ(ChipWord(0x30), 0xFFFF);
}

TEST_F(BootLatch, LockdownLocksOnlyTheMarkedSectors) {
    Use("AT49BV6416T", 55);
    const auto table = latch::SectorProtTbl(SubAlgo);
    ASSERT_GT(table.size(), 130u);
    const int n = static_cast<int>(table.size()) - 1;
    const std::span<const std::uint32_t> sectors(table.data(), static_cast<std::size_t>(n));
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(n), 0);
    marks[3] = marks[130] = 1;
    ProtectOverride = 1;
    ASSERT_EQ(Traced([&] { return PgmSectorProt_55(marks, n, sectors); }), 1);
    EXPECT_FALSE(HasRun(steps, {"vpp12+"})) << "the lockdown never applies the override";
    ProtectOverride = 0;
    std::vector<std::uint8_t> read(static_cast<std::size_t>(n), 9);
    ASSERT_EQ(RdSectorProt_55(read, n, sectors), 1);
    EXPECT_EQ(read, marks);
    // Unmarked sectors keep what they had: this family cannot unlock.
    std::fill(marks.begin(), marks.end(), 0);
    ASSERT_EQ(PgmSectorProt_55(marks, n, sectors), 1);
    ASSERT_EQ(RdSectorProt_55(read, n, sectors), 1);
    EXPECT_EQ(read[3], 1);
    EXPECT_THAT(trace->Errors(), IsEmpty());
}

}  // namespace
}  // namespace fennick::test
