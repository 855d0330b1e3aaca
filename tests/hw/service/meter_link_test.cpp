#include "hw/service/meter_link.h"

#include <gtest/gtest.h>

#include <chrono>

#include "sim/bench_meter.h"

namespace fennick {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class MeterLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(meter.Ok());
        SetSerialPortPath(3, meter.Path());
        link.answerTimeoutMs = 300;
    }
    void TearDown() override { ResetSerialPortPaths(); }

    int volts = 12340;
    sim::BenchMeter meter{[this] { return volts; }};
    CComm1 link;
};

TEST_F(MeterLink, ExchangeTakesTheAnswerUpToThePrompt) {
    ASSERT_TRUE(link.Open(3, 9600, 0, 2));
    std::string answer;
    ASSERT_TRUE(link.Transact("VDC\r\n", answer));
    EXPECT_EQ(answer, "=>\r\n");
    ASSERT_TRUE(link.Transact("*TRG; VAL1?\r\n", answer));
    EXPECT_EQ(answer.substr(0, answer.find('\r')), "+12.34E+0");
    EXPECT_LE(answer.size(), 20u);
    EXPECT_EQ(meter.Commands(), (std::vector<std::string>{"VDC", "*TRG; VAL1?"}));
    EXPECT_TRUE(link.Close());
    EXPECT_FALSE(link.Close());
}

TEST_F(MeterLink, SilentOrBabblingMeterFailsInTimeAndKeepsTheOldAnswer) {
    ASSERT_TRUE(link.Open(3, 57600, 2, 2));
    for (auto b : {sim::BenchMeter::Behaviour::Silent, sim::BenchMeter::Behaviour::Babble}) {
        meter.SetBehaviour(b);
        std::string answer = "old";
        const auto t0 = Clock::now();
        EXPECT_FALSE(link.Transact("*TRG; VAL1?\r\n", answer));
        EXPECT_LT(Clock::now() - t0, 2s);
        EXPECT_EQ(answer, "old");
    }
    // Once it behaves again the link recovers: the chatter still in the
    // line's buffers may spoil one more exchange, not more.
    meter.SetBehaviour(sim::BenchMeter::Behaviour::Normal);
    std::string answer;
    for (int i = 0; i < 3 && answer.substr(0, 9) != "+12.34E+0"; ++i) link.Transact("*TRG; VAL1?\r\n", answer);
    EXPECT_EQ(answer.substr(0, 9), "+12.34E+0");
}

TEST_F(MeterLink, PortThatCannotOpenFails) {
    EXPECT_FALSE(link.Open(0, 9600, 0, 2));
    EXPECT_FALSE(link.Open(5, 9600, 0, 2));
    std::string answer = "kept";
    EXPECT_FALSE(link.Transact("VAL1?\r\n", answer));
    EXPECT_EQ(answer, "kept");
}

}  // namespace
}  // namespace fennick
