#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

constexpr int kAlgo = 589;
constexpr int kVppPin = 32;  // package pin 20 of the 24-pin parts

class Ws57cPinBus : public FamilyBench {
protected:
    void UseDevice(const char* name, int package = 0, int model = 4) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.Algo == kAlgo && (package == 0 || e.PinStyle == package)) dev = &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = CurDev.Size - 1;
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        ui.traceVisible = true;
    }
    // A pattern with a whole 128-byte page left at FFh (the second one).
    void Pattern() {
        for (std::uint32_t i = 0; i < CurDev.Size; ++i)
            Buffer8[i] = i >= 0x80 && i < 0x100 ? 0xFF : static_cast<std::uint8_t>((i * 37 + 0x5A) & 0xFF);
        Buffer8[0x200] = 0xFF;
    }
    bool DbgHas(std::string_view text) const {
        for (const auto& l : ui.trace)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Programming pulses on a pin: closings of its VPP switch, with the
    // channel's level and the time it stayed closed.
    struct PulseSeen {
        int mv = 0;
        std::uint64_t us = 0;
    };
    std::vector<PulseSeen> Pulses(int pin) const {
        std::vector<PulseSeen> out;
        int level = 0;
        std::uint64_t since = 0;
        bool closed = false;
        const int channel = pin % 2 ? 1 : 2;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Supply && e.a == channel && closed) level = std::max(level, e.b);
            if (e.kind != sim::TraceKind::Switch || e.a != pin || e.text != "vpp") continue;
            if (e.b == 1 && !closed) {
                closed = true;
                since = e.timeUs;
                level = 0;
            } else if (e.b == 0 && closed) {
                closed = false;
                out.push_back({level, e.timeUs - since});
            }
        }
        return out;
    }
    bool AnySwitchClosed() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
};

// A fresh part reads all ones; programming clears what the buffer wants,
// verify and read give it back and the blank check then fails. Bytes of FFh
// get no pulse: a whole page of them is never touched. One part of each
// 24-pin kind, both package rows.
TEST_F(Ws57cPinBus, PartsRoundTripThroughTheirProgrammingPin) {
    const struct {
        const char* name;
        int package;
    } cases[] = {{"WS57C43", 629}, {"WS57C43C", 631}, {"WS57C49B", 631}, {"WS57C191", 631}, {"WS57C291B", 629}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.name, c.package);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], 0xFF) << a;
        Pattern();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        std::uint32_t wanted = 0;
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) wanted += Buffer8[a] != 0xFF;
        EXPECT_EQ(Pulses(kVppPin).size(), wanted);  // one pulse each: the model takes the first
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << "cell " << a;
        const std::vector<std::uint8_t> image(Buffer8, Buffer8 + CurDev.Size);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Buffer8[a], image[a]) << "read back " << a;
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
    }
}

// The pulse of each 24-pin sub-algorithm: the row's VPP on pin 20 (socket
// pin 32, channel 2) for the row's width, with VCC at the row's programming
// level (both in 0.1 V steps, so 12.75 V and 6.25 V come out at 12.7 V and
// 6.2 V).
TEST_F(Ws57cPinBus, ThePulseFollowsTheRow) {
    const struct {
        const char* name;
        int vppMv, vccMv;
        std::uint64_t us;
    } cases[] = {{"WS57C43", 13500, 5500, 5000}, {"WS57C49B", 12700, 6200, 150}, {"WS57C191B", 13500, 5600, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.name);
        ChipStart = BufStart = 0x40;
        ChipEnd = BufEnd = 0x41;
        Buffer8[0x40] = 0xA5;
        Buffer8[0x41] = 0xFF;
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x40], 0xA5);
        EXPECT_EQ(Chip()[0x41], 0xFF);
        const auto pulses = Pulses(kVppPin);
        ASSERT_EQ(pulses.size(), 1u);
        EXPECT_EQ(pulses[0].mv, c.vppMv);
        EXPECT_GE(pulses[0].us, c.us);
        EXPECT_LT(pulses[0].us, c.us + 100);
        int vcc = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Supply && e.a == 4) vcc = std::max(vcc, e.b);  // VCC socket pin 36
        EXPECT_EQ(vcc, c.vccMv);
        // The byte sits on the outputs 3 us before the switch closes, and the
        // channel goes back to 5.0 V once it opens.
        constexpr int kData[8] = {21, 22, 23, 25, 26, 27, 28, 29};
        int byte = 0;
        std::uint64_t lastData = 0, closedAt = 0;
        int rest = -1;
        bool closed = false, opened = false;
        for (const auto& e : trace->Events()) {
            if (!closed && e.kind == sim::TraceKind::Pin)
                for (int bit = 0; bit < 8; ++bit)
                    if (e.a == kData[bit] && e.b != 2) {
                        byte = e.b ? byte | 1 << bit : byte & ~(1 << bit);
                        lastData = e.timeUs;
                    }
            if (e.kind == sim::TraceKind::Switch && e.a == kVppPin && e.text == "vpp") {
                if (e.b == 1 && !closed) closed = true, closedAt = e.timeUs;
                if (e.b == 0 && closed) opened = true;
            }
            if (opened && rest < 0 && e.kind == sim::TraceKind::Supply && e.a == 2) rest = e.b;
        }
        EXPECT_EQ(byte, 0xA5);
        EXPECT_GE(closedAt - lastData, 3u);
        EXPECT_EQ(rest, 5000);
    }
}

