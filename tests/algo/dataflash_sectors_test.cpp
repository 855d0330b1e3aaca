// The USB DataFlash family's sectors: protection register coding, lockdown
// addresses and the selection texts that the settings keep.
#include <gmock/gmock.h>

#include "algo/serial/dataflash.h"
#include "algo/serial/dataflash_sectors.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"

namespace fennick::test {
namespace {

using ::testing::ElementsAre;

class DataFlashSectors : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = CurDev.Algo;
        CurDev.Algo = kAlgoDataFlash;  // the halves 0A and 0B exist on this family only
    }
    void TearDown() override {
        CurDev.Algo = saved_;
        svPtStr.Set("");
        svS45LockdownText.Set("");
        svS45PageSize.Set(0);
    }
    CSelInput sel;

private:
    decltype(CurDev.Algo) saved_{};
};

TEST_F(DataFlashSectors, ProtectionRegisterCodesTheHalvesOfSectorZeroAndReadsBack) {
    const struct {
        const char* text;
        std::uint8_t byte0, byte3;
        const char* readBack;
    } cases[] = {
        {"0A,3", 0xC0, 0xFF, "0A,3"},
        {"0B", 0x30, 0x00, "0B"},
        {"0A,0B", 0xF0, 0x00, "0"},
        {"0-3", 0xF0, 0xFF, "0-3"},
        {"", 0x00, 0x00, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(sel.Parse(c.text, 8), 1);
        const auto reg = DataFlashProtectBytes(sel, 8);
        ASSERT_EQ(reg.size(), 8u);
        EXPECT_EQ(reg[0], c.byte0);
        EXPECT_EQ(reg[3], c.byte3);
        EXPECT_EQ(reg[1], std::string_view(c.text) == "0-3" ? 0xFF : 0x00);
        CSelInput back;
        DataFlashSelectFromProtect(reg, back);
        EXPECT_EQ(back.ToText(8), c.readBack);
    }
    // The chip's own codings of the halves: anything in the half's range.
    const std::uint8_t chip[] = {0xCF, 0x00, 0xFF, 0x00};
    DataFlashSelectFromProtect(chip, sel);
    EXPECT_EQ(sel.ToText(4), "0A,2");
}

TEST_F(DataFlashSectors, LockdownAddressesFollowTheDeviceSizeNotThePagesPerSectorOfTheTable) {
    ASSERT_EQ(sel.Parse("0A,3", 8), 1);
    EXPECT_THAT(DataFlashLockdownAddresses(sel, 8, 0x84000, 264), ElementsAre(0u, 3u * 0x10800));
    // 4,096 pages of 264 bytes in 16 sectors: 256 pages a sector, although
    // the part's table says 128.
    const DataFlashPart* p = FindDataFlashPart("AT45DB081D");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(sel.Parse("0,15", p->protectBytes), 1);
    EXPECT_THAT(DataFlashLockdownAddresses(sel, p->protectBytes, 0x108000, 264),
                ElementsAre(0u, 264u * 8, 15u * 256 * 264));
    // With power-of-two pages the sectors divide the power-of-two size.
    EXPECT_EQ(DataFlashLockdownAddresses(sel, 16, p->pow2Size, 256).back(), 15u * 0x10000);
}

TEST_F(DataFlashSectors, ListsAreNormalisedOrRefusedWholeNeverCut) {
    EXPECT_EQ(NormalDataFlashList("all", 8), "0-7");
    EXPECT_EQ(NormalDataFlashList(" 5-7 ,1,0a ", 8), "0A,1,5-7");
    EXPECT_EQ(NormalDataFlashList("", 8), "");
    for (const char* bad : {"8", "3-1", "1;2", "0C"}) EXPECT_FALSE(NormalDataFlashList(bad, 8)) << bad;
    // The longest normal form of the largest part (every other sector of 64)
    // is kept whole.
    std::string odd;
    for (int n = 1; n < 64; n += 2) odd += std::to_string(n) + ",";
    odd.pop_back();
    EXPECT_EQ(NormalDataFlashList(odd, 64), odd);
}

TEST_F(DataFlashSectors, OptionsStoreBothNormalListsOrNothing) {
    svPtStr.Set("old");
    svS45LockdownText.Set("old");
    svS45PageSize.Set(0);
    // A bad protection list is reported before the lockdown list is looked at.
    DataFlashOptions o{"9", "x", 1};
    EXPECT_EQ(StoreDataFlashOptions(o, 8, true), DataFlashListCheck::BadProtect);
    o = {"1", "0C", 1};
    EXPECT_EQ(StoreDataFlashOptions(o, 8, true), DataFlashListCheck::BadLockdown);
    EXPECT_EQ(svPtStr.Get(), "old");
    EXPECT_EQ(svS45LockdownText.Get(), "old");
    EXPECT_EQ(svS45PageSize.Get(), 0);
    // A part without the page-size option leaves the choice alone.
    o = {"all", "", 1};
    EXPECT_EQ(StoreDataFlashOptions(o, 8, false), DataFlashListCheck::Good);
    EXPECT_EQ(o.protect, "0-7");
    EXPECT_EQ(svPtStr.Get(), "0-7");
    EXPECT_EQ(svS45LockdownText.Get(), "");
    EXPECT_EQ(svS45PageSize.Get(), 0);
    o = {"0b, 3-4", "0A,3", 1};
    EXPECT_EQ(StoreDataFlashOptions(o, 16, true), DataFlashListCheck::Good);
    EXPECT_EQ(svPtStr.Get(), "0B,3-4");
    EXPECT_EQ(svS45LockdownText.Get(), "0A,3");
    EXPECT_EQ(svS45PageSize.Get(), 1);
}

TEST_F(DataFlashSectors, PartsAndTheirKinds) {
    EXPECT_EQ(FindDataFlashPart("AT45DB321D")->protectBytes, 64);
    EXPECT_EQ(FindDataFlashPart("AT45DB641E")->securityAt, 0x840000u);
    EXPECT_EQ(FindDataFlashPart("AT45DB999X"), nullptr);
    EXPECT_TRUE(DataFlashDPart("AT45DB642D"));
    EXPECT_TRUE(DataFlashDPart("AT45DB161D"));
    EXPECT_FALSE(DataFlashDPart("AT45DB161E"));
    EXPECT_TRUE(DataFlashEPart("AT45DB041E"));
}

}  // namespace
}  // namespace fennick::test
