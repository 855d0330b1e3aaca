#include "catalogue/current_device.h"

#include <gtest/gtest.h>

#include "buffer/device_buffer.h"
#include "catalogue/device_history.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class CurrentDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetServices();
        ResetCurrentDevice();
        SvRecord.Clear();
        Svc().SetUsbDownNo = [this] {
            calls.push_back("usb");
            CurDev.DownNo = 74;
        };
        Svc().ForgetLogic = [this] { calls.push_back("forget"); };
        Svc().DownLogic = [this](int n) {
            calls.push_back("logic " + std::to_string(n));
            return 1;
        };
        Svc().ShowDeviceInfo = [this] { calls.push_back("info"); };
        Svc().SetDeviceDefaults = [this] { calls.push_back("defaults"); };
    }
    void TearDown() override {
        ResetServices();
        ResetCurrentDevice();
        ResetProgramState();
        SvRecord.Clear();
    }
    std::uint16_t AutoMaskWord() const { return SvField<std::uint16_t>{AutoMaskOffset(HwModel)}.Get(); }

    test::RecordingFrontend ui;
    std::vector<std::string> calls;
};

DeviceEntry Memory() {
    DeviceEntry e;
    e.Kind = kKindMemory;
    e.Models = 0x8F;
    e.Mfg = 62;
    e.Name = "W25Q64FV";
    e.Algo = 530;
    e.Adt3No = 99;
    e.AdtNo = 532;
    e.Spare = 7;
    e.DownNo = 221;
    e.OpFlags = 0x53F;
    e.FileType = 31;
    e.Option = 263;
    e.SubAlgo = 34;
    e.SubAlgo1 = 5;
    e.PollMode = 7;
    e.PinStyle = 190;
    e.Size = 0x800000;
    e.DataWidth = 8;
    e.Page = 256;
    e.Vccp = 300;
    e.Vpp = 1200;
    e.Tpwp = 450;
    e.Topwp = 10500;
    e.MfgId = 0xEF;
    e.DevId = 0x4017;
    e.VccN = 30;
    e.VccL = 27;
    e.VccH = 33;
    e.TestInsData = 0x0FF00000;
    e.FuseRowLen = -2;
    e.UesAddr = 0x1047;
    e.UesLen = -3;
    return e;
}

TEST_F(CurrentDeviceTest, SelectionFillsTheRecordsAndRunsTheRefreshesInOrder) {
    pg.Retry = 3;  // as the change-algorithm dialog may leave it
    pg.Algorithm = 77;
    const DeviceEntry e = Memory();
    SetCurDev(e, kSelAddHistory);

    EXPECT_EQ(CurMfgName, "WINBOND");
    EXPECT_EQ(CurDevName, "W25Q64FV");
    EXPECT_EQ(CurMfgNo, 62);
    EXPECT_EQ(DevType, kKindMemory);
    EXPECT_EQ(ui.log.at(0), "-WINBOND W25Q64FV selected.");
    EXPECT_EQ(CurDev.Algo, 530u);
    EXPECT_EQ(CurDev.Adt3No, 99u);
    EXPECT_EQ(CurDev.AdtNo, 532u);
    EXPECT_EQ(CurDev.Spare, 7u);
    EXPECT_EQ(CurDev.DownNo, 74u);  // chosen by the USB selection
    EXPECT_EQ(CurDev.OpFlags, 0x53Fu);
    EXPECT_EQ(CurDev.FileType, 31);
    EXPECT_EQ(CurDev.Option, 263u);
    EXPECT_EQ(CurDev.DevFlags, 263u);
    EXPECT_EQ(SubAlgo, 34);
    EXPECT_EQ(SubAlgo1, 5);
    EXPECT_EQ(CurDev.PinStyle, 190);
    EXPECT_EQ(CurDev.Size, 0x800000u);
    EXPECT_EQ(CurDev.BufSize, 0x800000u);
    EXPECT_EQ(CurDev.TestInsData, 0x0FF00000u);
    EXPECT_EQ(CurDev.FuseRowLen, -2);
    EXPECT_EQ(CurDev.UesLen, -3);
    EXPECT_EQ(pg.Vccp, 300);
    EXPECT_EQ(pg.Vpp, 1200);
    EXPECT_EQ(pg.VccN, 30);
    EXPECT_EQ(pg.VccL, 27);
    EXPECT_EQ(pg.VccH, 33);
    EXPECT_EQ(pg.Tpwp, 450);
    EXPECT_EQ(pg.Topwp, 500);
    EXPECT_EQ(pg.Topwpm, 1);
    EXPECT_EQ(pg.Retry, 25);
    EXPECT_EQ(pg.Page, 256);
    EXPECT_EQ(pg.EncSize, 256);
    EXPECT_EQ(pg.MfgId, 0xEF);
    EXPECT_EQ(pg.DevId, 0x4017);
    EXPECT_EQ(pg.Algorithm, 77);  // selection leaves it alone
    EXPECT_EQ(CurDevEntry.Name, "W25Q64FV");
    EXPECT_TRUE(DevNameHas("Q64"));
    EXPECT_FALSE(DevNameHas("Q128"));
    EXPECT_EQ(calls, (std::vector<std::string>{"usb", "forget", "logic 74", "info", "defaults"}));
    ASSERT_EQ(HistoryCount(), 1);
    EXPECT_EQ(HistoryEntry(0).Name, "W25Q64FV");
    EXPECT_EQ(ui.enableMenusCalls, 1);
    EXPECT_EQ(ChipStart, 0u);
    EXPECT_EQ(ChipEnd, 0x7FFFFFu);
    EXPECT_EQ(BufEnd, 0x7FFFFFu);

    // Without the history flag, and on a parallel-port model: no history,
    // no USB step.
    calls.clear();
    HwModel = 0;
    DeviceEntry exact = e;
    exact.Topwp = 10000;
    SetCurDev(exact, 0);
    EXPECT_EQ(pg.Topwp, 10000);
    EXPECT_EQ(pg.Topwpm, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"forget", "logic 221", "info", "defaults"}));
    EXPECT_EQ(HistoryCount(), 1);
}

