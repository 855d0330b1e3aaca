#include "algo/mcs51/mcs51_gang_eprom.h"

#include <array>
#include <cstdint>

#include "algo/mcs51/mcs51_gang.h"
#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"

namespace fennick {
namespace {

constexpr int kAlgo100 = 100, kAlgo195 = 195, kAlgo101 = 101;
constexpr int kSetProgram = 1, kSetRead = 2, kSetSecurity = 6;
constexpr int kAddrGroup = 0, kDataGroup = 1;

// Socket pins of the 40-pin sockets (package pin n on socket pin n + 4).
constexpr M51Layout kLayout = M51Layout::Dip40;
constexpr int kPins = 40;  // no other package fits these sockets
int Pin(M51 line) { return M51Pin(line, kLayout); }
// Two lines of the gang board: pin 2 outside the package, high while code,
// encryption table and option register are programmed; P3.1 (socket pin 15)
// high while the chips are powered.
constexpr int kSocketPin2 = 2;
constexpr int kSocketPin15 = 15;

constexpr int kRestLevel = 50;   // 5.0 V on the programming channel between pulses
constexpr int kLowVccRaise = 4;  // algorithm 100: a supply of 3.5 V or less is raised by 0.4 V
constexpr int kLowVcc = 35;
constexpr int kPulseTrains = 25;  // attempts a byte, and pulses of a lock bit or table byte
constexpr std::uint32_t kRstLowFlag = 0x200;
constexpr std::uint32_t kOptionRegAddr = 0xFC;
// The option-register value the encryption dialog shows and edits.
std::uint8_t& OptionReg = OptionRegValue;
constexpr std::uint8_t kBlank = 0xFF;

// Lock status of algorithm 195: each bit 1 while its lock bit is unprogrammed.
constexpr std::uint8_t kLock1Bit = 0x80, kLock2Bit = 0x40, kLock3Bit = 0x08;
constexpr std::array<std::uint8_t, 3> kLockBitOfLevel{kLock1Bit, kLock2Bit, kLock3Bit};

// The mode lines, driven one by one; P2.7 comes from the socket select.
struct Lines {
    int p37, p36, p33, p26;
};
constexpr Lines kSignature{0, 0, 0, 0};
constexpr Lines kLockStatus{1, 0, 0, 0};  // algorithm 195
constexpr Lines kCodeProgram{1, 1, 1, 0};
constexpr Lines kCodeRead{1, 1, 1, 0};  // P3.3 goes low for each read
constexpr Lines kEncTable{1, 0, 1, 0};
constexpr Lines kOptionRegProgram{0, 0, 1, 0};
constexpr Lines kLock1{1, 1, 1, 1};
constexpr Lines kLock2{0, 0, 1, 1};
constexpr Lines kLock3{0, 1, 1, 1};  // with every select line low
// Algorithm 101.
constexpr Lines kCodeRead101{1, 1, 0, 0};
constexpr Lines kSecurity101{0, 0, 1, 1};

void SetLines(const Lines& l) {
    HwFunc.SetPin(Pin(M51::P3_7), l.p37);
    HwFunc.SetPin(Pin(M51::P3_6), l.p36);
    HwFunc.SetPin(Pin(M51::P3_3), l.p33);
    HwFunc.SetPin(Pin(M51::P2_6), l.p26);
}

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};

// Address group 0: A0..A15 (100, 195) or A0..A14 (101).
void PinGroups(int addrLines) {
    M51PinGroup(kAddrGroup, std::span<const M51>(kAddrLines).first(static_cast<std::size_t>(addrLines)), kLayout);
    M51PinGroup(kDataGroup, kDataLines, kLayout);
}

void Data(std::uint32_t v) { HwFunc.SetGroup(kDataGroup, 0, 7, v & 0xFF); }
void Address(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF); }

// ---- Algorithm 100 ----

void Off8051Gang_100() {
    HwFunc.VppPin(Pin(M51::Ea), 0);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    GangClock(false);
    HwFunc.SetPin(kSocketPin2, 0);
    HwFunc.SetPin(kSocketPin15, 0);
    PowerDownSocket();
}

