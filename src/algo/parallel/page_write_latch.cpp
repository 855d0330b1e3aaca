// Page-write EEPROMs and 5 V flash with software data protection on the
// latch bus of models 0 and 3. A page goes into the programmer's write FIFO
// as address and data entries (the word-wide record sends data pages without
// addresses: the burst writes them from the address counter), the burst
// engine writes the entries to the chip, and the last cell of the page is
// polled until it reads back its value. The JEDEC protection cycles at
// 5555h/2AAAh go through the FIFO the same way.
//
// Registers: 0-2 address (reading 2: bit 0 the burst engine busy), 3 socket
// gate, 4 control (31 idle, 15 read, 25 burst), 5 mode (0 idle, 9 counting
// read, 1 counting read of the protection rewrite, 6 burst with addresses,
// 3 burst of data, 8 the word-wide set-up), 6 and 7 data, 9 and 10 the
// burst's entry count (high, low), 12 the FIFO; the latch-13 strobe resets
// and arms the FIFO.
#include "algo/parallel/page_write_latch.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/lpt/yorvane_lpt.h"

namespace fennick {
namespace {

constexpr int kAlgoByte = 1, kAlgoWord = 5;
constexpr int kOpWrite = 1;

constexpr int kRegAddr0 = 0, kRegAddr1 = 1, kRegAddr2 = 2, kRegGate = 3, kRegControl = 4, kRegMode = 5, kRegData = 6,
              kRegDataHigh = 7, kRegCountHigh = 9, kRegCountLow = 10, kRegFifo = 12;
constexpr int kSocketsNone = 255, kSocketsAll = 0;
constexpr int kCtlIdle = 31, kCtlRead = 15, kCtlBurst = 25;
constexpr int kModeIdle = 0, kModeRewriteRead = 1, kModeDataBurst = 3, kModeAddrBurst = 6, kModeWordSetup = 8,
              kModeCount = 9;
constexpr int kBusyBit = 0x01;

constexpr std::uint32_t kFlagDataProtect = 0x40;
constexpr int kPollFixedDelay = 6, kPollData = 7;
constexpr std::uint32_t kDownNoA13 = 5;     // the byte-wide logic that takes A13 high in register 1
constexpr std::uint32_t kDownNoLowPull = 315;  // the word-wide logic with 3.3 V pin drivers in mode 1
constexpr int kPullCap = 33;
constexpr int kBurstPolls = 5000, kBurstPollUnits = 10;
constexpr int kDataPolls = 1000, kDataPollUnits = 20;
constexpr int kPageTries = 3;
constexpr std::uint32_t kRetryGapMs = 100;
constexpr int kUpperBank = 15;  // register 2 for the upper boot block's top

// ---- Command table ----------------------------------------------------------

struct Cycle {
    std::uint16_t address;
    std::uint8_t data;
};

// The byte-wide sequences; the word-wide record doubles the data byte and
// moves the protection sequences' 2AAAh cycles to AAAAh.
const std::vector<Cycle> kProtectOn{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}};
const std::vector<Cycle> kProtectOff{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80},
                                     {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x20}};
const std::vector<Cycle> kChipErase{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80},
                                    {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x10}};
const std::vector<Cycle> kIdEntry{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x90}};
const std::vector<Cycle> kIdExit{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xF0}};
const std::vector<Cycle> kLockLower{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA},
                                    {0x2AAA, 0x55}, {0x5555, 0x40}, {0x0000, 0x00}};
const std::vector<Cycle> kLockUpper{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA},
                                    {0x2AAA, 0x55}, {0x5555, 0x40}, {0xFFFF, 0xFF}};
const std::vector<Cycle> kUnlock{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA},
                                 {0x2AAA, 0x55}, {0x5555, 0x40}, {0x2AAA, 0xAA}};

bool WordWide() { return CurDev.Algo == kAlgoWord; }

// ---- Bus access -------------------------------------------------------------

void SetAddress(std::uint32_t a) {
    HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
    int high = static_cast<int>((a >> 8) & 0xFF);
    if (!WordWide() && CurDev.DownNo == kDownNoA13) high += 0x20;
    HwFunc.WrReg(kRegAddr1, high & 0xFF);
}

