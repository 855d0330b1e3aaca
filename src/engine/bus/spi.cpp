#include "engine/bus/spi.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/bus_steps.h"
#include "engine/bus/spi_common.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

CSpi spi;
SrNameTable SrBitNames{};
std::uint8_t SrEditMask = 0;

namespace {

using namespace busreg;

// Serial-flash commands.
constexpr int kCmdWrSr = 0x01;
constexpr int kCmdPgm = 0x02;
constexpr int kCmdRead = 0x03;
constexpr int kCmdWrDis = 0x04;
constexpr int kCmdRdSr = 0x05;
constexpr int kCmdWrEn = 0x06;
constexpr int kCmdFastRead = 0x0B;
constexpr int kCmdPgm4B = 0x12;
constexpr int kCmdRead4B = 0x13;
constexpr int kCmdRdCfg = 0x15;
constexpr int kCmdRdSr2 = 0x35;
constexpr int kCmdEnterQpi35 = 0x35;
constexpr int kCmdEnterQpi38 = 0x38;
constexpr int kCmdReadId90 = 0x90;
constexpr int kCmdJedecId = 0x9F;
constexpr int kCmdReadIdAB = 0xAB;
constexpr int kCmdAaiWord = 0xAD;
constexpr int kCmdAai = 0xAF;
constexpr int kCmdWrExtAddr = 0xC5;
constexpr int kCmdChipErase = 0xC7;
constexpr int kCmdQuadIoRead = 0xEB;
constexpr int kCmdQuadIoRead4B = 0xEC;
constexpr int kCmdExitQpi = 0xF5;

constexpr std::uint32_t kPageBusEngine = 0x8000;
constexpr std::uint32_t kPageBitBang = 0x4000;
constexpr std::uint32_t kPageBitBangQuad = 0x10000;
constexpr int kVccp18VAdapter = 33;  // a 1.8 V adapter steps 3.3 V down itself
constexpr int kStatusWriteMs = 300;
constexpr std::uint32_t kExtAreaWait = 500;
constexpr int kGndSettleMs = 10;
constexpr int kSupplySettleMs = 15;

// Algorithms with quirks of their own.
constexpr std::uint32_t kAlgoSlowCs = 527;
constexpr std::uint32_t kAlgoStatusByte1[] = {434, 435};
constexpr std::uint32_t kAlgoQuadRead = 435;
constexpr std::uint32_t kAlgoBitDelay[] = {527, 532, 534, 561};
constexpr std::uint32_t kAdapters18V[] = {518, 520, 522, 523, 526, 529};
constexpr std::uint32_t kAdapterScheme4 = 74;
constexpr int kXdataClockAddr = 0xE402;
constexpr int kXdataSlowClock = 10;

constexpr std::uint32_t kDownNoSerial = 221;
constexpr std::uint32_t kDownNoSerialB = 225;

template <std::size_t N>
bool OneOf(std::uint32_t v, const std::uint32_t (&list)[N]) {
    return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

bool IsProgramOrErase(int op) { return op == kSpiOpProgram || op == kSpiOpErase; }

// A pin layout of the bus engine: socket pins, 0 where the slot is unused.
struct SpiLayout {
    std::uint8_t Sck, So, Si, Cs, Hold, Wp, Reset, Vcc, Gnd;
    std::array<std::uint8_t, 4> Io;
};

// Rows in the order they are tested: a name row before the plain row of its
// pin count, quad before single where the modes differ.
struct SpiLayoutRow {
    int pins;
    int mode;                          // 0 single, 1 quad, -1 either
    std::array<const char*, 4> names;  // any of them in the device name; none: every name
    SpiLayout layout;
};

constexpr SpiLayoutRow kLayouts[] = {
    {8, 1, {}, {26, 0, 0, 21, 0, 0, 0, 28, 24, {25, 22, 23, 27}}},
    {8, 0, {"M45PE"}, {22, 28, 21, 24, 23, 25, 0, 26, 27, {}}},
    {8, 0, {"25AA640"}, {28, 24, 27, 23, 21, 25, 0, 22, 26, {}}},
    {8, 0, {}, {26, 22, 25, 21, 27, 23, 0, 28, 24, {}}},
    {14, -1, {}, {26, 19, 25, 18, 30, 23, 0, 31, 24, {}}},
    {16, -1, {"AT25128", "AT25256", "AT25HP256", "AT25HP512"}, {26, 18, 25, 17, 31, 23, 0, 32, 24, {}}},
    {16, 1, {}, {32, 0, 0, 23, 0, 0, 19, 18, 26, {31, 24, 25, 17}}},
    {16, 0, {}, {32, 24, 31, 23, 17, 25, 19, 18, 26, {}}},
    {24, -1, {"AT25128", "AT25256", "AT25HP256", "AT25HP512"}, {26, 18, 25, 17, 31, 23, 0, 32, 24, {}}},
    {24, 1, {}, {32, 0, 0, 23, 0, 0, 19, 18, 26, {31, 24, 25, 17}}},
    {24, 0, {}, {32, 24, 31, 23, 17, 25, 19, 18, 26, {}}},
    {20, -1, {"AT25128", "AT25256"}, {28, 17, 27, 16, 32, 21, 0, 33, 22, {}}},
    {20, -1, {"AT25P1024"}, {26, 16, 25, 15, 33, 23, 0, 34, 24, {}}},
    {20, -1, {}, {34, 19, 31, 20, 15, 30, 0, 21, 18, {}}},
};

bool NameMatches(const std::array<const char*, 4>& names) {
    if (names[0] == nullptr) return true;
    return std::any_of(names.begin(), names.end(), [](const char* n) { return n && DevNameHas(n); });
}

// A layout fits the package unless the package's supply or ground lands on
// one of the layout's signal pins: a chip wired that way would get a supply
// on an output or have a driver fight its ground. A package that gives no
// supply pins fits any layout.
bool FitsPackage(const SpiLayout& l) {
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    const int vcc = FirstSupplySocketPin(pkg.VccPins, pkg.PinCount);
    const int gnd = FirstSupplySocketPin(pkg.GndPins, pkg.PinCount);
    const std::array<std::uint8_t, 11> signals = {l.Sck,   l.So,    l.Si,    l.Cs,    l.Hold, l.Wp,
                                                  l.Reset, l.Io[0], l.Io[1], l.Io[2], l.Io[3]};
    return std::none_of(signals.begin(), signals.end(),
                        [&](std::uint8_t p) { return p != 0 && (p == vcc || p == gnd); });
}

// The layout row of the package, mode and name: a name row only where it
// fits the package.
const SpiLayoutRow* FindLayout(int pins, int quad) {
    for (const auto& r : kLayouts) {
        if (r.pins != pins || (r.mode >= 0 && r.mode != (quad ? 1 : 0)) || !NameMatches(r.names)) continue;
        if (r.names[0] != nullptr && !FitsPackage(r.layout)) continue;
        return &r;
    }
    return nullptr;
}

// The name rows of the 8-pin single layout apply to the bit-banged schemes
// of the same wiring.
bool NameRowFits(const char* name) {
    for (const auto& r : kLayouts)
        if (r.pins == 8 && r.mode == 0 && r.names[0] != nullptr && std::string_view(r.names[0]) == name)
            return FitsPackage(r.layout);
    return false;
}

std::uint8_t Slot(std::uint8_t pin) { return pin == 0 ? kNoPin : pin; }

int PackagePins() { return PinInfo(CurDev.PinStyle).PinCount; }

// The socket scheme of the bit-banged configuration; -1 where none fits.
int BitBangScheme(int quad, int pins, std::uint16_t& dataInMask) {
    const auto down = CurDev.DownNo;
    if (quad) {
        if (down == kDownNoSerial && pins == 8) return 6;
        if (down == kDownNoSerial && pins == 16) DbgPrintf("SOIC16 QPI not support");
        return -1;
    }
    if (down == kDownNoSerial && pins == 8) {
        int scheme = 0;
        if (DevNameHas("M45PE") && NameRowFits("M45PE"))
            scheme = 2;
        else if (DevNameHas("25AA640") && NameRowFits("25AA640"))
            scheme = 3;
        if (CurDev.AdtNo == kAdapterScheme4) scheme = 4;
        return scheme;
    }
    if (down == kDownNoSerial && (pins == 16 || pins == 24)) {
        if (CurDevEntry.Name.rfind("MX25L3237D", 0) == 0) return 5;
        dataInMask = 0x80;
        return 1;
    }
    if (down == kDownNoSerialB && pins == 8) return 0;
    if (down == kDownNoSerialB && (pins == 16 || pins == 24)) return 5;
    return -1;
}

std::span<const std::uint8_t> ReadBack(int n) {
    const auto data = UsbRbData();
    return data.first(std::min<std::size_t>(data.size(), static_cast<std::size_t>(std::max(n, 0))));
}

void Dump16(std::span<const std::uint8_t> bytes) {
    std::string line;
    for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 16); ++i) line += FormatTemp("%02X ", bytes[i]);
    DbgPrintf("%s", line);
}

}  // namespace

