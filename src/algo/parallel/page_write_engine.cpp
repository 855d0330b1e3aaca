// Page-write EEPROMs and flash with software data protection on the
// bus-engine models: the byte-wide parts in 24-, 28- and 32-pin packages
// (module 28xxx1Y3: AT28C256, W29C020 kinds, with boot-block lockout) and
// the word-wide ones in 40-, 44- and 48-pin packages (module 2816bitY3:
// AT28C1024 kind, commands doubled). A page is loaded with its bus writes and
// the engine polls the chip until the write cycle ends; parts that protect
// their writes take the three-cycle prefix before each page. The
// many-time-programmable byte-wide flash (module 37VF0x0Y3) is programmed
// like an EPROM, a write strobe a byte, and erased by one strobe with
// 12.0 V on A9.
#include "algo/parallel/page_write_engine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/bus/par_pin_map.h"
#include "engine/bus/parallel_engine.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpWrite = 1, kOpId = 2;
constexpr std::uint32_t kFlagDataProtect = 0x40;
constexpr int kReadCells = 8192;

// The polling mode of the device's PollMode: 7 DATA polling, 17 toggle bit;
// any other value DATA polling too (never the previous device's choice).
int PollingModeOf(std::uint32_t pollMode) { return pollMode == 17 ? bmPolToggle : bmPolD7; }

// ---- Pins ----

struct PinSet {
    std::array<std::uint8_t, 19> addr{};
    std::array<std::uint8_t, 16> data{};
    std::uint8_t ce = 0, oe = 0, we = 0, reset = 0, ryby = 0, spare = 0, vcc = 0, gnd = 0;
};

void Fill(ParPinMapData& m, const PinSet& p) {
    for (std::size_t i = 0; i < p.addr.size(); ++i) m.Addr[i] = p.addr[i];
    for (std::size_t i = 0; i < p.data.size(); ++i) m.Data[i] = p.data[i];
    auto ctrl = [&m](ParCtrl c, std::uint8_t pin) { m.C(c) = pin ? pin : kParNoCtrl; };
    ctrl(kCtrlCe, p.ce);
    ctrl(kCtrlOe, p.oe);
    ctrl(kCtrlWe, p.we);
    ctrl(kCtrlReset, p.reset);
    ctrl(kCtrlRyBy, p.ryby);
    ctrl(kCtrlSpare1, p.spare);
    ctrl(kCtrlVcc, p.vcc);
    ctrl(kCtrlGnd, p.gnd);
}

// 28xxx1Y3 by DownNoOrg.
PinSet BytePins(std::uint32_t downNo) {
    PinSet p;
    if (downNo == 8) {
        constexpr std::uint8_t a[16] = {19, 18, 17, 16, 15, 14, 13, 12, 37, 36, 32, 35, 11, 38, 10, 9};
        constexpr std::uint8_t d[8] = {21, 22, 23, 26, 27, 28, 29, 30};
        std::copy(std::begin(a), std::end(a), p.addr.begin());
        std::copy(std::begin(d), std::end(d), p.data.begin());
        p.ce = 31, p.oe = 33, p.we = 39, p.spare = 25, p.vcc = 40, p.gnd = 24;
        return p;
    }
    constexpr std::uint8_t low[11] = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31};
    constexpr std::uint8_t d[8] = {21, 22, 23, 25, 26, 27, 28, 29};
    std::copy(std::begin(low), std::end(low), p.addr.begin());
    std::copy(std::begin(d), std::end(d), p.data.begin());
    p.ce = 30, p.oe = 32, p.gnd = 24;
    auto high = [&p](std::initializer_list<std::uint8_t> pins) {
        std::size_t i = 11;
        for (std::uint8_t pin : pins) p.addr[i++] = pin;
    };
    switch (downNo) {
        case 3:
            p.we = 33, p.vcc = 36;
            break;
        case 5:
        case 12:
            high({33, 12, 36, 11});
            p.we = 37, p.vcc = 38;
            break;
        case 14:
            high({33, 12, 36, 37});
            p.we = 11, p.vcc = 38;
            break;
        case 89:
            high({33, 12, 36, 11, 39, 10});
            p.we = 37, p.reset = 38, p.ryby = 9, p.vcc = 40;
            break;
        case 110:
            high({33, 12, 36, 11, 39, 10, 38, 9});
            p.we = 37, p.vcc = 40;
            break;
        default:
            high({33, 12, 36, 37, 11, 10, 38, 9});
            p.we = 39, p.vcc = 40;
            break;
    }
    return p;
}

