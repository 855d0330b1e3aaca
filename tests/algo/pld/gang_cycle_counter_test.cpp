// The 22V10-type cycle-counter part on the eight-socket programmer with a
// chip in every socket: a fuse map to all eight chips and back, the counter
// that each erase counts up (defaults on a fresh part, carry, top), a stuck
// cell failing only its socket, security, refusals, the user's break, and
// the cell map against the fuse numbers.
#include "algo/pld/gang_cycle_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "algo/pld/pld_bench.h"
#include "sim/chips/cycle_counter_pld.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

constexpr int kModel = 3;
constexpr int kSockets = 8;
constexpr std::uint32_t kFuses = 5828;

// The cells of the part and the fuse of each of their bits, worked from the
// 22V10 map: (column, row, bit) -> fuse.
struct CellBit {
    int column, row, bit;
    std::uint32_t fuse;
};
std::vector<CellBit> CellMap() {
    constexpr int terms[10] = {8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
    constexpr std::uint32_t first[10] = {88, 484, 968, 1540, 2200, 2948, 3696, 4356, 4928, 5412};
    constexpr std::uint32_t oe[10] = {44, 440, 924, 1496, 2156, 2904, 3652, 4312, 4884, 5368};
    std::vector<CellBit> m;
    for (int b = 0; b < 44; ++b)
        for (int i = 0; i < 10; ++i) {
            for (int a = 0; a < terms[i]; ++a)
                m.push_back({b, a, i, first[i] + 44 * static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)});
            m.push_back({b, 16, i, oe[i] + static_cast<std::uint32_t>(b)});
        }
    for (int b = 0; b < 44; ++b) {
        m.push_back({b, 18, 0, static_cast<std::uint32_t>(b)});
        m.push_back({b, 17, 9, 5764 + static_cast<std::uint32_t>(b)});
    }
    for (int i = 0; i < 10; ++i) {
        m.push_back({44, 0, i, 5808 + 2 * static_cast<std::uint32_t>(i)});
        m.push_back({44, 1, i, 5809 + 2 * static_cast<std::uint32_t>(i)});
    }
    return m;
}

std::uint32_t Reversed10(std::uint32_t v) {
    std::uint32_t r = 0;
    for (int i = 0; i < 10; ++i) r |= ((v >> i) & 1u) << (9 - i);
    return r;
}

// The fuses of a walk need not come in order: the first report at or past
// the mark asks.
using AbortAt = EscFromPercent;

class GangCycleCounter : public PldBench {
protected:
    void Attach(int sockets = kSockets) {
        const DeviceEntry* dev = FindDeviceOn("CYCLE-PLD-22V10", kModel);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, kModel)) << ui.LogText();
        GangIdx = sockets - 1;
        svBlankBeforePgm.Set(0);
        for (int n = 0; n < sockets; ++n) ASSERT_NE(ChipOf(n), nullptr) << n;
    }
    sim::CycleCounterChip* ChipOf(int n) { return dynamic_cast<sim::CycleCounterChip*>(board->Sock(n).chip.get()); }
    int ChipFuse(int n, const CellBit& c) { return (ChipOf(n)->Cell(c.column, c.row) >> c.bit) & 1; }
    // Counter word k (0-37) as the programs count it.
    std::uint32_t Word(int n, int k) { return Reversed10(ChipOf(n)->Cell(k < 19 ? 45 : 46, k % 19)); }
    void SetWord(int n, int k, std::uint32_t v) {
        auto& a = board->Sock(n).chip->Array();
        const std::size_t i = static_cast<std::size_t>(((k < 19 ? 45 : 46) * 32 + k % 19) * 2);
        const std::uint32_t w = Reversed10(v);
        a[i] = static_cast<std::uint8_t>(w & 0xFF);
        a[i + 1] = static_cast<std::uint8_t>(w >> 8);
    }
    static int Pattern(std::uint32_t f) { return SeededFuse(f, 3); }
    void LoadPattern() {
        for (std::uint32_t f = 0; f < kFuses; ++f) SetBufBit(f, Pattern(f));
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : ui.log) n += l.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(GangCycleCounter, TheCellMapCoversEveryFuseOnceAtTheWorkedPositions) {
    const auto map = CellMap();
    std::set<std::uint32_t> seen;
    for (const CellBit& c : map) {
        EXPECT_LT(c.fuse, kFuses);
        EXPECT_TRUE(seen.insert(c.fuse).second) << "fuse " << c.fuse << " twice";
        EXPECT_NE(sim::CycleCell22V10Mask(c.column, c.row) & (1u << c.bit), 0u) << c.column << "," << c.row;
    }
    EXPECT_EQ(seen.size(), kFuses);
    auto fuseAt = [&](int column, int row, int bit) {
        for (const CellBit& c : map)
            if (c.column == column && c.row == row && c.bit == bit) return static_cast<int>(c.fuse);
        return -1;
    };
    EXPECT_EQ(fuseAt(0, 0, 0), 88);
    EXPECT_EQ(fuseAt(43, 7, 9), 5763);   // last term of output 9
    EXPECT_EQ(fuseAt(3, 16, 5), 2907);   // output enable of output 5
    EXPECT_EQ(fuseAt(10, 18, 0), 10);    // reset row
    EXPECT_EQ(fuseAt(43, 17, 9), 5807);  // preset row
    EXPECT_EQ(fuseAt(44, 1, 9), 5827);
    EXPECT_EQ(fuseAt(0, 14, 3), -1) << "term 14 covers outputs 4 and 5 only";
    EXPECT_EQ(sim::CycleCell22V10Mask(0, 14), 0x30u);
}

