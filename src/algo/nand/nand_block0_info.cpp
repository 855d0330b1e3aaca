#include "algo/nand/nand_block0_info.h"

#include <algorithm>

namespace fennick {
namespace {

constexpr std::size_t kModeTextAt = 0, kBadCountAt = 16, kBadEntriesAt = 17, kBlockEntriesAt = 512;
constexpr int kLargestSub = 7;
constexpr std::string_view kModeTexts[] = {"NAND 032M MODE2", "NAND 064M MODE2", "NAND 128M MODE2",
                                           "NAND 256M MODE2", "NAND 512M MODE3"};

constexpr std::array<std::uint8_t, 16> kSignature = {0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7,
                                                     0xF6, 0xF5, 0xF4, 0xF3, 0xF2, 0xF1, 0xF0, 0xEF};
constexpr std::size_t kImageCountAt = 24, kUnknownAt = 26, kMapBadAt = 64, kPlacementAt = 256;
constexpr std::uint16_t kPairBase = 0x2000;

int EntryShift(int sub) { return sub == kLargestSub ? 13 : 9; }

std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
void PutLe16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint16_t Be16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
void PutBe16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
void PutPair(std::span<std::uint8_t> b, std::size_t at, int block) {
    PutBe16(b, at, static_cast<std::uint16_t>(kPairBase + 2 * block));
    PutBe16(b, at + 2, static_cast<std::uint16_t>(kPairBase + 2 * block + 1));
}

}  // namespace

std::string_view Block0ModeText(int sub) {
    return sub >= 3 && sub <= kLargestSub ? kModeTexts[sub - 3] : std::string_view{};
}

std::optional<Block0List> EncodeBlock0List(int sub, std::span<const int> badBlocks, int blocks,
                                           std::uint32_t blockBytes) {
    if (badBlocks.size() > static_cast<std::size_t>(kBlock0ListMaxBad)) return std::nullopt;
    Block0List list;
    list.fill(0xFF);
    const std::string_view text = Block0ModeText(sub);
    std::copy(text.begin(), text.end(), list.begin() + kModeTextAt);
    list[kBadCountAt] = static_cast<std::uint8_t>(badBlocks.size());
    for (std::size_t i = 0; i < badBlocks.size(); ++i)
        PutLe16(list, kBadEntriesAt + 2 * i,
                static_cast<std::uint16_t>((static_cast<std::uint64_t>(badBlocks[i]) * blockBytes) >> EntryShift(sub)));
    const int entries = std::min<int>(blocks, (kBlock0ListBytes - kBlockEntriesAt) / 2);
    for (int b = 0; b < entries; ++b) {
        const bool bad = std::find(badBlocks.begin(), badBlocks.end(), b) != badBlocks.end();
        if (b == 0 || bad) PutLe16(list, kBlockEntriesAt + 2 * static_cast<std::size_t>(b), b == 0 ? kBlock0Entry : kBadEntry);
    }
    return list;
}

void NumberBlock0List(Block0List& list, int blocks, int pgmBlocks) {
    const int entries = std::min<int>(blocks, (kBlock0ListBytes - kBlockEntriesAt) / 2);
    int next = 0;
    for (int b = 0; b < entries; ++b) {
        const std::size_t at = kBlockEntriesAt + 2 * static_cast<std::size_t>(b);
        const std::uint16_t e = Le16(list, at);
        if (e == kBlock0Entry || e == kBadEntry) continue;
        PutLe16(list, at, next < pgmBlocks ? static_cast<std::uint16_t>(next++) : kFreeEntry);
    }
}

bool Block0ListHasMode(std::span<const std::uint8_t> list, int sub) {
    const std::string_view text = Block0ModeText(sub);
    return !text.empty() && list.size() >= 16 && std::equal(text.begin(), text.end(), list.begin()) &&
           list[text.size()] == 0xFF;
}

std::uint16_t Block0ListEntry(std::span<const std::uint8_t> list, int block) {
    const std::size_t at = kBlockEntriesAt + 2 * static_cast<std::size_t>(block);
    return at + 1 < list.size() ? Le16(list, at) : kFreeEntry;
}

std::vector<int> Block0ListBadBlocks(std::span<const std::uint8_t> list, int sub, std::uint32_t blockBytes) {
    std::vector<int> out;
    const int count = std::min<int>(list[kBadCountAt], kBlock0ListMaxBad + 1);
    for (int i = 0; i < count; ++i) {
        const std::uint64_t a = static_cast<std::uint64_t>(Le16(list, kBadEntriesAt + 2 * static_cast<std::size_t>(i)))
                                << EntryShift(sub);
        out.push_back(static_cast<int>(a / blockBytes));
    }
    return out;
}

bool Block0MapHasSignature(std::span<const std::uint8_t> map) {
    return map.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), map.begin());
}

