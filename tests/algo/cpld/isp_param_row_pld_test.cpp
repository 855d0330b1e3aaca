// The four-wire ISP PLD with an identifier and a parameter row: its fuse
// layout, each variant's map through the chip and back on a USB and a
// parallel-port model, the parameter row an erase keeps, security, a stuck
// cell, a foreign identifier, a variant outside the table, the user's break,
// and the port steps that this record keeps apart from the gang model's.
#include "algo/cpld/isp_param_row_pld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../pld/pld_bench.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "engine/op_state.h"
#include "jtag_pld_bench.h"
#include "support/trace_digest.h"

namespace fennick::test {
namespace {

// Socket pins of the PLCC44 parts.
constexpr int kSclk = 35, kMode = 38, kSdi = 16, kEnable = 15;

struct Part {
    const char* name;
    int subAlgo;
    int rows, bits, segments;
};
constexpr Part kParts[] = {
    {"ISPROW-102X40", 0, 102, 40, 2},   {"ISPROW-102X80A", 1, 102, 80, 1},  {"ISPROW-102X80B", 2, 102, 80, 1},
    {"ISPROW-158X480", 3, 158, 480, 1}, {"ISPROW-110X160", 4, 110, 160, 1},
};

// Every variant's rows reach each fuse of its map once; a few positions
// worked by hand.
TEST(IspParamRowMap, EachVariantCoversItsFusesOnce) {
    for (const Part& p : kParts) {
        SCOPED_TRACE(p.name);
        const auto v = IspParamRowVariantOf(p.subAlgo);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->rows, p.rows);
        EXPECT_EQ(v->bits, p.bits);
        EXPECT_EQ(v->segments, p.segments);
        const auto fuses = static_cast<std::uint32_t>(p.rows * p.bits * p.segments);
        std::set<std::uint32_t> seen;
        for (int r = 0; r < p.rows; ++r)
            for (int s = 0; s < p.segments; ++s)
                for (int b = 0; b < p.bits; ++b) {
                    const std::uint32_t f = IspParamRowFuse(*v, r, s, b);
                    ASSERT_LT(f, fuses);
                    ASSERT_TRUE(seen.insert(f).second) << "fuse " << f << " twice";
                }
        EXPECT_EQ(seen.size(), fuses);
    }
    const auto v0 = *IspParamRowVariantOf(0), v3 = *IspParamRowVariantOf(3);
    EXPECT_EQ(IspParamRowFuse(v0, 5, 1, 3), 80u * 5 + 40 + 3);  // row 5, segment 1, bit 3
    EXPECT_EQ(IspParamRowFuse(v0, 0, 1, 0), 40u);
    EXPECT_EQ(IspParamRowFuse(v3, 157, 0, 479), 75839u);
    EXPECT_FALSE(IspParamRowVariantOf(5).has_value());
    EXPECT_FALSE(IspParamRowVariantOf(-1).has_value());
}

// The trace tables: a code past a table shows 0 (erase code 7, program
// codes 14 and 15), the voltages 50 + 5 x code tenths.
TEST(IspParamRowMap, TraceTablesEndWithZero) {
    EXPECT_EQ(IspVerifyUs_293(3), 100u);
    EXPECT_EQ(IspEraseUs_293(0), 10000u);
    EXPECT_EQ(IspEraseUs_293(6), 800000u);
    EXPECT_EQ(IspEraseUs_293(7), 0u);
    EXPECT_EQ(IspProgramUs_293(13), 200000u);
    EXPECT_EQ(IspProgramUs_293(14), 0u);
    EXPECT_EQ(IspProgramUs_293(15), 0u);
    EXPECT_EQ(IspVoltageTenths_293(0), 50);
    EXPECT_EQ(IspVoltageTenths_293(30), 200);
}

class IspParamRowChip : public PldBench {
protected:
    void Attach(const char* name, int model) {
        ui.traceVisible = true;
        svInsertTest.Set(0);
        PldBench::Attach(name, model);
    }
    // The parameter row in the chip's image: after the rows.
    std::vector<std::uint8_t> ParamRow() {
        const auto v = *IspParamRowVariantOf(SubAlgo);
        const std::size_t at = static_cast<std::size_t>(v.rows * v.bits * v.segments / 8);
        return {Chip().begin() + static_cast<std::ptrdiff_t>(at),
                Chip().begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(v.bits / 8))};
    }
    bool TraceHas(const std::string& line) const {
        return std::find(ui.trace.begin(), ui.trace.end(), line) != ui.trace.end();
    }
};

struct Trip {
    const char* name;
    int model;
};

class IspParamRowTrip : public IspParamRowChip, public ::testing::WithParamInterface<Trip> {};

