// The Zilog Z86E OTP records against the part models: program, verify and
// read back from a range that starts off a 256-byte block (the counter parts
// are stepped there, the bus parts get their high address at once), a stuck
// bit, the option byte and the protection of the parts that have one, the
// refusal of unlisted settings before any supply, and the option and
// security pulses that no model reads back, by their trace.
#include "algo/mcu/z86e.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "core/sv_fields_zilog.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

class Z86eRecords : public NamedPartBench {
protected:
    void SetUp() override {
        NamedPartBench::SetUp();
        svVfyAfterPgm.Set(0);
        svBlankBeforePgm.Set(0);
    }
    void Range(std::uint32_t first, std::uint32_t count) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = first + count - 1;
    }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b != 0) return true;
        return false;
    }
    // Low pulses of a pin at least minUs long.
    int LongLowPulses(int pin, std::uint64_t minUs) const {
        int n = 0, level = -1;
        std::uint64_t fell = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            if (level != 0 && e.b == 0) fell = e.timeUs;
            if (level == 0 && e.b == 1 && e.timeUs - fell >= minUs) ++n;
            level = e.b;
        }
        return n;
    }
};

struct Part {
    const char* device;
    std::uint32_t first, count;
};

// Each record: a range that starts inside a block and crosses the next one.
// The chip's array holds the bytes at their own addresses and nothing else.
TEST_P(Z86eRecords, RoundTripFromInsideABlock) {
    for (const Part p : {Part{"Z86E02", 0x0F0, 0x40}, Part{"Z86E04", 0x1F0, 0x40}, Part{"Z86E03", 0x10, 0x20},
                         Part{"Z86E06", 0x1F0, 0x20}, Part{"Z86E40", 0x2F0, 0x40}, Part{"Z86E63", 0x7EF0, 0x40},
                         Part{"Z86E30", 0x1F8, 0x10}, Part{"Z86E21", 0x1FF0, 0x10}, Part{"Z86E44", 0x3F0, 0x20},
                         Part{"Z86E45", 0x0, 0x40}, Part{"Z86E43", 0xF8, 0x10}}) {
        SCOPED_TRACE(p.device);
        Use(p.device);
        Range(p.first, p.count);
        for (std::uint32_t a = p.first; a < p.first + p.count; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 5 + 3));
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = p.first; a < p.first + p.count; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < Chip().size(); ++a) {
            const bool in = a >= p.first && a < p.first + p.count;
            const std::uint8_t want = in ? static_cast<std::uint8_t>(a * 5 + 3) : 0xFF;
            ASSERT_EQ(Chip()[a], want) << std::hex << a;
            if (in) {
                ASSERT_EQ(GetBufByte(a), want) << std::hex << a;
            }
        }
        EXPECT_TRUE(trace->Errors().empty());
    }
}

// A bit stuck at 1 fails Program at its address after the pulses.
TEST_P(Z86eRecords, AStuckBitFailsProgram) {
    for (const char* device : {"Z86E04", "Z86E40", "Z86E44"}) {
        SCOPED_TRACE(device);
        Use(device);
        Range(0, 0x20);
        for (std::uint32_t a = 0; a < 0x20; ++a) SetBufByte(a, 0x00);
        faults->stuckBitAddr = 0x11;
        faults->stuckBitMask = 0x04;
        // Record 166 on the queued models pulses without reading back; the
        // verify that the program command runs after it finds the byte.
        EXPECT_EQ(Run(kCmdProgram), -1);
        const bool queuedPulses = std::string(device) == "Z86E44" && GetParam() != 0;
        EXPECT_EQ(ui.LogHas("Program ok."), queuedPulses) << ui.LogText();
        EXPECT_EQ(OpState.CurAddr, 0x11u);
    }
}

// The option byte: Program writes the dialog's bits with the fixed ones,
// a plain read brings the chip's byte back into the settings, and Security
// clears bit 0, after which the code reads FFh and takes no programming.
TEST_P(Z86eRecords, OptionByteAndProtection) {
    struct Case {
        const char* device;
        const SvField<std::uint8_t>& field;
        std::uint8_t setting, onChip;
    };
    for (const Case c : {Case{"Z86E44", svZ86E44Opt, 0x5A, 0xDB}, Case{"Z86E40", svZ86E40Opt, 0x34, 0xF5}}) {
        SCOPED_TRACE(c.device);
        Use(c.device);
        Range(0, 0x10);
        for (std::uint32_t a = 0; a < 0x10; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
        c.field.Set(c.setting);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        c.field.Set(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(c.field.Get(), c.onChip);
        c.field.Set(0x11);
        ASSERT_EQ(Run(kCmdVerify), 1);
        EXPECT_EQ(c.field.Get(), 0x11) << "only a plain read stores the option byte";
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), -1) << "the protected code no longer reads back";
        ASSERT_EQ(Run(kCmdRead), 1);
        EXPECT_EQ(c.field.Get(), c.onChip & 0xFE);
        for (std::uint32_t a = 0; a < 0x10; ++a) SetBufByte(a, 0);
        (void)Run(kCmdProgram);
        for (std::uint32_t a = 0; a < 0x10; ++a) ASSERT_EQ(Chip()[a], a) << "protected code takes no programming";
    }
}

