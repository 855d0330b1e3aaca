// The JEDEC flash records of the parallel-port models on the SO44 adapter
// (80): the high-voltage lines that the records take from the adapter reach
// the part's A9, OE# and CE#, so the sector protection acts on the part.
// The round trips of these rows are in the sweep.
#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "algo/parallel/jedec_acc_flash.h"
#include "algo/parallel/jedec_latch_a9_flash.h"
#include "algo/parallel/latch_flash_bench.h"
#include "core/sv_fields.h"

namespace fennick::test {
namespace {

class AdapterFlash : public LatchFlashBench {
protected:
    // The 12 V switchings of the last traced entry (each "vppN+" and "vppN-").
    int HighLineSteps() const {
        return static_cast<int>(
            std::count_if(steps.begin(), steps.end(), [](const std::string& s) { return s.starts_with("vpp"); }));
    }
    latch::SectorProtRoutine Routine46(const std::string& name) {
        for (auto& [n, r] : JedecAccFlashProtRoutines())
            if (n == name) return r;
        return {};
    }
};

// Record 46 word-wide: the protection write (A9 protect, A9 and OE# unprotect)
// on socket pins 43 and 16 leaves the flagged sectors protected, the status
// read gives them back, and a protected sector refuses programming.
TEST_F(AdapterFlash, TheAccFamilyProtectsThroughTheSo44Lines) {
    for (const char* part : {"Am29F400BB(SO44)", "Am29F400BT(SO44)"}) {
        SCOPED_TRACE(part);
        Use(part, 46);
        EXPECT_EQ(CurDev.AdtNo, 80u);
        const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
        const int count = static_cast<int>(sectors.size()) - 1;
        ASSERT_EQ(count, 11);
        std::vector<std::uint8_t> flags(count, 0);
        flags[1] = flags[10] = 1;
        ASSERT_EQ(Traced([&] { return Routine46("PgmSectorProt_46")(flags, count, sectors); }), 1) << ui.LogText();
        EXPECT_GT(Count("vpp43+"), 0);
        EXPECT_GT(Count("vpp16+"), 0);
        EXPECT_EQ(Count("vpp7+"), 0);
        std::vector<std::uint8_t> read(count, 9);
        ASSERT_EQ(Traced([&] { return Routine46("RdSectorProt_46")(read, count, sectors); }), 1);
        EXPECT_EQ(read, flags);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
    // The last part (top boot) has sector 10 at word 3E000h: its words refuse
    // the program and the erase, the others are erased.
    SetChipWord(0x3E010, 0x1234);
    SetChipWord(0x100, 0x5678);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x3E010), 0x1234);
    EXPECT_EQ(ChipWord(0x100), 0xFFFF);
    FillWords(0x3E000, 0x3E001, [](std::uint32_t) { return 0x0F0F; });
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, 0x3E000u);
    EXPECT_EQ(ChipWord(0x3E000), 0xFFFF);
}

