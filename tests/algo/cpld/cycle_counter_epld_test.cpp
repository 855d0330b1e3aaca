// The EEPLDs with a signature row and a cycle counter (the 16V8-, 20V8- and
// 22V10-map parts) on simulated programmers: their cell maps, a JEDEC file
// through erase, program and read back on a parallel-port and a USB model,
// the counter that each erase advances (defaults, carry, top), the past-limit
// warning, identifier refusals, a stuck cell, security, an abort, a refused
// package, and each part's own port steps in the trace.
#include "algo/cpld/cycle_counter_epld.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../pld/pld_bench.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "engine/op_state.h"
#include "sim/chips/cycle_counter_pld.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

constexpr int kLpt = 0, kUsb = 4;

struct Walk {
    int row0, rowEnd, col0, colEnd, kind;
};

// Each part: its device, its walk as worked from the cell maps, the socket
// pins of its port and the counter layout.
struct PartCase {
    const char* device;
    int algo;
    std::vector<std::int32_t> (*fuses)(int kind, int row, int column);
    std::vector<Walk> walk;
    bool physical;
    int wordBits, sigRows, sigColumn;
    int cycleLow, limitLow;    // signature word index
    std::uint32_t freshCount;  // the count a fresh part shows after one erase
    int strobe, clock, mode0, mode1;
    const sim::CycleCellLayout* layout;
};

// clang-format off
const PartCase k235{.device = "CYCLE-EPLD-16V8", .algo = 235, .fuses = CellFuses_235,
                    .walk = {{0, 8, 0, 32, 0}, {0, 8, 40, 41, 1}, {0, 8, 42, 43, 2}, {0, 3, 41, 42, 3}},
                    .physical = true, .wordBits = 8, .sigRows = 8, .sigColumn = 43, .cycleLow = 8, .limitLow = 10,
                    .freshCount = 1, .strobe = 19, .clock = 20, .mode0 = 22, .mode1 = 23,
                    .layout = &sim::kCycle16V8Layout};
const PartCase k236{.device = "CYCLE-EPLD-20V8", .algo = 236, .fuses = CellFuses_236,
                    .walk = {{0, 8, 0, 40, 0}, {0, 8, 40, 41, 1}, {0, 8, 42, 43, 2}, {0, 3, 41, 42, 3}},
                    .physical = true, .wordBits = 8, .sigRows = 8, .sigColumn = 43, .cycleLow = 8, .limitLow = 10,
                    .freshCount = 11, .strobe = 17, .clock = 18, .mode0 = 20, .mode1 = 21,
                    .layout = &sim::kCycle20V8Layout};
const PartCase k237{.device = "CYCLE-EPLD-22V10", .algo = 237, .fuses = CellFuses_237,
                    .walk = {{0, 16, 0, 44, 0}, {16, 17, 0, 44, 1}, {18, 19, 0, 44, 2}, {17, 18, 0, 44, 3},
                             {0, 1, 44, 45, 4}, {1, 2, 44, 45, 5}},
                    .physical = false, .wordBits = 10, .sigRows = 19, .sigColumn = 45, .cycleLow = 19, .limitLow = 21,
                    .freshCount = 7, .strobe = 19, .clock = 20, .mode0 = 22, .mode1 = 23,
                    .layout = &sim::kCycle22V10Layout};
// clang-format on
const PartCase* const kParts[] = {&k235, &k236, &k237};

// The 28-pin packages: the same maps on their own pins.
PartCase In28(const PartCase& p, const char* device) {
    PartCase q = p;
    q.device = device;
    return q;
}
const PartCase k236In28 = In28(k236, "CYCLE-EPLD-20V8/28"), k237In28 = In28(k237, "CYCLE-EPLD-22V10/28");

int SentColumn(const PartCase& p, int column) { return p.algo == 236 ? ColMap_236(column) : column; }

