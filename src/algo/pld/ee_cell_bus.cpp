#include "algo/pld/ee_cell_bus.h"

#include <span>

#include "buffer/device_buffer.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"

namespace fennick {
namespace {

constexpr int kGroupAddr = 0, kGroupData = 1, kGroupOp = 2, kGroupIdle = 3;
constexpr int kLow = 0, kHigh = 1;
constexpr std::uint32_t kReadSettleQ = 3;

template <std::size_t N>
void FillGroup(int g, const std::array<int, N>& pins) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    for (std::size_t i = 0; i < N && pins[i] != 0; ++i) group[i] = static_cast<std::uint8_t>(pins[i]);
}

template <std::size_t N>
int Count(const std::array<int, N>& pins) {
    int n = 0;
    while (n < static_cast<int>(N) && pins[static_cast<std::size_t>(n)] != 0) ++n;
    return n;
}

// The bits of a cell that carry a fuse, in ascending fuse order (-1 pads
// the end).
std::array<int, 8> BitsByFuse(const EeCell& cell) {
    std::array<int, 8> bits{};
    bits.fill(-1);
    auto fuseOn = [&cell](int bit) { return cell.fuse[static_cast<std::size_t>(bit)]; };
    std::size_t n = 0;
    for (int i = 0; i < 8; ++i) {
        if (fuseOn(i) < 0) continue;
        std::size_t k = n++;
        for (; k > 0 && fuseOn(bits[k - 1]) > fuseOn(i); --k) bits[k] = bits[k - 1];
        bits[k] = i;
    }
    return bits;
}

}  // namespace

void EeDefineGroups(const EeCellPins& p) {
    FillGroup(kGroupAddr, p.addr);
    FillGroup(kGroupData, p.data);
    FillGroup(kGroupOp, p.op);
    FillGroup(kGroupIdle, p.idle);
}

void EeOpCode(const EeCellPins& p, int code) {
    HwFunc.SetGroup(kGroupOp, 0, Count(p.op) - 1, static_cast<std::uint64_t>(code));
}

void EeAddress(const EeCellPins& p, const EeCell& cell, std::uint32_t settleQ) {
    const int last = Count(p.addr) - 1;
    const auto high = static_cast<std::uint64_t>(cell.rowCode) | (static_cast<std::uint64_t>(cell.plane) << p.rowBits);
    HwFunc.SetGroup(kGroupAddr, p.colBits, last, high);
    HwFunc.SetGroup(kGroupAddr, 0, p.colBits - 1, static_cast<std::uint64_t>(cell.colCode));
    if (settleQ) HwFunc.DelayQ(settleQ);
    HwFunc.SetPin(p.latch, kHigh);
}

std::uint32_t EeReadCell(const EeCellPins& p) {
    HwFunc.FloatGroup(kGroupData, 0, 7);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.DelayQ(kReadSettleQ);
    const auto word = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, 7) & 0xFF);
    HwFunc.SetPin(p.strobe, kLow);
    return word;
}

std::uint32_t EeQueuedWord(const EeCellPins&) {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, 7) & 0xFF);
    return OpState.read_d;
}

void EeStrobePulse(const EeCellPins& p, std::uint32_t us) { PinPulseUs(p.strobe, kPulseHighLow, us); }

void EeProgrammingVoltage(const EeCellPins& p, int on, int level) {
    if (p.vppOnChannel1)
        SupplyPinSwitch(1, p.vpp, on, level);
    else
        VppPinSwitch(p.vpp, on, level);
}

void EeKeepWord(int index, std::uint32_t word) {
    const std::span<std::uint8_t> cmp(CmpBuf);
    const auto at = static_cast<std::size_t>(index) * 2;
    if (at + 1 >= cmp.size()) return;
    cmp[at] = static_cast<std::uint8_t>(word & 0xFF);
    cmp[at + 1] = static_cast<std::uint8_t>(word >> 8);
}

std::uint8_t EeCellByte(const EeCell& cell) {
    OpState.pgm_d = 0;
    std::uint32_t fixed = 0;
    for (int i = 0; i < 8; ++i)
        if (cell.fuse[static_cast<std::size_t>(i)] < 0) fixed |= cell.fill & (1u << i);
    // By fuse number, so that FailAddr ends on the cell's last fuse.
    for (const int i : BitsByFuse(cell))
        if (i >= 0) PldFuseBitPack(static_cast<std::uint32_t>(cell.fuse[static_cast<std::size_t>(i)]), i, 0, 1);
    OpState.pgm_d |= fixed;
    return static_cast<std::uint8_t>(OpState.pgm_d);
}

int EeDecodeCell(const EeCell& cell, std::uint32_t word, int type) {
    // By fuse number: a failure names the cell's first differing fuse.
    for (const int i : BitsByFuse(cell)) {
        if (i < 0) break;
        const auto n = static_cast<std::uint32_t>(cell.fuse[static_cast<std::size_t>(i)]);
        if (const int r = PldFuseBitPack(n, i, word, type); r != 1) return r;
    }
    return 1;
}

}  // namespace fennick
