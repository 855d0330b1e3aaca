// Key-entry parallel microcontrollers. Each record has a table of pin roles
// (422 by the package's pin count, 423 and 424 by the sub-algorithm); a
// package or sub-algorithm without a row is refused with "Wrong setting!"
// before any supply is switched. The address bus is group 0, the data bus
// group 1. The high address byte is driven at the first address of a range
// as well as at every 256-byte boundary, so a range that starts inside a
// block reaches its own cells.
#include "algo/mcu/key_entry_mcu.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "algo/mcu/placed_entry.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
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

constexpr int kAddrGroup = 0, kDataGroup = 1;
constexpr int kProgramType = 1, kEraseType = 5;
constexpr int kPulseHigh = 3, kPulseLow = 2;  // PinPulseUs modes: high then low, low then high
constexpr std::uint32_t kBlock = 256;
constexpr std::uint32_t kLast424 = 4095;  // 424 programs and reads up to here whatever ChipEnd says
constexpr std::uint32_t kPage423 = 128;
constexpr int kSelectPin1 = 1, kSelectPin2 = 2;  // pulled low at power-up by sub-algorithm 0 or 1

constexpr std::array<std::uint32_t, 4> kAddressKey = {0x5, 0xA, 0xF, 0x0};
constexpr std::array<std::uint8_t, 5> kSerialKey = {0x5A, 0xA5, 0xC3, 0x3C, 0x08};

// ---- Pin roles ----

struct Roles422 {
    int pinCount;
    std::array<int, 16> addr;  // A0..A15
    std::array<int, 8> data;
    int enable, byteSelect, dataLatch, window, pulse, readStrobe, eraseEnable;
    std::array<int, 2> entryHigh;
    std::array<int, 4> entryLow;
};

// clang-format off
constexpr std::array<Roles422, 2> kRoles422 = {{
    {42,
     {32, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 31, 30, 29, 28},
     {14, 5, 4, 45, 42, 41, 40, 33},
     35, 39, 38, 34, 16, 37, 44,
     {12, 43},
     {13, 36, 15, 7}},
    {44,
     {31, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 30, 29, 28, 27},
     {13, 4, 3, 46, 43, 42, 39, 32},
     34, 38, 37, 33, 15, 36, 45,
     {11, 44},
     {12, 35, 14, 6}},
}};
// clang-format on

// 423 and 424 share the pins; some roles differ between the two.
struct Roles42x {
    std::array<int, 17> addr;  // A0..A16
    std::array<int, 8> data;
    int reset, keyData, keyClock, enable, window, pulse, byteStrobe, readStrobe, eraseEnable;
    int eraseStrobe;  // 423: erase strobe; 424: driven low at entry
    int byteSelect;   // 423: driven low at entry; 424: byte select
    int low423;       // 423 only: driven low at entry
};

// clang-format off
constexpr std::array<Roles42x, 2> kRoles42x = {{
    {{31, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 30, 29, 46, 45, 37},
     {5, 4, 3, 44, 43, 42, 39, 38},
     6, 27, 28, 34, 33, 13, 36, 32, 14, 12, 15, 35},
    {{4, 5, 6, 7, 8, 9, 10, 11, 25, 26, 16, 17, 27, 28, 35, 34, 3},
     {45, 44, 43, 42, 41, 40, 39, 38},
     12, 30, 29, 33, 32, 15, 37, 31, 18, 13, 19, 36},
}};
// clang-format on

Roles422 r422 = kRoles422[0];
Roles42x r42x = kRoles42x[0];

bool Place_422() {
    const int n = PinInfo(CurDev.PinStyle).PinCount;
    for (const auto& r : kRoles422)
        if (r.pinCount == n) {
            r422 = r;
            return true;
        }
    return false;
}

bool Place_42x() {
    if (SubAlgo >= kRoles42x.size()) return false;
    r42x = kRoles42x[SubAlgo];
    return true;
}

