#include "engine/nand_geometry.h"

#include <gmock/gmock.h>

#include <array>
#include <set>

#include "engine/engine_fixture.h"
#include "engine/loops.h"

namespace fennick::test {
namespace {

class NandTest : public FixtureChipTest {
protected:
    void SetUp() override {
        FixtureChipTest::SetUp();
        ndapi.Clear();
        ndapi.SetGeometry(2048, 64, 64, 1024);
        ndapi.SetDefaultOption();
        svNd_UseSpare.Set(0);
        ndapi.InitPageSize();
        OpState.CurAddr = 0;
        OpState.Cur = 0;
    }

    // A chip whose listed blocks carry a bad mark in their first page.
    void ScanMarks(const std::set<int>& bad, int op, int expect) {
        marks.fill(0xFF);
        EXPECT_EQ(ndapi.ReadBB(
                      [&](int block, int column, int count) {
                          EXPECT_EQ(column, 2048);
                          EXPECT_EQ(count, 8);
                          marks.fill(0xFF);
                          if (bad.count(block)) marks[0] = 0x00;
                          return marks.data();
                      },
                      op),
                  expect)
            << ui.LogText();
    }

    std::vector<int> ProgramLoop(int expect) {
        std::vector<int> blocks;
        EXPECT_EQ(ndapi.BlockLoop(
                      [&](int block) {
                          blocks.push_back(block);
                          return 1;
                      },
                      kCmdProgram),
                  expect)
            << ui.LogText();
        return blocks;
    }

