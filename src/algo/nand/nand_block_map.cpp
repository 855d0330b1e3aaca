// NAND with a block map page group on the NAND latch logic (select 0, any
// other value deselects; data reads framed by 199 / 215). Blocks of 32 pages
// of 512 bytes, byte addresses in four cycles (A, A >> 9, A >> 17, A >> 25).
//
// The map group is the first three good blocks from the reservoir start:
// map block 1 (page 0 holds the map), map block 2 (left erased) and the
// first replacement. Program replaces each bad block of the range with the
// next good reservoir block and writes the map after the range; read and
// verify require the map and walk the same replacements from the bad-block
// table. Read, verify, blank check and the list write nothing to the chip.
//
// The scan takes a block as bad when spare byte 0 or spare byte 5 of its
// first page is not FFh (byte 5 is where small-page parts carry the factory
// mark).
#include "algo/nand/nand_block_map.h"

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
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/presets.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace nandlatch;

constexpr int kAlgo = 360;
constexpr int kGroup = 5;
constexpr int kList = 0, kProgram = 1, kRead = 2, kVerify = 3, kErase = 5, kIdentify = 20;

constexpr int kBlocks = 8192, kPagesPerBlock = 32, kPageBytes = 512;
constexpr std::uint32_t kBlockBytes = kPagesPerBlock * kPageBytes;
constexpr int kScanLimit = 100;  // the scan stops at the 101st bad block
constexpr int kMaxBad = 99;
constexpr int kMarkBytes = 6;
constexpr int kSelectOn = 0, kSelectOff = 255;
constexpr int kShifts[] = {0, 9, 17, 25};

// The bus goes back to 213 before each command: the framed reads leave it
// at 215, where the logic takes no write cycle.
const NandStyle kStyle{false, true, false, true, 1000, 500, 1};
const NandLatch nand(kStyle);

struct State {
    std::vector<std::uint8_t> bad = std::vector<std::uint8_t>(kBlocks, 0);
    int badCount = 0;
    int map1 = -1, map2 = -1, first = -1;  // the map group
    int range = 0;                         // blocks programmed and read
};
State st;

Cycles At(std::uint32_t a) { return AddressCycles(a, kShifts); }
std::uint32_t BlockAddr(int b) { return static_cast<std::uint32_t>(b) * kBlockBytes; }

// The range and reservoir, refused before any supply when they overlap or
// leave the device.
bool ValidSettings() {
    const int reservoir = NandValues.ReservoirStart, blocks = NandValues.PgmBlockSize;
    if (reservoir <= 0 || reservoir >= kBlocks || blocks <= 0 || blocks >= reservoir) {
        LogPrintfRed("Program block size %d and reservoir start %d do not fit the device.", blocks, reservoir);
        return false;
    }
    // The device range bounds the blocks walked (a last block in part).
    const auto held = static_cast<int>((static_cast<std::uint64_t>(ChipEnd) + kBlockBytes) / kBlockBytes);
    st.range = std::min(blocks, std::max(held, 1));
    return true;
}

void ReadBytes(std::span<std::uint8_t> out) {
    for (auto& b : out) b = static_cast<std::uint8_t>(nand.ReadUnit());
}

void Scan() {
    std::fill(st.bad.begin(), st.bad.end(), 0);
    st.badCount = 0;
    nand.Select(kSelectOn);
    for (int b = 0; b < kBlocks && st.badCount <= kScanLimit; ++b) {
        nand.Mode(kModeWideIdle);
        nand.Command(kCmdReadSpare);
        nand.Address(At(BlockAddr(b)).All(), true);
        std::array<std::uint8_t, kMarkBytes> mark{};
        ReadBytes(mark);
        if (mark[0] != 0xFF || mark[5] != 0xFF) {
            st.bad[static_cast<std::size_t>(b)] = 1;
            ++st.badCount;
        }
    }
    nand.Reset();
    nand.Select(kSelectOff);
}

bool FindGroup() {
    int* slots[] = {&st.map1, &st.map2, &st.first};
    int n = 0;
    for (int b = NandValues.ReservoirStart; b < kBlocks && n < 3; ++b)
        if (!st.bad[static_cast<std::size_t>(b)]) *slots[n++] = b;
    return n == 3;
}

std::optional<BlockMapPairs> ReadMap() {
    nand.Select(kSelectOn);
    nand.Mode(kModeWideIdle);
    nand.Command(kCmdRead);
    std::array<std::uint8_t, kBlockMapPageBytes> page{};
    if (nand.Address(At(BlockAddr(st.map1)).All(), true)) ReadBytes(page);
    nand.Reset();
    nand.Select(kSelectOff);
    return DecodeBlockMapPage(page);
}

// The block each block of the range goes to, and the pairs of the map; none
// when the reservoir runs out.
struct Walk {
    std::vector<int> target;
    BlockMapPairs pairs;
};
std::optional<Walk> Replacements() {
    Walk w;
    int cursor = st.first;
    for (int b = 0; b < st.range; ++b) {
        if (!st.bad[static_cast<std::size_t>(b)]) {
            w.target.push_back(b);
            continue;
        }
        while (cursor < kBlocks && st.bad[static_cast<std::size_t>(cursor)]) ++cursor;
        if (cursor >= kBlocks) {
            LogPrintf("-No reservoir block left for block %d.", b);
            return std::nullopt;
        }
        w.target.push_back(cursor);
        w.pairs.emplace_back(static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(cursor));
        ++cursor;
    }
    return w;
}

