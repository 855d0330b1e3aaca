// Ten-lane EPROM-cell EPLDs on simulated programmers with the lane-cell model
// in the socket: the maps, a JEDEC file to the chip and back, security, the
// pulses a cell takes, a cell that will not program, refused variants and an
// aborted read.
#include "algo/cpld/wide_epld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <vector>

#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "lane_cells_bench.h"

namespace fennick::test {
namespace {

struct MapCase {
    int algo, subAlgo, mfg;
    std::uint32_t fuses;
    std::vector<std::uint32_t> holes;  // fuses the map leaves without a cell
};

// Every map in range and one-to-one, covering the device but for its stated
// holes.
TEST(WideEpldMaps, EveryMapCoversItsFusesOnceEach) {
    const MapCase cases[] = {{246, 0, 9, 5828, {}},  {244, 0, 5, 14394, {}}, {244, 1, 5, 14435, {14394}},
                             {238, 0, 58, 5828, {}}, {238, 5, 46, 5828, {}}, {239, 2, 9, 3210, {}},
                             {239, 0, 9, 3990, {}}};
    for (const MapCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.algo) + " SubAlgo " + std::to_string(c.subAlgo));
        SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        CurMfgNo = c.mfg;
        std::set<int> seen;
        std::set<std::pair<std::uint32_t, std::pair<unsigned, int>>> lanes;
        for (const WideEpldLane& l : WideEpldLanes(c.algo)) {
            ASSERT_GE(l.fuse, 0);
            ASSERT_LT(static_cast<std::uint32_t>(l.fuse), c.fuses);
            EXPECT_TRUE(seen.insert(l.fuse).second) << "fuse " << l.fuse << " twice";
            EXPECT_TRUE(lanes.insert({l.address, {l.selects, l.lane}}).second)
                << "cell lane twice: section " << l.section << " row " << l.row << " column " << l.column;
        }
        EXPECT_EQ(seen.size() + c.holes.size(), c.fuses);
        for (std::uint32_t h : c.holes) EXPECT_EQ(seen.count(static_cast<int>(h)), 0u);
    }
    SubAlgo = 0;
    CurMfgNo = 0;
}

// Positions worked by hand from the layouts.
TEST(WideEpldMaps, LiteralPositions) {
    struct Pos {
        int algo, subAlgo, section, row, column, lane, fuse;
    };
    const Pos pos[] = {
        {246, 0, 0, 0, 0, 0, 88},                                  // lane 0's first row after its 44 section-1 fuses
        {246, 0, 0, 15, 43, 4, 2903},                              // 2200 + 44 x 15 + 43
        {246, 0, 0, 8, 0, 0, -1},                                  // lane 0 has 8 rows
        {246, 0, 1, 0, 7, 9, 5375},                                // 5368 + 7
        {246, 0, 4, 3, 0, 8, 5764},                                // the second lane of section 4
        {246, 0, 4, 3, 43, 1, 43},                                 // the first one's fuses 0-43
        {246, 0, 3, 2, 63, 9, 5827},                               // 5809 + 18
        {244, 0, 0, 9, 83, 1, 1931},                               // 1092 + 84 x 9 + 83
        {244, 0, 0, 8, 0, 0, -1},                                  // row 8 leaves lane 0 out
        {244, 0, 2, 7, 83, 1, 14363},                              // 14280 + 83
        {244, 0, 3, 2, 127, 9, 14393},                             // 14364 + 27 + 2
        {244, 1, 4, 7, 127, 9, 14434},                             // 14391 + 36 + 7
        {238, 0, 4, 15, 5, 3, 5},                                  // section 4 on lanes 3 and 6
        {238, 0, 4, 15, 0, 6, 5764},   {239, 2, 0, 0, 0, 0, 280},  // rows in descending fuse order
        {239, 2, 0, 6, 0, 0, 40},      {239, 2, 2, 0, 63, 9, 3209}, {239, 0, 2, 2, 63, 9, 3989},  // 3960 + 27 + 2
    };
    for (const Pos& p : pos) {
        SubAlgo = static_cast<std::uint8_t>(p.subAlgo);
        EXPECT_EQ(WideEpldFuse(p.algo, p.section, p.row, p.column, p.lane), p.fuse)
            << p.algo << " section " << p.section << " row " << p.row << " column " << p.column << " lane " << p.lane;
    }
    SubAlgo = 0;
}

