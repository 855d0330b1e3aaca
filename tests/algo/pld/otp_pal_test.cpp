// Fuse PALs addressed by row and column groups, on simulated programmers with
// the fuse-cell model in the socket: a JEDEC file to the chip and back, the
// security fuse, a fuse that will not open, the pulses a blow takes and the
// fuse maps of the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "algo/pld/fpla_287.h"
#include "algo/pld/otp_pal_groups.h"
#include "algo/pld/otp_pal_outputs.h"
#include "algo/pld/otp_pal_single.h"
#include "algo/pld/otp_pal_vihh.h"
#include "buffer/data_files.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/device_entry.h"
#include "core/op_inputs.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "algo/pld/pld_bench.h"
#include "sim/chips/pal_cells.h"

namespace fennick::test {
namespace {

struct PalCase {
    const char* device;
    int model;
};

// Where each fuse of the single-fuse parts sits, as (row code, column code),
// written out from the parts' section tables apart from the records' walk:
// the cells in fuse-number order, and the cells a program blows whatever the
// map holds.
struct SingleLayout {
    std::vector<std::pair<int, int>> fuses, always;
};

SingleLayout SingleLayoutOf(int algo, int subAlgo) {
    SingleLayout l;
    auto grid = [&l](int rows, int cols, auto row, auto col) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) l.fuses.emplace_back(row(r), col(c));
    };
    auto same = [](int v) { return v; };
    if (algo == 289 || algo == 290) {
        grid(64, algo == 289 ? 32 : 40, same, same);
        return l;
    }
    if (algo == 288) {
        constexpr int col288[54] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 36, 37,
                                    38, 39, 40, 41, 42, 43, 34, 35, 32, 33, 30, 31, 28, 29, 26, 27, 24, 25,
                                    22, 23, 20, 21, 18, 19, 16, 17, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 5; ++c) l.always.emplace_back(r + 52, 2 * c - r + 49);
        grid(32, 54, same, [&](int c) { return col288[c]; });
        grid(
            10, 44, [](int r) { return r + 32; }, [&](int c) { return col288[c]; });
        for (int r = 0; r < 10; ++r) l.fuses.emplace_back(51 - r, 58);
        return l;
    }
    constexpr int secRow[4] = {40, 44, 41, 42};
    if (subAlgo <= 2) {
        constexpr int colA[46] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                  34, 35, 32, 33, 30, 31, 28, 29, 26, 27, 24, 25, 22, 23, 20, 21,
                                  18, 19, 16, 17, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57};
        constexpr int preA[2][5] = {{49, 51, 53, 55, 57}, {48, 50, 52, 54, 56}};
        if (subAlgo == 2)
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 5; ++c) l.always.emplace_back(r + 52, preA[r][c]);
        grid(32, 46, same, [&](int c) { return colA[c]; });
        grid(
            10, 36, [](int r) { return r + 32; }, [&](int c) { return colA[c]; });
        for (int r = 0; r < 10; ++r) l.fuses.emplace_back(51 - r, 58);
        return l;
    }
    constexpr int pre[21] = {117, 84, 85, 86, 87, 88, 89, 90, 91, 82, 92, 83, 93, 81, 80, 94, 95, 113, 114, 115, 116};
    for (int row : {50, 32})
        for (int c : pre) l.always.emplace_back(row, c);
    constexpr int colB[54] = {15, 14, 13,  12,  11,  10,  9,  8,  37, 36, 39, 38, 41, 40, 43, 42,  7,  6,
                              5,  4,  3,   2,   1,   0,   32, 33, 34, 35, 44, 45, 46, 47, 79, 117, 81, 80,
                              94, 95, 113, 114, 115, 116, 83, 82, 84, 85, 86, 87, 93, 92, 88, 89,  90, 91};
    constexpr int colC[54] = {15,  14,  13,  12,  11, 10, 9,  8,  35, 34, 37, 36, 39, 38, 41, 40,  43, 42,
                              45,  44,  7,   6,   5,  4,  3,  2,  1,  0,  32, 33, 46, 47, 79, 117, 81, 95,
                              113, 114, 115, 116, 80, 94, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91,  92, 93};
    constexpr int colD[54] = {15,  14,  13, 12, 11, 10, 9,  8,  33, 32, 35, 34, 37, 36, 39, 38,  41,  40,
                              43,  42,  45, 44, 47, 46, 7,  6,  5,  4,  3,  2,  1,  0,  79, 117, 113, 114,
                              115, 116, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93,  94,  95};
    constexpr int rowB[10] = {46, 47, 48, 49, 37, 35, 34, 36, 33, 38};
    constexpr int rowC[10] = {33, 46, 47, 48, 49, 37, 35, 36, 38, 34};
    constexpr int rowD[10] = {46, 47, 48, 49, 37, 38, 35, 33, 36, 34};
    const int* col = subAlgo == 3 ? colB : subAlgo == 4 ? colC : colD;
    const int* row = subAlgo == 3 ? rowB : subAlgo == 4 ? rowC : rowD;
    grid(32, 54, same, [&](int c) { return col[c]; });
    grid(
        10, 33, [&](int r) { return row[r]; }, [&](int c) { return col[c]; });
    for (int c = 0; c < 34; ++c) l.fuses.emplace_back(39, col[c]);
    if (subAlgo == 3) {
        constexpr int s3Col[8] = {120, 122, 121, 123, 127, 125, 126, 124};
        constexpr int s3Row[8] = {43, 43, 45, 45, 45, 45, 45, 45};
        for (int r = 0; r < 8; ++r) l.fuses.emplace_back(s3Row[r], s3Col[r]);
        for (int c = 0; c < 4; ++c) l.fuses.emplace_back(39, 2 * c + 104);
    } else if (subAlgo == 4) {
        constexpr int s3Col[6] = {112, 118, 127, 125, 122, 120};
        for (int r = 0; r < 6; ++r) l.fuses.emplace_back(r, s3Col[r]);
        for (int c = 0; c < 6; ++c) l.fuses.emplace_back(39, c + 97);
    } else {
        constexpr int s4Col[4] = {127, 125, 122, 120};
        for (int c = 0; c < 8; ++c) l.fuses.emplace_back(39, c + 96);
        for (int c = 0; c < 4; ++c) l.fuses.emplace_back(45, s4Col[c]);
    }
    for (int r : secRow) l.fuses.emplace_back(r, subAlgo == 4 ? 124 : 118);
    return l;
}

