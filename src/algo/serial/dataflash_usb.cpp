#include "algo/serial/dataflash_usb.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "algo/serial/dataflash.h"
#include "algo/serial/dataflash_sectors.h"
#include "algo/serial/flash_common.h"
#include "algo/serial/flash_port.h"
#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/spi_common.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/sel_input.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

using namespace busreg;

// --- Commands ---------------------------------------------------------------
constexpr std::uint8_t kStatusLegacy = 0x57, kStatusE = 0xD7;
constexpr std::uint8_t kReadPage = 0x52, kReadContinuous = 0x68, kReadContinuousE = 0xE8;
constexpr std::uint8_t kBlockErase = 0x50;
constexpr std::uint8_t kJedecId = 0x9F;
constexpr std::uint8_t kSecurityProgram = 0x9B, kSecurityRead = 0x77;
constexpr std::uint8_t kProtectRead = 0x32, kLockdownRead = 0x35;
constexpr std::array<std::uint8_t, 4> kChipErase{0xC7, 0x94, 0x80, 0x9A};
constexpr std::array<std::uint8_t, 4> kPow2Pages{0x3D, 0x2A, 0x80, 0xA6};
constexpr std::array<std::uint8_t, 4> kDataFlashPages{0x3D, 0x2A, 0x80, 0xA7};
constexpr std::array<std::uint8_t, 4> kProtectErase{0x3D, 0x2A, 0x7F, 0xCF};
constexpr std::array<std::uint8_t, 4> kProtectProgram{0x3D, 0x2A, 0x7F, 0xFC};
constexpr std::array<std::uint8_t, 4> kLockdown{0x3D, 0x2A, 0x7F, 0x30};
constexpr std::array<std::uint8_t, 4> kFreezeLockdown{0x34, 0x55, 0xAA, 0x40};

constexpr std::uint8_t kReady = 0x80;        // status bit 7
constexpr std::uint8_t kPow2Status = 0x01;   // status bit 0: power-of-two pages
constexpr std::uint32_t kSecuritySize = 64;  // the user's part of the security register
constexpr std::uint32_t kSecurityReadSize = 128;
constexpr int kDummyBytes = 4;  // after the address of the array reads
constexpr std::uint32_t kTimedPollDelay = 1800;
constexpr std::uint8_t kAtmelId = 31;
constexpr int kTypeRead = 2;

// --- Socket ---------------------------------------------------------------------
// Bit-banged logic: latch 3 frames the chip, latch 4 the supply, latch 5 the
// DataFlash's RESET (bit 0) and WP (bit 1) lines.
constexpr int kLatchResetHigh = 1, kLatchResetLow = 0, kLatchResetWpHigh = 3;
constexpr int kCsIdle = 0xFF, kCsSelectLow = 0xFC, kCsReleaseHigh = 0xFD;
constexpr int kXdataClockAddr = 0xE402, kClockNormal = 10, kClockSlow = 5;
// Package kinds whose scheme differs (rows of PkgKindNames).
constexpr int kKindSop = 3, kKindTsop = 4, kKindSoic = 9, kKindCason = 20;
constexpr std::uint16_t kAdaptersCasonAsSoic[] = {349, 68};
// The DataFlash's 8-pin pinout: SI 1, SCK 2, RESET 3, CS 4, WP 5, VCC 6,
// GND 7, SO 8, on socket pins 21 to 28 (the bus engine's pin functions; the
// bit-banged DataFlash logic wires it as its scheme 0).
constexpr int kSocketSi = 21, kSocketSck = 22, kSocketReset = 23, kSocketCs = 24, kSocketWp = 25, kSocketSo = 28;
constexpr int kScheme8 = 0, kSchemeCason = 4;
// Set to 1 before the poll type on the bus engine's DataFlash power-up.
constexpr int kDataFlashMode = 126;

struct Part {
    const DataFlashPart* row = nullptr;
    bool d = false, e = false;
};

// Working values of the current operation.
struct Working {
    Part part;
    std::uint8_t readCmd = kReadPage;
    std::uint8_t statusCmd = kStatusLegacy;
    std::uint32_t tpwp = 10000;     // page program limit, microseconds
    std::uint32_t blockTime = 135;  // block erase limit, milliseconds
    std::uint32_t tera = 1000000;   // chip erase limit, milliseconds
    int divClk = 0;
    bool pow2 = false;
    std::uint32_t page = 264;
    std::uint32_t blockSize = 264 * 8;  // bytes erased a block step
    std::uint32_t readBlock = 264;
};
Working W;

