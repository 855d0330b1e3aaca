// Block-programmed, page-write and address-multiplexed Intel-command flash on
// the latch bus of the parallel-port models: the catalogue rows with their
// parts in the socket end to end, and each record's own steps on the bus.
#include "algo/parallel/intel_block_latch.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "algo/parallel/latch_flash_bench.h"
#include "core/log.h"
#include "core/result.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Presses ESC at the first shown wait time, and answers Yes.
struct EscOnWait : RecordingFrontend {
    EscOnWait() { answers.assign(8, true); }
    void SetStatusText(int panel, std::string_view text) override {
        RecordingFrontend::SetStatusText(panel, text);
        if (panel == 1) AbortReq = 1;
    }
};

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x4F6Bu + (a >> 5)) ^ 0x3CC3); }
std::uint8_t BytePattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 0x6Du + (a >> 8)) ^ 0xA5); }

class IntelBlockLatch : public LatchFlashBench {
protected:
    void Fill(std::uint32_t first, std::uint32_t last) { FillWords(first, last, Pattern); }
    void FillBytes(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = last - first;
        for (std::uint32_t i = 0; i <= last - first; ++i) SetBufByte(i, BytePattern(first + i));
    }
    // Erase, blank check, program, verify and read back over [first, last];
    // the chip's array holds the words afterwards.
    void RoundTrip(std::uint32_t first, std::uint32_t last) {
        std::fill(Chip().begin(), Chip().end(), 0x00);
        Fill(first, last);
        svBlankBeforePgm.Set(0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = first; a <= last; ++a) ASSERT_EQ(ChipWord(a), Pattern(a)) << std::hex << a;
        for (std::uint32_t i = 0; i <= last - first; ++i) SetWord(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = first; a <= last; ++a) ASSERT_EQ(Word(a - first), ChipWord(a)) << std::hex << a;
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
};

// Both ways of algorithm 349: word by word, and as a stream per block in the
// factory mode over a range that starts inside one block and ends inside the
// next. Every block's erase has its line; a stuck bit is found at its word.
TEST_F(IntelBlockLatch, BlockFlashRoundTripAndStuckBit) {
    for (const char* name : {"28F640W30T", "28F320W30B(EFP)"}) {
        SCOPED_TRACE(name);
        Use(name, 349);
        RoundTrip(0x7F80, 0x8FFF);
        EXPECT_THAT(ui.LogText(), HasSubstr("Block Address 0000h - 7FFFh Erase ok!"));

        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Fill(0x200, 0x23F);
        for (std::uint32_t i = 0; i < 0x40; ++i) SetWord(i, static_cast<std::uint16_t>(Pattern(0x200 + i) & 0xFFF7));
        faults->stuckBitAddr = 0x213;
        faults->stuckBitMask = 0x08;
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(Run(kCmdProgram), -1);
        faults->stuckBitAddr = ~0u;
    }
}

// Without the unlock the blocks stay locked as the parts power up: the first
// block's erase reports its erase error, which ends the erase with -1 and no
// "Erase ok!" line. A sub-algorithm without a block list is refused before
// any supply; a confirmed break during the erase wait gives 3.
TEST_F(IntelBlockLatch, BlockFlashEraseErrorListAndBreak) {
    Use("28F640W30T", 349);
    Words(0x100);
    SubAlgo1 = 0;
    ui.log.clear();
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_THAT(ui.LogText(), HasSubstr("Block Erase Error!"));
    EXPECT_THAT(ui.LogText(), Not(HasSubstr("Erase ok!")));
    EXPECT_EQ(Count("r6=96"), 0);  // no 60h unlock

    SubAlgo1 = 1;
    SubAlgo = 250;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(Count("vcc+"), 0);

    SubAlgo = 80;
    EscOnWait esc;
    EXPECT_EQ(CurAlgoOps.Erase(), kUserBreak);
    EXPECT_FALSE(board->AnySupplyOn());
}

// The steps of algorithm 349: set-up (11, 10, 11, register 8 = 2), VPP on
// pin 5, every block of the row unlocked (60h D0h at its start, then F0h
// and the status cleared), then a word as 40h and the word, high byte first.
// The factory stream: 30h D0h at the block's first word, the words, and
// FFFFh twice past the block.
TEST_F(IntelBlockLatch, BlockFlashSteps) {
    Use("28F640W30T", 349);
    FillWords(0x10, 0x10, Pattern);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1);
    const std::string hi = "r7=" + std::to_string(Pattern(0x10) >> 8),
                      lo = "r6=" + std::to_string(Pattern(0x10) & 0xFF);
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"r4=11", "r5=0", "vcc+", "r4=10", "r4=11", "r8=2"},
                {"vpp5+"},
                {"r0=0", "r1=0", "r2=0", "r6=96", "r6=208", "r4=3", "r6?", "r7?", "r4=9", "r6=240", "r6=80"},
                {"r0=0", "r1=128", "r2=0", "r6=96", "r6=208"},
                {"r0=16", "r6=64", hi, lo, "r4=3", "r6?", "r7?"},
                {"vpp5-", "r3=255", "r4=11", "vcc-", "gnd-"}}))
        << ::testing::PrintToString(steps);
    EXPECT_EQ(Count("r6=96"), 135);  // the 127 main and 8 parameter blocks

    Use("28F320W30B(EFP)", 349);
    FillWords(0x1000, 0x1001, Pattern);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r0=0", "r1=16", "r2=0", "r6=96", "r6=208"},
                                       {"r0=0", "r1=16", "r2=0", "r6=48", "r6=208", "r4=3", "r6?", "r7?", "r4=9",
                                        "r0=0", "r1=16", "r2=0", "r7=" + std::to_string(Pattern(0x1000) >> 8)},
                                       {"r0=0", "r1=32", "r2=0", "r7=255", "r6=255"},
                                       {"r0=0", "r1=32", "r2=0", "r7=255", "r6=255"}}))
        << ::testing::PrintToString(steps);
    EXPECT_EQ(Count("r6=96"), 1);  // only the block that is written
}

