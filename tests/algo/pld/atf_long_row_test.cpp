// The ATF750C and ATF2500C records on simulated programmers with the
// long-row model in the socket: a JEDEC file to the chip and back, security
// and the erase that frees it, the signature text deciding refusals and
// widths, the buffer clearing by variant, a stuck fuse, the user's break,
// each record's own pulse sequence and the fuse maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "algo/pld/atf2500c.h"
#include "algo/pld/atf750c.h"
#include "algo/pld/pld_bench.h"
#include "engine/op_state.h"
#include "sim/chips/atf_long_row.h"

namespace fennick::test {
namespace {

constexpr int kStrobe24 = 25, kProgVerify24 = 15;
constexpr int kStrobe40 = 44, kPulseEnable40 = 7;
constexpr std::uint32_t kNoCell = 14394, kNoCell2500 = 71648;

class AtfLongRowBench : public PldBench {
protected:
    // A part with another text; fast enough for every width when fast.
    void Seat(const char* chip, const char* text, bool fast = false) {
        sim::AtfLongRowChip row = *sim::FindAtfLongRowChip(chip);
        row.signature = text;
        if (fast) row.pulseMinUs = row.eraseMinUs = 4000;
        board->Sock().chip = sim::MakeAtfLongRowChip(row);
    }
    bool Secured() { return Chip().back() != 0xFF; }

    // Fuses 14394 and 71648 lie between two architecture runs and have no
    // cell: the files keep them 0.
    static int Pattern(std::uint32_t n, int seed) {
        return n != kNoCell && n != kNoCell2500 && SeededFuse(n, seed);
    }