// Area bits (0: the part has no such area).
struct Areas {
    std::uint16_t security = 0, protect = 0, lockdown = 0, config = 0, freeze = 0;
};
Areas A;
// The range end the operation was asked for: the page size may change during
// a program, and with it the end of the device.
std::uint32_t RequestedEnd = 0;

Part CurPart() {
    Part p;
    p.row = FindDataFlashPart(CurDevName);
    p.d = DataFlashDPart(CurDevName);
    p.e = DataFlashEPart(CurDevName);
    return p;
}

std::uint32_t ModeSize() {
    if (!W.part.row) return CurDev.Size;
    return W.pow2 ? W.part.row->pow2Size : CurDev.Size;
}

// Areas, commands and the per-part values.
void SetUp() {
    W.part = CurPart();
    W.statusCmd = W.part.e ? kStatusE : kStatusLegacy;
    W.readCmd = W.part.e ? kReadContinuousE : (SubAlgo == 1 ? kReadContinuous : kReadPage);
    A = Areas{};
    std::vector<std::string> names{"Flash"};
    if (W.part.row) {
        const std::uint32_t at = W.part.row->securityAt;
        A.security = AreaBit(1);
        names.push_back(
            fmt::sprintf("Security Register (OTP) (Size:0x%X, 0x%X-0x%X)", kSecuritySize, at, at + kSecuritySize - 1));
        A.protect = AreaBit(2);
        names.emplace_back("Sector Protect");
        A.lockdown = AreaBit(3);
        names.emplace_back("Sector Lockdown (OTP)");
        A.config = AreaBit(4);
        if (W.part.e) {
            names.emplace_back("Configuration Register (Page Size Option)");
            A.freeze = AreaBit(5);
            names.emplace_back("Freeze Sector Lockdown (OTP)");
        } else {
            names.emplace_back("Configuration Register (Page Size Option) (OTP)");
        }
    }
    SetFlashAreas(names);
}

// --- The wire ---------------------------------------------------------------------

// The socket scheme of the bit-banged logic by the package; -1 where the
// family has no wiring for it.
int SchemeOf(const PinInfoRow& pkg) {
    switch (pkg.PinCount) {
        case 8:
            if (pkg.PkgKind == kKindCason && std::find(std::begin(kAdaptersCasonAsSoic), std::end(kAdaptersCasonAsSoic),
                                                       CurDev.AdtNo) == std::end(kAdaptersCasonAsSoic))
                return kSchemeCason;
            return kScheme8;
        case 14:
            return 3;
        case 28:
            if (pkg.PkgKind == kKindSoic || pkg.PkgKind == kKindSop) return 5;
            if (pkg.PkgKind == kKindTsop) return 2;
            return -1;
        case 32:
            return 1;
        default:
            return -1;
    }
}

