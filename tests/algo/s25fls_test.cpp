#include "algo/serial/s25fls.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/device_list.h"
#include "catalogue/device_setup.h"
#include "core/sv_fields.h"
#include "engine/engine_fixture.h"
#include "fake_flash_port.h"

namespace fennick::test {
namespace {

// An S25FL-S kept in memory: the array with its bank register, the status
// and configuration registers, the parameter table's sector type, persistent
// protection bits per sector address and the secure silicon region.
class S25FLSChip : public FlashPort {
public:
    explicit S25FLSChip(std::uint32_t size) : mem(size, 0xFF), otp(1024, 0xFF) {
        for (int i = 0; i < 32; ++i) otp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xC0 + i);
    }
    std::vector<std::uint8_t> mem, otp;
    std::uint8_t sr1 = 0, cr1 = 0, bank = 0, sectorType = 1;
    std::map<std::uint32_t, bool> ppb;  // protected sector addresses
    std::vector<std::uint8_t> cmds;
    std::vector<std::uint32_t> ppbWrites;
    int eraseAll = 0;
    bool wel = false, powered = false;

    int Open(int) override {
        powered = true;
        return 1;
    }
    void Close() override { powered = false; }
    std::uint32_t BlockSize() const override { return 0x8000; }
    int WaitReady(std::uint32_t, bool) override { return kWaitReady; }
    int Transfer(const SpiFrame& f) override {
        if (!powered || f.lines != SpiLines::Single) return -1;
        cmds.push_back(f.cmd);
        auto fill = [&](auto&& at) {
            for (std::size_t i = 0; i < f.in.size(); ++i) f.in[i] = at(i);
        };
        const std::uint32_t a = f.addrBytes == 4 ? f.addr : ((f.addr & 0xFFFFFF) | bank << 24);
        const bool en = wel;
        if (f.cmd != 0x06 && (f.out.size() || f.cmd == 0xE3 || f.cmd == 0xE4 || f.cmd == 0xC7)) wel = false;
        switch (f.cmd) {
            case 0x06:
                wel = true;
                break;
            case 0x05:
                fill([&](std::size_t) { return sr1; });
                break;
            case 0x35:
                fill([&](std::size_t) { return cr1; });
                break;
            case 0x9F:
                fill([&](std::size_t i) -> std::uint8_t {
                    return i == 0      ? 0x01
                           : i == 1    ? 0x02
                           : i == 2    ? 0x19
                           : i == 0x2A ? 0x08
                           : i == 0x2C ? sectorType
                                       : 0;
                });
                break;
            case 0xE2:
                fill([&](std::size_t) { return static_cast<std::uint8_t>(ppb[a] ? 0x00 : 0xFF); });
                break;
            case 0xE3:
                if (en) ppb[a] = true, ppbWrites.push_back(a);
                break;
            case 0xE4:
                if (en) ppb.clear(), ++eraseAll;
                break;
            case 0x17:
                if (en && !f.out.empty()) bank = f.out[0];
                break;
            case 0x01:
                if (en && f.out.size() > 0) sr1 = f.out[0];
                if (en && f.out.size() > 1) cr1 = f.out[1];
                break;
            case 0x03:
                fill([&](std::size_t i) { return mem[(a + i) % mem.size()]; });
                break;
            case 0x02:
                if (!en || (sr1 & 0x1C) || ppb[a & ~0xFFFFu]) break;  // 64 KB sectors in this fixture
                for (std::size_t i = 0; i < f.out.size(); ++i) mem[(a & ~0xFFu) + ((a + i) & 0xFF)] &= f.out[i];
                break;
            case 0xC7:
                if (en) std::fill(mem.begin(), mem.end(), 0xFF);
                break;
            case 0x4B:
                fill([&](std::size_t i) { return otp[(f.addr + i) % 1024]; });
                break;
            case 0x42:
                for (std::size_t i = 0; en && i < f.out.size(); ++i)
                    if (f.addr + i >= 32) otp[f.addr + i] &= f.out[i];
                break;
            default:
                fill([](std::size_t) { return std::uint8_t{0xFF}; });
                break;
        }
        return 1;
    }
};

class S25FLSRun : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        HwModel = 8;
        HwFunc.DownLogic = [](int) { return 1; };
        Svc().ConnectProgrammer = [](int) { return 1; };
        ResetDeviceList();
        SelDevSetup.Reset();
        RegDevS25FLxxx(SelDevSetup);
    }
    void TearDown() override {
        UseS25FLSPort(nullptr);
        ResetDeviceList();
        EngineTest::TearDown();
    }
    S25FLSChip& Select(const std::string& name) {
        const DeviceEntry* e = nullptr;
        for (const auto& d : DeviceList)
            if (d.Name == name) {
                e = &d;
                break;
            }
        EXPECT_NE(e, nullptr) << name;
        SetCurDev(*e, 0);
        const AlgoRecord r = S25FLSRecord();
        CurAlgoOps.ReadId = r.ReadId;
        CurAlgoOps.Read = r.Read;
        CurAlgoOps.Program = r.Program;
        CurAlgoOps.Erase = r.Erase;
        chip = std::make_unique<S25FLSChip>(CurDev.Size);
        UseS25FLSPort(chip.get());
        Init_S25FLxxxY2_540(1);
        return *chip;
    }
    int Run(int opCode) {
        int mark = LogLineCount();
        return RunOp(mark, opCode);
    }
    std::unique_ptr<S25FLSChip> chip;
};