    // The fuses a variant clears in the buffer at every power-up: record 248
    // SubAlgo 0 and 4 from 14395, 1 and 5 from 14435, 2 and 6 fuse 14499;
    // record 412 SubAlgo 1 from 71648, 2 from 71745. A file for the variant
    // holds them 0.
    bool ClearedByVariant(std::uint32_t n) const {
        struct Range {
            std::uint32_t algo, subAlgo, first, last;
        };
        static constexpr Range kRanges[] = {{248, 0, 14395, 14500}, {248, 4, 14395, 14500}, {248, 1, 14435, 14500},
                                            {248, 5, 14435, 14500}, {248, 2, 14499, 14499}, {248, 6, 14499, 14499},
                                            {412, 1, 71648, 71809}, {412, 2, 71745, 71809}};
        for (const Range& r : kRanges)
            if (CurDev.Algo == r.algo && SubAlgo == r.subAlgo && n >= r.first && n <= r.last) return true;
        return false;
    }
    std::string WriteJedec(int seed) {
        return WriteJedecOf([this, seed](std::uint32_t n) { return ClearedByVariant(n) ? 0 : Pattern(n, seed); });
    }
};

struct AtfLongRowCase {
    const char* device;
    int model;
};

class AtfLongRowRoundTrip : public AtfLongRowBench, public ::testing::WithParamInterface<AtfLongRowCase> {};

TEST_P(AtfLongRowRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Attach(GetParam().device, GetParam().model);
    const std::string in = WriteJedec(3);
    std::vector<int> map;
    LoadAndProgram(in, map, true);
    if (HasFatalFailure()) return;
    for (std::uint32_t n = 0; n < Fuses(); ++n)
        if (n != kNoCell && n != kNoCell2500) {
            ASSERT_EQ(ChipFuse(n), map[n]) << "chip fuse " << n;
        }

    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, n == kNoCell || n == kNoCell2500 ? 0 : 1 - map[n]);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Secured());
    if (CurDev.Algo == 412) {
        // The ATF2500C reads its array as ones and takes no writes, but is not refused.
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < 71552; ++n) ASSERT_EQ(GetBufBit(n), 1) << "a secured array reads 1 at " << n;
        for (std::uint32_t n = 71552; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), map[n]) << "still readable: " << n;
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, map[n]);
        EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_FALSE(Secured()) << "the erase frees it";
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        return;
    }
    for (int command : {kCmdRead, kCmdProgram, kCmdSecurity}) {
        const std::vector<std::uint8_t> before = Chip();
        ui.log.clear();
        EXPECT_EQ(Run(command), -1) << "a secured part is refused: " << command;
        EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
        EXPECT_EQ(Chip(), before);
    }
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), map[n]) << "the refused read left the map";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(Secured()) << "the erase frees it";
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Devices, AtfLongRowRoundTrip,
                         ::testing::Values(AtfLongRowCase{"ATF750C", 0}, AtfLongRowCase{"ATF750C", 8},
                                           AtfLongRowCase{"ATF750C(PLCC28)", 0}, AtfLongRowCase{"ATF750C(PLCC28)", 4},
                                           AtfLongRowCase{"ATF750CL", 1}, AtfLongRowCase{"ATF750LVC", 5},
                                           AtfLongRowCase{"ATF750LVCL", 6}, AtfLongRowCase{"ATF2500C", 0},
                                           AtfLongRowCase{"ATF2500C", 8}, AtfLongRowCase{"ATF2500C(PLCC44)", 4},
                                           AtfLongRowCase{"ATF2500CL", 5}, AtfLongRowCase{"ATF2500C(27k)", 6},
                                           AtfLongRowCase{"EEPLD-750-V0", 0}, AtfLongRowCase{"EEPLD-750-V1", 4},
                                           AtfLongRowCase{"EEPLD-750-V2", 8}, AtfLongRowCase{"EEPLD-750-V4", 0},
                                           AtfLongRowCase{"EEPLD-750-V5", 4}, AtfLongRowCase{"EEPLD-750-V6", 8},
                                           AtfLongRowCase{"EEPLD-2500-V1", 0}, AtfLongRowCase{"EEPLD-2500-V2", 4}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST_F(AtfLongRowBench, TheSignatureTextDecidesRefusalsAndWidths) {
    struct Row {
        const char* text;
        int subAlgo;
        int command, result;
        std::uint64_t firstPulseMs = 0;  // 0: not checked
    };
    const Row rows[] = {
        {"001FV750C000", 3, kCmdProgram, 1, 10},  {"001FV750LVZ3", 3, kCmdProgram, 1, 20},
        {"001FV750LVZ3", 3, kCmdErase, 1, 100},   {"001FV750CL03", 3, kCmdErase, 1, 100},
        {"001FV750LVC0", 3, kCmdErase, 1, 50},    {"001FV750CL00", 2, kCmdRead, -1},
        {"001FV750CL00", 2, kCmdErase, -1},       {"001FV750C000", 2, kCmdProgram, 1, 10},
        {"001FV750C001", 3, kCmdRead, -1},        {"001FV22VC000", 3, kCmdErase, -1},
        {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 3, kCmdRead, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " SubAlgo " + std::to_string(r.subAlgo));
        Attach("ATF750C", 0);
        SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
        Seat("ATF750C", r.text);
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, Pattern(n, 1));
        const std::vector<std::uint8_t> before = Chip();
        trace->Clear();
        ui.log.clear();
        EXPECT_EQ(Run(r.command), r.result) << ui.LogText();
        EXPECT_EQ(ui.LogHas("Incorrect device ID."), r.result == -1) << ui.LogText();
        if (r.result == -1) {
            EXPECT_EQ(Chip(), before) << "a refused chip is not touched";
        }
        if (r.firstPulseMs) {
            const auto pulses = StrobeWidthsWhileWriting(kStrobe24, kProgVerify24);
            ASSERT_FALSE(pulses.empty());
            EXPECT_GE(pulses.front(), r.firstPulseMs * 1000);
            EXPECT_LT(pulses.front(), r.firstPulseMs * 1000 + 1500);
        }
    }
}

// Pulses per operation on a parallel and a USB model: 85 array rows, the
// single fuses at 0 in the buffer, seven architecture rows; the erase's three
// pulses around two zero passes; the edit level raised only to write.
TEST_F(AtfLongRowBench, TheRecordKeepsItsOwnPulseSequence) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("ATF750C", model);
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 1);
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(StrobeWidthsWhileWriting(kStrobe24, kProgVerify24).size(), 3u + 2u * (85u + 7u));
        EXPECT_EQ(TopSupplyLevel(2), 125);
        for (const auto& [f14499, f14500, pulses] : {std::tuple{1, 1, 92u}, std::tuple{0, 1, 93u},
                                                     std::tuple{1, 0, 93u}, std::tuple{0, 0, 94u}}) {
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            SetBufBit(14499, f14499);
            SetBufBit(14500, f14500);
            trace->Clear();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            EXPECT_EQ(StrobeWidthsWhileWriting(kStrobe24, kProgVerify24).size(), pulses);
            EXPECT_EQ(ChipFuse(14499), f14499);
            EXPECT_EQ(ChipFuse(14500), f14500);
        }
        trace->Clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(StrobeWidthsWhileWriting(kStrobe24, kProgVerify24).empty());
        EXPECT_EQ(TopSupplyLevel(2), 110) << "reading stays at the edit level";
        trace->Clear();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(StrobeWidthsWhileWriting(kStrobe24, kProgVerify24).size(), 1u);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
}

