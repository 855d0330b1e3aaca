// The 68HC705C8A group (algorithm 130). Reset is released with IRQ/VPP at
// the bootstrap level and the port pattern of the RAM download; the boot ROM
// takes the 176-byte routine over its serial input and starts it. The
// routine answers 0xAA, takes the mode bytes (read or program, pulse time,
// two parameters) and then requests: a 15-bit address, a command (0xA1 read,
// 0xA2 program), for a program request the data byte. A busy routine holds
// bit 0 of its answer port high.
#include "algo/mcu/hc705_ready.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "algo/mcu/hc_loader.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/own_address.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetupProgram = 1;
constexpr int kMsgSyncFail = 185;
constexpr std::uint8_t kReady = 0xAA;
constexpr std::uint8_t kModeRead = 0xC6, kModeProgram = 0xC7, kCmdRead = 0xA1, kCmdProgram = 0xA2;
constexpr int kRoutineItem = 170;
constexpr std::size_t kRoutineLength = 176;
constexpr int kBootstrapVpp = 100;  // IRQ/VPP level of the bootstrap ROM, 0.1 V
constexpr int kPkgDip = 0, kPkgPlcc = 1, kPkgQfp = 2;

struct Hc705C8SubAlgo {
    std::uint32_t total;
    HcRange r1, r2, r3;
    std::uint32_t blank, optAddr, optValue, p1, p2;
};
constexpr std::array<Hc705C8SubAlgo, 9> Hc705C8SubAlgoTbl = {{
    {4096, {0x0020, 0x004F}, {0x0100, 0x10FF}, {0x1FF0, 0x1FFF}, 0x00, 0x1FDF, 0x0A, 4, 5},
    {8192, {0x0020, 0x004F}, {0x0100, 0x1EFF}, {0x1FF4, 0x1FFF}, 0x00, 0x1FDF, 0x0A, 4, 5},
    {8192, {0x0020, 0x004F}, {0x0100, 0x1EFF}, {0x1FF0, 0x1FFF}, 0x00, 0x1FDF, 0x0A, 4, 5},
    {16384, {0x0020, 0x004F}, {0x0100, 0x3EFF}, {0x3FF0, 0x3FFF}, 0xFF, 0, 0xFF, 32, 33},
    {16384, {0x0020, 0x004F}, {0x0100, 0x3EFF}, {0x3FF0, 0x3FFF}, 0x00, 0x3FF1, 0x80, 4, 5},
    {16384, {0x0020, 0x004F}, {0x0100, 0x3EFF}, {0x3FF0, 0x3FFF}, 0xFF, 0, 0xFF, 32, 33},
    {16384, {0x0020, 0x004F}, {0x0100, 0x3EFF}, {0x3FF0, 0x3FFF}, 0x00, 0, 0x00, 32, 48},
    {32768, {0x0020, 0x004F}, {0x0100, 0x7EFF}, {0x7FF0, 0x7FFF}, 0xFF, 0, 0xFF, 32, 33},
    {32768, {0x0020, 0x004F}, {0x0100, 0x7EFF}, {0x7FF0, 0x7FFF}, 0x00, 0x7FDE, 0x03, 32, 48},
}};

// USB socket pins by package.
struct Hc705C8Pins {
    int kind;  // package kind
    int reset, vpp, heldHigh2;
    std::array<std::uint8_t, 15> address;  // group 0, bit 0 first
    std::array<std::uint8_t, 8> data;      // group 1
    std::array<std::uint8_t, 4> port;      // group 2
    int serial, strobe, heldHigh1, clock1, clock2;
};
constexpr Hc705C8Pins kDip40{kPkgDip, 5, 6, 7,
                             {15, 14, 13, 12, 11, 10, 9, 8, 32, 31, 30, 29, 28, 27, 26},
                             {16, 17, 18, 19, 20, 21, 22, 23}, {35, 36, 37, 38}, 33, 40, 41, 42, 43};
constexpr Hc705C8Pins kPlcc44{kPkgPlcc, 3, 4, 6,
                              {14, 13, 12, 11, 10, 9, 8, 7, 33, 32, 31, 30, 29, 28, 27},
                              {15, 16, 17, 18, 19, 21, 22, 23}, {36, 37, 38, 39}, 34, 41, 43, 44, 45};
constexpr Hc705C8Pins kQfp44{kPkgQfp, 5, 6, 7,
                             {15, 14, 13, 12, 11, 10, 9, 8, 34, 33, 32, 31, 29, 28, 27},
                             {16, 17, 18, 19, 20, 21, 22, 23}, {37, 38, 39, 40}, 35, 42, 43, 44, 45};
// The 44-pin PLCC of logic configuration 132 takes bit 4 of the data port
// from pin 20 and strobes on pin 42.
constexpr int kDownNo132 = 132;