void SetBank(std::uint32_t a) { HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF)); }

std::uint32_t ReadCell() {
    HwFunc.WrReg(kRegControl, kCtlRead);
    auto v = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
    if (WordWide()) v |= static_cast<std::uint32_t>(HwFunc.RdReg(kRegDataHigh) & 0xFF) << 8;
    HwFunc.WrReg(kRegControl, kCtlIdle);
    return v;
}

void PushAddress(std::uint32_t a) {
    HwFunc.WrReg(kRegFifo, static_cast<int>(a & 0xFF));
    HwFunc.WrReg(kRegFifo, static_cast<int>((a >> 8) & 0xFF));
}

void PushData(std::uint32_t v) {
    HwFunc.WrReg(kRegFifo, static_cast<int>(v & 0xFF));
    if (WordWide()) HwFunc.WrReg(kRegFifo, static_cast<int>((v >> 8) & 0xFF));
}

// A command sequence as FIFO entries with their addresses.
void PushCommand(const std::vector<Cycle>& cycles, bool protection) {
    for (const Cycle& c : cycles) {
        std::uint32_t a = c.address;
        std::uint32_t d = c.data;
        if (WordWide()) {
            if (protection && a == 0x2AAA) a = 0xAAAA;
            d |= d << 8;
        }
        PushAddress(a);
        PushData(d);
    }
}

// The burst of n entries, then the bus back at rest. A burst that stays busy
// is left to the polling that follows.
void Burst(int n, bool withAddresses) {
    HwFunc.WrReg(kRegControl, kCtlBurst);
    HwFunc.WrReg(kRegMode, withAddresses ? kModeAddrBurst : kModeDataBurst);
    ClockLatch13();
    HwFunc.WrReg(kRegCountHigh, (n >> 8) & 0xFF);
    HwFunc.WrReg(kRegCountLow, n & 0xFF);
    for (int i = 0; i < kBurstPolls; ++i) {
        HwFunc.Delay(kBurstPollUnits);
        if (!(HwFunc.RdReg(kRegAddr2) & kBusyBit)) break;
    }
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.WrReg(kRegMode, kModeIdle);
}

// A command sequence loaded into an emptied FIFO.
void LoadCommand(const std::vector<Cycle>& cycles, bool protection) {
    ClockLatch13();
    PushCommand(cycles, protection);
}

int SocketOf(int n) { return ~(1 << n) & 0xFF; }

// The socket select of the record: the byte-wide one gates through register
// 3, the word-wide one through the programmer's socket select.
void Select(int mask) {
    if (WordWide())
        HwFunc.SelSocket(mask);
    else
        HwFunc.WrReg(kRegGate, mask);
}

// DATA polling: each gang socket in turn until it reads back the value.
int PollLast(std::uint32_t value) {
    int result = kSuccess;
    for (int socket = 0; socket <= GangIdx && result == kSuccess; ++socket) {
        Select(SocketOf(socket));
        result = kFailure;
        for (int n = 0; n < kDataPolls; ++n) {
            HwFunc.Delay(kDataPollUnits);
            OpState.read_d = ReadCell();
            if (OpState.read_d == value) {
                result = kSuccess;
                break;
            }
        }
        if (result != kSuccess) DbgPrintf("Socket%d Addr:%05Xh read %04Xh, wait %04Xh", socket + 1, OpState.CurAddr,
                                          OpState.read_d, value);
    }
    Select(kSocketsAll);
    return result;
}

// ---- Power ------------------------------------------------------------------

void PowerDown() {
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.WrReg(kRegMode, kModeIdle);
    Select(kSocketsNone);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    if (!WordWide()) HwFunc.Reset();
}

// The page length of the run: 1 for the parts written with a fixed delay
// and a write time.
int PageLength() {
    if (CurDev.PollMode == kPollFixedDelay && pg.Tpwp != 0) return 1;
    return static_cast<int>(pg.Page);
}

