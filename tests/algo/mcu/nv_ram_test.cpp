#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class NvRamUsb : public FamilyBench {
protected:
    void UseDevice(const char* name, int algo, int package = -1, int model = 4) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.Algo == algo && (package < 0 || e.PinStyle == package)) dev = &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = CurDev.Size - 1;
    }
    void Pattern() {
        for (std::uint32_t i = 0; i < CurDev.Size; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 29 + 0x33);
    }
    // The end of an operation: VCC switched off (the programmer then parks
    // every pin).
    static bool PoweredOff(const sim::TraceEvent& e) {
        return e.kind == sim::TraceKind::Switch && e.b == 0 && e.text.rfind("vcc", 0) == 0;
    }
    // Levels driven on a socket pin while the part is powered.
    int PinSets(int pin) const {
        int n = 0;
        for (const auto& e : trace->Events()) {
            if (PoweredOff(e)) break;
            if (e.kind == sim::TraceKind::Pin && e.a == pin && e.b < 2) ++n;
        }
        return n;
    }
    // Buffer bytes past the 64 KB window.
    static void Put(std::uint32_t a, std::uint8_t v) {
        SetBufPage(a);
        Buffer8[a & 0xFFFF] = v;
    }
    static std::uint8_t Get(std::uint32_t a) {
        SetBufPage(a);
        return Buffer8[a & 0xFFFF];
    }
    bool AnySwitchClosed() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
};

// Program, verify and read back against the RAM models, in DIP and on the
// SOIC adapter.
TEST_F(NvRamUsb, RamsRoundTrip) {
    const struct {
        const char* name;
        int algo, package;
    } cases[] = {{"FM1808", 576, 12}, {"FM1808", 576, 508}, {"M48Z02", 584, 648}, {"M48Z08", 584, 640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " package " + std::to_string(c.package));
        UseDevice(c.name, c.algo, c.package);
        Pattern();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << "cell " << a;
        const std::vector<std::uint8_t> image(Buffer8, Buffer8 + CurDev.Size);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Buffer8[a], image[a]) << "read back " << a;
        Chip()[CurDev.Size / 2] ^= 0x10;
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.CurAddr, CurDev.Size / 2);
    }
}

// A range that starts inside a 256-byte block still sets the high address
// lines first, so the bytes land in their own cells.
TEST_F(NvRamUsb, ARangeStartingInsideABlockSetsTheHighAddress) {
    UseDevice("FM1808", 576, 12);
    Pattern();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0xA5;
    ChipStart = BufStart = 0x1234;
    ChipEnd = BufEnd = 0x1240;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0x1230; a < 0x1250; ++a) {
        const bool inRange = a >= 0x1234 && a <= 0x1240;
        EXPECT_EQ(Chip()[a] == 0xA5, inRange) << std::hex << a;
    }
}

// The timekeeper's clock registers count by themselves: a verify of an
// M48T02 leaves out the top eight bytes that lie in the range, an M48Z02 is
// compared whole, and a range of clock registers alone passes.
TEST_F(NvRamUsb, VerifySkipsOnlyTheClockRegistersInTheRange) {
    const struct {
        const char* name;
        std::uint32_t first, last;
        bool clockChanged;  // a byte of the top eight differs
        int result;
    } cases[] = {
        {"M48T02", 0, 2047, true, 1},     {"M48Z02", 0, 2047, true, -1},   {"M48T02", 2044, 2047, true, 1},
        {"M48T02", 2040, 2042, true, 1},  {"M48T02", 0, 3, false, 1},      {"M48T02", 2030, 2040, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.first) + ".." + std::to_string(c.last));
        UseDevice(c.name, 584);
        Pattern();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ChipStart = BufStart = c.first;
        ChipEnd = BufEnd = c.last;
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = Chip()[a];
        if (c.clockChanged) Buffer8[2041] ^= 0x01;
        EXPECT_EQ(Run(kCmdVerify), c.result) << ui.LogText();
    }
}

// The FM1608 has 13 address lines: socket pins 36 and 11 stay undriven.
TEST_F(NvRamUsb, The8KbFramLeavesTheTopAddressPinsAlone) {
    UseDevice("FM1608", 576, 12);
    ChipEnd = BufEnd = 0x2FF;
    trace->Clear();
    Run(kCmdRead);
    EXPECT_EQ(PinSets(36), 0);
    EXPECT_EQ(PinSets(11), 0);
    EXPECT_GT(PinSets(12), 0);  // A12
}