class DataFlashPort : public FlashPort {
public:
    int Open(int op) override {
        failed_ = false;
        const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
        int scheme = -1;
        if (pkg.PinCount == 40) {
            LogPrintf("Not support!");
            return kFailure;
        }
        if (HwBusEngine) {
            // The engine drives the 8-pin pinout only.
            if (pkg.PinCount != 8) {
                LogPrintf("Wrong setting! (package %d, %d pins)", CurDev.PinStyle, pkg.PinCount);
                return kFailure;
            }
        } else {
            scheme = SchemeOf(pkg);
            if (scheme < 0) {
                LogPrintf("Wrong setting! (package %d, %d pins)", CurDev.PinStyle, pkg.PinCount);
                return kFailure;
            }
            SchNo = scheme;
        }
        auto& s = OpState;
        s.VCCP = op == kSfProgram || op == kSfErase ? pg.Vccp / 10 : s.VCCV;
        HwFunc.SetPull(0, s.VCCP);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(10);
        if (HwBusEngine) {
            HwFunc.WrReg(kClockDiv, W.divClk);
            HwFunc.WrReg(kDataFlashMode, 1);
            HwFunc.WrReg(kPollType, 1);  // ready when status bit 7 is set
            WriteWord32(kPollLimit, W.tpwp);
            Pin(kSocketSi, kFnDevIn);
            Pin(kSocketSck, kFnClock);
            Pin(kSocketReset, kFnHigh);
            Pin(kSocketCs, kFnCs);
            Pin(kSocketWp, kFnHigh);
            Pin(kSocketSo, kFnDevOut);
            HwFunc.WrReg(kPinSelect, kDataInput0);
            HwFunc.WrReg(kPinFunc, kSocketSo - 1);
            HwFunc.WrReg(kBusMode, kModeSingle);
            HwFunc.VccOnOff(1, s.VCCP);
            HwFunc.DelayMs(20);
            USB_RdRomArm();
        } else {
            HwFunc.WrReg(kBbScheme, scheme);
            HwFunc.WrReg(kBbCsLatch, kCsIdle);
            HwFunc.WrReg(kBbLatch4, kLatch4Off);
            HwFunc.VccOnOff(1, s.VCCP);
            HwFunc.WrReg(kBbCsLatch, kCsReleaseHigh);
            // A reset pulse, then WP released for programming and erasing:
            // held low, it would keep the sectors of the protection list
            // from changing while the chip still reports ready.
            HwFunc.WrReg(kBbLatch5, kLatchResetHigh);
            HwFunc.DelayMs(10);
            HwFunc.WrReg(kBbLatch5, kLatchResetLow);
            HwFunc.DelayMs(10);
            HwFunc.WrReg(kBbLatch5, op == kSfProgram || op == kSfErase ? kLatchResetWpHigh : kLatchResetHigh);
            HwFunc.DelayMs(20);
            const bool normal = SubAlgo == 0 || pg.MfgId == kAtmelId;
            if (UsbPokeXdata(kXdataClockAddr, normal ? kClockNormal : kClockSlow) < 0) failed_ = true;
        }
        s.AddrMod = W.page * 16;
        DbgPrintf(" VCCP:%d AddrMod:0x%X", s.VCCP, s.AddrMod);
        DbgPrintf(" SubAlgo:%d DivClk:%d", SubAlgo, W.divClk);
        DbgPrintf(" Algo:%d AdtNo:%d SchNo:%d", CurDev.Algo, CurDev.AdtNo, SchNo);
        DbgPrintf(" pg.Page:%d Page:0x%X", pg.Page, W.page);
        return failed_ ? kFailure : kSuccess;
    }

    void Close() override {
        if (!HwBusEngine) BitBangPowerDownLatches();
        HwFunc.VccOnOff(0, 0);
        HwFunc.DelayMs(1);
        HwFunc.GndOnOff(0);
        HwFunc.DelayMs(1);
        UsbFlush();
    }

    std::uint32_t BlockSize() const override { return std::max<std::uint32_t>(W.readBlock, 1); }

    int Transfer(const SpiFrame& f) override {
        if (failed_) return kFailure;
        if (f.lines != SpiLines::Single || f.die != 0) {
            LogPrintf("Multi-line transfers not available");
            failed_ = true;
            return kFailure;
        }
        const bool reads = !f.in.empty(), out = !f.out.empty();
        Select(true);
        const bool more = f.addrBytes != 0 || f.dummyBytes != 0 || out || reads;
        Out(f.cmd, !more);
        for (int i = f.addrBytes - 1; i >= 0; --i) {
            const bool last = i == 0 && f.dummyBytes == 0 && !out && !reads;
            Out(static_cast<std::uint8_t>(f.addr >> (8 * i)), last);
        }
        for (int i = 0; i < f.dummyBytes; ++i) Out(0, i + 1 == f.dummyBytes && !out && !reads);
        for (std::size_t i = 0; i < f.out.size(); ++i) Out(f.out[i], i + 1 == f.out.size() && !reads);
        if (reads) In(f.in);
        Select(false);
        if (HwLinkDown()) failed_ = true;
        return failed_ ? kFailure : kSuccess;
    }

    // The timed ready wait: time / 2 + 1 status reads; with progress the user
    // may break off.
    int WaitReady(std::uint32_t time, bool progress) override {
        const std::uint32_t tries = time / 2 + 1;
        for (std::uint32_t i = 0; i < tries; ++i) {
            if (progress && ProgressAbort95(static_cast<int>(static_cast<std::uint64_t>(i) * 100 / tries)) != 1)
                return kWaitBreak;
            const int status = Status();
            if (status < 0) return kWaitTimeout;
            if (status & kReady) {
                DbgPrintf("%d STATUS:0x%02X", i, status);
                return kWaitReady;
            }
            HwFunc.Delay(kTimedPollDelay);
        }
        return kWaitTimeout;
    }

