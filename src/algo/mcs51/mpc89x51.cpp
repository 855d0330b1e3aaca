#include "algo/mcs51/mpc89x51.h"

#include <array>
#include <cstdint>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kGroup = 9;
constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5, kSetOption = 6, kSetReadId = 20;
constexpr int kAddrGroup = 0, kDataGroup = 1, kCtrlGroup = 2;
constexpr int kMsgIdMismatch = 210;  // "Incorrect device ID or device is secured."

// Control port values: the whole port selects the operation.
constexpr int kCtrlReadId = 0xE2, kCtrlReadCode = 0xE6, kCtrlReadOption = 0x66, kCtrlPgmCode = 0xD5,
              kCtrlPgmOption = 0x55, kCtrlChipErase = 0x29, kCtrlOptionErase = 0x89;
// Its single lines: the read strobe (low while reading), the write/erase
// enable (low during a write or erase strobe), the program pulse (high), the
// erase pulse (high) and the write latch (high for a write).
constexpr int kBitRead = 0, kBitEnable = 1, kBitProgram = 2, kBitErase = 3, kBitLatch = 4;

// Supplies in 0.1 V: above 4.5 V the part programs at 4.5 V and reads at 4.0 V.
constexpr int kVccCap = 45, kVccPgmCapped = 45, kVccReadCapped = 40;

// The chip-erase pulse is given at these two addresses in turn.
constexpr std::array<std::uint32_t, 2> kEraseAddrs{0, 1};
constexpr std::uint32_t kOptionAddr0 = 0, kOptionAddr1 = 1;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P2_6, M51::P2_7};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 8> kCtrlLines{M51::P3_0, M51::P3_1, M51::P3_2, M51::P3_3,
                                        M51::P3_4, M51::P3_5, M51::P3_6, M51::P3_7};

// The lines of the socket's device pin slots for this family.
struct Mpc442Pins {
    M51 Aux2 = M51::Rst;    // reset, high in the programming mode
    M51 Aux4 = M51::Xtal1;  // held low
    M51 Aux5 = M51::Xtal2;
    M51 heldLow = M51::Psen;
    M51 heldHigh = M51::Ale;
} constexpr DevPins;

M51Layout layout = M51Layout::Dip40;
std::uint8_t RdValue = 0;
// The high address byte on the lines since the set-up (-1: none yet).
int highAddr = -1;

int Pin(M51 line) { return M51Pin(line, layout); }
void Control(int value) { HwFunc.SetGroup(kCtrlGroup, 0, 7, static_cast<std::uint64_t>(value)); }
void CtrlBit(int bit, int level) { HwFunc.SetPin(Pin(kCtrlLines[static_cast<std::size_t>(bit)]), level); }

// The high address lines follow each 256-byte block, and are driven at the
// first address after the set-up too, so that a range that starts inside a
// block is addressed from its first byte.
void HighAddr(std::uint32_t address) {
    const int high = static_cast<int>((address >> 8) & 0xFF);
    if ((address & 0xFF) != 0 && high == highAddr) return;
    HwFunc.SetGroup(kAddrGroup, 8, 15, static_cast<std::uint64_t>(high));
    highAddr = high;
}

std::uint32_t RdDataUsb_442() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

std::uint32_t RdData_442() {
    CtrlBit(kBitRead, 0);
    HwFunc.DelayQ(2);
    RdValue = static_cast<std::uint8_t>(HwFunc.RdGroup(kDataGroup, 0, 7) & 0xFF);
    if (LptDirect) OpState.read_d = RdValue;
    CtrlBit(kBitRead, 1);
    return RdValue;
}

// The byte at an address of the mode in force, at once on both kinds of
// programmer; -1 when the transfer failed.
int RdAt_442(std::uint32_t address) {
    HwFunc.SetGroup(kAddrGroup, 0, 15, address & 0xFFFF);
    highAddr = static_cast<int>((address >> 8) & 0xFF);
    RdData_442();
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        RdValue = static_cast<std::uint8_t>(RdDataUsb_442());
    }
    return RdValue;
}

