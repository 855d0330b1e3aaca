// The first PIC18F flash families: their checksums against a second
// computation from the protection rule, the refusals before any supply is
// on, and the records on the simulated programmers.
#include "algo/pic/pic18f_flash.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/program_state.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class Pic18FSums : public FamilyBench {
protected:
    void Select(const std::string& name) {
        const DeviceEntry* d = FindDevice(name);
        ASSERT_NE(d, nullptr) << name;
        SetCurDev(*d, 0);
        for (std::uint32_t a = 0; a < 2 * CurDev.Size; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 5 + 3));
        for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kPic18CfgAddr + i, 0xFF);
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kPic18IdAddr + i, static_cast<std::uint8_t>(0xA1 + i));
        SetBufPage(0);
    }
    static std::uint32_t Bytes(std::uint32_t first, std::uint32_t last) {
        std::uint32_t s = 0;
        for (std::uint32_t a = first; a <= last; ++a) s += static_cast<std::uint8_t>(a * 5 + 3);
        return s;
    }
    static std::uint32_t Words(std::uint32_t n) {
        std::uint32_t s = 0;
        for (std::uint32_t w = 0; w < n; ++w)
            s += static_cast<std::uint8_t>(2 * w * 5 + 3) | static_cast<std::uint8_t>((2 * w + 1) * 5 + 3) << 8;
        return s;
    }
    static std::uint32_t Masks(std::span<const std::uint8_t> m, std::uint32_t cfg5l = 0xFF,
                               std::uint32_t cfg5h = 0xFF) {
        std::uint32_t s = 0;
        for (std::size_t i = 0; i < m.size(); ++i) s += (i == 8 ? cfg5l : i == 9 ? cfg5h : 0xFF) & m[i];
        return s;
    }
    static constexpr std::uint32_t kIdNibbles = 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8;
};

// PIC18F452 (SubAlgo 2): boot block, four blocks; a protected block leaves
// its bytes out and brings in the ID nibbles.
TEST_F(Pic18FSums, The350SumLeavesOutProtectedBlocks) {
    Select("PIC18F452");
    const auto m = Pic18CfgMasks350[2];
    EXPECT_EQ(SumPIC18F_350(), Bytes(0, 0x7FFF) + Masks(m));
    SetBufByte(kPic18CfgAddr + 8, 0xFD);  // CP1
    EXPECT_EQ(SumPIC18F_350(), Bytes(0, 0x1FFF) + Bytes(0x4000, 0x7FFF) + Masks(m, 0xFD) + kIdNibbles);
    SetBufByte(kPic18CfgAddr + 8, 0xFF);
    SetBufByte(kPic18CfgAddr + 9, 0xBF);  // CPB
    EXPECT_EQ(SumPIC18F_350(), Bytes(0x200, 0x7FFF) + Masks(m, 0xFF, 0xBF) + kIdNibbles);
}

TEST_F(Pic18FSums, The421And451And381Sums) {
    Select("PIC18F4520");
    const auto m = Pic18CfgMasks421[4];
    EXPECT_EQ(SumPIC18F_421(), Words(0x4000) + Masks(m));
    SetBufByte(kPic18CfgAddr + 8, 0xFE);
    std::uint32_t area = 0;
    for (std::uint32_t i = 0; i < 14; ++i) area += GetBufByte(kPic18IdAddr + i);
    EXPECT_EQ(SumPIC18F_421(), Words(0x4000) + Masks(m, 0xFE) + area);

    Select("PIC18F24J10");
    std::uint32_t cfg = 0;
    for (std::uint32_t i = 0; i < 8; ++i) cfg += GetBufByte(0x3FF8 + i) & Pic18JCfgMasks[0][i];
    EXPECT_EQ(SumPIC18FxxJ_451(), Words(0x1FFC) + cfg);

    Select("PIC18F8410");
    const auto m381 = Pic18CfgMasks381[0];
    EXPECT_EQ(SumPIC18F_381(), Bytes(0, 0x3FFF) + Masks(m381));
    SetBufByte(kPic18CfgAddr + 8, 0xFE);
    EXPECT_EQ(SumPIC18F_381(), Masks(m381, 0xFE) + kIdNibbles);
}

