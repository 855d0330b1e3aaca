#include "options/forms/opt25xxx_dialog.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "catalogue/current_device.h"
#include "core/flash_reg_images.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/forms/opt25xxx_lists.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

TEST(Opt25xxxLists, EachLayoutGetsTheListOfItsSizeAndMaker) {
    const struct {
        int sub1;
        std::uint32_t size;
        int maker;
        const char* name;
        int list;
    } cases[] = {
        {0, 0, 0, "", 0},         {4, 0x40000, 86, "", 3},     {4, 0x40000, 5, "", 8},
        {4, 0x20000, 5, "", 4},   {4, 0x1000000, 49, "", 25},  {4, 0x1000000, 30, "", 26},
        {4, 0x30000, 5, "", -1},  {7, 0x100000, 30, "", -1},   {7, 0x800000, 30, "", 24},
        {21, 0, 0, "", 27},       {24, 0, 0, "", 30},          {27, 0, 0, "S25FL129PIF", 42},
        {27, 0, 0, "S25FL129P", 33}, {30, 0, 0, "", 37},       {42, 0, 0, "", 40},
        {101, 0, 0, "", 101},     {14, 0, 0, "", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Opt25xxxListNumber(c.sub1, c.size, c.maker, c.name), c.list) << c.sub1 << "/" << c.size;
}

TEST(Opt25xxxLists, RangeItemsNameTheProtectedAddresses) {
    const auto l9 = Opt25xxxProtectItems(9);
    ASSERT_EQ(l9.size(), 8u);
    EXPECT_EQ(l9[0], "None");
    EXPECT_EQ(l9[1], "1/64  Protect 3F000h-3FFFFh");
    EXPECT_EQ(l9[7], "All   Protect 00000h-3FFFFh");
    EXPECT_EQ(Opt25xxxProtectItems(10)[1], "1/64  Protect 00000h-00FFFh");
    EXPECT_EQ(Opt25xxxProtectItems(11)[1], "1/8 Protect 70000h-7FFFFh");
    EXPECT_EQ(Opt25xxxProtectItems(40)[7], "ALL     Protect 000000h-7FFFFFh");
    EXPECT_EQ(Opt25xxxProtectItems(31).size(), 17u);
    EXPECT_EQ(Opt25xxxProtectItems(31)[16], "None");
    EXPECT_EQ(Opt25xxxProtectItems(101).size(), 8u);
    EXPECT_EQ(Opt25xxxProtectItems(-1).size(), 1u);
}

TEST(Opt25xxxLists, TheRegisterEditorCodeRoundTripsAndOddCodesShowAll) {
    for (int item = 0; item < 20; ++item) {
        const int code = N25QCodeOfItem(item, false);
        EXPECT_EQ(N25QItemOfCode(N25QProtectCode(N25QStatusOfCode(code)), false), item) << item;
    }
    EXPECT_EQ(N25QStatusOfCode(31), 0x7C);
    EXPECT_EQ(N25QItemOfCode(10, false), 19);
    EXPECT_EQ(N25QItemOfCode(16, true), 0);
    EXPECT_EQ(N25QCodeOfItem(15, true), 24);
}

class Opt25xxxForms : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        ResetServices();
        ResetOptActions();
        HwModel = 4;
        CurDev.Algo = 13;
    }
    test::RecordingFrontend ui;
};

TEST_F(Opt25xxxForms, TheBlockProtectListComesFromTheLayoutAndCloseStoresIt) {
    SubAlgo1 = 11;  // list 10: the lower part of a 256 KB array
    CurDev.Size = 0x40000;
    sv25xxxProtLevel.Set(12);  // beyond the list: its last item
    Opt25xxxDialog d;
    ASSERT_EQ(d.ProtectCount(), 8);
    EXPECT_EQ(d.ProtectText(1), "1/64  Protect 00000h-00FFFh");
    EXPECT_EQ(d.ProtectIndex(), 7);
    EXPECT_FALSE(d.Wpen()->isVisibleTo(&d));
    EXPECT_FALSE(d.Tb()->isVisibleTo(&d));
    d.SetProtectIndex(2);
    d.close();  // the close box stores nothing
    EXPECT_EQ(sv25xxxProtLevel.Get(), 12);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &esc);
    EXPECT_EQ(sv25xxxProtLevel.Get(), 2);
}

