#include "algo/mcs51/p89lpc9xx.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "algo/mcs51/lsb_two_wire.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kGroup = 2;
constexpr int kEntryProgram = 1, kEntryRead = 2;

// Control register commands.
constexpr std::uint8_t kCmdLoadLatch = 0x00, kCmdProgramPage = 0x48, kCmdConfig = 0x6C, kCmdEraseSector = 0x71,
                       kCmdEraseGlobal = 0x72, kCmdEraseGlobalLow = 0x30, kCmdCrcSector = 0x19, kCmdCrcGlobal = 0x1A;
// Status bits.
constexpr std::uint32_t kBusy = 0x80, kIntAbort = 0x01, kSecViolation = 0x02, kHvError = 0x04, kHvAbort = 0x08;
constexpr std::uint32_t kEntryStatus = 0x70;
// A read whose transfer failed: reads busy, and is no byte of a signature.
constexpr std::uint32_t kLost = 0x100 | kBusy;
constexpr int kSyncTries = 100, kCrcPolls = 100;
constexpr int kReadyDelay = 10, kReadyTries = 1000;
constexpr int kEraseDummies = 50;
constexpr int kMaxSectors = 8;
constexpr int kMsgSyncFail = 185;  // "SYNC Fail."

// Registers of the bus, and the ICP frames that reach them.
enum Reg : int { kAddrLow = 0, kAddrHigh = 1, kData = 2, kControl = 3 };
constexpr std::array<std::uint8_t, 4> kIcpWriteOf{8, 10, 12, 14};
constexpr std::uint8_t kIcpDataRead = 13, kIcpStatus = 15, kIcpPageData = 20, kIcpCrcByte = 5;

// Configuration indexes: 0..3 UCFG1, UCFG2, boot vector, status byte;
// 8..15 SEC0..SEC7; 16 maker, 17 and 18 the device id.
constexpr int kConfigBytes = 19;
constexpr int kIdxMaker = 16, kIdxDevHigh = 17, kIdxDevLow = 18, kIdxSec0 = 8;
using ConfigBytes = std::array<std::uint8_t, kConfigBytes>;

// ---- Pins ----

struct BusPins {
    int pinCount;
    std::array<int, 8> d;
    int we, reset, clock, sel0, sel1;
};
constexpr BusPins kBusPins[] = {
    {44, {17, 11, 10, 7, 5, 4, 44, 43}, 18, 23, 26, 40, 39},
    {28, {13, 36, 35, 34, 33, 32, 30, 29}, 14, 16, 18, 28, 27},
    {20, {15, 34, 33, 32, 31, 30, 28, 27}, 16, 18, 20, 26, 25},
};

struct IcpPins {
    int pinCount;
    std::string_view vccPin;  // 8-pin packages differ by their VCC pin; empty: any
    int reset, clock, data;
};
constexpr IcpPins kIcpPins[] = {
    {8, "1", 24, 26, 27}, {8, "6", 21, 27, 28}, {10, {}, 21, 27, 28}, {14, {}, 20, 28, 29},
    {16, {}, 19, 29, 30}, {20, {}, 18, 30, 31}, {28, {}, 16, 32, 33}, {40, {}, 13, 38, 39},
};

BusPins bus{};
int Lpc9IcpPinRst = 0, Lpc9IcpPinClk = 0, Lpc9IcpPinData = 0;

// Each interface keeps its own sector count and the configuration bytes its
// last ReadId fetched.
int maxSector346 = 1, maxSector329 = 1;
ConfigBytes config346{}, config329{};

std::uint32_t SectorSize(int maxSector) { return CurDev.Size / static_cast<std::uint32_t>(maxSector); }

int SectorSel(std::uint32_t address, int maxSector) {
    if (svLpc9SectorSel.Get() == 0) return kSuccess;
    const std::uint32_t sector = address / SectorSize(maxSector);
    return (svLpc9SectorMask.Get() >> sector) & 1 ? kSuccess : kFailure;
}

// ---- The shared part of both interfaces ----

