#include "engine/bus/spi2.h"

#include <algorithm>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/bus_steps.h"
#include "engine/bus/spi_common.h"
#include "engine/data_steps.h"
#include "engine/dumps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

cSpi2 spi2;

namespace {

using namespace busreg;

constexpr int kCmdWrEn = 0x06;
constexpr int kCmdRdSr = 0x05;
constexpr int kCmdWrSr = 0x01;
constexpr int kCmdJedecId = 0x9F;
constexpr int kCmdChipErase = 0xC7;

constexpr std::int32_t kPageBusEngine = 0x10000;
constexpr std::int32_t kPageBitBang = 0x4000;
constexpr std::uint32_t kBitBangMinTpwp = 3000;
constexpr int kVccp18VAdapter = 33;
constexpr std::uint32_t kExtEraseTime = 1000;
constexpr int kGndSettleMs = 10;
constexpr int kSupplySettleMs = 15;
constexpr int kSupplyDelay = 100;
constexpr std::uint32_t kAdapters18V[] = {518, 520, 522, 523, 526, 529};
constexpr std::uint32_t kAlgosOctal[] = {544, 563};

template <std::size_t N>
bool OneOf(std::uint32_t v, const std::uint32_t (&list)[N]) {
    return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

bool IsProgramOrErase(int op) { return op == 1 || op == 5; }
int PackagePins() { return PinInfo(CurDev.PinStyle).PinCount; }

// Bus-engine layouts: socket pins, 0 where the slot is unused.
struct Spi2Layout {
    std::uint8_t Sck;
    std::array<std::uint8_t, 8> Io;
    std::uint8_t Cs, Hold, Wp, Reset;
};
struct Spi2LayoutRow {
    int pins;
    int kind;  // 0 single, 1 multi, 2 octal layouts of algorithms 544 and 563 (any mode)
    Spi2Layout layout;
};
constexpr Spi2LayoutRow kLayouts[] = {
    {8, 0, {26, {25, 22}, 21, 27, 23, 0}},
    {8, 1, {26, {25, 22, 23, 27}, 21, 0, 0, 0}},
    {16, 0, {32, {31, 24}, 23, 17, 25, 19}},
    {16, 1, {32, {31, 24, 25, 17}, 23, 0, 0, 19}},
    {24, 0, {32, {31, 24}, 23, 17, 25, 19}},
    {24, 1, {32, {31, 24, 25, 17}, 23, 0, 0, 19}},
    {16, 2, {32, {31, 24, 25, 17, 30, 21, 28, 20}, 23, 0, 0, 19}},
    {24, 2, {32, {31, 24, 25, 17, 30, 29, 28, 27}, 23, 0, 0, 19}},
};
// Spare pins of the octal layouts: (pin, code).
constexpr std::pair<int, int> kOctalSpare24[] = {{21, 2}, {5, 2}, {22, 2}, {18, 0}, {45, 0}, {26, 0}, {44, 0}};
constexpr std::pair<int, int> kOctalSpare16[] = {{29, 2}, {27, 0}, {26, 0}};

std::uint8_t Slot(std::uint8_t pin) { return pin == 0 ? kNoPin : pin; }

// Read and program commands by mode.
struct RdPgmRow {
    std::uint16_t mode;
    std::uint8_t rd3, rd4, dummy;
};
constexpr RdPgmRow kRdPgm[] = {
    {kMode112, 0x3B, 0x3C, 2}, {kMode114, 0x6B, 0x6C, 4}, {kMode122, 0xBB, 0xBC, 1},
    {kMode144, 0xEB, 0xEC, 3}, {kMode444, 0xEB, 0xEC, 3},
};

// Mode codes of the mode byte.
constexpr std::uint16_t kModeCodes[8] = {0, kMode111, kMode112, kMode122, kMode114, kMode144, kMode444, kMode888};

}  // namespace

// ---- Phase helpers ----

void cSpi2::SetCS(int release) {
    if (!HwBusEngine) HwFunc.WrReg(kBbCsLatch, release ? kCsRelease : kCsSelect);
}

void cSpi2::WrByte(int value, int last) {
    value &= 0xFF;
    if (HwBusEngine) {
        HwFunc.WrReg(last ? kOutLast : kOutMore, value);
    } else if (iMode & 4) {
        HwFunc.WrReg(kBbData, value >> 4);
        HwFunc.WrReg(kBbData, value);
    } else {
        for (int bit = 7; bit >= 0; --bit) HwFunc.WrReg(kBbData, (value >> bit) & 1);
    }
}

void cSpi2::SetBusWidth(int lines) {
    if (!HwBusEngine || lines == BusWidth) return;
    HwFunc.WrReg(kBusMode, lines);
    BusWidth = static_cast<std::uint8_t>(lines);
}

void cSpi2::WrByteW(int lines, int value, int last) {
    SetBusWidth(lines);
    WrByte(value, last);
}

void cSpi2::WrCmdW(int lines, int cmd, int last) {
    SetCS(0);
    SetBusWidth(lines);
    WrByte(cmd, last);
    if (last) SetCS(1);
}

void cSpi2::WrCmd(int cmd, int last) { WrCmdW(CmdDigit(), cmd, last); }

void cSpi2::WrAddrW(int lines, std::uint32_t address, int n, int last) {
    SetBusWidth(lines);
    if (n == 4) WrByte(static_cast<int>(address >> 24), 0);
    if (n > 2) WrByte(static_cast<int>(address >> 16), 0);
    WrByte(static_cast<int>(address >> 8), 0);
    WrByte(static_cast<int>(address), last);
    if (last) SetCS(1);
}

void cSpi2::WrAddr(std::uint32_t address, int n, int last) { WrAddrW(AddrDigit(), address, n, last); }
void cSpi2::WrAddrDef(std::uint32_t address, int last) { WrAddr(address, AddrSize, last); }

void cSpi2::WrData(std::span<const std::uint8_t> data, int last) {
    SetBusWidth(DataDigit());
    for (std::size_t i = 0; i < data.size(); ++i) WrByte(data[i], last && i + 1 == data.size());
    if (last) SetCS(1);
}

void cSpi2::StartRd() { HwFunc.WrReg(kReadPhase, kReadPhaseValue); }

void cSpi2::SetDummy(int n) {
    if (n != 0) HwFunc.WrReg(kDummy, n - 1);
}

void cSpi2::SetRdLen(int n) {
    const int len = n - 1;
    HwFunc.WrReg(kReadLen, len & 0xFF);
    HwFunc.WrReg(kReadLen, (len >> 8) & 0xFF);
    HwFunc.WrReg(kReadLen, (len >> 16) & 0xFF);
    HwFunc.WrReg(kReadStart, kReadStartNormal);
}

int cSpi2::RdBytesW(int lines, int dummy, int n) {
    int result = -1;
    if (refused_ || n <= 0) {
        result = refused_ ? -1 : 1;
    } else if (HwBusEngine) {
        SetBusWidth(lines);
        SetDummy(dummy);
        if (n % 2) ++n;
        StartRd();
        SetRdLen(n);
        result = USB_RdRomNext(n) == 1 ? 1 : -1;
    } else {
        result = BitBangRead(n, DataDigit() == 4 ? 4 : 1, DataInMask, dummy);
    }
    SetCS(1);
    return result;
}

int cSpi2::RdData(int dummy, int n) { return RdBytesW(DataDigit(), dummy, n); }

std::uint8_t cSpi2::BitsToByte(std::span<const std::uint8_t> samples) {
    const auto v = static_cast<std::uint8_t>(DecodeSamples(samples, DataDigit() == 4 ? 4 : 1, DataInMask));
    OpState.read_d = v;
    return v;
}

void cSpi2::SetPollTime(std::uint32_t time) { WriteWord32(kPollLimit, time); }

void cSpi2::SetPinFunc(int pin, int code) { SetEnginePinFunc(pin, code); }

// ---- Mode control ----

int cSpi2::Refuse(int pins) {
    LogPrintf("No pin assignment for the serial flash (package %d, %d pins, logic %d, adapter %d).", CurDev.PinStyle,
              pins, CurDev.DownNo, CurDev.AdtNo);
    refused_ = true;
    return -1;
}

int cSpi2::SetPinMap(int mode) {
    if (mode == iMode) return 1;
    iMode = static_cast<std::uint16_t>(mode);
    const int pins = PackagePins();
    const int data = mode & 0xF;
    const bool multi = data != 1;
    if (!HwBusEngine) {
        DataInMask = 1;
        int scheme = -1;
        if (multi && pins == 8) scheme = 6;
        if (multi && pins == 16) DbgPrintf("SOIC16 QPI not support");
        if (!multi && pins == 8) scheme = 0;
        if (!multi && (pins == 16 || pins == 24)) scheme = 5;
        if (scheme < 0) return Refuse(pins);
        SchNo = scheme;
        HwFunc.WrReg(kBbScheme, SchNo);
        return UsbFlush() == 1 ? 1 : -1;
    }
    const bool octalLayout = OneOf(CurDev.Algo, kAlgosOctal) && (pins == 16 || pins == 24);
    const int kind = octalLayout ? 2 : multi ? 1 : 0;
    const Spi2LayoutRow* row = nullptr;
    for (const auto& r : kLayouts)
        if (r.pins == pins && r.kind == kind) row = &r;
    if (!row) return Refuse(pins);
    const auto& l = row->layout;
    Pins = Spi2Pins{};
    Pins.Sck = Slot(l.Sck);
    for (std::size_t k = 0; k < 8; ++k) Pins.Io[k] = Slot(l.Io[k]);
    Pins.Cs = Slot(l.Cs);
    Pins.Hold = Slot(l.Hold);
    Pins.Wp = Slot(l.Wp);
    Pins.Reset = Slot(l.Reset);

    auto route = [](int input, std::uint8_t source) {
        HwFunc.WrReg(kPinSelect, kDataInput0 + input);
        HwFunc.WrReg(kPinFunc, source - 1);
    };
    const int lines = data == 8 ? 8 : multi ? 4 : 2;
    if (!multi) {
        SetPinFunc(Pins.Io[0], FnIo(0));
        SetPinFunc(Pins.Io[1], FnIo(1));
        route(1, Pins.Io[1]);
    } else {
        for (int k = 0; k < lines; ++k) {
            SetPinFunc(Pins.Io[static_cast<std::size_t>(k)], FnIo(k));
            route(k, Pins.Io[static_cast<std::size_t>(k)]);
        }
        if (data == 8 && octalLayout) {
            const auto spares = pins == 24 ? std::span<const std::pair<int, int>>(kOctalSpare24)
                                           : std::span<const std::pair<int, int>>(kOctalSpare16);
            for (auto [pin, code] : spares) SetPinFunc(pin, code);
        }
    }
    SetPinFunc(Pins.Sck, kFnClock);
    SetPinFunc(Pins.Cs, kFnCs);
    SetPinFunc(Pins.Hold, kFnHigh);
    SetPinFunc(Pins.Reset, kFnHigh);
    SetPinFunc(Pins.Wp, kFnHigh);
    return UsbFlush() == 1 ? 1 : -1;
}

void cSpi2::SetRdPgmCmd(int mode) {
    if (AddrSize != 3 && AddrSize != 4) {
        DbgPrintf("%s() wrong iAddrSize", "cSpi2::SetRdPgmCmd");
        return;
    }
    const bool four = AddrSize == 4;
    RdCmd = four ? 0x13 : 0x03;
    RdDummy = 0;
    for (const auto& r : kRdPgm)
        if (r.mode == mode) {
            RdCmd = four ? r.rd4 : r.rd3;
            RdDummy = r.dummy;
        }
    if (mode == kMode114)
        PgmCmd = four ? 0x34 : 0x32;
    else
        PgmCmd = four ? 0x12 : 0x02;
}

int cSpi2::SetMode(int mode, int divider, int entering) {
    HwFunc.WrReg(kClockDiv, divider);
    if (entering && mode == kMode444 && iMode != kMode444) WrCmdW(1, QpiEnterCmd, 1);
    if (!entering && iMode == kMode444) WrCmdW(4, QpiExitCmd, 1);
    const int r = SetPinMap(mode);
    SetRdPgmCmd(mode);
    return r;
}

void cSpi2::SetModeRdWr(int modeByte) {
    iDivClkRd = static_cast<std::uint8_t>(modeByte & 1);
    iDivClkWr = static_cast<std::uint8_t>((modeByte >> 4) & 1);
    if (const auto rd = kModeCodes[(modeByte >> 1) & 7]) iModeRd = rd;
    if (const auto wr = kModeCodes[(modeByte >> 5) & 7]) iModeWr = wr;
    DbgPrintf("*iModeRd:0x%x, iModeWr:0x%x, iDivClkRd:%d, iDivClkWr:%d", iModeRd, iModeWr, iDivClkRd, iDivClkWr);
}

// ---- Commands ----

std::span<const std::uint8_t> cSpi2::CmdRead(int cmd, std::uint32_t address, int addrBytes, int n, int dummy) {
    WrCmd(cmd, 0);
    if (addrBytes) WrAddr(address, addrBytes, 0);
    if (RdData(dummy, n) != 1) return {};
    const auto data = UsbRbData();
    if (data.size() < static_cast<std::size_t>(n)) return {};
    return data.first(static_cast<std::size_t>(n));
}

int cSpi2::ReadStatus() {
    const auto d = CmdRead2(kCmdRdSr);
    if (d.empty()) return -1;
    OpState.read_d = d[0];
    return d[0];
}

int cSpi2::ReadJedecId() {
    const auto d = CmdReadNoAddr(kCmdJedecId, 3, 0);
    if (d.size() < 3) return -1;
    IdRd = d[0];
    IdRd2 = d[1] * 256 + d[2];
    DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
    return 1;
}

int cSpi2::Poll(int poll, std::uint32_t time) {
    if (poll) return WaitReady(time, 0);
    HwFunc.DelayMs(time);
    return refused_ || HwLinkDown() ? -1 : 1;
}

int cSpi2::WrEnCmdAddrData(int cmd, std::uint32_t address, int addrBytes, std::span<const std::uint8_t> data,
                           std::uint32_t time, int poll) {
    WrCmd(kCmdWrEn, 1);
    WrCmd(cmd, 0);
    WrAddr(address, addrBytes, data.empty());
    if (!data.empty()) WrData(data, 1);
    return Poll(poll, time);
}

int cSpi2::WrEnCmdData(int cmd, std::span<const std::uint8_t> data, std::uint32_t time, int poll) {
    WrCmd(kCmdWrEn, 1);
    WrCmd(cmd, data.empty());
    if (!data.empty()) WrData(data, 1);
    return Poll(poll, time);
}

int cSpi2::WrEnCmdByte(int cmd, int value, std::uint32_t time, int poll) {
    const std::uint8_t b = static_cast<std::uint8_t>(value);
    return WrEnCmdData(cmd, std::span(&b, 1), time, poll);
}

int cSpi2::WrSrByte(int value, std::uint32_t time, int poll) { return WrEnCmdByte(kCmdWrSr, value, time, poll); }

int cSpi2::WrSr2(int first, int second, std::uint32_t time, int poll) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)};
    return WrEnCmdData(kCmdWrSr, b, time, poll);
}

