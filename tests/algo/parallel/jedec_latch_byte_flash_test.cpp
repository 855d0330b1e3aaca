// The 5 V JEDEC byte flash of the parallel-port models on the simulated
// programmer: the record through the sequencer against the JEDEC NOR model
// behind the latch-bus logic, its own register steps, and its protection
// procedures.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "algo/parallel/jedec_latch_byte_flash.h"
#include "algo/parallel/latch_flash_bench.h"
#include "buffer/device_buffer.h"
#include "catalogue/packages.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 37 + (a >> 8)) ^ 0x5A); }

class ByteFlash72 : public LatchFlashBench {
protected:
    void Bytes(std::uint32_t n) {
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = n - 1;
        for (std::uint32_t a = 0; a < n; ++a) SetBufByte(a, Pattern(a));
    }
    std::vector<std::uint8_t> ChipBytes(std::uint32_t n) { return {Chip().begin(), Chip().begin() + n}; }
    std::vector<std::uint8_t> BufBytes(std::uint32_t n) {
        std::vector<std::uint8_t> v(n);
        for (std::uint32_t a = 0; a < n; ++a) v[a] = GetBufByte(a);
        return v;
    }
};

// Erase, blank check, program, verify and read back past a 64 KB bank,
// compared with the model's array; a stuck bit fails the program at its
// address.
TEST_F(ByteFlash72, TheRoundTripThroughTheSequencer) {
    Use("Am29F040B", 72);
    const std::uint32_t n = 0x12000;
    Bytes(n);
    SetBufByte(0x100, 0xFF);
    Chip()[0x200] = 0x12;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x200], 0xFF);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto input = BufBytes(n);
    EXPECT_EQ(ChipBytes(n), input);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < n; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(BufBytes(n), input);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());

    Use("Am29F040B", 72);
    Bytes(0x400);
    for (std::uint32_t a = 0; a < 0x400; ++a) SetBufByte(a, Pattern(a) & 0x7F);
    faults->stuckBitAddr = 0x321;
    faults->stuckBitMask = 0x80;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, 0x321u);
    EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
}

// The identifier by autoselect and, with device flag 800h, by 12 V on A9
// (pin 34 of the 32-pin DIP).
TEST_F(ByteFlash72, TheIdentifierByCommandOrByA9) {
    for (const std::uint32_t flags : {0u, 0x800u}) {
        SCOPED_TRACE(flags);
        Use("Am29F040B", 72);
        CurDev.DevFlags = flags;
        IdRd = IdRd2 = 0;
        ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1) << ui.LogText();
        EXPECT_EQ(IdRd, 0x01);
        EXPECT_EQ(IdRd2, 0xA4);
        const Steps entry = flags ? Steps{"r3=254", "r4=221", "vpp34+"}
                                  : Steps{"r3=254", "r4=221", "r0=85", "r1=5", "r2=0", "r6=170", "r0=170", "r1=2",
                                          "r2=0", "r6=85", "r0=85", "r1=5", "r2=0", "r6=144"};
        const Steps exit = flags ? Steps{"vpp34-"} : Steps{"r0=0", "r1=0", "r2=0", "r6=240"};
        EXPECT_TRUE(HasRunsInOrder(
            steps, {{"gnd+", "r0=0", "r1=0", "r2=0", "r3=255", "r4=147", "r5=0", "r8=4", "vcc+", "r4=211"},
                    entry,
                    {"r1=0", "r2=0", "r0=0", "r4=223", "r6?", "r4=221", "r0=1", "r4=223", "r6?", "r4=221"},
                    exit,
                    {"r4=147", "r3=255", "vcc-", "gnd-"}}))
            << Join(steps);
    }
}

