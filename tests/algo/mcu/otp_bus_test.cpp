// The parallel OTP records by their traces and against the parallel model:
// each record's own pins and pulses survive the shared bus, the socket
// layouts that have no row are refused before any supply, security locks
// the parts that have it, and the pulse budgets hold.
#include "algo/mcu/otp_bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

class OtpBus : public FamilyBench {
protected:
    bool On(const char* name, int model) {
        const DeviceEntry* dev = FindDevice(name);
        if (!dev) return false;
        ui.traceVisible = true;
        if (!Use(*dev, model)) return false;
        svInsertTest.Set(0);
        return true;
    }
    void Range(std::uint32_t first, std::uint32_t last, std::uint32_t buf = 0) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = buf;
        BufEnd = buf + (last - first);
    }
    void Fill(std::uint32_t first, std::uint32_t n, std::uint8_t seed) {
        for (std::uint32_t i = 0; i < n; ++i) SetBufByte(first + i, static_cast<std::uint8_t>(i * 29 + seed));
    }
    // Low pulses of a pin (high, low, high again): the program pulses, not
    // the power-down that leaves it low.
    int Falls(int pin) const {
        int n = 0, level = -1;
        bool fell = false;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Pin && e.a == pin) {
                if (level == 1 && e.b == 0) fell = true;
                if (fell && e.b == 1) {
                    ++n;
                    fell = false;
                }
                if (e.b != 0 && e.b != 1) fell = false;
                level = e.b;
            }
        return n;
    }
    int SwitchOns(int pin) const {
        int n = 0;
        for (const auto& e : trace->Events()) n += e.kind == sim::TraceKind::Switch && e.a == pin && e.b == 1;
        return n;
    }
    bool AnySupplyOn() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    void NoVerifyAround() {
        svVfyAfterPgm.Set(0);
        svBlankBeforePgm.Set(0);
    }
};

// A socket layout the record has no row for is refused before any supply.
TEST_F(OtpBus, UnlistedLayoutsAreRefusedUnpowered) {
    struct Case {
        const char* device;
        int model;
        int pinStyle;
        int adapter;
    };
    const Case cases[] = {
        {"OTP-158-32K", 0, 280, 0},      // 28 pins
        {"OTP-158-32K/P32", 4, 279, 0},  // 32 pins off adapter 112
        {"OTP-570-8K", 4, 280, 0},       // neither 40 nor 44 pins
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(On(c.device, c.model)) << c.device;
        CurDev.PinStyle = static_cast<std::int16_t>(c.pinStyle);
        CurDev.AdtNo = static_cast<std::uint16_t>(c.adapter);
        Range(0, 0xFF);
        for (int command : {kCmdRead, kCmdProgram}) {
            trace->Clear();
            EXPECT_EQ(Run(command), -1) << c.device << " " << command;
            EXPECT_FALSE(AnySupplyOn()) << c.device;
            EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        }
    }
}

// Record 158 places the same 40-pin part on other socket pins on model 1;
// there the second programming-voltage pin (12) and the ground pin (39) have
// no switch, so model 1 refuses the part before it drives a pin.
TEST_F(OtpBus, Layout158FollowsTheProgrammerModel) {
    Layout158 m1{}, other{}, p32{};
    ASSERT_TRUE(Layout158Of(40, 0, 1, m1));
    ASSERT_TRUE(Layout158Of(40, 0, 4, other));
    ASSERT_TRUE(Layout158Of(32, 112, 0, p32));
    EXPECT_FALSE(Layout158Of(32, 0, 0, p32));
    EXPECT_EQ(m1.pgm, 13);
    EXPECT_EQ(other.pgm, 11);
    for (int model : {1, 0}) {
        ASSERT_TRUE(On("OTP-158-32K", model)) << ui.LogText();
        Range(0, 3);
        Fill(0, 4, 1);
        NoVerifyAround();
        trace->Clear();
        const int r = Run(kCmdProgram);
        if (model == 1) {
            EXPECT_EQ(r, -1);
            EXPECT_TRUE(ui.LogHas("cannot be served by this programmer")) << ui.LogText();
            EXPECT_EQ(Falls(13), 0);
            continue;
        }
        EXPECT_GT(Falls(11), 0);
        EXPECT_EQ(Falls(13), 0);
    }
}