// Erase (the parameter row kept), blank check, program, verify, the chip
// holding the map, read back and saved as the loaded file; then security
// hides the rows until an erase frees them.
TEST_P(IspParamRowTrip, JedecFileRoundTripSecurityAndTheKeptParameterRow) {
    Attach(GetParam().name, GetParam().model);
    const auto v = *IspParamRowVariantOf(SubAlgo);
    EXPECT_EQ(CurDev.Size, static_cast<std::uint32_t>(v.rows * v.bits * v.segments)) << "the device row's size";
    const std::vector<std::uint8_t> param = ParamRow();
    JedecRoundTrip();
    EXPECT_EQ(ParamRow(), param) << "the erase wrote the parameter row back";
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part reads 0";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << "the erase frees it";
    EXPECT_EQ(ParamRow(), param);
    EXPECT_TRUE(trace->Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Parts, IspParamRowTrip,
                         ::testing::Values(Trip{"ISPROW-102X40", 8}, Trip{"ISPROW-102X40", 0},
                                           Trip{"ISPROW-102X80A", 8}, Trip{"ISPROW-102X80A(DIP28)", 4},
                                           Trip{"ISPROW-102X80B", 0}, Trip{"ISPROW-158X480", 8},
                                           Trip{"ISPROW-110X160", 8}, Trip{"ISPROW-110X160", 0}),
                         [](const auto& info) {
                             return DeviceTestName(info.param.name) + "_model" + std::to_string(info.param.model);
                         });

// The identifier of another variant is refused with message 208 before
// anything is written; a sub-algorithm outside the table before any supply.
TEST_F(IspParamRowChip, AForeignIdentifierAndAnUnknownVariantAreRefused) {
    Attach("ISPROW-102X80B", 8);
    const std::vector<std::uint8_t> before = Chip();
    SubAlgo = 1;  // expects the identifier of ISPROW-102X80A
    for (int cmd : {kCmdErase, kCmdProgram, kCmdVerify, kCmdSecurity}) {
        ui.log.clear();
        EXPECT_EQ(Run(cmd), -1) << cmd;
        EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << cmd << ui.LogText();
    }
    EXPECT_EQ(Chip(), before) << "nothing is written";
    EXPECT_TRUE(TraceHas(" org:00527043")) << ::testing::PrintToString(ui.trace);
    EXPECT_TRUE(TraceHas("read:10301043"));

    SubAlgo = 5;
    trace->Clear();
    for (int cmd : {kCmdRead, kCmdProgram, kCmdErase, kCmdSecurity}) {
        ui.log.clear();
        EXPECT_EQ(Run(cmd), -1) << cmd;
        EXPECT_TRUE(ui.LogHas(" No such variant of this device.")) << ui.LogText();
    }
    ExpectNothingSwitchedOn();
    EXPECT_EQ(Chip(), before);
}

// An empty socket answers no identifier. A transfer lost anywhere in a
// read of the blank part never gives success without the part's ones in
// the map, and always ends unpowered; a loss in the middle of the rows is
// -1.
TEST_F(IspParamRowChip, AnEmptySocketAndALostTransferFail) {
    Attach("ISPROW-102X80A", 8);
    faults->emptySocket = true;
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    faults->emptySocket = false;
    const int before = Transfers();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const int n = Transfers() - before;
    int failures = 0;
    for (int k : {1, n / 4, n / 2, n - 1, n}) {
        SCOPED_TRACE(k);
        FillMap(0);
        faults->failTransferAt = Transfers() + k;
        const int r = Run(kCmdRead);
        faults->failTransferAt = 0;
        if (r != 1) {
            EXPECT_EQ(r, -1);
            ++failures;
            continue;
        }
        for (std::uint32_t f = 0; f < Fuses(); ++f) ASSERT_EQ(GetBufBit(f), 1) << f;
    }
    EXPECT_GT(failures, 0);
}

// A cell that stays erased fails the verify at its fuse.
TEST_F(IspParamRowChip, AStuckCellFailsAtItsFuse) {
    Attach("ISPROW-102X40", 8);
    ExpectStuckFuseFailsAt(2003, "2003(7D3h)");
}

// Yes to "Abort?" stops programming before the next row's pulse (3, "User
// break.", unpowered); an aborted read changes only the fuses it read.
TEST_F(IspParamRowChip, AnAbortStopsBeforeTheNextRowAndAReadChangesOnlyWhatItRead) {
    Attach("ISPROW-102X80A", 8);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillMap(0);
    svEraseBeforePgm.Set(0);
    {
        EscFromPercent esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_EQ(ChipFuse(0), 0) << "row 0 was written";
    EXPECT_EQ(ChipFuse(Fuses() - 1), 1) << "the last row never was";
    for (std::uint32_t f = 0; f < Fuses(); ++f) SetBufBit(f, f < Fuses() / 2 ? 1 : 0);
    {
        EscFromPercent esc(30);
        EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    }
    EXPECT_EQ(GetBufBit(0), 0) << "row 0 was read";
    EXPECT_EQ(GetBufBit(Fuses() - 1), 0) << "the last row was not: the map keeps its fuse";
}

// The parameter row's fields reach the debug trace with their table values;
// codes past the tables show 0, and no code changes a wait.
TEST_F(IspParamRowChip, TheParameterRowIsShownInTheTrace) {
    Attach("ISPROW-110X160", 8);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    for (const char* line :
         {"AlgoOverlay   = 3c", "ispPrgm       = 1", "VerifyId      = 02 50us", "EraseId       = 04 200000us",
          "ProgramId     = 06 40000us", "ViepVoltageId = 20 150v", "VievVoltageId = 10 100v"})
        EXPECT_TRUE(TraceHas(line)) << line << ::testing::PrintToString(ui.trace);
    // Erase code 7 and program code 15 (bits 11-13 and 14-17 of the row).
    const std::size_t at = 110 * 160 / 8;
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(Chip()[at + static_cast<std::size_t>(i)]) << (8 * i);
    word |= 0x7u << 11 | 0xFu << 14;
    for (int i = 0; i < 4; ++i) Chip()[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (8 * i));
    ui.trace.clear();
    const std::uint64_t t0 = board->NowUs();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    const std::uint64_t took = board->NowUs() - t0;
    EXPECT_TRUE(TraceHas("EraseId       = 07 0us")) << ::testing::PrintToString(ui.trace);
    EXPECT_TRUE(TraceHas("ProgramId     = 15 0us"));
    ui.trace.clear();
    Chip()[at + 1] = 0x00, Chip()[at + 2] = 0x00;  // every code 0 but the overlay's
    const std::uint64_t t1 = board->NowUs();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_EQ(board->NowUs() - t1, took) << "the codes do not change the waits";
}

// The steps this record keeps of its own on a shared port: each variant's
// instructions in order (two segments 7/8 and 10/11, one segment 7 and 10,
// power-down 21 or 30), the enable pin low only once VCC is on, and the
// 200 us SCLK pulse that ends every wait.
TEST_F(IspParamRowChip, EachVariantTakesItsOwnInstructionsInOrder) {
    struct Case {
        const char* part;
        int command;
        std::vector<int> head;     // from power-up to the first row
        std::vector<int> row0;     // the instructions of row 0
        int last;                  // the power-down instruction
        std::map<int, int> count;  // instruction -> times loaded
    };
    const std::vector<int> head{22, 21, 21, 21, 1, 17, 2};
    const Case cases[] = {
        {"ISPROW-102X40", kCmdRead, head, {1, 10, 2, 11, 2}, 21, {{10, 102}, {11, 102}, {7, 0}, {22, 1}}},
        {"ISPROW-102X40", kCmdProgram, head, {1, 2, 7, 2, 8}, 21, {{7, 102}, {8, 102}, {10, 0}, {22, 1}}},
        {"ISPROW-102X80B", kCmdRead, head, {1, 10, 2}, 30, {{10, 102}, {11, 0}, {30, 1}}},
        {"ISPROW-158X480", kCmdProgram, head, {1, 2, 7}, 30, {{7, 158}, {8, 0}, {1, 159}}},
        {"ISPROW-110X160", kCmdErase, head, {16, 2, 15}, 30, {{16, 1}, {15, 1}}},
        {"ISPROW-110X160", kCmdSecurity, head, {9}, 30, {{9, 1}, {7, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " command " + std::to_string(c.command));
        Attach(c.part, 8);
        svVfyAfterPgm.Set(0);
        svEraseBeforePgm.Set(0);
        FillMap(1);
        trace->Clear();
        ASSERT_EQ(Run(c.command), 1) << ui.LogText();
        const std::vector<int> ir = TapInstructionsOf(*trace, kSclk, kMode, kSdi, 5);
        ASSERT_GE(ir.size(), c.head.size() + c.row0.size() + 1);
        EXPECT_EQ(std::vector<int>(ir.begin(), ir.begin() + static_cast<std::ptrdiff_t>(c.head.size())), c.head);
        EXPECT_EQ(std::vector<int>(ir.begin() + static_cast<std::ptrdiff_t>(c.head.size()),
                                   ir.begin() + static_cast<std::ptrdiff_t>(c.head.size() + c.row0.size())),
                  c.row0);
        EXPECT_EQ(ir.back(), c.last);
        std::map<int, int> seen;
        for (int code : ir) ++seen[code];
        for (const auto& [code, n] : c.count) EXPECT_EQ(seen[code], n) << "instruction " << code;

        // Enable low after VCC; SCLK high for 200 us at each wait (one a
        // timed instruction: the parameter row's, and each of the step's).
        std::size_t vccOn = 0, enableLow = 0, index = 0;  // event numbers from 1
        std::uint64_t sclkUp = 0;
        bool sclkHigh = false;
        int longPulses = 0;
        for (const auto& e : trace->Events()) {
            ++index;
            if (e.kind == sim::TraceKind::Switch && e.b && e.text.find("vcc") != std::string::npos && vccOn == 0)
                vccOn = index;
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == kEnable && e.b == 0 && enableLow == 0) enableLow = index;
            if (e.a != kSclk) continue;
            if (e.b == 1 && !sclkHigh) sclkUp = e.timeUs;
            if (e.b == 0 && sclkHigh && e.timeUs - sclkUp >= 200) ++longPulses;
            sclkHigh = e.b == 1;
        }
        EXPECT_GT(vccOn, 0u);
        EXPECT_GT(enableLow, vccOn) << "the enable pin goes low once the part is powered";
        int timed = 0;
        for (int code : ir)
            timed += code == 17 || code == 7 || code == 8 || code == 10 || code == 11 || code == 16 || code == 15 ||
                     code == 9;
        EXPECT_EQ(longPulses, timed);
    }
}

// Only the 160-bit variant waits after each clock that shifts a bit out.
TEST_F(IspParamRowChip, TheWideRowsWaitAfterEachBitShiftedOut) {
    auto delaysOfRead = [this](const char* part) {
        Attach(part, 8);
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
        int n = 0;
        for (const auto& e : trace->Events()) n += e.kind == sim::TraceKind::Delay;
        return n;
    };
    EXPECT_GE(delaysOfRead("ISPROW-110X160"), 110 * 160);
    EXPECT_LT(delaysOfRead("ISPROW-102X80B"), 102 * 80);
}

// The gang model's record on the same port keeps its own steps: socket
// pins 15 and 37 held low before VCC is on (the ISP record drives its
// enable low only after), and TCK held high at the end of each wait.
TEST_F(IspParamRowChip, TheGangRecordKeepsItsOwnStepsOnTheSharedPort) {
    const DeviceEntry* dev = FindDeviceOn("JTAG-PLD-80A", 3);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 3)) << ui.LogText();
    GangIdx = 0;
    FillMap(1);
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::vector<int> ir = TapInstructionsOf(*trace, kSclk, kMode, kSdi, 5);
    int timed = 0;
    for (int code : ir) timed += code == 17 || code == 10;
    EXPECT_EQ(timed, 1 + 102);
    std::uint64_t up = 0;
    std::size_t vccOn = 0, index = 0;  // event numbers from 1
    bool high = false;
    int waits = 0;
    std::map<int, std::size_t> lowAt;
    for (const auto& e : trace->Events()) {
        ++index;
        if (e.kind == sim::TraceKind::Switch && e.b && e.text.find("vcc") != std::string::npos && vccOn == 0)
            vccOn = index;
        if (e.kind != sim::TraceKind::Pin) continue;
        if ((e.a == 15 || e.a == 37) && e.b == 0 && !lowAt.count(e.a)) lowAt[e.a] = index;
        if (e.a != kSclk) continue;
        if (e.b == 1 && !high) up = e.timeUs;
        if (e.b == 0 && high && e.timeUs - up >= 200) ++waits;
        high = e.b == 1;
    }
    EXPECT_EQ(waits, timed);
    ASSERT_EQ(lowAt.size(), 2u);
    EXPECT_GT(vccOn, 0u);
    for (const auto& [pin, at] : lowAt) EXPECT_LT(at, vccOn) << "pin " << pin << " is low before VCC";
}

// Each operation, pin for pin and microsecond for microsecond as it was recorded.
TEST_F(IspParamRowChip, EachOperationKeepsItsRecordedTrace) {
    struct Case {
        const char* device;
        OperationDigests digests;
    };
    const Case cases[] = {
        {"ISPROW-102X80A", {16354554844130822325u, 211044057588444533u, 16504279889453109413u, 715358666567458082u}},
        {"ISPROW-110X160", {6164393724119467701u, 17821437142336704701u, 16101844643138263133u, 12629926327264821963u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Attach(c.device, 8);
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) SetBufBit(f, SeededFuse(f, 1));
        EXPECT_EQ(DigestOperations(*trace, *board, [&](int cmd) { return Run(cmd); }), c.digests);
    }
}

}  // namespace
}  // namespace fennick::test
