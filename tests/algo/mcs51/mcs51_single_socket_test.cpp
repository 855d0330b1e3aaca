// The single-socket EPROM and flash 8051 records on the simulated
// programmer: the 12 V AT89S5x part, the watchdog flash, the 99C5x parts,
// the MX10 kind and the two EPROM parts with an encryption table. Each keeps
// its own pulses, supplies and order; options and locks reach the chip in
// the socket, and the failure paths end unpowered with the right result.
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "algo/mcs51/mcs51_families.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/device_entry.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "platform/file_io.h"
#include "sim/chip_model.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

// One pulse of a strobe as the socket saw it: the levels of the mode lines,
// the address and data lines, and the width.
struct Strobe {
    int mode = 0;
    std::uint32_t addr = 0;
    int data = 0;
    std::uint64_t widthUs = 0;
};

// Socket pins of the 40-pin DIP (package pin n on socket pin n + 4).
const std::vector<int> kAddr{5, 6, 7, 8, 9, 10, 11, 12, 25, 26, 27, 28, 29, 30, 18, 19};
const std::vector<int> kData{43, 42, 41, 40, 39, 38, 37, 36};
constexpr int kAle = 34;

std::vector<Strobe> Strobes(const sim::Trace& t, int strobe, const std::vector<int>& mode,
                            const std::vector<int>& addr = kAddr, const std::vector<int>& data = kData) {
    std::map<int, int> level;
    auto bits = [&](const std::vector<int>& pins) {
        int v = 0;
        for (std::size_t i = 0; i < pins.size(); ++i)
            if (level.count(pins[i]) == 0 || level[pins[i]] == 1) v |= 1 << i;
        return v;
    };
    std::vector<Strobe> out;
    Strobe open;
    std::uint64_t start = 0;
    int vccOn = 0;
    for (const auto& e : t.Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos) vccOn += e.b ? 1 : -1;
        if (e.kind != sim::TraceKind::Pin) continue;
        const int before = level.count(e.a) ? level[e.a] : 2;
        level[e.a] = e.b;
        if (e.a != strobe || vccOn <= 0) continue;
        if (e.b == 0 && before != 0) {
            start = e.timeUs;
            open = {bits(mode), static_cast<std::uint32_t>(bits(addr)), bits(data), 0};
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
// Power-ups of the socket's VCC.
int VccOns(const sim::Trace& t) {
    int n = 0;
    for (const auto& e : t.Events())
        if (e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos && e.b) ++n;
    return n;
}
bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

class SingleSocket : public FamilyBench {
protected:
    void UseDevice(const char* name, int model) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        svEncMode.Set(0);
        svSecMode.Set(0);
        svAT89Protect.Set(3);
        svMX10Protect.Set(3);
        sv99C5xSecMode.Set(0);
        sv99C58LockMode.Set(0);
        svWatchdogPor.Set(1);
        RegisterMcs51Families();
    }
    // The identifier read as the device dialog asks for it; the socket ends unpowered.
    int ReadIdNow() {
        const int r = CurAlgoOps.ReadId();
        EXPECT_FALSE(board->AnySupplyOn());
        return r;
    }
    sim::Mcs51State& State() { return dynamic_cast<sim::Mcs51State&>(*board->Sock().chip); }
    void Range(std::uint32_t last) {
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = last;
    }
    void Fill(std::uint32_t n, int seed) {
        for (std::uint32_t a = 0; a < n; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + seed));
    }
};

// AT89S5x, 12 V: the erase of sub-algorithms 0 and 1 is two power cycles of
// one 150 ms pulse each at 6.5 V, of sub-algorithm 2 one 500 ms pulse; the
// protect choice writes its lock bits in order and "None" powers nothing;
// the lock bit 2 that stops the read goes with the erase.
class At89s5x : public SingleSocket, public ::testing::WithParamInterface<int> {};

