#include "algo/mcs51/mcs51_classic.h"

#include <array>
#include <deque>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

// Mode codes on P3.7, P3.6, P3.3, P2.6, P2.7 (bit 0 to bit 4).
constexpr int kModeSignature = 16, kModeRead = 19, kModeProgram = 23, kModeEncTable = 21, kModeLock1 = 31,
              kModeLock2 = 28, kModeLock3 = 14, kModeOptionReg = 20;
constexpr std::array<int, 3> kLockModes{kModeLock1, kModeLock2, kModeLock3};
constexpr int kLockPulses = 25;
constexpr int kRestLevel = 50;   // 5.0 V on both programming channels between pulses
constexpr int kLowVccRaise = 4;  // a supply of 3.5 V or less is raised by 0.4 V
constexpr int kLowVcc = 35;
constexpr std::uint32_t kRstLowFlag = 0x200;  // RST held low while programming
constexpr std::uint32_t kOptionRegAddr = 0xFC, kOptionRegRead = 0x61;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 5> kModeLines{M51::P3_7, M51::P3_6, M51::P3_3, M51::P2_6, M51::P2_7};
constexpr std::array<int, 3> kDipCounts{40, 52, 68};  // the 52- and 68-pin adapters present the DIP wiring

M51Layout layout = M51Layout::Dip40;
int Pin(M51 line) { return M51Pin(line, layout); }

void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 4, static_cast<std::uint64_t>(code)); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

// The USB read-back: the data byte as the chip drove it. Program-verify reads
// compare it raw; code reads are decoded by the read loop.
std::uint32_t RdBack8051_100() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

void Off8051_100() {
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.VppPin(Pin(M51::Ea), 0);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    PowerDownSocket();
}

// Set-up and power-up; op 1 programs (the programming supply), 2 reads.
PowerScope Init8051_100(int op) {
    // Program-verify reads come back raw; code reads are decoded by the read loop.
    USB_Func.ReadFunc = RdBack8051_100;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    const M51LayoutRule rule{kDipCounts, true};
    M51LayoutOf(PinInfo(CurDev.PinStyle).PinCount, rule, layout);
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(kRestLevel, kRestLevel, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.SetPin(Pin(M51::Rst), (CurDev.DevFlags & kRstLowFlag) ? 0 : 1);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Psen), 1);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(100);
    if (OpState.VCCP <= kLowVcc) OpState.VCCP += kLowVccRaise;
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.VppPin(Pin(M51::Ea), 1);  // EA/VPP on channel 1, still at 5.0 V
    HwFunc.DelayMs(100);
    return PowerScope(Off8051_100);
}

// One read of the data lines: queued on the USB models, into read_d on the others.
void RdStrobe8051_100() {
    HwFunc.SetPin(Pin(M51::P3_3), 0);
    HwFunc.SetPin(Pin(M51::P2_7), 0);
    HwFunc.Delay(LptDirect ? 20 : 10);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(Pin(M51::P3_3), 1);
    HwFunc.Delay(5);
}

void PgmPulses8051_100(int count) {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    M51PulseTrain(Pin(M51::Ale), pg.Vpp / 10, count);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

// The byte at a 16-bit address, on both kinds of programmer; -1 when the transfer failed.
int RdByte8051_100(std::uint32_t a) {
    HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF);
    RdStrobe8051_100();
    if (UsbRdData(RdBack8051_100) < 0 && !LptDirect) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

int Id8051_100() {
    PowerScope power = Init8051_100(kSetRead);
    Mode(kModeSignature);
    std::uint32_t first = 0x30, second = 0x31;
    if (pg.MfgId == 0xE0 && (pg.DevId == 0x54 || pg.DevId == 0x56 || pg.DevId == 0x58)) {
        first = 0x5E;
        second = 0x7C;
    }
    const int m = RdByte8051_100(first);
    const int d = RdByte8051_100(second);
    if (m < 0 || d < 0) return -1;
    IdRd = m;
    IdRd2 = d;
    return 1;
}

int Rd8051_100(int type) {
    PowerScope power = Init8051_100(kSetRead);
    Mode(kModeRead);
    return M51DecodedRead(
        AddrHigh,
        [](std::uint32_t a) {
            AddrLow(a);
            RdStrobe8051_100();
        },
        RdBack8051_100, M51DecodeByte, type);
}

int Pgm8051_100() {
    PowerScope power = Init8051_100(kSetProgram);
    Mode(kModeProgram);
    PulseSteps steps;
    steps.BatchSetup = AddrHigh;
    steps.CellSetup = AddrLow;
    steps.Pulse = [] {
        PgmPulses8051_100(pg.Retry);
        return 1;
    };
    steps.AfterPulse = RdStrobe8051_100;
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

int Sec8051_100() {
    OpState.pgm_d = 0xFF;
    PowerScope power = Init8051_100(kSetProgram);
    const int r = M51LockSteps(svSecMode.Get(), static_cast<int>(kLockModes.size()), [](int step) {
        Mode(kLockModes[static_cast<std::size_t>(step)]);
        PgmPulses8051_100(kLockPulses);
        return 1;
    });
    if (UsbFlush() != 1) return -1;
    return r;
}

int PgmEncTable100() {
    PowerScope power = Init8051_100(kSetProgram);
    Mode(kModeEncTable);
    M51WriteEncTable(
        [](int, std::uint8_t key) {
            OpState.pgm_d = key;
            PgmPulses8051_100(kLockPulses);
        },
        [](int i, std::uint8_t) { AddrLow(static_cast<std::uint32_t>(i)); });
    return UsbFlush() == 1 ? 1 : -1;
}

int Option8051() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

int RdOptionReg() {
    PowerScope power = Init8051_100(kSetRead);
    Mode(kModeSignature);
    const int maker = RdByte8051_100(0x30), model = RdByte8051_100(0x31), ext = RdByte8051_100(0x60),
              reg = RdByte8051_100(kOptionRegRead);
    if (maker < 0 || model < 0 || ext < 0 || reg < 0) return -1;
    LogPrintf("Manufacturer    : %02X", maker);
    LogPrintf("Model           : %02X", model);
    LogPrintf("Extension       : %02X", ext);
    LogPrintf("Option Register : %02X", reg);
    OptionRegValue = static_cast<std::uint8_t>(reg);
    return 1;
}

int PgmOptionReg_100() {
    {
        PowerScope power = Init8051_100(kSetProgram);
        Mode(kModeOptionReg);
        AddrLow(kOptionRegAddr);
        OpState.pgm_d = OptionRegValue;
        PgmPulses8051_100(kLockPulses);
    }
    LogPrintf("Program Option Register ok!");
    return 1;
}

void RegisterMcs51Classic() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id8051_100;
    r.Read = Rd8051_100;
    r.Program = Pgm8051_100;
    r.Security = Sec8051_100;
    r.Option = Option8051;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMcs51Classic, r);
    RegisterEncryptRoutine(kAlgoMcs51Classic, false, PgmEncTable100);
}

}  // namespace fennick
