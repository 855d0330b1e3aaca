// The octal MX25 family through the sequencer on the simulated programmer:
// the power-up interface is found and left for SPI, the registers are read
// in SPI and the array is moved in the entry's mode.
#include <gmock/gmock.h>

#include "algo/serial/mx25_octal.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "sim/chips/octal_nor.h"
#include "sim/wide_bus_chip.h"

namespace fennick::test {
namespace {

class OctalSim : public FamilyBench {
protected:
    void Attach(const std::string& name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr);
        ASSERT_NE(sim::OctalMode(*board->Sock().chip), -1) << "an octal flash in the socket";
        svIdCheck.Set(1);
        ui.traceVisible = true;
        Init_SMX25UMY2_563(1);
        SetDevRange();
    }
};

TEST_F(OctalSim, EveryEntryMovesTheArrayInItsModeAndLeavesThePartInSpi) {
    for (const char* name : {"MX25UW6345G (SPI)", "MX25UW6345G (Octa I/O / STR)", "MX25UW6345G (Octa I/O / DTR)",
                             "MX25LM51245G (Octa I/O / DTR)"}) {
        SCOPED_TRACE(name);
        Attach(name);
        ChipStart = BufStart = 0x10080;
        ChipEnd = BufEnd = 0x1037F;
        for (std::uint32_t i = ChipStart; i <= ChipEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 3 + 1));
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x10080], static_cast<std::uint8_t>(0x10080 * 3 + 1));
        EXPECT_EQ(Chip()[0x1007F], 0xFF) << "outside the range";
        EXPECT_EQ(sim::OctalMode(*board->Sock().chip), sim::kFrameSpi);
    }
}

TEST_F(OctalSim, APartThatPowersUpInDtrIsFoundAndBroughtToSpi) {
    Attach("MX25UW12345G (SPI)");
    ASSERT_TRUE(sim::SetOctalPowerUpMode(*board->Sock().chip, sim::kFrameOctalDtr));
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();  // the identifier is checked first
    EXPECT_TRUE(ui.LogHas("-Default power-up mode is \"Octa I/O DTR\".")) << ui.LogText();
    ChipEnd = BufEnd = 0xFF;
    for (std::uint32_t i = 0; i <= 0xFF; ++i) SetBufByte(i, static_cast<std::uint8_t>(i));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x42], 0x42);
}

}  // namespace
}  // namespace fennick::test
