// The flash 8051 families with mode codes or command bytes on the simulated
// programmer: each keeps its own erase steps inside the shared erase loop on
// both kinds of programmer, option and lock bytes come from the chip in the
// socket, locks secure the chip until an erase frees it, and the failure
// paths end unpowered with the right result.
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "algo/mcs51/mcs51_families.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

// One pulse of the programming strobe as the socket saw it: the mode code (or
// the last latched command byte), the address, the data and the width.
struct Strobe {
    int mode = 0;
    std::uint32_t addr = 0;
    int data = 0;
    std::uint64_t widthUs = 0;
};

// Socket pins of a part's programming interface.
struct Wiring {
    int strobe;
    std::vector<int> mode;     // bit i
    std::vector<int> address;  // A0 up
    std::vector<int> data;     // D0..D7
    int commandStrobe = 0;     // rising edge latches the data lines as the mode (0: none)
};

std::vector<int> Seq(std::initializer_list<int> v) { return v; }
// 40-pin DIP: package pin n on socket pin n + 4.
const std::vector<int> kDipAddr{5, 6, 7, 8, 9, 10, 11, 12, 25, 26, 27, 28, 29, 30, 18, 19};
const std::vector<int> kDipData{43, 42, 41, 40, 39, 38, 37, 36};
const std::vector<int> kPlccAddr{4, 5, 6, 7, 8, 9, 10, 11, 26, 27, 28, 29, 30, 31, 18, 19};
const std::vector<int> kPlccData{45, 44, 43, 42, 41, 40, 39, 38};

std::vector<Strobe> Strobes(const sim::Trace& t, const Wiring& w) {
    std::map<int, int> level;
    auto bits = [&](const std::vector<int>& pins) {
        int v = 0;
        for (std::size_t i = 0; i < pins.size(); ++i)
            if (level.count(pins[i]) == 0 || level[pins[i]] != 0) v |= 1 << i;
        return v;
    };
    std::vector<Strobe> out;
    Strobe open;
    std::uint64_t start = 0;
    int command = 0;
    int vccOn = 0;  // strobe edges of power-up and power-down are no pulses
    for (const auto& e : t.Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos) vccOn += e.b ? 1 : -1;
        if (e.kind != sim::TraceKind::Pin) continue;
        const int before = level.count(e.a) ? level[e.a] : 2;
        level[e.a] = e.b;
        if (e.a == w.commandStrobe && before == 0 && e.b == 1) command = bits(w.data);
        if (e.a != w.strobe || vccOn <= 0) continue;
        if (e.b == 0 && before != 0) {
            start = e.timeUs;
            open = {w.commandStrobe ? command : bits(w.mode), static_cast<std::uint32_t>(bits(w.address)), bits(w.data),
                    0};
        } else if (e.b != 0 && before == 0) {
            open.widthUs = e.timeUs - start;
            out.push_back(open);
        }
    }
    return out;
}

int CountMode(const std::vector<Strobe>& s, int mode) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [mode](const Strobe& p) { return p.mode == mode; }));
}
// Widths in whole milliseconds (the parallel port's long waits add up to 1 ms).
std::vector<std::uint64_t> MsOf(const std::vector<Strobe>& s, std::initializer_list<int> modes) {
    std::vector<std::uint64_t> w;
    for (const auto& p : s)
        if (std::find(modes.begin(), modes.end(), p.mode) != modes.end()) w.push_back((p.widthUs + 500) / 1000);
    return w;
}
// The widths match to within a millisecond.
::testing::AssertionResult NearMs(const std::vector<std::uint64_t>& got, std::vector<std::uint64_t> want) {
    std::string text;
    for (auto g : got) text += " " + std::to_string(g);
    bool ok = got.size() == want.size();
    for (std::size_t i = 0; ok && i < got.size(); ++i) ok = got[i] + 1 >= want[i] && got[i] <= want[i] + 1;
    return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "widths (ms):" << text;
}

