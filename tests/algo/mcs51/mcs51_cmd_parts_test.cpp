// The clocked-command, latched-A16, signature-voltage, SM59xx and
// strobe-line 8051 kinds on the simulated programmer: a range that starts
// inside a block lands at its own addresses, the lock and security steps
// reach the chip as each kind sets them, settings that have no table entry
// are refused before any supply, and reads are decoded only where they are
// code reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "algo/mcs51/mcs51_families.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "platform/file_io.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/faults.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

const std::string kFixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/mcs51/";

class Mcs51CmdParts : public FamilyBench {
protected:
    void Use(const char* name, int model) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svEncMode.Set(0);
        svIdCheck.Set(0);
        RegisterMcs51Families();  // the encryption entries, which the bench's reset cleared
    }
    sim::Mcs51State& State() { return dynamic_cast<sim::Mcs51State&>(*board->Sock().chip); }
    bool AnySwitchOn() const {
        const auto& ev = trace->Events();
        return std::any_of(ev.begin(), ev.end(),
                           [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
    }
    int ProgramOnly() {
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        const int r = Run(kCmdProgram);
        svBlankBeforePgm.Set(1);
        svVfyAfterPgm.Set(1);
        return r;
    }
    // The pin levels at every falling edge of a pin, replayed from the trace.
    std::vector<std::array<int, 49>> LevelsAtFall(int pin) const {
        std::vector<std::array<int, 49>> out;
        std::array<int, 49> level{};
        level.fill(2);
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
            const int before = level[static_cast<std::size_t>(e.a)];
            level[static_cast<std::size_t>(e.a)] = e.b;
            if (e.a == pin && e.b == 0 && before == 1) out.push_back(level);
        }
        return out;
    }
    static std::uint32_t Bits(const std::array<int, 49>& level, std::initializer_list<int> pins) {
        std::uint32_t v = 0, i = 0;
        for (int p : pins) v |= static_cast<std::uint32_t>(level[static_cast<std::size_t>(p)] == 1) << i++;
        return v;
    }
};

// Each kind addresses the first cell of a range that starts inside a
// 256-byte block (and, for the P87C51Mx2, inside the second 64 KB bank).
TEST_F(Mcs51CmdParts, ARangeInsideABlockLandsAtItsOwnAddresses) {
    struct Case {
        const char* name;
        std::uint32_t first;
    };
    for (const Case& c : {Case{"M6759", 0x1234}, Case{"P87C51MC2", 0x11234}, Case{"FLASH51-SIGV-HV", 0x1234},
                          Case{"SM5964", 0x1234}, Case{"FLASH51-STROBE", 0x1234}, Case{"FLASH51-ALE", 0x1234}}) {
        for (int model : {0, 4}) {
            SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(model));
            Use(c.name, model);
            ChipStart = BufStart = c.first;
            ChipEnd = BufEnd = c.first + 3;
            for (std::uint32_t i = 0; i < 4; ++i) SetBufByte(c.first + i, static_cast<std::uint8_t>(0x51 + i));
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Chip()[(c.first + i) % Chip().size()], 0x51 + i) << i;
            EXPECT_EQ(Chip()[(c.first & 0xFF) % Chip().size()], 0xFF);  // nothing went to the stale high byte
            FillBuf(c.first, c.first + 3, 0x00);
            ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
            EXPECT_EQ(GetBufByte(c.first), 0x51);
            EXPECT_EQ(GetBufByte(c.first + 3), 0x54);
            EXPECT_EQ(PoweredPins(), "");
        }
    }
}

// Settings without a table entry and packages without a pin map are refused
// before any supply is switched on.
TEST_F(Mcs51CmdParts, UnservedSettingsAndPackagesAreRefusedBeforePower) {
    Use("FLASH51-STROBE", 0);
    SubAlgo = 5;  // no erase pulse count
    trace->Clear();
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_FALSE(AnySwitchOn());

    Use("SM5964", 4);
    svSM59xxLockBit.Set(0xFF);  // the form's "no selection"
    trace->Clear();
    EXPECT_EQ(ProgramOnly(), -1);
    EXPECT_FALSE(AnySwitchOn());
    svSM59xxLockBit.Set(0);

    for (const char* name : {"M6759", "P87C51MB2", "FLASH51-SIGV-HV", "SM5964", "FLASH51-ALE"}) {
        SCOPED_TRACE(name);
        Use(name, 4);
        CurDev.PinStyle = 198;  // a 28-pin DIP
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_FALSE(AnySwitchOn());
    }
}

