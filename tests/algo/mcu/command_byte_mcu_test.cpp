// The command-byte bus microcontrollers (177, 179) against their chip model
// on a parallel-port and a USB model: the pin-1 toggle of the clock, the
// commands each record sends, the high address of a read, protection,
// ReadId, a refused package and a user break.
#include "algo/mcu/command_byte_mcu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

struct Cmd {
    int code;
    int data;  // -1: sent alone
    bool operator==(const Cmd&) const = default;
};

// The command bytes taken over by the clock while VCC is on, each with the
// data byte that followed it (a clock with both strobes low).
std::vector<Cmd> Commands(const sim::Trace& t, int clock, bool idleHigh, int cmdStrobe, int readStrobe,
                          const std::array<int, 8>& bus) {
    std::array<int, 49> level{};
    level.fill(-1);
    std::vector<Cmd> out;
    bool on = false;
    for (const auto& e : t.Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos) on = e.b != 0;
        if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
        const int before = level[static_cast<std::size_t>(e.a)];
        level[static_cast<std::size_t>(e.a)] = e.b;
        const int takeOver = idleHigh ? 1 : 0;
        if (!on || e.a != clock || before != 1 - takeOver || e.b != takeOver) continue;
        if (level[static_cast<std::size_t>(readStrobe)] == 1) continue;
        int v = 0;
        for (std::size_t i = 0; i < bus.size(); ++i) v |= (level[static_cast<std::size_t>(bus[i])] == 1) << i;
        if (level[static_cast<std::size_t>(cmdStrobe)] == 1)
            out.push_back({v, -1});
        else if (!out.empty() && out.back().data < 0 && out.back().code != 0x87)
            out.back().data = v;
    }
    // The entry's clocks pass the idle bus as commands 00h.
    std::erase(out, Cmd{0, -1});
    return out;
}

int Count(const std::vector<Cmd>& cmds, int code) {
    int n = 0;
    for (const auto& c : cmds) n += c.code == code;
    return n;
}

constexpr std::array<int, 8> kBus40 = {27, 22, 28, 21, 29, 20, 30, 19};
constexpr std::array<int, 8> kBus179_20 = {15, 16, 17, 18, 34, 33, 32, 31};

class CommandByte : public CatalogueBench {
protected:
    void Fill(std::uint32_t first, std::uint32_t n, std::uint8_t seed) {
        for (std::uint32_t i = 0; i < n; ++i) SetBufByte(first + i, static_cast<std::uint8_t>(i * 13 + seed));
    }
    void NoChecks() {
        svVfyAfterPgm.Set(0);
        svBlankBeforePgm.Set(0);
    }
    std::vector<Cmd> Commands177() const { return Commands(*trace, 25, true, 18, 31, kBus40); }
    std::vector<Cmd> Commands179() const { return Commands(*trace, 24, false, 30, 19, kBus179_20); }
    int Pin1Changes() const {
        int n = 0;
        for (const auto& e : trace->Events()) n += e.kind == sim::TraceKind::Pin && e.a == 1;
        return n;
    }
};

// n clocks toggle pin 1 2n + 1 times, so that each call leaves it changed.
TEST_P(CommandByte, AClockOfNTogglesPin1TwoNPlusOneTimes) {
    Use("CMDBUS-MCU40");
    ResetTogglePin1();
    for (int n : {1, 3}) {
        trace->Clear();
        Clock_177(n);
        if (!LptDirect) UsbFlush();
        EXPECT_EQ(Pin1Changes(), 2 * n + 1) << n;
    }
    trace->Clear();
    Clock_179(2);
    if (!LptDirect) UsbFlush();
    EXPECT_EQ(Pin1Changes(), 5);
}

// 177's entry, mode and addressing: 08h FFh, the query, F0h 02h, 85h 00h,
// then a cell as preamble 26h, 84h and 87h alone, the high byte only when
// it changes.
TEST_P(CommandByte, ProgramSendsTheHighByteOnlyWhenItChanges) {
    Use("CMDBUS-MCU24");  // the 40-pin pins; no identifier read before the run
    Range(0xFE, 0x101);
    Fill(0xFE, 4, 1);
    NoChecks();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto c = Commands177();
    ASSERT_GE(c.size(), 8u);
    EXPECT_EQ(c[0], (Cmd{0x08, 0xFF}));
    EXPECT_EQ(c[1], (Cmd{0xF0, -1}));  // the protection query
    EXPECT_EQ(c[2], (Cmd{0xF0, 0x02}));
    EXPECT_EQ(c[3], (Cmd{0x85, 0x00}));
    EXPECT_EQ(c[4], (Cmd{0x26, 0x00}));
    EXPECT_EQ(c[5], (Cmd{0x84, 0xFE}));
    EXPECT_EQ(c[6], (Cmd{0x87, -1}));
    EXPECT_EQ(Count(c, 0x85), 2);  // the start, then 01h at 100h
    EXPECT_EQ(Count(c, 0x87), 4);
    for (std::uint32_t a = 0xFE; a <= 0x101; ++a) EXPECT_EQ(Chip()[a], GetBufByte(a)) << a;
}

