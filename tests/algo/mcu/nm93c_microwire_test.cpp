#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class Nm93cWordMicrowire : public FamilyBench {
protected:
    void UseDevice(const char* name, int package = 1, int model = 4) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.Algo == 591 && e.PinStyle == package) dev = &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ChipStart = BufStart = 0;
        ChipEnd = CurDev.Size - 1;
        BufEnd = CurDev.Size * 2 - 1;
        svBlankBeforePgm.Set(0);
    }
    // The DI levels clocked in by the rising edges of SK (pin 22) while CS
    // (pin 21) is high, as a bit string.
    std::string ClockedBits() const {
        std::string bits;
        int cs = 0, di = 0, sk = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == 21) cs = e.b;
            if (e.a == 23) di = e.b;
            if (e.a == 22) {
                if (e.b == 1 && sk == 0 && cs == 1) bits += di ? '1' : '0';
                sk = e.b;
            }
            if (e.a == 21 && e.b == 0) bits += ' ';
        }
        return bits;
    }
};

// Erase, blank check, program, verify and read back, in DIP and on the
// SOIC adapter, with the words in the chip as the buffer holds them.
TEST_F(Nm93cWordMicrowire, PartsRoundTrip) {
    for (const auto& [name, package] : {std::pair{"NM93C46", 1}, {"NM93C66", 401}, {"NM93C86A", 584}}) {
        SCOPED_TRACE(name);
        UseDevice(name, package);
        for (std::uint32_t i = 0; i <= BufEnd; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 13 + 7);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        const std::vector<std::uint8_t> image(Buffer8, Buffer8 + BufEnd + 1);
        for (std::uint32_t i = 0; i <= BufEnd; ++i) Buffer8[i] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t i = 0; i <= BufEnd; ++i) ASSERT_EQ(Buffer8[i], image[i]) << "read back " << i;
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
        Chip()[10] ^= 0x01;
        EXPECT_EQ(Run(kCmdVerify), -1);
    }
}

// The NM93C46 takes 6 address bits: EWEN is 1 00 11 and four zeros, then a
// WRITE carries its address and the 16 data bits.
TEST_F(Nm93cWordMicrowire, InstructionsCarryTheAddressWidth) {
    UseDevice("NM93C46");
    ChipEnd = 0;
    BufEnd = 1;
    Buffer8[0] = 0x34;
    Buffer8[1] = 0x12;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::string bits = ClockedBits();
    bits.erase(0, bits.find_first_not_of(' '));
    EXPECT_EQ(bits.find("100110000 "), 0u) << bits;
    const auto word = static_cast<std::uint16_t>(Chip()[0] | Chip()[1] << 8);
    const std::string write = "101000000";
    EXPECT_NE(bits.find(write), std::string::npos) << bits;
    EXPECT_TRUE(word == 0x1234 || word == 0x3412) << std::hex << word;
}

}  // namespace
}  // namespace fennick::test