void WrByte_442(std::uint32_t address, std::uint8_t value) {
    HighAddr(address);
    HwFunc.SetGroup(kAddrGroup, 0, 7, address & 0xFF);
    HwFunc.SetGroup(kDataGroup, 0, 7, value);
    CtrlBit(kBitLatch, 1);
    HwFunc.Delay(5);
    CtrlBit(kBitEnable, 0);
    HwFunc.Delay(10);
    CtrlBit(kBitProgram, 1);
    HwFunc.Delay(40);
    CtrlBit(kBitProgram, 0);
    HwFunc.Delay(1);
    CtrlBit(kBitLatch, 0);
    HwFunc.Delay(5);
    CtrlBit(kBitEnable, 1);
    HwFunc.Delay(1);
}

// Every byte is written, FFh included; the verify step checks them.
int PgmByteCb_442() {
    WrByte_442(OpState.CurAddr, static_cast<std::uint8_t>(OpState.pgm_d & 0xFF));
    return kSuccess;
}

int RdByteCb_442() {
    HighAddr(OpState.CurAddr);
    HwFunc.SetGroup(kAddrGroup, 0, 7, OpState.CurAddr & 0xFF);
    RdData_442();
    return kSuccess;
}

void PowerOff_442() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    PowerDownSocket();
}

// The wiring of the package: 40- or 44-pin only, refused before any supply.
bool Layout_442() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins != 40 && pins != 44) {
        LogPrintf("Wrong setting!");
        return false;
    }
    layout = pins == 40 ? M51Layout::Dip40 : M51Layout::Plcc44;
    return true;
}

int Supply_442(int type) {
    const int vccp = pg.Vccp / 10;
    if (vccp > kVccCap) return type == kSetProgram ? kVccPgmCapped : kVccReadCapped;
    return type == kSetProgram ? vccp : OpState.VCCV;
}

// Set-up and power-up, under the caller's power scope; Layout_442 has chosen
// the wiring.
int InitMpc_442(int type) {
    USB_Func.ReadFunc = RdDataUsb_442;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kCtrlGroup, kCtrlLines, layout);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    highAddr = -1;
    OpState.VCCP = Supply_442(type);
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(DevPins.heldLow), 0);
    HwFunc.SetPin(Pin(DevPins.heldHigh), 1);
    HwFunc.SetPin(Pin(DevPins.Aux2), 1);
    HwFunc.SetPin(Pin(DevPins.Aux4), 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    Control(kCtrlReadId);
    CtrlBit(kBitRead, 1);
    const int maker = RdAt_442(1), model = RdAt_442(0);
    if (maker < 0 || model < 0) return kFailure;
    IdRd = maker;
    IdRd2 = model;
    return kSuccess;
}

int IdMpc_442() {
    if (!Layout_442()) return kFailure;
    PowerScope power(PowerOff_442);
    if (InitMpc_442(kSetReadId) != kSuccess) return kFailure;
    Control(kCtrlReadId);
    CtrlBit(kBitRead, 1);
    const int maker = RdAt_442(1), model = RdAt_442(0);
    if (maker < 0 || model < 0) return kFailure;
    IdRd = maker;
    IdRd2 = model;
    if (IdRd != pg.MfgId || IdRd2 != pg.DevId) LogMsgNo(kMsgIdMismatch);
    return kSuccess;
}

int RdOptMPC89x51_442() {
    if (!Layout_442()) return kFailure;
    PowerScope power(PowerOff_442);
    if (InitMpc_442(kSetRead) != kSuccess) return kFailure;
    Control(kCtrlReadOption);
    CtrlBit(kBitRead, 1);
    const int opt0 = RdAt_442(kOptionAddr0), opt1 = RdAt_442(kOptionAddr1);
    if (opt0 < 0 || opt1 < 0) return kFailure;
    svMPC89x51Opt[0].Set(static_cast<std::uint8_t>(opt0));
    svMPC89x51Opt[1].Set(static_cast<std::uint8_t>(opt1));
    return kSuccess;
}