class OtpPalBench : public PldBench {
protected:
    sim::PalCellsChip& Cells() { return *sim::AsPalCells(board->Sock().chip.get()); }
    // The chip's bit of a fuse: the word-addressed models keep the JEDEC
    // order; the single-fuse ones keep cells by row and column code.
    int ChipFuse(std::uint32_t n) {
        const std::uint32_t c = CellOf(n);
        return (Chip()[c / 8] >> (c % 8)) & 1;
    }
    bool SingleFuse() const {
        return CurDev.Algo == 285 || CurDev.Algo == 288 || CurDev.Algo == 289 || CurDev.Algo == 290;
    }
    static std::uint32_t Physical(std::pair<int, int> cell) {
        return static_cast<std::uint32_t>(cell.first << (CurDev.Algo == 285 ? 7 : 6) | cell.second);
    }
    std::uint32_t CellOf(std::uint32_t n) const {
        if (CurDev.Algo == 273) {
            // The array shapes' line and term masks, apart from the record's.
            constexpr std::uint8_t lines[7][5] = {{0x3F, 0x33, 0x33, 0x33, 0xF3}, {0xFF, 0x33, 0x33, 0x33, 0xFF},
                                                  {0xFF, 0x3F, 0x33, 0xF3, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                                  {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                                  {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
            constexpr std::uint8_t terms[7][10] = {{0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03},
                                                   {0x00, 0x0F, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x0F, 0x00},
                                                   {0x00, 0x00, 0x0F, 0x0F, 0x03, 0x03, 0x0F, 0x0F, 0x00, 0x00},
                                                   {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
                                                   {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F},
                                                   {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
                                                   {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
            const int type = (SubAlgo1 >> 4) & 0x0F;
            for (int x = 0; x < 80; ++x)
                for (int y = 0; y < 40; ++y)
                    if ((terms[type][x / 8] >> (x % 8) & 1) && (lines[type][y / 8] >> (y % 8) & 1) && n-- == 0)
                        return static_cast<std::uint32_t>(x * 40 + y);
        }
        if (!SingleFuse()) return n;
        return Physical(SingleFuseWalk(CurDev.Algo, SubAlgo).cells[n]);
    }
    static int Pattern(std::uint32_t n, int seed) { return SeededFuse(n, seed); }

    // Every fuse of the map blown or left in the cell the layout tables give
    // it, the always-blown cells blown, and no other cell touched.
    void ExpectTheLayoutHolds(const std::vector<int>& map) {
        const SingleLayout l = SingleLayoutOf(CurDev.Algo, SubAlgo);
        ASSERT_EQ(l.fuses.size(), Fuses());
        std::vector<int> want(Chip().size() * 8, 0);
        std::set<std::uint32_t> cells;
        for (std::size_t n = 0; n < l.fuses.size(); ++n) {
            const std::uint32_t c = Physical(l.fuses[n]);
            ASSERT_LT(c, want.size());
            EXPECT_TRUE(cells.insert(c).second) << "two fuses in the cell of fuse " << n;
            want[c] = map[n];
        }
        for (const auto& cell : l.always) want[Physical(cell)] = 1;
        for (std::uint32_t c = 0; c < want.size(); ++c)
            ASSERT_EQ((Chip()[c / 8] >> (c % 8)) & 1, want[c])
                << "row code " << (c >> (CurDev.Algo == 285 ? 7 : 6)) << " column code "
                << (c & (CurDev.Algo == 285 ? 127 : 63));
    }

    std::string WriteJedec(int seed, std::uint32_t only = ~0u) {
        const std::uint32_t len = Fuses() == 2048 ? 32 : (Fuses() >= 5828 ? 44 : 40);
        return WriteJedecFile(dir.path() + "/in.jed", {CurFileDevice().pinCount, Fuses(), 0, len, false},
                              [seed, only](std::uint32_t k) { return only == ~0u ? Pattern(k, seed) : k == only; });
    }
    void Load(const std::string& path) {
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(path, CurFileDevice(), sum, blown), 1) << ui.LogText();
    }
    void ClearMap() { FillMap(0); }
};

class OtpPalRoundTrip : public OtpPalBench, public ::testing::WithParamInterface<PalCase> {};

TEST_P(OtpPalRoundTrip, AJedecFileGoesToTheChipAndBackAndTheSecurityFuseHidesIt) {
    Attach(GetParam().device, GetParam().model);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    const std::string in = WriteJedec(3);
    Load(in);
    std::vector<int> map(Fuses());
    for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);

    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(ChipFuse(n), map[n]) << "chip fuse " << n;
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    ASSERT_LT(OpState.FailAddr, Fuses());
    EXPECT_EQ(map[OpState.FailAddr], 1) << "blank check names a blown fuse";

    ClearMap();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    if (SingleFuse()) ExpectTheLayoutHolds(map);
    if (CurDev.Algo == 273) {
        std::size_t blownCells = 0;
        for (const std::uint8_t b : Chip()) blownCells += static_cast<std::size_t>(std::popcount(b));
        EXPECT_EQ(blownCells, static_cast<std::size_t>(std::count(map.begin(), map.end(), 1)))
            << "a cell outside the map is blown";
    }

    if (!(CurDev.OpFlags & kOpSecurity)) return;
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Cells().Secured());
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    // What a secured part shows: the record's check value (0 for the
    // VIHH-selected parts and record 281, 1 for the others).
    const int secured = CurDev.Algo == 273 || CurDev.Algo == 281 ? 0 : 1;
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), secured) << "a secured part at " << n;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, OtpPalRoundTrip,
    ::testing::Values(PalCase{"PAL16L8", 0}, PalCase{"PAL16L8", 4}, PalCase{"PAL16R8", 8}, PalCase{"PAL16R6", 0}, PalCase{"PAL16R4", 4}, PalCase{"PAL20L8", 0},
                      PalCase{"PAL20L8", 8}, PalCase{"PAL20L10", 9}, PalCase{"PAL20L10", 4}, PalCase{"TIBPAL16L8", 0},
                      PalCase{"TIBPAL16L8", 8}, PalCase{"DMPAL16L8", 0}, PalCase{"DMPAL16L8", 4},
                      PalCase{"AMPAL16L8", 0}, PalCase{"AMPAL16L8", 8}, PalCase{"DMPAL20L8", 6},
                      PalCase{"DMPAL20L8", 4}, PalCase{"PAL16L8B", 0}, PalCase{"PAL16L8B", 8}, PalCase{"PAL20L8B", 4},
                      PalCase{"82S153", 0}, PalCase{"82S153", 4}, PalCase{"PLS153A", 8}, PalCase{"PLS155", 0},
                      PalCase{"PLS157", 8}, PalCase{"PLS159A", 0}, PalCase{"PLS173", 4}, PalCase{"PLS173", 0},
                      PalCase{"PAL12L10", 0}, PalCase{"PAL14L8", 8}, PalCase{"PAL16L6", 4}, PalCase{"PAL20L2", 9},
                      PalCase{"82S100", 0}, PalCase{"82S100", 8}, PalCase{"82S101", 4}, PalCase{"AMPAL20L8", 0},
                      PalCase{"AMPAL20L8", 8}, PalCase{"PAL22V10", 0}, PalCase{"PAL22V10", 4}, PalCase{"PAL22V10A", 8},
                      PalCase{"VIHH-PAL-1600", 0}, PalCase{"VIHH-PAL-2560", 8}, PalCase{"VIHH-PAL-3200", 4}),
    [](const auto& info) {
        std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

// One pulse a fuse and no retry: a fuse that does not open is named at once
// on the direct models; the queued models do not read a blow back, and the
// verify after the program names it.
TEST_F(OtpPalBench, AFuseThatDoesNotOpenIsNamedAtItsNumber) {
    struct Row {
        int model;
        bool stuck;  // else the fuse needs two pulses
    };
    for (const Row row : {Row{0, true}, Row{0, false}, Row{4, true}}) {
        SCOPED_TRACE(row.model);
        Attach("PAL16L8", row.model);
        const std::uint32_t fuse = 300;  // row 1, column 12, output 1
        if (row.stuck) {
            faults->stuckBitAddr = fuse;
            faults->stuckBitMask = 1;
        } else {
            Cells().NeedPulses(fuse, 2);
        }
        Load(WriteJedec(0, fuse));
        OpState.FailAddr = 0;
        // The queued models find it in the verify that follows the program.
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.FailAddr, fuse);
        EXPECT_EQ(Cells().PulsesGiven(fuse), 1);
        faults->stuckBitMask = 0;
    }
}

// The pulse of a fuse comes from the channel of its output pin's parity, and
// a fuse already blown is never pulsed again.
TEST_F(OtpPalBench, EachBlowTakesOnePulseOnTheChannelOfItsPin) {
    Attach("PAL16L8", 0);
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, n == 5 || n == 256 + 5);  // outputs 0 and 1
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::set<int> channels;
    int pulses = 0;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Supply && e.b >= 14000) channels.insert(e.a), ++pulses;
    EXPECT_EQ(channels, (std::set<int>{2, 3})) << "pin 33 on channel 3, pin 32 on channel 2";
    EXPECT_EQ(Cells().PulsesGiven(5), 1);
    EXPECT_EQ(Cells().PulsesGiven(256 + 5), 1);
    ASSERT_EQ(Run(kCmdProgram), 1);
    EXPECT_EQ(Cells().PulsesGiven(5), 1) << "a blown fuse is left alone";
    ClearMap();
    EXPECT_EQ(Run(kCmdProgram), -1) << "a 0 over a blown fuse is found by the verify";
    EXPECT_EQ(OpState.FailAddr, 5u);
    EXPECT_EQ(Cells().PulsesGiven(5), 1) << "and is not pulsed";
}

// The pulses a fuse gets, as each record gives them, on a direct and a
// queued programmer: one and no retry for the group-addressed parts; pulse
// after pulse up to 24 and one of three times the width after the match for
// the word-written ones; up to 10 through the outputs (one, not read back,
// on the queued models). A fuse that never opens is named at its number.
TEST_F(OtpPalBench, EachRecordGivesAFuseItsOwnPulses) {
    struct Row {
        const char* device;
        int model;
        int needs;   // pulses the fuse needs; 0: it never opens
        int result;  // of Program and the verify after it
        int given;   // pulses the chip saw
        // Pin-25 pulses of 3 ms (word-written parts): every word that matched
        // gets one, those with nothing to blow too.
        int longPulses;
    };
    const Row rows[] = {
        {"TIBPAL16L8", 0, 1, 1, 2, 256},
        {"TIBPAL16L8", 8, 1, 1, 2, 256},
        {"TIBPAL16L8", 0, 5, 1, 6, 256},
        {"TIBPAL16L8", 8, 0, -1, 24, 44},
        {"DMPAL16L8", 0, 3, 1, 3, 0},
        {"DMPAL16L8", 0, 0, -1, 10, 0},
        {"DMPAL16L8", 4, 3, -1, 1, 0},
        {"AMPAL16L8", 0, 10, 1, 10, 0},
        {"DMPAL20L8", 1, 0, -1, 10, 0},
        // Its outputs show only with pin 23 on the supply, after each pulse too.
        {"DMPAL20L8", 0, 3, 1, 3, 0},
        // Fuse by fuse with a read before every pulse: up to 9 (term array)
        // and 10 (22V10 layout) pulses, read back on every model.
        {"AMPAL20L8", 0, 3, 1, 3, 0},
        {"AMPAL20L8", 8, 0, -1, 9, 0},
        {"PAL22V10", 0, 0, -1, 10, 0},
        {"PAL22V10", 8, 4, 1, 4, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.device) + " model " + std::to_string(row.model) + " needs " +
                     std::to_string(row.needs));
        Attach(row.device, row.model);
        const std::uint32_t fuse = 300;
        if (row.needs == 0) {
            faults->stuckBitAddr = fuse;
            faults->stuckBitMask = 1;
        } else {
            Cells().NeedPulses(fuse, row.needs);
        }
        Load(WriteJedec(0, fuse));
        OpState.FailAddr = 0;
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), row.result) << ui.LogText();
        if (row.result != 1) {
            EXPECT_EQ(OpState.FailAddr, fuse);
        }
        EXPECT_EQ(Cells().PulsesGiven(fuse), row.given);
        int longPulses = 0;
        std::uint64_t on = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.a == 25 && e.text == "vpp") {
                if (e.b)
                    on = e.timeUs;
                else if (e.timeUs - on >= 3000)
                    ++longPulses;
            }
        if (CurDev.Algo == 279) {
            EXPECT_EQ(longPulses, row.longPulses);
        }
        faults->stuckBitMask = 0;
    }
}

