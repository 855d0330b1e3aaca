// NAND with a reservoir table on the NAND latch logic (select 0, 1 or 3
// deselect; 16-bit units read under 199 / 215, read addresses framed by 221
// / 223, the bus idle (213) before each command). Pages of 264 words (256
// and 8 spare), 32 a block, word addresses in three cycles (A, A >> 8,
// A >> 16) and a fourth (A >> 24) on the 4096-block parts.
//
// Each set-up reads the table from page 0 of the top 40 blocks, or scans a
// new device's spare areas, and plans the table in memory: the first pair
// of adjacent good blocks from the top holds it (L the lower), each bad user
// block takes a reservoir slot. Program and erase write both copies; read,
// verify, blank check and the list write nothing.
//
// The scan takes a block as bad when spare word 0 (the factory mark of the
// 16-bit parts) or spare word 5 of its first page is not FFFFh.
#include "algo/nand/nand_reservoir.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/nand/nand_block_tables.h"
#include "algo/nand/nand_latch_blocks.h"
#include "algo/nand/nand_select_latch.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace nandlatch;

constexpr int kAlgo = 366;
constexpr int kGroup = 5;
constexpr int kProgram = 1, kErase = 5, kIdentify = 20, kReadType = 2;

constexpr int kPagesPerBlock = 32, kPageWords = 264, kSpareWords = 8;
constexpr std::uint32_t kBlockWords = 8192, kPageStep = 256;
constexpr std::uint32_t kBlockCells = kPagesPerBlock * kPageWords;  // buffer words a block
constexpr int kTableSearch = 40, kScanLimit = 36, kMaxBad = 35, kReplaceTries = 120;
constexpr int kSelectOn = 0, kSelectUp = 3, kSelectOff = 1;

const NandStyle kStyle{true, true, true, false, 1000, 500, 10};
const NandLatch nand(kStyle);

struct Geometry {
    int blocks, user;
};
std::optional<Geometry> GeometryOf(int sub) {
    if (sub == 0) return Geometry{2048, 2000};
    if (sub == 1) return Geometry{4096, 4000};
    return std::nullopt;
}

struct State {
    Geometry g{2048, 2000};
    std::vector<std::uint8_t> bad;
    int badCount = 0;
    ReservoirPlan plan{};
    int k = 1;      // the replacement cursor
    int range = 0;  // user blocks programmed and read
};
State st;

std::span<const std::uint8_t> Cycles4(const Cycles& c) { return c.All(); }
Cycles At(std::uint32_t wordAddr) {
    static constexpr int k3[] = {0, 8, 16}, k4[] = {0, 8, 16, 24};
    return SubAlgo == 0 ? AddressCycles(wordAddr, k3) : AddressCycles(wordAddr, k4);
}
std::uint32_t BlockAddr(int b) { return static_cast<std::uint32_t>(b) * kBlockWords; }

bool Physical() { return svNandReadMode366.Get() == 1; }

void LogBad(int b) { LogPrintf("Addr:%08x Block No:%04d %04x", BlockAddr(b), b, b); }

void ReadUnits(std::span<std::uint16_t> out) {
    for (auto& w : out) w = nand.ReadUnit();
}

bool ReadPage0(int b, std::span<std::uint16_t, kReservoirWords> page) {
    nand.Command(kCmdRead);
    if (!nand.Address(Cycles4(At(BlockAddr(b))), true)) return false;
    ReadUnits(page);
    return true;
}

void MarkBad(int b) {
    if (b < 0 || b >= st.g.blocks || st.bad[static_cast<std::size_t>(b)]) return;
    st.bad[static_cast<std::size_t>(b)] = 1;
    ++st.badCount;
    LogBad(b);
}

int ProgramPage(std::uint32_t wordAddr, std::span<const std::uint16_t> words) {
    return ProgramUnits(nand, Cycles4(At(wordAddr)), words, true);
}

int EraseBlock(int b) { return EraseRows(nand, At(BlockAddr(b)).Row()); }