int cSpi2::WrExtAddr(int cmd, std::uint32_t address) {
    // The register is set at every 16 MB boundary and also for the first
    // access of the step: a range that starts inside a bank needs its bank.
    const int top = static_cast<int>(address >> 24);
    if ((OpState.CurAddr & 0xFFFFFF) != 0 && top == extSent_) return 1;
    extSent_ = top;
    return WrEnCmdByte(cmd, top, 1, 0);
}

int cSpi2::PageByte(int i) const {
    const auto& s = OpState;
    const auto at = static_cast<std::size_t>(s.Cur + i * s.BuffInc);
    return at < kBufWindowSize ? Buffer8[at] : 0xFF;
}

int cSpi2::RdPage() {
    const int page = OpState.Page;
    WrCmd(RdCmd, 0);
    WrAddrDef(OpState.CurAddr, 0);
    if (RdData(RdDummy, page) != 1) return -1;
    const auto data = UsbRbData();
    if (page < 0 || data.size() < static_cast<std::size_t>(page) || static_cast<std::size_t>(page) > CmpBuf.size())
        return -1;
    std::copy_n(data.begin(), page, CmpBuf.begin());
    return 1;
}

bool cSpi2::IsBlankPage(int n) {
    for (int i = 0; i < n; ++i) {
        OpState.pgm_d = static_cast<std::uint32_t>(PageByte(i));
        if (OpState.pgm_d != static_cast<std::uint32_t>(OpState.blankchar)) return false;
    }
    return true;
}