TEST(OtpPalSelects, ThreeLevelDigitsAndTheColumnStates) {
    int d[4];
    ThreeLevelDigits(31, 4, d);
    EXPECT_EQ((std::vector<int>(d, d + 4)), (std::vector<int>{1, 0, 1, 1}));
    ThreeLevelDigits(26, 4, d);
    EXPECT_EQ((std::vector<int>(d, d + 4)), (std::vector<int>{0, 2, 2, 2}));
    struct Row {
        int column;
        ColState s;
    };
    for (const Row& r : {Row{5, {1, 0, 1, 0}}, Row{13, {1, 0, 1, 1}}, Row{21, {1, 0, 1, 2}}, Row{30, {0, 1, 2, 1}},
                         Row{27, {1, 1, 2, 0}}}) {
        const ColState s = ColState281(r.column);
        EXPECT_EQ((std::vector<int>{s.pin16, s.pin17, s.pin18, s.pin19}),
                  (std::vector<int>{r.s.pin16, r.s.pin17, r.s.pin18, r.s.pin19}))
            << r.column;
    }
}

// The variant and the package come before any supply: a VIHH code or an
// array shape the record does not know, a package without a pin map, and a
// logic-array variant outside the table are refused with the socket unpowered.
TEST_F(OtpPalBench, AnUnknownVariantOrPackageIsRefusedUnpowered) {
    struct Row {
        const char* device;
        int subAlgo, subAlgo1, pinStyle;  // -1: the row's own
        int command;
    };
    for (const Row row : {Row{"PAL16L6", -1, 0x28, -1, kCmdProgram}, Row{"PAL16L6", -1, 0x70, -1, kCmdRead},
                          Row{"PAL16L6", -1, -1, 4, kCmdProgram}, Row{"82S153", 7, -1, -1, kCmdProgram},
                          Row{"PLS159", 9, -1, -1, kCmdBlankCheck}}) {
        SCOPED_TRACE(std::string(row.device) + " " + std::to_string(row.subAlgo) + " " + std::to_string(row.subAlgo1));
        Attach(row.device, 0);
        if (row.subAlgo >= 0) SubAlgo = static_cast<std::uint8_t>(row.subAlgo);
        if (row.subAlgo1 >= 0) SubAlgo1 = static_cast<std::uint8_t>(row.subAlgo1);
        if (row.pinStyle >= 0) CurDev.PinStyle = static_cast<std::uint16_t>(row.pinStyle);
        trace->Clear();
        const int r = row.command == kCmdProgram ? FindAlgoRecord(AlgoTableId::Main, CurDev.Algo)->Program()
                                                 : FindAlgoRecord(AlgoTableId::Main, CurDev.Algo)->Read(2);
        EXPECT_EQ(r, -1);
        if (CurDev.Algo == 285) {
            EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        }
        for (const auto& e : trace->Events()) {
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switch " << e.text << " on pin " << e.a;
        }
    }
}

