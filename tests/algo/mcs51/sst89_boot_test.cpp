// Flash 8051 parts whose blocks are chosen by block commands, on the
// simulated programmer: the boot block follows the main block after its
// own block command, the security byte of the chip in the socket decides
// what Erase takes, the lock steps of each choice reach the chip, and the
// failure paths end unpowered with the right result.
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "algo/mcs51/mcs51_families.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "platform/file_io.h"
#include "sim/chip_model.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

// A pulse of ALE/PROG as the socket saw it: the mode code, the address lines
// and the data lines (driven: any of them held by the programmer).
struct Pulse {
    int mode = 0;
    std::uint32_t addr = 0;
    int data = 0;
    bool driven = false;
};

// Socket pins of the 40-pin DIP (package pin n on socket pin n + 4).
constexpr int kProg = 34;
const std::vector<int> kMode{21, 20, 32, 31};  // P3.7, P3.6, P2.7, P2.6
const std::vector<int> kAddr{5, 6, 7, 8, 9, 10, 11, 12, 25, 26, 27, 28, 29, 30, 18, 19};
const std::vector<int> kData{43, 42, 41, 40, 39, 38, 37, 36};

std::vector<Pulse> Pulses(const sim::Trace& t) {
    std::map<int, int> level;
    auto bits = [&](const std::vector<int>& pins) {
        int v = 0;
        for (std::size_t i = 0; i < pins.size(); ++i)
            if (level.count(pins[i]) == 0 || level[pins[i]] != 0) v |= 1 << i;
        return v;
    };
    std::vector<Pulse> out;
    int vccOn = 0;
    for (const auto& e : t.Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos) vccOn += e.b ? 1 : -1;
        if (e.kind != sim::TraceKind::Pin) continue;
        const int before = level.count(e.a) ? level[e.a] : 2;
        level[e.a] = e.b;
        if (e.a == kProg && vccOn > 0 && e.b == 0 && before != 0)
            out.push_back({bits(kMode), static_cast<std::uint32_t>(bits(kAddr)), bits(kData),
                           std::any_of(kData.begin(), kData.end(),
                                       [&](int pin) { return level.count(pin) != 0 && level[pin] != 2; })});
    }
    return out;
}
std::vector<int> ModesOf(const std::vector<Pulse>& p) {
    std::vector<int> m;
    for (const auto& x : p) m.push_back(x.mode);
    return m;
}
// Block commands and erases carry no data: the data lines float.
bool DataFloatsAtCommands(const std::vector<Pulse>& p) {
    return std::none_of(p.begin(), p.end(),
                        [](const Pulse& x) { return (x.mode == 9 || x.mode == 8 || x.mode == 11) && x.driven; });
}
// Mode 9 pulses as (command byte) and the others as (mode), in order; runs
// of program pulses counted once.
std::vector<std::string> Steps(const std::vector<Pulse>& p) {
    std::vector<std::string> s;
    for (const auto& x : p) {
        std::string step = x.mode == 9 ? "cmd " + std::to_string(x.addr >> 8) : "mode " + std::to_string(x.mode);
        if (s.empty() || s.back() != step || x.mode != 7) s.push_back(step);
    }
    return s;
}
// The steps of the program passes: from the block command before the first
// program pulse to the last program pulse (the blank check and verify reads
// of the command around them left out).
std::vector<std::string> ProgramSteps(const std::vector<std::string>& s) {
    const auto first = std::find(s.begin(), s.end(), "mode 7");
    const auto last = std::find(s.rbegin(), s.rend(), "mode 7");
    if (first == s.end() || first == s.begin()) return s;
    return {first - 1, last.base()};
}
bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

