#include "algo/mcs51/watchdog_gang.h"

#include <array>
#include <cstdint>

#include "algo/mcs51/mcs51_gang.h"
#include "algo/mcs51/mcs51_socket.h"
#include "algo/mcs51/watchdog_por.h"
#include "catalogue/current_device.h"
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
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {
namespace {

constexpr int kAlgo330 = 330;
constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kAddrGroup = 0, kDataGroup = 1;
constexpr int kPlccAdapter = 82;
constexpr std::uint8_t kBlank = 0xFF;
constexpr std::uint32_t kErasePulseUs = 828000;

constexpr std::array<M51, 14> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5, M51::P1_6,
                                         M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3, M51::P2_4, M51::P2_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};

M51Layout layout = M51Layout::Dip40;

// Adapter 82 takes the 44-pin PLCC, the bare sockets the 40-pin DIP; any
// other package is refused before any supply.
bool PackageFits() { return GangPackage(CurDev.AdtNo == kPlccAdapter ? 44 : 40); }
int Pin(M51 line) { return M51Pin(line, layout); }

// P3.7, P3.6, P2.6, with the select lines the step wants.
struct Lines {
    int p37, p36, p26, select;
};
constexpr Lines kSignatureLines{0, 0, 0, kGangLinesHigh};  // socket 0 low for each read
constexpr Lines kCodeProgram{1, 1, 0, kGangLinesHigh};
constexpr Lines kCodeRead{1, 1, 0, kGangLinesHigh};  // socket SocketNo low for each read
constexpr Lines kWdtProgram{0, 0, 0, kGangLinesHigh};
constexpr std::array<Lines, 3> kLockLevels{{{1, 1, 1, kGangLinesHigh},   // "Lock Bit 1"
                                            {0, 0, 1, kGangLinesHigh},   // "Lock Bits 1,2"
                                            {0, 1, 1, kGangLinesLow}}};  // "Lock Bits 1,2,3"
constexpr Lines kEraseFirst{0, 0, 1, kGangLinesLow};
constexpr Lines kEraseSecond{1, 0, 1, kGangLinesLow};

void SetLines(const Lines& l) {
    HwFunc.SetPin(Pin(M51::P3_7), l.p37);
    HwFunc.SetPin(Pin(M51::P3_6), l.p36);
    HwFunc.SetPin(Pin(M51::P2_6), l.p26);
    GangSelect(l.select);
}

void Address(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 13, a & 0x3FFF); }

void OffGang_330() {
    HwFunc.SetPin(Pin(M51::P3_7), 1);
    HwFunc.SetPin(Pin(M51::P3_6), 1);
    HwFunc.SetPin(Pin(M51::P2_6), 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    GangClock(false);
    HwFunc.Reset();
    PowerDownSocket();
}

// Program, Erase and Security take op 1; no programming voltage, EA high.
PowerScope InitGang_330(int op) {
    GangBegin();
    OpState.BlankChkAfterEra = 1;
    layout = CurDev.AdtNo == kPlccAdapter ? M51Layout::Plcc44 : M51Layout::Dip40;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    GangSelect(kGangLinesHigh);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::Ea), 1);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    GangClock(true);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(Pin(M51::P2_6), 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    return PowerScope(OffGang_330);
}

std::uint8_t RdAtGang_330(std::uint32_t address) {
    Address(address);
    return GangReadData(kDataGroup, GangOnly(0), 20);
}

std::uint8_t RdSocketGang_330(int mask) { return GangReadData(kDataGroup, mask, 20, 10); }

int WaitRdyGang_330(std::uint32_t delay, int count) {
    for (int i = 0; i < count; ++i) {
        HwFunc.Delay(delay);
        if (HwFunc.RdPin(Pin(M51::P3_2)) == 1) return 1;
    }
    return -1;
}

// ALE/PROG held low until the chip is ready again; the byte is not read back here.
int HeldWrite(std::uint32_t delay, int count) {
    HwFunc.SetPin(Pin(M51::Ale), 0);
    const int r = WaitRdyGang_330(delay, count);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    return r;
}

int PgmByteGang_330() {
    if ((OpState.pgm_d & 0xFF) == kBlank) return 1;
    return HeldWrite(1, 200);
}

// The watchdog bit of one socket's chip (D3 of the byte at FCh).
int RdWdtPorGang_330(int socket) {
    SetLines(kSignatureLines);
    Address(kWdtPorAddr);
    GangSelect(GangOnly(socket));
    const int bit = HwFunc.RdPin(M51Pin(M51::P0_3, layout));
    GangSelect(kGangLinesHigh);
    return bit;
}

int PgmWdtPorGang_330() {
    return ProgramWdtPor([] { SetLines(kWdtProgram); }, [] { return HeldWrite(1, 200); });
}

const GangAddress kAddress{[](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 13, (a >> 8) & 0x3F); },
                           [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }};

int IdGang_330() {
    if (!PackageFits()) return -1;
    PowerScope power = InitGang_330(kSetRead);
    SetLines(kSignatureLines);
    const std::uint8_t maker = RdAtGang_330(0x30), device = RdAtGang_330(0x31);
    power.Off();
    IdRd = maker;
    IdRd2 = device;
    return 1;
}

int PgmGang_330() {
    if (!PackageFits()) return -1;
    PowerScope power = InitGang_330(kSetProgram);
    SetLines(kCodeProgram);
    int r = GangWalkProgram(DeviceRange(), kAddress, [] {
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
        return PgmByteGang_330();
    });
    if (r == 1) r = PgmWdtPorGang_330();
    return r;
}

int RdGang_330(int type) {
    if (!PackageFits()) return -1;
    PowerScope power = InitGang_330(kSetRead);
    SetLines(kCodeRead);
    int r = GangWalkRead(DeviceRange(), kAddress, RdSocketGang_330, true, type);
    if (r != 1) return r;
    // The watchdog bit of the chip being read, once its code is good.
    return WdtPorVerdict(type, RdWdtPorGang_330(GangSocketNo()), r);
}

// Only the level chosen is written, not the levels below it.
int SecGang_330() {
    const int level = svSecMode.Get();
    if (level < 0 || level >= static_cast<int>(kLockLevels.size())) return -1;
    if (!PackageFits()) return -1;
    PowerScope power = InitGang_330(kSetProgram);
    SetLines(kLockLevels[static_cast<std::size_t>(level)]);
    PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
    return 1;
}

int EraGang_330() {
    if (!PackageFits()) return -1;
    PowerScope power = InitGang_330(kSetProgram);
    SetLines(kEraseFirst);
    const int r = HeldWrite(1000, 3000);
    SetLines(kEraseSecond);
    PinPulseUs(Pin(M51::Ale), 2, kErasePulseUs);
    return r;
}

int OptionEncryption() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

void RegisterWatchdogGang() {
    AlgoRecord r;
    r.ReadId = IdGang_330;
    r.Read = RdGang_330;
    r.Program = PgmGang_330;
    r.Erase = EraGang_330;
    r.Security = SecGang_330;
    r.Option = OptionEncryption;
    AddAlgoRecord(AlgoTableId::M3, kAlgo330, r);
}

}  // namespace fennick
