// The key-entry microcontrollers (422, 423, 424) against their chip models
// on a parallel-port and a USB model: each record's own key, pulses and
// page cycles by trace, a refused key, a refused layout, a stuck bit, a
// range inside a block and a user break.
#include "algo/mcu/key_entry_mcu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "hw/hw_func.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

// Pin levels through an operation, read back from the trace while VCC is on.
class KeyTrace {
public:
    explicit KeyTrace(const sim::Trace& t) : t_(t) {}

    // The value on the bus pins at each edge of the strobe to the level.
    std::vector<int> AtEdges(int strobe, int to, std::span<const int> bus) const {
        std::vector<int> out;
        Walk([&](int pin, int before, int now, const std::array<int, 49>& level) {
            if (pin != strobe || before != 1 - to || now != to) return;
            int v = 0;
            for (std::size_t i = 0; i < bus.size(); ++i) v |= (level[static_cast<std::size_t>(bus[i])] == 1) << i;
            out.push_back(v);
        });
        return out;
    }
    // Widths in microseconds of the high pulses of a pin.
    std::vector<std::uint64_t> HighPulses(int pin) const {
        std::vector<std::uint64_t> out;
        std::uint64_t from = 0;
        int level = -1;
        bool on = false;
        for (const auto& e : t_.Events()) {
            if (IsVcc(e)) on = e.b != 0;
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            if (on && level != 1 && e.b == 1) from = e.timeUs;
            if (on && level == 1 && e.b == 0) out.push_back(e.timeUs - from);
            level = e.b;
        }
        return out;
    }
    // Bytes shifted in on the rising clock after each start condition.
    std::vector<int> SerialBytes(int data, int clock) const {
        std::vector<int> out;
        int bits = -1, v = 0;
        Walk([&](int pin, int before, int now, const std::array<int, 49>& level) {
            const bool clockHigh = level[static_cast<std::size_t>(clock)] == 1;
            if (pin == data && clockHigh && before == 1 && now == 0) bits = 0, v = 0;
            if (pin == clock && before == 0 && now == 1 && bits >= 0 && bits < 8) {
                v = v << 1 | (level[static_cast<std::size_t>(data)] == 1);
                if (++bits == 8) out.push_back(v);
            }
        });
        return out;
    }
    // Whether the pin is driven low at some time while VCC is on.
    bool LowWhilePowered(int pin) const {
        bool low = false;
        Walk([&](int p, int, int now, const std::array<int, 49>&) { low = low || (p == pin && now == 0); });
        return low;
    }
    bool SwitchedOn() const {
        for (const auto& e : t_.Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }

private:
    static bool IsVcc(const sim::TraceEvent& e) {
        return e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos;
    }
    template <typename F>
    void Walk(F f) const {
        std::array<int, 49> level{};
        level.fill(-1);
        bool on = false;
        for (const auto& e : t_.Events()) {
            if (IsVcc(e)) on = e.b != 0;
            if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
            const int before = level[static_cast<std::size_t>(e.a)];
            level[static_cast<std::size_t>(e.a)] = e.b;
            if (on) f(e.a, before, e.b, level);
        }
    }
    const sim::Trace& t_;
};

constexpr std::array<int, 4> kA0to3_42 = {32, 27, 26, 25};
constexpr std::array<int, 4> kA0to3_44 = {31, 26, 25, 24};
constexpr std::array<int, 4> kA0to3_S1 = {4, 5, 6, 7};

class KeyEntry : public CatalogueBench {
protected:
    void Fill(std::uint32_t first, std::uint32_t n, std::uint8_t seed) {
        for (std::uint32_t i = 0; i < n; ++i) SetBufByte(first + i, static_cast<std::uint8_t>(i * 37 + seed));
    }
    void NoChecks() {
        svVfyAfterPgm.Set(0);
        svBlankBeforePgm.Set(0);
    }
    KeyTrace Pins() const { return KeyTrace(*trace); }
};

// 422: the address key 5, A, F, 0 strobed by enable before anything else,
// one 15 us program pulse a byte (blank bytes too), every byte back.
TEST_P(KeyEntry, NibbleKeyThenOnePulseAByte) {
    Use("KEYNIB-MCU42");
    Range(0, 3);
    Fill(0, 4, 1);
    SetBufByte(2, 0xFF);
    NoChecks();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto strobed = Pins().AtEdges(35, 0, kA0to3_42);
    ASSERT_GE(strobed.size(), 4u);
    EXPECT_EQ(std::vector<int>(strobed.begin(), strobed.begin() + 4), (std::vector<int>{0x5, 0xA, 0xF, 0x0}));
    const auto pulses = Pins().HighPulses(16);
    ASSERT_EQ(pulses.size(), 4u);
    for (auto us : pulses) EXPECT_GE(us, 15u);
    EXPECT_EQ(Chip()[0], GetBufByte(0));
    EXPECT_EQ(Chip()[3], GetBufByte(3));
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// On the 44-pin layout data bit 3 is on socket pin 46 and erase enable on 45;
// the erase is one pulse of 50 ms with erase enable high.
TEST_P(KeyEntry, The44PinLayoutAndItsErase) {
    Use("KEYNIB-MCU44");
    Range(0, 0);
    SetBufByte(0, 0xF7);
    NoChecks();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const std::array<int, 1> d3 = {46};
    EXPECT_EQ(Pins().AtEdges(37, 0, d3), (std::vector<int>{0}));  // the data latch saw D3 low
    EXPECT_EQ(Pins().AtEdges(34, 0, kA0to3_44).front(), 0x5);
    EXPECT_EQ(Chip()[0], 0xF7);
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Pins().HighPulses(45).size(), 1u);
    const auto pulses = Pins().HighPulses(15);
    ASSERT_EQ(pulses.size(), 1u);
    EXPECT_GE(pulses[0], 50000u);
    EXPECT_EQ(Chip()[0], 0xFF);
}

// 423: five key bytes on the key lines, then one page cycle of 128 strobes
// of 30 us a page; a range ending inside a page sends only its own bytes.
TEST_P(KeyEntry, SerialKeyThenPages) {
    Use("KEYPAGE-MCU0");
    Range(0, 0x17F);
    Fill(0, 0x180, 5);
    NoChecks();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Pins().SerialBytes(27, 28), (std::vector<int>{0x5A, 0xA5, 0xC3, 0x3C, 0x08}));
    EXPECT_EQ(Pins().HighPulses(13).size(), 3u);  // page-program enable, one a page
    const auto strobes = Pins().HighPulses(36);
    ASSERT_EQ(strobes.size(), 0x180u);
    EXPECT_GE(strobes.front(), 30u);
    for (std::uint32_t a : {0u, 0x7Fu, 0x80u, 0x17Fu}) EXPECT_EQ(Chip()[a], GetBufByte(a)) << a;
    EXPECT_EQ(Chip()[0x180], 0xFF);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    // The erase strobe is held for 200 ms.
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    const auto erase = Pins().HighPulses(12);
    ASSERT_EQ(erase.size(), 1u);
    EXPECT_GE(erase[0], 200000u);
    EXPECT_EQ(Chip()[0x80], 0xFF);
}