// Refuses, before any supply, what the record cannot write: a page of 0
// cells and a polling mode it has no routine for (0: not available).
int CheckSetting(bool program) {
    if (program && PageLength() == 0) {
        LogPrintfRed("No page length for %s.", CurDevName);
        return kFailure;
    }
    const bool known = CurDev.PollMode == kPollData || (CurDev.PollMode == kPollFixedDelay && !WordWide());
    if (program && !known) {
        LogPrintfRed("Polling mode %d is not available for %s.", static_cast<int>(CurDev.PollMode), CurDevName);
        return 0;
    }
    return kSuccess;
}

// The socket, powered for one entry and down however it ends.
class PageSocket {
public:
    int Open(int op) {
        const bool program = op == kOpWrite;
        OpState.VCCP = program ? pg.Vccp / 10 : (OpState.VCCV ? OpState.VCCV : 50);
        scope_.emplace(PowerDown);
        if (WordWide()) {
            if (CurDev.DownNo == kDownNoLowPull)
                HwFunc.SetPull(1, kPullCap);
            else
                HwFunc.SetPull(0, OpState.VCCP);
        } else {
            HwFunc.SetPull(0, program ? kPullCap : OpState.VCCP);
        }
        HwFunc.SetLevels(0, 0, 0, 0);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(100);
        if (WordWide()) {
            HwFunc.SelSocket(kSocketsNone);
            HwFunc.WrReg(kRegControl, kCtlIdle);
            HwFunc.WrReg(kRegMode, kModeWordSetup);
        } else {
            HwFunc.WrReg(kRegGate, kSocketsNone);
            HwFunc.WrReg(kRegControl, kCtlIdle);
            HwFunc.WrReg(kRegMode, kModeIdle);
        }
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(100);
        if (!WordWide()) SetBank(ChipStart);
        return kSuccess;
    }

private:
    std::optional<PowerScope> scope_;
};

// ---- Pages --------------------------------------------------------------------

// The entries of one page: the protection prefix on the byte-wide parts that
// protect their writes, then the cells, the last one twice.
void LoadPage(std::uint32_t addr, std::span<const std::uint32_t> values, bool addressed, bool prefix) {
    HwFunc.WrReg(kRegMode, kModeIdle);
    ClockLatch13();
    if (prefix) PushCommand(kProtectOn, true);
    const std::uint32_t offset = !WordWide() && CurDev.DownNo == kDownNoA13 ? 0x2000 : 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (addressed) PushAddress(addr + static_cast<std::uint32_t>(i) + offset);
        PushData(values[i]);
    }
    if (addressed) PushAddress(addr + static_cast<std::uint32_t>(values.size()) - 1 + offset);
    PushData(values.back());
}

// A page that failed: CurAddr and Cur name its last cell, the one polled.
int FailAtLast(std::uint32_t addr, std::span<const std::uint32_t> values) {
    const auto last = static_cast<int>(values.size()) - 1;
    OpState.CurAddr = addr + static_cast<std::uint32_t>(last);
    OpState.pgm_d = values.back();
    OpState.Cur += last * OpState.BuffInc;
    return kFailure;
}

int BytePage(std::uint32_t addr, std::span<const std::uint32_t> values) {
    const bool prefix = (CurDev.DevFlags & kFlagDataProtect) != 0;
    const int n = static_cast<int>(values.size());
    const int entries = n + (prefix ? static_cast<int>(kProtectOn.size()) : 0);
    const std::uint32_t wrValue = values.back();
    if (CurDev.PollMode == kPollFixedDelay) {
        LoadPage(addr, values, true, prefix);
        Burst(entries, true);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        SetAddress(addr + static_cast<std::uint32_t>(n) - 1);
        OpState.read_d = ReadCell();
        SetAddress(addr + static_cast<std::uint32_t>(n));
        return OpState.read_d == wrValue ? kSuccess : FailAtLast(addr, values);
    }
    for (int tries = 0; tries < kPageTries; ++tries) {
        if (tries > 0) HwFunc.DelayMs(kRetryGapMs);
        LoadPage(addr, values, true, prefix);
        Burst(entries, true);
        if (PollLast(wrValue) == kSuccess) return kSuccess;
    }
    return FailAtLast(addr, values);
}

