#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/part_number_tables.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class FusePromUsb : public FamilyBench {
protected:
    void UseDevice(const char* name, int algo, int model = 4) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.Algo == algo) dev = &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = CurDev.Size - 1;
        mask = CurDev.DataWidth == 4 ? 0x0F : 0xFF;
    }
    void Pattern() {
        for (std::uint32_t i = 0; i < CurDev.Size; ++i) Buffer8[i] = static_cast<std::uint8_t>((i * 37 + 0x5A) & mask);
    }
    int Closings(int pin, const char* kind) const {
        int n = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.a == pin && e.b == 1 && e.text == kind) ++n;
        return n;
    }
    bool AnySupplyEvent() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    std::uint8_t mask = 0xFF;
};

// The Fairchild parts read 1 in every bit when blank; programming leaves the
// chip's array equal to the buffer, on the relay model (4) and a bus-engine
// model (8).
TEST_F(FusePromUsb, FairchildPartsRoundTripFromAllOnes) {
    for (const auto& [name, model] : {std::pair{"93427", 4}, {"93436", 8}}) {
        SCOPED_TRACE(std::string(name) + " model " + std::to_string(model));
        UseDevice(name, 574, model);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], 0x0F);
        Pattern();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << "cell " << a;
        const std::vector<std::uint8_t> image(Buffer8, Buffer8 + CurDev.Size);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Buffer8[a], image[a]) << "read back " << a;
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
    }
}

// Every bit to blow is checked at 4.4 V and VCC goes back to 5.0 V; a blown
// bit is not pulsed again and a value of all ones blows nothing.
TEST_F(FusePromUsb, FairchildBitsAreCheckedAtLowVccAndBlownOnlyOnce) {
    UseDevice("93427", 574);
    ChipEnd = BufEnd = 1;
    Buffer8[0] = 0x0A;  // bits 0 and 2 to blow
    Buffer8[1] = 0x0F;
    svBlankBeforePgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0x0A);
    EXPECT_EQ(Chip()[1], 0x0F);
    // D0 is socket pin 28, D2 pin 26; VCC pin 32 takes channel 4.
    EXPECT_EQ(Closings(28, "vpp"), 1);
    EXPECT_EQ(Closings(26, "vpp"), 1);
    EXPECT_EQ(Closings(27, "vpp") + Closings(25, "vpp"), 0);
    // VCC steps straight from 5.0 V to 4.4 V for each check and back (the
    // power-up ramp goes in 0.1 V steps): a read before each bit's blow and
    // one after it.
    int down = 0, up = 0, last = 0;
    for (const auto& e : trace->Events()) {
        if (e.kind != sim::TraceKind::Supply || e.a != 4) continue;
        down += last == 5000 && e.b == 4400;
        up += last == 4400 && e.b == 5000;
        last = e.b;
    }
    EXPECT_EQ(down, 4);
    EXPECT_EQ(up, 4);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << "all bits already as wanted";
    for (int pin = 25; pin <= 28; ++pin) EXPECT_EQ(Closings(pin, "vpp"), 0) << pin;
}

// A fuse that stays fails after the part's pulse limit, at its address.
TEST_F(FusePromUsb, AFuseThatStaysFailsAfterThePulseLimit) {
    const struct {
        const char* name;
        int algo, pulses, pin;  // the data pin of bit 1
    } cases[] = {{"93427", 574, 8, 27}, {"TBP28L22", 575, 4, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.name, c.algo);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = static_cast<std::uint8_t>(mask);
        faults->stuckBitAddr = 0x21;
        faults->stuckBitMask = 0x02;
        Buffer8[0x21] = static_cast<std::uint8_t>(mask & ~0x02);
        svBlankBeforePgm.Set(0);
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(OpState.CurAddr, 0x21u);
        EXPECT_TRUE(ui.LogHas("Chip addr:0000021h")) << ui.LogText();
        EXPECT_EQ(Closings(c.pin, "vpp"), c.pulses);
        faults->stuckBitMask = 0;
    }
}

// The TBP28L22 has VCC on its pin only while it is read; a blow raises it to
// 6.0 V, lifts the enable to 10 V through its VCC switch and pulses the
// output at VPP.
TEST_F(FusePromUsb, TheTbp28l22BlowsWithItsOwnSequence) {
    UseDevice("TBP28L22", 575);
    ChipEnd = BufEnd = 0;
    faults->stuckBitMask = 0x01;
    Buffer8[0] = 0xFE;
    svBlankBeforePgm.Set(0);
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    std::string steps;
    bool started = false;
    for (const auto& e : trace->Events()) {
        std::string step;
        if (e.kind == sim::TraceKind::Switch && (e.a == 34 || e.a == 29 || e.a == 20))
            step = e.text + std::to_string(e.a) + (e.b ? "+" : "-");
        else if (e.kind == sim::TraceKind::Supply && (e.a == 3 || e.a == 4))
            step = "c" + std::to_string(e.a) + "=" + std::to_string(e.b / 100);
        if (step == "c3=100") started = true;
        if (started && !step.empty()) steps += step + " ";
    }
    const std::string blowThenRead =
        "c3=100 vcc34+ c4=50 c4=60 vcc29+ vpp20+ vpp20- vcc29- c4=0 vcc34- vcc34+ c4=50 c4=0 vcc34- ";
    EXPECT_EQ(steps.substr(0, blowThenRead.size()), blowThenRead) << steps;
}

// A TBP28L22 as its maker ships it reads 0 in every bit (its model, as the
// other record that serves it takes it); this record takes 1 for blank and
// blows only bits that must read 0. On a fresh part its blank check fails,
// its program finds every such bit already 0 and pulses no fuse, and the
// program's verify then reports the bits that should read 1: the part is
// never shown as programmed, and no fuse is blown that the data does not
// ask for.
TEST_F(FusePromUsb, AFreshTbp28l22IsNotTakenForProgrammed) {
    UseDevice("TBP28L22", 575);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], 0x00);
    Pattern();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    svBlankBeforePgm.Set(0);
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Verification error.")) << ui.LogText();
    for (int pin : {20, 21, 22, 23, 25, 26, 27, 28}) EXPECT_EQ(Closings(pin, "vpp"), 0) << pin;
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], 0x00);
}

TEST_F(FusePromUsb, AnUnlistedVariantIsRefusedBeforeAnySupply) {
    for (const auto& [name, algo] : {std::pair{"93436", 574}, {"TBP28L22", 575}}) {
        SCOPED_TRACE(name);
        UseDevice(name, algo);
        SubAlgo = 3;
        ui.traceVisible = true;
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("No pin assignment for fuse PROM")) << ui.LogText();
        EXPECT_FALSE(AnySupplyEvent());
    }
}

TEST_F(FusePromUsb, TheFairchildRowsCarryTheirPartNumberNotes) {
    UseDevice("93436", 574);
    const auto groups = ParsePartNumberTable(PartNumberTableFor(CurDevEntry));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].lines.back(), "93436 : 512x4 PROM");
    EXPECT_EQ(groups[1].title, "Package Code:");
}

}  // namespace
}  // namespace fennick::test
