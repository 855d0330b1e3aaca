// MAX 7000 EPLDs in parallel mode: every translator in range and one to
// one, the field kinds, and the EPM7032 on simulated programmers through a
// JEDEC file, security, a refused signature and an abort.
#include "algo/cpld/max7000.h"

#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "algo/cpld/max7000_xlat.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "jtag_pld_bench.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

struct XlatCase {
    const char* what;
    XlatDevice dev;
};

const XlatCase kXlats[] = {
    {"296 2 LABs", {296, 0, 0, 44, 14672, "EPM7032"}},
    {"296 2 LABs, 15033 fuses", {296, 0, 0, 44, 15033, "EPM7032V"}},
    {"296 4 LABs, 44 pins, list 0", {296, 1, 0, 44, 29424, "EPM7064"}},
    {"296 4 LABs, 84 pins, list 2", {296, 1, 2, 84, 29488, "EPM7064"}},
    {"296 4 LABs, 30609 fuses", {296, 1, 0, 44, 30609, "EPM7064V"}},
    {"296 8 LABs, 100 pins", {296, 3, 1, 100, 59168, "EPM7128"}},
    {"296 EPM7128S", {296, 3, 0, 84, 62703, "EPM7128S"}},
    {"299, 84 pins", {299, 0, 0, 84, 59777, "EPM7128E"}},
    {"299, 160 pins, list 1", {299, 0, 1, 160, 59873, "EPM7128E"}},
    {"295 2 LABs", {295, 0, 0, 44, 14672, "EPM7032"}},
    {"295 4 LABs, 84 pins, list 2", {295, 1, 2, 84, 29488, "EPM7064"}},
    {"295 6 LABs, 84 pins", {295, 2, 1, 84, 44376, "EPM7096"}},
    {"295 8 LABs", {295, 3, 0, 84, 59136, "EPM7128"}},
};

// Every fuse of a translator lies inside the map and has its own cells, no
// two fields share an image bit, and the program-only clears touch no cell
// of a field.
TEST(Max7000Translators, InRangeAndOneToOne) {
    for (const XlatCase& c : kXlats) {
        SCOPED_TRACE(c.what);
        const auto t = MakeMax7kTranslator(c.dev);
        ASSERT_TRUE(t);
        std::map<std::uint32_t, std::uint32_t> owner;  // image bit -> fuse
        std::vector<bool> fuses(c.dev.size, false);
        for (const XlatField& f : t->fields) {
            for (int s = 0; s < f.w; ++s) {
                const std::uint32_t fuse = f.fuse + static_cast<std::uint32_t>(s);
                ASSERT_LT(fuse, c.dev.size);
                EXPECT_FALSE(fuses[fuse]) << "fuse " << fuse << " twice";
                fuses[fuse] = true;
            }
            for (int i = 0; i < f.n; ++i) {
                const std::uint32_t bit = f.bit + kMax7kColumns * static_cast<std::uint32_t>(i);
                ASSERT_GE(bit, kMax7kMainBase);
                ASSERT_LT(bit, kMax7kMainBase + kMax7kImageBits);
                EXPECT_TRUE(owner.emplace(bit, f.fuse).second) << "image bit " << bit << " of fuse " << f.fuse;
            }
        }
        for (std::uint32_t bit : t->clears) EXPECT_FALSE(owner.count(bit)) << "clear on a cell, bit " << bit;
        // Every fuse of the map is placed, set by a read, or stated to have no cell.
        for (std::uint32_t f : t->readOnes) {
            EXPECT_FALSE(fuses[f]);
            fuses[f] = true;
        }
        for (const auto& [first, count] : t->unmapped)
            for (std::uint32_t f = first; f < first + count; ++f) {
                ASSERT_LT(f, c.dev.size);
                EXPECT_FALSE(fuses[f]) << "fuse " << f << " placed and without a cell";
                fuses[f] = true;
            }
        EXPECT_EQ(std::count(fuses.begin(), fuses.end(), false), 0);
    }
    // Sub-algorithms and lists outside the tables have no translator.
    EXPECT_FALSE(MakeMax7kTranslator({296, 2, 0, 44, 20000, "X"}));
    EXPECT_FALSE(MakeMax7kTranslator({296, 1, 3, 44, 29424, "X"}));
    EXPECT_FALSE(MakeMax7kTranslator({296, 1, 0, 100, 29424, "X"}));
    EXPECT_FALSE(MakeMax7kTranslator({295, 4, 0, 84, 59136, "X"}));
}