class Mcs51Flash : public FamilyBench {
protected:
    void UseDevice(const char* name, int model, int package = 0) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && (package == 0 || e.PinStyle == package)) {
                dev = &e;
                break;
            }
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr) << name;
        svEncMode.Set(0);
        svSecMode.Set(0);
        svRxSecMode.Set(3);
        svXaSecMode.Set(3);
        svProtect126.Set(3);
        RegisterMcs51Families();
    }
    sim::Mcs51State& State() { return dynamic_cast<sim::Mcs51State&>(*board->Sock().chip); }
    void FillPattern(std::uint32_t n, int seed) {
        for (std::uint32_t a = 0; a < n; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + seed));
    }
    void Range(std::uint32_t last) {
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = last;
    }
};

const Wiring kRxWiring{34, Seq({14, 15, 21, 31}), kDipAddr, kDipData};
const Wiring k89c51Wiring{34, Seq({31, 32, 20, 21}), kDipAddr, kDipData};
const Wiring kSstWiring{34, Seq({21, 20, 32, 31}), kDipAddr, kDipData};
const Wiring kXaWiring{35, Seq({13, 15, 21, 32}), kPlccAddr, kPlccData};
const Wiring kIsWiring{34, {}, kDipAddr, kDipData, 31};

class FlashErase : public Mcs51Flash, public ::testing::WithParamInterface<int> {};

