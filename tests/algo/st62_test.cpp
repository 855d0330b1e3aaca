// ST62 parts by serial programming on the simulated programmers: the frames
// the part sees (decoded from the pin trace), program memory round trips, the
// test area, option bytes and their protection, and the settings refused
// before any supply is switched.
#include "algo/mcu/st62.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

// The 13-bit frames after each programming-mode entry, low byte only, as the
// part latches them: SDO on every falling SCK edge, the line inverted by the
// socket wiring. Each entry starts a new list; the VPP switch closing is
// marked by -1 in the list.
std::vector<std::vector<int>> Frames(const sim::Trace& t, const St62Params& p) {
    std::vector<std::vector<int>> out;
    int sck = 0, sdo = 0, rst = 0, clocks = -1, bits = 0, word = 0;
    for (const auto& e : t.Events()) {
        if (e.kind == sim::TraceKind::Switch && e.a == p.aux && e.b == 1 && e.text == "vpp" && !out.empty())
            out.back().push_back(-1);
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == p.sdo) sdo = e.b;
        if (e.a == p.rst) {
            if (e.b == 1 && rst == 0) {
                out.emplace_back();
                clocks = 0;
                bits = word = 0;
            }
            rst = e.b;
        }
        if (e.a != p.sck) continue;
        if (e.b == 0 && sck == 1 && clocks >= 0 && rst == 1) {
            if (clocks < 2049) {
                ++clocks;
            } else {
                word |= (sdo ^ 1) << bits;
                if (++bits == 13) {
                    out.back().push_back(word & 0xFF);
                    bits = word = 0;
                }
            }
        }
        sck = e.b;
    }
    return out;
}

// A frame the test does not look at: the idle frames after a byte keep SDO
// at the level of its last bit.
constexpr int kAny = -2;
bool Has(const std::vector<int>& f, const std::vector<int>& seq) {
    return std::search(f.begin(), f.end(), seq.begin(), seq.end(),
                       [](int got, int want) { return want == kAny || got == want; }) != f.end();
}

class St62 : public NamedPartBench {
protected:
    void Part(const char* name) {
        Use(name);
        p = *St62ParamsOf(SubAlgo);
    }
    void Fill(std::uint8_t seed) {
        SetBufPage(0);
        for (std::uint32_t a = 0; a < 0x1000; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 13 + seed + (a >> 7));
    }
    St62Params p{};
};

// Program memory and the test area: every cell of 080h-FFFh but the test
// area goes in; the test area keeps what it holds and never fails a verify.
TEST_P(St62, ProgramVerifyReadAndTheTestArea) {
    Part("ST62T20");
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    const std::vector<std::uint8_t> factory(Chip().begin() + 0xFA0, Chip().begin() + 0xFF0);
    Fill(7);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x1000; ++a) {
        const bool reserved = St62Reserved(a, SubAlgo);
        if (a < 0x80) {
            ASSERT_EQ(Chip()[a], 0) << a;
        } else if (!reserved) {
            ASSERT_EQ(Chip()[a], Buffer8[a]) << a;
        }
    }
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), Chip().begin() + 0xFA0)) << "the test area was written";
    std::fill(Buffer8, Buffer8 + 0x1000, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0x80; a < 0x1000; ++a) {
        if (!St62Reserved(a, SubAlgo)) {
            ASSERT_EQ(Buffer8[a], Chip()[a]) << a;
        }
    }
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// The frames of one program run: handshake, then per non-blank block the
// block select, VPP, and 0Dh / 64 + i / data / idle per byte; the blank
// block in between is not sent at all. A start above the row's first cell
// addresses the part from there.
TEST_P(St62, ProgramFramesFollowTheBlocksFromChipStart) {
    Part("ST62T20");
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + 0x1000, 0);
    Buffer8[0x105] = 0xA5;
    Buffer8[0x1C0] = 0x3C;
    ChipStart = BufStart = 0x100;
    ChipEnd = BufEnd = 0x1FF;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // The entry that programs (the command's verify pass follows it).
    const auto frames = Frames(*trace, p);
    const auto pass = std::find_if(frames.begin(), frames.end(),
                                   [](const std::vector<int>& l) { return std::count(l.begin(), l.end(), -1) > 0; });
    ASSERT_NE(pass, frames.end());
    const std::vector<int>& f = *pass;
    const std::vector<int> handshake = {0, 0, 0, 0x0D, 0xC5, kAny, 0x80, 0x0D, 0xC8, kAny, 0x00, 0x0D, 0xD8, kAny, 0xFE};
    ASSERT_GE(f.size(), handshake.size());
    EXPECT_TRUE(std::equal(handshake.begin(), handshake.end(), f.begin(),
                           [](int want, int got) { return want == kAny || got == want; }));
    std::vector<int> block4 = {0x0D, 0xC9, kAny, 4, -1};
    for (int i = 0; i < 64; ++i)
        for (int w : {0x0D, 64 + i, static_cast<int>(Buffer8[0x100 + i]), kAny}) block4.push_back(w);
    EXPECT_TRUE(Has(f, block4)) << "block 4 is not sent as its 64 byte frames";
    EXPECT_TRUE(Has(f, {0x0D, 0xC9, kAny, 7, -1, 0x0D, 64, 0x3C, kAny}));
    EXPECT_FALSE(Has(f, {0x0D, 0xC9, kAny, 5})) << "a blank block was sent";
    EXPECT_FALSE(Has(f, {0x0D, 0xC9, kAny, 6})) << "a blank block was sent";
    EXPECT_EQ(Chip()[0x105], 0xA5);
    EXPECT_EQ(Chip()[0x1C0], 0x3C);
    EXPECT_EQ(Chip()[0x080], 0x00);
}