// Erase, blank check, program and verify on eight sockets: every chip holds
// the map at the worked positions, each reads back alone, a fresh part gets
// the default counter blocks at its first erase, and security holds until
// an erase frees it.
TEST_F(GangCycleCounter, EverySocketTakesTheMapAndTheCounterCountsEachErase) {
    Attach();
    LoadPattern();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (int n = 0; n < kSockets; ++n) {
        EXPECT_EQ(Word(n, 19), 7u) << "a fresh part starts from the defaults, counted once";
        EXPECT_EQ(Word(n, 21), 100u) << "limit";
        EXPECT_EQ(Word(n, 12 + 19), 999u);
    }
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    const auto map = CellMap();
    for (int n = 0; n < kSockets; ++n) {
        for (const CellBit& c : map) ASSERT_EQ(ChipFuse(n, c), Pattern(c.fuse)) << "socket " << n << " fuse " << c.fuse;
        EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(n)], 1) << n;
    }
    for (std::uint32_t f = 0; f < kFuses; ++f) SetBufBit(f, 0);
    ui.log.clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t f = 0; f < kFuses; ++f) ASSERT_EQ(GetBufBit(f), Pattern(f)) << f;
    EXPECT_EQ(Count(" Cycle Counter: 7"), 1) << ui.LogText();
    EXPECT_EQ(Count(" Limit Counter: 100"), 1);
    ui.log.clear();
    ASSERT_EQ(Run(kCmdVerify), 1);
    EXPECT_EQ(Count("Cycle Counter"), 0) << "only a read prints the counters";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part reads all ones";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    for (int n = 0; n < kSockets; ++n) EXPECT_EQ(Word(n, 19), 8u);
    EXPECT_TRUE(trace->Errors().empty());
}

TEST_F(GangCycleCounter, TheEraseCarriesIntoTheHighWordAndStopsAtTheTop) {
    struct Case {
        std::uint32_t low, high, wantLow, wantHigh;
    };
    for (const Case c : {Case{1023, 0, 0, 1}, Case{1023, 1023, 1023, 1023}, Case{41, 2, 42, 2}}) {
        Attach(1);
        SetWord(0, 19, c.low);
        SetWord(0, 20, c.high);
        SetWord(0, 21, 100);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Word(0, 19), c.wantLow) << c.low << "/" << c.high;
        EXPECT_EQ(Word(0, 20), c.wantHigh) << c.low << "/" << c.high;
        EXPECT_EQ(Word(0, 21), 100u) << "the rest of the block is kept";
    }
}