TEST_P(At89s5x, EraseLocksAndProgramKeepTheirOwnSteps) {
    const int model = GetParam();
    // P2.6, P3.3, P3.6, P3.7, P2.7 (bit 0 to bit 4).
    const std::vector<int> mode{31, 17, 20, 21, 32};
    for (const auto& [name, pulses, ms] : {std::tuple{"AT89S52", 2, 150}, std::tuple{"AT89S52(LONGERASE)", 1, 500}}) {
        SCOPED_TRACE(name);
        UseDevice(name, model);
        Range(0x3FF);
        Fill(0x400, 5);
        SetBufByte(0x10, 0xFF);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const auto s = Strobes(*trace, kAle, mode);
        EXPECT_EQ(CountMode(s, 0x03), pulses);
        for (const auto& p : s) {
            if (p.mode == 0x03) {
                EXPECT_NEAR(static_cast<double>(p.widthUs) / 1000, ms, 2);
            }
        }
        // The engine blank checks after the erase: one more power-up.
        EXPECT_EQ(VccOns(*trace), pulses + 1);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        // A byte FFh is neither pulsed nor polled.
        const auto w = Strobes(*trace, kAle, mode);
        int pulsed = 0;
        for (std::uint32_t a = 0; a < 0x400; ++a) pulsed += GetBufByte(a) != 0xFF;
        EXPECT_EQ(CountMode(w, 0x1E), pulsed);
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
    UseDevice("AT89S51", model);
    Range(0xFF);
    Fill(0x100, 1);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1);
    EXPECT_FALSE(AnySwitchOn(*trace));  // "None"
    svAT89Protect.Set(1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    const auto locks = Strobes(*trace, kAle, mode);
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].mode, 0x1F);
    EXPECT_EQ(locks[1].mode, 0x13);
    EXPECT_NEAR(static_cast<double>(locks[0].widthUs), 100, 20);  // sub-algorithm 1
    EXPECT_TRUE(State().LockBit(0) && State().LockBit(1) && !State().LockBit(2));
    EXPECT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(State().LockBit(0));
}

INSTANTIATE_TEST_SUITE_P(Models, At89s5x, ::testing::Values(0, 4));

// A row flagged 100h reports Atmel's code whatever the chip answers at 000h.
TEST_F(SingleSocket, TheFlaggedAt89RowReportsAtmel) {
    for (const char* name : {"AT89S51", "AT89S52"}) {
        UseDevice(name, 0);
        faults->wrongId = true;
        ASSERT_EQ(ReadIdNow(), 1) << ui.LogText();
        EXPECT_EQ(IdRd == 0x1E, std::string(name) == "AT89S52") << name << " " << IdRd;
    }
}

// The watchdog byte: written at FCh after the code, read back from FCh into
// the setting, compared on Verify and required 1 by the blank check.
TEST_F(SingleSocket, TheWatchdogBitLivesAtFch) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("SM8954A", model);
        Range(0x1FF);
        Fill(0x200, 3);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        svWatchdogPor.Set(0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Watchdog POR program ok!"));
        EXPECT_EQ(State().Option(0), 0xF7);
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        svWatchdogPor.Set(1);
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_TRUE(ui.LogHas("Watchdog POR Verification error!"));
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(svWatchdogPor.Get(), 0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(State().Option(0), 0xFF);
        // Lock level 1 writes only its own step.
        svSecMode.Set(1);
        ASSERT_EQ(Run(kCmdSecurity), 1);
        EXPECT_TRUE(State().LockBit(1));
        EXPECT_FALSE(State().LockBit(0));
    }
}

