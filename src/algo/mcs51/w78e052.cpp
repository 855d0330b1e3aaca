#include "algo/mcs51/w78e052.h"

#include <array>
#include <optional>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;
constexpr M51Layout kLayout = M51Layout::Dip40;
constexpr int kPinCount = 40;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P2_6, M51::P2_7};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 4> kModeLines{M51::P3_0, M51::P3_1, M51::P3_2, M51::P3_3};
// Program strobe P3.4, read strobe P3.5.
constexpr M51 kPgmStrobe = M51::P3_4, kRdStrobe = M51::P3_5;
// Held through the reset pulse that enters the mode.
constexpr std::array<M51, 4> kEntryHigh{M51::P2_7, M51::P2_6, M51::P3_7, M51::P3_6};
constexpr std::array<M51, 3> kEntryLow{M51::Ea, M51::Psen, M51::Ale};

// Mode codes.
constexpr int kModeRead = 0, kModeProgram = 1, kModeErase = 6, kModeId1 = 11, kModeId2 = 12;

constexpr std::uint32_t kOptionAddr = 0xFFFF;
constexpr std::uint32_t kOptionPulseUs = 1000, kErasePulseUs = 50000;
// Verify passes over this range whatever the chip holds there.
constexpr std::uint32_t kVerifySkipFirst = 0x2000, kVerifySkipLast = 0x37FF;

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5;
constexpr int kBlank = 0, kStore = 2, kVerify = 3;

int Pin(M51 line) { return M51Pin(line, kLayout); }

std::uint32_t DecodeByte() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }

void PowerOff_517() {
    HwFunc.SetPin(Pin(kRdStrobe), kLvHigh);
    HwFunc.SetPin(Pin(kPgmStrobe), kLvHigh);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    UsbFlush();
}

// Only the 40-pin package has a pin map: any other is refused before any
// supply is switched.
bool PackageFits() {
    if (PinInfo(CurDev.PinStyle).PinCount == kPinCount) return true;
    LogLine("Wrong setting!");
    return false;
}

int Init_517(int type, std::optional<PowerScope>& power) {
    if (!PackageFits()) return -1;
    M51PinGroup(kAddrGroup, kAddrLines, kLayout);
    M51PinGroup(kDataGroup, kDataLines, kLayout);
    M51PinGroup(kModeGroup, kModeLines, kLayout);
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    USB_Func.ReadFunc = DecodeByte;
    OpState.ChkAfterSec = 0;
    OpState.VCCP = type == kSetProgram || type == kSetErase ? pg.Vccp / 10 : OpState.VCCV;
    power.emplace([] {
        PowerOff_517();
        PowerDownSocket();
    });
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    for (M51 line : kEntryLow) HwFunc.SetPin(Pin(line), kLvLow);
    for (M51 line : kEntryHigh) HwFunc.SetPin(Pin(line), kLvHigh);
    HwFunc.SetPin(Pin(M51::Rst), kLvHigh);
    HwFunc.DelayMs(300);
    HwFunc.SetPin(Pin(M51::Rst), kLvLow);
    HwFunc.DelayMs(10);
    for (M51 line : kEntryLow) HwFunc.SetPin(Pin(line), kLvFloat);
    for (M51 line : kEntryHigh) HwFunc.SetPin(Pin(line), kLvFloat);
    HwFunc.SetPin(Pin(kPgmStrobe), kLvHigh);
    HwFunc.SetPin(Pin(kRdStrobe), kLvHigh);
    return UsbFlush() == -1 ? -1 : 1;
}

void RdByte_517() {
    HwFunc.Delay(3);
    HwFunc.SetPin(Pin(kRdStrobe), kLvLow);
    HwFunc.Delay(3);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(kRdStrobe), kLvHigh);
}