// Each byte's cycles: AA, 55, A0 and the byte into register 6 in the
// logic's command-cycle mode, or A0 and the byte after the bypass entry,
// then whole-byte polls; a blank byte is not sent; polling mode 6 waits the
// write time and reads nothing back.
TEST_F(ByteFlash72, TheByteProgramStepsOfEachMode) {
    struct Case {
        std::uint32_t flags;
        int pollMode;
        Steps entry, byte;
    };
    const Case cases[] = {
        {0, 7, {"r3=0", "r4=221", "r8=8"}, {"r0=1", "r4=221", "r6=170", "r6=85", "r6=160", "r6=86", "r4=223", "r6?"}},
        {0x200,
         7,
         {"r3=0", "r4=221", "r0=85", "r1=5", "r2=0", "r6=170", "r0=170", "r1=2", "r2=0", "r6=85", "r0=85", "r1=5",
          "r2=0", "r6=32"},
         {"r0=1", "r4=221", "r6=160", "r6=86", "r4=223", "r6?"}},
        {0, 6, {"r3=0", "r4=221", "r8=8"}, {"r0=1", "r4=221", "r6=170", "r6=85", "r6=160", "r6=86", "r4=223", "r0=3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags + c.pollMode);
        Use("Am29F040B", 72);
        CurDev.DevFlags = c.flags;
        CurDev.PollMode = static_cast<std::uint8_t>(c.pollMode);
        Bytes(4);
        SetBufByte(1, 0x56);
        SetBufByte(2, 0xFF);
        ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
        EXPECT_TRUE(HasRunsInOrder(steps, {c.entry, c.byte, {"r4=147", "r3=255", "vcc-", "gnd-"}})) << Join(steps);
        EXPECT_EQ(FindRun(steps, {"r0=2", "r4=221"}), steps.size()) << "the blank byte was sent";
        EXPECT_EQ(Chip()[1], 0x56);
        if (c.pollMode == 6) {
            EXPECT_EQ(CountStep(steps, "r6?"), 0);
        }
    }
    // A byte that never polls correct: ten tries, -1.
    Use("Am29F040B", 72);
    Bytes(1);
    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(CountStep(steps, "r6=160"), 10);
    EXPECT_EQ(CountStep(steps, "r6?"), 10 * 500);
}

// The chip erase at 5555h/2AAAh with one poll a step of socket 0 alone; the
// limit of 2,000 steps gives -1, a confirmed break 3 at once.
TEST_F(ByteFlash72, TheEraseStepsAndItsFailurePaths) {
    Use("Am29F040B", 72);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+", "r4=211", "r3=0", "r4=221", "r0=85", "r1=85", "r2=0", "r6=170",
                                        "r0=170", "r1=42", "r2=0", "r6=85", "r0=85", "r1=85", "r2=0", "r6=128"},
                                       {"r6=16", "r3=254", "r4=223", "r6?", "r4=221"},
                                       {"r3=0", "r4=147", "r3=255", "vcc-", "gnd-"}}))
        << Join(steps);

    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(CountStep(steps, "r4=223"), 2000);
    faults->chipNeverReady = false;
    EXPECT_EQ(Traced([] {
                  AbortReq = 1;
                  return CurAlgoOps.Erase();
              }),
              3);
    EXPECT_EQ(CountStep(steps, "r4=223"), 0);
}

// Three gang sockets on the eight-socket model: the erase waits for socket
// 0, then 1, then 2, and each chip ends erased; a part that never finishes
// fails after the 2,000 steps without the walk moving past the first socket.
TEST_F(ByteFlash72, TheGangEraseWaitsForEachSocketInTurn) {
    Use("Am29F040B", 72, 3);
    for (int n = 1; n <= 2; ++n) board->InsertChip("Am29F040B", sim::MakeChipModel("Am29F040B"), "", n);
    for (int n = 0; n <= 2; ++n) board->Sock(n).chip->Array()[0x1234] = 0x00;
    GangIdx = 2;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=16"}, {"r3=254", "r4=223"}, {"r3=253", "r4=223"}, {"r3=251", "r4=223"}}))
        << Join(steps);
    EXPECT_EQ(FindRun(steps, {"r3=247"}), steps.size()) << "a fourth socket was polled";
    for (int n = 0; n <= 2; ++n) EXPECT_EQ(board->Sock(n).chip->Array()[0x1234], 0xFF) << "socket " << n;

    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(CountStep(steps, "r4=223"), 2000);
    EXPECT_EQ(CountStep(steps, "r3=253"), 0);
    GangIdx = 0;
}