// Where each record's layout puts a fuse, worked from its section tables
// apart from the walk: the key of the cell the model keeps (the address code,
// a select pin at the high voltage also reading as its address bit) and the
// lane.
struct PlacedFuse {
    int fuse;
    std::uint32_t key;
    int lane;
};
std::vector<PlacedFuse> LayoutOf(int algo, int subAlgo, int mfg) {
    constexpr int rowLim[] = {8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
    constexpr int tab0[] = {88, 484, 968, 1540, 2200, 2948, 3696, 4356, 4928, 5412};
    constexpr int tab1[] = {44, 440, 924, 1496, 2156, 2904, 3652, 4312, 4884, 5368};
    constexpr int tab0x84[] = {0, 1092, 2352, 3780, 5376, 7140, 8904, 10500, 11928, 13188};
    constexpr int tab1x84[] = {672, 1932, 3360, 4956, 6720, 8484, 10080, 11508, 12768, 13860};
    constexpr unsigned rowMask[] = {0x3FF, 0x3FF, 0x3FF, 0x3FF, 0x3FF, 0x3FF, 0x3FF, 0x3FF,
                                    0x1FE, 0x1FE, 0x0FC, 0x0FC, 0x078, 0x078, 0x030, 0x030};
    // Rows on pins 14-17 and columns on 18-23 (246, 244), or columns on
    // 14-19 and rows on 20-23 (238, 239); selects: bit 0 pin 17, bit 1 pin 23.
    const bool rowsLow = algo == 246 || algo == 244;
    std::vector<PlacedFuse> out;
    auto put = [&](int fuse, int row, int column, unsigned selects, int lane) {
        std::uint32_t a = rowsLow ? static_cast<std::uint32_t>(row | (column & 63) << 4)
                                  : static_cast<std::uint32_t>((column & 63) | row << 6);
        if (selects & 1) a |= 1u << 3;
        if (selects & 2) a |= 1u << 9;
        out.push_back({fuse, sim::LaneCellKey(a, selects, 10), lane});
    };
    for (int L = 0; L < 10; ++L) {
        switch (algo) {
            case 246:
                for (int r = 0; r < rowLim[L]; ++r)
                    for (int c = 0; c < 44; ++c) put(tab0[L] + 44 * r + c, r, c, 0, L);
                for (int c = 0; c < 44; ++c) put(tab1[L] + c, 0, c, 1, L);
                put(5808 + 2 * L, 1, 63, 1, L), put(5809 + 2 * L, 2, 63, 1, L);
                if (L == 1 || L == 8)
                    for (int c = 0; c < 44; ++c) put(L == 1 ? c : 5764 + c, 3, c, 1, L);
                break;
            case 244:
                for (int r = 0; r < 16; ++r)
                    if ((rowMask[r] >> L) & 1)
                        for (int c = 0; c < 84; ++c) put(tab0x84[L] + 84 * r + c, r, c, c > 63 ? 2 : 0, L);
                for (int r = 0; r < 5; ++r)
                    for (int c = 0; c < 84; ++c) put(tab1x84[L] + 84 * r + c, r, c, c > 63 ? 3 : 1, L);
                if (L == 1)
                    for (int c = 0; c < 84; ++c) put(14280 + c, 7, c, c > 63 ? 3 : 1, L);
                for (int r = 0; r < 3; ++r) put(14364 + 3 * L + r, r == 2 && subAlgo == 0 ? 14 : r, 127, 2, L);
                if (subAlgo == 1)
                    for (int r = 4; r < 8; ++r) put(14391 + 4 * L + r, r, 127, 2, L);
                break;
            case 238: {
                const int selectColumn = mfg == 46 || mfg == 9 ? 0 : 63;
                for (int r = 0; r < rowLim[L]; ++r)
                    for (int c = 0; c < 44; ++c) put(tab0[L] + 44 * r + c, r, c, 0, L);
                for (int c = 0; c < 44; ++c) put(tab1[L] + c, 7, c, 2, L);
                put(5808 + 2 * L, 0, selectColumn, 2, L), put(5809 + 2 * L, 2, selectColumn, 2, L);
                if (L == 3 || L == 6)
                    for (int c = 0; c < 44; ++c) put(L == 3 ? c : 5764 + c, 15, c, 0, L);
                break;
            }
            default:
                if (subAlgo == 2) {
                    // Columns below 40 are driven through the column map.
                    auto driven = [](int c) { return c % 4 < 2 ? c + 4 : c; };
                    for (int r = 0; r < 7; ++r)
                        for (int c = 0; c < 40; ++c) put(320 * L + 280 - 40 * r + c, r, driven(c), 0, L);
                    for (int c = 0; c < 40; ++c) put(320 * L + c, 15, driven(c), 2, L);
                    put(3200 + L, 0, 63, 2, L);
                } else {
                    for (int r = 0; r < 8; ++r)
                        for (int c = 0; c < 44; ++c) put(396 * L + 44 + 44 * r + c, r, c, 0, L);
                    for (int c = 0; c < 44; ++c) put(396 * L + c, 15, c, 2, L);
                    for (int r = 0; r < 3; ++r) put(3960 + 3 * L + r, 2 * r, 63, 2, L);
                }
        }
    }
    return out;
}

class WideEpldBench : public LaneCellsBench {
protected:
    static std::uint32_t AddressBitOf(int pin) { return 1u << (pin - 14); }
    // The chip's bit for every fuse of the map, through the record's walk.
    // The model's key of a cell: a select pin at the high voltage reads high
    // as an address bit too.
    static std::uint32_t KeyOf(const WideEpldLane& l) {
        const std::uint32_t address =
            l.address | (l.selects & 1 ? AddressBitOf(17) : 0) | (l.selects & 2 ? AddressBitOf(23) : 0);
        return sim::LaneCellKey(address, l.selects, 10);
    }
    int ChipLane(const WideEpldLane& l) { return ChipLaneAt(KeyOf(l), l.lane); }
    std::vector<int> Pattern(std::uint32_t only = ~0u) {
        std::vector<int> map(Fuses());
        for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = only == ~0u ? (n * 7 + 3) % 5 < 2 : n == only;
        // A fuse without a cell stays blank.
        if (CurDev.Algo == 244 && SubAlgo == 1) map[14394] = 0;
        return map;
    }
    void Load(const std::string& path) {
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(path, CurFileDevice(), sum, blown), 1) << ui.LogText();
    }
    // Every fuse of the programmed map in the cell and lane its layout
    // gives, and no other cell programmed (but the stand-in's extra cell
    // (6, 63), lane 2, that its programming writes).
    void ExpectTheLayoutHolds(const std::vector<int>& map) {
        std::set<int> fuses;
        std::set<std::pair<std::uint32_t, int>> cells;
        int programmed = 0;
        for (const PlacedFuse& p : LayoutOf(CurDev.Algo, SubAlgo, CurMfgNo)) {
            ASSERT_LT(static_cast<std::uint32_t>(p.fuse), Fuses());
            EXPECT_TRUE(fuses.insert(p.fuse).second) << "fuse " << p.fuse << " placed twice";
            EXPECT_TRUE(cells.insert({p.key, p.lane}).second) << "a cell lane for two fuses: " << p.fuse;
            ASSERT_EQ(ChipLaneAt(p.key, p.lane), map[static_cast<std::size_t>(p.fuse)]) << "layout, fuse " << p.fuse;
            programmed += map[static_cast<std::size_t>(p.fuse)];
        }
        const bool hole = CurDev.Algo == 244 && SubAlgo == 1;  // fuse 14394 has no cell
        EXPECT_EQ(fuses.size() + (hole ? 1 : 0), Fuses());
        int onChip = 0;
        for (std::size_t b = 0; b + 1 < Chip().size(); ++b) onChip += std::popcount(Chip()[b]);
        const bool extraCell = CurDev.Algo == 238 && SubAlgo == 5;
        EXPECT_EQ(onChip, programmed + (extraCell ? 1 : 0)) << "cells programmed outside the layout";
    }
};