TEST(Max7000Translators, BitHelpers) {
    EXPECT_EQ(RevBits(0b1101, 4), 0b1011u);
    EXPECT_EQ(RevBits(0xFF01, 8), 0x80u);
    EXPECT_EQ(LowOnesCount(0b1011, 4), 2);
    EXPECT_EQ(LowOnesCount(0xF, 4), 4);
    EXPECT_EQ(OneZeroMask(37), ~(1u << 5));
}

class Max7000Fields : public ::testing::Test {
protected:
    void SetUp() override {
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        InitOpState();
        OpState.blankchar = OpState.secchar = 1;
    }
    void TearDown() override { FreeBuffers(); }
    TempDir dir;
};

// A blank map programs the stored-inverted macrocell row as zeros; a
// one-cold select of value 5 is 1101 1111, reversed in groups 2 and 3; an
// image select with two cleared bits reads as the lower one.
TEST_F(Max7000Fields, KindsProgramAndReadAsStored) {
    const auto t = MakeMax7kTranslator({296, 1, 0, 44, 29424, "EPM7064"});
    ASSERT_TRUE(t);
    for (std::uint32_t f = 0; f < 29424; ++f) SetBufBit(f, 1);
    // Field 0 of LAB 0 (group 0) = 5, field 18 (group 2) = 5.
    for (std::uint32_t base : {28928u, 28928u + 54u}) {
        SetBufBit(base, 1);
        SetBufBit(base + 1, 0);
        SetBufBit(base + 2, 1);
    }
    ASSERT_EQ(RunTranslator(*t, 1), 1);
    const auto image = [](int lab, int row, int column, bool second) {
        return (second ? kMax7kSecondBase + 2960u * static_cast<std::uint32_t>(lab)
                       : kMax7kMainBase + 8640u * static_cast<std::uint32_t>(lab)) +
               80u * static_cast<std::uint32_t>(row) + static_cast<std::uint32_t>(column);
    };
    for (int m = 0; m < 16; ++m) EXPECT_EQ(GetBufBit(image(0, 100, 5 * m, false)), 0) << "macrocell " << m;
    EXPECT_EQ(GetBufBit(image(0, 99, 5, false)), 1);
    auto pattern = [&](int row) {
        unsigned v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<unsigned>(GetBufBit(image(0, row + i, 75, true))) << i;
        return v;
    };
    EXPECT_EQ(pattern(29), 0xDFu);
    EXPECT_EQ(pattern(11), RevBits(0xDF, 8));
    // Clear bits 2 and 6 of field 0: the value read is 2 (binary 010).
    for (int i = 0; i < 8; ++i) SetBufBit(image(0, 29 + i, 75, true), i == 2 || i == 6 ? 0 : 1);
    ASSERT_EQ(RunTranslator(*t, 2), 1);
    EXPECT_EQ(GetBufBit(28928), 0);
    EXPECT_EQ(GetBufBit(28929), 1);
    EXPECT_EQ(GetBufBit(28930), 0);
    EXPECT_EQ(GetBufBit(0), 1) << "the main array came back";
}

// A read of the 2-LAB variant with 15033 fuses sets the fuses without a
// cell to 1; a compare accepts every fuse.
TEST_F(Max7000Fields, VariantReadSetsCelllessFuses) {
    const auto t = MakeMax7kTranslator({296, 0, 0, 44, 15033, "EPM7032V"});
    ASSERT_TRUE(t);
    for (std::uint32_t f = 15009; f <= 15015; ++f) SetBufBit(f, 0);
    ASSERT_EQ(RunTranslator(*t, 2), 1);
    for (std::uint32_t f = 15009; f <= 15015; ++f) EXPECT_EQ(GetBufBit(f), 1) << f;
}

class Max7000Chip : public JtagPldChip, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        JtagPldChip::SetUp();
        Select("EPM7032", GetParam());
    }
    void Fill(int v) { ClearFuses(v); }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// A JEDEC file goes in and comes back unchanged: program, verify, read back
// into a cleared buffer, save.
TEST_P(Max7000Chip, JedecFileRoundTrip) {
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, (f * 5 + f / 11) % 4 != 0 ? 1 : 0);
    ExpectJedecFileRoundTrip();
    EXPECT_THAT(ui.trace, ::testing::Contains("Tpg:009, 020"));
}