// The watchdog flash's table: each byte but FFh at its index, the high
// address lines low (a table index has none).
TEST_F(SingleSocket, TheWatchdogFlashTableAddressesItsIndex) {
    // P3.7, P3.6, P2.7, P2.6 (bit 0 to bit 3).
    const std::vector<int> mode{21, 20, 32, 31};
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("SM8954A", model);
        CurDev.OpFlags |= kOpEncrypt;
        pg.EncSize = 16;
        for (int i = 0; i < 16; ++i) EncTable[i] = i == 3 ? 0xFF : static_cast<std::uint8_t>(0x40 + i);
        trace->Clear();
        ASSERT_EQ(Run(kCmdEncrypt), 1) << ui.LogText();
        const auto s = Strobes(*trace, kAle, mode);
        ASSERT_EQ(CountMode(s, 5), 15);
        for (const auto& p : s) {
            if (p.mode != 5) continue;
            EXPECT_EQ(p.addr & 0xFF, static_cast<std::uint32_t>(p.data - 0x40)) << p.addr;
        }
        // A8-A13 (P2.0-P2.5) driven low at every table pulse, not floated.
        std::map<int, int> level;
        int low = 0, vccOn = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos) vccOn += e.b ? 1 : -1;
            if (e.kind != sim::TraceKind::Pin) continue;
            if (vccOn > 0 && e.a == kAle && e.b == 0 && level[kAle] != 0)
                low += std::all_of(kAddr.begin() + 8, kAddr.begin() + 14,
                                   [&](int pin) { return level.count(pin) != 0 && level[pin] == 0; });
            level[e.a] = e.b;
        }
        EXPECT_EQ(low, 15);
    }
}

// 99C52: security mode 3 writes 10h in mode 12; a secured part is cleared by
// the erase pulses until its status reads 3 again; an unsecured blank part
// is not erased at all.
TEST_F(SingleSocket, The99C52SecurityAndItsErase) {
    // P3.6, P3.7, P2.6, P2.7 (bit 0 to bit 3).
    const std::vector<int> mode{20, 21, 31, 32};
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("99C52", model);
        Range(0x1FF);
        Fill(0x200, 9);
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(CountMode(Strobes(*trace, kAle, mode), 14), 0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        sv99C5xSecMode.Set(3);
        trace->Clear();
        ASSERT_EQ(Run(kCmdSecurity), 1);
        const auto sec = Strobes(*trace, kAle, mode);
        ASSERT_EQ(CountMode(sec, 12), 1);
        EXPECT_EQ(std::find_if(sec.begin(), sec.end(), [](const Strobe& p) { return p.mode == 12; })->data, 0x10);
        EXPECT_NE(State().Option(0), 0x03);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(State().Option(0), 0x03);
        EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
    }
}

