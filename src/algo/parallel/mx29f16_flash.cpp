#include "algo/parallel/mx29f16_flash.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/sector_layout.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "platform/host_clock.h"

namespace fennick {
namespace {

constexpr int kAlgo376 = 376, kAlgo42 = 42;
constexpr int kSetupProgram = 1, kSetupRead = 2;
constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kStrobeLowHigh = 2;  // PinPulse: low, then high
constexpr int kMsgUsb20Only = 312;
constexpr int kHighSpeedPacket = 512;
constexpr std::int32_t kVfyPage = 4096;
constexpr std::uint32_t kHighLinesBlock = 256;  // A8 up are set once per 256 cells
constexpr std::uint32_t kSettleMs = 100;

// Command cycles: address, then data on the low byte (the 16-bit part takes
// its command words doubled).
constexpr std::uint32_t kCmd1 = 0x5555, kCmd2 = 0x2AAA;
constexpr std::uint32_t kUnlock1 = 0xAA, kUnlock2 = 0x55;
constexpr std::uint32_t kAutoselect = 0x90, kReadArray = 0xF0, kPageProgram = 0xA0;
constexpr std::uint32_t kEraseSetup = 0x80, kChipErase = 0x10;
constexpr std::uint32_t kProtectSetup = 0x60, kProtectGroup = 0x20, kUnprotectGroup = 0x40, kChipUnprotect = 0xB0;
constexpr std::uint32_t kDq7 = 0x80;

int pageCells = 1;

// The supply of a set-up. The dialog's routines run outside an operation,
// where the read level is unset or still that of the last device: they read
// at the device's own.
int SetupVcc(int operation) {
    if (operation == kSetupProgram) return pg.Vccp / 10;
    return CurOp < 0 ? pg.VccN : OpState.VCCV;
}

// The page loops program a page with the high address lines set once, so a
// page must lie inside one run of 256 cells.
bool PageFits() {
    pageCells = static_cast<int>(pg.Page);
    if (pageCells > 0 && kHighLinesBlock % static_cast<std::uint32_t>(pageCells) == 0) return true;
    LogPrintf("-Wrong page size: %d", pageCells);
    return false;
}

// Shown at each status read of an erase; 3 when the user confirms "Abort?".
int EraProgress(int i) {
    ShowProgress(std::min(i, 99));
    return AbortRequested() ? 3 : 1;
}

void SetGroupPins(int g, std::span<const std::uint8_t> pins) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    for (std::size_t i = 0; i < pins.size() && pins[i] != 0 && i + 1 < group.size(); ++i) group[i] = pins[i];
}

// DATA polling: bit 7 reads the inverse of the last cell loaded until the
// operation ends, then the cell itself (1 for an erase or a protection
// change). 1 when it shows want within n reads, -1 otherwise.
int PollData(int n, std::uint32_t want, const std::function<void()>& readWord,
             const std::function<std::uint32_t()>& decode) {
    for (int i = 0; i < n; ++i) {
        readWord();
        if (UsbExecute() != 1) return -1;
        if ((decode() & kDq7) == (want & kDq7)) return 1;
    }
    return -1;
}

// The status reads of a chip erase, each executed at once and traced: 1 when
// bit 7 shows, 3 on a confirmed abort, -1 after n reads or a failed transfer.
int EraseStatusLoop(int n, const std::function<void()>& readWord, const std::function<std::uint32_t()>& decode,
                    const std::function<void(int i)>& trace, const std::function<void()>& between) {
    for (int i = 0; i < n; ++i) {
        if (EraProgress(i) == 3) return 3;
        readWord();
        if (UsbExecute() != 1) return -1;
        decode();
        trace(i);
        if (OpState.read_d & kDq7) return 1;
        between();
    }
    return -1;
}

// ---- The 16-bit part with its programming supply on BYTE#/VPP ----

constexpr std::array<std::uint8_t, 16> kData376 = {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33};
constexpr std::array<std::uint8_t, 20> kAddr376 = {13, 12, 11, 10, 9, 8, 7, 6, 44, 43,
                                                   42, 41, 40, 39, 38, 37, 36, 5, 4, 45};
constexpr int kVppPin376 = 35;
constexpr int kStrobe376 = 14;  // write strobe and chip enable
constexpr int kOe376 = 16;
constexpr int kVppLevel376 = 100;  // 10.0 V
constexpr int kPull376 = 2;
constexpr int kProgramPolls376 = 100, kErasePolls376 = 600;
constexpr std::uint64_t kEraseStatusMs376 = 150;

std::uint32_t RdDecode376() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 15));
    return OpState.read_d;
}