// ---- Transport ----

void CSpi::SetCS(int release) {
    if (CurDev.Algo == kAlgoSlowCs) HwFunc.Delay(1);
    if (!HwBusEngine) HwFunc.WrReg(kBbCsLatch, release ? kCsRelease : kCsSelect);
}

void CSpi::WrByte(int value, int last) {
    value &= 0xFF;
    if (HwBusEngine) {
        HwFunc.WrReg(last ? kOutLast : kOutMore, value);
    } else if (SQI) {
        HwFunc.WrReg(kBbData, value >> 4);
        HwFunc.WrReg(kBbData, value);
    } else {
        for (int bit = 7; bit >= 0; --bit) {
            HwFunc.WrReg(kBbData, (value >> bit) & 1);
            if (BitDelay) HwFunc.Delay(1);
        }
    }
}

void CSpi::WrData(std::span<const std::uint8_t> data, int last) {
    for (std::size_t i = 0; i < data.size(); ++i) WrByte(data[i], last && i + 1 == data.size());
}

void CSpi::WrAddr(std::uint32_t address, int last) {
    if (AddrSize > 3) WrByte(static_cast<int>(address >> 24), 0);
    if (AddrSize > 2) WrByte(static_cast<int>(address >> 16), 0);
    if (AddrSize > 1) WrByte(static_cast<int>(address >> 8), 0);
    WrByte(static_cast<int>(address), last);
}

