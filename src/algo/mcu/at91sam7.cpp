// AT91SAM7S flash through the fast flash programming interface. The host
// strobes NCMD with a mode on the mode field and a word on the 16-bit bus;
// the chip takes it when it pulls RDY low and has done with it when RDY is
// high again. A data read adds NOE, answered by NVALID. Flash addresses are
// the chip's own (the flash sits at 0x100000); the buffer is the 16-bit view,
// one word a transfer.
#include "algo/mcu/at91sam7.h"

#include <algorithm>
#include <array>
#include <optional>

#include "algo/mcu/avr_hvpp.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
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

// Socket pins of the 64-pin adapter.
constexpr int kPinCount = 64;
constexpr int kReset = 1, kNcmd = 2, kRdy = 3, kNoe = 4, kNvalid = 5, kErasePin = 27;
constexpr int kDataGroup = 1, kModeGroup = 2;

// Modes of the mode field.
constexpr int kModeCmd = 0, kModeAddr0 = 1, kModeData = 5;

// Command codes.
constexpr std::uint16_t kReadFlash = 0x11, kWritePage = 0x12, kEraseAll = 0x13, kSetLock = 0x14,
                        kGetLock = 0x15, kGetVersion = 0x1E, kClearLock = 0x24, kGetNvm = 0x25, kSetNvm = 0x34,
                        kGetSecurity = 0x35, kClearNvm = 0x44, kSetSecurity = 0x54;

constexpr std::uint32_t kFlashBase = 0x100000;
constexpr int kMsgSecured = 193;
constexpr int kProgram = 1, kRead = 2;
constexpr int kStore = 2, kVerify = 3;

// Handshake waits: poll interval in microseconds and tries.
struct Wait {
    std::uint32_t us;
    int tries;
};
constexpr Wait kCmdTaken{5, 3000}, kCmdDone{50, 5000}, kReadStep{15, 4000}, kReadDone{50, 5000};

// Lock regions and GP NVM bits of the four sizes, by SubAlgo.
struct At91Part {
    int lockRegions;
    std::uint8_t nvmMask;
};
constexpr std::array<At91Part, 4> kParts = {{{8, 0x03}, {16, 0x07}, {8, 0x07}, {16, 0x07}}};

int vccp = 0;

void PowerOff_439() {
    HwFunc.SetPin(kNcmd, kLvHigh);
    HwFunc.SetPin(kReset, kLvHigh);
    HwFunc.SetPin(kNoe, kLvHigh);
    HwFunc.Delay(300);
    HwFunc.VccOnOff(0, vccp);
    HwFunc.GndOnOff(0);
}

std::uint32_t DecodeWord() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 15) & 0xFFFF);
    return OpState.read_d;
}

void SetMode(int mode) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(mode)); }

// A handshake wait; a time-out is written to the debug trace.
int Handshake(int pin, int level, Wait w) {
    if (PollPin(pin, level, w.us, w.tries) == 1) return 1;
    DbgPrintf("Write Error");
    return -1;
}

// Package check before any supply: the interface exists only on the 64-pin
// parts.
bool PackageFits() {
    if (PinInfo(CurDev.PinStyle).PinCount == kPinCount) return true;
    LogLine("Wrong setting!");
    return false;
}

