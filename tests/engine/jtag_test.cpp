#include "engine/bus/jtag.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/power_scope.h"
#include "hw/sim_bench.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

// The simulator's test access port sits on socket pins 21 to 28.
constexpr int kTck = 21, kTms = 22, kTdi = 23, kTdo = 24, kGnd = 25, kVcc = 28;
constexpr int kIrLen = 8;
constexpr std::uint32_t kIdCode = 0x0A5B6C01;
constexpr std::uint32_t kIdcode = 0x01, kUser = 0x02, kBypass = 0xFF;

class JtagOnTheSimulator : public SimBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        ResetJtag();
        prog = &Plug(8);
        port->SetImageFolder(chipDir.path());
        port->SelectDevice("JTAG-TAP");
        ASSERT_EQ(Connect(8, kConnectStartup), 1);
        HwFunc.SetLevel(0, 33);
        HwFunc.SetLevel(4, 33);
        HwFunc.GndPin(kGnd, 1);
        HwFunc.VccPin(kVcc, 1);
    }
    void TearDown() override {
        PowerDownSocket();
        FreeBuffers();
        SimBench::TearDown();
    }
    std::uint32_t Fuses(std::uint32_t first, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(GetBufBit(first + i)) << i;
        return v;
    }
    void SetFuses(std::uint32_t first, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) SetBufBit(first + i, (v >> i) & 1);
    }

    TempDir dir, chipDir;
    sim::UsbProgrammer* prog = nullptr;
};

TEST_F(JtagOnTheSimulator, ScanEngineReadsTheIdentifierAndWritesAndReadsADataRegister) {
    JtagInit(kTms, kTck, kTdi, kTdo, kIrLen);
    JtagReset();
    JtagClock(0, 0);  // Run-Test/Idle
    std::uint32_t id = 0;
    ASSERT_EQ(JtagRdDr(id, 32), 1);
    EXPECT_EQ(id, kIdCode) << "the identification register is selected after reset";

    JtagIrWrDr(kUser, 0xBEEF, 16);
    std::uint32_t user = 0;
    ASSERT_EQ(JtagRdDr(user, 16), 1);
    EXPECT_EQ(user, 0xBEEFu);

    // The buffer's bits, last first, straight after the instruction; a read
    // shifts zeros in, so each read follows its own write.
    SetFuses(100, 0x1234, 16);
    std::uint32_t reversed = 0;
    for (int i = 0; i < 16; ++i) reversed |= ((0x1234u >> i) & 1) << (15 - i);
    JtagIrWrDrBufRev(kUser, 100, 16);
    ASSERT_EQ(JtagRdDrBuf(200, 16), 1);
    EXPECT_EQ(Fuses(200, 16), reversed);
    JtagWrDrBuf(100, 16);
    ASSERT_EQ(JtagRdDrBufRev(300, 16), 1);
    EXPECT_EQ(Fuses(300, 16), reversed);
    JtagWrDrBufRev(100, 16);
    ASSERT_EQ(JtagRdDrBufRev(400, 16), 1);
    EXPECT_EQ(Fuses(400, 16), 0x1234u);

    JtagIr(kBypass);
    std::array<std::uint8_t, 1> b{0xFF};
    JtagWrDrBytes(std::array<std::uint8_t, 2>{0x5A, 0xC3});
    ASSERT_EQ(JtagRdDrBytes(b), 1);
    EXPECT_EQ(b[0], 0x00) << "bypass: one captured 0, then the zeros shifted in, not the identifier's 0x01";

    ASSERT_EQ(JtagRdIrBuf(500, kIrLen), 1);
    EXPECT_EQ(Fuses(500, kIrLen), 0x01u) << "the instruction register captures 01";
}

TEST_F(JtagOnTheSimulator, TapWalkerChainsScansWithoutRunTestIdle) {
    TapInit(kTms, kTck, kTdi, kTdo, kIrLen);
    TapReset();
    TapResetToShiftIr();
    TapIrToShiftDr(kIdcode);
    ASSERT_EQ(TapRdDrBuf(0, 32), 1);  // ends in Shift-IR
    EXPECT_EQ(Fuses(0, 32), kIdCode);

    SetFuses(64, 0xA55A, 16);
    TapIrToShiftDr(kUser);
    TapDrToShiftIr(64, 16);
    TapIrToShiftDr(kUser);
    ASSERT_EQ(TapRdDrBuf(96, 16), 1);
    EXPECT_EQ(Fuses(96, 16), 0xA55Au);

    TapIrToIdle(kIdcode);
    TapWaitToShiftDr(100);
    ASSERT_EQ(TapRdDrBuf(128, 32), 1);
    EXPECT_EQ(Fuses(128, 32), kIdCode);
}

TEST_F(JtagOnTheSimulator, LostSamplesFailTheRead) {
    JtagInit(kTms, kTck, kTdi, kTdo, kIrLen);
    JtagReset();
    JtagClock(0, 0);
    prog->faults().pullCableAt = prog->Transfers() + 1;
    std::uint32_t id = 0x55;
    EXPECT_EQ(JtagRdDr(id, 32), -1);
    EXPECT_EQ(id, 0x55u) << "nothing stale is handed on";
}

