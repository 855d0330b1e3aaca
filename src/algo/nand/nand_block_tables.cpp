#include "algo/nand/nand_block_tables.h"

#include <bit>

namespace fennick {
namespace {

constexpr std::uint16_t kMapSignature = 0xFDFE, kMapVersion = 0x0001;
// The signature bytes DB C0 95 77 7A 5C F7 2C as little-endian words.
constexpr std::array<std::uint16_t, 4> kReservoirSignature{0xC0DB, 0x7795, 0x5C7A, 0x2CF7};
constexpr std::uint16_t kReservoirFlag = 0x4000, kReservoirPageWords = 0x0200;
constexpr std::size_t kSlotsFrom = 16;

void PutWord(std::span<std::uint8_t> page, std::size_t word, std::uint16_t v) {
    page[2 * word] = static_cast<std::uint8_t>(v);
    page[2 * word + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint16_t GetWord(std::span<const std::uint8_t> page, std::size_t word) {
    return static_cast<std::uint16_t>(page[2 * word] | page[2 * word + 1] << 8);
}

}  // namespace

std::optional<std::array<std::uint8_t, kBlockMapPageBytes>> EncodeBlockMapPage(const BlockMapPairs& pairs) {
    if (pairs.size() > kBlockMapMaxPairs) return std::nullopt;
    std::array<std::uint8_t, kBlockMapPageBytes> page;
    page.fill(0xFF);
    PutWord(page, 0, kMapSignature);
    PutWord(page, 1, kMapVersion);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        PutWord(page, 2 + 2 * i, pairs[i].first);
        PutWord(page, 3 + 2 * i, pairs[i].second);
    }
    return page;
}

std::optional<BlockMapPairs> DecodeBlockMapPage(std::span<const std::uint8_t, kBlockMapPageBytes> page) {
    if (GetWord(page, 0) != kMapSignature) return std::nullopt;
    BlockMapPairs pairs;
    for (std::size_t i = 0; i < kBlockMapMaxPairs; ++i) {
        const std::uint16_t bad = GetWord(page, 2 + 2 * i);
        if (bad == 0xFFFF) break;
        pairs.emplace_back(bad, GetWord(page, 3 + 2 * i));
    }
    return pairs;
}

std::uint32_t ReservoirCountValue(std::uint32_t userBlocks) {
    const std::uint32_t low = userBlocks & 0x7FFFFFFF;
    return std::popcount(low) % 2 == 0 ? low | 0x80000000u : low;
}

ReservoirPage EncodeReservoirTable(std::uint32_t userBlocks, const ReservoirSlots& slots, bool upper) {
    ReservoirPage p;
    p.fill(0xFFFF);
    const std::uint32_t v = ReservoirCountValue(userBlocks);
    for (std::size_t i = 0; i < kReservoirSignature.size(); ++i) p[i] = kReservoirSignature[i];
    p[4] = static_cast<std::uint16_t>(v);
    p[5] = static_cast<std::uint16_t>(v >> 16);
    p[6] = kReservoirFlag;
    p[7] = upper ? 0xFFFF : 0x0000;
    p[8] = p[4];
    p[9] = p[5];
    p[10] = kReservoirFlag;
    p[11] = kReservoirPageWords;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        p[kSlotsFrom + 2 * i] = static_cast<std::uint16_t>(slots[i]);
        p[kSlotsFrom + 2 * i + 1] = static_cast<std::uint16_t>(slots[i] >> 16);
    }
    return p;
}

std::optional<ReservoirSlots> DecodeReservoirTable(std::span<const std::uint16_t, kReservoirWords> page) {
    for (std::size_t i = 0; i < kReservoirSignature.size(); ++i)
        if (page[i] != kReservoirSignature[i]) return std::nullopt;
    ReservoirSlots slots;
    for (std::size_t i = 0; i < slots.size(); ++i)
        slots[i] = page[kSlotsFrom + 2 * i] | static_cast<std::uint32_t>(page[kSlotsFrom + 2 * i + 1]) << 16;
    return slots;
}

std::vector<int> ReservoirBadBlocks(const ReservoirSlots& slots, int blocks) {
    std::vector<int> bad;
    for (int i = 0; i < kReservoirSlots; ++i) {
        const std::uint16_t low = static_cast<std::uint16_t>(slots[static_cast<std::size_t>(i)]);
        if (low == 0xFFFF) continue;
        bad.push_back(low == 0xFFFE ? blocks - 1 - i : low);
    }
    return bad;
}

std::optional<ReservoirPlan> PlanReservoirTable(int blocks, int userBlocks, std::span<const std::uint8_t> bad) {
    auto isBad = [&](int b) { return b >= 0 && static_cast<std::size_t>(b) < bad.size() && bad[static_cast<std::size_t>(b)]; };
    ReservoirPlan plan{};
    for (int i = 0; i < kReservoirSlots; ++i)
        plan.slots[static_cast<std::size_t>(i)] = isBad(blocks - 1 - i) ? kSlotBad : kSlotFree;
    int table = -1;
    for (int i = 0; i + 1 < kReservoirSlots; ++i)
        if (!isBad(blocks - 1 - i) && !isBad(blocks - 2 - i)) {
            table = i;
            break;
        }
    if (table < 0) return std::nullopt;
    plan.lastValid = blocks - 2 - table;
    for (int i = 0; i < table; ++i) plan.slots[static_cast<std::size_t>(i)] = kSlotBad;
    plan.slots[static_cast<std::size_t>(table)] = plan.slots[static_cast<std::size_t>(table + 1)] = kSlotTable;
    int next = table + 2;
    for (int b = 0; b < userBlocks; ++b) {
        if (!isBad(b)) continue;
        while (next < kReservoirSlots && plan.slots[static_cast<std::size_t>(next)] != kSlotFree) ++next;
        if (next >= kReservoirSlots) return std::nullopt;
        plan.slots[static_cast<std::size_t>(next++)] = kSlotReplaces + static_cast<std::uint32_t>(b);
    }
    return plan;
}

}  // namespace fennick
