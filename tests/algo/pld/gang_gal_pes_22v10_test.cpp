// The GAL-type 22V10 parts with an electronic signature on the eight-socket
// programmer: a fuse map to all eight chips and back for both records,
// security and the erase that frees it, a refused signature and package, a
// stuck cell failing only its socket, the user's break, each record's own
// steps in the trace, the coded supplies and widths, JEDEC files, and the
// row map against the fuse numbers.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "algo/pld/gang_gal_pes.h"
#include "algo/pld/gang_bench.h"
#include "algo/pld/pld_bench.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "sim/chips/gal_shifted_row.h"
#include "sim/trace.h"
#include "support/trace_digest.h"

namespace fennick::test {
namespace {

constexpr int kSockets = 8;
constexpr std::uint32_t kFuses = 5892;
constexpr int kClock = 22, kLoad = 25, kEnable = 15;

int Pattern(std::uint32_t f) { return SeededFuse(f, 5); }

struct Part {
    const char* device;
    int algo;
};
constexpr Part kParts[] = {{"GAL22LV10C", 234}, {"GAL22V10D", 224}};

// What the trace shows of one operation on pins 22 and 25: rising clock
// edges, short load strobes, and the program pulses (pin 25 low while pin 15
// is high) by width in ms.
struct Steps {
    int clocks = 0, loads = 0;
    std::map<int, int> pulsesMs;
};

class GangGalPes22V10 : public GangPldBench {
protected:
    void LoadPattern() {
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) SetBufBit(f, Pattern(f));
    }
    // The record's step for socket n alone, as the sequencer calls it.
    void Alone(int n) {
        InitOpState();
        OpState.VCCV = 50;
        OpState.SocketNo = n;
    }
    int ReadSocket(int n, int type) {
        Alone(n);
        return CurDev.Algo == 234 ? RdGangPes_234(type) : RdGangPes_224(type);
    }
    Steps StepsOf() const {
        Steps st;
        std::uint64_t fell = 0;
        int clock = 0, load = 1, enabled = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == kEnable) enabled = e.b == 1;
            if (e.a == kClock) {
                if (e.b == 1 && clock == 0) ++st.clocks;
                clock = e.b;
            }
            if (e.a != kLoad) continue;
            if (e.b == 0 && load == 1) fell = e.timeUs;
            if (e.b == 1 && load == 0) {
                // The port's own time adds about a millisecond to each pulse.
                if (enabled)
                    ++st.pulsesMs[static_cast<int>((e.timeUs - fell) / 1000) - 1];
                else if (e.timeUs - fell < 1000)
                    ++st.loads;
            }
            load = e.b;
        }
        return st;
    }
};

// Rows 0-43 carry fuse r + 44j, row 44 the user signature from 5828 (its
// positions past 5891 are none of the map's), the architecture register
// 5808 + j with pairs swapped: every fuse of the map once.
TEST_F(GangGalPes22V10, TheRowMapCoversEveryFuseOnceAtTheWorkedPositions) {
    std::set<std::uint32_t> seen;
    for (int r = 0; r <= 44; ++r)
        for (int j = 0; j < 132; ++j) {
            const std::uint32_t f = GangPesRowFuse22(r, j);
            if (r == 44 && j >= 64) {
                EXPECT_GE(f, kFuses) << j;
                continue;
            }
            EXPECT_LT(f, kFuses);
            EXPECT_TRUE(seen.insert(f).second) << "fuse " << f << " twice";
        }
    for (int k = 0; k < 20; ++k) EXPECT_TRUE(seen.insert(GangPesArchFuse22(k)).second) << k;
    EXPECT_EQ(seen.size(), kFuses);
    EXPECT_EQ(GangPesRowFuse22(0, 0), 0u);
    EXPECT_EQ(GangPesRowFuse22(3, 2), 91u);       // 3 + 44 x 2
    EXPECT_EQ(GangPesRowFuse22(43, 131), 5807u);  // the array's last fuse
    EXPECT_EQ(GangPesRowFuse22(44, 63), 5891u);   // the user signature's last
    EXPECT_EQ(GangPesArchFuse22(0), 5809u);
    EXPECT_EQ(GangPesArchFuse22(1), 5808u);
    EXPECT_EQ(GangPesArchFuse22(19), 5826u);
}

