// The JTAG PLD record on the eight-socket programmer with a chip in every
// socket: a fuse map to all chips and back for each variant, the signature
// row that survives an erase, security, a refused identification, a stuck
// cell failing its own socket, the user's break, and the instructions each
// variant's rows take.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "algo/pld/pld_bench.h"
#include "sim/chip_model.h"
#include "sim/tap_chip.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"
#include "support/trace_digest.h"

namespace fennick::test {
namespace {

constexpr int kModel = 3, kSockets = 8;
constexpr std::uint32_t kFuses = 8160;
constexpr int kTck = 35, kTms = 38, kTdi = 16;

// The fuses of a walk need not come in order: the first report at or past
// the mark asks.
using AbortAt = EscFromPercent;

class GangJtagPld : public PldBench {
protected:
    void Attach(const char* name, int sockets = kSockets) {
        const DeviceEntry* dev = FindDeviceOn(name, kModel);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, kModel)) << ui.LogText();
        GangIdx = sockets - 1;
        svBlankBeforePgm.Set(0);
        for (int n = 0; n < sockets; ++n) ASSERT_NE(board->Sock(n).chip, nullptr) << n;
    }
    std::vector<std::uint8_t>& ChipOf(int n) { return board->Sock(n).chip->Array(); }
    int ChipFuse(int n, std::uint32_t f) { return (ChipOf(n)[f / 8] >> (f % 8)) & 1; }
    static int Pattern(std::uint32_t f) { return (f * 11 + 5) % 7 < 3; }

    // The instructions loaded (Update-IR), in order, from the TAP pins of the trace.
    std::vector<int> Instructions() const {
        std::vector<int> out;
        int tms = 1, tdi = 0, tck = 0, state = 0;  // 0 reset
        std::vector<int> shifted;
        // States of the port as numbers of sim::TapState.
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == kTms) tms = e.b;
            if (e.a == kTdi) tdi = e.b;
            if (e.a != kTck) continue;
            if (e.b == 1 && tck == 0) {
                const auto s = static_cast<sim::TapState>(state);
                if (s == sim::TapState::CaptureIr) shifted.clear();
                if (s == sim::TapState::ShiftIr) shifted.push_back(tdi);
                const auto next = sim::NextTapState(s, tms);
                if (next == sim::TapState::UpdateIr) {
                    int code = 0;
                    for (std::size_t i = shifted.size() >= 5 ? shifted.size() - 5 : 0, k = 0; i < shifted.size();
                         ++i, ++k)
                        code |= shifted[i] << k;
                    out.push_back(code);
                }
                state = static_cast<int>(next);
            }
            tck = e.b;
        }
        return out;
    }
};

class GangJtagVariants : public GangJtagPld, public ::testing::WithParamInterface<const char*> {};

