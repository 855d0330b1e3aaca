// MAX 7000S EPLDs by JTAG: every translator in range and one to one with
// positions worked by hand, the field kinds as pure functions, and the parts
// on simulated programmers: a JEDEC file through program and read back, the
// double verify, compare lines, security, a stuck cell, refusals and an abort.
#include <gmock/gmock.h>

#include <map>
#include <set>
#include <string>

#include "algo/cpld/max7000s_jtag.h"
#include "algo/cpld/max7000s_xlat.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "jtag_pld_bench.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

struct XlatCase {
    int subAlgo, subAlgo1, pins;
    std::uint32_t size;
    Runs unmapped;  // fuses of the map without a cell
};

const XlatCase kXlats[] = {
    {0, 0, 44, 15106, {}},
    {0, 1, 44, 14672, {}},
    {0, 2, 44, 15033, {{15009, 7}}},
    {0, 3, 44, 15074, {}},
    {1, 0, 44, 30746, {}},
    {1, 1, 44, 29424, {}},
    {1, 1, 84, 29488, {}},
    {1, 2, 44, 30609, {{30585, 7}}},
    {1, 3, 44, 30682, {}},
    {2, 0, 84, 62840, {{62228, 612}}},
    {2, 1, 84, 62840, {{56320, 6520}}},
    {2, 2, 100, 62840, {{56320, 6520}}},
    {2, 3, 84, 62840, {}},
};

// Every fuse lies inside the map once, every cell inside rows 2 to 94 of the
// row length once, the program-only clears touch no cell of a field, and the
// fuses without a cell are exactly the stated ones.
TEST(Max7000sTranslators, InRangeAndOneToOne) {
    for (const XlatCase& c : kXlats) {
        SCOPED_TRACE(testing::Message() << c.subAlgo << "/" << c.subAlgo1 << "/" << c.pins);
        const auto t = MakeMax7kSTranslator(c.subAlgo, c.subAlgo1, c.pins);
        ASSERT_TRUE(t);
        std::set<std::uint32_t> fuses;
        std::set<std::pair<int, int>> cells;
        for (const Max7kSField& f : t->fields) {
            for (int s = 0; s < Max7kSFieldFuses(f); ++s) {
                const std::uint32_t fuse = f.fuse + static_cast<std::uint32_t>(s);
                ASSERT_LT(fuse, c.size);
                EXPECT_TRUE(fuses.insert(fuse).second) << "fuse " << fuse << " twice";
            }
            for (const auto& cell : Max7kSFieldCells(f)) {
                ASSERT_GE(cell.first, 2);
                ASSERT_LT(cell.first, kMax7kSRows);
                ASSERT_GE(cell.second, 0);
                ASSERT_LT(cell.second, t->rowLength);
                EXPECT_TRUE(cells.insert(cell).second)
                    << "cell " << cell.first << "," << cell.second << " of fuse " << f.fuse;
            }
        }
        for (const auto& cell : t->clears) EXPECT_FALSE(cells.count(cell)) << cell.first << "," << cell.second;
        EXPECT_EQ(Max7kSUnmapped(*t, c.size), c.unmapped);
        // The product-term array comes first and is 88 fuses a column.
        EXPECT_EQ(t->mainFields, static_cast<std::size_t>(80 * (2 << c.subAlgo)));
    }
    EXPECT_FALSE(MakeMax7kSTranslator(3, 0, 44));
    EXPECT_FALSE(MakeMax7kSTranslator(0, 4, 44));
}

// The first cell of a fuse, or (-1, -1).
std::pair<int, int> CellOf(const Max7kSTranslator& t, std::uint32_t fuse) {
    for (const Max7kSField& f : t.fields)
        if (fuse >= f.fuse && fuse < f.fuse + static_cast<std::uint32_t>(Max7kSFieldFuses(f))) {
            const auto cells = Max7kSFieldCells(f);
            return f.kind <= 3 ? cells[fuse - f.fuse] : cells[0];
        }
    return {-1, -1};
}