int CSpi::RdBytes(int n) {
    if (refused_) return -1;
    if (n <= 0) return 1;
    if (HwBusEngine) return EngineRead(n) == 1 ? 1 : -1;
    return BitBangRead(n, SQI ? 4 : 1, DataInMask);
}

std::uint16_t CSpi::BitsToByte(std::span<const std::uint8_t> samples) {
    const auto value = static_cast<std::uint16_t>(DecodeSamples(samples, SQI ? 4 : 1, DataInMask));
    OpState.read_d = value;
    return value;
}

void CSpi::SetPinFunc(int pin, int code) { SetEnginePinFunc(pin, code); }

int CSpi::SetPinMap(int quad) {
    const int pins = PackagePins();
    if (!HwBusEngine) {
        DataInMask = 1;
        const int scheme = BitBangScheme(quad, pins, DataInMask);
        if (scheme < 0) return Refuse(pins);
        SchNo = scheme;
        HwFunc.WrReg(kBbScheme, SchNo);
        return 1;
    }
    const SpiLayoutRow* row = FindLayout(pins, quad);
    if (!row || !FitsPackage(row->layout)) return Refuse(pins);
    const auto& l = row->layout;
    Pins = SpiPins{};
    Pins.Sck = Slot(l.Sck);
    Pins.So = Slot(l.So);
    Pins.Si = Slot(l.Si);
    Pins.Cs = Slot(l.Cs);
    Pins.Hold = Slot(l.Hold);
    Pins.Wp = Slot(l.Wp);
    Pins.Reset = Slot(l.Reset);
    Pins.Vcc = Slot(l.Vcc);
    Pins.Gnd = Slot(l.Gnd);
    for (int k = 0; k < 4; ++k) Pins.Io[k] = Slot(l.Io[k]);

    // A data input is routed right after its source pin got its function; an
    // unset source is written as 254 (pin 255 - 1).
    auto route = [](int input, std::uint8_t source) {
        HwFunc.WrReg(kPinSelect, kDataInput0 + input);
        HwFunc.WrReg(kPinFunc, source - 1);
    };
    if (quad) {
        for (int k = 0; k < 4; ++k) {
            SetPinFunc(Pins.Io[k], FnIo(k));
            route(k, Pins.Io[k]);
        }
    } else {
        SetPinFunc(Pins.So, kFnDevOut);
        route(0, Pins.So);
    }
    SetPinFunc(Pins.Sck, kFnClock);
    SetPinFunc(Pins.Si, kFnDevIn);
    SetPinFunc(Pins.Cs, kFnCs);
    SetPinFunc(Pins.Hold, kFnHigh);
    SetPinFunc(Pins.Reset, kFnHigh);
    SetPinFunc(Pins.Wp, kFnHigh);
    HwFunc.WrReg(kBusMode, quad ? kModeQuad : kModeSingle);
    return 1;
}

int CSpi::Refuse(int pins) {
    LogPrintf("No pin assignment for the serial flash (package %d, %d pins, logic %d, adapter %d).", CurDev.PinStyle,
              pins, CurDev.DownNo, CurDev.AdtNo);
    refused_ = true;
    return -1;
}

void CSpi::SetPollTime(std::uint32_t time) { WriteWord32(kPollLimit, time); }

bool CSpi::Is18VAdapter() {
    if (!OneOf(CurDev.AdtNo, kAdapters18V)) return false;
    DbgPrintf("**1.8V Adapter");
    return true;
}

void CSpi::DoubleVccOnOff(int on, int level) { SecondSupply(on, level, PackagePins()); }