// Every (chip cell bit, JEDEC fuse) of a part.
struct CellBit {
    int column, row, bit;
    std::uint32_t fuse;
};
std::vector<CellBit> CellMap(const PartCase& p) {
    std::vector<CellBit> m;
    for (const Walk& w : p.walk)
        for (int r = w.row0; r < w.rowEnd; ++r)
            for (int c = w.col0; c < w.colEnd; ++c) {
                const auto f = p.fuses(w.kind, r, c);
                for (std::size_t i = 0; i < f.size(); ++i)
                    if (f[i] >= 0)
                        m.push_back({SentColumn(p, c), r, static_cast<int>(i),
                                     static_cast<std::uint32_t>(f[i]) - (p.physical ? 10000u : 0u)});
            }
    return m;
}

std::uint32_t Reversed(std::uint32_t v, int bits) {
    std::uint32_t r = 0;
    for (int i = 0; i < bits; ++i) r |= ((v >> i) & 1u) << (bits - 1 - i);
    return r;
}

class CycleCounterEpld : public PldBench {
protected:
    void Attach(const PartCase& p, int model) {
        part = &p;
        PldBench::Attach(p.device, model);
        ASSERT_NE(ChipOf(), nullptr);
    }
    sim::CycleCounterChip* ChipOf() { return dynamic_cast<sim::CycleCounterChip*>(board->Sock().chip.get()); }
    int CellFuse(const CellBit& c) { return static_cast<int>((ChipOf()->Cell(c.column, c.row) >> c.bit) & 1u); }
    // Signature word k as the programs count it (written and read least
    // significant bit first).
    std::uint32_t Word(int k) {
        return Reversed(ChipOf()->Cell(part->sigColumn + k / part->sigRows, k % part->sigRows), part->wordBits);
    }
    void SetWord(int k, std::uint32_t v) {
        auto& a = Chip();
        const auto i = static_cast<std::size_t>(((part->sigColumn + k / part->sigRows) * 32 + k % part->sigRows) * 2);
        const std::uint32_t w = Reversed(v, part->wordBits);
        a[i] = static_cast<std::uint8_t>(w & 0xFF);
        a[i + 1] = static_cast<std::uint8_t>(w >> 8);
    }
    static int Pattern(std::uint32_t f) { return (f * 7 + 3) % 5 < 2; }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : ui.log) n += l.find(text) != std::string::npos;
        return n;
    }
    const PartCase* part = nullptr;
};

TEST_F(CycleCounterEpld, EachCellMapCoversEveryFuseOnceAtTheWorkedPositions) {
    const std::uint32_t sizes[] = {2194, 2706, 5828};
    for (std::size_t n = 0; n < 3; ++n) {
        const PartCase& p = *kParts[n];
        std::set<std::uint32_t> seen;
        for (const CellBit& c : CellMap(p)) {
            EXPECT_LT(c.fuse, sizes[n]) << p.algo;
            EXPECT_TRUE(seen.insert(c.fuse).second) << p.algo << ": fuse " << c.fuse << " twice";
            EXPECT_NE(p.layout->cellMask(c.column, c.row) & (1u << c.bit), 0u)
                << p.algo << ": the chip has no cell bit at " << c.column << "," << c.row << "," << c.bit;
        }
        EXPECT_EQ(seen.size(), sizes[n]) << p.algo;
    }
    // Worked by hand from the maps.
    EXPECT_EQ(CellFuses_235(0, 3, 5)[2], 10613);  // 10000 + 2 x 256 + 3 x 32 + 5
    EXPECT_EQ(CellFuses_235(1, 2, 40)[7], 12079);
    EXPECT_EQ(CellFuses_235(3, 1, 41)[0], 12120);
    EXPECT_EQ(CellFuses_235(3, 2, 41)[0], 12193);
    EXPECT_EQ(CellFuses_235(3, 2, 41)[1], 12192);
    EXPECT_EQ(CellFuses_235(3, 2, 41)[2], -1);
    EXPECT_EQ(CellFuses_236(0, 7, 39)[7], 12559);  // 10000 + 320 x 7 + 40 x 7 + 39
    EXPECT_EQ(CellFuses_236(2, 1, 42)[3], 12665);
    EXPECT_EQ(CellFuses_236(3, 1, 41)[5], 12637);
    EXPECT_EQ(CellFuses_237(0, 14, 0)[3], -1) << "row 14 carries outputs 4 and 5 only";
    EXPECT_EQ(CellFuses_237(0, 14, 0)[4], 2816);
    EXPECT_EQ(CellFuses_237(1, 16, 3)[5], 2907);
    EXPECT_EQ(CellFuses_237(5, 1, 44)[9], 5827);
    // Columns below 40 of the 20V8-map part go out through its column map.
    std::set<int> sent;
    for (int c = 0; c < 40; ++c) sent.insert(ColMap_236(c));
    EXPECT_EQ(sent.size(), 40u);
    EXPECT_EQ(*sent.rbegin(), 39);
    EXPECT_EQ(ColMap_236(2), 38);
    EXPECT_EQ(ColMap_236(33), 35);
    EXPECT_EQ(ColMap_236(40), 40);
}

