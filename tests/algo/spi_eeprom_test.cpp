#include "algo/serial/spi_eeprom.h"

#include <fmt/printf.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/device_list.h"
#include "catalogue/device_setup.h"
#include "engine/engine_fixture.h"
#include "engine/op_state.h"
#include "fake_flash_port.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

using ::testing::IsEmpty;

// The SPI EEPROM and FRAM families through the sequencer, on a chip kept in
// memory behind the serial-flash port: the frames they send.
class SpiEepromRun : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        HwModel = 8;
        HwFunc.DownLogic = [](int) { return 1; };
        Svc().ConnectProgrammer = [](int) { return 1; };
        ResetDeviceList();
        SelDevSetup.Reset();
        RegDevSC25Cxx(SelDevSetup);
        RegDevSM95xxx(SelDevSetup);
        RegDevSMB85xx(SelDevSetup);
    }
    void TearDown() override {
        // Leave the buffer window and position as a fresh start has them.
        SetBufPage(0);
        OpState.Cur = 0;
        ChipStart = ChipEnd = BufStart = BufEnd = 0;
        UseSpiEepromPort(nullptr);
        ResetDeviceList();
        EngineTest::TearDown();
    }

    FakeFlashPort& Select(const std::string& name) {
        const DeviceEntry* e = nullptr;
        for (const auto& d : DeviceList)
            if (d.Name == name && !e) e = &d;
        EXPECT_NE(e, nullptr) << name;
        SetCurDev(*e, 0);
        const AlgoRecord r = SpiEepromRecord(static_cast<int>(CurDev.Algo));
        CurAlgoOps.ReadId = r.ReadId;
        CurAlgoOps.Read = r.Read;
        CurAlgoOps.Program = r.Program;
        chip = std::make_unique<FakeFlashPort>(CurDev.Size, 0);
        UseSpiEepromPort(chip.get());
        switch (CurDev.Algo) {
            case kAlgoM95: Init_SM95xxx_561(1); break;
            case kAlgoMB85: Init_SMB85xx_562(1); break;
            default: Init_SC25CxxY2_532(1); break;
        }
        return *chip;
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = first;
        BufEnd = last;
    }
    int Run(int opCode) {
        int mark = LogLineCount();
        return RunOp(mark, opCode);
    }
    std::unique_ptr<FakeFlashPort> chip;
};

TEST_F(SpiEepromRun, TheTablesAreRegisteredInOrderWithoutBlankCheckOrErase) {
    std::vector<std::string> names;
    for (const auto& d : DeviceList)
        if (names.empty() || names.back() != d.Name) names.push_back(d.Name);
    ASSERT_GE(names.size(), 23u + 9u + 33u + 1u);
    EXPECT_EQ(names.front(), "CAT25C01");
    EXPECT_EQ(names[22], "CAT25256");
    EXPECT_EQ(names[23], "CAT25010") << "registered again under the later maker name";
    EXPECT_EQ(names[31], "CAT25256");
    EXPECT_EQ(names[32], "M95010-W");
    EXPECT_EQ(names[64], "M95M04-DR");
    EXPECT_EQ(names[65], "MB85RS4MT");
    int onSemi = 0;
    for (const auto& d : DeviceList) {
        EXPECT_EQ(d.OpFlags, 0x51Eu) << d.Name;
        if (d.Mfg == 128) ++onSemi;
    }
    EXPECT_EQ(onSemi, 9 * 2) << "two packages each";
}

TEST_F(SpiEepromRun, AreasFollowTheFeatureWord) {
    struct Case {
        const char* name;
        std::vector<std::string> areas;
    };
    const Case cases[] = {
        {"M95040-W", {"EEPROM", "Status Register"}},
        {"M95040-DF", {"EEPROM", "Status Register", "Identification Page (Size:0x10, 0x200-0x20F)", "Lock Identification Page"}},
        {"M95M01-R", {"EEPROM", "Status Register"}},
        {"MB85RS4MT", {"FRAM", "Status Register"}},
        {"CAT25C16", {"Flash", "Status Register"}},
    };
    for (const auto& k : cases) {
        Select(k.name);
        std::vector<std::string> got(AreaNames.begin(), AreaNames.begin() + AreaCount);
        EXPECT_EQ(got, k.areas) << k.name;
    }
    Select("M95020-W");
    EXPECT_EQ(svM95Status.Get(), 0xF0) << "layout 1: bits 7-4 read as ones";
    EXPECT_EQ(RegDesc[kRegSingle].EditMask, 0x0C);
    Select("CAT25020");
    EXPECT_EQ(svC25Status.Get(), 240);
}

