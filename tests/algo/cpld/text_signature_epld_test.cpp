// The classic EPLDs with text signatures on the EPROM-cell model: a JEDEC
// file to the chip and back on both kinds of programmer, the dies the
// signature picks and the cells their maps use, the pulse counts of each
// record, a stuck cell, security, and the refusals.
#include "algo/cpld/text_signature_epld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "epld_cell_bench.h"

namespace fennick::test {
namespace {

struct SigCase {
    const char* device;
    int model;
    int code;  // the die its model's signature gives
};

class SigEpldBench : public EpldCellBench {
protected:
    int CellBit(const SigEpldCell& c, int lane) { return (Chip()[Cells().CellIndex(c.row, c.column)] >> lane) & 1; }
    // The signature bytes written into the chip's cells (what a part of
    // that die carries).
    void Sign(int algo, const std::string& text, std::array<std::uint8_t, 3> code) {
        const int a = algo == kAlgoSigEpld255 ? 41 : algo == kAlgoSigEpld256 ? 73 : 89;
        const int b = algo == kAlgoSigEpld255 ? 105 : algo == kAlgoSigEpld256 ? 201 : 217;
        for (int i = 0; i < 11; ++i) {
            const auto v = i < 8 ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)])
                                 : code[static_cast<std::size_t>(i - 8)];
            Chip()[Cells().CellIndex(i < 5 ? 10 + i : 5 + i, i < 5 ? a : b)] = v;
        }
    }
    // A new part of the die (the image of an earlier test part cleared).
    void Fresh(int algo, const std::string& text, std::array<std::uint8_t, 3> code) {
        std::fill(Chip().begin(), Chip().end(), 0);
        Sign(algo, text, code);
    }
};

class SigEpldRoundTrip : public SigEpldBench, public ::testing::WithParamInterface<SigCase> {};

TEST_P(SigEpldRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHidesIt) {
    Attach(GetParam().device, GetParam().model);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    const std::string in = WriteJedec();
    Load(in);
    std::vector<int> map(Fuses());
    for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);

    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(SigEpldStateOf(CurDev.Algo).IdCode, GetParam().code);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (const SigEpldCell& c : SigEpldCells(CurDev.Algo, GetParam().code))
        for (int l = 0; l < 8; ++l) {
            if (const auto f = c.fuse[static_cast<std::size_t>(l)]; f >= 0) {
                ASSERT_EQ(CellBit(c, l), map[static_cast<std::size_t>(f)]) << "fuse " << f;
            }
        }
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    ASSERT_LT(OpState.FailAddr, Fuses());
    EXPECT_EQ(map[OpState.FailAddr], 1) << "the blank check names a programmed fuse";

    FillMap(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), map[n]) << "read fuse " << n;
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in));

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Cells().Secured());
    FillMap(0);
    EXPECT_EQ(Run(kCmdRead), -1) << "a secured part shows no signature";
    EXPECT_NE(ui.LogText().find("Secured device or incorrect device."), std::string::npos);
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 0) << "a refused read left the map alone";
}

INSTANTIATE_TEST_SUITE_P(Devices, SigEpldRoundTrip,
                         ::testing::Values(SigCase{"EP610", 0, 0}, SigCase{"EP610", 4, 0}, SigCase{"EP910", 8, 0},
                                           SigCase{"EP910(PLCC44)", 4, 1}, SigCase{"EP1810", 0, 0},
                                           SigCase{"EP1810", 8, 0}),
                         [](const auto& info) {
                             std::string n = info.param.device;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n + "_model" + std::to_string(info.param.model);
                         });

