// One-hot-address JTAG PLDs on simulated programmers: the row layouts of
// both register lengths, a JEDEC file (configuration bits included) through
// program and read back, the identifier patterns, security and erase, an
// abort and a variant outside the table.
#include <gmock/gmock.h>

#include <set>
#include <string>

#include "algo/cpld/m4a_jtag.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "jtag_pld_bench.h"
#include "support/trace_digest.h"

namespace fennick::test {
namespace {

struct LayoutCase {
    RowMap315 map;
    int bits;
    std::size_t sparseFuses;  // fuses of one of rows 66 .. 79 that is not special (row 70)
};

// Every position maps to a fuse of the array once, and the configuration
// bits take positions of their own row once each.
TEST(M4aFuseMap, InRangeAndOneToOne) {
    for (const LayoutCase c : {LayoutCase{RowBits202_315, 202, 32}, LayoutCase{RowBits378_315, 378, 64}}) {
        SCOPED_TRACE(c.bits);
        std::set<std::int64_t> seen;
        for (int row = 0; row < kRows315; ++row) {
            std::size_t inRow = 0;
            for (int i = 0; i < c.bits; ++i) {
                const std::int64_t f = c.map(row, i);
                if (f == kNoFuse315) continue;
                ++inRow;
                EXPECT_TRUE(f < 80 * c.bits || f == kExtraFuse315) << f;
                EXPECT_TRUE(seen.insert(f).second) << "fuse " << f << " twice";
            }
            if (row < 66) {
                EXPECT_EQ(inRow, static_cast<std::size_t>(c.bits));
            }
            if (row == 70) {
                EXPECT_EQ(inRow, c.sparseFuses);
            }
        }
        EXPECT_EQ(c.map(80, 0), kNoFuse315);
        EXPECT_EQ(c.map(0, c.bits), kNoFuse315);
    }
    std::set<int> p202(EBitPos202_315.begin(), EBitPos202_315.end());
    std::set<int> p378(EBitPos378_315.begin(), EBitPos378_315.end());
    EXPECT_EQ(p202.size(), EBitPos202_315.size());
    EXPECT_EQ(p378.size(), EBitPos378_315.size());
    EXPECT_LE(*p202.rbegin(), 201);
    EXPECT_LE(*p378.rbegin(), 377);
}

// Positions worked by hand from the layout rules.
TEST(M4aFuseMap, LiteralPositions) {
    EXPECT_EQ(RowBits202_315(3, 10), 803);
    EXPECT_EQ(RowBits202_315(70, 11), 70 + 880);
    EXPECT_EQ(RowBits202_315(70, 10), kNoFuse315);
    EXPECT_EQ(RowBits202_315(69, 5), 69 + 400);
    EXPECT_EQ(RowBits202_315(70, 5), kNoFuse315);
    EXPECT_EQ(RowBits202_315(70, 109), 70 + 80 * 109);
    EXPECT_EQ(RowBits202_315(70, 103), kNoFuse315);
    EXPECT_EQ(RowBits378_315(79, 0), kExtraFuse315);
    EXPECT_EQ(RowBits378_315(66, 8), 66 + 640);
    EXPECT_EQ(RowBits378_315(70, 8), kNoFuse315);
    EXPECT_EQ(RowBits378_315(79, 197), kNoFuse315) << "position 197 is never a fuse";
    EXPECT_EQ(RowBits378_315(70, 25), 70 + 2000);
    EXPECT_EQ(RowBits378_315(70, 9), kNoFuse315) << "9 - 14 is negative: not a multiple";
    EXPECT_EQ(RowBits378_315(70, 298), 70 + 80 * 298);
}

class M4aChip : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        svInsertTest.Set(0);
        dev = FindDevice("M4A3-32/32");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
    }
    static int PatternBit(std::uint32_t f) { return (f * 7 + f / 13) % 3 != 0 ? 1 : 0; }
    void Pattern() {
        for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, PatternBit(f));
        for (std::uint32_t n = 0; n < 35; ++n) SetBufBit(kExtraFuse315 + n, n % 3 == 1);
    }
    void ClearFuses(int v) {
        for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, v);
        for (std::uint32_t n = 0; n < 35; ++n) SetBufBit(kExtraFuse315 + n, v);
    }
    const DeviceEntry* dev = nullptr;
};

