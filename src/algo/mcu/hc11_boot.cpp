// The 68HC11 bootstrap loader. After reset in bootstrap mode (MODA and MODB
// low) the boot ROM takes 0xFF, which sets its baud rate, and then as many
// routine bytes as the part has RAM. The routine puts 0xAA on the byte port
// and takes requests: argument low byte, high byte, command. Reads answer on
// the port; program and erase requests end with 0xAA again (the status bit
// on the USB models). EPROM bytes need the programming supply.
#include "algo/mcu/hc11_boot.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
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

constexpr int kSetupProgram = 1, kSetupStore = 2;
constexpr int kMsgSyncFail = 185;
constexpr std::uint8_t kReady = 0xAA;
constexpr std::uint8_t kSyncByte = 0xFF;
constexpr std::uint8_t kCmdRead = 0xA1, kCmdEprom = 0xA2, kCmdEeprom = 0xA3, kCmdBulkErase = 0xA4,
                       kCmdEraseConfig = 0xA5, kCmdTiming = 0xA6;
constexpr std::uint8_t kSecuredConfig = 0xF7;  // NOSEC (bit 3) programmed
constexpr std::uint16_t kBootRomWord = 0xBFD4;
constexpr int kUploadAttempts = 4;

struct Hc11SubAlgo {
    std::uint32_t upload, config, total;
    HcRange eeprom, epromA, epromB;
    std::uint32_t romAddr, romWord;
};

// By SubAlgo; 8 and 9 are empty.
constexpr std::array<Hc11SubAlgo, 17> Hc11SubAlgoTbl = {{
    {256, 0x103F, 2048, {0xF800, 0xFFFF}, {}, {}, 0xBFD4, 0x0000},
    {256, 0x103F, 512, {0xB600, 0xB7FF}, {}, {}, 0, 0x0000},
    {512, 0x103F, 512, {0xB600, 0xB7FF}, {}, {}, 0xBFD4, 0xE9E9},
    {768, 0x103F, 512, {0xB600, 0xB7FF}, {}, {}, 0xBFD4, 0xE9E9},
    {768, 0x003F, 640, {0x0D80, 0x0FFF}, {}, {}, 0xBFD4, 0x044B},
    {512, 0x103F, 512, {0xB600, 0xB7FF}, {}, {}, 0xBFD4, 0x764C},
    {1024, 0, 640, {0x0D80, 0x0FFF}, {}, {}, 0, 0x0000},
    {1024, 0x103F, 512, {0xFE00, 0xFFFF}, {}, {}, 0, 0x0000},
    {},
    {},
    {192, 0, 4096, {}, {}, {0xF000, 0xFFFF}, 0xBFD4, 0x71D3},
    {512, 0x103F, 12800, {0xB600, 0xB7FF}, {}, {0xD000, 0xFFFF}, 0xBFD4, 0x71E9},
    {768, 0x103F, 20992, {0xB600, 0xB7FF}, {0x9000, 0xAFFF}, {0xD000, 0xFFFF}, 0xBFBE, 0xCBF4},
    {768, 0x003F, 25216, {0x0D80, 0x0FFF}, {}, {0xA000, 0xFFFF}, 0xBFD4, 0x744B},
    {512, 0x103F, 16384, {0xB600, 0xB7FF}, {}, {0xC000, 0xFFFF}, 0xBFD4, 0x764C},
    {1024, 0, 32768, {0x0D80, 0x0FFF}, {}, {0x8000, 0xFFFF}, 0, 0x0000},
    {1024, 0x003F, 33408, {0x0D80, 0x0FFF}, {}, {0x8000, 0xFFFF}, 0xBFD4, 0x744B},
}};

// Routine item of the data file by SubAlgo.
int RoutineItem(int subAlgo) {
    switch (subAlgo) {
        case 4: case 6: case 13: case 15: case 16: return 161;
        case 3: case 12: return 162;
        case 10: return 163;
        case 7: return 164;
        default: return 160;
    }
}

