// The 8051 records of the USB programmers whose logic configurations are
// known by their register values only: the latched-address 87C75x kind,
// driven pin by pin with a mode shifted in through registers 9 to 11, and the
// flash parts with a watchdog option, driven through address, data, mode,
// strobe and supply registers. Both are proved by their traces: pins, pulses,
// register writes and their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "algo/mcs51/mcs51_latched_usb.h"
#include "algo/mcs51/mcs51_wdt_register_usb.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/usb_encrypt_routines.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class Mcs51UsbTrace : public FamilyBench {
protected:
    void On(const char* name, int model = 4) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr) << name;
        ui.traceVisible = true;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        svInsertTest.Set(0);
        svEncMode.Set(0);
        svSecMode.Set(0);
        svWatchdogPor.Set(1);
        trace->KeepRegisterAccess(true);
        Range(0, CurDev.Size - 1);
        trace->Clear();
    }
    void TearDown() override {
        if (trace) trace->KeepRegisterAccess(false);
        svEncMode.Set(0);
        svSecMode.Set(0);
        FamilyBench::TearDown();
    }
    // One record routine as a step runs it, the device's logic loaded first;
    // the socket must be unpowered afterwards.
    int Step(const std::function<int()>& routine) {
        EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        trace->Clear();
        const int r = RunAlgoStep(routine);
        EXPECT_FALSE(board->AnySupplyOn()) << "the socket was left powered";
        return r;
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    std::vector<std::pair<int, int>> Writes() const {
        std::vector<std::pair<int, int>> out;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Write) out.emplace_back(e.a, e.b);
        return out;
    }
    // The values written to one register, in order.
    std::vector<int> WritesTo(int reg) const {
        std::vector<int> out;
        for (const auto& [r, v] : Writes())
            if (r == reg) out.push_back(v);
        return out;
    }
    // True when the writes hold the pairs in this order (others between).
    bool InOrder(const std::vector<std::pair<int, int>>& want) const {
        std::size_t i = 0;
        for (const auto& w : Writes())
            if (i < want.size() && w == want[i]) ++i;
        return i == want.size();
    }
    int Count(int reg, int value) const {
        int n = 0;
        for (const auto& [r, v] : Writes()) n += r == reg && v == value;
        return n;
    }
    // Low pulses (high, low, high again) on a pin.
    int Pulses(int pin) const {
        int n = 0, level = -1;
        bool low = false;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            if (low && e.b == 1) ++n;
            low = level == 1 && e.b == 0;
            level = e.b;
        }
        return n;
    }
    bool SwitchedOn(int pin, const std::string& what) const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.a == pin && e.b == 1 && e.text == what) return true;
        return false;
    }
    bool TraceHas(const std::string& text) const {
        return std::any_of(ui.trace.begin(), ui.trace.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::string TraceText() const {
        std::string out;
        for (const auto& l : ui.trace) out += l + "\n";
        return out;
    }
    bool AnySwitchOn() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    // The value a group of pins held each time the strobe pin fell.
    std::vector<int> ValuesAtFall(const std::vector<int>& group, int strobe) const {
        std::vector<int> level(49, 0), out;
        int last = -1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
            if (e.a == strobe) {
                if (last == 1 && e.b == 0) {
                    int v = 0;
                    for (std::size_t i = 0; i < group.size(); ++i)
                        v |= (level[static_cast<std::size_t>(group[i])] & 1) << i;
                    out.push_back(v);
                }
                last = e.b;
            }
            level[static_cast<std::size_t>(e.a)] = e.b;
        }
        return out;
    }
    // Microseconds between a write of (reg, on) and the next of (reg, off).
    std::vector<std::uint64_t> Widths(int reg, int on, int off) const {
        std::vector<std::uint64_t> out;
        std::uint64_t from = 0;
        bool open = false;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Write || e.a != reg) continue;
            if (e.b == on) {
                from = e.timeUs;
                open = true;
            } else if (e.b == off && open) {
                out.push_back(e.timeUs - from);
                open = false;
            }
        }
        return out;
    }
};

// ---- The latched-address parts, pin by pin ----

