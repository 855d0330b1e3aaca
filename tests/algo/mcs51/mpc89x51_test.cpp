// The MPC89x51 flash 8051 on the simulated programmer: the option registers
// travel between the chip and the settings (a full read takes them first,
// Security writes both), LOCK secures the code until the erase, the supply
// is held to 4.5 V for writes and 4.0 V for reads, a range that starts
// inside a 256-byte block is addressed from its first byte, and a package
// without the 40- or 44-pin wiring is refused before any supply.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "platform/file_io.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

class Mpc89x51 : public FamilyBench {
protected:
    void Use(const char* name, int model, int pinStyle) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.PinStyle == pinStyle) dev = dev ? dev : &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svMPC89x51Opt[0].Set(0xFF);
        svMPC89x51Opt[1].Set(0xFF);
    }
    sim::Mcs51State& State() { return dynamic_cast<sim::Mcs51State&>(*board->Sock().chip); }
    int SwitchOns(const char* what) const {
        const auto& ev = trace->Events();
        return static_cast<int>(std::count_if(ev.begin(), ev.end(), [&](const sim::TraceEvent& e) {
            return e.kind == sim::TraceKind::Switch && e.b && e.text.find(what) != std::string::npos;
        }));
    }
    void Fill(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + 3));
    }
};

TEST_F(Mpc89x51, OptionRegistersGoToTheChipAtSecurityAndComeBackOnAFullRead) {
    for (int model : {0, 4}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Use("MPC89E52", model, 21);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        // LOCK (bit 0) left at 1: both registers are written all the same.
        svMPC89x51Opt[0].Set(0xDD);
        svMPC89x51Opt[1].Set(0x6E);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(State().Option(0), 0xDD);
        EXPECT_EQ(State().Option(1), 0x6E);

        svMPC89x51Opt[0].Set(0);
        svMPC89x51Opt[1].Set(0);
        Fill(0, 0x1FFF);
        FillBuf(0, 0x1FFF, 0xFF);
        trace->Clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(svMPC89x51Opt[0].Get(), 0xDD);
        EXPECT_EQ(svMPC89x51Opt[1].Get(), 0x6E);
        EXPECT_EQ(SwitchOns("vcc"), 2) << "the registers and the code each with a power cycle of their own";

        // The erase clears the registers together with the code.
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(State().Option(0), 0xFF);
        EXPECT_EQ(State().Option(1), 0xFF);
    }
}