class Sst89Boot : public FamilyBench {
protected:
    void UseDevice(const char* name, int model, int package = 21) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.PinStyle == package) dev = &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr) << name;
        svP89V51SC.Set(0);
        svP89V51SFST.Set(0);
        svP89V51ClockDouble.Set(0);
        svP89V51BootBlock.Set(0);
        RegisterMcs51Families();
    }
    sim::Mcs51State& State() { return dynamic_cast<sim::Mcs51State&>(*board->Sock().chip); }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    void Pattern(std::uint32_t first, std::uint32_t last, int seed) {
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + seed));
    }
    // A command answered No to every question, unpowered afterwards.
    int RunNo(int code) {
        ui.answers.assign(64, false);
        int mark = LogLineCount();
        const int r = RunOp(mark, code);
        EXPECT_FALSE(board->AnySupplyOn());
        return r;
    }
};

class Sst89BootModels : public Sst89Boot, public ::testing::WithParamInterface<int> {};

// The main block ends at the boot block; the boot block goes in after its
// block command, with A13..A15 high on the boot parts of SubAlgo 3. Data
// round-trips through both blocks and a stuck bit is found at its address.
TEST_P(Sst89BootModels, TheBootBlockFollowsItsOwnBlockCommand) {
    UseDevice("P89V51RD2BN", GetParam());
    svP89V51BootBlock.Set(1);
    Range(0xFF80, 0x1007F);
    Pattern(0xFF80, 0x1007F, 5);
    // The boot block option asks first; Yes (abort) ends Erase before any supply.
    trace->Clear();
    EXPECT_EQ(Run(kCmdErase), 3);
    EXPECT_FALSE(AnySwitchOn(*trace));
    ASSERT_EQ(RunNo(kCmdErase), 1) << ui.LogText();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto p = Pulses(*trace);
    EXPECT_THAT(ProgramSteps(Steps(p)), ::testing::ElementsAre("cmd 85", "mode 7", "cmd 165", "mode 7"));
    EXPECT_TRUE(DataFloatsAtCommands(p));
    for (const auto& x : p) {
        if (x.mode == 7 && x.addr < 0xFF80) {
            EXPECT_GE(x.addr, 0xE000u) << std::hex << x.addr;
        }
    }
    for (std::uint32_t a = 0xFF80; a <= 0xFFFF; ++a) ASSERT_EQ(Chip()[a], static_cast<std::uint8_t>(a * 7 + 5)) << a;
    for (std::uint32_t i = 0; i < 0x80; ++i)
        ASSERT_EQ(State().Side()[i], static_cast<std::uint8_t>((0x10000 + i) * 7 + 5));
    EXPECT_EQ(Chip()[0xFF7F], 0xFF);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    FillBuf(0xFF80, 0x1007F, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x10010), static_cast<std::uint8_t>(0x10010 * 7 + 5));
    faults->stuckBitAddr = 0xFFC0;
    faults->stuckBitMask = static_cast<std::uint8_t>(~GetBufByte(0xFFC0));
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(OpState.CurAddr, 0xFFC0u);
}

INSTANTIATE_TEST_SUITE_P(Models, Sst89BootModels, ::testing::Values(0, 4));