TEST_F(CurrentDeviceTest, AutoStepMaskFollowsACatalogueSelectionOnly) {
    DeviceEntry fuse = Memory();
    fuse.Kind = kKindFuseMap;
    fuse.OpFlags = 0x41F;
    SetCurDev(fuse, 0);
    EXPECT_EQ(AutoMaskWord(), 0x41F | 0x8000 | 0x4000);

    SvField<std::uint16_t>{AutoMaskOffset(HwModel)}.Set(0x8003);
    CurDevEntry.Name = "W25Q64FV";
    SetCurDev(CurDevEntry, 0);  // the stored device restored
    EXPECT_EQ(AutoMaskWord(), 0x8003);
    EXPECT_EQ(CurDevName, "W25Q64FV");

    SetCurDev(Memory(), 0);
    EXPECT_EQ(AutoMaskWord(), 0x53F | 0x8000);
}

TEST_F(CurrentDeviceTest, DeviceAndBufferRanges) {
    struct Case {
        int kind;
        std::uint32_t size;
        int width, split, algo;
        std::uint32_t chipEnd, bufEnd, bufSize;
        int splitAfter;
    } cases[] = {
        {kKindFuseMap, 2194, 8, 2, 219, 274, 274, 0, 0},
        {kKindFuseMap, 2048, 8, 0, 219, 256, 256, 0, 0},
        {kKindMemory, 0x10000, 16, 0, 0, 0xFFFF, 0x1FFFF, 0x20000, 0},
        {kKindMemory, 0x10000, 16, 1, 0, 0xFFFF, 0x3FFFF, 0x20000, 1},
        {kKindMemory, 0x10000, 16, 4, 0, 0xFFFF, 0x7FFFF, 0x20000, 4},
        {kKindMemory, 0x8000, 8, 2, 0, 0x7FFF, 0xFFFF, 0x8000, 2},
    };
    for (const auto& c : cases) {
        DeviceEntry e = Memory();
        e.Kind = static_cast<std::int16_t>(c.kind);
        e.Size = c.size;
        e.DataWidth = static_cast<std::uint8_t>(c.width);
        e.Algo = static_cast<std::uint16_t>(c.algo);
        SplitMode = c.split;
        CurDev.BufSize = 0;
        SetCurDev(e, 0);
        EXPECT_EQ(ChipEnd, c.chipEnd) << c.size << "/" << c.split;
        EXPECT_EQ(BufEnd, c.bufEnd) << c.size << "/" << c.split;
        EXPECT_EQ(CurDev.BufSize, c.bufSize) << c.size;
        EXPECT_EQ(SplitMode, c.splitAfter);
    }
    DeviceEntry cpld = Memory();
    cpld.Kind = kKindFuseMap;
    cpld.Size = 12345;
    SaveBufEnd = 1;
    SetCurDev(cpld, 0);
    EXPECT_EQ(SaveBufEnd, 1u);  // other fuse-map families keep their save range
    cpld.Algo = 252;
    SetCurDev(cpld, 0);
    EXPECT_EQ(SaveBufEnd, 12345u);
}