// 2816bitY3 by the package's pin count; none for other packages.
std::optional<PinSet> WordPins(int pins) {
    PinSet p;
    auto run = [](std::uint8_t* out, int from, int to) {
        const int step = from <= to ? 1 : -1;
        for (int v = from;; v += step) {
            *out++ = static_cast<std::uint8_t>(v);
            if (v == to) break;
        }
    };
    switch (pins) {
        case 40:
            run(&p.addr[0], 25, 33);
            p.addr[9] = 35;
            run(&p.addr[10], 36, 41);
            run(&p.data[0], 23, 16);
            run(&p.data[8], 14, 7);
            p.ce = 6, p.oe = 24, p.we = 43, p.vcc = 44, p.gnd = 34, p.spare = 42;
            return p;
        case 44:
            run(&p.addr[0], 26, 34);
            p.addr[9] = 37;
            run(&p.addr[10], 38, 43);
            run(&p.data[0], 23, 16);
            run(&p.data[8], 13, 6);
            p.ce = 5, p.oe = 24, p.we = 45, p.vcc = 46, p.gnd = 14, p.spare = 25;
            return p;
        case 48: {
            constexpr std::uint8_t a[16] = {2, 3, 4, 5, 6, 7, 9, 10, 11, 13, 14, 15, 17, 18, 19, 20};
            constexpr std::uint8_t d[16] = {46, 45, 44, 43, 42, 40, 39, 38, 36, 35, 34, 32, 31, 30, 29, 28};
            std::copy(std::begin(a), std::end(a), p.addr.begin());
            std::copy(std::begin(d), std::end(d), p.data.begin());
            p.ce = 27, p.oe = 47, p.we = 22, p.vcc = 23, p.gnd = 37, p.spare = 25;
            return p;
        }
        default:
            return std::nullopt;
    }
}

// ---- The session of one entry ----

enum class Module { Byte, Word };

class PageWriteSession {
public:
    explicit PageWriteSession(Module m) : m_(m) {}
    ~PageWriteSession() { scope_.reset(); }

