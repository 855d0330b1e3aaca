// Page-program flash with bank and sector protection on the latch bus of
// the parallel-port models: the MX29F16 parts in byte mode end to end, the
// page's own steps through the FIFO, and both protection kinds.
#include "algo/parallel/page_program_latch.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "algo/parallel/latch_flash_bench.h"
#include "core/result.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 0x3Bu + (a >> 7)) ^ 0x96); }

class PageProgramLatch : public LatchFlashBench {
protected:
    void SetUp() override {
        LatchFlashBench::SetUp();
        view.writes.insert(12);
        view.reads.insert(9);
    }
    static void Fill(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = last - first;
        for (std::uint32_t i = 0; i <= last - first; ++i) SetBufByte(i, Pattern(first + i));
    }
};

// Erase, blank check, program, verify and read give back the input over a
// range that starts inside a page and crosses a 64 KB bank; the chip's
// array holds it byte for byte (A-1 the lowest line); a stuck bit fails.
TEST_F(PageProgramLatch, RoundTripAndStuckBit) {
    for (const auto& [name, algo] : {std::pair{"MX29F1610AMC", 42}, std::pair{"MX29L3211MC", 73}}) {
        SCOPED_TRACE(name);
        Use(name, algo);
        std::fill(Chip().begin(), Chip().end(), 0x00);
        Fill(0xFF40, 0x1013F);
        svBlankBeforePgm.Set(0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0xFF40; a <= 0x1013F; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << std::hex << a;
        for (std::uint32_t i = 0; i < 0x200; ++i) SetBufByte(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0xFF40; a <= 0x1013F; ++a) ASSERT_EQ(GetBufByte(a - 0xFF40), Chip()[a]) << std::hex << a;
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());

        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Fill(0x400, 0x47F);
        for (std::uint32_t i = 0; i < 0x80; ++i) SetBufByte(i, static_cast<std::uint8_t>(Pattern(0x400 + i) & 0xF7));
        faults->stuckBitAddr = 0x413;
        faults->stuckBitMask = 0x08;
        Run(kCmdProgram);
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.CurAddr, 0x413u);
        faults->stuckBitAddr = ~0u;
    }
}

// A page goes into the FIFO with its last byte twice, then the program
// command at doubled addresses (AAAAh, 5554h), the page's address, the
// burst with its count, and the poll at the page's last byte. The
// identifier is read at doubled addresses too. A page size of 0 is refused
// before any supply.
TEST_F(PageProgramLatch, PageSteps) {
    Use("MX29F1610AMC", 42);
    Fill(0x10080, 0x100FF);
    const std::string last = "r12=" + std::to_string(Pattern(0x100FF));
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=143", "r5=8", "vcc+", "r8=1"},
                                       {"r3=0", "r2=1", "r5=8"},
                                       {"r12=" + std::to_string(Pattern(0x10080))},
                                       {last, last, "r4=133", "r0=170", "r1=170", "r9=170", "r0=84", "r1=85", "r9=85",
                                        "r0=170", "r1=170", "r9=160", "r0=128", "r1=0", "r2=1", "r4=137", "r5=11"},
                                       {"r7=0", "r6=128", "r4=143", "r5=8", "r0=255", "r1=0", "r2=1", "r9?"},
                                       {"r4=143", "r5=0", "r3=255", "vcc-", "gnd-"}}))
        << ::testing::PrintToString(steps);
    EXPECT_EQ(Count(last), 2);

    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
    EXPECT_EQ(IdRd, 0xC2u);
    EXPECT_EQ(IdRd2, 0xF1u);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=254", "r4=133"}, {"r9=144", "r4=143", "r0=0", "r1=0", "r9?", "r0=2"}}))
        << ::testing::PrintToString(steps);

    pg.Page = 0;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(Count("vcc+"), 0);

    // A package the logic does not lead to (the 48-pin TSOP of the same part).
    pg.Page = 128;
    CurDev.PinStyle = 228;
    for (const auto& op : {CurAlgoOps.Program, CurAlgoOps.Erase, CurAlgoOps.ReadId}) {
        EXPECT_EQ(Traced(op), -1);
        EXPECT_EQ(Count("vcc+"), 0);
    }
}

// Algorithm 42 protects the first bank and leaves the last one; the read
// reports both, and the protected bank no longer takes a page. Algorithm 73
// protects the flagged sectors of its table after unprotecting them all.
TEST_F(PageProgramLatch, BankAndSectorProtection) {
    Use("MX29F1610AMC", 42);
    const std::uint8_t set[2] = {1, 0};
    ASSERT_EQ(Traced([&] { return PgmSecProt_42(set); }), 1);
    std::uint8_t read[2] = {7, 7};
    ASSERT_EQ(Traced([&] { return RdSecProt_42(read); }), 1);
    EXPECT_EQ(read[0], 1);
    EXPECT_EQ(read[1], 0);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r2=0", "r3=254", "r4=133"}, {"r2=63"}})) << ::testing::PrintToString(steps);
    std::fill(Chip().begin(), Chip().end(), 0xFF);
    Fill(0x100, 0x17F);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(Run(kCmdProgram), -1);  // the page never reads back

    // A top-bank part (device code 83h) has one flag: bank 63, with 12 V on
    // socket pin 16 while it is written, and its addresses not doubled.
    pg.DevId = 0x83;
    const std::uint8_t top[1] = {1};
    EXPECT_EQ(Traced([&] { return PgmSecProt_42(top); }), 1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vpp16+"},
                                       {"r4=197", "r0=85", "r1=85", "r9=170", "r0=170", "r1=42", "r9=85"},
                                       {"r2=63", "r0=0", "r1=0", "r9=32", "r4=207", "r9?"},
                                       {"vpp16-"}}))
        << ::testing::PrintToString(steps);
    EXPECT_EQ(Count("r9=32"), 1);

    Use("MX29L3211MC", 73);
    // The table of the part's sub-algorithm: sixteen 256 KB groups.
    const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(static_cast<int>(SubAlgo));
    ASSERT_EQ(sectors.size(), 17u);
    std::uint8_t flags[16] = {0, 1, 0, 1};
    ASSERT_EQ(Traced([&] { return PgmSectorProt_73(flags, 16, sectors); }), 1);
    EXPECT_GE(Count("r9=176"), 1);  // B0h at the last sector of the unprotect
    std::uint8_t got[16];
    std::fill(std::begin(got), std::end(got), 7);
    ASSERT_EQ(Traced([&] { return RdSectorProt_73(got, 16, sectors); }), 1);
    EXPECT_THAT(got, ::testing::ElementsAre(0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

}  // namespace
}  // namespace fennick::test
