#include "engine/bus/octal_spi.h"

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/bus_steps.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

CSpiOb spiob;

namespace {

using namespace busreg;

constexpr int kCmdWrEnSpi = 0x06;
constexpr int kCmdStatusSpi = 0x05;
constexpr int kCmdIdSpi = 0x9F, kCmdIdOpi = 0x9F60;
constexpr int kCmdWrCr2Spi = 0x72, kCmdWrCr2Opi = 0x728D;
constexpr int kCmdWrCrOpi = 0x01FE;
constexpr std::uint32_t kCr2Mode = 0;  // configuration register 2: interface select
constexpr std::uint32_t kCrOds = 1;    // configuration register: output driver strength
constexpr std::uint8_t kCr2Str = 1, kCr2Dtr = 2;
constexpr std::uint8_t kOdsDefault = 7;
constexpr int kMakerId = 0xC2;  // first identifier byte of the parts of this family
constexpr int kIdSkipStr = 7, kIdSkipDtr = 9;
constexpr int kStatusSkipOpi = 4;
constexpr int kStatusBusy = 0x01;
constexpr int kPollReadLen = 8;

constexpr int kOpReadId = 20;  // the identifier read
constexpr int kReadPage = 0x10000;
constexpr std::uint32_t kAddrMod = 0x10000;
constexpr int kSecondSupplyPin = 18, kSecondSupplyPin16 = 27;

// Pin table slots: 0 unused, 1 spare, 2 and 3 control (codes 11, 13), 4..11
// DQ0..DQ7, 12 RESET#, 13 and 14 spare, 15..18 driven low.
constexpr int kSlotDq0 = 4, kSlotReset = 12;
struct Layout {
    std::array<std::uint8_t, 19> pins;
};
constexpr std::uint8_t N = kNoPin;
constexpr Layout kLayout16{{N, 29, 32, 23, 31, 24, 25, 17, 30, 21, 28, 20, 19, N, N, 27, 26, N, N}};
constexpr Layout kLayoutOther{{N, 21, 32, 23, 31, 24, 25, 17, 30, 29, 28, 27, 19, 5, 22, 18, 45, 26, 44}};
constexpr int SlotCode(int slot) {
    if (slot == 1 || slot == 13 || slot == 14) return kFnSpare;
    if (slot == 2) return kFnHbCtl0;
    if (slot == 3) return kFnHbCtl2;
    if (slot >= kSlotDq0 && slot < kSlotDq0 + 8) return FnDq(slot - kSlotDq0);
    if (slot == kSlotReset) return kFnHigh;
    return kFnLow;
}

bool Package16() { return PinInfo(CurDev.PinStyle).PinCount == 16; }

void WrReg(int reg, int value) { HwFunc.WrReg(reg, value & 0xFF); }

}  // namespace

CSpiOb::CSpiOb() { Pins.fill(kNoPin); }

void CSpiOb::SetPinFunc(int pin, int code) { SetEnginePinFunc(pin, code); }

void CSpiOb::SetPinMap() {
    Pins = (Package16() ? kLayout16 : kLayoutOther).pins;
    for (int slot = 1; slot < static_cast<int>(Pins.size()); ++slot) {
        const int pin = Pins[static_cast<std::size_t>(slot)];
        SetPinFunc(pin, SlotCode(slot));
        if (pin != kNoPin && slot >= kSlotDq0 && slot < kSlotDq0 + 8) {
            WrReg(kPinSelect, kDataInput0 + (slot - kSlotDq0));
            WrReg(kPinFunc, pin - 1);
        }
    }
}

void CSpiOb::WrByte(int value, int last) { WrReg(last ? kOutLast : kOutMore, value); }

void CSpiOb::WrCmd(int cmd, int last) {
    if (cmd > 0xFF) {
        WrByte(cmd >> 8, 0);
        WrByte(cmd, last);
    } else {
        WrByte(cmd, last);
    }
}

void CSpiOb::WrEn() { WrCmd(Opi ? WrEnOpi : kCmdWrEnSpi, 1); }