constexpr int kRegShift = 9, kRegLayout = 10, kRegMode = 11;
// Register 11 takes a byte: the mode values 662, 658, 666 and 664 arrive as
// their low bytes.
constexpr int kModeCode = 662 & 0xFF, kModeEnc = 658 & 0xFF, kModeSecVfy = 666 & 0xFF, kModeSecBit2 = 664 & 0xFF;

// Each operation shifts in the mode of its access kind, after the idle code
// 255 and with the socket wiring in register 10; the strobe of register 9
// follows every mode code.
TEST_F(Mcs51UsbTrace, LatchedModeEntryByOperation) {
    struct Case {
        const char* name;
        int command;
        int secMode;
        std::vector<int> modes;
    };
    const std::vector<Case> cases = {
        {"87C751", kCmdRead, 0, {kModeCode}},
        {"87C751", kCmdProgram, 0, {kModeCode}},
        {"87C751", -1, 0, {kModeEnc}},  // the encryption array
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        On(c.name);
        svSecMode.Set(static_cast<std::uint8_t>(c.secMode));
        for (int i = 0; i < 16; ++i) EncTable[i] = 0xFF;
        Range(0, 0);
        SetBufByte(0, 0xFF);
        trace->Clear();
        if (c.command < 0)
            Step(PgmEncUsb_104);
        else
            Run(c.command);
        std::vector<int> modes;
        for (int v : WritesTo(kRegMode))
            if (v != 255) modes.push_back(v);
        EXPECT_EQ(modes, c.modes);
        EXPECT_TRUE(
            InOrder({{kRegLayout, 0}, {kRegMode, 255}, {kRegMode, c.modes[0]}, {kRegShift, 1}, {kRegShift, 0}}));
    }
    On("EPROM8051-2K-28B");
    Run(kCmdRead);
    EXPECT_TRUE(InOrder({{kRegLayout, 1}, {kRegMode, 255}, {kRegMode, kModeCode}}));
}

// Security: the status is read in the verify mode first; an unlocked part
// gets 25 pulses for bit 1 (and, in security mode 1, 25 for bit 2 in its own
// mode), then the status again. Both bits read set: refused at once with the
// secured message, nothing pulsed.
TEST_F(Mcs51UsbTrace, LatchedSecuritySteps) {
    On("87C751");
    // The status lines read high with nothing driving them: both bits set.
    EXPECT_EQ(Run(kCmdSecurity), -1);
    EXPECT_TRUE(ui.LogHas("Device is secured.(Security bit 1)")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Device is secured.(Security bit 2)")) << ui.LogText();
    EXPECT_EQ(WritesTo(kRegMode), (std::vector<int>{255, kModeSecVfy}));
    EXPECT_EQ(Pulses(19), 0);
    EXPECT_TRUE(TraceHas("SecVfy() read_d = ff")) << TraceText();
}

// Program: every try of a byte is pg.Retry pulses of 100 us on OE/PGM with
// the programming voltage on P0.2; a byte that never reads back fails after
// the record's tries, and 0xFF bytes are not pulsed.
TEST_F(Mcs51UsbTrace, LatchedProgramPulsesByWiring) {
    struct Case {
        const char* name;
        int vpp, prog;
    };
    for (const Case& c : {Case{"87C751", 18, 19}, Case{"87C752", 17, 18}, Case{"EPROM8051-2K-28B", 16, 17}}) {
        SCOPED_TRACE(c.name);
        On(c.name);
        Range(0x10, 0x11);
        SetBufByte(0x10, 0xFF);
        SetBufByte(0x11, 0x5A);
        EXPECT_EQ(Run(kCmdProgram), -1);
        const int pulses = Pulses(c.prog);
        EXPECT_TRUE(pulses > 0 && pulses % pg.Retry == 0) << pulses << " pulses: whole tries of pg.Retry";
        // Lines that read high leave every try to the byte; lines that read
        // low are a bit past repair, which ends the byte at its first try.
        if (std::string(c.name) == "87C751") {
            EXPECT_EQ(pulses, 24 * pg.Retry) << "24 tries";
        }
        EXPECT_TRUE(SwitchedOn(c.vpp, "vpp")) << c.vpp;
        // The package row of the named parts, which the parallel-port record
        // switches its programming voltage onto, names the same pin.
        if (SubAlgo == 0) {
            EXPECT_EQ(PinInfo(CurDev.PinStyle).VppPinPos, c.vpp);
        }
    }
}

// The high address byte is latched from port A at the first address of a
// range that starts inside a 256-byte block, and again at each block.
TEST_F(Mcs51UsbTrace, LatchedHighAddressAtTheFirstAddress) {
    On("87C751");
    Range(0x1FE, 0x201);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::vector<int> portA = {17, 16, 15, 14, 13, 35, 34, 33};
    EXPECT_EQ(ValuesAtFall(portA, 20), (std::vector<int>{0x01, 0x02}));
}

// Reads undo the encryption by address: (NOT byte) XOR table byte. A blank
// byte read through an all-0xFF table stays 0xFF.
TEST_F(Mcs51UsbTrace, LatchedReadDecryption) {
    On("87C751");
    Range(0, 0x3F);
    pg.EncSize = 16;
    svEncMode.Set(1);
    for (int i = 0; i < 16; ++i) EncTable[i] = 0xFF;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x3F; ++a) ASSERT_EQ(GetBufByte(a), 0xFF) << a;
    for (int i = 0; i < 16; ++i) EncTable[i] = static_cast<std::uint8_t>(i * 0x11);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x3F; ++a) ASSERT_EQ(GetBufByte(a), (a % 16) * 0x11) << a;
}