// The range and the geometry, refused before any supply.
bool ValidSettings() {
    const auto g = GeometryOf(SubAlgo);
    if (!g) {
        LogPrintf("Wrong type!");
        return false;
    }
    st.g = *g;
    const auto held = static_cast<int>((static_cast<std::uint64_t>(ChipEnd) + kBlockCells) / kBlockCells);
    st.range = std::max(held, 1);
    return true;
}

struct Power {
    latch::PowerScope scope{nand.Bus()};
    explicit Power(int t) {
        OpState.VCCP = t == kProgram || t == kErase ? pg.Vccp / 10 : OpState.VCCV;
        scope.Open(PowerPlan(OpState.VCCP, kSelectUp, kSelectOff, true, true));
    }
};

bool Writes(int t) { return t == kProgram || t == kErase; }

}  // namespace

// The table found or the device scanned: the bad-block table and the plan.
int LoadTableNand366() {
    st.bad.assign(static_cast<std::size_t>(st.g.blocks), 0);
    st.badCount = 0;
    nand.Select(kSelectOn);
    std::optional<ReservoirSlots> slots;
    for (int i = 0; i < kTableSearch && !slots; ++i) {
        std::array<std::uint16_t, kReservoirWords> page{};
        if (ReadPage0(st.g.blocks - 1 - i, page)) slots = DecodeReservoirTable(page);
    }
    int r = kSuccess;
    if (slots) {
        for (int b : ReservoirBadBlocks(*slots, st.g.blocks)) MarkBad(b);
    } else {
        LogPrintf("-New device found!");
        for (int b = 0; b < st.g.blocks; ++b) {
            nand.Command(kCmdReadSpare);
            std::array<std::uint16_t, kSpareWords> spare{};
            if (nand.Address(Cycles4(At(BlockAddr(b))), true)) ReadUnits(spare);
            if (spare[0] != 0xFFFF || spare[5] != 0xFFFF) MarkBad(b);
            if (st.badCount >= kScanLimit + 1) {
                r = kFailure;
                break;
            }
        }
    }
    nand.Reset();
    nand.Select(kSelectOff);
    if (r != kSuccess) return r;
    const auto plan = PlanReservoirTable(st.g.blocks, st.g.user, st.bad);
    if (!plan) {
        LogPrintf("-No room for the reservoir table.");
        return kFailure;
    }
    st.plan = *plan;
    LogPrintf("LastValidBlock:%d", st.plan.lastValid);
    return kSuccess;
}

// Both copies of the planned table, each block erased first.
int WriteTableNand366() {
    nand.Select(kSelectOn);
    int r = kSuccess;
    for (bool upper : {false, true}) {
        const int b = st.plan.lastValid + (upper ? 1 : 0);
        const ReservoirPage page = EncodeReservoirTable(static_cast<std::uint32_t>(st.g.user), st.plan.slots, upper);
        if (EraseBlock(b) != kSuccess || ProgramPage(BlockAddr(b), page) != kSuccess) {
            r = kFailure;
            break;
        }
    }
    nand.Select(kSelectOff);
    return r;
}

int ReplaceNand366(int b) {
    if (!st.bad[static_cast<std::size_t>(b)]) return b;
    for (int n = 0; n < kReplaceTries; ++n) {
        const int c = st.plan.lastValid - st.k++;
        if (c >= 0 && !st.bad[static_cast<std::size_t>(c)]) return c;
    }
    LogPrintf("-Wrong!");
    return -1;
}

int SetupNand366(int t) {
    st.k = 1;
    if (t == kIdentify) return kSuccess;
    if (LoadTableNand366() != kSuccess) return kFailure;
    if (Writes(t) && WriteTableNand366() != kSuccess) return kFailure;
    if (st.badCount > kMaxBad) {
        LogPrintf("NAND Flash Bad block is more then %d", kMaxBad);
        return kFailure;
    }
    return kSuccess;
}

void PowerDownNand366() {
    nand.Mode(kModeOff);
    nand.Select(kSelectOff);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
}

