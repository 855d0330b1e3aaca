#include "algo/mcs51/m6759_clocked.h"

#include <array>
#include <deque>

#include "algo/mcs51/mcs51_erase.h"
#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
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
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5, kSetId = 20;
constexpr int kAddrGroup = 0, kDataGroup = 1;

// Socket pins.
constexpr int kClock = 23;       // one high pulse a step
constexpr int kReady = 18;       // high = ready
constexpr int kWrite = 21;       // low during a write, a command or an erase pulse
constexpr int kCmdSelect = 17;   // high while a command byte is latched and for the identifier read
constexpr int kReadStrobe = 19;  // low while reading
constexpr int kEntry = 13;       // low during the first ten clocks
constexpr int kRst = 12, kAle = 35, kP36 = 20, kP31 = 15, kP32 = 16, kPsen = 34, kVpp = 37;
constexpr std::initializer_list<int> kAddrPins{4, 5, 6, 7, 8, 9, 10, 11, 26, 27, 28, 29, 30, 31, 32, 33};
constexpr std::initializer_list<int> kDataPins{45, 44, 43, 42, 41, 40, 39, 38};
constexpr int kVppLevel = 120;  // 12.0 V during every operation
constexpr int kMsgSync = 185, kMsgSecured = 193;

// Command bytes.
constexpr int kCmdOptionRead = 0x08, kCmdCodeRead = 0x00, kCmdCodeProgram = 0x40, kCmdOptionProgram = 0x48,
              kCmdCodeErase = 0x80, kCmdOptionErase = 0x88;

// The option register: key bytes 0..3, the lock byte at 4.
constexpr std::uint32_t kLockCell = 4, kKeyBytes = 4;
constexpr std::uint8_t kLockMask = 0x70, kLockAfterErase = 0xFE, kSecurityBits = 0x8C;
constexpr std::array<std::uint8_t, 3> kSecurityLock{0x60, 0x40, 0x00};  // svSecMode 0, 1, 2
constexpr std::uint32_t kIdBase = 0x8000;
constexpr int kWriteTries = 30;
constexpr int kErasePasses = 30;
constexpr int kEntryClocks = 10, kSyncClocks = 10, kAfterEntryClocks = 7, kReadClocks = 6;
constexpr int kWriteWait = 200, kEraseWaitMs = 200;
constexpr int kClockDivider = 5;

std::uint32_t curAddr = 0;
bool firstAddr = true;
bool decodeReads = false;
std::deque<std::uint32_t> pendingReads;

bool Package() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == 44) return true;
    LogPrintf("-%s: no M6759 pin map for a %d-pin package", CurDevName.c_str(), pins);
    return false;
}

void Addr(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF); }

void ClocksM6759_333(int n) {
    for (int i = 0; i < n; ++i) {
        HwFunc.SetPin(kClock, 1);
        HwFunc.SetPin(kClock, 0);
    }
}

// One clock, then clocks until the ready line is high: 1, or -1 after count
// clocks without it. The queued models clock from the programmer's
// generator while the programmer waits for the line.
int ClockWaitM6759_333(int count) {
    ClocksM6759_333(1);
    if (!LptDirect) {
        HwFunc.WrReg(8, kClockDivider);
        UsbClkOut(kClock, 1);
        PollPin(kReady, 1, 10, count);
        UsbClkOut(kClock, 0);
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        ClocksM6759_333(1);
        if (HwFunc.RdPin(kReady) == 1) return 1;
    }
    return -1;
}

void CmdM6759_333(int c) {
    HwFunc.SetPin(kWrite, 0);
    HwFunc.SetPin(kCmdSelect, 1);
    HwFunc.SetGroup(kDataGroup, 0, 7, static_cast<std::uint64_t>(c));
    ClocksM6759_333(1);
    HwFunc.SetPin(kCmdSelect, 0);
    HwFunc.SetPin(kWrite, 1);
}

void RdDataM6759_333() {
    ClocksM6759_333(1);
    HwFunc.SetPin(kReadStrobe, 0);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kReadStrobe, 1);
}