    int Open(int op) {
        const bool word = m_ == Module::Word;
        if (word)
            DbgPrintf("----------------> 2816bitY3");
        else
            DbgPrintf("----------------> 28xxx1Y3 DownNoOrg:%d", CurDevEntry.DownNo);
        ClearParPinMap();
        std::optional<PinSet> p;
        if (word)
            p = WordPins(PinInfo(static_cast<int>(CurDev.PinStyle)).PinCount);
        else
            p = BytePins(CurDevEntry.DownNo);
        // A package without a map is refused before any supply goes on.
        if (!p) {
            DbgPrintf("Wrong pin info");
            return kFailure;
        }
        pins_ = *p;
        Fill(ParPinMap, pins_);
        if (LoadParPinMap() != 1) return kFailure;
        HwFunc.WrReg(kParRegBusTiming, 1);
        if (word) {
            DbgPrintf("DownNoOrg:%d", CurDevEntry.DownNo);
            OpState.Page = static_cast<std::uint32_t>(std::max(1, static_cast<int>(pg.Page)));
        } else {
            if (pins_.reset) SetParPinFunc(pins_.reset, kParFuncLow);
            if (pins_.ryby) SetParPinFunc(pins_.ryby, kParFuncFloat);
            OpState.Page = (CurDev.PollMode == 2 && pg.Tpwp != 0) ? 1u : static_cast<std::uint32_t>(std::max(1, static_cast<int>(pg.Page)));
        }
        const std::uint32_t wrMode = CurDev.DevFlags & kFlagDataProtect;
        DbgPrintf("AddrMod:0x%x", OpState.AddrMod);
        if (word)
            DbgPrintf("Page:%d pg.Tpwp:%d Option:0x%X", OpState.Page, pg.Tpwp, CurDev.DevFlags);
        else
            DbgPrintf("Page:%d WrMode:0x%x pg.Tpwp:%d Option:0x%x", OpState.Page, wrMode, pg.Tpwp, CurDev.DevFlags);
        const int speed = word ? 6 : 4;
        HwFunc.WrReg(kParRegBusSpeed, speed);
        DbgPrintf("lcBusSpeed:%d", speed);
        if (!word) DbgPrintf("Page:%d", OpState.Page);
        int mode = PollingModeOf(CurDev.PollMode);
        if (!word && DevNameHas("28C010")) mode = bmPolToggle;
        SetPollingMode(mode);
        SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp));
        vccp_ = op == kOpWrite ? pg.Vccp / 10 : (OpState.VCCV ? OpState.VCCV : 50);
        OpState.VCCP = vccp_;
        scope_.emplace([this] { PowerDown(); });
        HwFunc.SetPull(0, vccp_);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(1);
        HwFunc.VccOnOff(1, vccp_);
        if (word) {
            HwFunc.DelayMs(10);
            SetParPinFunc(pins_.ce, kParFuncLow);
            HwFunc.WrReg(kParRegEngine, 1);
            HwFunc.WrReg(kParRegClearError, 0);
            HwFunc.Delay(100);
        } else {
            HwFunc.DelayMs(100);
            if (pins_.reset) SetParPinFunc(pins_.reset, kParFuncHigh);
            HwFunc.Delay(150);
            SetParPinFunc(pins_.ce, kParFuncLow);
            HwFunc.WrReg(kParRegEngine, 1);
            HwFunc.WrReg(kParRegClearError, 0);
            HwFunc.DelayMs(10);
        }
        return kSuccess;
    }

    bool Word() const { return m_ == Module::Word; }

    // A command or data cycle in the module's form (word form doubles
    // the command bytes of the byte form where the caller gives them so).
    void Cycle(std::uint32_t addr, std::uint32_t data) const {
        if (Word())
            WrAddr32Data16(addr, static_cast<std::uint16_t>(data));
        else
            WrAddr32Data8(addr, static_cast<std::uint8_t>(data));
    }
    // The page read of the byte module (low bytes into CmpBuf), or the
    // word read (both bytes).
    int PageRead(int cells) const {
        const std::size_t bytes = static_cast<std::size_t>(cells) * (Word() ? 2 : 1);
        ReserveCmpBuf(bytes);
        return RdParBlock(cells, std::span(CmpBuf.data(), bytes));
    }

private:
    void PowerDown() {
        SetParPinFunc(pins_.oe, kParFuncHigh);
        SetParPinFunc(pins_.ce, kParFuncHigh);
        HwFunc.WrReg(kParRegEngine, 0);
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, vccp_);
        HwFunc.GndOnOff(0);
        UsbFlush();
    }

    Module m_;
    PinSet pins_;
    int vccp_ = 0;
    std::optional<PowerScope> scope_;
};

// ---- Data protection ----

// flag 1 turns software data protection off, 0 on; the first page is read
// first and written back after the sequence (as the protected write that
// the sequence starts). The word form carries the command values in the low
// byte of each word, unlike the identifier and erase commands (doubled).
void DataProtect(const PageWriteSession& s, int flag) {
    const int n = s.Word() ? std::max(1, static_cast<int>(OpState.Page)) : std::max(1, static_cast<int>(pg.Page));
    SetAddr32(0);
    if (s.PageRead(n) != 1) return;
    std::vector<std::uint8_t> first(CmpBuf.begin(), CmpBuf.begin() + n * (s.Word() ? 2 : 1));
    if (flag == 1) {
        s.Cycle(0x5555, 0xAA);
        s.Cycle(0x2AAA, 0x55);
        s.Cycle(0x5555, 0x80);
        s.Cycle(0x5555, 0xAA);
        s.Cycle(0x2AAA, 0x55);
        s.Cycle(0x5555, 0x20);
    } else {
        s.Cycle(0x5555, 0xAA);
        s.Cycle(0x2AAA, 0x55);
        s.Cycle(0x5555, 0xA0);
    }
    for (int i = 0; i < n; ++i) {
        const std::uint32_t v = s.Word() ? first[2 * static_cast<std::size_t>(i)] |
                                               (first[2 * static_cast<std::size_t>(i) + 1] << 8)
                                         : first[static_cast<std::size_t>(i)];
        s.Cycle(static_cast<std::uint32_t>(i), v);
    }
    HwFunc.DelayMs(20);
}