// USB socket pins by package pin count (and SubAlgo where a count has
// several layouts): status group 1 and data group 0, bit 0 first.
struct Hc11Pins {
    int pins;
    std::initializer_list<int> subAlgos;  // empty: every other SubAlgo
    int reset, strobe, clock, serial, modeA, modeB;
    std::array<std::uint8_t, 8> status;  // 0 past the last pin
    std::array<std::uint8_t, 8> data;
};
const Hc11Pins kHc11Pins[] = {
    {40, {}, 17, 26, 43, 19, 41, 40, {39, 38, 37, 36, 35, 34, 33, 32}, {6, 7, 8, 9, 10, 11, 12, 13}},
    {44, {}, 16, 25, 45, 18, 43, 42, {41, 40, 39, 38, 37, 36, 35, 34}, {5, 6, 7, 8, 9, 10, 11, 12}},
    {48, {}, 39, 1, 29, 42, 25, 24, {16, 15, 14, 13, 12, 11, 10, 9}, {31, 32, 33, 34, 35, 36, 37, 38}},
    {52, {}, 34, 9, 23, 36, 20, 19, {48, 47, 46, 45, 44, 43, 42, 41}, {26, 27, 28, 29, 30, 31, 32, 33}},
    {64, {2, 11}, 31, 41, 20, 34, 16, 13, {10}, {22, 24, 25, 26, 27, 28, 29, 30}},
    {64, {5, 14}, 32, 41, 18, 36, 15, 13, {1}, {21, 22, 23, 24, 25, 26, 27, 28}},
    {68, {5, 14}, 36, 10, 20, 38, 23, 24, {47, 46, 45, 44, 43, 42, 41, 40}, {48, 26, 27, 28, 29, 30, 31, 32}},
    {68, {16}, 20, 9, 18, 23, 22, 21, {26, 27, 28, 29, 30, 31, 32, 33}, {41, 42, 43, 44, 45, 46, 47, 48}},
    {68, {}, 31, 10, 21, 39, 23, 24, {45, 44, 43, 42, 41, 40, 46, 47}, {18, 17, 48, 26, 27, 28, 29, 30}},
    {84, {4, 13}, 20, 9, 18, 23, 22, 21, {26, 27, 28, 29, 30, 31, 32, 43}, {41, 42, 43, 44, 45, 46, 47, 48}},
    {84, {}, 21, 9, 18, 23, 22, 10, {26, 27, 28, 29, 30, 31, 32, 33}, {41, 42, 43, 44, 45, 46, 47, 48}},
};

// USB timing set: programmer clock, timing unit of the routine's counts and
// the slow factor of the byte transfers.
struct Hc11Timing {
    int clockKHz, unit, slow;
};
constexpr Hc11Timing kFast{8000, 380, 1}, kSlow{4000, 190, 2};

struct LoaderState {
    const Hc11SubAlgo* row = nullptr;
    const Hc11Pins* usb = nullptr;
    Hc11Timing timing = kFast;
    std::vector<std::uint8_t> routine;
    int level = 0;
    bool statusHigh = false;  // the 64-pin parts of SubAlgo 5 and 14 signal done with bit 0 high
};
LoaderState s;

std::array<HcRange, 3> Ranges() { return {s.row->eeprom, s.row->epromA, s.row->epromB}; }
int ClassOf(std::uint32_t a) { return HcAddressClass(a, Ranges(), s.row->config); }

const Hc11Pins* UsbPinsFor(int pins, int subAlgo) {
    for (const Hc11Pins& p : kHc11Pins) {
        if (p.pins != pins) continue;
        if (p.subAlgos.size() == 0) return &p;
        for (int a : p.subAlgos)
            if (a == subAlgo) return &p;
    }
    return nullptr;
}

// The SubAlgo row, the package layout (USB) and the routine, before any
// supply: an unlisted SubAlgo or package gives "Wrong setting!".
bool Choose(bool usb) {
    s.row = SubAlgo < Hc11SubAlgoTbl.size() && Hc11SubAlgoTbl[SubAlgo].upload ? &Hc11SubAlgoTbl[SubAlgo] : nullptr;
    s.usb = nullptr;
    if (s.row && usb) s.usb = UsbPinsFor(PinInfo(CurDev.PinStyle).PinCount, SubAlgo);
    if (!s.row || (usb && !s.usb)) {
        LogLine("Wrong setting!");
        return false;
    }
    s.statusHigh = usb && s.usb->pins == 64 && (SubAlgo == 5 || SubAlgo == 14);
    s.timing = SubAlgo == 2 || SubAlgo == 10 || SubAlgo == 11 ? kSlow : kFast;
    auto routine = OpenLoaderItem(RoutineItem(SubAlgo), s.row->upload, "68HC11 bootstrap routine");
    if (!routine) return false;
    s.routine = std::move(*routine);
    return true;
}

