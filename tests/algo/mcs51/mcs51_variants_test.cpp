// The two further EPROM 8051 wirings on the simulated programmer: the 40-pin
// part programmed one pulse a try and secured by one step that the sequencer
// checks, and the part with its low address on port P3 in its three socket
// layouts, with the encryption table, decoded reads and two lock bits.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/mcs51/mcs51_families.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

// Falling edges the programmer drove on a pin.
int FallingEdges(const sim::Trace& t, int pin) {
    int n = 0, last = -1;
    for (const auto& e : t.Events()) {
        if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
        if (e.b == 0 && last == 1) ++n;
        last = e.b;
    }
    return n;
}

class Mcs51Variant : public FamilyBench {
protected:
    void Use(const char* name, int model, std::int16_t package = 0) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && (package == 0 || e.PinStyle == package)) {
                dev = &e;
                break;
            }
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svEncMode.Set(0);
        svSecMode.Set(0);
        // The bench's sequencer reset drops the encryption entries the families registered.
        RegisterMcs51Families();
    }
    const sim::Mcs51State& State() { return dynamic_cast<const sim::Mcs51State&>(*board->Sock().chip); }
    void Pattern(std::uint32_t size) {
        for (std::uint32_t a = 0; a < size; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + (a >> 8)));
    }
};

constexpr int kAle = 34;  // ALE/PROG of the 40-pin DIP