int ProgramPage(std::uint32_t a, std::span<const std::uint8_t> data) {
    std::array<std::uint16_t, kPageBytes> units;
    std::copy(data.begin(), data.end(), units.begin());
    return ProgramUnits(nand, At(a).All(), units, false);
}

int EraseBlock(int b) { return EraseRows(nand, At(BlockAddr(b)).Row()); }

struct Power {
    latch::PowerScope scope{nand.Bus()};
    explicit Power(int t) {
        const int vcc = t == kProgram || t == kErase ? pg.Vccp / 10 : OpState.VCCV;
        OpState.VCCP = vcc;
        latch::PowerPlan plan = PowerPlan(vcc, kSelectOff, kSelectOff, true, false);
        plan.pull = vcc;
        scope.Open(plan);
    }
};

}  // namespace

void PowerDownNand360() {
    nand.Mode(kModeOff);
    nand.Select(kSelectOff);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.GndOnOff(0);
}

// After the power-up: the scan, the map group, the map for read and verify,
// the bad-block limit.
int SetupNand360(int t) {
    if (t == kIdentify) return kSuccess;
    Scan();
    if (!FindGroup()) {
        LogPrintf("-Not enough good blocks from the reservoir start %d.", NandValues.ReservoirStart);
        return kFailure;
    }
    if ((t == kRead || t == kVerify) && !ReadMap()) {
        LogPrintf(" Can't find BMPG(Block Map Page Group).");
        return kFailure;
    }
    if (st.badCount >= kMaxBad + 1) {
        LogPrintf("NAND Flash Bad block is more then %d", kMaxBad);
        return kFailure;
    }
    return kSuccess;
}

// The identifier needs neither the range nor the reservoir.
int RdIdNand360() {
    Power p(kIdentify);
    SetupNand360(kIdentify);
    ReadIds(nand, kSelectOn, kSelectOff);
    return kSuccess;
}

int ReadNand360(int type) {
    if (!ValidSettings()) return kFailure;
    Power p(type);
    if (SetupNand360(type == kVerify ? kVerify : type == kRead ? kRead : kList) != kSuccess) return kFailure;
    const auto walk = Replacements();
    if (!walk) return kFailure;
    nand.Mode(kModeWideIdle);
    nand.Select(kSelectOn);
    // The read command once: each page's address alone starts its read.
    nand.Command(kCmdRead);
    CellReader r;
    r.width = 8;
    r.Issue = [&walk](std::uint32_t addr) {
        if (addr % kPageBytes == 0) {
            const int target = walk->target[addr / kBlockBytes];
            if (!nand.Address(At(BlockAddr(target) + addr % kBlockBytes).All(), true)) return kFailure;
        }
        OpState.read_d = nand.ReadUnit();
        return kSuccess;
    };
    return WalkRead({0, std::min(static_cast<std::uint32_t>(st.range) * kBlockBytes - 1, ChipEnd)}, r, type);
}

int PgmNand360() {
    if (!ValidSettings()) return kFailure;
    Power p(kProgram);
    if (SetupNand360(kProgram) != kSuccess) return kFailure;
    const auto walk = Replacements();
    if (!walk) return kFailure;
    const auto map = EncodeBlockMapPage(walk->pairs);
    if (!map) return kFailure;
    nand.Mode(kModeWideIdle);
    nand.Select(kSelectOn);
    CellWriter w;
    w.width = 8;
    w.pageCells = kPageBytes;
    w.Page = [&walk](std::uint32_t addr, std::span<const std::uint32_t> values) {
        std::array<std::uint8_t, kPageBytes> data;
        data.fill(0xFF);
        for (std::size_t i = 0; i < values.size() && i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(values[i]);
        const int target = walk->target[addr / kBlockBytes];
        return ProgramPage(BlockAddr(target) + addr % kBlockBytes, data);
    };
    if (const int r = WalkProgram({0, std::min(static_cast<std::uint32_t>(st.range) * kBlockBytes - 1, ChipEnd)}, w);
        r != kSuccess)
        return r;
    if (EraseBlock(st.map1) != kSuccess || EraseBlock(st.map2) != kSuccess) return kFailure;
    return ProgramPage(BlockAddr(st.map1), *map);
}

int EraNand360() {
    if (!ValidSettings()) return kFailure;
    Power p(kErase);
    if (SetupNand360(kErase) != kSuccess) return kFailure;
    nand.Mode(kModeWideIdle);
    nand.Select(kSelectOn);
    return EraseBlocks(
        kBlocks, kBlockBytes, [](int b) { return st.bad[static_cast<std::size_t>(b)] != 0; }, EraseBlock);
}

int ShowBadBlocksNand360() {
    if (!ValidSettings()) return kFailure;
    int r;
    {
        Power p(kList);
        r = SetupNand360(kList);
        LogBadBlockList(st.bad, kBlockBytes, kScanLimit);
    }
    LogPrintf("Bad Block count : %d", st.badCount);
    return r;
}

void RegisterNandBlockMap() {
    const RecordEntry records[] = {{kAlgo, RdIdNand360, ReadNand360, PgmNand360, EraNand360}};
    AddRecords(records, kGroup);
}

}  // namespace fennick