// A JEDEC file through erase, blank check, program and verify into the chip
// (the cells at the worked positions), read back into a cleared map and
// saved as the same file; a fresh part takes the default signature at its
// first erase; security holds until an erase frees it.
TEST_F(CycleCounterEpld, AJedecFileRoundTripsOnBothTransports) {
    for (const PartCase* p : {&k235, &k236, &k237, &k236In28, &k237In28})
        for (int model : {kLpt, kUsb}) {
            SCOPED_TRACE(std::string(p->device) + " on model " + std::to_string(model));
            Attach(*p, model);
            const std::string in = WriteJedec();
            std::uint32_t sum = 0, blown = 0;
            ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            EXPECT_EQ(Word(p->cycleLow), p->freshCount);
            EXPECT_EQ(Word(p->limitLow), 100u);
            ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
            for (const CellBit& c : CellMap(*p)) ASSERT_EQ(CellFuse(c), Pattern(c.fuse)) << "fuse " << c.fuse;
            EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed part is not blank";
            FillMap(0);
            ui.log.clear();
            ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
            EXPECT_EQ(Count(" Cycle Counter: " + std::to_string(p->freshCount)), 1) << ui.LogText();
            EXPECT_EQ(Count(" Limit Counter: 100"), 1);
            const std::string out = dir.path() + "/out.jed";
            ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
            EXPECT_EQ(FuseText(out), FuseText(in));

            ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
            EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part reads all ones";
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
            EXPECT_EQ(Word(p->cycleLow), p->freshCount + 1);
            EXPECT_TRUE(trace->Errors().empty());
        }
}

// The erase counts up: the low part carries into the high part, and a count
// at its top stays there (it never falls back to 0, which would bring the
// defaults back at the next erase).
TEST_F(CycleCounterEpld, TheEraseCarriesIntoTheHighPartAndStopsAtTheTop) {
    struct Case {
        const PartCase* part;
        std::uint32_t low, high, wantLow, wantHigh;
    };
    for (const Case c : {Case{&k235, 255, 0, 0, 1}, Case{&k235, 255, 255, 255, 255}, Case{&k236, 41, 2, 42, 2},
                         Case{&k236, 255, 0, 0, 1}, Case{&k237, 1023, 0, 0, 1}, Case{&k237, 1023, 1023, 1023, 1023}}) {
        SCOPED_TRACE(std::to_string(c.part->algo) + ": " + std::to_string(c.low) + "/" + std::to_string(c.high));
        Attach(*c.part, kLpt);
        SetWord(c.part->cycleLow, c.low);
        SetWord(c.part->cycleLow + 1, c.high);
        SetWord(c.part->limitLow, 100);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Word(c.part->cycleLow), c.wantLow);
        EXPECT_EQ(Word(c.part->cycleLow + 1), c.wantHigh);
        EXPECT_EQ(Word(c.part->limitLow), 100u) << "the rest of the signature is kept";
    }
}

TEST_F(CycleCounterEpld, APastLimitWarnsAtEveryOperationAndStillWorks) {
    for (const PartCase* p : kParts) {
        SCOPED_TRACE(p->device);
        Attach(*p, kLpt);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        SetWord(p->cycleLow, 101);
        SetWord(p->limitLow, 100);
        ui.log.clear();
        for (std::uint32_t f = 0; f < Fuses(); ++f) SetBufBit(f, Pattern(f));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        // The program and its verify.
        EXPECT_GE(Count("Device exceeded the PROGRAM/ERASE cycle."), 2) << ui.LogText();
    }
}

