// The PIC18Cxxx OTP parts on the simulated programmer: a PIC18C452 in its
// socket on a parallel-port model (each word pulsed until it reads back) and
// a USB model (fixed pulses), taken through the sequencer's commands.
#include "algo/pic/pic18c_otp.h"

#include <gmock/gmock.h>

#include "buffer/device_buffer.h"
#include "core/program_state.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kWords = 0x800, kIds = 0x200000, kCfg = 0x300000;
// CONFIG1L..CONFIG4L as the buffer holds them: no code protection.
constexpr std::uint8_t kCfgImage[7] = {0xFF, 0x22, 0x0D, 0x0E, 0xAA, 0x01, 0x01};

std::uint8_t Pattern(std::uint32_t i) { return static_cast<std::uint8_t>((i * 0x2F + 0x13) ^ (i >> 6)); }

class Pic18C : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("PIC18C452");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
        SetDevRange();
        ChipEnd = kWords - 1;
        BufEnd = 2 * kWords - 1;
    }
    void TearDown() override {
        ChipStart = 0;
        FamilyBench::TearDown();
    }
    void FillImage() {
        for (std::uint32_t i = 0; i < 2 * kWords; ++i) SetBufByte(i, Pattern(i));
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kIds + i, static_cast<std::uint8_t>(0x50 + i));
        for (std::uint32_t i = 0; i < 7; ++i) SetBufByte(kCfg + i, kCfgImage[i]);
    }
    void ClearImage() {
        for (std::uint32_t i = 0; i < 2 * kWords; ++i) SetBufByte(i, 0);
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kIds + i, 0);
        for (std::uint32_t i = 0; i < 7; ++i) SetBufByte(kCfg + i, 0x99);
    }
};

TEST_P(Pic18C, ProgramSecurityAndReadBringBackMemoryIdsAndConfiguration) {
    FillImage();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    for (std::uint32_t i : {0u, 1u, 0x7FEu, 2 * kWords - 1}) EXPECT_EQ(Chip()[i], Pattern(i)) << i;

    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 2 * kWords; ++i) ASSERT_EQ(GetBufByte(i), Pattern(i)) << i;
    // The ID words keep their low nibbles; bits 4-7 of each pair's low byte are forced.
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(GetBufByte(kIds + i), i % 2 ? 0x50 + i : 0xF0 + i);
    // Unimplemented bits read 1; byte 4 is left as the buffer had it.
    EXPECT_EQ(GetBufByte(kCfg + 0), 0xFF);
    EXPECT_EQ(GetBufByte(kCfg + 1), 0xFA);
    EXPECT_EQ(GetBufByte(kCfg + 2), 0xFD);
    EXPECT_EQ(GetBufByte(kCfg + 4), 0x99);
    EXPECT_EQ(GetBufByte(kCfg + 5), 0xFF);
    EXPECT_EQ(GetBufByte(kCfg + 6), 0xFF);
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(Pic18C, AProgrammedBitCannotBeUnprogrammed) {
    for (std::uint32_t i = 0; i < 2 * kWords; ++i) SetBufByte(i, 0x00);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 2 * kWords; ++i) SetBufByte(i, 0xA5);
    // Pulsed 25 times (parallel port) or checked after the pass (USB), the
    // word never reads back.
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0x00);
}

TEST_P(Pic18C, AProgramFromALaterWordStartsThere) {
    FillImage();
    ChipStart = 0x40;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x7F], 0xFF);
    EXPECT_EQ(Chip()[0x80], Pattern(0));
    EXPECT_EQ(Chip()[0x81], Pattern(1));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

TEST_P(Pic18C, AnUnlistedPackageIsRefusedUnpowered) {
    CurDev.PinStyle = 6;  // a 24-pin memory socket row
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    trace->Clear();
    for (const auto& op : {CurAlgoOps.ReadId, CurAlgoOps.Program, CurAlgoOps.Security}) EXPECT_EQ(op(), -1);
    EXPECT_EQ(CurAlgoOps.Read(2), -1);
    EXPECT_TRUE(ui.LogHas("Pin define is incorrect!")) << ui.LogText();
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
}

TEST_P(Pic18C, AnUnlistedSubAlgoBurnsNoConfiguration) {
    FillImage();
    SubAlgo = 7;
    trace->Clear();
    EXPECT_EQ(CurAlgoOps.Security(), -1);
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
}

// The pulses of each Part's own flow through the shared link: a word that
// reads back after its second pulse gets 2 + (3 x 2 - 2) + 1 held clocks on
// the parallel port, 3 on the USB models; each of the eight configuration
// and ID words 98.
TEST_P(Pic18C, ThePulsesOfAWordAndOfTheConfigurationWords) {
    FillImage();
    ChipEnd = 0;
    // Clock-high spans on PGC (socket pin 43) at least as long as the pulse.
    auto pulses = [this] {
        int n = 0;
        std::uint64_t rose = 0;
        int level = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != 43 || e.b == level) continue;
            if (e.b == 1) rose = e.timeUs;
            if (e.b == 0 && level == 1 && e.timeUs - rose >= static_cast<std::uint64_t>(pg.Tpwp)) ++n;
            level = e.b;
        }
        return n;
    };
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(pulses(), GetParam() <= 3 ? 7 : 3);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(pulses(), 8 * 98);
    ChipEnd = kWords - 1;
}

INSTANTIATE_TEST_SUITE_P(Models, Pic18C, ::testing::Values(0, 4),
                         [](const auto& info) { return info.param == 0 ? "ParallelPort" : "Usb"; });

}  // namespace
}  // namespace fennick::test