int CSpi::Init(int op) {
    auto& s = OpState;
    refused_ = false;
    AddrSize = 3;
    ExtAddr = 255;
    PollingMask = PollType == 2 ? 0x80 : 0x01;
    SQI = 0;
    if (SetPinMap(0) != 1) return -1;

    if (IsProgramOrErase(op)) {
        s.VCCP = pg.Vccp / 10;
        s.Page = pg.Page;
    } else {
        s.VCCP = s.VCCV;
        if (HwBusEngine)
            s.Page = kPageBusEngine;
        else
            s.Page = (CurDev.Algo == kAlgoQuadRead || DevNameHas("Quad_I/O") || DevNameHas("Quad I/O"))
                         ? kPageBitBangQuad
                         : kPageBitBang;
        if (CurDev.Size < kPageBitBang) s.Page = static_cast<std::int32_t>(CurDev.Size);
    }
    if (Is18VAdapter()) s.VCCP = kVccp18VAdapter;
    s.AddrMod = SpiAddrMod(CurDev.Size);

    if (HwBusEngine) {
        SetPollTime(Tpwp);
        HwFunc.WrReg(kPollType, PollType);
        HwFunc.WrReg(kClockDiv, DivClk);
        SupplySetUp(s.VCCP);
        SetPinFunc(Pins.Hold, kFnHigh);
        SetPinFunc(Pins.Reset, kFnHigh);
        if (IsProgramOrErase(op)) SetPinFunc(Pins.Wp, kFnHigh);
        HwFunc.VccOnOff(1, s.VCCP);
        if (DoubleVcc) DoubleVccOnOff(1, s.VCCP);
        HwFunc.DelayMs(kSupplySettleMs);
        USB_RdRomArm();
    } else {
        SupplySetUp(s.VCCP);
        BitBangPowerUp(s.VCCP);
        BitDelay = 0;
        if (OneOf(CurDev.Algo, kAlgoBitDelay)) {
            if (UsbPokeXdata(kXdataClockAddr, kXdataSlowClock) < 0) refused_ = true;
            BitDelay = 1;
        }
    }
    DbgPrintf(" VCCP:%d AddrMod:0x%X", s.VCCP, s.AddrMod);
    DbgPrintf(" SubAlgo:%d SQI:%d DivClk:%d", SubAlgo, SQI, DivClk);
    DbgPrintf(" Algo:%d AdtNo:%d SchNo:%d", CurDev.Algo, CurDev.AdtNo, SchNo);
    DbgPrintf(" pg.Page:%d Page:0x%X", pg.Page, s.Page);
    return refused_ ? -1 : 1;
}

// Pull level of the drivers and ground, before any supply.
void CSpi::SupplySetUp(int vccp) {
    HwFunc.SetPull(VlimitPullUpDown, vccp + VlimitOffset);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(kGndSettleMs);
}

int CSpi::PowerDown() {
    if (!HwBusEngine) BitBangPowerDownLatches();
    if (DoubleVcc) DoubleVccOnOff(0, 0);
    HwFunc.VccOnOff(0, 0);
    HwFunc.DelayMs(1);
    HwFunc.GndOnOff(0);
    HwFunc.DelayMs(1);
    VlimitPullUpDown = 0;
    VlimitOffset = 0;
    DoubleVcc = 0;
    return UsbFlush();
}

// ---- Command frames and registers ----

void CSpi::WrCmd(int cmd) {
    SetCS(0);
    WrByte(cmd, 1);
    SetCS(1);
}

void CSpi::WrEn() { WrCmd(kCmdWrEn); }
void CSpi::WrDis() { WrCmd(kCmdWrDis); }

void CSpi::WrCmd2(int cmd, int value) {
    SetCS(0);
    WrByte(cmd, 0);
    WrByte(value, 1);
    SetCS(1);
}

void CSpi::WrSr(int value) { WrCmd2(kCmdWrSr, value); }

void CSpi::WrSr2(int first, int second) {
    SetCS(0);
    WrByte(kCmdWrSr, 0);
    WrByte(first, 0);
    WrByte(second, 1);
    SetCS(1);
}

std::span<const std::uint8_t> CSpi::CmdRd(int cmd, int n) {
    SetCS(0);
    WrByte(cmd, 0);
    if (RdBytes(n) != 1) return {};
    SetCS(1);
    return ReadBack(n);
}

int CSpi::CmdRdFirst(int cmd, int n) {
    const auto data = CmdRd(cmd, std::max(n, 1));
    return data.empty() ? -1 : data[0];
}

std::span<const std::uint8_t> CSpi::CmdRdPtr(int cmd, int n, int skip) {
    const auto data = CmdRd(cmd, n + skip);
    if (data.size() < static_cast<std::size_t>(n + skip)) return {};
    return data.subspan(static_cast<std::size_t>(skip));
}

int CSpi::CmdAddrRd(int cmd, std::uint32_t address, int n, int skip) {
    SetCS(0);
    WrByte(cmd, 0);
    WrAddr(address, 0);
    if (RdBytes(n + skip) != 1) return -1;
    SetCS(1);
    const auto data = ReadBack(n + skip);
    return static_cast<std::size_t>(skip) < data.size() ? data[static_cast<std::size_t>(skip)] : -1;
}

