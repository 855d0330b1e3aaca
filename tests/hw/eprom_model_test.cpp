#include <gmock/gmock.h>

#include "platform/file_io.h"
#include "sim/chip_image.h"
#include "eprom_pins.h"
#include "sim_bench.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

// A 27C256 in the simulated socket, driven pin by pin through the hardware
// vector of a Yorvane-III on its pin-level logic.
class EpromModel : public SimBench, public Eprom27C256Pins {
protected:

    void SetUp() override {
        SimBench::SetUp();
        prog = &Plug(8);
        port->SetImageFolder(dir.path());
        port->SelectDevice("M27C256");
        ASSERT_TRUE(prog->board().Sock().chip);
        ASSERT_EQ(Connect(8, kConnectStartup), 1);
        HwFunc.SetLevel(0, 50);
        HwFunc.SetLevel(4, 50);
        HwFunc.GndPin(S(14), 1);
        HwFunc.VccPin(S(28), 1);
    }
    int Read(int a) {
        Address(a);
        for (int d : kData) HwFunc.SetPin(S(d), 2);
        HwFunc.SetPin(S(22), 0);
        HwFunc.SetPin(S(20), 0);
        for (int d : kData) HwFunc.RdPin(S(d));
        HwFunc.SetPin(S(20), 1);
        if (UsbExecute() != 1) return -1;
        int v = 0;
        for (int i = 0; i < 8; ++i) v |= HwFunc.GetPin(S(kData[i])) << i;
        return v;
    }
    void Program(int a, int value) {
        PulseProgram(a, value);
        ASSERT_EQ(UsbFlush(), 1);
    }

    TempDir dir;
    sim::UsbProgrammer* prog = nullptr;
};

TEST_F(EpromModel, ReadsItsArrayOnlyWhenPoweredAndSelected) {
    auto& array = prog->board().Sock().chip->Array();
    array[0x1234] = 0x5A;
    array[0x7FFF] = 0x81;
    EXPECT_EQ(Read(0x1234), 0x5A);
    EXPECT_EQ(Read(0x7FFF), 0x81);
    HwFunc.VccPin(S(28), 0);
    EXPECT_EQ(Read(0x1234), 0xFF) << "unpowered: the data lines float";
    EXPECT_THAT(Errors(*prog), ::testing::IsEmpty());
}

TEST_F(EpromModel, ProgrammingOnlyClearsBitsAndPersists) {
    Program(0x0100, 0x3C);
    EXPECT_EQ(Read(0x0100), 0x3C);
    Program(0x0100, 0xF0);
    EXPECT_EQ(Read(0x0100), 0x30);
    prog->board().SaveChip();
    const auto image = ReadWholeFile(sim::ChipImageFile(dir.path(), "M27C256", 0), 1 << 20);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), 32768u);
    EXPECT_EQ((*image)[0x100], 0x30);
    port->SelectDevice("M27C256");
    EXPECT_EQ(Read(0x0100), 0x30) << "the array comes back from its image";
}

TEST_F(EpromModel, FaultsShowInTheReadBack) {
    prog->board().Sock().chip->Array()[0x10] = 0x00;
    prog->faults().stuckBitAddr = 0x10;
    prog->faults().stuckBitMask = 0x04;
    EXPECT_EQ(Read(0x10), 0x04);
    prog->faults().stuckBitMask = 0;
    prog->faults().openPin = S(11);  // Q0 without contact
    EXPECT_EQ(Read(0x10) & 1, 1);
    prog->faults().openPin = 0;
    prog->faults().emptySocket = true;
    EXPECT_EQ(Read(0x10), 0xFF);
}

TEST_F(EpromModel, OverVoltageIsRecordedAsDamage) {
    HwFunc.SetLevel(1, 150);
    HwFunc.VppPin(S(1), 1);
    ASSERT_EQ(UsbFlush(), 1);
    EXPECT_THAT(prog->board().Sock().damage, ::testing::Contains(::testing::HasSubstr("27C256: VPP above 14 V")));
}

TEST_F(SimBench, ADeviceWithoutAModelLeavesTheSocketEmpty) {
    Plug(8);
    port->SelectDevice("NO-SUCH-PART");
    EXPECT_FALSE(port->At(0).board().Sock().chip);
}

}  // namespace
}  // namespace fennick::test