// Single fuses: one pulse and a read-back on the direct models, where a fuse
// that does not open ends the program at its number; the queued models blow
// without reading and the verify names it.
TEST_F(OtpPalBench, ASingleFuseThatDoesNotOpenIsNamedAtItsWalkNumber) {
    struct Row {
        const char* device;
        int model;
    };
    for (const Row row : {Row{"PLS159", 0}, Row{"PLS153", 8}, Row{"PAL16L8B", 0}, Row{"PLS173", 8}}) {
        SCOPED_TRACE(std::string(row.device) + " model " + std::to_string(row.model));
        Attach(row.device, row.model);
        const std::uint32_t fuse = 1000;
        faults->stuckBitAddr = CellOf(fuse);
        faults->stuckBitMask = 1;
        Load(WriteJedec(0, fuse));
        OpState.FailAddr = 0;
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(OpState.FailAddr, fuse);
        EXPECT_EQ(Cells().PulsesGiven(CellOf(fuse)), 1);
        faults->stuckBitMask = 0;
    }
}

// Yes to the abort question during the pre-step stops the program there:
// 3, the socket unpowered, no cell after the first blown.
TEST_F(OtpPalBench, AnAbortDuringThePreStepStopsBeforeTheNextPulse) {
    Attach("PLS155", 0);
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 1);
    ui.answers.assign(8, true);
    AbortReq = 1;
    EXPECT_EQ(FindAlgoRecord(AlgoTableId::Main, CurDev.Algo)->Program(), 3);
    AbortReq = 0;
    EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
    int blown = 0;
    for (std::uint8_t b : Chip()) blown += std::popcount(b);
    EXPECT_EQ(blown, 1);
    const std::uint32_t first = Physical(SingleFuseWalk(285, SubAlgo).pre.front());
    EXPECT_EQ((Chip()[first / 8] >> (first % 8)) & 1, 1);
}