// The encryption array: 16 bytes, pg.Retry pulses each with its index on
// port A, then all read back at once and compared; any difference fails.
TEST_F(Mcs51UsbTrace, LatchedEncryptionArray) {
    On("87C751");
    pg.EncSize = 64;  // the chip's array stays 16 bytes
    for (int i = 0; i < 64; ++i) EncTable[i] = 0xFF;
    EXPECT_EQ(Step(PgmEncUsb_104), 1) << ui.LogText();
    EXPECT_EQ(Pulses(19), 16 * pg.Retry);
    EncTable[3] = 0x12;
    EXPECT_EQ(Step(PgmEncUsb_104), -1);
    EXPECT_TRUE(TraceHas("read_d = ff pgm_d = 12")) << TraceText();
    // The sequencer's encryption step takes the USB record's routine on the
    // USB models, not the parallel-port one of the same algorithm number.
    int parallelRuns = 0;
    RegisterEncryptRoutine(104, false, [&] { return ++parallelRuns, 1; });
    RegisterUsbEncryptRoutine(104, PgmEncUsb_104);
    trace->Clear();
    EXPECT_EQ(Run(kCmdEncrypt), -1);
    EXPECT_EQ(parallelRuns, 0);
    EXPECT_EQ(Pulses(19), 16 * pg.Retry);
}

// A package or wiring without a row is refused before any supply is on.
TEST_F(Mcs51UsbTrace, LatchedUnlistedWiringIsRefusedUnpowered) {
    On("87C751");
    CurDev.PinStyle = 21;  // DIP40
    for (int command : {kCmdRead, kCmdProgram, kCmdSecurity}) {
        trace->Clear();
        EXPECT_EQ(Run(command), -1) << command;
        EXPECT_FALSE(AnySwitchOn()) << command;
    }
    EXPECT_EQ(Step(PgmEncUsb_104), -1);
    EXPECT_FALSE(AnySwitchOn());
    On("87C751");
    SubAlgo = 1;  // the second wiring has no 24-pin form
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_FALSE(AnySwitchOn());
}

// ---- The watchdog-option flash parts, by register ----

constexpr int kRegLo = 0, kRegHi = 1, kRegData = 2, kRegCtl = 3, kRegStrobe = 4, kRegSupply = 5, kRegPackage = 14;

