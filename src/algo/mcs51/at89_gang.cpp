#include "algo/mcs51/at89_gang.h"

#include <array>
#include <cstdint>
#include <span>

#include "algo/mcs51/mcs51_gang.h"
#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/socket_chip.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"

namespace fennick {
namespace {

constexpr int kAlgo105 = 105, kAlgo178 = 178, kAlgo106 = 106;
constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5, kSetSecurity = 6;
constexpr int kDataGroup = 0, kAddrGroup = 1, kModeGroup = 2;
constexpr std::uint8_t kBlank = 0xFF;
constexpr int kRestLevel = 50;
constexpr int kProtectNone = 3;  // svAT89Protect: "None"

// 40-pin sockets (package pin n on socket pin n + 4).
constexpr M51Layout kLayout = M51Layout::Dip40;
int Pin(M51 line) { return M51Pin(line, kLayout); }
// Lines of the gang board: pin 2 outside the package, raised around lock and
// fuse writes (178: while programming); P3.1 high while the chips are powered.
constexpr int kSocketPin2 = 2;
constexpr int kSocketPin15 = 15;

// Mode codes on P2.6, P3.3, P3.6, P3.7 (bit 0 to bit 3); P2.7 from the select.
constexpr int kModeSignature = 2, kModeCode = 14, kModeErase = 1, kModeLock1 = 15, kModeLock2 = 3, kModeLock3 = 7,
              kModeFuse = 8;
// Algorithm 178.
constexpr int kMode178Signature = 0, kMode178Read = 12, kMode178Erase = 3;

constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 4> kModeLines{M51::P2_6, M51::P3_3, M51::P3_6, M51::P3_7};
// A0..A13 on P1 and P2.0..P2.5; A14 on P3.0 (105) or P3.4 (178).
constexpr std::array<M51, 15> kAddrLines105{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4,
                                            M51::P1_5, M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1,
                                            M51::P2_2, M51::P2_3, M51::P2_4, M51::P2_5, M51::P3_0};
constexpr std::array<M51, 15> kAddrLines178{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4,
                                            M51::P1_5, M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1,
                                            M51::P2_2, M51::P2_3, M51::P2_4, M51::P2_5, M51::P3_4};

void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void Data(std::uint32_t v) { HwFunc.SetGroup(kDataGroup, 0, 7, v & 0xFF); }

const GangAddress kAddress{[](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 14, (a >> 8) & 0x7F); },
                           [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }};

// Only the 40-pin sockets: any other package is refused before any supply.
bool Dip40Package() { return GangPackage(40); }

// ---- Algorithm 105 ----

// Sub-algorithms: 0 the voltage by the signature, 1 VPP for the whole
// operation (lock byte, serial fuse), 2 VPP around every pulse.
constexpr int kSubBySignature = 0, kSubVppHeld = 1, kSubVppPulsed = 2;
constexpr std::uint8_t kTwelveVoltSignature = 0xFF;
constexpr std::array<std::uint8_t, 3> kLockBytes{0x7F, 0x3F, 0x1F};  // sub-algorithm 1, by protect level
constexpr std::uint32_t kPulseUs = 10, kErasePulseUs = 10000, kFusePulseUs = 10000;
constexpr int kReadyTries105 = 100;
constexpr std::uint32_t kReadyDelay105 = 100;

// Whether the parts take 12 V: noted per socket for this run.
bool twelveVolt = false;

std::uint8_t RdSocketAT89C5xGang_105(int mask) { return GangReadData(kDataGroup, mask); }
void SelSocketAT89C5xGang_105(int mask) { GangSelect(mask); }

bool VppPerPulse() { return twelveVolt || SubAlgo == kSubVppPulsed; }

void OffAT89C5xGang_105() {
    if (SubAlgo == kSubVppHeld) SupplyPinSwitch(1, Pin(M51::Ea), 0, kRestLevel);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    GangClock(false);
    HwFunc.SetPin(kSocketPin2, 0);
    HwFunc.SetPin(kSocketPin15, 0);
    PowerDownSocket();
}

// The third signature byte of each chip in use decides its programming
// voltage; chips that disagree are not written at all.
int ReadVoltageSignature() {
    int first = -1;
    for (int j = 0; j <= GangLast(); ++j) {
        std::uint8_t third = 0;
        const int r = SocketChip::Byte(
            "signature", 2, third,
            [j](SocketChip::Bytes& out) {
                Mode(kModeSignature);
                HwFunc.SetGroup(kAddrGroup, 0, 7, 0x32);
                HwFunc.Delay(100);
                out = {0, 0, RdSocketAT89C5xGang_105(GangOnly(j))};
                HwFunc.SetGroup(kAddrGroup, 0, 14, 0);
                return 1;
            },
            j);
        if (r != 1) return r;
        if (first < 0) first = third;
        if (third != first) {
            LogPrintf("-Socket%d: a part of another programming voltage than socket 1", j + 1);
            return -1;
        }
    }
    twelveVolt = first == kTwelveVoltSignature;
    return 1;
}

// What the 105 and 178 power-ups differ in: the address lines, the supply
// and the channel its pull follows, the low pin 2 and the settling time
// after the supply.
struct GangPowerUp {
    std::span<const M51> addrLines;
    int vccp, pullChannel;
    bool pin2Low;
    std::uint32_t settleUs, settleMs;  // after the supply
};

// The sockets' common power-up, the code mode set and every socket selected.
void PowerUpGang(const GangPowerUp& p) {
    M51PinGroup(kDataGroup, kDataLines, kLayout);
    M51PinGroup(kAddrGroup, p.addrLines, kLayout);
    M51PinGroup(kModeGroup, kModeLines, kLayout);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.VCCP = p.vccp;
    HwFunc.SetPull(p.pullChannel, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(3, 47);
    GangSelect(kGangLinesHigh);
    if (p.pin2Low) HwFunc.SetPin(kSocketPin2, 0);
    HwFunc.SetPin(kSocketPin15, 0);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.SetGroup(kAddrGroup, 0, 14, 0);
    Mode(kModeCode);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    GangClock(true);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    if (p.settleUs != 0) HwFunc.Delay(p.settleUs);
    if (p.settleMs != 0) HwFunc.DelayMs(p.settleMs);
    HwFunc.SetPin(kSocketPin15, 1);
    HwFunc.DelayMs(10);
}

// Under the caller's power scope; op 1 program, 5 erase, other read-type.
int InitAT89C5xGang_105(int op) {
    GangBegin();
    PowerUpGang({kAddrLines105, op == kSetProgram || op == kSetErase ? pg.Vccp / 10 : OpState.VCCV, 1, true, 200, 0});
    twelveVolt = false;
    // Writing needs each chip's programming voltage: ask the chips themselves.
    if ((op == kSetProgram || op == kSetErase) && SubAlgo == kSubBySignature && ReadVoltageSignature() != 1) return -1;
    if (SubAlgo == kSubVppHeld) SupplyPinSwitch(1, Pin(M51::Ea), 1, pg.Vpp / 10);
    return 1;
}

// The data are already on the data lines.
int PgmPulseAT89C5xGang_105() {
    const bool vpp = VppPerPulse();
    if (vpp) SupplyPinSwitch(1, Pin(M51::Ea), 1, pg.Vpp / 10);
    PinPulseUs(Pin(M51::Ale), 2, kPulseUs);
    if (vpp) SupplyPinSwitch(1, Pin(M51::Ea), 0, kRestLevel);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    for (int i = 0; i < kReadyTries105; ++i) {
        HwFunc.Delay(kReadyDelay105);
        if (HwFunc.RdPin(Pin(M51::P3_4)) == 1) return 1;
    }
    return -1;
}

// One pulse; the byte must then read back from every socket in use.
int PgmByteAT89C5xGang_105() {
    return GangByte(static_cast<std::uint8_t>(OpState.pgm_d & 0xFF), 1, PgmPulseAT89C5xGang_105,
                    [](int j) { return RdSocketAT89C5xGang_105(GangOnly(j)); });
}

int PgmSerialFuseAT89C5xGang_105() {
    HwFunc.SetPin(kSocketPin2, 1);
    Mode(kModeFuse);
    SelSocketAT89C5xGang_105(kGangLinesHigh);
    Data(svAT89SerialProg.Get() == 0 ? 0xFE : 0xFF);
    PinPulseUs(Pin(M51::Ale), 2, kFusePulseUs);
    return 1;
}

int IdAT89C5xGang_105() {
    if (!Dip40Package()) return -1;
    PowerScope power(OffAT89C5xGang_105);
    if (InitAT89C5xGang_105(kSetRead) != 1) return -1;
    Mode(kModeSignature);
    SocketChip::Bytes sig(3);
    for (std::size_t i = 0; i < sig.size(); ++i) {
        HwFunc.SetGroup(kAddrGroup, 0, 7, 0x30 + i);
        HwFunc.Delay(100);
        sig[i] = RdSocketAT89C5xGang_105(GangOnly(0));
        LogPrintf("%02x", sig[i]);
    }
    IdRd = sig[0];
    IdRd2 = sig[1];
    SocketChip::Note("signature", sig, 0);
    return 1;
}

int RdAT89C5xGang_105(int type) {
    if (!Dip40Package()) return -1;
    PowerScope power(OffAT89C5xGang_105);
    if (InitAT89C5xGang_105(kSetRead) != 1) return -1;
    Mode(kModeCode);
    return GangWalkRead(DeviceRange(), kAddress, RdSocketAT89C5xGang_105, false, type);
}

int PgmAT89C5xGang_105() {
    if (!Dip40Package()) return -1;
    PowerScope power(OffAT89C5xGang_105);
    if (InitAT89C5xGang_105(kSetProgram) != 1) return -1;
    Mode(kModeCode);
    // A blank byte is driven but not pulsed.
    int r = GangWalkProgram(DeviceRange(), kAddress, [] {
        Data(OpState.pgm_d);
        return (OpState.pgm_d & 0xFF) == kBlank ? 1 : PgmByteAT89C5xGang_105();
    });
    if (r == 1 && SubAlgo == kSubVppHeld) r = PgmSerialFuseAT89C5xGang_105();
    return GangResult(r);
}

int EraAT89C5xGang_105() {
    if (!Dip40Package()) return -1;
    PowerScope power(OffAT89C5xGang_105);
    if (InitAT89C5xGang_105(kSetErase) != 1) return -1;
    Mode(kModeErase);
    SelSocketAT89C5xGang_105(kGangLinesLow);
    const bool vpp = twelveVolt && SubAlgo == kSubBySignature;
    if (vpp) SupplyPinSwitch(1, Pin(M51::Ea), 1, pg.Vpp / 10);
    PinPulseUs(Pin(M51::Ale), 2, kErasePulseUs);
    if (vpp) SupplyPinSwitch(1, Pin(M51::Ea), 0, kRestLevel);
    SelSocketAT89C5xGang_105(kGangLinesHigh);
    for (int j = 0; j <= GangLast(); ++j) SocketChip::Forget("signature", j);
    return 1;
}

struct LockStep {
    int mode, select;
};
constexpr std::array<LockStep, 3> kLockSteps105{
    {{kModeLock1, kGangLinesHigh}, {kModeLock2, kGangLinesHigh}, {kModeLock3, kGangLinesLow}}};

int SecAT89C5xGang_105() {
    const int level = svAT89Protect.Get();
    if (level == kProtectNone) return 1;
    if (!Dip40Package()) return -1;
    if (level < 0 || level > 2) return -1;
    PowerScope power(OffAT89C5xGang_105);
    if (InitAT89C5xGang_105(kSetProgram) != 1) return -1;
    OpState.pgm_d = kBlank;
    // A lock write whose ready line never returns fails Security.
    if (SubAlgo == kSubVppHeld) {
        HwFunc.SetPin(kSocketPin2, 1);
        Data(kLockBytes[static_cast<std::size_t>(level)]);
        Mode(kModeLock3);
        SelSocketAT89C5xGang_105(kGangLinesLow);
        return PgmPulseAT89C5xGang_105();
    }
    return M51LockSteps(level, static_cast<int>(kLockSteps105.size()), [](int step) {
        const LockStep& s = kLockSteps105[static_cast<std::size_t>(step)];
        Data(kBlank);
        Mode(s.mode);
        SelSocketAT89C5xGang_105(s.select);
        if (step == 2) HwFunc.SetPin(kSocketPin2, 1);
        return PgmPulseAT89C5xGang_105();
    });
}

// ---- Algorithm 178 ----

constexpr std::array<std::uint32_t, 3> kLockWidthUs{100000, 100, 1};  // by sub-algorithm
constexpr int kEraseVcc = 65;                                         // 6.5 V for erase and lock bits
constexpr std::uint32_t kEraseLongUs = 500000, kEraseShortUs = 150000;
constexpr int kReadyTries178 = 100;
constexpr std::uint32_t kByteTries178 = 1;

std::uint32_t lockWidth = kLockWidthUs[0];

void Off8051Gang_178() {
    SupplyPinSwitch(1, Pin(M51::Ea), 0, 20);
    HwFunc.VccOnOff(0, OpState.VCCP);
    GangClock(false);
    HwFunc.SetPin(kSocketPin2, 0);
    HwFunc.SetPin(kSocketPin15, 0);
    HwFunc.DelayMs(100);
    PowerDownSocket();
}

// op 1 program, 5 erase, 6 security, other read.
int Init8051Gang_178(int op) {
    GangBegin();
    lockWidth = kLockWidthUs[SubAlgo <= 2 ? SubAlgo : 0];
    PowerUpGang({kAddrLines178,
                 op == kSetProgram                          ? pg.Vccp / 10
                 : op == kSetErase || op == kSetSecurity ? kEraseVcc
                                                           : OpState.VCCV,
                 0, false, 0, 100});
    SupplyPinSwitch(1, Pin(M51::Ea), 1, kRestLevel);
    HwFunc.DelayMs(1);
    return 1;
}

std::uint8_t RdSocket8051Gang_178(int mask) { return GangReadData(kDataGroup, mask); }

// RDY/BSY on P3.0 (socket pin 14).
int WaitRdy8051Gang_178(int count) {
    for (int i = 0; i < count; ++i) {
        HwFunc.Delay(10);
        if (HwFunc.RdPin(Pin(M51::P3_0)) == 1) return 1;
    }
    return -1;
}

void Pulse8051Gang_178(std::uint32_t width) {
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    PinPulseUs(Pin(M51::Ale), 2, width);
    HwFunc.Delay(10);
    HwFunc.SetLevel(1, kRestLevel);
}

// A 1 us PROG pulse, the ready wait, then the read-back of every socket with P3.3 low.
int PgmByte8051Gang_178() {
    const int r = GangByte(
        static_cast<std::uint8_t>(OpState.pgm_d & 0xFF), kByteTries178,
        [] {
            Pulse8051Gang_178(1);
            HwFunc.FloatGroup(kDataGroup, 0, 7);
            if (WaitRdy8051Gang_178(kReadyTries178) != 1) return -1;
            HwFunc.SetPin(Pin(M51::P3_3), 0);
            return 1;
        },
        [](int j) { return RdSocket8051Gang_178(GangOnly(j)); });
    HwFunc.SetPin(Pin(M51::P3_3), 1);
    return r;
}

int Id8051Gang_178() {
    if (!Dip40Package()) return -1;
    PowerScope power(Off8051Gang_178);
    Init8051Gang_178(kSetRead);
    Mode(kMode178Signature);
    GangSelect(GangOnly(0));
    SocketChip::Bytes sig(3);
    for (std::size_t i = 0; i < sig.size(); ++i) {
        HwFunc.SetGroup(kAddrGroup, 0, 14, 0x100 * i);
        sig[i] = static_cast<std::uint8_t>(HwFunc.RdGroup(kDataGroup, 0, 7) & 0xFF);
    }
    GangSelect(kGangLinesHigh);
    power.Off();
    IdRd = sig[0];
    IdRd2 = sig[1];
    SocketChip::Note("signature", sig, 0);
    return 1;
}

int Rd8051Gang_178(int type) {
    if (!Dip40Package()) return -1;
    PowerScope power(Off8051Gang_178);
    if (Init8051Gang_178(kSetRead) != 1) return -1;
    Mode(kMode178Read);
    return GangWalkRead(DeviceRange(), kAddress, RdSocket8051Gang_178, false, type);
}

int Pgm8051Gang_178() {
    if (!Dip40Package()) return -1;
    PowerScope power(Off8051Gang_178);
    if (Init8051Gang_178(kSetProgram) != 1) return -1;
    HwFunc.SetPin(kSocketPin2, 1);
    Mode(kModeCode);
    return GangResult(GangWalkProgram(DeviceRange(), kAddress, [] {
        Data(OpState.pgm_d);
        return (OpState.pgm_d & 0xFF) == kBlank ? 1 : PgmByte8051Gang_178();
    }));
}

// Sub-algorithm 2: one 500 ms pulse; the others two 150 ms pulses with a
// power cycle between.
int Era8051Gang_178() {
    if (!Dip40Package()) return -1;
    const int pulses = SubAlgo == 2 ? 1 : 2;
    for (int k = 0; k < pulses; ++k) {
        PowerScope power(Off8051Gang_178);
        if (Init8051Gang_178(kSetErase) != 1) return -1;
        Mode(kMode178Erase);
        GangSelect(kGangLinesLow);
        Pulse8051Gang_178(SubAlgo == 2 ? kEraseLongUs : kEraseShortUs);
    }
    return 1;
}

constexpr std::array<LockStep, 3> kLockSteps178{{{kModeLock1, kGangLinesHigh},
                                                 {kMode178Erase, kGangLinesHigh},  // lock bit 2: code 3, lines high
                                                 {kModeLock3, kGangLinesLow}}};

int Sec8051Gang_178() {
    const int level = svAT89Protect.Get();
    if (level >= kProtectNone) return 1;
    if (!Dip40Package()) return -1;
    PowerScope power(Off8051Gang_178);
    if (Init8051Gang_178(kSetSecurity) != 1) return -1;
    HwFunc.SetPin(kSocketPin2, 1);
    Data(kBlank);
    return M51LockSteps(level, static_cast<int>(kLockSteps178.size()), [](int step) {
        const LockStep& s = kLockSteps178[static_cast<std::size_t>(step)];
        Mode(s.mode);
        GangSelect(s.select);
        Pulse8051Gang_178(lockWidth);
        if (step < 2) HwFunc.DelayMs(20);
        return 1;
    });
}

// ---- Algorithm 106 ----

// The 20-pin part sits with package pin n on socket pin n + 14.
constexpr int kPins106 = 20;
constexpr int kRst106 = 15, kReady106 = 17, kXtal1_106 = 19, kProg106 = 20;
constexpr std::array<int, 4> kMode106{21, 22, 23, 25};  // P3.3, P3.4, P3.5, P3.7
constexpr std::array<int, 8> kData106{26, 27, 28, 29, 30, 31, 32, 33};
constexpr int kSocketPin1 = 1, kGangPin5 = 5;
constexpr int kData106Group = 1, kMode106Group = 0;
constexpr int kMode106Signature = 0, kMode106Program = 14, kMode106Read = 12, kMode106Lock1 = 15, kMode106Lock2 = 3,
              kMode106Erase = 1;
constexpr int kProtect2None = 2;

// The socket-pair value goes through register 14 while register 20 is 2.
constexpr int kGangModeReg = 20, kGangPairMode = 2, kGangSelectMode = 1, kGangSelectReg = 14;
constexpr int kPairsIdle = 0x55;
constexpr std::array<int, 4> kPairCode{0x54, 0x51, 0x45, 0x15};  // sockets 0-1, 2-3, 4-5, 6-7

void RawGroup(int g, std::span<const int> pins) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    for (std::size_t i = 0; i < pins.size() && i + 1 < group.size(); ++i) group[i] = static_cast<std::uint8_t>(pins[i]);
}

void WritePairValue(int value) {
    HwFunc.WrReg(kGangModeReg, kGangPairMode);
    HwFunc.WrReg(kGangSelectReg, value);
    HwFunc.WrReg(kGangModeReg, kGangSelectMode);
}

// start: the value while a set-up starts; else 0 for a program-type set-up
// and the code of the pair that holds SocketNo for the others.
void SocketPairRegAT89Cx051Gang_106(int op, bool start) {
    if (start) return WritePairValue(kPairsIdle);
    WritePairValue(op == kSetProgram ? 0 : kPairCode[static_cast<std::size_t>(GangSocketNo() / 2)]);
}

void GangPinAT89Cx051Gang_106(int level) { HwFunc.SetPin(kGangPin5, level); }

// Code 12 reads socket SocketNo alone; codes with bit 1 set (program, lock,
// idle) raise every select line, the others (signature, erase) lower them all.
void SetModeAT89Cx051Gang_106(int code) {
    HwFunc.SetGroup(kMode106Group, 0, 3, static_cast<std::uint64_t>(code));
    if (code == kMode106Read)
        GangSelect(GangOnly(GangSocketNo()));
    else
        GangSelect((code & 2) ? kGangLinesHigh : kGangLinesLow);
}

void OffAT89Cx051Gang_106() {
    WritePairValue(kPairsIdle);
    SetModeAT89Cx051Gang_106(kMode106Lock1);
    HwFunc.SetPin(kRst106, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Reset();
    WritePairValue(0);
    PowerDownSocket();
}

PowerScope InitAT89Cx051Gang_106(int op) {
    GangBegin();
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.AddrMod = 16;
    RawGroup(kMode106Group, kMode106);
    RawGroup(kData106Group, kData106);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(kXtal1_106, 0);
    HwFunc.SetPin(kRst106, 0);
    HwFunc.SetPin(kProg106, 0);
    HwFunc.SetPin(kSocketPin1, 0);
    SocketPairRegAT89Cx051Gang_106(op, true);
    GangPinAT89Cx051Gang_106(0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    // Programming mode with every chip's address counter at 0.
    HwFunc.SetPin(kRst106, 1);
    HwFunc.SetPin(kProg106, 1);
    SocketPairRegAT89Cx051Gang_106(op, false);
    HwFunc.DelayMs(100);
    return PowerScope(OffAT89Cx051Gang_106);
}

void NextAddrAT89Cx051Gang_106() {
    HwFunc.Delay(10);
    PinPulse(kXtal1_106, kPulseHighLow);
}

int PgmByteAT89Cx051Gang_106() {
    GangPinAT89Cx051Gang_106(1);
    HwFunc.SetGroup(kData106Group, 0, 7, OpState.pgm_d & 0xFF);
    SupplyPinSwitch(1, kRst106, 1, pg.Vpp / 10);
    HwFunc.Delay(10);
    PinPulseUs(kProg106, 2, 100);
    HwFunc.Delay(10);
    SupplyPinSwitch(1, kRst106, 0, kRestLevel);
    HwFunc.Delay(10);
    HwFunc.FloatGroup(kData106Group, 0, 7);
    GangPinAT89Cx051Gang_106(0);
    return PollPin(kReady106, 1, 10, 1000);
}

int PgmCbAT89Cx051Gang_106() {
    if ((OpState.pgm_d & 0xFF) == kBlank) {
        NextAddrAT89Cx051Gang_106();
        return 1;
    }
    const int r = PgmByteAT89Cx051Gang_106();
    NextAddrAT89Cx051Gang_106();
    return r;
}

// The chips count from address 0: step them to the range's first byte.
void StepToChipStart() {
    for (std::uint32_t a = 0; a < ChipStart; ++a) NextAddrAT89Cx051Gang_106();
}

int PgmAT89Cx051Gang_106() {
    if (!GangPackage(kPins106)) return -1;
    PowerScope power = InitAT89Cx051Gang_106(kSetProgram);
    SetModeAT89Cx051Gang_106(kMode106Program);
    StepToChipStart();
    CellWriter w;
    w.Cell = [](std::uint32_t) { return PgmCbAT89Cx051Gang_106(); };
    return WalkProgram(DeviceRange(), w);
}

// Read-loop callback: the byte at the chip's counter, then the counter one on.
int RdCbAT89Cx051Gang_106() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kData106Group, 0, 7) & 0xFF);
    NextAddrAT89Cx051Gang_106();
    return 1;
}

