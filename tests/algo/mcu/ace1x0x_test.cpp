// ACE1x0x parts by their 32-bit command words on the simulated programmers:
// the words the part takes (decoded from the pin trace), the areas each kind
// reaches, IR1 through read and security, and a part that never gets ready.
#include "algo/mcu/ace1x0x.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "sim/chips/ace1x0x.h"

namespace fennick::test {
namespace {

constexpr int kLoad = 21, kDataIn = 22, kClock = 25;

class Ace1x0x : public NamedPartBench {
protected:
    void Part(const char* name) {
        Use(name);
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0xFFF;
    }
    static std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>(a * 29 + 3 + (a >> 8)); }
    void Fill() {
        for (std::uint32_t a = 0; a < 0x1000; ++a) SetBufByte(a, Pattern(a));
    }
    // The words the part takes: the last 32 bits clocked in while LOAD was
    // high, at each falling edge of LOAD while VCC (socket pin 28) is on.
    std::vector<std::uint32_t> Words() const {
        std::vector<std::uint32_t> out;
        int load = 0, data = 0, clock = 0;
        bool powered = false;
        std::uint32_t shift = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Switch && e.a == 28 && e.text.rfind("vcc", 0) == 0) powered = e.b != 0;
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == kDataIn) data = e.b;
            if (e.a == kClock) {
                if (e.b == 1 && clock == 0 && load == 1) shift = (shift << 1) | (data == 1 ? 1u : 0u);
                clock = e.b;
            }
            if (e.a == kLoad) {
                if (e.b == 0 && load == 1 && powered) out.push_back(shift);
                load = e.b;
            }
        }
        return out;
    }
    std::uint8_t ChipIr1() const { return dynamic_cast<const sim::Ace1x0xState&>(*board->Sock().chip).Ir1(); }
    bool EntryPulse() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.a == kLoad && e.b == 1 && e.text == "vpp") return true;
        return false;
    }
};

// The 2 KB kind: code from 800h and the data EEPROM go in and come back;
// the cells between are neither written nor read, and a read brings IR1.
TEST_P(Ace1x0x, ProgramVerifyReadOverBothAreas) {
    Part("ACE1202");
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Fill();
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(EntryPulse());
    const auto words = Words();
    ASSERT_EQ(words.size(), 64u + 2048u);
    EXPECT_EQ(words[0], 0x20000000u | (64u << 8) | Pattern(64));
    EXPECT_EQ(words[64], 0x10000000u | (0x800u << 8) | Pattern(0x800));
    EXPECT_EQ(words.back(), 0x10000000u | (0xFFFu << 8) | Pattern(0xFFF));
    for (std::uint32_t a = 0; a < 0x1000; ++a) {
        const bool used = (a >= 64 && a < 128) || a >= 0x800;
        ASSERT_EQ(Chip()[a], used ? Pattern(a) : 0xFF) << a;
    }
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetBufByte(a, 0x5A);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x1000; ++a) {
        const bool used = (a >= 64 && a < 128) || a >= 0x800;
        const std::uint8_t want = a == kAce1x0xIr1Addr ? 0x00 : used ? Pattern(a) : 0x5A;
        ASSERT_EQ(GetBufByte(a), want) << a;
    }
    // The code area alone into the buffer from 0: buffer byte 0BBh holds
    // code byte 8BBh, not IR1.
    ChipStart = 0x800;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0xBB), Pattern(0x8BB));
}

// Reads are one word behind: a priming word at the first address of each
// area (and of a range that starts inside one), then a word naming the next
// address for every byte, the last of an area naming 128 or 4096.
TEST_P(Ace1x0x, ReadWordsNameTheNextAddress) {
    Part("ACE1101");
    ChipStart = BufStart = 0x70;
    ChipEnd = BufEnd = 0xC01;
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::vector<std::uint32_t> want = {0x21007000, 0x21007100, 0x21007200, 0x21007300, 0x21007400, 0x21007500,
                                             0x21007600, 0x21007700, 0x21007800, 0x21007900, 0x21007A00, 0x21007B00,
                                             0x21007C00, 0x21007D00, 0x21007E00, 0x21007F00, 0x21008000, 0x110C0000,
                                             0x110C0100, 0x110C0200, 0x2100BB00, 0x2100BB00};
    EXPECT_EQ(Words(), want);
}

// The 1 KB kind: 800h-BFFh is skipped as well.
TEST_P(Ace1x0x, TheSmallKindSkipsTheFirstCodeKilobyte) {
    Part("ACE1101");
    Fill();
    svVfyAfterPgm.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0xBFF], 0xFF);
    EXPECT_EQ(Chip()[0xC00], Pattern(0xC00));
    EXPECT_EQ(Chip()[0x40], Pattern(0x40));
}

// Security programs buffer byte 0BBh into IR1 and reads it back; with RDIS
// set the part reads 00h from then on, so a verify fails, and a later IR1
// write cannot take the bit back.
TEST_P(Ace1x0x, SecurityProgramsIr1AndReadDisableHolds) {
    Part("ACE1202");
    Fill();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetBufByte(kAce1x0xIr1Addr, 0x81);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Words(), (std::vector<std::uint32_t>{0x2000BB81, 0x2100BB00}));
    EXPECT_EQ(ChipIr1(), 0x81);
    EXPECT_EQ(Run(kCmdVerify), -1);
    SetBufByte(kAce1x0xIr1Addr, 0x80);
    EXPECT_EQ(Run(kCmdSecurity), -1) << "RDIS stays set, so the read-back differs";
    EXPECT_EQ(ChipIr1(), 0x81);
}

// A part that never signals ready fails programming and security on both
// kinds of programmer (the queued wait's time-out is looked at before the
// operation returns).
TEST_P(Ace1x0x, NeverReadyFailsProgramAndSecurity) {
    Part("ACE1202");
    ChipStart = BufStart = 0xFF0;
    Fill();
    faults->chipNeverReady = true;
    svVfyAfterPgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, Ace1x0x, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