// A package without socket pins in the family's table, and a protection
// procedure past the nine, are refused before any supply is on.
TEST_F(ByteFlash72, UnlistedPackagesAndProceduresAreRefusedUnpowered) {
    Use("Am29F040B", 72);
    const int dip28 = [] {
        for (int row = 0; row < 1000; ++row)
            if (PinInfo(row).PinCount == 28) return row;
        return -1;
    }();
    ASSERT_GE(dip28, 0);
    CurDev.PinStyle = static_cast<std::uint16_t>(dip28);
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size()) << Join(steps);
    EXPECT_TRUE(ui.LogHas("no socket pins for a 28-pin package")) << ui.LogText();

    Use("Am29F040B", 72);
    SubAlgo1 = 9;
    std::vector<std::uint8_t> flags(8, 1);
    EXPECT_EQ(Traced([&] { return PgmSectorProt_72(flags, 8, latch::SectorProtTbl(SubAlgo)); }), 0);
    EXPECT_TRUE(steps.empty()) << Join(steps);
}

// Each procedure on a part that takes it leaves exactly the flagged sectors
// protected (read back by the status routine): the command form (0) and the
// 24h mode with OE# at 12 V (1) on the Macronix part, the A9 forms on both;
// a protected sector then refuses to program and survives the chip erase.
TEST_F(ByteFlash72, TheProceduresProtectTheFlaggedSectors) {
    const std::pair<const char*, int> cases[] = {{"MX29F040", 0},  {"MX29F040", 1},  {"MX29F040", 8},
                                                 {"Am29F040B", 5}, {"Am29F040B", 6}, {"Am29F040B", 8}};
    for (const auto& [part, sub1] : cases) {
        SCOPED_TRACE(std::string(part) + " " + std::to_string(sub1));
        Use(part, 72);
        SubAlgo1 = static_cast<std::uint8_t>(sub1);
        const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
        ASSERT_EQ(sectors.size(), 9u);
        std::vector<std::uint8_t> flags(8, 0);
        flags[1] = flags[7] = 1;
        ASSERT_EQ(Traced([&] { return PgmSectorProt_72(flags, 8, sectors); }), 1) << ui.LogText();
        std::vector<std::uint8_t> read(8, 9);
        ASSERT_EQ(Traced([&] { return RdSectorProt_72(read, 8, sectors); }), 1);
        EXPECT_EQ(read, flags);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
    Chip()[0x10000] = 0x00;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x10000], 0x00);
    EXPECT_EQ(Chip()[0], 0xFF);
    ChipStart = ChipEnd = 0x10001;
    BufStart = BufEnd = 0;
    SetBufByte(0, 0x12);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(Chip()[0x10001], 0xFF);
}

// The stand-in rows of the procedures no named part takes: each row brings
// its procedure (field 15), and the write then leaves exactly the flagged
// sectors protected on the model of the part whose rule it follows. The
// gate-pulse unprotect (2) and the 10 V form (7) move no part here (their
// steps are pinned below): the write fails, with every sector left
// protected by 2's protect-all and none by 7's pulses.
TEST_F(ByteFlash72, EachProcedureStandInRowRunsItsProcedure) {
    const std::pair<const char*, int> rows[] = {{"FLASH8-SP72-P0", 0}, {"FLASH8-SP72-P1", 1}, {"FLASH8-SP72-P2", 2},
                                                {"FLASH8-SP72-P3", 3}, {"FLASH8-SP72-P5", 5}, {"FLASH8-SP72-P6", 6},
                                                {"FLASH8-SP72-P7", 7}};
    for (const auto& [name, sub1] : rows) {
        SCOPED_TRACE(name);
        Use(name, 72);
        EXPECT_EQ(SubAlgo1, sub1);
        const bool moves = sub1 != 2 && sub1 != 7;
        const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
        std::vector<std::uint8_t> flags(8, 0);
        flags[0] = flags[5] = 1;
        EXPECT_EQ(Traced([&] { return PgmSectorProt_72(flags, 8, sectors); }), moves ? 1 : -1) << ui.LogText();
        std::vector<std::uint8_t> read(8, 9);
        ASSERT_EQ(Traced([&] { return RdSectorProt_72(read, 8, sectors); }), 1);
        EXPECT_EQ(read, moves ? flags : std::vector<std::uint8_t>(8, sub1 == 2 ? 1 : 0));
        if (!moves) continue;
        ChipStart = ChipEnd = 0x50010;
        BufStart = BufEnd = 0;
        SetBufByte(0, 0x12);
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(Chip()[0x50010], 0xFF);
    }
}

