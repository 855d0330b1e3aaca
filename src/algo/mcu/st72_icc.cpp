// ST72 flash microcontrollers in two stages. Reset with ICCSEL low and a
// burst of pulses on ICCDATA puts the chip into in-circuit communication
// (ICC): bytes shifted in most significant bit first on ICCDATA, one ICCCLK
// pulse a bit, each write headed by a command, an address and a count. The
// programmer writes the routine's start vector and the routine into RAM
// that way and starts it; the routine answers AAh on the 8-bit port and then
// takes address, count and a read (A0h) or write (A1h) command, each byte
// latched by a STROBE pulse. The chip's address space is mirrored in the
// buffer: flash at F000h (4 KB parts) or E000h (8 KB parts) sits at the same
// buffer address. The two option bytes live in the settings record.
#include "algo/mcu/st72_icc.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "platform/usb_port.h"

namespace fennick {
namespace {

constexpr int kTypeProgram = 1, kTypeRead = 2, kTypeErase = 5, kTypeOptWrite = 6, kTypeOptRead = 8;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kGroup = 1;
constexpr int kRegScheme = 11, kRegIccClock = 10;
constexpr int kMsgSyncFail = 185;
constexpr std::uint8_t kReady = 0xAA, kAck1 = 0x56, kAck2 = 0xAE;
constexpr std::uint8_t kCmdRead = 0xA0, kCmdWrite = 0xA1;
constexpr std::uint8_t kIccWrite = 0x00, kIccGo = 0x80;
constexpr std::uint16_t kStartVector = 0x017E;
constexpr std::uint16_t kIdAddr = 0x0080;
constexpr int kItemMain = 112, kItemOptWrite = 113, kItemOptRead = 114;
constexpr std::size_t kItemCode = 8;  // the routine starts at item byte 8
constexpr int kEntryPulses = 35;
constexpr std::uint32_t kPage = 32;

// Address map by SubAlgo1.
struct MapRow {
    std::uint32_t base, size;
};
constexpr MapRow kMap[] = {{0xF000, 4096}, {0xE000, 8192}};

// Pin roles by package: scheme to register 11; the data group bit 0 first.
struct PinRow {
    int pins;
    int kind;    // -1 any
    int subAlgo; // -1 any
    int scheme, sel, osc, gndsw;
    std::array<int, 8> group;
    int iccData, iccClk, strobe;
    int reset;  // 0: none given
};
constexpr PinRow kPins[] = {
    {20, 0, -1, 0, 29, 30, 31, {19, 18, 17, 16, 15, 34, 33, 32}, 33, 34, 20, 0},
    {20, 9, -1, 1, 24, 25, 26, {27, 28, 29, 30, 31, 32, 33, 34}, 33, 32, 15, 0},
    {28, -1, -1, 2, 11, 12, 13, {21, 20, 19, 18, 17, 16, 15, 14}, 34, 35, 33, 36},
    {32, -1, 0, 3, 9, 10, 11, {21, 20, 19, 18, 15, 14, 13, 12}, 36, 37, 35, 38},
    {32, -1, 1, 4, 37, 11, 12, {22, 21, 20, 19, 18, 17, 16, 15}, 16, 17, 28, 0},
    {34, -1, -1, 4, 37, 10, 11, {22, 21, 20, 19, 18, 17, 16, 15}, 16, 17, 28, 0},
    {42, -1, -1, 5, 40, 18, 19, {31, 30, 29, 28, 27, 26, 25, 24}, 25, 26, 37, 0},
    {44, -1, -1, 6, 41, 18, 19, {32, 31, 30, 29, 28, 27, 26, 24}, 26, 27, 38, 0},
};

struct Session {
    PinRow p{};
    MapRow map{};
    int level = 0;
    std::vector<std::uint8_t> item;
    std::uint8_t pcAddr = 0, nByte = 0;
};
Session s;

int RefuseSetting() {
    DbgPrintf("**Wrong setting");
    LogPrintf("Wrong setting!");
    return kFailure;
}

int ItemOf(int type) { return type == kTypeOptWrite ? kItemOptWrite : type == kTypeOptRead ? kItemOptRead : kItemMain; }

// The unpowered part of the start: map row, pin row and the loader item,
// whose routine must hold the nByte bytes its header gives.
int Choose(int type) {
    s = Session{};
    if (SubAlgo1 >= std::size(kMap)) return RefuseSetting();
    s.map = kMap[SubAlgo1];
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    const PinRow* row = nullptr;
    for (const PinRow& r : kPins)
        if (r.pins == pkg.PinCount && (r.kind < 0 || r.kind == pkg.PkgKind) && (r.subAlgo < 0 || r.subAlgo == SubAlgo)) {
            row = &r;
            break;
        }
    // Without a RESET pin the chip cannot be put into ICC.
    if (!row || row->reset == 0) return RefuseSetting();
    s.p = *row;
    const int item = ItemOf(type);
    auto bytes = ReadHwItem(item);
    const std::size_t need = bytes && bytes->size() > 4 ? kItemCode + (*bytes)[4] : 0;
    if (!bytes || need == 0 || (*bytes)[4] == 0 || bytes->size() < need) {
        LogPrintf("-The ST72 loader routine (data file item %d) is missing or shorter than its length.", item);
        return kFailure;
    }
    if (!MaySendImage(item, *bytes, "ST72 loader routine", TheUsbPort().IsReal())) return kFailure;
    s.item = std::move(*bytes);
    s.pcAddr = s.item[0];
    s.nByte = s.item[4];
    return kSuccess;
}

// ---- ICC layer ---------------------------------------------------------------

void IccPulse(std::uint32_t time) {
    HwFunc.WrReg(kRegIccClock, 1);
    HwFunc.SetPin(s.p.iccClk, kFloat);
    HwFunc.DelayUs(time);
    HwFunc.SetPin(s.p.iccClk, kLow);
    HwFunc.WrReg(kRegIccClock, 0);
}

void IccSendByte(std::uint8_t v) {
    for (int b = 7; b >= 0; --b) {
        HwFunc.SetPin(s.p.iccData, (v >> b) & 1);
        IccPulse(50);
    }
    HwFunc.SetPin(s.p.iccData, kFloat);
}

void IccHeader(std::uint8_t a, std::uint16_t address, int count) {
    IccSendByte(a);
    IccSendByte(static_cast<std::uint8_t>(address >> 8));
    IccSendByte(static_cast<std::uint8_t>(address));
    IccSendByte(static_cast<std::uint8_t>(count - 1));
}

// ---- Parallel layer ------------------------------------------------------------

void St72PutByte(std::uint8_t v) {
    HwFunc.SetGroup(kGroup, 0, 7, v);
    HwFunc.SetPin(s.p.strobe, kHigh);
    HwFunc.Delay(3);
    HwFunc.SetPin(s.p.strobe, kLow);
    HwFunc.Delay(4);
}

// Queued: the value comes with the next execute (GetGroup of group 1).
void St72GetByte() {
    HwFunc.FloatGroup(kGroup, 0, 7);
    HwFunc.SetPin(s.p.strobe, kHigh);
    HwFunc.Delay(3);
    HwFunc.RdGroup(kGroup, 0, 7);
    HwFunc.SetPin(s.p.strobe, kLow);
    HwFunc.Delay(3);
}
std::uint8_t GotByte() { return static_cast<std::uint8_t>(HwFunc.GetGroup(kGroup, 0, 7)); }

void St72PutAddr(std::uint32_t address, std::uint32_t count) {
    St72PutByte(static_cast<std::uint8_t>(address >> 8));
    St72PutByte(static_cast<std::uint8_t>(address));
    St72PutByte(static_cast<std::uint8_t>(count - 1));
}

void PowerOff() {
    SetClkPin(s.p.osc, 0);
    HwFunc.GndPin(s.p.gndsw, 0);
    HwFunc.SetPin(s.p.iccClk, kFloat);
    HwFunc.SetPin(s.p.reset, kFloat);
    HwFunc.SetPin(s.p.iccData, kFloat);
    HwFunc.VccOnOff(0, 50);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
    UsbFlush();
    HwFunc.DelayMs(5);
}

// The powered part of the start, after Choose.
int Start(int type) {
    ChipStart = 0;
    ChipEnd = s.map.size - 1;
    OpState.Page = kPage;
    USB_Func.VfyPage = static_cast<std::int32_t>(kPage);
    USB_Func.PgmPage = static_cast<std::int32_t>(kPage);
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroup, 0, 7)); };
    HwFunc.WrReg(kRegScheme, s.p.scheme);
    auto& g = PinGroups[kGroup];
    g.fill(0);
    for (std::size_t i = 0; i < 8; ++i) g[i] = static_cast<std::uint8_t>(s.p.group[i]);
    OpState.ChkAfterSec = 0;
    OpState.blankchar = 0xFF;
    OpState.DataMask = 0xFF;

    s.level = (type == kTypeProgram || type == kTypeErase || type == kTypeOptWrite) ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = s.level;
    HwFunc.SetPull(1, s.level);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    ReleasePins(1, 48);
    HwFunc.DelayMs(200);
    HwFunc.SetPin(1, kLow);
    HwFunc.SetPin(2, kLow);
    UsbSetClk(8000);
    SetClkPin(s.p.osc, 1);
    HwFunc.SetPin(s.p.reset, kHigh);
    HwFunc.SetPin(s.p.sel, kHigh);
    HwFunc.VccOnOff(1, s.level);
    HwFunc.SetPin(s.p.strobe, kLow);
    HwFunc.DelayMs(2);
    DbgPrintf("PcAddr:%x nByte:%x", s.pcAddr, s.nByte);

    // ICC entry: reset with ICCSEL low, then the pulse burst on ICCDATA.
    HwFunc.SetPin(s.p.reset, kLow);
    HwFunc.SetPin(s.p.iccClk, kHigh);
    HwFunc.SetPin(s.p.iccData, kLow);
    HwFunc.SetPin(s.p.sel, kLow);
    HwFunc.Delay(30);
    HwFunc.SetPin(s.p.iccClk, kLow);
    HwFunc.SetPin(s.p.reset, kHigh);
    HwFunc.Delay(20);
    for (int i = 0; i < kEntryPulses; ++i) {
        HwFunc.SetPin(s.p.iccData, kHigh);
        HwFunc.Delay(10);
        HwFunc.SetPin(s.p.iccData, kLow);
        HwFunc.Delay(10);
    }
    HwFunc.Delay(20);
    HwFunc.SetPin(s.p.sel, kHigh);
    IccPulse(3000);
    HwFunc.Delay(50);
    HwFunc.SetPin(s.p.iccData, kFloat);

    // Start vector, then the routine, last byte first.
    IccHeader(kIccWrite, kStartVector, 2);
    IccSendByte(s.pcAddr);
    IccSendByte(0);
    IccHeader(kIccWrite, s.pcAddr, s.nByte);
    for (std::size_t i = kItemCode + s.nByte; i-- > kItemCode;) IccSendByte(s.item[i]);
    IccSendByte(kIccGo);

    HwFunc.SetPin(s.p.iccClk, kFloat);
    HwFunc.Delay(100);
    St72GetByte();
    if (UsbExecute() != 1) return kFailure;
    UsbRbIdx = 0;
    const std::uint8_t answer = GotByte();
    DbgPrintf("Init() %02x", answer);
    if (answer != kReady) {
        LogMsgNo(kMsgSyncFail);
        return kFailure;
    }
    St72PutByte(kAck1);
    St72PutByte(kAck2);
    return kSuccess;
}