// Positions worked from the field lists by hand.
TEST(Max7000sTranslators, LiteralPositions) {
    struct Pos {
        int subAlgo, subAlgo1, pins;
        std::uint32_t fuse;
        int row, column;
    };
    for (const Pos p : {
             Pos{0, 0, 44, 0, 2, 0},            // LAB 0 term 0 input 0
             Pos{0, 0, 44, 7040 + 88, 2, 104},  // LAB 1 term 1
             Pos{0, 0, 44, 87, 89, 0},          // the last input of a term
             Pos{0, 0, 44, 14304, 90, 103},     // macrocell 16
             Pos{0, 0, 44, 14601, 10, 85},      // select 18 runs down from row 11
             Pos{0, 0, 44, 14672, 18, 86},      // select 36: the second column set
             Pos{0, 0, 44, 14819, 8, 84},       // fixed: rows 11-8 of column 84
             Pos{0, 0, 44, 14851, 94, 0},       // I/O 0, second part
             Pos{0, 0, 44, 15105, 17, 81},      // the last tail fuse
             Pos{0, 3, 44, 14942, 93, 103},     // I/O pairs, second half
             Pos{0, 1, 44, 14609, 94, 0},       // B map: I/O 0 along row 94 backwards
             Pos{0, 2, 44, 15016, 6, 83},
             Pos{1, 0, 44, 0, 2, 80},  // LAB 0 of the 4-LAB part
             Pos{1, 0, 44, 7040, 2, 0},
             Pos{1, 0, 44, 29056 + 8 * 36, 30, 181},
             Pos{1, 0, 44, 30714, 2, 199},
             Pos{1, 2, 44, 30198, 94, 81},  // C map: e(0) = 81
             Pos{2, 3, 84, 56320, 90, 240},
             Pos{2, 3, 84, 58125, 44, 320},  // the single fuse of select block 0
             Pos{2, 3, 84, 58112 + 126 * 2, 29, 320},
             Pos{2, 3, 84, 62227, 15, 356},
             Pos{2, 3, 84, 62228 + 6 * 11 + 4, 94, 315},  // LAB 0, k = 11: w = 75
             Pos{2, 3, 84, 62839, 33, 395},
         }) {
        SCOPED_TRACE(p.fuse);
        const auto t = MakeMax7kSTranslator(p.subAlgo, p.subAlgo1, p.pins);
        ASSERT_TRUE(t);
        EXPECT_EQ(CellOf(*t, p.fuse), std::make_pair(p.row, p.column));
    }
}

class Max7000sFields : public ::testing::Test {
protected:
    void SetUp() override {
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        InitOpState();
        OpState.blankchar = OpState.secchar = 1;
        t.rowLength = 183;
    }
    void TearDown() override { FreeBuffers(); }
    int Cell(int row, int column) { return GetBufBit(kMax7kSImage + static_cast<std::uint32_t>(row * 183 + column)); }
    void SetCell(int row, int column, int v) {
        SetBufBit(kMax7kSImage + static_cast<std::uint32_t>(row * 183 + column), v);
    }
    TempDir dir;
    Max7kSTranslator t;
};

// A 2-bit code programs X, Y, Z as 4, 5, 0, 7 and reads them back; the
// pattern 6 (and any other) reads as 0.
TEST_F(Max7000sFields, CodeFieldPatterns) {
    const Max7kSField f{100, 10, 20, 1, 9};
    for (int v = 0; v < 4; ++v) {
        SetBufBit(100, v & 1);
        SetBufBit(101, v >> 1);
        ASSERT_EQ(XlatFieldMax7kS_297(t, f, 1), 1);
        constexpr int kPattern[4] = {4, 5, 0, 7};
        EXPECT_EQ(Cell(11, 21) | Cell(11, 20) << 1 | Cell(10, 24) << 2, kPattern[v]) << v;
        SetBufBit(100, 1 - (v & 1));
        ASSERT_EQ(XlatFieldMax7kS_297(t, f, 2), 1);
        EXPECT_EQ(GetBufBit(100) | GetBufBit(101) << 1, v);
    }
    SetCell(11, 21, 0);
    SetCell(11, 20, 1);
    SetCell(10, 24, 1);  // pattern 6
    ASSERT_EQ(XlatFieldMax7kS_297(t, f, 2), 1);
    EXPECT_EQ(GetBufBit(100) | GetBufBit(101) << 1, 0);
}