// Power-up and interface entry (a reset pulse with the control lines at rest).
// The scope then holds the power-down for every exit.
int Init_439(int type, std::optional<PowerScope>& power) {
    if (!PackageFits()) return -1;
    const std::uint32_t page = static_cast<std::uint32_t>(std::max(pg.Page, 2));
    OpState.Page = page;
    USB_Func.VfyPage = static_cast<int>(page);
    USB_Func.PgmPage = static_cast<int>(page);
    USB_Func.ReadFunc = DecodeWord;
    SetPinGroup(kDataGroup, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
    SetPinGroup(kModeGroup, {47, 46, 45, 44});
    vccp = type == kProgram ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = vccp;
    power.emplace([] {
        PowerOff_439();
        PowerDownSocket();
    });
    ClearQueuedWaitLatch();
    HwFunc.SetPull(0, vccp);
    ReleasePins(1, 48);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    SetMode(kModeCmd);
    HwFunc.SetPin(kNoe, kLvHigh);
    HwFunc.SetPin(kErasePin, kLvLow);
    HwFunc.SetPin(kNcmd, kLvHigh);
    HwFunc.VccOnOff(1, vccp);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(kReset, kLvLow);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(kReset, kLvHigh);
    HwFunc.DelayMs(10);
    return UsbFlush() == -1 ? -1 : 1;
}

std::uint32_t ReadNow() { return DecodeWord(); }

// RdData_439 and, on the queued models, the queue run and the word taken.
int RdNow_439(std::uint16_t value, std::uint16_t& out) {
    if (RdData_439(kModeData, value) != 1) return -1;
    if (UsbRdData(ReadNow) < 0) return -1;
    out = static_cast<std::uint16_t>(OpState.read_d);
    return 1;
}

// One value of the option area: its command, then a data read.
int ReadOption(std::uint16_t code, std::uint16_t& out) {
    if (WrCmd_439(kModeCmd, code) != 1) return -1;
    return RdNow_439(0, out);
}

struct At91Options {
    std::uint16_t security = 0, lock = 0, version = 0, nvm = 0;
};

// The chip's option values; a secured part stops after its security bit.
int ReadOptionValues(At91Options& o) {
    if (ReadOption(kGetSecurity, o.security) != 1) return -1;
    svAt91Security.Set(static_cast<std::uint8_t>(o.security));
    if (o.security != 0) {
        LogLine(MsgText(kMsgSecured));
        return -1;
    }
    if (ReadOption(kGetLock, o.lock) != 1 || ReadOption(kGetVersion, o.version) != 1 ||
        ReadOption(kGetNvm, o.nvm) != 1)
        return -1;
    DbgPrintf("LockBits:%04x Version:%02x GPNVM:%02x", o.lock, o.version, o.nvm);
    return 1;
}

std::uint16_t LockMask() {
    const int n = At91LockRegions();
    return static_cast<std::uint16_t>(n >= 16 ? 0xFFFF : (1u << n) - 1);
}
std::uint8_t NvmMask() { return SubAlgo < kParts.size() ? kParts[SubAlgo].nvmMask : 0xFF; }

// Verify: the lock and NVM bits in the chip must be those Program writes.
int CompareOptions(const At91Options& o) {
    if ((o.lock & LockMask()) != (svAt91LockBits.Get() & LockMask())) {
        LogPrintf("The lock bits read %04Xh, not %04Xh.", o.lock & LockMask(), svAt91LockBits.Get() & LockMask());
        return -1;
    }
    if ((o.nvm & NvmMask()) != (svAt91NvmBits.Get() & NvmMask())) {
        LogPrintf("The GP NVM bits read %02Xh, not %02Xh.", o.nvm & NvmMask(), svAt91NvmBits.Get() & NvmMask());
        return -1;
    }
    return 1;
}

// The four address bytes of a chip address, byte 0 first.
int SendAddress(std::uint32_t chipAddr) {
    for (int i = 0; i < 4; ++i)
        if (WrCmd_439(kModeAddr0 + i, static_cast<std::uint16_t>((chipAddr >> (8 * i)) & 0xFF)) != 1) return -1;
    return 1;
}
// The chip address of a buffer word.
std::uint32_t ChipAddress(std::uint32_t word) { return word * 2 + kFlashBase; }

// Command and data phase of a write-kind command; a time-out fails it.
int CommandWithData(std::uint16_t code, std::uint16_t data) {
    if (WrCmd_439(kModeCmd, code) != 1) return -1;
    return WrCmd_439(kModeData, data);
}

}  // namespace

int At91LockRegions() { return SubAlgo < kParts.size() ? kParts[SubAlgo].lockRegions : 0; }

int WrCmd_439(int mode, std::uint16_t value) {
    SetMode(mode);
    HwFunc.SetGroup(kDataGroup, 0, 15, value);
    HwFunc.SetPin(kNcmd, kLvLow);
    int r = Handshake(kRdy, kLvLow, kCmdTaken);
    HwFunc.Delay(2);
    HwFunc.SetPin(kNcmd, kLvHigh);
    if (Handshake(kRdy, kLvHigh, kCmdDone) != 1) r = -1;
    return r;
}

int RdData_439(int mode, std::uint16_t value) {
    SetMode(mode);
    HwFunc.SetGroup(kDataGroup, 0, 15, value);
    HwFunc.SetPin(kNcmd, kLvLow);
    if (PollPin(kRdy, kLvLow, kReadStep.us, kReadStep.tries) != 1) return -1;
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    HwFunc.Delay(2);
    HwFunc.SetPin(kNoe, kLvLow);
    if (PollPin(kNvalid, kLvLow, kReadStep.us, kReadStep.tries) != 1) return -1;
    HwFunc.Delay(2);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 15);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFFFF);
    HwFunc.SetPin(kNoe, kLvHigh);
    if (PollPin(kNvalid, kLvHigh, kReadStep.us, kReadStep.tries) != 1) return -1;
    HwFunc.SetPin(kNcmd, kLvHigh);
    return PollPin(kRdy, kLvHigh, kReadDone.us, kReadDone.tries);
}

