// The JTAG PLD with a column-select register on simulated programmers: its
// fuse map, a JEDEC file through program and read back, blank check,
// security, a stuck cell, an abort and a foreign identifier.
#include <gmock/gmock.h>

#include <set>

#include "algo/cpld/jtag_column_pld.h"
#include "engine/op_state.h"
#include "mapped_pld_bench.h"

namespace fennick::test {
namespace {

// Columns, signature and architecture rows reach every fuse once.
TEST(JtagColumnPldMap, InRangeAndOneToOne) {
    std::set<std::uint32_t> seen;
    auto add = [&seen](int kind, int n) {
        for (int i = 0; i < n; ++i) {
            const std::uint32_t f = FuseOf_294(kind, i);
            EXPECT_LT(f, 5892u);
            EXPECT_TRUE(seen.insert(f).second) << "fuse " << f << " twice";
        }
    };
    for (int c = 0; c < kColumns294; ++c) add(c, kColumnBits294);
    add(kUesRow294, kUesBits294);
    add(kArchRow294, kArchBits294);
    EXPECT_EQ(seen.size(), 5892u);
    // Worked by hand.
    EXPECT_EQ(FuseOf_294(43, 0), 0u);
    EXPECT_EQ(FuseOf_294(0, 131), 5807u);
    EXPECT_EQ(FuseOf_294(10, 2), 44u * 2 + 33);
    EXPECT_EQ(FuseOf_294(kArchRow294, 0), 5809u);
    EXPECT_EQ(FuseOf_294(kArchRow294, 1), 5808u);
    EXPECT_EQ(FuseOf_294(kUesRow294, 63), 5891u);
}

class JtagColumnPldChip : public MappedPldBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MappedPldBench::SetUp();
        svInsertTest.Set(0);
        Attach("ispGAL22LV10", GetParam());
    }
    // The chip cell that holds column c, bit i (17-byte columns).
    int Cell(int c, int i) { return (Chip()[static_cast<std::size_t>(c * 17 + i / 8)] >> (i % 8)) & 1; }
};

// A JEDEC file goes into the chip column by column, signature and
// architecture rows included, and comes back as the same file.
TEST_P(JtagColumnPldChip, JedecFileRoundTrip) {
    std::vector<int> map;
    const std::string in = LoadJedec(map);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (int c = 0; c < kColumns294; c += 7)
        for (int i = 0; i < kColumnBits294; i += 5) EXPECT_EQ(Cell(c, i), map[FuseOf_294(c, i)]) << c << " " << i;
    ExpectReadBackIs(in, 1);
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
}

// The blank check covers the signature and architecture bits too.
TEST_P(JtagColumnPldChip, BlankCheckSeesTheArchitectureRow) {
    FillMap(1);
    SetBufBit(5809, 0);  // architecture bit 0
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_TRUE(ui.LogHas("5809(16B1h)")) << ui.LogText();
}

TEST_P(JtagColumnPldChip, SecuredChipHidesItsColumnsUntilErased) {
    FillMap(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    FillMap(1);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured chip does not read back";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_P(JtagColumnPldChip, StuckCellIsReportedAtItsFuse) {
    ExpectStuckCellAt(17 * 43, 0x02, "44(2Ch)");  // column 43, cell 1: fuse 44 + 0
}

// Yes to "Abort?" while programming stops before the next column: 3.
TEST_P(JtagColumnPldChip, AbortStopsProgramming) {
    ExpectAbortWhileProgramming();
    EXPECT_EQ(Cell(43, 0), 1) << "the last column was not written";
}

TEST_P(JtagColumnPldChip, AnotherIdentifierIsRefused) {
    board->Sock().chip.reset();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, JtagColumnPldChip, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

}  // namespace
}  // namespace fennick::test
