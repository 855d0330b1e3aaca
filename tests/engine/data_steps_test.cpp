#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace fennick::test {
namespace {

class DataStepTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        InitOpState();
    }
};

TEST_F(DataStepTest, EightBitStepsByType) {
    struct Case {
        int type;
        std::uint8_t buffer, chip;
        int result, curAfter;
    };
    const Case cases[] = {
        {kRdBlank, 0x00, 0xFF, 1, 1},   {kRdBlank, 0x00, 0xFE, -1, 0},  // stays on the failing cell
        {kRdVerify, 0x5A, 0x5A, 1, 1},  {kRdVerify, 0x5A, 0x5B, -1, 0}, {kRdStore, 0x00, 0xC3, 1, 1},
        {kRdCompare, 0x11, 0x22, 1, 1}, {9, 0x00, 0x00, 1, 0},
    };
    for (const Case& c : cases) {
        OpState.Cur = 0;
        Buffer8[0] = c.buffer;
        OpState.read_d = c.chip;
        EXPECT_EQ(BlkRdVfy8(c.type), c.result) << "type " << c.type;
        EXPECT_EQ(OpState.Cur, c.curAfter) << "type " << c.type;
        EXPECT_EQ(OpState.pgm_d, c.buffer);
        EXPECT_EQ(Buffer8[0], c.type == kRdStore ? c.chip : c.buffer) << "only the store changes the buffer";
    }
}

TEST_F(DataStepTest, SixteenBitByteSwap) {
    CurDev.DataWidth = 16;
    InitOpState();
    svByteSwap.Set(1);
    OpState.read_d = 0x1234;
    ASSERT_EQ(BlkRdVfy16(kRdStore), 1);
    EXPECT_EQ(Buffer16[0], 0x3412);
    OpState.Cur = 0;
    EXPECT_EQ(BlkRdVfy16(kRdVerify), 1) << "the buffer's 0x3412 is the chip's 0x1234";
    OpState.Cur = 0;
    OpState.read_d = 0x1235;
    EXPECT_EQ(BlkRdVfy16(kRdVerify), -1);
}

TEST_F(DataStepTest, StoresOutsideTheWindowAreRefused) {
    OpState.Cur = kWindowCells8;
    OpState.read_d = 0xAA;
    EXPECT_EQ(BlkRdVfy8(kRdStore), -1);
    EXPECT_TRUE(ui.LogHas("outside the buffer window"));
    OpState.Cur = -1;
    EXPECT_EQ(BlkRdVfy8(kRdStore), -1);
    EXPECT_EQ(ApplyRdData8(kRdStore, kWindowCells8, 0xFF), -1);
}

TEST_F(DataStepTest, BlockReadMovesToTheNextPage) {
    BufEnd = 0x1FFFF;
    std::vector<std::uint8_t> values(70000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint8_t>(i % 251);
    ASSERT_EQ(BlkRdVfyBuf8(kRdStore, values), 1);
    EXPECT_EQ(OpState.BankNo, 1);
    EXPECT_EQ(OpState.Cur, 70000 - 65536);
    EXPECT_EQ(ReadBufByte(65536 + 10), (65536 + 10) % 251);
    EXPECT_EQ(ReadBufByte(65535), 65535 % 251);
}

TEST_F(DataStepTest, MaskedStepTakesOnlyTheMaskedBits) {
    Buffer8[3] = 0x3C;
    OpState.read_d = 0xA5;
    EXPECT_EQ(ApplyRdData8(kRdStore, 3, 0x0F), 1);
    EXPECT_EQ(Buffer8[3], 0x35);
    EXPECT_EQ(ApplyRdData8(kRdVerify, 3, 0x0F), 1);
    EXPECT_EQ(ApplyRdData8(kRdBlank, 3, 0x0F), -1) << "bit 1 of 0x5 is clear";
}

TEST_F(DataStepTest, FuseStepHonoursTheUserSignature) {
    DevType = kKindFuseMap;
    InitOpState();
    CurDev.UesAddr = 100;
    CurDev.UesLen = 8;
    SetBufBit(50, 1);
    SetBufBit(104, 0);
    EXPECT_EQ(PldFuseBitPack(50, 2, 0x04, kRdVerify), 1);
    EXPECT_EQ(PldFuseBitPack(50, 2, 0x00, kRdVerify), -1);
    EXPECT_EQ(OpState.FailAddr, 50u);
    EXPECT_EQ(PldFuseBitPack(104, 0, 1, kRdVerify), 1) << "signature fuses are not verified";
    EXPECT_EQ(PldFuseBitPack(7, 0, 0, kRdStore), 1);
    EXPECT_EQ(GetBufBit(7), 0);
    EXPECT_EQ(PldFuseBitPack(kBufWindowFuses, 0, 0, kRdStore), -1);
}

}  // namespace
}  // namespace fennick::test
