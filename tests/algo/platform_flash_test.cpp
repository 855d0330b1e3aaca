// The JTAG platform flash PROMs on simulated programmers, through the
// catalogue and the sequencer.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "algo/serial/platform_flash.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 13 + (a >> 9)) ^ 0x3C); }

class PlatformFlash : public CatalogueBench {
protected:
    void Whole() { Range(0, CurDev.Size - 1); }
};

// A range across the 1 MB boundary that starts and ends inside pages, with a
// blank page in it that is not sent (the next page loads its address again),
// then the customer code and the registers; a read brings them back.
TEST_P(PlatformFlash, ProgramsAcrossTheMegabyteWithCustomerCodeAndRegisters) {
    Use("XCF16P");
    Whole();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    const std::uint32_t first = 0xFFFE5, last = 0x10013A;
    for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, Pattern(a));
    for (std::uint32_t a = 0x100040; a < 0x100060; ++a) SetBufByte(a, 0xFF);  // one whole blank page
    for (std::uint32_t i = 0; i < 64; ++i) SetBufByte(CurDev.Size + i, static_cast<std::uint8_t>(0xC0 + i));
    svPfUserCode.Set(0x12345678);
    svPfCcb.Set(0x0000);  // the user's bits only: the others are forced to 1
    Range(first, last);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(svPfCcb.Get(), 0xFFC0);
    for (std::uint32_t a : {first, 0xFFFFFu, 0x100000u, 0x10003Fu, 0x100060u, last}) EXPECT_EQ(Chip()[a], Pattern(a)) << a;
    EXPECT_EQ(Chip()[0x100040], 0xFF);
    EXPECT_EQ(Chip()[first - 1], 0xFF) << "cells before the range stay";
    EXPECT_EQ(Chip()[last + 1], 0xFF) << "and after it";

    svPfUserCode.Set(0);
    for (std::uint32_t i = 0; i < 64; ++i) SetBufByte(CurDev.Size + i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svPfUserCode.Get(), 0x12345678u);
    EXPECT_EQ(GetBufByte(CurDev.Size), 0xC0);
    EXPECT_EQ(GetBufByte(CurDev.Size + 63), 0xC0 + 63);
    EXPECT_EQ(GetBufByte(0x100000), Pattern(0x100000));
}

// The blank check asks the part, not the array: programmed registers make it
// fail with every array byte erased.
TEST_P(PlatformFlash, BlankCheckFailsOnProgrammedRegistersAlone) {
    Use("XCF08P");
    Whole();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Range(0, 0x3F);
    for (std::uint32_t a = 0; a <= 0x3F; ++a) SetBufByte(a, 0xFF);
    svIdCheck.Set(1);
    svBlankBeforePgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(std::count(Chip().begin(), Chip().end(), 0xFF), static_cast<long>(Chip().size()));
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_THAT(ui.trace, ::testing::Contains(::testing::HasSubstr("BlankMask:31 rd:20")));
}

// Read protection of block 0: reported, and the block reads as zeros, until
// an erase.
TEST_P(PlatformFlash, ReadProtectionIsReportedAndClearedByErase) {
    Use("XCF08P");
    Whole();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Range(0, 0xFF);
    for (std::uint32_t a = 0; a <= 0xFF; ++a) SetBufByte(a, Pattern(a));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svPfRdpt.Set(0x0000);  // block 0 protected; the others forced to 1
    svPfWrpt.Set(0xFFFF);
    SetDefaultsXCF00P_427();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Device read is protected.")) << ui.LogText();
    Whole();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, PlatformFlash, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

}  // namespace
}  // namespace fennick::test