int CSpi::RdSrByte() { return CmdRdFirst(kCmdRdSr, 2); }

int CSpi::ReadStatus() {
    const auto data = CmdRd(kCmdRdSr, 2);
    if (data.size() < 2) return -1;
    const int status = OneOf(CurDev.Algo, kAlgoStatusByte1) ? data[1] : data[0];
    OpState.read_d = static_cast<std::uint32_t>(status);
    return status;
}

int CSpi::RdSr2() {
    const int value = CmdRdFirst(kCmdRdSr2, 2);
    if (value >= 0) OpState.read_d = static_cast<std::uint32_t>(value);
    return value;
}

int CSpi::RdCfgReg() {
    const auto data = CmdRd(kCmdRdCfg, 2);
    if (data.size() < 2) return -1;
    const int value = OneOf(CurDev.Algo, kAlgoStatusByte1) ? data[1] : data[0];
    OpState.read_d = static_cast<std::uint32_t>(value);
    return value;
}

int CSpi::RdReg16(int cmd) {
    const auto data = CmdRd(cmd, 2);
    if (data.size() < 2) return -1;
    const int value = data[0] | (data[1] << 8);
    OpState.read_d = static_cast<std::uint32_t>(value);
    return value;
}

void CSpi::TestWel() {
    DbgPrintf("STATUS:0x%02X", ReadStatus());
    WrEn();
    DbgPrintf("STATUS:0x%02X", ReadStatus());
}

bool CSpi::PgmSr(int value) {
    WrEn();
    WrSr(value);
    HwFunc.DelayMs(kStatusWriteMs);
    return true;
}

bool CSpi::PgmSr2(int first, int second) {
    WrEn();
    WrSr2(first, second);
    HwFunc.DelayMs(kStatusWriteMs);
    return true;
}

int CSpi::Poll(int poll, std::uint32_t time) {
    if (poll) return WaitReady(time, 0);
    HwFunc.DelayMs(time);
    return refused_ || HwLinkDown() ? -1 : 1;
}

int CSpi::PgmSrWait(int value, int poll, std::uint32_t time) {
    WrEn();
    WrSr(value);
    return Poll(poll, time);
}

int CSpi::WrEnCmdBytePoll(int cmd, int value, int poll, std::uint32_t time) {
    WrEn();
    WrCmd2(cmd, value);
    return Poll(poll, time);
}

int CSpi::WrEnCmdByteWait(int cmd, int value, std::uint32_t time, int poll) {
    return WrEnCmdBytePoll(cmd, value, poll, time);
}

void CSpi::WrEnCmdData(int cmd, std::span<const std::uint8_t> data) {
    WrEn();
    SetCS(0);
    WrByte(cmd, data.empty());
    WrData(data, 1);
    SetCS(1);
}

int CSpi::WrEnCmdDataWait(int cmd, std::span<const std::uint8_t> data, std::uint32_t time, int poll) {
    WrEnCmdData(cmd, data);
    return Poll(poll, time);
}

int CSpi::WrEnCmdAddrDataWait(int cmd, std::uint32_t address, std::span<const std::uint8_t> data, std::uint32_t time,
                              int poll) {
    WrEn();
    SetCS(0);
    WrByte(cmd, 0);
    WrAddr(address, data.empty());
    WrData(data, 1);
    SetCS(1);
    return Poll(poll, time);
}

int CSpi::WrEnCmdAddrByteWait(int cmd, std::uint32_t address, int value, std::uint32_t time, int poll) {
    const std::uint8_t byte = static_cast<std::uint8_t>(value);
    return WrEnCmdAddrDataWait(cmd, address, std::span(&byte, 1), time, poll);
}

int CSpi::WrEnCmdAddr32Wait(int cmd, std::uint32_t address, std::uint32_t time, int poll) {
    WrEn();
    SetCS(0);
    WrByte(cmd, 0);
    WrByte(static_cast<int>(address >> 24), 0);
    WrByte(static_cast<int>(address >> 16), 0);
    WrByte(static_cast<int>(address >> 8), 0);
    WrByte(static_cast<int>(address), 1);
    SetCS(1);
    return Poll(poll, time);
}

void CSpi::WrExtAddr() {
    const auto top = static_cast<std::uint8_t>(OpState.CurAddr >> 24);
    if (top == ExtAddr) return;
    ExtAddr = top;
    DbgPrintf("Addr:%x ExtAddr:%x", OpState.CurAddr, ExtAddr);
    WrEn();
    WrCmd2(kCmdWrExtAddr, top);
}

void CSpi::EnterQpi38() { EnterQpi(kCmdEnterQpi38); }
void CSpi::EnterQpi35() { EnterQpi(kCmdEnterQpi35); }

void CSpi::EnterQpi(int cmd) {
    SQI = 0;
    WrCmd(cmd);
    SQI = 1;
    SetPinMap(1);
}

