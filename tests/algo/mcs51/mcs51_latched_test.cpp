// The 8051 and 8748 kinds whose address is latched from a bus or a port,
// and the command-written flash, on the simulated programmer: the levels
// and pulse budgets of each algorithm, the security steps, the ranges that
// start inside a 256-byte block, and the refusal of packages without a pin
// map before any supply.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

class Mcs51Latched : public FamilyBench {
protected:
    void Use(const char* name, int model, int pinStyle = 0) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && (pinStyle == 0 || e.PinStyle == pinStyle)) dev = dev ? dev : &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
    }
    sim::Mcs51State& State() { return dynamic_cast<sim::Mcs51State&>(*board->Sock().chip); }
    // Falling edges (pulses) of a pin in the trace: high to low.
    int Pulses(int pin) const {
        int n = 0, last = -1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            if (e.b == 0 && last == 1) ++n;
            last = e.b;
        }
        return n;
    }
    bool AnySwitchOn() const {
        const auto& ev = trace->Events();
        return std::any_of(ev.begin(), ev.end(),
                           [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
    }
    // Programs the one cell a with value v (the range is that cell), the
    // program step alone.
    int ProgramCell(std::uint32_t a, std::uint8_t v) {
        ChipStart = ChipEnd = a;
        BufStart = BufEnd = a;
        SetBufByte(a, v);
        return ProgramOnly();
    }
    int ProgramOnly() {
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        const int r = Run(kCmdProgram);
        svBlankBeforePgm.Set(1);
        svVfyAfterPgm.Set(1);
        return r;
    }
    // The pulses of the strobe that the program step gave beyond those of a
    // step with nothing to program (set-up and power-down edges).
    int ProgramPulses(int strobe, const std::function<int()>& step) {
        const std::uint32_t a = ChipStart, e = ChipEnd;
        std::vector<std::uint8_t> keep;
        for (std::uint32_t i = BufStart; i <= BufEnd; ++i) keep.push_back(GetBufByte(i));
        FillBuf(BufStart, BufEnd, static_cast<std::uint8_t>(OpState.blankchar));
        trace->Clear();
        ProgramOnly();
        const int base = Pulses(strobe);
        ChipStart = a;
        ChipEnd = e;
        for (std::uint32_t i = BufStart; i <= BufEnd; ++i) SetBufByte(i, keep[i - BufStart]);
        trace->Clear();
        step();
        return Pulses(strobe) - base;
    }
};

// The 18 V kind raises EA and PROG to 18 V, the older kind to 23 V; VDD goes
// to the programming voltage for each pulse only. Bytes of 00h (the blank
// value) get no pulse.
TEST_F(Mcs51Latched, The8748RaisesProgAndVddForEachPulseOnly) {
    struct Case {
        const char* name;
        int mode, vdd;
    };
    for (const Case& c : {Case{"8748H", 180, 210}, Case{"8748", 230, 250}}) {
        for (int model : {0, 4}) {
            SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(model));
            Use(c.name, model);
            std::fill(Chip().begin(), Chip().end(), 0x00);  // a fresh part
            ChipStart = BufStart = 0;
            ChipEnd = BufEnd = 3;
            for (std::uint32_t a = 0; a < 4; ++a) SetBufByte(a, std::array<std::uint8_t, 4>{0x12, 0x00, 0x34, 0x56}[a]);
            trace->Clear();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            const Steps steps = StepsOf(*trace, {.writes = {}, .reads = {}, .switches = false, .supplies = {1, 2, 3}});
            const std::string mode = std::to_string(c.mode), vdd = std::to_string(c.vdd);
            EXPECT_GE(CountStep(steps, "L3=" + mode), 1) << Join(steps);
            // Each pulse: VDD up (the channel settles within 0.5 V), PROG up, PROG and VDD back to 5 V.
            int pulses = 0;
            for (std::size_t i = 1; i + 2 < steps.size(); ++i) {
                if (steps[i] != "L1=" + mode) continue;
                ++pulses;
                EXPECT_TRUE(steps[i - 1].starts_with("L2=") && std::stoi(steps[i - 1].substr(3)) >= c.vdd - 5)
                    << Join(steps);
                EXPECT_EQ(steps[i + 1], "L1=50");
                EXPECT_EQ(steps[i + 2], "L2=50");
            }
            EXPECT_EQ(pulses, 3) << Join(steps);
            EXPECT_EQ(Chip()[0], 0x12);
            EXPECT_EQ(Chip()[3], 0x56);
        }
    }
}

