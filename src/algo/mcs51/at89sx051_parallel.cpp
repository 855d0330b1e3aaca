#include "algo/mcs51/at89sx051_parallel.h"

#include <algorithm>
#include <array>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5, kSetId = 20;
constexpr int kDataGroup = 0, kModeGroup = 1;

// The 20-pin package sits with its pin n on socket pin n + 14.
constexpr int kPackagePins = 20;
constexpr int kRstVpp = 15, kReady = 17, kClock = 19, kProg = 20;
constexpr std::array<int, 8> kDataPins{26, 27, 28, 29, 30, 31, 32, 33};  // P1.0..P1.7
constexpr std::array<int, 4> kModePins{25, 23, 22, 21};                  // P3.7, P3.5, P3.4, P3.3

// Operation codes on the mode lines.
constexpr int kOpPageAddr = 0x0B, kOpPgmCode = 0x07, kOpPgmUserRow = 0x00, kOpRdCode = 0x03, kOpRdUserRow = 0x01,
              kOpRdCfg = 0x0C, kOpWrCfg = 0x0F, kOpErase = 0x08;
constexpr int kOpIdle = kOpPageAddr;

constexpr int kPageBytes = 32;
constexpr std::uint32_t kSignaturePage = 0x20;
constexpr std::uint8_t kLockBits = 0x03, kFuseBits = 0xF0, kLocksFree = 0x0F, kLocksAsSet = 0x0C;
constexpr std::uint8_t kUserRowDisabled = 0x40;
constexpr std::uint8_t kLockNone = 3, kLock1 = 2, kLock12 = 0;
constexpr std::uint32_t kReadyDelay = 10;
constexpr int kWriteTries = 1000, kEraseDelay = 20;
constexpr int kRestLevel = 50;
constexpr int kVppChannel = 1;

// The last device address of the program and read loops: the code, or the
// code and the user row.
std::uint32_t SxEndAddr_417 = 0;

void SetMode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }

std::uint32_t RdBusUsb_417() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

bool Package_417() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == kPackagePins) return true;
    LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
    return false;
}

void PowerOffAT89Sx051_417() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.Delay(10);
    SupplyPinSwitch(kVppChannel, kRstVpp, 0, kRestLevel);
    HwFunc.Delay(10);
    HwFunc.FloatGroup(kModeGroup, 0, 3);
    HwFunc.SetPin(kProg, 0);
    HwFunc.Delay(10);
    HwFunc.SetPin(kRstVpp, 0);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    PowerDownSocket();
}

void SetPageAddr_417(std::uint32_t address) {
    SetMode(kOpPageAddr);
    HwFunc.SetGroup(kDataGroup, 0, 7, (address >> 5) & 0xFF);
    PinPulse(kClock, kPulseHighLow);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

// Page bytes from the chip into CmpBuf, the address stepped between them.
int RdPage_417(int bytes) {
    ReserveCmpBuf(static_cast<std::size_t>(bytes));
    for (int i = 0; i < bytes; ++i) {
        const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
        if (LptDirect) CmpBuf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v & 0xFF);
        if (i + 1 < bytes) PinPulse(kClock, kPulseHighLow);
    }
    if (LptDirect) return 1;
    if (UsbExecute() != 1) return -1;
    for (int i = 0; i < bytes; ++i) CmpBuf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(RdBusUsb_417());
    return 1;
}

// The configuration byte of the chip in the socket: the value, or -1.
int RdLockByte_417() {
    SetMode(kOpRdCfg);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    int r = static_cast<int>(OpState.read_d & 0xFF);
    if (!LptDirect) r = UsbRdData(RdBusUsb_417) < 0 ? -1 : static_cast<int>(OpState.read_d & 0xFF);
    SetMode(kOpIdle);
    return r;
}

int WriteCfg_417(std::uint8_t value) {
    SetMode(kOpWrCfg);
    HwFunc.SetGroup(kDataGroup, 0, 7, value);
    PinPulseUs(kProg, 2, 1);
    SetMode(kOpIdle);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.DelayMs(4);
    const int r = PollPin(kReady, 1, kReadyDelay, kWriteTries);
    if (r != 1) return r;
    return LptDirect ? 1 : USB_PollingErrCheck();
}

