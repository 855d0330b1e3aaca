// An operation on the worker thread, aborted from the thread that started it
// while the programming loop runs: the way ESC ends a long program.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "algo/serial/w25q.h"
#include "buffer/device_buffer.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/worker.h"
#include "hw/family_bench.h"
#include "sim/board.h"

namespace fennick::test {
namespace {

class OperationAbort : public FamilyBench {
protected:
    void TearDown() override {
        WaitForWorker();
        FamilyBench::TearDown();
    }

    int LastProgress() {
        std::lock_guard lock(ui.mutex);
        return ui.progress.empty() ? 0 : ui.progress.back();
    }
};

TEST_F(OperationAbort, AnAbortFromAnotherThreadEndsTheProgramUnpowered) {
    const DeviceEntry* e = FindDevice("W25Q128FV");
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(Use(*e, 8)) << ui.LogText();
    svVfyAfterRd.Set(0);
    Init_SW25QxxxY2_530(1);
    ASSERT_EQ(FillBuf(0, 0xFFFFFF, 0x00), 1);  // every page is sent
    ClearLinkFailure();
    {
        std::lock_guard lock(ui.mutex);
        ui.answers.assign(64, true);  // Yes to "Abort?"
        ui.progress.clear();          // selection and connection moved the bar too
    }

    ASSERT_EQ(StartOp(kCmdProgram), 0);
    EXPECT_EQ(StartOp(kCmdProgram), kBusy) << "a second start while the first runs";
    // The blank check comes first; the abort goes in once programming is under way.
    auto programming = [&] {
        const int p = LastProgress();
        return ui.LogHas("Blank check ok.") && p >= 5 && p < 100;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!programming() && WorkerRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(WorkerRunning()) << "the program ended before it could be aborted: " << ui.LogText();
    AbortReq = 1;
    WaitForWorker();

    EXPECT_EQ(LastOpResult, kUserBreak) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("User break")) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("Program ok.")) << ui.LogText();
    EXPECT_EQ(Busy, 0);
    EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
    EXPECT_TRUE(board->Sock().damage.empty());
    // The loop stopped where it was: the end of the chip was never written.
    EXPECT_EQ(Chip().back(), 0xFF);
    EXPECT_LT(LastProgress(), 100);

    // The next run starts afresh and completes: erase, blank check, program
    // and verify of the first sector.
    ChipEnd = BufEnd = 0xFFF;
    ASSERT_EQ(StartOp(kCmdAuto), 0);
    WaitForWorker();
    EXPECT_EQ(LastOpResult, kSuccess) << ui.LogText();
    EXPECT_EQ(Chip()[0xFFF], 0x00);
    EXPECT_EQ(Chip()[0x1000], 0xFF);
    EXPECT_FALSE(board->AnySupplyOn());
}

}  // namespace
}  // namespace fennick::test