PowerScope Init8051Gang_100(int op) {
    GangBegin();
    PinGroups(16);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(kRestLevel, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(3, 47);
    HwFunc.SetPin(kSocketPin15, 0);
    GangSelect(kGangLinesHigh);
    HwFunc.SetPin(Pin(M51::Rst), (CurDev.DevFlags & kRstLowFlag) ? 0 : 1);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Psen), 1);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    GangClock(true);
    HwFunc.SetPin(kSocketPin15, 1);
    HwFunc.DelayMs(100);
    if (OpState.VCCP <= kLowVcc) OpState.VCCP += kLowVccRaise;
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.VppPin(Pin(M51::Ea), 1);  // EA/VPP on channel 1, still at 5.0 V
    HwFunc.DelayMs(100);
    return PowerScope(Off8051Gang_100);
}

std::uint8_t RdSocket8051Gang_100(int mask) {
    HwFunc.SetPin(Pin(M51::P3_3), 0);
    const std::uint8_t v = GangReadData(kDataGroup, mask, 20);
    HwFunc.SetPin(Pin(M51::P3_3), 1);
    HwFunc.Delay(10);
    return v;
}

// The data lines are driven by the caller before each train.
void PgmPulses8051Gang_100(int count) {
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    for (int i = 0; i < count; ++i) {
        PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.Delay(10);
    }
    HwFunc.SetLevel(1, kRestLevel);
    HwFunc.Delay(10);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

int PgmByte8051Gang_100() {
    const auto want = static_cast<std::uint8_t>(OpState.pgm_d & 0xFF);
    if (want == kBlank) return 1;
    return GangByte(
        want, kPulseTrains,
        [want] {
            Data(want);
            PgmPulses8051Gang_100(pg.Retry);
            return 1;
        },
        [](int j) { return RdSocket8051Gang_100(GangOnly(j)); });
}

const GangAddress kAddress16{[](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); },
                             [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }};
const GangAddress kAddress15{[](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 14, (a >> 8) & 0x7F); },
                             [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }};

int ProgramCode() {
    SetLines(kCodeProgram);
    return GangResult(GangWalkProgram(DeviceRange(), kAddress16, PgmByte8051Gang_100));
}

int ReadCode(int type) {
    SetLines(kCodeRead);
    return GangWalkRead(DeviceRange(), kAddress16, RdSocket8051Gang_100, true, type);
}

int Pgm8051Gang_100() {
    if (!GangPackage(kPins)) return -1;
    PowerScope power = Init8051Gang_100(kSetProgram);
    HwFunc.SetPin(kSocketPin2, 1);
    return ProgramCode();
}

int Rd8051Gang_100(int type) {
    if (!GangPackage(kPins)) return -1;
    PowerScope power = Init8051Gang_100(kSetRead);
    return ReadCode(type);
}

// The lock steps of a level: lock bit 1, then 2 unless the level is 0, then
// 3 for level 2, each with its own select lines. Algorithm 100 (pin2) also
// takes socket pin 2 low for lock bit 3; 195 leaves that pin released.
template <class Train>
void LockSteps(int level, bool pin2, Train train) {
    SetLines(kLock1);
    GangSelect(kGangLinesHigh);
    train();
    if (level != 0) {
        SetLines(kLock2);
        train();
    }
    if (level == 2) {
        SetLines(kLock3);
        if (pin2) HwFunc.SetPin(kSocketPin2, 0);
        GangSelect(kGangLinesLow);
        train();
    }
    GangSelect(kGangLinesHigh);
}

int Sec8051Gang_100() {
    if (!GangPackage(kPins)) return -1;
    OpState.pgm_d = kBlank;
    PowerScope power = Init8051Gang_100(kSetProgram);
    OpState.ChkAfterSec = 0;
    OpState.secchar = kBlank;
    Data(kBlank);
    LockSteps(svSecMode.Get(), true, [] { PgmPulses8051Gang_100(kPulseTrains); });
    return 1;
}

// Every table byte is addressed and put on the data lines; bytes 0xFF stay
// unprogrammed. Address bits 0..7 (100) or all 16 (195).
void WriteEncTable(int addrBits) {
    SetLines(kEncTable);
    GangSelect(kGangLinesHigh);
    M51WriteEncTable([](int, std::uint8_t) { PgmPulses8051Gang_100(kPulseTrains); },
                     [addrBits](int i, std::uint8_t key) {
                         UpdateProgress(static_cast<std::uint32_t>(i));
                         HwFunc.SetGroup(kAddrGroup, 0, addrBits - 1, static_cast<std::uint64_t>(i));
                         Data(key);
                     });
}

int PgmEncTable100Gang() {
    if (!GangPackage(kPins)) return -1;
    PowerScope power = Init8051Gang_100(kSetProgram);
    HwFunc.SetPin(kSocketPin2, 1);
    WriteEncTable(8);
    return 1;
}

