// The page-programmed (182), command-write (351), counted-address (392) and
// fixed-sequence (353) records against their chip models (353 by its trace:
// its device gives nothing back).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "algo/mcu/word_mode_mcu.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

// Bytes written with a falling strobe edge, as the given data pins carried
// them, and the rising edges of a pin.
struct PinTrace {
    const sim::Trace* trace;
    // The end of an operation: what the power-down does to the pins is no
    // part of the protocol.
    static bool VccSwitch(const sim::TraceEvent& e) {
        return e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos;
    }
    std::vector<int> Strobed(int strobe, std::span<const int> bus, int selPin = 0, int selLevel = -1) const {
        std::array<int, 49> level{};
        std::vector<int> out;
        bool on = false;
        for (const auto& e : trace->Events()) {
            if (VccSwitch(e)) on = e.b != 0;
            if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
            const int before = level[static_cast<std::size_t>(e.a)];
            level[static_cast<std::size_t>(e.a)] = e.b;
            if (on && e.a == strobe && before == 1 && e.b == 0 && (selPin == 0 || level[selPin] == selLevel)) {
                int v = 0;
                for (std::size_t i = 0; i < bus.size(); ++i) v |= (level[static_cast<std::size_t>(bus[i])] == 1) << i;
                out.push_back(v);
            }
        }
        return out;
    }
    // Edges of a pin to the level while VCC is on.
    int Edges(int pin, int to) const {
        int n = 0, level = -1;
        bool on = false;
        for (const auto& e : trace->Events()) {
            if (VccSwitch(e)) on = e.b != 0;
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            n += on && level == 1 - to && e.b == to;
            level = e.b;
        }
        return n;
    }
    int Rises(int pin) const { return Edges(pin, 1); }
};

class ModesMcu : public CatalogueBench {
protected:
    void Fill(std::uint32_t n, std::uint8_t seed) {
        for (std::uint32_t i = 0; i < n; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 29 + seed));
    }
    PinTrace Pins() const { return {trace}; }
};

// ---- 182 ----

constexpr std::array<int, 8> kBus182 = {23, 22, 21, 20, 19, 18, 17, 16};

class PageStatus : public ModesMcu {
protected:
    void SetUp() override {
        ModesMcu::SetUp();
        Use("PAGE-STATUS-MCU");
    }
};

// A blank buffer but for one byte sends one page: the command 40h and the
// page's 128 bytes, with the status read after them; the byte lands in the
// chip and Read brings it back.
TEST_P(PageStatus, OnlyPagesWithDataAreSent) {
    Range(0, 0x3FF);
    for (std::uint32_t i = 0; i <= 0x3FF; ++i) SetBufByte(i, 0xFF);
    SetBufByte(0x185, 0x5A);
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto writes = Pins().Strobed(7, kBus182);
    ASSERT_EQ(writes.size(), 129u);
    EXPECT_EQ(writes[0], 0x40);
    EXPECT_EQ(writes[1 + 5], 0x5A);
    EXPECT_EQ(Chip()[0x185], 0x5A);
    EXPECT_EQ(Chip()[0x184], 0xFF);
    SetBufByte(0x185, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x185), 0x5A);
}

// A range that starts inside a 256-byte block still sets A8..A20 for its
// first page (the chip's address lines are not left from before).
TEST_P(PageStatus, ARangeInsideABlockReachesItsOwnCells) {
    Range(0x1280, 0x12FF);
    Fill(0x80, 3);
    for (std::uint32_t i = 0; i < 0x80; ++i) SetBufByte(0x1280 + i, static_cast<std::uint8_t>(i + 1));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x1280], 1);
    EXPECT_EQ(Chip()[0x12FF], 0x80);
    EXPECT_EQ(Chip()[0x0080], 0xFF);
}