// The erase of each part, on the parallel-port and on a USB programmer: a
// programmed chip comes out blank, with the part's own pulses in its own order.
TEST_P(FlashErase, EachPartKeepsItsOwnEraseSteps) {
    const int model = GetParam();
    struct Case {
        const char* name;
        int package;
        const Wiring* w;
        std::uint32_t size;
    };
    for (const Case& c : {Case{"P89C51RB2", 0, &kRxWiring, 0x4000}, Case{"P89C51", 0, &k89c51Wiring, 0x1000},
                          Case{"SST89C54", 0, &kSstWiring, 0x4000}, Case{"P51XAG49", 0, &kXaWiring, 0x1000},
                          Case{"IS89C51", 0, &kIsWiring, 0x1000}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(model));
        UseDevice(c.name, model, c.package);
        // The zero fill walks CurDev.Size cells: a smaller one keeps the
        // trace of the 64 KB part within the trace's limit.
        CurDev.Size = c.size;
        std::fill(Chip().begin(), Chip().end(), 0x5A);
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const auto s = Strobes(*trace, *c.w);
        EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
        const std::string name = c.name;
        if (name == "P89C51RB2") {
            // Zero fill of every cell in mode 3, then erase pulses in mode 1
            // at address 4, each followed by a blank check until blank.
            EXPECT_EQ(CountMode(s, 3), 0x4000);
            EXPECT_TRUE(NearMs(MsOf(s, {1}), {320u, 320u}));
            EXPECT_EQ(s.back().addr, 4u);
        } else if (name == "P89C51") {
            // An 80 ms pulse, 8 KB zeroed whatever the size, 32 table bytes and
            // three lock bits of 10 pulses each, an 80 ms pulse and a pass of
            // one more 80 ms pulse and a check (the zeroed table makes the
            // zeroed array read blank), then the closing 240 ms pulse.
            EXPECT_EQ(CountMode(s, 0b1110), 0x2000);
            EXPECT_EQ(CountMode(s, 0b1010), 32 * 10);
            EXPECT_EQ(CountMode(s, 0b1111) + CountMode(s, 0b0011) + CountMode(s, 0b0101), 30);
            EXPECT_TRUE(NearMs(MsOf(s, {0b0001}), {80u, 80u, 80u, 240u}));
        } else if (name == "SST89C54") {
            ASSERT_EQ(s.size(), 1u);
            EXPECT_EQ(s[0].mode, 14);
            EXPECT_LT(s[0].widthUs, 100u);
        } else if (name == "P51XAG49") {
            // Two unlock cycles, the zero fill in mode 4, then pairs of 250 ms
            // pulses in modes 1 and 12 until blank.
            ASSERT_GE(s.size(), 2u);
            EXPECT_EQ(s[0].mode, 15);
            EXPECT_EQ(s[0].addr, 0x5555u);
            EXPECT_EQ(s[0].data, 0xAA);
            EXPECT_EQ(s[1].addr, 0xAAAAu);
            EXPECT_EQ(s[1].data, 0x55);
            EXPECT_EQ(CountMode(s, 4), 0x1000);
            EXPECT_TRUE(NearMs(MsOf(s, {1, 12}), {250u, 250u, 250u, 250u}));
        } else {
            // One lock-clearing erase command, the zero fill under 40h, one
            // more erase after the first block that is not blank, which is
            // read again.
            EXPECT_EQ(CountMode(s, 0x40), 0x1000);
            EXPECT_TRUE(NearMs(MsOf(s, {0x20}), {20u, 20u}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, FlashErase, ::testing::Values(0, 4));

// A stop inside the erase's blank check ends the erase with 3 at once: no
// further erase pulse, the socket unpowered.
TEST_F(Mcs51Flash, AStopInsideTheEraseCheckEndsItWithoutMorePulses) {
    UseDevice("P89C51RB2", 0);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    EscOnTrace esc("EraBlankCheck() Erase Retry");
    trace->Clear();
    EXPECT_EQ(Run(kCmdErase), 3) << esc.LogText();
    EXPECT_EQ(CountMode(Strobes(*trace, kRxWiring), 1), 1);
    EXPECT_TRUE(esc.LogHas("User break")) << esc.LogText();
}

// A worn chip needs more erase pulses than the range it is checked over has
// blocks (on the eight-socket board: cells). The erase reads the block or
// cell that failed again after each extra pulse, so it ends with 1 only once
// every chip reads blank, and with -1 when the part's pulse budget is spent;
// moving on to the next block instead would leave the chip charged.
TEST_F(Mcs51Flash, TheEraseReadsAFailingBlockAgainAfterItsExtraPulse) {
    struct Case {
        const char* name;
        int model;
        int sockets;
        std::uint32_t size;
        int extra;  // pulses the worn chip needs beyond its row's
    };
    for (const Case& c : {Case{"W78E378", 0, 1, 0x200, 4}, Case{"W78E378", 4, 1, 0x200, 4},
                          Case{"P89C51RB2", 3, 2, 4, 10}, Case{"IS89C51", 4, 1, 0x200, 4}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model));
        const DeviceEntry* dev = FindDeviceOn(c.name, c.model);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, c.model)) << ui.LogText();
        GangIdx = c.sockets - 1;
        svRxSecMode.Set(3);
        svProtect126.Set(3);
        RegisterMcs51Families();
        CurDev.Size = c.size;
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = c.size - 1;
        auto charge = [&](int extra) {
            for (int s = 0; s < c.sockets; ++s) {
                dynamic_cast<sim::Mcs51State&>(*board->Sock(s).chip).SetExtraErasePulses(extra);
                std::fill_n(board->Sock(s).chip->Array().begin(), c.size, std::uint8_t{0x00});
            }
        };
        auto blank = [&] {
            for (int s = 0; s < c.sockets; ++s) {
                const auto& a = board->Sock(s).chip->Array();
                if (!std::all_of(a.begin(), a.begin() + c.size, [](std::uint8_t b) { return b == 0xFF; }))
                    return false;
            }
            return true;
        };
        charge(c.extra);
        EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_TRUE(blank());
        charge(1000);
        EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
        EXPECT_FALSE(blank());
    }
}

// The IS89C5x block check reads a failing block again after its pulse: a
// chip whose erase pulses do nothing (no programming voltage reaches it)
// fails once the budget of 50 pulses is spent, instead of being passed over
// block by block.
TEST_F(Mcs51Flash, TheCommandPartRechecksAFailingBlockWithinItsBudget) {
    UseDevice("IS89C51", 0);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    pg.Vpp = 500;
    trace->Clear();
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    EXPECT_EQ(CountMode(Strobes(*trace, kIsWiring), 0x20), 1 + 50);
    EXPECT_EQ(Chip()[0], 0x00);
}

// The IS89C5x's own byte at 32h picks the programming voltage: 55h keeps
// the supply at 5.5 V through every pulse (the part would be harmed by the
// high voltage, which Run checks), and a byte that names no voltage is
// refused by every operation but ReadId, with the chip left as it was.
TEST_F(Mcs51Flash, TheCommandPartsVoltageByteDecidesOrRefuses) {
    const DeviceEntry* base = FindDevice("IS89C51");
    ASSERT_NE(base, nullptr);
    DeviceEntry dev = *base;
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        dev.Name = "IS89C5X-5V";
        ASSERT_TRUE(Use(dev, model)) << ui.LogText();
        RegisterMcs51Families();
        Range(0xFF);
        FillPattern(0x100, 6);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x10], static_cast<std::uint8_t>(0x10 * 7 + 6));

        dev.Name = "IS89C5X-NOVPP";
        ASSERT_TRUE(Use(dev, model)) << ui.LogText();
        RegisterMcs51Families();
        std::fill(Chip().begin(), Chip().end(), 0x5A);
        svProtect126.Set(0);
        for (int op : {kCmdProgram, kCmdErase, kCmdSecurity, kCmdRead}) {
            SCOPED_TRACE(op);
            EXPECT_EQ(Run(op), -1) << ui.LogText();
        }
        EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0x5A; }));
        EXPECT_FALSE(State().LockBit(0));
        ASSERT_TRUE(Use(dev, model)) << ui.LogText();
        RegisterMcs51Families();
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        EXPECT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        EXPECT_EQ(IdRd, 0xD5);
    }
}