int RdAT89Cx051Gang_106(int type) {
    if (!GangPackage(kPins106)) return -1;
    PowerScope power = InitAT89Cx051Gang_106(kSetRead);
    SetModeAT89Cx051Gang_106(kMode106Read);
    StepToChipStart();
    CellReader rd;
    rd.Issue = [](std::uint32_t) { return RdCbAT89Cx051Gang_106(); };
    return WalkRead(DeviceRange(), rd, type);
}

int IdAT89Cx051Gang_106() {
    if (!GangPackage(kPins106)) return -1;
    std::array<std::uint8_t, 3> sig{};
    {
        PowerScope power = InitAT89Cx051Gang_106(kSetRead);
        SetModeAT89Cx051Gang_106(kMode106Signature);
        for (auto& b : sig) {
            b = static_cast<std::uint8_t>(HwFunc.RdGroup(kData106Group, 0, 7) & 0xFF);
            NextAddrAT89Cx051Gang_106();
        }
    }
    IdRd = sig[0];
    IdRd2 = sig[1];
    return 1;
}

int EraAT89Cx051Gang_106() {
    if (!GangPackage(kPins106)) return -1;
    PowerScope power = InitAT89Cx051Gang_106(kSetProgram);
    SetModeAT89Cx051Gang_106(kMode106Erase);
    SupplyPinSwitch(1, kRst106, 1, pg.Vpp / 10);
    PinPulseUs(kProg106, 2, 10000);
    SupplyPinSwitch(1, kRst106, 0, kRestLevel);
    return 1;
}

