#include "algo/parallel/eprom_word_usb.h"

#include <gtest/gtest.h>

#include <map>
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

constexpr int kOeVpp = 16, kCe = 14;

class Eprom16BitWordUsb : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == "M27C322-100F1" && e.Algo == 430) dev = &e;
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
    }
    // Word ranges; the buffer holds the range's words from its start.
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = last - first;
        for (std::uint32_t a = first; a <= last; ++a) {
            SetBufByte(At(a), static_cast<std::uint8_t>(a * 5));
            SetBufByte(At(a) + 1, static_cast<std::uint8_t>(a >> 9));
        }
    }
    std::uint32_t At(std::uint32_t a) const { return 2 * (a - ChipStart); }
    std::uint16_t ChipWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(Chip()[2 * a] | Chip()[2 * a + 1] << 8);
    }
    std::uint16_t BufWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(GetBufByte(At(a)) | GetBufByte(At(a) + 1) << 8);
    }
    int Closings(int pin) const {
        int n = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.a == pin && e.b == 1 && e.text == "vpp") ++n;
        return n;
    }
};

// Low words and the top of the array (A18 to A20 set), with a range that
// starts inside a 256-word block.
TEST_F(Eprom16BitWordUsb, RoundTripAtTheBottomAndTheTop) {
    for (const auto& [first, last] : {std::pair{0x0u, 0x1FFFu}, {0x1FF080u, 0x1FFFFFu}}) {
        SCOPED_TRACE(first);
        Range(first, last);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = first; a <= last; ++a) ASSERT_EQ(ChipWord(a), BufWord(a)) << "word " << a;
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(At(a), 0), SetBufByte(At(a) + 1, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = first; a <= last; ++a) {
            ASSERT_EQ(GetBufByte(At(a)), static_cast<std::uint8_t>(a * 5)) << "read back " << a;
            ASSERT_EQ(GetBufByte(At(a) + 1), static_cast<std::uint8_t>(a >> 9)) << "read back " << a;
        }
    }
    EXPECT_EQ(ChipWord(0x2000), 0xFFFF);
}

// A split buffer: each page takes every second word of its lane, not the
// words that follow its start, across a page of 4096 words and on the
// verify.
TEST_F(Eprom16BitWordUsb, PagesTakeTheWordsOfTheSplitLane) {
    constexpr std::uint32_t first = 0xF80, n = 0x100;
    auto word = [](std::uint32_t i) { return static_cast<std::uint16_t>((i * 0x9E37u) ^ 0x1234u); };
    const int r = ProgramSplitLane(first, n, 4 * n, [&word](std::uint32_t i) {
        SetBufByte(2 * i, static_cast<std::uint8_t>(word(i)));
        SetBufByte(2 * i + 1, static_cast<std::uint8_t>(word(i) >> 8));
    });
    ASSERT_EQ(r, 1) << ui.LogText();
    for (std::uint32_t k = 0; k < n; ++k) ASSERT_EQ(ChipWord(first + k), word(2 * k + 1)) << std::hex << first + k;
}

// The M27C322 takes VPP on its OE/VPP pin once for every word not yet
// verified; FFFFh words get no pulse.
TEST_F(Eprom16BitWordUsb, VppGoesOntoTheOePinForEveryWord) {
    Range(0, 0x3F);
    for (std::uint32_t a = 0x20; a <= 0x3F; ++a) SetBufByte(At(a), 0xFF), SetBufByte(At(a) + 1, 0xFF);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Closings(kOeVpp), 0x20);
    int cePulses = 0, last = -1, before = -1;
    for (const auto& e : trace->Events()) {
        if (e.kind != sim::TraceKind::Pin || e.a != kCe) continue;
        cePulses += e.b == 1 && last == 0 && before == 1;
        before = last;
        last = e.b;
    }
    EXPECT_EQ(cePulses, 2 * 0x20) << "a program pulse and a verify read a word";
}

// A word that cannot verify fails its page after pg.Retry passes; each pass
// pulses it and every later word of the page again.
TEST_F(Eprom16BitWordUsb, AStuckWordFailsItsPageAfterTheRetries) {
    Range(0, 0x3F);
    faults->stuckBitAddr = 0x20;
    faults->stuckBitMask = 0x01;
    SetBufByte(At(0x20), 0x00);
    svBlankBeforePgm.Set(0);
    ui.traceVisible = true;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000020h")) << ui.LogText();
    EXPECT_EQ(Closings(kOeVpp), 0x20 + pg.Retry * 0x20);
    int passes = 0;
    for (const auto& l : ui.trace) passes += l.rfind("00000020 0001 0000 ", 0) == 0;
    EXPECT_EQ(passes, pg.Retry) << "each pass names the first failing word";
}

// The signature with 12 V on A9, and the socket unpowered after it.
TEST_F(Eprom16BitWordUsb, ReadsItsSignature) {
    OpState.VCCV = 50;  // the read level, as the sequencer sets it
    ASSERT_EQ(Id430(), 1);
    EXPECT_EQ(IdRd, 0x20);
    EXPECT_EQ(IdRd2, 0x34);
    EXPECT_FALSE(board->AnySupplyOn());
}

// The signature reads with every address line above A9 low (A10 to A20 on
// the 42-pin map), not left released.
TEST_F(Eprom16BitWordUsb, TheSignatureReadsWithTheHighAddressLinesLow) {
    OpState.VCCV = 50;
    trace->Clear();
    ASSERT_EQ(Id430(), 1);
    std::map<int, int> level;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text == "vcc" && e.b == 0) break;
        if (e.kind == sim::TraceKind::Pin) level[e.a] = e.b;
    }
    for (int pin : {42, 41, 40, 39, 38, 37, 36, 5, 4, 45, 35}) {
        ASSERT_TRUE(level.count(pin)) << "pin " << pin << " never driven";
        EXPECT_EQ(level[pin], 0) << "pin " << pin;
    }
}

TEST_F(Eprom16BitWordUsb, AnUnlistedPackageIsRefusedBeforeAnySupply) {
    CurDev.PinStyle = 6;
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for 16-bit EPROM")) << ui.LogText();
    for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1);
}

}  // namespace
}  // namespace fennick::test