// The mode-line kind gives the sub-algorithm's count of 6 ms erase pulses
// in mode 1 (P3.0 high), with EA/VPP at the programming voltage.
TEST_F(Mcs51CmdParts, StrobeEraseGivesTheSubAlgorithmsPulseCount) {
    constexpr int kP30 = 14;
    for (auto [sub, pulses] : {std::pair{0, 4}, std::pair{3, 32}, std::pair{4, 64}}) {
        SCOPED_TRACE("SubAlgo " + std::to_string(sub));
        Use("FLASH51-STROBE", 0);
        SubAlgo = static_cast<std::uint8_t>(sub);
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        int rises = 0, last = -1, maxMv = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Supply) maxMv = std::max(maxMv, e.b);
            if (e.kind != sim::TraceKind::Pin || e.a != kP30) continue;
            if (e.b == 1 && last == 0) ++rises;
            last = e.b;
        }
        EXPECT_EQ(rises, pulses);
        EXPECT_GE(maxMv, 11500);
    }
}

// SM59xx: the lock write goes to 100h + 2 x value (sub-algorithm 0) or 1FFh
// (sub-algorithm 1); only a good Read into the buffer takes the chip's value.
TEST_F(Mcs51CmdParts, SM59LockWriteAddressAndReadBack) {
    constexpr int kP37 = 21;
    const std::initializer_list<int> kAddr{5, 6, 7, 8, 9, 10, 11, 12, 25, 26, 27, 28, 29, 30, 31, 32};
    const std::initializer_list<int> kMode{14, 15, 16, 17, 18, 19};
    for (auto [name, value, address] :
         {std::tuple{"SM5964", 5, 0x10Au}, std::tuple{"SM5964", 0, 0x100u}, std::tuple{"SM59-LOCK1FF", 5, 0x1FFu}}) {
        SCOPED_TRACE(std::string(name) + " value " + std::to_string(value));
        Use(name, 0);
        svSM59xxLockBit.Set(static_cast<std::uint8_t>(value));
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0xFF;
        FillBuf(0, 0xFF, 0xA5);
        trace->Clear();
        ASSERT_EQ(ProgramOnly(), 1) << ui.LogText();
        int writes = 0;
        for (const auto& l : LevelsAtFall(kP37)) {
            if (Bits(l, kMode) != 0x3B) continue;
            ++writes;
            EXPECT_EQ(Bits(l, kAddr), address);
        }
        EXPECT_EQ(writes, 1);
    }
    Use("SM5964", 4);
    svSM59xxLockBit.Set(5);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0xFF;
    FillBuf(0, 0xFF, 0x00);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(svSM59xxLockBit.Get(), 5);  // a verify leaves the setting alone
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svSM59xxLockBit.Get(), 0);  // the chip's value as shipped
}

// Signature-selected voltage: FFh in the third byte raises EA/VPP for the
// program pulses, any other value keeps it at 5.0 V; Security sets the
// chosen lock bits in order and the next set-up reports them.
TEST_F(Mcs51CmdParts, SigVppFollowsTheThirdSignatureByteAndReportsLocks) {
    for (auto [name, high] : {std::pair{"FLASH51-SIGV-HV", true}, std::pair{"FLASH51-SIGV-5V", false}}) {
        for (int model : {0, 4}) {
            SCOPED_TRACE(std::string(name) + " on model " + std::to_string(model));
            Use(name, model);
            ChipStart = BufStart = 0;
            ChipEnd = BufEnd = 0x3F;
            FillBuf(0, 0x3F, 0x3C);
            trace->Clear();
            ASSERT_EQ(ProgramOnly(), 1) << ui.LogText();
            int maxMv = 0;
            for (const auto& e : trace->Events())
                if (e.kind == sim::TraceKind::Supply) maxMv = std::max(maxMv, e.b);
            if (high)
                EXPECT_GE(maxMv, 11500);
            else
                EXPECT_LE(maxMv, 5500);
            EXPECT_EQ(Chip()[0x3F], 0x3C);

            svLockBits334.Set(0);
            trace->Clear();
            EXPECT_EQ(Run(kCmdSecurity), 1);
            EXPECT_FALSE(AnySwitchOn());  // "No Lock Bits" touches nothing
            svLockBits334.Set(2);
            ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
            EXPECT_TRUE(State().LockBit(0));
            EXPECT_TRUE(State().LockBit(1));
            EXPECT_FALSE(State().LockBit(2));
            ui.log.clear();
            Run(kCmdRead);
            EXPECT_TRUE(ui.LogHas("(Lock Bits 1,2)")) << ui.LogText();
        }
    }
}