// Rows the families do not have are refused rather than read as masks.
TEST(Pic18FMasks, OnlyTheRowsOfEachFamily) {
    EXPECT_TRUE(Pic18CfgMasks(350, 7));
    EXPECT_FALSE(Pic18CfgMasks(350, 8));
    EXPECT_FALSE(Pic18CfgMasks(350, 13));
    EXPECT_TRUE(Pic18CfgMasks(421, 19));
    EXPECT_FALSE(Pic18CfgMasks(421, 20));
    EXPECT_FALSE(Pic18CfgMasks(381, 1));
    EXPECT_EQ((*Pic18CfgMasks(421, 17))[1], 0xFF);
    EXPECT_FALSE(Pic18JMasks(2));
    EXPECT_FALSE(Pic18JGeometryOf(2));
}

class Pic18FRefusal : public FamilyBench, public ::testing::WithParamInterface<const char*> {};

// An unlisted package or a SubAlgo without a mask row: every operation fails
// before any supply is switched on.
TEST_P(Pic18FRefusal, NothingIsSwitchedOn) {
    const DeviceEntry* dev = FindDevice(GetParam());
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 0, true)) << ui.LogText();
    for (int variant = 0; variant < 2; ++variant) {
        ASSERT_TRUE(Use(*dev, 0, true));
        if (variant == 0)
            CurDev.PinStyle = 6;  // a 24-pin memory row
        else
            SubAlgo = 20;
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        trace->Clear();
        for (const auto& op : {CurAlgoOps.Program, CurAlgoOps.Security}) EXPECT_EQ(op(), -1);
        EXPECT_EQ(CurAlgoOps.Read(2), -1);
        if (variant == 0) {
            EXPECT_EQ(CurAlgoOps.Erase(), -1);
            EXPECT_EQ(CurAlgoOps.ReadId(), -1);
        }
        EXPECT_TRUE(ui.LogHas(variant == 0 ? "Pin define is incorrect!" : "Wrong setting!")) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << GetParam() << " switched on: " << e.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, Pic18FRefusal,
                         ::testing::Values("PIC18F452", "PIC18F8410", "PIC18F4520", "PIC18F24J10"));

// ---- Algorithm 421 on the pin-level PIC18 model ----

constexpr std::uint32_t kWords4520 = 0x4000;
std::uint8_t Pattern(std::uint32_t i) { return static_cast<std::uint8_t>((i * 0x3B + 0x5A) ^ (i >> 7)); }
// PIC18F4520 configuration under its masks, no protection.
constexpr std::uint8_t kCfg4520[14] = {0x00, 0x08, 0x1E, 0x1E, 0x00, 0x83, 0x81,
                                       0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};

class Pic18F4520 : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("PIC18F4520");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
    }
    void TearDown() override {
        ChipStart = 0;
        FamilyBench::TearDown();
    }
    static void FillImage(std::uint8_t cp5l = 0x0F) {
        for (std::uint32_t i = 0; i < 2 * kWords4520; ++i) SetBufByte(i, Pattern(i));
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kPic18IdAddr + i, static_cast<std::uint8_t>(0xA0 + i));
        for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kPic18CfgAddr + i, kCfg4520[i]);
        SetBufByte(kPic18CfgAddr + 8, cp5l);
        for (std::uint32_t i = 0; i < 256; ++i)
            SetBufByte(kPic18EepromAddr + i, static_cast<std::uint8_t>(i == 9 ? 0xFF : i ^ 0x5C));
        SetBufPage(0);
    }
    static void ClearImage() {
        for (std::uint32_t i = 0; i < 2 * kWords4520; ++i) SetBufByte(i, 0);
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kPic18IdAddr + i, 0);
        for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kPic18CfgAddr + i, 0);
        for (std::uint32_t i = 0; i < 256; ++i) SetBufByte(kPic18EepromAddr + i, 0);
        SetBufPage(0);
    }
};

