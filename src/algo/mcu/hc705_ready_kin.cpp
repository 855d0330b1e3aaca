// The smaller 68HC705 members of the ready-byte family: algorithm 138 (an
// 8 KB part whose routine steps its own address), 146 (a 4 KB part with a
// mask-option byte at 0FFFh) and 136 (an 8 KB part with two option bytes,
// whose routine answers in nibbles on a 4-bit port). Each routine comes from
// the data file with a count byte (138, 146) or whole (136), answers a ready
// value and drops a ready bit while busy.
#include <array>
#include <cstdint>
#include <vector>

#include "algo/mcu/hc705_ready.h"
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
constexpr std::uint8_t kReady = 0xAA, kReadyNibble = 0x0A;
constexpr std::uint8_t kModeRead = 0xC6, kModeProgram = 0xC7;
constexpr std::uint8_t kCmdAddress = 0xA0, kCmdRead = 0xA1, kCmdProgram = 0xA2, kCmdOption = 0xA3;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;

int Level(int type) { return type == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV; }
std::uint8_t& BufAt(std::uint32_t a) { return Buffer8[a & 0xFFFF]; }

// A routine item sent with its count byte in front (item length + 1), which
// must fit the byte.
std::optional<std::vector<std::uint8_t>> CountedRoutine(int item, const char* what) {
    auto r = OpenLoaderItem(item, 0, what);
    if (!r) return std::nullopt;
    if (r->size() + 1 > 0xFF) {
        LogPrintf("The %s (data file item %d) is longer than its count byte can give.", what, item);
        return std::nullopt;
    }
    r->insert(r->begin(), static_cast<std::uint8_t>(r->size() + 1));
    return r;
}

// A byte as an asynchronous frame on a socket pin: start bit, eight data
// bits least significant first, each held for the bit time, then the line
// high.
void SerialFrame(int pin, std::uint8_t b, std::uint32_t bitUnits) {
    HwFunc.SetPin(pin, kLow);
    HwFunc.Delay(bitUnits);
    for (int i = 0; i < 8; ++i) {
        HwFunc.SetPin(pin, (b >> i) & 1);
        HwFunc.Delay(bitUnits);
    }
    HwFunc.SetPin(pin, kHigh);
}

// Handled addresses of a walk and the progress over them.
template <typename Select, typename Cell>
int Walk(std::uint32_t total, std::uint32_t every, Select select, Cell cell) {
    SetBufPage(0);
    std::uint32_t done = 0;
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        if (!select(a)) continue;
        if (a % every == 0 && ShowProgressAt(a, total ? static_cast<int>(done * 100 / total) : 0) == kUserBreak)
            return kUserBreak;
        ++done;
        AtOwnAddress(a);
        if (cell(a) != 1) return kFailure;
    }
    return kSuccess;
}

// Parallel-port models: the logic's ready bit (register 1, bit 0) low,
// read up to reads times after each delay.
int ReadyBitLow(int reads, std::uint32_t delay) {
    for (int i = 0; i < reads; ++i) {
        HwFunc.Delay(delay);
        if ((HwFunc.RdReg(1) & 1) == 0) return 1;
    }
    return -1;
}

// ==== Algorithm 138 ====

constexpr int kAlgo138 = 138, kItem138 = 167;
bool Sel138(std::uint32_t a) { return (a >= 0x0F00 && a <= 0x1F00) || (a >= 0x1FF0 && a <= 0x1FFF); }

struct S138 {
    std::vector<std::uint8_t> routine;
    int level = 0;
} s138;

void Strobe138() {
    HwFunc.WrReg(3, 1);
    HwFunc.Delay(20);
    HwFunc.WrReg(3, 0);
    HwFunc.Delay(50);
}

int Ready138() {
    for (int i = 0; i < 200; ++i)
        if ((HwFunc.RdReg(1) & 1) == 0) return 1;
    DbgPrintf("CheckReady Fail");
    return -1;
}

int Byte138(std::uint8_t b) {
    if (Ready138() != 1) return -1;
    HwFunc.WrReg(0, 123);
    HwFunc.WrReg(7, b);
    Strobe138();
    return 1;
}

