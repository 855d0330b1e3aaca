// The first PIC18F flash families: their checksums against a second
// computation from the protection rule, the refusals before any supply is
// on, and the records on the simulated programmers.
#include "algo/pic/pic18f_flash.h"

#include <gtest/gtest.h>

#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class Pic18FSums : public FamilyBench {
protected:
    void Select(const std::string& name) {
        const DeviceEntry* d = FindDevice(name);
        ASSERT_NE(d, nullptr) << name;
        SetCurDev(*d, 0);
        for (std::uint32_t a = 0; a < 2 * CurDev.Size; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 5 + 3));
        for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kPic18CfgAddr + i, 0xFF);
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kPic18IdAddr + i, static_cast<std::uint8_t>(0xA1 + i));
        SetBufPage(0);
    }
    static std::uint32_t Bytes(std::uint32_t first, std::uint32_t last) {
        std::uint32_t s = 0;
        for (std::uint32_t a = first; a <= last; ++a) s += static_cast<std::uint8_t>(a * 5 + 3);
        return s;
    }
    static std::uint32_t Words(std::uint32_t n) {
        std::uint32_t s = 0;
        for (std::uint32_t w = 0; w < n; ++w)
            s += static_cast<std::uint8_t>(2 * w * 5 + 3) | static_cast<std::uint8_t>((2 * w + 1) * 5 + 3) << 8;
        return s;
    }
    static std::uint32_t Masks(std::span<const std::uint8_t> m, std::uint32_t cfg5l = 0xFF, std::uint32_t cfg5h = 0xFF) {
        std::uint32_t s = 0;
        for (std::size_t i = 0; i < m.size(); ++i) s += (i == 8 ? cfg5l : i == 9 ? cfg5h : 0xFF) & m[i];
        return s;
    }
    static constexpr std::uint32_t kIdNibbles = 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8;
};

// PIC18F452 (SubAlgo 2): boot block, four blocks; a protected block leaves
// its bytes out and brings in the ID nibbles.
TEST_F(Pic18FSums, The350SumLeavesOutProtectedBlocks) {
    Select("PIC18F452");
    const auto m = Pic18CfgMasks350[2];
    EXPECT_EQ(SumPIC18F_350(), Bytes(0, 0x7FFF) + Masks(m));
    SetBufByte(kPic18CfgAddr + 8, 0xFD);  // CP1
    EXPECT_EQ(SumPIC18F_350(), Bytes(0, 0x1FFF) + Bytes(0x4000, 0x7FFF) + Masks(m, 0xFD) + kIdNibbles);
    SetBufByte(kPic18CfgAddr + 8, 0xFF);
    SetBufByte(kPic18CfgAddr + 9, 0xBF);  // CPB
    EXPECT_EQ(SumPIC18F_350(), Bytes(0x200, 0x7FFF) + Masks(m, 0xFF, 0xBF) + kIdNibbles);
}

TEST_F(Pic18FSums, The421And451And381Sums) {
    Select("PIC18F4520");
    const auto m = Pic18CfgMasks421[4];
    EXPECT_EQ(SumPIC18F_421(), Words(0x4000) + Masks(m));
    SetBufByte(kPic18CfgAddr + 8, 0xFE);
    std::uint32_t area = 0;
    for (std::uint32_t i = 0; i < 14; ++i) area += GetBufByte(kPic18IdAddr + i);
    EXPECT_EQ(SumPIC18F_421(), Words(0x4000) + Masks(m, 0xFE) + area);

    Select("PIC18F24J10");
    std::uint32_t cfg = 0;
    for (std::uint32_t i = 0; i < 8; ++i) cfg += GetBufByte(0x3FF8 + i) & Pic18JCfgMasks[0][i];
    EXPECT_EQ(SumPIC18FxxJ_451(), Words(0x1FFC) + cfg);

    Select("PIC18F8410");
    const auto m381 = Pic18CfgMasks381[0];
    EXPECT_EQ(SumPIC18F_381(), Bytes(0, 0x3FFF) + Masks(m381));
    SetBufByte(kPic18CfgAddr + 8, 0xFE);
    EXPECT_EQ(SumPIC18F_381(), Masks(m381, 0xFE) + kIdNibbles);
}

// Rows the families do not have are refused rather than read as masks.
TEST(Pic18FMasks, OnlyTheRowsOfEachFamily) {
    EXPECT_TRUE(Pic18CfgMasks(350, 7));
    EXPECT_FALSE(Pic18CfgMasks(350, 8));
    EXPECT_FALSE(Pic18CfgMasks(350, 13));
    EXPECT_TRUE(Pic18CfgMasks(421, 19));
    EXPECT_FALSE(Pic18CfgMasks(421, 20));
    EXPECT_FALSE(Pic18CfgMasks(381, 1));
    EXPECT_EQ((*Pic18CfgMasks(421, 17))[1], 0xFF);
    EXPECT_FALSE(Pic18JMasks(2));
    EXPECT_FALSE(Pic18JGeometryOf(2));
}

class Pic18FRefusal : public FamilyBench, public ::testing::WithParamInterface<const char*> {};

// An unlisted package or a SubAlgo without a mask row: every operation fails
// before any supply is switched on.
TEST_P(Pic18FRefusal, NothingIsSwitchedOn) {
    const DeviceEntry* dev = FindDevice(GetParam());
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 0, true)) << ui.LogText();
    for (int variant = 0; variant < 2; ++variant) {
        ASSERT_TRUE(Use(*dev, 0, true));
        if (variant == 0)
            CurDev.PinStyle = 6;  // a 24-pin memory row
        else
            SubAlgo = 20;
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        trace->Clear();
        for (const auto& op : {CurAlgoOps.Program, CurAlgoOps.Security}) EXPECT_EQ(op(), -1);
        EXPECT_EQ(CurAlgoOps.Read(2), -1);
        if (variant == 0) {
            EXPECT_EQ(CurAlgoOps.Erase(), -1);
            EXPECT_EQ(CurAlgoOps.ReadId(), -1);
        }
        EXPECT_TRUE(ui.LogHas(variant == 0 ? "Pin define is incorrect!" : "Wrong setting!")) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << GetParam() << " switched on: " << e.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, Pic18FRefusal,
                         ::testing::Values("PIC18F452", "PIC18F8410", "PIC18F4520", "PIC18F24J10"));

}  // namespace
}  // namespace fennick::test