int Level(int type) { return type == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV; }

std::uint8_t& BufAt(std::uint32_t a) { return Buffer8[a & 0xFFFF]; }

int Percent(std::uint32_t done) { return s.row->total ? static_cast<int>(done * 100 / s.row->total) : 0; }

// ---- Parallel-port models: the logic image behind registers 0, 1, 2, 6 ----

void LptSend(std::uint8_t b) {
    HwFunc.WrReg(6, b);
    HwFunc.Delay(20);
    HwFunc.WrReg(0, 3);
    HwFunc.Delay(10);
    HwFunc.WrReg(0, 2);
    HwFunc.Delay(20);
}

void LptCommand(std::uint32_t argument, std::uint8_t command) {
    LptSend(static_cast<std::uint8_t>(argument));
    LptSend(static_cast<std::uint8_t>(argument >> 8));
    LptSend(command);
}

std::uint8_t LptReadByte() {
    HwFunc.WrReg(1, 3);
    HwFunc.WrReg(0, 3);
    HwFunc.Delay(20);
    const auto v = static_cast<std::uint8_t>(HwFunc.RdReg(6));
    HwFunc.WrReg(0, 2);
    HwFunc.Delay(10);
    HwFunc.WrReg(1, 1);
    HwFunc.Delay(10);
    return v;
}

int LptWait() {
    if (RegReadyWait(0, kReady, 6000, 10) != 1) return -1;
    HwFunc.Delay(20);
    return 1;
}

void LptPowerOff() {
    HwFunc.WrReg(1, 3);
    HwFunc.WrReg(0, 0);
    HwFunc.VccOnOff(0, 20);
}

int Init_120(int type) {
    s.level = Level(type);
    HwFunc.SetPull(1, s.level);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(0, 0);
    HwFunc.WrReg(1, 3);
    HwFunc.VccOnOff(1, s.level);
    HwFunc.DelayMs(10);
    bool ready = false;
    for (int attempt = 0; attempt < kUploadAttempts && !ready; ++attempt) {
        HwFunc.WrReg(0, 2);
        HwFunc.DelayMs(1);
        HwFunc.WrReg(2, kSyncByte);
        HwFunc.DelayUs(2000);
        for (std::uint8_t b : s.routine) {
            HwFunc.WrReg(2, b);
            HwFunc.DelayUs(2000);
        }
        HwFunc.Delay(100);
        ready = HwFunc.RdReg(0) == kReady;
        if (!ready) {
            HwFunc.WrReg(0, 0);
            HwFunc.DelayMs(1);
        }
    }
    if (!ready) {
        LogLine(" Time out error!");
        return -1;
    }
    // The boot ROM word, read three times; only the routine's settling needs it.
    for (int i = 0; i < 3; ++i) {
        LptCommand(kBootRomWord, kCmdRead);
        LptReadByte();
        LptCommand(kBootRomWord + 1, kCmdRead);
        LptReadByte();
    }
    return 1;
}

template <typename Body>
int Lpt(int type, Body body) {
    if (!Choose(false)) return kFailure;
    return RunLoaderOperation(LptPowerOff, Init_120, type, body);
}

// ---- USB models: the socket pins, the serial transmitter of registers 9-11 ----

constexpr int kData = 0, kStatus = 1;
constexpr int kLow = 0, kHigh = 1;

void UsbGroups() {
    PinGroups[kData].fill(0);
    PinGroups[kStatus].fill(0);
    for (std::size_t i = 0; i < 8; ++i) {
        PinGroups[kData][i] = s.usb->data[i];
        PinGroups[kStatus][i] = s.usb->status[i];
    }
}

std::uint32_t F(std::uint32_t units) { return units * static_cast<std::uint32_t>(s.timing.slow); }

void UsbSend(std::uint8_t b) {
    HwFunc.SetGroup(kData, 0, 7, b);
    HwFunc.Delay(F(10));
    HwFunc.SetPin(s.usb->strobe, kHigh);
    HwFunc.Delay(F(15));
    HwFunc.SetPin(s.usb->strobe, kLow);
    HwFunc.Delay(F(20));
}