void cSpi2::PgmPageRaw() {
    WrCmd(kCmdWrEn, 1);
    WrCmd(PgmCmd, 0);
    WrAddrDef(OpState.CurAddr, 0);
    SetBusWidth(DataDigit());
    const int page = OpState.Page;
    for (int i = 0; i < page; ++i) WrByte(PageByte(i), i + 1 == page);
    SetCS(1);
}

int cSpi2::PgmPage() {
    if (IsBlankPage(OpState.Page)) return 1;
    PgmPageRaw();
    return WaitWipDef();
}

int cSpi2::WaitWip(int lines) {
    if (refused_) return -1;
    if (HwBusEngine) {
        SetBusWidth(lines);
        WrByte(kSpiReadStatus, 0);
        HwFunc.WrReg(kPollStart, kPollStartValue);
        return UsbFlush() == 1 ? 1 : -1;
    }
    for (std::uint32_t i = 0; i < Tpwp / 1000; ++i) {
        const int status = ReadStatus();
        if (status < 0) return -1;
        if (!(status & 1)) return 1;
    }
    return -1;
}

int cSpi2::WaitWipDef() { return WaitWip(iMode == kMode444 ? 4 : 1); }

int cSpi2::WaitReady(std::uint32_t time, int progress) {
    // The multi-line engine's wait writes no trace line of its own.
    const auto status = [this] { return ReadStatus(); };
    return PollReady(time, progress, 0x01, status, false);
}