// Each record's map, for every die: in range and one-to-one, every cell
// address used once for each lane, and a few positions worked by hand.
TEST(SigEpldMaps, EveryDieMapsEachFuseOnceToOneCellLane) {
    struct Row {
        int algo, code;
        std::uint32_t fuses;
    };
    for (const Row row : {Row{255, 0, 6482}, Row{255, 1, 6482}, Row{255, 2, 6482}, Row{255, 3, 6482}, Row{255, 4, 6482},
                          Row{256, 0, 17402}, Row{256, 1, 17402}, Row{257, 0, 42490}, Row{257, 1, 42490},
                          Row{257, 2, 42490}, Row{257, 9, 42490}}) {
        SCOPED_TRACE(std::to_string(row.algo) + " code " + std::to_string(row.code));
        std::vector<int> seen(row.fuses, 0);
        std::set<std::pair<int, int>> laneOfCell;  // (cell, lane)
        for (const SigEpldCell& c : SigEpldCells(row.algo, row.code)) {
            std::uint16_t mask = 0;
            for (int l = 0; l < 8; ++l) {
                const auto f = c.fuse[static_cast<std::size_t>(l)];
                if (f < 0) continue;
                ASSERT_LT(static_cast<std::uint32_t>(f), row.fuses);
                ++seen[static_cast<std::size_t>(f)];
                mask = static_cast<std::uint16_t>(mask | (1u << l));
                EXPECT_TRUE(laneOfCell.insert({c.row * 256 + c.column, l}).second)
                    << "cell (" << c.row << ", " << c.column << ") lane " << l << " twice";
            }
            EXPECT_EQ(mask, c.mask);
        }
        for (std::uint32_t f = 0; f < row.fuses; ++f) ASSERT_EQ(seen[f], 1) << "fuse " << f;
    }

    auto find = [](int algo, int code, std::int32_t fuse) {
        for (const SigEpldCell& c : SigEpldCells(algo, code))
            for (int l = 0; l < 8; ++l)
                if (c.fuse[static_cast<std::size_t>(l)] == fuse) return std::tuple{c.row, c.column, l};
        return std::tuple{-1, -1, -1};
    };
    // Record 255: row 3, column 7, lane 2 of section 1 at column 71; section 2
    // row 1 lane 3 at (11, 40) for code 0 and (RowTab 0, 107) for code 3.
    EXPECT_EQ(find(255, 0, 3200 + 800 + 120 + 7), std::tuple(3, 71, 2));
    EXPECT_EQ(find(255, 0, 6400 + 15 + 1), std::tuple(11, 40, 3));
    EXPECT_EQ(find(255, 3, 6400 + 15 + 1), std::tuple(0, 107, 3));
    EXPECT_EQ(find(255, 1, 6481), std::tuple(7, 45, 0));
    // Record 256: section 5 row 2 lane 1 (17290 + 2) at (RowTabB 20, 203) for code 1.
    EXPECT_EQ(find(256, 1, 17292), std::tuple(20, 203, 1));
    EXPECT_EQ(find(256, 0, 17292), std::tuple(28, 72, 1));
    EXPECT_EQ(find(256, 0, 10080 + 72 * 2 + 5), std::tuple(18, 133, 1));
    // Record 257: sections 9-11 at column 219 for code 1 as for code 2 (at
    // 93 they would share the cells of sections 6-8).
    EXPECT_EQ(find(257, 1, 42340), std::tuple(6, 219, 0));
    EXPECT_EQ(find(257, 2, 42320 + 2), std::tuple(4 | 16, 219, 0));
    EXPECT_EQ(find(257, 1, 42255), std::tuple(6, 93, 0));
    EXPECT_EQ(find(257, 9, 42340), std::tuple(10, 88, 0));
    EXPECT_EQ(find(257, 0, 42485), std::tuple(15, 88, 2));
    EXPECT_EQ(find(257, 2, 42485), std::tuple(35, 219, 0));
}

