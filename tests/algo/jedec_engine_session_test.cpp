#include <gmock/gmock.h>

#include <string>

#include "algo/parallel/jedec_nor_engine.h"
#include "core/program_state.h"
#include "engine/operations.h"
#include "jedec_engine_bench.h"

namespace fennick::test {
namespace {

// The JEDEC families on the bus engine share one power session; each keeps
// its own pull mode and waits. A read's power-up as the simulated board saw
// it: the pull mode set last, and from ground on to the first bus cycle the
// waits of 1 ms and more, "V" where VCC goes on.
class JedecEngineSession : public JedecEngineBench {
protected:
    JedecEngineSession() : JedecEngineBench(JedecNorOptionRoutines) {}

    std::string PowerUp(int& pullMode) {
        std::string waits;
        bool on = false;
        for (const auto& e : prog->trace().Events()) {
            if (e.kind == sim::TraceKind::Register && e.text.starts_with("bus write")) break;
            if (e.kind == sim::TraceKind::Register && e.text == "pull mode") pullMode = e.b;
            if (e.kind == sim::TraceKind::Switch && e.text == "gnd" && e.b == 1) on = true;
            if (!on) continue;
            if (e.kind == sim::TraceKind::Switch && e.text == "vcc" && e.b == 1) waits += "V ";
            if (e.kind == sim::TraceKind::Delay && e.a >= 1000) waits += std::to_string(e.a / 1000) + " ";
        }
        return waits;
    }
};

TEST_F(JedecEngineSession, EachFamilyKeepsItsOwnPullModeAndWaits) {
    struct Case {
        const char* device;
        int pullMode;
        const char* waits;
    };
    const Case cases[] = {
        {"MX29LV160BTC", 1, "1 V 1 1 1 "},   // 16-bit JEDEC flash
        {"S29GL064N", 1, "1 V 1 1 1 "},      // with PPB and DPB
        {"AT49BV6416", 0, "1 V 1 1 1 "},     // sector unlock mode
        {"AT49F1025", 0, "1 V 5 1 10 "},     // 16-bit boot block
        {"S29GL032A(x8)", 0, "1 V 1 1 1 "},  // write buffer
        {"AT49BV160", 0, "1 V 1 1 1 "},      // lockdown
        {"Am29F040B", 0, "1 V 10 "},         // 8-bit, high-voltage protection
        {"SST39SF040", 1, "10 V 5 1 10 "},   // 8-bit boot block
        {"W39L040", 0, "10 V 5 1 10 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Select(c.device);
        ChipStart = 0x10;
        ChipEnd = 0x13;
        BufStart = 0;
        BufEnd = 7;
        prog->trace().Clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        int pull = -1;
        EXPECT_EQ(PowerUp(pull), c.waits);
        EXPECT_EQ(pull, c.pullMode);
        EXPECT_FALSE(prog->board().AnySupplyOn());
    }
}

}  // namespace
}  // namespace fennick::test
