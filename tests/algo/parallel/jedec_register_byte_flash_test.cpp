// The 5 V JEDEC byte flash records of the bus-register frame on the
// simulated parallel-port programmer: round trips against the JEDEC NOR
// model, the register steps of each record, and record 6's 12 V sector
// protection.
#include "algo/parallel/jedec_register_byte_flash.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "algo/parallel/latch_flash_bench.h"
#include "buffer/device_buffer.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 29 + (a >> 9)) ^ 0xA5); }

class RegisterByteFlash : public LatchFlashBench {
protected:
    void Range(std::uint32_t first, std::uint32_t n) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = first + n - 1;
        for (std::uint32_t a = first; a < first + n; ++a) SetBufByte(a, Pattern(a));
    }
    std::vector<std::uint8_t> ChipBytes(std::uint32_t first, std::uint32_t n) {
        return {Chip().begin() + first, Chip().begin() + first + n};
    }
    std::vector<std::uint8_t> BufBytes(std::uint32_t first, std::uint32_t n) {
        std::vector<std::uint8_t> v(n);
        for (std::uint32_t a = 0; a < n; ++a) v[a] = GetBufByte(first + a);
        return v;
    }
};

// Erase, blank check, program, verify and read back across a 64 KB bank, for
// each polling kind; the chip's array equals the buffer; a stuck bit fails
// the program at its address.
TEST_F(RegisterByteFlash, RoundTripsOfRecords6And56) {
    struct Case {
        const char* name;
        int algo;
        std::uint32_t first, n;
    };
    const Case cases[] = {
        {"Am29F040B(SP)", 6, 0xF000, 0x12000},
        {"Am29F010B(SP)", 6, 0, 0x5000},
        {"Am29F010B(BUS)", 56, 0x100, 0x4000},
        {"Am29F040B(BUS)", 56, 0, 0x11000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.name, c.algo);
        Range(c.first, c.n);
        Chip()[c.first + 3] = 0x12;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Chip()[c.first + 3], 0xFF);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto input = BufBytes(c.first, c.n);
        EXPECT_EQ(ChipBytes(c.first, c.n), input);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < c.n; ++a) SetBufByte(c.first + a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(BufBytes(c.first, c.n), input);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());

        Use(c.name, c.algo);
        Range(0, 0x300);
        for (std::uint32_t a = 0; a < 0x300; ++a) SetBufByte(a, Pattern(a) & 0x7F);
        faults->stuckBitAddr = 0x2A1;
        faults->stuckBitMask = 0x80;
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.CurAddr, 0x2A1u);
        faults->stuckBitMask = 0;
    }
}

// Record 6's set-up and byte steps: 12 V levels, register 9 after the
// ground, register 8 = 4 before VCC, the idle code after; the byte as AAh,
// 55h, A0h and the data in the command-cycle mode, then DQ7 reads under
// 223; record 56 with SubAlgo1 1 polls DQ6 under one 223 code.
TEST_F(RegisterByteFlash, TheProgramStepsOfRecords6And56) {
    Use("Am29F040B(SP)", 6);
    SubAlgo = 18;  // the register-9 option
    Range(0, 3);
    SetBufByte(1, 0xFF);
    view.supplies = {1, 2};
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"L1=120", "L2=120", "gnd+", "r9=1", "r0=0", "r1=0", "r2=0", "r3=255", "r4=147",
                                        "r5=0", "r8=4", "vcc+", "r4=211"},
                                       {"r8=8", "r3=0", "r4=221", "r1=0", "r2=0"},
                                       {"r0=0", "r4=221", "r6=170", "r6=85", "r6=160", "r6=165", "r4=223", "r6?"},
                                       {"r0=2", "r4=221", "r6=170"},
                                       {"r4=147", "r3=255", "vcc-", "gnd-"}}))
        << Join(steps);
    EXPECT_EQ(FindRun(steps, {"r0=1", "r4=221"}), steps.size()) << "the blank byte was sent";

    Use("Am29F040B(BUS)", 56);
    Range(0, 1);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r8=4", "r9=0", "vcc+"}, {"r6=160", "r6=165", "r4=223", "r6?", "r6?"}}))
        << Join(steps);
    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(CountStep(steps, "r6?"), 1 + 10);
}

// The chip erase: the six cycles at 5555h/2AAAh with the bank kept, then one
// status read a step until bit 7; 900 steps for record 6, 50 for record 56;
// a confirmed break gives 3.
TEST_F(RegisterByteFlash, TheEraseBudgets) {
    for (const auto& [name, algo, budget] : {std::tuple{"Am29F040B(SP)", 6, 900}, {"Am29F010B(BUS)", 56, 50}}) {
        SCOPED_TRACE(name);
        Use(name, algo);
        ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
        EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=0", "r4=221", "r0=85", "r1=85", "r6=170", "r0=170", "r1=42", "r6=85",
                                            "r0=85", "r1=85", "r6=128"},
                                           {"r6=16", "r4=223", "r6?", "r4=221"}}))
            << Join(steps);
        faults->chipNeverReady = true;
        EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
        EXPECT_EQ(CountStep(steps, "r4=223"), budget);
        faults->chipNeverReady = false;
        EXPECT_EQ(Traced([] {
                      AbortReq = 1;
                      return CurAlgoOps.Erase();
                  }),
                  3);
    }
}