// The stand-ins of adapters 92, 150, 107 and 162 (our routing): the erase
// raises each adapter's ACC line (model 3, where this part takes it), and
// the protection procedure of the row (A9 and OE#, or RESET# where the
// adapter has no OE# line) leaves the flagged sectors protected.
TEST_F(AdapterFlash, TheAccFamilyOnTheOtherAdapters) {
    struct Case {
        const char* part;
        const char* acc;
        const char* protect;
    };
    for (const Case c : {Case{"FLASH16-ADT92", "vpp14+", "vpp28+"}, Case{"FLASH16-ADT150", "vpp31+", "vpp28+"},
                         Case{"FLASH16-ADT107", "vpp18+", "vpp26+"}, Case{"FLASH16-ADT162", "vpp5+", "vpp2+"}}) {
        SCOPED_TRACE(c.part);
        Use(c.part, 46, 3);
        ChipStart = 0;
        ChipEnd = CurDev.Size - 1;
        EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
        EXPECT_EQ(Count(c.acc), 1) << Join(steps);
        const std::vector<std::uint32_t> sectors = latch::SectorProtTbl(SubAlgo);
        const int count = static_cast<int>(sectors.size()) - 1;
        std::vector<std::uint8_t> flags(count, 0);
        flags[2] = flags[30] = 1;
        ASSERT_EQ(Traced([&] { return Routine46("PgmSectorProt_46")(flags, count, sectors); }), 1) << ui.LogText();
        EXPECT_GT(Count(c.protect), 0) << Join(steps);
        std::vector<std::uint8_t> read(count, 9);
        ASSERT_EQ(Traced([&] { return Routine46("RdSectorProt_46")(read, count, sectors); }), 1);
        EXPECT_EQ(read, flags);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// Records 20 and 22 in byte mode: the A9 protection of record 20 with 11.5 V
// on A9 (43) and OE# (16) through the same adapter; a protected sector
// survives the chip erase.
TEST_F(AdapterFlash, TheA9FamilyProtectsThroughTheSo44Lines) {
    Use("Am29F400BB(SO44-x8)", 20);
    const auto sectors = latch::SectorProtTbl(SubAlgo);
    ASSERT_EQ(sectors.size(), 12u);
    std::vector<std::uint8_t> flags(11, 0);
    flags[0] = flags[7] = 1;
    ASSERT_EQ(Traced([&] { return PgmSectorProt_20(flags, 11, sectors); }), 1) << ui.LogText();
    EXPECT_GT(Count("vpp43+"), 0);
    EXPECT_GT(Count("vpp16+"), 0);
    std::vector<std::uint8_t> read(11, 9);
    ASSERT_EQ(Traced([&] { return RdSectorProt_20(read, 11, sectors); }), 1);
    EXPECT_EQ(read, flags);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    Chip()[0] = 0x00;
    Chip()[0x4000] = 0x00;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0x00);
    EXPECT_EQ(Chip()[0x4000], 0xFF);
}

// The adapter family (27) on adapters 80, 81 and 234: the identifier
// read with 12 V on A9 (socket pin 19) gives the part's codes, and the
// protection write (procedure 3: protect pulses with OE#, pin 41, at 12 V,
// the unprotect pulse at 42h) leaves exactly the flagged sectors protected.
TEST_F(AdapterFlash, TheAdapterFamilyReachesEachAdaptersLines) {
    // The SO44 stand-in of adapter 80 takes its 12 V identifier on pin 7.
    Use("FLASH8-ADT80-SO44", 27);
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x01);
    EXPECT_EQ(IdRd2, 0xD5);
    EXPECT_GT(Count("vpp7+"), 0);

    // The 48-pin stand-in of adapter 81 takes it on pin 17.
    Use("FLASH8-ADT81-T48", 27);
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1) << ui.LogText();
    EXPECT_EQ(IdRd2, 0xD5);
    EXPECT_GT(Count("vpp17+"), 0);

    Use("Am29F080B", 27);
    EXPECT_EQ(CurDev.AdtNo, 234u);
    ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x01);
    EXPECT_EQ(IdRd2, 0xD5);
    EXPECT_GT(Count("vpp19+"), 0);
    const auto sectors = latch::SectorProtTbl(SubAlgo);
    ASSERT_EQ(sectors.size(), 17u);
    std::vector<std::uint8_t> flags(16, 0);
    flags[3] = 1;
    EXPECT_EQ(Traced([&] { return PgmSectorProt_27(flags, 16, sectors); }), 1) << ui.LogText();
    EXPECT_GT(Count("vpp41+"), 0);
    std::vector<std::uint8_t> read(16, 9);
    ASSERT_EQ(Traced([&] { return RdSectorProt_27(read, 16, sectors); }), 1);
    EXPECT_EQ(read, flags);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// The page-mode record (24) on adapter 81, one row for each line of the
// adapter's table: the identifier read raises A9 alone, on socket pin 19 in
// the 40-pin package and on 17 in the others. Program and erase raise no
// 12 V line, so the 48-pin package, whose adapter lines have no CE#, loses
// nothing: a page goes in and the erase clears it.
TEST_F(AdapterFlash, ThePageRecordTakesA9FromEachPackageLineOfAdapter81) {
    struct Case {
        const char* part;
        const char* a9;
    };
    for (const Case c : {Case{"FLASH8-PAGE41-A81-T40", "vpp19+"}, Case{"FLASH8-PAGE41-A81-T48", "vpp17+"}}) {
        SCOPED_TRACE(c.part);
        Use(c.part, 24);
        EXPECT_EQ(CurDev.AdtNo, 81u);
        ASSERT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1) << ui.LogText();
        EXPECT_EQ(Count(c.a9), 1) << Join(steps);
        EXPECT_EQ(HighLineSteps(), 2) << Join(steps);

        ChipStart = BufStart = 0x100;
        ChipEnd = BufEnd = 0x1FF;
        for (std::uint32_t a = 0x100; a <= 0x1FF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + 3));
        ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
        EXPECT_EQ(HighLineSteps(), 0) << Join(steps);
        for (std::uint32_t a = 0x100; a <= 0x1FF; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << std::hex << a;
        EXPECT_EQ(Chip()[0xFF], 0xFF);
        EXPECT_EQ(Chip()[0x200], 0xFF);
        ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
        EXPECT_EQ(HighLineSteps(), 0) << Join(steps);
        EXPECT_EQ(Chip()[0x150], 0xFF);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

}  // namespace
}  // namespace fennick::test