void CSpi::ExitQpi() {
    SQI = 1;
    WrCmd(kCmdExitQpi);
    SQI = 0;
    SetPinMap(0);
}

// ---- Identifiers ----

namespace {
int NoteIds(int mfg, int dev) {
    IdRd = mfg;
    IdRd2 = dev;
    DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
    return 1;
}
}  // namespace

int CSpi::ReadJedecId() {
    const auto d = CmdRd(kCmdJedecId, 5);
    if (d.size() < 3) return -1;
    return NoteIds(d[0], d[1] * 256 + d[2]);
}

int CSpi::ReadId90() {
    const std::uint8_t size = AddrSize;
    AddrSize = 3;  // three zero bytes, whatever the address size
    const int mfg = CmdAddrRd(kCmdReadId90, 0, 2, 0);
    AddrSize = size;
    if (mfg < 0) return -1;
    const auto d = ReadBack(2);
    return NoteIds(d[0], d[1]);
}

int CSpi::ReadIdAB() {
    const std::uint8_t size = AddrSize;
    AddrSize = 3;  // three dummy bytes, whatever the address size
    const int dev = CmdAddrRd(kCmdReadIdAB, 0, 2, 0);
    AddrSize = size;
    if (dev < 0) return -1;
    return NoteIds(0, dev);
}

int CSpi::ReadIdAF() {
    const auto d = CmdRd(kCmdAai, 4);
    if (d.size() < 3) return -1;
    return NoteIds(d[0], d[1] * 256 + d[2]);
}

int CSpi::ReadIdAFQpi() {
    const auto d = CmdRd(kCmdAai, 4);
    if (d.size() < 4) return -1;
    return NoteIds(d[1], d[2] * 256 + d[3]);
}

// ---- Completion ----

int CSpi::WaitReady(std::uint32_t time, int progress) {
    return PollReady(time, progress, PollingMask, [this] { return ReadStatus(); });
}

int CSpi::WaitStatusSet(int cmd, int mask, std::uint32_t time, int progress) {
    const std::uint32_t tries = time / 2 + 1;
    for (std::uint32_t i = 0; i < tries; ++i) {
        if (progress && ProgressAbort95(static_cast<int>(static_cast<std::uint64_t>(i) * 100 / tries)) != 1) return 3;
        const int status = RdReg16(cmd);
        HwFunc.Delay(kPollDelay);
        if (status < 0) return -1;
        if (status & mask) {
            DbgPrintf("%d STATUS:0x%02X", i, status);
            return 1;
        }
    }
    return -1;
}

int CSpi::WaitWip() {
    if (refused_) return -1;
    if (HwBusEngine) {
        // The engine polls the status itself within the limit of register 121;
        // a failure shows in the programmer's status at the next check.
        WrByte(kSpiReadStatus, 0);
        HwFunc.WrReg(kPollStart, kPollStartValue);
        return UsbFlush() == 1 ? 1 : -1;
    }
    const std::uint32_t reads = Tpwp / 1000;
    if (reads == 0) return 1;
    for (std::uint32_t i = 0; i < reads; ++i) {
        const int status = ReadStatus();
        if (status < 0) return -1;
        if ((status & PollingMask) == 0) return 1;
    }
    return -1;
}

// ---- Page operations ----

bool CSpi::IsBlankPage() { return PageIsBlank(OpState.Page); }

int CSpi::RdPageCmd(int cmd, int dummy) {
    const int page = OpState.Page;
    SetCS(0);
    WrByte(cmd, 0);
    WrAddr(OpState.CurAddr, 0);
    if (RdBytes(page + dummy) != 1) return -1;
    SetCS(1);
    return CopyPage(dummy);
}

int CSpi::CopyPage(int offset) {
    const int page = OpState.Page;
    const auto data = ReadBack(page + offset);
    if (page < 0 || data.size() < static_cast<std::size_t>(page + offset) ||
        static_cast<std::size_t>(page) > CmpBuf.size())
        return -1;
    std::copy_n(data.begin() + offset, page, CmpBuf.begin());
    return 1;
}

int CSpi::RdPageQpi0B() {
    if (!SQI) return 1;
    return RdPageCmd(kCmdFastRead, 1);
}

int CSpi::RdPageFast() {
    if (!SQI) return RdPageCmd(kCmdRead, 0);
    return RdPageDummyByte(kCmdFastRead);
}

int CSpi::RdPageQuadIo() {
    if (!SQI) return RdPageCmd(kCmdRead, 0);
    return RdPageCmd(kCmdQuadIoRead, Dummy);
}

int CSpi::RdPage4B() {
    if (!SQI) return RdPageCmd(kCmdRead4B, 0);
    return RdPageDummyByte(kCmdQuadIoRead4B);
}