TEST_F(S25FLSRun, TopParameterLayoutWalksItsSectorsInOrder) {
    const auto l = S25FLSLayout(8);  // S25FL256S, parameter sectors at the top
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].kb, 64u);
    EXPECT_EQ(l[0].count, 510u);
    EXPECT_EQ(l[1].kb, 4u);
    EXPECT_EQ(l[1].count, 32u);
    EXPECT_TRUE(S25FLSLayout(11).empty());
}

TEST_F(S25FLSRun, ARangeInsideTheUpperBankSetsTheBankFirst) {
    auto& c = Select("S25FL256S");
    svVfyAfterPgm.Set(1);
    ChipStart = 0x1000010;
    ChipEnd = 0x100020F;
    BufStart = 0;
    BufEnd = ChipEnd - ChipStart;
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 7 + 3));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(c.mem[0x1000010], 3);
    EXPECT_EQ(c.mem[0x10], 0xFF) << "nothing in the lower bank";
    EXPECT_EQ(c.mem[0x100020F], static_cast<std::uint8_t>(0x1FF * 7 + 3));
}

TEST_F(S25FLSRun, ProtectionBitsAreReadAsAListAndProgrammedFromIt) {
    auto& c = Select("S25FL128S");
    c.ppb[0x040000] = c.ppb[0x0C0000] = c.ppb[0x100000] = true;  // 256 KB sectors 1, 3 and 4
    PrcStr.Mask = AreaBit(6);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svPtStr.Get(), "1,3-4");

    // A program first clears every protection bit, then sets the chosen ones.
    svPtStr.Set("0,63");
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(c.eraseAll, 1);
    EXPECT_EQ(c.ppbWrites, (std::vector<std::uint32_t>{0x000000, 0xFC0000}));
}

TEST_F(S25FLSRun, AnUnknownSectorTypeProgramsNoProtectionBit) {
    auto& c = Select("S25FL512S");
    c.sectorType = 2;  // a parameter-sector answer on the uniform-only part
    svPtStr.Set("0");
    PrcStr.Mask = AreaBit(6);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(c.ppbWrites.empty());
    c.sectorType = 7;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(c.ppbWrites.empty());
}

TEST_F(S25FLSRun, SecureSiliconNeverProgramsOrComparesItsFactoryBytes) {
    auto& c = Select("S25FL128S");
    for (std::uint32_t i = 0; i < 1024; ++i) SetBufByte(CurDev.Size + i, static_cast<std::uint8_t>(i ^ 0x33));
    PrcStr.Mask = AreaBit(2);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(c.otp[0], 0xC0);
    EXPECT_EQ(c.otp[32], 32 ^ 0x33);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

TEST_F(S25FLSRun, ThePasswordNeverReachesTheTrace) {
    auto& c = Select("S25FL128S");
    (void)c;
    ui.traceVisible = true;
    svS25FLSPassword.Set(0x0123456789ABCDEFull);  // the chip answers all ones
    PrcStr.Mask = AreaBit(5);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a different password fails the verify";
    std::string all;
    for (const auto& line : ui.trace) all += line + "\n";
    EXPECT_NE(all.find("PASS:(not shown)"), std::string::npos) << all;
    for (const char* value : {"0123456789ABCDEF", "FFFFFFFFFFFFFFFF"})
        EXPECT_EQ(all.find(value), std::string::npos) << value << " in\n" << all;
}

}  // namespace
}  // namespace fennick::test