// Erase: two 20h bytes and status reads 100 ms apart; a chip that never
// shows ready fails the erase and a page with -1.
TEST_P(PageStatus, EraseAndAChipThatNeverGetsReady) {
    std::fill(Chip().begin(), Chip().end(), 0x00);
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    const auto writes = Pins().Strobed(7, kBus182);
    EXPECT_EQ(writes, (std::vector<int>{0x20, 0x20}));
    EXPECT_EQ(Chip()[0x1234], 0xFF);
    faults->chipNeverReady = true;
    Range(0, 0x7F);
    Fill(0x80, 1);
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, PageStatus, ::testing::Values(0, 4));

// ---- 351 ----

constexpr std::array<int, 8> kBus351 = {21, 22, 23, 25, 26, 27, 28, 29};

class CommandWrite : public ModesMcu {
protected:
    void SetUp() override {
        ModesMcu::SetUp();
        Use("COMMAND-WRITE-MCU");
    }
};

// Each byte: low address latched, 80h, the byte, FFh, read back; FFh bytes
// are not sent. A range that starts inside bank 1 selects it first (C0h).
TEST_P(CommandWrite, ProgramsByCommandsAndSelectsTheBankOfTheFirstAddress) {
    Range(0x10010, 0x10013);
    SetBufByte(0x10010, 0x12);
    SetBufByte(0x10011, 0xFF);
    SetBufByte(0x10012, 0x34);
    SetBufByte(0x10013, 0x56);
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto w = Pins().Strobed(39, kBus351);
    EXPECT_EQ(w, (std::vector<int>{0xC0, 0xFF, 0x80, 0x12, 0xFF, 0x80, 0x34, 0xFF, 0x80, 0x56, 0xFF}));
    EXPECT_EQ(Chip()[0x10010], 0x12);
    EXPECT_EQ(Chip()[0x00010], 0xFF);
    EXPECT_EQ(Chip()[0x10013], 0x56);
    SetBufByte(0x10012, 0);
    ASSERT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x10012), 0x34);
}

// Erase: bank 0, then bank 1, each 20h 10h and a busy poll.
TEST_P(CommandWrite, EraseTakesBothBanks) {
    std::fill(Chip().begin(), Chip().end(), 0x00);
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Pins().Strobed(39, kBus351), (std::vector<int>{0xB0, 0x20, 0x10, 0xC0, 0x20, 0x10}));
    EXPECT_EQ(Chip()[0], 0xFF);
    EXPECT_EQ(Chip()[0x1FFFF], 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Models, CommandWrite, ::testing::Values(0));

// ---- 392 ----

class CountedOtp : public ModesMcu {
protected:
    void SetUp() override {
        ModesMcu::SetUp();
        Use("COUNTED-OTP-MCU");
    }
};

