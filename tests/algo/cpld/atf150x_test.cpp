// ATF150xAS CPLDs by JTAG on simulated programmers: the fuse maps of the
// three sizes, a JEDEC file through program and read back, security and
// erase, a wrong identifier and an abort.
#include <gmock/gmock.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "algo/cpld/atf150x_jtag.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "jtag_pld_bench.h"

namespace fennick::test {
namespace {

struct MapCase {
    int algo;
    std::uint32_t size;  // fuses of the device row
    int length;
};

// Every fuse of every row lies inside the device's fuse map, no fuse has two
// cells, no position of a row is used twice, and the map fills the fuse
// numbers it spans.
TEST(Atf150xFuseMap, InRangeAndOneToOne) {
    for (const MapCase c :
         {MapCase{kAlgoAtf1502, 16808, 86}, MapCase{kAlgoAtf1504, 34192, 166}, MapCase{kAlgoAtf1508, 74136, 326}}) {
        SCOPED_TRACE(c.algo);
        EXPECT_EQ(AtfRowLength(c.algo, 0), c.length);
        std::set<std::uint32_t> seen;
        std::uint32_t highest = 0;
        for (int kind = 0; kind <= 3; ++kind)
            for (int row = 0; row <= (kind == 0 ? AtfLastRow(c.algo) : 0); ++row) {
                std::set<int> positions;
                ForEachAtfFuse(c.algo, kind, row, [&](std::uint32_t fuse, int position) {
                    EXPECT_LT(fuse, c.size);
                    EXPECT_TRUE(seen.insert(fuse).second) << "fuse " << fuse << " twice";
                    EXPECT_TRUE(positions.insert(position).second) << "row " << row << " position " << position;
                    EXPECT_GE(position, 0);
                    EXPECT_LT(position, AtfRowLength(c.algo, kind));
                    highest = std::max(highest, fuse);
                });
            }
        // One gap only: the fuse between the kind-2 and kind-3 rows of the
        // smallest part, whose kind-2 row has three cells.
        EXPECT_EQ(seen.size(), highest + 1 - (c.algo == kAlgoAtf1502 ? 1 : 0));
        EXPECT_FALSE(ForEachAtfFuse(c.algo, 0, 108, [](std::uint32_t, int) {}));
        EXPECT_FALSE(ForEachAtfFuse(c.algo, 0, 127, [](std::uint32_t, int) {}));
    }
}

// Rows at the edges of the layout, as the chip shifts them.
TEST(Atf150xFuseMap, EdgeRows) {
    auto at = [](int algo, int kind, int row, std::uint32_t fuse) {
        int pos = -1;
        ForEachAtfFuse(algo, kind, row, [&](std::uint32_t f, int p) {
            if (f == fuse) pos = p;
        });
        return pos;
    };
    EXPECT_EQ(at(kAlgoAtf1504, 0, 12, 0), 165);
    EXPECT_EQ(at(kAlgoAtf1504, 0, 224, 224 + 32416 + 9 * 165), 0);
    EXPECT_EQ(at(kAlgoAtf1502, 0, 224, 224 + 16921 - 400), 80);
    EXPECT_EQ(at(kAlgoAtf1502, 2, 0, 16782), 3);
    EXPECT_EQ(at(kAlgoAtf1502, 2, 0, 16785), -1) << "kind 2 of the smallest part has no cell at position 0";
}

class Atf150xChip : public JtagPldChip, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        JtagPldChip::SetUp();
        Select("ATF1502AS", GetParam());
    }
    void Pattern() {
        for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, (f * 7 + f / 13) % 3 != 0 ? 1 : 0);
        SetBufBit(16782, 1);  // the security cell stays unprogrammed
    }
};

// A JEDEC file goes into the chip and comes back unchanged.
TEST_P(Atf150xChip, JedecFileRoundTrip) {
    Pattern();
    ExpectJedecFileRoundTrip([] {
        // The fuses without a cell keep their buffer values.
        for (std::uint32_t f : {16785u, 16802u, 16803u, 16804u, 16805u, 16806u, 16807u})
            SetBufBit(f, (f * 7 + f / 13) % 3 != 0 ? 1 : 0);
    });
}