void PowerDown376() {
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
}

PowerScope SocketGuard() {
    return PowerScope([] {
        UsbFlush();
        PowerDownSocket();
    });
}

int MX29F1615(int operation) {
    if (!PageFits()) return -1;
    USB_Func.ReadFunc = RdDecode376;
    USB_Func.VfyPage = kVfyPage;
    USB_Func.PgmPage = pageCells;
    OpState.Page = static_cast<std::uint32_t>(pageCells);
    SetGroupPins(kDataGroup, kData376);
    SetGroupPins(kAddrGroup, kAddr376);
    OpState.VCCP = SetupVcc(operation);
    DbgPrintf("MX29F1615() Page:%d", pageCells);
    HwFunc.SetPull(kPull376, OpState.VCCP);
    HwFunc.SetLevels(kVppLevel376, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(kSettleMs);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kAddrGroup, 0, 19, 0);
    HwFunc.SetPin(kVppPin376, kHigh);
    HwFunc.SetPin(kStrobe376, kHigh);
    HwFunc.SetPin(kOe376, kHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(kSettleMs);
    return 1;
}

void WrCycle376(std::uint32_t address, std::uint32_t data) {
    HwFunc.SetGroup(kAddrGroup, 0, 15, address & 0xFFFF);
    HwFunc.SetGroup(kDataGroup, 0, 15, data);
    PinPulse(kStrobe376, kStrobeLowHigh);
}

// A command sequence with the programming supply raised around it.
void Command376(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> cycles) {
    HwFunc.VppPin(kVppPin376, 1);
    for (const auto& [a, d] : cycles) WrCycle376(a, d);
    HwFunc.VppPin(kVppPin376, 0);
}

void RdWord376() {
    HwFunc.SetPin(kOe376, kLow);
    HwFunc.RdGroup(kDataGroup, 0, 15);
    HwFunc.SetPin(kOe376, kHigh);
}

int PollDq7_376(int n, std::uint32_t last) {
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    HwFunc.SetPin(kStrobe376, kLow);
    const int r = PollData(n, last, RdWord376, RdDecode376);
    HwFunc.SetPin(kStrobe376, kHigh);
    HwFunc.Delay(200);
    return r;
}

int PgmPageCb376() {
    HwFunc.VppPin(kVppPin376, 1);
    WrCycle376(kCmd1, 0xAAAA);
    WrCycle376(kCmd2, 0x5555);
    WrCycle376(kCmd1, 0x00A0);  // the program word is not doubled
    const std::uint32_t at = OpState.CurAddr;
    HwFunc.SetGroup(kAddrGroup, 8, 19, at >> 8);
    const int n = CurPageCells();
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        value = PageCell(16, i);
        HwFunc.SetGroup(kAddrGroup, 0, 7, (at + static_cast<std::uint32_t>(i)) & 0xFF);
        HwFunc.SetGroup(kDataGroup, 0, 15, value);
        PinPulse(kStrobe376, kStrobeLowHigh);
    }
    HwFunc.VppPin(kVppPin376, 0);
    HwFunc.Delay(10);
    return PollDq7_376(kProgramPolls376, value);
}

// ---- The MX29F16 family ----

// The pins of the running variant (0: none).
struct DevPinMap {
    std::array<std::uint8_t, 21> A{};
    std::array<std::uint8_t, 16> D{};
    std::uint8_t CE = 0, OE = 0;
    std::uint8_t WePin42 = 0, BytePin42 = 0, WpPin42 = 0, RstPin42 = 0, Ce2Pin42 = 0, FloatPin42 = 0, HighPin42 = 0;
};

struct Variant42 {
    int pins;
    const char* prefix;  // the device name begins with it; null: any name
    DevPinMap map;
};