class WideEpldRoundTrip : public WideEpldBench, public ::testing::WithParamInterface<LaneRun> {};

TEST_P(WideEpldRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityCloses) {
    Attach(GetParam().device, GetParam().model);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    const std::vector<int> map = Pattern();
    const std::string in = WriteJedecMap(map, 44);
    Load(in);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // The 750 with the extra section has one fuse without a cell: say so.
    const bool hole = std::string(GetParam().device) == "ATV750B";
    EXPECT_EQ(ui.LogHas("Fuse 14394 has no cell in this device: it was not written."), hole) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(ui.LogHas("Fuse 14394 has no cell in this device: it was not checked."), hole) << ui.LogText();
    for (const WideEpldLane& l : WideEpldLanes(CurDev.Algo))
        ASSERT_EQ(ChipLane(l), map[static_cast<std::size_t>(l.fuse)]) << "chip, fuse " << l.fuse;
    ExpectTheLayoutHolds(map);
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_EQ(map[OpState.FailAddr], 1) << "blank check names a programmed fuse";

    FillMap(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Cells().Secured());
    FillMap(0);
    if (CurDev.Algo == 246 || CurDev.Algo == 244) {
        // The part refuses itself; the map stays as it was.
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 0);
    } else {
        // The check after security passed; a secured part shows every fuse programmed.
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (const WideEpldLane& l : WideEpldLanes(CurDev.Algo))
            ASSERT_EQ(GetBufBit(static_cast<std::uint32_t>(l.fuse)), 1) << "secured, fuse " << l.fuse;
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, WideEpldRoundTrip,
                         ::testing::Values(LaneRun{"PALC22V10", 0}, LaneRun{"PALC22V10", 8}, LaneRun{"PALC22V10B", 4},
                                           LaneRun{"ATV750", 0}, LaneRun{"ATV750B", 8}, LaneRun{"TICPAL22V10Z", 0},
                                           LaneRun{"TICPAL22V10Z", 4}, LaneRun{"PALC22V10D", 8},
                                           LaneRun{"WIDE-22V10-S5", 0}, LaneRun{"PLDC20G10", 0},
                                           LaneRun{"PLDC20RA10", 8}, LaneRun{"PLDC20RA10", 0}),
                         [](const auto& info) { return LaneRunName(info.param); });