// Algorithm 82: each address latched by 3, 1, 0, 2 on register 3; a byte is
// 40h and the byte in the write mode (21), then status reads at rest (23).
// Round trip over a range that crosses a 64 KB boundary, and a stuck bit.
TEST_F(IntelBlockLatch, MultiplexedFlashRoundTripAndSteps) {
    Use("82802AB", 82);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    FillBytes(0xFF80, 0x1007F);
    svBlankBeforePgm.Set(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0xFF80; a <= 0x1007F; ++a) ASSERT_EQ(Chip()[a], BytePattern(a)) << std::hex << a;
    for (std::uint32_t i = 0; i < 0x100; ++i) SetBufByte(i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0xFF80; a <= 0x1007F; ++a) ASSERT_EQ(GetBufByte(a - 0xFF80), Chip()[a]) << std::hex << a;
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
    EXPECT_EQ(IdRd, 0x89u);
    EXPECT_EQ(IdRd2, 0xADu);

    FillBytes(0x20010, 0x20010);
    SetBufByte(0, 0x5A);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1);
    EXPECT_TRUE(
        HasRunsInOrder(steps, {{"r0=16", "r1=0", "r2=2", "r4=23", "r3=2", "vcc+", "r7=0", "r7=1"},
                               {"vpp9+", "r5=10"},
                               {"r0=16", "r3=3", "r3=1", "r3=0", "r3=2", "r4=21", "r6=64", "r6=90", "r4=23", "r6?"},
                               {"vpp9-", "r4=23", "vcc-", "gnd-"}}))
        << ::testing::PrintToString(steps);

    std::fill(Chip().begin(), Chip().end(), 0xFF);
    FillBytes(0x300, 0x33F);
    for (std::uint32_t i = 0; i < 0x40; ++i) SetBufByte(i, static_cast<std::uint8_t>(BytePattern(0x300 + i) & 0xF7));
    faults->stuckBitAddr = 0x313;
    faults->stuckBitMask = 0x08;
    EXPECT_EQ(Run(kCmdProgram), -1);
}

