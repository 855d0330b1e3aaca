// The pulse-programmed parallel records 183 and 432 by their trace on both
// kinds of programmer: the pulses a byte takes, the address on the pins, the
// supplies each record puts where, the security pulses of 183, and the
// package refusal of 432.
#include "algo/mcu/pulse_mcu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

struct Layout {
    const char* device;
    int pulsePin;
    std::array<int, 17> address;
    int addrBits;
    int vppPin;
};
constexpr std::array<int, 17> kAddr = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10};
constexpr std::array<int, 8> kData = {21, 22, 23, 25, 26, 27, 28, 29};

class PulseMcu : public NamedPartBench {
protected:
    void Part(const char* name, std::uint32_t first, std::uint32_t last) {
        Use(name);
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    // At each falling edge of the pulse pin: the address and data on the pins
    // and the millivolts of the VPP pin's channel.
    struct Pulse {
        std::uint32_t addr;
        int data;
        int vppMv;
        int vccMv;
    };
    std::vector<Pulse> Pulses(int pulsePin, int addrBits, int vppChannel, int vccChannel) const {
        std::array<int, 49> level{};
        std::array<int, 5> supply{};
        int was = -1;  // a falling edge counts only after the pin was driven high
        std::vector<Pulse> out;
        bool powered = false;  // VCC switched onto the part
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Supply && e.a >= 0 && e.a < 5) supply[static_cast<std::size_t>(e.a)] = e.b;
            if (e.kind == sim::TraceKind::Switch && e.text.rfind("vcc", 0) == 0) powered = e.b != 0;
            if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
            level[static_cast<std::size_t>(e.a)] = e.b;
            if (e.a != pulsePin) continue;
            if (e.b == 0 && was == 1 && powered) {
                Pulse p{0, 0, supply[static_cast<std::size_t>(vppChannel)],
                        supply[static_cast<std::size_t>(vccChannel)]};
                for (int i = 0; i < addrBits; ++i)
                    p.addr |= (level[static_cast<std::size_t>(kAddr[i])] == 1 ? 1u : 0u) << i;
                for (int i = 0; i < 8; ++i) p.data |= (level[static_cast<std::size_t>(kData[i])] == 1) << i;
                out.push_back(p);
            }
            was = e.b;
        }
        return out;
    }
    bool AnySwitchOn() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b) return true;
        return false;
    }
};

// 183: one byte inside a 256-byte block takes its pulses with the whole
// address on the pins (the high byte set at the range's first byte) and VPP
// from the package's pin 1 (socket 11, channel 1) at 12.5 V; blank bytes get
// none.
TEST_P(PulseMcu, Record183PulsesAByteAtItsAddress) {
    Part("PULSE-MCU-183", 0x1234, 0x1235);
    SetBufByte(0x1234, 0x5A);
    SetBufByte(0x1235, 0xFF);
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto pulses = Pulses(30, 15, 1, 4);
    ASSERT_GE(pulses.size(), 1u);
    for (const auto& p : pulses) {
        EXPECT_EQ(p.addr, 0x1234u);
        EXPECT_EQ(p.data, 0x5A);
        EXPECT_EQ(p.vppMv, 12500);
    }
    EXPECT_EQ(Chip()[0x1234], 0x5A);
    EXPECT_EQ(Chip()[0x1235], 0xFF);
    // The part programs only between 5.25 and 5.75 V: without the 0.5 V
    // under the device's 6.0 V nothing goes in.
    SubAlgo = 1;
    SetBufByte(0x1235, 0x00);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip()[0x1235], 0xFF);
}

// 183 security: every byte of the range gets one pulse with 00h and the
// mode pin low; the part then reads nothing back.
TEST_P(PulseMcu, Record183SecurityPulsesZerosOverTheRange) {
    Part("PULSE-MCU-183B", 0x0FE, 0x101);
    for (std::uint32_t a = 0xFE; a <= 0x101; ++a) SetBufByte(a, 0x3C);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    const auto pulses = Pulses(30, 15, 1, 4);
    ASSERT_EQ(pulses.size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pulses[i].addr, 0xFE + i);
        EXPECT_EQ(pulses[i].data, 0x00);
    }
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part no longer reads back";
}

// 432: VPP on socket pin 9 (channel 1) at 12.5 V for programming, the pulse
// on pin 39, A16 and A15 on pins 10 and 11.
TEST_P(PulseMcu, Record432ProgramsWithVppOnPin9) {
    Part("PULSE-MCU-432", 0x1A5F0, 0x1A5F0);
    SetBufByte(0x1A5F0, 0x81);
    svVfyAfterPgm.Set(1);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto pulses = Pulses(39, 17, 1, 4);
    ASSERT_GE(pulses.size(), 1u);
    EXPECT_EQ(pulses[0].addr, 0x1A5F0u);
    EXPECT_EQ(pulses[0].data, 0x81);
    EXPECT_EQ(pulses[0].vppMv, 12500);
    EXPECT_EQ(Chip()[0x1A5F0], 0x81);
    bool vpp9 = false;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Switch && e.a == 9 && e.b && e.text == "vpp") vpp9 = true;
    EXPECT_TRUE(vpp9);
}

// 432 on a package other than its 80-pin row, another 80-pin adapter
// included: "Wrong setting!" and no supply at all.
TEST_P(PulseMcu, Record432RefusesAnotherPackageUnpowered) {
    for (int row : {198, 1000}) {
        Part("PULSE-MCU-432", 0, 0xFF);
        CurDev.PinStyle = row;
        trace->Clear();
        ui.log.clear();
        for (int command : {kCmdRead, kCmdProgram}) EXPECT_EQ(Run(command), -1) << row << " " << command;
        EXPECT_FALSE(AnySwitchOn()) << row;
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << row << ui.LogText();
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PulseMcu, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
