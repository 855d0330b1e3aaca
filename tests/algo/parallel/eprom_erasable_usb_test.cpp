#include <gtest/gtest.h>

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

constexpr int kCe = 30, kOe = 32, kA9 = 34;

class EpromErasableUsb : public FamilyBench {
protected:
    void Start(int model) {
        const DeviceEntry* dev = FindDevice("W27C512(EE)");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        Range(0x0FFF);
    }
    void Range(std::uint32_t last) {
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = last;
        for (std::uint32_t i = 0; i <= last; ++i)
            Buffer8[i] = (i % 5 == 0) ? 0xFF : static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    // Low pulses of CE# (high, low, high again).
    int CePulses() const {
        int n = 0, last = -1, before = -1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != kCe) continue;
            n += e.b == 1 && last == 0 && before == 1;
            before = last;
            last = e.b;
        }
        return n;
    }
};

// Program, verify, read back and compare with the part's array on each USB
// model; a stuck bit fails the verify at its address; the erase pulse frees
// the part for a blank check.
TEST_F(EpromErasableUsb, RoundTripOnEachUsbModel) {
    for (int model : {4, 5, 6, 7}) {
        SCOPED_TRACE(model);
        Start(model);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a <= ChipEnd; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << "cell " << a;
        const std::vector<std::uint8_t> image(Buffer8, Buffer8 + ChipEnd + 1);
        for (std::uint32_t a = 0; a <= ChipEnd; ++a) Buffer8[a] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a <= ChipEnd; ++a) ASSERT_EQ(Buffer8[a], image[a]) << "read back " << a;
        EXPECT_EQ(Run(kCmdBlankCheck), -1);

        faults->stuckBitAddr = 0x0123;
        faults->stuckBitMask = 0x01;
        Buffer8[0x0123] = 0xFE;
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.CurAddr, 0x0123u) << ui.LogText();
        faults->stuckBitMask = 0;

        ChipEnd = BufEnd = CurDev.Size - 1;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], 0xFF) << "erased " << a;
    }
}

TEST_F(EpromErasableUsb, SignatureReadsTheMakerAndDevice) {
    Start(4);
    IdRd = IdRd2 = 0;
    // As the Read ID command does: the device's logic, a fresh step, the entry.
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_EQ(IdRd & 0xFF, 0xDAu);
    EXPECT_EQ(IdRd2 & 0xFF, 0x08u);
    EXPECT_FALSE(board->AnySupplyOn());
}

// One CE# pulse a byte that is not FFh, with the programming supply on OE#;
// nothing more: the verify step checks the bytes.
TEST_F(EpromErasableUsb, ProgramPulsesEachByteButFFhOnce) {
    Start(4);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    Range(0xFF);
    int expected = 0;
    for (std::uint32_t a = 0; a <= 0xFF; ++a) expected += Buffer8[a] != 0xFF;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(CePulses(), expected);
    bool oeVpp = false;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Switch && e.a == kOe && e.b == 1) oeVpp = true;
    EXPECT_TRUE(oeVpp);
}

// The erase: 12.0 V on A9, then a single CE# pulse of 100 ms, A9 released
// before CE# rises; a part that never finishes its erase still gives 1 and
// the blank check after it fails.
TEST_F(EpromErasableUsb, EraseIsOneLongPulseWithTwelveVoltsOnA9) {
    Start(4);
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(CePulses(), 1);
    std::string steps;
    std::uint64_t low = 0, width = 0;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Switch && e.a == kA9) steps += e.b ? "a9+ " : "a9- ";
        if (e.kind == sim::TraceKind::Pin && e.a == kCe && !steps.empty() && steps.find("a9-") == std::string::npos) {
            if (e.b == 0 && !low) {
                low = e.timeUs;
                steps += "ce0 ";
            } else if (e.b == 1 && low && !width) {
                width = e.timeUs - low;
                steps += "ce1 ";
            }
        }
    }
    EXPECT_EQ(steps, "a9+ ce0 ce1 a9- ") << steps;
    EXPECT_GE(width, 100000u);

    Chip()[5] = 0;
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), 1);
    EXPECT_EQ(Chip()[5], 0);
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
}

// A package the scheme does not carry is refused before any supply is on.
TEST_F(EpromErasableUsb, AnUnlistedPackageIsRefusedUnpowered) {
    Start(4);
    CurDev.PinStyle = 13;
    for (int cmd : {kCmdRead, kCmdProgram, kCmdErase}) {
        SCOPED_TRACE(cmd);
        trace->Clear();
        EXPECT_EQ(Run(cmd), -1);
        for (const auto& e : trace->Events()) EXPECT_NE(e.kind, sim::TraceKind::Supply) << "a supply was switched";
    }
    EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
