#include "core/worker.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "core/frontend.h"
#include "core/log.h"
#include "core/op_inputs.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"

namespace fennick {

int LogMark = 0;
std::atomic<int> LastOpResult{kNoOpResult};
std::atomic<std::int32_t> RunCount{0}, RunTotal{0}, RunPass{0}, RunFail{0};

namespace {

constexpr int kOpRead = 2;

// Algorithms whose pulse timing on the parallel port needs an unpre-empted thread.
constexpr std::array<std::uint32_t, 12> kTimeCriticalAlgos = {120, 130, 136, 137, 141, 145,
                                                              161, 192, 329, 346, 376, 413};

bool IsParallelPortModel(int model) { return model == 0 || model == 1 || model == 3; }

// Threads that are running now (operation worker and background routines).
std::mutex runningMutex;
std::condition_variable runningEnded;
int runningThreads = 0;

void ThreadBegins() {
    std::lock_guard lock(runningMutex);
    ++runningThreads;
}

void ThreadEnds() {
    {
        std::lock_guard lock(runningMutex);
        --runningThreads;
    }
    runningEnded.notify_all();
}

// The worker of the last StartOp; replaced (after it has ended) by the next.
std::mutex workerMutex;
std::unique_ptr<TMyThread> worker;

bool RaiseBusy() {
    int idle = 0;
    return Busy.compare_exchange_strong(idle, 1);
}

// Busy goes down however the run ends.
struct BusyRelease {
    ~BusyRelease() { ReleaseBusy(); }
};

// One operation; the caller holds Busy.
int RunOperation(int opCode) {
    BusyRelease release;
    AbortReq = 0;
    Ui().EnableMenus();  // disabled while Busy is up
    Ui().SetStatusText(2, kEscHint);
    int result = kFailure;
    try {
        if (Svc().RunOp) {
            result = Svc().RunOp(LogMark, opCode);
        } else {
            LogPrintf("%s", NotAvailableText("Operation sequencer"));
        }
    } catch (const std::exception& e) {
        LogPrintfRed("%s", e.what());
        result = kFailure;
    }
    LastOpResult = result;
    if (result == kSuccess) ++RunPass;
    if (result == kFailure) ++RunFail;
    ++RunCount;
    ++RunTotal;
    if (opCode == kOpRead && Svc().RefreshEditors) Svc().RefreshEditors();
    Ui().SetStatusText(2, "");
    return result;
}

// Called by the worker itself before the operation starts, so that the first
// pulse already runs at the raised priority.
void RaisePriority() {
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    // Real-time scheduling needs the right to it; without, the run goes on at
    // normal priority.
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0)
        DbgPrintf("Worker runs at normal priority (no real-time scheduling)");
}

}  // namespace

bool WantsTimeCritical(std::uint32_t algo, int hwModel) {
    if (!IsParallelPortModel(hwModel)) return false;
    return std::find(kTimeCriticalAlgos.begin(), kTimeCriticalAlgos.end(), algo) != kTimeCriticalAlgos.end();
}

TMyThread::TMyThread(int opCode) : OpCode(opCode), TimeCritical(WantsTimeCritical(*OpIn().DevAlgo, HwModel)) {}

TMyThread::~TMyThread() {
    if (thread_.joinable()) thread_.join();
}

void TMyThread::Start() {
    ThreadBegins();
    thread_ = std::thread([this] {
        if (TimeCritical) RaisePriority();
        Execute();
        finished_.store(true, std::memory_order_release);
        ThreadEnds();
    });
}

void TMyThread::Execute() { RunOperation(OpCode); }

TFqThread::~TFqThread() { Wait(); }

bool TFqThread::Start() {
    if (!RaiseBusy()) return false;
    ThreadBegins();
    thread_ = std::thread([this] {
        Execute();
        finished_.store(true, std::memory_order_release);
        ThreadEnds();
    });
    return true;
}

void TFqThread::Execute() {
    try {
        Result = Routine ? Routine() : kFailure;
    } catch (const std::exception& e) {
        LogPrintfRed("%s", e.what());
        Result = kFailure;
    }
    ReleaseBusy();
}

void TFqThread::Wait() {
    if (thread_.joinable()) thread_.join();
}

int StartOp(int opCode) {
    if (!RaiseBusy()) return kBusy;
    std::lock_guard lock(workerMutex);
    worker.reset();  // the previous worker has lowered Busy: it is ending or gone
    worker = std::make_unique<TMyThread>(opCode);
    worker->Start();
    return 0;
}

int RunOpSync(int opCode) {
    if (!RaiseBusy()) return kBusy;
    return RunOperation(opCode);
}

bool WorkerRunning() {
    std::lock_guard lock(runningMutex);
    return runningThreads > 0;
}

void WaitForWorker() {
    {
        std::unique_lock lock(runningMutex);
        runningEnded.wait(lock, [] { return runningThreads == 0; });
    }
    std::lock_guard lock(workerMutex);
    worker.reset();
}

void ReleaseBusy() {
    Busy = 0;
    // Told only once the flag is down: the main window sets its commands by
    // the flag as it stands when this arrives, so the last call of a run
    // always finds it lowered, whatever came through before it.
    Ui().EnableMenus();
}

ScopedBusy::ScopedBusy() : held_(RaiseBusy()) {}

ScopedBusy::~ScopedBusy() {
    if (held_) ReleaseBusy();
}

void ResetWorkerState() {
    WaitForWorker();
    LogMark = 0;
    LastOpResult = kNoOpResult;
    RunCount = RunTotal = RunPass = RunFail = 0;
}

}  // namespace fennick