// The byte now on both kinds of programmer, taken raw; -1 when the transfer failed.
int RdNow() {
    RdDataM6759_333();
    if (UsbRdData([] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

// A8..A15 at a loop's first address and whenever the low byte is 0.
void AddrM6759_333() {
    if (firstAddr || (curAddr & 0xFF) == 0) HwFunc.SetGroup(kAddrGroup, 8, 15, (curAddr >> 8) & 0xFF);
    firstAddr = false;
    HwFunc.SetGroup(kAddrGroup, 0, 7, curAddr & 0xFF);
}
void AddrHiM6759_333(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLoM6759_333(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

// Code bytes are decoded with the key table while reads are decoded; the
// reads of a write's verify, the identifier and the option register are
// taken as read.
std::uint8_t Decoded(std::uint8_t raw, std::uint32_t address) {
    return decodeReads ? M51DecodeRead(raw, address) : raw;
}

std::uint32_t RdBackM6759_333() {
    const auto raw = static_cast<std::uint8_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    if (pendingReads.empty()) return raw;
    const std::uint32_t address = pendingReads.front();
    pendingReads.pop_front();
    return Decoded(raw, address);
}

int RdCbM6759_333(std::uint32_t a) {
    curAddr = a;
    AddrM6759_333();
    RdDataM6759_333();
    if (LptDirect)
        OpState.read_d = Decoded(static_cast<std::uint8_t>(OpState.read_d & 0xFF), a);
    else
        pendingReads.push_back(a);
    return 1;
}

int RdLoopM6759(std::uint32_t first, std::uint32_t last, int type) {
    firstAddr = true;
    pendingReads.clear();
    CellReader rd;
    rd.Issue = RdCbM6759_333;
    if (!LptDirect) rd.Value = RdBackM6759_333;
    return WalkRead({first, last}, rd, type);
}

void PowerDownM6759_333() {
    VppPinSwitch(kVpp, 0, 20);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
    PowerDownSocket();
}

int SetupM6759_333(int kind) {
    USB_Func.ReadFunc = RdBackM6759_333;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 64;
    OpState.Page = 64;
    SetPinGroup(kAddrGroup, kAddrPins);
    SetPinGroup(kDataGroup, kDataPins);
    decodeReads = false;
    pendingReads.clear();
    OpState.VCCP = kind == kSetProgram || kind == kSetErase ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kRst, 1);
    HwFunc.SetPin(kPsen, 0);
    HwFunc.GndPin(kPsen, 1);
    for (int p : {kAle, kReadStrobe, kWrite, kEntry, kP36}) HwFunc.SetPin(p, 1);
    for (int p : {kCmdSelect, kP31, kP32, kClock}) HwFunc.SetPin(p, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    VppPinSwitch(kVpp, 1, kVppLevel);
    HwFunc.Delay(10);
    // Entry: ten clocks with the entry line low, then the chip answers ready.
    HwFunc.SetPin(kEntry, 0);
    ClocksM6759_333(kEntryClocks);
    HwFunc.SetPin(kEntry, 1);
    const int ready = ClockWaitM6759_333(kSyncClocks);
    Addr(0);
    ClocksM6759_333(kAfterEntryClocks);
    if (kind == kSetId) return 1;
    if (ready != 1) {
        LogMsgNo(kMsgSync);
        return -1;
    }
    CmdM6759_333(kCmdOptionRead);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    ClocksM6759_333(kReadClocks);
    int lock = 0xFF;
    for (std::uint32_t i = 0; i <= kLockCell; ++i) {
        Addr(i);
        const int v = RdNow();
        if (v < 0) return -1;
        DbgPrintf("Init() %02x", v);
        lock = v;
    }
    if (kind != kSetErase) {
        switch (lock & kLockMask) {
            case 0x60:
                LogPrintf("-%s (Lock Bits 1)", MsgText(kMsgSecured).c_str());
                break;
            case 0x40:
                LogPrintf("-%s (Lock Bits 1,2)", MsgText(kMsgSecured).c_str());
                break;
            case 0x00:
                LogPrintf("-%s (Lock Bit 1,2,3)", MsgText(kMsgSecured).c_str());
                break;
            default:
                break;
        }
    }
    return 1;
}

int WrPulseM6759_333() {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.SetPin(kWrite, 0);
    ClocksM6759_333(1);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    const int r = ClockWaitM6759_333(kWriteWait);
    HwFunc.SetPin(kWrite, 1);
    return r;
}

// One option-register byte: up to 30 writes until it reads back equal.
int PgmByteM6759_333() {
    if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
    for (int i = 0; i < kWriteTries; ++i) {
        if (WrPulseM6759_333() == -1) return -1;
        const int v = RdNow();
        if (v < 0) return -1;
        if (static_cast<std::uint32_t>(v) == (OpState.pgm_d & 0xFF)) return 1;
    }
    return -1;
}

// The ready line now, on both kinds of programmer (the queued models run
// their queue for it); -1 when the transfer failed.
int ReadyNow() {
    if (LptDirect) return HwFunc.RdPin(kReady);
    HwFunc.RdPin(kReady);
    if (UsbExecute() != 1) return -1;
    return HwFunc.GetPin(kReady);
}

void EraPulse() {
    HwFunc.SetPin(kWrite, 0);
    ClocksM6759_333(1);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    ClocksM6759_333(1);
    int count = 0;
    for (; count < kEraseWaitMs; ++count) {
        HwFunc.DelayMs(1);
        ClocksM6759_333(1);
        if (ReadyNow() != 0) break;
    }
    HwFunc.SetPin(kWrite, 1);
    DbgPrintf("EraPulse() %d", count);
}

int IdM6759_333() {
    if (!Package()) return -1;
    PowerScope power(PowerDownM6759_333);
    SetupM6759_333(kSetId);
    HwFunc.SetPin(kCmdSelect, 1);
    std::array<int, 4> id{};
    for (std::uint32_t i = 0; i < id.size(); ++i) {
        Addr(kIdBase + i);
        id[i] = RdNow();
        if (id[i] < 0) return -1;
    }
    IdRd = (id[0] << 8) | id[1];
    IdRd2 = (id[2] << 8) | id[3];
    return 1;
}

int PgmM6759_333() {
    if (!Package()) return -1;
    PowerScope power(PowerDownM6759_333);
    if (const int r = SetupM6759_333(kSetProgram); r != 1) return r;
    CmdM6759_333(kCmdCodeProgram);
    // The write's ready result is not used: the read-back decides.
    PulseSteps steps;
    steps.BatchSetup = AddrHiM6759_333;
    steps.CellSetup = AddrLoM6759_333;
    steps.Pulse = [] {
        WrPulseM6759_333();
        return 1;
    };
    steps.AfterPulse = RdDataM6759_333;
    steps.ReadBack = [] {
        return LptDirect ? OpState.read_d : static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    };
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

int RdM6759_333(int type) {
    if (!Package()) return -1;
    PowerScope power(PowerDownM6759_333);
    if (const int r = SetupM6759_333(kSetRead); r != 1) return r;
    CmdM6759_333(kCmdCodeRead);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    ClocksM6759_333(kReadClocks);
    decodeReads = svEncMode.Get() == 1;
    const auto [first, last] = DeviceRange();
    return RdLoopM6759(first, last, type);
}

// Pulses and blank checks, each failing check followed by a pulse, the next
// check resuming at the start of the failing 256-byte block. countLine is the
// debug line of the pulse count (its %d the count).
int EraseArea(int command, std::uint32_t last, std::uint32_t checkPage, const char* countLine) {
    CmdM6759_333(command);
    EraPulse();
    USB_Func.VfyPage = checkPage;
    int pulses = 1;
    M51EraseSteps steps;
    steps.passes = kErasePasses;
    steps.resume = M51Resume::AtBlock;
    steps.Check = [last](std::uint32_t from, std::uint32_t& failAt) {
        const int r = RdLoopM6759(from, last, kRdBlank);
        if (r == 3) return 3;
        if (r == 1) return 1;
        failAt = OpState.CurAddr;
        return 0;
    };
    steps.Pulse = [&pulses] {
        EraPulse();
        ++pulses;
        return 1;
    };
    const int r = M51EraseUntilBlank({0, last}, steps);
    DbgPrintf(countLine, pulses);
    return r;
}

int EraM6759() {
    if (!Package()) return -1;
    PowerScope power(PowerDownM6759_333);
    if (const int r = SetupM6759_333(kSetErase); r != 1) return r;
    if (const int r = EraseArea(kCmdOptionErase, kLockCell, 4, "EraM6759() Erase OTPR ErasePulseCount:%d"); r != 1)
        return r;
    if (const int r = EraseArea(kCmdCodeErase, CurDev.Size - 1, 256, "EraM6759() ErasePulseCount:%d"); r != 1) return r;
    CmdM6759_333(kCmdOptionProgram);
    OpState.pgm_d = kLockAfterErase;
    Addr(kLockCell);
    return PgmByteM6759_333();
}

// The four key bytes of the table, whatever its size.
int PgmEnc_333() {
    if (!Package()) return -1;
    PowerScope power(PowerDownM6759_333);
    if (const int r = SetupM6759_333(kSetProgram); r != 1) return r;
    CmdM6759_333(kCmdOptionProgram);
    int r = 1;
    for (std::uint32_t i = 0; i < kKeyBytes && r != -1; ++i) {
        OpState.pgm_d = EncTable[i];
        Addr(i);
        r = PgmByteM6759_333();
    }
    return r;
}

int SecM6759() {
    if (!Package()) return -1;
    const int mode = svSecMode.Get();
    if (mode >= static_cast<int>(kSecurityLock.size())) {
        LogPrintf("Wrong setting!");
        return -1;
    }
    PowerScope power(PowerDownM6759_333);
    if (const int r = SetupM6759_333(kSetProgram); r != 1) return r;
    CmdM6759_333(kCmdOptionProgram);
    OpState.pgm_d = kSecurityLock[static_cast<std::size_t>(mode)] | kSecurityBits;
    Addr(kLockCell);
    const int r = PgmByteM6759_333();
    DbgPrintf("SecM6759() pgm_d:%02X read_d:%02x", OpState.pgm_d & 0xFF, OpState.read_d & 0xFF);
    return r;
}

int OptionM6759() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

void RegisterM6759() {
    AlgoRecord r;
    r.Group = 9;
    r.ReadId = IdM6759_333;
    r.Read = RdM6759_333;
    r.Program = PgmM6759_333;
    r.Erase = EraM6759;
    r.Security = SecM6759;
    r.Option = OptionM6759;
    AddAlgoRecord(AlgoTableId::Main, kAlgoM6759, r);
    RegisterEncryptRoutine(kAlgoM6759, false, PgmEnc_333);
}

}  // namespace fennick
