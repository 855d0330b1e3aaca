// The clocked serial 8051 parts with a hardware byte, checked by their
// decoded frames: command and data frames are read back from the pin trace
// (a start bit low on a rising clock edge, eight bits least significant
// first, a stop bit high; the frame line low at the start bit marks a
// command). A small responder in the socket answers the sync on the frame
// line and, whenever the programmer lets the data line go, holds it low
// (ready) and then shifts out one fixed byte, most significant bit first,
// on the following clocks.
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/socket_chip.h"
#include "hw/family_bench.h"
#include "sim/chip_model.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

struct Wiring {
    int data, frame, clock;
};
constexpr Wiring k356Soic24{21, 19, 25};
constexpr Wiring k347Soic16{17, 18, 24};

class Responder : public sim::ChipModel {
public:
    Responder(Wiring w, std::uint8_t answer, bool neverReady = false)
        : w_(w), answer_(answer), neverReady_(neverReady) {}
    void PinsChanged(sim::SocketPins& s) override {
        const bool powered = s.Millivolts(36) > 0 || s.Millivolts(2 + 14) > 0 || AnyVcc(s);
        const int clock = s.DrivenLevel(w_.clock) == 1 ? 1 : 0;
        if (s.DrivenLevel(w_.data) >= 0)
            bit_ = 0;  // the programmer holds the line
        else if (clock == 1 && lastClock_ == 0)
            bit_ = bit_ >= 9 ? 1 : bit_ + 1;  // a byte of a stream follows its last clock
        lastClock_ = clock;
        s.Drive(w_.frame, s.DrivenLevel(w_.frame) < 0 && powered ? 0 : -1);
        int level = -1;
        if (s.DrivenLevel(w_.data) < 0 && powered) level = bit_ >= 1 && bit_ <= 8 ? (answer_ >> (8 - bit_)) & 1 : 0;
        if (neverReady_ && level == 0) level = 1;
        s.Drive(w_.data, level);
    }
    std::vector<std::uint8_t>& Array() override { return array_; }

private:
    static bool AnyVcc(sim::SocketPins& s) {
        for (int p = 1; p <= 48; ++p)
            if (s.Millivolts(p) >= 4000 && p != 1) return true;
        return false;
    }
    Wiring w_;
    std::uint8_t answer_;
    bool neverReady_;
    int bit_ = 0, lastClock_ = 0;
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

std::vector<Frame> Frames(const sim::Trace& trace, Wiring w) {
    std::vector<Frame> frames;
    int data = 2, frame = 2, clock = 0;
    int bit = -1, value = 0;
    bool command = false;
    for (const auto& e : trace.Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == w.data) data = e.b;
        if (e.a == w.frame) frame = e.b;
        if (e.a != w.clock) continue;
        const bool rise = e.b == 1 && clock == 0;
        clock = e.b;
        if (!rise) continue;
        if (bit < 0) {
            if (data == 0) {
                command = frame == 0;
                bit = 0, value = 0;
            }
        } else if (bit < 8) {
            if (data > 1)
                bit = -1;
            else
                value |= data << bit++;
        } else {
            if (data == 1) frames.push_back({command, value});
            bit = -1;
        }
    }
    return frames;
}

// How the link's lines move around each clock rise: for every command's
// start bit, whether the data line fell before the frame line; and the
// lengths of the runs of clocks given with the data line released (the
// part's read frames and the idle clocks).
struct LineOrder {
    std::vector<bool> dataFirst;
    std::vector<int> releasedRuns;
};
LineOrder OrderOf(const sim::Trace& trace, Wiring w) {
    LineOrder out;
    int data = 2, frame = 2, clock = 0, run = 0;
    std::size_t dataLowAt = 0, frameLowAt = 0, i = 0;
    for (const auto& e : trace.Events()) {
        ++i;
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == w.data && e.b != data) {
            data = e.b;
            if (data == 0) dataLowAt = i;
        }
        if (e.a == w.frame && e.b != frame) {
            frame = e.b;
            if (frame == 0) frameLowAt = i;
        }
        if (e.a != w.clock) continue;
        const bool rise = e.b == 1 && clock == 0;
        clock = e.b;
        if (!rise) continue;
        if (data == 2) {
            ++run;
            continue;
        }
        if (run > 0) out.releasedRuns.push_back(run);
        run = 0;
        if (data == 0 && frame == 0) out.dataFirst.push_back(dataLowAt < frameLowAt);
    }
    if (run > 0) out.releasedRuns.push_back(run);
    return out;
}