int Address138(std::uint32_t a) {
    for (std::uint8_t b : {kCmdAddress, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8)})
        if (Byte138(b) != 1) return -1;
    return 1;
}

void PowerOff138() {
    HwFunc.WrReg(0, 0);
    HwFunc.VppOnOff(0, 50);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, s138.level);
    HwFunc.Delay(100);
    HwFunc.WrReg(1, 0);
}

int Setup138(int type) {
    s138.level = Level(type);
    OpState.blankchar = 0;
    HwFunc.SetPull(0, s138.level);
    HwFunc.SetLevels(0, 0, 100, 0);
    HwFunc.GndOnOff(1);
    HwFunc.WrReg(3, 0);
    HwFunc.WrReg(0, 122);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, s138.level);
    HwFunc.VppOnOff(1, type == kSetupProgram ? pg.Vpp / 10 : 100);
    HwFunc.WrReg(7, 14);
    HwFunc.WrReg(0, 127);
    for (std::uint8_t b : s138.routine) {
        HwFunc.WrReg(1, b);
        HwFunc.DelayMs(11);
    }
    const int ready = HwFunc.RdReg(0);
    DbgPrintf("Init() Ready:%02X", ready);
    if (ready != kReady) {
        LogMsgNo(kMsgSyncFail);
        return -1;
    }
    Strobe138();
    return 1;
}

template <typename Body>
int Lpt138(int type, Body body) {
    auto r = CountedRoutine(kItem138, "68HC705 resident routine");
    if (!r) return kFailure;
    s138.routine = std::move(*r);
    return RunLoaderOperation(PowerOff138, Setup138, type, body);
}

int Rd_138(int type) {
    return Lpt138(type, [type] {
        return Walk(0x1011, 256, Sel138, [type](std::uint32_t a) {
            // The routine steps its address: it is sent at each 256-byte
            // boundary and where the vectors begin.
            if (((a & 0xFF) == 0 || a == 0x1FF0 || a == ChipStart) && Address138(a) != 1) return -1;
            if (Byte138(kCmdRead) != 1) return -1;
            HwFunc.WrReg(0, 127);
            OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdReg(0) & 0xFF);
            return HwFunc.RdVfy8(type) == -1 ? -1 : 1;
        });
    });
}

int Pgm_138() {
    return Lpt138(kSetupProgram, [] {
        return Walk(0x1011, 16, Sel138, [](std::uint32_t a) {
            const std::uint8_t v = BufAt(a);
            if (v == 0) return 1;
            if (Address138(a) != 1 || Byte138(kCmdProgram) != 1 ||
                Byte138(static_cast<std::uint8_t>(pg.Tpwp / 1000)) != 1 || Byte138(v) != 1)
                return -1;
            HwFunc.Delay(100);
            return ReadyBitLow(pg.Tpwp / 50, 100);
        });
    });
}

// The USB record's data port is not given: its slots report so.
int RdHC705_138Y2(int) { return LoaderNotAvailable("Read on this programmer"); }
int PgmHC705_138Y2() { return LoaderNotAvailable("Program on this programmer"); }

// ==== Algorithm 146 ====

constexpr int kAlgo146 = 146, kItem146 = 168;
constexpr std::uint32_t kMaskOption = 0x0FFF;
bool Sel146(std::uint32_t a) { return (a >= 0x0FFF && a <= 0x1EFF) || (a >= 0x1FF4 && a <= 0x1FFF); }
std::uint8_t Blank146(std::uint32_t a) { return a == kMaskOption ? 0x00 : 0xFF; }

struct Pins146 {
    int reset, clock, strobe, serial, status, irq;
    std::array<std::uint8_t, 8> data;
    std::array<std::uint8_t, 4> high;
    int low;
};
constexpr Pins146 k146Dip{6, 9, 16, 19, 20, 11, {37, 38, 39, 40, 41, 42, 43, 44}, {7, 13, 15, 30}, 14};
constexpr Pins146 k146Plcc{16, 19, 26, 29, 30, 21, {6, 7, 8, 9, 10, 11, 12, 13}, {17, 23, 25, 43}, 24};

struct S146 {
    std::vector<std::uint8_t> routine;
    int level = 0;
    Pins146 pins{};
} s146;