void UsbCommand(std::uint32_t argument, std::uint8_t command) {
    UsbSend(static_cast<std::uint8_t>(argument));
    UsbSend(static_cast<std::uint8_t>(argument >> 8));
    UsbSend(command);
    HwFunc.Delay(F(20));
}

void UsbQueueRead() {
    HwFunc.FloatGroup(kData, 0, 7);
    HwFunc.SetPin(s.usb->strobe, kHigh);
    HwFunc.Delay(F(25));
    HwFunc.RdGroup(kData, 0, 7);
    HwFunc.SetPin(s.usb->strobe, kLow);
    HwFunc.Delay(F(15));
}

// One byte read at once (set-up and CONFIG): -1 when the transfer failed.
int UsbReadNow(std::uint32_t address) {
    UsbCommand(address, kCmdRead);
    UsbQueueRead();
    if (UsbExecute() != 1) return -1;
    UsbRbIdx = 0;
    return static_cast<int>(HwFunc.GetGroup(kData, 0, 7) & 0xFF);
}

void UsbWait() {
    UsbFlush();
    HwFunc.Delay(100);
    PollPin(s.usb->status[0], s.statusHigh ? 1 : 0, 100, 1000);
    HwFunc.Delay(F(20));
}

void UsbPowerOff() {
    HwFunc.FloatGroup(kData, 0, 7);
    HwFunc.SetPin(s.usb->reset, kLow);
    HwFunc.VccOnOff(0, 20);
    UsbClkOut(s.usb->clock, 0);
    UsbFlush();
}

bool ReadyAnswer(int v) {
    if (s.usb->pins == 64) return ((v & 1) != 0) == s.statusHigh;
    return v == kReady;
}

int InitHC711xxY2(int type) {
    ReadBackGroup(kData);
    USB_Func.VfyPage = 128;
    OpState.AddrMod = 16;
    UsbGroups();
    if (s.usb->serial == 18) HwFunc.WrReg(9, 1);
    if (s.usb->serial == 23) HwFunc.WrReg(9, 2);
    s.level = Level(type);
    OpState.VCCP = s.level;
    HwFunc.SetPull(1, s.level);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    UsbSetClk(s.timing.clockKHz);
    // Bit time of the boot ROM's serial line in microseconds: 128 at 8 MHz,
    // 256 at 4 MHz (E clock / 256 baud).
    const int divisor = 10000 / ((s.timing.clockKHz * 10 / 4) / 256);
    DbgPrintf("Page:%d SubAlgo:%d SubAlgo1:%d freq:%d", pg.Page, SubAlgo, SubAlgo1, divisor);
    HwFunc.WrReg(10, divisor - 2);
    HwFunc.WrReg(11, 0xFF);
    UsbClkOut(s.usb->clock, 1);
    UsbClkOut(s.usb->serial, 1);
    for (int pin : {s.usb->modeA, s.usb->modeB, s.usb->strobe, s.usb->reset}) HwFunc.SetPin(pin, kLow);
    HwFunc.DelayMs(10);
    HwFunc.VccOnOff(1, s.level);
    HwFunc.DelayMs(10);
    bool ready = false;
    for (int count = 0; count < kUploadAttempts && !ready; ++count) {
        HwFunc.SetPin(s.usb->reset, kHigh);
        HwFunc.DelayMs(1);
        HwFunc.WrReg(11, kSyncByte);
        HwFunc.DelayUs(100);
        for (std::uint8_t b : s.routine) {
            HwFunc.WrReg(11, b);
            HwFunc.DelayUs(100);
        }
        HwFunc.Delay(100);
        HwFunc.RdGroup(kStatus, 0, 7);
        if (UsbExecute() != 1) return -1;
        UsbRbIdx = 0;
        const int v = static_cast<int>(HwFunc.GetGroup(kStatus, 0, 7) & 0xFF);
        DbgPrintf("Init() Count:%d read_d:%02x", count, v);
        ready = ReadyAnswer(v);
        if (!ready) {
            HwFunc.SetPin(s.usb->reset, kLow);
            HwFunc.DelayMs(1);
        }
    }
    if (!ready) {
        LogMsgNo(kMsgSyncFail);
        return -1;
    }
    for (int i = 0; i < 3; ++i) {
        const int hi = UsbReadNow(kBootRomWord);
        const int lo = UsbReadNow(kBootRomWord + 1);
        if (hi < 0 || lo < 0) return -1;
        DbgPrintf("*Data:%04x, Chip:%04x", s.row->romWord, hi << 8 | lo);
    }
    return 1;
}

