#include "hw/service/remote_link.h"

#include <gmock/gmock.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "core/program_state.h"
#include "core/services.h"
#include "core/worker.h"
#include "sim/pty_line.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(RemoteLines, CutAtCrLfAndChunkEnd) {
    struct Case {
        const char* chunk;
        std::vector<std::string> commands;  // the command bytes the lines stand for
    } cases[] = {
        {"H\r", {"R\r"}},
        {"h", {"R\r"}},
        {"s\n", {"S\r"}},
        {"h\rs\n", {"R\r", "S\r"}},
        {"\r\n\r\nh\r\n", {"R\r"}},
        {"hs\r", {}},
        {"x\r", {}},
        {"help\r", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        CutSerialLines(c.chunk, [&](const std::string& line) {
            if (auto cmd = RemoteCommandOfLine(line); !cmd.empty()) got.push_back(cmd);
        });
        EXPECT_EQ(got, c.commands) << c.chunk;
    }
}

class RemoteLink : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetServices();
        ResetWorkerState();
        ASSERT_TRUE(handler.Ok());
        SetSerialPortPath(1, handler.SlavePath());
        Svc().RunOp = [this](int&, int op) {
            {
                std::lock_guard lock(mutex);
                ran.push_back(op);
            }
            if (hold) {
                std::unique_lock lock(mutex);
                cv.wait(lock, [this] { return !hold; });
            }
            return result.load();
        };
        remote = std::make_unique<RemoteControl>();
        remote->Functions = RunFunctions(0x42F);  // blank check, program, read, verify, erase, auto
        remote->Selected = 1;                     // Program
    }
    void TearDown() override {
        Release();
        remote.reset();
        WaitForWorker();
        ResetSerialPortPaths();
        ResetServices();
        ResetWorkerState();
    }

    void Release() {
        {
            std::lock_guard lock(mutex);
            hold = false;
        }
        cv.notify_all();
    }

    // Runs the panel's side (inbox and 500 ms timer, here faster) while
    // collecting what the handler receives, until `want` has arrived or the
    // time is up.
    std::string Pump(const std::string& want, std::chrono::milliseconds limit = 3000ms) {
        std::string got;
        const auto end = Clock::now() + limit;
        while (Clock::now() < end && (want.empty() || got.find(want) == std::string::npos)) {
            remote->ProcessInbox();
            remote->TimerTick();
            got += handler.Read(20);
        }
        return got;
    }

    sim::PtyLine handler;
    test::RecordingFrontend ui;
    std::unique_ptr<RemoteControl> remote;
    std::mutex mutex;
    std::condition_variable cv;
    bool hold = false;
    std::atomic<int> result{1};
    std::vector<int> ran;
};

TEST_F(RemoteLink, FunctionsFollowTheOperationFlags) {
    auto texts = [](std::uint32_t flags) {
        std::vector<std::string> t;
        for (const RunFunction& f : RunFunctions(flags)) t.push_back(f.text + std::string("=") + std::to_string(f.opCode));
        return t;
    };
    EXPECT_EQ(texts(0x42F), (std::vector<std::string>{"Blank Check=0", "Program=1", "Read=2", "Verify=3", "Erase=5", "Auto=10"}));
    EXPECT_EQ(texts(0x406), (std::vector<std::string>{"Program=1", "Read=2", "Auto=10"}));
    EXPECT_TRUE(RunFunctions(0x1D0).empty());
}

TEST_F(RemoteLink, HelloIsAnsweredAndRepliesAreNeverLost) {
    ASSERT_TRUE(remote->Connect("Com1", "9600"));
    handler.Write("H\r");
    EXPECT_EQ(Pump("R"), "R");
    // Three at once: each gets its own answer.
    handler.Write("h\rh\rh\r");
    EXPECT_EQ(Pump("RRR"), "RRR");
    // Lines of more than one character and unknown letters get nothing.
    handler.Write("hs\rhello\rx\r");
    EXPECT_EQ(Pump("", 300ms), "");
}