// The pulses a cell takes on the direct models: a first pulse before any
// comparison, then the member's overprogram pulse scaled by the count.
TEST_F(WideEpldBench, OverprogramPulsesFollowTheCountACellNeeded) {
    struct Row {
        const char* device;
        int needs;
        std::uint64_t width, over;  // microseconds
    };
    const Row rows[] = {
        {"PALC22V10", 1, 1000, 3000},  // a cell as wanted still takes both pulses
        {"ATV750", 3, 1000, 50000},    // 3 x 19,000 limited to 50,000
        {"ATV750B", 3, 100, 1500},     // 3 x 500
        {"PALC22V10D", 2, 100, 800},   // 100 x 2 x 4
        {"PLDC20G10", 2, 400, 800},    // 400 x 2
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.device);
        Attach(r.device, 0);
        // Lane 0 of section 1's first cell.
        const auto lanes = WideEpldLanes(CurDev.Algo);
        const auto it = std::find_if(lanes.begin(), lanes.end(), [](const auto& l) { return l.section == 1; });
        ASSERT_NE(it, lanes.end());
        Cells().NeedPulses(sim::LaneCellId(KeyOf(*it), it->lane), r.needs);
        FillMap(0);
        SetBufBit(static_cast<std::uint32_t>(it->fuse), 1);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        // The parallel port's timer adds its own rounding to each width.
        const auto near = [](std::uint64_t got, std::uint64_t want) { return got >= want && got <= want + 1100; };
        const std::vector<std::uint64_t> w = PulseWidths(25);
        const auto over = std::find_if(w.begin(), w.end(), [&](std::uint64_t x) { return near(x, r.over); });
        ASSERT_NE(over, w.end()) << "no overprogram pulse of " << r.over;
        const auto at = static_cast<int>(over - w.begin());
        ASSERT_GE(at, r.needs);
        for (int k = 1; k <= r.needs; ++k)
            EXPECT_TRUE(near(w[static_cast<std::size_t>(at - k)], r.width)) << w[static_cast<std::size_t>(at - k)];
        EXPECT_EQ(Cells().PulsesGiven(sim::LaneCellId(KeyOf(*it), it->lane)), r.needs + 1);
    }
}

