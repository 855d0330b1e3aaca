// The 16-bit register bus record on the simulated parallel-port programmers:
// the SRAM pattern test against a simulated word-wide SRAM, and the record's
// refusals.
#include <gmock/gmock.h>

#include <string>

#include "algo/parallel/bus58.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class Bus58Family : public FamilyBench {
protected:
    void Use(const std::string& name, int model = 0) {
        const DeviceEntry* found = FindDevice(name);
        ASSERT_NE(found, nullptr) << name;
        dev = *found;
        ASSERT_TRUE(FamilyBench::Use(dev, model)) << ui.LogText();
    }
    // The Option operation, with the same checks as a command.
    int RunOption() {
        const int r = CurAlgoOps.Option();
        EXPECT_FALSE(board->AnySupplyOn()) << "the SRAM test left the socket powered";
        EXPECT_TRUE(board->Sock().damage.empty());
        return r;
    }
    DeviceEntry dev;
};

// Every device passes on a sound chip, covers the range its sub-algorithm
// names (0: 64 K, 1: 128 K, 2: 256 K words; a 128 K module answers the upper
// half at its own cells) and leaves the user's device range as it was.
TEST_F(Bus58Family, SramTestPassesOverTheRangeOfEachSubAlgorithm) {
    struct Case {
        const char* name;
        int sub;
        std::uint32_t last;
    };
    for (const Case& c : {Case{"DS1258Y(BUS16)", 1, 0x1FFFF}, Case{"DS1258AB(BUS16)", 1, 0x1FFFF},
                          Case{"DS1258Y(BUS16)", 0, 0xFFFF}, Case{"DS1258Y(BUS16)", 2, 0x3FFFF}}) {
        SCOPED_TRACE(std::string(c.name) + " sub-algorithm " + std::to_string(c.sub));
        Use(c.name);
        SubAlgo = c.sub;
        ui.traceVisible = true;
        ChipStart = 0x100;
        ChipEnd = 0x1FF;
        ui.log.clear();
        ASSERT_EQ(RunOption(), 1) << ui.LogText() << ::testing::PrintToString(trace->Errors()) << ::testing::PrintToString(ui.trace);
        EXPECT_TRUE(ui.LogHas("SRAM Test ok!")) << ui.LogText();
        EXPECT_FALSE(ui.LogHas("SRAM Testing...")) << "the running line is replaced";
        EXPECT_EQ(OpState.CurAddr, c.last);
        EXPECT_EQ(ChipStart, 0x100u);
        EXPECT_EQ(ChipEnd, 0x1FFu);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// The parallel-port models all take the record.
TEST_F(Bus58Family, SramTestRunsOnEveryParallelPortModel) {
    for (int model : {0, 1, 3}) {
        SCOPED_TRACE(model);
        Use("DS1258Y(BUS16)", model);
        SubAlgo = 0;  // the first 64 K words: the range walk is covered above
        EXPECT_EQ(RunOption(), 1) << ui.LogText();
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A data bit stuck at 1 fails at its word, in either byte, and the range is
// still restored.
TEST_F(Bus58Family, SramTestFindsAStuckBit) {
    struct Case {
        std::uint32_t byteAddr;
        std::uint8_t mask;
        std::uint32_t word;
    };
    for (const Case& c : {Case{0, 0x01, 0}, Case{0x2345, 0x80, 0x11A2}, Case{0x1FFFF, 0x04, 0xFFFF}}) {
        SCOPED_TRACE(c.word);
        Use("DS1258AB(BUS16)");
        const std::uint32_t end = ChipEnd;
        faults->stuckBitAddr = c.byteAddr;
        faults->stuckBitMask = c.mask;
        ui.log.clear();
        EXPECT_EQ(RunOption(), -1);
        EXPECT_TRUE(ui.LogHas("SRAM Test error!")) << ui.LogText();
        EXPECT_EQ(OpState.CurAddr, c.word);
        EXPECT_EQ(ChipEnd, end);
        faults->stuckBitMask = 0;
    }
}

// An empty socket reads the pull, never the pattern.
TEST_F(Bus58Family, SramTestFailsOnAnEmptySocket) {
    const DeviceEntry* found = FindDevice("DS1258Y(BUS16)");
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(FamilyBench::Use(*found, 0, true));
    EXPECT_EQ(RunOption(), -1);
    EXPECT_TRUE(ui.LogHas("SRAM Test error!"));
}

// A read of a range that starts inside a bank sends the whole address for its
// first word: the words land at their own buffer places, across the 64 K
// bank boundary too.
TEST_F(Bus58Family, ReadOfARangeInsideTheChipStartsAtItsFirstWord) {
    Use("DS1258Y(BUS16)");
    auto& a = Chip();
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    ChipStart = 0xFFF0;
    ChipEnd = 0x1000F;
    BufStart = 0;
    BufEnd = 2 * (ChipEnd - ChipStart) + 1;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t w = 0; w <= ChipEnd - ChipStart; ++w) {
        const std::size_t c = 2 * (ChipStart + w);
        ASSERT_EQ(GetBufByte(2 * w), static_cast<std::uint8_t>(c * 7 + (c >> 9))) << std::hex << w;
        ASSERT_EQ(GetBufByte(2 * w + 1), static_cast<std::uint8_t>((c + 1) * 7 + ((c + 1) >> 9))) << std::hex << w;
    }
}

// The module is written as RAM and keeps what it holds with the socket
// unpowered: program, verify in a later run, and a read into a cleared buffer
// give the buffer back; the SRAM test then overwrites it.
TEST_F(Bus58Family, ProgrammedWordsSurvivePowerOff) {
    Use("DS1258Y(BUS16)");
    ChipStart = 0x1FF00;
    ChipEnd = 0x1FFFF;
    BufStart = 0;
    BufEnd = 0x1FF;
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 13 + 5));
    SetBufByte(0x10, 0xFF);
    SetBufByte(0x11, 0xFF);  // a word of 0xFFFF is skipped, the cell already holds it
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i = 0; i <= BufEnd; ++i)
        if (i != 0x10 && i != 0x11) {
            ASSERT_EQ(GetBufByte(i), static_cast<std::uint8_t>(i * 13 + 5)) << i;
        }
    EXPECT_EQ(Chip()[0], 0xFF) << "cells outside the range untouched";
}

// An erase whose status never shows the done bits (an SRAM answers the
// command data it holds) gives up after its 50 polls, unpowered.
TEST_F(Bus58Family, EraseWithoutDoneBitsTimesOut) {
    Use("DS1258Y(BUS16)");
    EXPECT_EQ(CurAlgoOps.Erase(), -1);
    EXPECT_TRUE(ui.LogHas("Erase not finished after 5 s!")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

// A package without pin rule is refused before any supply is switched.
TEST_F(Bus58Family, NoPinRuleRefusesBeforePower) {
    Use("DS1258Y(BUS16)");
    CurDev.PinStyle = kPinInfoRows;  // no row: no pin rule
    trace->Clear();
    EXPECT_EQ(RunOption(), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b != 0) << "switch " << e.text << " on pin " << e.a;
}

}  // namespace
}  // namespace fennick::test
