// The W78E flash 8051 kinds on the simulated programmer: the option byte
// and the encryption seeds travel between the chip and the settings only
// from a good read, the mask keeps the bits outside it at 1, a confirmed
// break inside the erase check ends the erase, and the reset-entry kind
// addresses a range that starts inside its top block from the first cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

class W78eFlash : public FamilyBench {
protected:
    void Use(const char* name, int model, int pinStyle = 0) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && (pinStyle == 0 || e.PinStyle == pinStyle)) dev = dev ? dev : &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svW78E5xOptionBits.Set(0xFF);
        svW78E5xSeed0.Set(0xFF);
        svW78E5xSeed1.Set(0xFF);
    }
    sim::Mcs51State& State() { return dynamic_cast<sim::Mcs51State&>(*board->Sock().chip); }
    bool AnySwitchOn() const {
        const auto& ev = trace->Events();
        return std::any_of(ev.begin(), ev.end(),
                           [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
    }
};

// Cells of the W78E5x option row in the model: option byte, seed 0, seed 1.
constexpr int kOption = 0, kSeed0 = 1, kSeed1 = 2;

TEST_F(W78eFlash, OptionByteAndSeedsGoToTheSettingsOnlyFromAGoodRead) {
    for (int model : {0, 4}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Use("W78E58B", model);  // sub-algorithm 1: seeds; mask FFh
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        svW78E5xOptionBits.Set(0xFB);  // encryption bit 2 at 0: the seeds go in first
        svW78E5xSeed0.Set(0x12);
        svW78E5xSeed1.Set(0x34);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(State().Option(kOption), 0xFB);
        EXPECT_EQ(State().Option(kSeed0), 0x12);
        EXPECT_EQ(State().Option(kSeed1), 0x34);

        svW78E5xOptionBits.Set(0);
        svW78E5xSeed0.Set(0);
        svW78E5xSeed1.Set(0);
        FillBuf(0, 0x7FFF, 0x5A);  // differs from the blank chip: the verify fails
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(svW78E5xOptionBits.Get(), 0);
        EXPECT_EQ(svW78E5xSeed0.Get(), 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(svW78E5xOptionBits.Get(), 0xFB);
        EXPECT_EQ(svW78E5xSeed0.Get(), 0x12);
        EXPECT_EQ(svW78E5xSeed1.Get(), 0x34);
    }
}

TEST_F(W78eFlash, SeedsAreWrittenOnlyWithEncryptionOnAndTheMaskKeepsOtherBitsHigh) {
    Use("W78E58B", 4);
    svW78E5xOptionBits.Set(0xFF);  // encryption off
    svW78E5xSeed0.Set(0x12);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(State().Option(kSeed0), 0xFF);

    Use("W78E52B", 0, 21);  // mask 0Fh, no seeds
    svW78E5xOptionBits.Set(0x00);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(State().Option(kOption), 0xF0);
    svW78E5xOptionBits.Set(0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svW78E5xOptionBits.Get(), 0xF0);
}

// The lock bit (bit 0 of the option byte) secures the code from the next
// entry on: it no longer reads back or takes programming, nor does the
// options register take a write; a chip erase
// frees it, and the part then programs and verifies again.
TEST_F(W78eFlash, TheOptionLockBitSecuresTheCodeUntilAChipErase) {
    struct Case {
        const char* name;
        int model;
    };
    for (const Case& c : {Case{"W78E52B", 0}, Case{"W78E52B", 4}, Case{"W78E-RST-8K", 4}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model));
        Use(c.name, c.model, 21);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0xFF;
        for (std::uint32_t a = 0; a <= 0xFF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ 0x5A));
        svBlankBeforePgm.Set(0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        svW78E5xOptionBits.Set(0xFE);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(State().Option(kOption) & 0x01, 0);
        EXPECT_EQ(Run(kCmdVerify), -1);
        const std::uint8_t kept = Chip()[0x10];
        SetBufByte(0x10, 0x00);
        ChipStart = ChipEnd = BufStart = BufEnd = 0x10;
        svVfyAfterPgm.Set(0);
        Run(kCmdProgram);
        EXPECT_EQ(Chip()[0x10], kept);
        // The lock holds the options register too: a further Security
        // cannot clear more option bits.
        const std::uint8_t option = State().Option(kOption);
        svW78E5xOptionBits.Set(0x00);
        Run(kCmdSecurity);
        EXPECT_EQ(State().Option(kOption), option);

        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0xFF;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(State().Option(kOption), 0xFF);
        svVfyAfterPgm.Set(1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        svBlankBeforePgm.Set(1);
    }
}

// ESC as the first check begins, confirmed: no further pulse or pass.
TEST_F(W78eFlash, AConfirmedBreakInsideTheEraseCheckEndsTheErase) {
    Use("W78E52B", 4, 21);
    EscOnTrace esc("AddrReStartIdx");
    EXPECT_EQ(Run(kCmdErase), 3) << esc.LogText();
    EXPECT_EQ(std::count_if(esc.trace.begin(), esc.trace.end(),
                            [](const std::string& t) { return t.starts_with("AddrReStartIdx"); }),
              1);
}

// Reset-entry kind, 8 KB: the last 4 KB from 1000h take P3.6 high. A range
// that starts at 1010h is programmed there, not in the first 4 KB.
TEST_F(W78eFlash, ARangeInsideTheTopBlockIsAddressedFromItsFirstCell) {
    for (int model : {0, 4}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Use("W78E-RST-8K", model);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ChipStart = 0x1010;
        ChipEnd = 0x10FF;
        BufStart = 0x1010;
        BufEnd = 0x10FF;
        for (std::uint32_t a = BufStart; a <= BufEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 3));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a : {0x1010u, 0x1011u, 0x10FFu}) EXPECT_EQ(Chip()[a], static_cast<std::uint8_t>(a * 3)) << a;
        EXPECT_EQ(Chip()[0x0010], 0xFF);
        EXPECT_EQ(Chip()[0x1000], 0xFF);
    }
}