// In 4-bit mode: one dummy byte sent after the address, two read bytes dropped.
int CSpi::RdPageDummyByte(int cmd) {
    const int page = OpState.Page;
    SetCS(0);
    WrByte(cmd, 0);
    WrAddr(OpState.CurAddr, 0);
    WrByte(0x00, 0);
    if (RdBytes(page + 2) != 1) return -1;
    SetCS(1);
    return CopyPage(2);
}

void CSpi::PgmPageCmd(int cmd) {
    WrEn();
    SetCS(0);
    WrByte(cmd, 0);
    WrAddr(OpState.CurAddr, 0);
    const int page = OpState.Page;
    for (int i = 0; i < page; ++i) WrByte(PageByte(i), i + 1 == page);
    SetCS(1);
}

int CSpi::PgmPage() { return PgmPageWith(kCmdPgm); }
int CSpi::PgmPage4B() { return PgmPageWith(kCmdPgm4B); }

int CSpi::PgmPageWith(int cmd) {
    if (IsBlankPage()) return 1;
    PgmPageCmd(cmd);
    return WaitWip();
}

int CSpi::PgmPageByByte() {
    if (IsBlankPage()) return 1;
    const int page = OpState.Page;
    for (int i = 0; i < page; ++i) {
        const int value = PageByte(i);
        if (value == 0xFF) continue;
        WrEn();
        SetCS(0);
        WrByte(kCmdPgm, 0);
        WrAddr(OpState.CurAddr + static_cast<std::uint32_t>(i), 0);
        WrByte(value, 1);
        SetCS(1);
        HwFunc.Delay(static_cast<std::uint32_t>(pg.Tpwp));
    }
    return refused_ || HwLinkDown() ? -1 : 1;
}

int CSpi::PgmPageAai() {
    if (IsBlankPage()) return 1;
    const int page = OpState.Page;
    WrEn();
    SetCS(0);
    WrByte(kCmdAai, 0);
    WrAddr(OpState.CurAddr, 0);
    WrByte(PageByte(0), 1);
    SetCS(1);
    HwFunc.Delay(static_cast<std::uint32_t>(pg.Tpwp));
    for (int i = 1; i < page; ++i) {
        WrCmd2(kCmdAai, PageByte(i));
        HwFunc.Delay(static_cast<std::uint32_t>(pg.Tpwp));
    }
    WrDis();
    return WaitWip();
}

int CSpi::PgmPageAaiWord() {
    if (IsBlankPage()) return 1;
    const int page = OpState.Page;
    WrEn();
    SetCS(0);
    WrByte(kCmdAaiWord, 0);
    WrAddr(OpState.CurAddr, 0);
    WrByte(PageByte(0), 0);
    WrByte(PageByte(1), 1);
    SetCS(1);
    // Every word's wait counts: one that fails fails the page, after the
    // sequence has been left with write disable.
    int result = WaitWip();
    for (int i = 2; i < page && result == 1; i += 2) {
        SetCS(0);
        WrByte(kCmdAaiWord, 0);
        WrByte(PageByte(i), 0);
        WrByte(PageByte(i + 1), 1);
        SetCS(1);
        result = WaitWip();
    }
    WrDis();
    const int last = WaitWip();
    return result == 1 ? last : result;
}

int CSpi::PageByte(int i) const {
    const auto& s = OpState;
    const auto at = static_cast<std::size_t>(s.Cur + i * s.BuffInc);
    return at < kBufWindowSize ? Buffer8[at] : 0xFF;
}

bool CSpi::PageIsBlank(int n) const {
    for (int i = 0; i < n; ++i) {
        OpState.pgm_d = static_cast<std::uint32_t>(PageByte(i));
        if (OpState.pgm_d != static_cast<std::uint32_t>(OpState.blankchar)) return false;
    }
    return true;
}

int CSpi::VfyRdBuf(int start, int n, int op) {
    for (int i = start; i < start + n; ++i) {
        OpState.read_d = CmpBuf[static_cast<std::size_t>(i)];
        if (BlkRdVfy8(op) != 1) return -1;
    }
    return 1;
}

int CSpi::VfyRdBuf64K(int n, int op) {
    for (int i = 0; i < n; ++i) {
        OpState.read_d = CmpBuf[static_cast<std::size_t>(i)];
        if (BlkRdVfy8(op) != 1) return -1;
        if (OpState.Cur > 0xFFFF && NextBufPageIf(op) != 1) return -1;
    }
    return 1;
}

// ---- Erase ----

int CSpi::EraseCmdAddr(int cmd, std::uint32_t address, std::uint32_t time) {
    WrEn();
    SetCS(0);
    WrByte(cmd, 0);
    WrAddr(address, 1);
    SetCS(1);
    return WaitReady(time, 0);
}

