// 87C196 EPROM parts in slave programming mode on the simulated programmers:
// the word round trip with CCB0's lock bits kept out of Program and the
// verify, Security's lock bits and the part that then reads nothing, the
// identifier location, the three control-pin layouts, a stuck bit, and the
// settings refused before any supply is switched.
#include "algo/mcu/mcs96_eprom.h"

#include <gtest/gtest.h>

#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

// True when some debug-trace line contains the text.
bool TraceHasIn(const RecordingFrontend& ui, const std::string& text) {
    for (const auto& l : ui.trace)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

class Mcs96 : public CatalogueBench {
protected:
    void Fill(std::uint32_t bytes, std::uint8_t seed) {
        SetBufPage(0);
        for (std::uint32_t i = 0; i < bytes; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 29 + seed + (i >> 8));
    }
    // The image in bytes (the device size counts words).
    std::uint32_t Bytes() const { return CurDev.Size * 2; }
    std::uint16_t ChipWord(std::uint32_t byteAddr) {
        return static_cast<std::uint16_t>(Chip()[byteAddr] | Chip()[byteAddr + 1] << 8);
    }
    int LogCount(const std::string& text) const {
        int n = 0;
        for (std::size_t at = ui.LogText().find(text); at != std::string::npos; at = ui.LogText().find(text, at + 1)) ++n;
        return n;
    }
};

// Every layout: the EPROM from 2000h takes the buffer, CCB0 with its lock
// bits held at 1, the verify passes over it, and a read logs it once.
TEST_P(Mcs96, ProgramVerifyReadOnEachLayout) {
    for (const char* name : {"87C196KC", "87C196CA", "87C196MC"}) {
        SCOPED_TRACE(name);
        Use(name);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        Fill(Bytes(), 5);
        Buffer16[0x100C] = 0x1234;  // lock bits 6 and 7 clear in the buffer
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_EQ(ChipWord(0x2018), 0x12F4) << "CCB0 was programmed with its lock bits";
        for (std::uint32_t a = 0x2000; a < Bytes(); a += 2) {
            if (a != 0x2018) {
                ASSERT_EQ(ChipWord(a), Buffer16[a / 2]) << a;
            }
        }
        for (std::uint32_t a = 0; a < 0x2000; ++a) ASSERT_EQ(Chip()[a], 0xFF) << a;
        const std::vector<std::uint8_t> image(Buffer8 + 0x2000, Buffer8 + Bytes());
        std::fill(Buffer8, Buffer8 + Bytes(), 0);
        const std::size_t mark = ui.LogText().size();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(ui.LogText().substr(mark).find(" CCB0:12F4") != std::string::npos, true) << ui.LogText();
        for (std::uint32_t a = 0x2000; a < Bytes(); ++a) {
            if (a != 0x2018 && a != 0x2019) {
                ASSERT_EQ(Buffer8[a], image[a - 0x2000]) << a;
            }
        }
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
    }
}

// Security burns only the buffer's lock bits; with bit 6 clear the part
// reads FFFFh and the verify fails. A buffer CCB0 of FFFFh locks nothing.
TEST_P(Mcs96, SecurityBurnsTheBufferLockBits) {
    Use("87C196KC");
    Fill(Bytes(), 9);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    Buffer16[0x100C] = 0xFFFF;
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(TraceHasIn(ui, "Sec87C196xx() CCB0(pgm_d):ffff")) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    Buffer16[0x100C] = 0xFFBF;
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x2018] & 0xC0, 0x80);
    Buffer16[0x100C] = ChipWord(0x2018);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a read-locked part still read back";
}

// With the byte-swap setting CCB0 is the swapped buffer word, as Program
// writes every word: the verify passes over it and Security burns the lock
// bits the swapped word holds.
TEST_P(Mcs96, ByteSwappedCcb0VerifiesAndLocks) {
    Use("87C196KC");
    svByteSwap.Set(1);
    Fill(Bytes(), 3);
    Buffer16[0x100C] = 0x1234;
    const int program = Run(kCmdProgram), verify = Run(kCmdVerify);
    EXPECT_EQ(ChipWord(0x2018), 0x34D2);
    Buffer16[0x100C] = 0xBFFF;  // swapped: FFBFh, lock bit 6 clear
    const int security = Run(kCmdSecurity);
    svByteSwap.Set(0);
    EXPECT_EQ(program, 1) << ui.LogText();
    EXPECT_EQ(verify, 1) << ui.LogText();
    EXPECT_EQ(security, 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x2018] & 0xC0, 0x80) << "the lock bits of the swapped word";
}

// The identifier word: 0070h, or 2070h for SubAlgo 5, which holds EPROM
// there; a mismatch is only reported.
TEST_P(Mcs96, IdentifierAddressBySubAlgo) {
    Use("87C196KC");
    OpState.VCCV = 50;  // the read level the sequencer sets
    ASSERT_EQ(RdId87C196xx(), 1);
    EXPECT_EQ(IdRd, 0x89);
    EXPECT_EQ(IdRd2, 0xC6);
    EXPECT_FALSE(ui.LogHas("Incorrect device ID")) << ui.LogText();
    SubAlgo = 5;
    ASSERT_EQ(RdId87C196xx(), 1);
    EXPECT_EQ(IdRd, 0xFF);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID or device is secured.")) << ui.LogText();
    EXPECT_EQ(Mcs96IdAddress(5), 0x2070u);
    EXPECT_EQ(Mcs96IdAddress(0), 0x0070u);
}

TEST_P(Mcs96, AStuckBitFailsTheVerifyAtItsWord) {
    Use("87C196KC");
    Fill(Bytes(), 1);
    Buffer16[0x1100] = 0x0000;
    faults->stuckBitAddr = 0x1100;
    faults->stuckBitMask = 0x10;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("1100")) << ui.LogText();
}

TEST_P(Mcs96, UnlistedRowsAreRefusedUnpowered) {
    Use("87C196KC");
    for (auto [sub, sub1] : {std::pair{15, 0}, {2, 3}, {255, 0}}) {
        SubAlgo = static_cast<std::uint8_t>(sub);
        SubAlgo1 = static_cast<std::uint8_t>(sub1);
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("Wrong setting!"));
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Mcs96, ::testing::Values(0, 4, 8));

}  // namespace
}  // namespace fennick::test
