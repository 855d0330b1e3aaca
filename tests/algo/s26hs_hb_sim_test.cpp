#include <gtest/gtest.h>

#include "algo/serial/s26hs_hb.h"
#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "sim/chips/hyperflash.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

// S26HS/S26HL in HyperBus mode on the simulated bus-engine programmer.
class S26HSHbSim : public FamilyBench {
protected:
    void Attach(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        svIdCheck.Set(1);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(1);
        svEraseBeforePgm.Set(0);
        ui.traceVisible = true;
        // The catalogue's adapter package has no supply pins for the HyperBus
        // wiring; a package with its supply on side pins stands in for it.
        CurDev.PinStyle = kPackageWithSidePins;
        Init_S26HS_HBY2_543(1);
    }
    static constexpr int kPackageWithSidePins = 22;
    std::string Trace() const {
        std::string t;
        for (const auto& l : ui.trace) t += l + "\n";
        return t;
    }
    std::uint16_t ChipWord(std::uint32_t w) {
        return static_cast<std::uint16_t>(Chip()[2 * w] | Chip()[2 * w + 1] << 8);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        SetDevRange();
        ChipStart = first;
        ChipEnd = last;
        BufStart = 2 * first;
        BufEnd = 2 * last + 1;
    }
    static std::uint16_t Pattern(std::uint32_t w) { return static_cast<std::uint16_t>(w * 0x9E37u + 0x1234u); }
    void SetWord(std::uint32_t w, std::uint16_t v) {
        SetBufByte(2 * w, static_cast<std::uint8_t>(v));
        SetBufByte(2 * w + 1, static_cast<std::uint8_t>(v >> 8));
    }
    std::uint16_t BufWord(std::uint32_t w) {
        return static_cast<std::uint16_t>(GetBufByte(2 * w) | GetBufByte(2 * w + 1) << 8);
    }
    int Reg(int which) { return sim::HyperFlashRegister(*board->Sock().chip, which); }
};

TEST_F(S26HSHbSim, MainArrayAbove32MB) {
    Attach("S26HL512TxxBxx00x(HyperBus)");
    Range(0x1000000 - 0x200, 0x1000000 + 0x1FF);  // word addresses across byte address 32 MB
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) SetWord(w, Pattern(w));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText() << Trace();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    EXPECT_EQ(ChipWord(ChipStart - 1), 0xFFFF);
    EXPECT_EQ(ChipWord(ChipEnd + 1), 0xFFFF);
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) SetWord(w, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(BufWord(w), Pattern(w)) << std::hex << w;
}

TEST_F(S26HSHbSim, ARangeInsideWriteBufferPagesProgramsOnlyItsWords) {
    Attach("S26HL256TxxBxx00x(HyperBus)");
    Range(0x185, 0x2FF);
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) SetWord(w, Pattern(w));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText() << Trace();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    EXPECT_EQ(ChipWord(0x184), 0xFFFF);
    EXPECT_EQ(ChipWord(0x100), 0xFFFF);
    EXPECT_EQ(ChipWord(0x300), 0xFFFF);
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
}

TEST_F(S26HSHbSim, EraseTakesOnlyTheSectorsThatAreNotErased) {
    Attach("S26HS256TxxBxx00x(HyperBus)");
    Chip()[2 * 0x60000] = 0x00;  // a word in sector 3
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x60000), 0xFFFF);
    int evaluated = 0, notErased = 0;
    for (const auto& l : ui.trace) {
        if (l.rfind("Erase Addr:", 0) != 0) continue;
        ++evaluated;
        if (l.find("STATUS:0x00a0") != std::string::npos) ++notErased;
    }
    EXPECT_EQ(evaluated, 128) << Trace();
    EXPECT_EQ(notErased, 1);
}

TEST_F(S26HSHbSim, RegistersGoToTheChipWithTheConfigurationLast) {
    Attach("S26HL256TxxBxx00x(HyperBus)");
    svS26HBEfx[1].Set(0x0123);
    svS26HBAsp.Set(0xFFFB);
    svS26HBPor.Set(0x00FF);
    svS26HBCfr1n.Set(0xDEBB);
    svS26HBCfr2n.Set(0xFFDB);
    PrcStr.Mask = AreaBit(2) | AreaBit(3) | AreaBit(4) | AreaBit(6);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText() << Trace();
    EXPECT_EQ(Reg(11), 0x0123);
    EXPECT_EQ(Reg(3), 0xFFFB);
    EXPECT_EQ(Reg(2), 0x00FF);
    EXPECT_EQ(Reg(0), 0xDEBB);
    EXPECT_EQ(Reg(1), 0xFFDB);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText() << Trace();

    // A configuration bit wanted back takes the erase of both registers first.
    svS26HBCfr1n.Set(0xDEBF);
    PrcStr.Mask = AreaBit(2);
    ui.trace.clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_NE(Trace().find("***Erase CFRx"), std::string::npos);
    EXPECT_EQ(Reg(0), 0xDEBF);
}

TEST_F(S26HSHbSim, SecureSiliconKeepsItsFactoryWords) {
    Attach("S26HL256TxxBxx00x(HyperBus)");
    const std::uint32_t base = CurDev.Size;
    for (std::uint32_t k = 0; k < 512; ++k) SetWord(base + k, static_cast<std::uint16_t>(0x1000 + k));
    PrcStr.Mask = AreaBit(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const std::uint16_t* region = sim::HyperFlashSecureRegion(*board->Sock().chip);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region[0], 0xA500) << "factory words untouched";
    EXPECT_EQ(region[16], 0x1010);
    EXPECT_EQ(region[511], 0x11FF);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t k = 0; k < 512; ++k) SetWord(base + k, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(BufWord(base), 0xA500) << "a read stores them";
    EXPECT_EQ(BufWord(base + 20), 0x1014);
}

TEST_F(S26HSHbSim, IdentifierAndTheEnginePollingLimit) {
    Attach("S26HS512TxxBxx00x(HyperBus)");
    PrcStr.Mask = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText() << Trace();
    EXPECT_EQ(IdRd, 0x34);
    EXPECT_EQ(IdRd2, 0x7B1A);
    // The engine's own status polling is bounded by the part's write time.
    std::vector<int> limits;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Register && e.a == 121) limits.push_back(e.b);
    ASSERT_FALSE(limits.empty());
    for (int l : limits) EXPECT_EQ(l, 6800);
}

TEST_F(S26HSHbSim, AutoBootAndPasswordGoToTheChipAndBack) {
    Attach("S26HL256TxxBxx00x(HyperBus)");
    svS26HBAutoBoot.Set(0x12345679u);
    svS26HBPassword.Set(0x0123456789ABCDEFull);
    PrcStr.Mask = AreaBit(5) | AreaBit(7);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText() << Trace();
    svS26HBAutoBoot.Set(0);
    svS26HBPassword.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svS26HBAutoBoot.Get(), 0x12345679u) << "low word first";
    EXPECT_EQ(svS26HBPassword.Get(), 0x0123456789ABCDEFull);
    svS26HBPassword.Set(0x0123456789ABCDEEull);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a password bit off fails the verify";
}

}  // namespace
}  // namespace fennick::test