// Set-up and power-up under the caller's power scope: type 1 program, 2
// read, 5 erase, 20 read id. 1, or -1 when the configuration byte could not
// be read.
int InitAT89Sx051_417(int type) {
    USB_Func.ReadFunc = RdBusUsb_417;
    OpState.Page = USB_Func.PgmPage = USB_Func.VfyPage = kPageBytes;
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.AddrMod = 16;
    auto& data = PinGroups[kDataGroup];
    data.fill(0);
    for (std::size_t i = 0; i < kDataPins.size(); ++i) data[i] = static_cast<std::uint8_t>(kDataPins[i]);
    auto& mode = PinGroups[kModeGroup];
    mode.fill(0);
    for (std::size_t i = 0; i < kModePins.size(); ++i) mode[i] = static_cast<std::uint8_t>(kModePins[i]);
    OpState.VCCP = type == kSetProgram || type == kSetErase ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kClock, 0);
    HwFunc.SetPin(kRstVpp, 0);
    HwFunc.SetPin(kProg, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(3);
    HwFunc.SetPin(kRstVpp, 1);
    HwFunc.DelayMs(3);
    HwFunc.SetPin(kProg, 1);
    HwFunc.Delay(20);
    SupplyPinSwitch(kVppChannel, kRstVpp, 1, pg.Vpp / 10);
    HwFunc.Delay(10);
    // The user row follows the code only when the range reaches the code's
    // end (a range that ends inside the code touches nothing past it).
    SxEndAddr_417 =
        (svAT89Sx051Fuses.Get() & kUserRowDisabled) || ChipEnd + 1 != CurDev.Size ? ChipEnd : ChipEnd + kPageBytes;
    if (type == kSetErase || type == kSetId) return 1;
    const int cfg = RdLockByte_417();
    if (cfg < 0) return -1;
    if ((cfg & kLockBits) == kLock1) LogPrintf("-Device secured!(Lock bit 1)");
    if ((cfg & kLockBits) == kLock12) LogPrintf("-Device secured!(Lock bit 1&2)");
    return 1;
}

// A page of code (or of the user row from CurDev.Size on); a page that is
// blank in the buffer is left untouched.
int PgmPageCb_417() {
    const int cells = CurPageCells();
    bool blank = true;
    for (int i = 0; i < cells; ++i)
        if (Buffer8[OpState.Cur + i * std::max(OpState.BuffInc, 1)] != static_cast<std::uint8_t>(OpState.blankchar))
            blank = false;
    if (blank) return 1;
    // The page address, then the step to the range's first byte inside it.
    SetPageAddr_417(OpState.CurAddr & ~std::uint32_t{kPageBytes - 1});
    SetMode(OpState.CurAddr < CurDev.Size ? kOpPgmCode : kOpPgmUserRow);
    for (std::uint32_t a = OpState.CurAddr & (kPageBytes - 1); a > 0; --a) PinPulse(kClock, kPulseHighLow);
    for (int i = 0; i < cells; ++i) {
        OpState.pgm_d = Buffer8[OpState.Cur + i * std::max(OpState.BuffInc, 1)];
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d);
        PinPulseUs(kProg, 2, 1);
        if (i + 1 < cells) PinPulse(kClock, kPulseHighLow);
    }
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.DelayMs(2);
    return PollPin(kReady, 1, kReadyDelay, kWriteTries);
}

// The block of the read loop from CurAddr up to the loop's end: each 32-byte
// page it touches has its page address loaded, the address stepped to the
// block's first byte inside it, and its bytes read into CmpBuf.
std::uint32_t readEnd = 0;
int RdPageCb_417() {
    const std::uint32_t first = OpState.CurAddr;
    const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(USB_Func.VfyPage), readEnd - first + 1);
    ReserveCmpBuf(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t a = first + i;
        if (i == 0 || (a & (kPageBytes - 1)) == 0) {
            SetPageAddr_417(a & ~std::uint32_t{kPageBytes - 1});
            SetMode(a < CurDev.Size ? kOpRdCode : kOpRdUserRow);
            for (std::uint32_t k = a & (kPageBytes - 1); k > 0; --k) PinPulse(kClock, kPulseHighLow);
        } else {
            PinPulse(kClock, kPulseHighLow);
        }
        const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
        if (LptDirect) CmpBuf[i] = static_cast<std::uint8_t>(v & 0xFF);
    }
    if (LptDirect) return 1;
    if (UsbExecute() != 1) return -1;
    for (std::uint32_t i = 0; i < n; ++i) CmpBuf[i] = static_cast<std::uint8_t>(RdBusUsb_417());
    return 1;
}