// ---- Algorithm 195 ----

void Off8051Gang_195() {
    HwFunc.VppPin(Pin(M51::Ea), 0);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    GangClock(false);
    HwFunc.DelayMs(100);
    PowerDownSocket();
}

// The lock status of socket 0 at address 0.
std::uint8_t RdLock8051Gang_195() {
    SetLines(kLockStatus);
    Address(0);
    return GangReadData(kDataGroup, GangOnly(0), 20);
}

// Powers the chips (under the caller's scope); -1 for a secured chip except
// for op 6 (ReadId and Security).
int Init8051Gang_195(int op) {
    GangBegin();
    PinGroups(16);
    OpState.ChkAfterSec = 0;
    OpState.VCCP = op == kSetProgram || op == kSetSecurity ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(kRestLevel, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    GangSelect(kGangLinesHigh);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    GangClock(true);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.VppPin(Pin(M51::Ea), 1);
    HwFunc.Delay(20);
    const std::uint8_t status = RdLock8051Gang_195();
    if (op == kSetSecurity) return 1;
    const bool l1 = !(status & kLock1Bit), l2 = !(status & kLock2Bit), l3 = !(status & kLock3Bit);
    if (l1 && l2 && l3)
        LogPrintf(" Device secured!(Lock Bits 1,2,3)");
    else if (l1 && l2)
        LogPrintf(" Device secured!(Lock Bits 1,2)");
    else if (l1)
        LogPrintf(" Device secured!(Lock Bit 1)");
    const std::uint8_t all = kLock1Bit | kLock2Bit | kLock3Bit;
    return (status & all) == all ? 1 : -1;
}

int Id8051Gang_195() {
    if (!GangPackage(kPins)) return -1;
    PowerScope power(Off8051Gang_195);
    Init8051Gang_195(kSetSecurity);
    SetLines(kSignature);
    std::array<std::uint8_t, 2> id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        Address(0x30 + static_cast<std::uint32_t>(i));
        id[i] = GangReadData(kDataGroup, GangOnly(0), 20);
    }
    IdRd = id[0];
    IdRd2 = id[1];
    return 1;
}

int Pgm8051Gang_195() {
    if (!GangPackage(kPins)) return -1;
    PowerScope power(Off8051Gang_195);
    if (Init8051Gang_195(kSetProgram) != 1) return -1;
    return ProgramCode();
}

int Rd8051Gang_195(int type) {
    if (!GangPackage(kPins)) return -1;
    PowerScope power(Off8051Gang_195);
    if (Init8051Gang_195(kSetRead) != 1) return -1;
    return ReadCode(type);
}

int Sec8051Gang_195() {
    if (!GangPackage(kPins)) return -1;
    PowerScope power(Off8051Gang_195);
    Init8051Gang_195(kSetSecurity);
    Data(kBlank);
    const int level = svSecMode.Get();
    LockSteps(level, false, [] { PgmPulses8051Gang_100(pg.Retry); });
    const std::uint8_t status = RdLock8051Gang_195();
    power.Off();
    if (level < 0 || level > 2) return -1;
    return (status & kLockBitOfLevel[static_cast<std::size_t>(level)]) == 0 ? 1 : -1;
}

int PgmEncTable195Gang() {
    if (!GangPackage(kPins)) return -1;
    PowerScope power(Off8051Gang_195);
    if (Init8051Gang_195(kSetProgram) != 1) return -1;
    WriteEncTable(16);
    return 1;
}

// ---- Algorithm 101 ----

void Off8051Gang_101() {
    GangSelect(kGangLinesHigh);
    HwFunc.VppPin(Pin(M51::Ea), 0);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndPin(Pin(M51::Psen), 0);
    GangClock(false);
    PowerDownSocket();
}

PowerScope Init8051Gang_101(int op) {
    GangBegin();
    PinGroups(15);
    // The sequencer reads every byte back as FFh after a good Security.
    OpState.ChkAfterSec = 1;
    OpState.secchar = kBlank;
    OpState.AddrMod = 16;
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    GangSelect(kGangLinesHigh);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    GangClock(true);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    SupplyPinSwitch(1, Pin(M51::Ea), 1, kRestLevel);
    HwFunc.DelayMs(10);
    HwFunc.SetGroup(kAddrGroup, 0, 14, 0);
    return PowerScope(Off8051Gang_101);
}