TEST_F(GangCycleCounter, APastLimitWarnsAndAWrongIdentificationIsRefused) {
    Attach(1);
    SetWord(0, 19, 200);
    SetWord(0, 21, 100);
    LoadPattern();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // At every power-up: the program and its verify at both read levels.
    EXPECT_EQ(Count(" Device exceeded the program/erase cycle!"), 3) << ui.LogText();

    faults->wrongId = true;
    const auto before = board->Sock().chip->Array();
    for (std::uint32_t f = 0; f < kFuses; ++f) SetBufBit(f, 1);
    for (int cmd : {kCmdErase, kCmdProgram, kCmdRead, kCmdSecurity}) {
        ui.log.clear();
        EXPECT_EQ(Run(cmd), -1) << cmd;
        EXPECT_EQ(Count(" Invalid Chip ID."), 1) << cmd << ui.LogText();
    }
    EXPECT_EQ(board->Sock().chip->Array(), before) << "nothing is written";
    for (std::uint32_t f = 0; f < kFuses; ++f) ASSERT_EQ(GetBufBit(f), 1) << "a refused read leaves the map";
}

// Socket 5's chip has a cell bit that stays erased: programming (judged on
// socket 0) goes through, and the verify that follows fails socket 5
// alone, at its fuse.
TEST_F(GangCycleCounter, AStuckCellFailsOnlyItsSocketAtItsFuse) {
    Attach();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t f = 0; f < kFuses; ++f) SetBufBit(f, 1);
    ChipOf(5)->StickBits(3, 16, 1u << 5);  // fuse 2907
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Program ok.")) << ui.LogText();
    for (int n = 0; n < kSockets; ++n) EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(n)], n == 5 ? -1 : 1) << n;
    for (int n = 0; n < kSockets; ++n) EXPECT_EQ(ChipFuse(n, {3, 16, 5, 2907}), n == 5 ? 0 : 1) << n;
    // The verify of socket 5 alone names the fuse.
    InitOpState();
    OpState.VCCV = 50;
    OpState.SocketNo = 5;
    EXPECT_EQ(RdGangCyc_237(3), -1);
    EXPECT_EQ(OpState.FailAddr, 2907u);
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_F(GangCycleCounter, AnAbortStopsBeforeTheNextPulseAndAReadChangesOnlyWhatItRead) {
    Attach(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t f = 0; f < kFuses; ++f) SetBufBit(f, 1);
    {
        AbortAt esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_EQ(ChipOf(0)->Cell(0, 0) & 1u, 1u) << "the first cell was written";
    EXPECT_EQ(ChipOf(0)->Cell(44, 1), 0u) << "the architecture cells never had their pulse";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    {
        AbortAt esc(30);
        EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_EQ(GetBufBit(88), 0) << "the first cell was read";
    EXPECT_EQ(GetBufBit(5827), 1) << "the last was not: the map keeps its fuse";
}

// The port's steps as the trace shows them: the product-term address goes
// out only when it changes, and the program pulse is 2 ms on pin 19.
TEST_F(GangCycleCounter, TheTermAddressIsSentOnlyWhenItChanges) {
    Attach(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t f = 0; f < kFuses; ++f) SetBufBit(f, 0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // Mode 2 (pin 22 low, pin 23 high) while the clock rises: a bit of a
    // term address.
    int termBits = 0, pulses = 0, mode0 = -1, mode1 = -1, clock = 0;
    std::uint64_t rose = 0;
    for (const auto& e : trace->Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == 22) mode0 = e.b;
        if (e.a == 23) mode1 = e.b;
        if (e.a == 1) {
            if (e.b == 1 && clock == 0 && mode0 == 0 && mode1 == 1) ++termBits;
            clock = e.b;
        }
        if (e.a == 19 && e.b == 1) rose = e.timeUs;
        if (e.a == 19 && e.b == 0 && e.timeUs - rose >= 2000 && e.timeUs - rose < 10000) ++pulses;
    }
    // Each walk (the program, then its verify at both read levels): 38 term
    // addresses of the counter read, 16 of the array, three per column of
    // the other rows, two for the architecture cells.
    EXPECT_EQ(termBits, 3 * 5 * (38 + 16 + 3 * 44 + 2));
    EXPECT_EQ(pulses, 16 * 44 + 3 * 44 + 2);
}

// A JEDEC file loaded and programmed comes back from the chip as the same file.
TEST_F(GangCycleCounter, AJedecFileComesBackAsTheSameFile) {
    Attach(1);
    ExpectFileComesBack(WriteJedecFile(dir.path() + "/in.jed", {0, CurDev.Size, 0, 40}, Pattern), Pattern);
}

}  // namespace
}  // namespace fennick::test