TEST_F(SpiEepromRun, OneByteAddressesCarryBit8InTheInstruction) {
    auto& small = Select("CAT25040");
    Range(0xF8, 0x1FF);
    for (std::uint32_t i = 0; i <= 0x1FF; ++i) Buffer8[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto low = small.Of(0x02), high = small.Of(0x0A);
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0].addr, 0xF8u);
    EXPECT_EQ(low[0].out, 8u) << "the page's own cells only";
    ASSERT_EQ(high.size(), 16u);
    for (const auto& f : high) EXPECT_LT(f.addr, 0x100u);
    Range(0x180, 0x1FF);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    ASSERT_EQ(small.Of(0x0B).size(), 1u);
    EXPECT_EQ(small.Of(0x0B)[0].addr, 0x80u);

    auto& big = Select("CAT25C08");
    Range(0x100, 0x1FF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_THAT(big.Of(0x0A), IsEmpty());
    ASSERT_EQ(big.Of(0x02).size(), 8u);
    EXPECT_EQ(big.Of(0x02)[0].addr, 0x100u);
}

TEST_F(SpiEepromRun, AFailedArrayStepWritesNoStatusRegister) {
    for (const char* name : {"CAT25C16", "M95160-W"}) {
        auto& c = Select(name);
        PrcStr.Mask = 0x3;
        Range(0, 0x7F);
        c.failTransferAt = 4;
        EXPECT_EQ(Run(kCmdProgram), -1) << name;
        EXPECT_THAT(c.Of(0x01), IsEmpty()) << name;
        EXPECT_FALSE(c.powered);
    }
}

// The waits after the register writes are short bounds (a status read
// every 1.8 ms), not minutes: the unlock of the set-up, then the program of
// the identification page and of the register.
TEST_F(SpiEepromRun, RegisterWritesWaitWithinTheirShortLimits) {
    struct Case {
        const char* name;
        std::uint16_t areas;
        std::vector<std::uint32_t> limits;
    };
    const Case cases[] = {
        {"CAT25C16", 0x2, {300, 300}},
        {"M95160-W", 0x2, {100, 500}},
        {"M95M01-DF", 0x6, {100, 500, 500}},
    };
    for (const auto& k : cases) {
        auto& c = Select(k.name);
        c.sr1 = 0x0C;  // BP1:BP0 set: the set-up clears them first
        c.bpMask = 0x0C;
        PrcStr.Mask = k.areas;
        Range(0, 0xF);
        ASSERT_EQ(Run(kCmdProgram), 1) << k.name << ui.LogText();
        EXPECT_EQ(c.waitLimits, k.limits) << k.name;
    }
}

TEST_F(SpiEepromRun, FramWritesWholePagesWithoutWaiting) {
    auto& c = Select("MB85RS4MT");
    c.neverReady = true;
    Range(0, 0xFFF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(c.Of(0x02).size(), 8u);
    EXPECT_EQ(c.Of(0x02)[1].out, 512u);
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(c.Of(0x9F).size(), 1u);

    auto& e = Select("CAT25C16");
    e.neverReady = true;
    Range(0, 0x3F);
    EXPECT_EQ(Run(kCmdProgram), -1) << "an EEPROM that never gets ready fails";
}

TEST_F(SpiEepromRun, TheIdentificationPageAloneIsReadFromAddressZero) {
    auto& c = Select("M95M01-DF");
    PrcStr.Mask = 0x4;
    Range(0, 0xFF);
    ASSERT_EQ(CurAlgoOps.Read(2), 1) << ui.LogText();
    EXPECT_THAT(c.Of(0x03), IsEmpty());
    const auto id = c.Of(0x83);
    ASSERT_EQ(id.size(), 2u) << "the lock byte at set-up, then the page";
    EXPECT_EQ(id[0].addr, 0x400u);
    EXPECT_EQ(id[1].addr, 0u);
    EXPECT_EQ(id[1].in, 256u);
}

// The lock of the identification page goes out as each part's data sheet
// frames it (A8 in the instruction on the one-byte part, A10 on the others)
// and is read back: a chip that stays unlocked fails the program step.
TEST_F(SpiEepromRun, ALockThatDoesNotTakeFailsTheProgram) {
    struct Case {
        const char* name;
        std::uint8_t lockCmd, statusCmd;
        std::uint32_t addr;
    };
    const Case cases[] = {{"M95040-DF", 0x8A, 0x8B, 0x00}, {"M95080-DF", 0x82, 0x83, 0x400}};
    ui.traceVisible = true;
    for (const auto& k : cases) {
        auto& c = Select(k.name);
        PrcStr.Mask = 0x8;  // the lock alone
        Range(0, CurDev.Size - 1);
        ui.trace.clear();
        EXPECT_EQ(Run(kCmdProgram), -1) << k.name << ui.LogText();
        const auto lock = c.Of(k.lockCmd);
        ASSERT_EQ(lock.size(), 1u) << k.name;
        EXPECT_EQ(lock[0].addr, k.addr) << k.name;
        EXPECT_EQ(lock[0].data, std::vector<std::uint8_t>{0xFF}) << k.name;
        const auto status = c.Of(k.statusCmd);
        ASSERT_EQ(status.size(), 2u) << k.name << ": at set-up and after the lock";
        for (const auto& f : status) EXPECT_EQ(f.addr, k.addr) << k.name;
        EXPECT_THAT(ui.trace, ::testing::Contains("**LockIdPage:0x00(0x00:Unlocked,0x01:Locked)")) << k.name;
        EXPECT_THAT(ui.trace, ::testing::Not(::testing::Contains("**IdPage Locked"))) << k.name;
        EXPECT_FALSE(c.powered);
    }
}

// The families on the simulated programmer, with the chip model.
class SpiEepromSim : public FamilyBench {
protected:
    void TearDown() override {
        OpState.Cur = 0;
        FamilyBench::TearDown();
    }
    void Select(const std::string& name, int model) {
        const DeviceEntry* e = FindDevice(name);
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(Use(*e, model)) << ui.LogText();
        svVfyAfterRd.Set(0);
        if (CurDev.Algo == kAlgoM95) Init_SM95xxx_561(1);
    }
};

TEST_F(SpiEepromSim, StatusAndIdentificationPageGoToTheChipAndBack) {
    Select("M95M02-DR", 8);
    const std::uint32_t size = CurDev.Size;
    ChipStart = 0;
    ChipEnd = 0xFF;
    BufStart = 0;
    BufEnd = 0xFF;
    for (std::uint32_t i = 0; i < 256; ++i) SetBufByte(size + i, static_cast<std::uint8_t>(i ^ 0x5A));
    svM95Status.Set(0x08);  // BP1:BP0 = 10, the upper half
    PrcStr.Mask = 0x6;      // status register and identification page
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svM95Status.Set(0);
    for (std::uint32_t i = 0; i < 256; ++i) SetBufByte(size + i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svM95Status.Get(), 0x08);
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(GetBufByte(size + i), static_cast<std::uint8_t>(i ^ 0x5A)) << i;

    // The protected upper half: the array program clears the protection first.
    PrcStr.Mask = 0x1;
    ChipStart = BufStart = size - 0x100;
    ChipEnd = BufEnd = size - 1;
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) SetBufByte(a, 0x33);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("**Deivce locked(StatusReg:0x08)")) << ui.LogText();
    EXPECT_EQ(Chip()[size - 1], 0x33);
    EXPECT_THAT(trace->Errors(), IsEmpty());
}

