// The FCB/HSB serial-mode 8051 parts on the USB models, checked by their
// decoded frames: command and data frames are read back from the pin trace
// (a start bit low on a rising clock edge, eight bits least significant
// first, a stop bit high; the control line low at the start bit marks a
// command). A small responder in the socket answers the acknowledge and
// pulls the data line low for the part's read frames; the last checks run
// against the simulator's part.
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "sim/chip_model.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

constexpr int kData = 16, kCtrl = 18, kClock = 23;

// Answers low on the control and data lines whenever the programmer lets
// them go: the acknowledge after the sync, and every read frame's start.
class Responder : public sim::ChipModel {
public:
    void PinsChanged(sim::SocketPins& s) override {
        for (int p : {kData, kCtrl}) s.Drive(p, s.DrivenLevel(p) < 0 && s.Millivolts(46) > 0 ? 0 : -1);
    }
    std::vector<std::uint8_t>& Array() override { return array_; }

private:
    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(16, 0xFF);
};

struct Frame {
    bool command;
    int value;
    bool operator==(const Frame& o) const { return command == o.command && value == o.value; }
};
Frame C(int v) { return {true, v}; }
Frame D(int v) { return {false, v}; }
void PrintTo(const Frame& f, std::ostream* os) { *os << (f.command ? "C" : "D") << std::hex << f.value; }

std::vector<Frame> Frames(const sim::Trace& trace) {
    std::vector<Frame> frames;
    int data = 2, ctrl = 2, clock = 0;
    int bit = -1, value = 0;  // -1 waiting for a start bit; 8 the stop bit
    bool command = false;
    for (const auto& e : trace.Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == kData) data = e.b;
        if (e.a == kCtrl) ctrl = e.b;
        if (e.a != kClock) continue;
        const bool rise = e.b == 1 && clock == 0;
        clock = e.b;
        if (!rise) continue;
        if (bit < 0) {
            if (data == 0) {
                command = ctrl == 0;
                bit = 0, value = 0;
            }
        } else if (bit < 8) {
            if (data > 1)
                bit = -1;  // a released line: no frame
            else
                value |= data << bit++;
        } else {
            if (data == 1) frames.push_back({command, value});
            bit = -1;
        }
    }
    return frames;
}

// For every command's start bit, whether the control line fell before the
// data line; and the lengths of the runs of clocks given with the data line
// released (the part's read frames and the idle clocks).
struct LineOrder {
    std::vector<bool> ctrlFirst;
    std::vector<int> releasedRuns;
};
LineOrder OrderOf(const sim::Trace& trace) {
    LineOrder out;
    int data = 2, ctrl = 2, clock = 0, run = 0;
    std::size_t dataLowAt = 0, ctrlLowAt = 0, i = 0;
    for (const auto& e : trace.Events()) {
        ++i;
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == kData && e.b != data) {
            data = e.b;
            if (data == 0) dataLowAt = i;
        }
        if (e.a == kCtrl && e.b != ctrl) {
            ctrl = e.b;
            if (ctrl == 0) ctrlLowAt = i;
        }
        if (e.a != kClock) continue;
        const bool rise = e.b == 1 && clock == 0;
        clock = e.b;
        if (!rise) continue;
        if (data == 2) {
            ++run;
            continue;
        }
        if (run > 0) out.releasedRuns.push_back(run);
        run = 0;
        if (data == 0 && ctrl == 0) out.ctrlFirst.push_back(ctrlLowAt < dataLowAt);
    }
    return out;
}

bool HasRun(const std::vector<Frame>& frames, const std::vector<Frame>& run) {
    return std::search(frames.begin(), frames.end(), run.begin(), run.end()) != frames.end();
}

class Re2Serial : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ASSERT_TRUE(Use(*FindDevice("AT89C51RE2"), 4)) << ui.LogText();
        board->InsertChip("AT89C51RE2", std::make_unique<Responder>(), "");
        trace->Clear();
    }
};