// RdByte_517 and, on the queued models, the queue run; the byte or -1.
int RdNow_517() {
    RdByte_517();
    if (UsbRdData(DecodeByte) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

void SetAddr_517(std::uint32_t address) {
    HwFunc.SetGroup(kAddrGroup, 8, 15, (address >> 8) & 0xFF);
    HwFunc.SetGroup(kAddrGroup, 0, 7, address & 0xFF);
}

// The option byte read in mode 0 at FFFFh: stored (type 2) or compared
// (type 3) with the setting.
int OptionBits_517(int type) {
    Mode(kModeRead);
    SetAddr_517(kOptionAddr);
    if (RdNow_517() < 0) return -1;
    DbgPrintf("OptionBits:%02x", OpState.read_d & 0xFF);
    std::uint8_t cell = svW78E5xOptionBits.Get();
    const int r = ApplyRdDataPtr(type, cell, 0xFF);
    if (type == kStore) svW78E5xOptionBits.Set(cell);
    return r;
}

}  // namespace

int RdId_517() {
    std::optional<PowerScope> power;
    if (Init_517(kSetRead, power) != 1) return -1;
    HwFunc.SetPin(Pin(kPgmStrobe), kLvLow);
    Mode(kModeId1);
    HwFunc.Delay(20);
    const int id1 = RdNow_517();
    Mode(kModeId2);
    const int id2 = RdNow_517();
    HwFunc.SetPin(Pin(kPgmStrobe), kLvHigh);
    if (id1 < 0 || id2 < 0) return -1;
    IdRd = id1;
    IdRd2 = id2;
    DbgPrintf("%02x %02x", id1, id2);
    return 1;
}

int Rd_517(int type) {
    std::optional<PowerScope> power;
    if (Init_517(kSetRead, power) != 1) return -1;
    HwFunc.SetPin(Pin(kPgmStrobe), kLvLow);
    Mode(kModeRead);
    for (M51 line : kModeLines) HwFunc.GndPin(Pin(line), 1);
    HwFunc.DelayMs(1);
    const auto read = [] {
        SetAddr_517(OpState.CurAddr);
        RdByte_517();
        return 1;
    };
    const auto select = [type](std::uint32_t a) {
        return type == kVerify && a >= kVerifySkipFirst && a <= kVerifySkipLast ? 0 : 1;
    };
    int r = RdLoop8Skip(ChipStart, ChipEnd, read, {}, select, type);
    if (r == 1 && type == kStore) r = OptionBits_517(kStore);
    for (M51 line : kModeLines) HwFunc.GndPin(Pin(line), 0);
    return r;
}

int Pgm_517() {
    std::optional<PowerScope> power;
    if (Init_517(kSetProgram, power) != 1) return -1;
    Mode(kModeProgram);
    return PgmLoop8(ChipStart, ChipEnd, [] {
        if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;  // an erased byte stays as it is
        SetAddr_517(OpState.CurAddr);
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
        PinPulseUs(Pin(kPgmStrobe), kPulseLowHigh, static_cast<std::uint32_t>(pg.Tpwp));
        return 1;
    });
}

int Era_517() {
    std::optional<PowerScope> power;
    if (Init_517(kSetErase, power) != 1) return -1;
    Mode(kModeErase);
    HwFunc.Delay(5);
    PinPulseUs(Pin(kPgmStrobe), kPulseLowHigh, kErasePulseUs);
    HwFunc.Delay(5);
    return UsbFlush() == -1 ? -1 : 1;
}

int Sec_517() {
    const std::uint8_t option = svW78E5xOptionBits.Get();
    if (option == 0xFF) return 1;  // nothing to program
    std::optional<PowerScope> power;
    if (Init_517(kSetProgram, power) != 1) return -1;
    Mode(kModeProgram);
    SetAddr_517(kOptionAddr);
    HwFunc.SetGroup(kDataGroup, 0, 7, option);
    HwFunc.Delay(3);
    PinPulseUs(Pin(kPgmStrobe), kPulseLowHigh, kOptionPulseUs);
    HwFunc.Delay(3);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    return OptionBits_517(kVerify);
}

void RegisterW78E052() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = RdId_517;
    r.Read = Rd_517;
    r.Program = Pgm_517;
    r.Erase = Era_517;
    r.Security = Sec_517;
    r.Option = DevOptionRoutine(kAlgoW78E052);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoW78E052, r);
}

}  // namespace fennick