bool Choose146(bool usb) {
    if (usb) {
        const int n = PinInfo(CurDev.PinStyle).PinCount;
        if (n != 40 && n != 42 && n != 44) {
            LogLine("Wrong setting!");
            return false;
        }
        s146.pins = n == 44 ? k146Plcc : k146Dip;
    }
    auto r = CountedRoutine(kItem146, "68HC705 resident routine");
    if (!r) return false;
    s146.routine = std::move(*r);
    return true;
}

void LptStrobe146() {
    HwFunc.WrReg(3, 1);
    HwFunc.Delay(10);
    HwFunc.WrReg(3, 0);
    HwFunc.Delay(20);
}
void LptByte146(std::uint8_t b) {
    HwFunc.WrReg(0, b);
    LptStrobe146();
}

void LptPowerOff146() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.VccOnOff(0, s146.level);
    HwFunc.WrReg(1, 0);
}

int LptSetup146(int type) {
    s146.level = Level(type);
    HwFunc.SetPull(0, 50);  // the pull level stays at 5.0 V
    HwFunc.GndOnOff(1);
    HwFunc.WrReg(3, 0);
    HwFunc.WrReg(2, 13);
    HwFunc.WrReg(1, 214);
    HwFunc.VccOnOff(1, s146.level);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    for (int count = 0; count < 5; ++count) {
        HwFunc.WrReg(1, 247);
        for (std::uint8_t b : s146.routine) {
            HwFunc.Delay(200);
            HwFunc.WrReg(5, b);
            HwFunc.DelayMs(3);
        }
        const int ready = HwFunc.RdReg(0);
        DbgPrintf("Init() Ready:%02X count:%d", ready, count);
        if (ready == kReady) return 1;
        HwFunc.WrReg(1, 246);
        HwFunc.DelayMs(10);
    }
    LogMsgNo(kMsgSyncFail);
    return -1;
}

template <typename Body>
int Lpt146(int type, Body body) {
    if (!Choose146(false)) return kFailure;
    return RunLoaderOperation(LptPowerOff146, LptSetup146, type, body);
}

std::uint8_t Pulse146(std::uint32_t a, bool usb) {
    if (a == kMaskOption) return usb ? 10 : 20;
    return static_cast<std::uint8_t>(pg.Tpwp / 1000);
}

int Rd_146(int type) {
    return Lpt146(type, [type] {
        return Walk(0x0F0D, 256, Sel146, [type](std::uint32_t a) {
            for (std::uint8_t b : {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8), kCmdRead})
                LptByte146(b);
            HwFunc.WrReg(1, 247);
            OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdReg(0) & 0xFF);
            OpState.blankchar = Blank146(a);
            return HwFunc.RdVfy8(type) == -1 ? -1 : 1;
        });
    });
}

int Pgm_146() {
    return Lpt146(kSetupProgram, [] {
        return Walk(0x0F0D, 16, Sel146, [](std::uint32_t a) {
            const std::uint8_t v = BufAt(a);
            if (a == kMaskOption) DbgPrintf("PgmLoop() Addr:%X pgm_d:%02X blankchar:%02X", a, v, Blank146(a));
            if (v == Blank146(a)) return 1;
            const std::uint8_t t = Pulse146(a, false);
            for (std::uint8_t b : {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8), kCmdProgram, t, v})
                LptByte146(b);
            HwFunc.Delay(100);
            return ReadyBitLow(t * 20, 100);
        });
    });
}

int Sec_146() {
    return Lpt146(kSetupProgram, [] {
        for (std::uint8_t b : {static_cast<std::uint8_t>(kMaskOption), static_cast<std::uint8_t>(kMaskOption >> 8),
                               kCmdProgram, std::uint8_t{50}, std::uint8_t{0x10}})
            LptByte146(b);
        return ReadyBitLow(1000, 100) == 1 ? kSuccess : kFailure;
    });
}

// USB: socket pins.
constexpr int kData146 = 0;

void UsbByte146(std::uint8_t b) {
    HwFunc.SetGroup(kData146, 0, 7, b);
    PinPulseUs(s146.pins.strobe, kPulseHighLow, 10);
    HwFunc.Delay(20);
}

