#include "algo/nand/nand_engine.h"

#include <algorithm>
#include <cstring>

#include "algo/nand/nand_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "engine/bus/spi.h"
#include "engine/bus/spi_nand.h"
#include "engine/nand_geometry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

cNand2 nand2;
std::int8_t cNand2::VccOffset = 0;

namespace {

// Engine registers.
constexpr int kRegData = 1, kRegDataHigh = 2, kRegCtrl = 3, kRegRe = 4, kRegClearError = 21;
constexpr int kRegEngine = 100, kRegPinSelect = 112, kRegPinFunc = 113, kRegReadyPin = 114;
constexpr int kRegReadLen = 116, kRegReadStart = 117, kRegPageCount = 118, kRegPollTime = 121;
constexpr int kRegPollStart = 122, kRegReadPhase = 123, kRegRow = 124, kRegSmallPage = 125, kRegColumn = 126;
constexpr int kRegBusMode = 127;
// Register 3: CE#, ALE and CLE; register 4: RE#.
constexpr int kCeHigh = 31, kBusIdle = 15, kAleHigh = 47, kCleHigh = 79, kReHigh = 39, kReLow = 37;
// Engine pin functions.
constexpr int kFnLow = 0, kFnHigh = 1, kFnInput = 2, kFnIo0 = 3, kFnWe = 21;
constexpr int kReadbackChannel0 = 48;  // register 112 value of read-back channel 49
constexpr int kBusModeBase = 0x60 | 2;

// Commands.
constexpr int kCmdRead00 = 0x00, kCmdRead30 = 0x30, kCmdPgm80 = 0x80, kCmdPgm10 = 0x10, kCmdErase60 = 0x60,
              kCmdEraseD0 = 0xD0, kCmdReadStatus = 0x70, kCmdId = 0x90, kCmdReset = 0xFF;
constexpr int kIdWords = 20;
constexpr int kLowLineX8 = 38;  // TSOP-48 x8: a pin the part leaves unconnected, held low
constexpr int kTransferBytes = 0x8000;

void W(int reg, int value) { HwFunc.WrReg(reg, value & 0xFF); }

}  // namespace

bool cNand2::Wide() const { return CurDev.DataWidth != 8; }

void cNand2::WrReg16(int reg, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) W(reg, static_cast<int>(v >> (8 * i)));
}
void cNand2::WrReg24(int reg, std::uint32_t v) {
    for (int i = 0; i < 3; ++i) W(reg, static_cast<int>(v >> (8 * i)));
}
void cNand2::WrReg32(int reg, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) W(reg, static_cast<int>(v >> (8 * i)));
}

void cNand2::SetPinFunc(int pin, int function) {
    if (pin < 1 || pin > 48) return;
    W(kRegPinSelect, pin - 1);
    W(kRegPinFunc, function);
}

void cNand2::Ctl(int line, int level) {
    switch (line) {
        case kCtlCe:
            W(kRegCtrl, level ? kCeHigh : kBusIdle);
            break;
        case kCtlRe:
            W(kRegRe, level ? kReHigh : kReLow);
            break;
        case kCtlAle:
            W(kRegCtrl, level ? kAleHigh : kBusIdle);
            break;
        case kCtlCle:
            W(kRegCtrl, level ? kCleHigh : kBusIdle);
            break;
        default:
            DbgPrintf("**Wrong pin");
            break;
    }
}

