// One-time-programmable 8051 parts in their parallel modes: the command-port
// parts (configuration bytes, lock bits read back set, a 128-byte table), the
// lock-check parts (a locked part refused with the socket off again, the
// clock-mode bit only after good code) and the 87C51XA parts (voltage and
// lock warning from the chip in the socket), on a direct and a queued model.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>

#include "algo/mcs51/mcs51_command_port.h"
#include "algo/mcs51/mcs51_families.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/connection.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

class EpromParts : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void Use(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, GetParam())) << ui.LogText();
        svEncMode.Set(0);
        svSecMode.Set(0);
        svSixClock.Set(0);
        svProtect193.Set(3);
        svIdCheck.Set(0);
        svBlankBeforePgm.Set(0);
        RegisterMcs51Families();
    }
    // A button of the Option command's dialog: the command checks the
    // connection (on the USB models the port, closed after every command, is
    // opened again), loads the device's logic, then the dialog calls the routine.
    int Direct(const std::function<int()>& routine) {
        bool powered = false;
        return Direct(routine, powered);
    }
    // The same, telling whether the routine itself left a supply on (the
    // sequencer's own power-down after a command would hide that).
    int Direct(const std::function<int()>& routine, bool& powered) {
        if (ConnectProgrammer(kConnectCheck) != 1) return -2;
        const int logic = static_cast<int>(CurDev.DownNo);
        if (CurLogic != logic && HwFunc.DownLogic(logic) != 1) return -2;
        InitOpState();
        const int r = routine();
        powered = board->AnySupplyOn();
        HwFunc.Reset();
        if (USB_Func.Close) USB_Func.Close();
        return r;
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = last - first;
    }
    void Pattern() {
        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 13 + 7));
    }
    // Low pulses of a pin in the trace: a rise right after a fall.
    int Pulses(int pin) const {
        int n = 0, level = -1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            if (e.b == 1 && level == 0) ++n;
            level = e.b;
        }
        return n;
    }
    bool AnySwitchOn() const {
        const auto& ev = trace->Events();
        return std::any_of(ev.begin(), ev.end(),
                           [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
    }
    sim::Mcs51State& State() { return dynamic_cast<sim::Mcs51State&>(*board->Sock().chip); }
};

constexpr int kAle40 = 34, kAle44 = 35;

// Lock bits take 25 pulses each on sub-algorithm 0 and one on 1; they read
// back set in the configuration read, with the two bytes at FFF8h.
TEST_P(EpromParts, CommandPortLocksAndConfigurationBytes) {
    Use("TS87C51RB2");
    svSecMode.Set(2);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kAle40), 3 * 25);
    EXPECT_TRUE(State().LockBit(2));
    svConfigByte0.Set(0x5A);
    svConfigByte1.Set(0xC3);
    ASSERT_EQ(Direct(PgmConfigBytes_107), 1) << ui.LogText();
    svConfigByte0.Set(0);
    svConfigByte1.Set(0);
    ASSERT_EQ(Direct(RdConfigBytes_107), 1);
    EXPECT_EQ(svConfigByte0.Get(), 0x5A);
    EXPECT_EQ(svConfigByte1.Get(), 0xC3);
    EXPECT_TRUE(ui.LogHas("Lock Bits    : Lock Bit 1,2 and 3 Locked")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Manufacturer : 58h")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());

    Use("TS87C51RC2");  // sub-algorithm 1: one pulse a lock bit
    svSecMode.Set(1);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kAle40), 2);
    ASSERT_EQ(Direct(RdConfigBytes_107), 1);
    EXPECT_TRUE(ui.LogHas("Lock Bits    : Lock Bits 1 and 2 Locked")) << ui.LogText();
}

// Sub-algorithm 2 keeps its configuration bytes at 80h and 81h; a
// sub-algorithm past the table and a foreign package are refused unpowered.
TEST_P(EpromParts, CommandPortConfigAddressAndRefusals) {
    Use("TS87C51RD2");
    svConfigByte0.Set(0x12);
    svConfigByte1.Set(0x34);
    ASSERT_EQ(Direct(PgmConfigBytes_107), 1);
    EXPECT_EQ(State().Option(0), 0x12);
    EXPECT_EQ(State().Option(1), 0x34);
    SubAlgo = 3;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(AnySwitchOn());
    SubAlgo = 2;
    CurDev.PinStyle = 13;  // DIP32
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_FALSE(AnySwitchOn());
    EXPECT_TRUE(ui.LogHas("no 8051 pin map for a 32-pin package")) << ui.LogText();
}

// Program goes on to the range's last byte, not to the end of the first
// 256 bytes: a 1 KB image lands whole and verifies, the byte after it stays
// blank.
TEST_P(EpromParts, CommandPortProgramEndsAtTheRangesEnd) {
    Use("TS87C51RB2");
    Range(0, 0x3FF);
    Pattern();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a : {0x0FFu, 0x100u, 0x2A7u, 0x3FFu}) EXPECT_EQ(Chip()[a], GetBufByte(a)) << a;
    EXPECT_EQ(Chip()[0x400], 0xFF);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// 128 table bytes whatever the dialog's size, blank ones left; reads decoded