// A sub-algorithm without a pin list is refused before any supply.
TEST_F(NvRamUsb, AnUnlistedSubAlgorithmIsRefusedBeforeAnySupply) {
    for (const auto& [name, algo] : {std::pair{"FM1808", 576}, {"DS1286", 578}, {"DS1746", 582}, {"M48Z02", 584}}) {
        SCOPED_TRACE(name);
        UseDevice(name, algo);
        SubAlgo = 9;
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        EXPECT_EQ(ui.LogHas("Init() Wrong setting"), algo == 582 || algo == 584) << ui.LogText();
        EXPECT_FALSE(AnySwitchClosed());
    }
}

// The DS1286: a verify issues no read cycle for the clock registers 0-13
// whatever the range start; read covers them.
TEST_F(NvRamUsb, TheDs1286VerifyNeverReadsItsClockRegisters) {
    UseDevice("DS1286", 578);
    const auto oeLows = [this] {
        // Output enable (32) falling while chip enable (30) is low.
        int n = 0, ce = 1;
        for (const auto& e : trace->Events()) {
            if (PoweredOff(e)) break;
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == 30) ce = e.b;
            if (e.a == 32 && e.b == 0 && ce == 0) ++n;
        }
        return n;
    };
    for (std::uint32_t a = 0; a < 64; ++a) Buffer8[a] = 0xFF;
    const struct {
        std::uint32_t first;
        int cmd, cycles;
    } cases[] = {{0, kCmdVerify, 50}, {10, kCmdVerify, 50}, {20, kCmdVerify, 44}, {0, kCmdRead, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " cmd " + std::to_string(c.cmd));
        ChipStart = BufStart = c.first;
        ChipEnd = BufEnd = 63;
        trace->Clear();
        EXPECT_EQ(Run(c.cmd), 1) << ui.LogText();
        EXPECT_EQ(oeLows(), c.cycles);
    }
}

// The timekeepers round-trip with their clocks set running: the clock
// registers count on by themselves (the DS1286 in hundredths from its
// power-up wait, the DS1746 from 23:59:59 on 31 December 2099 into the next
// century), verify leaves them out and passes, read gives back what the
// chip holds, and a changed user byte fails the verify at its address.
TEST_F(NvRamUsb, TheTimekeepersRoundTripWithTheirClocksRunning) {
    const struct {
        const char* name;
        int algo;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> clock;  // address, value programmed
        std::uint32_t counted;  // a register that has counted on after the program
        std::uint32_t user;     // a user byte
    } cases[] = {
        // Control: century 20, W and R 0; seconds 59 (oscillator on) ... year 99.
        {"DS1746", 582,
         {{0x1FFF8, 0x20}, {0x1FFF9, 0x59}, {0x1FFFA, 0x59}, {0x1FFFB, 0x23}, {0x1FFFC, 0x05}, {0x1FFFD, 0x31},
          {0x1FFFE, 0x12}, {0x1FFFF, 0x99}},
         0x1FFF9, 0x1234},
        // Hundredths 0, seconds 0, 24-hour 10:00, 1 January 00, oscillator on, TE 1.
        {"DS1286", 578, {{0, 0x00}, {1, 0x00}, {2, 0x00}, {4, 0x10}, {6, 1}, {8, 1}, {9, 0x01}, {10, 0}, {11, 0x80}}, 0, 40},
        {"DS1746W", 582, {{0x1FFF8, 0x00}, {0x1FFF9, 0x80}}, 0, 0x1FFF7},  // oscillator stopped: nothing counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.name, c.algo);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) Put(a, static_cast<std::uint8_t>(a * 29 + 0x33));
        for (const auto& [a, v] : c.clock) Put(a, v);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        const bool counts = c.counted || c.algo == 578;
        if (counts) {
            EXPECT_NE(Chip()[c.counted], Get(c.counted)) << "the clock did not count";
        }
        std::vector<std::uint8_t> image(CurDev.Size);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) image[a] = Get(a), Put(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        // A running clock has counted on since the read took it.
        const std::vector<std::uint8_t> chip = Chip();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a)
            if (!counts || a != c.counted) {
                ASSERT_EQ(Get(a), chip[a]) << "read back " << a;
            }
        if (counts) {
            EXPECT_NE(Get(c.counted), image[c.counted]);
        }
        EXPECT_EQ(Get(c.user), image[c.user]);
        if (c.algo == 582 && c.counted) {
            // Into 2100: 00:00:00 on 1 January, century 21, battery flag set.
            EXPECT_EQ(Get(0x1FFF8) & 0x3F, 0x21);
            EXPECT_EQ(Get(0x1FFFB), 0x00);
            EXPECT_EQ(Get(0x1FFFD), 0x01);
            EXPECT_EQ(Get(0x1FFFE), 0x01);
            EXPECT_EQ(Get(0x1FFFF), 0x00);
            EXPECT_EQ(Get(0x1FFFC), 0x86);
        }
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) Put(a, image[a]);
        Chip()[c.user] ^= 0x10;
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.CurAddr, c.user);
    }
}

}  // namespace
}  // namespace fennick::test
