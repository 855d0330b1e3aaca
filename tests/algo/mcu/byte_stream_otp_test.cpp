// The clocked byte-stream OTP record by its trace, and its read against a
// small fixture that plays a byte stream (the part itself has no model: the
// order in which it stores what Program sends is not known).
#include "algo/mcu/byte_stream_otp.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

constexpr int kClock = 14, kModeA = 35, kModeB = 33;
constexpr std::array<int, 8> kBus = {17, 18, 19, 20, 23, 24, 25, 26};

// Drives stream byte k after the k-th clock pulse that follows the four of
// the read entry (pin 35 high); nothing before.
std::vector<std::uint8_t> stream;
class StreamFixture : public sim::ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return stream; }
    sim::ProbePins Probe() const override { return {40, {20}, {40}}; }
    void PinsChanged(sim::SocketPins& s) override {
        const int clock = s.DrivenLevel(kClock);
        if (s.DrivenLevel(kModeA) != 1 || s.Millivolts(44) < 4500) {
            pulses_ = 0;
            for (int p : kBus) s.Drive(p, -1);
            clockWas_ = clock;
            return;
        }
        if (clockWas_ == 1 && clock == 0) ++pulses_;
        clockWas_ = clock;
        const int pos = pulses_ - 4;
        const std::uint8_t v = pos >= 0 && static_cast<std::size_t>(pos) < stream.size() ? stream[pos] : 0;
        for (std::size_t i = 0; i < kBus.size(); ++i) s.Drive(kBus[i], pos >= 0 && s.DrivenLevel(kBus[i]) < 0 ? (v >> i) & 1 : -1);
    }

private:
    int pulses_ = 0, clockWas_ = 0;
};
const sim::ChipModelRegistrar kFixture("BYTE-STREAM-OTP", [] { return std::make_unique<StreamFixture>(); });

class ByteStream : public NamedPartBench {
protected:
    void SetUp() override {
        NamedPartBench::SetUp();
        stream.assign(0x1000, 0);
        Use("BYTE-STREAM-OTP");
    }
    void Range(std::uint32_t n) {
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = n - 1;
    }
    // Rising edges of a pin, and the bus value at each rising clock edge.
    int Rises(int pin) const {
        int n = 0, level = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Pin && e.a == pin) {
                n += level != 1 && e.b == 1;
                level = e.b;
            }
        return n;
    }
    std::vector<int> BusAtClockRises() const {
        std::array<int, 49> level{};
        std::vector<int> out;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
            const int before = level[static_cast<std::size_t>(e.a)];
            level[static_cast<std::size_t>(e.a)] = e.b;
            if (e.a == kClock && before != 1 && e.b == 1) {
                int v = 0;
                for (std::size_t i = 0; i < kBus.size(); ++i) v |= (level[kBus[i]] == 1) << i;
                out.push_back(v);
            }
        }
        return out;
    }
};

// Read entry: 14 pulses on pin 33 and 4 on the clock; the even stream bytes
// then fill the first half of the buffer, the odd ones the second.
TEST_P(ByteStream, ReadDeinterleavesTheStream) {
    stream = {0x01, 0xA1, 0x02, 0xA2};
    Range(4);
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Rises(kModeB), 14);
    EXPECT_EQ(Rises(kClock), 4 + 4) << "the entry's four, then one a byte";
    EXPECT_EQ(GetBufByte(0), 0x01);
    EXPECT_EQ(GetBufByte(1), 0x02);
    EXPECT_EQ(GetBufByte(2), 0xA1);
    EXPECT_EQ(GetBufByte(3), 0xA2);
}

// Blank check passes with anything at buffer positions 800h-9FFh (odd
// stream positions 1, 3, ...) and fails at the first other byte not 00h.
TEST_P(ByteStream, BlankCheckPassesOverTheReservedWindow) {
    Range(0x1000);
    stream[1] = 0x55;      // buffer 800h
    stream[0x3FF] = 0x11;  // buffer 9FFh
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    stream[2] = 0x01;  // buffer 1
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_TRUE(ui.LogHas("Not blank at 000001h: 01h.")) << ui.LogText();
}

// Program: pin 35 high, two clock pulses, then every byte in address order
// with two pulses each; the reserved window goes out as 00h.
TEST_P(ByteStream, ProgramSendsTheBufferInOrderWithZerosInTheWindow) {
    Range(0x1000);
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + 1));
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto bus = BusAtClockRises();
    ASSERT_EQ(bus.size(), 2u + 1u + 2u * 0x1000u);  // entry pulses, the clock left high, two a byte
    for (std::uint32_t a : {0u, 1u, 0x7FFu, 0x800u, 0x9FFu, 0xA00u, 0xFFFu}) {
        const int want = a >= 0x800 && a <= 0x9FF ? 0 : static_cast<std::uint8_t>(a * 7 + 1);
        EXPECT_EQ(bus[3 + 2 * a], want) << a;
        EXPECT_EQ(bus[4 + 2 * a], want) << a;
    }
    bool vpp = false;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Switch && e.b && e.text.find("vpp") != std::string::npos) vpp = true;
    EXPECT_TRUE(vpp) << "the programming supply is on while programming";
}

// The stream cannot start inside the part: a range above 0 is refused
// before any supply.
TEST_P(ByteStream, ARangeAbove0IsRefusedUnpowered) {
    Range(0x100);
    ChipStart = 0x10;
    trace->Clear();
    for (int command : {kCmdRead, kCmdProgram}) EXPECT_EQ(Run(command), -1) << command;
    for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b) << e.text;
    EXPECT_TRUE(ui.LogHas("The byte stream starts at the first byte: the range must start at 0.")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, ByteStream, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
