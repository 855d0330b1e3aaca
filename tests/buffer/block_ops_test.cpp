#include "buffer/block_ops.h"

#include <gtest/gtest.h>

#include <sstream>

#include "buffer/buffer_fixture.h"

namespace fennick::test {
namespace {

using BlockOps = BufferTest;

void FillPattern(std::uint32_t start, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) SetBufByte(start + i, static_cast<std::uint8_t>(i * 3 + 1));
}

TEST_F(BlockOps, CopyKeepsTheSourceBytesWhenTheRangesOverlap) {
    FillPattern(0x100, 0x100);
    ASSERT_EQ(CopyBufBlock(0x100, 0x1FF, 0x180), 1);
    for (std::uint32_t i = 0; i < 0x100; ++i)
        ASSERT_EQ(GetBufByte(0x180 + i), static_cast<std::uint8_t>(i * 3 + 1)) << i;
    EXPECT_EQ(GetBufByte(0x17F), static_cast<std::uint8_t>(0x7F * 3 + 1));

    // Downwards across a page edge, with an unsaved window edit in the source.
    FillPattern(0xFFF0, 0x40);
    SetBufPage(0x10000);
    Buffer8[0x5] = 0xEE;  // byte 0x10005, still only in the window
    ASSERT_EQ(CopyBufBlock(0xFFF0, 0x1002F, 0xFFE0), 1);
    EXPECT_EQ(GetBufByte(0xFFE0), 1);
    EXPECT_EQ(GetBufByte(0xFFF5), 0xEE);
    EXPECT_EQ(GetBufByte(0x1001F), static_cast<std::uint8_t>(0x3F * 3 + 1));
}

TEST_F(BlockOps, CopyPastTheEndAddsPagesAndRefusesTheTwoGigabyteLimit) {
    FillPattern(0, 16);
    ASSERT_EQ(CopyBufBlock(0, 15, 0x2FFF8), 1);
    EXPECT_EQ(BufPageCnt, 4);
    EXPECT_EQ(GetBufByte(0x30007), static_cast<std::uint8_t>(15 * 3 + 1));
    EXPECT_EQ(GetBufByte(0x20000), 0xFF);

    EXPECT_EQ(CopyBufBlock(0, 15, 0x7FFFFFF8), -1);
    EXPECT_EQ(CopyBufBlock(0, 0x80000000, 0), -1);
    EXPECT_EQ(CopyBufBlock(5, 4, 0), -1);
    EXPECT_EQ(BufPageCnt, 4);
    EXPECT_TRUE(ui.LogHas("beyond the 2 GB buffer"));
}

TEST_F(BlockOps, SwapsExchangeTheHalvesOfEveryUnitOfEveryPage) {
    struct Case {
        int unit;
        std::vector<std::uint8_t> after;
    };
    const std::vector<std::uint8_t> before{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    const Case cases[] = {
        {1, {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED, 0x0F}},
        {2, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE}},
        {4, {0x56, 0x78, 0x12, 0x34, 0xDE, 0xF0, 0x9A, 0xBC}},
        {8, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}},
    };
    SetBufPage(0x10000);  // a second page
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < 8; ++i) {
            SetBufByte(i, before[i]);
            SetBufByte(0x10000 + i, before[i]);
        }
        ASSERT_EQ(SwapBufUnits(c.unit), 1);
        for (std::uint32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(GetBufByte(i), c.after[i]) << c.unit << " " << i;
            EXPECT_EQ(GetBufByte(0x10000 + i), c.after[i]) << c.unit << " page 1 " << i;
        }
    }
    EXPECT_EQ(SwapBufUnits(3), -1);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST_F(BlockOps, DumpOfEightBitCellsHasTitleHeaderRuleAndPaddedLastLine) {
    for (std::uint32_t i = 0; i < 0x20; ++i) SetBufByte(i, static_cast<std::uint8_t>(0x40 + i));
    SetBufByte(1, 0x0A);
    auto l = Lines(BufDumpText(1, 0, 0x1F, "Fennick"));
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], "Made by Fennick.");
    EXPECT_EQ(l[1], "Address 0h to 1Fh.");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[3], "Address   0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F 0123456789ABCDEF");
    EXPECT_EQ(l[4], "-------- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- ----------------");
    EXPECT_EQ(l[5], "00000000 40 0A 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F @.BCDEFGHIJKLMNO");
    EXPECT_EQ(l[6].substr(0, 9), "00000010 ");

    // Nine bytes from 8: the characters stand under those of a full line.
    l = Lines(BufDumpText(1, 8, 0x10, "Fennick"));
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[5], "00000008 48 49 4A 4B 4C 4D 4E 4F 50" + std::string(7 * 3 + 1, ' ') + "HIJKLMNOP");

    EXPECT_EQ(Lines(BufDumpText(1, 5, 4, "Fennick")).size(), 5u);
}

TEST_F(BlockOps, DumpOfWordsReadsLittleEndianAndSpacesEverySixteenLines) {
    SetBufByte(6, 0x34);
    SetBufByte(7, 0x41);
    auto l = Lines(BufDumpText(2, 3, 3, "F"));
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[3], "Address     0    1    2    3    4    5    6    7  0 1 2 3 4 5 6 7");
    EXPECT_EQ(l[5].substr(0, 14), "00000003 4134 ");
    EXPECT_EQ(l[5].substr(l[5].size() - 2), "A4");

    l = Lines(BufDumpText(0, 0, 8 * 17 - 1, "F"));
    ASSERT_EQ(l.size(), 5u + 17u + 1u);
    EXPECT_EQ(l[5 + 16], "");
    EXPECT_EQ(l[5].substr(0, 18), "00000000 11111111 ");
}

TEST_F(BlockOps, ALongDumpComesInPiecesAndAddsNoPages) {
    const int pages = BufPageCnt;
    std::size_t pieces = 0, largest = 0, total = 0;
    std::string last;
    ASSERT_TRUE(WriteBufDump(1, 0, 0xFFFFF, "F", [&](std::string_view piece) {
        ++pieces;
        largest = std::max(largest, piece.size());
        total += piece.size();
        last = piece;
        return true;
    }));
    EXPECT_GT(pieces, 10u);
    EXPECT_LT(largest, 70'000u);
    EXPECT_EQ(BufPageCnt, pages);  // past the end the dump shows blank bytes
    EXPECT_NE(last.find("000FFFF0 FF FF"), std::string::npos);
    EXPECT_EQ(total, BufDumpText(1, 0, 0xFFFFF, "F").size());
    // A sink that refuses stops the dump.
    int calls = 0;
    EXPECT_FALSE(WriteBufDump(1, 0, 0xFFFFF, "F", [&](std::string_view) { return ++calls, false; }));
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace fennick::test