// Algorithm 74 on its single-die part: a range that starts and ends inside
// pages programs only its own cells; the protection form's write locks the
// marked blocks (77h D0h) and its read finds them (71h), a locked block
// then fails to program and its erase ends the block erase with -1, and the
// chip erase (A7h D0h) clears the others and leaves it.
// Record 74 from a split buffer: each page takes the words of its own lane
// (the odd one here), not the words that follow in the buffer.
TEST_F(IntelBlockLatch, PageFlashTakesTheWordsOfTheSplitLane) {
    Use("LH28F160BJE", 74);
    svBlankBeforePgm.Set(0);
    constexpr std::uint32_t first = 0x8013, n = 0x40;
    const int r = ProgramSplitLane(first, n, 4 * n, [](std::uint32_t i) { SetWord(i, Pattern(i)); });
    ASSERT_EQ(r, 1) << ui.LogText();
    for (std::uint32_t k = 0; k < n; ++k) ASSERT_EQ(ChipWord(first + k), Pattern(2 * k + 1)) << std::hex << first + k;
}

TEST_F(IntelBlockLatch, PageFlashLocksAndErases) {
    Use("LH28F160BJE", 74);
    RoundTrip(0x8013, 0x80F0);
    EXPECT_EQ(ChipWord(0x8012), 0xFFFF);
    EXPECT_EQ(ChipWord(0x80F1), 0xFFFF);

    const std::uint32_t starts[] = {0x00, 0x08, 0x10};  // blocks 0, 8, 9 in units of 4 K words
    std::uint8_t marks[3] = {0, 1, 0};
    ASSERT_EQ(SecProtWr74(marks, 3, starts), 1);
    EXPECT_FALSE(board->AnySupplyOn());
    std::uint8_t read[3] = {9, 9, 9};
    ASSERT_EQ(SecProtRd74(read, 3, starts), 1);
    EXPECT_THAT(read, ::testing::ElementsAre(0, 1, 0));

    Fill(0x8100, 0x811F);
    EXPECT_EQ(Run(kCmdProgram), -1) << "a locked block took a page";
    EXPECT_EQ(ChipWord(0x8100), 0xFFFF);
    SubAlgo1 = 0;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_THAT(ui.LogText(), HasSubstr("Block Erase Error!"));

    SubAlgo1 = 1;
    SetChipWord(0x10000, 0x1234);
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1);
    EXPECT_EQ(ChipWord(0x10000), 0xFFFF);
    EXPECT_EQ(ChipWord(0x8013), Pattern(0x8013)) << "the locked block was erased";
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// Algorithm 74's two-die part: a range across the dies' boundary lands on
// both (register 3 = 254, then 253 at half the size), the block erase walks
// the first die's list and then the second's (the next row, its small
// blocks at the top) and erases both dies; the chip erase (A7h D0h) reaches
// the selected first die only. The protection form reads the first die; its
// write selects both dies at once (register 3 = 0), which the package does
// not answer, and the wait ends with -1, socket unpowered.
TEST_F(IntelBlockLatch, PageFlashTwoDies) {
    Use("2xLH28F160BJE", 74);
    // The identifier is read at the first die's base, wherever the range
    // starts (the part answers it at a block's first two words only).
    Fill(0xFFF00, 0x1000FF);
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
    EXPECT_EQ(IdRd, 0xB0u);
    EXPECT_EQ(IdRd2, 0xE9u);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=254", "r4=9", "r1=0", "r2=0", "r6=144", "r0=0", "r6?"}}))
        << ::testing::PrintToString(steps);
    RoundTrip(0xFFF00, 0x1000FF);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    SubAlgo1 = 0;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
    // The second die's last blocks are 4 K words: its erase list reaches them.
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=253"}, {"r1=240", "r2=15", "r6=32", "r6=208"}}))
        << ::testing::PrintToString(steps);

    std::fill(Chip().begin(), Chip().end(), 0x00);
    SubAlgo1 = 1;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0xFFFFF), 0xFFFF);
    EXPECT_EQ(ChipWord(0x100000), 0x0000) << "the chip erase reached the second die";

    const std::uint32_t starts[] = {0x00, 0x08};
    std::uint8_t marks[2] = {0, 1};
    EXPECT_EQ(SecProtWr74(marks, 2, starts), -1);
    EXPECT_FALSE(board->AnySupplyOn());
    std::uint8_t read[2] = {9, 9};
    ASSERT_EQ(SecProtRd74(read, 2, starts), 1);
    EXPECT_THAT(read, ::testing::ElementsAre(0, 0));
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// The three-die flag: each third of the range is its own die (register 3 =
// 254, 253, 251), the erase over three dies clears every die's blocks at
// 3.1 V, and the part is read at 3.0 V.
TEST_F(IntelBlockLatch, PageFlashThreeDies) {
    Use("FLASH74-3DIE", 74);
    RoundTrip(0x1FFF00, 0x2000FF);
    EXPECT_EQ(ChipWord(0x1FFFFF), Pattern(0x1FFFFF));
    EXPECT_EQ(ChipWord(0x200000), Pattern(0x200000)) << "the third die";
    std::fill(Chip().begin(), Chip().end(), 0x00);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=254", "r4=9", "r1=0", "r2=0", "r6=32", "r6=208"},
                                       {"r3=253", "r1=0", "r2=0", "r6=32", "r6=208"},
                                       {"r3=251", "r1=0", "r2=0", "r6=32", "r6=208"},
                                       {"r4=11", "r3=255", "vcc-", "gnd-"}}))
        << ::testing::PrintToString(steps);
    EXPECT_EQ(OpState.VCCP, 31);
    Fill(0x2FFFF0, 0x2FFFFF);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(OpState.VCCP, 30);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// Algorithm 74's steps against an empty socket (the two-die row). A page is 41h and its words at their places in the row;