// Pin maps by package pin count and device name, first match.
const std::array<Variant42, 7> kVariants42 = {{
    {40,
     nullptr,
     {{25, 24, 23, 22, 21, 20, 19, 18, 12, 11, 40, 10, 9, 8, 7, 6, 5, 44, 17, 41},
      {29, 30, 31, 32, 36, 37, 38, 39},
      26, 28, 13, 0, 16, 14, 0, 0, 0}},
    {44,
     "MX29L3211",
     {{13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 45, 46},
      {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33},
      14, 16, 3, 35, 0, 0, 0, 0, 0}},
    {44,
     nullptr,
     {{13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 45},
      {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33},
      14, 16, 3, 35, 46, 0, 0, 0, 0}},
    {48,
     "MX29L3211",
     {{23, 22, 21, 20, 19, 18, 17, 16, 10, 9, 8, 7, 6, 5, 4, 3, 2, 15, 14, 11, 13},
      {28, 30, 32, 34, 39, 41, 43, 45, 29, 31, 33, 35, 40, 42, 44, 46},
      24, 27, 36, 1, 0, 0, 0, 0, 0}},
    {48,
     "MX29F1610B",
     {{23, 22, 21, 20, 19, 18, 17, 16, 10, 9, 8, 7, 6, 5, 4, 3, 2, 15, 14, 11},
      {28, 30, 32, 34, 39, 41, 43, 45, 29, 31, 33, 35, 40, 42, 44, 46},
      24, 27, 13, 1, 0, 0, 0, 0, 0}},
    {48,
     "MX29L8100",
     {{25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16},
      {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
      26, 28, 11, 47, 14, 12, 0, 0, 0}},
    {48,
     nullptr,
     {{23, 22, 21, 20, 19, 18, 17, 16, 10, 9, 8, 7, 6, 5, 4, 3, 2, 15, 14, 11},
      {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
      26, 28, 13, 47, 12, 0, 25, 1, 48}},
}};

DevPinMap DevPins;
int LastDataBit42 = 15;

bool NameBegins(const char* prefix) { return std::string_view(CurDevName).substr(0, std::strlen(prefix)) == prefix; }

std::optional<DevPinMap> PinMapOf42(int pinCount) {
    for (const auto& v : kVariants42)
        if (v.pins == pinCount && (v.prefix == nullptr || NameBegins(v.prefix))) return v.map;
    return std::nullopt;
}

std::uint32_t RdDecode42() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, LastDataBit42));
    return OpState.read_d;
}

void DriveIf(int pin, int level) {
    if (pin) HwFunc.SetPin(pin, level);
}

int MX29F16(int operation) {
    if (UsbMaxPkt != kHighSpeedPacket) {
        LogMsgNo(kMsgUsb20Only);
        return -1;
    }
    const int pinCount = PinInfo(CurDev.PinStyle).PinCount;
    const auto map = PinMapOf42(pinCount);
    if (!map) return RefusePinMap("MX29F16");
    if (!PageFits()) return -1;
    DevPins = *map;
    LastDataBit42 = pinCount == 40 ? 7 : 15;
    USB_Func.ReadFunc = RdDecode42;
    USB_Func.VfyPage = kVfyPage;
    USB_Func.PgmPage = pageCells;
    OpState.Page = static_cast<std::uint32_t>(pageCells);
    SetGroupPins(kDataGroup, DevPins.D);
    SetGroupPins(kAddrGroup, DevPins.A);
    OpState.VCCP = SetupVcc(operation);
    DbgPrintf("MX29F16() Page:%d", pageCells);
    HwFunc.SetPull(0, std::min(OpState.VCCP, 33));
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(kSettleMs);
    ReleasePins(1, 48);
    DriveIf(DevPins.FloatPin42, kFloat);
    HwFunc.SetGroup(kAddrGroup, 0, 20, 0);
    for (int pin : {DevPins.BytePin42, DevPins.CE, DevPins.Ce2Pin42, DevPins.OE, DevPins.WePin42, DevPins.WpPin42,
                    DevPins.HighPin42, DevPins.RstPin42})
        DriveIf(pin, kHigh);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(DevPins.CE, kLow);  // held low until the power-down
    DriveIf(DevPins.Ce2Pin42, kLow);
    return 1;
}

// Command cycles put only the low eight data lines on the bus.
void WrCycle42(std::uint32_t address, std::uint32_t data) {
    HwFunc.SetGroup(kAddrGroup, 0, 15, address & 0xFFFF);
    HwFunc.SetGroup(kDataGroup, 0, 7, data & 0xFF);
    PinPulse(DevPins.WePin42, kStrobeLowHigh);
}

void Unlock42() {
    WrCycle42(kCmd1, kUnlock1);
    WrCycle42(kCmd2, kUnlock2);
}

void RdWord42() {
    HwFunc.SetPin(DevPins.OE, kLow);
    HwFunc.RdGroup(kDataGroup, 0, LastDataBit42);
    HwFunc.SetPin(DevPins.OE, kHigh);
}

void AutoSel42() {
    Unlock42();
    WrCycle42(kCmd1, kAutoselect);
    HwFunc.Delay(10);
}

