// The eight-lane JTAG EPLDs on simulated programmers: the shared fuse map,
// the byte-lane part in both of its forms (registers of the parallel-port
// logic and socket pins on USB) and the one-hot part with user code: a
// JEDEC file through erase, blank check, program, verify and read, the
// identifier check, security, a stuck cell, an abort and each form's own
// steps.
#include <gmock/gmock.h>

#include <algorithm>
#include <set>
#include <string>

#include "algo/cpld/byte_lane_epld.h"
#include "algo/cpld/lane_epld_map.h"
#include "algo/cpld/onehot_epld_jtag.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "jtag_pld_bench.h"
#include "support/trace_digest.h"

namespace fennick::test {
namespace {

constexpr std::array<int, 4> kRowOrder = {0, 1, 2, 3};

// The pulses of socket pin 12 to the level from the other one and back:
// their widths in microseconds.
std::vector<std::uint64_t> StrobeWidths(const sim::Trace& t, int level) {
    std::vector<std::uint64_t> widths;
    int last = 2;
    std::uint64_t since = 0;
    for (const auto& e : t.Events()) {
        if (e.kind != sim::TraceKind::Pin || e.a != 12) continue;
        if (e.b == level && last == 1 - level) since = e.timeUs;
        if (e.b == 1 - level && last == level && since) widths.push_back(e.timeUs - since);
        if (e.b != level) since = 0;
        last = e.b;
    }
    return widths;
}

// Both forms of the map cover the 54,096 array fuses once each; the
// one-hot part's rows add the extra field and, when programming, the user
// code, once each.
TEST(LaneEpldMap, InRangeAndOneToOne) {
    for (const bool program : {true, false}) {
        SCOPED_TRACE(program);
        for (const auto& ofs : {CfgBitOfs_218, kRowOrder}) {
            std::set<std::int64_t> seen;
            for (int lane = 0; lane < kLanes218; ++lane)
                for (int row = 0; row < kRows218; ++row)
                    for (int col = 0; col < kColumns218; ++col) {
                        const std::int64_t f = LaneFuse(lane, row, col, program, ofs);
                        if (f == kNoFuse218) continue;
                        EXPECT_LT(f, kArrayFuses218);
                        EXPECT_TRUE(seen.insert(f).second) << "fuse " << f << " twice";
                    }
            EXPECT_EQ(seen.size(), kArrayFuses218);
        }
        std::set<std::int64_t> seen;
        for (int row = 0; row <= kExtraRow266; ++row)
            for (int a = 0; a < kDataBits266; ++a) {
                const std::int64_t f = OneHotFuse266(a, row, program);
                if (f != kNoFuse218) {
                    EXPECT_TRUE(seen.insert(f).second) << "fuse " << f << " twice";
                }
            }
        const std::size_t user = program ? kUserBits266 : 0;
        EXPECT_EQ(seen.size(), kArrayFuses218 + kExtraBits266 + user);
        EXPECT_EQ(*seen.rbegin(), program ? 59031 : 54168);
        for (int a = 0; a < kUserBits266; ++a) EXPECT_EQ(OneHotFuse266(a, kUserCodeRow266, program), 59000 + a);
    }
    EXPECT_EQ(LaneFuse(8, 0, 0, true, CfgBitOfs_218), kNoFuse218);
    EXPECT_EQ(LaneFuse(0, 80, 0, true, CfgBitOfs_218), kNoFuse218);
    EXPECT_EQ(LaneFuse(0, 0, 99, true, CfgBitOfs_218), kNoFuse218);
    EXPECT_EQ(OneHotFuse266(792, 0, true), kNoFuse218);
}

// Positions worked by hand.
TEST(LaneEpldMap, LiteralPositions) {
    struct Case {
        int lane, row, col;
        bool program;
        std::int64_t fuse;
    };
    for (const Case c : {
             Case{0, 0, 0, true, 0},
             Case{2, 5, 3, false, 2 * 6762 + 3 * 66 + 5},     // 13727
             Case{7, 65, 98, true, 7 * 6762 + 98 * 66 + 65},  // 53867
             Case{0, 66, 14, true, 6472 + 66},                // cell 0
             Case{0, 66, 15, true, 6472 + 14 + 66},           // cell 1 programs at 15 ...
             Case{0, 66, 19, false, 6472 + 14 + 66},          // ... and reads at 19
             Case{0, 66, 15, false, kNoFuse218},
             Case{3, 79, 92, true, 3 * 6762 + 6472 + 15 * 14 + 79},  // 26847, the lane's last
             Case{3, 79, 96, false, 3 * 6762 + 6472 + 15 * 14 + 79},
             Case{1, 69, 0, true, 6762 + 6534 + 1},
             Case{1, 73, 0, false, 6762 + 6534 + 2},
             Case{1, 75, 0, true, 6762 + 6534 + 0},
             Case{1, 77, 0, true, 6762 + 6534 + 3},
             Case{1, 70, 0, true, kNoFuse218},
         }) {
        SCOPED_TRACE(testing::Message() << c.lane << " " << c.row << " " << c.col);
        EXPECT_EQ(LaneFuse(c.lane, c.row, c.col, c.program, CfgBitOfs_218), c.fuse);
    }
    // The one-hot part: lane q of the register is fuse lane 7 - q, its
    // configuration cells in row order.
    EXPECT_EQ(OneHotFuse266(0, 0, true), 7 * 6762);
    EXPECT_EQ(OneHotFuse266(99 * 7 + 5, 3, false), 5 * 66 + 3);
    EXPECT_EQ(OneHotFuse266(99 * 7, 69, true), 6534);
    EXPECT_EQ(OneHotFuse266(99 * 7, 75, true), 6534 + 2);
    EXPECT_EQ(OneHotFuse266(99 * 7 + 19, 66, false), 14 + 66 + 6472);
    EXPECT_EQ(OneHotFuse266(594, 79, false), 54096);
    EXPECT_EQ(OneHotFuse266(1, 79, true), 59016);
    EXPECT_EQ(OneHotFuse266(305, 79, true), 59008);
    EXPECT_EQ(OneHotFuse266(397, 79, true), 59000);
    EXPECT_EQ(OneHotFuse266(694, 79, true), 59031);
    EXPECT_EQ(OneHotFuse266(1, 79, false), kNoFuse218) << "the user code reads through its own instruction";
    EXPECT_EQ(OneHotFuse266(98, kExtraRow266, true), 54097);
    EXPECT_EQ(OneHotFuse266(9, kExtraRow266, true), 54098 + 7);
    EXPECT_EQ(OneHotFuse266(99 + 86, kExtraRow266, true), 54107);
    EXPECT_EQ(OneHotFuse266(10, kExtraRow266, true), kNoFuse218);
    EXPECT_EQ(OneHotFuse266(97, kExtraRow266, true), kNoFuse218) << "eight cells a lane: 97 is not a ninth";
}

// A lane part on a programmer model: the JEDEC file round trip and the
// fuses of the map.
class LaneEpldChip : public JtagPldChip {
protected:
    static int PatternBit(std::uint32_t f) { return (f * 7 + f / 13) % 3 != 0 ? 1 : 0; }
    void Fill(std::uint32_t end, int v) {
        for (std::uint32_t f = 0; f < end; ++f) SetBufBit(f, v);
    }
    void Pattern(std::uint32_t end) {
        for (std::uint32_t f = 0; f < end; ++f) SetBufBit(f, PatternBit(f));
    }
    // Yes to "Abort?" at the first fuse report (row 0 reaches into the
    // last lane, so that is in the first row): no row is strobed.
    void ExpectAbortBeforeTheNextStrobe() {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Fill(dev->Size, 0);
        svEraseBeforePgm.Set(0);
        svBlankBeforePgm.Set(0);
        EscOnProgress esc;
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        const auto& a = Chip();
        EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0xFF; })) << "no row was strobed";
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
    }
    // A chip with another identifier: the read is refused, the map stays
    // as it was and the socket is left unpowered.
    void ExpectAnotherIdentifierRefused() {
        faults->wrongId = true;
        Pattern(dev->Size);
        EXPECT_EQ(Run(kCmdRead), -1);
        std::uint32_t changed = 0;
        for (std::uint32_t f = 0; f < dev->Size; ++f) changed += GetBufBit(f) != PatternBit(f);
        EXPECT_EQ(changed, 0u) << "a refused read leaves the map alone";
        EXPECT_TRUE(ui.LogHas(" Incorrect device ID")) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
    }
};