void UsbPowerOff146() {
    HwFunc.SetPin(s146.pins.reset, kLow);
    HwFunc.SetPin(s146.pins.irq, kLow);
    HwFunc.VppOnOff(0, 50);
    HwFunc.VccOnOff(0, s146.level);
    SetClkPin(s146.pins.clock, 0);
}

int UsbSetup146(int type) {
    PinGroups[kData146].fill(0);
    for (std::size_t i = 0; i < 8; ++i) PinGroups[kData146][i] = s146.pins.data[i];
    // Each cell is compared with its own blank value: 00h for the
    // mask-option byte, FFh elsewhere.
    ReadBackGroup(kData146);
    USB_Func.ReadFunc = [group = USB_Func.ReadFunc] {
        OpState.blankchar = Blank146(OpState.CurAddr);
        return group();
    };
    USB_Func.VfyPage = 256;
    s146.level = Level(type);
    OpState.VCCP = s146.level;
    HwFunc.SetPull(1, s146.level);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    for (int p : s146.pins.high) HwFunc.SetPin(p, kHigh);
    HwFunc.SetPin(s146.pins.low, kLow);
    HwFunc.SetPin(s146.pins.serial, kHigh);
    HwFunc.SetPin(s146.pins.reset, kLow);
    UsbSetClk(4000);
    SetClkPin(s146.pins.clock, 1);
    HwFunc.VccOnOff(1, s146.level);
    HwFunc.SetPin(s146.pins.irq, kHigh);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.SetPin(s146.pins.irq, kFloat);
    for (int count = 0; count < 5; ++count) {
        HwFunc.SetPin(s146.pins.reset, kHigh);
        for (std::uint8_t b : s146.routine) {
            SerialFrame(s146.pins.serial, b, 105);
            UsbFlush();
            HwFunc.DelayMs(1);
        }
        HwFunc.FloatGroup(kData146, 0, 7);
        HwFunc.RdGroup(kData146, 0, 7);
        if (UsbExecute() != 1) return -1;
        UsbRbIdx = 0;
        const int ready = static_cast<int>(HwFunc.GetGroup(kData146, 0, 7) & 0xFF);
        DbgPrintf("Init() Ready:%02X count:%d", ready, count);
        if (ready == kReady) return 1;
        HwFunc.SetPin(s146.pins.reset, kLow);
    }
    LogMsgNo(kMsgSyncFail);
    return -1;
}

template <typename Body>
int Usb146(int type, Body body) {
    if (!Choose146(true)) return kFailure;
    return RunLatchedUsb(UsbPowerOff146, UsbSetup146, type, body);
}

int RdHC705_146Y2(int type) {
    return Usb146(type, [type] {
        const auto read = [] {
            const std::uint32_t a = OpState.CurAddr;
            for (std::uint8_t b : {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8), kCmdRead})
                UsbByte146(b);
            HwFunc.FloatGroup(kData146, 0, 7);
            HwFunc.SetPin(s146.pins.strobe, kHigh);
            HwFunc.Delay(20);
            HwFunc.RdGroup(kData146, 0, 7);
            HwFunc.SetPin(s146.pins.strobe, kLow);
            return 1;
        };
        return ReadHeldCells(read, Sel146, type);
    });
}

int PgmHC705_146Y2() {
    return Usb146(kSetupProgram, [] {
        return Walk(0x0F0D, 16, Sel146, [](std::uint32_t a) {
            const std::uint8_t v = BufAt(a);
            if (a == kMaskOption) DbgPrintf("PgmLoop() Addr:%X pgm_d:%02X blankchar:%02X", a, v, Blank146(a));
            if (v == Blank146(a)) return 1;
            const std::uint8_t t = Pulse146(a, true);
            for (std::uint8_t b : {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8), kCmdProgram, t, v})
                UsbByte146(b);
            HwFunc.Delay(100);
            PollPin(s146.pins.status, kLow, t, 1100);
            return 1;
        });
    });
}