int cSpi2::EraseCmdAddr(int cmd, std::uint32_t address, std::uint32_t time, int progress) {
    WrCmd(kCmdWrEn, 1);
    WrCmd(cmd, 0);
    WrAddrDef(address, 1);
    return WaitReady(time, progress);
}

int cSpi2::EraseCmd(int cmd, std::uint32_t time) {
    WrCmd(kCmdWrEn, 1);
    WrCmd(cmd, 1);
    return WaitReady(time, 1);
}

int cSpi2::ChipErase() { return EraseCmd(kCmdChipErase, Tera); }

int cSpi2::VfyRdBuf(int n, int op) {
    for (int i = 0; i < n; ++i) {
        OpState.read_d = CmpBuf[static_cast<std::size_t>(i)];
        if (BlkRdVfy8(op) != 1) return -1;
        if (OpState.Cur > 0xFFFF && NextBufPageIf(op) != 1) return -1;
    }
    return 1;
}

int cSpi2::RdWrExtMemory(int op, std::span<const std::uint32_t> addresses, int pages, int readLen, std::uint32_t step,
                         int eraseCmd) {
    // The extra area follows the main array in the buffer.
    if (SetBufPage(CurDev.Size) != 1) return -1;
    OpState.Cur = static_cast<int>(CurDev.Size & 0xFFFF);
    for (const std::uint32_t address : addresses) {
        OpState.CurAddr = address;
        if (op == 5) {
            if (EraseCmdAddr(eraseCmd, address, kExtEraseTime, 0) != 1) return -1;
        } else if (op == 1) {
            for (int p = 0; p < pages; ++p) {
                PgmPageRaw();
                if (WaitWipDef() != 1) return -1;
                OpState.CurAddr += step;
                OpState.Cur += static_cast<int>(step) * OpState.BuffInc;
            }
        } else {
            OpState.Page = readLen;
            if (RdPage() != 1) return -1;
            DbgPrintf("ExtMemory");
            std::string line;
            for (int i = 0; i < std::min(readLen, 16); ++i)
                line += FormatTemp("%02X ", CmpBuf[static_cast<std::size_t>(i)]);
            DbgPrintf("%s", line);
            if (VfyRdBuf(readLen, op) != 1) return -1;
        }
    }
    if (op == 1) return FinalPollingCheck(OpState.CurAddr);
    return 1;
}