TEST(OtpPalVihh, SubAlgo1AndTheArrayShapes) {
    const Variant273 v = DecodeSubAlgo1_273(0x26);
    EXPECT_TRUE(v.valid);
    EXPECT_EQ(v.logic, 2);
    EXPECT_EQ(v.vihh, 117);
    EXPECT_EQ(v.type, 2);
    EXPECT_FALSE(DecodeSubAlgo1_273(0x0C).valid);
    EXPECT_FALSE(DecodeSubAlgo1_273(0x70).valid);
    const int fuses[] = {480, 560, 640, 640, 1600, 2560, 3200};
    for (int t = 0; t < 7; ++t) EXPECT_EQ(CellCount273(t), fuses[t]) << t;
    // Shape 0: terms 0, 1, 8, 9 ... and lines 0-5, 8, 9, 12, 13 ... 36-39.
    EXPECT_TRUE(CellExists273(0, 9, 13));
    EXPECT_FALSE(CellExists273(0, 2, 0));
    EXPECT_FALSE(CellExists273(0, 0, 6));
    EXPECT_TRUE(CellExists273(0, 73, 39));
}

// A fuse of the VIHH-selected parts and of the logic array that does not
// open after its single pulse is named by its number in the map (on the
// VIHH parts the map numbers only the cells the shape has); polarity fuses
// are not read back, so the verify after the program names them.
TEST_F(OtpPalBench, ASingleFuseThatDoesNotOpenIsNamedByItsMapNumber) {
    struct Row {
        const char* device;
        int model;
        std::uint32_t fuse;
        bool stuck;  // else the fuse needs two pulses
    };
    const Row rows[] = {
        {"PAL12L10", 0, 100, true},
        {"PAL12L10", 8, 100, true},
        {"PAL16L6", 0, 301, false},
        {"82S100", 0, FplaAndFuse(3, 5), true},
        {"82S100", 4, FplaAndFuse(47, 30), false},
        {"82S100", 0, FplaOrFuse(3, 2), true},
        {"82S100", 8, FplaOrFuse(10, 7), true},
        {"82S100", 0, FplaPolarityFuse(2), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.device) + " model " + std::to_string(row.model) + " fuse " +
                     std::to_string(row.fuse));
        Attach(row.device, row.model);
        const std::uint32_t cell = CellOf(row.fuse);
        if (row.stuck) {
            faults->stuckBitAddr = cell;
            faults->stuckBitMask = 1;
        } else {
            Cells().NeedPulses(cell, 2);
        }
        Load(WriteJedec(0, row.fuse));
        OpState.FailAddr = 0;
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.FailAddr, row.fuse);
        EXPECT_EQ(Cells().PulsesGiven(cell), 1);
        faults->stuckBitMask = 0;
    }
}

