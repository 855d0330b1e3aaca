// The device-list MX25 family and the single-register GD25 parts through
// the sequencer on the simulated programmer.
#include <gmock/gmock.h>

#include "algo/serial/gd25.h"
#include "algo/serial/mx25_list.h"
#include "algo/serial/serial_flash.h"
#include "core/sv_fields.h"
#include "flash_family_bench.h"
#include "sim/chips/mx25_flash.h"

namespace fennick::test {
namespace {

class ListedFlash : public FlashFamilyBench {
protected:
    void Attach(const std::string& name, int algo) {
        AttachEntry(name, {algo}, algo == kAlgoMx25List ? Init_SMX25xxxY2_538 : Init_SGD25Lx256EY2_569);
    }
};

TEST_F(ListedFlash, SubAlgoChoosesTheMx25Areas) {
    Attach("MX25L12805N", kAlgoMx25List);  // SubAlgo 1
    EXPECT_EQ(AreaCount, 2);
    EXPECT_EQ(RegDesc[kRegSingle].EditMask, 0xBC);
    Attach("MX25L6473F", kAlgoMx25List);  // SubAlgo 3
    EXPECT_EQ(AreaNames[1], "Status Register (QE:OTP)");
    EXPECT_EQ(AreaNames[2], "Secured OTP memory (0x800000-0x8003FF)");
    EXPECT_EQ(AreaNames[4], "Configuration Register (OTP)");
    Attach("MX25L25635F", kAlgoMx25List);  // SubAlgo 5
    EXPECT_EQ(AreaNames[5], "FastBoot Register");
    EXPECT_EQ(RegDesc[kRegOtp].EditMask, 0x83);
}

TEST_F(ListedFlash, OnlyTheChosenLdsoBitLocksTheOtp) {
    Attach("MX25L6473F", kAlgoMx25List);
    const auto* regs = sim::ViewMx25(*flash);
    ASSERT_NE(regs, nullptr);
    Select({"Security Register"});
    // None, the factory-lock indicator a read-back stores, WPSEL alone.
    // (No verify: the chip keeps its own value of these bits.)
    svVfyAfterPgm.Set(0);
    for (const std::uint8_t b : {0x00, 0x01, 0x80, 0x81}) {
        SCOPED_TRACE(static_cast<int>(b));
        SvRecord.bytes[17522] = b;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(*regs->sec & 0x02, 0);
    }
    svVfyAfterPgm.Set(1);
    SvRecord.bytes[17522] = 0x02;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(*regs->sec & 0x02, 0x02);
}

TEST_F(ListedFlash, FastBootGoesToTheChipAndIsErased) {
    Attach("MX25L25635F", kAlgoMx25List);
    const auto* regs = sim::ViewMx25(*flash);
    Select({"FastBoot Register"});
    SvField<std::uint32_t>{17523}.Set(0x00012349);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(*regs->fastBoot, 0x00012349u);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(*regs->fastBoot, 0xFFFFFFFFu);
}

TEST_F(ListedFlash, NonvolatileRegistersWithoutAStepFailRatherThanPass) {
    Attach("GD25LB256E", kAlgoGd25L256);
    EXPECT_EQ(AreaNames[2], "Nonvolatile Register-1") << "this part starts at register 1";
    EXPECT_EQ(AreaNames[9], "Security Register (Size:0x1000, 0x2000000-0x2000FFF)");
    Select({"Nonvolatile Register-3"});
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Nonvolatile Register-3: not handled")) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    // The security register goes to the chip and back.
    Select({"Security Register"});
    BufEnd = CurDev.Size + 0xFFF;
    for (std::uint32_t i = 0; i < 0x1000; ++i) SetBufByte(CurDev.Size + i, static_cast<std::uint8_t>(i >> 4));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
