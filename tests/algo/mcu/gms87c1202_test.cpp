// GMS87C1202 on the simulated programmers: the code at F800h-FFFFh, a range
// that starts inside a 256-byte block, the configuration bytes from and to
// the module values (read back on the USB models too), code protection, a
// byte that never verifies, and the layouts refused before any supply.
#include "algo/mcu/gms87c1202.h"

#include <gtest/gtest.h>

#include <vector>

#include "buffer/device_buffer.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

class Gms87c1202 : public CatalogueBench {
protected:
    void SetUp() override {
        CatalogueBench::SetUp();
        GmsCfgBytes.fill(0);
        GmsOscSel = GmsCodeProtect = 0;
        SetGmsCustomerIdText("");
        Use("GMS87C1202");
    }
    void Fill(std::uint8_t seed) {
        SetBufPage(0);
        for (std::uint32_t a = 0xF800; a <= 0xFFFF; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 7 + seed);
    }
};

TEST_P(Gms87c1202, CodeRoundTripAndTheSettingsLoggedByRead) {
    Range(0xF800, 0xFFFF);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Fill(2);
    Buffer8[0xF900] = 0x00;  // blank: not pulsed
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0xF800; a <= 0xFFFF; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << a;
    std::fill(Buffer8 + 0xF800, Buffer8 + 0x10000, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0xF800; a <= 0xFFFF; ++a) ASSERT_EQ(Buffer8[a], Chip()[a]) << a;
    for (const char* line : {"Custmer ID: ", "Oscillator: Normal Oscillator", "Code Protect: Allow Code Read Out"})
        EXPECT_TRUE(ui.LogHas(line)) << line << "\n" << ui.LogText();
}

// The high address byte goes out at the first address as well, so a range
// that starts inside a block reaches its own cells.
TEST_P(Gms87c1202, ARangeStartingInsideABlockLatchesItsHighByte) {
    Range(0xF9F0, 0xFA0F);
    Fill(4);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0xF9F0], Buffer8[0xF9F0]);
    EXPECT_EQ(Chip()[0xFA0F], Buffer8[0xFA0F]);
    EXPECT_EQ(Chip()[0xF9EF], 0x00);
}

// Security programs the eleven bytes from the module values (a short ID
// padded with zero bytes, which are skipped); a read takes them back, on
// every model from the chip itself.
TEST_P(Gms87c1202, ConfigurationBytesFromAndToTheModuleValues) {
    SetGmsCustomerIdText("ABC");
    GmsOscSel = 1;
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0xF50], 'A');
    EXPECT_EQ(Chip()[0xF70], 'C');
    for (int i = 3; i < 10; ++i) EXPECT_EQ(Chip()[Gms87c1202CfgAddress(i)], 0) << i;
    EXPECT_EQ(Chip()[0xFF0], 0x01);
    GmsCfgBytes.fill(0xEE);
    GmsOscSel = 0;
    SetGmsCustomerIdText("");
    Range(0xF800, 0xFFFF);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();  // a plain read ends with the configuration
    EXPECT_EQ(GmsCustomerIdText(), "ABC");
    EXPECT_EQ(GmsOscSel, 1u);
    EXPECT_EQ(GmsCodeProtect, 0u);
    EXPECT_TRUE(ui.LogHas("Oscillator: External RC Oscillator")) << ui.LogText();
}

// The code-protect bit stops the read-back and any further programming of
// the code; the part is one-time programmable, so it stays locked.
TEST_P(Gms87c1202, CodeProtectStopsTheReadBack) {
    Range(0xF800, 0xFFFF);
    Fill(6);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    GmsCodeProtect = 1;
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0xFF0], 0x04);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a protected part still read back";
    // The locked code takes no more programming (the queued models, which
    // do not read back while programming, learn it only at the verify).
    const std::vector<std::uint8_t> before(Chip().begin(), Chip().end());
    Fill(0x3C);
    const int r = Run(kCmdProgram);
    if (GetParam() == 0) {
        EXPECT_EQ(r, -1) << ui.LogText();
    }
    EXPECT_EQ(std::vector<std::uint8_t>(Chip().begin(), Chip().end()), before);
}

TEST_P(Gms87c1202, AStuckBitFailsAtItsAddress) {
    Range(0xF800, 0xFFFF);
    SetBufPage(0);
    std::fill(Buffer8 + 0xF800, Buffer8 + 0x10000, 0x01);
    faults->stuckBitAddr = 0xF923;
    faults->stuckBitMask = 0x10;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:000F923h")) << ui.LogText();
}

TEST_P(Gms87c1202, UnlistedLayoutIsRefusedUnpowered) {
    for (int sub : {2, 255}) {
        SubAlgo = static_cast<std::uint8_t>(sub);
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas("Wrong setting!"));
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Gms87c1202, ::testing::Values(0, 4, 8));

}  // namespace
}  // namespace fennick::test