TEST_F(W78eFlash, ResetEntryRefusesAnUnknownSubAlgorithmAndChecksTheOptionMask) {
    Use("W78E-RST-8K", 4);
    SubAlgo = 3;
    trace->Clear();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    EXPECT_FALSE(AnySwitchOn());
    SubAlgo = 1;

    // An option bit inside the mask at 0 fails the blank check of an empty part.
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    svW78E5xOptionBits.Set(0xFE);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(State().Option(0), 0xFE);
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
}

// The entry: RST high for the sub-algorithm's time with P3.6, P3.7, P2.6,
// P2.7 high and EA, PSEN, ALE low, then RST low; on the USB models the chip
// runs at 3.5 V.
TEST_F(W78eFlash, ResetEntryHoldsRstHighForItsTimeAndRunsAt35VOnUsb) {
    for (int model : {0, 4}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Use("W78E-RST-8K", model);  // sub-algorithm 1: RST high 300 ms
        trace->Clear();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        const auto& ev = trace->Events();
        constexpr int kRst = 13, kEa = 35, kP36 = 20;
        auto at = [&](int pin, int level, std::size_t from = 0) {
            for (std::size_t i = from; i < ev.size(); ++i)
                if (ev[i].kind == sim::TraceKind::Pin && ev[i].a == pin && ev[i].b == level) return i;
            return ev.size();
        };
        const std::size_t rstHigh = at(kRst, 1), rstLow = at(kRst, 0, rstHigh);
        ASSERT_LT(rstLow, ev.size());
        EXPECT_LT(at(kEa, 0), rstHigh);
        EXPECT_LT(at(kP36, 1), rstHigh);
        EXPECT_GE(ev[rstLow].timeUs - ev[rstHigh].timeUs, 300000u);
        int maxVcc = 0;
        for (std::size_t i = 0; i < rstLow; ++i)
            if (ev[i].kind == sim::TraceKind::Supply && (ev[i].a == 3 || ev[i].a == 4))
                maxVcc = std::max(maxVcc, ev[i].b);
        if (model == 4) {
            EXPECT_LE(maxVcc, 3600);
        }
    }
}

}  // namespace
}  // namespace fennick::test