struct LoaderState {
    const Hc705C8SubAlgo* row = nullptr;
    Hc705C8Pins usb{};
    int pins = 0, kind = 0;
    int vppPin = 0;
    int level = 0;
    std::vector<std::uint8_t> routine;
    // How the programming supply was switched on (0: not on).
    enum { kNone, kSupplyPin, kSupplyVpp } progSupply = kNone;
    int progPin = 0, progChannel = 0;
};
LoaderState s;

int ClassOf(std::uint32_t a) {
    const std::array<HcRange, 3> ranges{s.row->r1, s.row->r2, s.row->r3};
    return HcAddressClass(a, ranges);
}
bool Handled(std::uint32_t a) { return ClassOf(a) != kHcSkip; }

// The sub-algorithm row and the package, then the routine, before power.
bool Choose() {
    s.row = SubAlgo < Hc705C8SubAlgoTbl.size() ? &Hc705C8SubAlgoTbl[SubAlgo] : nullptr;
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    s.pins = pkg.PinCount;
    s.kind = pkg.PkgKind;
    const bool dip40 = s.pins == 40 && s.kind == kPkgDip;
    const bool plcc44 = s.pins == 44 && s.kind == kPkgPlcc;
    const bool qfp44 = s.pins == 44 && s.kind == kPkgQfp;
    if (!s.row || !(dip40 || plcc44 || qfp44)) {
        LogLine("Wrong setting!");
        return false;
    }
    s.usb = dip40 ? kDip40 : plcc44 ? kPlcc44 : kQfp44;
    if (plcc44 && CurDevEntry.DownNo == kDownNo132) {
        s.usb.data[4] = 20;
        s.usb.strobe = 42;
    }
    s.vppPin = plcc44 ? 4 : 6;
    auto routine = OpenLoaderItem(kRoutineItem, kRoutineLength, "68HC705 resident routine");
    if (!routine) return false;
    s.routine = std::move(*routine);
    return true;
}

int Level(int type) { return type == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV; }
std::uint8_t& BufAt(std::uint32_t a) { return Buffer8[a & 0xFFFF]; }
int Percent(std::uint32_t done) { return s.row->total ? static_cast<int>(done * 100 / s.row->total) : 0; }

// The programming supply of a program run: on the 44-pin parts of the
// first three sub-algorithms through a pin switch and a channel level.
void ProgSupplyOn() {
    if (s.pins == 44 && SubAlgo <= 2) {
        const bool fb = std::string_view(CurDevName).starts_with("MC68HC705C8AFB");
        s.progPin = fb ? 7 : 6;
        s.progChannel = fb ? 1 : 2;
        HwFunc.VppPin(s.progPin, 1);
        HwFunc.SetLevel(s.progChannel, pg.Vpp / 10);
        s.progSupply = LoaderState::kSupplyPin;
    } else {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        s.progSupply = LoaderState::kSupplyVpp;
    }
}

void ProgSupplyOff() {
    if (s.progSupply == LoaderState::kSupplyPin) {
        HwFunc.SetLevel(s.progChannel, 20);
        HwFunc.VppPin(s.progPin, 0);
    } else if (s.progSupply == LoaderState::kSupplyVpp) {
        HwFunc.VppOnOff(0, 20);
    }
    s.progSupply = LoaderState::kNone;
}

std::array<std::uint8_t, 4> ModeBytes(int type, std::uint32_t pulse) {
    return {type == kSetupProgram ? kModeProgram : kModeRead, static_cast<std::uint8_t>(pulse),
            static_cast<std::uint8_t>(s.row->p1), static_cast<std::uint8_t>(s.row->p2)};
}

// ---- Parallel-port models ----

void LptStrobe() {
    HwFunc.WrReg(3, 1);
    HwFunc.Delay(10);
    HwFunc.WrReg(3, 0);
    HwFunc.Delay(10);
}

void LptByte(std::uint8_t b) {
    HwFunc.WrReg(2, b);
    LptStrobe();
}

void LptRequest(std::uint32_t address, std::uint8_t command) {
    HwFunc.WrReg(2, static_cast<int>(address & 0xFF));
    HwFunc.WrReg(6, static_cast<int>((address >> 8) & 0xFF));
    LptStrobe();
    LptByte(command);
}

std::uint8_t LptRead() {
    HwFunc.WrReg(3, 1);
    HwFunc.Delay(20);
    const auto v = static_cast<std::uint8_t>(HwFunc.RdReg(0));
    HwFunc.WrReg(3, 0);
    return v;
}

int LptWait() { return RegReadyWait(0, kReady, 6000, 10); }

void LptPowerOff() {
    ProgSupplyOff();
    HwFunc.WrReg(0, 5);
    VppPinSwitch(s.vppPin, 0, 50);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, s.level);
}