TEST_F(Re2Serial, ReadIdSyncsThenReadsSignatureAndConfiguration) {
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    const auto f = Frames(*trace);
    EXPECT_TRUE(
        HasRun(f, {C(0x55), C(0xAA), C(0x01), C(0xCC), C(0x40), D(0),    D(0), C(0x0A), D(0),    D(0xFF), C(0x0B),
                   D(0),    D(0x30), C(0x0B), D(0),    D(0x31), C(0x16), D(0), D(0),    C(0x16), D(0),    D(1)}))
        << ::testing::PrintToString(f);
    EXPECT_FALSE(board->AnySupplyOn());
}

// On the link it shares with the clocked hardware-byte parts this family
// keeps its own order: a command's start bit takes the control line low
// before the data line; a read frame is eight clocks with the line released,
// then the data line driven high for one clock.
TEST_F(Re2Serial, CommandFramesTakeTheControlLineLowFirst) {
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    const auto f = Frames(*trace);
    const auto order = OrderOf(*trace);
    EXPECT_EQ(order.ctrlFirst.size(),
              static_cast<std::size_t>(std::count_if(f.begin(), f.end(), [](const Frame& x) { return x.command; })));
    EXPECT_THAT(order.ctrlFirst, ::testing::Each(true));
    const auto& runs = order.releasedRuns;
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 8), 4) << ::testing::PrintToString(runs);
}

// Blank pages are skipped, but the first page of a range and of each bank
// selects the bank; address frames carry bits 0..15 only.
TEST_F(Re2Serial, ProgramSelectsTheBankOfEachBanksFirstPage) {
    FillBuf(0, 0x1FFFF, 0xFF);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    ChipStart = BufStart = 0xFF00;
    ChipEnd = 0x1007F;
    SetBufByte(0xFF85, 0x12);
    SetBufByte(0x10003, 0x34);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto f = Frames(*trace);
    EXPECT_TRUE(HasRun(f, {C(0x40), D(0), D(0), C(0x12)})) << "the range's first page selects bank 0";
    EXPECT_TRUE(HasRun(f, {C(0x11), D(0xFF), D(0x85), D(0x12)}));
    EXPECT_TRUE(HasRun(f, {C(0x40), D(0), D(1), C(0x12), C(0x11), D(0), D(0)}));
    EXPECT_TRUE(HasRun(f, {C(0x11), D(0), D(3), D(0x34)}));
    EXPECT_EQ(std::count(f.begin(), f.end(), C(0x13)), 2) << "the blank page FF00h is not written";
}

// A read crossing the bank boundary starts bank 1 afresh; a range that
// starts inside a bank is stepped there from the bank's start.
TEST_F(Re2Serial, ReadRestartsAtTheBankAndAtTheRangeStart) {
    ChipStart = BufStart = 0xFFFE;
    ChipEnd = 0x10003;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const auto f = Frames(*trace);
    EXPECT_TRUE(HasRun(f, {C(0x40), D(0), D(0), C(0x10), D(0), D(0), C(0x10), D(0), D(0), C(0x30)}))
        << ::testing::PrintToString(f);
    EXPECT_TRUE(HasRun(f, {C(0x40), D(0), D(1), C(0x10), D(0), D(0), C(0x10), D(0), D(0), C(0x30)}));
    // A good read takes FCB and HSB from the part.
    EXPECT_EQ(svRe2Fcb.Get(), 0x00);
    EXPECT_EQ(svRe2Hsb.Get(), 0x00);
}

// A read that ends in a confirmed abort keeps the option settings.
TEST_F(Re2Serial, AnAbortedReadKeepsTheSettings) {
    svRe2Fcb.Set(0xFB);
    svRe2Hsb.Set(0xF9);
    EscOnTrace esc("Init() read_d:");
    EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    EXPECT_EQ(svRe2Fcb.Get(), 0xFB);
    EXPECT_EQ(svRe2Hsb.Get(), 0xF9);
}