// Erase, blank check, program and verify on eight sockets: every chip takes
// the same map, each reads back alone, security hides the array until an
// erase frees it.
TEST_F(GangGalPes22V10, BothRecordsWriteAllSocketsAndReadEachBack) {
    for (const Part& p : kParts) {
        SCOPED_TRACE(p.device);
        AttachGang(p.device);
        ASSERT_EQ(CurDev.Algo, static_cast<std::uint32_t>(p.algo));
        ExpectEverySocketRoundTrips(Pattern, [this] {
            for (std::uint32_t f = 0; f < kFuses; ++f) ASSERT_EQ(ChipFuse(f), Pattern(f)) << f;
        });
    }
}

// A refused signature or package: -1 with the record's message, nothing
// written, no supply left on, and a refused read leaves the map.
TEST_F(GangGalPes22V10, ARefusedSignatureOrPackageTouchesNothing) {
    for (const Part& p : kParts) {
        SCOPED_TRACE(p.device);
        AttachGang(p.device, 1);
        faults->wrongId = true;
        const auto before = board->Sock().chip->Array();
        FillMap(0);
        for (int cmd : {kCmdErase, kCmdProgram, kCmdRead, kCmdSecurity}) {
            ui.log.clear();
            EXPECT_EQ(Run(cmd), -1) << cmd;
            // 224 has no message of its own: the signature goes to the debug trace.
            EXPECT_EQ(ui.LogHas(" Electronic ID Error"), p.algo == 234) << cmd << ui.LogText();
        }
        EXPECT_EQ(board->Sock().chip->Array(), before) << "nothing is written";
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) ASSERT_EQ(GetBufBit(f), 0) << "a refused read leaves the map";

        // A 20-pin package is not one these sockets take: refused before any supply.
        faults->wrongId = false;
        CurDev.PinStyle = 4;
        trace->Clear();
        ui.log.clear();
        EXPECT_EQ(p.algo == 234 ? PgmGangPes_234() : PgmGangPes_224(), -1);
        EXPECT_TRUE(ui.LogHas(" No pin assignment for this package.")) << ui.LogText();
        for (const auto& e : trace->Events()) ASSERT_NE(e.kind, sim::TraceKind::Supply) << "a supply was switched";
    }
}

