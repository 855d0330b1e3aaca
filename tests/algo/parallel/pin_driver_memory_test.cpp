#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

struct PinCase {
    const char* device;
    int model;
    bool erase;               // the record has a chip erase
    std::uint32_t firstKept;  // cells below this are clock registers
    int algo = 97;            // the record of the name (other records have rows of some names)
};

// Each record on a parallel-port model (every call at once), a USB model
// (queued with read-back) and a bus-engine model.
const PinCase kCases[] = {
    {"EEPROM-8K-CLEAR", 0, true, 0}, {"EEPROM-8K-CLEAR", 4, true, 0}, {"EPROM-8K-RAMP", 0, false, 0},
    {"EPROM-8K-RAMP", 5, false, 0},  {"PROM-16K-ZERO", 0, false, 0},  {"PROM-16K-ZERO", 4, false, 0},
    {"EPROM-8K-VPP", 1, false, 0},   {"EPROM-8K-VPP", 8, false, 0},   {"EPROM-64K-MUX", 0, false, 0},
    {"EPROM-64K-MUX", 4, false, 0},  {"EEPROM-2K-PULSE", 0, true, 0}, {"EEPROM-2K-PULSE", 6, true, 0},
    {"EEPROM-8K-PULSE", 4, true, 0}, {"MK48Z02", 0, false, 0},        {"MK48Z08", 4, false, 0},
    {"DS1230Y", 8, false, 0},        {"FM1808", 0, false, 0},         {"DS1245AB", 4, false, 0},
    {"DS1386-8", 0, false, 14},      {"DS1386-32", 4, false, 14},
};

class PinDriverMemory : public FamilyBench, public ::testing::WithParamInterface<PinCase> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDeviceOn(GetParam().device, GetParam().model);
        for (const auto& e : DeviceList)
            if (e.Name == GetParam().device && static_cast<int>(e.Algo) == GetParam().algo) dev = &e;
        ASSERT_NE(dev, nullptr) << GetParam().device;
        ASSERT_TRUE(Use(*dev, GetParam().model)) << ui.LogText();
        svBlankBeforePgm.Set(0);
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = CurDev.Size - 1;
        for (std::uint32_t i = 0; i < CurDev.Size; ++i) SetBufByte(i, Pattern(i));
    }
    static std::uint8_t Pattern(std::uint32_t i) {
        return static_cast<std::uint8_t>((i * 37 + (i >> 8) + 0x5A) & 0xFF);
    }
    bool BlankAt00() const { return CurDev.Algo == 66; }
};

TEST_P(PinDriverMemory, RoundTripAgainstTheChip) {
    const std::uint32_t first = GetParam().firstKept;
    if (GetParam().erase) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    if (first == 0) {
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    }
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = first; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << "cell " << a;
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0x11);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = first; a < CurDev.Size; ++a) ASSERT_EQ(GetBufByte(a), Pattern(a)) << "read back " << a;
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed part is no longer blank";
    if (GetParam().erase) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    }
}

// A bit that always reads 1 where the buffer wants 0 fails the program
// (the pulse-and-verify records at once, the RAMs in the verify that
// follows), and the failure names the address.
TEST_P(PinDriverMemory, AStuckBitIsReportedAtItsAddress) {
    const std::uint32_t at = CurDev.Size / 2 + 3;
    SetBufByte(at, static_cast<std::uint8_t>(GetBufByte(at) & ~0x04));
    faults->stuckBitAddr = at;
    faults->stuckBitMask = 0x04;
    char where[32];
    std::snprintf(where, sizeof where, "Chip addr:%07Xh", static_cast<unsigned>(at));
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, at);
    EXPECT_TRUE(ui.LogHas(where)) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Devices, PinDriverMemory, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.device;
    for (char& c : name)
        if (c == '-') c = '_';
    return name + "_model" + std::to_string(info.param.model);
});

class PinDriverRuns : public FamilyBench {
protected:
    // The entry of the name offered on the model; with algo >= 0 the one of
    // that algorithm (a name may have rows under several).
    void UseDevice(const char* name, int model = 0, int algo = -1) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        if (algo >= 0)
            for (const auto& e : DeviceList)
                if (e.Name == name && static_cast<int>(e.Algo) == algo) dev = &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        svBlankBeforePgm.Set(0);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    bool AnySupplyEvent() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    // Low pulses of a pin from the last trace clear that lasted from one to
    // five times the program pulse width (the program pulses, not the
    // power-up levels or a strobe held low through a read).
    int ProgramPulses(int pin) const {
        int n = 0;
        std::uint64_t fell = 0;
        int last = -1;
        const auto unit = static_cast<std::uint64_t>(pg.Tpwp);
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Pin && e.a == pin) {
                if (e.b == 0 && last != 0) fell = e.timeUs;
                if (e.b == 1 && last == 0 && e.timeUs - fell >= unit && e.timeUs - fell < 5 * unit) ++n;
                last = e.b;
            }
        return n;
    }
};