// Power-up and power-down around every operation, in the part's order.
TEST_F(Mcs51UsbTrace, WatchdogPowerUpAndDown) {
    On("FLASH8051-WDT-16K");
    Range(0, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(InOrder({{kRegSupply, 9},
                         {kRegStrobe, 7},
                         {kRegCtl, 15},
                         {kRegSupply, 11},  // power-up
                         {kRegSupply, 11},
                         {kRegCtl, 15},
                         {kRegSupply, 0}}));  // power-down
    EXPECT_EQ(Count(kRegPackage, 1), 0) << "a 40-pin package";
    CurDev.PinStyle = 56;  // PLCC44
    trace->Clear();
    Run(kCmdRead);
    EXPECT_EQ(Count(kRegPackage, 1), 1);
}

// Program: the high address at the first address and at each block, 0xFF
// bytes skipped, one strobe of pg.Tpwp a byte in mode 7; the watchdog option
// byte F7h in mode 4 only when the watchdog POR setting is 0.
TEST_F(Mcs51UsbTrace, WatchdogProgramSteps) {
    for (int wdt : {1, 0}) {
        SCOPED_TRACE(wdt);
        On("FLASH8051-WDT-16K");
        svWatchdogPor.Set(static_cast<std::uint8_t>(wdt));
        Range(0x1FE, 0x201);
        const std::uint8_t data[] = {0x11, 0xFF, 0x22, 0x33};
        for (std::uint32_t i = 0; i < 4; ++i) SetBufByte(0x1FE + i, data[i]);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(InOrder({{kRegSupply, 15},
                             {kRegHi, 0x01},
                             {kRegLo, 0xFE},
                             {kRegData, 0x11},
                             {kRegCtl, 7},
                             {kRegStrobe, 5},
                             {kRegStrobe, 7},
                             {kRegCtl, 15},
                             {kRegHi, 0x02},
                             {kRegLo, 0x00},
                             {kRegData, 0x22},
                             {kRegLo, 0x01},
                             {kRegData, 0x33}}));
        EXPECT_EQ(Count(kRegLo, 0xFF), 0) << "the 0xFF byte is skipped";
        EXPECT_EQ(Count(kRegCtl, 7), 3);
        EXPECT_EQ(Count(kRegCtl, 4), wdt == 0 ? 1 : 0);
        EXPECT_EQ(Count(kRegData, 0xF7), wdt == 0 ? 1 : 0);
        for (std::uint64_t w : Widths(kRegStrobe, 5, 7)) EXPECT_GE(w, static_cast<std::uint64_t>(pg.Tpwp));
    }
}

// Read: four mode toggles before each data read; the option control register
// afterwards decides the watchdog POR step of the read type.
TEST_F(Mcs51UsbTrace, WatchdogReadAndOptionRegister) {
    On("FLASH8051-WDT-16K");
    Range(0x10, 0x13);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Count(kRegCtl, 3), 4 * 4);
    EXPECT_TRUE(ui.LogHas("Watchdog POR : 1")) << ui.LogText();
    EXPECT_EQ(svWatchdogPor.Get(), 1);
    EXPECT_TRUE(TraceHas("Read() OCR:ff")) << TraceText();
    EXPECT_TRUE(InOrder({{kRegLo, 0xFC}, {kRegHi, 0}, {kRegCtl, 0}, {kRegCtl, 7}}));

    // The data lines of this logic read 0xFF: the bit reads unprogrammed.
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Watchdog POR Blank check ok!")) << ui.LogText();
    for (std::uint32_t a = 0x10; a <= 0x13; ++a) SetBufByte(a, 0xFF);
    svWatchdogPor.Set(0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Watchdog POR Verification error!")) << ui.LogText();
    svWatchdogPor.Set(1);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Watchdog POR Verification ok!")) << ui.LogText();

    // Decryption by address.
    pg.EncSize = 4;
    for (int i = 0; i < 4; ++i) EncTable[i] = static_cast<std::uint8_t>(0x40 + i);
    svEncMode.Set(1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0x10; a <= 0x13; ++a) EXPECT_EQ(GetBufByte(a), 0x40 + a % 4) << a;
}

// ReadId: the four signature bytes, each after three mode-0 toggles.
TEST_F(Mcs51UsbTrace, WatchdogSignatureReads) {
    On("FLASH8051-WDT-16K");
    IdRd = IdRd2 = 0;
    ASSERT_EQ(Step(IdWdtRegUsb_414), 1);
    EXPECT_TRUE(InOrder({{kRegLo, 0x30}, {kRegLo, 0x31}, {kRegLo, 0x60}, {kRegLo, 0xFC}}));
    EXPECT_TRUE(InOrder({{kRegLo, 0x31},
                         {kRegHi, 0},
                         {kRegCtl, 0},
                         {kRegCtl, 7},
                         {kRegCtl, 0},
                         {kRegCtl, 7},
                         {kRegCtl, 0},
                         {kRegCtl, 7},
                         {kRegCtl, 0},
                         {kRegCtl, 15},
                         {kRegLo, 0x60}}));
    EXPECT_EQ(IdRd, 0xFF);
    EXPECT_TRUE(TraceHas("ReadId() MfgId:ff DevId:ff")) << TraceText();
    EXPECT_TRUE(TraceHas("ReadId() ExtId:ff OCR:ff")) << TraceText();
}

// Security by level: the lock-bit mode (15, 12, 10), two strobes of 6 and
// 100 us, the lock byte read at 64; a lock byte whose bits 5-3 do not read
// the level fails, and a level past 2 is refused unpowered.
TEST_F(Mcs51UsbTrace, WatchdogSecurityLevels) {
    struct Case {
        int level, mode;
    };
    for (const Case& c : {Case{0, 15}, Case{1, 12}, Case{2, 10}}) {
        SCOPED_TRACE(c.level);
        On("FLASH8051-WDT-16K");
        svSecMode.Set(static_cast<std::uint8_t>(c.level));
        EXPECT_EQ(Run(kCmdSecurity), -1) << "the lock byte reads FFh";
        EXPECT_TRUE(InOrder({{kRegCtl, c.mode},
                             {kRegStrobe, 5},
                             {kRegStrobe, 7},
                             {kRegStrobe, 5},
                             {kRegStrobe, 7},
                             {kRegLo, 64},
                             {kRegHi, 0},
                             {kRegCtl, 7},
                             {kRegCtl, 1}}));
        const auto w = Widths(kRegStrobe, 5, 7);
        ASSERT_EQ(w.size(), 2u);
        EXPECT_GE(w[0], 6u);
        EXPECT_GE(w[1], 100u);
        EXPECT_LT(w[0], 100u);
        EXPECT_TRUE(TraceHas("Sec() LockBits:ff")) << TraceText();
    }
    On("FLASH8051-WDT-16K");
    svSecMode.Set(3);
    EXPECT_EQ(Run(kCmdSecurity), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    EXPECT_FALSE(AnySwitchOn());
}

// Erase: two power cycles, mode 8 then mode 9, each with an 830 ms strobe.
TEST_F(Mcs51UsbTrace, WatchdogEraseTwoSteps) {
    On("FLASH8051-WDT-16K");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(InOrder({{kRegCtl, 8},
                         {kRegStrobe, 5},
                         {kRegStrobe, 7},
                         {kRegSupply, 0},
                         {kRegSupply, 9},
                         {kRegCtl, 9},
                         {kRegStrobe, 5},
                         {kRegStrobe, 7},
                         {kRegSupply, 0}}));
    const auto w = Widths(kRegStrobe, 5, 7);
    ASSERT_EQ(w.size(), 2u);
    for (auto us : w) EXPECT_GE(us, 830000u);
}

// The encryption table: pg.EncSize bytes, each at its address in mode 5.
TEST_F(Mcs51UsbTrace, WatchdogEncryptionTable) {
    On("FLASH8051-WDT-16K");
    pg.EncSize = 32;
    for (int i = 0; i < 32; ++i) EncTable[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(Step(PgmEnc_414), 1) << ui.LogText();
    EXPECT_EQ(Count(kRegCtl, 5), 32);
    std::vector<std::pair<int, int>> want;
    for (int i = 0; i < 32; ++i) {
        want.emplace_back(kRegLo, i);
        want.emplace_back(kRegData, i + 1);
        want.emplace_back(kRegCtl, 5);
    }
    EXPECT_TRUE(InOrder(want));
}

}  // namespace
}  // namespace fennick::test