TEST_P(Pic18F4520, EveryAreaGoesInAndComesBack) {
    FillImage();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 2 * kWords4520; ++i) ASSERT_EQ(Chip()[i], Pattern(i)) << i;
    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 2 * kWords4520; ++i) ASSERT_EQ(GetBufByte(i), Pattern(i)) << i;
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(GetBufByte(kPic18IdAddr + i), 0xA0 + i) << "ID " << i;
    for (std::uint32_t i = 0; i < 14; ++i) EXPECT_EQ(GetBufByte(kPic18CfgAddr + i), kCfg4520[i]) << "CONFIG " << i;
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(GetBufByte(kPic18EepromAddr + i), i == 9 ? 0xFF : (i ^ 0x5C)) << "EEPROM " << i;
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(Pic18F4520, TheIdentifierComesFromThePart) {
    IdRd = IdRd2 = -1;
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0);
    EXPECT_EQ(IdRd2, 0x1080);
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(Pic18F4520, AProtectedBlockReadsZeroUntilErased) {
    FillImage(0x0D);  // CP1: 2000h-3FFFh
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_NE(Run(kCmdVerify), 1);
    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(GetBufByte(0x2000), 0);
    EXPECT_EQ(GetBufByte(0x1FFF), Pattern(0x1FFF));
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << "the erase frees the part: " << ui.LogText();
}

// A read from inside program memory starts the chip's pointer there; a data
// write that never ends fails Program.
TEST_P(Pic18F4520, ReadStartsAtChipStartAndAStuckEepromWriteFails) {
    FillImage();
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ClearImage();
    ChipStart = 0x100;
    ChipEnd = 0x1FF;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0), Pattern(0x200));  // the buffer start holds the range's first word
    EXPECT_EQ(GetBufByte(0x1FF), Pattern(0x3FF));
    ChipStart = 0;
    ChipEnd = kWords4520 - 1;
    FillImage();
    ASSERT_EQ(Run(kCmdErase), 1);
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Models, Pic18F4520, ::testing::Values(0, 4));

// ---- The steps of each record, read back from the pins ----

// The commands and operands on the clock and data pins, framed as the chip
// frames them: 4 command bits, then 16 operand bits or 8 idle and 8 read
// clocks, each bit taken on the falling clock edge.
// A rising edge on the reset pin (the J-series' MCLR) starts framing anew.
std::vector<std::pair<int, int>> Frames(const sim::Trace& t, int clk, int dat, int reset = 0) {
    std::vector<std::pair<int, int>> out;
    int c = 0, d = 0, n = 0, cmd = -1, v = 0;
    for (const auto& e : t.Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (reset && e.a == reset && e.b == 1) cmd = -1, v = 0, n = 0;
        if (e.a == dat) d = e.b == 1;
        if (e.a != clk) continue;
        const int was = c;
        c = e.b == 1;
        if (!(was && !c)) continue;
        v |= d << n;
        if (cmd < 0 && ++n == 4) {
            cmd = v, v = 0, n = 0;
        } else if (cmd >= 0 && ++n == 16) {
            out.emplace_back(cmd, (cmd >= 8 && cmd <= 11) || cmd == 2 ? -1 : v);
            cmd = -1, v = 0, n = 0;
        }
    }
    return out;
}

bool Has(const std::vector<std::pair<int, int>>& frames, std::vector<std::pair<int, int>> run) {
    return std::search(frames.begin(), frames.end(), run.begin(), run.end()) != frames.end();
}

class Pic18FSteps : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void Start(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, GetParam(), true)) << ui.LogText();
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        for (std::uint32_t i = 0; i < 0x100; ++i) SetBufByte(i, static_cast<std::uint8_t>(i + 1));
        SetBufPage(0);
        trace->Clear();
    }
    static std::vector<std::pair<int, int>> Tp(std::uint32_t a) {
        return {{0, 0x0E00 | (a >> 16 & 0xFF)}, {0, 0x6EF8}, {0, 0x0E00 | (a >> 8 & 0xFF)}, {0, 0x6EF7},
                {0, 0x0E00 | (a & 0xFF)},       {0, 0x6EF6}};
    }
    static std::vector<std::pair<int, int>> Cat(std::vector<std::pair<int, int>> a,
                                                const std::vector<std::pair<int, int>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    std::string Errors() const {
        std::string t;
        for (const auto& e : trace->Errors()) t += e + "\n";
        return t;
    }
    bool Switched(const char* what) const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1 && e.text.find(what) != std::string::npos) return true;
        return false;
    }
};