constexpr std::array<int, 2> kLockModes106{kMode106Lock1, kMode106Lock2};

int SecAT89Cx051Gang_106() {
    const int level = svAT89Protect2.Get();
    if (level >= kProtect2None) return 1;
    if (!GangPackage(kPins106)) return -1;
    PowerScope power = InitAT89Cx051Gang_106(kSetProgram);
    OpState.pgm_d = kBlank;
    // A lock write whose ready line never returns fails Security.
    return M51LockSteps(level, static_cast<int>(kLockModes106.size()), [](int step) {
        SetModeAT89Cx051Gang_106(kLockModes106[static_cast<std::size_t>(step)]);
        return PgmByteAT89Cx051Gang_106();
    });
}

int OptionAt89() { return ShowDevOptionOf(kAlgo105); }

}  // namespace

void RegisterAt89Gang() {
    AlgoRecord r105;
    r105.Group = 2;
    r105.ReadId = IdAT89C5xGang_105;
    r105.Read = RdAT89C5xGang_105;
    r105.Program = PgmAT89C5xGang_105;
    r105.Erase = EraAT89C5xGang_105;
    r105.Security = SecAT89C5xGang_105;
    r105.Option = OptionAt89;
    AddAlgoRecord(AlgoTableId::M3, kAlgo105, r105);

    AlgoRecord r178;
    r178.Group = 2;
    r178.ReadId = Id8051Gang_178;
    r178.Read = Rd8051Gang_178;
    r178.Program = Pgm8051Gang_178;
    r178.Erase = Era8051Gang_178;
    r178.Security = Sec8051Gang_178;
    r178.Option = OptionAt89;
    AddAlgoRecord(AlgoTableId::M3, kAlgo178, r178);

    AlgoRecord r106;
    r106.Group = 2;
    r106.ReadId = IdAT89Cx051Gang_106;
    r106.Read = RdAT89Cx051Gang_106;
    r106.Program = PgmAT89Cx051Gang_106;
    r106.Erase = EraAT89Cx051Gang_106;
    r106.Security = SecAT89Cx051Gang_106;
    r106.Option = OptionAt89;
    AddAlgoRecord(AlgoTableId::M3, kAlgo106, r106);
}

}  // namespace fennick