int CSpi::EraseByBlocks(int cmd, std::uint32_t step, std::uint32_t time) {
    if (step == 0) return -1;
    for (std::uint64_t address = 0; address < CurDev.Size; address += step) {
        if (UpdateProgress(static_cast<std::uint32_t>(address)) != 1) return 3;
        if (EraseCmdAddr(cmd, static_cast<std::uint32_t>(address), time) != 1) return -1;
    }
    return 1;
}

int CSpi::ChipErase(std::uint32_t time) { return ChipEraseCmd(kCmdChipErase, time); }

int CSpi::ChipEraseCmd(int cmd, std::uint32_t time) {
    WrEn();
    WrCmd(cmd);
    return WaitReady(time, 1);
}

// ---- Extra area ----

int CSpi::ExtAreaWindow(int n) {
    if (SetBufPage(CurDev.Size) != 1) return -1;
    const auto at = static_cast<std::size_t>(CurDev.Size & 0xFFFF);
    if (n < 0 || at + static_cast<std::size_t>(n) > kBufWindowSize) {
        LogPrintf("Extra area of %d bytes does not fit the buffer window.", n);
        return -1;
    }
    OpState.Cur = static_cast<int>(at);
    return 1;
}

int CSpi::PgmExtArea(int cmd, int n) {
    if (ExtAreaWindow(n) != 1) return -1;
    const std::span<const std::uint8_t> data(Buffer8 + OpState.Cur, static_cast<std::size_t>(n));
    Dump16(data);
    return WrEnCmdAddrDataWait(cmd, 0, data, kExtAreaWait, 1);
}

int CSpi::RdVfyExtArea(int cmd, int n, int skip, int op) {
    if (ExtAreaWindow(n) != 1) return -1;
    if (CmdAddrRd(cmd, 0, n, skip) < 0) return -1;
    const auto data = ReadBack(n + skip);
    if (data.size() < static_cast<std::size_t>(n + skip)) return -1;
    std::copy_n(data.begin() + skip, n, CmpBuf.begin());
    Dump16(std::span(CmpBuf).first(static_cast<std::size_t>(n)));
    return VfyRdBuf(0, n, op);
}

// ---- Status-register names and bits ----

namespace {
template <std::size_t Slot>
void CopyNames(std::array<std::array<char, Slot>, 8>& table, std::span<const std::string_view, 8> names) {
    for (std::size_t i = 0; i < 8; ++i) {
        table[i].fill(0);
        std::memcpy(table[i].data(), names[i].data(), std::min(names[i].size(), Slot - 1));
    }
}
}  // namespace

void CSpi::SetSrBitNames(SrNameTable& table, std::span<const std::string_view, 8> names) { CopyNames(table, names); }

void CSpi::SetSrBitNames7(SrNameTable7& table, std::span<const std::string_view, 8> names) { CopyNames(table, names); }

void CSpi::EditSrBit(std::uint8_t& value, std::uint8_t mask, int op, int n) {
    if (n < 0 || n > 7) return;
    const auto bit = static_cast<std::uint8_t>(0x80 >> n);
    if (!(mask & bit)) return;
    switch (op) {
        case 2:
            value ^= bit;
            break;
        case 1:
            value |= bit;
            break;
        case 0:
            value &= static_cast<std::uint8_t>(~bit);
            break;
        default:
            break;
    }
}

// ---- Page-loop callbacks ----

namespace {
// The loops hand a page routine the cells of the running step, which is
// shorter than Page at the ends of a range: the routine moves only those.
template <typename F>
int LoopPage(F&& routine) {
    const std::int32_t page = OpState.Page;
    OpState.Page = CurPageCells();
    const int r = routine();
    OpState.Page = page;
    return r;
}
}  // namespace

int SpiRdPageQpi0B() {
    return LoopPage([] { return spi.RdPageQpi0B(); });
}
int SpiRdPageFast() {
    return LoopPage([] { return spi.RdPageFast(); });
}
int SpiRdPageQuadIo() {
    return LoopPage([] { return spi.RdPageQuadIo(); });
}
int SpiRdPage4B() {
    return LoopPage([] { return spi.RdPage4B(); });
}
int SpiPgmPage() {
    return LoopPage([] { return spi.PgmPage(); });
}
int SpiPgmPage4B() {
    return LoopPage([] { return spi.PgmPage4B(); });
}
int SpiPgmPageByByte() {
    return LoopPage([] { return spi.PgmPageByByte(); });
}
int SpiPgmPageAai() {
    return LoopPage([] { return spi.PgmPageAai(); });
}
int SpiPgmPageAaiWord() {
    return LoopPage([] { return spi.PgmPageAaiWord(); });
}

SpiPowerScope::~SpiPowerScope() {
    if (!done_) spi.PowerDown();
}

int SpiPowerScope::Off() {
    done_ = true;
    return spi.PowerDown();
}

void ResetSpi() {
    spi = CSpi{};
    SrBitNames = {};
    SrEditMask = 0;
}

}  // namespace fennick