int SecHC705_146Y2() {
    return Usb146(kSetupProgram, [] {
        for (std::uint8_t b : {static_cast<std::uint8_t>(kMaskOption), static_cast<std::uint8_t>(kMaskOption >> 8),
                               kCmdProgram, std::uint8_t{50}, std::uint8_t{0x10}})
            UsbByte146(b);
        PollPin(s146.pins.status, kLow, 6000, 10);
        return kSuccess;
    });
}

// ==== Algorithm 136 ====

constexpr int kAlgo136 = 136, kItem136 = 171;
constexpr std::size_t kLength136 = 224;
constexpr std::uint32_t kOption1 = 0x1FF0, kOption2 = 0x1FF1;
bool User136(std::uint32_t a) { return (a >= 0x0700 && a <= 0x1EFF) || (a >= 0x1FF2 && a <= 0x1FFF); }
bool Sel136(std::uint32_t a) { return User136(a) || a == kOption2; }

struct Timing136 {
    std::uint32_t first, second, third, bitUnits;
    int clockKHz, divider;
};
constexpr std::array<Timing136, 2> kTiming136{{{10, 20, 5, 105, 4000, 1000}, {30, 40, 20, 210, 2000, 2000}}};

struct S136 {
    std::vector<std::uint8_t> routine;
    int level = 0;
    const Timing136* t = nullptr;
    bool pins28 = false;
} s136;

constexpr int kNibble136 = 0, kCommand136 = 1;
constexpr int kSerial136 = 24, kStrobe136 = 23, kStatus136 = 22, kReset136 = 29;

bool Choose136(bool usb) {
    s136.t = SubAlgo < kTiming136.size() ? &kTiming136[SubAlgo] : nullptr;
    const int n = PinInfo(CurDev.PinStyle).PinCount;
    if (usb && (!s136.t || (n != 20 && n != 28))) {
        LogLine("Wrong setting!");
        return false;
    }
    s136.pins28 = n == 28;
    auto r = OpenLoaderItem(kItem136, kLength136, "68HC705 resident routine");
    if (!r) return false;
    s136.routine = std::move(*r);
    return true;
}

void LptByte136(std::uint8_t b) {
    HwFunc.WrReg(3, b);
    HwFunc.WrReg(2, 1);
    HwFunc.Delay(10);
    HwFunc.WrReg(2, 0);
    HwFunc.Delay(10);
}
int LptReady136(int reads) {
    HwFunc.Delay(100);
    for (int i = 0; i < reads; ++i) {
        if ((HwFunc.RdReg(1) & 1) == 0) return 1;
        HwFunc.Delay(10);
    }
    return -1;
}
void LptRequest136(std::uint32_t a, std::uint8_t command) {
    LptByte136(static_cast<std::uint8_t>(a));
    LptByte136(static_cast<std::uint8_t>(a >> 8));
    LptByte136(command);
}

void LptPowerOff136() {
    HwFunc.WrReg(0, 224);
    HwFunc.VppOnOff(0, 20);
    HwFunc.VccOnOff(0, s136.level);
}

int LptSetup136(int type) {
    s136.level = Level(type);
    OpState.blankchar = 0;
    HwFunc.SetPull(0, s136.level);
    HwFunc.GndOnOff(1);
    HwFunc.WrReg(2, 0);
    HwFunc.WrReg(0, 230);
    HwFunc.VccOnOff(1, s136.level);
    HwFunc.DelayMs(100);
    HwFunc.VppOnOff(1, type == kSetupProgram ? pg.Vpp / 10 : 100);
    HwFunc.WrReg(0, 231);
    for (std::uint8_t b : s136.routine) {
        HwFunc.Delay(150);
        HwFunc.WrReg(1, b);
        HwFunc.DelayMs(2);
    }
    HwFunc.WrReg(0, 243);
    const int ready = HwFunc.RdReg(0);
    DbgPrintf("Init() Ready:%02X", ready);
    if ((ready & 0x0F) != kReadyNibble) {
        LogMsgNo(kMsgSyncFail);
        return -1;
    }
    LptByte136(type == kSetupProgram ? kModeProgram : kModeRead);
    LptByte136(static_cast<std::uint8_t>(pg.Tpwp / 1000));
    return 1;
}

