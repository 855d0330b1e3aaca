#include "core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/op_inputs.h"
#include "core/program_state.h"
#include "core/services.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetServices();
        ResetOpInputs();
        OpIn().ChipStart = &chipStart;
        OpIn().ChipEnd = &chipEnd;
        OpIn().DevSize = &devSize;
        OpIn().AddrMod = &addrMod;
        AbortReq = 0;
        ResetStatus();
        ui.progress.clear();
    }
    void TearDown() override {
        ResetProgramState();
        ResetServices();
        ResetOpInputs();
        AbortReq = 0;
    }
    std::uint32_t chipStart = 0, chipEnd = 0xFFFF, devSize = 0x10000, addrMod = 4096;
    test::RecordingFrontend ui;
};

TEST_F(Progress, EscIsAskedOnceAtTheNextCheckedAddress) {
    AbortReq = 1;
    for (std::uint32_t a = 1; a < 4096; ++a) ASSERT_EQ(CheckEvent(a), 1);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_TRUE(ui.progress.empty());

    ui.answers = {false};
    EXPECT_EQ(CheckEvent(4096), 1);  // No: the operation goes on
    EXPECT_EQ(CheckEvent(8192), 1);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "Abort?");

    AbortReq = 1;
    ui.answers = {true};
    EXPECT_EQ(CheckEvent(12288), 3);
    EXPECT_EQ(ui.questions.size(), 2u);
    EXPECT_EQ(AbortReq, 0);
}

TEST_F(Progress, AddressStepZeroChecksEveryAddress) {
    addrMod = 0;
    AbortReq = 1;
    ui.answers = {true};
    EXPECT_EQ(CheckEvent(1), 3);
}

TEST_F(Progress, PercentFollowsTheAddressAcrossTheRange) {
    addrMod = 1;
    chipStart = 0x1000;
    chipEnd = 0x1000 + 9999;  // divisor 100
    EXPECT_EQ(CheckEvent(0x1000 + 99), 1);
    EXPECT_TRUE(ui.progress.empty());
    CheckEvent(0x1000 + 100);
    EXPECT_EQ(ui.progress.back(), 1);
    EXPECT_EQ(ui.status[0], "1%");
    EXPECT_EQ(ui.status[1], "1064h");
    CheckEvent(0x1000 + 5000);
    EXPECT_EQ(ui.progress.back(), 50);
    CheckEvent(0x1000 + 200);  // going back shows nothing new
    EXPECT_EQ(ui.progress.back(), 50);
    CheckEvent(0x500000);  // outside the range: the bar stops at 99
    EXPECT_EQ(ProgressPct, 99);
    EXPECT_EQ(*std::max_element(ui.progress.begin(), ui.progress.end()), 99);
}

TEST_F(Progress, LargeDeviceRefreshesTheAddressEvery4096) {
    chipEnd = 0x7FFFFF;
    devSize = 0x800000;
    addrMod = 1;
    ShowProgressAddr(0, 0);
    CheckEvent(0x1000);  // percentage stays 0
    EXPECT_EQ(ui.status[1], "1000h");
    CheckEvent(0x1001);
    EXPECT_EQ(ui.status[1], "1000h");
    CheckEvent(0x2000);
    EXPECT_EQ(ui.status[1], "2000h");
    EXPECT_TRUE(ui.progress.empty());

    devSize = 0x100000;  // below 4 MB the panel waits for the percentage
    chipEnd = 0xFFFFF;
    ShowStatusAddr(0);
    CheckEvent(0x2000);
    EXPECT_EQ(ui.status[1], "0h");
}

TEST_F(Progress, FuseMapCountsCallsAndNeverReaches100) {
    DevType = 1;
    devSize = 1000;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(CheckEvent(0), 1);
    EXPECT_EQ(ui.progress.back(), 9);
    EXPECT_EQ(ui.status[0], "10%");
    for (int i = 0; i < 20000; ++i) CheckEvent(0);
    EXPECT_EQ(*std::max_element(ui.progress.begin(), ui.progress.end()), 98);
    EXPECT_GE(ProgressPct, 98);
    EXPECT_LE(ProgressPct, 99);

    // A fuse-map loop that calls UpdateProgress itself steps by size / 100 + 1.
    ResetStatus();
    ui.progress.clear();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(UpdateProgress(0x30), 1);
    EXPECT_EQ(ui.progress.back(), 8);
    EXPECT_EQ(ui.status[0], "9%");
    EXPECT_EQ(ui.status[1], "30h");

    ResetStatus();
    ui.progress.clear();
    devSize = 99;  // fewer than 100 fuses: no percentage
    for (int i = 0; i < 500; ++i) CheckEvent(0);
    EXPECT_TRUE(ui.progress.empty());
}

TEST_F(Progress, PollingErrorFailsOnlyWhileProgramming) {
    addrMod = 1;
    ui.traceVisible = true;
    Svc().PollingErrCheck = [] { return -1; };
    OpType = 2;
    EXPECT_EQ(CheckEvent(0), 1);
    OpType = 1;
    EXPECT_EQ(CheckEvent(0), -1);
    ASSERT_EQ(ui.trace.size(), 1u);
    EXPECT_EQ(ui.trace[0], "CheckEvent() Polling Error!");
    Svc().PollingErrCheck = nullptr;  // parallel-port models: nothing to read
    EXPECT_EQ(CheckEvent(0), 1);
}

TEST_F(Progress, PanelsAndGangPosts) {
    ShowProgressAddr(150, -1);
    EXPECT_EQ(ui.status[0], "100%");
    EXPECT_EQ(ui.status[1], "");
    EXPECT_EQ(ShowWaitTime(25), 1);
    EXPECT_EQ(ui.status[1], "2.5 sec");
    AbortReq = 1;
    ui.answers = {true};
    EXPECT_EQ(ShowWaitTime(100), 3);
    EXPECT_EQ(ui.status[1], "10.0 sec");
    ShowStatusAddr(0xABC);
    EXPECT_EQ(ui.status[1], "ABCh");

    std::vector<int> posts;
    Svc().PostGangStatus = [&](int code) { posts.push_back(code); };
    ShowProgress(5);  // not a gang child: no post
    AutoMode = 1;
    ShowProgress(6);
    ShowProgress(6);
    EXPECT_EQ(ShowProgressAt(0x40, 7), 1);
    EXPECT_EQ(posts, (std::vector<int>{6 | 0x800000, 7 | 0x800000}));
    EXPECT_EQ(ui.progress, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(ui.status[0], "7%");
    EXPECT_EQ(ui.status[1], "40h");

    ResetStatus();
    EXPECT_EQ(ui.progress.back(), 0);
    EXPECT_EQ(ui.status[0], "");
    EXPECT_EQ(ui.status[1], "");
    EXPECT_EQ(ProgressPct, 0);
}

}  // namespace
}  // namespace fennick