    // The end of a page program or register write. The engine polls by
    // itself; its verdict is checked by one more status read, because a
    // queued wait gives no result of its own.
    int WaitProgram(std::uint32_t time) override {
        if (failed_) return kWaitTimeout;
        if (HwBusEngine) {
            Select(true);
            Out(W.statusCmd, false);
            HwFunc.WrReg(kPollStart, kPollStartValue);
            if (UsbFlush() != 1) return kWaitTimeout;
            const int status = Status();
            return status >= 0 && (status & kReady) ? kWaitReady : kWaitTimeout;
        }
        const std::uint32_t reads = std::max<std::uint32_t>(time / 1000, 1);
        for (std::uint32_t i = 0; i < reads; ++i) {
            const int status = Status();
            if (status < 0) return kWaitTimeout;
            if (status & kReady) return kWaitReady;
            HwFunc.DelayUs(1000);
        }
        return kWaitTimeout;
    }

    // The status byte, or -1.
    int Status() {
        std::array<std::uint8_t, 1> b{};
        SpiFrame f;
        f.cmd = W.statusCmd;
        f.in = b;
        if (Transfer(f) != kSuccess) return -1;
        return b[0];
    }

private:
    static void Pin(int socketPin, int fn) {
        HwFunc.WrReg(kPinSelect, socketPin - 1);
        HwFunc.WrReg(kPinFunc, fn);
    }
    static void Select(bool on) {
        // The engine frames by itself: the last byte ends the frame.
        if (!HwBusEngine) HwFunc.WrReg(kBbCsLatch, on ? kCsSelectLow : kCsReleaseHigh);
    }
    static void Out(std::uint8_t v, bool last) {
        if (HwBusEngine) {
            HwFunc.WrReg(last ? kOutLast : kOutMore, v);
            return;
        }
        for (int bit = 7; bit >= 0; --bit) HwFunc.WrReg(kBbData, (v >> bit) & 1);
    }
    void In(std::span<std::uint8_t> in) {
        const int n = static_cast<int>(in.size());
        const int r = HwBusEngine ? EngineRead(n) : BitBangRead(n, 1, 1);
        const auto data = UsbRbData();
        if (r != 1 || data.size() < in.size()) {
            failed_ = true;
            return;
        }
        std::copy_n(data.begin(), in.size(), in.begin());
    }

    bool failed_ = false;
};

DataFlashPort& Port() {
    static DataFlashPort port;
    return port;
}

int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }

// The frame of a command at the page that holds `address`.
SpiFrame PageFrame(std::uint8_t cmd, std::uint32_t address) {
    const PageAddr a = DataFlashPageAddr(address, W.page, W.pow2);
    SpiFrame f;
    f.cmd = cmd;
    f.addrBytes = 3;
    f.addr = a.Value();
    return f;
}

// A four-byte command sequence, then optional bytes.
int Sequence(std::span<const std::uint8_t, 4> seq, std::span<const std::uint8_t> bytes = {}) {
    std::vector<std::uint8_t> tail(seq.begin() + 1, seq.end());
    tail.insert(tail.end(), bytes.begin(), bytes.end());
    SpiFrame f;
    f.cmd = seq[0];
    f.out = tail;
    return Port().Transfer(f);
}

// A command with three zero bytes, then n bytes in.
int ReadRegister(std::uint8_t cmd, std::span<std::uint8_t> in) {
    SpiFrame f;
    f.cmd = cmd;
    f.addrBytes = 3;
    f.addr = 0;
    f.in = in;
    return Port().Transfer(f);
}

void Dump(const char* title, std::span<const std::uint8_t> bytes) {
    DbgPrintf("%s", title);
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        std::string line;
        for (std::size_t k = i; k < std::min(bytes.size(), i + 16); ++k) line += fmt::sprintf("%02X ", bytes[k]);
        DbgPrintf("%s", line);
    }
}

int SectorCount() { return W.part.row ? W.part.row->protectBytes : 0; }

