#include <gtest/gtest.h>

#include "algo/serial/s25hs.h"
#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "sim/chips/s25hs_flash.h"
#include "sim/chips/spi_nor.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t k16M = 0x1000000;

// S25HS/S25HL and S26HS/S26HL (SPI) parts in the socket of the simulated
// bus-engine programmer, run as the main window runs them.
class S25HSSim : public FamilyBench {
protected:
    void Attach(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr);
        svIdCheck.Set(1);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(1);
        svEraseBeforePgm.Set(0);
        if (CurDev.Algo == kAlgoS25HS)
            Init_S25HSxxxY2_541(1);
        else
            Init_S26HSxxxY2_542(1);
    }
    sim::ChipModel& Model() { return *board->Sock().chip; }
    sim::SpiNorFlash& Nor() { return dynamic_cast<sim::SpiNorFlash&>(Model()); }
    int Reg(std::uint32_t a) { return sim::S25HSRegister(Model(), a); }
    void Range(std::uint32_t first, std::uint32_t last) {
        SetDevRange();
        ChipStart = first;
        ChipEnd = last;
        BufStart = first;
        BufEnd = last;
    }
    static std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>(a * 7 + (a >> 9)); }
    void Fill() {
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) SetBufByte(a, Pattern(a));
    }
    // Only the area bits given, the main array off.
    static void Areas(std::uint16_t mask) { PrcStr.Mask = mask; }
};

TEST_F(S25HSSim, MainArrayAcross16MBInSpiAndQpi) {
    for (const char* name : {"S25HL512T", "S25HS512T(QPI)", "S26HS512TxxBxx01x(SPI)"}) {
        SCOPED_TRACE(name);
        Attach(name);
        Range(k16M - 0x203, k16M + 0x305);  // starts and ends inside 512-byte pages
        Fill();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
        for (std::uint32_t a = ChipStart - 4; a <= ChipEnd + 4; ++a) {
            const std::uint8_t want = a < ChipStart || a > ChipEnd ? 0xFF : Pattern(a);
            ASSERT_EQ(Chip()[a], want) << std::hex << a;
        }
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(GetBufByte(a), Pattern(a)) << std::hex << a;
        EXPECT_FALSE(Nor().InQpi()) << "the chip is left in SPI";
        EXPECT_EQ(Nor().Confusions(), 0);
    }
}

TEST_F(S25HSSim, AChipThatPowersUpInQpiIsBroughtBackFirst) {
    Attach("S25HS256T");
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();  // the model knows its chip from here on
    sim::SetS25HSRegister(Model(), 0x03, 0x48);            // QPI at power-up
    IdRd = IdRd2 = 0;
    Range(0, 0x3FF);
    Fill();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x34);
    EXPECT_EQ(IdRd2, 0x2B19);
    EXPECT_EQ(Chip()[0x3FF], Pattern(0x3FF));
}

TEST_F(S25HSSim, RegistersGoFromTheOptionsToTheChipAndBack) {
    Attach("S25HL256T");
    svS25HSCfr1n.Set(0x04);
    svS25HSCfr4n.Set(0x28);
    svS25HSAutoBoot.Set(0x00012303);
    svS25HSDataLearn.Set(0x5A);
    svS25HSAsp.Set(0xFFFD);
    Areas(AreaBit(3) | AreaBit(5) | AreaBit(6) | AreaBit(7));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Reg(0x02), 0x04);
    EXPECT_EQ(Reg(0x05), 0x28);
    EXPECT_EQ(Reg(0x42) | Reg(0x43) << 8 | Reg(0x44) << 16, 0x012303);
    EXPECT_EQ(Reg(0x10), 0x5A);
    EXPECT_EQ(Reg(0x30), 0xFD);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();

    svS25HSAsp.Set(0xFFFF);  // the one-time bit cannot come back
    EXPECT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svS25HSAsp.Get(), 0xFFFD);
    EXPECT_EQ(svS25HSCfr4n.Get(), 0x28);
}

TEST_F(S25HSSim, TheSpiModeS26HSRegistersGoToTheChipAndBackUnderTheirMasks) {
    Attach("S26HS512TxxBxx01x(SPI)");
    svS26HSCfr2n.Set(0x88);
    svS26HSEfx1.Set(0x0123);
    svS26HSAutoBoot.Set(0x00045601);
    Areas(AreaBit(2) | AreaBit(3) | AreaBit(4));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Reg(0x03), 0x88);
    EXPECT_EQ(Reg(0x52) | (Reg(0x53) & 7) << 8, 0x123);
    EXPECT_EQ(Reg(0x42) | Reg(0x43) << 8 | Reg(0x44) << 16, 0x045601);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    // CFR3N compares under 0xFA: bits 0 and 2 are not looked at, bit 1 is.
    svS26HSCfr3n.Set(0x0D);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svS26HSCfr3n.Set(0x0A);
    EXPECT_EQ(Run(kCmdVerify), -1);
    svS26HSCfr2n.Set(0);
    svS26HSEfx1.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svS26HSCfr2n.Get(), 0x88);
    EXPECT_EQ(svS26HSEfx1.Get() & 0x7FF, 0x123);
}

TEST_F(S25HSSim, ALockedArrayIsOpenedForTheOperationOnly) {
    Attach("S25HS256T");
    svS25HSStr1n.Set(0x0C);
    Areas(AreaBit(1));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Reg(0x00), 0x0C) << "status written by its own command";
    Range(0, 0x1FF);
    Fill();
    Areas(kAreaFlash);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x1FF], Pattern(0x1FF));
    EXPECT_EQ(Reg(0x00), 0x0C) << "the non-volatile protection stays";
}

TEST_F(S25HSSim, SecureSiliconKeepsItsFactoryBytes) {
    for (const char* name : {"S25HL256T", "S26HL256TxxBxx01x(SPI)"}) {
        SCOPED_TRACE(name);
        Attach(name);
        const std::uint32_t base = CurDev.Size;
        const std::uint16_t otp = CurDev.Algo == kAlgoS25HS ? AreaBit(2) : AreaBit(1);
        for (std::uint32_t i = 0; i < 1024; ++i) SetBufByte(base + i, static_cast<std::uint8_t>(i ^ 0x5C));
        Areas(otp);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        auto region = sim::S25HSSecureSilicon(Model());
        ASSERT_EQ(region.size(), 1024u);
        EXPECT_EQ(region[0], 0xA0) << "factory bytes untouched";
        EXPECT_EQ(region[31], 0xBF);
        EXPECT_EQ(region[32], 32 ^ 0x5C);
        EXPECT_EQ(region[1023], (1023 ^ 0x5C) & 0xFF);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText() << " the factory bytes are not compared";
        for (std::uint32_t i = 0; i < 1024; ++i) SetBufByte(base + i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(GetBufByte(base), 0xA0) << "a read stores all of it";
        EXPECT_EQ(GetBufByte(base + 40), 40 ^ 0x5C);
    }
}

TEST_F(S25HSSim, ARegisterWriteThatNeverEndsFailsTheProgram) {
    Attach("S26HL512TxxBxx01x(SPI)");
    Areas(AreaBit(2));
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