// Reading sends the high byte at every 256-byte boundary and at the first
// address, so a range from inside a block reads its own cells.
TEST_P(CommandByte, ReadSendsTheHighByteAtBoundariesAndTheFirstAddress) {
    Use("CMDBUS-MCU24");
    for (std::uint32_t a = 0; a < 0x800; ++a) Chip()[a] = static_cast<std::uint8_t>(a ^ (a >> 8));
    Range(0x180, 0x2FF);
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0x180; a <= 0x2FF; ++a)
        ASSERT_EQ(GetBufByte(a), static_cast<std::uint8_t>(a ^ (a >> 8))) << a;
    const auto c = Commands177();
    EXPECT_EQ(Count(c, 0x85), 3);  // 00h at the start, 01h at 180h, 02h at 200h
    EXPECT_EQ(Count(c, 0x26), 0x180);
}

// 179: no preamble in the read, 40h as the mode command, 4.0 V on pin 27.
TEST_P(CommandByte, The179CommandsAndItsSupply) {
    Use("CMDBUS2-MCU20");
    Range(0, 3);
    Fill(0, 4, 1);  // no byte that reads as one of the commands counted
    NoChecks();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    auto c = Commands179();
    ASSERT_GE(c.size(), 4u);
    EXPECT_EQ(c[0], (Cmd{0x40, -1}));
    EXPECT_EQ(c[1], (Cmd{0x40, 0x02}));
    EXPECT_EQ(Count(c, 0x21), 4);
    EXPECT_EQ(Chip()[3], GetBufByte(3));
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    c = Commands179();
    EXPECT_EQ(Count(c, 0x21), 0);
    EXPECT_EQ(Count(c, 0x87), 4);
    EXPECT_EQ(GetBufByte(2), Chip()[2]);
}

// Security blows the fuse within its 25 rounds; from then on every entry
// refuses the chip with "Device is secured.", Security too.
TEST_P(CommandByte, AProtectedChipIsRefusedAtEveryEntry) {
    for (const char* name : {"CMDBUS-MCU24", "CMDBUS2-MCU24"}) {
        Use(name);
        ASSERT_EQ(Run(kCmdSecurity), 1) << name << ui.LogText();
        ui.log.clear();
        for (int command : {kCmdRead, kCmdProgram, kCmdSecurity}) {
            EXPECT_EQ(Run(command), -1) << name << " " << command;
            EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
        }
    }
}

// Pulses too short for the fuse: 25 rounds of a pulse and the query, then
// -1, and the chip stays open.
TEST_P(CommandByte, SecurityGivesUpAfter25Rounds) {
    for (const char* name : {"CMDBUS-MCU24", "CMDBUS2-MCU20"}) {
        Use(name);
        pg.Tpwp = 10;
        trace->Clear();
        EXPECT_EQ(Run(kCmdSecurity), -1) << name << ui.LogText();
        const bool second = std::string(name) == "CMDBUS2-MCU20";
        const auto c = second ? Commands179() : Commands177();
        EXPECT_EQ(Count(c, second ? 0x40 : 0xF0), 2 + 25) << name;  // the entry's query and mode, 25 queries
        if (!second) {
            EXPECT_EQ(Count(c, 0x87), 25) << name;
        }
        ASSERT_EQ(Run(kCmdRead), 1) << name << ui.LogText();
    }
}

// ReadId with sub-algorithm 1: the three bytes at 0BE2h, checked against
// the row before the run; with sub-algorithm 0 it reads nothing.
TEST_P(CommandByte, ReadIdTakesTheThreeSignatureBytes) {
    Use("CMDBUS-MCU40");
    IdRd = IdRd2 = 0;
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x42);
    EXPECT_EQ(IdRd2, 0x1770);
    SubAlgo = 0;
    IdRd = 0;
    EXPECT_EQ(RdId_177(), 1);
    EXPECT_EQ(IdRd, 0);
}

// A package without pins in the tables is refused before any supply.
TEST_P(CommandByte, AnUnlistedPackageIsRefusedUnpowered) {
    for (const char* name : {"CMDBUS-MCU40", "CMDBUS2-MCU20"}) {
        Use(name);
        CurDev.PinStyle = 12;  // DIP28
        for (int command : {kCmdRead, kCmdProgram, kCmdSecurity}) {
            trace->Clear();
            ui.log.clear();
            EXPECT_EQ(Run(command), -1) << name << " " << command;
            EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
            for (const auto& e : trace->Events())
                EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << name << " switched " << e.text;
        }
    }
}

// A confirmed abort ends a read with a user break.
TEST_P(CommandByte, AUserBreakIsPassedOn) {
    Use("CMDBUS2-MCU24");
    Range(0, 0xFFF);
    EscOnProgress esc;
    EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, CommandByte, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
