#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "algo/serial/s25fl_pk.h"
#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "sim/chips/s25fl_pk_flash.h"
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
        if (CurDev.Algo == kAlgoS25FLL)
            Init_S25FLxxxLY2_546(1);
        else if (CurDev.Algo == kAlgoS25FLK)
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
    for (const char* name : {"S25FL064K(Quad_IO)", "S25FL064P(Quad_IO)", "S25FL128L(Quad_IO)"}) {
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

// --- The L generation ---------------------------------------------------------

constexpr int kLRegs = 1, kLSecure = 2, kLIrp = 3, kLPwd = 4, kLDlp = 5;

TEST_F(S25FLPKSim, LRegistersGoToTheChipAndBack) {
    Attach("S25FL064L");
    svS25FL546Sr1.Set(0x40);
    svS25FL546Cr1.Set(0x02);
    svS25FL546Cr2.Set(0x61);
    svS25FL546Cr3.Set(0x70);
    svS25FL546Irp.Set(0xFFFD);
    svS25FL546DataLearn.Set(0x34);
    PrcStr.Mask = AreaBit(kLRegs) | AreaBit(kLIrp) | AreaBit(kLDlp);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Nor().Status(0) & 0xFC, 0x40);
    EXPECT_EQ(Nor().Status(1), 0x02);
    EXPECT_EQ(sim::S25FLLRegister(Nor(), 2), 0x61);
    EXPECT_EQ(sim::S25FLLRegister(Nor(), 3), 0x70);
    EXPECT_EQ(sim::S25FLLRegister(Nor(), 4), 0xFFFD);
    EXPECT_EQ(sim::S25FLLRegister(Nor(), 5), 0x34) << "the data-learning area (bit 5) has its step";
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();

    // A read stores the chip's values, the configuration bytes as well; a
    // verify against other options fails.
    svS25FL546Irp.Set(0);
    svS25FL546DataLearn.Set(0);
    svS25FL546Cr1.Set(0);
    svS25FL546Cr2.Set(0);
    svS25FL546Cr3.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svS25FL546Irp.Get(), 0xFFFD);
    EXPECT_EQ(svS25FL546DataLearn.Get(), 0x34);
    EXPECT_EQ(svS25FL546Cr1.Get(), 0x02);
    EXPECT_EQ(svS25FL546Cr2.Get(), 0x61);
    EXPECT_EQ(svS25FL546Cr3.Get(), 0x70);
    // A configuration byte that differs inside its edit mask fails the
    // verify; outside it (CR2 bit 1) it does not.
    PrcStr.Mask = AreaBit(kLRegs);
    struct Case {
        SvField<std::uint8_t> field;
        std::uint8_t value;
        int result;
    };
    for (const Case& c : {Case{svS25FL546Cr1, 0x06, -1}, Case{svS25FL546Cr2, 0x41, -1},
                          Case{svS25FL546Cr2, 0x63, 1}, Case{svS25FL546Cr3, 0x71, -1}}) {
        SCOPED_TRACE(c.value);
        const std::uint8_t kept = c.field.Get();
        c.field.Set(c.value);
        EXPECT_EQ(Run(kCmdVerify), c.result) << ui.LogText();
        c.field.Set(kept);
    }
    for (int area : {kLIrp, kLDlp}) {
        SCOPED_TRACE(area);
        PrcStr.Mask = AreaBit(area);
        svS25FL546Irp.Set(0xFFFF);
        svS25FL546DataLearn.Set(0x35);
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    }
}

// The secure region is read and programmed at 0-0x3FF: its erase clears
// those four regions, and a region shut by its lock bit keeps its data.
TEST_F(S25FLPKSim, LSecureRegionIsErasedWhereItIsRead) {
    Attach("S25FL128L");
    const std::uint32_t base = CurDev.Size;
    for (std::uint32_t i = 0; i < 1024; ++i) SetBufByte(base + i, static_cast<std::uint8_t>(i * 5 + 1));
    PrcStr.Mask = AreaBit(kLSecure);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    auto secure = sim::S25FLLSecureRegion(Nor());
    ASSERT_EQ(secure.size(), 1024u);
    EXPECT_EQ(secure[0x2FF], static_cast<std::uint8_t>(0x2FF * 5 + 1));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(secure.begin(), secure.end(), [](std::uint8_t b) { return b == 0xFF; }));
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();

    // Region 1 locked (LB1): program stops there and the verify says so.
    Nor().SetStatus(1, 0x08);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(secure[0x100], 0xFF);
}

TEST_F(S25FLPKSim, LPasswordIsWrittenOnlyWhenChosen) {
    Attach("S25FL064L");
    svS25FL546Password.Set(0x1122334455667788ull);
    PrcStr.Mask = AreaBit(kLRegs);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svS25FL546Password.Set(0);
    PrcStr.Mask = AreaBit(kLPwd);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svS25FL546Password.Get(), ~0ull) << "nothing was written without the area";
    svS25FL546Password.Set(0x1122334455667788ull);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// Above 16 MB the L parts take the 4-byte-address commands.
TEST_F(S25FLPKSim, LArrayAbove16MB) {
    for (const char* name : {"S25FL256L", "S25FL256L(Quad_IO)"}) {
        SCOPED_TRACE(name);
        Attach(name);
        PrcStr.Mask = AreaBit(0);
        ChipStart = 0xFFFF80;
        ChipEnd = 0x100017F;
        BufStart = ChipStart;
        BufEnd = ChipEnd;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ (a >> 8)));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a)
            ASSERT_EQ(Chip()[a], static_cast<std::uint8_t>(a ^ (a >> 8))) << std::hex << a;
        EXPECT_EQ(Chip()[0x80], 0xFF) << "the low half is untouched";
        EXPECT_EQ(Chip()[0x180], 0xFF);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

}  // namespace
}  // namespace fennick::test