// What differs between the register bus and the in-circuit frames; the
// flows below are written once against it.
struct Lpc9Port {
    int* maxSector;
    ConfigBytes* config;
    std::function<int(int action)> entry;  // after the pins are known: power-up and sync
    std::function<void()> off;
    std::function<void(Reg reg, std::uint8_t value)> write;
    std::function<void(std::uint32_t addr, std::span<const std::uint8_t> bytes)> loadPage;
    std::function<void()> afterProgramCmd;
    std::function<int(int delay, int tries)> waitReady;
    std::function<int(std::uint32_t clocks)> crcWait;
    std::function<std::optional<std::uint32_t>()> rdCrc;  // none when the transfer failed
    std::function<void()> afterEraseCmd;
    std::function<bool(ConfigBytes& out)> readConfig;  // false when a transfer failed
    std::function<std::uint8_t()> globalEraseCode;
    bool zeroControlBeforeCrc;  // the bus writes control 00h before a sector signature
    bool checkEventPerSector;   // the in-circuit read sees a break between sectors
    bool stopAtFirstBadSector;
    bool courier;
};

int ChkStatusLpc9(std::uint32_t status) {
    const auto s = status & 0xFF;
    if (s & kIntAbort)
        LogPrintf(" Operation aborted by an interrupt! %02x", s);
    else if (s & kSecViolation)
        LogPrintf(" Security Violation! %02x", s);
    else if (s & kHvError)
        LogPrintf(" High Voltage Error! %02x", s);
    else if (s & kHvAbort)
        LogPrintf(" High Voltage Abort! %02x", s);
    else
        return kSuccess;
    return kFailure;
}

// The sector count and the pins, or the refusal before any supply is on.
bool SectorCountOk(int& maxSector) {
    if (SubAlgo < 1 || SubAlgo > kMaxSectors || CurDev.Size % static_cast<std::uint32_t>(SubAlgo) != 0) {
        LogPrintfRed("-%s: no sector count %d for %u bytes.", CurDevName, SubAlgo, CurDev.Size);
        return false;
    }
    maxSector = SubAlgo;
    return true;
}

void CommonEntry(int action) {
    OpState.Page = static_cast<std::uint32_t>(pg.Page);
    USB_Func.PgmPage = pg.Page;
    OpState.blankchar = 0;  // erased flash reads 00h
    OpState.VCCP = action == kEntryProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
}

void OffLpc9() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    PowerDownSocket();
}

int ProgramPage(const Lpc9Port& p, int (*sel)(std::uint32_t)) {
    const std::uint32_t addr = OpState.CurAddr;
    if (sel(addr) == kFailure) return kSuccess;  // page of an unchosen sector left alone
    const int n = CurPageCells();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(PageCell(8, i));
    p.loadPage(addr, bytes);
    p.write(kAddrLow, static_cast<std::uint8_t>(addr));
    p.write(kAddrHigh, static_cast<std::uint8_t>(addr >> 8));
    p.write(kControl, kCmdProgramPage);
    if (p.afterProgramCmd) p.afterProgramCmd();
    return p.waitReady(kReadyDelay, kReadyTries);
}

int Program(const Lpc9Port& p, int (*sel)(std::uint32_t)) {
    PowerScope power(p.off);
    const int e = p.entry(kEntryProgram);
    if (e != kSuccess) return e;
    return PgmLoop8Page(ChipStart, ChipEnd, [&] { return ProgramPage(p, sel); });
}

// The device's and the buffer's signatures judged by the read type; 1, -1,
// or the wait's failure.
struct CrcOutcome {
    int wait = kSuccess;
    bool differs = false;
};
CrcOutcome CrcOf(const Lpc9Port& p, std::uint8_t cmd, std::uint32_t clocks, std::uint32_t first, std::uint32_t last,
                 std::uint32_t& device, std::uint32_t& buffer) {
    p.write(kControl, cmd);
    CrcOutcome o;
    o.wait = p.crcWait(clocks);
    if (o.wait != kSuccess) return o;
    const auto crc = p.rdCrc();
    if (!crc) {
        o.wait = kFailure;
        return o;
    }
    device = *crc;
    buffer = CrcLpc9(first, last);
    return o;
}

bool Judge(int type, std::uint32_t device, std::uint32_t buffer) {
    switch (type) {
        case 3:
        case 4:
            return device == buffer;
        case 0:
            return device == 0;
        default:
            return true;
    }
}