// The status read takes a group as protected only when it reads exactly 01h:
// on a part whose odd groups also set DQ1 in that read, a protected odd
// group (03h) and an unprotected one (02h) both count as unprotected.
TEST_F(ByteFlash72, OnlyAStatusOfExactlyOneCountsAsProtected) {
    Use("Am29F040B", 72);
    board->InsertChip("Am29F040B", sim::MakeChipModel("FLASH8-GS040"), "");
    SubAlgo1 = 5;
    const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
    std::vector<std::uint8_t> flags(8, 0);
    flags[1] = flags[2] = 1;
    // The write's own verify looks at DQ0 alone, so both sectors pass it.
    ASSERT_EQ(Traced([&] { return PgmSectorProt_72(flags, 8, sectors); }), 1) << ui.LogText();
    std::vector<std::uint8_t> read(8, 9);
    ASSERT_EQ(Traced([&] { return RdSectorProt_72(read, 8, sectors); }), 1);
    EXPECT_EQ(read, (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0, 0, 0}));
}

// The command form and the 24h mode on a part that takes neither: the
// protect phase runs out of tries, -1, and no sector ends protected.
TEST_F(ByteFlash72, ProceduresThePartDoesNotTakeFail) {
    for (const int sub1 : {0, 1}) {
        SCOPED_TRACE(sub1);
        Use("Am29F040B", 72);
        SubAlgo1 = static_cast<std::uint8_t>(sub1);
        std::vector<std::uint8_t> flags(8, 0);
        flags[3] = 1;
        EXPECT_EQ(Traced([&] { return PgmSectorProt_72(flags, 8, latch::SectorProtTbl(SubAlgo)); }), -1);
        std::vector<std::uint8_t> read(8, 9);
        ASSERT_EQ(Traced([&] { return RdSectorProt_72(read, 8, latch::SectorProtTbl(SubAlgo)); }), 1);
        EXPECT_EQ(read, std::vector<std::uint8_t>(8, 0));
    }
}

// Procedure 2 pulses its unprotect on the socket gate, which this part does
// not take: the chip stays protected, and the verify, which reads with the
// sockets enabled, says so (-1) instead of passing on a bus with no part.
TEST_F(ByteFlash72, TheGatePulseUnprotectFailsOnAPartThatStaysProtected) {
    Use("Am29F040B", 72);
    SubAlgo1 = 2;
    const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
    std::vector<std::uint8_t> flags(8, 0);
    flags[2] = 1;
    EXPECT_EQ(Traced([&] { return PgmSectorProt_72(flags, 8, sectors); }), -1);
    // The pulse by its steps: OE# and WE# raised, the gate 0, 255, 0 (5 ms,
    // 10 units, 5 ms), then A9 raised for the verify.
    const Steps pulse = {"r0=98", "r4=211", "vpp32+", "vpp39+", "r3=0",   "r3=255", "r3=0",
                         "r3=255", "vpp32-", "vpp39-", "vpp34+", "r0=2", "r4=219"};
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vpp34-", "r3=255", "r1=0"}, pulse, {"r1=0", "r2=0", "r3=0", "r6?", "r3=255", "vpp34-"}}))
        << Join(steps);
    EXPECT_EQ(CountRun(steps, pulse), 100);
    std::vector<std::uint8_t> read(8, 9);
    ASSERT_EQ(Traced([&] { return RdSectorProt_72(read, 8, sectors); }), 1);
    EXPECT_EQ(read, std::vector<std::uint8_t>(8, 1));
}

