#include "algo/mcs51/mcs51_latched_usb.h"

#include <array>
#include <cstdint>
#include <string>

#include "algo/mcs51/mcs51_sequenced_eprom.h"
#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "engine/usb_encrypt_routines.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// Socket pins by SubAlgo and package: port A (P3, the address), port B (P1,
// the data), P0.2/VPP, P0.1/OE-PGM, P0.0/ASEL (the high-address latch), RST
// (the programmer's clock out) and XTAL1 (its clock).
struct Pins104 {
    int subAlgo, pinCount;
    std::array<int, 8> portA, portB;
    int vpp, prog, latch, clockOut, clock;
};
constexpr std::array<Pins104, 3> kPins104{{
    {0, 24, {17, 16, 15, 14, 13, 35, 34, 33}, {25, 26, 27, 28, 29, 30, 31, 32}, 18, 19, 20, 21, 23},
    {0, 28, {16, 14, 13, 12, 11, 37, 36, 35}, {25, 26, 27, 28, 29, 30, 33, 34}, 17, 18, 19, 21, 23},
    {1, 28, {15, 14, 13, 12, 11, 37, 36, 35}, {23, 24, 25, 26, 27, 30, 31, 32}, 16, 17, 18, 19, 21},
}};

constexpr int kPortA = 0, kPortB = 1;
constexpr int kModePin = 1;  // socket pin 1: low while the mode is set up
constexpr int kRegShift = 9, kRegLayout = 10, kRegMode = 11;
constexpr int kModeIdle = 255;
// Register 11 by access kind: code, program or encryption array, read and
// security verify, security bit 2.
constexpr int kKindCode = 0, kKindEncArray = 1, kKindSecVerify = 2, kKindSecBit2 = 3;
constexpr std::array<int, 4> kModeValues{662, 658, 666, 664};
constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kVppChannel = 2;
constexpr int kVppBase = 50, kVppStep = 10;  // 5.0 V and 1.0 V steps (0.1 V)
constexpr std::uint32_t kProgPulseUs = 100;
constexpr int kSecPulses = 25;
constexpr int kEncBytes = 16;
constexpr std::uint8_t kSecBit1 = 0x80, kSecBit2 = 0x40;
constexpr std::int32_t kVerifyBatch = 256, kProgramPage = 16;

const Pins104* pins = &kPins104[0];

// The row of the device's SubAlgo and package, or null.
const Pins104* PinsOf() {
    const PinInfoRow& row = PinInfo(CurDev.PinStyle);
    if (PkgKindName(row.PkgKind) != "DIP") return nullptr;
    for (const auto& p : kPins104)
        if (p.subAlgo == SubAlgo && p.pinCount == row.PinCount) return &p;
    return nullptr;
}

bool Layout104() {
    const Pins104* p = PinsOf();
    if (p == nullptr) {
        RefusePinMap("8051 latched-address socket");
        return false;
    }
    pins = p;
    return true;
}

std::uint8_t PortB() { return static_cast<std::uint8_t>(HwFunc.GetGroup(kPortB, 0, 7) & 0xFF); }

// The read-back of code reads: port B, decrypted by the cell's own address.
std::uint32_t RdBackUsb_104() { return M51DecodeRead(PortB(), OpState.CurAddr); }

void SetGroupPins(int g, const std::array<int, 8>& list) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    for (std::size_t i = 0; i < list.size(); ++i) group[i] = static_cast<std::uint8_t>(list[i]);
}

void OffUsb_104() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(pins->clock, 0);
    PowerDownSocket();
}

// Power-up with the programming mode of the access kind shifted in (op 1 the
// programming supply, 2 the read supply), under the caller's power scope.
void InitUsb_104(int op, int kind) {
    USB_Func.ReadFunc = RdBackUsb_104;
    USB_Func.VfyPage = kVerifyBatch;
    OpState.Page = kProgramPage;
    USB_Func.PgmPage = kProgramPage;
    OpState.AddrMod = 16;
    SetGroupPins(kPortA, pins->portA);
    SetGroupPins(kPortB, pins->portB);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    ReleasePins(1, 48);
    HwFunc.SetPin(kModePin, 0);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegLayout, pins->subAlgo);
    HwFunc.WrReg(kRegMode, kModeIdle);
    SetClkPin(pins->clockOut, 1);
    SetClkPin(pins->clock, 1);
    HwFunc.SetPin(pins->prog, 1);
    HwFunc.SetPin(pins->vpp, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.WrReg(kRegMode, kModeValues[static_cast<std::size_t>(kind)]);
    HwFunc.SetPin(kModePin, 1);
    HwFunc.WrReg(kRegShift, 1);
    HwFunc.Delay(100);
    HwFunc.WrReg(kRegShift, 0);
    HwFunc.Delay(100);
}

// The high address byte goes through port A into the latch.
void SetAddrHiUsb_104(std::uint32_t address) {
    HwFunc.SetPin(pins->latch, 1);
    HwFunc.SetGroup(kPortA, 0, 7, (address >> 8) & 0xFF);
    HwFunc.SetPin(pins->latch, 0);
}

void SetAddrLoUsb_104(std::uint32_t address) { HwFunc.SetGroup(kPortA, 0, 7, address & 0xFF); }

void RdByteUsb_104() {
    HwFunc.Delay(50);
    const auto raw = static_cast<std::uint8_t>(HwFunc.RdGroup(kPortB, 0, 7) & 0xFF);
    if (LptDirect) OpState.read_d = M51DecodeRead(raw, OpState.CurAddr);
}