bool HasRun(const std::vector<Frame>& frames, const std::vector<Frame>& run) {
    return std::search(frames.begin(), frames.end(), run.begin(), run.end()) != frames.end();
}
int Count(const std::vector<Frame>& frames, Frame f) {
    return static_cast<int>(std::count(frames.begin(), frames.end(), f));
}

class HwByteSerial : public FamilyBench {
protected:
    void Use(const char* name, int model, int pinStyle, Wiring w, std::uint8_t answer) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.PinStyle == pinStyle) dev = &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        wiring = w;
        Seat(answer);
    }
    void Seat(std::uint8_t answer) {
        board->InsertChip(CurDevName, std::make_unique<Responder>(wiring, answer), "");
        trace->Clear();
    }
    std::vector<Frame> F() const { return Frames(*trace, wiring); }
    bool AnySwitchOn() const {
        const auto& ev = trace->Events();
        return std::any_of(ev.begin(), ev.end(),
                           [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
    }
    Wiring wiring{};
};

TEST_F(HwByteSerial, ReadIdSyncsThenReadsIdentityRowAndHardwareByte) {
    for (int model : {0, 4}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Use("AT89C51CC02", model, 220, k356Soic24, 0xBF);
        InitOpState();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        const auto f = F();
        EXPECT_TRUE(HasRun(f, {C(0x55), C(0xAA), C(0x0B), D(0), D(0x30), C(0x0B), D(0), D(0x31), C(0x0B), D(0), D(0x60),
                               C(0x0B), D(0), D(0x61), C(0x14), D(0), D(0)}))
            << ::testing::PrintToString(f);
        EXPECT_EQ(Count(f, C(0x14)), 128);
        EXPECT_TRUE(HasRun(f, {C(0x14), D(0), D(127), C(0x16)}));
        EXPECT_EQ(IdRd, 0xBFBF);
        EXPECT_EQ(OptBuf8[128], 0xBF);
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// The two parts keep their own line order on the shared link: a command's
// start bit takes the data line low before the frame line; a read frame is
// eight clocks with the line released, then the data line driven high for
// one clock on the flash part, one more clock released on the
// one-time-programmable part.
TEST_F(HwByteSerial, EachPartKeepsItsLineOrderOnTheLink) {
    struct Case {
        const char* name;
        int pinStyle;
        Wiring w;
        int readRun, reads;
    };
    for (const Case& c :
         {Case{"AT89C51CC02", 220, k356Soic24, 8, 4 + 128 + 1}, Case{"87C5103", 853, k347Soic16, 9, 4}}) {
        for (int model : {0, 4}) {
            SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(model));
            Use(c.name, model, c.pinStyle, c.w, 0xA5);
            InitOpState();
            ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
            const auto f = F();
            const auto order = OrderOf(*trace, wiring);
            EXPECT_EQ(order.dataFirst.size(), static_cast<std::size_t>(std::count_if(
                                                  f.begin(), f.end(), [](const Frame& x) { return x.command; })));
            EXPECT_THAT(order.dataFirst, ::testing::Each(true));
            const auto& runs = order.releasedRuns;
            EXPECT_GE(std::count(runs.begin(), runs.end(), c.readRun), c.reads) << ::testing::PrintToString(runs);
            EXPECT_EQ(std::count(runs.begin(), runs.end(), c.readRun == 8 ? 9 : 8), 0)
                << ::testing::PrintToString(runs);
        }
    }
}

// Each page takes the command pair of its own area, also a range that
// starts inside one and a blank page at an area's start.
TEST_F(HwByteSerial, ProgramChoosesTheCommandPairFromEachPagesAddress) {
    Use("AT89C51CC02", 4, 220, k356Soic24, 0xBF);
    FillBuf(0, 0x4FFF, 0xFF);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    ChipStart = BufStart = 0x4000;
    ChipEnd = 0x48FF;
    SetBufByte(0x4085, 0x12);  // the page at 4000h is blank
    SetBufByte(0x4803, 0x34);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    auto f = F();
    EXPECT_TRUE(HasRun(f, {C(0x91), D(0x40), D(0x85), D(0x12)})) << ::testing::PrintToString(f);
    EXPECT_TRUE(HasRun(f, {C(0x51), D(0x48), D(0x03), D(0x34)}));
    EXPECT_EQ(Count(f, C(0x93)), 1);
    EXPECT_EQ(Count(f, C(0x53)), 1);
    EXPECT_EQ(Count(f, C(0x11)) + Count(f, C(0x13)), 0);

    Seat(0xBF);
    ChipStart = BufStart = 0x100;
    ChipEnd = 0x17F;
    SetBufByte(0x101, 0x56);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    f = F();
    EXPECT_TRUE(HasRun(f, {C(0x11), D(0x01), D(0x01), D(0x56)})) << ::testing::PrintToString(f);
    EXPECT_EQ(Count(f, C(0x13)), 1);
    EXPECT_FALSE(board->AnySupplyOn());
    // The cell read back from a part that answers with it.
    Seat(0x56);
    SetBufByte(0x101, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x101), 0x56);
    EXPECT_FALSE(board->AnySupplyOn());
}

// A read from inside the code area is started at 0 and stepped there; the
// area at 4000h restarts the stream with its own commands. A good full read
// takes the options from the chip it read.
TEST_F(HwByteSerial, ReadRestartsAtEachAreaAndTakesTheOptionsFromTheChip) {
    Use("AT89C51CC02", 0, 220, k356Soic24, 0x7E);
    OptBuf8[512] = 0;
    ChipStart = BufStart = 0x3FFE;
    ChipEnd = 0x4003;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const auto f = F();
    EXPECT_TRUE(HasRun(f, {C(0x10), D(0), D(0), C(0x10), D(0), D(0), C(0x30)})) << ::testing::PrintToString(f);
    EXPECT_TRUE(HasRun(f, {C(0x90), D(0), D(0), C(0x90), D(0), D(0), C(0xB0)}));
    EXPECT_EQ(GetBufByte(0x3FFE), 0x7E);
    EXPECT_EQ(OptBuf8[512], 0x7E);
    EXPECT_EQ(OptBuf8[513], 1);  // lock bit 0 programmed
    EXPECT_EQ(OptBuf8[514], 1);
    EXPECT_EQ(OptBuf8[515], 0);
    EXPECT_EQ(OptBuf8[256], 0x7E);
}

// The erase of a secured part writes the factory row back; the hardware
// byte FFh-less-BLJB is written and checked against the chip.
TEST_F(HwByteSerial, EraseOfASecuredPartWritesTheFactoryRow) {
    Use("AT89C51CC02", 4, 220, k356Soic24, 0x00);
    EXPECT_EQ(Run(kCmdErase), -1) << "the responder's hardware byte does not follow the write";
    const auto f = F();
    EXPECT_TRUE(HasRun(f, {C(0x19), D(0xFF), C(0x1B)})) << ::testing::PrintToString(f);
    EXPECT_TRUE(HasRun(f, {C(0x59), D(0xFF), C(0x5B)}));
    EXPECT_TRUE(HasRun(f, {C(0xD1), D(0), D(48), D(0x58)}));
    EXPECT_TRUE(HasRun(f, {C(0xD1), D(0), D(49), D(0xD7)}));
    EXPECT_TRUE(HasRun(f, {C(0xD1), D(0), D(96), D(0xBB)}));
    EXPECT_TRUE(HasRun(f, {C(0xD1), D(0), D(0), D(0xFF), C(0xD1), D(0), D(1), D(0x3F)}));
    EXPECT_TRUE(HasRun(f, {C(0x17), D(0xBF), C(0x18), C(0x16)}));

    Seat(0xBF);
    EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(HasRun(F(), {C(0xD1), D(0), D(48), D(0xBF)})) << "an unsecured part keeps its own row";
}

// Security writes the rest of the row and the kept hardware-byte bits of the
// chip in the socket, not those of the chip that ReadId saw.
TEST_F(HwByteSerial, SecurityTakesTheRowAndKeptBitsOfTheChipInTheSocket) {
    Use("AT89C51CC02", 4, 220, k356Soic24, 0xFF);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    Seat(0x00);  // another chip, other bytes
    for (int i = 0; i < 6; ++i) OptBuf8[256 + i] = static_cast<std::uint8_t>(0xA0 + i);
    OptBuf8[512] = 0xFE;
    Run(kCmdSecurity);
    const auto f = F();
    EXPECT_TRUE(HasRun(f, {C(0xD1), D(0), D(5), D(0xA5), C(0xD1), D(0), D(6), D(0x00)})) << ::testing::PrintToString(f);
    EXPECT_TRUE(HasRun(f, {C(0x17), D(0xC6), C(0x18)})) << "bits 3..5 of the seated chip (0), the choice's others";
}

TEST_F(HwByteSerial, The87C5103ProgramsOnlyWhenItsSecurityBitIsClear) {
    Use("87C5103", 4, 853, k347Soic16, 0x00);  // bit 6 programmed: secured
    // Within one run, a read id that saw the bit programmed refuses Program
    // before any supply.
    SocketChip::Clear();
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    trace->Clear();
    EXPECT_EQ(CurAlgoOps.Program(), -1);
    EXPECT_FALSE(AnySwitchOn());
    SocketChip::Clear();
    Seat(0x00);
    FillBuf(0, 0xFFF, 0xFF);
    SetBufByte(0x123, 0x5A);
    ChipStart = BufStart = 0x120;
    ChipEnd = 0x127;
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    const auto secured = [&] {
        const std::string log = ui.LogText();
        int n = 0;
        for (auto at = log.find("Device is secured."); at != std::string::npos;
             at = log.find("Device is secured.", at + 1))
            ++n;
        return n;
    };
    const int before = secured();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_GT(secured(), before) << "read from the chip in this run";
    EXPECT_EQ(Count(F(), C(0x11)), 0);

    Seat(0xFF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    auto f = F();
    EXPECT_TRUE(HasRun(f, {C(0x11), D(0x01), D(0x23), D(0x5A)})) << ::testing::PrintToString(f);
    EXPECT_FALSE(board->AnySupplyOn());
    // The cell read back from a part that answers with it: the stream
    // started at 0 and stepped to the range, the byte at its own address.
    Seat(0x5A);
    SetBufByte(0x123, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(HasRun(F(), {C(0x10), D(0), D(0), C(0x10), D(0), D(0), C(0x30)}));
    EXPECT_EQ(GetBufByte(0x123), 0x5A);
    EXPECT_FALSE(board->AnySupplyOn());

    // The security bit read back unprogrammed fails Security.
    Seat(0xFF);
    EXPECT_EQ(Run(kCmdSecurity), -1);
    f = F();
    EXPECT_TRUE(HasRun(f, {C(0x17), D(0xBF)})) << ::testing::PrintToString(f);
    EXPECT_TRUE(HasRun(f, {C(0x16)}));
}

// A part that never pulls the data line low for its byte fails the read.
TEST_F(HwByteSerial, AReadWhoseByteNeverComesFails) {
    for (int model : {0, 4}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Use("AT89C51CC02", model, 220, k356Soic24, 0xFF);
        board->InsertChip(CurDevName, std::make_unique<Responder>(wiring, 0xFF, true), "");
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0xFF;
        EXPECT_EQ(Run(kCmdRead), -1) << ui.LogText();
    }
}

TEST_F(HwByteSerial, OtherPackagesAndASilentPartAreRefused) {
    Use("AT89C51CC02", 4, 220, k356Soic24, 0xFF);
    CurDev.PinStyle = 21;  // DIP40
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_FALSE(AnySwitchOn());
    Use("87C5103", 0, 853, k347Soic16, 0xFF);
    CurDev.PinStyle = 21;
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_FALSE(AnySwitchOn());

    Use("AT89C51CC02", 0, 220, k356Soic24, 0xFF);
    board->InsertChip(CurDevName, nullptr, "");
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("SYNC Fail."));
}

}  // namespace
}  // namespace fennick::test