TEST_F(AtfLongRowBench, AnUnlistedPackageIsRefusedBeforeAnySupplyIsOn) {
    for (const char* device : {"ATF750C", "ATF2500C"})
        for (int command : {kCmdRead, kCmdProgram, kCmdErase, kCmdSecurity}) {
            SCOPED_TRACE(std::string(device) + " " + std::to_string(command));
            Attach(device, 8);
            CurDev.PinStyle = 4;  // DIP20
            trace->Clear();
            EXPECT_EQ(Run(command), -1) << ui.LogText();
            ExpectNothingSwitchedOn();
        }
}

TEST_F(AtfLongRowBench, AStuckFuseFailsTheVerifyAtItsJedecNumber) {
    Attach("ATF750C", 0);
    ASSERT_EQ(Run(kCmdErase), 1);
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 0);
    faults->stuckBitAddr = 8825 / 8;  // bit 105 of row 5: column 85
    faults->stuckBitMask = 1u << (8825 % 8);
    EXPECT_EQ(Run(kCmdProgram), -1) << "the verify after programming finds it";
    EXPECT_EQ(OpState.FailAddr, 8825u);
}

// The device entry's variant clears fuses of the buffer before every operation.
TEST_F(AtfLongRowBench, TheVariantClearsItsFusesOfTheBuffer) {
    struct Row {
        int subAlgo;
        std::uint32_t first, last;  // cleared; first 0: none
    };
    const Row rows[] = {{0, 14395, 14500}, {4, 14395, 14500}, {1, 14435, 14500}, {5, 14435, 14500},
                        {2, 14499, 14499}, {6, 14499, 14499}, {3, 0, 0},         {7, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.subAlgo);
        Attach("ATF750C", 8);
        SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t n = 14300; n < Fuses(); ++n) {
            const int expected = r.first && n >= r.first && n <= r.last ? 0 : 1;
            ASSERT_EQ(GetBufBit(n), expected) << "buffer " << n;
            ASSERT_EQ(ChipFuse(n), expected) << "chip " << n;
        }
    }
}

TEST_F(AtfLongRowBench, AnAbortStopsReadAndProgramAndARefusedReadLeavesTheMap) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("ATF750C", model);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 0);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(ChipFuse(0), 0) << "row 0 was written";
        EXPECT_EQ(ChipFuse(83), 1) << "row 83 had no pulse";
        EXPECT_EQ(ChipFuse(14500), 1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();  // every fuse 0 on the chip
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 1);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(GetBufBit(0), 0) << "row 0 was read";
        EXPECT_EQ(GetBufBit(83), 1) << "row 83 was not: the map keeps its fuse";
        EXPECT_EQ(GetBufBit(14500), 1);

        faults->wrongId = true;
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, n % 3 == 0);
        EXPECT_EQ(Run(kCmdRead), -1);
        for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), n % 3 == 0 ? 1 : 0) << n;
        faults->wrongId = false;
    }
}

// Rows 0 .. 84, the single fuses and the architecture rows reach every fuse
// 0 .. 14500 once but 14394; positions worked by hand from the row table.
TEST(Atf750Rows, TheRowsCoverTheFuseMapOnce) {
    std::vector<int> hits(14501, 0);
    for (int r = 0; r <= 84; ++r)
        for (int m = 0; m < 171; ++m)
            if (const auto f = Atf750CRowFuse(r, m)) {
                ASSERT_LT(*f, hits.size()) << r << " " << m;
                ++hits[*f];
            }
    for (int i = 0; i < 7; ++i)
        for (int v = 0; v < 10; ++v) {
            ASSERT_LT(Atf750CArchFuse(i, v), hits.size());
            ++hits[Atf750CArchFuse(i, v)];
        }
    ++hits[14499];
    ++hits[14500];
    for (std::size_t n = 0; n < hits.size(); ++n) EXPECT_EQ(hits[n], n == kNoCell ? 0 : 1) << n;
    EXPECT_EQ(Atf750CRowFuse(5, 84), 84u * 84 + 5);
    EXPECT_EQ(Atf750CRowFuse(5, 85), 84u * 105 + 5);
    EXPECT_EQ(Atf750CRowFuse(5, 105), 84u * 85 + 5);
    EXPECT_EQ(Atf750CRowFuse(5, 106), 84u * 124 + 5);
    EXPECT_EQ(Atf750CRowFuse(5, 157), 84u * 169 + 5);
    EXPECT_EQ(Atf750CRowFuse(5, 170), 84u * 170 + 5);
    EXPECT_EQ(Atf750CRowFuse(83, 170), 14363u);
    EXPECT_FALSE(Atf750CRowFuse(84, 106));
    EXPECT_EQ(Atf750CRowFuse(84, 107), 14435u);
    EXPECT_EQ(Atf750CRowFuse(84, 170), 14498u);
    EXPECT_EQ(Atf750CArchFuse(0, 0), 14364u);
    EXPECT_EQ(Atf750CArchFuse(2, 9), 14393u);
    EXPECT_EQ(Atf750CArchFuse(3, 0), 14395u);
    EXPECT_EQ(Atf750CArchFuse(6, 9), 14434u);
}

