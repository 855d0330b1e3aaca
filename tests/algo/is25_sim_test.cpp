// The IS25 families through the sequencer on the simulated programmer:
// one-time function bits, information rows, the AutoBoot register sent as an
// address, and persistent protection where a zero byte protects.
#include <gmock/gmock.h>

#include "algo/serial/is25.h"
#include "core/sv_fields.h"
#include "flash_family_bench.h"

namespace fennick::test {
namespace {

class Is25Sim : public FlashFamilyBench {
protected:
    void Attach(const std::string& name) {
        const DeviceEntry* dev = Entry(name, {kAlgoIs25, kAlgoIs25x512});
        ASSERT_NE(dev, nullptr) << name;
        AttachEntry(name, {kAlgoIs25, kAlgoIs25x512},
                    dev->Algo == kAlgoIs25x512 ? Init_SIS25x512Y2_567 : Init_SIS25xxxY2_536);
    }
    // A register read back from the chip into its option byte.
    std::uint64_t ReadBack(std::uint32_t sv, int width) {
        for (int i = 0; i < width; ++i) SvRecord.bytes[sv + static_cast<std::uint32_t>(i)] = 0;
        EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i) v |= std::uint64_t{SvRecord.bytes[sv + static_cast<std::uint32_t>(i)]} << (8 * i);
        return v;
    }
};

TEST_F(Is25Sim, RegisterSetsGiveTheirAreas) {
    Attach("IS25LQ040B");  // set 2
    EXPECT_EQ(AreaNames[1], "Status Register && Function Register (OTP)");
    EXPECT_EQ(AreaNames[2], "Security Information Row (OTP)");
    Attach("IS25WP020D");  // set 5
    EXPECT_EQ(AreaCount, 5);
    EXPECT_EQ(AreaNames[4], "AutoBoot Register");
    EXPECT_EQ(SvRecord.bytes[17503], 0xF0);
    EXPECT_EQ(SvRecord.bytes[17508], 0xF0);
    Attach("IS25LP128F");
    EXPECT_EQ(AreaNames[static_cast<std::size_t>(AreaCount - 1)], "PPB Register");
}

TEST_F(Is25Sim, AZeroFunctionByteIsNeverWrittenAndTheAutoBootGoesAsAnAddress) {
    Attach("IS25WP020D");
    Select({"Status Register && Function Register", "AutoBoot Register"});
    SvRecord.bytes[17500] = 0x00;
    SvRecord.bytes[17501] = 0x00;
    SvField<std::uint32_t>{17504}.Set(0x00123401);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    Select({"AutoBoot Register"});
    EXPECT_EQ(ReadBack(17504, 4), 0x00123401u);
    Select({"Status Register && Function Register"});
    EXPECT_EQ(ReadBack(17501, 1), 0x00u) << "no one-time bit without the user's choice";
    SvRecord.bytes[17501] = 0x10;  // IR lock 0
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ReadBack(17501, 1), 0x10u);
}

TEST_F(Is25Sim, ABlankInformationRowIsSkippedWithoutShiftingTheOthers) {
    Attach("IS25LP032");  // set 3: four rows of 256 bytes
    const std::uint32_t size = CurDev.Size;
    BufEnd = size + 1023;
    for (std::uint32_t i = 0; i < 1024; ++i) SetBufByte(size + i, i < 256 ? 0xFF : static_cast<std::uint8_t>(i));
    Select({"Security Information Row"});
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_F(Is25Sim, PersistentProtectionMarksAZeroByteAsProtected) {
    Attach("IS25LP128F");  // map 19: 256 sectors of 64 KB
    svPtStr.Set("2-3,255");
    Select({"PPB Register"});
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svPtStr.Set("");
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svPtStr.Get(), "2-3,255");
    EXPECT_EQ(Run(kCmdVerify), 1);

    // A protected sector refuses the program; the verify after it says so.
    PrcStr.Mask = 1;
    ChipStart = BufStart = 0x20000;
    ChipEnd = BufEnd = 0x200FF;
    for (std::uint32_t i = 0; i < 0x100; ++i) SetBufByte(0x20000 + i, 0x00);
    svVfyAfterPgm.Set(1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip()[0x20000], 0xFF);

    SetDevRange();
    Select({"PPB Register"});
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(svPtStr.Get(), "");
}

}  // namespace
}  // namespace fennick::test