void Lines(int type, bool courier, const std::string& text) {
    if (type != 2 && type != 4) return;
    if (courier)
        LogPrintfCourier("%s", text);
    else
        LogPrintf("%s", text);
}

int Read(const Lpc9Port& p, int type) {
    PowerScope power(p.off);
    const int e = p.entry(kEntryRead);
    if (e != kSuccess) return e;
    const int maxSector = *p.maxSector;
    if (type == 2) {
        // The configuration bytes of the chip being read, not of an earlier ReadId.
        ConfigBytes c{};
        if (!p.readConfig(c)) return kFailure;
        *p.config = c;
        svLpc9Ucfg1.Set(c[0]);
        svLpc9Ucfg2.Set(c[1]);
        svLpc9BootVector.Set(c[2]);
        svLpc9StatusByte.Set(c[3]);
        const int secs = maxSector == kMaxSectors ? 8 : 4;
        for (int i = 0; i < secs; ++i)
            svLpc9Sec[static_cast<std::uint32_t>(i)].Set(c[static_cast<std::size_t>(kIdxSec0 + i)]);
    }
    if (type == 2 || type == 4) Lines(2, p.courier, "               Device   Buffer");
    const std::uint32_t size = SectorSize(maxSector);
    int result = kSuccess, last = kFailure;
    bool any = false;
    for (int i = 0; i < maxSector; ++i) {
        const std::uint32_t first = static_cast<std::uint32_t>(i) * size;
        if (p.checkEventPerSector) {
            const int ev = CheckEvent(first);
            if (ev == kUserBreak) return kUserBreak;
        }
        if (svLpc9SectorSel.Get() == 1 && !((svLpc9SectorMask.Get() >> i) & 1)) continue;
        if (p.zeroControlBeforeCrc) p.write(kControl, 0x00);
        p.write(kAddrHigh, static_cast<std::uint8_t>(first >> 8));
        std::uint32_t device = 0, buffer = 0;
        const CrcOutcome o = CrcOf(p, kCmdCrcSector, 2 * size, first, first + size - 1, device, buffer);
        if (o.wait != kSuccess) return o.wait;
        any = true;
        last = kSuccess;
        const bool same = device == buffer;
        Lines(type, p.courier, fmt::sprintf(" Sector %d CRC: %08X %08X %c", i, device, buffer, same ? '=' : '*'));
        if (!Judge(type, device, buffer)) {
            result = kFailure;
            if (p.stopAtFirstBadSector) return result;
        }
    }
    if (svLpc9SectorSel.Get() == 0) {
        if (p.zeroControlBeforeCrc) p.write(kAddrLow, 0);
        std::uint32_t device = 0, buffer = 0;
        const CrcOutcome o = CrcOf(p, kCmdCrcGlobal, 2 * CurDev.Size, 0, CurDev.Size - 1, device, buffer);
        if (o.wait != kSuccess) return o.wait;
        any = true;
        last = kSuccess;
        Lines(type, p.courier,
              fmt::sprintf("   Global CRC: %08X %08X %c", device, buffer, device == buffer ? '=' : '*'));
        if (!Judge(type, device, buffer)) result = kFailure;
    }
    if (!any) {
        LogPrintfRed("-No sector chosen.");
        return kFailure;
    }
    return last == kSuccess ? result : last;
}

int Erase(const Lpc9Port& p) {
    PowerScope power(p.off);
    const int e = p.entry(kEntryProgram);
    if (e != kSuccess) return e;
    if (svLpc9SectorSel.Get() == 0) {
        p.write(kControl, p.globalEraseCode());
        if (p.afterEraseCmd) p.afterEraseCmd();
        return p.waitReady(kReadyDelay, kReadyTries);
    }
    const std::uint32_t size = SectorSize(*p.maxSector);
    int r = kFailure;
    bool any = false;
    for (int i = 0; i < *p.maxSector; ++i) {
        if (!((svLpc9SectorMask.Get() >> i) & 1)) continue;
        any = true;
        p.write(kAddrHigh, static_cast<std::uint8_t>((static_cast<std::uint32_t>(i) * size) >> 8));
        p.write(kControl, kCmdEraseSector);
        if (p.afterEraseCmd) p.afterEraseCmd();
        r = p.waitReady(kReadyDelay, kReadyTries);
        if (r != kSuccess) return r;
    }
    if (!any) {
        LogPrintfRed("-No sector chosen.");
        return kFailure;
    }
    return r;
}