// Record 285 numbers its fuses in walk order: the section-2 fuse of row 0
// is fuse 1832 in the first variants; the pre-step cells take no number.
TEST(OtpPalSingleWalks, FuseNumbersFollowTheWalk) {
    const FuseWalk a = SingleFuseWalk(285, 0);
    ASSERT_EQ(a.cells.size(), 1842u);
    EXPECT_EQ(a.cells[1832], (std::pair<int, int>{51, 58}));
    EXPECT_TRUE(a.pre.empty());
    EXPECT_EQ(SingleFuseWalk(285, 2).pre.size(), 10u);
    for (int sub = 3; sub <= 6; ++sub) {
        const FuseWalk w = SingleFuseWalk(285, sub);
        EXPECT_EQ(w.cells.size(), 2108u) << sub;
        EXPECT_EQ(w.pre.size(), 42u) << sub;
        std::set<std::pair<int, int>> seen(w.cells.begin(), w.cells.end());
        for (const auto& p : w.pre) seen.insert(p);
        EXPECT_EQ(seen.size(), 2150u) << "every cell once, sub " << sub;
    }
    EXPECT_TRUE(SingleFuseWalk(285, 7).cells.empty());
    EXPECT_EQ(SingleFuseWalk(288, 0).cells.size(), 2178u);
    EXPECT_EQ(SingleFuseWalk(288, 0).pre[6], (std::pair<int, int>{53, 50}));
    EXPECT_EQ(SingleFuseWalk(290, 0).cells[85], (std::pair<int, int>{2, 5}));
}

