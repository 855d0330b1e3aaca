// 16-bit small-page NAND that keeps its bad-block list on the device: page
// 0 of the highest good block holds the list with two check words. Bad
// blocks and the list block are skipped; the list block is never erased.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fennick {

inline constexpr int kListPageWords = 264;
inline constexpr int kListMaxEntries = 35;
using ListPage = std::array<std::uint16_t, kListPageWords>;

// The list page of the bad blocks (ascending, at most 35 of them):
// 0x00CD, the count, the numbers, 0x00AA at word 37, the check words in
// words 262 and 263, 0xFFFF elsewhere.
ListPage EncodeListPage(std::span<const int> badBlocks);
// The bad blocks below `blocks` that a valid list page (word 37 = 0x00AA)
// names, matched in ascending order as the list gives them, as many as its
// count says (beyond 35 the valid word itself reads as an entry); nothing
// for a page without a list.
std::optional<std::vector<int>> DecodeListPage(const ListPage& page, int blocks);

int SetupNand354();
int SetupNand368();
void PowerDownNand354();
void PowerDownNand368();
int ShowBadBlocksNand354();
int ShowBadBlocksNand368();
void RegisterNandListPage();

}  // namespace fennick