std::uint8_t ConfigSetting(int index) {
    switch (index) {
        case 0:
            return svLpc9Ucfg1.Get();
        case 1:
            return svLpc9Ucfg2.Get();
        case 2:
            return svLpc9BootVector.Get();
        case 3:
            return svLpc9StatusByte.Get();
        default:
            return svLpc9Sec[static_cast<std::uint32_t>(index - kIdxSec0)].Get();
    }
}

int Security(const Lpc9Port& p) {
    PowerScope power(p.off);
    const int e = p.entry(kEntryProgram);
    if (e != kSuccess) return e;
    int r = kSuccess;
    for (int index : {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15}) {
        if (index >= kIdxSec0 + *p.maxSector) break;
        p.write(kControl, kCmdConfig);
        p.write(kAddrLow, static_cast<std::uint8_t>(index));
        p.write(kData, ConfigSetting(index));
        r = p.waitReady(kReadyDelay, kReadyTries);
        if (r != kSuccess) return r;
    }
    return r;
}

int ReadId(const Lpc9Port& p) {
    PowerScope power(p.off);
    const int e = p.entry(kEntryRead);
    if (e != kSuccess) return e;
    ConfigBytes c{};
    if (!p.readConfig(c)) return kFailure;
    *p.config = c;
    for (int i = 0; i < kConfigBytes; ++i) DbgPrintf("%04x %04x", i, c[static_cast<std::size_t>(i)]);
    IdRd = c[kIdxMaker];
    IdRd2 = c[kIdxDevHigh] << 8 | c[kIdxDevLow];
    return kSuccess;
}

// ---- Register bus (346) ----

void Clock(int n) {
    for (int i = 0; i < n; ++i) {
        HwFunc.SetPin(bus.clock, 1);
        HwFunc.DelayQ(3);
        HwFunc.SetPin(bus.clock, 0);
        HwFunc.DelayQ(3);
    }
}

void SelectReg(int reg) { HwFunc.SetGroup(1, 0, 1, static_cast<std::uint64_t>(reg)); }

void WrRegLpc9(Reg reg, std::uint8_t value) {
    SelectReg(reg);
    HwFunc.SetGroup(0, 0, 7, value);
    HwFunc.SetPin(bus.we, 0);
    HwFunc.DelayQ(3);
    Clock(1);
    HwFunc.FloatGroup(0, 0, 7);
    HwFunc.SetPin(bus.we, 1);
}

// The data lines now; the queued models run their queue for every read.
std::uint32_t RdDataLines() {
    const auto v = HwFunc.RdGroup(0, 0, 7);
    if (LptDirect) return static_cast<std::uint32_t>(v & 0xFF);
    if (UsbExecute() != 1) return kLost;  // a failed transfer never reads ready
    return static_cast<std::uint32_t>(HwFunc.GetGroup(0, 0, 7) & 0xFF);
}

int WaitReadyLpc9(int delay, int tries) {
    SelectReg(kControl);
    for (int i = 0; i < tries; ++i) {
        const std::uint32_t s = RdDataLines();
        Clock(1);
        if (!(s & kBusy)) return ChkStatusLpc9(s);
        HwFunc.Delay(static_cast<std::uint32_t>(delay));
    }
    return kFailure;
}

int CrcWaitLpc9(std::uint32_t clocks) {
    SelectReg(kControl);
    Clock(static_cast<int>(clocks));
    for (int i = 0; i < kCrcPolls; ++i) {
        const std::uint32_t s = RdDataLines();
        Clock(1);
        if (!(s & kBusy)) return ChkStatusLpc9(s);
    }
    return kFailure;
}

std::optional<std::uint32_t> RdCrcLpc9() {
    SelectReg(kData);
    std::uint32_t crc = 0;
    if (LptDirect) {
        for (int k = 0; k < 4; ++k) {
            Clock(1);
            crc |= RdDataLines() << (8 * k);  // the direct port has no transfer to fail
        }
        return crc;
    }
    for (int k = 0; k < 4; ++k) {
        Clock(1);
        HwFunc.RdGroup(0, 0, 7);
    }
    if (UsbExecute() != 1) return std::nullopt;
    for (int k = 0; k < 4; ++k) crc |= static_cast<std::uint32_t>(HwFunc.GetGroup(0, 0, 7) & 0xFF) << (8 * k);
    return crc;
}