void Exit42() {
    Unlock42();
    WrCycle42(kCmd1, kReadArray);
    HwFunc.Delay(100);
}

// The identifier-mode value at the address (it stays in that mode); -1 when
// the transfer fails.
std::int64_t Status42(std::uint32_t address) {
    AutoSel42();
    HwFunc.SetGroup(kAddrGroup, 0, 20, address);
    HwFunc.FloatGroup(kDataGroup, 0, LastDataBit42);
    RdWord42();
    if (UsbExecute() != 1) return -1;
    return RdDecode42();
}

int PollDq7_42(int n, std::uint32_t want) {
    HwFunc.FloatGroup(kDataGroup, 0, LastDataBit42);
    return PollData(n, want, RdWord42, RdDecode42);
}

void PowerDown42() {
    Exit42();
    HwFunc.Delay(100);
    HwFunc.SetPin(DevPins.CE, kHigh);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
}

constexpr int kProgramPolls42 = 400, kErasePolls42 = 100, kProtectPolls42 = 100;
constexpr std::uint32_t kEraseStatusMs42 = 300;

bool ByteWide() { return CurDev.DataWidth == 8; }

int PgmPage42() {
    Unlock42();
    WrCycle42(kCmd1, kPageProgram);
    const std::uint32_t at = OpState.CurAddr;
    HwFunc.SetGroup(kAddrGroup, 0, 20, at);
    const int n = CurPageCells();
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        value = PageCell(ByteWide() ? 8 : 16, i);
        HwFunc.SetGroup(kAddrGroup, 0, 7, (at + static_cast<std::uint32_t>(i)) & 0xFF);
        HwFunc.SetGroup(kDataGroup, 0, LastDataBit42, value);
        PinPulse(DevPins.WePin42, kStrobeLowHigh);
    }
    HwFunc.Delay(120);
    return PollDq7_42(kProgramPolls42, value);
}

// Per-cell read of both records: the high lines at the first cell and at
// each 256-cell boundary, then the low byte and one data read.
bool firstCell = true;

int ReadCell(int highLast, const std::function<void()>& readWord) {
    const std::uint32_t at = OpState.CurAddr;
    if (firstCell || (at & 0xFF) == 0) HwFunc.SetGroup(kAddrGroup, 8, highLast, at >> 8);
    firstCell = false;
    HwFunc.SetGroup(kAddrGroup, 0, 7, at & 0xFF);
    readWord();
    return 1;
}

int RdCell376() { return ReadCell(19, RdWord376); }
int RdCell42() { return ReadCell(20, RdWord42); }

// ---- Sector protection of the MX29F16 family ----

constexpr std::uint32_t kStatusOffset = 2;
constexpr std::uint32_t kProtectedCode = 0xC2;
constexpr int kSubAlgoTopBoot = 155, kSubAlgoMidBoot = 157;
constexpr std::uint32_t kTopBootStatus = 0xFC000, kMidBootStatus = 0x7E000;
constexpr int kProtectTries8100 = 25, kPasses1610 = 100, kProtectTries1610 = 100;

std::vector<std::uint32_t> Groups() {
    std::vector<std::uint32_t> g;
    if (BuildSectorTables() != 1) return g;
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(GroupCount, 0)), GroupStart.size());
    g.assign(GroupStart.begin(), GroupStart.begin() + static_cast<std::ptrdiff_t>(n));
    return g;
}

std::uint32_t StatusAddress(std::uint32_t groupStart) {
    if (SubAlgo == kSubAlgoTopBoot) return kTopBootStatus;
    if (SubAlgo == kSubAlgoMidBoot) return kMidBootStatus;
    return groupStart;
}

void ProtPrefix42() {
    Unlock42();
    WrCycle42(kCmd1, kProtectSetup);
    Unlock42();
    HwFunc.Delay(10);
}

std::span<std::uint8_t> Marks() { return SectorProtByte.Get(); }

// The protection command of one group after the set-up, until its status
// reads want: 1, or -1 when a DATA wait runs out, a transfer fails or the
// tries are used up. Each try traces the group, the try and the status in
// the caller's format.
int GroupCommand(std::string_view traceFormat, int group, std::uint32_t a, std::uint32_t command, std::uint32_t want,
                 int tries) {
    for (int t = 0; t < tries; ++t) {
        ProtPrefix42();
        HwFunc.SetGroup(kAddrGroup, 0, 20, a);
        WrCycle42(a, command);
        if (PollDq7_42(kProtectPolls42, kDq7) != 1) return -1;
        const std::int64_t v = Status42(a | kStatusOffset);
        if (v < 0) return -1;
        DbgPrintf(traceFormat, group, t, static_cast<unsigned>(v));
        if (static_cast<std::uint32_t>(v) == want) return 1;
    }
    return -1;
}