// 99C52 sector security: each mode stops what it names (the model's
// sectors are the array's quarters) from the next entry on, the rest of the
// chip reads and programs as before, and the erase frees it all.
TEST_F(SingleSocket, The99C52SectorSecurityStopsWhatItNames) {
    struct Case {
        int mode;
        bool readsSector0, readsSector3, programsSector0, programsSector3;
    };
    constexpr std::uint32_t kSector3 = 0x1800, kGap0 = 0x400, kGap3 = 0x1C00;
    const auto verify = [this](std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
        return Run(kCmdVerify);
    };
    for (const Case& c : {Case{1, false, false, true, true}, Case{2, true, true, false, false},
                          Case{3, false, true, false, true}, Case{6, true, false, true, false}}) {
        SCOPED_TRACE("security mode " + std::to_string(c.mode));
        UseDevice("99C52", 4);
        svBlankBeforePgm.Set(0);
        Range(0x1FFF);
        Fill(0x2000, c.mode);
        SetBufByte(kGap0, 0xFF);
        SetBufByte(kGap3, 0xFF);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        sv99C5xSecMode.Set(c.mode);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(verify(0, 0x7FF), c.readsSector0 ? 1 : -1);
        EXPECT_EQ(verify(kSector3, 0x1FFF), c.readsSector3 ? 1 : -1);
        SetBufByte(kGap0, 0x00);
        SetBufByte(kGap3, 0x00);
        Range(0x1FFF);
        Run(kCmdProgram);
        EXPECT_EQ(Chip()[kGap0], c.programsSector0 ? 0x00 : 0xFF);
        EXPECT_EQ(Chip()[kGap3], c.programsSector3 ? 0x00 : 0xFF);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(State().SectorSecurity(), 0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

// 99C58 with lock bits: ReadId answers FFh FFh without powering the socket;
// the encryption table skips its FFh bytes and decoded reads give the image
// back; the program passes verify undecoded.
TEST_F(SingleSocket, The99C58TableAndItsIdentifier) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("99C58", model);
        trace->Clear();
        ASSERT_EQ(ReadIdNow(), 1);
        EXPECT_EQ(IdRd, 0xFF);
        EXPECT_EQ(IdRd2, 0xFF);
        EXPECT_FALSE(AnySwitchOn(*trace));
        Range(0x3FF);
        Fill(0x400, 2);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (int i = 0; i < 64; ++i) EncTable[i] = i % 5 == 0 ? 0xFF : static_cast<std::uint8_t>(i * 3);
        ASSERT_EQ(Run(kCmdEncrypt), 1) << ui.LogText();
        for (int i = 0; i < 64; ++i) EXPECT_EQ(State().EncTable()[i], EncTable[i]) << i;
        svEncMode.Set(1);
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        svEncMode.Set(0);
        EXPECT_EQ(Run(kCmdVerify), -1);
        sv99C58LockMode.Set(1);
        ASSERT_EQ(Run(kCmdSecurity), 1);
        EXPECT_TRUE(State().LockBit(0) && State().LockBit(1));
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_FALSE(State().LockBit(0));
    }
}

// MX10: the lock status that picks the pre-write is the chip's in the
// socket, not the last ReadId's: a locked chip read, an unlocked one seated,
// and the erase pre-programs with one verified pulse a byte; "None" powers
// nothing; level 2 writes three lock bits and expects status 14.
TEST_F(SingleSocket, Mx10LocksComeFromTheChipInTheSocket) {
    // P3.0, P3.1, P3.7 (bit 0 to bit 2).
    const std::vector<int> mode{14, 15, 21};
    UseDevice("MX10-FLASH8051-16K", 0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1);
    EXPECT_FALSE(AnySwitchOn(*trace));
    svMX10Protect.Set(2);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    const auto locks = Strobes(*trace, kAle, mode);
    ASSERT_EQ(locks.size(), 3u);
    EXPECT_EQ(locks[0].mode, 7);
    EXPECT_EQ(locks[1].mode, 6);
    EXPECT_EQ(locks[2].mode, 4);
    ASSERT_EQ(ReadIdNow(), 1);
    EXPECT_TRUE(ui.LogHas("(Lock Bits 1,2,3)")) << ui.LogText();
    board->Sock().chip = sim::MakeChipModel("MX10-FLASH8051-16K");
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(CountMode(Strobes(*trace, kAle, mode), 3), 0x4000);
    // The locked chip: three blind pulses a byte.
    svMX10Protect.Set(0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(CountMode(Strobes(*trace, kAle, mode), 3), 3 * 0x4000);
    EXPECT_FALSE(State().LockBit(0));
}

// The highest voltage a chip's VCC pin saw, the chip itself behind it.
class VccPeak : public sim::ChipModel {
public:
    VccPeak(std::unique_ptr<sim::ChipModel> chip, int vccPin) : chip_(std::move(chip)), pin_(vccPin) {}
    void PinsChanged(sim::SocketPins& s) override {
        peak = std::max(peak, s.Millivolts(pin_));
        chip_->PinsChanged(s);
    }
    std::vector<std::uint8_t>& Array() override { return chip_->Array(); }
    int peak = 0;

private:
    std::unique_ptr<sim::ChipModel> chip_;
    int pin_;
};

// MX10: the erase pulses raise the chip's VCC to 6.2 V on both kinds of
// programmer, whatever path channel 4 takes to the pin.
TEST_F(SingleSocket, Mx10ErasePulsesPutSixPointTwoVoltsOnVcc) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("MX10-FLASH8051-16K", model);
        auto probe = std::make_unique<VccPeak>(sim::MakeChipModel("MX10-FLASH8051-16K"), 44);
        VccPeak* peak = probe.get();
        board->Sock().chip = std::move(probe);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_NEAR(peak->peak, 6200, 150);
    }
}