TEST_F(Re2Serial, EraseSetsBothBytesAndSecurityWritesTheSettings) {
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    auto f = Frames(*trace);
    EXPECT_TRUE(HasRun(f, {C(0x1B)}));
    EXPECT_TRUE(HasRun(f, {C(0x18), D(0), D(0xFF)}));
    EXPECT_TRUE(HasRun(f, {C(0x18), D(1), D(0xFF)}));
    svRe2Fcb.Set(0xFB);
    svRe2Hsb.Set(0xF9);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    f = Frames(*trace);
    EXPECT_TRUE(HasRun(f, {C(0x18), D(0), D(0xFB)}));
    EXPECT_TRUE(HasRun(f, {C(0x18), D(1), D(0xF9)}));
}

// Against the simulator's part: Security's two bytes come back with a
// read into the settings, and an erase returns both to FFh.
TEST_F(Re2Serial, ThePartKeepsWhatSecurityWritesUntilAnErase) {
    board->InsertChip("AT89C51RE2", sim::MakeChipModel("AT89C51RE2"), "");
    ChipStart = BufStart = 0;
    ChipEnd = 0xFF;
    svRe2Fcb.Set(0xFB);
    svRe2Hsb.Set(0xF9);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    svRe2Fcb.Set(0x00);
    svRe2Hsb.Set(0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svRe2Fcb.Get(), 0xFB);
    EXPECT_EQ(svRe2Hsb.Get(), 0xF9);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svRe2Fcb.Get(), 0xFF);
    EXPECT_EQ(svRe2Hsb.Get(), 0xFF);
    EXPECT_FALSE(board->AnySupplyOn());
}

// Against the simulator's part: with FLB1 programmed the code no longer
// reads back nor verifies, and a Security write of FFh does not free it;
// the erase does, and the part then programs and reads back again.
TEST_F(Re2Serial, ASecuredPartNoLongerReadsBackUntilAnErase) {
    board->InsertChip("AT89C51RE2", sim::MakeChipModel("AT89C51RE2"), "");
    ChipStart = BufStart = 0;
    ChipEnd = 0xFF;
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    const auto program = [&] {
        for (std::uint32_t a = 0; a <= 0xFF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ 0x5A));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    };
    const auto readsBack = [&] {
        for (std::uint32_t a = 0; a <= 0xFF; ++a) SetBufByte(a, 0);
        if (Run(kCmdRead) != 1) return false;
        for (std::uint32_t a = 0; a <= 0xFF; ++a)
            if (GetBufByte(a) != static_cast<std::uint8_t>(a ^ 0x5A)) return false;
        return true;
    };
    program();
    ASSERT_TRUE(readsBack()) << ui.LogText();
    svRe2Fcb.Set(0xFF);
    svRe2Hsb.Set(0xFD);  // FLB1
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_FALSE(readsBack()) << "a secured part read back";
    EXPECT_EQ(svRe2Hsb.Get(), 0xFD) << "HSB still reads";
    program();  // rewrites the buffer; the read above left it zero
    EXPECT_NE(Run(kCmdVerify), 1) << "a secured part verified";
    svRe2Hsb.Set(0xFF);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_FALSE(readsBack()) << "a Security write unlocked the part";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    program();
    EXPECT_TRUE(readsBack()) << "the erase did not free the part\n" << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

// FLB0 alone stops code writes but not reads: a program of a locked part
// leaves the erased flash, which reads back as FFh and fails the verify.
TEST_F(Re2Serial, TheFirstLockLevelStopsWritesOnly) {
    board->InsertChip("AT89C51RE2", sim::MakeChipModel("AT89C51RE2"), "");
    ChipStart = BufStart = 0;
    ChipEnd = 0xFF;
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    svRe2Fcb.Set(0xFF);
    svRe2Hsb.Set(0xFE);  // FLB0
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    FillBuf(0, 0xFF, 0x00);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_NE(Run(kCmdVerify), 1);
    FillBuf(0, 0xFF, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x10), 0xFF);
    EXPECT_EQ(svRe2Hsb.Get(), 0xFE);
}

TEST_F(Re2Serial, OtherPackagesAndASilentPartAreRefused) {
    CurDev.PinStyle = 21;  // DIP40
    EXPECT_EQ(Run(kCmdRead), -1);
    for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << e.text;
    CurDev.PinStyle = 56;
    board->InsertChip("AT89C51RE2", nullptr, "");
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("SYNC Fail."));
}

}  // namespace
}  // namespace fennick::test