// A differing fuse fails the verify with its number; the compare file holds
// one line for it.
TEST_P(Max7000Chip, VerifyAndCompareNameTheFuse) {
    Fill(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SetBufBit(300, 0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetBufBit(300, 1);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("300(12Ch)")) << ui.LogText();
    ASSERT_EQ(Run(kCmdCompare), 1) << ui.LogText();
    const std::string cmp = Slurp(std::string(dir.path()) + "/COMPARE.TXT");
    EXPECT_THAT(cmp, ::testing::HasSubstr("0000012Ch:(01)-(00)"));
    EXPECT_EQ(std::count(cmp.begin(), cmp.end(), '\n'), 3) << cmp;
}

TEST_P(Max7000Chip, SecuredChipHidesItsCellsUntilErased) {
    Fill(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// Another signature text, or no chip at all: refused before any row.
TEST_P(Max7000Chip, ARefusedSignatureTouchesNoRow) {
    Chip()[0] ^= 0x01;  // the signature row's first cells
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    board->Sock().chip.reset();
    EXPECT_EQ(Run(kCmdRead), -1);
}

// Yes to "Abort?" while a row goes in: the row is not pulsed.
TEST_P(Max7000Chip, AbortStopsBeforeTheNextPulse) {
    Fill(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    const std::vector<std::uint8_t> before = Chip();
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    EscOnTrace esc("RevId:");
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_EQ(Chip(), before);
}

// A variant, adapter or package without a row switches nothing on.
TEST_P(Max7000Chip, AVariantWithoutARowIsRefusedUnpowered) {
    struct Case {
        int subAlgo;
        std::uint32_t adapter;
        const char* text;
    };
    for (const Case c : {Case{2, 82, "Wrong setting!"}, Case{5, 82, "Wrong setting!"}, Case{0, 99, "No pin assignment"},
                         Case{3, 82, "No pin assignment"}}) {
        SCOPED_TRACE(c.adapter);
        SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        CurDev.AdtNo = c.adapter;
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas(c.text)) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
    }
}

// With the insertion test on, a seated PLCC44 part is seen through its
// ground and supply pins and the operation goes ahead.
TEST_P(Max7000Chip, InsertionTestSeesTheSeatedChip) {
    svInsertTest.Set(1);
    Fill(1);
    EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("Socket is empty")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, Max7000Chip, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

// The 4-, 6- and 8-LAB parts on the row-register and row-address records:
// a pattern goes in and comes back, and an erase clears it. A 4-bit select holds at most 12 on its
// 13 cells (9 on 10), so the pattern keeps those fields below 8.
struct TripCase {
    const char* device;
    std::uint32_t selectFirst, selectStride;  // 4-bit select fields, LAB stride 36 fields
};

class Max7000Family : public FamilyBench, public ::testing::WithParamInterface<TripCase> {};

TEST_P(Max7000Family, PatternRoundTrip) {
    ui.traceVisible = true;
    svInsertTest.Set(0);
    const DeviceEntry* dev = FindDevice(GetParam().device);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
    auto pattern = [&](std::uint32_t f) {
        const auto& c = GetParam();
        if (c.selectStride && f >= c.selectFirst && f < c.selectFirst + 8 * 36 * c.selectStride &&
            (f - c.selectFirst) % c.selectStride == 0)
            return 0;
        return (f * 3 + f / 7) % 5 != 0 ? 1 : 0;
    };
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, pattern(f));
    svEraseBeforePgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, 1 - pattern(f));
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    std::uint32_t wrong = 0;
    for (std::uint32_t f = 0; f < dev->Size; ++f)
        if (GetBufBit(f) != pattern(f)) ++wrong;
    EXPECT_EQ(wrong, 0u);
    // The erase frees the programmed chip and leaves its signature readable.
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Parts, Max7000Family,
                         ::testing::Values(TripCase{"EPM7064", 0, 0}, TripCase{"EPM7128", 57856, 4},
                                           TripCase{"EPM7128E", 58112, 5}, TripCase{"EPM7096", 43392, 4}),
                         [](const auto& info) {
                             std::string n = info.param.device;
                             return n;
                         });

}  // namespace
}  // namespace fennick::test
