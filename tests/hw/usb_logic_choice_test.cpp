#include "hw/usb/usb_logic_choice.h"

#include <gtest/gtest.h>

#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "hw/usb/usb_logic.h"

namespace fennick {
namespace {

UsbLogicInput Dev(int model, int algo, int downNo = 0) {
    UsbLogicInput in;
    in.model = model;
    in.algo = algo;
    in.downNo = downNo;
    return in;
}

// The choice applied to the current device takes the pin count from its
// package row, and the expected identifiers and name from the selection.
TEST(UsbLogicChoice, AppliedToTheCurrentDevice) {
    ResetCurrentDevice();
    HwModel = 4;
    CurDev.Algo = 40;
    CurDev.PinStyle = 227;  // TSOP48
    CurDev.DownNo = 0;
    SetUsbDownNo();
    EXPECT_EQ(CurDev.DownNo, 75u);
    CurDev.Algo = 4;
    CurDev.PinStyle = 198;
    pg.MfgId = 0x07;
    pg.DevId = 0xA2;
    SetUsbDownNo();
    EXPECT_EQ(CurDev.Algo, 430u);
    EXPECT_EQ(CurDev.DownNo, 47u);
    HwModel = 9;
    CurDev.Algo = 4;
    SetUsbDownNo();
    EXPECT_EQ(CurDev.Algo, 3u);
    EXPECT_EQ(CurDev.DownNo, 4u);
    ResetCurrentDevice();
    HwModel = 0;
}

TEST(UsbLogicChoice, AlgorithmAndLogicByModel) {
    struct Case {
        UsbLogicInput in;
        int algo, downNo;
    } cases[] = {
        {Dev(5, 1), 502, 47},       {Dev(8, 1), 502, 74},         {Dev(8, 21), 521, 74},
        {Dev(6, 13, 224), 13, 224}, {Dev(8, 13, 224), 13, 221},   {Dev(4, 7), 2, 6},
        {Dev(9, 530), 530, 533},    {Dev(6, 530, 225), 530, 225}, {Dev(4, 999, 77), 999, 77},
    };
    for (const auto& c : cases) {
        const auto r = ChooseUsbLogic(c.in);
        EXPECT_EQ(r.algo, c.algo) << "model " << c.in.model << " algorithm " << c.in.algo;
        EXPECT_EQ(r.downNo, c.downNo) << "model " << c.in.model << " algorithm " << c.in.algo;
    }
}

TEST(UsbLogicChoice, IdentifiersNamesAndPackagesRefineTheChoice) {
    auto in = Dev(4, 4);
    in.mfgId = 0x07;
    in.devId = 0xA2;
    in.name = "M27C4002";
    auto r = ChooseUsbLogic(in);
    EXPECT_EQ(r.algo, 430);
    EXPECT_EQ(r.downNo, 47);
    in.model = 9;
    r = ChooseUsbLogic(in);
    EXPECT_EQ(r.algo, 3);
    EXPECT_EQ(r.downNo, 4);
    in.model = 4;
    in.name = "HN27C4096AHG-12";
    EXPECT_EQ(ChooseUsbLogic(in).algo, 3);

    auto e = Dev(6, 0);
    e.name = "TC571001D";
    EXPECT_EQ(ChooseUsbLogic(e).downNo, 512);
    auto f = Dev(6, 64);
    f.pinCount = 56;
    f.tsop = true;
    EXPECT_EQ(ChooseUsbLogic(f).downNo, 263);
    f.adapter = 250;
    EXPECT_EQ(ChooseUsbLogic(f).downNo, 339);
    auto g = Dev(5, 150);
    g.packageRow = 7;
    EXPECT_EQ(ChooseUsbLogic(g).packageRow, 555);
    auto s = Dev(5, 2);
    s.name = "S29GL064S-BH-7";
    EXPECT_EQ(ChooseUsbLogic(s).downNo, 339);
}

TEST(UsbLogicStream, BitsAndWordsAsTheProgrammersTakeThem) {
    const std::uint8_t byte[] = {0xA5};
    const auto s2 = LogicStreamGen2(byte);
    ASSERT_EQ(s2.size(), 16u);
    const int bits[] = {1, 0, 1, 0, 0, 1, 0, 1};
    for (int j = 0; j < 8; ++j) EXPECT_EQ(s2[2 * static_cast<std::size_t>(j)], bits[j]) << j;
    const std::uint8_t words[] = {0x01, 0x00, 0x00, 0x80, 0x5A};
    const auto s3 = LogicStreamGen3(words);
    EXPECT_EQ(s3, (std::vector<std::uint8_t>{0x00, 0x80, 0x01, 0x00, 0x5A}));
}

}  // namespace
}  // namespace fennick
