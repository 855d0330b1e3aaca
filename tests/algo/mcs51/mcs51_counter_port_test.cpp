// The 20-pin address-counter 8051 parts driven pin by pin on the USB models.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

constexpr int kPulsePin = 20;

class CounterPort : public FamilyBench {
protected:
    void Use(const char* name, int model = 4) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        svEncMode.Set(0);
        svSecMode.Set(0);
        Range(0, CurDev.Size - 1);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    // Low pulses (high, low, high again) on the program pin.
    int Pulses() const {
        int n = 0, level = -1;
        bool low = false;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != kPulsePin) continue;
            if (low && e.b == 1) ++n;
            low = level == 1 && e.b == 0;
            level = e.b;
        }
        return n;
    }
};

// Program, verify and read back the whole part on each USB model kind; the
// blank bytes among the data stay blank.
TEST_F(CounterPort, ProgramVerifyAndReadRoundTrip) {
    for (int model : {4, 9}) {
        SCOPED_TRACE(model);
        Use("GMS97C2051", model);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, a % 7 == 0 ? 0xFF : static_cast<std::uint8_t>(a * 3));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << "cell " << a;
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        const std::vector<std::uint8_t> image(Chip().begin(), Chip().begin() + CurDev.Size);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(GetBufByte(a), image[a]) << "read back " << a;
    }
}

// Each byte that is not blank gets 25 pulses; blank bytes none, yet the
// counter still steps past them, and a range that starts inside the part
// lands at its own addresses.
TEST_F(CounterPort, BlankBytesAreSkippedButCounted) {
    Use("GMS97C1051");
    Range(0x101, 0x10A);
    for (std::uint32_t a = 0x101; a <= 0x10A; ++a) SetBufByte(a, 0xFF);
    SetBufByte(0x103, 0x12);
    SetBufByte(0x109, 0x34);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Pulses(), 2 * 25);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a)
        ASSERT_EQ(Chip()[a], a == 0x103 ? 0x12 : a == 0x109 ? 0x34 : 0xFF) << "cell " << a;
}

// With encryption on, each byte read is complemented and XORed with the table
// byte at its address modulo the table size.
TEST_F(CounterPort, ReadsUndoTheEncryptionByAddress) {
    Use("GMS97C1051");
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) Chip()[a] = static_cast<std::uint8_t>(a ^ 0x5A);
    pg.EncSize = 32;
    for (int i = 0; i < 32; ++i) EncTable[i] = static_cast<std::uint8_t>(i * 11);
    svEncMode.Set(1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < CurDev.Size; ++a)
        ASSERT_EQ(GetBufByte(a), static_cast<std::uint8_t>(~((a ^ 0x5A) ^ EncTable[a % 32]))) << "cell " << a;
    svEncMode.Set(0);
}

// A byte that reads back different fails the program at its address; lock
// bit 1 stops programming, lock bit 2 (security mode not 0) the reads too.
TEST_F(CounterPort, MismatchAndLocks) {
    Use("GMS97C1051");
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0x00);
    faults->stuckBitAddr = 0x45;
    faults->stuckBitMask = 0x08;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Chip addr:0000045h")) << ui.LogText();
    // The page of the failing byte is programmed whole before its reads are
    // compared; the next page is not reached.
    EXPECT_EQ(Chip()[0x7F], 0x00);
    EXPECT_EQ(Chip()[0x80], 0xFF);
    faults->stuckBitMask = 0;

    Use("GMS97C1051");
    Range(0, 0x3F);
    for (std::uint32_t a = 0; a <= 0x3F; ++a) SetBufByte(a, 0x11);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    SetBufByte(0x10, 0x01);
    EXPECT_EQ(Run(kCmdProgram), -1) << "lock bit 1 stops programming";
    EXPECT_EQ(Chip()[0x10], 0x11);
    SetBufByte(0x10, 0x11);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svSecMode.Set(1);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1) << "lock bit 2 stops the reads";
    svSecMode.Set(0);
}

// Another package has no RST/VPP on socket pin 15: refused unpowered.
TEST_F(CounterPort, AnotherPackageIsRefusedUnpowered) {
    Use("GMS97C2051");
    CurDev.PinStyle = 21;  // DIP40
    for (int command : {kCmdRead, kCmdProgram, kCmdSecurity}) {
        trace->Clear();
        EXPECT_EQ(Run(command), -1) << command;
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
    }
}

}  // namespace
}  // namespace fennick::test