// a range that starts on the second die selects it (register 3 = 253) before
// its first page. A page size that does not divide the 128-word row, and an
// erase method outside 0-2, are refused before any supply; the lock read
// asks 71h at each block's start.
TEST_F(IntelBlockLatch, PageFlashSteps) {
    const DeviceEntry* row = FindDevice("2xLH28F160BJE");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(FamilyBench::Use(*row, 0, true)) << ui.LogText();
    pg.Page = 32;
    FillWords(0x100020, 0x10003F, Pattern);
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);  // nothing answers
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=11", "r5=0", "vcc+"},
                                       {"r3=254", "r4=9", "r3=253", "r2=16", "r1=0", "r4=9", "r6=65", "r0=32",
                                        "r7=" + std::to_string(Pattern(0x100020) >> 8)},
                                       {"r0=63", "r7=" + std::to_string(Pattern(0x10003F) >> 8),
                                        "r6=" + std::to_string(Pattern(0x10003F) & 0xFF), "r6?", "r7?"},
                                       {"r4=11", "r3=255", "vcc-", "gnd-"}}))
        << ::testing::PrintToString(steps);

    for (const int page : {0, 48, 256}) {
        pg.Page = page;
        EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1) << page;
        EXPECT_EQ(Count("vcc+"), 0) << page;
    }
    SubAlgo1 = 3;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 0);
    EXPECT_EQ(Count("vcc+"), 0);

    std::uint8_t flags[2] = {7, 7};
    const std::uint32_t starts[] = {0x08, 0x10, 0x18};
    EXPECT_EQ(Traced([&] { return SecProtRd74(flags, 2, starts); }), 1);
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"r3=254", "r4=9", "r0=0", "r6=113", "r1=128", "r2=0", "r6?", "r7?", "r1=0", "r2=1", "r6?", "r7?"}}))
        << ::testing::PrintToString(steps);
    EXPECT_EQ(flags[0], 1);  // nothing drives bit 6: it reads clear, as a locked block
    EXPECT_EQ(flags[1], 1);
}

}  // namespace
}  // namespace fennick::test