TEST(SigEpldMaps, TheSignatureRulesOfEachRecord) {
    auto id = [](const char* text, std::uint8_t b8, std::uint8_t b9, std::uint8_t b10 = 0) {
        std::array<std::uint8_t, 11> v{};
        for (int i = 0; i < 8; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(text[i]);
        v[8] = b8;
        v[9] = b9;
        v[10] = b10;
        return v;
    };
    std::array<std::uint8_t, 11> blank{};
    blank.fill(0xFF);
    const auto none = std::optional<int>();
    struct Row {
        int algo;
        std::array<std::uint8_t, 11> first, second;
        std::optional<int> code;
    };
    const Row rows[] = {
        {255, id("ALTERA95", 0xF3, 0xCF), {}, 3},
        {255, id("ALTERA95", 0xF6, 0xCF), {}, 3},
        {255, id("ALTERA95", 0xF3, 0xDF), id("ALTERA95", 0xF3, 0xDF), none},  // no ramp: refused at once
        {255, {}, id("ALTERA87", 0xF7, 0xEF), 0},
        {255, {}, id("ALTERA90", 0xFE, 0x7F), 2},
        {255, {}, id("ALTERA89", 0xFB, 0xDF, 0x0C), 1},
        {255, {}, id("ALTERA89", 0xFB, 0xDF, 0x11), none},
        {255, {}, blank, 4},
        {256, id("ALTERA95", 0, 0), {}, 1},
        {256, {}, id("ALTERA87", 0, 0), 0},
        {256, {}, blank, 0},
        {256, {}, id("ALTERA88", 0xF7, 0xEF), none},
        {257, id("ALTERA95", 0xF5, 0xDF), {}, 2},
        {257, id("ALTERA95", 0xF3, 0xCF), id("ALTERA95", 0xF3, 0xCF), none},
        {257, {}, id("ALTERA88", 0xF7, 0xEF), 0},
        {257, {}, id("ALTERA89", 0xFB, 0xDF), 1},
        {257, {}, blank, 9},
        {257, {}, id("ALTERA87", 0xF7, 0xEF), none},
    };
    for (const Row& r : rows) EXPECT_EQ(SigEpldCode(r.algo, r.first, r.second), r.code) << r.algo;
}

// Each record's own pulse counts, on a direct and a queued programmer: a
// cell that takes three pulses gets factor x 3 more (8 for record 255's
// 12.7 V die, 1 for its 14 V die, 3 for record 256), a programmed cell
// none, and a cell that never holds 99.
TEST_F(SigEpldBench, EachRecordKeepsItsOwnPulseCounts) {
    struct Row {
        const char* device;
        int model;
        const char* text;
        std::array<std::uint8_t, 3> code;
        int extra;  // overprogram pulses after the 3rd
    };
    const Row rows[] = {
        {"EP610", 0, "ALTERA87", {0xF7, 0xEF, 0}, 24},   {"EP610", 4, "ALTERA87", {0xF7, 0xEF, 0}, 24},
        {"EP610", 8, "ALTERA89", {0xFB, 0xDF, 0x10}, 3}, {"EP910", 0, "ALTERA87", {0xF7, 0xEF, 0}, 9},
        {"EP910", 4, "ALTERA95", {0, 0, 0}, 9},          {"EP1810", 4, "ALTERA89", {0xFB, 0xDF, 0}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.device) + " " + row.text + " model " + std::to_string(row.model));
        Attach(row.device, row.model);
        Fresh(CurDev.Algo, row.text, row.code);
        // Fuses 0 and 1 only: the first cell of section 0 (lane 0), and the
        // cell of fuse 1.
        FillMap(0);
        SetBufBit(0, 1);
        SetBufBit(1, 1);
        const auto cells = SigEpldCells(CurDev.Algo, CurDev.Algo == 257 ? (row.text[7] == '9' ? 1 : 0) : 0);
        const SigEpldCell* c0 = nullptr;
        const SigEpldCell* c1 = nullptr;
        for (const auto& c : cells)
            for (auto f : c.fuse) {
                if (f == 0) c0 = &c;
                if (f == 1) c1 = &c;
            }
        ASSERT_TRUE(c0 && c1);
        Cells().NeedPulses(c0->row, c0->column, 3);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Cells().PulsesGiven(c0->row, c0->column), 3 + row.extra);
        EXPECT_EQ(Cells().PulsesGiven(c1->row, c1->column), 1 + row.extra / 3);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Cells().PulsesGiven(c0->row, c0->column), 3 + row.extra) << "a programmed cell gets no pulse";
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

// The older dies are read again after the programming supply is ramped
// from 10.0 V in 0.1 V steps: on channel 3 to 12.7 V for record 255, on
// channel 1 to 12.5 V for record 257, whose strobe then reads at 12.5 V on
// channel 2; an "ALTERA95" die is read once, with no ramp.
TEST_F(SigEpldBench, TheSignatureRampOfEachRecordOnBothTransports) {
    struct Row {
        const char* device;
        int model;
        const char* text;
        int channel, top;  // the ramped channel and its last level (mV); 0: no ramp
    };
    const Row rows[] = {
        {"EP610", 0, "ALTERA87", 3, 12700},  {"EP610", 4, "ALTERA87", 3, 12700},  {"EP610", 4, "ALTERA95", 3, 0},
        {"EP1810", 0, "ALTERA88", 1, 12500}, {"EP1810", 8, "ALTERA88", 1, 12500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.device) + " " + row.text + " model " + std::to_string(row.model));
        Attach(row.device, row.model);
        const bool high = std::string(row.text) == "ALTERA95";
        Fresh(CurDev.Algo, row.text,
              high ? std::array<std::uint8_t, 3>{0xF3, 0xCF, 0} : std::array<std::uint8_t, 3>{0xF7, 0xEF, 0});
        trace->Clear();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        std::vector<int> levels;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Supply && e.a == row.channel) levels.push_back(e.b);
        const int steps = static_cast<int>(
            std::count_if(levels.begin(), levels.end(), [](int mv) { return mv > 10000 && mv < 12500; }));
        if (row.top == 0) {
            EXPECT_EQ(steps, 0) << "no ramp";
            continue;
        }
        EXPECT_GE(steps, 20) << "0.1 V steps from 10.0 V";
        EXPECT_NE(std::find(levels.begin(), levels.end(), row.top), levels.end());
        EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), 12700)
            << "the operation itself runs at the die's 12.7 V";
        if (CurDev.Algo == kAlgoSigEpld257) {
            bool strobeAtRamp = false;
            for (const auto& e : trace->Events())
                if (e.kind == sim::TraceKind::Supply && e.a == 2 && e.b == 12500) strobeAtRamp = true;
            EXPECT_TRUE(strobeAtRamp) << "the second signature read at 12.5 V";
        }
    }
}

