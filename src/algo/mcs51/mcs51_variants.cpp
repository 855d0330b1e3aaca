#include "algo/mcs51/mcs51_variants.h"

#include <array>
#include <deque>

#include "algo/mcs51/mcs51_socket.h"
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
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;
constexpr int kRestLevel = 50;  // 5.0 V on the programming channel between pulses
constexpr int kVppChannel = 1;
constexpr int kLowVccRaise = 4, kLowVcc = 35;  // a supply of 3.5 V or less is raised by 0.4 V
constexpr std::uint32_t kRstLowFlag = 0x200;   // RST held low while programming
constexpr int kLockPulses = 25;
constexpr std::uint8_t kSecuredValue = 0xFF;  // every byte of a secured part reads this
constexpr int kPackagePins = 40;

// ---- 101: the 40-pin DIP, one pulse a try ----

// Mode codes on P3.7, P3.6, P3.3, P2.6, P2.7 (bit 0 to bit 4).
constexpr int kMode101Read = 19, kMode101Program = 23, kMode101Security = 28;
constexpr std::uint32_t kLongPulseUs = 10000;  // from this width on, queued program pages shrink
constexpr int kLongPulsePage = 16;
constexpr int kClock101KHz = 2000;

constexpr std::array<M51, 15> kAddr101{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4,
                                       M51::P1_5, M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1,
                                       M51::P2_2, M51::P2_3, M51::P2_4, M51::P2_5, M51::P3_4};
constexpr std::array<M51, 8> kData101{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                      M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 5> kMode101{M51::P3_7, M51::P3_6, M51::P3_3, M51::P2_6, M51::P2_7};

int Pin101(M51 line) { return M51Pin(line, M51Layout::Dip40); }

std::uint32_t RdBack8051_101() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// Any other package would take the 40-pin wiring on the wrong pins: refused
// before any supply.
bool Package8051(int expected) {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == expected) return true;
    LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
    return false;
}

void Off8051_101() {
    HwFunc.SetPin(Pin101(M51::P2_7), 1);
    HwFunc.VppPin(Pin101(M51::Ea), 0);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndPin(Pin101(M51::Psen), 0);
    SetClkPin(Pin101(M51::Xtal1), 0);
    PowerDownSocket();
}

// Set-up and power-up (op 1 program-type, 2 read-type) under the caller's
// power scope.
void Init8051_101(int op) {
    USB_Func.ReadFunc = RdBack8051_101;
    USB_Func.VfyPage = 256;
    const int page = pg.Tpwp >= static_cast<int>(kLongPulseUs) ? kLongPulsePage : 256;
    USB_Func.PgmPage = page;
    OpState.Page = static_cast<std::uint32_t>(page);
    // The sequencer reads the part after a good Security: every byte 0xFF.
    OpState.ChkAfterSec = 1;
    OpState.secchar = kSecuredValue;
    OpState.AddrMod = 16;
    M51PinGroup(kAddrGroup, kAddr101, M51Layout::Dip40);
    M51PinGroup(kDataGroup, kData101, M51Layout::Dip40);
    M51PinGroup(kModeGroup, kMode101, M51Layout::Dip40);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin101(M51::P2_7), 1);
    HwFunc.SetPin(Pin101(M51::Rst), 1);
    HwFunc.SetPin(Pin101(M51::Ale), 1);
    HwFunc.SetPin(Pin101(M51::Xtal1), 0);
    if (!LptDirect) UsbSetClk(kClock101KHz);
    SetClkPin(Pin101(M51::Xtal1), 1);
    HwFunc.GndPin(Pin101(M51::Psen), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    SupplyPinSwitch(kVppChannel, Pin101(M51::Ea), 1, kRestLevel);
    HwFunc.DelayMs(10);
}

void Mode101(int code) { HwFunc.SetGroup(kModeGroup, 0, 4, static_cast<std::uint64_t>(code)); }

void RdStrobe8051_101() {
    HwFunc.SetPin(Pin101(M51::P2_7), 0);
    HwFunc.Delay(10);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin101(M51::P2_7), 1);
    HwFunc.Delay(10);
}

