// The programmer's shift engines are waited on for a few milliseconds at a
// time inside the cell loops: ESC pressed meanwhile is no engine fault.
#include <gtest/gtest.h>

#include <functional>

#include "algo/serial/classic/clock_engine.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/bus/two_wire_master.h"
#include "engine/wire_bench.h"
#include "hw/hw_func.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

TEST(EngineBusyWait, ABreakIsLeftPendingForTheLoop) {
    struct Case {
        const char* name;
        std::function<bool()> done;  // the engine's step ended without a fault
    };
    const Case cases[] = {
        {"clock engine", [] { return EngineIdle() == kSuccess; }},
        {"two-wire engine",
         [] {
             TwoWireMaster m;
             m.UseEngine();
             m.Start();
             m.WriteByte(0xA0);
             return !m.Fault();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFrontend ui;
        ui.answers.assign(4, true);
        ResetHwFunc();
        // Busy at the first look, when the key is pressed; idle after.
        int looks = 0;
        HwFunc.RdReg = [&looks](int) {
            if (looks++ == 0) {
                AbortReq = 1;
                return 0xFF;
            }
            return 0;
        };
        EXPECT_TRUE(c.done());
        EXPECT_EQ(AbortReq, 1) << "the break was taken by the wait";
        EXPECT_TRUE(ui.questions.empty());
        AbortReq = 0;
    }
    ResetHwFunc();
}

}  // namespace
}  // namespace fennick::test