template <typename Body>
int Usb(int type, Body body) {
    if (!Choose(true)) return kFailure;
    // The completion waits are queued: their time-outs count before the result.
    return RunLatchedUsb(UsbPowerOff, InitHC711xxY2, type, body);
}

// The loop of Program on both transports: the timing count and the command
// change wherever a range is entered (its low bound, or the first address of
// a run that starts inside it), bytes of 0xFF are never sent, and CONFIG is
// programmed last.
struct ProgramSteps {
    std::function<void(std::uint32_t, std::uint8_t)> command;
    std::function<void(std::uint8_t)> send;
    std::function<int()> wait;
    std::function<void()> afterEepromTiming;
    std::uint32_t eepromTiming, epromTiming;
    std::uint32_t progressEvery;
};

int ProgramLoop(std::uint32_t first, std::uint32_t last, const ProgramSteps& p, bool logConfig) {
    SetBufPage(0);
    std::uint8_t inForce = 0;
    int inForceClass = 0;
    std::uint32_t done = 0;
    for (std::uint32_t a = first; a <= last; ++a) {
        const int cls = ClassOf(a);
        if (cls == kHcSkip) continue;
        if (a % p.progressEvery == 0) {
            const int r = ShowProgressAt(a, Percent(done));
            if (r == kUserBreak) return kUserBreak;
        }
        ++done;
        if (cls != inForceClass) {
            inForceClass = cls;
            if (cls == 1) {
                p.command(p.eepromTiming, kCmdTiming);
                if (p.afterEepromTiming) p.afterEepromTiming();
                inForce = kCmdEeprom;
            } else {
                p.command(p.epromTiming, kCmdTiming);
                inForce = kCmdEprom;
            }
        }
        AtOwnAddress(a);
        const std::uint8_t v = BufAt(a);
        if (v == 0xFF) continue;
        p.command(a, inForce);
        p.send(v);
        if (p.wait() != 1) return kFailure;
    }
    if (s.row->config) {
        const std::uint8_t v = BufAt(s.row->config);
        if (logConfig) DbgPrintf("PgmHC711xxY2() Config pgm_d:%02x", v);
        p.command(p.eepromTiming, kCmdTiming);
        p.command(s.row->config, kCmdEeprom);
        p.send(v);
        if (p.wait() != 1) return kFailure;
    }
    return kSuccess;
}

}  // namespace

int Rd_120(int type) {
    return Lpt(type, [type] {
        SetBufPage(0);
        if (s.row->config) {
            LptCommand(s.row->config, kCmdRead);
            const std::uint8_t v = LptReadByte();
            if (type == kSetupStore) BufAt(s.row->config) = v;
        }
        std::uint32_t done = 0;
        for (std::uint32_t a = 0; a <= 0xFFFF; ++a) {
            if (ClassOf(a) == kHcSkip) continue;
            if ((a & 0xFF) == 0 && ShowProgressAt(a, Percent(done)) == kUserBreak) return kUserBreak;
            ++done;
            LptCommand(a, kCmdRead);
            OpState.read_d = LptReadByte();
            AtOwnAddress(a);
            if (HwFunc.RdVfy8(type) == -1) return kFailure;
        }
        return kSuccess;
    });
}

int Pgm_120() {
    return Lpt(kSetupProgram, [] {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        ProgramSteps p;
        p.command = LptCommand;
        p.send = LptSend;
        p.wait = LptWait;
        p.eepromTiming = 3000;
        p.epromTiming = static_cast<std::uint32_t>(pg.Tpwp / 1000 * 300);
        p.progressEvery = 16;
        const int r = ProgramLoop(0, 0xFFFF, p, false);
        HwFunc.VppOnOff(0, 20);
        return r;
    });
}

int Era_120() {
    OpState.BlankChkAfterEra = 1;
    return Lpt(kSetupProgram, [] {
        LptCommand(6000, kCmdTiming);
        if (s.row->config) {
            LptCommand(s.row->config, kCmdEraseConfig);
            if (LptWait() != 1) return kFailure;
        }
        LptCommand(s.row->eeprom.lo, kCmdBulkErase);
        return LptWait() == 1 ? kSuccess : kFailure;
    });
}

