// The 24-pin EPROM of the USB models, pin by pin, against the EPROM model's
// kind with the pins this routine drives (its part is not known; the round
// trip runs in the sweep): the set-up, one byte's pulses of the programming
// supply with the byte on the data lines and the read after each, the high
// address lines from the range's first byte, and the power-down; and the
// refusal of another package.
#include "algo/parallel/eprom_24pin_usb.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

constexpr int kHeldHigh = 30, kOe = 32;
constexpr int kData[] = {21, 22, 23, 25, 26, 27, 28, 29};
constexpr int kAddrHigh[] = {35, 34, 33, 31};  // A8..A11

class Eprom24PinUsb : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("EPROM-4K-24PIN");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        svEraseBeforePgm.Set(0);
        ChipStart = ChipEnd = 0x345;
        BufStart = BufEnd = 0;
        Buffer8[0] = 0x5A;
    }
};

// A try: the byte on the data lines and A8..A11 set for the range's first
// byte, the programming supply on and off, then OE# low for the read; pin 18
// high from before VCC until VCC is off. The chip holds the byte at its
// address and the socket ends unpowered.
TEST_F(Eprom24PinUsb, ProgramPulsesAndReadsTheByte) {
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x345], 0x5A);
    EXPECT_EQ(Chip()[0x344], 0xFF);
    std::map<int, int> level;
    std::string steps;
    bool powered = false, vpp = false, dataAtFirstPulse = false, heldHigh = true;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text.rfind("vcc", 0) == 0) {
            powered = e.b == 1;
            if (powered) heldHigh = heldHigh && level[kHeldHigh] == 1;
        }
        if (e.kind == sim::TraceKind::Pin) level[e.a] = e.b;
        if (!powered) continue;
        if (e.kind == sim::TraceKind::Pin) {
            if (e.a == kHeldHigh) heldHigh = heldHigh && e.b == 1;
            if (e.a == kOe && e.b == 0 && !vpp) steps += "oe ";
        }
        if (e.kind == sim::TraceKind::Switch && e.text == "vpp") {
            if (e.b && steps.empty()) {
                int v = 0;
                for (int i = 0; i < 8; ++i) v |= (level[kData[i]] == 1) << i;
                dataAtFirstPulse = v == 0x5A;
                int hi = 0;
                for (int i = 0; i < 4; ++i) hi |= (level[kAddrHigh[i]] == 1) << i;
                EXPECT_EQ(hi, 0x3);
            }
            vpp = e.b == 1;
            steps += vpp ? "vpp+ " : "vpp- ";
        }
    }
    EXPECT_TRUE(dataAtFirstPulse);
    EXPECT_TRUE(heldHigh);
    EXPECT_EQ(steps.rfind("vpp+ vpp- oe ", 0), 0u) << steps;
    EXPECT_FALSE(board->AnySupplyOn());
}

// A read from inside the part sets the high lines at its first byte.
TEST_F(Eprom24PinUsb, ReadSetsTheHighLinesAtTheFirstByte) {
    ChipStart = 0x345;
    ChipEnd = 0x34F;
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    std::map<int, int> level;
    bool powered = false, checked = false;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text.rfind("vcc", 0) == 0) powered = e.b == 1;
        if (e.kind == sim::TraceKind::Pin) level[e.a] = e.b;
        if (powered && !checked && e.kind == sim::TraceKind::Pin && e.a == kOe && e.b == 0) {
            checked = true;
            EXPECT_EQ(level[35], 1);
            EXPECT_EQ(level[34], 1);
            EXPECT_EQ(level[33], 0);
            EXPECT_EQ(level[kHeldHigh], 1);
        }
    }
    EXPECT_TRUE(checked);
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_F(Eprom24PinUsb, AnUnlistedPackageIsRefusedUnpowered) {
    CurDev.PinStyle = 13;
    for (int cmd : {kCmdRead, kCmdProgram}) {
        SCOPED_TRACE(cmd);
        trace->Clear();
        EXPECT_EQ(Run(cmd), -1);
        for (const auto& e : trace->Events()) EXPECT_NE(e.kind, sim::TraceKind::Supply) << "a supply was switched";
    }
    EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