// One PROG pulse of pg.Tpwp with the programming voltage on EA/VPP.
int PgmPulse8051_101() {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.SetLevel(kVppChannel, pg.Vpp / 10);
    HwFunc.Delay(10);
    PinPulseUs(Pin101(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.SetLevel(kVppChannel, kRestLevel);
    HwFunc.Delay(10);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    return 1;
}

void AddrHigh101(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 14, (a >> 8) & 0x7F); }
void AddrLow101(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

int Pgm8051_101() {
    if (!Package8051(kPackagePins)) return -1;
    PowerScope power(Off8051_101);
    Init8051_101(kSetProgram);
    Mode101(kMode101Program);
    PulseSteps steps;
    steps.BatchSetup = AddrHigh101;
    steps.CellSetup = AddrLow101;
    steps.Pulse = PgmPulse8051_101;
    steps.AfterPulse = RdStrobe8051_101;
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

int Rd8051_101(int type) {
    if (!Package8051(kPackagePins)) return -1;
    PowerScope power(Off8051_101);
    Init8051_101(kSetRead);
    Mode101(kMode101Read);
    CellReader rd;
    rd.SetAddress = AddrHigh101;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        AddrLow101(a);
        RdStrobe8051_101();
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

int Sec8051_101() {
    if (!Package8051(kPackagePins)) return -1;
    PowerScope power(Off8051_101);
    Init8051_101(kSetProgram);
    Mode101(kMode101Security);
    OpState.pgm_d = 0xFF;
    PgmPulse8051_101();
    return UsbFlush() == 1 ? 1 : -1;
}

// ---- 123: low address on P3, mode on two port-1 lines, P2.6 and P2.7 ----

constexpr int kAdapter123 = 82;
constexpr std::uint32_t kShiftedLayoutFlag = 0x100;  // adapter 82: the second column
constexpr int kClockReg = 12;
constexpr int kLockReg = 9;

// The socket pins of one layout.
struct Layout123 {
    int m1, m2, rst, a0;
    std::array<int, 7> a1to7;
    int xtal2, xtal1;
    std::array<int, 5> a8to12;
    int p26, p27, psen, ale, ea;
    std::array<int, 8> d7to0;
};
constexpr std::array<Layout123, 3> kLayouts123{{
    // Adapter 82, device flag bit 8 clear.
    {7,
     8,
     15,
     16,
     {17, 18, 19, 20, 21, 22, 23},
     24,
     25,
     {27, 28, 29, 30, 31},
     33,
     34,
     35,
     36,
     37,
     {38, 39, 40, 41, 42, 43, 44, 45}},
    // Adapter 82, device flag bit 8 set.
    {6,
     7,
     12,
     13,
     {15, 16, 17, 18, 19, 20, 21},
     22,
     23,
     {26, 27, 28, 29, 30},
     32,
     33,
     34,
     35,
     37,
     {38, 39, 40, 41, 42, 43, 44, 45}},
    // Any other adapter: the 40-pin DIP.
    {7,
     8,
     13,
     14,
     {15, 16, 17, 18, 19, 20, 21},
     22,
     23,
     {25, 26, 27, 28, 29},
     31,
     32,
     33,
     34,
     35,
     {36, 37, 38, 39, 40, 41, 42, 43}},
}};

// The mode lines M1, M2, P2.6, P2.7 of each step.
struct Lines123 {
    int m1, m2, p26, p27;
};
constexpr Lines123 kSig123{0, 0, 0, 1}, kCode123{1, 1, 0, 1}, kEnc123{0, 1, 0, 1}, kLock1_123{1, 1, 1, 1},
    kLock2_123{0, 0, 1, 1};
constexpr std::array<std::uint32_t, 3> kSigAddr123{0x30, 0x31, 0x32};

const Layout123* lay = &kLayouts123[2];

std::uint32_t RdBack8051_123() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// The layout of the current device: by adapter and device flag.
const Layout123& LayoutOf123() {
    if (CurDev.AdtNo != kAdapter123) return kLayouts123[2];
    return kLayouts123[(CurDev.DevFlags & kShiftedLayoutFlag) ? 1 : 0];
}

constexpr int kEightSocketModel = 3;

// A device without the adapter takes the 40-pin layout: only a 40-pin
// package fits it. The eight-socket programmer is refused before anything
// is powered: there every chip's P2.7 is its socket-select line, which
// these routines never write, so no chip could be read or programmed.
bool Package123() {
    if (HwModel == kEightSocketModel) {
        LogPrintf("-%s: the eight-socket programmer cannot run this algorithm (its sockets take P2.7 from the "
                  "socket-select line).",
                  CurDevName.c_str());
        return false;
    }
    return CurDev.AdtNo == kAdapter123 || Package8051(kPackagePins);
}

void Lines(const Lines123& l) {
    HwFunc.SetPin(lay->m1, l.m1);
    HwFunc.SetPin(lay->m2, l.m2);
    HwFunc.SetPin(lay->p26, l.p26);
    HwFunc.SetPin(lay->p27, l.p27);
}

void Off8051_123() {
    HwFunc.VppPin(lay->ea, 0);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.WrReg(kClockReg, 0);
    HwFunc.Reset();
    PowerDownSocket();
}

void RdStrobe8051_123() {
    HwFunc.SetPin(lay->p27, 0);
    HwFunc.Delay(20);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(lay->p27, 1);
    HwFunc.Delay(10);
}

// The byte at an address now, on both kinds of programmer; -1 when the
// transfer failed.
int RdByte8051_123(std::uint32_t address) {
    HwFunc.SetGroup(kAddrGroup, 0, 12, address & 0x1FFF);
    RdStrobe8051_123();
    if (!LptDirect && UsbRdData(RdBack8051_123) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

// The signature bytes go to the debug trace; they are not compared.
void RdSig8051_123() {
    HwFunc.SetPin(lay->m1, kSig123.m1);
    HwFunc.SetPin(lay->m2, kSig123.m2);
    HwFunc.SetPin(lay->p26, kSig123.p26);
    std::array<int, 3> sig{};
    for (std::size_t i = 0; i < sig.size(); ++i) sig[i] = RdByte8051_123(kSigAddr123[i]) & 0xFF;
    DbgPrintf("%02x %02x %02x", sig[0], sig[1], sig[2]);
}

void Init8051_123(int op) {
    USB_Func.ReadFunc = RdBack8051_123;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    lay = &LayoutOf123();
    auto& addr = PinGroups[kAddrGroup];
    addr.fill(0);
    addr[0] = static_cast<std::uint8_t>(lay->a0);
    for (std::size_t i = 0; i < lay->a1to7.size(); ++i) addr[1 + i] = static_cast<std::uint8_t>(lay->a1to7[i]);
    for (std::size_t i = 0; i < lay->a8to12.size(); ++i) addr[8 + i] = static_cast<std::uint8_t>(lay->a8to12[i]);
    auto& data = PinGroups[kDataGroup];
    data.fill(0);
    for (std::size_t i = 0; i < lay->d7to0.size(); ++i) data[7 - i] = static_cast<std::uint8_t>(lay->d7to0[i]);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(kRestLevel, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(lay->p27, 1);
    HwFunc.SetPin(lay->rst, (CurDev.DevFlags & kRstLowFlag) ? 0 : 1);
    HwFunc.SetPin(lay->psen, 1);
    HwFunc.SetPin(lay->xtal1, 0);
    HwFunc.WrReg(kClockReg, 1);
    SetClkPin(lay->xtal1, 1);
    HwFunc.DelayMs(100);
    if (OpState.VCCP <= kLowVcc) OpState.VCCP += kLowVccRaise;
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(lay->ale, 1);
    // PSEN goes to ground: its driver lets go of the high level first.
    HwFunc.SetPin(lay->psen, 0);
    HwFunc.GndPin(lay->psen, 1);
    HwFunc.VppPin(lay->ea, 1);
    HwFunc.DelayMs(100);
    RdSig8051_123();
}

// count PROG pulses with the programming voltage on EA/VPP.
void PgmPulses8051_123(int count) {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.SetLevel(kVppChannel, pg.Vpp / 10);
    HwFunc.Delay(10);
    for (int i = 0; i < count; ++i) {
        PinPulseUs(lay->ale, 2, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.Delay(10);
    }
    HwFunc.SetLevel(kVppChannel, kRestLevel);
    HwFunc.Delay(10);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

void AddrHigh123(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 12, (a >> 8) & 0x1F); }
void AddrLow123(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

int Pgm8051_123() {
    if (!Package123()) return -1;
    PowerScope power(Off8051_123);
    Init8051_123(kSetProgram);
    Lines(kCode123);
    PulseSteps steps;
    steps.BatchSetup = AddrHigh123;
    steps.CellSetup = AddrLow123;
    steps.Pulse = [] {
        PgmPulses8051_123(pg.Retry);
        return 1;
    };
    // Program verify compares the bytes as the chip gives them.
    steps.AfterPulse = RdStrobe8051_123;
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

int Rd8051_123(int type) {
    if (!Package123()) return -1;
    PowerScope power(Off8051_123);
    Init8051_123(kSetRead);
    Lines(kCode123);
    std::deque<std::uint32_t> issued;
    CellReader rd;
    rd.SetAddress = AddrHigh123;
    rd.addrBlock = 256;
    rd.Issue = [&](std::uint32_t a) {
        AddrLow123(a);
        RdStrobe8051_123();
        issued.push_back(a);
        return 1;
    };
    // Code reads are decoded on both kinds of programmer, by the cell's device address.
    rd.Value = [&] {
        const std::uint32_t a = issued.empty() ? 0 : issued.front();
        if (!issued.empty()) issued.pop_front();
        const std::uint32_t raw = LptDirect ? (OpState.read_d & 0xFF) : RdBack8051_123();
        return static_cast<std::uint32_t>(M51DecodeRead(static_cast<std::uint8_t>(raw), a));
    };
    return WalkRead(DeviceRange(), rd, type);
}

int Sec8051_123() {
    if (!Package123()) return -1;
    OpState.ChkAfterSec = 0;
    OpState.secchar = kSecuredValue;
    OpState.pgm_d = 0xFF;
    PowerScope power(Off8051_123);
    Init8051_123(kSetProgram);
    HwFunc.WrReg(kLockReg, 0xFF);
    Lines(kLock1_123);
    PgmPulses8051_123(kLockPulses);
    // Levels 1 and 2 both give lock bits 1 and 2: the part has no third.
    if (svSecMode.Get() != 0) {
        Lines(kLock2_123);
        PgmPulses8051_123(kLockPulses);
    }
    return UsbFlush() == 1 ? 1 : -1;
}

int PgmEnc_123() {
    if (!Package123()) return -1;
    PowerScope power(Off8051_123);
    Init8051_123(kSetProgram);
    Lines(kEnc123);
    const int size = std::clamp(static_cast<int>(pg.EncSize), 0, static_cast<int>(sizeof(EncTable)));
    for (int i = 0; i < size; ++i) {
        OpState.CurAddr = static_cast<std::uint32_t>(i);
        UpdateProgress(OpState.CurAddr);
        AddrLow123(OpState.CurAddr);
        OpState.pgm_d = EncTable[i];
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d);
        // A blank key byte is left unprogrammed.
        if (EncTable[i] != 0xFF) PgmPulses8051_123(kLockPulses);
    }
    return UsbFlush() == 1 ? 1 : -1;
}

int Option8051_123() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

void RegisterMcs51Variants() {
    AlgoRecord r101;
    r101.Group = 8;
    r101.Read = Rd8051_101;
    r101.Program = Pgm8051_101;
    r101.Security = Sec8051_101;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMcs51OnePulse, r101);

    AlgoRecord r123;
    r123.Group = 6;
    r123.Read = Rd8051_123;
    r123.Program = Pgm8051_123;
    r123.Security = Sec8051_123;
    r123.Option = Option8051_123;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMcs51PortThree, r123);
    RegisterEncryptRoutine(kAlgoMcs51PortThree, false, PgmEnc_123);
    // The eight-socket model binds this record too; its routines refuse it.
    RegisterEncryptRoutine(kAlgoMcs51PortThree, true, PgmEnc_123);
}

}  // namespace fennick