bool ReadConfigLpc9(ConfigBytes& out) {
    WrRegLpc9(kControl, kCmdConfig);
    WrRegLpc9(kAddrLow, 0);
    SelectReg(kData);
    for (int i = 0; i < kConfigBytes; ++i) {
        const std::uint32_t v = RdDataLines();
        if (v == kLost) return false;
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
        Clock(i == 0 ? 2 : 1);
    }
    return true;
}

std::optional<BusPins> BusPinsOf(int pinCount) {
    for (const auto& b : kBusPins)
        if (b.pinCount == pinCount) return b;
    return std::nullopt;
}

int InitP89LPC9xx(int action) {
    CommonEntry(action);
    SetPinGroup(0, {bus.d[0], bus.d[1], bus.d[2], bus.d[3], bus.d[4], bus.d[5], bus.d[6], bus.d[7]});
    SetPinGroup(1, {bus.sel0, bus.sel1});
    HwFunc.SetPin(bus.sel0, 0);
    HwFunc.SetPin(bus.sel1, 0);
    HwFunc.SetPin(bus.clock, 0);
    HwFunc.SetPin(bus.reset, 0);
    HwFunc.SetPin(bus.we, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    for (int i = 0; i < 5; ++i) {
        HwFunc.SetPin(bus.reset, 1);
        HwFunc.DelayQ(3);
        HwFunc.SetPin(bus.reset, 0);
        HwFunc.DelayQ(3);
    }
    HwFunc.SetPin(bus.reset, 1);
    HwFunc.Delay(150);
    SelectReg(kControl);
    int tries = 0;
    std::uint32_t v = 0;
    for (; tries < kSyncTries; ++tries) {
        v = RdDataLines();
        Clock(1);
        if (v == kEntryStatus) break;
    }
    DbgPrintf("%d read_d:%x Page:%d MaxSector:%d", tries, v, pg.Page, maxSector346);
    if (tries < kSyncTries) return kSuccess;
    LogPrintf(" Sync Fail!");
    return kFailure;
}

const Lpc9Port& BusPort() {
    static const Lpc9Port port{
        &maxSector346,
        &config346,
        InitP89LPC9xx,
        OffLpc9,
        WrRegLpc9,
        [](std::uint32_t addr, std::span<const std::uint8_t> bytes) {
            WrRegLpc9(kControl, kCmdLoadLatch);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                WrRegLpc9(kAddrLow, static_cast<std::uint8_t>(addr + i));
                WrRegLpc9(kData, bytes[i]);
                Clock(3);
            }
        },
        [] { Clock(1); },
        WaitReadyLpc9,
        CrcWaitLpc9,
        RdCrcLpc9,
        nullptr,
        ReadConfigLpc9,
        [] { return kCmdEraseGlobal; },
        true,
        false,
        false,
        true,
    };
    return port;
}

// The set-up common to every operation of the bus: sector count and pins
// before any supply.
bool Ready346() {
    if (!SectorCountOk(maxSector346)) return false;
    const auto b = BusPinsOf(PinInfo(CurDev.PinStyle).PinCount);
    if (!HavePinMap(b, "P89LPC9xx register bus")) return false;
    bus = *b;
    return true;
}

int IdP89LPC9xx() { return Ready346() ? ReadId(BusPort()) : kFailure; }
int RdP89LPC9xx(int type) { return Ready346() ? Read(BusPort(), type) : kFailure; }
int PgmP89LPC9xx() { return Ready346() ? Program(BusPort(), SectorSelLpc9) : kFailure; }
int EraP89LPC9xx() { return Ready346() ? Erase(BusPort()) : kFailure; }
int SecP89LPC9xx() { return Ready346() ? Security(BusPort()) : kFailure; }

// ---- In-circuit frames (329) ----

void IcpClock() {
    HwFunc.SetPin(Lpc9IcpPinClk, 1);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(Lpc9IcpPinClk, 0);
    HwFunc.DelayQ(3);
}