// A block read that starts inside a page sets the whole address again where
// it crosses into the next page.
TEST_P(KeyEntry, APageReadFromInsideAPage) {
    Use("KEYPAGE-MCU1");
    for (std::uint32_t a = 0x40; a < 0x140; ++a) Chip()[a] = static_cast<std::uint8_t>(a * 3);
    Range(0x40, 0x13F);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0x40; a < 0x140; ++a) ASSERT_EQ(GetBufByte(a), static_cast<std::uint8_t>(a * 3)) << a;
}

// Programming from inside a page starts with a short page: every byte lands
// in its own cell and the cells before the range stay blank.
TEST_P(KeyEntry, APageProgramFromInsideAPage) {
    Use("KEYPAGE-MCU0");
    Range(0x1C0, 0x2BF);
    Fill(0x1C0, 0x100, 11);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0x1C0; a < 0x2C0; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
    EXPECT_EQ(Chip()[0x1BF], 0xFF);
    EXPECT_EQ(Chip()[0x2C0], 0xFF);
}

// At power-up sub-algorithm 0 pulls socket pin 1 low, 1 pulls pin 2, and
// another value neither.
TEST_P(KeyEntry, TheSubAlgorithmPicksThePinPulledLowAtPowerUp) {
    struct Case {
        int subAlgo;
        bool pin1, pin2;
    } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}};
    for (const auto& c : cases) {
        Use("KEYNIB-MCU42");
        SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        Range(0, 3);
        trace->Clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(Pins().LowWhilePowered(1), c.pin1) << c.subAlgo;
        EXPECT_EQ(Pins().LowWhilePowered(2), c.pin2) << c.subAlgo;
    }
}

