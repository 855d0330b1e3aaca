#include <gtest/gtest.h>

#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "sim/chips/spi_nor.h"

namespace fennick::test {
namespace {

// The 25L quad family (device-list rows) on the simulated bus-engine programmer.
class S25LSim : public FamilyBench {};

TEST_F(S25LSim, TheStatusAreaIsStoredByAReadWrittenByAProgramAndNeverCompared) {
    const DeviceEntry* dev = FindDevice("MX25L51245G(Quad_I/O)");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
    svIdCheck.Set(1);
    svVfyAfterPgm.Set(1);
    auto& nor = dynamic_cast<sim::SpiNorFlash&>(*board->Sock().chip);
    PrcStr.Mask = AreaBit(1);
    svS25LStatus.Set(0x84);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(nor.Status(0) & 0xFC, 0x84);
    svS25LStatus.Set(0x00);
    EXPECT_EQ(Run(kCmdVerify), 1) << "no verify compares the status";
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svS25LStatus.Get(), 0x84);

    // Above 32 MB the array runs with the 4-byte commands.
    PrcStr.Mask = kAreaFlash;
    nor.SetStatus(0, 0);
    SetDevRange();
    ChipStart = 0x3FFFF00;
    ChipEnd = 0x3FFFFFF;
    BufStart = 0;
    BufEnd = 0xFF;
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(i ^ 0xA5));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x3FFFFFF], 0xFF ^ 0xA5);
    EXPECT_EQ(Chip()[0x1FFFFFF], 0xFF) << "no wrap into the lower 32 MB";
}

TEST_F(S25LSim, TheOneTimeTopBottomBitGoesToTheConfigurationRegisterAndBack) {
    const DeviceEntry* dev = FindDevice("MX25L25635E(Quad_I/O)");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
    svIdCheck.Set(1);
    svVfyAfterPgm.Set(0);
    PrcStr.Mask = AreaBit(1);
    svS25LStatus.Set(0x0C);
    svS25LConfig.Set(0x08);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svS25LStatus.Set(0);
    svS25LConfig.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svS25LStatus.Get(), 0x0C);
    EXPECT_EQ(svS25LConfig.Get(), 0x08);
    // One-time: a later program with TB clear leaves it set.
    svS25LConfig.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svS25LConfig.Get(), 0x08);
}

}  // namespace
}  // namespace fennick::test