const LsbTwoWire kIcpLink{
    [](int bit) { HwFunc.SetPin(Lpc9IcpPinData, bit); },
    IcpClock,
    [] { HwFunc.SetPin(Lpc9IcpPinData, kLvFloat); },
    [] { HwFunc.DelayQ(3); },
    // Each bit is sampled before its clock.
    [] {
        const int bit = HwFunc.RdPin(Lpc9IcpPinData);
        IcpClock();
        return bit;
    },
};

void IcpSendByte(std::uint8_t b) {
    HwFunc.SetPin(Lpc9IcpPinData, 0);
    LsbSendByte(kIcpLink, b);
}

void IcpWrite(std::uint8_t command, std::uint8_t value) {
    IcpSendByte(command);
    IcpSendByte(value);
}

std::uint32_t IcpRead(std::uint8_t command) {
    IcpSendByte(command);
    unsigned v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<unsigned>(kIcpLink.Sample() & 1) << i;
    if (LptDirect) return v;
    if (UsbExecute() != 1) return kLost;
    return LsbByteOfSamples([] { return HwFunc.GetPin(Lpc9IcpPinData); });
}

// A frame that only supplies clocks: the command, eight clocks, nothing sampled.
void IcpDummy(std::uint8_t command) {
    IcpSendByte(command);
    for (int i = 0; i < 8; ++i) IcpClock();
}

int WaitReadyIcp(int delay, int tries) {
    for (int i = 0; i < tries; ++i) {
        const std::uint32_t s = IcpRead(kIcpStatus);
        if (!(s & kBusy)) return ChkStatusLpc9(s);
        HwFunc.Delay(static_cast<std::uint32_t>(delay));
    }
    return kFailure;
}

int CrcWaitIcp(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) IcpDummy(kIcpStatus);
    for (int i = 0; i < kCrcPolls; ++i) {
        const std::uint32_t s = IcpRead(kIcpStatus);
        if (!(s & kBusy)) return ChkStatusLpc9(s);
    }
    return kFailure;
}

std::optional<std::uint32_t> RdCrcIcp() {
    std::uint32_t crc = 0;
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t b = IcpRead(kIcpCrcByte);
        if (b == kLost) return std::nullopt;
        crc |= b << (8 * k);
    }
    return crc;
}