// The byte-lane part: model 0 drives the registers of its logic
// configuration, the USB models the socket pins.
struct ByteLaneCase {
    const char* device;
    int model;
};
class ByteLaneChip : public LaneEpldChip, public ::testing::WithParamInterface<ByteLaneCase> {
protected:
    void SetUp() override {
        LaneEpldChip::SetUp();
        Select(GetParam().device, GetParam().model);
    }
};

TEST_P(ByteLaneChip, JedecFileRoundTrip) {
    Pattern(dev->Size);
    ExpectJedecFileRoundTrip();
}

// A programmed cell of the sparse rows reads back at its own read position;
// a stuck cell fails the verify at its fuse; security hides the rows until
// an erase.
TEST_P(ByteLaneChip, StuckCellSecurityAndErase) {
    Fill(dev->Size, 1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SetBufBit(6472 + 14 + 66, 0);  // lane 0, row 66, cell 1: column 15 when programmed
    SetBufBit(3 * 66 + 2, 0);      // lane 0, row 2, column 3
    faults->stuckBitAddr = (2 * 792 + 3) / 8;
    faults->stuckBitMask = static_cast<std::uint8_t>(1u << ((2 * 792 + 3) % 8));
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas(" Fail address:200(C8h)")) << ui.LogText();
    faults->stuckBitMask = 0;
    Fill(dev->Size, 1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufBit(6472 + 14 + 66), 0);
    EXPECT_EQ(GetBufBit(3 * 66 + 2), 1) << "the stuck cell stayed 1";
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a secured chip reads zeros";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_P(ByteLaneChip, AbortStopsBeforeTheNextStrobe) { ExpectAbortBeforeTheNextStrobe(); }

// A chip with another identifier is refused after a power-down.
TEST_P(ByteLaneChip, AnotherIdentifierIsRefused) { ExpectAnotherIdentifierRefused(); }

INSTANTIATE_TEST_SUITE_P(Forms, ByteLaneChip,
                         ::testing::Values(ByteLaneCase{"JTAG-BYTELANE(PAR)", 0}, ByteLaneCase{"JTAG-BYTELANE", 8},
                                           ByteLaneCase{"JTAG-BYTELANE", 4}),
                         [](const auto& info) { return "Model" + std::to_string(info.param.model); });

// The one-hot part with user code on the parallel-port models.
struct OneHotCase {
    const char* device;
    int model;
};
class OneHotEpldChip : public LaneEpldChip, public ::testing::WithParamInterface<OneHotCase> {
protected:
    void SetUp() override {
        LaneEpldChip::SetUp();
        Select(GetParam().device, GetParam().model);
    }
    void ClearFuses(int v) override {
        Fill(dev->Size, v);
        for (std::uint32_t n = 0; n < kExtraBits266; ++n) SetBufBit(kExtraFuse266 + n, v);
        for (std::uint32_t n = 0; n < kUserBits266; ++n) SetBufBit(kUserFuse266 + n, v);
    }
};

// The E and U fields go in and come back with the array.
TEST_P(OneHotEpldChip, JedecFileRoundTrip) {
    Pattern(dev->Size);
    for (std::uint32_t n = 0; n < kExtraBits266; ++n) SetBufBit(kExtraFuse266 + n, n % 3 == 1);
    for (std::uint32_t n = 0; n < kUserBits266; ++n) SetBufBit(kUserFuse266 + n, n % 5 != 2);
    ExpectJedecFileRoundTrip();
    EXPECT_EQ(GetBufBit(kExtraFuse266 + 1), 1);
    EXPECT_EQ(GetBufBit(kUserFuse266 + 2), 0);
}

// The user code is written with row 79 and read through its own
// instruction: a verify after a change of it fails at that fuse, and a
// failing array fuse stays the one reported when the user code fails too.
TEST_P(OneHotEpldChip, UserCodeVerifyAndTheFirstFailure) {
    ClearFuses(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SetBufBit(kUserFuse266 + 5, 0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetBufBit(kUserFuse266 + 5, 1);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(OpState.FailAddr, kUserFuse266 + 5);
    SetBufBit(1000, 0);  // not programmed
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(OpState.FailAddr, 1000u) << "the array's failure is the first";
    SetBufBit(1000, 1);
    SetBufBit(kUserFuse266 + 5, 0);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// Security hides the array until an erase; a stuck cell fails the verify.
TEST_P(OneHotEpldChip, StuckCellSecurityAndErase) {
    ClearFuses(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a secured chip reads zeros";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    // Register position 5 of row 0 is lane 0, fuse 7 x 6762 + 5 x 66.
    SetBufBit(7 * 6762 + 5 * 66, 0);
    faults->stuckBitAddr = 0;
    faults->stuckBitMask = 0x20;
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas(" Fail address:47664(BA30h)")) << ui.LogText();
}

TEST_P(OneHotEpldChip, AbortStopsBeforeTheNextStrobe) { ExpectAbortBeforeTheNextStrobe(); }

TEST_P(OneHotEpldChip, AnotherIdentifierIsRefused) { ExpectAnotherIdentifierRefused(); }

INSTANTIATE_TEST_SUITE_P(Parts, OneHotEpldChip,
                         ::testing::Values(OneHotCase{"JTAG-LANE-UC5", 0}, OneHotCase{"JTAG-LANE-UC3", 0},
                                           OneHotCase{"JTAG-LANE-UC5", 3}),
                         [](const auto& info) {
                             return DeviceTestName(info.param.device) + "Model" + std::to_string(info.param.model);
                         });

// The register form's own steps: the strobe and port registers in their
// order around a security pulse, three writes a clock, and a blank check
// that turns the lanes round for each of the 80 rows and reads 99 lane
// bytes a row.
TEST_F(LaneEpldChip, ByteLaneRegisterFormTrace) {
    Select("JTAG-BYTELANE(PAR)", 0);
    trace->KeepRegisterAccess(true);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    std::vector<std::pair<int, int>> port;
    int jtagWrites = 0;
    std::uint64_t strobeOn = 0, strobeUs = 0;
    bool on = false;  // from the power-up's first write to the power-down's last
    for (const auto& e : trace->Events()) {
        if (e.kind != sim::TraceKind::Write) continue;
        on = on || (e.a == 4 && e.b == 3);
        if (!on || (!port.empty() && port.back() == std::pair{4, 2})) continue;
        if (e.a == 1) ++jtagWrites;
        if (e.a == 4 && e.b == 5) strobeOn = e.timeUs;
        if (e.a == 4 && e.b == 1 && strobeOn) strobeUs = e.timeUs - strobeOn, strobeOn = 0;
        if (e.a == 0 || e.a == 4) port.emplace_back(e.a, e.b);
    }
    const std::vector<std::pair<int, int>> want = {{4, 3}, {0, 2}, {4, 1}, {4, 5}, {4, 1}, {4, 3}, {0, 0}, {4, 2}};
    EXPECT_EQ(port, want);
    EXPECT_GE(strobeUs, 50'000u);
    // Reset, idle, the mode word, the identifier, security, power-down: 66 clocks.
    EXPECT_EQ(jtagWrites, 66 * 3);

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    trace->Clear();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    int turns = 0, laneReads = 0;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Write && e.a == 0 && e.b == 3) ++turns;
        if (e.kind == sim::TraceKind::Read && e.a == 9) ++laneReads;
    }
    EXPECT_EQ(turns, 80);
    EXPECT_EQ(laneReads, 80 * 99);
}

// The strobes of each part: the byte-lane part's pin form pulses pin 12
// high for the zero row and each of the 80 rows (and holds it high while a
// row is read), the one-hot part pulses it low for the zero row, 80 rows
// and the extra row; erase takes 100 ms.
TEST_F(LaneEpldChip, StrobesOfEachPart) {
    struct Case {
        const char* device;
        int model, active, programStrobes, readStrobes;
    };
    for (const Case c : {Case{"JTAG-BYTELANE", 8, 1, 81, 80}, Case{"JTAG-LANE-UC5", 0, 0, 82, 81}}) {
        SCOPED_TRACE(c.device);
        Select(c.device, c.model);
        Fill(dev->Size, 1);
        // The extra row stores its bits inverted; the field's first bit lies
        // in row 79, which does not.
        for (std::uint32_t n = 0; n < kExtraBits266; ++n) SetBufBit(kExtraFuse266 + n, n == 0);
        for (std::uint32_t n = 0; n < kUserBits266; ++n) SetBufBit(kUserFuse266 + n, 1);
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        auto w = StrobeWidths(*trace, c.active);
        EXPECT_EQ(std::count_if(w.begin(), w.end(), [](std::uint64_t us) { return us >= 100'000; }), 1);
        svEraseBeforePgm.Set(0);
        svBlankBeforePgm.Set(0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        w = StrobeWidths(*trace, c.active);
        const auto strobes = std::count_if(w.begin(), w.end(), [](std::uint64_t us) { return us >= 50'000; });
        EXPECT_EQ(strobes, c.programStrobes);
        trace->Clear();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        EXPECT_EQ(StrobeWidths(*trace, c.active).size(), static_cast<std::size_t>(c.readStrobes));
    }
}

// With SubAlgo 1 the one-hot part is programmed at 3.3 V and read at the
// read supply; SubAlgo 0 programs at 5.0 V.
TEST_F(LaneEpldChip, OneHotSupplyBySubAlgo) {
    struct Case {
        const char* device;
        int program;
    };
    for (const Case c : {Case{"JTAG-LANE-UC3", 33}, Case{"JTAG-LANE-UC5", 50}}) {
        SCOPED_TRACE(c.device);
        Select(c.device, 0);
        Fill(dev->Size, 1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(OpState.VCCP, c.program);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        EXPECT_EQ(OpState.VCCP, OpState.VCCV);
        EXPECT_EQ(OpState.VCCV, dev->VccN);
    }
}

// The insertion test runs under the pin-level logic, whose latches leave
// the port's pins driven low; the port logic loaded after it takes them
// over, so that the chip's TDO answers.
TEST_F(LaneEpldChip, RegisterFormAfterTheInsertionTest) {
    Select("JTAG-BYTELANE(PAR)", 0);
    svInsertTest.Set(1);
    Fill(dev->Size, 1);
    EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
}

// Each operation of the one-hot part, pin for pin and microsecond for microsecond as it was recorded.
TEST_F(LaneEpldChip, EachOperationKeepsItsRecordedTrace) {
    struct Case {
        const char* device;
        int model;
        OperationDigests digests;
    };
    const Case cases[] = {
        {"JTAG-LANE-UC5", 0, {1535616718942264741u, 9837236146755941298u, 420087976543513675u, 9641509145059285550u}},
        {"JTAG-LANE-UC5", 3, {3685760533295719744u, 9067499667878061914u, 3238204176026867758u, 12749946143233153373u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Select(c.device, c.model);
        Pattern(CurDev.Size);
        EXPECT_EQ(DigestOperations(*trace, *board, [&](int cmd) { return Run(cmd); }), c.digests);
    }
}

}  // namespace
}  // namespace fennick::test
