// Register-window flash disks: both generations against their chip model
// (erase, blank check, program, verify, read back, a stuck bit), the
// identification that refuses another chip, the time-outs, and the register
// steps of each operation.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "algo/nand/register_window_disk.h"
#include "core/result.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kPageWords = 528, kPages = 32, kBlockWords = kPages * kPageWords;
constexpr std::size_t kBlockByte = std::size_t{1000} * kBlockWords * 2;

// A read image of the block: main areas blank, spare words a pattern.
std::uint16_t Image(std::uint32_t i) {
    return i % kPageWords < 512 ? 0xFFFF : static_cast<std::uint16_t>(0x1234 + i * 0x0F0F);
}

class RegisterWindowDiskTest : public FamilyBench {
protected:
    void Attach(const char* name, bool empty = false) {
        const DeviceEntry* dev = FindDeviceOn(name, 0);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 0, empty)) << ui.LogText();
        SetDevRange();
    }
    static void SetWord(std::uint32_t i, std::uint16_t v) {
        SetBufByte(2 * i, static_cast<std::uint8_t>(v));
        SetBufByte(2 * i + 1, static_cast<std::uint8_t>(v >> 8));
    }
    static std::uint16_t Word(std::uint32_t i) {
        return static_cast<std::uint16_t>(GetBufByte(2 * i) | GetBufByte(2 * i + 1) << 8);
    }
    std::uint16_t ChipWord(std::uint32_t i) {
        return static_cast<std::uint16_t>(Chip()[kBlockByte + 2 * i] | Chip()[kBlockByte + 2 * i + 1] << 8);
    }
    // Rising edges of a strobe pin in the trace.
    // while CE# (pin 26) is low.
    int Pulses(int pin) const {
        int n = 0, last = 1, ce = 1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == 26) ce = e.b;
            if (e.a != pin) continue;
            if (ce == 0 && last == 0 && e.b == 1) ++n;
            last = e.b;
        }
        return n;
    }
};

// Erase, blank check, program, verify and read back block 1000; the rest of
// the chip stays as it was; a stuck bit fails the verify at its word.
TEST_F(RegisterWindowDiskTest, RoundTrip) {
    for (const char* name : {"FLASHDISK-G1", "FLASHDISK-G2"}) {
        SCOPED_TRACE(name);
        Attach(name);
        std::fill(Chip().begin() + static_cast<std::ptrdiff_t>(kBlockByte),
                  Chip().begin() + static_cast<std::ptrdiff_t>(kBlockByte + kBlockWords * 2), 0x5A);
        Chip()[kBlockByte - 1] = 0x11;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(ChipWord(0), 0xFFFF);
        EXPECT_EQ(Chip()[kBlockByte - 1], 0x11);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < kBlockWords; ++i) SetWord(i, Image(i));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < kBlockWords; ++i) ASSERT_EQ(ChipWord(i), Image(i)) << i;
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < kBlockWords; ++i) SetWord(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < kBlockWords; ++i) ASSERT_EQ(Word(i), Image(i)) << i;
        // A blank check of a programmed block fails.
        EXPECT_EQ(Run(kCmdBlankCheck), -1);

        // A stuck bit in the spare words of page 1.
        const std::uint8_t low = static_cast<std::uint8_t>(Image(1040));
        faults->stuckBitAddr = 1040;
        faults->stuckBitMask = static_cast<std::uint8_t>(~low & (low + 1));
        ASSERT_NE(faults->stuckBitMask, 0);
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_TRUE(ui.LogHas("Chip addr:0000410h")) << ui.LogText();
        faults->stuckBitMask = 0;
    }
}

// Each generation refuses the other's chip and an empty socket (-1, the
// socket unpowered); 391 logs the identifier it read; 370 reads the NAND
// identifier; a chip that never gets ready fails program and erase.
TEST_F(RegisterWindowDiskTest, IdentificationAndTimeOuts) {
    Attach("FLASHDISK-G2");
    ui.log.clear();
    EXPECT_EQ(Run(kCmdProgram), 1);
    EXPECT_THAT(ui.log, ::testing::Contains("0200"));
    Attach("FLASHDISK-G1");
    EXPECT_EQ(RdIdDisk370(), 1);
    EXPECT_EQ(IdRd, 0xEC);
    EXPECT_EQ(IdRd2, 0x75);
    EXPECT_FALSE(board->AnySupplyOn());

    Attach("FLASHDISK-G1", true);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Flash disk not found."));
    Attach("FLASHDISK-G2", true);
    ui.log.clear();
    EXPECT_EQ(RdIdDisk391(), -1);
    EXPECT_FALSE(ui.log.empty());  // the identifier read, whatever it was
    EXPECT_FALSE(board->AnySupplyOn());

    for (const char* name : {"FLASHDISK-G1", "FLASHDISK-G2"}) {
        SCOPED_TRACE(name);
        Attach(name);
        faults->chipNeverReady = true;
        EXPECT_EQ(Run(kCmdErase), -1);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("time out"));
    }
}

// The program pulses WE# for its 32 pages of 16 spare words and its command
// registers; a read takes 528 window words a page with one OE# pulse each.
TEST_F(RegisterWindowDiskTest, PulseCounts) {
    Attach("FLASHDISK-G1");
    trace->Clear();
    InitOpState();
    ASSERT_EQ(PgmDisk370(), 1);
    // The identification's ten register writes; per page 21 register writes
    // and the 16 spare words.
    EXPECT_EQ(Pulses(10), 10 + static_cast<int>(kPages) * (21 + 16));
    trace->Clear();
    InitOpState();
    ASSERT_EQ(ReadDisk370(2), 1) << ui.LogText();
    const int identify = 4 + 1 + 1 + 2;  // 1FFFh four times, mode, id, scratch twice
    const int perPage = 1 + 2 + static_cast<int>(kPageWords);  // a ready read, two pipeline reads, the words
    EXPECT_EQ(Pulses(28), identify + static_cast<int>(kPages) * perPage);
}

}  // namespace
}  // namespace fennick::test
