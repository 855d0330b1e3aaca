// The 25-series family against the simulated programmers: the bit-banged
// serial registers of the USB models and the byte shifter of the
// parallel-port models, with a 25-series chip model in the socket.
#include <gmock/gmock.h>

#include <random>

#include "algo/serial/spi25.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "core/program_state.h"
#include "engine/operations.h"
#include "buffer/device_buffer.h"
#include "hw/family_bench.h"
#include "core/services.h"
#include "hw/link_state.h"
#include "sim/chips/spi_nor.h"

namespace fennick::test {
namespace {

class Spi25Sim : public FamilyBench {
protected:
    void Take(const char* name, int model) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr);
        svIdCheck.Set(1);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(1);
        svEraseBeforePgm.Set(0);
    }
    sim::SpiNorFlash& Nor() { return dynamic_cast<sim::SpiNorFlash&>(*board->Sock().chip); }
    // What the simulated programmer refused.
    std::vector<std::string> Refused() const { return trace->Errors(); }
    // A button of an option dialog: the main window loads the device's logic
    // first and resets the programmer after.
    int Button(int (*routine)()) {
        auto& s = Svc();
        if (s.PreOpCheck && s.PreOpCheck() != 1) return -1;
        if (CurLogic != static_cast<int>(CurDev.DownNo) && HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1)
            return -1;
        if (s.InitOpState) s.InitOpState();
        const int r = routine();
        HwFunc.Reset();
        if (s.UsbClose) s.UsbClose();
        return r;
    }
    void Fill(std::uint32_t n, unsigned seed) {
        std::mt19937 rng(seed);
        for (std::uint32_t i = 0; i < n; ++i) SetBufByte(i, static_cast<std::uint8_t>(rng()));
    }
};

TEST_F(Spi25Sim, TheBitBangedRegistersCarryEveryOperationOfBothRecords) {
    for (const char* name : {"MX25L8005", "MX25L3233F"}) {
        SCOPED_TRACE(name);
        Take(name, 4);
        ChipStart = 0;
        ChipEnd = 0x1FFF;
        Fill(0x2000, 5);
        EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
        for (std::uint32_t a : {0u, 0x7FFu, 0x1FFFu}) EXPECT_EQ(Chip()[a], GetBufByte(a)) << a;
        EXPECT_EQ(Chip()[0x2000], 0xFF);
        EXPECT_THAT(Refused(), ::testing::IsEmpty());
    }
}

TEST_F(Spi25Sim, StatusStreamingPollsInOneFrame) {
    // Selects of a four-page program with and without status streaming.
    auto selects = [this](int subAlgo) {
        Take("MX25L8005", 4);
        SubAlgo = subAlgo;  // bit 0 multi-byte address, bit 1 status streaming
        ChipStart = 0;
        ChipEnd = 0x3FF;
        Fill(0x400, 9);
        svVfyAfterPgm.Set(0);
        const auto before = trace->Events().size();
        EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        int n = 0;
        for (auto i = before; i < trace->Events().size(); ++i) {
            const auto& e = trace->Events()[i];
            if (e.kind == sim::TraceKind::Register && e.a == 3 && (e.b == 0xFC || e.b == 0xFE)) ++n;
        }
        for (std::uint32_t a : {0u, 0x1FFu, 0x3FFu}) EXPECT_EQ(Chip()[a], GetBufByte(a)) << a;
        EXPECT_THAT(Refused(), ::testing::IsEmpty());
        return n;
    };
    const int framed = selects(1), streamed = selects(3);
    // One status frame a page instead of one a poll.
    EXPECT_LT(streamed, framed);
}

TEST_F(Spi25Sim, TheProtectionLevelGoesToTheChipAndBack) {
    Take("MX25L8005", 4);
    sv25xxxProtLevel.Set(3);
    sv25xxxProtBit.Set(0);
    ASSERT_EQ(Button(Opt25xxxPgmStatusReg), 1) << ui.LogText();
    EXPECT_EQ(Nor().Status(0) & 0x9C, 3 << 2);
    sv25xxxProtLevel.Set(0);
    ASSERT_EQ(Button(Opt25xxxRdStatusReg), 1) << ui.LogText();
    EXPECT_EQ(sv25xxxProtLevel.Get(), 3);
    EXPECT_FALSE(board->AnySupplyOn());
    // A protected block refuses the program.
    SetBufByte(0xF0000, 0x12);
    ChipStart = 0xF0000;
    ChipEnd = 0xF00FF;
    BufStart = 0xF0000;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(Chip()[0xF0000], 0xFF);
}

}  // namespace
}  // namespace fennick::test
