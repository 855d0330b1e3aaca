// The on-chip tables of the NAND latch families as pure functions: the
// bad-block list page of the 16-bit parts, and the information page and
// the two prepared pages of the codec image.
#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "algo/nand/nand_codec.h"
#include "algo/nand/nand_list_page.h"
#include "engine/block_map_ecc.h"

namespace fennick {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Optional;

TEST(NandListPage, EncodesTheListWithItsCheckWordsAndDecodesItBack) {
    const std::vector<int> bad = {0, 1, 7, 8, 9, 2047};
    const ListPage p = EncodeListPage(bad);
    EXPECT_EQ(p[0], 0x00CD);
    EXPECT_EQ(p[1], 6);
    EXPECT_THAT(std::vector<int>(p.begin() + 2, p.begin() + 8), ElementsAreArray(bad));
    EXPECT_EQ(p[8], 0xFFFF);
    EXPECT_EQ(p[37], 0x00AA);
    std::array<std::uint32_t, 256> words{};
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = p[i];
    std::array<std::uint32_t, 2> code{};
    CalcBlockMapEcc(words, code);
    EXPECT_EQ(p[262], 0x00FF | ((code[1] & 0xFF) << 8));
    EXPECT_EQ(p[263], code[0] & 0xFFFF);
    EXPECT_EQ(p[38], 0xFFFF);
    EXPECT_EQ(p[261], 0xFFFF);
    EXPECT_THAT(DecodeListPage(p, 2048), Optional(ElementsAreArray(bad)));
    // A smaller part ignores the numbers it does not have.
    EXPECT_THAT(DecodeListPage(p, 1024), Optional(ElementsAre(0, 1, 7, 8, 9)));
}

TEST(NandListPage, ThirtyFiveEntriesLeaveTheValidWordAlone) {
    std::vector<int> bad;
    for (int b = 0; b < 35; ++b) bad.push_back(2 * b + 1);
    const ListPage p = EncodeListPage(bad);
    EXPECT_EQ(p[36], 69);
    EXPECT_EQ(p[37], 0x00AA);
    EXPECT_THAT(DecodeListPage(p, 1024), Optional(ElementsAreArray(bad)));
    // A count above 35 is taken as the page gives it: word 37 (AAh = 170)
    // becomes an entry, so that the caller sees more than it can hold.
    ListPage over = p;
    over[1] = 36;
    EXPECT_THAT(DecodeListPage(over, 1024), Optional(::testing::SizeIs(36)));
}

TEST(NandListPage, APageWithoutTheValidWordIsNoList) {
    ListPage blank;
    blank.fill(0xFFFF);
    EXPECT_EQ(DecodeListPage(blank, 1024), std::nullopt);
    ListPage p = EncodeListPage(std::vector<int>{3});
    p[37] = 0x00AB;
    EXPECT_EQ(DecodeListPage(p, 1024), std::nullopt);
}

TEST(NandInfoPage, ListsBadBlocksBigEndianAfterTheText) {
    const std::vector<int> bad = {0, 5, 6, 300, 2047};
    const CodecPage p = EncodeInfoPage(bad);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data())), "D&C Algorithm");
    EXPECT_EQ(p[14], 0xFF);
    EXPECT_THAT(std::vector<int>(p.begin() + 16, p.begin() + 26),
                ElementsAre(0, 0, 0, 5, 0, 6, 0x01, 0x2C, 0x07, 0xFF));
    EXPECT_EQ(p[26], 0xFF);
    EXPECT_THAT(DecodeInfoPage(p), Optional(ElementsAreArray(bad)));
    CodecPage other;
    other.fill(0xFF);
    EXPECT_EQ(DecodeInfoPage(other), std::nullopt);
}

std::vector<std::uint8_t> Table(std::initializer_list<int> bad) {
    std::vector<std::uint8_t> t(2048, 0);
    for (int b : bad) t[static_cast<std::size_t>(b)] = 1;
    return t;
}

TEST(NandCodecImage, StartBlocksSkipBadRuns) {
    EXPECT_EQ(CodecStartBlock(Table({0})), 1);
    EXPECT_EQ(CodecStartBlock(Table({0, 1, 2})), 3);
    EXPECT_EQ(DataStartBlock(Table({0})), 65);
    // Five good blocks in a row from the data start block.
    EXPECT_EQ(DataStartBlock(Table({0, 67})), 68);
    EXPECT_EQ(DataStartBlock(Table({0, 65, 70, 71})), 72);
}

TEST(NandCodecImage, PageAListsTheGoodCodecBlocks) {
    CodecPage a = CodecTemplateA();
    ASSERT_TRUE(PrepPageA(a, Table({0, 2, 3})));
    const int positions[] = {60, 76, 78, 80};
    const int blocks[] = {1, 4, 5, 6};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(a[static_cast<std::size_t>(positions[k])], 0);
        EXPECT_EQ(a[static_cast<std::size_t>(positions[k] + 1)], blocks[k]);
    }
    EXPECT_EQ(a[130 + 1], 27);  // the 25th good block
    // Fewer than 25 good blocks among 0..64.
    std::vector<std::uint8_t> t(2048, 0);
    for (int b = 0; b < 41; ++b) t[static_cast<std::size_t>(b)] = 1;
    CodecPage a2 = CodecTemplateA();
    EXPECT_FALSE(PrepPageA(a2, t));
}

TEST(NandCodecImage, PageBTableCountsSlotsPastBadBlocks) {
    // n = 8: the walk ends at the 11th good block from c.
    CodecPage b = CodecTemplateB();
    ASSERT_TRUE(PrepPageB(b, Table({0, 68, 69}), 65));
    EXPECT_THAT(std::vector<int>(b.begin(), b.begin() + 4), ElementsAre(0xF8, 0xFF, 0xFF, 0xFF));
    // Slots: 65 g, 66 g, 67 g, 68 bad, 69 bad, 70.. good; the 11th good is block 77 (slot 12).
    EXPECT_EQ(b[6], 0xF7);
    EXPECT_EQ(b[8], 0xF7);
    EXPECT_EQ(b[24], 0xFF);
    EXPECT_EQ(b[25], 0xFF);
    // Slot 2 counts the two bad slots after it: 2 + 3; slot 5 then 3 + 1 + 3 ...
    EXPECT_EQ(b[4], 5);
    EXPECT_EQ(b[5], 0);
    EXPECT_EQ(b[10], 6);
    EXPECT_EQ(b[12], 7);
    EXPECT_EQ(b[22], 12);  // slot 11, before the end mark
    EXPECT_EQ(b[26], 0);   // past the end
    // No count before a pair FF FF: refused.
    CodecPage none;
    none.fill(0);
    none[0] = 0xF8;
    EXPECT_FALSE(PrepPageB(none, Table({0}), 65));
}

}  // namespace
}  // namespace fennick