int SectorProtectMX29F8100() {
    const auto groups = Groups();
    if (groups.empty() || groups.size() > Marks().size()) return -1;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::uint32_t a = StatusAddress(groups[i]);
        const std::int64_t s = Status42(a | kStatusOffset);
        if (s < 0) return -1;
        const bool protect = Marks()[i] != 0;
        const std::uint32_t want = protect ? kProtectedCode : 0;
        if ((static_cast<std::uint32_t>(s) & 0xFF) == want) continue;
        if (GroupCommand("SectorProtectMX29F8100() %d %d %04X", static_cast<int>(i), a,
                         protect ? kProtectGroup : kUnprotectGroup, want, kProtectTries8100) != 1)
            return -1;
    }
    Exit42();
    return 1;
}

int SectorUnprotectMX29F1610() {
    const auto groups = Groups();
    if (groups.empty() || groups.size() > Marks().size()) return -1;
    bool clear = false;
    for (int pass = 0; pass < kPasses1610 && !clear; ++pass) {
        // Only the first group's 40h follows the set-up; the last gets B0h.
        ProtPrefix42();
        for (std::size_t j = 0; j < groups.size(); ++j) {
            HwFunc.SetGroup(kAddrGroup, 0, 20, groups[j]);
            WrCycle42(groups[j], j + 1 == groups.size() ? kChipUnprotect : kUnprotectGroup);
        }
        if (PollDq7_42(kProtectPolls42, kDq7) != 1) return -1;
        clear = true;
        for (std::size_t j = 0; j < groups.size() && clear; ++j) {
            const std::int64_t v = Status42(groups[j] | kStatusOffset);
            if (v < 0) return -1;
            if (v != 0) {
                DbgPrintf("SectorUnprotectMX29F1610() %d %d %04X", pass, static_cast<int>(j), static_cast<unsigned>(v));
                clear = false;
            }
        }
    }
    Exit42();
    if (!clear) return -1;
    for (std::size_t j = 0; j < groups.size(); ++j) {
        if (!Marks()[j]) continue;
        if (GroupCommand("SectorProtectMX29F1610() %d %d %04X", static_cast<int>(j), groups[j], kProtectGroup,
                         kProtectedCode, kProtectTries1610) != 1)
            return -1;
    }
    Exit42();
    return 1;
}

int Option42() { return ShowDevOptionOf(kAlgo42); }

}  // namespace

// ---- Record 376 ----

int Id376() {
    PowerScope power = SocketGuard();
    if (MX29F1615(kSetupRead) != 1) return -1;
    Command376({{kCmd1, 0xAAAA}, {kCmd2, 0x5555}, {kCmd1, 0x9090}});
    HwFunc.DelayMs(10);
    HwFunc.SetPin(kStrobe376, kLow);
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    HwFunc.SetGroup(kAddrGroup, 0, 19, 0);
    RdWord376();
    HwFunc.SetGroup(kAddrGroup, 0, 19, 1);
    RdWord376();
    HwFunc.SetPin(kStrobe376, kHigh);
    Command376({{kCmd1, 0xAAAA}, {kCmd2, 0x5555}, {kCmd1, 0xF0F0}});
    HwFunc.DelayMs(10);
    PowerDown376();
    if (UsbExecute() != 1) return -1;
    IdRd = static_cast<int>(RdDecode376());
    IdRd2 = static_cast<int>(RdDecode376());
    return 1;
}

int Pgm376() {
    PowerScope power = SocketGuard();
    if (MX29F1615(kSetupProgram) != 1) return -1;
    const int r = PgmLoop16Page(ChipStart, ChipEnd, PgmPageCb376);
    PowerDown376();
    return r;
}

int Rd376(int type) {
    PowerScope power = SocketGuard();
    if (MX29F1615(type) != 1) return -1;
    HwFunc.SetPin(kStrobe376, kLow);
    firstCell = true;
    const int r = RdLoop16(ChipStart, ChipEnd, RdCell376, type);
    HwFunc.SetPin(kStrobe376, kHigh);
    PowerDown376();
    return r;
}