// A JEDEC file goes into the chip and comes back unchanged: the fuses the
// layout leaves out keep the buffer's values, the configuration bits go in.
TEST_P(M4aChip, JedecFileRoundTrip) {
    Pattern();
    for (int row = 66; row < kRows315; ++row)
        for (int i = 0; i < 202; ++i)
            if (RowBits202_315(row, i) == kNoFuse315) SetBufBit(static_cast<std::uint32_t>(row + 80 * i), 1);
    const std::string first = std::string(dir.path()) + "/first.jed", second = std::string(dir.path()) + "/second.jed";
    ASSERT_EQ(SaveJedFile(first, CurFileDevice(), ""), 1);
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(first, CurFileDevice(), sum, blown), 1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ClearFuses(0);
    for (int row = 66; row < kRows315; ++row)
        for (int i = 0; i < 202; ++i)
            if (RowBits202_315(row, i) == kNoFuse315) SetBufBit(static_cast<std::uint32_t>(row + 80 * i), 1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    ASSERT_EQ(SaveJedFile(second, CurFileDevice(), ""), 1);
    EXPECT_EQ(FileText(first), FileText(second));
}

// The blank check names the first configuration bit that is set.
TEST_P(M4aChip, BlankCheckNamesTheFirstSetConfigurationBit) {
    ClearFuses(1);
    for (std::uint32_t n = 0; n < 35; ++n) SetBufBit(kExtraFuse315 + n, n == 7);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svBlankBeforePgm.Set(0);
    svEraseBeforePgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_TRUE(ui.LogHas("201007(")) << ui.LogText();
}

// A chip of another variant, or none, is refused with the device-ID message.
TEST_P(M4aChip, AnotherIdentifierIsRefused) {
    SubAlgo = 1;  // the 5 V part's pattern

    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
}

TEST_P(M4aChip, SecuredChipHidesItsFusesUntilErased) {
    ClearFuses(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a secured chip reads zeros";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// Yes to "Abort?" while programming stops before the next row's pulse.
TEST_P(M4aChip, AbortStopsProgrammingBeforeTheNextPulse) {
    ClearFuses(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    struct EscAfterId : RecordingFrontend {
        void AppendTrace(std::string_view line) override {
            RecordingFrontend::AppendTrace(line);
            if (line.starts_with("XXXX")) AbortReq = 1;
        }
    } esc;
    esc.traceVisible = true;
    esc.answers.assign(8, true);
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    const auto& a = Chip();
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0xFF; })) << "no row was pulsed";
}

TEST_P(M4aChip, AVariantOutsideTheTableStaysUnpowered) {
    SubAlgo = 4;

    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
}

// Each operation on each model, pin for pin and microsecond for
// microsecond as it was recorded.
TEST_P(M4aChip, EachOperationKeepsItsRecordedTrace) {
    const OperationDigests model0{15557737787357697219u, 6974335301150379869u, 6853021140341908897u,
                                  16506553002478091923u};
    const OperationDigests model8{6988500792099644898u, 5025794882760333783u, 6770583767635737607u,
                                  7779318036000930040u};
    Pattern();
    EXPECT_EQ(DigestOperations(*trace, *board, [&](int cmd) { return Run(cmd); }), GetParam() == 0 ? model0 : model8);
}

INSTANTIATE_TEST_SUITE_P(Models, M4aChip, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

// Each variant carries a pattern into its chip and back.
class M4aParts : public FamilyBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(M4aParts, PatternRoundTrip) {
    svInsertTest.Set(0);
    const DeviceEntry* dev = FindDevice(GetParam());
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
    const int bits = static_cast<int>(dev->Size / 80);
    const RowMap315 map = bits == 202 ? RowBits202_315 : RowBits378_315;
    std::set<std::uint32_t> cells;
    for (int row = 0; row < kRows315; ++row)
        for (int i = 0; i < bits; ++i)
            if (map(row, i) != kNoFuse315) cells.insert(static_cast<std::uint32_t>(map(row, i)));
    for (std::uint32_t n = 0; n < 38; ++n) cells.insert(kExtraFuse315 + n);
    if (bits == 202) cells.erase(kExtraFuse315 + 35), cells.erase(kExtraFuse315 + 36), cells.erase(kExtraFuse315 + 37);
    auto pattern = [](std::uint32_t f) { return (f * 5 + f / 17) % 3 != 0 ? 1 : 0; };
    for (std::uint32_t f : cells) SetBufBit(f, pattern(f));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t f : cells) SetBufBit(f, 1 - pattern(f));
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    std::uint32_t wrong = 0;
    for (std::uint32_t f : cells)
        if (GetBufBit(f) != pattern(f)) ++wrong;
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Parts, M4aParts,
                         ::testing::Values("M4A3-32/32(TQFP44)", "M4A5-32/32", "M4A3-64/32", "M4A5-64/32"),
                         [](const auto& info) { return DeviceTestName(info.param); });

}  // namespace
}  // namespace fennick::test
