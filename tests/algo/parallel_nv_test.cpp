#include "algo/serial/classic/parallel_nv.h"

#include <gtest/gtest.h>

#include <vector>

#include "algo/serial/classic/eeprom_settings.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "engine/wire_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

// The group writes of the bus families, on a vector that acts at once.
class ParallelNvTrace : public BufferBench {
protected:
    struct GroupWrite {
        int group, first, last;
        std::uint64_t value;
    };
    void SetUp() override {
        BufferBench::SetUp();
        ResetHwFunc();
        LptDirect = 1;
        HwFunc.SetGroup = [this](int g, int f, int l, std::uint64_t v) { groups.push_back({g, f, l, v}); };
        HwFunc.VccOnOff = [this](int on, int) { vccOn = on != 0; };
        HwFunc.RdGroup = [this](int, int, int) { return readBack; };
        pg.Page = 4;
        pg.Tpwp = 0;
    }
    void TearDown() override {
        ResetHwFunc();
        LptDirect = 0;
        SubAlgo = 0;
        CurDev.PinStyle = 0;
        CurDev.Size = 0;
        BufferBench::TearDown();
    }
    // The address/data pairs of full-address write cycles (group 1 over all
    // lines, then group 0).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Cycles() const {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> v;
        for (std::size_t i = 0; i + 1 < groups.size(); ++i)
            if (groups[i].group == 1 && groups[i].first == 0 && groups[i].last > 7 && groups[i + 1].group == 0)
                v.emplace_back(groups[i].value, groups[i + 1].value);
        return v;
    }
    std::vector<GroupWrite> groups;
    std::uint64_t readBack = 0;
    bool vccOn = false;
};

TEST_F(ParallelNvTrace, TheProtectionPrefixFollowsTheAddressForSubAlgorithm0) {
    CurDev.PinStyle = 12;  // DIP28
    SubAlgo = 0;
    using Cycle = std::pair<std::uint64_t, std::uint64_t>;
    for (const auto& [addr, a, b] : {std::tuple{0x1000u, 0x1555u, 0x1AAAu}, std::tuple{0x0FC0u, 0x0555u, 0x0AAAu}}) {
        groups.clear();
        ChipStart = addr;
        ChipEnd = addr + 3;
        readBack = 0xFF;
        for (int i = 0; i < 16; ++i) Buffer8[i] = 0xFF;
        EXPECT_EQ(PgmXx8C64_9(), 1);
        const std::vector<Cycle> want = {{a, 0xAA}, {b, 0x55}, {a, 0xA0}};
        EXPECT_EQ(Cycles(), want) << std::hex << addr;
        EXPECT_FALSE(vccOn);
    }
}

TEST_F(ParallelNvTrace, TheBlockProtectRegisterGoesOutInSixCycles) {
    CurDev.PinStyle = 12;
    svMux8Bpr.Set(0x81);
    EXPECT_EQ(SecXx8C64_8(), 1);
    using Cycle = std::pair<std::uint64_t, std::uint64_t>;
    const std::vector<Cycle> want = {{0x555, 0xAA}, {0xAAA, 0x55}, {0x555, 0xA0},
                                     {0x555, 0xAA}, {0xAAA, 0xC0}, {0x000, 0x81}};
    EXPECT_EQ(Cycles(), want);
    CurDev.PinStyle = 93;  // a 16-pin package has no map: nothing is switched on
    groups.clear();
    EXPECT_EQ(SecXx8C64_8(), -1);
    EXPECT_TRUE(groups.empty());
}

TEST_F(ParallelNvTrace, ThePartitionPatternEndsWithTheProtectWordLowestNibbleFirst) {
    CurDev.PinStyle = 13;  // DIP32
    SubAlgo = 2;
    svNvram50Sub2Protect.Set(0x8001);
    EXPECT_EQ(SecNvram_50(), 1);
    std::vector<std::uint64_t> nibbles;
    for (const auto& g : groups)
        if (g.group == 0 && g.first == 13 && g.last == 16) nibbles.push_back(g.value);
    ASSERT_EQ(nibbles.size(), 24u);
    EXPECT_EQ(std::vector(nibbles.begin() + 20, nibbles.end()), (std::vector<std::uint64_t>{1, 0, 0, 8}));
    EXPECT_EQ(nibbles.front(), 0x0Fu);
    SubAlgo = 0;  // no partitions: refused, nothing sent
    groups.clear();
    EXPECT_EQ(SecNvram_50(), -1);
    EXPECT_TRUE(groups.empty());
}

TEST_F(ParallelNvTrace, AByteThatDoesNotReadBackFailsTheProgramAtOnce) {
    CurDev.PinStyle = 6;  // DIP24
    SubAlgo = 5;
    ChipStart = 0;
    ChipEnd = 7;
    for (int i = 0; i < 8; ++i) Buffer8[i] = 0x11;
    readBack = 0x11;
    EXPECT_EQ(PgmNvram_50(), 1);
    readBack = 0x10;
    EXPECT_EQ(PgmNvram_50(), -1);
    EXPECT_EQ(OpState.CurAddr, 0u);
    EXPECT_FALSE(vccOn);
}

TEST_F(ParallelNvTrace, AVerifyOfATimeKeeperPartLeavesItsClockRegistersOut) {
    CurDev.PinStyle = 12;  // DIP28
    CurDev.Size = 0x2000;
    SubAlgo = 0;  // 8 KB with clock registers
    int reads = 0;
    HwFunc.RdGroup = [&reads](int, int, int) {
        ++reads;
        return std::uint64_t{0xFF};
    };
    HwFunc.RdVfy8 = [](int) { return 1; };
    ChipStart = 0;
    ChipEnd = 0x1FFF;
    EXPECT_EQ(RdNvram_50(3), 1);
    EXPECT_EQ(reads, 0x1FF8);
    reads = 0;
    EXPECT_EQ(RdNvram_50(2), 1);
    EXPECT_EQ(reads, 0x2000);
    // A range below the clock is verified to its last cell.
    reads = 0;
    ChipEnd = 0x0FFF;
    EXPECT_EQ(RdNvram_50(3), 1);
    EXPECT_EQ(reads, 0x1000);
}

TEST_F(ParallelNvTrace, APackageOtherThanTheLayoutsIsRefusedBeforePower) {
    const struct {
        int algo, subAlgo, pinStyle;
    } cases[] = {{50, 2, 12}, {50, 4, 12}, {50, 1, 6}, {51, 0, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algo * 100 + c.subAlgo);
        CurDev.PinStyle = static_cast<std::int16_t>(c.pinStyle);
        SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        ChipStart = 0;
        ChipEnd = 7;
        groups.clear();
        bool powered = false;
        HwFunc.VccOnOff = [&powered](int on, int) { powered = powered || on != 0; };
        EXPECT_EQ(c.algo == 50 ? PgmNvram_50() : PgmNvram_51(), -1);
        EXPECT_EQ(c.algo == 50 ? RdNvram_50(2) : RdNvram_51(2), -1);
        EXPECT_FALSE(powered);
        EXPECT_TRUE(groups.empty());
    }
}

}  // namespace
}  // namespace fennick::test
