#include "algo/nand/nand_partition_page.h"

#include <algorithm>
#include <cstring>

namespace fennick {
namespace {

constexpr std::uint32_t KB = 1024, MB = 1024 * 1024;

// Two layouts of one 64,256 KB image; the last area is the only one with
// the flag, and it never moves.
constexpr PartLayout kLayout0 = {{{0, 192 * KB, 0},
                                  {192 * KB, 832 * KB, 0},
                                  {1 * MB, 1968 * KB, 0},
                                  {2992 * KB, 80 * KB, 0},
                                  {3 * MB, 20 * MB, 0},
                                  {23 * MB, 20 * MB, 0},
                                  {43 * MB, 1 * MB, 0},
                                  {44 * MB, 8 * MB, 0},
                                  {54 * MB, 8960 * KB, 1}}};
constexpr PartLayout kLayout1 = {{{0, 192 * KB, 0},
                                  {192 * KB, 832 * KB, 0},
                                  {1 * MB, 1968 * KB, 0},
                                  {2992 * KB, 80 * KB, 0},
                                  {3 * MB, 16 * MB, 0},
                                  {19 * MB, 16 * MB, 0},
                                  {35 * MB, 8 * MB, 0},
                                  {43 * MB, 3 * MB, 0},
                                  {48 * MB, 15104 * KB, 1}}};

constexpr std::uint8_t kSignature[8] = {0x4D, 0x00, 0x00, 0x49, 0x00, 0x5A, 0x49, 0x00};
constexpr std::size_t kAreaCountAt = 8, kRecordsAt = 12, kListsAt = 120;
constexpr std::size_t kFixedWords = 39;  // signature, area count, records and the nine list counts

void Put32(std::span<std::uint8_t> page, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) page[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(std::span<const std::uint8_t> page, std::size_t at) {
    return static_cast<std::uint32_t>(page[at]) | (static_cast<std::uint32_t>(page[at + 1]) << 8) |
           (static_cast<std::uint32_t>(page[at + 2]) << 16) | (static_cast<std::uint32_t>(page[at + 3]) << 24);
}
void PutText(std::span<std::uint8_t> out, std::size_t at, const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(out.data() + at, text, n);
    out[at + n] = 0;
}

}  // namespace

const PartLayout* PartLayoutOf(int subAlgo1) {
    if (subAlgo1 == 0) return &kLayout0;
    if (subAlgo1 == 1) return &kLayout1;
    return nullptr;
}

int PartResyncBlock(const PartLayout& layout) {
    return static_cast<int>(layout[kPartAreas - 1].start / kPartBlockData);
}

int PartitionBlock(std::span<const std::uint8_t> badTbl) {
    const int n = static_cast<int>(badTbl.size());
    for (int b = n - 1; b >= n - kPartTopBlocks && b >= 0; --b)
        if (!badTbl[static_cast<std::size_t>(b)]) return b;
    return -1;
}

int PartitionInfo::BadCount() const {
    int n = 0;
    for (const auto& list : bad) n += static_cast<int>(list.size());
    return n;
}

PartitionInfo PlacePartitions(const PartLayout& layout, std::span<const std::uint8_t> badTbl) {
    PartitionInfo info;
    info.areas[0] = layout[0];
    int open = 0;            // the area being walked
    std::uint32_t s = 0;     // bad blocks so far, in every area
    std::uint32_t openedAt = 0;
    const auto blocks = static_cast<std::uint32_t>(badTbl.size());
    for (std::uint32_t l = 0; open < kPartAreas && l < blocks; ++l) {
        const PartArea& a = layout[static_cast<std::size_t>(open)];
        // An area closes at the first block past its nominal end moved up by
        // every bad block met so far (the last area's end too, though its
        // start stays put).
        if (static_cast<std::uint64_t>(l) * kPartBlockData >=
            static_cast<std::uint64_t>(a.start) + static_cast<std::uint64_t>(s) * kPartBlockData + a.size) {
            ++open;
            if (open == kPartAreas) break;
            const PartArea& next = layout[static_cast<std::size_t>(open)];
            info.areas[static_cast<std::size_t>(open)] = {
                open == kPartAreas - 1 ? next.start : next.start + s * kPartBlockData, next.size, next.flag};
            openedAt = l;
        }
        if (badTbl[l]) {
            info.bad[static_cast<std::size_t>(open)].push_back(l - openedAt);
            ++s;
        }
    }
    // Areas the walk never reached (a table shorter than the layout) keep
    // their nominal place.
    for (int k = open + 1; k < kPartAreas; ++k) info.areas[static_cast<std::size_t>(k)] = layout[static_cast<std::size_t>(k)];
    return info;
}

std::array<std::uint8_t, kPartPageBytes> EncodePartitionPage(const PartitionInfo& info) {
    std::array<std::uint8_t, kPartPageBytes> page;
    page.fill(0xFF);
    const std::size_t used = std::min<std::size_t>((static_cast<std::size_t>(info.BadCount()) + kFixedWords) * 4,
                                                   kPartPageBytes);
    std::fill(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(used), 0);
    std::copy(std::begin(kSignature), std::end(kSignature), page.begin());
    Put32(page, kAreaCountAt, kPartAreas);
    for (std::size_t k = 0; k < kPartAreas; ++k) {
        Put32(page, kRecordsAt + 12 * k, info.areas[k].start);
        Put32(page, kRecordsAt + 12 * k + 4, info.areas[k].size);
        Put32(page, kRecordsAt + 12 * k + 8, info.areas[k].flag);
    }
    std::size_t at = kListsAt;
    for (const auto& list : info.bad) {
        if (at + 4 * (list.size() + 1) > kPartPageBytes) break;  // more than a page can hold
        Put32(page, at, static_cast<std::uint32_t>(list.size()));
        at += 4;
        for (std::uint32_t entry : list) {
            Put32(page, at, entry);
            at += 4;
        }
    }
    return page;
}

std::optional<PartitionInfo> DecodePartitionPage(std::span<const std::uint8_t> page) {
    if (page.size() < kPartPageBytes || !std::equal(std::begin(kSignature), std::end(kSignature), page.begin()) ||
        Get32(page, kAreaCountAt) != kPartAreas)
        return std::nullopt;
    PartitionInfo info;
    for (std::size_t k = 0; k < kPartAreas; ++k)
        info.areas[k] = {Get32(page, kRecordsAt + 12 * k), Get32(page, kRecordsAt + 12 * k + 4),
                         Get32(page, kRecordsAt + 12 * k + 8)};
    std::size_t at = kListsAt;
    for (auto& list : info.bad) {
        if (at + 4 > kPartPageBytes) return std::nullopt;
        const std::uint32_t n = Get32(page, at);
        at += 4;
        if (n > (kPartPageBytes - at) / 4) return std::nullopt;
        for (std::uint32_t i = 0; i < n; ++i, at += 4) list.push_back(Get32(page, at));
    }
    return info;
}

std::vector<std::uint8_t> PartitionTemplate() {
    std::vector<std::uint8_t> t(kPartTemplateBytes, 0xAA);
    PutText(t, 0, "ULOCKPCH");
    Put32(t, 8, 1);
    Put32(t, 12, 257);
    Put32(t, 16, 0);
    Put32(t, 20, 0);
    PutText(t, 1024, "XSRPARTI");
    Put32(t, 1032, 0x11000);
    const std::uint32_t tail[] = {4, 1, 1, 1, 1};
    for (std::size_t i = 0; i < std::size(tail); ++i) Put32(t, 1036 + 4 * i, tail[i]);
    return t;
}

}  // namespace fennick