// ---- 28xxx1Y3 ----

int PgmPage28xxx1Y3(const PageWriteSession& s, std::uint32_t addr, std::span<const std::uint32_t> values) {
    if (CurDev.DevFlags & kFlagDataProtect) {
        s.Cycle(0x5555, 0xAA);
        s.Cycle(0x2AAA, 0x55);
        s.Cycle(0x5555, 0xA0);
    }
    for (std::size_t i = 0; i < values.size(); ++i) s.Cycle(addr + static_cast<std::uint32_t>(i), values[i]);
    if (CurDev.PollMode == 2) {
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    } else {
        HwFunc.WrReg(kParRegOverPgm, 0);
        HwFunc.WrReg(0, 0);
        UsbFlush();
    }
    return kSuccess;
}

// The buffer cells of the running page step (words through the byte-swap
// option), blank ones included.
std::vector<std::uint32_t> PageCells(bool word) {
    const int n = CurPageCells();
    std::vector<std::uint32_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int at = OpState.Cur + i * OpState.BuffInc;
        if (word) {
            OpState.pgm_d = Buffer16[at];
            SwapWrDataOpt();
            v[static_cast<std::size_t>(i)] = OpState.pgm_d & 0xFFFF;
        } else {
            v[static_cast<std::size_t>(i)] = Buffer8[at];
        }
    }
    return v;
}

// The page loops of both modules: pages of Page cells from ChipStart, the
// engine's polling status at every AddrMod and once more after the last.
int PgmPages(const PageWriteSession& s,
             int (*page)(const PageWriteSession&, std::uint32_t, std::span<const std::uint32_t>)) {
    auto routine = [&s, page] {
        const std::vector<std::uint32_t> cells = PageCells(s.Word());
        return page(s, OpState.CurAddr, cells);
    };
    return s.Word() ? PgmLoopChunk16(routine) : PgmLoopChunk(routine);
}

int Pgm28xxx1Y3() {
    PageWriteSession s(Module::Byte);
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    if (pg.Tpwp > 4999 && CurDev.PollMode == 2) OpState.AddrMod = 16;
    const int r = PgmPages(s, PgmPage28xxx1Y3);
    if ((CurDev.DevFlags & kFlagDataProtect) && DataProtectMode == 0) DataProtect(s, 1);
    return r;
}

int ReadPages(const PageWriteSession& s, int type) {
    OpState.Page = kReadCells;
    auto page = [&s] { return s.PageRead(CurPageCells()); };
    return s.Word() ? RdLoopChunk16(page, type) : RdLoopChunk8(page, type);
}

int Rd28xxx1Y3(int type) {
    PageWriteSession s(Module::Byte);
    if (s.Open(kOpId) != kSuccess) return kFailure;
    return ReadPages(s, type);
}