// Record 162 leaves the option byte alone when the dialog programs nothing.
TEST_P(Z86eRecords, NothingToProgramLeavesTheOptionByteErased) {
    Use("Z86E40");
    Range(0, 0x10);
    svZ86E40Opt.Set(0x3E);
    ASSERT_EQ(Run(kCmdProgram), 1);
    svZ86E40Opt.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(svZ86E40Opt.Get(), 0xFF);
}

// A package or SubAlgo that a record has no pins for is refused before any
// supply is switched.
TEST_P(Z86eRecords, UnlistedSettingsAreRefusedUnpowered) {
    struct Case {
        const char* device;
        int package, subAlgo;
    };
    for (const Case c : {Case{"Z86E04", 12, -1}, Case{"Z86E04", -1, 3}, Case{"Z86E44", 4, -1},
                         Case{"Z86E40", 94, -1}, Case{"Z86E63", 12, -1}, Case{"Z86E21", 12, -1}}) {
        SCOPED_TRACE(c.device);
        Use(c.device);
        Range(0, 0x10);
        if (c.package >= 0) CurDev.PinStyle = static_cast<std::uint16_t>(c.package);
        if (c.subAlgo >= 0) SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        trace->Clear();
        for (int command : {kCmdRead, kCmdProgram, kCmdSecurity}) EXPECT_EQ(Run(command), -1) << command;
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        EXPECT_FALSE(AnySupplySwitched());
    }
}

// The option and security passes that no model reads back: one long pulse
// of the program pin a selected option, in each record's width.
TEST_P(Z86eRecords, OptionPassesPulseOnlyTheSelectedOptions) {
    struct Case {
        const char* device;
        int subAlgo;
        const SvField<std::uint8_t>& field;
        std::uint8_t value;
        int pin;
        std::uint64_t us;
        int pulses;
    };
    const Case cases[] = {
        {"Z86E02", -1, svZ86E02Opt, 0x07, 28, 75000, 3},   // bit 2 takes bit 0's pattern
        {"Z86E02", -1, svZ86E02Opt, 0x00, 28, 75000, 0},   // the pass still runs, without a pulse
        {"Z86E04", 0, svZ86E08Opt, 0x0F, 28, 75000, 4},    // 75 ms, then three of 780 ms
        {"Z86E04", 1, svZ86E08Opt, 0x0F, 28, 75000, 1},    // "Low Noise" only
        {"Z86E06", 2, svZ86E08Opt, 0x05, 28, 150000, 2},
        {"Z86E63", -1, svZ86E63Opt, 0x06, 42, 150000, 2},  // "4K ": both configuration pulses
        {"Z86E63", -1, svZ86E63Opt, 0x01, 42, 150000, 1},
        {"Z86E30", -1, svZ86E30Opt, 0x02, 28, 150000, 1},
        {"Z86E21", -1, svZ86E21, 0x03, 42, 150000, 2},
        {"Z86E21", -1, svZ86E21, 0x00, 42, 150000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.value));
        Use(c.device);
        Range(0, 0x10);
        if (c.subAlgo >= 0) SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        c.field.Set(c.value);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(LongLowPulses(c.pin, c.us), c.pulses);
    }
}

// Security of the parts without an option byte: one long pulse, result 1.
TEST_P(Z86eRecords, SecurityPulsesOnce) {
    struct Case {
        const char* device;
        int pin;
        std::uint64_t us;
    };
    for (const Case c : {Case{"Z86E02", 28, 75000}, Case{"Z86E04", 28, 780000}, Case{"Z86E06", 28, 150000},
                         Case{"Z86E63", 42, 150000}, Case{"Z86E30", 28, 150000}, Case{"Z86E21", 42, 150000}}) {
        SCOPED_TRACE(c.device);
        Use(c.device);
        if (std::string(c.device) == "Z86E06") SubAlgo = 2;
        trace->Clear();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(LongLowPulses(c.pin, c.us), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Z86eRecords, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