int PgmOptMPC89x51_442() {
    if (!Layout_442()) return kFailure;
    PowerScope power(PowerOff_442);
    if (InitMpc_442(kSetOption) != kSuccess) return kFailure;
    Control(kCtrlPgmOption);
    CtrlBit(kBitLatch, 0);
    CtrlBit(kBitEnable, 1);
    CtrlBit(kBitProgram, 0);
    WrByte_442(kOptionAddr0, svMPC89x51Opt[0].Get());
    WrByte_442(kOptionAddr1, svMPC89x51Opt[1].Get());
    return UsbFlush() == 1 ? kSuccess : kFailure;
}

int PgmMpc_442() {
    if (!Layout_442()) return kFailure;
    PowerScope power(PowerOff_442);
    if (InitMpc_442(kSetProgram) != kSuccess) return kFailure;
    Control(kCtrlPgmCode);
    CtrlBit(kBitLatch, 0);
    CtrlBit(kBitEnable, 1);
    CtrlBit(kBitProgram, 0);
    return PgmLoop8(ChipStart, ChipEnd, PgmByteCb_442);
}

int RdMpc_442(int type) {
    // A full read takes the option registers first, with a power cycle of their own.
    if (type == 2) {
        const int r = RdOptMPC89x51_442();
        if (r != kSuccess) return r;
    }
    if (!Layout_442()) return kFailure;
    PowerScope power(PowerOff_442);
    if (InitMpc_442(kSetRead) != kSuccess) return kFailure;
    Control(kCtrlReadCode);
    CtrlBit(kBitRead, 1);
    return RdLoop8(ChipStart, ChipEnd, RdByteCb_442, type);
}

// One erase strobe: the erase pulse around the enable's low time.
void EraseStrobe(std::uint32_t enableMs, std::uint32_t tailUs) {
    CtrlBit(kBitErase, 1);
    HwFunc.Delay(5);
    CtrlBit(kBitEnable, 0);
    HwFunc.DelayMs(enableMs);
    CtrlBit(kBitErase, 0);
    HwFunc.Delay(tailUs);
    CtrlBit(kBitEnable, 1);
}

int EraMpc_442() {
    if (!Layout_442()) return kFailure;
    PowerScope power(PowerOff_442);
    if (InitMpc_442(kSetErase) != kSuccess) return kFailure;
    // The code: one strobe at address 0, one at address 1.
    Control(kCtrlChipErase);
    HwFunc.SetGroup(kDataGroup, 0, 7, 0xFF);
    CtrlBit(kBitErase, 0);
    CtrlBit(kBitEnable, 1);
    for (std::uint32_t a : kEraseAddrs) {
        HwFunc.SetGroup(kAddrGroup, 0, 15, a);
        EraseStrobe(10, 5);
        HwFunc.Delay(1);
    }
    // The option registers, the address lines still at 1.
    Control(kCtrlOptionErase);
    HwFunc.SetGroup(kDataGroup, 0, 7, 0xFF);
    CtrlBit(kBitErase, 0);
    CtrlBit(kBitEnable, 1);
    EraseStrobe(200, 100);
    return UsbFlush() == 1 ? kSuccess : kFailure;
}

// Both option registers are written, LOCK and SB included, whatever they hold.
int SecMpc_442() { return PgmOptMPC89x51_442(); }

int OptionMpc_442() { return ShowDevOptionOf(kAlgoMpc89x51); }

}  // namespace

std::vector<std::pair<const char*, std::function<int()>>> Mpc89x51OptionRoutines() {
    return {{"RdOptMPC89x51_442", RdOptMPC89x51_442}, {"PgmOptMPC89x51_442", PgmOptMPC89x51_442}};
}

void RegisterMpc89x51() {
    AlgoRecord r;
    r.Group = kGroup;
    r.ReadId = IdMpc_442;
    r.Read = RdMpc_442;
    r.Program = PgmMpc_442;
    r.Erase = EraMpc_442;
    r.Security = SecMpc_442;
    r.Option = OptionMpc_442;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMpc89x51, r);
}

}  // namespace fennick