// count pulses on OE/PGM with the programming voltage ramped up around them.
void PgmPulsesUsb_104(int count) {
    HwFunc.SetGroup(kPortB, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.Delay(10);
    SupplyPinSwitch(kVppChannel, pins->vpp, 1, kVppBase);
    HwFunc.RampUp(kVppChannel, kVppBase, pg.Vpp / 10, kVppStep, 0);
    HwFunc.Delay(20);
    for (int i = 0; i < count; ++i) {
        PinPulseUs(pins->prog, kPulseLowHigh, kProgPulseUs);
        HwFunc.Delay(10);
    }
    HwFunc.RampDown(kVppChannel, pg.Vpp / 10, kVppBase, kVppStep, 0);
    SupplyPinSwitch(kVppChannel, pins->vpp, 0, kVppBase);
    HwFunc.Delay(20);
    HwFunc.FloatGroup(kPortB, 0, 7);
}

// The security status (bit 7 security bit 1, bit 6 bit 2, 1 = programmed), in
// one power cycle of its own.
int SecVfyUsb_104(std::uint8_t* status) {
    PowerScope power(OffUsb_104);
    InitUsb_104(kSetRead, kKindSecVerify);
    HwFunc.Delay(50);
    const auto raw = static_cast<std::uint8_t>(HwFunc.RdGroup(kPortB, 0, 7) & 0xFF);
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        UsbRbIdx = 0;
        *status = PortB();
    } else {
        *status = raw;
    }
    DbgPrintf("SecVfy() read_d = %02x", *status);
    return 1;
}

void PgmSecBitUsb_104(int kind) {
    PowerScope power(OffUsb_104);
    InitUsb_104(kSetProgram, kind);
    OpState.pgm_d = 0xFF;
    PgmPulsesUsb_104(kSecPulses);
    UsbFlush();
}

}  // namespace

int Pgm8051Usb_104() {
    if (!Layout104()) return -1;
    PowerScope power(OffUsb_104);
    InitUsb_104(kSetProgram, kKindCode);
    PulseSteps s;
    s.BatchSetup = SetAddrHiUsb_104;
    s.CellSetup = SetAddrLoUsb_104;
    s.Pulse = [] {
        PgmPulsesUsb_104(pg.Retry);
        return 1;
    };
    s.AfterPulse = RdByteUsb_104;
    return PgmLoop8Pulse(ChipStart, ChipEnd, s);
}

int Rd8051Usb_104(int type) {
    if (!Layout104()) return -1;
    PowerScope power(OffUsb_104);
    InitUsb_104(kSetRead, kKindCode);
    CellReader rd;
    // The high byte goes in at the first address too, wherever the range starts.
    rd.SetAddress = SetAddrHiUsb_104;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        SetAddrLoUsb_104(a);
        RdByteUsb_104();
        return 1;
    };
    return WalkRead({ChipStart, ChipEnd}, rd, type);
}

int Sec8051Usb_104() {
    if (!Layout104()) return -1;
    OpState.ChkAfterSec = 0;
    std::uint8_t status = 0;
    if (SecVfyUsb_104(&status) != 1) return -1;
    const std::string secured = MsgText(193);
    if (status & kSecBit1) LogPrintf(" %s(Security bit 1)", secured);
    if (status & kSecBit2) LogPrintf(" %s(Security bit 2)", secured);
    if ((status & (kSecBit1 | kSecBit2)) == (kSecBit1 | kSecBit2)) return -1;
    PgmSecBitUsb_104(kKindSecVerify);
    const bool both = svSecMode.Get() != 0;
    if (both) PgmSecBitUsb_104(kKindSecBit2);
    if (SecVfyUsb_104(&status) != 1) return -1;
    // Every bit asked for must read programmed, not just one of them.
    const std::uint8_t want = both ? (kSecBit1 | kSecBit2) : kSecBit1;
    return (status & want) == want ? 1 : -1;
}

int PgmEncUsb_104() {
    if (!Layout104()) return -1;
    PowerScope power(OffUsb_104);
    InitUsb_104(kSetProgram, kKindEncArray);
    SetAddrHiUsb_104(0);
    std::array<std::uint8_t, kEncBytes> got{};
    for (int i = 0; i < kEncBytes; ++i) {
        if (const int e = UpdateProgress(static_cast<std::uint32_t>(i)); e != 1) return e;
        OpState.pgm_d = EncTable[i];
        SetAddrLoUsb_104(static_cast<std::uint32_t>(i));
        PgmPulsesUsb_104(pg.Retry);
        HwFunc.Delay(50);
        got[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(HwFunc.RdGroup(kPortB, 0, 7) & 0xFF);
    }
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        UsbRbIdx = 0;
        for (auto& g : got) g = PortB();
    }
    int result = 1;
    for (int i = 0; i < kEncBytes; ++i) {
        DbgPrintf("read_d = %02x pgm_d = %02x", got[static_cast<std::size_t>(i)], EncTable[i]);
        if (got[static_cast<std::size_t>(i)] != EncTable[i]) result = -1;
    }
    return result;
}

void RegisterMcs51LatchedUsb() {
    AlgoRecord r;
    r.Group = 7;
    r.Read = Rd8051Usb_104;
    r.Program = Pgm8051Usb_104;
    r.Security = Sec8051Usb_104;
    r.Option = [] { return Svc().OptEncryption ? Svc().OptEncryption() : 0; };
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMcs51Sequenced, r);
    RegisterUsbEncryptRoutine(kAlgoMcs51Sequenced, PgmEncUsb_104);
}

}  // namespace fennick