// One-cold selects hold their value as the one clear cell, down or up the
// column; erased they pass a blank check (value 0), and a set one fails it
// at its fuse. An inverted cell stores NOT fuse.
TEST_F(Max7000sFields, OneColdAndInvertedFields) {
    const Max7kSField down{200, 11, 30, 1, 6}, wide{300, 20, 40, 1, 7}, inverted{400, 5, 5, 1, 4};
    SetBufBit(200, 1);
    SetBufBit(201, 0);                                           // value 2
    for (std::uint32_t f : {300u, 301u, 302u}) SetBufBit(f, 1);  // value 7
    SetBufBit(400, 1);
    for (const auto* f : {&down, &wide, &inverted}) ASSERT_EQ(XlatFieldMax7kS_297(t, *f, 1), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Cell(11 - i, 30), i == 2 ? 0 : 1) << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Cell(20 + i, 40), i == 7 ? 0 : 1) << i;
    EXPECT_EQ(Cell(5, 5), 0);
    for (std::uint32_t f : {200u, 201u, 300u, 301u, 302u, 400u}) SetBufBit(f, 1 - GetBufBit(f));
    for (const auto* f : {&down, &wide, &inverted}) ASSERT_EQ(XlatFieldMax7kS_297(t, *f, 2), 1);
    EXPECT_EQ(GetBufBit(200) << 1 | GetBufBit(201), 2);
    EXPECT_EQ(GetBufBit(300) << 2 | GetBufBit(301) << 1 | GetBufBit(302), 7);
    EXPECT_EQ(GetBufBit(400), 1);
    // Erased cells are blank for every kind.
    for (int r = 2; r < 30; ++r)
        for (int c = 0; c < 50; ++c) SetCell(r, c, 1);
    for (const auto* f : {&down, &wide, &inverted}) EXPECT_EQ(XlatFieldMax7kS_297(t, *f, 0), 1);
    SetCell(9, 30, 0);
    EXPECT_EQ(XlatFieldMax7kS_297(t, down, 0), -1);
    EXPECT_EQ(OpState.FailAddr, 200u);
}

// Program of the full image: the clears of the B map go in after the fields.
TEST_F(Max7000sFields, ProgramOnlyClears) {
    const Max7kSTranslator b = XlatMax7032SB_297();
    for (std::uint32_t f = 0; f < 14672; ++f) SetBufBit(f, 1);
    for (int r = 0; r < kMax7kSRows; ++r)
        for (int c = 0; c < 183; ++c) SetCell(r, c, 1);
    ASSERT_EQ(RunMax7kSTranslator(b, 1, 14672), 1);
    for (auto [r, c] : {std::pair{10, 84}, {19, 84}, {2, 83}, {6, 83}, {93, 0}, {93, 75}, {93, 103}, {93, 178}})
        EXPECT_EQ(Cell(r, c), 0) << r << "," << c;
    EXPECT_EQ(Cell(93, 1), 1);
    ASSERT_EQ(RunMax7kSTranslator(b, 3, 14672), 1) << "the clears are not checked";
}

class Max7000sChip : public JtagPldChip, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        JtagPldChip::SetUp();
        Select("EPM7032S", GetParam());
    }
    void Fill(int v) { ClearFuses(v); }
    static int Pattern(std::uint32_t f) { return (f * 5 + f / 11) % 4 != 0 ? 1 : 0; }
    // A cell of the chip: 23 bytes a row.
    int ChipCell(int row, int column) {
        return (Chip()[static_cast<std::size_t>(row * 23 + column / 8)] >> (column % 8)) & 1;
    }
};

// A JEDEC file goes in and comes back unchanged. Erase and program leave
// the signature row as it was and program clears one bit of row 0.
TEST_P(Max7000sChip, JedecFileRoundTrip) {
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, Pattern(f));
    const std::vector<std::uint8_t> before = Chip();  // the signature row as the part came
    ExpectJedecFileRoundTrip({}, [&] {
        for (int c = 0; c < 183; ++c) {
            EXPECT_EQ(ChipCell(0, c), c == 82 ? 0 : 1) << c;
            EXPECT_EQ(ChipCell(1, c), (before[static_cast<std::size_t>(23 + c / 8)] >> (c % 8)) & 1) << c;
        }
    });
    EXPECT_THAT(ui.trace, ::testing::Contains("Tpg = 009, 020"));
}