// 350: single-panel writes chosen at 3C0006h first; the page's fourth word
// starts programming whatever the page size; the erase writes 80h and 00h at
// 3C0004h and holds 5 ms.
TEST_P(Pic18FSteps, The350StartsAtTheFourthWord) {
    Start("PIC18F452");
    pg.Page = 8;
    ChipStart = 0x10;
    ChipEnd = 0x17;
    ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
    const auto f = Frames(*trace, 37 + 6, 38 + 6);
    if (std::getenv("PIC18_FRAMES"))
        for (auto [c, v] : f) std::printf("%d %04X\n", c, v);
    auto w = [](std::uint32_t i) { return static_cast<int>((2 * i + 1) | (2 * i + 2) << 8); };
    EXPECT_TRUE(Has(f, Cat(Tp(0x3C0006), {{12, 0}, {0, 0x8EA6}, {0, 0x9CA6}})));
    // The buffer start holds the range's first word.
    EXPECT_TRUE(Has(
        f,
        Cat(Tp(0x20),
            {{13, w(0)}, {13, w(1)}, {13, w(2)}, {15, w(3)}, {13, w(4)}, {13, w(5)}, {13, w(6)}, {13, w(7)}, {0, 0}})))
        << "pointer at ChipStart, command 15 on the fourth word";
    EXPECT_TRUE(Switched("vpp"));
    EXPECT_FALSE(board->AnySupplyOn());
    trace->Clear();
    ASSERT_EQ(CurAlgoOps.Erase(), 1);
    EXPECT_TRUE(Has(Frames(*trace, 43, 44), Cat(Tp(0x3C0004), {{12, 0x0080}, {12, 0x0000}, {0, 0}})));
    ChipStart = 0;
}

// The 64- and 80-pin PIC18F6x20/8x20 parts on their adapters: the clock and
// data on socket pins 26 and 25, VPP led to socket pin 46, the device ID
// read through the table pointer, and nothing left on.
TEST_P(Pic18FSteps, TheAdapterPartsTakeTheirPins) {
    for (const char* name : {"PIC18F6520", "PIC18F6720", "PIC18F8520", "PIC18F8720"}) {
        SCOPED_TRACE(name);
        Start(name);
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        EXPECT_FALSE(ui.LogHas("Pin define is incorrect!"));
        EXPECT_TRUE(Has(Frames(*trace, 26, 25), Cat(Tp(0x3FFFFE), {{9, -1}, {9, -1}})));
        bool vpp46 = false;
        for (const auto& e : trace->Events())
            vpp46 = vpp46 || (e.kind == sim::TraceKind::Switch && e.b == 1 && e.text.find("vpp") != std::string::npos &&
                              e.a == 46);
        EXPECT_TRUE(vpp46);
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// 381: the erase's two keys, the second through the pointer's low byte; the
// configuration in even and then odd bytes.
TEST_P(Pic18FSteps, The381ErasesAndWritesItsConfigurationInTwoPasses) {
    Start("PIC18F8410");
    ASSERT_EQ(CurAlgoOps.Erase(), 1) << ui.LogText() << Errors();
    const auto f = Frames(*trace, 26, 25);
    EXPECT_TRUE(Has(f, Cat(Tp(0x3C0005), {{12, 0x010A}, {0, 0x0E04}, {0, 0x6EF6}, {12, 0x018A}, {0, 0}, {0, 0}})));
    for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kPic18CfgAddr + i, 0xFF);
    SetBufPage(0);
    trace->Clear();
    CurAlgoOps.Security();  // the empty socket fails the check; the writes are what counts
    const auto g = Frames(*trace, 26, 25);
    EXPECT_TRUE(Has(g, Cat(Cat({{0, 0x84A6}, {0, 0x8CA6}}, Tp(0x300000)), {{15, 0x00FF}})));
    EXPECT_TRUE(Has(g, Cat(Tp(0x300001), {{15, 0xFF00}})));
    EXPECT_FALSE(board->AnySupplyOn());
}

// 451: no VPP; the key clocked in most significant bit first between MCLR
// edges; Security writes the last page with the four configuration words.
TEST_P(Pic18FSteps, The451EntersByKeyAndWritesTheLastPage) {
    Start("PIC18F24J10");
    for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(0x3FF8 + i, static_cast<std::uint8_t>(0x10 + i));
    SetBufPage(0);
    CurAlgoOps.Security();
    EXPECT_FALSE(Switched("vpp"));
    std::uint32_t key = 0;
    int bits = 0, c = 0, d = 0;
    bool mclrSeen = false;
    for (const auto& e : trace->Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == 11 && e.b == 0) mclrSeen = true;
        if (e.a == 38) d = e.b == 1;
        if (e.a == 37) {
            if (mclrSeen && !c && e.b == 1 && bits < 32) key = key << 1 | static_cast<std::uint32_t>(d), ++bits;
            c = e.b == 1;
        }
    }
    EXPECT_EQ(key, 0x4D434850u);
    const auto f = Frames(*trace, 37, 38, 11);
    std::vector<std::pair<int, int>> page = Cat({{0, 0x84A6}}, Tp(0x4000 - 64));
    for (int i = 0; i < 28; ++i) page.emplace_back(13, 0xFFFF);
    page.insert(page.end(), {{13, 0x1110}, {13, 0x1312}, {13, 0x1514}, {15, 0x1716}, {0, 0}});
    EXPECT_TRUE(Has(f, page));
    if (std::getenv("PIC18_FRAMES"))
        for (auto [c, v] : f) std::printf("%d %04X\n", c, v);
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Models, Pic18FSteps, ::testing::Values(0, 4));


