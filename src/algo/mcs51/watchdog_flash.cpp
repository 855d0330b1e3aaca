#include "algo/mcs51/watchdog_flash.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

#include "algo/mcs51/mcs51_socket.h"
#include "algo/mcs51/watchdog_por.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

// Mode codes on P3.7, P3.6, P2.7, P2.6 (bit 0 to bit 3).
constexpr int kModeSignature = 4, kModeCode = 7, kModeEncTable = 5, kModeErase = 8, kModeEraseEnd = 9;
constexpr std::array<int, 3> kLockModes{15, 12, 10};  // by svSecMode
constexpr std::uint8_t kBlank = 0xFF;
constexpr std::uint32_t kByteDelayUs = 10, kEraseDelayUs = 1000;
constexpr int kByteTries = 20, kEraseTries = 2000;
constexpr std::uint32_t kEraseEndUs = 828000;

constexpr std::array<M51, 14> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5, M51::P1_6,
                                         M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3, M51::P2_4, M51::P2_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 4> kModeLines{M51::P3_7, M51::P3_6, M51::P2_7, M51::P2_6};

M51Layout layout = M51Layout::Dip40;
int Pin(M51 line) { return M51Pin(line, layout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void AddrHi(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 13, (a >> 8) & 0x3F); }
void AddrLo(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

std::uint32_t RawRead() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }
// The data lines as read; code reads are decoded by the read loop, by the
// device address of each cell, on both kinds of programmer.
std::uint32_t RdBack330() { return RawRead(); }

bool Layout330() { return M51LayoutDipOrPlcc(layout); }

void PowerDown330() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    PowerDownSocket();
}

// Kind 1 program (VCCP), other read-type; no programming voltage, EA high.
void Setup330(int kind) {
    USB_Func.ReadFunc = RdBack330;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.BlankChkAfterEra = 1;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.VCCP = kind == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::Ea), 1);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(Pin(M51::P2_6), 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
}

// ALE/PROG held low until the ready line rises: -1 on a time-out.
int PulseWait330(std::uint32_t delay, int count) {
    HwFunc.SetPin(Pin(M51::Ale), 0);
    HwFunc.Delay(10);
    const int r = PollPin(Pin(M51::P3_2), 1, delay, count);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    if (r != 1) return r;
    return LptDirect ? 1 : USB_PollingErrCheck();
}

int PgmCb330() {
    const std::uint32_t a = OpState.CurAddr;
    if (a == ChipStart || (a & 0xFF) == 0) AddrHi(a);
    if ((OpState.pgm_d & 0xFF) == kBlank) return 1;
    AddrLo(a);
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    return PulseWait330(kByteDelayUs, kByteTries);
}

void RdStrobe(std::uint32_t settleUs) {
    HwFunc.SetPin(Pin(M51::P2_7), 0);
    HwFunc.Delay(settleUs);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
}

// Per address: the low address and a P2.7-strobed read (the high address
// comes from the walk at the first cell and at every 256-byte block).
int RdCb330(std::uint32_t a) {
    AddrLo(a);
    RdStrobe(5);
    return 1;
}

int ReadCode330(int type) {
    std::deque<std::uint32_t> issued;
    CellReader rd;
    rd.SetAddress = AddrHi;
    rd.addrBlock = 256;
    rd.Issue = [&](std::uint32_t a) {
        issued.push_back(a);
        return RdCb330(a);
    };
    rd.Value = [&] {
        const std::uint32_t a = issued.empty() ? 0 : issued.front();
        if (!issued.empty()) issued.pop_front();
        const std::uint32_t raw = LptDirect ? (OpState.read_d & 0xFF) : RawRead();
        return static_cast<std::uint32_t>(M51DecodeRead(static_cast<std::uint8_t>(raw), a));
    };
    return WalkRead(DeviceRange(), rd, type);
}

// A byte of the signature space, read now on both kinds of programmer; -1 when the transfer failed.
int RdSignature330(std::uint32_t a) {
    HwFunc.SetGroup(kAddrGroup, 0, 13, a & 0x3FFF);
    RdStrobe(20);
    if (!LptDirect && UsbRdData(RawRead) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

int Id330() {
    if (!Layout330()) return -1;
    PowerScope power(PowerDown330);
    Setup330(kSetRead);
    Mode(kModeSignature);
    const int maker = RdSignature330(0x30), device = RdSignature330(0x31);
    if (maker < 0 || device < 0) return -1;
    power.Off();
    IdRd = maker;
    IdRd2 = device;
    return 1;
}

// The watchdog byte goes to FCh, where it is read.
int PgmWdtPor330() {
    return ProgramWdtPor([] { Mode(kModeSignature); }, [] { return PulseWait330(kByteDelayUs, kByteTries); });
}

int Pgm330() {
    if (!Layout330()) return -1;
    PowerScope power(PowerDown330);
    Setup330(kSetProgram);
    Mode(kModeCode);
    int r = PgmLoop8(ChipStart, ChipEnd, PgmCb330);
    if (r == 1) r = PgmWdtPor330();
    return r;
}

int Rd330(int type) {
    if (!Layout330()) return -1;
    PowerScope power(PowerDown330);
    Setup330(kSetRead);
    Mode(kModeCode);
    int r = ReadCode330(type);
    if (r != 1) return r;
    Mode(kModeSignature);
    const int wdt = RdSignature330(kWdtPorAddr);
    if (wdt < 0) return -1;
    return WdtPorVerdict(type, (wdt >> kWdtPorBit) & 1, r);
}

int PgmEnc_330() {
    if (!Layout330()) return -1;
    PowerScope power(PowerDown330);
    Setup330(kSetProgram);
    Mode(kModeEncTable);
    // A table index has no high address bits: A8-A13 low from the first byte on.
    AddrHi(0);
    const int size = std::clamp(static_cast<int>(pg.EncSize), 0, static_cast<int>(sizeof(EncTable)));
    for (int i = 0; i < size; ++i) {
        UpdateProgress(i);
        AddrLo(static_cast<std::uint32_t>(i));
        const std::uint8_t key = EncTable[static_cast<std::size_t>(i)];
        if (key == kBlank) continue;
        HwFunc.SetGroup(kDataGroup, 0, 7, key);
        if (PulseWait330(kByteDelayUs, kByteTries) != 1) return -1;
    }
    return 1;
}

int Sec330() {
    const int level = svSecMode.Get();
    if (level < 0 || level >= static_cast<int>(kLockModes.size())) return -1;
    if (!Layout330()) return -1;
    PowerScope power(PowerDown330);
    Setup330(kSetProgram);
    Mode(kLockModes[static_cast<std::size_t>(level)]);
    PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
    return UsbFlush() == 1 ? 1 : -1;
}

int Era330() {
    if (!Layout330()) return -1;
    PowerScope power(PowerDown330);
    Setup330(kSetProgram);
    Mode(kModeErase);
    const int r = PulseWait330(kEraseDelayUs, kEraseTries);
    if (r != 1) return r;
    Mode(kModeEraseEnd);
    PinPulseUs(Pin(M51::Ale), 2, kEraseEndUs);
    return UsbFlush() == 1 ? 1 : -1;
}

int Option330() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

void RegisterWatchdogFlash() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = Id330;
    r.Read = Rd330;
    r.Program = Pgm330;
    r.Erase = Era330;
    r.Security = Sec330;
    r.Option = Option330;
    AddAlgoRecord(AlgoTableId::Main, kAlgoWatchdogFlash, r);
    RegisterEncryptRoutine(kAlgoWatchdogFlash, false, PgmEnc_330);
}

}  // namespace fennick