// The package maps are those of the NAND layer of the USB models (TSOP-48
// x8 and x16, and the adapters with a map of their own); the x8 socket map
// also holds pin 38 low.
int cNand2::SetPinMap() {
    PinMap.fill(kNdNoPin);
    for (int i = 0; i < 16; ++i) PinMap[static_cast<std::size_t>(i)] = 0;
    if (nandf.SetPinMap() != 1) {
        DbgPrintf("Wrong pin info");
        return -1;
    }
    for (int i = 0; i < 16; ++i) PinMap[static_cast<std::size_t>(i)] = nandf.PinMap[static_cast<std::size_t>(i)];
    PinMap[kCe] = nandf.PinMap[kNdCe];
    PinMap[kRe] = nandf.PinMap[kNdRe];
    PinMap[kWe] = nandf.PinMap[kNdWe];
    PinMap[kAle] = nandf.PinMap[kNdAle];
    PinMap[kCle] = nandf.PinMap[kNdCle];
    PinMap[kWp] = nandf.PinMap[kNdWp];
    PinMap[kRb] = nandf.PinMap[kNdRb];
    PinMap[kVcc] = nandf.PinMap[kNdVcc];
    PinMap[kVss] = nandf.PinMap[kNdVss];
    PinMap[kInput] = nandf.PinMap[kNdExtra];
    const bool adapter = CurDev.AdtNo == 10000 || CurDev.AdtNo == 311 || CurDev.AdtNo == 322;
    if (!adapter && !Wide()) PinMap[kLow] = kLowLineX8;
    const int width = Wide() ? 16 : 8;
    for (int i = 0; i < width; ++i) {
        const int p = PinMap[static_cast<std::size_t>(i)];
        if (p == 0 || p == kNdNoPin) continue;
        SetPinFunc(p, kFnIo0 + i);
        W(kRegPinSelect, kReadbackChannel0 + i);
        W(kRegPinFunc, p - 1);
    }
    SetPinFunc(PinMap[kCe], kCtlCe);
    SetPinFunc(PinMap[kRe], kCtlRe);
    SetPinFunc(PinMap[kWe], kFnWe);
    SetPinFunc(PinMap[kCle], kCtlCle);
    SetPinFunc(PinMap[kAle], kCtlAle);
    SetPinFunc(PinMap[kInput], kFnInput);
    SetPinFunc(PinMap[kLow], kFnLow);
    if (PinMap[kRb] != kNdNoPin && PinMap[kRb] != 0) {
        W(kRegReadyPin, PinMap[kRb] - 1);
        SetPinFunc(PinMap[kRb], kFnInput);
    }
    UsbFlush();
    return 1;
}

void cNand2::SetBusMode() {
    if (ndapi.iPage == 512) W(kRegSmallPage, 1);
    W(kRegBusMode, kBusModeBase | (Wide() ? 1 : 0) | 4 * (RAddrSize + CAddrSize));
}