bool ReadConfigIcp(ConfigBytes& out) {
    for (int i = 0; i < kConfigBytes; ++i) {
        IcpWrite(kIcpWriteOf[kControl], kCmdConfig);
        IcpWrite(kIcpWriteOf[kAddrLow], static_cast<std::uint8_t>(i));
        const std::uint32_t v = IcpRead(kIcpDataRead);
        if (v == kLost) return false;
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    return true;
}

std::optional<IcpPins> IcpPinsOf(const PinInfoRow& pkg) {
    for (const auto& p : kIcpPins)
        if (p.pinCount == pkg.PinCount && (p.vccPin.empty() || p.vccPin == pkg.VccPins)) return p;
    return std::nullopt;
}

int InitP89LPC9xxIcp(int action) {
    CommonEntry(action);
    if (Lpc9IcpPinRst == 13) LogPrintf("Init Pin40 check");
    HwFunc.SetPin(Lpc9IcpPinRst, 0);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    for (int i = 0; i < 7; ++i) {
        HwFunc.SetPin(Lpc9IcpPinRst, 1);
        HwFunc.DelayQ(3);
        HwFunc.SetPin(Lpc9IcpPinRst, 0);
        HwFunc.DelayQ(3);
    }
    if (SubAlgo1 == 1) HwFunc.SetPin(Lpc9IcpPinRst, 1);
    HwFunc.Delay(100);
    int tries = 0;
    std::uint32_t v = 0;
    for (; tries < kSyncTries; ++tries) {
        v = IcpRead(kIcpStatus);
        if (v == kEntryStatus) break;
    }
    DbgPrintf("%d read_d:%x Page:%d", tries, v, pg.Page);
    if (tries < kSyncTries) return kSuccess;
    LogMsgNo(kMsgSyncFail);
    return kFailure;
}

const Lpc9Port& IcpPort() {
    static const Lpc9Port port{
        &maxSector329,
        &config329,
        InitP89LPC9xxIcp,
        OffLpc9,
        [](Reg reg, std::uint8_t value) { IcpWrite(kIcpWriteOf[static_cast<std::size_t>(reg)], value); },
        // The page frame fills the latch from its first byte; a page that
        // the range enters part-way is padded with 00h, which programs
        // nothing, so that each byte lands at its own address.
        [](std::uint32_t addr, std::span<const std::uint8_t> bytes) {
            IcpWrite(kIcpWriteOf[kControl], kCmdLoadLatch);
            IcpWrite(kIcpWriteOf[kAddrLow], 0);
            IcpSendByte(kIcpPageData);
            const auto page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
            const std::uint32_t lead = addr % page;
            for (std::uint32_t i = 0; i < page; ++i) {
                const bool inside = i >= lead && i - lead < bytes.size();
                IcpSendByte(inside ? bytes[i - lead] : 0x00);
            }
        },
        nullptr,
        WaitReadyIcp,
        CrcWaitIcp,
        RdCrcIcp,
        [] {
            for (int i = 0; i < kEraseDummies; ++i) IcpRead(kIcpCrcByte);
        },
        ReadConfigIcp,
        [] { return SubAlgo1 == 1 ? kCmdEraseGlobal : kCmdEraseGlobalLow; },
        false,
        true,
        true,
        false,
    };
    return port;
}

bool Ready329() {
    if (!SectorCountOk(maxSector329)) return false;
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    const auto p = IcpPinsOf(pkg);
    if (!p) {
        if (pkg.PinCount == 8) {
            LogPrintf(" Wrong setup!");
            return false;
        }
        return HavePinMap(p, "P89LPC9xx in-circuit programming");
    }
    Lpc9IcpPinRst = p->reset;
    Lpc9IcpPinClk = p->clock;
    Lpc9IcpPinData = p->data;
    return true;
}

int IdP89LPC9xxIcp() { return Ready329() ? ReadId(IcpPort()) : kFailure; }
int RdP89LPC9xxIcp(int type) { return Ready329() ? Read(IcpPort(), type) : kFailure; }
int PgmP89LPC9xxIcp() { return Ready329() ? Program(IcpPort(), SectorSelLpc9Icp) : kFailure; }
int EraP89LPC9xxIcp() { return Ready329() ? Erase(IcpPort()) : kFailure; }
int SecP89LPC9xxIcp() { return Ready329() ? Security(IcpPort()) : kFailure; }

}  // namespace

std::uint32_t CrcLpc9(std::uint32_t first, std::uint32_t last) {
    constexpr std::array<int, 8> kTaps{0, 3, 5, 8, 10, 13, 16, 18};
    std::uint32_t s = 0;
    for (std::uint64_t a = first; a <= last; ++a) {
        const std::uint8_t b = GetBufByte(static_cast<std::uint32_t>(a));
        const bool msb = (s >> 31) & 1;
        s <<= 1;
        for (int i = 0; i < 8; ++i)
            if ((b >> i) & 1) s ^= 1u << kTaps[static_cast<std::size_t>(i)];
        if (msb) s ^= 0x400007u;
    }
    return s;
}

int SectorSelLpc9(std::uint32_t address) { return SectorSel(address, maxSector346); }
int SectorSelLpc9Icp(std::uint32_t address) { return SectorSel(address, maxSector329); }

void RegisterP89LPC9xx() {
    AlgoRecord bus;
    bus.Group = kGroup;
    bus.ReadId = IdP89LPC9xx;
    bus.Read = RdP89LPC9xx;
    bus.Program = PgmP89LPC9xx;
    bus.Erase = EraP89LPC9xx;
    bus.Security = SecP89LPC9xx;
    bus.Option = DevOptionRoutine(kAlgoP89LPC9xx);
    AddAlgoRecord(AlgoTableId::Main, kAlgoP89LPC9xx, bus);
    AlgoRecord icp;
    icp.Group = kGroup;
    icp.ReadId = IdP89LPC9xxIcp;
    icp.Read = RdP89LPC9xxIcp;
    icp.Program = PgmP89LPC9xxIcp;
    icp.Erase = EraP89LPC9xxIcp;
    icp.Security = SecP89LPC9xxIcp;
    icp.Option = DevOptionRoutine(kAlgoP89LPC9xxIcp);
    AddAlgoRecord(AlgoTableId::Main, kAlgoP89LPC9xxIcp, icp);
}

}  // namespace fennick