// Every fuse of each map is reached once, and a few positions worked by
// hand; the records blown through their outputs too (282 and 281: 32r + c +
// 256k; 313: 40r + c + 320k; 286: 40x + y, one lane).
TEST(OtpPalMaps, EachMapCoversItsFusesOnce) {
    struct Row {
        int algo;
        std::uint32_t fuses;
        int r, c, k;
        std::uint32_t fuse;
        OtpPalShape (*shape)(int) = OtpPalGroupShape;
        std::uint32_t (*fuseOf)(int, int, int, int) = OtpPalGroupFuse;
    };
    constexpr auto kOut = OtpPalOutputShape;
    constexpr auto kOutFuse = OtpPalOutputFuse;
    for (const Row row : {Row{270, 2048, 1, 12, 1, 300}, Row{271, 2560, 7, 39, 7, 2559}, Row{271, 2560, 1, 2, 3, 1002},
                          Row{274, 1600, 3, 39, 9, 1599}, Row{274, 1600, 2, 4, 4, 724},
                          Row{282, 2048, 1, 12, 1, 300, kOut, kOutFuse}, Row{282, 2048, 7, 31, 7, 2047, kOut, kOutFuse},
                          Row{281, 2048, 2, 5, 3, 837, kOut, kOutFuse}, Row{313, 2560, 1, 2, 3, 1002, kOut, kOutFuse},
                          Row{313, 2560, 7, 39, 7, 2559, kOut, kOutFuse}, Row{286, 2560, 2, 5, 0, 85, kOut, kOutFuse},
                          Row{286, 2560, 63, 39, 0, 2559, kOut, kOutFuse}}) {
        SCOPED_TRACE(row.algo);
        const OtpPalShape s = row.shape(row.algo);
        ASSERT_GT(s.rows, 0);
        std::set<std::uint32_t> seen;
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.columns; ++c)
                for (int k = 0; k < s.lanes; ++k) {
                    const std::uint32_t f = row.fuseOf(row.algo, r, c, k);
                    EXPECT_LT(f, row.fuses);
                    EXPECT_TRUE(seen.insert(f).second) << f;
                }
        EXPECT_EQ(seen.size(), row.fuses);
        EXPECT_EQ(row.fuseOf(row.algo, row.r, row.c, row.k), row.fuse);
    }
}

// The logic array's three planes share one map of 1928 fuses: each fuse
// once, and a few positions worked by hand (AND 40t + c, OR 40t + 32 + k,
// polarity 1920 + k).
TEST(OtpPalMaps, TheLogicArrayPlanesCoverItsFusesOnce) {
    std::set<std::uint32_t> seen;
    auto add = [&](std::uint32_t f) {
        EXPECT_LT(f, 1928u);
        EXPECT_TRUE(seen.insert(f).second) << f;
    };
    for (int t = 0; t < 48; ++t) {
        for (int c = 0; c < 32; ++c) add(FplaAndFuse(t, c));
        for (int k = 0; k < 8; ++k) add(FplaOrFuse(t, k));
    }
    for (int k = 0; k < 8; ++k) add(FplaPolarityFuse(k));
    EXPECT_EQ(seen.size(), 1928u);
    EXPECT_EQ(FplaAndFuse(3, 5), 125u);
    EXPECT_EQ(FplaAndFuse(47, 31), 1911u);
    EXPECT_EQ(FplaOrFuse(3, 2), 154u);
    EXPECT_EQ(FplaOrFuse(47, 7), 1919u);
    EXPECT_EQ(FplaPolarityFuse(7), 1927u);
}

