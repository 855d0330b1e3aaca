#include "algo/mcs51/mcs51_counter_port.h"

#include <array>
#include <cstdint>

#include "algo/mcs51/mcs51_counter_otp.h"
#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1;
constexpr int kDataGroup = 0, kModeGroup = 1;
constexpr std::array<int, 8> kDataPins = {26, 27, 28, 29, 30, 31, 32, 33};
constexpr std::array<int, 4> kModePins = {21, 22, 23, 25};
constexpr int kClockPin = 19, kPulsePin = 20, kStepPin = 16, kVppPin = 15;
constexpr int kModeRead = 12, kModeProgram = 14, kModeLock1 = 15, kModeLock2 = 3;
constexpr int kPulses = 25;
constexpr int kVppChannel = 1, kVppOffLevel = 50;
constexpr int kPackagePins = 20;
constexpr std::int32_t kVerifyBatch = 256, kProgramPage = 64;

// The read-back of the queued models: every byte of a batch decoded at its
// own address.
std::uint32_t RdBack8051Port_173() {
    const auto raw = static_cast<std::uint8_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return M51DecodeRead(raw, OpState.CurAddr);
}

// Only the 20-pin DIP puts RST/VPP on socket pin 15.
bool Package8051Port_173() {
    const PinInfoRow& row = PinInfo(CurDev.PinStyle);
    if (PkgKindName(row.PkgKind) == "DIP" && row.PinCount == kPackagePins) return true;
    RefusePinMap("8051 address-counter port");
    return false;
}

void SetMode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }

void PowerDown8051Port_173() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(kClockPin, 0);
    PowerDownSocket();
}

// Power-up (op 1 the programming supply, else the read supply). The chip's
// counter stands at 0 afterwards.
void PowerUp8051Port_173(int op) {
    USB_Func.ReadFunc = RdBack8051Port_173;
    USB_Func.VfyPage = kVerifyBatch;
    OpState.Page = kProgramPage;
    USB_Func.PgmPage = kProgramPage;
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.AddrMod = 16;
    auto& data = PinGroups[kDataGroup];
    data.fill(0);
    for (std::size_t i = 0; i < kDataPins.size(); ++i) data[i] = static_cast<std::uint8_t>(kDataPins[i]);
    auto& mode = PinGroups[kModeGroup];
    mode.fill(0);
    for (std::size_t i = 0; i < kModePins.size(); ++i) mode[i] = static_cast<std::uint8_t>(kModePins[i]);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    SetClkPin(kClockPin, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(11);
    HwFunc.SetPin(kVppPin, 1);
    HwFunc.SetPin(kModePins[0], 1);
    HwFunc.SetPin(kPulsePin, 1);
    HwFunc.SetPin(kStepPin, 0);
}

// One step of the chip's counter past address a: the step pin changes its
// level once an address.
void AddrAdvance(std::uint32_t a) {
    HwFunc.DelayUs(10);
    HwFunc.SetPin(kStepPin, a % 2 == 0 ? 1 : 0);
}

// The counter starts at 0: a range that starts higher steps the chip there
// first, so that chip and buffer stay on the same address.
void StepTo(std::uint32_t first) {
    for (std::uint32_t a = 0; a < first; ++a) AddrAdvance(a);
}

void ReadValue() {
    HwFunc.DelayUs(10);
    const auto raw = static_cast<std::uint8_t>(HwFunc.RdGroup(kDataGroup, 0, 7) & 0xFF);
    if (LptDirect) OpState.read_d = M51DecodeRead(raw, OpState.CurAddr);
}

void ProgramByte(std::uint32_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value & 0xFF);
    SupplyPinSwitch(kVppChannel, kVppPin, 1, pg.Vpp / 10);
    HwFunc.DelayUs(10);
    for (int i = 0; i < kPulses; ++i) {
        PinPulseUs(kPulsePin, 2, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.DelayUs(10);
    }
    SupplyPinSwitch(kVppChannel, kVppPin, 0, kVppOffLevel);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

// One page: each byte that is not blank programmed and read back; the counter
// steps past every byte. The reads are compared once the page is done.
int ProgramPage() {
    const std::uint32_t first = OpState.CurAddr;
    const int cur = OpState.Cur;
    const int n = CurPageCells();
    std::array<std::uint32_t, kProgramPage> want{};
    std::array<bool, kProgramPage> programmed{};
    std::array<std::uint32_t, kProgramPage> got{};
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        want[k] = PageCell(8, i) & 0xFF;
        if (want[k] != static_cast<std::uint32_t>(OpState.blankchar)) {
            programmed[k] = true;
            SetMode(kModeProgram);
            ProgramByte(want[k]);
            SetMode(kModeRead);
            OpState.CurAddr = first + static_cast<std::uint32_t>(i);
            ReadValue();
            if (LptDirect) got[k] = OpState.read_d;
        }
        AddrAdvance(first + static_cast<std::uint32_t>(i));
    }
    if (!LptDirect && UsbExecute() != 1) return -1;
    ReserveCmpBuf(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!programmed[k]) continue;
        OpState.CurAddr = first + static_cast<std::uint32_t>(i);
        if (!LptDirect) got[k] = RdBack8051Port_173();
        CmpBuf[k] = static_cast<std::uint8_t>(got[k]);
        if (got[k] != want[k]) {
            // The failure names the byte itself.
            OpState.Cur = cur + i * OpState.BuffInc;
            OpState.read_d = got[k];
            OpState.pgm_d = want[k];
            return -1;
        }
    }
    OpState.CurAddr = first;
    return 1;
}

}  // namespace

int Rd8051Port_173(int type) {
    if (!Package8051Port_173()) return -1;
    PowerScope power(PowerDown8051Port_173);
    PowerUp8051Port_173(2);
    SetMode(kModeRead);
    StepTo(ChipStart);
    return RdLoop8(
        ChipStart, ChipEnd,
        [] {
            ReadValue();
            AddrAdvance(OpState.CurAddr);
            return 1;
        },
        type);
}

int Pgm8051Port_173() {
    if (!Package8051Port_173()) return -1;
    PowerScope power(PowerDown8051Port_173);
    PowerUp8051Port_173(kSetProgram);
    SetMode(kModeProgram);
    StepTo(ChipStart);
    return PgmLoop8Page(ChipStart, ChipEnd, ProgramPage);
}

int Sec8051Port_173() {
    if (!Package8051Port_173()) return -1;
    PowerScope power(PowerDown8051Port_173);
    PowerUp8051Port_173(kSetProgram);
    SetMode(kModeLock1);
    ProgramByte(0xFF);
    if (svSecMode.Get() != 0) {
        SetMode(kModeLock2);
        ProgramByte(0xFF);
    }
    UsbFlush();
    return 1;
}

void RegisterMcs51CounterPort() {
    AlgoRecord r;
    r.Group = 6;
    r.Read = Rd8051Port_173;
    r.Program = Pgm8051Port_173;
    r.Security = Sec8051Port_173;
    r.Option = [] { return Svc().OptEncryption ? Svc().OptEncryption() : 0; };
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMcs51Counter, r);
}

}  // namespace fennick