// Powers the chip and reads how it is configured.
int Prepare(int op) {
    SetUp();
    DbgPrintf("__S45xxY2_43");
    if (!W.part.row) {
        LogPrintf("Wrong setting! (%s)", CurDevName);
        return kFailure;
    }
    W.tpwp = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 5;
    W.blockTime = 135;
    W.tera = 200000;
    W.divClk = SubAlgo == 0 ? 4 : 2;
    if (W.part.d || W.part.e) W.divClk = 1;
    W.pow2 = false;
    W.page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    DataFlashPort& port = Port();
    if (port.Open(op) != kSuccess) return kFailure;
    if (W.part.d || W.part.e) {
        std::vector<std::uint8_t> reg(static_cast<std::size_t>(SectorCount()));
        if (ReadRegister(kProtectRead, reg) != kSuccess) return kFailure;
        Dump("Sector Protection Register", reg);
        if (ReadRegister(kLockdownRead, reg) != kSuccess) return kFailure;
        Dump("Sector Lockdown Register", reg);
        const int status = port.Status();
        if (status < 0) return kFailure;
        DbgPrintf("Status Register b0:PAGE SIZE b1:PROTECT b7:RDY/BUSY");
        DbgPrintf("Status:%02X", status);
        W.pow2 = (status & kPow2Status) != 0;
    } else {
        PrcStr.Mask = kAreaFlash;
    }
    if (W.pow2) W.page &= ~0xFFu;
    ChipEnd = std::min<std::uint32_t>(ChipEnd, ModeSize() - 1);
    W.blockSize = W.page * 8;
    // Reads go by pages, or by four to eight pages on SubAlgo 1; a page read
    // wraps inside its page, so its blocks follow the page of the mode.
    W.readBlock = W.page;
    if (op != kSfProgram && SubAlgo == 1) W.readBlock = W.pow2 ? 2048 : 2112;
    if (W.readCmd == kReadPage) W.readBlock = W.page;
    OpState.Page = W.page;
    OpState.AddrMod = W.page * 16;
    DbgPrintf("**OptPageSize_43:%d", svS45PageSize.Get());
    DbgPrintf("**Ce:0x%x spiS45.BlockSize:0x%x", ChipEnd, W.blockSize);
    DbgPrintf("**Page:%d Tpwp:%dus Tera:%dms", W.page, W.tpwp, W.tera);
    return kSuccess;
}

// --- Areas ---------------------------------------------------------------------

int ReadFlash(int type) {
    MainRead how;
    how.cmd = W.readCmd;
    how.dummyBytes = kDummyBytes;
    how.blockLimit = W.readBlock;
    how.shape = [](SpiFrame& f) { f.addr = PageFrame(f.cmd, f.addr).addr; };
    return ReadMainArray(Port(), how, type, ChipEnd);
}

int ProgramChunk(std::uint32_t start, std::span<const std::uint8_t> bytes) {
    if (SendDataFlashPage(Port(), start, bytes, W.page, W.pow2) != kSuccess) return kFailure;
    const int r = Port().WaitProgram(W.tpwp);
    if (r != kWaitReady) DbgPrintf("Program time-out Addr:%X", start);
    return WaitResult(r);
}

int ProgramFlash(int) {
    DbgPrintf("-Page size : %d Bytes", W.page);
    MainProgram how;
    how.pageSize = W.page;
    how.sendChunk = ProgramChunk;
    return ProgramMainArray(Port(), how, ChipEnd);
}

int Security(int op, int type) {
    const std::uint32_t at = W.part.row->securityAt;
    if (op == kSfProgram) {
        const auto bytes = ExtraBytes(at, kSecuritySize);
        SpiFrame f;
        f.cmd = kSecurityProgram;
        f.addrBytes = 3;
        f.addr = 0;
        f.out = bytes;
        if (Port().Transfer(f) != kSuccess) return kFailure;
        return WaitResult(Port().WaitProgram(W.tpwp));
    }
    std::vector<std::uint8_t> data(kSecurityReadSize);
    if (ReadRegister(kSecurityRead, data) != kSuccess) return kFailure;
    return CheckExtraBytes(at, std::span(data).first(kSecuritySize), type);
}

