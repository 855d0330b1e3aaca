// The word-wide 12 V flash in PLCC44 on the USB models, pin by pin, against
// the first-generation flash model: the round trip, the steps of one program
// pulse, the erase that zeroes and then pulses until each address verifies
// erased, and the refusals that leave the socket unpowered.
#include "algo/parallel/word_flash_12v_usb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

constexpr int kVpp = 4, kWe = 45;

class WordFlash12vUsb : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("TMS28F210FML");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        ui.traceVisible = true;
        Range(0, 0x3FF);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = 2 * (last - first) + 1;
        for (std::uint32_t w = first; w <= last; ++w) Buffer16[w - first] = Pattern(w);
    }
    static std::uint16_t Pattern(std::uint32_t w) { return static_cast<std::uint16_t>(w * 0x9E37u + 0x0101u); }
    std::uint16_t ChipWord(std::uint32_t w) { return static_cast<std::uint16_t>(Chip()[2 * w] | Chip()[2 * w + 1] << 8); }
    int Pulses(int pin) const {
        int n = 0, last = -1, before = -1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            n += e.b == 1 && last == 0 && before == 1;
            before = last;
            last = e.b;
        }
        return n;
    }
    // Virtual microseconds from the 12 V switching off to the supply going off.
    std::uint64_t VppOffToVccOff() const {
        std::uint64_t vppOff = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Switch || e.b != 0) continue;
            if (e.a == kVpp) vppOff = e.timeUs;
            if (e.text == "vcc" && vppOff) return e.timeUs - vppOff;
        }
        return 0;
    }
    bool VppSwitchedOn() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.a == kVpp && e.b == 1) return true;
        return false;
    }
};

// Identifier, program, verify, read back, a stuck bit at its address, and an
// erase of a programmed range back to FFFFh; on both USB models of the row.
TEST_F(WordFlash12vUsb, RoundTrip) {
    for (int model : {4, 5}) {
        SCOPED_TRACE(model);
        ASSERT_TRUE(Use(*FindDevice("TMS28F210FML"), model)) << ui.LogText();
        Range(0x100, 0x4FF);
        IdRd = IdRd2 = 0;
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        EXPECT_EQ(IdRd & 0xFF, 0x97u);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t w = 0x100; w <= 0x4FF; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << w;
        EXPECT_EQ(ChipWord(0xFF), 0xFFFF);
        std::fill(Buffer16, Buffer16 + 0x400, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(Buffer16[0], Pattern(0x100));
        EXPECT_EQ(Buffer16[0x3FF], Pattern(0x4FF));
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
        const std::uint16_t word = Pattern(0x234);
        faults->stuckBitAddr = 0x234;
        faults->stuckBitMask = static_cast<std::uint8_t>(~word & (word + 1) & 0xFF);
        ASSERT_NE(faults->stuckBitMask, 0);
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.CurAddr, 0x234u) << ui.LogText();
        faults->stuckBitMask = 0;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// One WE# pulse for 40h, one for the word, one for C0h: every word, FFFFh
// too, with 12 V on VPP from before the first to after the last.
TEST_F(WordFlash12vUsb, ProgramPulsesEveryWordThreeTimes) {
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    svEraseBeforePgm.Set(0);
    Range(0, 0x1F);
    Buffer16[3] = 0xFFFF;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kWe), 3 * 0x20);
    std::string steps;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Switch && e.a == kVpp) steps += e.b ? "vpp+ " : "vpp- ";
        if (e.kind == sim::TraceKind::Pin && e.a == kWe && e.b == 0 && steps == "vpp+ ") steps += "we ";
    }
    EXPECT_EQ(steps, "vpp+ we vpp- ") << steps;
    EXPECT_GE(VppOffToVccOff(), 10000u);
    EXPECT_LT(VppOffToVccOff(), 100000u);
    EXPECT_EQ(ChipWord(3), 0xFFFF);
}

// The erase zeroes every word with one pulse each, then verifies each
// address erased; a part that never erases fails after the address's last
// pulse with the 12 V off and the socket unpowered.
TEST_F(WordFlash12vUsb, EraseZeroesThenFailsAnAddressThatStays) {
    Range(0, 0xFF);
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(std::any_of(ui.trace.begin(), ui.trace.end(),
                            [](const std::string& l) { return l.find("pgm 0x00 step ok") != std::string::npos; }));
    const int zeroed = Pulses(kWe);
    EXPECT_GE(zeroed, 3 * 0x100);
    EXPECT_GE(VppOffToVccOff(), 100000u) << "100 ms off 12 V before the supply goes";
    // The programming supply never reaches the part.
    faults->openPin = kVpp;
    Chip()[0] = 0;
    trace->Clear();
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("Erase failed at 0h")) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0);
    EXPECT_FALSE(board->AnySupplyOn());
}

// A confirmed abort in the erase ends it with 3, the 12 V off and the
// socket unpowered.
TEST_F(WordFlash12vUsb, AnAbortInTheEraseReturnsThree) {
    {
        EscOnProgress esc;
        EXPECT_EQ(Run(kCmdErase), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    SetFrontend(&ui);
    EXPECT_FALSE(board->AnySupplyOn());
}

// A package without the 44-pin map is refused before any supply; a part
// without identifiers reads none and powers nothing.
TEST_F(WordFlash12vUsb, RefusalsBeforeAnySupply) {
    CurDev.PinStyle = 199;
    for (int cmd : {kCmdRead, kCmdProgram, kCmdErase}) {
        SCOPED_TRACE(cmd);
        trace->Clear();
        EXPECT_EQ(Run(cmd), -1);
        for (const auto& e : trace->Events()) EXPECT_NE(e.kind, sim::TraceKind::Supply) << "a supply was switched";
        EXPECT_FALSE(VppSwitchedOn());
    }
    EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
    pg.MfgId = pg.DevId = 0;
    trace->Clear();
    InitOpState();
    EXPECT_EQ(CurAlgoOps.ReadId(), 1);
    for (const auto& e : trace->Events()) EXPECT_NE(e.kind, sim::TraceKind::Supply);
}

}  // namespace
}  // namespace fennick::test