// The option word goes to its four cells, the complements among them; Read
// brings it back into the settings. With PROTECT set the part refuses
// program access from then on.
TEST_P(St62, OptionBytesAndProtection) {
    Part("ST62T20");
    Fill(3);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svST62xxOption[0].Set(0x0201);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(svST62xxOption[0].Get(), 0x0211) << "the DIP20 parts' fixed bit 4";
    const auto frames = Frames(*trace, p);
    ASSERT_FALSE(frames.empty());
    const std::vector<int>& f = frames.front();
    EXPECT_EQ(f[10], 0x80) << "option access";
    for (auto [block, value] : {std::pair{62, 0x11}, {46, 0xEE}, {30, 0x02}, {14, 0xFD}}) {
        EXPECT_TRUE(Has(f, {0x0D, 0xC9, kAny, block, -1, 0x0D, 64, value, kAny})) << block;
    }
    svST62xxOption[0].Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svST62xxOption[0].Get(), 0x0211);

    svST62xxOption[0].Set(0x0080);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
}

// Settings the record has no row for are refused with nothing switched on.
TEST_P(St62, UnlistedSettingsAreRefusedUnpowered) {
    Part("ST62T20");
    struct Case {
        int subAlgo, subAlgo1, command;
        const char* text;
    };
    for (const Case& c : {Case{15, 0, kCmdRead, "Wrong setting!"}, Case{200, 0, kCmdProgram, "Wrong setting!"},
                          Case{4, 7, kCmdRead, "Wrong setting!"}, Case{4, 7, kCmdSecurity, "Wrong setting!"},
                          Case{4, kSt62NoOptions, kCmdSecurity, "no option bytes"}}) {
        SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        SubAlgo1 = static_cast<std::uint8_t>(c.subAlgo1);
        trace->Clear();
        EXPECT_EQ(Run(c.command), -1) << c.subAlgo << "/" << c.subAlgo1;
        EXPECT_TRUE(ui.LogHas(c.text)) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
    }
}

// Without a part the handshake fails, before a single block is sent.
TEST_P(St62, AnEmptySocketFailsTheHandshake) {
    const DeviceEntry* dev = FindDevice("ST62T20");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(FamilyBench::Use(*dev, GetParam(), true));
    Fill(1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, St62, ::testing::Values(0, 4, 8));

// The USB models' own record: 13-bit frames, its start check in place of the
// handshake before Program, and the option bytes through the option access.
class St62Usb : public St62 {};

TEST_P(St62Usb, FramesOfThirteenBitsRoundTrip) {
    Use("ST62T20C");
    p = {0x080, 0x1000, 17, 21, 23, 24, 22, 20, 0, 1};
    EXPECT_EQ(CurDev.Algo, static_cast<std::uint32_t>(kAlgoSt62Usb));
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Fill(11);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto frames = Frames(*trace, p);
    ASSERT_FALSE(frames.empty());
    const std::vector<int> start(frames.front().begin(), frames.front().begin() + 10);
    EXPECT_EQ(start, std::vector<int>(10, 0)) << "the start check sends idle frames only";
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0x80; a < 0xFA0; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << a;
    svST62xxOption[0].Set(0x0001);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0xF80], Buffer8[0xF80]) << "the option bytes went into the code";
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

TEST_P(St62Usb, ANameWithoutKnownPinsIsRefusedUnpowered) {
    Use("ST62T20C");
    CurDevEntry.Name = "ST62T99";
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
}

INSTANTIATE_TEST_SUITE_P(Models, St62Usb, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