// The selection text of a read-back register, stored whole or not at all.
int StoreSelection(std::span<const std::uint8_t> reg, const SvText& field, const char* label) {
    CSelInput sel;
    DataFlashSelectFromProtect(reg, sel);
    const std::string text = sel.ToText(static_cast<int>(reg.size()));
    DbgPrintf(label, text);
    if (text.size() > CSelInput::kMaxText) {
        LogPrintf("The sector list read from the chip does not fit its field: %s", text);
        return kFailure;
    }
    field.Set(text);
    return kSuccess;
}

int ReadSectorRegister(std::uint8_t cmd, const SvText& field, const char* label, int type) {
    std::vector<std::uint8_t> reg(static_cast<std::size_t>(SectorCount()));
    if (ReadRegister(cmd, reg) != kSuccess) return kFailure;
    if (type != kTypeRead) return kSuccess;
    return StoreSelection(reg, field, label);
}

// The selection of a settings text; false (logged) when it does not parse.
bool Selection(const SvText& field, CSelInput& sel, const char* what) {
    const std::string text = field.Get();
    if (sel.Parse(text, SectorCount()) == 1) return true;
    LogPrintf("Wrong %s list: %s", what, text);
    return false;
}

int ProgramProtect(int) {
    CSelInput sel;
    if (!Selection(svPtStr, sel, "Sector Protection")) return kFailure;
    const auto reg = DataFlashProtectBytes(sel, SectorCount());
    if (Sequence(kProtectErase) != kSuccess) return kFailure;
    int r = WaitResult(Port().WaitProgram(W.tpwp));
    if (r != kSuccess) return r;
    if (Sequence(kProtectProgram, reg) != kSuccess) return kFailure;
    return WaitResult(Port().WaitProgram(W.tpwp));
}