// Entry: ten clocks, pin 17 up, 100,000 more; then one step pulse and one a
// cell. A range from 10h is stepped there first; FFh cells get no pulse.
TEST_P(CountedOtp, EntryClocksAndTheCounterSteppedToTheStart) {
    Range(0x10, 0x13);
    for (std::uint32_t a = 0x10; a <= 0x13; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
    SetBufByte(0x11, 0xFF);
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Pins().Rises(18), 100010);
    EXPECT_EQ(Pins().Rises(20), 1 + 0x10 + 4);
    EXPECT_EQ(Pins().Rises(37), 3) << "the three bytes that are not FFh";
    EXPECT_EQ(Chip()[0x10], 0x10);
    EXPECT_EQ(Chip()[0x11], 0xFF);
    EXPECT_EQ(Chip()[0x00], 0xFF);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// A cell that does not take its byte: three tries, a log line each, -1.
TEST_P(CountedOtp, AStuckCellFailsAfterThreeTries) {
    Range(0, 0x7F);
    for (std::uint32_t a = 0; a <= 0x7F; ++a) SetBufByte(a, 0);
    faults->stuckBitAddr = 5;
    faults->stuckBitMask = 0x01;
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("5 0 01 00")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("5 2 01 00")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, CountedOtp, ::testing::Values(0));

// ---- 353 ----

constexpr std::array<int, 8> kBus353 = {29, 20, 28, 21, 27, 22, 26, 23};
constexpr int kSelect353 = 18;

class FixedSequence : public ModesMcu {
protected:
    void SetUp() override {
        ModesMcu::SetUp();
        Use("FIXED-SEQUENCE-DEV");
    }
};

// Read sends the set-up commands and the fills in order and leaves the
// buffer alone; the device's memory then holds the fills (zeros, AAh every
// 32 bytes from 0, the digits pattern at 1400h); a device that never gets
// ready stops it with -1.
TEST_P(FixedSequence, ReadSendsTheSequenceAndFailsOnADeviceNeverReady) {
    Range(0, 0xFFF);
    Fill(0x1000, 9);
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const auto cmds = Pins().Strobed(32, kBus353, kSelect353, 1);
    const auto data = Pins().Strobed(32, kBus353, kSelect353, 0);
    ASSERT_GE(cmds.size(), 8u);
    EXPECT_EQ(std::vector<int>(cmds.begin(), cmds.begin() + 8),
              (std::vector<int>{0x80, 0xA0, 0x42, 0x43, 0x40, 0x41, 0x22, 0x9C}));
    EXPECT_EQ(cmds.back(), 0x9F);
    EXPECT_EQ(std::vector<int>(data.begin(), data.begin() + 4), (std::vector<int>{0x00, 0x00, 0x20, 0x00}));
    // 8 set-up + 1 + 320 + 1 + 4096 + 16 x 2 + 1 + 80 x 2 + 1 + 1 commands.
    EXPECT_EQ(cmds.size(), 8u + 1 + 320 + 1 + 4096 + 32 + 1 + 160 + 2);
    EXPECT_EQ(GetBufByte(7), static_cast<std::uint8_t>(7 * 29 + 9));
    for (std::uint32_t a = 0; a < 0x1000; ++a) ASSERT_EQ(Chip()[a], a % 32 == 0 && a < 16 * 32 ? 0xAA : 0x00) << a;
    for (std::uint32_t i = 0; i < 320; ++i) ASSERT_EQ(Chip()[0x1400 + i], i < 80 ? 0x10 + i % 10 : 0x00) << i;
    EXPECT_EQ(CurAlgoOps.Read(kRdVerify), 0) << "nothing comes back to verify: not available";
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdRead), -1);
    trace->Clear();
    EXPECT_EQ(CurAlgoOps.Program(), 1) << "Program only powers the device up and down";
    EXPECT_TRUE(Pins().Strobed(32, kBus353).empty());
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Models, FixedSequence, ::testing::Values(0));

// ---- 352 and 419 ----

class ModeLines : public ModesMcu {};

// 352: the set-up registers go first, under mode 7, in their order; FFh
// bytes are driven but not requested. The erase takes both handshakes.
TEST_P(ModeLines, ThreeLinesSetUpProgramAndErase) {
    Use("MODE3-MCU");
    Range(0x120, 0x123);
    SetBufByte(0x120, 0x11);
    SetBufByte(0x121, 0xFF);
    SetBufByte(0x122, 0x22);
    SetBufByte(0x123, 0x33);
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // Requests: mode 7, four registers, mode 1, three bytes.
    EXPECT_EQ(Pins().Rises(32), 1 + 4 + 1 + 3);
    EXPECT_EQ(Chip()[0x120], 0x11);
    EXPECT_EQ(Chip()[0x123], 0x33);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x120], 0xFF);
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1) << "a handshake that never comes fails the erase";
    EXPECT_TRUE(ui.LogHas("Polling Error!")) << ui.LogText();
}

// 419: each mode change is keyed; the first byte of a range gets the long
// strobe. Erase answers 55h; Security secures, and the part then reads 00h.
TEST_P(ModeLines, FourLinesKeyedProgramEraseAndSecurity) {
    for (const char* name : {"MODEKEY-MCU40", "MODEKEY-MCU44"}) {
        SCOPED_TRACE(name);
        Use(name);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Range(0x4100, 0x41FF);
        Fill(0x4200, 5);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x4100], GetBufByte(0x4100));
        EXPECT_EQ(Chip()[0x41FF], GetBufByte(0x41FF));
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part reads back nothing";
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    }
}

