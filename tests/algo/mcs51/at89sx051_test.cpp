// The AT89Sx051 parts in their parallel mode on the simulated programmer:
// pages addressed through P1 and stepped by XTAL1 carry code and the user
// row in and back, the configuration byte takes fuses and locks, lock bits
// stop the verify until an erase frees them, and the failure paths power
// nothing or end with the socket off.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "platform/file_io.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

const std::string kFixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/mcs51/";
constexpr std::uint32_t kSize = 0x800, kUserRow = 32;
constexpr int kProg = 20;  // P3.2

bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

class At89sx051 : public FamilyBench {
protected:
    void Use(const char* name, int model) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svAT89Sx051Fuses.Set(0x03);  // no lock bit, every fuse enabled (the user row too)
    }
    const sim::Mcs51State& State() { return dynamic_cast<const sim::Mcs51State&>(*board->Sock().chip); }
    // Write pulses: PROG low for at most 10 us.
    int ProgPulses() {
        int n = 0;
        std::uint64_t fell = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != kProg) continue;
            if (e.b == 0) fell = e.timeUs;
            if (e.b == 1 && fell && e.timeUs - fell <= 10) ++n;
            if (e.b == 1) fell = 0;
        }
        return n;
    }
};

// The sdcc-built program through Auto and back, on both kinds of programmer;
// the user row after the code goes in and verifies; lock bits 1 and 2 stop
// the verify until an erase frees them (the fuses stay).
TEST_F(At89sx051, ProgramAndUserRowRoundTripAndLocksHoldUntilErase) {
    for (int model : {0, 4, 8}) {
        SCOPED_TRACE(model);
        Use("AT89S2051", model);
        FillBuf(0, kSize + kUserRow - 1, 0xFF);
        ASSERT_EQ(LoadHexFile(kFixtures + "count2051.ihx", 0, 0), 1) << ui.LogText();
        const auto image = ReadWholeFile(kFixtures + "count2051.bin", 1 << 16);
        ASSERT_TRUE(image);
        for (std::uint32_t i = 0; i < kUserRow; ++i) SetBufByte(kSize + i, static_cast<std::uint8_t>(0xA0 + i));
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        EXPECT_EQ(std::vector<std::uint8_t>(Chip().begin(), Chip().end()), *image);
        EXPECT_EQ(State().Option(0) & 0xF3, 0x03);
        // A user-row byte the chip does not hold fails the verify there.
        SetBufByte(kSize + 7, 0x00);
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        EXPECT_EQ(OpState.CurAddr, kSize + 7);
        SetBufByte(kSize + 7, 0xA7);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();

        svAT89Sx051Fuses.Set(0x00);  // lock bits 1 and 2
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(State().Option(0) & 0x03, 0x00);
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(State().Option(0) & 0x03, 0x03);
        EXPECT_EQ(Chip()[0], 0xFF);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A range that starts inside a page keeps its addresses; a page that is
// blank in the buffer gets no write pulse; with the user row disabled the
// loops stop at the code's end; a read of type 2 takes the chip's fuse bits
// and keeps the lock request.
TEST_F(At89sx051, PagesKeepTheirAddressesAndBlankPagesAreNotWritten) {
    Use("AT89S2051", 4);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillBuf(0, kSize + kUserRow - 1, 0xFF);
    for (std::uint32_t a = 0x123; a < 0x140; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
    svAT89Sx051Fuses.Set(0x43);  // user row disabled
    ChipStart = BufStart = 0x123;
    ChipEnd = BufEnd = kSize - 1;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ProgPulses(), 1 + (0x140 - 0x123));  // the configuration byte and one page
    EXPECT_EQ(Chip()[0x122], 0xFF);
    EXPECT_EQ(Chip()[0x123], 0x23);
    EXPECT_EQ(Chip()[0x13F], 0x3F);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svAT89Sx051Fuses.Set(0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svAT89Sx051Fuses.Get(), 0x40);
}

// ReadId takes the signature at page 1 and reports the catalogue's device
// id; "None" powers nothing; a write whose ready line never returns fails;
// a package other than the 20-pin one is refused before any supply; a
// confirmed abort is a user break.
TEST_F(At89sx051, IdAndFailurePaths) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        Use("AT89S4051", model);
        IdRd = IdRd2 = 0;
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        EXPECT_EQ(IdRd, 0x1Eu);
        EXPECT_EQ(IdRd2, 0x43u);
        EXPECT_FALSE(board->AnySupplyOn());
        trace->Clear();
        EXPECT_EQ(Run(kCmdSecurity), 1);
        EXPECT_FALSE(AnySwitchOn(*trace));
        faults->chipNeverReady = true;
        EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
        faults->chipNeverReady = false;
        CurDev.PinStyle = 21;
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_FALSE(AnySwitchOn(*trace));
        EXPECT_TRUE(ui.LogHas("no 8051 pin map for a 40-pin package")) << ui.LogText();
    }
    Use("AT89S2051", 4);
    FillBuf(0, kSize - 1, 0x33);
    EscOnProgress esc;
    SetFrontend(&esc);
    EXPECT_EQ(Run(kCmdProgram), kUserBreak) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    SetFrontend(&ui);
}

}  // namespace
}  // namespace fennick::test