int WordPage(std::uint32_t addr, std::span<const std::uint32_t> values) {
    const int n = static_cast<int>(values.size());
    const std::uint32_t last = addr + static_cast<std::uint32_t>(n) - 1;
    for (int tries = 0; tries < kPageTries; ++tries) {
        if (tries > 0) HwFunc.DelayMs(kRetryGapMs);
        LoadPage(addr, values, false, false);
        Burst(n, false);
        SetAddress(last);
        if (PollLast(values.back()) == kSuccess) {
            SetAddress(last + 1);
            return kSuccess;
        }
        SetAddress(addr);
    }
    return FailAtLast(addr, values);
}

// The protection switched on or off with the first page written again after
// the command: the cells at 0 .. page length - 1 (the run's page length) are
// read from socket 0 and sent behind the sequence in one burst.
int ProtectWithRewrite(bool on) {
    const auto n = static_cast<std::size_t>(std::max(PageLength(), 1));
    HwFunc.WrReg(kRegAddr0, 0);
    HwFunc.WrReg(kRegAddr1, 0);
    HwFunc.WrReg(kRegAddr2, 0);
    Select(SocketOf(0));
    HwFunc.WrReg(kRegControl, kCtlRead);
    HwFunc.WrReg(kRegMode, kModeRewriteRead);
    std::vector<std::uint32_t> page(n);
    for (auto& v : page) {
        v = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
        if (WordWide()) v |= static_cast<std::uint32_t>(HwFunc.RdReg(kRegDataHigh) & 0xFF) << 8;
    }
    HwFunc.WrReg(kRegMode, kModeIdle);
    HwFunc.WrReg(kRegControl, kCtlIdle);
    Select(kSocketsAll);
    const std::vector<Cycle>& cycles = on ? kProtectOn : kProtectOff;
    LoadCommand(cycles, true);
    for (std::size_t i = 0; i < n; ++i) {
        PushAddress(static_cast<std::uint32_t>(i));
        PushData(page[i]);
    }
    PushAddress(static_cast<std::uint32_t>(n - 1));
    if (WordWide())
        HwFunc.WrReg(kRegFifo, static_cast<int>(page.back() & 0xFF));
    else
        PushData(page.back());
    Burst(static_cast<int>(cycles.size() + n), true);
    if (WordWide()) SetAddress(static_cast<std::uint32_t>(n - 1));
    if (PollLast(page.back()) != kSuccess) {
        LogPrintfRed("Addr:%05Xh not rewritten after the protection command!", static_cast<std::uint32_t>(n - 1));
        return kFailure;
    }
    return kSuccess;
}

// ---- Entries ------------------------------------------------------------------

int Read(int type) {
    PageSocket s;
    if (s.Open(type) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegMode, kModeCount);
    // Both widths count from the range's first address (the word-wide
    // record too, so that a range inside the chip reads its own cells).
    SetAddress(ChipStart);
    SetBank(ChipStart);
    Select(SocketOf(OpState.SocketNo));
    HwFunc.WrReg(kRegControl, kCtlRead);
    CellReader r;
    r.width = WordWide() ? 16 : 8;
    r.SetAddress = SetBank;
    r.addrBlock = 0x10000;
    r.Issue = [](std::uint32_t) {
        auto v = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
        if (WordWide()) v |= static_cast<std::uint32_t>(HwFunc.RdReg(kRegDataHigh) & 0xFF) << 8;
        OpState.read_d = v;
        return kSuccess;
    };
    return WalkRead(DeviceRange(), r, type);
}

int Program() {
    if (const int r = CheckSetting(true); r != kSuccess) return r;
    if (!WordWide())
        OpState.AddrMod = pg.Tpwp >= 5000 && CurDev.PollMode == kPollFixedDelay ? 16 : 256;
    PageSocket s;
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    const bool protects = (CurDev.DevFlags & kFlagDataProtect) != 0;
    if (WordWide() && protects && ProtectWithRewrite(false) != kSuccess) return kFailure;
    SetAddress(ChipStart);
    SetBank(ChipStart);
    Select(kSocketsAll);
    CellWriter w;
    w.width = WordWide() ? 16 : 8;
    w.pageCells = PageLength();
    // The bank goes out for the first page and at each 64 KB boundary.
    w.SetAddress = SetBank;
    w.addrBlock = 0x10000;
    w.Page = WordWide() ? WordPage : BytePage;
    const int r = WalkProgram(DeviceRange(), w);
    if (r != kSuccess) return r;
    if (protects && DataProtectMode == (WordWide() ? 1 : 0)) return ProtectWithRewrite(WordWide());
    return kSuccess;
}

