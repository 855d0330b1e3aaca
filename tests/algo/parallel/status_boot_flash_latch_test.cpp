// 16-bit boot-block flash with a status register on the latch bus of the
// parallel-port models: the catalogue rows with their parts in the socket
// end to end, the status decoding, the time-outs, and the record's own
// steps on the bus.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "algo/parallel/latch_flash_bench.h"
#include "algo/parallel/status_boot_flash_latch.h"
#include "core/log.h"
#include "core/result.h"

namespace fennick::test {
namespace {

constexpr int kAlgo = 369;

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x2D3Bu + (a >> 7)) ^ 0x5AA5); }

class StatusBootFlash : public LatchFlashBench {
protected:
    void Fill(std::uint32_t first, std::uint32_t last) { FillWords(first, last, Pattern); }
};

struct Part {
    const char* name;
    std::uint32_t first, last;  // parameter and main blocks on both sides of a boundary
};
constexpr Part kParts[] = {
    {"28F640C3B", 0x7F80, 0x8107},    // the last parameter block into the first main block
    {"28F640C3T", 0x3F7F80, 0x3F8107},  // the last main block into the first parameter block
    {"LH28F640BF", 0x3F7F85, 0x3F8107},  // pages: a range that starts and ends inside one
};

// Erase, blank check, program, verify and read give back the input, on both
// layouts and in page mode; every block starts locked and is unlocked first.
TEST_F(StatusBootFlash, RoundTrip) {
    for (const Part& p : kParts) {
        SCOPED_TRACE(p.name);
        Use(p.name, kAlgo);
        std::fill(Chip().begin(), Chip().end(), 0x3C);
        svBlankBeforePgm.Set(0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
        Fill(p.first, p.last);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = p.first - 8; a <= p.last + 8; ++a)
            ASSERT_EQ(ChipWord(a), a < p.first || a > p.last ? 0xFFFF : Pattern(a)) << std::hex << a;
        for (std::uint32_t i = 0; i <= p.last - p.first; ++i) SetWord(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = p.first; a <= p.last; ++a) ASSERT_EQ(Word(a - p.first), Pattern(a)) << std::hex << a;
        EXPECT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
        EXPECT_EQ(IdRd, static_cast<int>(dev.MfgId));
        EXPECT_EQ(IdRd2, static_cast<int>(dev.DevId));
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A stuck bit is reported at its word; a part that never gets ready fails
// the program and the erase (-1) with the socket unpowered.
TEST_F(StatusBootFlash, StuckBitAndTimeOuts) {
    for (const char* name : {"28F640C3B", "LH28F640BF"}) {
        SCOPED_TRACE(name);
        Use(name, kAlgo);
        svBlankBeforePgm.Set(0);
        Fill(0x100, 0x17F);
        faults->stuckBitAddr = 0x123;
        faults->stuckBitMask = 0x04;
        for (std::uint32_t i = 0; i < 0x80; ++i) SetWord(i, static_cast<std::uint16_t>(Pattern(0x100 + i) & ~0x04));
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.CurAddr, 0x123u);
        faults->stuckBitMask = 0;

        faults->chipNeverReady = true;
        EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
        ui.log.clear();
        EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
        EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Erase time out!"));
        EXPECT_EQ(Count("r6=32"), 1);  // the first block ends it
        faults->chipNeverReady = false;
    }
}

// An erase whose block ends with the erase error (bit 5) stops there with
// -1 and the socket unpowered, in word mode and in page mode alike: the
// blocks before it are erased, the failing one and those after it keep
// their cells.
TEST_F(StatusBootFlash, AnEraseErrorEndsTheErase) {
    struct Case {
        const char* name;
        std::uint32_t failing, next;  // word addresses of block 9 and block 10
    };
    for (const Case& c : {Case{"28F640C3B", 0x10000, 0x18000}, Case{"LH28F640BF", 0x48000, 0x50000}}) {
        SCOPED_TRACE(c.name);
        Use(c.name, kAlgo);
        std::fill(Chip().begin(), Chip().end(), 0x3C);
        faults->failStatusBlock = 9;
        ui.log.clear();
        EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
        EXPECT_THAT(ui.log, ::testing::Contains(std::string(" Erase Error")));
        EXPECT_EQ(OpState.CurAddr, c.failing);
        EXPECT_EQ(Count("r6=32"), 10);
        EXPECT_EQ(ChipWord(c.failing - 1), 0xFFFF);
        EXPECT_EQ(ChipWord(c.failing), 0x3C3C);
        EXPECT_EQ(ChipWord(c.next), 0x3C3C);
        faults->failStatusBlock = -1;
        EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(ChipWord(c.next), 0xFFFF);
    }
}

// The decoding of the status after ready, in word and page mode; the erase
// error counts in both.
TEST_F(StatusBootFlash, StatusDecoding) {
    struct Case {
        std::uint32_t flags, status;
        int result;
        const char* line;
    };
    const Case cases[] = {
        {0, 0x80, 1, ""},
        {0, 0x90, -1, " Word Program Error!"},
        {0, 0x88, -1, " Vpp Low Detect!"},
        {0, 0xA0, -1, " Erase Error"},
        {0x400, 0x90, -1, " Page Program Error!"},
        {0x400, 0xA0, -1, " Erase Error"},
        {0x400, 0x88, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CurDev.DevFlags = c.flags;
        OpState.read_d = c.status;
        ui.log.clear();
        EXPECT_EQ(StatusFlash369(), c.result);
        if (*c.line) EXPECT_THAT(ui.log, ::testing::Contains(std::string(c.line)));
        else EXPECT_THAT(ui.log, ::testing::IsEmpty());
    }
}

// A SubAlgo without a block layout is refused before any supply.
TEST_F(StatusBootFlash, UnknownLayoutIsRefusedUnpowered) {
    Use("28F640C3B", kAlgo);
    SubAlgo = 2;
    for (auto entry : {CurAlgoOps.Program, CurAlgoOps.Erase}) {
        EXPECT_EQ(Traced(entry), -1);
        EXPECT_EQ(Count("vcc+"), 0) << Join(steps);
    }
}

// The power-up, the unlock of 135 blocks, word programming (40h, the high
// byte, the low byte, status reads) with blank words skipped, and the erase
// of the blocks in the layout's order.
TEST_F(StatusBootFlash, WordModeSteps) {
    Use("28F640C3T", kAlgo);
    svBlankBeforePgm.Set(0);
    Fill(0x3F8000, 0x3F8001);
    SetWord(1, 0xFFFF);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_EQ(Count("r6=96"), 135);
    EXPECT_EQ(Count("r6=64"), 1);  // the blank word is not sent
    EXPECT_EQ(Count("vcc+"), 1);   // socket pin 3 stays off
    const auto w = Pattern(0x3F8000);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=255", "r4=10", "r5=0", "vcc+", "r4=11", "r3=254", "r0=0", "r1=128", "r2=63"},
                                       {"vpp13+", "r4=9", "r1=0", "r2=0", "r6=96", "r6=208"},
                                       {"r1=240", "r2=63", "r6=96", "r6=208", "r0=0", "r1=128", "r2=63"},
                                       {"r0=0", "r6=64", "r7=" + std::to_string(w >> 8), "r6=" + std::to_string(w & 0xFF),
                                        "r4=3", "r6?", "r7?", "r4=9"},
                                       {"vpp13-", "r3=255", "r4=11", "vcc-"}}))
        << Join(steps);

    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_EQ(Count("r6=32"), 135);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r1=0", "r2=0", "r6=32", "r6=208", "r4=3", "r6?"},
                                       {"r1=128", "r2=0", "r6=32"},
                                       {"r1=128", "r2=63", "r6=32"},
                                       {"r1=144", "r2=63", "r6=32"},
                                       {"r1=240", "r2=63", "r6=32"}}))
        << Join(steps);

    // The bottom part: eight 1000h-word blocks first, then 8000h steps.
    Use("28F640C3B", kAlgo);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r1=0", "r2=0", "r6=32"},
                                       {"r1=16", "r2=0", "r6=32"},
                                       {"r1=112", "r2=0", "r6=32"},
                                       {"r1=128", "r2=0", "r6=32"},
                                       {"r1=0", "r2=1", "r6=32"}}))
        << Join(steps);
}