// Record 344 works on 40000h-7FFFFh whatever the range: the program erases
// sectors 4-7 first (the lower half survives), the read fills the buffer's
// upper half (at the read supply, also for the verify), the identifier comes
// by autoselect; the bypass row sends only A0h and the byte.
TEST_F(RegisterByteFlash, Record344WorksOnTheUpperHalf) {
    for (const char* name : {"Am29F040B(HI)", "Am29F040B(HI-BYPASS)"}) {
        SCOPED_TRACE(name);
        Use(name, 344);
        Range(0, 0x80000);
        Chip()[0x100] = 0x11;
        Chip()[0x50000] = 0x22;
        ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x100], 0x11);
        EXPECT_EQ(ChipBytes(0x40000, 0x40000), BufBytes(0x40000, 0x40000));
        EXPECT_EQ(CountRun(steps, {"r0=0", "r1=0", "r6=48"}), 4);
        const bool bypass = std::string(name).find("BYPASS") != std::string::npos;
        if (bypass) {
            EXPECT_EQ(FindRun(steps, {"r4=221", "r6=160", "r6=" + std::to_string(Pattern(0x40000))}) < steps.size(),
                      true)
                << Join(steps);
            EXPECT_EQ(CountStep(steps, "r8=8"), 0);
        }
        for (std::uint32_t a = 0x40000; a < 0x80000; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Traced([] { return CurAlgoOps.Read(2); }), 1) << ui.LogText();
        EXPECT_EQ(ChipBytes(0x40000, 0x40000), BufBytes(0x40000, 0x40000));
        // The verify after a program reads at the read supply too.
        pg.Vccp = static_cast<decltype(pg.Vccp)>((OpState.VCCV + 1) * 10);
        ASSERT_EQ(Traced([] { return CurAlgoOps.Read(1); }), 1) << ui.LogText();
        EXPECT_EQ(OpState.VCCP, OpState.VCCV);
    }
    IdRd = IdRd2 = 0;
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
    EXPECT_EQ(IdRd, 0x01);
    EXPECT_EQ(IdRd2, 0xA4);
}

// Record 344's erase scans every byte of each sector: sectors dirty only at
// their end or in their middle are erased.
TEST_F(RegisterByteFlash, Record344ErasesEverySectorThatIsDirtyAnywhere) {
    Use("Am29F040B(HI)", 344);
    Chip()[0x2FFFF] = 0x00;
    Chip()[0x70123] = 0x5A;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x2FFFF], 0xFF);
    EXPECT_EQ(Chip()[0x70123], 0xFF);
}

// Record 6's 12 V protection with the A9/OE# procedure: exactly the flagged
// sectors end protected and read back so; a protected sector then refuses
// to program; the protect pulses run with A9 at 12 V at each sector + 2.
TEST_F(RegisterByteFlash, Record6ProtectsTheFlaggedSectors) {
    Use("Am29F040B(SP)", 6);
    const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
    ASSERT_EQ(sectors.size(), 9u);
    std::vector<std::uint8_t> flags(8, 0);
    flags[1] = flags[6] = 1;
    ASSERT_EQ(Traced([&] { return SecProtWr6(flags, 8, sectors); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(
        steps,
        {{"r3=0", "vpp34+", "r0=2", "r1=0", "r2=0", "r4=211", "vpp32+", "r4=83", "r4=211", "vpp32-", "r4=195", "r6?"},
         {"r0=66", "vpp34+", "r4=211", "vpp32+", "r4=83", "r4=211", "vpp32-", "r4=195", "r1=0", "r2=0", "r6?"},
         {"r4=51", "vpp34-"},
         {"vpp34+", "r0=2", "r1=0", "r2=1"},
         {"r4=147", "r3=255", "vcc-", "gnd-"}}))
        << Join(steps);
    std::vector<std::uint8_t> read(8, 9);
    ASSERT_EQ(Traced([&] { return SecProtRd6(read, 8, sectors); }), 1);
    EXPECT_EQ(read, flags);
    EXPECT_TRUE(ui.LogHas("Manufacturer Code : 01h")) << ui.LogText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());

    Range(0x10000, 4);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip()[0x10000], 0xFF);
}

// The SubAlgo-22 die id: SubAlgo1 1 reads it at address 3 with 12 V on A9
// (the model gives 0: procedure B, which needs the fourth pin); on adapter
// 80 that pin is not defined and the write is refused before any supply.
TEST_F(RegisterByteFlash, TheDieIdPicksTheProcedure) {
    Use("Am29F040B(SP)", 6);
    SubAlgo1 = 1;
    std::vector<std::uint8_t> flags(8, 0);
    Traced([&] { return SecProtWr6(flags, 8, latch::SectorProtTbl(SubAlgo)); });
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=211", "r3=0", "vpp34+", "r4=131", "r0=3", "r6?", "vpp34-"},
                                       {"r1=16", "r2=1", "r4=211", "vpp32+", "vpp30+", "r4=83"}}))
        << Join(steps);

    Use("Am29F040B(SP)", 6);
    SubAlgo1 = 2;
    CurDev.AdtNo = 80;
    EXPECT_EQ(Traced([&] { return SecProtWr6(flags, 8, latch::SectorProtTbl(SubAlgo)); }), -1);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size()) << Join(steps);
    EXPECT_TRUE(ui.LogHas("has no pins on adapter 80")) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