// 424: the serial key, then the address key; the byte range ends at 4095.
TEST_P(KeyEntry, BothKeysThenBytes) {
    Use("KEYDUAL-MCU1");
    Range(0xFFE, 0xFFF);
    Fill(0xFFE, 2, 9);
    NoChecks();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Pins().SerialBytes(30, 29), (std::vector<int>{0x5A, 0xA5, 0xC3, 0x3C, 0x08}));
    const auto nibbles = Pins().AtEdges(33, 0, kA0to3_S1);
    ASSERT_GE(nibbles.size(), 4u);
    EXPECT_EQ(std::vector<int>(nibbles.begin(), nibbles.begin() + 4), (std::vector<int>{0x5, 0xA, 0xF, 0x0}));
    EXPECT_EQ(Pins().HighPulses(15).size(), 2u);
    EXPECT_EQ(Chip()[0xFFF], GetBufByte(0xFFF));
}

// 424 programs and reads on to 4095 whatever ChipEnd says; 422 stops at it.
TEST_P(KeyEntry, The424RangeEndsAt4095) {
    for (const char* name : {"KEYDUAL-MCU0", "KEYNIB-MCU42"}) {
        Use(name);
        Range(0, 0xFF);
        Fill(0, 0x1000, 4);
        NoChecks();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const bool to4095 = std::string(name) == "KEYDUAL-MCU0";
        EXPECT_EQ(Chip()[0xFFF], to4095 ? GetBufByte(0xFFF) : 0xFF) << name;
        EXPECT_EQ(Chip()[0xFF], GetBufByte(0xFF)) << name;
    }
}

// A range that starts inside a 256-byte block drives its high address byte
// at the first address: the bytes land in their own cells.
TEST_P(KeyEntry, ARangeInsideABlockReachesItsOwnCells) {
    Use("KEYNIB-MCU44");
    Range(0x1280, 0x12FF);
    Fill(0x1280, 0x80, 3);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x1280], GetBufByte(0x1280));
    EXPECT_EQ(Chip()[0x12FF], GetBufByte(0x12FF));
    EXPECT_EQ(Chip()[0x0080], 0xFF);
}

// A chip that waits for another key stays out of its mode: programming
// fails its verify and the chip keeps its blank cells.
TEST_P(KeyEntry, ARefusedKeyProgramsNothing) {
    for (const char* name : {"KEYNIB-MCU42", "KEYPAGE-MCU0", "KEYDUAL-MCU0"}) {
        Use(name);
        faults->wrongId = true;
        Range(0, 0x7F);
        Fill(0, 0x80, 7);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(1);
        EXPECT_EQ(Run(kCmdProgram), -1) << name << ui.LogText();
        EXPECT_EQ(Chip()[1], 0xFF) << name;
    }
}

// A stuck bit fails the verify at its address.
TEST_P(KeyEntry, AStuckBitFailsAtItsAddress) {
    Use("KEYDUAL-MCU0");
    Range(0, 0xFF);
    Fill(0, 0x100, 2);
    SetBufByte(0x42, 0x00);
    faults->stuckBitAddr = 0x42;
    faults->stuckBitMask = 0x10;
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(1);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x42u);
}

// A package or sub-algorithm without pin roles is refused before any supply.
TEST_P(KeyEntry, AnUnlistedLayoutIsRefusedUnpowered) {
    struct Case {
        const char* device;
        int pinStyle;  // 0: keep the package
        int subAlgo;   // -1: keep it
    } cases[] = {{"KEYNIB-MCU42", 21, -1}, {"KEYPAGE-MCU0", 0, 2}, {"KEYDUAL-MCU1", 0, 5}};
    for (const auto& c : cases) {
        Use(c.device);
        if (c.pinStyle) CurDev.PinStyle = c.pinStyle;
        if (c.subAlgo >= 0) SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        for (int command : {kCmdRead, kCmdProgram, kCmdErase}) {
            trace->Clear();
            ui.log.clear();
            EXPECT_EQ(Run(command), -1) << c.device << " " << command;
            EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
            EXPECT_FALSE(Pins().SwitchedOn()) << c.device << " " << command;
        }
    }
}

// A confirmed abort ends a read with a user break.
TEST_P(KeyEntry, AUserBreakIsPassedOn) {
    Use("KEYNIB-MCU42");
    Range(0, 0x7FFF);
    ui.answers.assign(4, true);
    AbortReq = 1;
    EXPECT_EQ(Rd_422(2), 3);
    AbortReq = 0;
}

INSTANTIATE_TEST_SUITE_P(Models, KeyEntry, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