// Algorithm 101 on each kind of programmer: program, verify and read back the
// whole 32 KB (A14 on P3.4); one PROG pulse programs a byte of this part, so
// the pulses are one a byte that is not blank. Security programs lock bit 2
// alone, and the sequencer's check then reads every byte as FFh.
TEST_F(Mcs51Variant, OnePulsePartRoundTripsAndIsSecuredByOneStep) {
    for (int model : {0, 4, 8}) {
        Use("EPROM8051-32K", model);
        Pattern(0x8000);
        SetBufByte(0x10, 0xFF);
        SetBufByte(0x7FFF, 0xFF);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << model << ui.LogText();
        if (model == 0) {
            int bytes = 0;
            for (std::uint32_t a = 0; a < 0x8000; ++a) bytes += GetBufByte(a) != 0xFF;
            // Each power-down also takes ALE low once.
            EXPECT_GE(FallingEdges(*trace, kAle), bytes);
            EXPECT_LE(FallingEdges(*trace, kAle), bytes + 8);
        }
        EXPECT_EQ(Chip()[0x4321], GetBufByte(0x4321));
        ASSERT_EQ(Run(kCmdVerify), 1) << model << ui.LogText();
        FillBuf(0, 0x7FFF, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << model << ui.LogText();
        EXPECT_EQ(GetBufByte(0x7FFE), Chip()[0x7FFE]);
        EXPECT_EQ(GetBufByte(0x4000), Chip()[0x4000]);
        ASSERT_EQ(Run(kCmdSecurity), 1) << model << ui.LogText();
        EXPECT_FALSE(State().LockBit(0));
        EXPECT_TRUE(State().LockBit(1));
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// A range that starts inside a 256-byte block gets its high address at its
// first byte; with the lock bit missing, the sequencer's check after
// Security fails (the part still reads its code).
TEST_F(Mcs51Variant, OnePulsePartAddressesARangeInsideABlockAndChecksSecurity) {
    Use("EPROM8051-32K", 0);
    Pattern(0x8000);
    ChipStart = BufStart = 0x1234;
    ChipEnd = BufEnd = 0x2345;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x1234], GetBufByte(0x1234));
    EXPECT_EQ(Chip()[0x0034], 0xFF);
    EXPECT_EQ(Chip()[0x2345], GetBufByte(0x2345));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    // A part that takes no lock bit (no programming voltage reaches it).
    pg.Vpp = 500;
    EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
    EXPECT_FALSE(State().LockBit(1));
}

struct Layout {
    const char* name;
    std::int16_t package;
    int model;
};

class PortThree : public Mcs51Variant, public ::testing::WithParamInterface<Layout> {};

// Pulses of 10 ms or more shrink the queued program pages to 16 bytes.
TEST_F(Mcs51Variant, LongPulsesShrinkTheQueuedPages) {
    Use("EPROM8051-32K", 4);
    Pattern(0x8000);
    struct Case {
        int tpwp, page;
        std::uint32_t first;
    };
    for (const Case& c : {Case{100, 256, 0x000}, Case{10000, 16, 0x100}}) {
        pg.Tpwp = c.tpwp;
        ChipStart = BufStart = c.first;
        ChipEnd = BufEnd = c.first + 0x3F;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(USB_Func.PgmPage, c.page) << c.tpwp;
        EXPECT_EQ(Chip()[c.first + 0x3F], GetBufByte(c.first + 0x3F));
    }
}

// Each layout: the table goes in, reads decoded with it give the program back
// (on both kinds of programmer) while the program's own verify compares the
// bytes as the chip gives them; undecoded reads give NOT(byte XOR key).
// Every operation logs the signature to the debug trace.
TEST_P(PortThree, EncryptedPartRoundTripsInItsLayout) {
    const Layout& l = GetParam();
    Use(l.name, l.model, l.package);
    ui.traceVisible = true;
    Pattern(0x2000);
    pg.EncSize = 64;
    for (int i = 0; i < 64; ++i) EncTable[i] = static_cast<std::uint8_t>(0x13 * (i + 1));
    EncTable[7] = 0xFF;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdEncrypt), 1) << ui.LogText();
    EXPECT_EQ(State().EncTable()[7], 0xFF);
    EXPECT_EQ(State().EncTable()[8], EncTable[8]);
    svEncMode.Set(1);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    FillBuf(0, 0x1FFF, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a : {0x000u, 0x007u, 0x123u, 0x1FFFu}) EXPECT_EQ(GetBufByte(a), Chip()[a]) << a;
    svEncMode.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a : {0x000u, 0x007u, 0x123u, 0x1FFFu}) {
        const std::uint8_t key = State().EncTable()[a % 64];
        EXPECT_EQ(GetBufByte(a), static_cast<std::uint8_t>(~(Chip()[a] ^ key))) << a;
    }
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// Level 2 asks for three lock bits; the part has two and gets both, and the
// code no longer reads back. Level 0 sets lock bit 1 alone.
TEST_P(PortThree, LockLevelsGiveLockBitsOneAndTwo) {
    const Layout& l = GetParam();
    Use(l.name, l.model, l.package);
    Pattern(0x2000);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svSecMode.Set(0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(State().LockBit(0));
    EXPECT_FALSE(State().LockBit(1));
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svSecMode.Set(2);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(State().LockBit(1));
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Layouts, PortThree,
                         ::testing::Values(Layout{"EPROM8051-8K-P3", 21, 0}, Layout{"EPROM8051-8K-P3", 21, 4},
                                           Layout{"EPROM8051-8K-P3", 56, 0},
                                           Layout{"EPROM8051-8K-P3", 56, 8}, Layout{"EPROM8051-8K-P3B", 56, 0},
                                           Layout{"EPROM8051-8K-P3B", 56, 4}),
                         [](const auto& info) {
                             std::string n = std::string(info.param.name) + "_pkg" +
                                             std::to_string(info.param.package) + "_model" +
                                             std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Security pulses each lock bit 25 times, on both kinds of programmer:
// level 0 lock bit 1 alone, level 1 both.
TEST_F(Mcs51Variant, EachLockBitTakesTwentyFivePulses) {
    for (int model : {0, 4}) {
        for (int level : {0, 1}) {
            Use("EPROM8051-8K-P3", model, 21);
            svSecMode.Set(level);
            trace->Clear();
            ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
            const int pulses = FallingEdges(*trace, kAle);
            EXPECT_GE(pulses, 25 * (level + 1)) << model << " " << level;
            EXPECT_LE(pulses, 25 * (level + 1) + 2) << model << " " << level;
            EXPECT_EQ(State().LockBit(1), level == 1);
        }
    }
}

// A confirmed abort ends Read with 3 and the socket off.
TEST_F(Mcs51Variant, AConfirmedAbortIsAUserBreak) {
    Use("EPROM8051-8K-P3", 4, 21);
    {
        EscOnTrace esc("a5 52 ff");
        SetFrontend(&esc);
        EXPECT_EQ(Run(kCmdRead), kUserBreak) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    SetFrontend(&ui);
}

// Without adapter 82 only the 40-pin package fits the layout; the 40-pin
// part refuses any other package. Nothing is powered.
TEST_F(Mcs51Variant, AForeignPackageIsRefusedBeforeAnySupply) {
    for (const char* name : {"EPROM8051-32K", "EPROM8051-8K-P3"}) {
        Use(name, 0, 21);
        CurDev.PinStyle = 13;  // DIP32
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1) << name;
        EXPECT_EQ(Run(kCmdRead), -1) << name;
        EXPECT_FALSE(AnySwitchOn(*trace)) << name;
        EXPECT_TRUE(ui.LogHas("no 8051 pin map for a 32-pin package")) << ui.LogText();
    }
}

// The eight-socket programmer takes every chip's P2.7 from its socket-select
// line, which the port-3 routines never write: each operation, the
// encryption table too, is refused there before any supply is on.
TEST_F(Mcs51Variant, ThePortThreePartIsRefusedOnTheEightSocketProgrammer) {
    Use("EPROM8051-8K-P3", 3, 21);
    trace->Clear();
    for (int command : {kCmdBlankCheck, kCmdProgram, kCmdVerify, kCmdRead, kCmdSecurity, kCmdEncrypt})
        EXPECT_EQ(Run(command), -1) << command << ui.LogText();
    EXPECT_FALSE(AnySwitchOn(*trace));
    EXPECT_TRUE(ui.LogHas("-EPROM8051-8K-P3: the eight-socket programmer cannot run this algorithm")) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