    std::array<std::uint8_t, 16> marks{};
};

TEST_F(NandTest, ReplacementsAreNeverShared) {
    struct Case {
        std::set<int> bad;
        std::vector<int> replacements;  // for blocks 5 and 9
    };
    for (const Case& c : {Case{{5, 9}, {1004, 1005}}, Case{{5, 9, 1004, 1006}, {1005, 1007}}}) {
        SCOPED_TRACE(c.replacements[0]);
        svNd_Algorithm.Set(kNdAlgoReplace);
        svNd_IBMaxAllow.Set(8);
        OpState.CurAddr = 0;
        ScanMarks(c.bad, kCmdProgram, 1);
        const auto blocks = ProgramLoop(1);
        EXPECT_EQ(blocks[5], c.replacements[0]);
        EXPECT_EQ(blocks[9], c.replacements[1]);
        EXPECT_EQ(blocks.size(), 1003u) << "the loop ends below the replace area";
        EXPECT_EQ(blocks.back(), 1002);
        EXPECT_EQ(ndapi.ReplaceCount, 2u);
        EXPECT_TRUE(
            ui.LogHas(" Invalid block replaced. (block no.:9 replace to " + std::to_string(c.replacements[1]) + ")"));
        EXPECT_EQ(OpState.CurAddr, 1003u * 2048 * 64) << "every block of the loop moves the address";
    }
}

TEST_F(NandTest, AnExhaustedReplaceAreaStopsTheLoop) {
    svNd_Algorithm.Set(kNdAlgoReplace);
    svNd_ReplaceStart.Set(1020);
    svNd_IBMaxAllow.Set(8);
    ScanMarks({1, 2, 3, 4}, kCmdProgram, 1);  // 1020..1022 can be handed out, 1023 never
    ProgramLoop(-1);
    EXPECT_TRUE(ui.LogHas(" Invalid block replace error! (overflow)"));
}

TEST_F(NandTest, SkipPolicyLeavesBadBlocksOut) {
    svNd_Algorithm.Set(kNdAlgoSkip);
    svNd_BlockLast.Set(9);
    ScanMarks({3}, kCmdProgram, 1);
    EXPECT_EQ(ProgramLoop(1), (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(ui.LogHas(" Invalid block skip. (block no.:3)"));
}

TEST_F(NandTest, MarkScanAgainstThePolicy) {
    struct Case {
        int policy, badBlocks, op, result;
        const char* message;
        int countAfter;
    };
    const Case cases[] = {
        {kNdAlgoSkip, 8, kCmdVerify, 1, nullptr, 8},
        {kNdAlgoSkip, 9, kCmdVerify, -1, "-Too many invalid block! (count:9)", 9},
        {kNdAlgoReplace, 9, kCmdProgram, -1, "-Too many invalid block! (count:9)", 9},
        {kNdAlgoAllData, 2, kCmdVerify, 1, nullptr, 0},
        {kNdAlgoAllData, 2, kCmdProgram, -1, "-Can not continue with invalid block! (Invalid block count:2)", 2},
        {kNdAlgoAllData, 2, kCmdErase, -1, "-Can not continue with invalid block! (Invalid block count:2)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.policy) + "/" + std::to_string(c.badBlocks) + "/" + std::to_string(c.op));
        svNd_Algorithm.Set(static_cast<std::uint8_t>(c.policy));
        std::set<int> bad;
        for (int i = 0; i < c.badBlocks; ++i) bad.insert(100 + 7 * i);
        ScanMarks(bad, c.op, c.result);
        if (c.message) {
            EXPECT_TRUE(ui.LogHas(c.message)) << ui.LogText();
        }
        EXPECT_EQ(ndapi.BadCount, c.countAfter);
        EXPECT_EQ(ndapi.BadTbl[100], c.countAfter ? 1 : 0);
    }
}

TEST_F(NandTest, MarkInTheSecondPageCountsOnlyWhenAsked) {
    std::array<std::uint8_t, 16> m{};
    m.fill(0xFF);
    m[8] = 0;
    EXPECT_FALSE(ndapi.IsBadMark(m));
    svNd_BBIPageLoc.Set(1);
    EXPECT_TRUE(ndapi.IsBadMark(m));
}

TEST_F(NandTest, ADeviceOfMoreThan4096BlocksKeepsEveryMark) {
    ndapi.SetGeometry(2048, 64, 64, 8192);
    ScanMarks({8191}, kCmdVerify, 1);
    EXPECT_EQ(ndapi.BadTbl.at(8191), 1);
}

// Page of 4096 bytes in two ECC frames of 2048 with up to 4 bit errors each.
TEST_F(NandTest, VerifyToleratesBitErrorsPerFrame) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::uint8_t>> flips;  // byte, bits flipped
        int tolerance, op, result;
    };
    const Case cases[] = {
        {"four bits in one frame", {{10, 0x0F}}, 4, kCmdVerify, 1},
        {"five bits in one frame", {{10, 0x0F}, {2047, 0x80}}, 4, kCmdVerify, -1},
        {"four bits in each frame", {{10, 0x0F}, {2048, 0xF0}}, 4, kCmdVerify, 1},
        {"no tolerance: any difference", {{1, 0x01}}, 0xFFFF, kCmdVerify, -1},
        {"blank check", {{3, 0x01}}, 4, kRdBlank, -1},
    };
    ndapi.SetGeometry(4096, 0, 1, 16);
    ndapi.InitPageSize();
    ReserveCmpBuf(4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        svNd_ECCAccNoErr.Set(static_cast<std::uint16_t>(c.tolerance));
        for (int i = 0; i < 4096; ++i) {
            Buffer8[i] = c.op == kRdBlank ? 0xFF : static_cast<std::uint8_t>(i * 3);
            CmpBuf[static_cast<std::size_t>(i)] = Buffer8[i];
        }
        for (auto [at, bits] : c.flips) CmpBuf[static_cast<std::size_t>(at)] ^= bits;
        OpState.Cur = 0;
        EXPECT_EQ(ndapi.VfyPageEcc(0, c.op), c.result);
        if (c.result == 1) {
            EXPECT_EQ(OpState.Cur, 4096) << "every byte moves the buffer position";
        }
    }
}

TEST_F(NandTest, AnEmptyBlockRangeIsRefused) {
    svNd_BlockStart.Set(20);
    svNd_BlockLast.Set(10);
    ProgramLoop(-1);
    EXPECT_TRUE(ui.LogHas("-No block to work on (blocks 20 to 10)."));
}

TEST_F(NandTest, BadMarksOfTheDataFileAreNotProgrammed) {
    ndapi.SetGeometry(512, 16, 4, 8);
    svNd_UseSpare.Set(1);
    svNd_BBIColumn.Set(512);
    const std::uint32_t block2Mark = 512 + 528 * 4 * 2;
    SetBufByte(block2Mark, 0x00);
    ndapi.InitPageSize(1);
    EXPECT_EQ(ndapi.iPageSize, 528);
    EXPECT_EQ(GetBufByte(block2Mark), 0xFF);
    EXPECT_TRUE(ui.LogHas("***cNandApi::TestCheckFileBB() File(*pkbuff) errcnt:1"));
}

TEST(NandBits, CountAndHighestBit) {
    EXPECT_EQ(BitIndex(0x80), 7);
    EXPECT_EQ(BitIndex(0x81), 7);
    EXPECT_EQ(BitIndex(0), 0);
    EXPECT_EQ(BitIndex(1), 0);
    EXPECT_EQ(BitIndex(0x80000000u), 31);
    EXPECT_EQ(CountBits(0xFF, 4), 4);
    EXPECT_EQ(CountBits(0xF0, 8), 4);
}

}  // namespace
}  // namespace fennick::test