// Locks secure the chip: verify fails until the erase frees it.
TEST_F(Mcs51Flash, LocksSecureThePartUntilErased) {
    struct Case {
        const char* name;
        int model;
        void (*level)();
    };
    for (const Case& c :
         {Case{"P89C51RB2", 4, [] { svRxSecMode.Set(1); }}, Case{"P89C51", 0, [] { svSecMode.Set(1); }},
          Case{"P51XAG49", 4, [] { svXaSecMode.Set(1); }}, Case{"IS89C51", 0, [] { svProtect126.Set(1); }}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model));
        UseDevice(c.name, c.model);
        Range(0x7FF);
        FillPattern(0x800, 3);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        c.level();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_TRUE(State().LockBit(0) && State().LockBit(1));
        EXPECT_FALSE(State().LockBit(2));
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_FALSE(State().LockBit(0));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

// The option bytes a Read shows and keeps come from the chip being read, not
// from the last identifier read (there is none here); a Program writes them
// back and they read back as written.
TEST_F(Mcs51Flash, OptionBytesComeFromTheChipInTheSocket) {
    UseDevice("P89C51RB2", 4);
    Range(0xFF);
    FillPattern(0x100, 1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svRxStatusByte.Set(0x12);
    svRxBootVector.Set(0xFC);
    svRxClock.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(State().Option(0), 0x12);
    EXPECT_EQ(State().Option(1), 0xFC);
    EXPECT_EQ(State().Option(2), 0x80);
    svRxStatusByte.Set(0);
    svRxBootVector.Set(0);
    svRxClock.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svRxStatusByte.Get(), 0x12);
    EXPECT_EQ(svRxBootVector.Get(), 0xFC);
    EXPECT_EQ(svRxClock.Get(), 1);
    EXPECT_TRUE(ui.LogHas(" Status Byte : 12h")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Clock : 12x Clock")) << ui.LogText();
}

// A part with the 4 KB extra region (DevFlags bit 8): its image follows the
// code in the buffer and goes to 7000h..7FFFh in the clock-bit mode; the
// region's first byte is never written, and Verify, Read and the blank
// check take it as the buffer's own byte (0xFF when blank checking).
TEST_F(Mcs51Flash, TheExtraRegionFollowsTheCodeAndSparesItsFirstByte) {
    const DeviceEntry* base = FindDevice("P89C51RB2");
    ASSERT_NE(base, nullptr);
    DeviceEntry dev = *base;
    dev.Name = "89C51RX-EXTRA";
    dev.Option |= 0x100;
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        ASSERT_TRUE(Use(dev, model)) << ui.LogText();
        RegisterMcs51Families();
        svRxStatusByte.Set(0xFF);
        svRxBootVector.Set(0xFF);
        svRxClock.Set(0);
        Range(0x3FFF);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        FillBuf(0, 0x4FFF, 0xFF);
        FillPattern(0x100, 4);
        for (std::uint32_t a = 0x4000; a <= 0x4FFF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 3 + 1));
        SetBufByte(0x4000, 0x42);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(GetBufByte(0x4000), 0x42);
        const auto s = Strobes(*trace, kRxWiring);
        auto at = [&](std::uint32_t a) {
            return std::count_if(s.begin(), s.end(), [a](const Strobe& p) { return p.mode == 13 && p.addr == a; });
        };
        EXPECT_EQ(at(0x7000), 0);
        EXPECT_EQ(at(0x7001), 1);
        EXPECT_EQ(at(0x7FFF), 1);
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        FillBuf(0x4001, 0x4FFF, 0x00);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a : {0x4001u, 0x4800u, 0x4FFFu})
            EXPECT_EQ(GetBufByte(a), static_cast<std::uint8_t>(a * 3 + 1));
        EXPECT_EQ(GetBufByte(0x4000), 0x42);
        EXPECT_EQ(Run(kCmdBlankCheck), -1) << ui.LogText();
    }
}