int ProgramLockdown(int) {
    CSelInput sel;
    if (!Selection(svS45LockdownText, sel, "Sector Lockdown")) return kFailure;
    for (std::uint32_t at : DataFlashLockdownAddresses(sel, SectorCount(), ModeSize(), W.page)) {
        const PageAddr a = DataFlashPageAddr(at, W.page, W.pow2);
        DbgPrintf("Sector Lockdown Addr:0x%X", at);
        if (Sequence(kLockdown, a.bytes) != kSuccess) return kFailure;
        const int r = WaitResult(Port().WaitProgram(W.tpwp));
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int FreezeLockdown(int) {
    if (Sequence(kFreezeLockdown) != kSuccess) return kFailure;
    return WaitResult(Port().WaitProgram(W.tpwp));
}

// The page size, then a power cycle, after which the chip works in it.
int ProgramConfig(int) {
    const bool pow2 = !W.part.e || svS45PageSize.Get() != 0;
    if (Sequence(pow2 ? kPow2Pages : kDataFlashPages) != kSuccess) return kFailure;
    const int r = WaitResult(Port().WaitProgram(W.tpwp));
    if (r != kSuccess) return r;
    Port().Close();
    HwFunc.DelayMs(100);
    ChipEnd = RequestedEnd;
    return Prepare(kSfProgram);
}

int ReadConfig(int type) {
    if (W.part.e && type == kTypeRead) svS45PageSize.Set(W.pow2 ? 1 : 0);
    return kSuccess;
}

int EraseFlash(int) {
    DataFlashPort& port = Port();
    if (CurDevName.find("AT45DB641E") != std::string::npos) {
        if (Sequence(kChipErase) != kSuccess) return kFailure;
        return WaitResult(port.WaitReady(W.tera, true));
    }
    for (std::uint64_t a = ChipStart; a <= ChipEnd; a += W.blockSize) {
        const auto at = static_cast<std::uint32_t>(a);
        const int e = RangeEvent(at, std::min<std::uint32_t>(at + W.blockSize - 1, ChipEnd));
        if (e != kSuccess) return e;
        if (port.Transfer(PageFrame(kBlockErase, at)) != kSuccess) return kFailure;
        const int r = WaitResult(port.WaitReady(W.blockTime, false));
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int Run(int op, const std::vector<AreaStep>& steps, int type) {
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

// --- Device rows -----------------------------------------------------------

constexpr std::uint8_t kMfgAtmel = 5, kMfgAdesto = 132;
constexpr std::uint16_t kUsbModels = 0x07;
constexpr std::uint16_t kSpare = 99;
constexpr std::uint32_t k641ESize = 0x840000;  // 32,768 pages of 264 bytes
// The two packages of AT45DB641E: SOIC8 and the 8-pad DataFlash package.
constexpr std::int16_t k641EPackages[] = {948, 980};

}  // namespace

int DataFlashSectorCount() {
    const DataFlashPart* p = FindDataFlashPart(CurDevName);
    return p ? p->protectBytes : 0;
}
bool DataFlashHasPageOption() { return DataFlashEPart(CurDevName); }

void RegDevS45xx(cSelDevSetup& setup) {
    for (std::int16_t package : k641EPackages) {
        for (std::uint8_t mfg : {kMfgAtmel, kMfgAdesto}) {
            DevRow row;
            row.Mfg = mfg;
            row.Name = "AT45DB641E";
            row.SubAlgo = 0;
            row.Size = k641ESize;
            row.Vccp = 330;
            row.MfgId = 0x1F;
            row.DevId = 0x28;
            row.Note = "unconfirmed";
            row.TestInsData = 0x0FF00000;
            row.PinStyle = package;
            row.AdtNo = 532;
            // Kind 0, algorithm 43 on the serial logic; blank check, program,
            // read, verify, compare, erase and the option operation; bytes,
            // 264-byte pages, page program limit 5 ms (five times that is
            // waited for).
            setup.AddDev(row, 0, 0, kAlgoDataFlashUsb, kSpare, 221, 0x53F, 31, 0, 8, 264, 0, 5000);
            // Algorithm 43 of the parallel-port models is another family.
            DeviceList.back().Models = kUsbModels;
        }
    }
}

void Init_S45xxY2_43(int action) {
    SetUp();
    KeepAreaMask(action, svAreaMask43, [] {
        svS45PageSize.Set(0);
        svPtStr.Set("");
        svS45LockdownText.Set("");
    });
}

AlgoRecord DataFlashUsbRecord() {
    AlgoRecord r;
    r.ReadId = [] {
        auto id = [] {
            DataFlashPort& port = Port();
            if (pg.MfgId == kAtmelId) {
                std::array<std::uint8_t, 4> b{};
                if (ReadBytes(port, kJedecId, b) != kSuccess) return kFailure;
                IdRd = b[0];
                IdRd2 = b[1];
            } else {
                const int status = port.Status();
                if (status < 0) return kFailure;
                IdRd = 0;
                IdRd2 = static_cast<std::uint32_t>((status >> 2) & 0x0F);
            }
            DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
            if (W.part.d || W.part.e) DbgPrintf("-Page size : %d Bytes", W.page);
            return kSuccess;
        };
        // The identifier leaves the range alone: the operation after it ends
        // the range at the device's end in the page size it finds.
        const std::uint32_t end = ChipEnd;
        const int result = RunIdentify(Port(), Prepare, kSfRead, id);
        ChipEnd = end;
        return result;
    };
    r.Read = [](int type) {
        SetUp();
        const std::vector<AreaStep> steps{
            {kAreaFlash, ReadFlash},
            {A.security, [](int t) { return Security(kSfRead, t); }},
            {A.protect, [](int t) { return ReadSectorRegister(kProtectRead, svPtStr, "svPtStr:%s", t); }},
            {A.lockdown, [](int t) { return ReadSectorRegister(kLockdownRead, svS45LockdownText, "svLdStr:%s", t); }},
            {A.config, ReadConfig}};
        return Run(kSfRead, steps, type);
    };
    r.Program = [] {
        SetUp();
        RequestedEnd = ChipEnd;
        // The page size first: the array and every address after it follow it.
        const std::vector<AreaStep> steps{{A.config, ProgramConfig},
                                          {kAreaFlash, ProgramFlash},
                                          {A.security, [](int) { return Security(kSfProgram, 0); }},
                                          {A.protect, ProgramProtect},
                                          {A.lockdown, ProgramLockdown},
                                          {A.freeze, FreezeLockdown}};
        return Run(kSfProgram, steps, 0);
    };
    r.Erase = [] {
        const std::vector<AreaStep> steps{{kAreaFlash, EraseFlash}};
        return RunFlashOnly(Port(), Prepare, kSfErase, steps);
    };
    r.Option = DevOptionRoutine(kAlgoDataFlashUsb);
    return r;
}

}  // namespace fennick