// The EPROM part whose code reads back complemented: blank reads 00h, a
// buffer byte 00h is not pulsed, every other byte is driven as its
// complement so that it reads back as itself; the table skips its 00h bytes.
TEST_F(SingleSocket, TheComplementedEpromDrivesTheComplement) {
    // P3.7, P3.6, P3.3, P2.7, P2.6 (bit 0 to bit 4).
    const std::vector<int> mode{21, 20, 17, 32, 31};
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("EPROM8051-INV-8K", model);
        Range(0xFF);
        Fill(0x100, 4);
        SetBufByte(0x20, 0x00);
        SetBufByte(0x21, 0xFF);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto s = Strobes(*trace, kAle, mode);
        EXPECT_EQ(std::count_if(s.begin(), s.end(), [](const Strobe& p) { return p.addr == 0x20; }), 0);
        for (const auto& p : s) {
            if (p.mode == 15) {
                EXPECT_EQ(p.data, ~GetBufByte(p.addr) & 0xFF) << p.addr;
            }
        }
        EXPECT_EQ(Chip()[0x21], 0x00);
        EXPECT_EQ(Chip()[0x20], 0xFF);
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(GetBufByte(0x21), 0xFF);
        EXPECT_EQ(GetBufByte(0x20), 0x00);
        for (int i = 0; i < 64; ++i) EncTable[i] = i % 4 == 0 ? 0x00 : static_cast<std::uint8_t>(0x11 * (i % 15));
        trace->Clear();
        ASSERT_EQ(Run(kCmdEncrypt), 1) << ui.LogText();
        const int keys =
            static_cast<int>(std::count_if(EncTable, EncTable + 64, [](std::uint8_t k) { return k != 0; }));
        EXPECT_EQ(CountMode(Strobes(*trace, kAle, mode), 13), 25 * keys);
        svEncMode.Set(1);
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        svEncMode.Set(0);
        EXPECT_EQ(Run(kCmdVerify), -1);
        svSecMode.Set(1);
        ASSERT_EQ(Run(kCmdSecurity), 1);
        EXPECT_TRUE(State().LockBit(0) && State().LockBit(1));
    }
}

// A cell of the complemented EPROM that will not program fails Program at
// its own address.
TEST_F(SingleSocket, TheComplementedEpromReportsAStuckBitAtItsAddress) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("EPROM8051-INV-8K", model);
        Range(0x3FF);
        for (std::uint32_t a = 0; a <= 0x3FF; ++a) SetBufByte(a, 0xFF);
        faults->stuckBitAddr = 0x123;
        faults->stuckBitMask = 0x10;
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Chip addr:0000123h")) << ui.LogText();
    }
}

// The 24-pin part with its address multiplexed on one port: the mode on
// the shared lines when the programming voltage comes up, the high byte
// latched on pin 20, one programmed cell with its data, the byte in the
// chip, and the socket unpowered afterwards.
TEST_F(SingleSocket, TheMultiplexedEpromLatchesItsHighByte) {
    UseDevice("EPROM8051-24P-2K", 0);
    ChipStart = BufStart = ChipEnd = BufEnd = 0x123;
    SetBufByte(0x123, 0x5A);
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(board->Sock().chip->Array()[0x123], 0x5A);
    EXPECT_FALSE(board->AnySupplyOn());
    const std::vector<int> port{17, 16, 15, 14, 13, 35, 34, 33};
    const std::vector<int> modeLines{16, 15, 14, 34, 33};
    const std::vector<int> data{25, 26, 27, 28, 29, 30, 31, 32};
    std::map<int, int> level;
    auto bits = [&](const std::vector<int>& pins) {
        int v = 0;
        for (std::size_t i = 0; i < pins.size(); ++i)
            if (level.count(pins[i]) && level[pins[i]] == 1) v |= 1 << i;
        return v;
    };
    int vccOn = 0, modeAtVpp = -1, latched = -1;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos) vccOn += e.b ? 1 : -1;
        if (vccOn > 0 && modeAtVpp < 0 && e.kind == sim::TraceKind::Supply && e.b > 6000) modeAtVpp = bits(modeLines);
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == 20 && e.b == 1 && vccOn > 0 && latched < 0) latched = bits(port);
        level[e.a] = e.b;
    }
    EXPECT_EQ(modeAtVpp, 30);
    EXPECT_EQ(latched, 0x01);
    const auto pulses = Strobes(*trace, 19, {}, port, data);
    ASSERT_EQ(pulses.size(), 1u);
    EXPECT_EQ(pulses[0].addr, 0x23u);
    EXPECT_EQ(pulses[0].data, 0x5A);
    EXPECT_NEAR(static_cast<double>(pulses[0].widthUs), 100, 20);
}