// Page mode: register 8 = 2 at set-up, 41h and every word of the page (its
// cells outside the range as FFFFh), then status reads; the supply through
// socket pin 3, its channel ramped to 1.8 V before VCC and down after it,
// with device flag bit 9.
TEST_F(StatusBootFlash, PageModeAndPin3Supply) {
    Use("LH28F640BF", kAlgo);
    svBlankBeforePgm.Set(0);
    Fill(0x3F8002, 0x3F8003);
    view.supplies = {3};
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_EQ(Count("r6=65"), 1);
    EXPECT_EQ(Count("r0=" + std::to_string(0x1F)), 1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=254", "r8=2"},
                                       {"r4=9", "r6=65", "r0=0", "r7=255", "r6=255", "r0=1", "r7=255", "r6=255", "r0=2",
                                        "r7=" + std::to_string(Pattern(0x3F8002) >> 8)},
                                       {"r0=31", "r7=255", "r6=255", "r4=3", "r6?", "r7?", "r4=9"}}))
        << Join(steps);
    EXPECT_EQ(Count("vcc+"), 1);  // socket pin 3 stays off
    EXPECT_EQ(ChipWord(0x3F8002), Pattern(0x3F8002));

    CurDev.DevFlags |= 0x200;
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
    EXPECT_EQ(Count("vcc+"), 2);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=10", "r5=0", "vcc+", "L3=11"}, {"L3=18", "vcc+"}, {"vcc-", "L3=18", "L3=17"}, {"L3=10", "vcc-", "gnd-"}}))
        << Join(steps);
}

}  // namespace
}  // namespace fennick::test