// A wrong identifier refuses every operation before a cell is touched, and
// a refused read leaves the user's map as it was. The 16V8-map part has no
// identifier to check.
TEST_F(CycleCounterEpld, AWrongIdentifierIsRefusedAndTheMapStays) {
    struct Case {
        const PartCase* part;
        const char* text;
    };
    for (const Case c : {Case{&k236, " Invalid Chip ID."}, Case{&k237, "Incorrect device ID."}}) {
        SCOPED_TRACE(c.part->device);
        Attach(*c.part, kLpt);
        faults->wrongId = true;
        const auto before = Chip();
        FillMap(1);
        for (int cmd : {kCmdErase, kCmdProgram, kCmdRead, kCmdSecurity}) {
            ui.log.clear();
            EXPECT_EQ(Run(cmd), -1) << cmd;
            EXPECT_EQ(Count(c.text), 1) << cmd << ui.LogText();
        }
        EXPECT_EQ(Chip(), before) << "nothing is written";
        for (std::uint32_t f = 0; f < Fuses(); ++f) ASSERT_EQ(GetBufBit(f), 1) << "a refused read leaves the map";
    }
}

// A cell bit that stays erased: the ready check after its pulse fails the
// program on the parallel-port model, and the verify names its fuse.
TEST_F(CycleCounterEpld, AStuckCellFailsAtItsFuse) {
    struct Case {
        const PartCase* part;
        int kind, row, column, bit;
    };
    for (const Case c : {Case{&k235, 0, 3, 5, 2}, Case{&k236, 0, 1, 2, 4}, Case{&k237, 1, 16, 3, 5}}) {
        SCOPED_TRACE(c.part->device);
        Attach(*c.part, kLpt);
        const std::uint32_t fuse =
            static_cast<std::uint32_t>(c.part->fuses(c.kind, c.row, c.column)[static_cast<std::size_t>(c.bit)]) -
            (c.part->physical ? 10000u : 0u);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        FillMap(1);
        ChipOf()->StickBits(SentColumn(*c.part, c.column), c.row, 1u << c.bit);
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        svVfyAfterPgm.Set(0);
        ui.log.clear();
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.FailAddr, fuse) << ui.LogText();
    }
}

// An abort confirmed while programming stops before the next pulse; one
// confirmed while reading leaves the fuses not yet read as the user had
// them, whatever the scratch copy of the physical-order parts held.
TEST_F(CycleCounterEpld, AnAbortStopsAndAReadChangesOnlyWhatItRead) {
    struct Case {
        const PartCase* part;
        int readAbortAt;  // percent: past the array of the physical-order parts
    };
    for (const Case c : {Case{&k235, 98}, Case{&k236, 96}, Case{&k237, 95}}) {
        const PartCase* p = c.part;
        SCOPED_TRACE(p->device);
        Attach(*p, kLpt);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        FillMap(1);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        const auto map = CellMap(*p);
        EXPECT_EQ(CellFuse(map.front()), 1) << "the first cell was written";
        EXPECT_EQ(CellFuse(map.back()), 0) << "the last cell never had its pulse";

        // The chip erased (all 0), the map all 1, stale scratch bits 0.
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::uint32_t f = 0; f < Fuses(); ++f) SetBufBit(10000 + f, 0);
        {
            EscAtPercent esc(c.readAbortAt);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
        }
        int read = 0;
        for (std::uint32_t f = 0; f < Fuses(); ++f) read += GetBufBit(f) == 0;
        if (p->physical) {
            EXPECT_GT(read, 1000) << "the array was read";
        }
        EXPECT_LT(read, static_cast<int>(Fuses()));
        EXPECT_EQ(GetBufBit(map.back().fuse), 1) << "a fuse not read keeps the user's value";
    }
}