// A bit that will not clear fails its byte after the tries: four pulses (a
// retry count of 5, whatever the selection set), the address reported. A
// cell already 0 where the buffer has 1 ends the run at once.
TEST_F(Ws57cPinBus, AStuckOrOverProgrammedBitFailsAtItsAddress) {
    UseDevice("WS57C49");
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0xFF;
    ChipEnd = BufEnd = 0x1FF;
    Buffer8[0x123] = 0x00;
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x04;
    pg.Retry = 25;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x123u);
    EXPECT_EQ(pg.Retry, 5);
    EXPECT_EQ(Pulses(kVppPin).size(), 4u);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000123h")) << ui.LogText();
    EXPECT_EQ(Chip()[0x123], 0x00);  // the other bits cleared, the stuck one reads 1
    faults->stuckBitMask = 0;

    Chip()[0x40] = 0x0F;
    Buffer8[0x40] = 0xF0;
    ChipStart = BufStart = 0x40;
    ChipEnd = BufEnd = 0x40;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(DbgHas("Bit over program error! Addr:40 read_d:00 pgm_d:F0")) << ui.LogText();
}

// Refused before any supply: a sub-algorithm without a map (read and
// program), and a program on a package whose programming pin is missing or
// is one of the bus lines (the 28-pin parts: pin 1 is A9 in their map, the
// PLCC rows name none). The DIP28 parts still read; the PLCC rows' adapter
// has no supply rule, so nothing is switched for them at all.
TEST_F(Ws57cPinBus, UnservedSettingsAreRefusedBeforeAnySupply) {
    UseDevice("WS57C43");
    SubAlgo = 9;
    for (int cmd : {kCmdRead, kCmdProgram}) {
        trace->Clear();
        EXPECT_EQ(Run(cmd), -1);
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        EXPECT_FALSE(AnySwitchClosed());
    }
    for (int package : {198, 675, 676, 677}) {
        SCOPED_TRACE(package);
        const char* name = package == 676 || package == 677 ? "WS57C71C" : "WS57C51";
        UseDevice(name, package);
        Buffer8[0] = 0x00;
        ChipEnd = BufEnd = 0;
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("no programming pin of its own")) << ui.LogText();
        EXPECT_FALSE(AnySwitchClosed());
        trace->Clear();
        const bool plcc = package == 675 || package == 677;
        EXPECT_EQ(Run(kCmdBlankCheck), plcc ? -1 : 1) << ui.LogText();  // no chip model: the socket reads all ones
        if (plcc) {
            EXPECT_FALSE(AnySwitchClosed());
        }
    }
}

// The rows' pinouts and pulses are not checked against the data sheets: a
// programmer that is real hardware gets nothing, not even the supplies.
TEST_F(Ws57cPinBus, TheRowsAreHeldBackFromARealProgrammer) {
    UseDevice("WS57C43", 629);
    ChipEnd = BufEnd = 0;
    Buffer8[0] = 0x00;
    UsePort(true);
    const int before = Transfers();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Transfers(), before) << "something was sent to the programmer";
    EXPECT_TRUE(ui.LogHas("WS57C43 is an unconfirmed device row")) << ui.LogText();
}

// A confirmed abort ends the program with 3 and the socket unpowered; the
// cells past it keep their blank value. Every row is for the simulated
// programmer only.
TEST_F(Ws57cPinBus, AnAbortEndsTheProgramWithUserBreak) {
    int rows = 0;
    for (const auto& e : DeviceList)
        if (e.Algo == kAlgo) {
            ++rows;
            EXPECT_TRUE(IsUnconfirmedDevice(e)) << e.Name;
        }
    EXPECT_EQ(rows, 17);
    UseDevice("WS57C191");
    for (std::uint32_t i = 0; i < CurDev.Size; ++i) Buffer8[i] = 0x00;
    EscOnProgress esc(49);  // ESC half way
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    EXPECT_EQ(Chip()[0], 0x00);
    EXPECT_EQ(Chip()[CurDev.Size - 1], 0xFF);
}

}  // namespace
}  // namespace fennick::test
