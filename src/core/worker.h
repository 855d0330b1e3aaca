// Device operations run on a worker thread so that the main window stays
// responsive and ESC can abort them. One operation, long hardware routine or
// long load runs at a time: whoever starts one raises the program-wide `Busy`
// flag atomically before anything runs, and every other starter is refused
// while it is up. The worker reaches the user only through Frontend, whose Qt
// form hands every call to the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace fennick {

// The main log's line mark handed to the sequencer by reference.
extern int LogMark;
// Result code of the last operation run by a worker or RunOpSync; 2 until the
// first one has ended (and after the remote panel has reported it).
extern std::atomic<int> LastOpResult;
inline constexpr int kNoOpResult = 2;
// Every finished operation counts into these.
extern std::atomic<std::int32_t> RunCount, RunTotal, RunPass, RunFail;

inline constexpr const char* kEscHint = "Press ESC to Cancel";

// Starts the operation on a new worker and returns 0 at once, or -10 (nothing
// started) while Busy is up. The result is found later in LastOpResult.
int StartOp(int opCode);
// The same run in the calling thread (a gang child on the gang window's
// order); -10 while Busy is up.
int RunOpSync(int opCode);

// True while an operation worker or a background routine thread runs.
bool WorkerRunning();
// Blocks until the operation worker and every background routine have ended.
// The user-interface thread calls the form in ui/qt_frontend.h instead, which
// keeps answering the worker's questions while it waits.
void WaitForWorker();

// Parallel-port models run these algorithms at time-critical priority, where
// pulse timing depends on the thread not being pre-empted.
bool WantsTimeCritical(std::uint32_t algo, int hwModel);

// The operation worker. Created suspended; Start runs Execute on its thread.
class TMyThread {
public:
    explicit TMyThread(int opCode);
    ~TMyThread();  // waits for the thread
    TMyThread(const TMyThread&) = delete;
    TMyThread& operator=(const TMyThread&) = delete;

    void Start();
    // One operation; the starter holds Busy, which Execute lowers at the end.
    void Execute();
    bool Finished() const { return finished_.load(std::memory_order_acquire); }

    int OpCode;
    int Result = 0;  // kept as created; the run's result is LastOpResult
    bool TimeCritical;

private:
    std::thread thread_;
    std::atomic<bool> finished_{false};
};

// A long hardware routine (the calibration) run in the background under Busy.
class TFqThread {
public:
    TFqThread() = default;
    ~TFqThread();  // waits for the thread
    TFqThread(const TFqThread&) = delete;
    TFqThread& operator=(const TFqThread&) = delete;

    // Raises Busy and starts Routine; false, and nothing runs, while Busy is up.
    bool Start();
    void Execute();
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    void Wait();

    std::function<int()> Routine;
    int Result = 0;  // valid once Finished()

private:
    std::thread thread_;
    std::atomic<bool> finished_{false};
};

// Lowers Busy and has the window's commands follow: the one way every holder
// of the flag gives it up.
void ReleaseBusy();

// Holds Busy for a job that runs on the user-interface thread and pumps
// events while it runs (a chunked file load): commands, the START key and
// StartOp are refused until it ends. Held() is false when Busy was already up;
// the job must then not run.
class ScopedBusy {
public:
    ScopedBusy();
    ~ScopedBusy();
    ScopedBusy(const ScopedBusy&) = delete;
    ScopedBusy& operator=(const ScopedBusy&) = delete;

    bool Held() const { return held_; }

private:
    bool held_;
};

// Puts the run counters and LastOpResult back to their start values (tests).
void ResetWorkerState();

}  // namespace fennick