// by address mod the dialog's size (41h with key 1 for 32 bytes).
TEST_P(EpromParts, CommandPortTableDecodesReads) {
    Use("TS87C51RB2");
    Range(0, 0xFF);
    Pattern();
    for (int i = 0; i < 128; ++i) EncTable[i] = static_cast<std::uint8_t>(i < 32 ? 0x40 + i : 0xFF);
    EncTable[127] = 0x77;
    pg.EncSize = 16;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdEncrypt), 1) << ui.LogText();
    EXPECT_EQ(State().EncTable()[127], 0x77);
    EXPECT_EQ(State().EncTable()[100], 0xFF);
    for (int i = 32; i < 128; ++i) EncTable[i] = EncTable[i % 32];
    pg.EncSize = 32;
    svEncMode.Set(0);
    FillBuf(0, 0xFF, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::uint8_t raw = GetBufByte(0x41);
    EXPECT_EQ(raw, static_cast<std::uint8_t>(0x41 * 13 + 7));  // the chip's key byte 41h is blank
    svEncMode.Set(1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x41), static_cast<std::uint8_t>(~(raw ^ EncTable[1])));
}

// A locked part of sub-algorithm 0 is refused by Program and Read with its
// line, the socket switched off again by the refusing routine itself;
// ReadId still reads it.
TEST_P(EpromParts, ALockedLockCheckPartIsRefusedUnpowered) {
    Use("P87C52");
    Range(0, 0x3FF);
    Pattern();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas(" Device secured!(Lock Bit 1)")) << ui.LogText();
    for (const auto& routine : {CurAlgoOps.Program, std::function<int()>([] { return CurAlgoOps.Read(kRdStore); })}) {
        bool powered = true;
        EXPECT_EQ(Direct(routine, powered), -1);
        EXPECT_FALSE(powered) << "the refusal left the socket powered";
    }
    if (LptDirect) {
        EXPECT_EQ(Direct(CurAlgoOps.ReadId), 1);
        EXPECT_EQ(IdRd, 0x15);
    }
    EXPECT_FALSE(board->AnySupplyOn());
    svSecMode.Set(2);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas(" Device secured!(Lock Bits 1,2,3)")) << ui.LogText();
}

// The clock-mode bit goes in after good code only; the table takes 25
// pulses a byte whatever the pulse count.
TEST_P(EpromParts, TheClockModeBitFollowsOnlyGoodCode) {
    Use("P87C54X2");
    Range(0, 0x1FF);
    Pattern();
    svSixClock.Set(1);
    faults->stuckBitAddr = 0x40;
    faults->stuckBitMask = 0x01;
    SetBufByte(0x40, 0xFE);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(State().Option(0), 0xFF) << "the one-time bit was burnt after a failed program";
    faults->stuckBitMask = 0;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(State().Option(0), 0x00);
    pg.Retry = 5;
    pg.EncSize = 4;
    EncTable[0] = 0x11;
    EncTable[1] = 0x22;
    EncTable[2] = EncTable[3] = 0xFF;
    trace->Clear();
    ASSERT_EQ(Run(kCmdEncrypt), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kAle40), 2 * 25 + 1) << "25 a byte, and the set-up's rise of ALE";
}

// No ReadId ran: the device type that picks 10.7 V and the lock state that
// the warning names are read from the chip itself; "None" does nothing.
TEST_P(EpromParts, The87C51XAVoltageAndWarningComeFromTheChip) {
    Use("P51XAG37");
    Range(0, 0xFF);
    Pattern();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();  // 12.75 V would harm this part
    const auto& ev = trace->Events();
    EXPECT_TRUE(std::any_of(ev.begin(), ev.end(), [](const sim::TraceEvent& e) {
        return e.kind == sim::TraceKind::Supply && e.a == 1 && e.b >= 10500 && e.b <= 10900;
    }));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1);
    EXPECT_FALSE(AnySwitchOn()) << "None switched something on";
    svProtect193.Set(1);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("-Device is secured. (Lock Bits 1,2)")) << ui.LogText();
    CurDev.PinStyle = 21;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(AnySwitchOn());
}

// Code reads of the 87C51XA parts are decoded on both kinds of programmer.
TEST_P(EpromParts, The87C51XAReadsAreDecoded) {
    Use("P51XAG37");
    Range(0, 0x3F);
    Pattern();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    pg.EncSize = 16;
    for (int i = 0; i < 16; ++i) EncTable[i] = static_cast<std::uint8_t>(0x0F * i);
    svEncMode.Set(1);
    FillBuf(0, 0x3F, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a : {0u, 0x11u, 0x3Fu})
        EXPECT_EQ(GetBufByte(a), static_cast<std::uint8_t>(~((a * 13 + 7) ^ EncTable[a % 16]))) << a;
}

INSTANTIATE_TEST_SUITE_P(Models, EpromParts, ::testing::Values(0, 4),
                         [](const auto& info) { return "model" + std::to_string(info.param); });

}  // namespace
}  // namespace fennick::test