TEST_F(Opt25xxxForms, ProgramRunsTheRoutineOfTheModelWithTheChosenLevel) {
    SubAlgo1 = 21;  // a TB list
    CurDev.Size = 0x100000;
    int seen = -1;
    OptActions().routines["Opt25xxxPgmStatusReg"] = [&] {
        seen = sv25xxxProtLevel.Get() * 10 + sv25xxxProtBit.Get();
        return -1;
    };
    Opt25xxxDialog d;
    EXPECT_TRUE(d.Tb()->isVisibleTo(&d));
    d.SetProtectIndex(2);
    d.Tb()->setCurrentIndex(1);
    d.Program();
    EXPECT_EQ(seen, 21);
    EXPECT_TRUE(ui.LogHas(" Status Register Program error!"));
    HwModel = 0;
    Opt25xxxDialog lpt;
    lpt.Program();
    EXPECT_TRUE(ui.LogHas("PgmStatus25xxx_13")) << "the parallel-port routine, not filled here";
}

TEST_F(Opt25xxxForms, TheRegisterEditorOfTheSixteenBitParts) {
    SubAlgo1 = 43;
    CurDevName = "N25Q256A13";
    StatusRegImage = 0x80 | N25QStatusOfCode(18);  // SRWD, lower 1/256
    ConfigRegImage = 0xA5C3;
    Opt25xxxDialog d;
    ASSERT_TRUE(d.RegisterLayout());
    EXPECT_EQ(d.Reg(1)->currentIndex(), 1);
    EXPECT_EQ(d.Reg(2)->currentIndex(), 11);
    EXPECT_EQ(d.Reg(3)->currentIndex(), 0xA);
    EXPECT_EQ(d.Reg(10)->currentIndex(), 1);
    d.Reg(2)->setCurrentIndex(19);  // ALL
    d.Store();
    EXPECT_EQ(StatusRegImage, 0x80 | 0x7C);
    EXPECT_EQ(ConfigRegImage, 0xA5E3) << "bit 5 is always set";

    CurDevName = "N25Q064A13";
    Opt25xxxDialog small;
    EXPECT_FALSE(small.Reg(9)->isVisibleTo(&small));
    small.Reg(11)->setCurrentIndex(15);
    small.Store();
    EXPECT_EQ(N25QProtectCode(static_cast<std::uint8_t>(StatusRegImage)), 24);
    EXPECT_EQ(ConfigRegImage & 3, 3);
}

TEST_F(Opt25xxxForms, TheConfigurationDialogOpensAtZeroAndRelabelsOnTbprot) {
    CurDev.Algo = 519;
    CurDev.Size = 0x400000;
    pg.MfgId = 1;
    pg.DevId = 0x215;
    sv25xxxProtLevel.Set(0x8C);
    Opt25xxxCfgDialog d;
    EXPECT_EQ(d.Choices()->checkedId(), 0) << "opens with every choice at 0";
    EXPECT_FALSE(d.LcShown());
    d.Choices()->button(3)->setChecked(true);
    EXPECT_EQ(d.Choices()->button(3)->text().toStdString(), "1/16 Protect 3C0000h-3FFFFFh");
    d.Combo("ComboBoxTBPROT")->setCurrentIndex(1);
    d.TbprotChanged();
    EXPECT_EQ(d.Choices()->checkedId(), 3);
    EXPECT_EQ(d.Choices()->button(3)->text().toStdString(), "1/16 Protect 000000h-03FFFFh");
    d.Combo("ComboBoxQUAD")->setCurrentIndex(1);
    d.Store();
    EXPECT_EQ(sv25xxxProtLevel.Get(), 3 * 4);
    EXPECT_EQ(sv25xxxProtBit.Get(), 0x20 | 0x02) << "bits 7 and 6 are 0 on this part";
}

TEST_F(Opt25xxxForms, TheDataProtectDialogKeepsItsValuesForTheRun) {
    CurDev.Algo = 57;
    SubAlgo1 = 0;
    Sfr57Level = 2;
    Sfr57Watchdog = 3;
    Sfr57Wpen = 1;
    Opt25xxx1Dialog d;
    EXPECT_TRUE(d.LevelBox(0)->isVisibleTo(&d));
    EXPECT_FALSE(d.LevelBox(1)->isVisibleTo(&d));
    EXPECT_FALSE(d.Wpen()->isEnabled());
    EXPECT_EQ(d.Levels(0)->checkedId(), 2);
    d.Levels(0)->button(1)->click();
    EXPECT_EQ(Sfr57Level, 1);
    EXPECT_EQ(Sfr57Wpen, 1) << "WPEN keeps the last value read";
    d.Read();  // no routine filled in: the read fails and says so
    EXPECT_TRUE(ui.LogHas("Read error!"));
    EXPECT_FALSE(ui.LogHas("Read ok!"));
}

}  // namespace
}  // namespace fennick