// Procedure 0, by its steps: the six cycles ending in 20h, 00h at sector +
// 200h, the toggle wait, the verify at sector + 202h; each phase in its own
// power-up.
TEST_F(ByteFlash72, TheStepsOfTheCommandProcedure) {
    Use("MX29F040", 72);
    SubAlgo1 = 0;
    std::vector<std::uint8_t> flags(8, 0);
    ASSERT_EQ(Traced([&] { return PgmSectorProt_72(flags, 8, latch::SectorProtTbl(SubAlgo)); }), 1) << ui.LogText();
    const Steps sixCycles = {"r0=85",  "r1=5", "r2=0", "r6=170", "r0=170", "r1=2", "r2=0", "r6=85",
                             "r0=85",  "r1=5", "r2=0", "r6=128", "r0=85",  "r1=5", "r2=0", "r6=170",
                             "r0=170", "r1=2", "r2=0", "r6=85",  "r0=85",  "r1=5", "r2=0", "r6=32"};
    Steps protect = sixCycles;
    protect.insert(protect.end(), {"r0=0", "r1=2", "r2=0", "r6=0"});
    Steps unprotect = sixCycles;
    unprotect.insert(unprotect.end(), {"r0=64", "r1=2", "r2=0", "r6=0"});
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+"}, protect, {"r0=2"}, {"r6=240", "r4=147", "r3=255", "vcc-"}, {"vcc+"}, unprotect,
                                       {"r6=240", "r4=147", "r3=255", "vcc-"}}))
        << Join(steps);
    EXPECT_EQ(CountRun(steps, sixCycles), 8 + 1);
}

// Procedure 8, by its steps: 12 V on A9, each sector's address at +2, a
// one-unit write pulse with OE# at 12 V, the verify; the unprotect pulses at
// 42h and verifies every sector at +42h; the three phases in order.
TEST_F(ByteFlash72, TheStepsOfProcedure8) {
    Use("Am29F040B", 72);
    SubAlgo1 = 8;
    view.supplies = {1, 2};
    std::vector<std::uint8_t> flags(8, 0);
    flags[2] = 1;
    ASSERT_EQ(Traced([&] { return PgmSectorProt_72(flags, 8, latch::SectorProtTbl(SubAlgo)); }), 1);
    const Steps protectTry = {"r4=211", "vpp32+", "r4=83", "r4=211", "vpp32-", "r6?"};
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"L1=120", "L2=120", "gnd+"},
                {"r3=0", "r4=221", "r3=0", "r0=2", "vpp34+", "r1=0", "r2=0"},
                protectTry,
                {"r4=211", "vpp34-", "r0=0", "r1=0", "r2=0", "r6=240"},
                {"vpp34+", "r0=66", "r4=211", "vpp32+", "r4=83", "r4=195", "vpp32-", "r1=0", "r2=0", "r0=66", "r6?"},
                {"r4=51", "vpp34-", "r0=0", "r1=0", "r2=0", "r6=240"},
                {"vpp34+", "r1=0", "r2=2"},
                protectTry,
                {"r4=147", "r3=255", "vcc-", "gnd-"}}))
        << Join(steps);
    // 8 sectors protected, then 1; one unprotect pulse frees them all.
    EXPECT_EQ(CountStep(steps, "r4=83"), 8 + 1 + 1);
}

// The RESET# procedure (4) by its steps, on the 40-pin TSOP (RESET# on
// socket pin 14): 60h and 40h at sector + 2 under the write value.
TEST_F(ByteFlash72, TheStepsOfTheResetProcedure) {
    Use("Am29F016D", 72);
    CurDev.DevFlags = 0x2000;
    std::vector<std::uint8_t> flags(32, 0);
    EXPECT_EQ(Traced([&] { return PgmSectorProt_72(flags, 32, latch::SectorProtTbl(SubAlgo)); }), -1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r9=3", "r3=0", "r4=221", "vpp14+", "r6=96"},
                                       {"r0=2", "r1=0", "r2=0", "r6=96", "r0=2", "r1=0", "r2=0", "r6=64", "r4=223",
                                        "r6?", "r4=221"},
                                       {"r6=240", "r3=255", "r9=0", "vpp14-"}}))
        << Join(steps);
}

// Procedure 1's unprotect pulses at the first sector not yet verified, the
// first pulse too: here the first sector starts at 64 KB.
TEST_F(ByteFlash72, TheOeUnprotectPulsesAtTheFirstUnverifiedSector) {
    Use("Am29F040B", 72);
    SubAlgo1 = 1;
    std::vector<std::uint8_t> flags(2, 0);
    const std::vector<std::uint32_t> sectors = {0x10, 0x20};
    Traced([&] { return PgmSectorProt_72(flags, 2, sectors); });
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r0=98", "r6=96"}, {"r1=0", "r2=1", "r0=98", "r6=96", "vpp32-"}}))
        << Join(steps);
}