int LptSetup(int type) {
    s.level = Level(type);
    OpState.blankchar = static_cast<int>(s.row->blank);
    const bool pullUp = SubAlgo == 3 || SubAlgo == 4 || SubAlgo == 8;
    HwFunc.SetPull(pullUp ? 1 : 0, s.level);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(3, 0);
    HwFunc.WrReg(0, 252);
    HwFunc.VccOnOff(1, s.level);
    HwFunc.DelayMs(10);
    VppPinSwitch(s.vppPin, 1, kBootstrapVpp);
    HwFunc.WrReg(5, 4);
    HwFunc.Delay(100);
    HwFunc.WrReg(0, 253);
    HwFunc.Delay(100);
    for (std::uint8_t b : s.routine) {
        HwFunc.Delay(150);
        HwFunc.WrReg(1, b);
        HwFunc.DelayMs(2);
    }
    HwFunc.Delay(100);
    if (HwFunc.RdReg(0) != kReady) {
        LogLine(" Timeout error!");
        if (s.row->optAddr) LogLine(" Secured device!");
        return -1;
    }
    for (std::uint8_t b : ModeBytes(type, static_cast<std::uint32_t>(pg.Tpwp / 1000))) LptByte(b);
    if (type == kSetupProgram) ProgSupplyOn();
    return 1;
}

template <typename Body>
int Lpt(int type, Body body) {
    if (!Choose()) return kFailure;
    s.progSupply = LoaderState::kNone;
    return RunLoaderOperation(LptPowerOff, LptSetup, type, body);
}

// ---- USB models ----

constexpr int kAddr = 0, kData = 1, kPort = 2;
constexpr int kLow = 0, kHigh = 1;

void UsbGroups() {
    for (auto& g : {kAddr, kData, kPort}) PinGroups[static_cast<std::size_t>(g)].fill(0);
    for (std::size_t i = 0; i < s.usb.address.size(); ++i) PinGroups[kAddr][i] = s.usb.address[i];
    for (std::size_t i = 0; i < s.usb.data.size(); ++i) PinGroups[kData][i] = s.usb.data[i];
    for (std::size_t i = 0; i < s.usb.port.size(); ++i) PinGroups[kPort][i] = s.usb.port[i];
}

void UsbByte(std::uint8_t b) {
    HwFunc.SetGroup(kAddr, 0, 7, b);
    PinPulseUs(s.usb.strobe, kPulseHighLow, 10);
    HwFunc.Delay(10);
}

void UsbRequest(std::uint32_t address, std::uint8_t command) {
    HwFunc.SetGroup(kAddr, 0, 14, address & 0x7FFF);
    HwFunc.Delay(5);
    PinPulseUs(s.usb.strobe, kPulseHighLow, 10);
    HwFunc.Delay(10);
    UsbByte(command);
}

void UsbQueueRead() {
    HwFunc.SetPin(s.usb.strobe, kHigh);
    HwFunc.Delay(35);
    HwFunc.RdGroup(kData, 0, 7);
    HwFunc.SetPin(s.usb.strobe, kLow);
    HwFunc.Delay(5);
}

void UsbPowerOff() {
    ProgSupplyOff();
    HwFunc.Delay(100);
    HwFunc.SetPin(s.usb.reset, kLow);
    HwFunc.SetPin(s.usb.heldHigh1, kHigh);
    VppPinSwitch(s.vppPin, 0, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, 0);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
    SetClkPin(s.usb.clock1, 0);
    SetClkPin(s.usb.clock2, 0);
}

int UsbSetup(int type) {
    ReadBackGroup(kData);
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    UsbGroups();
    s.level = Level(type);
    OpState.VCCP = s.level;
    OpState.blankchar = static_cast<int>(s.row->blank);
    HwFunc.SetPull(1, s.level);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.WrReg(9, 15);
    UsbSetClk(4000);
    HwFunc.WrReg(10, 110);
    HwFunc.WrReg(11, 0xFF);
    HwFunc.Delay(100);
    SetClkPin(s.usb.clock1, 1);
    SetClkPin(s.usb.clock2, 1);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(s.usb.serial, kHigh);
    HwFunc.SetPin(s.usb.strobe, kLow);
    HwFunc.SetPin(s.usb.reset, kLow);
    HwFunc.SetPin(s.usb.heldHigh1, kHigh);
    HwFunc.SetPin(s.usb.heldHigh2, kHigh);
    HwFunc.VccOnOff(1, s.level);
    HwFunc.DelayMs(10);
    VppPinSwitch(s.vppPin, 1, kBootstrapVpp);
    HwFunc.SetGroup(kPort, 0, 3, 4);
    HwFunc.SetPin(s.usb.reset, kHigh);
    UsbClkOut(s.usb.serial, 1);
    for (std::uint8_t b : s.routine) {
        HwFunc.WrReg(11, b);
        HwFunc.Delay(100);
    }
    HwFunc.SetPin(s.usb.serial, kHigh);
    UsbClkOut(s.usb.serial, 0);
    HwFunc.RdGroup(kData, 0, 7);
    if (UsbExecute() != 1) return -1;
    UsbRbIdx = 0;
    const int ready = static_cast<int>(HwFunc.GetGroup(kData, 0, 7) & 0xFF);
    DbgPrintf("Init() %02x", ready);
    if (ready != kReady) {
        LogMsgNo(kMsgSyncFail);
        return -1;
    }
    for (std::uint8_t b : ModeBytes(type, static_cast<std::uint32_t>(pg.Tpwp / 1000 * 2))) UsbByte(b);
    if (type == kSetupProgram) ProgSupplyOn();
    return 1;
}

