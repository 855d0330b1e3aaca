#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "algo/serial/s25fl_pk.h"
#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "sim/chips/spi_nor.h"

namespace fennick::test {
namespace {

class S25FLPKSim : public FamilyBench {
protected:
    void Attach(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        svIdCheck.Set(1);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(1);
        if (CurDev.Algo == kAlgoS25FLK)
            Init_S25FLxxxKY2_545(1);
        else
            Init_S25FLxxxY2_539(1);
    }
    sim::SpiNorFlash& Nor() { return dynamic_cast<sim::SpiNorFlash&>(*board->Sock().chip); }
};

TEST_F(S25FLPKSim, ProtectedPartsAreOpenedBeforeEraseAndProgram) {
    Attach("S25FL116K");
    Nor().SetStatus(0, 0x0C);  // BP bits
    Chip()[0x100] = 0x00;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x100], 0xFF);
    EXPECT_EQ(Nor().Status(0) & 0x1C, 0);
}

TEST_F(S25FLPKSim, SecurityRegistersFollowTheMainArray) {
    Attach("S25FL064K");
    const std::uint32_t base = CurDev.Size;
    for (std::uint32_t i = 0; i < 768; ++i) SetBufByte(base + i, static_cast<std::uint8_t>(i * 3));
    PrcStr.Mask = AreaBit(2);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Nor().Security(0)[5], 15);
    EXPECT_EQ(Nor().Security(2)[255], static_cast<std::uint8_t>((512 + 255) * 3));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Nor().Security(1)[0], 0xFF) << "erased with the area selected";
}

TEST_F(S25FLPKSim, StatusAndConfigurationGoToTheChipAndBack) {
    Attach("S25FL064P");
    svS25FL539Status.Set(0x80);
    svS25FL539Config.Set(0x20);
    PrcStr.Mask = AreaBit(1) | AreaBit(2);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Nor().Status(0) & 0xFC, 0x80);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// The quad rows move the array's data on four lines (0x32 and 0x6B) with the
// quad bit set for the array and put back afterwards.
TEST_F(S25FLPKSim, QuadRowsMoveTheArrayOnFourLines) {
    for (const char* name : {"S25FL064K(Quad_IO)", "S25FL064P(Quad_IO)"}) {
        SCOPED_TRACE(name);
        Attach(name);
        PrcStr.Mask = AreaBit(0);
        ChipStart = BufStart = 0x1F0;
        ChipEnd = BufEnd = 0x40F;
        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 7 + 3));
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a)
            ASSERT_EQ(Chip()[a], static_cast<std::uint8_t>(a * 7 + 3)) << std::hex << a;
        EXPECT_EQ(Chip()[ChipStart - 1], 0xFF);
        EXPECT_EQ(Chip()[ChipEnd + 1], 0xFF);
        EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
        EXPECT_EQ(Nor().Status(1) & 0x02, 0) << "the quad bit is put back";
        EXPECT_FALSE(ui.LogHas("transfers not available")) << ui.LogText();
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

}  // namespace
}  // namespace fennick::test