// The simulator's user register stands in for a PROM's status register: the
// poll reads it once per try and stops on the verdict.
TEST_F(JtagOnTheSimulator, StatusPollStopsOnTheVerdictAndIsBounded) {
    struct Case {
        std::uint32_t status;
        int result, tries;
    } cases[] = {
        {0x14, 1, 1},   // ready and passed
        {0x1C, -1, 1},  // ready with the error bit: no second try
        {0x04, -1, 1},  // ready, neither bit
        {0x10, -1, 5},  // never ready: every try used
    };
    for (const Case& c : cases) {
        JtagInit(kTms, kTck, kTdi, kTdo, kIrLen);
        JtagReset();
        JtagClock(0, 0);
        JtagIrWrDr(kUser, c.status, 16);
        JtagStatusPoll poll;
        poll.instruction = kUser;
        poll.bits = 8;
        poll.waitUs = 10;
        poll.tries = 5;
        poll.judge = JtagPromStatus;
        const JtagPollResult r = JtagPollStatus(poll);
        EXPECT_EQ(r.result, c.result) << std::hex << c.status;
        EXPECT_EQ(r.tries, c.tries) << std::hex << c.status;
        if (c.tries == 1) {
            EXPECT_EQ(r.status, c.status);  // a read shifts zeros in behind it
        }
    }
    JtagStatusPoll lost;
    lost.instruction = kUser;
    lost.tries = 3;
    lost.judge = JtagPromStatus;
    prog->faults().pullCableAt = prog->Transfers() + 1;
    EXPECT_EQ(JtagPollStatus(lost).result, -1) << "lost samples are no verdict";
}

// The pin writes themselves, on a recording vector of a direct model.
class JtagPinWrites : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHwFunc();
        ResetJtag();
        LptDirect = 1;
        HwFunc.SetPin = [this](int pin, int level) {
            if (pin == kTck && level == 1) cycles.push_back({tms, tdi});
            if (pin == kTms) tms = level, ++tmsWrites;
            if (pin == kTdi) tdi = level, ++tdiWrites;
        };
        JtagInit(kTms, kTck, kTdi, kTdo, kIrLen);
        cycles.clear();
        tmsWrites = tdiWrites = 0;
    }
    void TearDown() override {
        LptDirect = 0;
        ResetHwFunc();
    }
    int tms = 0, tdi = 0, tmsWrites = 0, tdiWrites = 0;
    std::vector<std::pair<int, int>> cycles;  // (TMS, TDI) at each rising TCK
};

TEST_F(JtagPinWrites, AFourBitDataScanIsNineClocksAndUnchangedLevelsAreNotRewritten) {
    JtagClock(0, 0);
    JtagClock(0, 0);
    EXPECT_EQ(tmsWrites, 1);
    EXPECT_EQ(tdiWrites, 1);
    cycles.clear();
    JtagWrDr(0b1010, 4);
    EXPECT_EQ(cycles, (std::vector<std::pair<int, int>>{
                          {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {1, 1}, {1, 1}, {0, 1}}));
}

TEST_F(JtagPinWrites, TheEngineFollowsTheLevelsAFamilyClockRecordsInJtagPins) {
    JtagClock(0, 0);
    // A family's own clock drives TMS high and records it.
    HwFunc.SetPin(kTms, 1);
    JtagPins.LastTms = 1;
    tmsWrites = tdiWrites = 0;
    JtagClock(0, 0);
    EXPECT_EQ(tmsWrites, 1) << "TMS differs from the recorded level";
    EXPECT_EQ(tdiWrites, 0);
    EXPECT_EQ(cycles.back(), (std::pair<int, int>{0, 0}));

    JtagPins.FirstClock = -1;
    tmsWrites = tdiWrites = 0;
    JtagClock(0, 0);
    EXPECT_EQ(tmsWrites, 1) << "a first clock writes both lines";
    EXPECT_EQ(tdiWrites, 1);
    EXPECT_EQ(JtagPins.FirstClock, 1);
}

TEST_F(JtagPinWrites, InstructionIntoDataScanPassesUpdateIrAndSelectDrOnly) {
    JtagIrWrDrBufRev(0x3, 100, 2);
    std::vector<int> modes;
    for (auto [m, d] : cycles) modes.push_back(m);
    EXPECT_EQ(modes, (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0}));
}

TEST_F(JtagPinWrites, TwoFamiliesClockSlower) {
    std::vector<std::uint32_t> delays;
    HwFunc.Delay = [&delays](std::uint32_t n) { delays.push_back(n); };
    struct Case {
        std::uint32_t algo;
        std::uint8_t busEngine;
        std::vector<std::uint32_t> expected;
    };
    for (const Case& c : {Case{96, 0, {5}}, Case{314, 1, {1}}, Case{314, 0, {}}, Case{12, 1, {}}}) {
        CurDev.Algo = c.algo;
        HwBusEngine = c.busEngine;
        delays.clear();
        JtagClock(1, 0);
        EXPECT_EQ(delays, c.expected) << c.algo << " " << int{c.busEngine};
        delays.clear();
        TapClock(1, 0);
        EXPECT_TRUE(delays.empty()) << "the TAP walker keeps its plain pulse";
    }
    HwBusEngine = 0;
    CurDev.Algo = 0;
}

}  // namespace
}  // namespace fennick::test