template <typename Body>
int Usb(int type, Body body) {
    if (!Choose()) return kFailure;
    s.progSupply = LoaderState::kNone;
    // The ready waits are queued: a time-out among them fails the operation.
    return RunLatchedUsb(UsbPowerOff, UsbSetup, type, body);
}

}  // namespace

int Rd_130(int type) {
    return Lpt(type, [type] {
        SetBufPage(0);
        std::uint32_t done = 0;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
            if (!Handled(a)) continue;
            if ((a & 0xFF) == 0 && ShowProgressAt(a, Percent(done)) == kUserBreak) return kUserBreak;
            ++done;
            LptRequest(a, kCmdRead);
            OpState.read_d = LptRead();
            AtOwnAddress(a);
            if (HwFunc.RdVfy8(type) == -1) return kFailure;
        }
        return kSuccess;
    });
}

int Pgm_130() {
    return Lpt(kSetupProgram, [] {
        SetBufPage(0);
        std::uint32_t done = 0;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
            if (!Handled(a)) continue;
            if ((a & 0xF) == 0 && ShowProgressAt(a, Percent(done)) == kUserBreak) return kUserBreak;
            ++done;
            const std::uint8_t v = BufAt(a);
            if (v == s.row->blank) continue;
            AtOwnAddress(a);
            LptRequest(a, kCmdProgram);
            LptByte(v);
            if (LptWait() != 1) return kFailure;
        }
        return kSuccess;
    });
}

int Sec_130() {
    if (!Choose()) return kFailure;
    if (!s.row->optAddr) return LoaderNotAvailable("Security");
    return Lpt(kSetupProgram, [] {
        LptRequest(s.row->optAddr, kCmdProgram);
        LptByte(static_cast<std::uint8_t>(s.row->optValue));
        return LptWait() == 1 ? kSuccess : kFailure;
    });
}

int RdHC705C8Y2(int type) {
    return Usb(type, [type] {
        SetBufPage(0);
        const auto read = [] {
            UsbRequest(OpState.CurAddr, kCmdRead);
            UsbQueueRead();
            return 1;
        };
        return ReadHeldCells(read, Handled, type);
    });
}

int PgmHC705C8Y2() {
    return Usb(kSetupProgram, [] {
        SetBufPage(0);
        std::uint32_t done = 0;
        const auto wait = static_cast<int>(pg.Tpwp + 2000);
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
            if (!Handled(a)) continue;
            if ((a & 0x3F) == 0 && ShowProgressAt(a, Percent(done)) == kUserBreak) return kUserBreak;
            ++done;
            const std::uint8_t v = BufAt(a);
            if (v == s.row->blank) continue;
            AtOwnAddress(a);
            UsbRequest(a, kCmdProgram);
            UsbByte(v);
            PollPin(s.usb.data[0], kLow, 1, wait);
        }
        return kSuccess;
    });
}

int SecHC705C8Y2() {
    if (!Choose()) return kFailure;
    if (!s.row->optAddr) return LoaderNotAvailable("Security");
    return Usb(kSetupProgram, [] {
        UsbRequest(s.row->optAddr, kCmdProgram);
        UsbByte(static_cast<std::uint8_t>(s.row->optValue));
        PollPin(s.usb.data[0], kLow, 10, static_cast<int>(pg.Tpwp + 200));
        return kSuccess;
    });
}

void RegisterHc705Ready() {
    AlgoRecord a;
    a.Group = 6;
    a.Read = Rd_130;
    a.Program = Pgm_130;
    a.Security = Sec_130;
    AddAlgoRecord(AlgoTableId::Main, kAlgoHc705C8, a);
    AlgoRecord d;
    d.Group = 6;
    d.Read = RdHC705C8Y2;
    d.Program = PgmHC705C8Y2;
    d.Security = SecHC705C8Y2;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoHc705C8, d);
    RegisterHc705ReadyKin();
}

}  // namespace fennick