// Record 124 gives a byte at most 29 pulses whatever the retry count; 109
// and 184 pulse pg.Retry - 1 times. A bit that reads 1 where the buffer has
// 0 is no over-programmed bit for these parts: every pulse is given.
TEST_F(OtpBus, PulseBudgets) {
    struct Case {
        const char* device;
        int model;
        int retry;
        int pulsePin;  // switched onto the programming supply (124) or pulsed low
        bool bySwitch;
        int want;
    };
    const Case cases[] = {
        {"OTP-124-8K", 0, 50, 19, true, 29},
        {"OTP-124-8K", 4, 25, 19, true, 29},
        {"OTP-184-8K", 0, 10, 37, false, 9},
        {"OTP-198-256K", 0, 7, 39, false, 6},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(On(c.device, c.model)) << c.device;
        pg.Retry = c.retry;
        Range(0x10, 0x10);
        SetBufByte(0, 0x00);
        faults->stuckBitMask = 0x01;
        faults->stuckBitAddr = 0x10;
        NoVerifyAround();
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1) << c.device;
        EXPECT_EQ(c.bySwitch ? SwitchOns(c.pulsePin) : Falls(c.pulsePin), c.want) << c.device << " model " << c.model;
        faults->stuckBitMask = 0;
    }
}

// Record 185's Security writes 00h into the security array at every
// address with pin 44 low; the part then no longer reads back.
TEST_F(OtpBus, Security185LocksTheCode) {
    for (int model : {0, 4}) {
        ASSERT_TRUE(On("OTP-185-32K", model));
        Range(0, 0x1FF);
        Fill(0, 0x200, 3);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        trace->Clear();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Falls(39), 0x200) << "one pulse an address";
        EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part reads nothing back";
    }
}

// Record 191 is secured by D7 pulsed with the programming voltage on pins 16
// and 40, and then refuses every operation at its entry, a blank check
// too. Record 570 is secured by D7 pulsed with its mode pin high; a second
// Security finds the bit set and succeeds without a pulse. Neither reads
// back once secured.
TEST_F(OtpBus, Security191And570SecureThePart) {
    ASSERT_TRUE(On("OTP-191-8K", 0));
    Range(0, 0xFF);
    Fill(0, 0x100, 7);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    for (int command : {kCmdBlankCheck, kCmdVerify, kCmdRead, kCmdSecurity}) {
        ui.log.clear();
        EXPECT_EQ(Run(command), -1) << command;
        EXPECT_TRUE(ui.LogHas(" Device Secured!")) << ui.LogText();
    }

    struct Case {
        const char* device;
        int model, d7;
    };
    for (const Case& c : {Case{"OTP-570-8K", 4, 22}, Case{"OTP-570-8K/L44", 8, 23}}) {
        SCOPED_TRACE(c.device);
        ASSERT_TRUE(On(c.device, c.model));
        Range(0, 0xFF);
        Fill(0, 0x100, 0);  // byte 0 is 00h: its bit 7 is no security bit
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        trace->Clear();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Falls(c.d7), 1);
        EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part reads back";
        trace->Clear();
        EXPECT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Falls(c.d7), 0) << "a secured part is pulsed again";
    }
}

// A record 191 part that never takes the security pulse (D7's driver does
// not reach the pin) is still open at the closing test: Security fails and
// leaves the socket unpowered by itself, before the sequencer's own
// power-down, and the part still reads back.
TEST_F(OtpBus, Security191FailsWhenThePulseIsNotTaken) {
    ASSERT_TRUE(On("OTP-191-8K", 0));
    Range(0, 0xFF);
    Fill(0, 0x100, 7);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    faults->deadDriverPin = 39;
    InitOpState();
    trace->Clear();
    EXPECT_EQ(CurAlgoOps.Security(), -1) << ui.LogText();
    EXPECT_EQ(SwitchOns(40), 1) << "the pulse was given";
    EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
    EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
    faults->deadDriverPin = 0;
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// Record 124's batched read keeps the last batch shorter than 256 bytes:
// Read stores the tail and Verify compares it, so one differing byte there
// fails.
TEST_F(OtpBus, Read124KeepsTheShortLastBatch) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        ASSERT_TRUE(On("OTP-124-8K", model));
        for (std::size_t a = 0; a < Chip().size(); ++a) Chip()[a] = static_cast<std::uint8_t>(a * 13 + 5);
        Range(0x40, 0x1A2);  // 0x163 bytes: one full batch and a short one
        for (std::uint32_t i = 0; i <= 0x162; ++i) SetBufByte(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0x40; a <= 0x1A2; ++a) ASSERT_EQ(GetBufByte(a - 0x40), Chip()[a]) << std::hex << a;
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        SetBufByte(0x162, static_cast<std::uint8_t>(~Chip()[0x1A2]));
        EXPECT_EQ(Run(kCmdVerify), -1) << "a differing last byte passes";
    }
}