// The 4 KB kind keeps VDD at the programming voltage for the whole loop; a
// bit that reads 1 where the buffer has 0 ends the byte at its first pulse.
TEST_F(Mcs51Latched, The4KKindHoldsVddAndStopsAnOverProgrammedBit) {
    for (int model : {0, 4}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Use("EPROM48-4K", model);
        std::fill(Chip().begin(), Chip().end(), 0x00);
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0xFF;
        FillBuf(0, 0xFF, 0x5A);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        // The program step alone: the verify step powers up again.
        std::fill(Chip().begin(), Chip().end(), 0x00);
        trace->Clear();
        ASSERT_EQ(ProgramOnly(), 1) << ui.LogText();
        const Steps steps = StepsOf(*trace, {.writes = {}, .reads = {}, .switches = false, .supplies = {2}});
        const std::size_t up = FindRun(steps, {"L2=127"});
        ASSERT_LT(up, steps.size()) << Join(steps);
        EXPECT_EQ(std::find(steps.begin() + static_cast<std::ptrdiff_t>(up), steps.end(), "L2=50"), steps.end())
            << Join(steps);

        faults->stuckBitAddr = 0x123;
        faults->stuckBitMask = 0x10;
        ChipStart = ChipEnd = BufStart = BufEnd = 0x123;
        EXPECT_EQ(ProgramPulses(29, [&] { return ProgramCell(0x123, 0x01); }), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Program error")) << ui.LogText();
        faults->stuckBitMask = 0;
    }
}

// Security of the 4 KB kind: the bit behind cell 1Fh goes in once; a chip
// that already reads FFh there is reported as secured and fails.
TEST_F(Mcs51Latched, The4KKindSecuresOnceAndReportsASecuredChip) {
    Use("EPROM48-4K", 0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(State().Option(0), 0xFF);
    EXPECT_EQ(Run(kCmdSecurity), -1);
    EXPECT_TRUE(ui.LogHas(" Device Secured!")) << ui.LogText();
}

// Pulse budgets of a cell that never programs, per transport: the W78E378
// nine pulses, the OTP part with a latched high byte 24.
TEST_F(Mcs51Latched, ACellThatNeverProgramsGetsItsAlgorithmsPulseBudget) {
    struct Case {
        const char* name;
        int model, strobe, pulses;
    };
    for (const Case& c : {Case{"W78E378", 0, 10, 9}, Case{"W78E378", 4, 10, 9}, Case{"OTP51-LATCH-PLCC44", 0, 35, 24},
                          Case{"OTP51-LATCH-PLCC44", 4, 35, 24}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model));
        Use(c.name, c.model);
        std::fill(Chip().begin(), Chip().end(), 0xFF);
        faults->stuckBitAddr = 0x123;
        faults->stuckBitMask = 0x10;
        ChipStart = ChipEnd = BufStart = BufEnd = 0x123;
        int r = 0;
        EXPECT_EQ(ProgramPulses(c.strobe, [&] { return r = ProgramCell(0x123, 0x00); }), c.pulses);
        EXPECT_EQ(r, -1) << ui.LogText();
    }
}

// Ranges that start inside a 256-byte block: the high address byte (latched,
// or preset from ChipStart) is there from the first cell.
TEST_F(Mcs51Latched, ARangeStartingInsideABlockIsAddressedFromItsFirstCell) {
    struct Case {
        const char* name;
        int model;
        bool erase;
    };
    for (const Case& c : {Case{"W78E378", 4, true}, Case{"OTP51-LATCH-PLCC44", 0, false},
                          Case{"OTP51-LATCH-DIP40", 0, false}, Case{"FLASH51-CMD", 4, true}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model));
        Use(c.name, c.model, c.name == std::string("FLASH51-CMD") ? 21 : 0);
        if (c.erase) {
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        }
        const std::uint8_t blank = Chip()[0x1234];
        ChipStart = BufStart = 0x1234;
        ChipEnd = BufEnd = 0x12FF;
        for (std::uint32_t a = BufStart; a <= BufEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ 0x3C));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x1234], static_cast<std::uint8_t>(0x1234 ^ 0x3C));
        EXPECT_EQ(Chip()[0x12FF], static_cast<std::uint8_t>(0x12FF ^ 0x3C));
        EXPECT_EQ(Chip()[0x0034], blank);
    }
}