// The second 89C51Rx generation has no chip model here: its steps by trace,
// on both kinds of programmer. The erase zeroes the code and the second and
// third areas in their own modes, pulses once in mode 7 (190 ms) and, the
// empty socket reading blank, closes with mode 12; the option bytes, which
// never read erased, get ten 15 ms retries and fail Program.
TEST_F(Mcs51Flash, TheSecondRxGenerationKeepsItsModesAndTimings) {
    const DeviceEntry* dev = FindDevice("89C51RX-GEN2");
    ASSERT_NE(dev, nullptr);
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        RegisterMcs51Families();
        CurDev.Size = 0x1000;  // keeps the trace within its limit
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        auto s = Strobes(*trace, kRxWiring);
        EXPECT_EQ(CountMode(s, 3), 0x1000);
        EXPECT_EQ(CountMode(s, 4), 4095);
        EXPECT_EQ(CountMode(s, 5), 4094);
        EXPECT_TRUE(NearMs(MsOf(s, {7, 12}), {190u, 290u}));
        Range(0xFF);
        FillBuf(0, 0xFF, 0xFF);
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        s = Strobes(*trace, kRxWiring);
        EXPECT_TRUE(NearMs(MsOf(s, {9}), {190u, 15u, 15u, 15u, 15u, 15u, 15u, 15u, 15u, 15u, 15u}));
    }
}