// At power-up every record drives its first three row pins and its whole
// column group low before VCC; the other row pins stay floating.
TEST_F(SigEpldBench, PowerUpDrivesTheFirstThreeRowPinsLow) {
    struct Row {
        const char* device;
        const char* text;
        std::vector<int> low, floating;
    };
    const Row rows[] = {
        {"EP610", "ALTERA87", {29, 30, 31, 27, 23}, {32}},
        {"EP910", "ALTERA87", {33, 34, 35, 29, 27}, {36, 37}},
        {"EP1810", "ALTERA88", {17, 18, 19, 15, 36}, {20, 21, 22}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.device);
        Attach(row.device, 8);
        Fresh(CurDev.Algo, row.text, {0xF7, 0xEF, 0});
        trace->Clear();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        std::map<int, int> level;  // pin -> last level traced before VCC (2 floating)
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Switch && e.text == "vcc" && e.b == 1) break;
            if (e.kind == sim::TraceKind::Pin) level[e.a] = e.b;
        }
        for (const int pin : row.low) EXPECT_EQ(level.count(pin) ? level[pin] : -1, 0) << "pin " << pin;
        for (const int pin : row.floating)
            EXPECT_EQ(level.count(pin) ? level[pin] : 2, 2) << "pin " << pin;
    }
}

// Cell (2, 5) of each record's array with lane 1 reading 1 for good: the
// program fails at the cell's last fuse after 99 pulses, and the blank
// check names lane 0, which took its pulse.
TEST_F(SigEpldBench, AStuckCellFailsAtItsFuseAfterThePulseLimit) {
    struct Row {
        const char* device;
        int model;
        const char* text;
    };
    for (const Row row : {Row{"EP610", 0, "ALTERA87"}, Row{"EP610", 4, "ALTERA87"}, Row{"EP910", 8, "ALTERA87"},
                          Row{"EP1810", 0, "ALTERA88"}}) {
        SCOPED_TRACE(std::string(row.device) + " model " + std::to_string(row.model));
        Attach(row.device, row.model);
        Fresh(CurDev.Algo, row.text, {0xF7, 0xEF, 0});
        SigEpldCell cell;
        for (const auto& c : SigEpldCells(CurDev.Algo, 0))
            if (c.row == 2 && c.column == 5) cell = c;
        ASSERT_EQ(cell.mask, 0xFF);
        faults->stuckBitAddr = static_cast<std::uint32_t>(Cells().CellIndex(2, 5));
        faults->stuckBitMask = 0x02;
        FillMap(0);
        SetBufBit(static_cast<std::uint32_t>(cell.fuse[0]), 1);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.FailAddr, static_cast<std::uint32_t>(cell.fuse[7])) << "the last fuse of the cell";
        EXPECT_EQ(Cells().PulsesGiven(2, 5), 99);
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
        EXPECT_EQ(OpState.FailAddr, static_cast<std::uint32_t>(cell.fuse[0]));
        faults->stuckBitMask = 0;
    }
}

TEST_F(SigEpldBench, RefusalsComeBeforeAnySupplyOrLeaveThePartUnprogrammed) {
    // An unknown signature: message 207 and no cell pulsed.
    Attach("EP610", 0);
    Sign(255, "NOTAPART", {0, 0, 0});
    FillMap(1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_NE(ui.LogText().find("Secured device or incorrect device."), std::string::npos);
    EXPECT_EQ(Cells().PulsesGiven(0, 0), 0);
    // "ALTERA95" with the code bytes of another record: refused without a message.
    Sign(255, "ALTERA95", {0xF3, 0xDF, 0});
    ui.log.clear();
    EXPECT_EQ(Run(kCmdSecurity), -1);
    EXPECT_EQ(ui.LogText().find("Secured device or incorrect device."), std::string::npos);
    EXPECT_FALSE(Cells().Secured());

    // A package the record has no pins for: refused before anything is on.
    Attach("EP610", 4);
    CurDev.PinStyle = 4;  // DIP20
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    ExpectNothingSwitchedOn();
    EXPECT_NE(ui.LogText().find("No pin assignment"), std::string::npos);

    // No part in the socket: no signature answers, and Security fails.
    for (const int model : {0, 4}) {
        ASSERT_TRUE(Use(*FindDevice("EP610"), model, true));
        EXPECT_EQ(Run(kCmdSecurity), -1) << model;
    }
}

TEST_F(SigEpldBench, AnAbortDuringProgramStopsWithUserBreak) {
    Attach("EP610", 4);
    EscAtPercent esc(20);
    FillMap(1);
    EXPECT_EQ(Run(kCmdProgram), 3);
    EXPECT_NE(esc.LogText().find("User break."), std::string::npos);
}

}  // namespace
}  // namespace fennick::test