int cSpi2::PageLoop(const std::function<int()>& page, int op) {
    auto& s = OpState;
    const std::int32_t fullPage = s.Page;
    if (fullPage <= 0) {
        LogPrintf("Page size %d is not usable.", fullPage);
        return -1;
    }
    if (ChipStart > ChipEnd) return 1;  // nothing selected: nothing to do
    int result = 1;
    std::uint32_t last = ChipStart;
    for (std::uint64_t a = ChipStart; a <= ChipEnd;) {
        const auto addr = static_cast<std::uint32_t>(a);
        if (int e = AddrModCheck(addr); e != 1) return e;
        // Cells of this page inside the range; a program also stops at the
        // chip's page end, so that nothing wraps inside the page.
        std::uint32_t cells =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint32_t>(fullPage), ChipEnd - a + 1));
        if (op == 1)
            cells = std::min<std::uint32_t>(
                cells, static_cast<std::uint32_t>(fullPage) - addr % static_cast<std::uint32_t>(fullPage));
        s.CurAddr = addr;
        s.Page = static_cast<std::int32_t>(cells);
        const int r = page();
        s.Page = fullPage;
        if (r == -1) return -1;
        if (op == 1) {
            s.Cur += static_cast<int>(cells) * s.BuffInc;
            if (s.Cur > 0xFFFF && NextBufPage() != 1) return -1;
        } else {
            // Cell by cell, so that the buffer page changes exactly where it must.
            for (std::uint32_t i = 0; i < cells; ++i) {
                s.CurAddr = addr + i;
                s.read_d = CmpBuf[i];
                result = BlkRdVfy8(op);
                if (result != 1) break;
                if (s.Cur > 0xFFFF && op != 0 && NextBufPage() != 1) return -1;
            }
            if (result != 1) {
                DumpVfyErr(static_cast<std::uint32_t>(fullPage), 10);
                return -1;
            }
        }
        last = addr + cells - 1;
        a += cells;
    }
    // A polling failure in the last pages shows only in the status: look once more.
    if (op == 1) return FinalPollingCheck(last);
    return result;
}