TEST_P(GangJtagVariants, EverySocketTakesTheMapAndTheSignatureRowSurvivesTheErase) {
    Attach(GetParam());
    const auto signature = std::vector<std::uint8_t>(ChipOf(3).begin() + 1020, ChipOf(3).begin() + 1030);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    for (std::uint32_t f = 0; f < kFuses; ++f) SetBufBit(f, Pattern(f));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (int n = 0; n < kSockets; ++n) {
        for (std::uint32_t f = 0; f < kFuses; ++f)
            ASSERT_EQ(ChipFuse(n, f), Pattern(f)) << "socket " << n << " fuse " << f;
        EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(n)], 1) << n;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(ChipOf(3).begin() + 1020, ChipOf(3).begin() + 1030), signature)
        << "the erase wrote the signature row back";
    for (std::uint32_t f = 0; f < kFuses; ++f) SetBufBit(f, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t f = 0; f < kFuses; ++f) ASSERT_EQ(GetBufBit(f), Pattern(f)) << f;

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part reads 0";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << "the erase frees it";
    EXPECT_TRUE(trace->Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Parts, GangJtagVariants, ::testing::Values("JTAG-PLD-40X2", "JTAG-PLD-80A", "JTAG-PLD-80B"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Variant 0 moves a row as two halves (7 and 8 to write, 10 and 11 to
// read); the 80-bit variants take one (7, 10). A program is followed by
// its verify at both read levels: three power-ups. Every operation runs at
// the read supply.
TEST_F(GangJtagPld, EachVariantsRowsTakeTheirOwnInstructions) {
    struct Case {
        const char* part;
        int command;
        std::map<int, int> count;  // instruction -> times loaded
    };
    const Case cases[] = {
        {"JTAG-PLD-40X2", kCmdProgram, {{7, 102}, {8, 102}, {10, 204}, {11, 204}, {22, 3}, {21, 12}, {30, 0}}},
        {"JTAG-PLD-80A", kCmdProgram, {{7, 102}, {8, 0}, {10, 204}, {11, 0}, {22, 3}, {21, 9}, {30, 3}}},
        {"JTAG-PLD-40X2", kCmdRead, {{7, 0}, {10, 102}, {11, 102}, {22, 1}, {21, 4}}},
        {"JTAG-PLD-80B", kCmdRead, {{7, 0}, {10, 102}, {11, 0}, {22, 1}, {21, 3}, {30, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " command " + std::to_string(c.command));
        Attach(c.part, 1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::uint32_t f = 0; f < kFuses; ++f) SetBufBit(f, 1);
        trace->Clear();
        ASSERT_EQ(Run(c.command), 1) << ui.LogText();
        std::map<int, int> seen;
        for (int code : Instructions()) ++seen[code];
        for (const auto& [code, count] : c.count) EXPECT_EQ(seen[code], count) << "instruction " << code;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Supply) {
                EXPECT_LE(e.b, 5600) << "channel " << e.a;
            }
        }
    }
}

TEST_F(GangJtagPld, AWrongCodeIsRefusedAndAStuckCellFailsAtItsFuse) {
    Attach("JTAG-PLD-80A", 1);
    const auto before = ChipOf(0);
    board->Sock(0).chip = sim::MakeChipModel("JTAG-PLD-80B");  // another variant's code
    board->Sock(0).chip->Array() = before;
    for (int cmd : {kCmdErase, kCmdProgram, kCmdVerify, kCmdSecurity}) {
        ui.log.clear();
        EXPECT_EQ(Run(cmd), -1) << cmd;
        EXPECT_TRUE(ui.LogHas(" Invalid ID")) << cmd << ui.LogText();
    }
    EXPECT_EQ(ChipOf(0), before) << "nothing is written";

    Attach("JTAG-PLD-80A", 1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t f = 0; f < kFuses; ++f) SetBufBit(f, 0);
    faults->stuckBitAddr = 250;  // fuses 2000 .. 2007
    faults->stuckBitMask = 0x08;
    EXPECT_EQ(Run(kCmdProgram), -1) << "its verify fails";
    EXPECT_TRUE(ui.LogHas("Program ok.")) << ui.LogText();
    EXPECT_EQ(OpState.FailAddr, 2003u);
}

TEST_F(GangJtagPld, AnAbortStopsBeforeTheNextRowAndAReadChangesOnlyWhatItRead) {
    Attach("JTAG-PLD-80A", 1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t f = 0; f < kFuses; ++f) SetBufBit(f, 0);
    {
        AbortAt esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_EQ(ChipFuse(0, 0), 0) << "row 0 was written";
    EXPECT_EQ(ChipFuse(0, kFuses - 1), 1) << "the last row never was";
    // Each half of the map the opposite of what the chip now holds there.
    for (std::uint32_t f = 0; f < kFuses; ++f) SetBufBit(f, f < kFuses / 2 ? 1 : 0);
    {
        AbortAt esc(30);
        EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    }
    EXPECT_EQ(GetBufBit(0), 0) << "row 0 was read";
    EXPECT_EQ(GetBufBit(kFuses - 1), 0) << "the last row was not: the map keeps its fuse";
}

// A JEDEC file loaded and programmed comes back from the chip as the same file.
TEST_F(GangJtagPld, AJedecFileComesBackAsTheSameFile) {
    Attach("JTAG-PLD-80A", 1);
    ExpectFileComesBack(WriteJedecFile(dir.path() + "/in.jed", {0, CurDev.Size, 0, 40}, Pattern), Pattern);
}

// Each operation on one socket, pin for pin and microsecond for microsecond as it was recorded.
TEST_F(GangJtagPld, EachOperationKeepsItsRecordedTrace) {
    struct Case {
        const char* device;
        OperationDigests digests;
    };
    const Case cases[] = {
        {"JTAG-PLD-80A", {6137779572551797925u, 8300012349470037700u, 9152575950949237783u, 18068950518452154316u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Attach(c.device, 1);
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) SetBufBit(f, SeededFuse(f, 1));
        EXPECT_EQ(DigestOperations(*trace, *board, [&](int cmd) { return Run(cmd); }), c.digests);
    }
}

}  // namespace
}  // namespace fennick::test