template <std::size_t N>
void Group(int g, const std::array<int, N>& pins) {
    auto& row = PinGroups[static_cast<std::size_t>(g)];
    row.fill(0);
    for (std::size_t i = 0; i < N; ++i) row[i] = static_cast<std::uint8_t>(pins[i]);
}

void Set(int pin, std::uint8_t level) { HwFunc.SetPin(pin, level); }

std::uint32_t DecodeData() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

void Blocks(int size) {
    USB_Func.ReadFunc = DecodeData;
    USB_Func.VfyPage = size;
    USB_Func.PgmPage = size;
}

int Vccp(int type, bool eraseToo) {
    return type == kProgramType || (eraseToo && type == kEraseType) ? pg.Vccp / 10 : OpState.VCCV;
}

// The four nibbles on A0..A3, each strobed by a 1 us high pulse of the pin.
void AddressKey(int strobe) {
    for (std::uint32_t nibble : kAddressKey) {
        HwFunc.SetGroup(kAddrGroup, 0, 3, nibble);
        PinPulseUs(strobe, kPulseHigh, 1);
    }
}

// Sub-algorithm 0 pulls socket pin 1 low at power-up, 1 pin 2; another
// value pulls neither.
void SelectPinLow() {
    if (SubAlgo == 0) Set(kSelectPin1, kLvLow);
    if (SubAlgo == 1) Set(kSelectPin2, kLvLow);
}
void SelectPinsHigh() {
    Set(kSelectPin1, kLvHigh);
    Set(kSelectPin2, kLvHigh);
}

// The address of a byte: the high byte at the range's first address and at
// every 256-byte boundary, the low byte every time.
void ByteAddress(std::uint32_t a, std::uint32_t first) {
    if (a == first || a % kBlock == 0) HwFunc.SetGroup(kAddrGroup, 8, 15, a >> 8 & 0xFF);
    HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
}

// ---- 422 and 424: one byte at a time ----

// The pins of the byte loops, the same roles under both tables.
struct BytePins {
    int byteSelect, dataLatch, enable, window, pulse, readStrobe;
};
BytePins Pins422() { return {r422.byteSelect, r422.dataLatch, r422.enable, r422.window, r422.pulse, r422.readStrobe}; }
BytePins Pins424() { return {r42x.byteSelect, r42x.byteStrobe, r42x.enable, r42x.window, r42x.pulse, r42x.readStrobe}; }

int ProgramByte(const BytePins& p, std::uint32_t first) {
    Set(p.byteSelect, kLvHigh);
    ByteAddress(OpState.CurAddr, first);
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    PinPulseUs(p.dataLatch, kPulseHigh, 1);
    Set(p.enable, kLvHigh);
    Set(p.window, kLvHigh);
    HwFunc.DelayQ(3);
    PinPulseUs(p.pulse, kPulseHigh, 15);
    HwFunc.DelayQ(3);
    Set(p.window, kLvLow);
    Set(p.enable, kLvLow);
    return 1;
}

int ReadByte(const BytePins& p, std::uint32_t first) {
    Set(p.byteSelect, kLvHigh);
    ByteAddress(OpState.CurAddr, first);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Set(p.enable, kLvHigh);
    HwFunc.DelayQ(3);
    Set(p.readStrobe, kLvHigh);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    Set(p.readStrobe, kLvLow);
    Set(p.enable, kLvLow);
    return 1;
}

int ByteProgramLoop(const BytePins& p, std::uint32_t last) {
    const std::uint32_t first = ChipStart;
    return PgmLoop8(first, last, [&p, first] { return ProgramByte(p, first); });
}

int ByteReadLoop(const BytePins& p, std::uint32_t last, int type) {
    const std::uint32_t first = ChipStart;
    return RdLoop8(
        first, last, [&p, first] { return ReadByte(p, first); }, type);
}

int EraseByPulse(int enable, int eraseEnable, int pulse) {
    Set(enable, kLvHigh);
    Set(eraseEnable, kLvHigh);
    HwFunc.Delay(1);
    PinPulseUs(pulse, kPulseHigh, 50000);
    HwFunc.Delay(100);
    Set(eraseEnable, kLvLow);
    Set(enable, kLvLow);
    return 1;
}