int cSpi2::RunPageLoop(const std::function<int()>& page, int op) {
    const bool program = op == 1;
    int result = SetMode(program ? iModeWr : iModeRd, program ? iDivClkWr : iDivClkRd, 1);
    if (result == 1) result = PageLoop(page, op);
    const int back = SetMode(kMode111, 0, 0);
    return result == 1 ? back : result;
}

void cSpi2::DoubleVccOnOff(int on, int level) { SecondSupply(on, level, PackagePins()); }

int cSpi2::Init(int op) {
    auto& s = OpState;
    refused_ = false;
    extSent_ = -1;
    AddrSize = 3;
    iMode = 0;
    BusWidth = 0;
    if (SetPinMap(kMode111) != 1) return -1;
    if (IsProgramOrErase(op)) {
        s.VCCP = pg.Vccp / 10;
        s.Page = pg.Page;
    } else {
        s.VCCP = s.VCCV;
        s.Page = HwBusEngine ? kPageBusEngine : kPageBitBang;
        if (CurDev.Size < static_cast<std::uint32_t>(kPageBitBang)) s.Page = static_cast<std::int32_t>(CurDev.Size);
    }
    if (OneOf(CurDev.AdtNo, kAdapters18V)) {
        DbgPrintf("**1.8V Adapter");
        s.VCCP = kVccp18VAdapter;
    }
    s.CurAddr = 0;
    s.AddrMod = SpiAddrMod(CurDev.Size);
    if (HwBusEngine) {
        SetPollTime(Tpwp);
        HwFunc.WrReg(kClockDiv, 0);
        HwFunc.SetPull(VlimitPullUpDown, s.VCCP + VlimitOffset);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(kGndSettleMs);
        SetPinFunc(Pins.Hold, kFnHigh);
        SetPinFunc(Pins.Reset, kFnHigh);
        if (IsProgramOrErase(op)) SetPinFunc(Pins.Wp, kFnHigh);
        HwFunc.Delay(kSupplyDelay);
        HwFunc.VccOnOff(1, s.VCCP);
        if (DoubleVcc) DoubleVccOnOff(1, s.VCCP);
        HwFunc.DelayMs(kSupplySettleMs);
        USB_RdRomArm();
    } else {
        Tpwp = std::max(Tpwp, kBitBangMinTpwp);
        HwFunc.SetPull(VlimitPullUpDown, s.VCCP + VlimitOffset);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(kGndSettleMs);
        BitBangPowerUp(s.VCCP);
    }
    DbgPrintf("*SPI2 SubAlgo:0x%x VCCP:%d AddrMod:0x%X pg.Page:%d Page:0x%X", SubAlgo, s.VCCP, s.AddrMod, pg.Page,
              s.Page);
    return 1;
}

int cSpi2::PowerDown() {
    if (!HwBusEngine) BitBangPowerDownLatches();
    if (HwBusEngine && DoubleVcc) DoubleVccOnOff(0, 0);
    HwFunc.VccOnOff(0, 0);
    HwFunc.DelayMs(1);
    HwFunc.GndOnOff(0);
    HwFunc.DelayMs(1);
    const int r = UsbFlush();
    VlimitPullUpDown = 0;
    VlimitOffset = 0;
    DoubleVcc = 0;
    return r;
}

Spi2PowerScope::~Spi2PowerScope() {
    if (!done_) spi2.PowerDown();
}

int Spi2PowerScope::Off() {
    done_ = true;
    return spi2.PowerDown();
}

void ResetSpi2() { spi2 = cSpi2{}; }

}  // namespace fennick