void CSpiOb::WrAddr(std::uint32_t address, int last) {
    if (AddrSize > 3) WrByte(static_cast<int>(address >> 24), 0);
    WrByte(static_cast<int>(address >> 16), 0);
    WrByte(static_cast<int>(address >> 8), 0);
    WrByte(static_cast<int>(address), last);
}

void CSpiOb::WrData(std::span<const std::uint8_t> data, int last) {
    for (std::size_t i = 0; i < data.size(); ++i) WrByte(data[i], last && i + 1 == data.size());
}

void CSpiOb::SetRdLen(int n, int start) {
    if (n & 1) ++n;
    for (int shift = 0; shift < 24; shift += 8) WrReg(kReadLen, (n - 1) >> shift);
    WrReg(kReadStart, start);
}

int CSpiOb::RdN(int n) {
    if (n <= 0) return -1;
    SetRdLen(n, kReadStartOctalData);
    if (USB_RdRomNext(n) != 1) return -1;
    return UsbRbData().size() >= static_cast<std::size_t>(n) ? 1 : -1;
}

const std::uint8_t* CSpiOb::CmdRd(int cmd, int n, int skip) {
    WrCmd(cmd, 0);
    if (RdN(n + skip) != 1) return nullptr;
    return UsbRbData().data() + skip;
}

const std::uint8_t* CSpiOb::CmdAddrRd(int cmd, std::uint32_t address, int n, int skip) {
    WrCmd(cmd, 0);
    WrAddr(address, 0);
    if (RdN(n + skip) != 1) return nullptr;
    return UsbRbData().data() + skip;
}

int CSpiOb::ReadStatus() {
    const std::uint8_t* p = Opi ? CmdAddrRd(SrCmd, 0, 2, kStatusSkipOpi) : CmdRd(kCmdStatusSpi, 2, 0);
    return p ? p[0] : -1;
}

namespace {

// In DTR the device takes data in pairs: an odd count gets one padding byte.
std::vector<std::uint8_t> DtrPadded(std::span<const std::uint8_t> data, bool dtr) {
    std::vector<std::uint8_t> out(data.begin(), data.end());
    if (dtr && (out.size() & 1)) out.push_back(0);
    return out;
}

}  // namespace

int CSpiOb::WrEnCmdAddrData(int cmd, std::uint32_t address, std::span<const std::uint8_t> data, std::uint32_t time,
                            int poll) {
    WrEn();
    WrCmd(cmd, 0);
    WrAddr(address, data.empty());
    if (!data.empty()) WrData(DtrPadded(data, Dtr != 0), 1);
    if (poll) return WaitReady(time, 0);
    HwFunc.DelayMs(time);
    return HwLinkFailed() ? -1 : 1;
}

int CSpiOb::WrEnCmdData(int cmd, std::span<const std::uint8_t> data, std::uint32_t time, int poll) {
    WrEn();
    WrCmd(cmd, data.empty());
    if (!data.empty()) WrData(DtrPadded(data, Dtr != 0), 1);
    if (poll) return WaitReady(time, 0);
    HwFunc.DelayMs(time);
    return HwLinkFailed() ? -1 : 1;
}

bool CSpiOb::StartHwPoll() {
    if (Opi) {
        WrCmd(SrCmd, 0);
        WrAddr(0, 0);
        SetRdLen(kPollReadLen, kReadStartNormal);
        HwFunc.Delay(1);
    } else {
        WrCmd(kCmdStatusSpi, 0);
    }
    WrReg(kPollStart, kPollStartValue);
    return true;
}

void CSpiOb::SetPollTime(std::uint32_t time) {
    for (int shift = 0; shift < 32; shift += 8) WrReg(kPollLimit, static_cast<int>(time >> shift));
}

int CSpiOb::WaitReady(std::uint32_t time, int progress) {
    return EngineWaitReady(
        time, progress != 0,
        [this](int attempt) {
            const int status = ReadStatus();
            if (status < 0) return -1;
            if (status & kStatusBusy) return 0;
            DbgPrintf("%d STATUS:0x%02X", attempt, status);
            return 1;
        },
        true);
}

void CSpiOb::WriteMode() { WrReg(kBusMode, Dtr * 2 + Opi); }