TEST_F(SpiEepromSim, TheX25RegisterIsStoredOnReadAndClearedBeforeTheArray) {
    Select("X25160", 8);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0x7FF;
    svSX25Status.Set(0x0C);  // BP1:BP0 = 11, all
    PrcStr.Mask = 0x2;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svSX25Status.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svSX25Status.Get(), 0x0C) << "the chip's protection bits, stored";
    PrcStr.Mask = 0x1;
    for (std::uint32_t a = 0; a <= 0x7FF; ++a) SetBufByte(a, 0x00);
    ASSERT_EQ(Run(kCmdProgram), 1) << "the set-up clears the protection first: " << ui.LogText();
    EXPECT_EQ(Chip()[0x7FF], 0x00);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// The lock takes on the chip, for the one-byte part and a two-byte one: the
// page keeps its bytes when written again, and the verify says so.
TEST_F(SpiEepromSim, TheLockedIdentificationPageRefusesLaterWrites) {
    ui.traceVisible = true;
    for (const char* name : {"M95040-DF", "M95080-DF"}) {
        Select(name, 8);
        const std::uint32_t size = CurDev.Size, page = static_cast<std::uint32_t>(pg.Page);
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = size - 1;
        for (std::uint32_t i = 0; i < page; ++i) SetBufByte(size + i, static_cast<std::uint8_t>(0xA0 + i));
        PrcStr.Mask = 0xC;  // the identification page and its lock
        ui.trace.clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << name << ui.LogText();
        EXPECT_THAT(ui.trace, ::testing::Contains("**LockIdPage:0x01(0x00:Unlocked,0x01:Locked)")) << name;
        EXPECT_THAT(ui.trace, ::testing::Contains("**IdPage Locked")) << name;

        for (std::uint32_t i = 0; i < page; ++i) SetBufByte(size + i, 0x11);
        PrcStr.Mask = 0x4;
        EXPECT_EQ(Run(kCmdProgram), -1) << name << ": the verify after it finds the chip refused the write";
        EXPECT_TRUE(ui.LogHas(fmt::sprintf("  Chip addr:%07Xh  data:A0h", size))) << name << ui.LogText();
        for (std::uint32_t i = 0; i < page; ++i) SetBufByte(size + i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << name << ui.LogText();
        for (std::uint32_t i = 0; i < page; ++i)
            ASSERT_EQ(GetBufByte(size + i), static_cast<std::uint8_t>(0xA0 + i)) << name << " byte " << i;
        EXPECT_THAT(trace->Errors(), IsEmpty()) << name;
    }
}

}  // namespace
}  // namespace fennick::test