std::optional<Block0Map> EncodeBlock0Map(std::span<const int> badBlocks) {
    if (badBlocks.size() > static_cast<std::size_t>(kBlock0MapMaxBad)) return std::nullopt;
    Block0Map map;
    map.fill(0xFF);
    std::copy(kSignature.begin(), kSignature.end(), map.begin());
    PutBe16(map, kImageCountAt, 0);
    PutBe16(map, kUnknownAt, kMapUnknown);
    for (std::size_t i = 0; i < badBlocks.size(); ++i) PutPair(map, kMapBadAt + 4 * i, badBlocks[i]);
    return map;
}

std::vector<int> Block0MapBadBlocks(std::span<const std::uint8_t> map) {
    std::vector<int> out;
    for (int i = 0; i < kBlock0MapMaxBad; ++i) {
        const std::uint16_t v = Be16(map, kMapBadAt + 4 * static_cast<std::size_t>(i));
        if (v == 0xFFFF) break;
        out.push_back((v - kPairBase) / 2);
    }
    return out;
}

std::vector<int> Block0MapBadSectors(std::span<const std::uint8_t> map) {
    std::vector<int> out;
    for (int i = 0; i < 2 * kBlock0MapMaxBad; ++i) {
        const std::uint16_t v = Be16(map, kMapBadAt + 2 * static_cast<std::size_t>(i));
        if (v != 0xFFFF && v >= kPairBase) out.push_back(v - kPairBase);
    }
    return out;
}

bool PlaceBlock0Map(Block0Map& map, int blocks, int imageBlocks) {
    if (imageBlocks < 0 || imageBlocks > kBlock0MapMaxImage) return false;
    const std::vector<int> bad = Block0MapBadBlocks(map);
    const auto isBad = [&](int b) { return b == 0 || std::find(bad.begin(), bad.end(), b) != bad.end(); };
    int badAtEnd = 0;
    for (int b = blocks - 1; b >= blocks - imageBlocks && b >= 0; --b) badAtEnd += isBad(b) ? 1 : 0;
    int p = blocks - imageBlocks - badAtEnd;
    if (p < 1) return false;
    std::vector<int> placed;
    for (int k = 0; k < imageBlocks; ++k) {
        while (p < blocks && isBad(p)) ++p;
        if (p >= blocks) return false;  // more bad blocks past the start than were counted
        placed.push_back(p++);
    }
    std::fill(map.begin() + kPlacementAt, map.end(), 0xFF);
    PutBe16(map, kImageCountAt, static_cast<std::uint16_t>(2 * imageBlocks));
    for (std::size_t k = 0; k < placed.size(); ++k) PutPair(map, kPlacementAt + 4 * k, placed[k]);
    return true;
}

int Block0MapPlacement(std::span<const std::uint8_t> map, int k) {
    const std::size_t at = kPlacementAt + 4 * static_cast<std::size_t>(k);
    if (k < 0 || at + 1 >= map.size()) return -1;
    const std::uint16_t v = Be16(map, at);
    return v == 0xFFFF ? -1 : (v - kPairBase) / 2;
}

int Block0MapImageBlocks(std::span<const std::uint8_t> map) { return Be16(map, kImageCountAt) / 2; }

}  // namespace fennick