TEST_F(AtfLongRowBench, The2500SignatureTextDecidesTheWidths) {
    struct Row {
        const char* text;
        int command, result;
        std::uint64_t firstPulseUs = 0;  // 0: not checked
    };
    const Row rows[] = {
        {"001F2500C000", kCmdProgram, 1, 10000}, {"001F2500C000", kCmdErase, 1, 50000},
        {"001F2500CL00", kCmdProgram, 1, 5000},  {"001F2500CL00", kCmdErase, 1, 15000},
        {"001F2500C100", kCmdProgram, 1, 35000}, {"001F2500C100", kCmdErase, 1, 150000},
        {"001F2500C200", kCmdProgram, 1, 5000},  {"001F2500C200", kCmdErase, 1, 5000},
        {"001F2500C300", kCmdRead, -1},          {"001FV750C000", kCmdErase, -1},
        {"001F2500C000", kCmdSecurity, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " " + std::to_string(r.command));
        Attach("ATF2500C", 0);
        Seat("ATF2500C", r.text, true);
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, Pattern(n, 1));
        const std::vector<std::uint8_t> before = Chip();
        trace->Clear();
        ui.log.clear();
        EXPECT_EQ(Run(r.command), r.result) << ui.LogText();
        EXPECT_EQ(ui.LogHas("Incorrect device ID."), r.result == -1) << ui.LogText();
        if (r.result == -1) {
            EXPECT_EQ(Chip(), before) << "a refused chip is not touched";
        }
        const auto pulses = StrobeWidthsWhileWriting(kStrobe40, kPulseEnable40);
        if (r.firstPulseUs) {
            ASSERT_FALSE(pulses.empty());
            EXPECT_GE(pulses.front(), r.firstPulseUs);
            EXPECT_LT(pulses.front(), r.firstPulseUs + 1500);
        }
        if (r.command == kCmdErase || r.command == kCmdSecurity) {
            // One pulse and no read after it: neither a blank check nor a check after security.
            EXPECT_EQ(pulses.size(), r.result == 1 ? 1u : 0u);
            std::size_t strobes = 0;
            for (const auto& e : trace->Events())
                if (e.kind == sim::TraceKind::Pin && e.a == kStrobe40 && e.b == 0) ++strobes;
            // The pins driven low at power-up and power-down, the signature row, the pulse.
            EXPECT_EQ(strobes, r.result == 1 ? 4u : 3u);
        }
    }
}

// 172 array rows, the user signature row, row 253 by variant and eight
// architecture rows; the variant's buffer clearing; verify leaves the user
// signature alone; the shorter waits of the one named part.
TEST_F(AtfLongRowBench, The2500KeepsItsOwnSequence) {
    struct Row {
        int subAlgo, fuse71745;
        std::size_t pulses;
        int chip71745;
    };
    const Row rows[] = {{0, 1, 181, 1}, {0, 0, 182, 0}, {1, 1, 182, 0}, {2, 1, 182, 0}, {3, 1, 181, 1}};
    for (int model : {0, 8})
        for (const Row& r : rows) {
            SCOPED_TRACE(std::to_string(model) + " SubAlgo " + std::to_string(r.subAlgo));
            Attach("ATF2500C", model);
            SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 1);
            SetBufBit(71745, r.fuse71745);
            trace->Clear();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            EXPECT_EQ(StrobeWidthsWhileWriting(kStrobe40, kPulseEnable40).size(), r.pulses);
            EXPECT_EQ(ChipFuse(71745), r.chip71745);
            const std::uint32_t cleared = r.subAlgo == 1 ? 71648 : r.subAlgo == 2 ? 71745 : 71810;
            for (std::uint32_t n = 71600; n < Fuses(); ++n) {
                const int expected = n >= cleared ? 0 : n == 71745 ? r.fuse71745 : 1;
                ASSERT_EQ(GetBufBit(n), expected) << "buffer " << n;
            }
        }
    SubAlgo = 0;
    Attach("ATF2500C", 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 1);
    SetBufBit(71760, 0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipFuse(71760), 0);
    SetBufBit(71760, 1);
    EXPECT_EQ(Run(kCmdVerify), 1) << "verify does not compare the user signature";
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a blank check reads it";
    EXPECT_EQ(OpState.FailAddr, 71760u);
    SetBufBit(100, 0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(OpState.FailAddr, 100u);

    // The gap between pulse enable and strobe: 10 units, 2 for the (27k) part.
    auto gap = [&](const char* device) {
        Attach(device, 0);
        trace->Clear();
        EXPECT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        std::uint64_t rise = 0, gap = 0;
        bool pending = false;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == kPulseEnable40 && e.b == 1) rise = e.timeUs, pending = true;
            if (e.a == kStrobe40 && e.b == 0 && pending) gap = e.timeUs - rise, pending = false;
        }
        return gap;
    };
    const std::uint64_t slow = gap("ATF2500C"), fast = gap("ATF2500C(27k)");
    EXPECT_GT(fast, 0u);
    EXPECT_GT(slow, fast + 5) << "eight units more: " << slow << " against " << fast;
}