// 419's erase takes the sectors of the row's mask: the smaller parts leave
// the 4 KB sectors past their size as they were.
TEST_P(ModeLines, EachVariantErasesTheSectorsOfItsMask) {
    for (const auto& [name, bytes] : {std::pair{"MODEKEY-MCU40-8K", 0x2000u}, std::pair{"MODEKEY-MCU40-16K", 0x4000u},
                                      std::pair{"MODEKEY-MCU40-20K", 0x5000u}, std::pair{"MODEKEY-MCU40-24K", 0x6000u},
                                      std::pair{"MODEKEY-MCU40", 0x7000u}}) {
        SCOPED_TRACE(name);
        Use(name);
        ASSERT_EQ(CurDev.Size, bytes);
        std::fill(Chip().begin(), Chip().end(), 0x00);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const auto erased = static_cast<std::size_t>(std::find(Chip().begin(), Chip().end(), 0x00) - Chip().begin());
        EXPECT_EQ(erased, bytes);
        EXPECT_TRUE(std::all_of(Chip().begin() + bytes, Chip().end(), [](std::uint8_t b) { return b == 0; }));
        Range(0, bytes - 1);
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    }
}

// A package without the pin roles of 419 is refused before any supply.
TEST_P(ModeLines, APackageWithoutPinRolesIsRefused) {
    Use("MODEKEY-MCU40");
    CurDev.PinStyle = 363;
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b) << e.text;
}

INSTANTIATE_TEST_SUITE_P(Models, ModeLines, ::testing::Values(0));

// ---- 155 ----

class WordMode : public ModesMcu {
protected:
    void SetUp() override {
        ModesMcu::SetUp();
        Use("WORD-MODE-MCU");
    }
    int StartPulses() const { return Pins().Edges(9, 0); }
};

// A range from word 130 that ends inside the third page: the code words
// reach their own cells, the last, partial page is written too, and the
// extra area (256 bytes from buffer address ChipEnd + 1) follows byte by
// byte; Read brings both back.
TEST_P(WordMode, PartialPagesAndTheExtraArea) {
    Range(0x104, 0x2FF);
    Fill(0x400, 7);
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(StartPulses(), 2 + 256) << "two pages, then one a byte of the extra area";
    EXPECT_EQ(Chip()[0x104], GetBufByte(0x104));
    EXPECT_EQ(Chip()[0x2FF], GetBufByte(0x2FF));
    EXPECT_EQ(Chip()[0x103], 0xFF);
    const std::uint8_t extra0 = GetBufByte(0x300), extraLast = GetBufByte(0x3FF);
    for (std::uint32_t i = 0x100; i < 0x400; ++i) SetBufByte(i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x105), Chip()[0x105]);
    EXPECT_EQ(GetBufByte(0x300), extra0);
    EXPECT_EQ(GetBufByte(0x3FF), extraLast);
}

// Security clears configuration bits 1 and 2 and is read back; the part
// then reads 00h, and Erase frees it.
TEST_P(WordMode, SecurityThenErase) {
    Range(0, 0x1FFF);
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x5A);
    EXPECT_EQ(IdRd2, 0xA5);
    IdRd = IdRd2 = 0;
    ASSERT_EQ(CurAlgoOps.Security(), 1) << ui.LogText();
    EXPECT_EQ(Mod155.config & 0x06, 0);
    EXPECT_EQ(IdRd, 0x5A) << "the read-back after Security is a ReadId";
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Mod155.config & 0xFF, 0xFF);
}

// A SubAlgo1 without an extra-area size is refused before any supply.
TEST_P(WordMode, AnUnlistedSubAlgoIsRefused) {
    SubAlgo1 = 5;
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b) << e.text;
}

INSTANTIATE_TEST_SUITE_P(Models, WordMode, ::testing::Values(0));

}  // namespace
}  // namespace fennick::test