// Its two security levels as the chip applies them: level 1 stops further
// programming and is reported by the next set-up; level 2 also stops the
// reads. A part without either makes Security fail; nothing stays powered.
TEST_F(SingleSocket, TheMultiplexedEpromSecurityLevels) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        for (int level : {0, 1}) {
            SCOPED_TRACE(level);
            UseDevice("EPROM8051-24P-2K", model);
            auto& chip = board->Sock().chip->Array();
            std::fill(chip.begin(), chip.end(), 0xFF);
            svBlankBeforePgm.Set(0);
            Range(0x7FF);
            Fill(0x800, 3);
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            svSecMode.Set(level);
            ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
            EXPECT_TRUE(State().LockBit(level));
            EXPECT_FALSE(State().LockBit(1 - level));
            EXPECT_FALSE(board->AnySupplyOn());
            ui.log.clear();
            // A byte that would still clear bits: the lock keeps it.
            SetBufByte(0x10, 0x00);
            EXPECT_EQ(Run(kCmdProgram), -1);
            EXPECT_NE(board->Sock().chip->Array()[0x10], 0x00);
            EXPECT_TRUE(ui.LogHas(level == 0 ? "Device secured!(Level 1)" : "Device secured!(Level 2)"))
                << ui.LogText();
            SetBufByte(0x10, static_cast<std::uint8_t>(0x10 * 7 + 3));
            EXPECT_EQ(Run(kCmdVerify), level == 0 ? 1 : -1) << ui.LogText();
            EXPECT_FALSE(board->AnySupplyOn());
        }
    }
    // The lock status still reads FFh after the pulse: no chip answered.
    UseDevice("EPROM8051-24P-2K", 0);
    faults->emptySocket = true;
    EXPECT_EQ(Run(kCmdSecurity), -1);
    faults->emptySocket = false;
}