// A differing fuse fails the verify with its number; the compare file holds
// one line for each differing fuse.
TEST_P(Max7000sChip, VerifyAndCompareNameEachFuse) {
    Fill(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SetBufBit(300, 0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetBufBit(300, 1);
    SetBufBit(14900, 0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("300(12Ch)")) << ui.LogText();
    ASSERT_EQ(Run(kCmdCompare), 1) << ui.LogText();
    const std::string cmp = FileText(std::string(dir.path()) + "/COMPARE.TXT");
    EXPECT_THAT(cmp, ::testing::HasSubstr("0000012Ch:(01)-(00)"));
    EXPECT_THAT(cmp, ::testing::HasSubstr("00003A34h:(00)-(01)"));
}

// A secured chip reads as erased (a programmed one no longer verifies) and
// takes no program; an erase frees it.
TEST_P(Max7000sChip, SecuredChipHidesItsCellsUntilErased) {
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, Pattern(f));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(ChipCell(1, 83), 0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << "a secured chip senses its rows as erased";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipCell(1, 83), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// A cell that stays 1 fails the verify at its fuse.
TEST_P(Max7000sChip, StuckCellIsReportedAtItsFuse) {
    Fill(1);
    SetBufBit(88, 0);  // row 2, column 1: byte 46, bit 1
    faults->stuckBitAddr = 46;
    faults->stuckBitMask = 0x02;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1) << "the verify after programming finds it";
    EXPECT_TRUE(ui.LogHas("88(58h)")) << ui.LogText();
}

// Another signature text, or no chip: refused before any row, unpowered.
TEST_P(Max7000sChip, ARefusedSignatureTouchesNoRow) {
    Chip()[23] ^= 0x01;  // row 1, column 0: the first bit of "A"
    const std::vector<std::uint8_t> before = Chip();
    Fill(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas(" Invalid Chip ID")) << ui.LogText();
    EXPECT_EQ(Chip(), before);
    Fill(1);
    EXPECT_EQ(Run(kCmdRead), -1);
    for (std::uint32_t f = 0; f < dev->Size; ++f) ASSERT_EQ(GetBufBit(f), 1) << "a refused read keeps the map";
    board->Sock().chip.reset();
    EXPECT_EQ(Run(kCmdRead), -1);
}

// Yes to "Abort?": programming stops after the row in flight (its progress
// wait follows its pulse), and a read broken off leaves the map as it was.
TEST_P(Max7000sChip, AbortStopsBeforeTheNextRow) {
    Fill(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    const std::vector<std::uint8_t> before = Chip();
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    EscOnTrace esc("RevId = ");
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i / 23 != 2) {
            ASSERT_EQ(Chip()[i], before[i]) << "byte " << i << ": only row 2 went in";
        }
    }
    EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    for (std::uint32_t f = 0; f < dev->Size; ++f) ASSERT_EQ(GetBufBit(f), 0) << "a broken-off read keeps the map";
}

// A size, variant or adapter without a row switches nothing on.
TEST_P(Max7000sChip, AVariantWithoutARowIsRefusedUnpowered) {
    struct Case {
        int subAlgo, subAlgo1;
        std::uint32_t adapter;
        const char* text;
    };
    for (const Case c :
         {Case{3, 0, 82, "Wrong setting!"}, Case{0, 4, 82, "Wrong setting!"}, Case{0, 0, 99, "Wrong adapter!"}}) {
        SCOPED_TRACE(c.text);
        SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        SubAlgo1 = static_cast<std::uint8_t>(c.subAlgo1);
        CurDev.AdtNo = c.adapter;
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas(c.text)) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
    }
}

// With the insertion test on, the seated PLCC44 part is seen.
TEST_P(Max7000sChip, InsertionTestSeesTheSeatedChip) {
    svInsertTest.Set(1);
    Fill(1);
    EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, Max7000sChip, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

// Every size, variant and adapter: a pattern goes in and comes back; the
// fuses without a cell are logged as neither written nor checked.
class Max7000sParts : public FamilyBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(Max7000sParts, PatternRoundTrip) {
    ui.traceVisible = true;
    svInsertTest.Set(0);
    const DeviceEntry* dev = FindDevice(GetParam());
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
    const auto t = MakeMax7kSTranslator(SubAlgo, SubAlgo1, dev->PinStyle == 890 ? 44 : 84);
    ASSERT_TRUE(t);
    const Runs unmapped = Max7kSUnmapped(*t, dev->Size);
    auto held = [&](std::uint32_t f) {
        for (const auto& [first, count] : unmapped)
            if (f >= first && f < first + count) return false;
        return true;
    };
    auto pattern = [](std::uint32_t f) { return (f * 3 + f / 7) % 5 != 0 ? 1 : 0; };
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, pattern(f));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t f = 0; f < dev->Size; ++f)
        if (held(f)) SetBufBit(f, 1 - pattern(f));
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    std::uint32_t wrong = 0;
    for (std::uint32_t f = 0; f < dev->Size; ++f)
        if (GetBufBit(f) != pattern(f)) ++wrong;
    EXPECT_EQ(wrong, 0u);
    for (const auto& [first, count] : unmapped) {
        const std::string range = "Fuses " + std::to_string(first) + " to " + std::to_string(first + count - 1);
        EXPECT_TRUE(ui.LogHas(range + " have no cell in this device: they were not written.")) << ui.LogText();
        EXPECT_TRUE(ui.LogHas(range + " have no cell in this device: they were not checked.")) << ui.LogText();
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, Max7000sParts,
                         ::testing::Values("EPM7032S(B)", "EPM7032S(C)", "EPM7032S(D)", "EPM7064S", "EPM7064S(B)",
                                           "EPM7064S(C)", "EPM7064S(D)", "EPM7128S", "EPM7128S(TQFP100)", "EPM7128S(A)",
                                           "EPM7128S(B)", "EPM7128S(C)"),
                         [](const auto& info) { return DeviceTestName(info.param); });

}  // namespace
}  // namespace fennick::test