// A program built with the 8051 C compiler goes in and comes back unchanged
// through the block commands.
TEST_F(Sst89Boot, AToolBuiltProgramComesBackUnchanged) {
    const std::string fixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/mcs51/";
    UseDevice("P89V51RD2BN", 4);
    Range(0, 0xFFF);
    FillBuf(0, 0xFFF, 0xFF);
    ASSERT_EQ(LoadHexFile(fixtures + "blink.ihx", 0, 0), 1) << ui.LogText();
    const auto image = ReadWholeFile(fixtures + "blink.bin", 1 << 16);
    ASSERT_TRUE(image);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    FillBuf(0, 0xFFF, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string bin = dir.path() + "/read.bin";
    ASSERT_EQ(SaveBinFile(bin, 0, 0xFFF), 1);
    EXPECT_EQ(ReadWholeFile(bin, 1 << 16), image);
}

// Security by manufacturer and lock choice: the mode-12 write of PHILIPS/NXP
// parts, the SC block commands and the SFST steps of SST parts; no step
// returns 0 without a write.
TEST_F(Sst89Boot, SecurityWritesTheStepsOfEachChoice) {
    struct Case {
        const char* name;
        int sc, sfst;
        int result;
        std::vector<std::string> steps;
        std::uint8_t sb;
    };
    for (const Case& c : {Case{"SST89E516RD2", 0, 3, 1, {"mode 15", "mode 10"}, 0x05},
                          Case{"SST89E516RD2", 3, 7, 1, {"cmd 90", "cmd 170", "mode 15", "mode 12", "mode 10"}, 0x1F},
                          Case{"SST89E516RD2", 0, 0, 0, {}, 0x00}, Case{"P89V51RD2BN", 3, 7, 1, {"mode 12"}, 0x02}}) {
        SCOPED_TRACE(std::string(c.name) + " sfst " + std::to_string(c.sfst));
        UseDevice(c.name, 4);
        svP89V51SC.Set(static_cast<std::uint16_t>(c.sc));
        svP89V51SFST.Set(static_cast<std::uint16_t>(c.sfst));
        trace->Clear();
        EXPECT_EQ(Run(kCmdSecurity), c.result) << ui.LogText();
        EXPECT_EQ(Steps(Pulses(*trace)), c.steps);
        EXPECT_EQ(State().Option(0), c.sb);
    }
    UseDevice("SST89E516RD2", 4);
    svP89V51SFST.Set(8);
    trace->Clear();
    EXPECT_EQ(Run(kCmdSecurity), -1);
    EXPECT_FALSE(AnySwitchOn(*trace));
}

// Erase follows the security byte of the chip in the socket: an open chip
// without the boot-block option loses its main block only; a chip secured
// after the ReadId (another chip seated in between) is chip erased, boot
// block, security byte and all; Auto asks nothing.
TEST_F(Sst89Boot, EraseTakesTheSecurityByteOfTheChipInTheSocket) {
    UseDevice("SST89E516RD2", 0);
    Range(0, 0x11FFF);
    FillBuf(0, 0x11FFF, 0xFF);
    SetBufByte(0x10, 0x11);
    SetBufByte(0x10020, 0x22);
    svP89V51BootBlock.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svP89V51BootBlock.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    // The erase, then the blank check of the main block.
    EXPECT_THAT(Steps(Pulses(*trace)), ::testing::ElementsAre("cmd 85", "mode 11", "cmd 85"));
    EXPECT_TRUE(DataFloatsAtCommands(Pulses(*trace)));
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(Chip()[0x10], 0xFF);
    EXPECT_EQ(State().Side()[0x20], 0x22);

    // A second chip, secured, comes in after the ReadId of the first.
    auto second = sim::MakeSeatedChip("SST89E516RD2", 0);
    std::swap(board->Sock().chip, second);
    svP89V51SFST.Set(1);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    std::swap(board->Sock().chip, second);
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    std::swap(board->Sock().chip, second);
    EXPECT_EQ(State().Option(0), 0x01);
    trace->Clear();
    ui.questions.clear();
    ASSERT_EQ(RunNo(kCmdErase), 1) << ui.LogText();
    EXPECT_THAT(Steps(Pulses(*trace)), ::testing::ElementsAre("mode 8", "cmd 85"));
    EXPECT_TRUE(DataFloatsAtCommands(Pulses(*trace)));
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(State().Option(0), 0x00);

    // Auto erases the boot block without asking.
    std::swap(board->Sock().chip, second);
    svP89V51BootBlock.Set(1);
    ui.questions.clear();
    trace->Clear();
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_TRUE(ui.questions.empty());
    const auto modes = ModesOf(Pulses(*trace));
    EXPECT_EQ(std::count(modes.begin(), modes.end(), 8), 1);
    EXPECT_EQ(std::count(modes.begin(), modes.end(), 11), 0);
}

// A secured chip no longer reads back; the chip erase frees it. A Read
// keeps the chip's SC and clock-double bits in the settings.
TEST_F(Sst89Boot, ASecuredChipReadsBackOnlyAfterTheChipErase) {
    UseDevice("SST89E516RD2", 4);
    Range(0, 0xFF);
    Pattern(0, 0xFF, 3);
    svP89V51ClockDouble.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(State().Option(1), 0x02);
    svP89V51SC.Set(1);
    svP89V51SFST.Set(2);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    svP89V51SC.Set(0);
    svP89V51ClockDouble.Set(0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("-Device is secured.")) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svP89V51SC.Get(), 1);
    EXPECT_EQ(svP89V51ClockDouble.Get(), 1);
    ASSERT_EQ(RunNo(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// The 44-pin P89V51RD2FA is powered 0.5 V below its programming supply on
// the first USB model, also for reading.
TEST_F(Sst89Boot, ThePlccRd2IsPoweredLowerOnTheFirstUsbModel) {
    UseDevice("P89V51RD2FA", 4, 56);
    Range(0, 0xFF);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(OpState.VCCP, (pg.Vccp - 50) / 10);
    UseDevice("P89V51RD2FA", 0, 56);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(OpState.VCCP, OpState.VCCV);
}

// The block-by-block SST89 record: the second block is always written, from
// the buffer right after the first block's range, to A8..A15 of 00h..1Fh;
// its lock table has no step for bit 0.
TEST_F(Sst89Boot, TheSecondBlockComesAfterTheFirstInTheBuffer) {
    UseDevice("SST89E564RD", 0);
    Range(0, 0xFF);
    Pattern(0, 0x20FF, 9);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto p = Pulses(*trace);
    EXPECT_THAT(ProgramSteps(Steps(p)), ::testing::ElementsAre("cmd 85", "mode 7", "cmd 165", "mode 7"));
    EXPECT_TRUE(DataFloatsAtCommands(p));
    for (std::uint32_t i = 0; i < 0x2000; i += 0x3FF)
        EXPECT_EQ(State().Side()[i], static_cast<std::uint8_t>((0x100 + i) * 7 + 9)) << i;
    EXPECT_EQ(Chip()[0x80], static_cast<std::uint8_t>(0x80 * 7 + 9));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    struct Case {
        int sfst, result;
        std::vector<int> modes;
    };
    for (const Case& c : {Case{1, 0, {}}, Case{2, 1, {12, 10}}, Case{7, 1, {12, 10}}}) {
        SCOPED_TRACE(c.sfst);
        svP89V51SFST.Set(static_cast<std::uint16_t>(c.sfst));
        trace->Clear();
        EXPECT_EQ(Run(kCmdSecurity), c.result);
        EXPECT_EQ(ModesOf(Pulses(*trace)), c.modes);
    }
    EXPECT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// An unlisted package is refused before any supply; a ready line that never
// returns fails Erase and the first lock write with -1 on both kinds; a
// confirmed abort is a user break.
TEST_F(Sst89Boot, FailuresEndUnpoweredWithTheirResults) {
    for (const char* name : {"P89V51RD2BN", "SST89E564RD"}) {
        SCOPED_TRACE(name);
        UseDevice(name, 0);
        CurDev.PinStyle = 13;  // DIP32
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_FALSE(AnySwitchOn(*trace));
        EXPECT_TRUE(ui.LogHas("No pin assignment for 8051 socket")) << ui.LogText();
    }
    for (int model : {0, 4}) {
        for (const char* name : {"SST89E516RD2", "SST89E564RD"}) {
            if (model == 4 && std::string(name) == "SST89E564RD") continue;  // parallel-port models only
            SCOPED_TRACE(std::string(name) + " on model " + std::to_string(model));
            UseDevice(name, model);
            faults->chipNeverReady = true;
            EXPECT_EQ(RunNo(kCmdErase), -1) << ui.LogText();
            svP89V51SFST.Set(7);
            EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
            faults->chipNeverReady = false;
        }
    }
    UseDevice("SST89E516RD2", 4);
    Range(0, 0xFFF);
    Pattern(0, 0xFFF, 1);
    {
        EscOnProgress esc;
        SetFrontend(&esc);
        EXPECT_EQ(Run(kCmdProgram), kUserBreak) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    SetFrontend(&ui);
}

}  // namespace
}  // namespace fennick::test