// The sdcc-built program through the complemented EPROM with an encryption
// table and lock bit 1: read back decoded it is the program, byte for byte.
TEST_F(SingleSocket, AToolBuiltProgramReadsBackDecoded) {
    const std::string fixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/mcs51/";
    const auto image = ReadWholeFile(fixtures + "blink.bin", 1 << 16);
    ASSERT_TRUE(image);
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("EPROM8051-INV-8K", model);
        Range(0xFFF);
        for (std::uint32_t a = 0; a < 0x1000; ++a) SetBufByte(a, 0xFF);
        ASSERT_EQ(LoadHexFile(fixtures + "blink.ihx", 0, 0), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (int i = 0; i < 64; ++i) EncTable[i] = static_cast<std::uint8_t>(0x5C ^ (i * 11));
        ASSERT_EQ(Run(kCmdEncrypt), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        svEncMode.Set(1);
        for (std::uint32_t a = 0; a < 0x1000; ++a) SetBufByte(a, 0x00);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        std::vector<std::uint8_t> back(0x1000);
        for (std::uint32_t a = 0; a < back.size(); ++a) back[a] = GetBufByte(a);
        EXPECT_EQ(back, *image);
    }
}

// Model 1 switches VCC onto a few socket pins only. Every 8051 row that it
// offers must reach the supply pin of the part in its socket with them;
// otherwise the part stays unpowered and only a wrong identifier tells.
TEST_F(SingleSocket, ModelOnePowersEvery8051RowItOffers) {
    std::vector<std::string> unpowered;
    int checked = 0;
    for (const auto& e : DeviceList) {
        if (!(e.Models & ModelBit(1)) || !IsDevSupportedOn(e, 1)) continue;
        auto probe = sim::MakeSeatedChip(e.Name, static_cast<int>(e.AdtNo));
        if (!probe || !dynamic_cast<sim::Mcs51State*>(probe.get())) continue;
        const auto pins = probe->Probe();
        if (pins.pinCount == 0 || pins.supply.empty()) continue;
        ASSERT_TRUE(Use(e, 1)) << e.Name;
        HwFunc.VccOnOff(1, 50);
        for (int p : pins.supply) {
            const int socket = p + (sim::kPins - pins.pinCount) / 2;
            if (!board->Pin(socket).vcc) unpowered.push_back(e.Name + " (socket pin " + std::to_string(socket) + ")");
        }
        HwFunc.VccOnOff(0, 50);
        ++checked;
    }
    EXPECT_GT(checked, 0);
    EXPECT_THAT(unpowered, ::testing::IsEmpty());
}

// The watchdog flash part whose ready line never rises: each write that
// waits on it (a code byte, the watchdog byte after a blank image, a table
// byte, the erase) fails with -1, and the socket ends unpowered.
TEST_F(SingleSocket, TheWatchdogFlashTimesOutUnpowered) {
    for (int model : {0, 4, 3}) {
        SCOPED_TRACE(model);
        UseDevice("SM8954A", model);
        CurDev.OpFlags |= kOpEncrypt;
        pg.EncSize = 16;
        for (int i = 0; i < 16; ++i) EncTable[i] = static_cast<std::uint8_t>(0x40 + i);
        auto& chip = board->Sock().chip->Array();
        std::fill(chip.begin(), chip.end(), 0xFF);
        faults->chipNeverReady = true;
        Range(0xFF);
        Fill(0x100, 5);
        ui.log.clear();
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Blank check ok")) << ui.LogText();
        EXPECT_FALSE(ui.LogHas("Watchdog POR program")) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        for (std::uint32_t a = 0; a <= 0xFF; ++a) SetBufByte(a, 0xFF);
        std::fill(chip.begin(), chip.end(), 0xFF);
        ui.log.clear();
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Watchdog POR program error!")) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        if (model != 3) {  // the eight-socket record writes no table
            EXPECT_EQ(Run(kCmdEncrypt), -1) << ui.LogText();
            EXPECT_FALSE(board->AnySupplyOn());
        }
        EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        faults->chipNeverReady = false;
    }
}

// Failure paths: a package without the 8051 wiring is refused before any
// supply; a ready line that never returns fails with -1; a stop ends with 3.
TEST_F(SingleSocket, ForeignPackageTimeOutAndStop) {
    for (const char* name :
         {"AT89S51", "SM8954A", "99C52", "99C58", "MX10-FLASH8051-16K", "EPROM8051-INV-8K", "EPROM8051-24P-2K"}) {
        SCOPED_TRACE(name);
        UseDevice(name, 4);
        CurDev.PinStyle = 13;  // DIP32
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_FALSE(AnySwitchOn(*trace));
    }
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("AT89S51", model);
        Range(0xFF);
        Fill(0x100, 1);
        faults->chipNeverReady = true;
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    }
    for (const char* name : {"AT89S51", "99C52", "MX10-FLASH8051-16K", "EPROM8051-INV-8K"}) {
        SCOPED_TRACE(name);
        UseDevice(name, 0);
        Range(CurDev.Size - 1);
        Fill(CurDev.Size, 1);
        EscOnProgress esc;
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break")) << esc.LogText();
    }
}

}  // namespace
}  // namespace fennick::test