int Era376() {
    PowerScope power = SocketGuard();
    if (MX29F1615(kSetupProgram) != 1) return -1;
    Command376({{kCmd1, 0xAAAA}, {kCmd2, 0x5555}, {kCmd1, 0x8080}, {kCmd1, 0xAAAA}, {kCmd2, 0x5555}, {kCmd1, 0x1010}});
    HwFunc.DelayMs(1);
    HwFunc.FloatGroup(kDataGroup, 0, 15);
    HwFunc.SetPin(kStrobe376, kLow);
    const int r = EraseStatusLoop(
        kErasePolls376, RdWord376, RdDecode376, [](int) { DbgPrintf("%04X", OpState.read_d); },
        [] { SleepMs(kEraseStatusMs376); });  // a wait of the computer between status reads
    HwFunc.SetPin(kStrobe376, kHigh);
    PowerDown376();
    return r;
}

// ---- Record 42 ----

int Id42() {
    PowerScope power = SocketGuard();
    if (MX29F16(kSetupRead) != 1) return -1;
    const std::int64_t mfg = Status42(0), dev = Status42(1);
    PowerDown42();
    if (mfg < 0 || dev < 0) return -1;
    IdRd = static_cast<int>(mfg);
    IdRd2 = static_cast<int>(dev);
    return 1;
}

int Pgm42() {
    PowerScope power = SocketGuard();
    if (MX29F16(kSetupProgram) != 1) return -1;
    const int r = ByteWide() ? PgmLoop8Page(ChipStart, ChipEnd, PgmPage42) : PgmLoop16Page(ChipStart, ChipEnd, PgmPage42);
    PowerDown42();
    return r;
}

int Rd42(int type) {
    PowerScope power = SocketGuard();
    if (MX29F16(type) != 1) return -1;
    firstCell = true;
    const int r = ByteWide() ? RdLoop8(ChipStart, ChipEnd, RdCell42, type) : RdLoop16(ChipStart, ChipEnd, RdCell42, type);
    PowerDown42();
    return r;
}

int EraMX29F16Y2() {
    PowerScope power = SocketGuard();
    if (MX29F16(kSetupProgram) != 1) return -1;
    Unlock42();
    WrCycle42(kCmd1, kEraseSetup);
    Unlock42();
    WrCycle42(kCmd1, kChipErase);
    HwFunc.DelayMs(1);
    HwFunc.FloatGroup(kDataGroup, 0, LastDataBit42);
    const int r = EraseStatusLoop(
        kErasePolls42, RdWord42, RdDecode42, [](int n) { DbgPrintf("EraMX29F16Y2() %d %04X", n, OpState.read_d); },
        [] { HwFunc.DelayMs(kEraseStatusMs42); });
    PowerDown42();
    return r;
}

int SectorStatusMX29F16Y2() {
    PowerScope power = SocketGuard();
    if (MX29F16(kSetupRead) != 1) return -1;
    const auto groups = Groups();
    if (groups.empty() || groups.size() > Marks().size()) return -1;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::uint32_t a = StatusAddress(groups[i]);
        const std::int64_t v = Status42(a | kStatusOffset);
        if (v < 0) return -1;
        Marks()[i] = static_cast<std::uint32_t>(v) == kProtectedCode ? 1 : 0;
        DbgPrintf("SectorStatusMX29F16Y2() %2d %8X %04X", static_cast<int>(i), a, static_cast<unsigned>(v));
    }
    PowerDown42();
    return 1;
}

int SecProt42() {
    PowerScope power = SocketGuard();
    if (MX29F16(kSetupProgram) != 1) return -1;
    const int r = NameBegins("MX29F1610A") || NameBegins("MX29F1610B") ? SectorUnprotectMX29F1610()
                                                                         : SectorProtectMX29F8100();
    PowerDown42();
    return r;
}

std::vector<std::pair<const char*, std::function<int()>>> Mx29f16OptionRoutines() {
    return {{"SectorStatusMX29F16Y2", SectorStatusMX29F16Y2}, {"PgmSecProtY2_42", SecProt42}};
}

void RegisterMx29f16Flash() {
    AlgoRecord r376;
    r376.ReadId = Id376;
    r376.Read = Rd376;
    r376.Program = Pgm376;
    r376.Erase = Era376;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo376, r376);

    AlgoRecord r42;
    r42.ReadId = Id42;
    r42.Read = Rd42;
    r42.Program = Pgm42;
    r42.Erase = EraMX29F16Y2;
    r42.Option = Option42;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo42, r42);
}

}  // namespace fennick