int IdAT89Sx051_417() {
    if (!Package_417()) return -1;
    {
        PowerScope power(PowerOffAT89Sx051_417);
        InitAT89Sx051_417(kSetId);
        SetPageAddr_417(kSignaturePage);
        SetMode(kOpRdUserRow);
        if (RdPage_417(kPageBytes) != 1) return -1;
    }
    IdRd = CmpBuf[0];
    IdRd2 = CmpBuf[1];
    DbgPrintf("MfgIdRd:%02x DevIdRd:%02x", IdRd, IdRd2);
    // The device-id check compares the manufacturer byte only.
    IdRd2 = pg.DevId;
    return 1;
}

int PgmAT89Sx051_417() {
    if (!Package_417()) return -1;
    PowerScope power(PowerOffAT89Sx051_417);
    if (InitAT89Sx051_417(kSetProgram) != 1) return -1;
    const int r = WriteCfg_417(static_cast<std::uint8_t>(svAT89Sx051Fuses.Get() | kLocksFree));
    if (r != 1) return r;
    return PgmLoop8Page(ChipStart, SxEndAddr_417, PgmPageCb_417);
}

int RdAT89Sx051_417(int type) {
    if (!Package_417()) return -1;
    PowerScope power(PowerOffAT89Sx051_417);
    if (InitAT89Sx051_417(kSetRead) != 1) return -1;
    readEnd = SxEndAddr_417;
    int r = RdLoop8Blk(ChipStart, SxEndAddr_417, RdPageCb_417, type);
    if (r != 1 || type == 0) return r;
    const int cfg = RdLockByte_417();
    if (cfg < 0) return -1;
    const std::uint8_t want = svAT89Sx051Fuses.Get();
    if (type == 2) {
        svAT89Sx051Fuses.Set(static_cast<std::uint8_t>((cfg & kFuseBits) | (want & kLockBits)));
    } else {
        std::uint8_t stored = want;
        r = ChkData8(stored, static_cast<std::uint32_t>(cfg), kFuseBits, type);
        if (r != 1) LogPrintf("-Error in Fuse Bits.");
    }
    DbgPrintf("Read() svAT89Sx051Fuses:%02X read_d:%02X", svAT89Sx051Fuses.Get(), cfg);
    return r;
}

int SecAT89Sx051_417() {
    if ((svAT89Sx051Fuses.Get() & kLockBits) == kLockNone) return 1;
    if (!Package_417()) return -1;
    PowerScope power(PowerOffAT89Sx051_417);
    if (InitAT89Sx051_417(kSetProgram) != 1) return -1;
    OpState.pgm_d = svAT89Sx051Fuses.Get() | kLocksAsSet;
    return WriteCfg_417(static_cast<std::uint8_t>(OpState.pgm_d));
}

int EraAT89Sx051_417() {
    if (!Package_417()) return -1;
    // With the user row enabled, its programming is enabled in the chip first.
    if (!(svAT89Sx051Fuses.Get() & kUserRowDisabled)) {
        PowerScope power(PowerOffAT89Sx051_417);
        InitAT89Sx051_417(kSetErase);
        if (WriteCfg_417(static_cast<std::uint8_t>((svAT89Sx051Fuses.Get() | kLocksFree) & ~kUserRowDisabled)) != 1)
            return -1;
    }
    PowerScope power(PowerOffAT89Sx051_417);
    InitAT89Sx051_417(kSetErase);
    SetMode(kOpErase);
    PinPulseUs(kProg, 2, 1);
    HwFunc.DelayMs(4);
    const int r = PollPin(kReady, 1, kEraseDelay, kWriteTries);
    if (r != 1) return r;
    return LptDirect ? 1 : USB_PollingErrCheck();
}

}  // namespace

void RegisterAt89sx051Parallel() {
    AlgoRecord r;
    r.Group = 2;
    r.ReadId = IdAT89Sx051_417;
    r.Read = RdAT89Sx051_417;
    r.Program = PgmAT89Sx051_417;
    r.Erase = EraAT89Sx051_417;
    r.Security = SecAT89Sx051_417;
    r.Option = [] { return ShowDevOptionOf(kAlgoAt89sx051); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoAt89sx051, r);
}

}  // namespace fennick
