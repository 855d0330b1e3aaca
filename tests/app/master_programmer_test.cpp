// The Config option dialog's master-programmer choice on a simulated
// programmer: choosing one resets it, sends its firmware and base logic
// again, and every request on the way is one the programmer knows.
#include <gtest/gtest.h>

#include "core/services.h"
#include "hw/connection.h"
#include "wired_sim_bench.h"

namespace fennick::test {
namespace {

class MasterProgrammer : public WiredSimBench {};

TEST_F(MasterProgrammer, ChoosingItAgainSendsOnlyRequestsTheProgrammerKnows) {
    for (int model : {4, 8}) {
        SCOPED_TRACE(model);
        NewBus();
        Seat(model, 47, 47, "base logic", false);
        ASSERT_GE(ProgCount, 1);
        prog->trace().Clear();
        ASSERT_TRUE(Svc().SelectMasterProgrammer);
        ui.log.clear();
        EXPECT_EQ(Svc().SelectMasterProgrammer(0), 1);
        EXPECT_FALSE(ui.LogHas("CyUSB_UserRequest() failed.")) << ui.LogText();
        EXPECT_TRUE(prog->trace().Errors().empty()) << prog->trace().Errors().front();
        // The restarted programmer took the base logic.
        bool logic = false;
        for (const auto& e : prog->trace().Events())
            logic = logic || (e.kind == sim::TraceKind::Usb && e.a == 47 && e.text == "logic configuration loaded");
        EXPECT_TRUE(logic);
    }
}

}  // namespace
}  // namespace fennick::test