TEST_F(CycleCounterEpld, APackageWithoutPinsIsRefusedUnpowered) {
    for (const PartCase* p : kParts) {
        SCOPED_TRACE(p->device);
        Attach(*p, kLpt);
        CurDev.PinStyle = 95 + (p->algo == 235 ? 1 : -1);  // a DIP24 for the 20-pin part, a DIP18 for the others
        trace->Clear();
        for (int cmd : {kCmdBlankCheck, kCmdProgram, kCmdErase, kCmdSecurity}) {
            ui.log.clear();
            EXPECT_EQ(Run(cmd), -1) << cmd;
            EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
        }
        ExpectNothingSwitchedOn();
    }
}

// Each part's own port steps, counted from the trace of one program on
// either transport: the
// command and row-address widths, the row sent only when it changes, and
// one 2 ms strobe a cell; the 22V10-map part with identifier 'A' sends
// column 56 before its erase command.
TEST_F(CycleCounterEpld, EachPartKeepsItsOwnPortSteps) {
    struct Want {
        const PartCase* part;
        int commandBits, rowBits, sigWords;
    };
    for (const Want w : {Want{&k235, 4, 3, 16}, Want{&k236, 4, 3, 16}, Want{&k237, 5, 5, 38}})
        for (int model : {kLpt, kUsb}) {
            const PartCase& p = *w.part;
            SCOPED_TRACE(std::string(p.device) + " on model " + std::to_string(model));
            Attach(p, model);
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            FillMap(0);
            svVfyAfterPgm.Set(0);
            trace->Clear();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            int mode0 = -1, mode1 = -1, clock = 0, commandBits = 0, rowBits = 0, pulses = 0;
            std::uint64_t rose = 0;
            for (const auto& e : trace->Events()) {
                if (e.kind != sim::TraceKind::Pin) continue;
                if (e.a == p.mode0) mode0 = e.b;
                if (e.a == p.mode1) mode1 = e.b;
                if (e.a == p.clock) {
                    if (e.b == 1 && clock == 0) {
                        commandBits += mode0 == 0 && mode1 == 0;
                        rowBits += mode0 == 0 && mode1 == 1;
                    }
                    clock = e.b;
                }
                if (e.a == p.strobe && e.b == 1) rose = e.timeUs;
                if (e.a == p.strobe && e.b == 0 && e.timeUs - rose >= 2000 && e.timeUs - rose < 10000) ++pulses;
            }
            int cells = 0, rowChanges = 0, last = -1;
            for (const Walk& s : p.walk)
                for (int r = s.row0; r < s.rowEnd; ++r)
                    for (int c = s.col0; c < s.colEnd; ++c) {
                        ++cells;
                        if (r != last) ++rowChanges, last = r;
                    }
            EXPECT_EQ(commandBits, 2 * w.commandBits) << "the signature read's command, then the program command";
            EXPECT_EQ(rowBits, (w.sigWords + rowChanges) * w.rowBits);
            EXPECT_EQ(pulses, cells);
        }

    // The erase: column 56 (mode 1) goes out between the signature read and
    // the erase command on the part that answers 'A'.
    Attach(k237, kLpt);
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    std::string columns;
    int mode0 = -1, mode1 = -1, clock = 0, data = 0;
    std::uint32_t value = 0;
    int bits = 0, lastMode = -1;
    auto flush = [&] {
        if (lastMode == 1 && bits == 6) columns += std::to_string(value) + " ";
        if (lastMode == 0 && bits == 5) columns += "c" + std::to_string(value) + " ";
        value = 0, bits = 0;
    };
    for (const auto& e : trace->Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == 21) data = e.b;
        if (e.a == 22) mode0 = e.b;
        if (e.a == 23) mode1 = e.b;
        if (e.a == 20) {
            if (e.b == 1 && clock == 0) {
                const int mode = mode0 | (mode1 << 1);
                if (mode != lastMode) flush(), lastMode = mode;
                value = (value << 1) | static_cast<std::uint32_t>(data);
                ++bits;
                if ((mode == 1 && bits == 6) || (mode == 0 && bits == 5)) flush();
            }
            clock = e.b;
        }
    }
    EXPECT_NE(columns.find("46 56 c1 c2 45 "), std::string::npos) << columns;
}

}  // namespace
}  // namespace fennick::test