// ---- 423: pages and blocks ----

int ProgramPage_423() {
    const std::uint32_t a = OpState.CurAddr;
    const int n = CurPageCells();
    HwFunc.SetGroup(kAddrGroup, 0, 16, a);
    Set(r42x.enable, kLvHigh);
    Set(r42x.window, kLvHigh);
    HwFunc.Delay(5);
    Set(r42x.pulse, kLvHigh);
    HwFunc.Delay(10);
    for (int i = 0; i < n; ++i) {
        HwFunc.SetGroup(kAddrGroup, 0, 6, (a + static_cast<std::uint32_t>(i)) & 0x7F);
        HwFunc.SetGroup(kDataGroup, 0, 7, PageCell(8, i) & 0xFF);
        PinPulseUs(r42x.byteStrobe, kPulseHigh, 30);
    }
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Set(r42x.window, kLvLow);
    HwFunc.Delay(5);
    Set(r42x.enable, kLvLow);
    Set(r42x.pulse, kLvLow);
    HwFunc.Delay(1);
    return 1;
}

// The bytes of one block into CmpBuf. A block that starts inside a 128-byte
// page (a range that does) sets the whole address again where it crosses
// into the next page.
int ReadBlock_423() {
    const std::uint32_t a = OpState.CurAddr;
    const std::uint32_t n = std::min<std::uint32_t>(kPage423, ChipEnd - a + 1);
    ReserveCmpBuf(kPage423);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetGroup(kAddrGroup, 0, 16, a);
    Set(r42x.enable, kLvHigh);
    HwFunc.DelayQ(3);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t ai = a + i;
        if (i > 0 && ai % kPage423 == 0)
            HwFunc.SetGroup(kAddrGroup, 0, 16, ai);
        else
            HwFunc.SetGroup(kAddrGroup, 0, 6, ai & 0x7F);
        Set(r42x.byteStrobe, kLvHigh);
        HwFunc.DelayQ(3);
        Set(r42x.readStrobe, kLvHigh);
        const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
        if (LptDirect) CmpBuf[i] = static_cast<std::uint8_t>(v & 0xFF);
        Set(r42x.readStrobe, kLvLow);
        Set(r42x.byteStrobe, kLvLow);
    }
    Set(r42x.enable, kLvLow);
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        for (std::uint32_t i = 0; i < n; ++i) CmpBuf[i] = static_cast<std::uint8_t>(DecodeData());
    }
    HwFunc.Delay(10);
    return 1;
}

void KeyWait423() { HwFunc.DelayQ(3); }
void KeyWait424() { HwFunc.Delay(5); }

}  // namespace

// ---- Entries and power-down ----

int Init_422(int type) {
    if (!Place_422()) return WrongSetting();
    OpState.VCCP = Vccp(type, true);
    Blocks(256);
    Group(kAddrGroup, r422.addr);
    Group(kDataGroup, r422.data);
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.DelayMs(100);
    HwFunc.SetGroup(kAddrGroup, 0, 15, 0);
    for (int p : r422.entryHigh) Set(p, kLvHigh);
    for (int p : r422.entryLow) Set(p, kLvLow);
    for (int p :
         {r422.enable, r422.dataLatch, r422.readStrobe, r422.byteSelect, r422.eraseEnable, r422.pulse, r422.window})
        Set(p, kLvLow);
    SelectPinsHigh();
    HwFunc.VccOnOff(1, OpState.VCCP);
    SelectPinLow();
    HwFunc.DelayMs(10);
    SelectPinsHigh();
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    AddressKey(r422.enable);
    return 1;
}