template <typename Body>
int Lpt136(int type, Body body) {
    if (!Choose136(false)) return kFailure;
    return RunLoaderOperation(LptPowerOff136, LptSetup136, type, body);
}

int Rd_136(int type) {
    return Lpt136(type, [type] {
        return Walk(0x1811, 256, Sel136, [type](std::uint32_t a) {
            LptRequest136(a, kCmdRead);
            int v = 0;
            for (int half = 0; half < 2; ++half) {
                HwFunc.WrReg(2, 1);
                HwFunc.Delay(30);
                v |= (HwFunc.RdReg(0) & 0x0F) << (4 * half);
                HwFunc.WrReg(2, 0);
            }
            OpState.read_d = static_cast<std::uint32_t>(v);
            return HwFunc.RdVfy8(type) == -1 ? -1 : 1;
        });
    });
}

int Pgm_136() {
    return Lpt136(kSetupProgram, [] {
        const int r = Walk(0x1811, 16, User136, [](std::uint32_t a) {
            const std::uint8_t v = BufAt(a);
            if (v == 0) return 1;
            LptRequest136(a, kCmdProgram);
            LptByte136(v);
            return LptReady136(pg.Tpwp / 10);
        });
        if (r != kSuccess) return r;
        LptRequest136(kOption2, kCmdOption);
        LptByte136(BufAt(kOption2));
        return LptReady136(1000) == 1 ? kSuccess : kFailure;
    });
}

int Sec_136() {
    return Lpt136(kSetupProgram, [] {
        LptRequest136(kOption1, kCmdOption);
        LptByte136(0x80);
        return LptReady136(1000) == 1 ? kSuccess : kFailure;
    });
}

// USB: a byte on the command port, the answer in two nibbles.
void UsbGroups136() {
    PinGroups[kNibble136].fill(0);
    PinGroups[kCommand136].fill(0);
    const std::array<std::uint8_t, 4> nibble{27, 26, 25, 24};
    const std::array<std::uint8_t, 8> cmd20{34, 15, 16, 17, 18, 19, 20, 21};
    const std::array<std::uint8_t, 8> cmd28{38, 11, 12, 13, 14, 15, 20, 21};
    for (std::size_t i = 0; i < 4; ++i) PinGroups[kNibble136][i] = nibble[i];
    for (std::size_t i = 0; i < 8; ++i) PinGroups[kCommand136][i] = s136.pins28 ? cmd28[i] : cmd20[i];
}

void UsbByte136(std::uint8_t b) {
    HwFunc.SetGroup(kCommand136, 0, 7, b);
    HwFunc.SetPin(kStrobe136, kHigh);
    HwFunc.Delay(s136.t->first);
    HwFunc.SetPin(kStrobe136, kLow);
    HwFunc.Delay(s136.t->first);
}

void UsbRequest136(std::uint32_t a, std::uint8_t command) {
    UsbByte136(static_cast<std::uint8_t>(a));
    UsbByte136(static_cast<std::uint8_t>(a >> 8));
    UsbByte136(command);
}

void UsbWait136(int count) { PollPin(kStatus136, kLow, 10, count); }

void UsbPowerOff136() {
    HwFunc.SetPin(kReset136, kLow);
    HwFunc.VppOnOff(0, 20);
    HwFunc.VccOnOff(0, s136.level);
    SetClkPin(s136.pins28 ? 35 : 31, 0);
}