int RdOptions_439() {
    At91Options o;
    if (ReadOptionValues(o) != 1) return -1;
    svAt91LockBits.Set(o.lock);
    svAt91Version.Set(static_cast<std::uint8_t>(o.version));
    svAt91NvmBits.Set(static_cast<std::uint8_t>(o.nvm));
    return 1;
}

int PgmOptions_439() {
    std::optional<PowerScope> power;
    if (Init_439(kProgram, power) != 1) return -1;
    int r = CommandWithData(kSetLock, svAt91LockBits.Get());
    if (r == 1) r = CommandWithData(kSetNvm, svAt91NvmBits.Get());
    return FinishWithWaits(r);
}

int Rd_439(int type) {
    std::optional<PowerScope> power;
    if (Init_439(kRead, power) != 1) return -1;
    // Read stores the option values and Verify compares them, each taken
    // from the chip in the socket; a secured part ends both here.
    if (type == kStore && RdOptions_439() != 1) return FinishWithWaits(-1);
    if (type == kVerify) {
        At91Options o;
        int r = ReadOptionValues(o);
        if (r == 1) r = CompareOptions(o);
        if (r != 1) return FinishWithWaits(r);
    }
    if (WrCmd_439(kModeCmd, kReadFlash) != 1) return FinishWithWaits(-1);
    CellReader flash;
    flash.width = 16;
    flash.addrBlock = OpState.Page / 2;
    bool addressed = true;
    flash.SetAddress = [&addressed](std::uint32_t word) {
        if (SendAddress(ChipAddress(word)) != 1) addressed = false;
    };
    flash.Issue = [&addressed](std::uint32_t) { return addressed && RdData_439(kModeData, 0xFFFF) == 1 ? 1 : -1; };
    return FinishWithWaits(WalkRead(DeviceRange(), flash, type));
}

int Pgm_439() {
    int r;
    {
        std::optional<PowerScope> power;
        if (Init_439(kProgram, power) != 1) return -1;
        if (WrCmd_439(kModeCmd, kWritePage) != 1) return FinishWithWaits(-1);
        CellWriter flash;
        flash.width = 16;
        flash.pageCells = static_cast<int>(OpState.Page / 2);
        // Whole pages go to the chip: the words of a page outside the range
        // are sent erased, which leaves those cells as they are.
        flash.Page = [](std::uint32_t word, std::span<const std::uint32_t> values) {
            const std::uint32_t words = OpState.Page / 2;
            const std::uint32_t first = word - word % words;
            if (SendAddress(ChipAddress(first)) != 1) return -1;
            for (std::uint32_t w = first; w < first + words; ++w) {
                const bool inRange = w >= word && w - word < values.size();
                const auto v = static_cast<std::uint16_t>(inRange ? values[w - word] : 0xFFFF);
                if (WrCmd_439(kModeData, v) != 1) return -1;
            }
            return 1;
        };
        r = FinishWithWaits(WalkProgram(DeviceRange(), flash));
    }
    // The lock and NVM bits follow only a page loop that went through: a
    // failed or stopped loop leaves the regions open.
    if (r != 1) return r;
    return PgmOptions_439();
}

int Era_439() {
    {
        // The erase pin clears the flash, the lock, NVM and security bits.
        std::optional<PowerScope> power;
        if (Init_439(kProgram, power) != 1) return -1;
        HwFunc.SetPin(kErasePin, kLvHigh);
        HwFunc.DelayMs(1000);
        HwFunc.SetPin(kErasePin, kLvLow);
        HwFunc.DelayMs(100);
    }
    std::optional<PowerScope> power;
    if (Init_439(kProgram, power) != 1) return -1;
    int r = 1;
    for (std::uint16_t code : {kClearNvm, kClearLock, kEraseAll}) {
        if (CommandWithData(code, 0) != 1) r = -1;
        HwFunc.DelayMs(100);
        if (r != 1) break;
    }
    return FinishWithWaits(r);
}

int Sec_439() {
    std::optional<PowerScope> power;
    if (Init_439(kProgram, power) != 1) return -1;
    return FinishWithWaits(CommandWithData(kSetSecurity, 0));
}

void RegisterAt91Sam7() {
    AlgoRecord r;
    r.Group = 9;
    r.Read = Rd_439;
    r.Program = Pgm_439;
    r.Erase = Era_439;
    r.Security = Sec_439;
    r.Option = DevOptionRoutine(kAlgoAt91Sam7);
    AddAlgoRecord(AlgoTableId::Main, kAlgoAt91Sam7, r);
}

}  // namespace fennick