TEST_F(PinDriverRuns, TheMultiplexedEpromGivesItsSignatureOnBothKindsOfModel) {
    for (int model : {0, 4}) {
        UseDevice("EPROM-64K-MUX", model);
        ClearLinkFailure();
        InitOpState();
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        IdRd = IdRd2 = 0;
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        EXPECT_EQ(IdRd, 0x1C) << "model " << model;
        EXPECT_EQ(IdRd2, 0x3D) << "model " << model;
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

TEST_F(PinDriverRuns, AnUnlistedPinMapIsRefusedBeforeAnySupply) {
    struct Refusal {
        const char* device;
        int subAlgo;
        int cmd;
        const char* logged;
        int algo = -1;
    };
    for (const Refusal& r : {Refusal{"EPROM-64K-MUX", 2, kCmdRead, "SubAlgo not defined!"},
                             Refusal{"MK48Z02", 11, kCmdProgram, "No pin assignment", 97},
                             Refusal{"DS1386-8", 3, kCmdRead, "No pin assignment"}}) {
        UseDevice(r.device, 0, r.algo);
        Range(0, 0xFF);
        SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
        trace->Clear();
        EXPECT_EQ(Run(r.cmd), -1) << r.device;
        EXPECT_TRUE(ui.LogHas(r.logged)) << ui.LogText();
        EXPECT_FALSE(AnySupplyEvent()) << r.device;
    }
}

// Record 66 programs every address, 00h too: a byte that verifies after its
// first pulse still gets its two extra pulses, in each of the two passes.
TEST_F(PinDriverRuns, TheZeroBlankPromPulsesEveryAddressInTwoPasses) {
    UseDevice("PROM-16K-ZERO");
    Range(0, 0);
    SetBufByte(0, 0x00);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ProgramPulses(30), 6) << "(one pulse + two more) x two passes";
    pg.Retry = 1;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1) << "no try at all";
    EXPECT_EQ(ProgramPulses(30), 0);
}

// Bytes equal to FFh are never pulsed by the pulse-and-verify records.
TEST_F(PinDriverRuns, BlankBytesAreNotPulsed) {
    UseDevice("EEPROM-8K-CLEAR");
    Range(0, 0x1F);
    for (int i = 0; i < 0x20; ++i) SetBufByte(static_cast<std::uint32_t>(i), 0xFF);
    SetBufByte(7, 0x12);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ProgramPulses(37), 1);
    EXPECT_EQ(Chip()[7], 0x12);
}

// A range that starts past a 256-address boundary still drives the high
// address lines at its first cell.
TEST_F(PinDriverRuns, ARangeInsideABankAddressesItsFirstCell) {
    for (int model : {0, 4}) {
        UseDevice("EPROM-8K-RAMP", model);
        const std::uint32_t first = 0x1234, last = 0x1240;
        Range(first, last);
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = first; a <= last; ++a) EXPECT_EQ(Chip()[a], static_cast<std::uint8_t>(a)) << a;
        EXPECT_EQ(Chip()[0x34], 0xFF) << "model " << model;
    }
}

// The RAM with clock registers: program and verify pass over registers that
// do not keep what was written; a read stores what they show.
TEST_F(PinDriverRuns, TheClockRegistersVerifyAndReadAsTheyAre) {
    for (int model : {0, 4}) {
        UseDevice("DS1386-8", model);
        Range(0, 0xFF);
        for (std::uint32_t a = 0; a < 0x100; ++a) SetBufByte(a, 0x77);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(GetBufByte(5), 0x00) << "a clock register reads the clock, not the buffer";
        EXPECT_EQ(GetBufByte(14), 0x77);
    }
}

// The RAM read in blocks of 256 cells from a range's first cell: a range
// that starts inside a bank reads the cells past the next bank's start
// there, not in the bank it began in.
TEST_F(PinDriverRuns, ABlockReadAcrossABankReadsTheNextBank) {
    for (int model : {0, 4}) {
        UseDevice("DS1386-32", model);
        for (std::uint32_t a = 0x100; a < 0x300; ++a) Chip()[a] = static_cast<std::uint8_t>(a ^ (a >> 8) ^ 0xA5);
        Range(0x180, 0x27F);
        for (std::uint32_t a = 0x180; a <= 0x27F; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0x180; a <= 0x27F; ++a)
            ASSERT_EQ(GetBufByte(a), static_cast<std::uint8_t>(a ^ (a >> 8) ^ 0xA5)) << "model " << model << " at " << a;
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

}  // namespace
}  // namespace fennick::test