// One operation: unpowered checks, then one power cycle held by a scope.
template <typename Body>
int Operation(int type, Body body) {
    if (Choose(type) != kSuccess) return kFailure;
    PowerScope power([] {
        PowerOff();
        PowerDownSocket();
    });
    if (Start(type) != kSuccess) return kFailure;
    return body();
}

int Progress(std::uint32_t address) {
    return ShowProgressAt(s.map.base + address, static_cast<int>(std::uint64_t{address} * 100 / s.map.size));
}

// Block reader: Page bytes from base + address into the data step at the
// same buffer address.
int ReadBlocks(int type) {
    SetBufPage(0);
    for (std::uint32_t a = ChipStart; a <= ChipEnd; a += kPage) {
        if (Progress(a) == kUserBreak) return kUserBreak;
        const std::uint32_t at = s.map.base + a;
        St72PutAddr(at, kPage);
        St72PutByte(kCmdRead);
        for (std::uint32_t i = 0; i < kPage; ++i) St72GetByte();
        if (UsbExecute() != 1) return kFailure;
        UsbRbIdx = 0;
        for (std::uint32_t i = 0; i < kPage && a + i <= ChipEnd; ++i) {
            OpState.CurAddr = at + i;
            OpState.Cur = static_cast<int>(at + i);
            OpState.read_d = USB_Func.ReadFunc() & 0xFF;
            if (BlkRdVfy8(type) != kSuccess) return kFailure;
        }
    }
    return kSuccess;
}

