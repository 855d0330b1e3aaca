// The 20-pin flash 8051 parts on the simulated programmer: an sdcc-built
// program goes in through the address counter and comes back unchanged,
// lock bits secure the part until an erase frees it, a range that starts
// above 0 lands at its own addresses, and the failure paths power nothing
// or end with the socket off.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "platform/file_io.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

const std::string kFixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/mcs51/";
constexpr std::uint32_t kSize = 0x800;

bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

class At89cx051 : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("AT89C2051");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
        svAT89Protect2.Set(2);
    }
    std::vector<std::uint8_t> BufferBytes() {
        std::vector<std::uint8_t> v(kSize);
        for (std::uint32_t a = 0; a < v.size(); ++a) v[a] = GetBufByte(a);
        return v;
    }
    const sim::Mcs51State& State() { return dynamic_cast<const sim::Mcs51State&>(*board->Sock().chip); }
};

// The sdcc-built program (vectors and code with gaps of FFh between them)
// through Auto; read back into a cleared buffer and saved as hex again, it
// loads as the same image. Then lock bits 1 and 2: the verify fails, and an
// erase frees the part for the program again.
TEST_P(At89cx051, ToolBuiltProgramRoundTripsAndLocksHoldUntilErase) {
    FillBuf(0, kSize - 1, 0xFF);
    ASSERT_EQ(LoadHexFile(kFixtures + "count2051.ihx", 0, 0), 1) << ui.LogText();
    const auto image = ReadWholeFile(kFixtures + "count2051.bin", 1 << 16);
    ASSERT_TRUE(image);
    ASSERT_EQ(BufferBytes(), *image);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_EQ(std::vector<std::uint8_t>(Chip().begin(), Chip().end()), *image);
    FillBuf(0, kSize - 1, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string hex = dir.path() + "/read.hex";
    ASSERT_EQ(SaveBufHex(hex, 0, kSize - 1, 1, CurFileDevice()), 1);
    FillBuf(0, kSize - 1, 0x00);
    ASSERT_EQ(LoadHexFile(hex, 0, 0), 1);
    EXPECT_EQ(BufferBytes(), *image);

    svAT89Protect2.Set(1);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(State().LockBit(0) && State().LockBit(1));
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(State().LockBit(0) || State().LockBit(1));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// The counter starts at 0 as the part enters the mode: a range that starts
// above it is stepped there first, so its bytes keep their addresses (and
// verify against them); level 0 sets lock bit 1 alone, which still reads.
TEST_P(At89cx051, ARangeAboveZeroKeepsItsAddressesAndOneLockBitStillReads) {
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < kSize; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 3 + 1));
    ChipStart = 0x123;
    ChipEnd = 0x2FF;
    BufStart = 0x123;
    BufEnd = 0x2FF;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x122], 0xFF);
    EXPECT_EQ(Chip()[0x123], GetBufByte(0x123));
    EXPECT_EQ(Chip()[0x2FF], GetBufByte(0x2FF));
    EXPECT_EQ(Chip()[0x300], 0xFF);
    EXPECT_EQ(Chip()[0x000], 0xFF);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svAT89Protect2.Set(0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(State().LockBit(0));
    EXPECT_FALSE(State().LockBit(1));
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// A stuck bit is reported at its own address.
TEST_P(At89cx051, AStuckBitFailsTheVerifyAtItsAddress) {
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < kSize; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    faults->stuckBitAddr = 0x345;
    faults->stuckBitMask = 0x80;
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x345u);
}

INSTANTIATE_TEST_SUITE_P(Models, At89cx051, ::testing::Values(0, 4, 8),
                         [](const auto& info) { return "model" + std::to_string(info.param); });

class At89cx051Single : public FamilyBench {
protected:
    void Use(const char* name, int model) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svAT89Protect2.Set(2);
    }
};

// ReadId takes the signature at counter positions 0, 1 and 2 in mode 0; the
// 1 KB and 4 KB sisters answer their own second byte.
TEST_F(At89cx051Single, TheSignatureComesFromTheFirstCounterPositions) {
    struct Case {
        const char* name;
        int model;
        int dev;
    };
    for (const Case& c : {Case{"AT89C2051", 0, 0x21}, Case{"AT89C2051", 4, 0x21}, Case{"AT89C1051", 4, 0x11},
                          Case{"AT89C4051", 8, 0x41}}) {
        Use(c.name, c.model);
        IdRd = IdRd2 = 0;
        // As the Read ID command does: the device's logic, a fresh step, the entry.
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << c.name << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        EXPECT_EQ(IdRd, 0x1E) << c.name;
        EXPECT_EQ(IdRd2, c.dev) << c.name;
    }
}

// Protect level 2 ("None") powers nothing; a lock write whose ready line
// never returns fails Security on both kinds of programmer; a package
// without the 20-pin wiring is refused before any supply.
TEST_F(At89cx051Single, FailurePathsPowerNothingOrFail) {
    for (int model : {0, 4}) {
        Use("AT89C2051", model);
        trace->Clear();
        EXPECT_EQ(Run(kCmdSecurity), 1);
        EXPECT_FALSE(AnySwitchOn(*trace));
        faults->chipNeverReady = true;
        svAT89Protect2.Set(0);
        EXPECT_EQ(Run(kCmdSecurity), -1) << model << ui.LogText();
        faults->chipNeverReady = false;
        CurDev.PinStyle = 21;  // the 40-pin 8051 package
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_FALSE(AnySwitchOn(*trace));
        EXPECT_TRUE(ui.LogHas("no 8051 pin map for a 40-pin package")) << ui.LogText();
    }
}

// A byte whose ready line never returns ends Program with -1 there.
TEST_F(At89cx051Single, AByteThatNeverFinishesFailsProgram) {
    Use("AT89C2051", 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillBuf(0, kSize - 1, 0x5A);
    faults->chipNeverReadyFrom = 0x40;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x40u);
    EXPECT_EQ(Chip()[0x3F], 0x5A);
}

}  // namespace
}  // namespace fennick::test