// The lock byte of each protect choice: "Lock Bit 1,2,3" programs 0 (197)
// or FCh (187), "None" changes nothing.
TEST_F(Mcs51Latched, TheProtectChoiceGivesTheLockByte) {
    struct Case {
        const char* name;
        const SvField<std::uint16_t>* field;
        int choice;
        std::uint8_t lock;
    };
    for (const Case& c :
         {Case{"OTP51-LATCH-PLCC44", &svProtect197, 0, 0x02}, Case{"OTP51-LATCH-PLCC44", &svProtect197, 2, 0x00},
          Case{"OTP51-LATCH-PLCC44", &svProtect197, 3, 0xFF}, Case{"OTP51-LATCH-DIP40", &svProtect187, 1, 0xFD},
          Case{"OTP51-LATCH-DIP40", &svProtect187, 2, 0xFC}, Case{"OTP51-LATCH-DIP40", &svProtect187, 3, 0xFF}}) {
        SCOPED_TRACE(std::string(c.name) + " choice " + std::to_string(c.choice));
        Use(c.name, 0);
        c.field->Set(static_cast<std::uint16_t>(c.choice));
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(State().Option(0), c.lock);
    }
}

// A secured part: the OTP lock byte at level 1 stops further programming,
// at level 2 the read-out too; the 4 KB kind's security bit stops both.
// Nothing in the programmer frees them.
TEST_F(Mcs51Latched, ASecuredPartNoLongerProgramsAndFromLevel2NoLongerReadsBack) {
    struct Case {
        const char* name;
        const SvField<std::uint16_t>* field;
        int choice;
        bool readsBack;
    };
    for (const Case& c :
         {Case{"OTP51-LATCH-PLCC44", &svProtect197, 0, true}, Case{"OTP51-LATCH-PLCC44", &svProtect197, 1, false},
          Case{"OTP51-LATCH-DIP40", &svProtect187, 2, false}, Case{"EPROM48-4K", nullptr, 0, false}}) {
        SCOPED_TRACE(std::string(c.name) + " choice " + std::to_string(c.choice));
        Use(c.name, 0);
        const std::uint8_t blank = Chip()[0];
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0xFF;
        for (std::uint32_t a = 0; a <= 0xFF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ 0xA5));
        ASSERT_EQ(ProgramOnly(), 1) << ui.LogText();
        if (c.field) c.field->Set(static_cast<std::uint16_t>(c.choice));
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), c.readsBack ? 1 : -1) << ui.LogText();
        EXPECT_EQ(ProgramCell(0x200, 0x5A), -1);
        EXPECT_EQ(Chip()[0x200], blank);
    }
}

// The DIP kind leaves blank bytes unpulsed; the command-written flash writes
// every byte (command and inverted value), blank ones too.
TEST_F(Mcs51Latched, BlankBytesAreSkippedByTheOtpKindButWrittenByTheCommandFlash) {
    Use("OTP51-LATCH-DIP40", 0);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 7;
    FillBuf(0, 7, 0xFF);
    SetBufByte(2, 0x12);
    SetBufByte(5, 0x34);
    EXPECT_EQ(ProgramPulses(34, [&] { return ProgramOnly(); }), 2);  // one pulse a byte
    EXPECT_EQ(Chip()[2], 0x12);

    Use("FLASH51-CMD", 0, 21);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 3;
    for (std::uint32_t a = 0; a < 4; ++a) SetBufByte(a, std::array<std::uint8_t, 4>{0xFF, 0x00, 0xA5, 0x00}[a]);
    trace->Clear();
    ASSERT_EQ(ProgramOnly(), 1) << ui.LogText();
    const int writes = Pulses(34);
    EXPECT_EQ(Chip()[0], 0xFF);
    EXPECT_EQ(Chip()[2], 0xA5);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillBuf(0, 3, 0x00);  // all blank: still every byte written
    trace->Clear();
    ASSERT_EQ(ProgramOnly(), 1) << ui.LogText();
    EXPECT_EQ(Pulses(34), writes);
}

// A command-written flash whose bit 7 never answers: the erase gives up
// after its waits with -1.
TEST_F(Mcs51Latched, AnEraseWhoseBit7NeverAnswersFails) {
    Use("FLASH51-CMD", 0, 21);
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
}

// Packages without a pin map: refused with the message, before any supply.
TEST_F(Mcs51Latched, APackageWithoutAPinMapIsRefusedBeforeAnySupply) {
    struct Case {
        const char* name;
        int pinStyle;
        const char* message;
    };
    for (const Case& c : {Case{"8749H", 56, "Not support yet!"}, Case{"EPROM48-4K", 56, "Not support yet!"},
                          Case{"W78E378", 21, "Wrong setting!"}, Case{"OTP51-LATCH-DIP40", 56, "no pin map"},
                          Case{"FLASH51-CMD", 13, "no 8051 pin map"}, Case{"W78E52B", 13, "no W78E5x pin map"}}) {
        SCOPED_TRACE(c.name);
        Use(c.name, 0);
        CurDev.PinStyle = c.pinStyle;
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_FALSE(AnySwitchOn());
        EXPECT_TRUE(ui.LogHas(c.message)) << ui.LogText();
    }
}

}  // namespace
}  // namespace fennick::test