// ---- Algorithms 350 and 451 on the pin-level PIC18 model ----

// A part, where its configuration bytes sit in the buffer, their values
// under the masks without protection, and a protecting change: the byte, its
// value and a byte address that then reads 0 and one that still reads.
struct SecureCase {
    const char* device;
    int model;
    std::uint32_t words;
    std::uint32_t cfgAt;
    std::vector<std::uint8_t> cfg;
    std::uint32_t cpByte;
    std::uint8_t cpValue;
    std::uint32_t shut, open;  // open: ~0u when protection shuts all of program memory
    std::uint32_t eeprom;
};

const SecureCase kSecureCases[] = {
    // PIC18FXX2: CP1 shuts 2000h-3FFFh; data EEPROM through the EECON2 unlock.
    {"PIC18F452", 0, 0x4000, kPic18CfgAddr,
     {0x00, 0x22, 0x0E, 0x0E, 0x00, 0x01, 0x81, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}, 8, 0x0D, 0x2000, 0x1FFF,
     256},
    {"PIC18F242", 4, 0x2000, kPic18CfgAddr,
     {0x00, 0x22, 0x0E, 0x0E, 0x00, 0x01, 0x81, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40}, 9, 0x80, 0x100, 0x200,
     256},  // CPB: the boot block
    // The CAN part PIC18F248 (no CONFIG3H): CP1 shuts 2000h-3FFFh.
    {"PIC18F248", 4, 0x2000, kPic18CfgAddr,
     {0x00, 0x22, 0x0E, 0x0E, 0x00, 0x00, 0x81, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40}, 8, 0x01, 0x2000, 0x1FFF,
     256},
    {"PIC18F458", 0, 0x4000, kPic18CfgAddr,
     {0x00, 0x22, 0x0E, 0x0E, 0x00, 0x00, 0x81, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}, 8, 0x07, 0x6000, 0x5FFF,
     256},  // CP3
    // The 128 KB PIC18F8720 on its adapter: eight blocks (CP7 shuts the last
    // 16 KB), 1 KB of data EEPROM through EEADRH with its WR polled; CONFIG3L
    // is written as FFh (outside the row's mask) and not compared.
    {"PIC18F8720", 4, 0x10000, kPic18CfgAddr,
     {0x00, 0x22, 0x0E, 0x0E, 0x00, 0x01, 0x81, 0x00, 0xFF, 0xC0, 0xFF, 0xE0, 0xFF, 0x40}, 8, 0x7F, 0x1C000, 0x1BFFF,
     1024},
    // PIC18F6520: a 2 KB boot block; CPB shuts it, block 0 from 800h stays.
    {"PIC18F6520", 0, 0x4000, kPic18CfgAddr,
     {0x00, 0x22, 0x0E, 0x0E, 0x00, 0x01, 0x81, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}, 9, 0x80, 0x7FF, 0x800,
     1024},
    // PIC18F8410 on its 80-pin adapter: no data EEPROM; CP0 shuts it all.
    {"PIC18F8410", 4, 0x2000, kPic18CfgAddr,
     {0x00, 0x02, 0x1E, 0x1E, 0xC3, 0x85, 0x81, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00}, 8, 0x00, 0x10, ~0u, 0},
    // PIC18FxxJ10: the configuration words end program memory; CP0 shuts it all.
    {"PIC18F24J10", 4, 0x2000, 0x3FF8, {0xE1, 0x04, 0xC7, 0x0F, 0x00, 0x01, 0x00, 0x00}, 0x3FF9, 0x00, 0x10, ~0u, 0},
    {"PIC18F24J10", 0, 0x2000, 0x3FF8, {0xE1, 0x04, 0xC7, 0x0F, 0x00, 0x01, 0x00, 0x00}, 0x3FF9, 0x00, 0x10, ~0u, 0},
};