// P87C51Mx2: Security mode 3 gives three pulses with (pin 4, pin 16) at
// (1, 0), (0, 1), (0, 0); mode 1 the first only; mode 0 touches nothing.
TEST_F(Mcs51CmdParts, Mx2LockBitsTakeTheirSelectionPatterns) {
    constexpr int kProg = 35;
    for (int model : {0, 4}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Use("P87C51MB2", model);
        svLockBits149.Set(0);
        trace->Clear();
        EXPECT_EQ(Run(kCmdSecurity), 1);
        EXPECT_FALSE(AnySwitchOn());
        svLockBits149.Set(3);
        trace->Clear();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        std::vector<std::uint32_t> sel;
        for (const auto& l : LevelsAtFall(kProg))
            if (Bits(l, {26, 27, 28}) == 6) sel.push_back(Bits(l, {4, 16}));
        EXPECT_EQ(sel, (std::vector<std::uint32_t>{0b01, 0b10, 0b00}));
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(State().LockBit(i)) << i;
        Use("P87C51MB2", model);
        svLockBits149.Set(1);
        trace->Clear();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        const auto falls = LevelsAtFall(kProg);
        EXPECT_EQ(std::count_if(falls.begin(), falls.end(),
                                [](const auto& l) {
                                    return Bits(l, {26, 27, 28}) == 6;
                                }),
                  1);
        EXPECT_TRUE(State().LockBit(0));
        EXPECT_FALSE(State().LockBit(1));
    }
}

// P87C51Mx2 on both kinds of programmer: a blank page at the start of the
// second 64 KB bank is skipped, and the bytes after it still go to that bank.
TEST_F(Mcs51CmdParts, Mx2BankAfterABlankPageAtTheBoundary) {
    for (int model : {0, 4}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Use("P87C51MC2", model);
        ChipStart = BufStart = 0xFF00;
        ChipEnd = BufEnd = 0x101FF;
        FillBuf(0xFF00, 0x101FF, 0xFF);
        FillBuf(0xFF00, 0xFF0F, 0x5A);
        FillBuf(0x10100, 0x1010F, 0xA5);
        ASSERT_EQ(ProgramOnly(), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0xFF00], 0x5A);
        EXPECT_EQ(Chip()[0x10100], 0xA5);
        EXPECT_EQ(Chip()[0x0100], 0xFF);  // nothing went to the first bank
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

// M6759: the identifier read answers 1 even without a chip; the erase leaves
// the key bytes FFh and the lock byte FEh; a security level that locks
// reads stops the read-back until an erase; the encryption entry writes the
// four key bytes only; code reads are decoded on both kinds of programmer
// and the program's own verify is not.
TEST_F(Mcs51CmdParts, M6759OptionRegisterSecurityAndDecoding) {
    for (int model : {0, 4}) {
        SCOPED_TRACE("model " + std::to_string(model));
        ASSERT_TRUE(FamilyBench::Use(*FindDevice("M6759"), model, true));
        InitOpState();
        EXPECT_EQ(CurAlgoOps.ReadId(), 1);
        EXPECT_EQ(PoweredPins(), "");

        Use("M6759", model);
        InitOpState();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1);
        EXPECT_EQ(IdRd, 0x6759);
        EXPECT_EQ(IdRd2, 0x0100);

        pg.EncSize = 16;
        for (int i = 0; i < 16; ++i) EncTable[i] = static_cast<std::uint8_t>(0x10 + i);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdEncrypt), 1) << ui.LogText();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(State().Option(i), 0x10 + i) << i;
        EXPECT_EQ(State().Option(4), 0xFE);

        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0x1F;
        FillBuf(0, 0x1F, 0x96);
        svEncMode.Set(1);  // the program's verify reads stay raw
        ASSERT_EQ(ProgramOnly(), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x1F], 0x96);
        FillBuf(0, 0x1F, 0x00);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a : {0u, 5u, 0x1Fu})
            EXPECT_EQ(GetBufByte(a), static_cast<std::uint8_t>(~(0x96 ^ EncTable[a % 16]))) << a;
        svEncMode.Set(0);

        svSecMode.Set(1);  // CCh: lock bits 1 and 2
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(State().Option(4), 0xCC);
        FillBuf(0, 0x1F, 0x96);
        EXPECT_EQ(Run(kCmdVerify), -1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(State().Option(4), 0xFE);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(State().Option(i), 0xFF) << i;
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        EXPECT_EQ(PoweredPins(), "");
    }
}