int UsbSetup136(int type) {
    UsbGroups136();
    USB_Func.ReadFunc = [] {
        const auto lo = HwFunc.GetGroup(kNibble136, 0, 3) & 0x0F, hi = HwFunc.GetGroup(kNibble136, 0, 3) & 0x0F;
        OpState.read_d = static_cast<std::uint32_t>(lo | hi << 4);
        return OpState.read_d;
    };
    USB_Func.VfyPage = 256;
    s136.level = Level(type);
    OpState.VCCP = s136.level;
    OpState.blankchar = 0;
    HwFunc.SetPull(0, s136.level);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.SetPin(kReset136, kLow);
    HwFunc.SetPin(kSerial136, kHigh);
    HwFunc.SetPin(kStrobe136, kLow);
    UsbSetClk(s136.t->clockKHz);
    SetClkPin(s136.pins28 ? 35 : 31, 1);
    HwFunc.VccOnOff(1, s136.level);
    HwFunc.DelayMs(100);
    HwFunc.VppOnOff(1, type == kSetupProgram ? pg.Vpp / 10 : 100);
    HwFunc.SetPin(kReset136, kHigh);
    for (std::uint8_t b : s136.routine) {
        SerialFrame(kSerial136, b, s136.t->bitUnits);
        HwFunc.Delay(100);
    }
    HwFunc.FloatGroup(kNibble136, 0, 3);
    HwFunc.RdGroup(kNibble136, 0, 3);
    if (UsbExecute() != 1) return -1;
    UsbRbIdx = 0;
    const int ready = static_cast<int>(HwFunc.GetGroup(kNibble136, 0, 3) & 0x0F);
    DbgPrintf("Init() Ready:%02X", ready);
    if (ready != kReadyNibble) {
        LogMsgNo(kMsgSyncFail);
        return -1;
    }
    UsbByte136(type == kSetupProgram ? kModeProgram : kModeRead);
    UsbByte136(static_cast<std::uint8_t>(pg.Tpwp / (s136.t->divider / 2)));
    return 1;
}

template <typename Body>
int Usb136(int type, Body body) {
    if (!Choose136(true)) return kFailure;
    return RunLatchedUsb(UsbPowerOff136, UsbSetup136, type, body);
}

int RdHC705_136Y2(int type) {
    return Usb136(type, [type] {
        const auto read = [] {
            UsbRequest136(OpState.CurAddr, kCmdRead);
            for (int half = 0; half < 2; ++half) {
                HwFunc.SetPin(kStrobe136, kHigh);
                HwFunc.Delay(s136.t->second);
                HwFunc.RdGroup(kNibble136, 0, 3);
                HwFunc.SetPin(kStrobe136, kLow);
                HwFunc.Delay(s136.t->third);
            }
            return 1;
        };
        return ReadHeldCells(read, Sel136, type);
    });
}

int PgmHC705_136Y2() {
    return Usb136(kSetupProgram, [] {
        const int r = Walk(0x1811, 16, User136, [](std::uint32_t a) {
            const std::uint8_t v = BufAt(a);
            if (v == 0) return 1;
            UsbRequest136(a, kCmdProgram);
            UsbByte136(v);
            UsbWait136(pg.Tpwp / 10);
            return 1;
        });
        if (r != kSuccess) return r;
        UsbRequest136(kOption2, kCmdOption);
        UsbByte136(BufAt(kOption2));
        UsbWait136(1000);
        return kSuccess;
    });
}

int SecHC705_136Y2() {
    return Usb136(kSetupProgram, [] {
        UsbRequest136(kOption1, kCmdOption);
        UsbByte136(0x80);
        UsbWait136(1000);
        return kSuccess;
    });
}

}  // namespace

void RegisterHc705ReadyKin() {
    AlgoRecord a138;
    a138.Read = Rd_138;
    a138.Program = Pgm_138;
    AddAlgoRecord(AlgoTableId::Main, kAlgo138, a138);
    AlgoRecord d138;
    d138.Read = RdHC705_138Y2;
    d138.Program = PgmHC705_138Y2;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo138, d138);

    AlgoRecord a146;
    a146.Read = Rd_146;
    a146.Program = Pgm_146;
    a146.Security = Sec_146;
    AddAlgoRecord(AlgoTableId::Main, kAlgo146, a146);
    AlgoRecord d146;
    d146.Read = RdHC705_146Y2;
    d146.Program = PgmHC705_146Y2;
    d146.Security = SecHC705_146Y2;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo146, d146);

    AlgoRecord a136;
    a136.Group = 6;
    a136.Read = Rd_136;
    a136.Program = Pgm_136;
    a136.Security = Sec_136;
    AddAlgoRecord(AlgoTableId::Main, kAlgo136, a136);
    AlgoRecord d136;
    d136.Read = RdHC705_136Y2;
    d136.Program = PgmHC705_136Y2;
    d136.Security = SecHC705_136Y2;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo136, d136);
}

}  // namespace fennick