// Procedure 3: CE#, OE# and A9 at 12 V with a WE# pulse at 1280h frees every
// sector; each sector is then verified in autoselect, entered at the unlock
// addresses, and passes once it reads unprotected. The outcome no longer
// depends on the bytes stored in the sectors.
TEST_F(ByteFlash72, TheCeUnprotectVerifiesEachSectorInAutoselect) {
    for (const std::uint8_t fill : {0xFF, 0x00}) {
        SCOPED_TRACE(fill);
        Use("Am29F040B", 72);
        SubAlgo1 = 3;
        std::fill(Chip().begin(), Chip().end(), fill);
        const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
        std::vector<std::uint8_t> flags(8, 0);
        flags[1] = flags[6] = 1;
        ASSERT_EQ(Traced([&] { return PgmSectorProt_72(flags, 8, sectors); }), 1) << Join(steps);
        const Steps pulse = {"r0=128", "r1=18", "r4=211", "vpp32+", "vpp30+", "vpp34+", "r4=83",
                             "r4=211", "vpp32-", "vpp30-", "vpp34-"};
        const Steps verify = {"r0=85", "r1=5",   "r2=0", "r6=170", "r0=170", "r1=2",   "r2=0", "r6=85",
                              "r0=85", "r1=5",   "r2=0", "r6=144", "r0=130", "r1=0",   "r2=0", "r6?"};
        EXPECT_TRUE(HasRunsInOrder(steps, {pulse, verify, {"r6=240", "r4=51"}})) << Join(steps);
        EXPECT_EQ(CountRun(steps, pulse), 1);
        std::vector<std::uint8_t> read(8, 9);
        ASSERT_EQ(Traced([&] { return RdSectorProt_72(read, 8, sectors); }), 1);
        EXPECT_EQ(read, flags);
        EXPECT_EQ(Chip()[0x10082], fill);
    }
}

// Procedure 7: the supplies at 10 V, A9 and OE# raised, the protect pulse
// of 110 units at sector + 42h between 5 ms waits, the unprotect pulse of
// 10 ms at 42h read back under 195 with the sockets on for each read. Both
// pulses sit at the same A6 = A1 = 1 address and differ only in width; the
// 5 V part, whose identifier voltage starts at 11.5 V, takes neither: its
// protect verify reads the erased array, the unprotect runs out of its 100
// passes, -1, and no sector ends protected.
TEST_F(ByteFlash72, TheStepsOfProcedure7) {
    Use("Am29F040B", 72);
    SubAlgo1 = 7;
    view.supplies = {1, 2};
    view.waitsFrom = 1000;
    const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
    std::vector<std::uint8_t> flags(8, 0);
    flags[4] = 1;
    EXPECT_EQ(Traced([&] { return PgmSectorProt_72(flags, 8, sectors); }), -1);
    const Steps protectTry = {"r4=211", "vpp32+", "wait 6000", "r4=83", "r4=211", "vpp32-", "wait 6000", "r6?"};
    const Steps unprotectTry = {"r0=66", "r4=211", "vpp32+", "r4=83", "wait 11000", "r4=195", "vpp32-",
                                "r1=0",  "r2=0",   "r0=66",  "r3=0",  "r6?",        "r3=255"};
    EXPECT_TRUE(HasRunsInOrder(steps, {{"L1=100", "L2=100", "gnd+"},
                                       {"r3=0", "r0=66", "vpp34+", "r1=0", "r2=0"},
                                       protectTry,
                                       {"r4=211", "vpp34-", "vpp34+"},
                                       unprotectTry,
                                       {"r4=51", "vpp34-", "r4=147", "r3=255", "vcc-", "gnd-"}}))
        << Join(steps);
    EXPECT_EQ(CountRun(steps, protectTry), 8);
    EXPECT_EQ(CountRun(steps, unprotectTry), 100);
    std::vector<std::uint8_t> read(8, 9);
    ASSERT_EQ(Traced([&] { return RdSectorProt_72(read, 8, sectors); }), 1);
    EXPECT_EQ(read, std::vector<std::uint8_t>(8, 0));
}


}  // namespace
}  // namespace fennick::test