bool cNand2::Init(int type) {
    engine_ = HwBusEngine == 1;
    if (!engine_) {
        // The family drives the socket through engine pin functions only.
        LogPrintf("Parallel NAND needs the programmer's bus engine.");
        return false;
    }
    OpState.VCCP = type == kCmdProgram ? pg.Vccp / 10 : OpState.VCCV;
    OpState.CurAddr = 0;
    OpState.AddrMod = static_cast<std::uint32_t>(ndapi.iPageSize) * 32;
    OpState.Page = static_cast<std::uint32_t>(ndapi.iPageSize);
    if (SetPinMap() != 1) return false;  // before any supply
    WrReg32(kRegPollTime, static_cast<std::uint32_t>(type == kCmdProgram ? TimePgm
                                                      : type == kCmdErase ? TimeErase
                                                                          : TimeRead));
    SetBusMode();
    SetPinFunc(PinMap[kWp], kFnLow);
    HwFunc.SetPull(1, VccOffset + OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    Ctl(kCtlCe, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    if (type == kCmdProgram || type == kCmdErase) SetPinFunc(PinMap[kWp], kFnHigh);
    W(kRegEngine, 1);
    W(kRegClearError, 0);
    USB_RdRomArm();
    HwFunc.DelayMs(10);
    WrCmd(kCmdReset);
    WaitReady();
    HwFunc.DelayMs(1);
    DbgPrintf(" VCCP:%d AddrMod:0x%X SubAlgo:0x%02x SubAlgo1:%d Page:%d", OpState.VCCP, OpState.AddrMod, SubAlgo,
              SubAlgo1, ndapi.iPageSize);
    DbgPrintf(" RAddrSize:%d CAddrSize:%d", RAddrSize, CAddrSize);
    DbgPrintf("---------------------------");
    return true;
}

void cNand2::PowerDown() {
    SetPinFunc(PinMap[kRe], kFnHigh);
    SetPinFunc(PinMap[kCe], kFnHigh);
    W(kRegEngine, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    UsbFlush();
    VccOffset = 0;
}

void cNand2::WrCmd(int command) {
    Ctl(kCtlCle, 1);
    W(kRegDataHigh, 0);
    W(kRegData, command);
    Ctl(kCtlCle, 0);
}

void cNand2::WrAddr(std::uint32_t row, std::uint32_t column) {
    Ctl(kCtlAle, 1);
    for (int i = 0; i < CAddrSize; ++i) W(kRegData, static_cast<int>(column >> (8 * i)));
    for (int i = 0; i < RAddrSize; ++i) W(kRegData, static_cast<int>(row >> (8 * i)));
    Ctl(kCtlAle, 0);
}

void cNand2::WaitReady() {
    if (engine_) W(kRegPollStart, 0);
}

int cNand2::RdData(std::span<std::uint8_t> dest, int n) {
    const int bytes = n * (Wide() ? 2 : 1);
    W(kRegReadPhase, 0);
    WaitReady();
    WrReg16(kRegReadLen, static_cast<std::uint32_t>(n));
    W(kRegReadStart, 0);
    if (USB_RdRom(bytes) != 1) return -1;
    const auto data = UsbRbData();
    if (data.size() < static_cast<std::size_t>(bytes)) return -1;
    if (!dest.empty()) std::copy_n(data.begin(), std::min<std::size_t>(dest.size(), bytes), dest.begin());
    return 1;
}

int cNand2::RdStatus() {
    Ctl(kCtlCe, 0);
    WrCmd(kCmdReadStatus);
    HwFunc.Delay(10);
    std::array<std::uint8_t, 4> status{0xFF, 0xFF, 0xFF, 0xFF};
    const int r = RdData(status, 2);
    Ctl(kCtlCe, 1);
    if (r != 1) return -1;
    return Wide() ? status[0] | (status[1] << 8) : status[0];
}

int cNand2::ReadId() {
    Ctl(kCtlCe, 0);
    WrCmd(kCmdId);
    Ctl(kCtlAle, 1);
    W(kRegData, 0x00);
    Ctl(kCtlAle, 0);
    HwFunc.Delay(100);
    const int r = RdData(std::span<std::uint8_t>(CmpBuf.data(), 2 * kIdWords), kIdWords);
    Ctl(kCtlCe, 1);
    if (r != 1) return -1;
    IdRd = CmpBuf[0];
    IdRd2 = CmpBuf[1];
    DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
    DbgPrintf("0x%02x 0x%02x 0x%02x 0x%02x", CmpBuf[2], CmpBuf[3], CmpBuf[4], CmpBuf[5]);
    return 1;
}

int cNand2::RdPages(int block, int page, int count, int column, int length, bool pageReader) {
    const auto row = static_cast<std::uint32_t>(block * ndapi.iBlock + page);
    const int width = Wide() ? 2 : 1;
    if (pageReader) {
        WrReg16(kRegReadLen, static_cast<std::uint32_t>(length));
        WrReg16(kRegColumn, static_cast<std::uint32_t>(column));
        WrReg24(kRegRow, row);
        W(kRegReadPhase, 0);
        W(kRegPageCount, count - 1);
        return USB_RdRomNext(count * length * width);
    }
    W(kRegReadPhase, 0);
    WrReg16(kRegReadLen, static_cast<std::uint32_t>(length));
    Ctl(kCtlCe, 0);
    for (int i = 0; i < count; ++i) {
        WrCmd(kCmdRead00);
        WrAddr(row + static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(column));
        WrCmd(kCmdRead30);
        WaitReady();
        W(kRegReadStart, 0);
    }
    Ctl(kCtlCe, 1);
    return count == 1 ? USB_RdRomNext(length * width) : USB_RdRom(count * length * width);
}

int cNand2::RdBlock(int block) {
    const int perTransfer = std::max(1, kTransferBytes / std::max(ndapi.iPage, 1));
    const auto pageBytes = static_cast<std::size_t>(ndapi.iPageSize);
    for (int page = 0; page < ndapi.iBlock; page += perTransfer) {
        const int n = std::min(perTransfer, ndapi.iBlock - page);
        if (RdPages(block, page, n, 0, ndapi.iPageSize, true) != 1) return -1;
        const auto data = UsbRbData();
        const std::size_t bytes = static_cast<std::size_t>(n) * pageBytes;
        const std::size_t at = static_cast<std::size_t>(page) * pageBytes;
        if (data.size() < bytes || at + bytes > CmpBuf.size()) return -1;
        std::copy_n(data.begin(), bytes, CmpBuf.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return 1;
}

int cNand2::PgmPage(int block, int page, std::span<const std::uint8_t> data) {
    if (IsBlankData(data)) return 1;
    Ctl(kCtlCe, 0);
    WrCmd(kCmdPgm80);
    WrAddr(static_cast<std::uint32_t>(block * ndapi.iBlock + page), 0);
    if (Wide()) {
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
            OpState.pgm_d = static_cast<std::uint32_t>(data[i] | (data[i + 1] << 8));
            W(kRegDataHigh, data[i + 1]);
            W(kRegData, data[i]);
        }
    } else {
        for (std::uint8_t b : data) {
            OpState.pgm_d = b;
            W(kRegData, b);
        }
    }
    WrCmd(kCmdPgm10);
    WaitReady();
    Ctl(kCtlCe, 1);
    return 1;
}

int cNand2::PgmBlock(int block) {
    const auto pageBytes = static_cast<std::size_t>(ndapi.iPageSize);
    for (int page = 0; page < ndapi.iBlock; ++page) {
        const std::span<const std::uint8_t> data(Buffer8 + OpState.Cur, pageBytes);
        if (PgmPage(block, page, data) != 1) return -1;
        OpState.Cur += ndapi.iPageSize;
        if (OpState.Cur > 0xFFFF && NextBufPage() != 1) return -1;
    }
    return 1;
}

bool cNand2::EraseBlock(int block) {
    Ctl(kCtlCe, 0);
    WrCmd(kCmdErase60);
    Ctl(kCtlAle, 1);
    const auto row = static_cast<std::uint32_t>(block * ndapi.iBlock);
    for (int i = 0; i < RAddrSize; ++i) W(kRegData, static_cast<int>(row >> (8 * i)));
    Ctl(kCtlAle, 0);
    WrCmd(kCmdEraseD0);
    WaitReady();
    Ctl(kCtlCe, 1);
    return true;
}

// ---- Serial-flash register helpers --------------------------------------------

void SetRegBitNames8(RegBitNames8& table, const char* t0, const char* t1, const char* t2, const char* t3,
                     const char* t4, const char* t5, const char* t6, const char* t7) {
    const std::array<const char*, 8> texts{t0, t1, t2, t3, t4, t5, t6, t7};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        table[i].fill(0);
        if (texts[i]) std::strncpy(table[i].data(), texts[i], table[i].size() - 1);
    }
}

int RdAnyReg(std::uint32_t address) { return spi.CmdAddrRd(0x65, address, 1, 1); }

int WrAnyReg(std::uint32_t address, int value) { return spi.WrEnCmdAddrByteWait(0x71, address, value, 100, 1); }

}  // namespace fennick