void PowerOff_422() {
    HwFunc.VppOnOff(0, 20);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

// One key byte, most significant bit first; a start condition before every
// byte, a ninth clock after the first four and a stop condition after the
// fifth.
void SendKey_423(std::uint8_t byte, int n) {
    const int d = r42x.keyData, c = r42x.keyClock;
    if (n > 0) {
        Set(c, kLvHigh);
        KeyWait423();
    }
    Set(d, kLvLow);
    KeyWait423();
    Set(c, kLvLow);
    KeyWait423();
    for (int bit = 7; bit >= 0; --bit) {
        Set(d, static_cast<std::uint8_t>(byte >> bit & 1));
        KeyWait423();
        PinPulseUs(c, kPulseHigh, 1);
        KeyWait423();
    }
    Set(d, kLvHigh);
    KeyWait423();
    if (n < 4) {
        PinPulseUs(c, kPulseHigh, 1);
        KeyWait423();
        return;
    }
    Set(d, kLvLow);
    KeyWait423();
    Set(c, kLvHigh);
    KeyWait423();
    Set(d, kLvHigh);
    KeyWait423();
}

int Init_423(int type) {
    if (!Place_42x()) return WrongSetting();
    OpState.VCCP = Vccp(type, false);
    Blocks(static_cast<int>(kPage423));
    OpState.Page = kPage423;
    Group(kAddrGroup, r42x.addr);
    Group(kDataGroup, r42x.data);
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.SetGroup(kAddrGroup, 0, 16, 0);
    for (int p : {r42x.enable, r42x.byteStrobe, r42x.readStrobe, r42x.byteSelect, r42x.low423, r42x.pulse,
                  r42x.eraseEnable, r42x.eraseStrobe, r42x.window})
        Set(p, kLvLow);
    for (int p : {r42x.reset, r42x.keyClock, r42x.keyData}) Set(p, kLvHigh);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    SelectPinsHigh();
    HwFunc.VccOnOff(1, OpState.VCCP);
    SelectPinLow();
    HwFunc.DelayMs(10);
    PinPulseUs(r42x.reset, kPulseLow, 10);
    for (int n = 0; n < static_cast<int>(kSerialKey.size()); ++n)
        SendKey_423(kSerialKey[static_cast<std::size_t>(n)], n);
    SelectPinsHigh();
    return 1;
}

void PowerOff_423() {
    HwFunc.VppOnOff(0, 20);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

// One key byte after a start condition, most significant bit first, with a
// ninth clock when ack is set; the data line is floated after it.
void SendKey_424(std::uint8_t byte, bool ack) {
    const int d = r42x.keyData, c = r42x.keyClock;
    Set(d, kLvHigh);
    KeyWait424();
    Set(c, kLvHigh);
    Set(d, kLvLow);
    KeyWait424();
    Set(c, kLvLow);
    KeyWait424();
    for (int bit = 7; bit >= 0; --bit) {
        Set(d, static_cast<std::uint8_t>(byte >> bit & 1));
        KeyWait424();
        PinPulseUs(c, kPulseHigh, 5);
        KeyWait424();
    }
    Set(d, kLvHigh);
    KeyWait424();
    if (ack) {
        PinPulseUs(c, kPulseHigh, 5);
        KeyWait424();
    }
    Set(d, kLvFloat);
    KeyWait424();
}

namespace {

void StopCondition424() {
    const int d = r42x.keyData, c = r42x.keyClock;
    Set(c, kLvHigh);
    KeyWait424();
    Set(d, kLvHigh);
    KeyWait424();
    Set(c, kLvLow);
    KeyWait424();
    Set(d, kLvLow);
    KeyWait424();
}

}  // namespace

int Init_424(int type) {
    if (!Place_42x()) return WrongSetting();
    OpState.VCCP = Vccp(type, true);
    Blocks(256);
    Group(kAddrGroup, r42x.addr);
    Group(kDataGroup, r42x.data);
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.DelayMs(100);
    HwFunc.SetGroup(kAddrGroup, 0, 16, 0);
    for (int p : {r42x.eraseStrobe, r42x.byteSelect, r42x.readStrobe, r42x.pulse, r42x.eraseEnable, r42x.byteStrobe,
                  r42x.window, r42x.reset})
        Set(p, kLvLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    PinPulseUs(r42x.reset, kPulseLow, 1000);
    for (std::size_t n = 0; n < kSerialKey.size(); ++n) SendKey_424(kSerialKey[n], n + 1 < kSerialKey.size());
    StopCondition424();
    HwFunc.Delay(100);
    AddressKey(r42x.enable);
    return 1;
}

void PowerOff_424() { HwFunc.VccOnOff(0, OpState.VCCP); }

// ---- 422 ----

int Rd_422(int type) {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_422, Init_422, PowerOff_422, 2, power) != 1) return -1;
    return ByteReadLoop(Pins422(), ChipEnd, type);
}

int Pgm_422() {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_422, Init_422, PowerOff_422, kProgramType, power) != 1) return -1;
    return ByteProgramLoop(Pins422(), ChipEnd);
}