int CSpiOb::EnterOpi(int dtr) {
    const std::uint8_t mode[1] = {dtr ? kCr2Dtr : kCr2Str};
    int r = WrEnCmdAddrData(kCmdWrCr2Spi, kCr2Mode, mode, 1, 0);
    Dtr = dtr ? 1 : 0;
    Opi = 1;
    WriteMode();
    if (r == 1 && ODS != kOdsDefault) {
        const std::uint8_t ods[1] = {ODS};
        r = WrEnCmdAddrData(kCmdWrCrOpi, kCrOds, ods, 100, 1);
    }
    return r;
}

int CSpiOb::ExitOpi() {
    const std::uint8_t ods[1] = {kOdsDefault};
    const std::uint8_t spi[1] = {0};
    const int a = WrEnCmdAddrData(kCmdWrCrOpi, kCrOds, ods, 100, 1);
    const int b = WrEnCmdAddrData(kCmdWrCr2Opi, kCr2Mode, spi, 1, 0);
    Dtr = Opi = 0;
    WriteMode();
    return a != 1 ? a : b;
}

int CSpiOb::IdentifyInterface(int op) {
    const bool log = op == kOpReadId;
    ReadStatus();
    const std::uint8_t* id = CmdRd(kCmdIdSpi, 3, 0);
    if (!id) return -1;
    if (id[0] == kMakerId) {
        if (log) LogLine("-Default power-up mode is \"SPI\".");
        return 1;
    }
    ResetPulse(1, 100);
    ReadStatus();
    Opi = 1;
    WriteMode();
    id = CmdAddrRd(kCmdIdOpi, 0, 6, kIdSkipStr);
    if (!id) return -1;
    int r = 0;
    if (id[0] == kMakerId) {
        if (log) LogLine("-Default power-up mode is \"Octa I/O STR\".");
        const std::uint8_t spi[1] = {0};
        r = WrEnCmdAddrData(kCmdWrCr2Opi, kCr2Mode, spi, 1, 0);
    } else {
        ResetPulse(1, 100);
        ReadStatus();
        Dtr = 1;
        Opi = 1;
        WriteMode();
        id = CmdAddrRd(kCmdIdOpi, 0, 6, kIdSkipDtr);
        if (!id) return -1;
        if (id[0] == kMakerId) {
            if (log) LogLine("-Default power-up mode is \"Octa I/O DTR\".");
            const std::uint8_t spi[2] = {0, 0};
            r = WrEnCmdAddrData(kCmdWrCr2Opi, kCr2Mode, spi, 1, 0);
            Dtr = 0;
        } else {
            if (log) LogLine("-ERROR! Can not identify power-up interface.");
            DbgPrintf("%s() ERROR Can not identify interface", "CSpiOb::IdentifyInterface");
            Opi = Dtr = 0;
            WriteMode();
            return -1;
        }
    }
    Opi = 0;
    Dtr = 0;
    WriteMode();
    return r;
}

void CSpiOb::SetBusMode(int mode) {
    if (mode == 0 || mode == 1 || mode == 3) {
        Opi = mode != 0 ? 1 : 0;
        Dtr = mode == 3 ? 1 : 0;
    }
    WriteMode();
}

void CSpiOb::ResetPulse(std::uint32_t lowMs, std::uint32_t waitMs) {
    SetPinFunc(Pins[kSlotReset], kFnLow);
    HwFunc.DelayMs(lowMs);
    SetPinFunc(Pins[kSlotReset], kFnHigh);
    HwFunc.DelayMs(waitMs);
}

int CSpiOb::ReadId() {
    if (!Opi) {
        const std::uint8_t* id = CmdRd(kCmdIdSpi, 3, 0);
        if (!id) return -1;
        IdRd = id[0];
        IdRd2 = (id[1] << 8) | id[2];
    } else if (!Dtr) {
        const std::uint8_t* id = CmdAddrRd(kCmdIdOpi, 0, 6, kIdSkipStr);
        if (!id) return -1;
        IdRd = id[0];
        IdRd2 = (id[1] << 8) | id[2];
    } else {
        // Every identifier byte arrives twice in DTR.
        const std::uint8_t* id = CmdAddrRd(kCmdIdOpi, 0, 6, kIdSkipDtr);
        if (!id) return -1;
        IdRd = id[0];
        IdRd2 = (id[2] << 8) | id[4];
    }
    DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
    return 1;
}