// Record 310's four sections reach the 22V10 layout's 5828 fuses once, and
// the extra section the ten fuses 5828 .. 5837. Positions by hand: section 0
// carries the reset row on output 1 and the preset row (5764 + a) on output
// 8; section 1 term b of output i at base + 44b + a while b is within the
// output's terms; section 2 the select fuses 5808 + 2i + a.
TEST(OtpPalMaps, TheTenOutputArrayCoversTheWideLayoutOnce) {
    std::set<std::uint32_t> seen;
    for (int section = 0; section < 4; ++section) {
        const OtpPalShape s = OtpPal310Section(section);
        for (int b = 0; b < s.rows; ++b)
            for (int a = 0; a < s.columns; ++a)
                for (int i = 0; i < s.lanes; ++i) {
                    const std::int64_t f = OtpPal310Fuse(section, a, b, i);
                    if (f < 0) continue;
                    EXPECT_LT(f, section < 3 ? 5828 : 5838);
                    EXPECT_TRUE(seen.insert(static_cast<std::uint32_t>(f)).second) << f;
                }
        if (section == 2) {
            EXPECT_EQ(seen.size(), 5828u);
        }
    }
    EXPECT_EQ(seen.size(), 5838u);
    struct Spot {
        int section, a, b, i;
        std::int64_t fuse;
    };
    for (const Spot p : {Spot{0, 5, 0, 1, 5}, Spot{0, 5, 0, 8, 5769}, Spot{0, 5, 0, 4, -1}, Spot{1, 0, 0, 0, 44},
                         Spot{1, 43, 8, 0, 439}, Spot{1, 0, 9, 0, -1}, Spot{1, 43, 8, 9, 5763}, Spot{1, 0, 16, 4, 2860},
                         Spot{2, 1, 0, 9, 5827}, Spot{3, 0, 0, 9, 5837}})
        EXPECT_EQ(OtpPal310Fuse(p.section, p.a, p.b, p.i), p.fuse) << p.section << " " << p.a << " " << p.b;
}


// Where each record raises VCC for a pulse, by programmer group: channel 5 at
// the level asked on model 4 and the other USB models, channel 4 at the lower
// levels of its relay path on the parallel-port model; VCC back at rest after
// every pulse. Both pulse routines keep the same rule.
TEST_F(OtpPalBench, EachRecordRaisesVccOnTheChannelOfItsProgrammerGroup) {
    struct Row {
        const char* device;
        int command;
        int raise5, rest5;  // model 4 and the other USB models
        int raise4, rest4;  // the parallel-port model
    };
    const Row rows[] = {
        {"PAL12L10", kCmdProgram, 102, 50, 95, 43},  // VIHH 10.2 V
        {"PAL14L8", kCmdSecurity, 100, 50, 93, 43},  // first security scheme
        {"PAL16L6", kCmdSecurity, 72, 50, 65, 43},   // second security scheme
        {"DMPAL16L8", kCmdProgram, 105, 50, 91, 37}, {"AMPAL16L8", kCmdProgram, 97, 50, 83, 37},
        {"DMPAL20L8", kCmdProgram, 105, 50, 91, 37}, {"AMPAL20L8", kCmdProgram, 105, 50, 91, 37},
        {"PAL22V10", kCmdProgram, 105, 50, 91, 37},
    };
    static std::vector<std::pair<int, int>> levels;
    int usbModel = 5;
    for (const Row& row : rows) {
        for (const int model : {0, 4, usbModel}) {
            SCOPED_TRACE(std::string(row.device) + " model " + std::to_string(model));
            Attach(row.device, model);
            Load(WriteJedec(0, 300));
            levels.clear();
            auto setLevel = HwFunc.SetLevel;
            HwFunc.SetLevel = [setLevel](int channel, int level) {
                levels.emplace_back(channel, level);
                setLevel(channel, level);
            };
            // The record itself: the sequencer binds the hardware vector anew.
            EXPECT_EQ(row.command == kCmdProgram ? CurAlgoOps.Program() : CurAlgoOps.Security(), 1) << ui.LogText();
            HwFunc.SetLevel = setLevel;
            EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
            const bool ch5 = model != 0;
            const int raise = ch5 ? row.raise5 : row.raise4, rest = ch5 ? row.rest5 : row.rest4;
            int pulses = 0, highest4 = 0, highest5 = 0;
            for (std::size_t i = 0; i < levels.size(); ++i) {
                const auto [channel, level] = levels[i];
                if (channel == 4) highest4 = std::max(highest4, level);
                if (channel == 5) highest5 = std::max(highest5, level);
                if (channel != (ch5 ? 5 : 4) || level != raise) continue;
                ++pulses;
                int next = -1;
                for (std::size_t j = i + 1; j < levels.size() && next < 0; ++j)
                    if (levels[j].first == channel) next = levels[j].second;
                EXPECT_EQ(next, rest) << "VCC after the pulse";
            }
            EXPECT_GE(pulses, 1) << "no pulse at " << raise << " on channel " << (ch5 ? 5 : 4);
            // The other channel only brings VCC up and down (at most 5.0 V).
            EXPECT_LE(ch5 ? highest4 : highest5, 50);
        }
        usbModel = usbModel == 9 ? 5 : usbModel + 1;
    }
}

}  // namespace
}  // namespace fennick::test
