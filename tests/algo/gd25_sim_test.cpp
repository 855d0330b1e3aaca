// The GD25 family through the sequencer on the simulated programmer: status
// registers by layout word, the combined write of bit 24, and the security
// registers after the main array in the buffer.
#include <gmock/gmock.h>

#include "algo/serial/gd25.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "sim/chips/spi_nor.h"

namespace fennick::test {
namespace {

class Gd25Sim : public FamilyBench {
protected:
    void Attach(const std::string& name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        flash = dynamic_cast<sim::SpiNorFlash*>(board->Sock().chip.get());
        ASSERT_NE(flash, nullptr);
        svIdCheck.Set(1);
        Init_SGD25xxY2_568(1);
    }
    static int Area(const std::string& name) {
        for (int i = 0; i < AreaCount; ++i)
            if (AreaNames[static_cast<std::size_t>(i)].rfind(name, 0) == 0) return i;
        return -1;
    }
    void Select(std::initializer_list<const char*> names) {
        PrcStr.Mask = 0;
        for (const char* n : names) {
            const int a = Area(n);
            ASSERT_GE(a, 0) << n;
            PrcStr.Mask |= static_cast<std::uint16_t>(1u << a);
        }
    }
    sim::SpiNorFlash* flash = nullptr;
};

TEST_F(Gd25Sim, AreasAndDefaultsFollowTheLayoutWord) {
    Attach("GD25D05B");
    EXPECT_EQ(AreaCount, 2);
    EXPECT_EQ(AreaNames[1], "Status Register");
    Attach("GD25B256D");  // SR1 4, SR2 12, SR3 9, seven 2 KB security registers
    EXPECT_EQ(AreaNames[1], "Status Register-1");
    EXPECT_EQ(AreaNames[3], "Status Register-3");
    EXPECT_EQ(AreaNames[4], "Security Register (Size:0x1800, 0x2000000-0x20017FF)");
    EXPECT_EQ(SvRecord.bytes[17947], 0x02) << "SR2 layout 12 defaults to 0x02";
    EXPECT_EQ(SvRecord.bytes[17948], 0x20);
}

TEST_F(Gd25Sim, StatusRegistersOneAndTwoGoTogetherOnBit24Parts) {
    struct Case {
        const char* name;
        const char* area;
        std::uint8_t sr2After;
    };
    // GD25Q16E (bit 24): choosing only register 1 still writes register 2 with its option byte.
    for (const Case c : {Case{"GD25Q16E", "Status Register-1", 0x02}, Case{"GD25Q64C", "Status Register-1", 0x00}}) {
        SCOPED_TRACE(c.name);
        Attach(c.name);
        SetDevRange();
        SvRecord.bytes[17946] = 0x00;
        SvRecord.bytes[17947] = 0x02;
        Select({c.area});
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(flash->Status(1) & 0x02, c.sr2After);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

TEST_F(Gd25Sim, SecurityRegistersFollowTheArrayAndAreErasedEach) {
    Attach("GD25Q64C");  // three 512-byte registers at 0x1000, 0x2000, 0x3000
    const std::uint32_t size = CurDev.Size;
    SetDevRange();
    BufEnd = size + 1535;
    for (std::uint32_t i = 0; i < 1536; ++i) SetBufByte(size + i, static_cast<std::uint8_t>(i * 3));
    Select({"Security Register"});
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    SetBufByte(size + 1000, 0x00);
    EXPECT_EQ(Run(kCmdVerify), -1) << "the second register's byte 488";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_F(Gd25Sim, ALockedPartIsUnlockedForEraseButNotForRead) {
    Attach("GD25Q64C");
    SetDevRange();
    flash->SetStatus(0, 0x1C);
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(flash->Status(0) & 0x1C, 0x1C);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(flash->Status(0) & 0x1C, 0);
}

}  // namespace
}  // namespace fennick::test