// SST89: Program writes block 1 from F000h but never FFFFh, which holds the
// lock settings; the later generation's SFST item "101" writes SFST bits 7
// and 5 only, the RB item "10" RB1 only.
TEST_F(Mcs51Flash, Sst89KeepsFfffhForItsLockSettings) {
    UseDevice("SST89E554RC", 4);
    Range(0xFF);
    FillPattern(0x100, 9);
    for (std::uint32_t a = 0xF000; a <= 0xFFFF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto s = Strobes(*trace, kSstWiring);
    EXPECT_TRUE(std::none_of(s.begin(), s.end(), [](const Strobe& p) { return p.addr == 0xFFFF; }));
    EXPECT_TRUE(std::any_of(s.begin(), s.end(), [](const Strobe& p) { return p.addr == 0xFFFE && p.data == 0xFE; }));
    svEncMode.Set(0);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svSstSfst.Set(3);
    svSstRb.Set(2);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    std::vector<int> modes;
    for (const auto& p : Strobes(*trace, kSstWiring)) modes.push_back(p.mode);
    EXPECT_THAT(modes, ::testing::ElementsAre(15, 10, 9));
    EXPECT_EQ(State().Option(1), 0x00);  // SFST bit 7
    EXPECT_EQ(State().Option(2), 0xFF);  // bit 6 untouched
}

// SST89: every lock level of the first generation and a security bit of the
// later one stop reads and programming of the code until a chip erase.
TEST_F(Mcs51Flash, Sst89LocksHoldUntilTheChipErase) {
    struct Case {
        const char* name;
        int model;
        void (*level)();
    };
    for (const Case& c :
         {Case{"SST89C54", 0, [] { svSstProtect.Set(0); }}, Case{"SST89C54", 4, [] { svSstProtect.Set(2); }},
          Case{"SST89C58", 4, [] { svSstProtect.Set(1); }}, Case{"SST89E554RC", 0, [] {
                                                                     svSstSfst.Set(4);
                                                                     svSstRb.Set(0);
                                                                 }}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model));
        UseDevice(c.name, c.model);
        Range(0x7FF);
        FillPattern(0x800, 5);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        c.level();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        const std::uint8_t before = board->Sock(0).chip->Array()[0x10];
        SetBufByte(0x10, static_cast<std::uint8_t>(~before));
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(board->Sock(0).chip->Array()[0x10], before);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        FillPattern(0x800, 5);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

// SST89 on the eight-socket programmer: the socket-select register is each
// socket's read enable. Every programmed byte is read back on each socket in
// use through its own mask, and every chip holds the image; a chip that does
// not take a byte fails the program.
TEST_F(Mcs51Flash, Sst89OnTheEightSocketProgrammerVerifiesEverySocket) {
    UseDevice("SST89C54", 3);
    GangIdx = 3;
    Range(0xFF);
    FillBuf(0, 0xFF, 0xFF);
    FillBuf(0xF000, 0xFFFF, 0xFF);
    svBlankBeforePgm.Set(0);
    SetBufByte(0x10, 0x3C);
    SetBufByte(0x11, 0xA5);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::vector<int> masks;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Register && e.text == "socket select" && e.b != 0xFF) masks.push_back(e.b);
    // The first reads of sockets 1..3 are the verify of the two programmed
    // bytes, each on sockets 0..3 in turn (the per-socket verify follows).
    const auto first = std::find(masks.begin(), masks.end(), 0xFD);
    ASSERT_GE(first - masks.begin(), 1);
    ASSERT_GE(masks.end() - first, 7);
    EXPECT_THAT(std::vector<int>(first - 1, first + 7),
                ::testing::ElementsAre(0xFE, 0xFD, 0xFB, 0xF7, 0xFE, 0xFD, 0xFB, 0xF7));
    for (int s = 0; s <= GangIdx; ++s) {
        const auto& chip = board->Sock(s).chip->Array();
        EXPECT_EQ(chip[0x10], 0x3C) << s;
        EXPECT_EQ(chip[0x11], 0xA5) << s;
    }
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    faults->stuckBitAddr = 0x11;
    faults->stuckBitMask = 0x40;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
}

bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

// A package without the 8051 wiring is refused before any supply; a ready
// line that never returns fails the SST89 erase on both kinds of programmer.
TEST_F(Mcs51Flash, AForeignPackageAndANeverReadyChipFail) {
    for (const char* name : {"P89C51RB2", "P89C51", "SST89C54", "IS89C51"}) {
        SCOPED_TRACE(name);
        UseDevice(name, 4);
        CurDev.PinStyle = 13;  // DIP32
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_FALSE(AnySwitchOn(*trace));
        EXPECT_TRUE(ui.LogHas("No pin assignment for 8051 socket")) << ui.LogText();
    }
    for (int model : {0, 4}) {
        UseDevice("SST89C54", model);
        faults->chipNeverReady = true;
        EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
        svSstProtect.Set(0);
        EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
        faults->chipNeverReady = false;
    }
}

}  // namespace
}  // namespace fennick::test