// A fuse that differs fails the verify with its number, and the compare
// file lists each differing fuse.
TEST_P(Atf150xChip, VerifyNamesTheFuseAndCompareListsEveryDifference) {
    ClearFuses(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SetBufBit(100, 0);
    SetBufBit(16700, 0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetBufBit(100, 1);
    SetBufBit(5000, 0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("100(64h)")) << ui.LogText();
    ASSERT_EQ(Run(kCmdCompare), 1) << ui.LogText();
    const std::string cmp = FileText(std::string(dir.path()) + "/COMPARE.TXT");
    EXPECT_THAT(cmp, ::testing::HasSubstr("00000064h:(01)-(00)"));
    EXPECT_THAT(cmp, ::testing::HasSubstr("00001388h:(00)-(01)"));
    EXPECT_THAT(cmp, ::testing::Not(::testing::HasSubstr("0000413Ch")));
}

// Security takes effect at the next power-up: the chip then reads only
// zeros; an erase frees it.
TEST_P(Atf150xChip, SecuredChipHidesItsFusesUntilErased) {
    ClearFuses(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a secured chip does not read back";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// Another part in the socket: nothing is touched, the socket ends unpowered.
TEST_P(Atf150xChip, AnotherIdentifierIsRefused) {
    board->Sock().chip.reset();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    EXPECT_EQ(Run(kCmdSecurity), -1);
}

// Yes to "Abort?" while programming stops before the next row's pulse.
TEST_P(Atf150xChip, AbortStopsProgrammingBeforeTheNextPulse) {
    ClearFuses(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    // ESC as soon as the chip has answered with its identifier.
    struct EscAfterId : RecordingFrontend {
        void AppendTrace(std::string_view line) override {
            RecordingFrontend::AppendTrace(line);
            if (line == "0150203f") AbortReq = 1;
        }
    } esc;
    esc.traceVisible = true;
    esc.answers.assign(8, true);
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    const auto& a = Chip();
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0xFF; })) << "no row was pulsed";
    // A read broken off is a user break, not a failing fuse.
    EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
}

// A package without a pin map switches nothing on.
TEST_P(Atf150xChip, APackageWithoutPinsIsRefusedUnpowered) {
    CurDev.PinStyle = 0x3FF;  // an empty package row
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
}

INSTANTIATE_TEST_SUITE_P(Models, Atf150xChip, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

// The larger parts on each of their packages: every pin map, data-register
// length and fuse layout carries a pattern into the chip and back; another
// identifier is refused with the larger parts' own text.
struct PartCase {
    const char* device;
    int algo;
    std::uint32_t securityFuse;  // the kind-2 cell that secures the chip: left unprogrammed
};

class Atf150xParts : public FamilyBench, public ::testing::WithParamInterface<PartCase> {};

TEST_P(Atf150xParts, PatternRoundTripAndRefusal) {
    const PartCase& c = GetParam();
    ui.traceVisible = true;
    svInsertTest.Set(0);
    const DeviceEntry* dev = FindDevice(c.device);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
    std::set<std::uint32_t> cells;
    for (int kind = 0; kind <= 3; ++kind)
        for (int row = 0; row <= (kind == 0 ? AtfLastRow(c.algo) : 0); ++row)
            ForEachAtfFuse(c.algo, kind, row, [&](std::uint32_t fuse, int) { cells.insert(fuse); });
    auto pattern = [&](std::uint32_t f) { return f == c.securityFuse ? 1 : (f * 5 + f / 17) % 3 != 0 ? 1 : 0; };
    for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, pattern(f));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t f : cells) SetBufBit(f, 1 - pattern(f));
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    std::uint32_t wrong = 0;
    for (std::uint32_t f : cells)
        if (GetBufBit(f) != pattern(f)) ++wrong;
    EXPECT_EQ(wrong, 0u);
    board->Sock().chip.reset();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas(" Invalid ID")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Parts, Atf150xParts,
                         ::testing::Values(PartCase{"ATF1504AS", kAlgoAtf1504, 34166},
                                           PartCase{"ATF1504AS(PLCC84)", kAlgoAtf1504, 34166},
                                           PartCase{"ATF1508AS", kAlgoAtf1508, 74114},
                                           PartCase{"ATF1508AS(TQFP100)", kAlgoAtf1508, 74114}),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.device; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
                             return n;
                         });

}  // namespace
}  // namespace fennick::test