// Block writer: Page bytes (the buffer's, or FFh for the erase).
int WriteBlocks(bool erase) {
    SetBufPage(0);
    for (std::uint32_t a = ChipStart; a <= ChipEnd; a += kPage) {
        if (Progress(a) == kUserBreak) return kUserBreak;
        const std::uint32_t at = s.map.base + a;
        OpState.CurAddr = at;
        OpState.Cur = static_cast<int>(at);
        St72PutAddr(at, kPage);
        St72PutByte(kCmdWrite);
        for (std::uint32_t i = 0; i < kPage; ++i) St72PutByte(erase ? 0xFF : Buffer8[at + i]);
        HwFunc.DelayMs(6);
        if (UsbFlush() != 1) return kFailure;
    }
    return UsbExecute() == 1 ? kSuccess : kFailure;
}

std::uint8_t& OptionByte(int n) { return SvRecord.bytes[n == 0 ? svSt7Option0.offset : svSt7Option1.offset]; }

}  // namespace

int St72Init(int type) {
    if (Choose(type) != kSuccess) return kFailure;
    return Start(type);
}

void St72PowerOff() { PowerOff(); }

int ReadOptionBytes(int type) {
    std::uint8_t first = 0, second = 0;
    const int r = Operation(kTypeOptRead, [&] {
        HwFunc.Delay(250);
        St72GetByte();
        HwFunc.Delay(250);
        St72GetByte();
        if (UsbExecute() != 1) return kFailure;
        UsbRbIdx = 0;
        first = GotByte();
        second = GotByte();
        return kSuccess;
    });
    if (r != kSuccess) return r;
    DbgPrintf("ReadOptionBytes() Option Byte0:%02X, Byte1:%02X", second, first);
    const int a = ChkData8(OptionByte(0), second, 0xFF, type);
    const int b = ChkData8(OptionByte(1), first, 0xFF, type);
    return a == kSuccess && b == kSuccess ? kSuccess : kFailure;
}