int Id28xxx1Y3() {
    if (pg.MfgId == 0 && pg.DevId == 0) {
        LogPrintf("This device has no device ID.");
        return kSuccess;
    }
    PageWriteSession s(Module::Byte);
    if (s.Open(kOpId) != kSuccess) return kFailure;
    const bool sst = pg.MfgId == 0xDA && pg.DevId == 0xC1;
    s.Cycle(0x5555, 0xAA);
    s.Cycle(0x2AAA, 0x55);
    if (sst) {
        s.Cycle(0x5555, 0x80);
        s.Cycle(0x5555, 0xAA);
        s.Cycle(0x2AAA, 0x55);
        s.Cycle(0x5555, 0x60);
        HwFunc.Delay(10);
    } else {
        s.Cycle(0x5555, 0x90);
    }
    SetAddr32(0);
    const int r = RdParBlock(2);
    const std::uint32_t mfg = UsbRbWord(0) & 0xFF, dev = UsbRbWord(1) & 0xFF;
    s.Cycle(0x5555, 0xAA);
    s.Cycle(0x2AAA, 0x55);
    if (sst) {
        s.Cycle(0x5555, 0xF0);
        HwFunc.Delay(10);
    } else {
        s.Cycle(0, 0xF0);
    }
    if (r != 1) return kFailure;
    IdRd = mfg;
    IdRd2 = dev;
    DbgPrintf("MfgIdRd:0x%04x DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

// The six-cycle chip erase (80h, then 10h), in the module's form.
int ChipErase(Module m) {
    PageWriteSession s(m);
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    const std::uint32_t k = s.Word() ? 0x0101u : 0x01u;
    s.Cycle(0x5555, 0xAA * k);
    s.Cycle(0x2AAA, 0x55 * k);
    s.Cycle(0x5555, 0x80 * k);
    s.Cycle(0x5555, 0xAA * k);
    s.Cycle(0x2AAA, 0x55 * k);
    s.Cycle(0x5555, 0x10 * k);
    HwFunc.DelayMs(100);
    return kSuccess;
}

int Era28xxx1Y3() { return ChipErase(Module::Byte); }

// The lockout bytes: lower boot block at 2, upper at 0xFFFF2 (identifier mode).
int ReadLockout(std::array<std::uint8_t, 4>& b) {
    PageWriteSession s(Module::Byte);
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    s.Cycle(0x5555, 0xAA);
    s.Cycle(0x2AAA, 0x55);
    s.Cycle(0x5555, 0x90);
    HwFunc.DelayMs(20);
    SetAddr32(0);
    int r = s.PageRead(3);
    for (int i = 0; i < 3; ++i) b[static_cast<std::size_t>(i)] = CmpBuf[static_cast<std::size_t>(i)];
    SetAddr32(0xFFFF2);
    if (r == 1) r = s.PageRead(1);
    b[3] = CmpBuf[0];
    DbgPrintf("%02x, %02x %02x, %02x", b[0], b[1], b[2], b[3]);
    s.Cycle(0x5555, 0xAA);
    s.Cycle(0x2AAA, 0x55);
    s.Cycle(0x5555, 0xF0);
    HwFunc.DelayMs(20);
    return r == 1 ? kSuccess : kFailure;
}

const char* LockoutState(std::uint8_t v) {
    if (v == 0xFE) return "Lockout Deactivated.";
    if (v == 0xFF) return "Lockout Activated.";
    return "Unknown.";
}

}  // namespace

void LogBootBlockLockout(std::uint8_t lower, std::uint8_t upper) {
    LogPrintfCourier("Lower(First) Boot Block: %s", LockoutState(lower));
    LogPrintfCourier(" Upper(Last) Boot Block: %s", LockoutState(upper));
}

int BootBlockLockoutShow() {
    std::array<std::uint8_t, 4> b{};
    if (ReadLockout(b) != kSuccess) return kFailure;
    LogBootBlockLockout(b[2], b[3]);
    return kSuccess;
}

int BootBlockLockoutSet(int type) {
    PageWriteSession s(Module::Byte);
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    std::uint32_t addr = 0, data = 0;
    switch (type) {
        case 2:
            addr = 0x0000, data = 0x00;
            break;
        case 3:
            addr = 0xFFFF, data = 0xFF;
            break;
        case 4:
            addr = 0x2AAA, data = 0xAA;
            break;
        default:
            LogPrintf("Wrong setting!!!");
            HwFunc.DelayMs(20);
            return kFailure;
    }
    s.Cycle(0x5555, 0xAA);
    s.Cycle(0x2AAA, 0x55);
    s.Cycle(0x5555, 0x80);
    s.Cycle(0x5555, 0xAA);
    s.Cycle(0x2AAA, 0x55);
    s.Cycle(0x5555, 0x40);
    WrAddr16Data8(addr, static_cast<std::uint8_t>(data));
    HwFunc.DelayMs(20);
    return kSuccess;
}

namespace {

// ---- 2816bitY3 ----

int PgmPage2816bitY3(const PageWriteSession& s, std::uint32_t addr, std::span<const std::uint32_t> values) {
    for (std::size_t i = 0; i < values.size(); ++i) s.Cycle(addr + static_cast<std::uint32_t>(i), values[i]);
    if (CurDev.PollMode == 6) {
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    } else {
        HwFunc.WrReg(kParRegOverPgm, 0);
        HwFunc.WrReg(0, 0);
    }
    return kSuccess;
}

int Pgm2816bitY3() {
    PageWriteSession s(Module::Word);
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    const bool sdp = CurDev.DevFlags & kFlagDataProtect;
    if (sdp) DataProtect(s, 1);
    const int r = PgmPages(s, PgmPage2816bitY3);
    // Protection on again when the choice is Enable.
    if (sdp && DataProtectMode == 1) DataProtect(s, 0);
    return r;
}

int Rd2816bitY3(int type) {
    PageWriteSession s(Module::Word);
    if (s.Open(kOpId) != kSuccess) return kFailure;
    return ReadPages(s, type);
}

int Id2816bitY3() {
    if (pg.MfgId == 0 && pg.DevId == 0) return kSuccess;
    PageWriteSession s(Module::Word);
    if (s.Open(kOpId) != kSuccess) return kFailure;
    s.Cycle(0x5555, 0xAAAA);
    s.Cycle(0x2AAA, 0x5555);
    s.Cycle(0x5555, 0x9090);
    HwFunc.DelayMs(10);
    SetAddr32(0);
    const int r = RdParBlock(2);
    const std::uint32_t mfg = UsbRbWord(0), dev = UsbRbWord(1);
    s.Cycle(0x5555, 0xAAAA);
    s.Cycle(0x2AAA, 0x5555);
    s.Cycle(0x5555, 0xF0F0);
    HwFunc.DelayMs(10);
    if (r != 1) return kFailure;
    IdRd = mfg;
    IdRd2 = dev;
    DbgPrintf("MfgIdRd:0x%04x DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int Era2816bitY3() { return ChipErase(Module::Word); }

// ---- 37VF0x0Y3: many-time-programmable flash ----

// One map for every package.
PinSet MtpPins() {
    PinSet p;
    constexpr std::uint8_t a[19] = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38, 9};
    constexpr std::uint8_t d[8] = {21, 22, 23, 25, 26, 27, 28, 29};
    std::copy(std::begin(a), std::end(a), p.addr.begin());
    std::copy(std::begin(d), std::end(d), p.data.begin());
    p.ce = 30, p.oe = 32, p.we = 39, p.vcc = 40, p.gnd = 24;
    return p;
}

constexpr int kMtpA9 = 34;
constexpr int kMtpIdLevel = 120, kMtpRestLevel = 50;
constexpr std::uint32_t kMtpErasePulseUs = 100000;

class MtpSession {
public:
    ~MtpSession() { scope_.reset(); }
    int Open(int op) {
        DbgPrintf("----------------> 37VF0x0Y3");
        ClearParPinMap();
        pins_ = MtpPins();
        Fill(ParPinMap, pins_);
        if (LoadParPinMap() != 1) return kFailure;
        HwFunc.WrReg(kParRegBusTiming, 0);
        HwFunc.WrReg(kParRegBusSpeed, 4);
        DbgPrintf("lcBusSpeed:%d", 4);
        SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp));
        vccp_ = op == kOpWrite ? pg.Vccp / 10 : (OpState.VCCV ? OpState.VCCV : 50);
        OpState.VCCP = vccp_;
        scope_.emplace([this] {
            SetParPinFunc(pins_.oe, kParFuncHigh);
            SetParPinFunc(pins_.ce, kParFuncHigh);
            HwFunc.WrReg(kParRegEngine, 0);
            HwFunc.VccOnOff(0, vccp_);
            HwFunc.VppOnOff(0, 0);
            HwFunc.GndOnOff(0);
            UsbFlush();
        });
        HwFunc.SetPull(0, vccp_);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(1);
        HwFunc.VccOnOff(1, vccp_);
        HwFunc.DelayMs(2);
        HwFunc.WrReg(kParRegEngine, 1);
        HwFunc.WrReg(kParRegClearError, 0);
        return kSuccess;
    }
    void Ce(int function) const { SetParPinFunc(pins_.ce, function); }

private:
    PinSet pins_;
    int vccp_ = 0;
    std::optional<PowerScope> scope_;
};

// Each byte but FFh by one write strobe of the program pulse width, with
// the programming supply on for the run.
int PgmByte37VF0x0Y3() {
    if ((OpState.pgm_d & 0xFF) == 0xFF) return kSuccess;
    WrAddr32Data8(OpState.CurAddr, static_cast<std::uint8_t>(OpState.pgm_d));
    return kSuccess;
}

int Pgm37VF0x0Y3() {
    MtpSession s;
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    s.Ce(kParFuncLow);
    const int r = PgmLoopByte(PgmByte37VF0x0Y3);
    s.Ce(kParFuncHigh);
    HwFunc.VppOnOff(0, 0);
    return r;
}

int Rd37VF0x0Y3(int type) {
    MtpSession s;
    if (s.Open(type) != kSuccess) return kFailure;
    s.Ce(kParFuncLow);
    OpState.Page = 0x4000;
    return RdLoopChunk8(
        [] {
            const int n = CurPageCells();
            ReserveCmpBuf(static_cast<std::size_t>(n));
            return RdParBlock(n, std::span(CmpBuf.data(), static_cast<std::size_t>(n)));
        },
        type);
}

int Id37VF0x0Y3() {
    MtpSession s;
    if (s.Open(kOpId) != kSuccess) return kFailure;
    VppPinSwitch(kMtpA9, 1, kMtpIdLevel);
    HwFunc.Delay(10);
    s.Ce(kParFuncLow);
    SetParRdCount(16);
    SetAddr32(0);
    const int r = RdParBlock(2);
    const std::uint32_t mfg = UsbRbWord(0) & 0xFF, dev = UsbRbWord(1) & 0xFF;
    VppPinSwitch(kMtpA9, 0, kMtpRestLevel);
    HwFunc.Delay(10);
    if (r != 1) return kFailure;
    IdRd = mfg;
    IdRd2 = dev;
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

// One erase strobe of 100 ms with 12.0 V on A9; the blank check of the
// operation chain finds an erase that failed. The package has no
// programming pin, so the supply switch sets no level: the 12.0 V is set on
// A9's own channel, as for the identifier.
int Era37VF0x0Y3() {
    MtpSession s;
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    HwFunc.VppOnOff(1, kMtpIdLevel);
    VppPinSwitch(kMtpA9, 1, kMtpIdLevel);
    s.Ce(kParFuncLow);
    SetParPollTime(kMtpErasePulseUs);
    HwFunc.WrReg(kParRegDataLow, 0xFF);
    s.Ce(kParFuncHigh);
    VppPinSwitch(kMtpA9, 0, kMtpRestLevel);
    HwFunc.VppOnOff(0, kMtpRestLevel);
    return kSuccess;
}

}  // namespace

void RegisterPageWriteEngine() {
    AlgoRecord b;
    b.Group = 99;
    b.ReadId = Id28xxx1Y3;
    b.Read = Rd28xxx1Y3;
    b.Program = Pgm28xxx1Y3;
    b.Erase = Era28xxx1Y3;
    b.Option = DevOptionRoutine(kAlgoPageWriteByte);
    AddAlgoRecord(AlgoTableId::Bus, kAlgoPageWriteByte, b);
    AlgoRecord w;
    w.Group = 99;
    w.ReadId = Id2816bitY3;
    w.Read = Rd2816bitY3;
    w.Program = Pgm2816bitY3;
    w.Erase = Era2816bitY3;
    w.Option = DevOptionRoutine(kAlgoPageWriteWord);
    AddAlgoRecord(AlgoTableId::Bus, kAlgoPageWriteWord, w);
    AlgoRecord m;
    m.Group = 0;
    m.ReadId = Id37VF0x0Y3;
    m.Read = Rd37VF0x0Y3;
    m.Program = Pgm37VF0x0Y3;
    m.Erase = Era37VF0x0Y3;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoMtpFlash, m);
}

}  // namespace fennick