std::uint8_t RdSocket8051Gang_101(int mask) { return GangReadData(kDataGroup, mask, 10, 10); }

// The programming voltage rises in two steps, 1.0 V apart.
void PgmPulse8051Gang_101() {
    HwFunc.SetLevel(1, pg.Vpp / 10 - 10);
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.SetLevel(1, kRestLevel);
    HwFunc.Delay(10);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

int PgmByte8051Gang_101() {
    const auto want = static_cast<std::uint8_t>(OpState.pgm_d & 0xFF);
    if (want == kBlank) return 1;
    return GangByte(
        want, pg.Retry,
        [want] {
            Data(want);
            PgmPulse8051Gang_101();
            return 1;
        },
        [](int j) { return RdSocket8051Gang_101(GangOnly(j)); });
}

int Pgm8051Gang_101() {
    if (!GangPackage(kPins)) return -1;
    PowerScope power = Init8051Gang_101(kSetProgram);
    SetLines(kCodeProgram);
    return GangResult(GangWalkProgram(DeviceRange(), kAddress15, PgmByte8051Gang_101));
}

int Rd8051Gang_101(int type) {
    if (!GangPackage(kPins)) return -1;
    PowerScope power = Init8051Gang_101(kSetRead);
    SetLines(kCodeRead101);
    return GangWalkRead(DeviceRange(), kAddress15, RdSocket8051Gang_101, false, type);
}

int Sec8051Gang_101() {
    if (!GangPackage(kPins)) return -1;
    PowerScope power = Init8051Gang_101(kSetProgram);
    SetLines(kSecurity101);
    GangSelect(kGangLinesHigh);
    Data(kBlank);
    PgmPulse8051Gang_101();
    return 1;
}

int OptionEncryption() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

int RdOptionRegGang() {
    if (!GangPackage(kPins)) return -1;
    PowerScope power = Init8051Gang_100(kSetRead);
    SetLines(kSignature);
    // Socket 0 stays selected for the four bytes, each read straight after its address.
    GangSelect(GangOnly(0));
    auto at = [](std::uint32_t a) {
        Address(a);
        return static_cast<int>(HwFunc.RdGroup(kDataGroup, 0, 7) & 0xFF);
    };
    const int maker = at(0x30), model = at(0x31), ext = at(0x60), reg = at(kOptionRegAddr);
    GangSelect(kGangLinesHigh);
    LogPrintf("Manufacturer    : %02X", maker);
    LogPrintf("Model           : %02X", model);
    LogPrintf("Extension       : %02X", ext);
    LogPrintf("Option Register : %02X", reg);
    OptionReg = static_cast<std::uint8_t>(reg);
    return 1;
}

int PgmOptionRegGang() {
    if (!GangPackage(kPins)) return -1;
    {
        PowerScope power = Init8051Gang_100(kSetProgram);
        HwFunc.SetPin(kSocketPin2, 1);
        SetLines(kOptionRegProgram);
        Data(OptionReg);
        Address(kOptionRegAddr);
        GangSelect(kGangLinesHigh);
        PgmPulses8051Gang_100(kPulseTrains);
    }
    LogPrintf("Program Option Register ok!");
    return 1;
}

void RegisterMcs51GangEprom() {
    AlgoRecord r100;
    r100.Group = 6;
    r100.Read = Rd8051Gang_100;
    r100.Program = Pgm8051Gang_100;
    r100.Security = Sec8051Gang_100;
    r100.Option = OptionEncryption;
    AddAlgoRecord(AlgoTableId::M3, kAlgo100, r100);
    RegisterEncryptRoutine(kAlgo100, true, PgmEncTable100Gang);

    AlgoRecord r195;
    r195.Group = 6;
    r195.ReadId = Id8051Gang_195;
    r195.Read = Rd8051Gang_195;
    r195.Program = Pgm8051Gang_195;
    r195.Security = Sec8051Gang_195;
    r195.Option = OptionEncryption;
    AddAlgoRecord(AlgoTableId::M3, kAlgo195, r195);
    RegisterEncryptRoutine(kAlgo195, true, PgmEncTable195Gang);

    AlgoRecord r101;
    r101.Group = 8;
    r101.Read = Rd8051Gang_101;
    r101.Program = Pgm8051Gang_101;
    r101.Security = Sec8051Gang_101;
    AddAlgoRecord(AlgoTableId::M3, kAlgo101, r101);
}

}  // namespace fennick
