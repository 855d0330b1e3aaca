// JTAG CPLDs with one-hot rows on simulated programmers: each member's fuse
// map, a JEDEC file through program and read back, the done bit and the user
// code in verify, the identifier check, security, a stuck cell, an abort and
// the refused packages and members.
#include <gmock/gmock.h>

#include <set>
#include <string>

#include "algo/cpld/onehot_cpld_jtag.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "jtag_pld_bench.h"

namespace fennick::test {
namespace {

// Each member's rows and user code cover the fuse map once.
TEST(OneHotCpldMap, EveryMemberCoversItsMapOnce) {
    struct Case {
        int subAlgo;
        std::uint32_t size, ues;
    };
    for (const Case c : {Case{0, 41771, 41739}, Case{1, 13775, 13743}, Case{2, 13775, 13743}, Case{3, 312, 280},
                         Case{4, 4973, 4941}}) {
        SCOPED_TRACE(c.subAlgo);
        const auto p = Cpld466Member(c.subAlgo);
        ASSERT_TRUE(p);
        std::set<std::uint32_t> seen;
        auto add = [&](std::uint32_t f) {
            EXPECT_LT(f, c.size);
            EXPECT_TRUE(seen.insert(f).second) << "fuse " << f << " twice";
        };
        for (int a = 0; a < p->arrayRows; ++a)
            for (int i = 0; i < p->arrayBits; ++i) add(Cpld466Fuse(*p, 0, a, i, c.ues, 32));
        for (int a = 0; a < p->secondRows; ++a)
            for (int i = 0; i < p->secondBits; ++i) add(Cpld466Fuse(*p, 1, a, i, c.ues, 32));
        for (int i = 0; i < 32; ++i) add(Cpld466Fuse(*p, 1, -1, i, c.ues, 32));
        EXPECT_EQ(seen.size(), c.size);
    }
    const auto member = Cpld466Member(0);
    ASSERT_TRUE(member);
    const Cpld466Params& p = *member;
    EXPECT_EQ(Cpld466Fuse(p, 0, 168, 242, 41739, 32), 41066u);
    EXPECT_EQ(Cpld466Fuse(p, 1, 0, 0, 41739, 32), 41067u);
    EXPECT_EQ(Cpld466Fuse(p, 0, -1, 0, 41739, 32), 41770u) << "the first user-code bit is the last fuse";
    EXPECT_FALSE(Cpld466Member(5));
}

class OneHotCpldChip : public JtagPldChip, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        JtagPldChip::SetUp();
        Select("JTAG-ONEHOT-A", GetParam());
    }
    void Fill(int v) { ClearFuses(v); }
    static int Pattern(std::uint32_t f) { return (f * 5 + f / 11) % 4 != 0 ? 1 : 0; }
};

// A JEDEC file goes in and comes back unchanged, the identifier check
// passing first.
TEST_P(OneHotCpldChip, JedecFileRoundTrip) {
    svIdCheck.Set(1);
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, Pattern(f));
    ExpectJedecFileRoundTrip();
    EXPECT_THAT(ui.trace, ::testing::Contains("00144043 00144043"));
}

// Verify wants the done bit and leaves the user code out; read and blank
// check take the user code.
TEST_P(OneHotCpldChip, VerifyWantsTheDoneBitAndSkipsTheUserCode) {
    Fill(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_THAT(ui.trace, ::testing::Contains("Done Bit is not programmed!!"));
    SetBufBit(41770, 0);  // user-code bit 0
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetBufBit(41770, 1);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_EQ(OpState.FailAddr, 41770u);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufBit(41770), 0);
    EXPECT_THAT(ui.trace, ::testing::Contains("UserCode:fffffffe"));
}

// A secured chip reads its rows as zeros until an erase; a stuck cell fails
// the verify at its fuse.
TEST_P(OneHotCpldChip, SecurityAndAStuckCell) {
    Fill(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    SetBufBit(8, 0);  // row 0, bit 8: byte 1, bit 0
    faults->stuckBitAddr = 1;
    faults->stuckBitMask = 0x01;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas(" Fail address:8(8h)")) << ui.LogText();
}

// Another identifier fails the sequencer's check before the operation.
// The socket holds member A (00144043h); members whose identifiers differ
// from it only above the low byte of either half are refused too.
TEST_P(OneHotCpldChip, TheIdentifierCheckRefusesAnotherMember) {
    struct Case {
        int subAlgo, mfg, dev;
        const char* trace;
    };
    for (const Case c : {Case{3, 0x0018, 0x0043, "00144043 00180043"}, Case{2, 0x0014, 0x5043, "00144043 00145043"},
                         Case{1, 0x1014, 0x5043, "00144043 10145043"}, Case{4, 0x0014, 0x7043, "00144043 00147043"}}) {
        SCOPED_TRACE(c.subAlgo);
        svIdCheck.Set(1);
        SubAlgo = c.subAlgo;
        pg.MfgId = c.mfg;
        pg.DevId = c.dev;
        ui.trace.clear();
        EXPECT_EQ(Run(kCmdRead), -1) << ui.LogText();
        EXPECT_THAT(ui.trace, ::testing::Contains(c.trace));
    }
}

// Yes to "Abort?": programming stops before the next row goes in; a read
// broken off is a user break and leaves the map as it was.
TEST_P(OneHotCpldChip, AbortStopsBeforeTheNextRow) {
    Fill(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    const std::vector<std::uint8_t> before = Chip();
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    EscOnTrace esc("SubAlgo : ");
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_EQ(Chip(), before);
    EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
}

// A member outside the table, or a package without JTAG pins, switches
// nothing on.
TEST_P(OneHotCpldChip, RefusedVariantsStayUnpowered) {
    struct Case {
        int subAlgo;
        std::int16_t package;
        const char* text;
    };
    for (const Case c :
         {Case{5, 350, "Wrong setting!"}, Case{0, 892, "No pin assignment"}, Case{0, 890, "Wrong setting!"}}) {
        SCOPED_TRACE(c.package);
        SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        CurDev.PinStyle = c.package;
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas(c.text)) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, OneHotCpldChip, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

// Every member: a pattern goes in and comes back. Member D has no array and
// ignores the version in its identifier; member E has no second area.
class OneHotCpldMembers : public JtagPldChip, public ::testing::WithParamInterface<const char*> {};

TEST_P(OneHotCpldMembers, PatternRoundTrip) {
    svIdCheck.Set(1);
    ASSERT_NO_FATAL_FAILURE(Select(GetParam(), 8));
    ExpectPatternRoundTrip([](std::uint32_t f) { return (f * 3 + f / 7) % 5 != 0 ? 1 : 0; });
}

INSTANTIATE_TEST_SUITE_P(Members, OneHotCpldMembers,
                         ::testing::Values("JTAG-ONEHOT-B", "JTAG-ONEHOT-C", "JTAG-ONEHOT-D", "JTAG-ONEHOT-E"),
                         [](const auto& info) { return DeviceTestName(info.param); });

}  // namespace
}  // namespace fennick::test