int Sec_120() {
    if (!Choose(false)) return kFailure;
    if (!s.row->config) return LoaderNotAvailable("Security");
    return Lpt(kSetupProgram, [] {
        LptCommand(s.row->config, kCmdEeprom);
        LptSend(kSecuredConfig);
        return LptWait() == 1 ? kSuccess : kFailure;
    });
}

int RdHC711xxY2(int type) {
    return Usb(type, [type] {
        SetBufPage(0);
        if (s.row->config) {
            const int v = UsbReadNow(s.row->config);
            if (v < 0) return kFailure;
            DbgPrintf("*Config:%02x", v);
            if (type == kSetupStore) BufAt(s.row->config) = static_cast<std::uint8_t>(v);
        }
        const auto read = [] {
            UsbCommand(OpState.CurAddr, kCmdRead);
            UsbQueueRead();
            return 1;
        };
        return ReadHeldCells(read, [](std::uint32_t a) { return ClassOf(a) != kHcSkip; }, type);
    });
}

int PgmHC711xxY2() {
    return Usb(kSetupProgram, [] {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        const auto unit = static_cast<std::uint32_t>(s.timing.unit);
        ProgramSteps p;
        p.command = UsbCommand;
        p.send = UsbSend;
        p.wait = [] {
            UsbWait();
            return 1;
        };
        p.afterEepromTiming = [] { HwFunc.Delay(10); };
        p.eepromTiming = unit * 10;
        p.epromTiming = static_cast<std::uint32_t>(pg.Tpwp / 1000) * unit;
        p.progressEvery = 16;
        const int r = ProgramLoop(ChipStart, ChipEnd, p, true);
        HwFunc.VppOnOff(0, 20);
        return r;
    });
}

int EraHC711xxY2() {
    OpState.BlankChkAfterEra = 1;
    if (!Choose(true)) return kFailure;
    const auto unit = static_cast<std::uint32_t>(s.timing.unit);
    bool again = false;
    {
        PowerScope power([] {
            UsbPowerOff();
            PowerDownSocket();
        });
        ClearWaitLatch();
        if (InitHC711xxY2(kSetupProgram) != 1) return kFailure;
        UsbCommand(unit * 20, kCmdTiming);
        if (s.row->config) {
            UsbCommand(s.row->config, kCmdEraseConfig);
            UsbWait();
            if (QueuedWaitsMet() != 1) return kFailure;
            HwFunc.DelayMs(100);
            again = true;
        } else {
            UsbCommand(unit * 10, kCmdTiming);
            UsbCommand(s.row->eeprom.lo, kCmdBulkErase);
            UsbWait();
            return FinishWithLatch(kSuccess);
        }
    }
    // The erased CONFIG takes effect at reset: the EEPROM is erased in a
    // fresh set-up.
    UsbFlush();
    if (!again) return kFailure;
    return Usb(kSetupProgram, [unit] {
        UsbCommand(unit * 10, kCmdTiming);
        UsbCommand(s.row->eeprom.lo, kCmdBulkErase);
        UsbWait();
        return kSuccess;
    });
}

int SecHC711xxY2() {
    if (!Choose(true)) return kFailure;
    if (!s.row->config) return LoaderNotAvailable("Security");
    return Usb(kSetupProgram, [] {
        DbgPrintf("SecHC711xxY2() Config pgm_d:%02x", kSecuredConfig);
        UsbCommand(s.row->config, kCmdEeprom);
        UsbSend(kSecuredConfig);
        UsbWait();
        return kSuccess;
    });
}

void RegisterHc11Boot() {
    AlgoRecord a;
    a.Group = 6;
    a.Read = Rd_120;
    a.Program = Pgm_120;
    a.Erase = Era_120;
    a.Security = Sec_120;
    AddAlgoRecord(AlgoTableId::Main, kAlgoHc11Boot, a);
    AlgoRecord d;
    d.Group = 6;
    d.Read = RdHC711xxY2;
    d.Program = PgmHC711xxY2;
    d.Erase = EraHC711xxY2;
    d.Security = SecHC711xxY2;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoHc11Boot, d);
}

}  // namespace fennick