// A cell that never programs fails at the pulse limit with the cell's last
// fuse; on the queued models the verify after programming finds it. A
// programmed fuse cannot be taken back.
TEST_F(WideEpldBench, ACellThatWillNotProgramFailsAndProgrammedCellsStay) {
    for (const int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("PALC22V10", model);
        svVfyAfterPgm.Set(1);
        const auto lanes = WideEpldLanes(CurDev.Algo);
        const WideEpldLane& target = lanes[100];
        faults->stuckBitAddr = KeyOf(target);
        faults->stuckBitMask = 1u << target.lane;
        FillMap(0);
        SetBufBit(static_cast<std::uint32_t>(target.fuse), 1);
        OpState.FailAddr = 0;
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        if (model == 0) {
            // The last lane the step handled in that cell.
            int last = -1;
            for (const auto& l : lanes)
                if (l.section == target.section && l.row == target.row && l.column == target.column) last = l.fuse;
            EXPECT_EQ(OpState.FailAddr, static_cast<std::uint32_t>(last));
            EXPECT_EQ(Cells().PulsesGiven(sim::LaneCellId(faults->stuckBitAddr, target.lane)), 124);
        } else {
            EXPECT_EQ(OpState.FailAddr, static_cast<std::uint32_t>(target.fuse));
        }
        faults->stuckBitMask = 0;
    }
    // Programmed once, a fuse the buffer no longer wants fails its cell.
    Attach("PALC22V10", 0);
    FillMap(0);
    SetBufBit(500, 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetBufBit(500, 0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(OpState.FailAddr, 500u);
}

// A variant outside the record's table is refused before any supply.
TEST_F(WideEpldBench, AVariantOutsideTheTableIsRefusedUnpowered) {
    struct Row {
        const char* device;
        int subAlgo;
        int (*read)(int);
        int (*program)();
        int (*security)();
    };
    const Row rows[] = {{"PALC22V10D", 6, RdWideEpld_238, PgmWideEpld_238, SecWideEpld_238},
                        {"ATV750", 2, RdWideEpld_244, PgmWideEpld_244, SecWideEpld_244}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.device);
        Attach(r.device, 0);
        SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
        trace->Clear();
        EXPECT_EQ(r.read(2), -1);
        EXPECT_EQ(r.program(), -1);
        EXPECT_EQ(r.security(), -1);
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        ExpectNothingSwitchedOn();
    }
}

// An abort confirmed during a read leaves the map as it was; during Program
// it ends the walk with 3.
TEST_F(WideEpldBench, AnAbortLeavesTheMapAndStopsTheWalk) {
    Attach("PALC22V10", 0);
    FillMap(1);
    {
        EscAtPercent esc(40);
        EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    }
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << n;
    {
        EscAtPercent esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
}

}  // namespace
}  // namespace fennick::test