// Socket 5's chip has a cell that stays erased: programming goes through,
// the verify fails socket 5 alone, at its fuse (an array cell and an
// architecture cell).
TEST_F(GangGalPes22V10, AStuckCellFailsOnlyItsSocketAtItsFuse) {
    struct Case {
        const char* device;
        std::uint32_t fuse;
    };
    for (const Case c : {Case{"GAL22LV10C", 1000}, Case{"GAL22V10D", 3000}, Case{"GAL22V10D", 5811}}) {
        SCOPED_TRACE(std::string(c.device) + " fuse " + std::to_string(c.fuse));
        AttachGang(c.device);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        FillMap(0);
        Stick(5, c.fuse);
        ui.log.clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("Program ok.")) << ui.LogText();
        for (int n = 0; n < kSockets; ++n)
            EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(n)], n == 5 ? -1 : 1) << n;
        EXPECT_EQ(ReadSocket(5, 3), -1);
        EXPECT_EQ(OpState.FailAddr, c.fuse);
        EXPECT_EQ(ReadSocket(4, 3), 1);
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// Record 224 compares each row while it shifts the next: a cell that does
// not take its 0 ends Program at that fuse, before the rows after it are
// written.
TEST_F(GangGalPes22V10, Record224StopsProgrammingAtTheFirstRowThatDoesNotTake) {
    AttachGang("GAL22V10D", 1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svVfyAfterPgm.Set(0);
    FillMap(0);
    constexpr std::uint32_t kStuck = 2 + 44 * 7;  // row 2
    Stick(0, kStuck);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(OpState.FailAddr, kStuck);
    EXPECT_EQ(ChipFuse(2), 0) << "row 2 had its pulse";
    EXPECT_EQ(ChipFuse(3), 1) << "row 3 had none";
}

// Yes to "Abort?" stops a program before the next pulse and a read after
// the fuses it has read: the rest of the map stays.
TEST_F(GangGalPes22V10, AnAbortStopsBeforeTheNextPulseAndAReadChangesOnlyWhatItRead) {
    for (const Part& p : kParts) {
        SCOPED_TRACE(p.device);
        AttachGang(p.device, 1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const auto erased = board->Sock().chip->Array();
        FillMap(0);
        {
            // Record 234 asks at every fuse it shifts, record 224 at every
            // fuse it compares, from row 0's read-back on.
            EscFromPercent esc(1);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        const auto after = board->Sock().chip->Array();
        if (p.algo == 234) {
            EXPECT_EQ(after, erased) << "no row had its pulse";
        } else {
            for (std::uint32_t f = 0; f < kFuses; ++f)
                ASSERT_EQ(ChipFuse(f), f % 44 == 0 && f < 5808 ? 0 : 1) << "only row 0 was written: " << f;
        }
        {
            EscFromPercent esc(50);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
        }
        int ones = 0;
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) ones += GetBufBit(f);
        EXPECT_GT(ones, 0) << "the fuses read took the chip's ones";
        EXPECT_LT(ones, static_cast<int>(CurDev.Size)) << "the fuses not read kept the map's zeros";
    }
}

// Each record's own steps, as the trace shows them: clock edges, load
// strobes and program pulses of Program, Erase and Security.
//  234 Program: signature 6 + 132 clocks, then 45 rows of address, data,
//      address (144 each) and 20 architecture bits; no load strobe; 46
//      pulses of the coded 10 ms.
//  224 Program: signature 6 + 32, row 0 132 + 6, rows 1-44 138 each, 20
//      architecture bits shifted and 19 clocks of its read-back; a load
//      strobe after each of 45 pulses of the table's 10 ms (code 0) bar the
//      last row's, and one before the architecture read-back.
//  Erase: one pulse, 234 the coded 100 ms, 224 a fixed 100 ms. Security:
//  the signature and six address bits, one programming pulse.
TEST_F(GangGalPes22V10, EachRecordKeepsItsOwnSteps) {
    struct Case {
        const char* device;
        int programClocks, programLoads;
        int eraseClocks, securityClocks;
    };
    const Case cases[] = {
        {"GAL22LV10C", 138 + 45 * 144 + 20, 1, 138, 144},
        {"GAL22V10D", 38 + 138 + 44 * 138 + 20 + 19, 1 + 44 + 1, 38, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        AttachGang(c.device, 1);
        svVfyAfterPgm.Set(0);
        svEraseBeforePgm.Set(0);
        LoadPattern();
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const Steps program = StepsOf();
        EXPECT_EQ(program.clocks, c.programClocks);
        EXPECT_EQ(program.loads, c.programLoads) << "the signature's load and the record's own";
        EXPECT_EQ(program.pulsesMs, (std::map<int, int>{{10, 46}}));
        // Erase and security alone, without the checks the sequencer adds.
        const bool is234 = CurDev.Algo == 234;
        Alone(0);
        trace->Clear();
        ASSERT_EQ(is234 ? EraGangPes_234() : EraGangPes_224(), 1) << ui.LogText();
        const Steps erase = StepsOf();
        EXPECT_EQ(erase.clocks, c.eraseClocks);
        EXPECT_EQ(erase.pulsesMs, (std::map<int, int>{{100, 1}}));
        Alone(0);
        trace->Clear();
        ASSERT_EQ(is234 ? SecGangPes_234() : SecGangPes_224(), 1) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        const Steps security = StepsOf();
        EXPECT_EQ(security.clocks, c.securityClocks);
        EXPECT_EQ(security.pulsesMs, (std::map<int, int>{{10, 1}}));
    }
}

// The 3.3 V parts that program at 5 V raise VCC through channel 4 and
// register 25 (0, 1, 2), and device code 73 takes the row of used product
// terms after the architecture register; a code without a width refuses
// the operation that needs it.
TEST_F(GangGalPes22V10, TheCodedSignatureRaisesVccWritesTheTermRowAndRefusesAMissingWidth) {
    AttachGang("GAL22LV10C", 1);
    Seat(sim::MakeGalShiftedChipAs("GAL22LV10C", "GAL22LV10D"));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    // Term t is used (its bit 1, the others cleared) when any of its 44 fuses
    // is 1: terms 0-9 only.
    FillMap(0);
    for (std::uint32_t f = 0; f < 10 * 44; ++f) SetBufBit(f, f % 3 == 0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::vector<int> reg25;
    bool raised = false;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Supply && e.a == 4 && e.b == 3900) raised = true;
        if (raised && e.kind == sim::TraceKind::Register && e.a == 25 && reg25.size() < 3) reg25.push_back(e.b);
    }
    EXPECT_EQ(reg25, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(StepsOf().pulsesMs, (std::map<int, int>{{10, 47}})) << "the term row's pulse";
    // The used-terms row follows the map (with the full user-signature row,
    // 745 bytes) and the security byte.
    const auto& chip = Chip();
    for (int t = 0; t < 132; ++t)
        EXPECT_EQ((chip[746 + static_cast<std::size_t>(t / 8)] >> (t % 8)) & 1, t < 10 ? 1 : 0) << "term " << t;
    for (std::uint32_t f = 0; f < kFuses; ++f) ASSERT_EQ(ChipFuse(f), GetBufBit(f)) << f;

    struct Case {
        std::array<int, 5> codes;  // verify, erase, program, program level, read level
        int read, program, erase;
    };
    const Case cases[] = {
        {{2, 3, 14, 20, 10}, 1, -1, 1}, {{2, 3, 15, 20, 10}, 1, -1, 1}, {{2, 7, 3, 20, 10}, 1, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes[2] * 10 + c.codes[1]);
        Seat(sim::MakeGalShiftedChip("GAL22LV10C", &c.codes));
        ui.log.clear();
        EXPECT_EQ(Run(kCmdErase), c.erase) << ui.LogText();
        EXPECT_EQ(Run(kCmdProgram), c.program) << ui.LogText();
        EXPECT_EQ(Run(kCmdSecurity), c.program) << ui.LogText();
        EXPECT_EQ(Run(kCmdRead), c.read) << ui.LogText();
        EXPECT_TRUE(ui.LogHas(" Electronic ID Error")) << ui.LogText();
    }
}

// Record 224 takes its level and pulse from the table by algorithm code;
// a code past the table or a device code other than 72 and 73 is refused.
TEST_F(GangGalPes22V10, Record224TakesItsValuesFromTheTable) {
    struct Case {
        int code, device, maker;
        int result, levelMv, pulseMs;
    };
    const Case cases[] = {
        {1, 72, 143, 1, 15400, 80}, {3, 73, 32, 1, 14000, 80}, {5, 72, 161, 1, 15000, 50},
        {6, 72, 161, -1, 0, 0},     {0, 74, 161, -1, 0, 0},    {0, 72, 64, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code * 1000 + c.device);
        AttachGang("GAL22V10D", 1);
        Seat(sim::MakeGalShiftedChipWithId("GAL22V10D", c.code, c.device, c.maker));
        svVfyAfterPgm.Set(0);
        LoadPattern();
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), c.result) << ui.LogText();
        if (c.result != 1) continue;
        EXPECT_EQ(HighestSupplyLevel(*trace, 2) * 100, c.levelMv);
        EXPECT_EQ(StepsOf().pulsesMs, (std::map<int, int>{{c.pulseMs, 46}}));
        for (std::uint32_t f = 0; f < kFuses; ++f) ASSERT_EQ(ChipFuse(f), Pattern(f)) << f;
    }
}

// A JEDEC file loaded and programmed comes back from the chip as the same file.
TEST_F(GangGalPes22V10, AJedecFileComesBackAsTheSameFile) {
    for (const Part& p : kParts) {
        SCOPED_TRACE(p.device);
        AttachGang(p.device, 1);
        ExpectFileComesBack(WriteJedecOf(Pattern, 0, 44), Pattern);
        if (HasFatalFailure()) return;
    }
}

// Each signature record's read, program, erase and security on one socket
// (the 16V8 and the 22V10 class), pin for pin and microsecond for
// microsecond as they were recorded.
TEST_F(GangGalPes22V10, EachSignatureRecordKeepsItsRecordedTrace) {
    struct Case {
        const char* device;
        int seed;  // of the fuse pattern programmed
        OperationDigests digests;
        RecordEntries entries;
    };
    const Case cases[] = {
        {"GAL16LV8D", 3, {6430389380470452977u, 6014768077948408730u, 13357866822409768692u, 9859218330526824424u},
         {RdGangPes_232, PgmGangPes_232, EraGangPes_232, SecGangPes_232}},
        {"GAL16V8", 3, {4390315463755647209u, 14870431445475457192u, 8482811333720441995u, 7809625788520221325u},
         {RdGangPes_219, PgmGangPes_219, EraGangPes_219, SecGangPes_219}},
        {"GAL22LV10C", 5, {9888430149900037087u, 8845513104408714519u, 14964093563793977020u, 8154463167077256260u},
         {RdGangPes_234, PgmGangPes_234, EraGangPes_234, SecGangPes_234}},
        {"GAL22V10D", 5, {8546159696664527106u, 4546257542481062840u, 13089940860930669852u, 13957222674482464515u},
         {RdGangPes_224, PgmGangPes_224, EraGangPes_224, SecGangPes_224}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        AttachGang(c.device, 1);
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) SetBufBit(f, SeededFuse(f, c.seed));
        EXPECT_EQ(DigestEntries(c.entries), c.digests);
    }
}


}  // namespace
}  // namespace fennick::test