TEST_F(AtfLongRowBench, AStuck2500FuseFailsTheVerifyAtItsJedecNumber) {
    Attach("ATF2500C", 8);
    ASSERT_EQ(Run(kCmdErase), 1);
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 0);
    faults->stuckBitAddr = 5848 / 8;  // bit 0 of row 0
    faults->stuckBitMask = 1u << (5848 % 8);
    EXPECT_EQ(Run(kCmdProgram), -1) << "the verify after programming finds it";
    EXPECT_EQ(OpState.FailAddr, 5848u);
}

// On a direct model each bit is judged as it is read: a verify failing at
// the first bit of row 0 clocks fewer bits than one failing at its last.
TEST_F(AtfLongRowBench, A2500VerifyStopsAtTheFailingBitOnADirectModel) {
    constexpr int kClock40 = 25;
    auto clocksToFail = [&](int bit) {
        Attach("ATF2500C", 0);
        EXPECT_EQ(Run(kCmdErase), 1);
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 1);
        const auto fuse = static_cast<std::uint32_t>(FuseNoAtf2500C_412(0, bit));
        SetBufBit(fuse, 0);  // the erased chip reads 1
        trace->Clear();
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.FailAddr, fuse);
        int rises = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Pin && e.a == kClock40 && e.b == 1) ++rises;
        return rises;
    };
    const int early = clocksToFail(0), late = clocksToFail(415);
    EXPECT_LT(early, late) << "the rest of the row is not clocked after the failing bit";
}

// Rows 0 .. 172, 184 .. 191 and 253 reach every fuse 0 .. 71809 once but
// 71648; positions worked by hand from the column rule.
TEST(Atf2500Rows, TheRowsCoverTheFuseMapOnce) {
    std::vector<int> hits(71810, 0);
    auto walk = [&](int row, int bits) {
        for (int i = 0; i < bits; ++i)
            if (const int f = FuseNoAtf2500C_412(row, i); f >= 0) {
                ASSERT_LT(static_cast<std::size_t>(f), hits.size()) << row << " " << i;
                ++hits[static_cast<std::size_t>(f)];
            }
    };
    for (int r = 0; r <= 172; ++r) walk(r, 416);
    for (int r = 184; r <= 191; ++r) walk(r, 24);
    walk(253, 1);
    for (std::size_t n = 0; n < hits.size(); ++n) EXPECT_EQ(hits[n], n == kNoCell2500 ? 0 : 1) << n;
    EXPECT_EQ(FuseNoAtf2500C_412(0, 0), 172 * 34);
    EXPECT_EQ(FuseNoAtf2500C_412(0, 1), 172 * 103);
    EXPECT_EQ(FuseNoAtf2500C_412(0, 2), 0);
    EXPECT_EQ(FuseNoAtf2500C_412(0, 19), 172 * 33);
    EXPECT_EQ(FuseNoAtf2500C_412(0, 104), 172 * 138);
    EXPECT_EQ(FuseNoAtf2500C_412(3, 415), 3 + 172 * (312 + 86));
    EXPECT_EQ(FuseNoAtf2500C_412(172, 351), -1);
    EXPECT_EQ(FuseNoAtf2500C_412(172, 352), 71746);
    EXPECT_EQ(FuseNoAtf2500C_412(184, 0), 71552);
    EXPECT_EQ(FuseNoAtf2500C_412(187, 23), 71647);
    EXPECT_EQ(FuseNoAtf2500C_412(188, 0), 71649);
    EXPECT_EQ(FuseNoAtf2500C_412(191, 23), 71744);
    EXPECT_EQ(FuseNoAtf2500C_412(253, 0), 71745);
}

}  // namespace
}  // namespace fennick::test