class Pic18FSecure : public FamilyBench, public ::testing::WithParamInterface<SecureCase> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice(GetParam().device);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam().model)) << ui.LogText();
    }
    static void FillImage(bool protect) {
        const SecureCase& c = GetParam();
        for (std::uint32_t i = 0; i < 2 * c.words; ++i) SetBufByte(i, Pattern(i));
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kPic18IdAddr + i, static_cast<std::uint8_t>(0xA0 + i));
        for (std::uint32_t i = 0; i < c.cfg.size(); ++i) SetBufByte(c.cfgAt + i, c.cfg[i]);
        if (protect) SetBufByte(c.cpByte < 14 ? kPic18CfgAddr + c.cpByte : c.cpByte, c.cpValue);
        for (std::uint32_t i = 0; i < c.eeprom; ++i) SetBufByte(kPic18EepromAddr + i, static_cast<std::uint8_t>(i ^ 0x3C));
        SetBufPage(0);
    }
    static void ClearImage() {
        const SecureCase& c = GetParam();
        for (std::uint32_t i = 0; i < 2 * c.words; ++i) SetBufByte(i, 0);
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kPic18IdAddr + i, 0);
        for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kPic18CfgAddr + i, 0);
        for (std::uint32_t i = 0; i < c.eeprom; ++i) SetBufByte(kPic18EepromAddr + i, 0);
        SetBufPage(0);
    }
};

// Program memory, IDs, configuration and data EEPROM go in and come back;
// the protection taken from the buffer shuts what the part shuts, and only
// the erase opens it again.
TEST_P(Pic18FSecure, EveryAreaComesBackAndProtectionHoldsUntilErased) {
    const SecureCase& c = GetParam();
    FillImage(false);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 2 * c.words - 16; ++i) ASSERT_EQ(GetBufByte(i), Pattern(i)) << i;
    for (std::uint32_t i = 0; i < c.cfg.size(); ++i) EXPECT_EQ(GetBufByte(c.cfgAt + i), c.cfg[i]) << "CONFIG " << i;
    if (c.cfgAt == kPic18CfgAddr) {
        for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(GetBufByte(kPic18IdAddr + i), 0xA0 + i) << "ID " << i;
    }
    for (std::uint32_t i = 0; i < c.eeprom; ++i)
        ASSERT_EQ(GetBufByte(kPic18EepromAddr + i), static_cast<std::uint8_t>(i ^ 0x3C)) << "EEPROM " << i;
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());

    FillImage(true);
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_NE(Run(kCmdVerify), 1);
    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(c.shut), 0);
    if (c.open != ~0u) {
        EXPECT_EQ(GetBufByte(c.open), Pattern(c.open));
    }
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << "the erase frees the part: " << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

// The identifier comes from the part: the FXX2 in high-voltage mode, the
// J10 only after its key (an empty socket reads nothing).
TEST_P(Pic18FSecure, TheIdentifierComesFromThePart) {
    IdRd = IdRd2 = -1;
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_EQ(IdRd2, pg.DevId & 0xFFE0);
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Parts, Pic18FSecure, ::testing::ValuesIn(kSecureCases), [](const auto& info) {
    return std::string(info.param.device) + "_model" + std::to_string(info.param.model);
});
}  // namespace
}  // namespace fennick::test