int Era_422() {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_422, Init_422, PowerOff_422, kEraseType, power) != 1) return -1;
    return EraseByPulse(r422.enable, r422.eraseEnable, r422.pulse);
}

int Sec_422() {
    std::optional<PowerScope> power;
    return EnterPlaced(Place_422, Init_422, PowerOff_422, kProgramType, power);
}

// ---- 423 ----

int Rd_423(int type) {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_42x, Init_423, PowerOff_423, 2, power) != 1) return -1;
    return RdLoop8Blk(ChipStart, ChipEnd, ReadBlock_423, type);
}

int Pgm_423() {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_42x, Init_423, PowerOff_423, kProgramType, power) != 1) return -1;
    return PgmLoop8Page(ChipStart, ChipEnd, ProgramPage_423);
}

int Era_423() {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_42x, Init_423, PowerOff_423, kProgramType, power) != 1) return -1;
    Set(r42x.enable, kLvHigh);
    Set(r42x.eraseEnable, kLvHigh);
    Set(r42x.eraseStrobe, kLvHigh);
    HwFunc.Delay(5);
    Set(r42x.pulse, kLvHigh);
    HwFunc.DelayMs(200);
    Set(r42x.eraseStrobe, kLvLow);
    HwFunc.Delay(100);
    Set(r42x.pulse, kLvLow);
    Set(r42x.eraseEnable, kLvLow);
    Set(r42x.enable, kLvLow);
    HwFunc.Delay(1);
    return 1;
}

int Sec_423() { return 1; }

// ---- 424 ----

int Rd_424(int type) {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_42x, Init_424, PowerOff_424, 2, power) != 1) return -1;
    return ByteReadLoop(Pins424(), kLast424, type);
}

int Pgm_424() {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_42x, Init_424, PowerOff_424, kProgramType, power) != 1) return -1;
    return ByteProgramLoop(Pins424(), kLast424);
}

int Era_424() {
    std::optional<PowerScope> power;
    if (EnterPlaced(Place_42x, Init_424, PowerOff_424, kEraseType, power) != 1) return -1;
    return EraseByPulse(r42x.enable, r42x.eraseEnable, r42x.pulse);
}

int Sec_424() {
    std::optional<PowerScope> power;
    return EnterPlaced(Place_42x, Init_424, PowerOff_424, kProgramType, power);
}

void RegisterKeyEntryMcu() {
    auto add = [](int algo, std::function<int(int)> rd, std::function<int()> pgm, std::function<int()> era,
                  std::function<int()> sec) {
        AlgoRecord r;
        r.Group = 2;
        r.Read = std::move(rd);
        r.Program = std::move(pgm);
        r.Erase = std::move(era);
        r.Security = std::move(sec);
        AddAlgoRecord(AlgoTableId::Main, algo, r);
    };
    add(kAlgoKeyNibble422, Rd_422, Pgm_422, Era_422, Sec_422);
    add(kAlgoKeySerial423, Rd_423, Pgm_423, Era_423, Sec_423);
    add(kAlgoKeyBoth424, Rd_424, Pgm_424, Era_424, Sec_424);
}

}  // namespace fennick