int IdST72xY2() {
    return Operation(kTypeRead, [] {
        St72PutAddr(kIdAddr, 2);
        St72PutByte(kCmdRead);
        St72GetByte();
        St72GetByte();
        if (UsbExecute() != 1) return kFailure;
        UsbRbIdx = 0;
        IdRd = GotByte();
        IdRd2 = GotByte();
        DbgPrintf("IdST72xY2() %02x %02x", IdRd, IdRd2);
        return kSuccess;
    });
}

int Rd_ST72_418(int type) {
    const int r = Operation(kTypeRead, [type] { return ReadBlocks(type); });
    if (r == kSuccess && type == kTypeRead) return ReadOptionBytes(type);
    return r;
}

int Pgm_ST72_418() {
    return Operation(kTypeProgram, [] { return WriteBlocks(false); });
}

int Era_ST72_418() {
    return Operation(kTypeErase, [] { return WriteBlocks(true); });
}

int PgmOpt_ST72_418() {
    const int r = Operation(kTypeOptWrite, [] {
        HwFunc.Delay(230);
        St72PutByte(OptionByte(1));
        HwFunc.Delay(180);
        St72PutByte(OptionByte(0));
        HwFunc.DelayMs(6);
        return UsbExecute() == 1 ? kSuccess : kFailure;
    });
    if (r != kSuccess) return r;
    return ReadOptionBytes(3);
}

void RegisterSt72Icc() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = IdST72xY2;
    r.Read = Rd_ST72_418;
    r.Program = Pgm_ST72_418;
    r.Erase = Era_ST72_418;
    r.Security = PgmOpt_ST72_418;
    r.Option = DevOptionRoutine(kAlgoSt72);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoSt72, r);
}

}  // namespace fennick