// A pass counts REMAIN down to 0 and no further; every pass is answered.
TEST_F(RemoteLink, RemainStopsAtZero) {
    ASSERT_TRUE(remote->Connect("Com1", "9600"));
    ASSERT_TRUE(remote->SetRemainText("1"));
    remote->Command("I");
    remote->Command("I");
    EXPECT_EQ(remote->Remain(), 0);
    EXPECT_EQ(Pump("I\rI\r"), "I\rI\r");
}

TEST_F(RemoteLink, StartRunsTheSelectedFunctionOnceAndReportsItsResult) {
    struct Case {
        int result;
        const char* reply;
        int remain;
    } cases[] = {{1, "I\r", 99}, {-1, "4\r", 100}, {3, "4\r", 100}, {0, "4\r", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        ASSERT_TRUE(remote->Connect("Com1", "57600")) << SerialLastError;
        ran.clear();
        result = c.result;
        remote->SetRemainText("100");
        handler.Write("s\r");
        EXPECT_EQ(Pump(c.reply), c.reply);
        EXPECT_EQ(ran, std::vector<int>{1});
        EXPECT_STREQ(remote->Status(), "IDLE");
        EXPECT_EQ(remote->Remain(), c.remain);
        EXPECT_EQ(LastOpResult, kNoOpResult);
        remote->Disconnect();
    }
    EXPECT_EQ(RunTotal, 4);
    EXPECT_EQ(RunPass, 1);
}

TEST_F(RemoteLink, SecondStartDuringARunStopsTheSeriesWithoutAnAnswer) {
    ASSERT_TRUE(remote->Connect("Com1", "9600"));
    hold = true;
    handler.Write("s\r");
    Pump("", 200ms);
    EXPECT_STREQ(remote->Status(), "BUSY");
    handler.Write("S\r");
    Pump("", 200ms);
    EXPECT_STREQ(remote->Status(), "IDLE");
    Release();
    WaitForWorker();
    EXPECT_EQ(Pump("", 300ms), "");
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(RunCount, 1);
}

TEST_F(RemoteLink, BadPortTextFailsAndCommandsWhileUnconnectedAreIgnored) {
    for (const char* text : {"Com5", "COM1", "com1", "/dev/null"}) {
        EXPECT_FALSE(remote->Connect(text, "9600")) << text;
        EXPECT_FALSE(remote->Connected());
    }
    remote->Command("I");
    remote->Command("S");
    EXPECT_STREQ(remote->Status(), "IDLE");
    EXPECT_EQ(remote->Remain(), 100);
    EXPECT_FALSE(remote->SetRemainText("12a"));
    EXPECT_FALSE(remote->SetRemainText(""));
    EXPECT_EQ(remote->Remain(), 100);
}

TEST_F(RemoteLink, BabblingOrVanishingHandlerNeitherHangsNorConfuses) {
    ASSERT_TRUE(remote->Connect("Com1", "9600"));
    std::atomic<bool> stop{false};
    std::thread babble([&] {
        while (!stop) handler.Write("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz");
    });
    Pump("", 300ms);
    stop = true;
    babble.join();
    handler.Write("\rh\r");
    EXPECT_THAT(Pump("R"), ::testing::EndsWith("R"));
    EXPECT_TRUE(ran.empty());

    // The handler's end goes away: closing still returns at once.
    auto gone = std::make_unique<sim::PtyLine>();
    SetSerialPortPath(2, gone->SlavePath());
    RemoteControl other;
    ASSERT_TRUE(other.Connect("Com2", "9600"));
    gone.reset();
    std::this_thread::sleep_for(50ms);
    const auto t0 = Clock::now();
    other.Disconnect();
    EXPECT_LT(Clock::now() - t0, 2s);
    EXPECT_FALSE(other.Connected());
}

}  // namespace
}  // namespace fennick