TEST_F(CurrentDeviceTest, GangSettingSurvivesOnModelThreeAndOnSpecialAdapters) {
    DeviceEntry plain = Memory();
    plain.Option = 0x107;
    DeviceEntry special = plain;
    special.Option = 0x10;
    HwModel = 3;
    GangIdx = 5;
    SetCurDev(plain, 0);
    EXPECT_EQ(GangIdx, 5);
    HwModel = 6;
    SetCurDev(special, 0);
    EXPECT_EQ(GangIdx, 5);
    SetCurDev(plain, 0);
    EXPECT_EQ(GangIdx, 0);
}

TEST_F(CurrentDeviceTest, AreaNoteIsLoggedInRedExceptForTwoFamilies) {
    DeviceEntry e = Memory();
    e.Kind = kKindMcu;
    e.Algo = 141;
    SetCurDev(e, 0);
    ASSERT_EQ(ui.log.size(), 2u);
    EXPECT_NE(ui.log[1].find("buffer address 100h"), std::string::npos);
    EXPECT_EQ(ui.logStyles[1], LogStyle::Red);
    for (std::uint16_t algo : {399, 481}) {
        const std::size_t before = ui.log.size();
        e.Algo = algo;
        SetCurDev(e, 0);
        EXPECT_EQ(ui.log.size(), before + 1) << algo;  // only the selection line
    }
    e.Algo = 530;
    const std::size_t before = ui.log.size();
    SetCurDev(e, 0);
    EXPECT_EQ(ui.log.size(), before + 1);
}

TEST_F(CurrentDeviceTest, EmptySlotsAndStoredValuesOutsideTheTables) {
    ResetServices();
    DeviceEntry stored = Memory();
    stored.Mfg = 200;
    stored.PinStyle = 4000;
    stored.AdtNo = 9999;
    SetCurDev(stored, kSelAddHistory);
    EXPECT_EQ(CurMfgName, "");
    EXPECT_EQ(ui.log.at(0), "- W25Q64FV selected.");
    EXPECT_EQ(CurDev.PinStyle, 4000);
}

TEST_F(CurrentDeviceTest, ModelFilterAndSupport) {
    DeviceEntry e = Memory();
    e.Models = 0x7F;
    struct Case {
        int model;
        int algo;
        int busEngine;
        bool supported, shown;
    } cases[] = {
        {8, 13, 0, false, false},  {9, 13, 0, false, false},  {10, 13, 0, false, true}, {8, 530, 1, true, true},
        {4, 530, 1, false, false}, {7, 530, 1, false, false}, {5, 13, 0, true, true},   {0, 530, 1, false, true},
        {1, 13, 1, false, true},   {3, 506, 1, false, true},  {2, 530, 0, true, false},
    };
    for (const auto& c : cases) {
        HwModel = c.model;
        e.Algo = static_cast<std::uint16_t>(c.algo);
        e.NeedsBusEngine = c.busEngine;
        EXPECT_EQ(IsDevSupported(e), c.supported) << c.model << "/" << c.algo;
        EXPECT_EQ(IsDevShown(e), c.shown) << c.model << "/" << c.algo;
    }
    // Model 1 serves a record in the packages whose supply pins its socket
    // switches; a record it cannot serve at all is refused in any package.
    HwModel = 1;
    e.NeedsBusEngine = 0;
    struct PackageCase {
        int algo, pinStyle;
        bool served;
    } packages[] = {{224, 6, true}, {224, 678, false}, {235, 4, false}, {15, 0, true}};
    for (const auto& c : packages) {
        e.Algo = static_cast<std::uint16_t>(c.algo);
        e.PinStyle = static_cast<std::int16_t>(c.pinStyle);
        EXPECT_EQ(IsDevSupported(e), c.served) << c.algo << "/" << c.pinStyle;
        EXPECT_EQ(IsDevShown(e), c.served) << c.algo << "/" << c.pinStyle;
    }
    HwModel = 8;
    e.NeedsBusEngine = 0;
    e.Algo = 530;
    for (auto [answer, supported] : {std::pair{-1, true}, {0, false}, {1, true}}) {
        Svc().UsbAlgoProgram = [answer = answer](const DeviceEntry&, int) { return answer; };
        EXPECT_EQ(IsDevSupported(e), supported) << answer;
    }
    e.Models = 0x40;
    EXPECT_FALSE(IsDevShown(e));
    HwModel = 3;
    EXPECT_TRUE(IsDevShown(e));
    e.Models = 0;
    EXPECT_FALSE(IsDevShown(e));
}

}  // namespace
}  // namespace fennick