int Erase() {
    // The command gives no answer: the blank check after it tells.
    OpState.BlankChkAfterEra = 1;
    PageSocket s;
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    if (!WordWide()) {
        HwFunc.WrReg(kRegMode, kModeIdle);
        HwFunc.WrReg(kRegControl, kCtlIdle);
    }
    Select(kSocketsAll);
    LoadCommand(kChipErase, false);
    Burst(static_cast<int>(kChipErase.size()), true);
    HwFunc.DelayMs(WordWide() ? 20 : 100);
    return kSuccess;
}

// The records' entries.
int RdFlash8_1(int type) { return Read(type); }
int PgmFlash8_1() { return Program(); }
int EraFlash8_1() { return Erase(); }
int RdFlash16_5(int type) { return Read(type); }
int PgmFlash16_5() { return Program(); }
int EraFlash16_5() { return Erase(); }

const char* LockState(std::uint32_t v) {
    if (v == 0xFE) return "Lockout Deactivated.";
    if (v == 0xFF) return "Lockout Activated.";
    return "Unknown.";
}

// The option dialog's routines run outside an operation: the device's logic
// configuration goes in first when the programmer holds another one.
bool LogicLoaded() {
    if (CurLogic == static_cast<int>(CurDev.DownNo)) return true;
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) == 1) return true;
    CurLogic = -1;
    return false;
}

std::uint32_t ReadAt(std::uint32_t a) {
    SetAddress(a);
    return ReadCell();
}

}  // namespace

void ShowBootBlockLock_1() {
    if (!LogicLoaded()) return;
    std::uint32_t lower = 0, upper = 0;
    {
        PageSocket s;
        if (s.Open(kOpWrite) != kSuccess) return;
        HwFunc.WrReg(kRegMode, kModeIdle);
        HwFunc.WrReg(kRegControl, kCtlIdle);
        HwFunc.WrReg(kRegGate, kSocketsAll);
        LoadCommand(kIdEntry, false);
        Burst(static_cast<int>(kIdEntry.size()), true);
        HwFunc.DelayMs(20);
        const std::uint32_t mfg = ReadAt(0), dev = ReadAt(1);
        lower = ReadAt(2);
        HwFunc.WrReg(kRegAddr2, kUpperBank);
        upper = ReadAt(0xFFF2);
        DbgPrintf("Boot block status: id %02Xh %02Xh, lower %02Xh, upper %02Xh", mfg, dev, lower, upper);
        LoadCommand(kIdExit, false);
        Burst(static_cast<int>(kIdExit.size()), true);
        HwFunc.DelayMs(20);
    }
    LogPrintf("Lower(First) Boot Block: %s", LockState(lower));
    LogPrintf(" Upper(Last) Boot Block: %s", LockState(upper));
}

int ProtectBootBlock_1(int kind) {
    if (!LogicLoaded()) return kFailure;
    PageSocket s;
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegAddr2, 0);
    HwFunc.WrReg(kRegMode, kModeIdle);
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.WrReg(kRegGate, kSocketsAll);
    if (kind == 2) {
        LoadCommand(kLockLower, false);
    } else if (kind == 3) {
        LoadCommand(kLockUpper, false);
        // The last cycle's FFFFh lies in the top bank.
        HwFunc.WrReg(kRegAddr2, kUpperBank);
    } else {
        LoadCommand(kUnlock, false);
    }
    Burst(7, true);
    HwFunc.DelayMs(20);
    return kSuccess;
}

void RegisterPageWriteLatch() {
    for (int model : {0, 3}) {
        AlgoOverride& b = ParallelAlgoOverride(model, kAlgoByte);
        b.Read = RdFlash8_1;
        b.Program = PgmFlash8_1;
        b.Erase = EraFlash8_1;
        AlgoOverride& w = ParallelAlgoOverride(model, kAlgoWord);
        w.Read = RdFlash16_5;
        w.Program = PgmFlash16_5;
        w.Erase = EraFlash16_5;
    }
}

}  // namespace fennick