int RdIdNand366() {
    if (!ValidSettings()) return kFailure;
    Power p(kIdentify);
    SetupNand366(kIdentify);
    ReadIds(nand, kSelectOn, kSelectOff);
    return kSuccess;
}

int ReadNand366(int type) {
    if (!ValidSettings()) return kFailure;
    Power p(type);
    if (SetupNand366(type) != kSuccess) return kFailure;
    const bool physical = Physical() && type == kReadType;
    const int blocks = std::min(physical ? st.g.blocks : st.g.user, st.range);
    std::vector<int> target(static_cast<std::size_t>(blocks));
    for (int b = 0; b < blocks; ++b)
        if ((target[static_cast<std::size_t>(b)] = physical ? b : ReplaceNand366(b)) < 0) return kFailure;
    nand.Select(kSelectOn);
    CellReader r;
    r.width = 16;
    r.Issue = [&target](std::uint32_t cell) {
        if (cell % kPageWords == 0) {
            const int t = target[cell / kBlockCells];
            const std::uint32_t page = cell % kBlockCells / kPageWords;
            nand.Command(kCmdRead);
            if (!nand.Address(Cycles4(At(BlockAddr(t) + page * kPageStep)), true)) return kFailure;
        }
        OpState.read_d = nand.ReadUnit();
        return kSuccess;
    };
    const int result = WalkRead({0, std::min(static_cast<std::uint32_t>(blocks) * kBlockCells - 1, ChipEnd)}, r, type);
    if (result == kFailure) LogPrintf("%d", static_cast<int>(OpState.CurAddr / kBlockCells));
    return result;
}

int PgmNand366() {
    if (!ValidSettings()) return kFailure;
    Power p(kProgram);
    if (SetupNand366(kProgram) != kSuccess) return kFailure;
    const int blocks = std::min(st.g.user, st.range);
    std::vector<int> target(static_cast<std::size_t>(blocks));
    for (int b = 0; b < blocks; ++b)
        if ((target[static_cast<std::size_t>(b)] = ReplaceNand366(b)) < 0) return kFailure;
    nand.Select(kSelectOn);
    CellWriter w;
    w.width = 16;
    w.pageCells = kPageWords;
    w.Page = [&target](std::uint32_t cell, std::span<const std::uint32_t> values) {
        std::array<std::uint16_t, kPageWords> words;
        words.fill(0xFFFF);
        for (std::size_t i = 0; i < values.size() && i < words.size(); ++i)
            words[i] = static_cast<std::uint16_t>(values[i]);
        const int t = target[cell / kBlockCells];
        const std::uint32_t page = cell % kBlockCells / kPageWords;
        return ProgramPage(BlockAddr(t) + page * kPageStep, words);
    };
    return WalkProgram({0, std::min(static_cast<std::uint32_t>(blocks) * kBlockCells - 1, ChipEnd)}, w);
}

int EraNand366() {
    if (!ValidSettings()) return kFailure;
    Power p(kErase);
    if (SetupNand366(kErase) != kSuccess) return kFailure;
    nand.Select(kSelectOn);
    // The table pair stays.
    return EraseBlocks(
        st.g.blocks, kBlockCells,
        [](int b) {
            return st.bad[static_cast<std::size_t>(b)] || b == st.plan.lastValid || b == st.plan.lastValid + 1;
        },
        EraseBlock);
}

int ShowBadBlocksNand366() {
    if (!ValidSettings()) return kFailure;
    int r;
    {
        Power p(kReadType);
        r = SetupNand366(kReadType);
        LogBadBlockList(st.bad, kBlockWords, kScanLimit);
    }
    LogPrintf("Bad Block count : %d", st.badCount);
    return r;
}

void RegisterNandReservoir() {
    const RecordEntry records[] = {{kAlgo, RdIdNand366, ReadNand366, PgmNand366, EraNand366}};
    AddRecords(records, kGroup);
}

}  // namespace fennick