// A program of our own built with sdcc goes in through Auto and comes back
// unchanged.
TEST_F(Mcs51CmdParts, AToolBuiltProgramComesBackUnchanged) {
    for (auto [name, model] : {std::pair{"M6759", 0}, std::pair{"P87C51MB2", 4}, std::pair{"FLASH51-SIGV-5V", 4}}) {
        SCOPED_TRACE(std::string(name) + " on model " + std::to_string(model));
        Use(name, model);
        svSecMode.Set(0);
        svLockBits149.Set(0);
        svLockBits334.Set(0);
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0xFFF;
        FillBuf(0, 0xFFF, 0xFF);
        ASSERT_EQ(LoadHexFile(kFixtures + "blink.ihx", 0, 0), 1) << ui.LogText();
        const auto image = ReadWholeFile(kFixtures + "blink.bin", 1 << 16);
        ASSERT_TRUE(image);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        FillBuf(0, 0xFFF, 0x00);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const std::string bin = dir.path() + "/read.bin";
        ASSERT_EQ(SaveBinFile(bin, 0, 0xFFF), 1);
        EXPECT_EQ(ReadWholeFile(bin, 1 << 16), image);
        EXPECT_TRUE(trace->Errors().empty());
    }
}

// A ready line that never comes back fails the wait with -1; a confirmed
// abort ends the loop with 3 ("User break."); the socket is off either way.
TEST_F(Mcs51CmdParts, TimeOutAndUserBreak) {
    for (int model : {0, 4}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Use("FLASH51-SIGV-HV", model);
        faults->chipNeverReady = true;
        EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
        EXPECT_EQ(PoweredPins(), "");
        faults->chipNeverReady = false;
        svLockBits334.Set(1);
        faults->chipNeverReady = true;
        EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
        faults->chipNeverReady = false;
    }
    // The clocked part counts its clocks on the parallel-port models; the
    // USB models' wait has no verdict and the read-back decides.
    Use("M6759", 0);
    faults->chipNeverReady = true;
    svSecMode.Set(0);
    EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
    EXPECT_EQ(PoweredPins(), "");
    faults->chipNeverReady = false;
    // A ready line held low (shorted to the low P3.1) fails the entry.
    faults->shortPinA = 18;
    faults->shortPinB = 15;
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("-SYNC Fail.")) << ui.LogText();
    EXPECT_EQ(PoweredPins(), "");
    faults->shortPinA = faults->shortPinB = 0;
    for (const char* name : {"M6759", "SM5964", "FLASH51-ALE"}) {
        SCOPED_TRACE(name);
        Use(name, 4);
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0x7FFF;
        FillBuf(0, 0x7FFF, 0x33);
        {
            EscOnProgress esc;
            SetFrontend(&esc);
            EXPECT_EQ(ProgramOnly(), kUserBreak) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        SetFrontend(&ui);
        EXPECT_EQ(PoweredPins(), "");
    }
}

}  // namespace
}  // namespace fennick::test