int CSpiOb::RdPage() {
    const int page = PageStepCells(false);
    if (page <= 0) return -1;
    const std::uint8_t* p = CmdAddrRd(RdCmd, OpState.CurAddr, page, RdDummy);
    if (!p) return -1;
    ReserveCmpBuf(static_cast<std::size_t>(page));
    std::span<std::uint8_t> cmp(CmpBuf);
    if (Swap) {
        for (int i = 0; i + 1 < page; i += 2) {
            cmp[static_cast<std::size_t>(i)] = p[i + 1];
            cmp[static_cast<std::size_t>(i) + 1] = p[i];
        }
        if (page & 1) cmp[static_cast<std::size_t>(page) - 1] = p[page - 1];
    } else {
        std::copy(p, p + page, cmp.begin());
    }
    return 1;
}

int CSpiOb::PgmPage() {
    const int page = PageStepCells(true);
    if (page <= 0) return 1;
    // The page's cells with the stride of the verify; a blank page is not sent.
    const int step = OpState.BuffInc > 0 ? OpState.BuffInc : 1;
    const auto blank = static_cast<std::uint8_t>(OpState.blankchar);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(page));
    for (int i = 0; i < page; ++i) {
        const int cell = OpState.Cur + i * step;
        data[static_cast<std::size_t>(i)] = cell >= 0 && cell < kWindowCells8 ? Buffer8[cell] : blank;
    }
    if (std::all_of(data.begin(), data.end(), [blank](std::uint8_t b) { return b == blank; })) return 1;
    if (Swap)
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
    WrEn();
    WrCmd(PgmCmd, 0);
    WrAddr(OpState.CurAddr, 0);
    WrData(DtrPadded(data, Dtr != 0), 1);
    StartHwPoll();
    return 1;
}

int CSpiOb::EraseCmdAddr(int cmd, std::uint32_t address, std::uint32_t time, int progress) {
    WrEn();
    if (address == kNoAddress) {
        WrCmd(cmd, 1);
    } else {
        WrCmd(cmd, 0);
        WrAddr(address, 1);
    }
    return WaitReady(time, progress);
}

void CSpiOb::DoubleVccOnOff(int on, int level) {
    HwFunc.SetLevel(1, on ? level : 0);
    HwFunc.SetLevel(2, on ? level : 0);
    HwFunc.VppPin(kSecondSupplyPin, on ? 1 : 0);
    if (Package16()) HwFunc.VppPin(kSecondSupplyPin16, on ? 1 : 0);
}

bool CSpiOb::Init(int op) {
    if (op == kCmdProgram || op == kCmdErase) {
        OpState.VCCP = pg.Vccp / 10;
        OpState.Page = static_cast<std::uint32_t>(pg.Page);
    } else {
        OpState.VCCP = OpState.VCCV;
        OpState.Page = kReadPage;
    }
    if (VccOverride) OpState.VCCP = VccOverride;
    OpState.AddrMod = kAddrMod;
    DbgPrintf("DivClk:%d pg.Page:%d Page:%d(0x%x)", DivClk, pg.Page, OpState.Page, OpState.Page);
    DbgPrintf("pg.Vccp:%d VCCV:%d Tera:%dms", pg.Vccp, OpState.VCCV, Tera);
    SetPinMap();
    WrReg(kEngineOn, 1);
    WrReg(kClockDiv, DivClk);
    HwFunc.SetPull(VlimitPullUpDown, OpState.VCCP + VlimitOffset);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    SetPinFunc(Pins[kSlotReset], kFnHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    if (DoubleVcc) DoubleVccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(15);
    USB_RdRomArm();
    return !HwLinkFailed();
}

void CSpiOb::PowerDown() {
    if (DoubleVcc) DoubleVccOnOff(0, 0);
    HwFunc.VccOnOff(0, 0);
    HwFunc.DelayMs(1);
    HwFunc.GndOnOff(0);
    HwFunc.DelayMs(100);
    WrReg(kEngineOn, 0);
}

}  // namespace fennick
