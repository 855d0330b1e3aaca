// The register steps that each NAND latch family keeps of the shared layer:
// power-up, the command and address frames, the reads and the status.
#include <gmock/gmock.h>

#include "algo/nand/nand_codec.h"
#include "algo/nand/nand_combo.h"
#include "algo/nand/nand_gang.h"
#include "algo/nand/nand_list_page.h"
#include "algo/parallel/latch_flash_bench.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/operations.h"

namespace fennick::test {
namespace {

class NandLatchTrace : public LatchFlashBench {
protected:
    void SetUp() override {
        LatchFlashBench::SetUp();
        view.reads = {2, 6, 7};
    }
    void Select(const std::string& name) {
        const DeviceEntry* dev = FindDeviceOn(name, 0);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, 0)) << ui.LogText();
    }
};

TEST_F(NandLatchTrace, ComboScansWithItsOwnFrames) {
    // 342: 8-bit, the command without 213, the address A >> 1, A >> 9, A >> 17.
    Select("NOR64-NAND128X8");
    ASSERT_EQ(Traced(ShowBadBlocksNand342), 1);
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"gnd+", "r0=0", "r1=0", "r2=0", "r3=7", "r4=147", "r5=0", "r8=4", "r9=0", "vcc+", "r4=211"},
                // Block 0's spare is read as well, though it counts as bad.
                {"r3=5", "r9=1", "r6=80", "r9=0", "r4=221", "r9=2", "r6=0", "r6=0", "r6=0", "r9=0", "r4=223", "r2?"},
                {"r9=1", "r6=80", "r9=0", "r4=221", "r9=2", "r6=0", "r6=32", "r6=0", "r9=0", "r4=223", "r2?"},
                {"r2?", "r6?", "r6?"},
                {"r9=1", "r6=255", "r9=0", "r3=7"},
                {"r4=147", "r3=7", "vcc-", "gnd-"}}))
        << Join(steps);
    // 343: 16-bit, 213 before each command, A, A >> 8, A >> 16 of the word
    // address, each spare word under 199 / 215.
    Select("NOR64-NAND128X16");
    ASSERT_EQ(Traced(ShowBadBlocksNand343), 1);
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"r4=213", "r9=1", "r6=80", "r9=0", "r4=221", "r9=2", "r6=0", "r6=32", "r6=0", "r9=0", "r4=223", "r2?"},
                {"r2?", "r4=199", "r6?", "r7?", "r4=215", "r4=213", "r4=199"}}))
        << Join(steps);
}

TEST_F(NandLatchTrace, PlainFamiliesSelectWithZeroAndKeepTheirPowerDown) {
    // 354: VCC 3.3 V, register 3 = 3 at power-up, 1 at power-down after a settle.
    Select("K9F2816U0C");
    svNandFamilyCfg[2].Set(1);
    ASSERT_EQ(Traced(ShowBadBlocksNand354), 1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=3", "r4=147"},
                                       {"r3=0", "r4=213", "r9=1", "r6=80", "r9=0", "r4=221", "r9=2"},
                                       {"r4=147", "r3=1", "vcc-", "gnd-"}}))
        << Join(steps);
    // 362: spare byte 5 of 16, read under 223 one cycle a byte.
    Select("K9F5608U0D(SKIP)");
    ASSERT_EQ(Traced(ShowBadBlocksNand362), 1);
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"r6=0", "r6=32", "r6=0", "r9=0", "r4=223"}, {"r2?", "r6?", "r6?", "r6?", "r6?", "r6?", "r6?"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r4=199"), 0);
}

// A small-page read sends its read command once: after it each page's read
// is started by the page's address alone. On the die-select latch (the
// command under register 9 = 1, the address under 9 = 2) and on the socket
// latch (register 2 = 1 and 2 = 2).
TEST_F(NandLatchTrace, ReadsSendTheReadCommandOnce) {
    struct Case {
        const char* device;
        Steps command;     // the read command's frame
        const char* addr;  // the step that opens an address frame
        std::uint32_t bytes;
        int pages;
    };
    const Case cases[] = {
        {"K9F5608U0D(SKIP)", {"r9=1", "r6=0", "r9=0"}, "r9=2", 16384, 32},
        {"K9F5608U0D", {"r2=1", "r6=0", "r2=0"}, "r2=2", 3 * 512, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Select(c.device);
        ChipStart = 0;
        ChipEnd = c.bytes - 1;
        ASSERT_EQ(Traced([] { return CurAlgoOps.Read(kRdStore); }), 1) << ui.LogText();
        const auto first = std::search(steps.begin(), steps.end(), c.command.begin(), c.command.end());
        ASSERT_NE(first, steps.end()) << Join(steps);
        int commands = 0;
        for (auto it = first; it != steps.end(); ++it)
            commands += steps.end() - it >= 3 && std::equal(c.command.begin(), c.command.end(), it);
        EXPECT_EQ(commands, 1) << Join(steps);
        EXPECT_EQ(std::count(first, steps.end(), c.addr), c.pages) << Join(steps);
    }
}

}  // namespace
}  // namespace fennick::test
