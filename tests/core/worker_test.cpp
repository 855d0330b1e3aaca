#include "core/worker.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <mutex>

#include "core/log.h"
#include "core/op_inputs.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

// Records the busy flag as each menu update sees it.
class MenuFrontend : public test::RecordingFrontend {
public:
    void EnableMenus() override {
        std::lock_guard lock(mutex);
        busyAtMenus.push_back(Busy.load());
    }
    std::vector<int> busyAtMenus;
};

// Lets a test hold an operation in the middle of its run.
class Gate {
public:
    void Open() {
        {
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

class Worker : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetServices();
        ResetOpInputs();
        ResetWorkerState();
    }
    void TearDown() override {
        WaitForWorker();
        ResetServices();
        ResetOpInputs();
        ResetWorkerState();
        ResetProgramState();
    }
    MenuFrontend ui;
};

TEST_F(Worker, SecondRequestWhileRunningIsRefused) {
    EXPECT_EQ(LastOpResult, 2);
    Gate gate;
    std::vector<int> ran;
    Svc().RunOp = [&](int& mark, int op) {
        ran.push_back(op);
        mark = 7;
        gate.Wait();
        return 1;
    };
    EXPECT_EQ(StartOp(1), 0);
    EXPECT_EQ(StartOp(1), -10);
    EXPECT_EQ(RunOpSync(3), -10);
    gate.Open();
    WaitForWorker();
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(LastOpResult, 1);
    EXPECT_EQ(LogMark, 7);
    EXPECT_EQ(Busy, 0);
    // Menus go off while the run holds Busy and come back after it.
    EXPECT_EQ(ui.busyAtMenus, (std::vector<int>{1, 0}));
}

TEST_F(Worker, CountersAndEditorsFollowEachResult) {
    int refreshes = 0;
    Svc().RefreshEditors = [&] { ++refreshes; };
    int next = 1;
    Svc().RunOp = [&](int&, int) { return next; };
    for (auto [op, result] : {std::pair{2, 1}, {1, -1}, {2, 3}, {0, 0}}) {
        next = result;
        ASSERT_EQ(StartOp(op), 0);
        WaitForWorker();
        EXPECT_EQ(LastOpResult, result);
    }
    EXPECT_EQ(RunCount, 4);
    EXPECT_EQ(RunTotal, 4);
    EXPECT_EQ(RunPass, 1);
    EXPECT_EQ(RunFail, 1);
    EXPECT_EQ(refreshes, 2);  // after the reads only
    EXPECT_EQ(RunOpSync(5), 0);
    EXPECT_EQ(RunCount, 5);
}

TEST_F(Worker, RunClearsAStaleAbortAndEndsCleanlyOnFailure) {
    AbortReq = 1;
    int abortSeen = -1;
    Svc().RunOp = [&](int&, int) -> int {
        abortSeen = AbortReq;
        throw std::runtime_error("cable pulled");
    };
    ASSERT_EQ(StartOp(1), 0);
    WaitForWorker();
    EXPECT_EQ(abortSeen, 0);
    EXPECT_EQ(LastOpResult, -1);
    EXPECT_EQ(Busy, 0);
    EXPECT_TRUE(ui.LogHas("cable pulled"));

    Svc().RunOp = nullptr;
    EXPECT_EQ(RunOpSync(1), -1);
    EXPECT_TRUE(ui.LogHas("Operation sequencer not available"));
    EXPECT_EQ(Busy, 0);
}

TEST_F(Worker, BusyIsHeldAcrossALoad) {
    int runs = 0;
    Svc().RunOp = [&](int&, int) { return ++runs, 1; };
    {
        ScopedBusy load;
        ASSERT_TRUE(load.Held());
        // What a command or the START key would try while the load pumps events.
        EXPECT_EQ(StartOp(10), -10);
        EXPECT_EQ(RunOpSync(10), -10);
        TFqThread calibration;
        calibration.Routine = [] { return 1; };
        EXPECT_FALSE(calibration.Start());
        ScopedBusy second;
        EXPECT_FALSE(second.Held());
    }
    EXPECT_EQ(Busy, 0);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(StartOp(10), 0);
    WaitForWorker();
    EXPECT_EQ(runs, 1);
}

TEST_F(Worker, BackgroundRoutineRunsUnderBusy) {
    Gate gate;
    TFqThread t;
    t.Routine = [&] {
        gate.Wait();
        return 42;
    };
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(StartOp(1), -10);
    EXPECT_TRUE(WorkerRunning());
    gate.Open();
    WaitForWorker();
    EXPECT_TRUE(t.Finished());
    EXPECT_EQ(t.Result, 42);
    EXPECT_EQ(Busy, 0);
}

// The raised priority is in force from the operation's first step, or the
// trace has said why not before it begins.
TEST_F(Worker, TimeCriticalRunStartsRaised) {
    std::uint32_t algo = 192;
    OpIn().DevAlgo = &algo;
    HwModel = 1;
    ui.traceVisible = true;
    int policy = -1;
    bool refusalTraced = false;
    Svc().RunOp = [&](int&, int) {
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        std::lock_guard lock(ui.mutex);
        refusalTraced = !ui.trace.empty();
        return 1;
    };
    ASSERT_EQ(StartOp(1), 0);
    WaitForWorker();
    EXPECT_TRUE(policy == SCHED_FIFO || refusalTraced) << policy;
}

TEST(WorkerPriority, TimeCriticalOnlyOnTheParallelPort) {
    struct Case {
        std::uint32_t algo;
        int model;
        bool critical;
    };
    for (const auto& c : {Case{192, 1, true}, Case{192, 0, true}, Case{413, 3, true}, Case{192, 8, false},
                          Case{192, 4, false}, Case{193, 1, false}}) {
        EXPECT_EQ(WantsTimeCritical(c.algo, c.model), c.critical) << c.algo << " " << c.model;
    }
}

}  // namespace
}  // namespace fennick
