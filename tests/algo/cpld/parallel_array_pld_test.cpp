// The parallel array PLDs (records 280 and 211) on simulated programmers
// with their chip models: both maps as pure functions, a JEDEC file to the
// chip and back, the cells that take no pulse, a fuse that needs a second
// pulse and one that never programs, security, an abort, the compare
// file, and the refusals of an adapter without pins and of unusable tables.
#include "algo/cpld/parallel_array_pld.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../pld/pld_bench.h"
#include "algo/cpld/fuse_map_item.h"
#include "catalogue/current_device.h"
#include "core/data_file.h"
#include "engine/op_state.h"
#include "hw/data_items.h"
#include "sim/chips/parallel_array_pld.h"

namespace fennick::test {
namespace {

constexpr int kLpt = 0, kUsb = 4;
constexpr const char* k280 = "PARRAY4-2689";
constexpr const char* k211 = "PARRAY20-6504";
constexpr const char* k211On82 = "PARRAY20-6504/82";

// Every cell of record 280's walk: its part, row, column.
struct Cell280 {
    int part, row, column;
};
std::vector<Cell280> Cells280() {
    std::vector<Cell280> out;
    for (int part = 0; part < kParPldParts280; ++part) {
        const ParPldPart280& p = ParPldPartOf280(part);
        for (int r = p.row0; r < p.rowEnd; ++r)
            for (int c = p.col0; c < p.colEnd; ++c) out.push_back({part, r, c});
    }
    return out;
}

std::vector<int> Columns211() {
    std::vector<int> c;
    for (int i = 0; i < 44; ++i) c.push_back(i);
    for (int i = 60; i < 64; ++i) c.push_back(i);
    return c;
}

TEST(ParallelArrayMaps, Record280TakesEachFuseOnceAtCellsOfTheirOwn) {
    std::vector<int> hits(2689, 0);
    std::set<std::size_t> keys;
    for (const Cell280& c : Cells280()) {
        const std::uint32_t row = RowCodeParPld_280(c.part, c.row), col = ColumnCodeParPld_280(c.column);
        ASSERT_LT(row, 32u);
        ASSERT_LT(col, 64u);
        // Every cell has a code of its own, though parts 2 and 3 share row
        // code 24 and parts 1 and 2 column code 2Dh.
        EXPECT_TRUE(keys.insert(sim::ParArrayByte4(row, col)).second) << c.part << " " << c.row << " " << c.column;
        for (int bit = 0; bit < 4; ++bit) {
            const int f = FuseOfParPld_280(c.part, c.row, c.column, bit);
            if (!((ParPldPartOf280(c.part).mask >> bit) & 1)) {
                EXPECT_EQ(f, -1);
                continue;
            }
            ASSERT_GE(f, 0);
            ASSERT_LT(f, 2689);
            ++hits[static_cast<std::size_t>(f)];
        }
    }
    for (std::size_t f = 0; f < hits.size(); ++f) ASSERT_EQ(hits[f], 1) << "fuse " << f;
    EXPECT_EQ(keys.count(sim::ParArrayByte4(25, 47)), 0u) << "the security cell is no array cell";
    // Worked by hand from the tables.
    struct Literal {
        int part, row, column, bit, fuse;
    };
    for (const Literal l :
         {Literal{0, 0, 0, 3, 0}, Literal{0, 0, 0, 0, 2268}, Literal{0, 8, 35, 1, 1619}, Literal{0, 9, 0, 2, 648},
          Literal{0, 17, 35, 0, 2267}, Literal{1, 0, 36, 0, 2614}, Literal{1, 5, 36, 3, 2593},
          Literal{2, 0, 36, 3, 2616}, Literal{3, 24, 0, 1, 2617}, Literal{3, 24, 35, 2, 2688}})
        EXPECT_EQ(FuseOfParPld_280(l.part, l.row, l.column, l.bit), l.fuse)
            << l.part << " " << l.row << " " << l.column;
    EXPECT_EQ(RowCodeParPld_280(0, 0), 0x06u);
    EXPECT_EQ(RowCodeParPld_280(1, 5), 0u);
    EXPECT_EQ(RowCodeParPld_280(3, 24), 24u);
    EXPECT_EQ(ColumnCodeParPld_280(0), 0x13u);
    EXPECT_EQ(ColumnCodeParPld_280(36), 0x2Du);
}

TEST(ParallelArrayMaps, Record211StandInTakesEachFuseOnceAndTheLayoutIsThePartsOwn) {
    const ParPldTables211 t = StandInTablesParPld_211();
    std::vector<int> hits(6504, 0);
    for (int r = 0; r < 8; ++r)
        for (int c : Columns211()) {
            std::set<int> bits;
            for (const ParPldBit211& b : CellFusesParPld_211(t, r, c)) {
                ASSERT_LT(b.fuse, 6504u);
                EXPECT_LT(b.bit, 20);
                EXPECT_TRUE(bits.insert(b.bit).second) << "bit twice in cell " << r << " " << c;
                EXPECT_EQ(b.fuse < 6160, c < 44) << "each part keeps its own fuses";
                ++hits[b.fuse];
            }
        }
    for (std::size_t f = 0; f < hits.size(); ++f) ASSERT_EQ(hits[f], 1) << "fuse " << f;
    EXPECT_TRUE(CellFusesParPld_211(t, 7, 62).empty());
    EXPECT_TRUE(CellFusesParPld_211(t, 7, 63).empty());
    EXPECT_EQ(CellFusesParPld_211(t, 7, 61).size(), 4u);
    EXPECT_TRUE(CellFusesParPld_211(t, 0, 50).empty()) << "no cells between the parts";

    // The layout with the tables' first entries as given: PT row 0 begins
    // 3, 11, row 4 begins 0, 7; T60 row 0 begins 6160, 6176.
    ParPldTables211 given;
    given.pt.assign(140, kNoFuse);
    given.pt[0] = 3, given.pt[1] = 11, given.pt[80] = 0, given.pt[84] = 7;
    for (auto& col : given.t) col.assign(88, kNoFuse);
    given.t[0][0] = 6160, given.t[0][1] = 6176, given.t[1][40] = 6300, given.t[1][43] = 6301;
    struct Literal {
        int row, column;
        std::size_t at;
        int bit;
        std::uint32_t fuse;
    };
    for (const Literal l : {Literal{0, 5, 0, 0, 3 * 44 + 5}, Literal{0, 43, 1, 1, 11 * 44 + 43},
                            Literal{4, 10, 0, 0, 10}, Literal{4, 10, 1, 6, 7 * 44 + 10}, Literal{0, 60, 0, 0, 6160},
                            Literal{0, 60, 1, 1, 6176}, Literal{2, 61, 0, 0, 6300}, Literal{2, 61, 1, 10, 6301}}) {
        const auto cell = CellFusesParPld_211(given, l.row, l.column);
        ASSERT_GT(cell.size(), l.at) << l.row << " " << l.column;
        EXPECT_EQ(cell[l.at].bit, l.bit) << l.row << " " << l.column;
        EXPECT_EQ(cell[l.at].fuse, l.fuse) << l.row << " " << l.column;
    }
    // Row 7's twelve bits and the four of rows 2, 3, 6, 7 in columns 60-63.
    std::vector<int> row7;
    for (const auto& b : CellFusesParPld_211(t, 7, 0)) row7.push_back(b.bit);
    EXPECT_EQ(row7, (std::vector<int>{1, 2, 3, 6, 7, 8, 11, 12, 13, 16, 17, 18}));
    std::vector<int> four;
    for (const auto& b : CellFusesParPld_211(t, 6, 63)) four.push_back(b.bit);
    EXPECT_EQ(four, (std::vector<int>{0, 9, 19, 10}));
}

class ParallelArrayPld : public PldBench {
protected:
    sim::ParallelArrayChip& Model() { return *sim::AsParallelArray(board->Sock().chip.get()); }
    // The chip's fuse: record 280 a lane of its cell code (1 programmed),
    // record 211 a data bit of its cell (0 programmed, as the fuse map).
    std::pair<std::size_t, int> ChipBitOf(std::uint32_t fuse) {
        if (CurDev.Algo == 280) {
            for (const Cell280& c : Cells280())
                for (int bit = 0; bit < 4; ++bit)
                    if (FuseOfParPld_280(c.part, c.row, c.column, bit) == static_cast<int>(fuse))
                        return {sim::ParArrayByte4(RowCodeParPld_280(c.part, c.row), ColumnCodeParPld_280(c.column)),
                                bit};
        } else {
            const ParPldTables211 t = StandInTablesParPld_211();
            for (int r = 0; r < 8; ++r)
                for (int c : Columns211())
                    for (const auto& b : CellFusesParPld_211(t, r, c))
                        if (b.fuse == fuse)
                            return {sim::ParArrayCell20(r, c) + static_cast<std::size_t>(b.bit / 8), b.bit % 8};
        }
        ADD_FAILURE() << "fuse " << fuse << " has no cell";
        return {0, 0};
    }
    int ChipFuseOf(std::uint32_t fuse) {
        const auto [byte, bit] = ChipBitOf(fuse);
        return (Chip()[byte] >> bit) & 1;
    }
    void Stick(std::uint32_t fuse) {
        const auto [byte, bit] = ChipBitOf(fuse);
        faults->stuckBitAddr = static_cast<std::uint32_t>(byte);
        faults->stuckBitMask = static_cast<std::uint8_t>(1u << bit);
    }
    // Low pulses of a pin driven by the programmer (high, low, high again):
    // their widths in microseconds.
    std::vector<std::uint64_t> LowPulses(int pin) const {
        std::vector<std::uint64_t> widths;
        int last = -1;
        bool low = false;
        std::uint64_t fell = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            if (e.b == 0 && last == 1) low = true, fell = e.timeUs;
            if (e.b == 1 && low) widths.push_back(e.timeUs - fell), low = false;
            if (e.b != 0 && e.b != 1) low = false;
            last = e.b;
        }
        return widths;
    }
    std::string CompareText() const {
        std::ifstream in(dir.path() + "/COMPARE.TXT", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

struct Run211 {
    const char* device;
    int model;
};
class ParallelArrayRoundTrip : public ParallelArrayPld, public ::testing::WithParamInterface<Run211> {};

// A JEDEC file through blank check, program and verify, the chip holding
// the map, compare, read back and save; then security as each record has
// it. Record 211 erases first, checks its security, and its erase frees it.
TEST_P(ParallelArrayRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHolds) {
    Attach(GetParam().device, GetParam().model);
    const bool erasable = CurDev.Algo == 211;
    const std::string in = WriteJedec();
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
    std::vector<int> map(Fuses());
    for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);
    if (erasable) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(ChipFuseOf(n), map[n]) << "chip fuse " << n;
    EXPECT_EQ(Run(kCmdCompare), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed part is not blank";
    EXPECT_NE(map[OpState.FailAddr], erasable ? 1 : 0) << "the first programmed fuse is named";
    FillMap(erasable ? 0 : 1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Model().Secured());
    FillMap(erasable ? 1 : 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n)
        ASSERT_EQ(GetBufBit(n), erasable ? 0 : 1) << "a secured part hides fuse " << n;
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, map[n]);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";
    if (erasable) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_FALSE(Model().Secured()) << "the erase frees it";
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, ParallelArrayRoundTrip,
                         ::testing::Values(Run211{k280, kLpt}, Run211{k280, kUsb}, Run211{k280, 8}, Run211{k211, kLpt},
                                           Run211{k211, kUsb}, Run211{k211On82, kLpt}, Run211{k211On82, 8}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Record 280 pulses only the cells with a fuse to program, reads every
// cell back on the parallel port (none on USB), and stops at a fuse that
// does not take.
TEST_F(ParallelArrayPld, Record280PulsesOnlyCellsWithFusesAndReadsEachBackOnThePort) {
    for (const int model : {kLpt, kUsb}) {
        SCOPED_TRACE(model);
        Attach(k280, model);
        svVfyAfterPgm.Set(0);
        FillMap(0);
        SetBufBit(2616, 1);
        SetBufBit(100, 1);
        SetBufBit(100 + 324, 1);  // the same column and bit, row 11
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto pulses = LowPulses(16);
        ASSERT_EQ(pulses.size(), 3u) << "one pulse a cell with a fuse to program";
        for (const std::uint64_t us : pulses)
            EXPECT_TRUE(us >= 10000 && us < 12000) << us;  // 10 ms and the port's own time
        EXPECT_EQ(LowPulses(17).size(), model == kLpt ? Cells280().size() : 0u);
        EXPECT_EQ(ChipFuseOf(2616), 1);
        EXPECT_EQ(ChipFuseOf(101), 0);
    }
    Attach(k280, kLpt);
    Stick(1500);
    FillMap(0);
    SetBufBit(1500, 1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.FailAddr, 1500u) << "the port's read-back names the fuse";
    Attach(k280, kUsb);
    Stick(1500);
    FillMap(0);
    SetBufBit(1500, 1);
    svVfyAfterPgm.Set(1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.FailAddr, 1500u) << "the verify names it on USB";
    faults->stuckBitMask = 0;
}

// A fuse that needs a second pulse fails the first program and holds after
// the second, on both records; one that never programs is named by the
// verify.
TEST_F(ParallelArrayPld, AFuseThatNeedsASecondPulseOrNeverTakesIsNamed) {
    struct Case {
        const char* device;
        int model;
        std::uint32_t fuse;
    };
    for (const Case c : {Case{k280, kUsb, 2650}, Case{k211, kLpt, 4000}, Case{k211, kUsb, 6300}}) {
        SCOPED_TRACE(c.device);
        Attach(c.device, c.model);
        svVfyAfterPgm.Set(1);
        const int programmed = CurDev.Algo == 211 ? 0 : 1;
        if (CurDev.Algo == 211) {
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        }
        FillMap(1 - programmed);
        SetBufBit(c.fuse, programmed);
        const auto [byte, bit] = ChipBitOf(c.fuse);
        Model().NeedPulses(byte, bit, 2);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.FailAddr, c.fuse);
        EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Model().PulsesGiven(byte, bit), 2);
        EXPECT_EQ(ChipFuseOf(c.fuse), programmed);

        const std::uint32_t other = c.fuse - 7;
        Stick(other);
        SetBufBit(other, programmed);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.FailAddr, other);
        faults->stuckBitMask = 0;
    }
}

// An abort confirmed during Program stops before the next pulse and leaves
// the socket unpowered; during a read it changes only the fuses read.
TEST_F(ParallelArrayPld, AnAbortStopsProgramBeforeTheNextPulseAndAReadLeavesUnreadFuses) {
    for (const char* device : {k280, k211}) {
        SCOPED_TRACE(device);
        Attach(device, kLpt);
        const int programmed = CurDev.Algo == 211 ? 0 : 1;
        if (CurDev.Algo == 211) {
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        }
        FillMap(programmed);
        svVfyAfterPgm.Set(0);
        {
            // A column of record 211 moves the bar by more than a percent.
            EscFromPercent esc(30);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        // The last cell of the walk had no pulse.
        const std::uint32_t last =
            CurDev.Algo == 211 ? CellFusesParPld_211(StandInTablesParPld_211(), 0, 63)[0].fuse : 2688;
        EXPECT_EQ(ChipFuseOf(last), 1 - programmed);
        FillMap(programmed);
        {
            EscAtPercent esc(40);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
        }
        EXPECT_EQ(GetBufBit(last), programmed) << "a fuse not read keeps its value";
    }
}

// A data compare lists each differing fuse and passes.
TEST_F(ParallelArrayPld, CompareListsEachDifferingFuse) {
    for (const char* device : {k280, k211}) {
        SCOPED_TRACE(device);
        Attach(device, kUsb);
        FillMap(CurDev.Algo == 211 ? 1 : 0);
        if (CurDev.Algo == 211) {
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        }
        SetBufBit(100, 1 - GetBufBit(100));
        ASSERT_EQ(Run(kCmdCompare), 1) << ui.LogText();
        const std::string cmp = CompareText();
        EXPECT_NE(cmp.find("00000064h:"), std::string::npos) << cmp;
        EXPECT_EQ(cmp.find("00000065h:"), std::string::npos) << cmp;
    }
}

// Record 211 refuses, before any supply, an adapter it has no pins for and
// tables that are missing, too short or name fuses outside their part; a
// real table in the layout serves.
TEST_F(ParallelArrayPld, Record211RefusesAnAdapterWithoutPinsAndUnusableTablesUnpowered) {
    Attach(k211, kLpt);
    CurDev.AdtNo = 0;
    trace->Clear();
    EXPECT_EQ(RdParPld_211(2), -1);
    EXPECT_EQ(PgmParPld_211(), -1);
    EXPECT_EQ(EraParPld_211(), -1);
    EXPECT_EQ(SecParPld_211(), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
    ExpectNothingSwitchedOn();

    auto bytes = [](const std::vector<std::uint16_t>& w) {
        std::vector<std::uint8_t> b;
        for (std::uint16_t v : w)
            b.push_back(static_cast<std::uint8_t>(v)), b.push_back(static_cast<std::uint8_t>(v >> 8));
        return b;
    };
    const ParPldTables211 good = StandInTablesParPld_211();
    std::vector<std::uint16_t> t;
    for (const auto& col : good.t) t.insert(t.end(), col.begin(), col.end());
    std::vector<std::uint16_t> ptOutside = good.pt, tLow = t;
    ptOutside[7] = 140;
    tLow[3] = 6159;
    struct Case {
        const char* what;
        int item;
        std::optional<std::vector<std::uint8_t>> data;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"PT missing", kParPldItemPt211, std::nullopt, "(data file item 7211) is missing"},
        {"PT short", kParPldItemPt211, std::vector<std::uint8_t>(278, 0), "holds 139 entries"},
        {"PT outside", kParPldItemPt211, bytes(ptOutside), "names fuse 140"},
        {"T missing", kParPldItemT211, std::nullopt, "(data file item 7212) is missing"},
        {"T below its part", kParPldItemT211, bytes(tLow), "outside columns 60-63"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Attach(k211, kLpt);
        SetDataItemReader([&c](int item) -> std::optional<std::vector<std::uint8_t>> {
            if (item == c.item) return c.data;
            return ReadDatItem(item);
        });
        trace->Clear();
        ui.log.clear();
        for (int cmd : {kCmdBlankCheck, kCmdProgram, kCmdErase, kCmdSecurity}) EXPECT_EQ(Run(cmd), -1) << cmd;
        EXPECT_TRUE(ui.LogHas(c.text)) << ui.LogText();
        ExpectNothingSwitchedOn();
    }
    // The same words without the stand-in mark serve as a real table would.
    Attach(k211, kLpt);
    SetDataItemReader([&](int item) -> std::optional<std::vector<std::uint8_t>> {
        if (item == kParPldItemPt211) return bytes(good.pt);
        if (item == kParPldItemT211) return bytes(t);
        return ReadDatItem(item);
    });
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillMap(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipFuseOf(0), 0);
    SetDataItemReader(nullptr);
}

// Record 211's steps in order on each transport: address latch, load, and
// one 50 ms program pulse a column; one 100 ms pulse for Security and for
// Erase, in their modes.
TEST_F(ParallelArrayPld, Record211LoadsEightWordsThenPulsesEachColumnOnce) {
    for (const int model : {kLpt, kUsb}) {
        SCOPED_TRACE(model);
        Attach(k211, model);
        svVfyAfterPgm.Set(0);
        FillMap(1);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        // Strobe on pin 11: per column 8 latches, 8 loads, 1 program pulse.
        std::vector<std::uint64_t> widths;
        std::uint64_t rose = 0;
        int last = -1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != 11) continue;
            if (e.b == 1 && last != 1) rose = e.timeUs;
            if (e.b == 0 && last == 1) widths.push_back(e.timeUs - rose);
            last = e.b;
        }
        ASSERT_EQ(widths.size(), 48u * 17u);
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (i % 17 == 16) {
                EXPECT_GE(widths[i], 50000u) << i;
            } else {
                EXPECT_LT(widths[i], 1000u) << i;
            }
        }
        trace->Clear();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_TRUE(Model().Secured());
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_FALSE(Model().Secured());
    }
}

}  // namespace
}  // namespace fennick::test