// Record 172: erased at 00h, a buffer byte 00h is not pulsed, and one
// protection pulse (mode pin low) locks the part against reads.
TEST_F(OtpBus, Latched172BlankZeroAndProtection) {
    ASSERT_TRUE(On("OTP-172-4K", 0));
    Range(0xF000, 0xF0FF, 0xF000);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    for (std::uint32_t a = 0xF000; a <= 0xF0FF; ++a) SetBufByte(a, 0);
    NoVerifyAround();
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Falls(36), 0);
    svVfyAfterPgm.Set(1);
    Fill(0xF000, 0x100, 5);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    trace->Clear();
    EXPECT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Falls(36), 1);
    EXPECT_EQ(Run(kCmdVerify), -1);
}

// Record 172's check after security reads the part as the protection
// step left it: mode pin low and the programming voltage on; the other
// reads run with the mode pin high and no programming voltage.
TEST_F(OtpBus, Latched172ChecksSecurityInTheProtectionMode) {
    ASSERT_TRUE(On("OTP-172-4K", 0));
    Range(0xF000, 0xF0FF, 0xF000);
    const int vppMv = pg.Vpp * 10;
    struct Case {
        int type;
        int mode;  // pin 22 as the first read strobe falls
        bool vpp;
    };
    for (const Case& c : {Case{kRdVerify, 1, false}, Case{kRdSecured, 0, true}}) {
        SCOPED_TRACE(c.type);
        InitOpState();
        trace->Clear();
        CurAlgoOps.Read(c.type);
        int mode = -1, modeAtRead = -1;
        bool vpp = false;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Supply && e.b == vppMv) vpp = true;
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == 22 && e.b != 2) mode = e.b;
            if (e.a == 35 && e.b == 0 && modeAtRead < 0) modeAtRead = mode;
        }
        EXPECT_EQ(modeAtRead, c.mode);
        EXPECT_EQ(vpp, c.vpp);
        EXPECT_FALSE(board->AnySupplyOn());
        EXPECT_TRUE(trace->Errors().empty()) << trace->Errors().front();
    }
}

// Record 172 programs only with the programming voltage on the package's
// VPP pin (the pin the read holds at 5 V): in both layouts the bytes take
// their values at 12.5 V, and at 5 V no byte changes and Program fails.
TEST_F(OtpBus, Latched172NeedsItsProgrammingVoltage) {
    struct Case {
        const char* device;
        std::uint32_t first;
        int vppPin;  // socket pin
    };
    for (const Case& c : {Case{"OTP-172-4K", 0xF000, 34}, Case{"OTP-172-32K", 0x8000, 32}}) {
        SCOPED_TRACE(c.device);
        ASSERT_TRUE(On(c.device, 0));
        Range(c.first, c.first + 0xFF, c.first);
        Fill(c.first, 0x100, 9);
        NoVerifyAround();
        pg.Vpp = 500;
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0; }));
        pg.Vpp = 1250;
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(SwitchOns(c.vppPin), 1) << "VPP on the package's pin";
        for (std::uint32_t a = c.first; a <= c.first + 0xFF; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
        EXPECT_TRUE(trace->Errors().empty()) << trace->Errors().front();
    }
}

// Pulses a byte on a part that takes each byte at the first pulse: one for
// the parts without over-program, two where a match earns one more pulse
// (190 and 191 of the same width, 172 of pulses x pg.Topwp).
TEST_F(OtpBus, PulsesPerByteAndOverProgram) {
    struct Case {
        const char* device;
        int model;
        std::uint32_t first;
        int pin;
        bool bySwitch;
        int want;  // for four bytes
    };
    const Case cases[] = {
        {"OTP-198-256K", 0, 0, 39, false, 4},
        {"OTP-185-32K", 0, 0, 39, false, 4},
        {"OTP-184-8K", 0, 0, 37, false, 4},
        {"OTP-190-8K", 0, 0, 40, true, 8},    // the programming voltage on pin 40 for each pulse
        {"OTP-191-8K", 0, 0, 19, false, 9},   // and one fall in the security test at entry
        {"OTP-158-32K", 0, 0, 11, false, 4},
        {"OTP-172-4K", 0, 0xF000, 36, false, 8},
        {"OTP-124-8K", 0, 0, 19, true, 4},
        {"OTP-570-8K", 4, 0, 27, false, 4},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(On(c.device, c.model)) << c.device;
        Range(c.first, c.first + 3, c.first);
        Fill(c.first, 4, 1);
        NoVerifyAround();
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), 1) << c.device << ui.LogText();
        EXPECT_EQ(c.bySwitch ? SwitchOns(c.pin) : Falls(c.pin), c.want) << c.device;
    }
}

}  // namespace
}  // namespace fennick::test