// LOCK cleared: the code no longer reads back nor takes programming, until
// the erase frees it.
TEST_F(Mpc89x51, LockSecuresTheCodeUntilTheErase) {
    Use("MPC89E51", 4, 21);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Fill(0, 0xFF);
    svBlankBeforePgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svMPC89x51Opt[0].Set(0xFE);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    const std::uint8_t kept = Chip()[0x10];
    SetBufByte(0x10, 0x00);
    ChipStart = ChipEnd = BufStart = BufEnd = 0x10;
    svVfyAfterPgm.Set(0);
    Run(kCmdProgram);
    EXPECT_EQ(Chip()[0x10], kept);

    Fill(0, 0xFF);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svVfyAfterPgm.Set(1);
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// The strobes in the order and with the waits the part's write and erase
// cycles take: control-port bit i as "b<i>=<level>", each wait as "w<us>"
// (on the queued programmer, whose waits are exact; the direct one rounds
// them up to its timer, so there only the order counts).
TEST_F(Mpc89x51, WriteAndEraseStrobesKeepTheirOrderAndWaits) {
    for (int model : {0, 4}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Use("MPC89E51", model, 21);
        const bool waits = model == 4;
        const auto steps = [&] {
            std::vector<std::string> out;
            for (const auto& e : trace->Events()) {
                if (e.kind == sim::TraceKind::Pin && e.a >= 14 && e.a <= 21)
                    out.push_back("b" + std::to_string(e.a - 14) + "=" + std::to_string(e.b));
                if (e.kind != sim::TraceKind::Delay || !waits) continue;
                // A long wait given in pieces counts as one.
                if (!out.empty() && out.back()[0] == 'w')
                    out.back() = "w" + std::to_string(std::stoi(out.back().substr(1)) + e.a);
                else
                    out.push_back("w" + std::to_string(e.a));
            }
            return out;
        };
        const auto has = [&](const std::vector<std::string>& all, std::vector<std::string> run) {
            if (!waits) std::erase_if(run, [](const std::string& x) { return x[0] == 'w'; });
            return std::search(all.begin(), all.end(), run.begin(), run.end()) != all.end();
        };
        Fill(0x10, 0x10);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        auto st = steps();
        // The program mode's idle state (latch low, enable high, pulse low), then one write.
        EXPECT_TRUE(has(st, {"b4=0", "b1=1", "b2=0", "b4=1", "w5", "b1=0", "w10", "b2=1", "w40", "b2=0", "w1", "b4=0",
                             "w5", "b1=1"}))
            << ::testing::PrintToString(st);

        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        st = steps();
        const std::vector<std::string> chip{"b3=1", "w5", "b1=0", "w10000", "b3=0", "w5", "b1=1", "w1"};
        std::vector<std::string> twice = chip;
        twice.insert(twice.end(), chip.begin(), chip.end());
        EXPECT_TRUE(has(st, twice)) << ::testing::PrintToString(st);
        EXPECT_TRUE(has(st, {"b3=1", "w5", "b1=0", "w200000", "b3=0", "w100", "b1=1"})) << ::testing::PrintToString(st);
    }
}

// A 5 V row: writes at 4.5 V, reads at 4.0 V, never the row's 5.0 V.
TEST_F(Mpc89x51, TheSupplyIsCappedForWritesAndReads) {
    Use("MPC89E51", 4, 21);
    ASSERT_GT(pg.Vccp / 10, 45);
    auto levels = [&] {
        std::vector<int> mv;
        const auto& ev = trace->Events();
        for (const auto& e : ev)
            if (e.kind == sim::TraceKind::Supply && e.b > 0) mv.push_back(e.b);
        return mv;
    };
    Fill(0, 0xFF);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    auto mv = levels();
    EXPECT_NE(std::find(mv.begin(), mv.end(), 4500), mv.end()) << ::testing::PrintToString(mv);
    EXPECT_EQ(std::find(mv.begin(), mv.end(), 5000), mv.end()) << ::testing::PrintToString(mv);
    trace->Clear();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    mv = levels();
    EXPECT_NE(std::find(mv.begin(), mv.end(), 4000), mv.end()) << ::testing::PrintToString(mv);
    EXPECT_EQ(std::find(mv.begin(), mv.end(), 5000), mv.end()) << ::testing::PrintToString(mv);
}

// A range from 1F0h: the first bytes go to block 1 (high byte 01h), not to
// whatever the high lines held; on both kinds of programmer and in PLCC44.
TEST_F(Mpc89x51, ARangeInsideABlockIsAddressedFromItsFirstByte) {
    struct Case {
        const char* name;
        int model, pinStyle;
    };
    for (const Case& c : {Case{"MPC89E54", 0, 21}, Case{"MPC89E54", 4, 21}, Case{"MPC89E58", 8, 56}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model));
        Use(c.name, c.model, c.pinStyle);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Fill(0x1F0, 0x20F);
        svBlankBeforePgm.Set(1);
        svVfyAfterPgm.Set(1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = 0x1F0; a <= 0x20F; ++a) ASSERT_EQ(Chip()[a], static_cast<std::uint8_t>(a * 7 + 3)) << a;
        EXPECT_EQ(Chip()[0xF0], 0xFF);
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

// A program of our own, built with sdcc: Auto puts it in, a read gives it back.
TEST_F(Mpc89x51, AToolBuiltProgramComesBackUnchanged) {
    const std::string fixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/mcs51/";
    const auto image = ReadWholeFile(fixtures + "blink.bin", 1 << 16);
    ASSERT_TRUE(image);
    Use("MPC89E51", 4, 21);
    FillBuf(0, 0xFFF, 0xFF);
    ASSERT_EQ(LoadHexFile(fixtures + "blink.ihx", 0, 0), 1) << ui.LogText();
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0xFFF;
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    FillBuf(0, 0xFFF, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    std::vector<std::uint8_t> back(image->size());
    for (std::uint32_t a = 0; a < back.size(); ++a) back[a] = GetBufByte(a);
    EXPECT_EQ(back, *image);
}

TEST_F(Mpc89x51, OtherPackagesAreRefusedBeforeAnySupplyAndEscEndsWithABreak) {
    Use("MPC89E51", 4, 21);
    CurDev.PinStyle = 4;  // a 20-pin DIP
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_NE(ui.LogText().find("Wrong setting!"), std::string::npos) << ui.LogText();
    EXPECT_EQ(SwitchOns(""), 0);

    Use("MPC89E51", 0, 21);
    Fill(0, 0xFFF);
    svBlankBeforePgm.Set(0);
    EscOnProgress esc;
    SetFrontend(&esc);
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    SetFrontend(&ui);
}

}  // namespace
}  // namespace fennick::test
