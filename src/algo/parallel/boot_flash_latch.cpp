// Block-erase flash with status polling on the latch bus of models 0 and 3:
// flash with a command user interface (identifier 90h, byte program 10h or
// FBh, block erase 20h D0h, erase of all unlocked blocks A7h D0h, status
// 70h with bit 7 ready) and a programming-supply pin of its own.
//
// Records 21 and 36 write byte-wide parts (boot-block and uniform-block
// layouts by the device's SubAlgo, block-table rows 0 to 8; 99 erases each
// 64 KB block in turn, 100 erases all unlocked blocks after the unlock
// sequence) in the control values of the JEDEC flash families: 147 at power
// and rest, 211 idle, 221 command writes, 223 a status read, 219 (195 for
// one logic) the read loop. Record 25 sends the words of a word-wide part as
// two bytes on register 6 and record 54 writes them a page at a time into
// the part's write buffer; both in their own control values.
#include "algo/parallel/boot_flash_latch.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "algo/parallel/intel_commands.h"
#include "algo/parallel/jedec_latch.h"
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

namespace fennick {
namespace {

constexpr int kAlgoBoot = 21, kAlgoBootRetry = 36, kAlgoWordSerial = 25, kAlgoWordPage = 54;
constexpr int kOpWrite = 1;

// The latch-bus registers and the JEDEC flash families' control values.
using latch::kRegAddr0, latch::kRegAddr1, latch::kRegAddr2, latch::kRegGate, latch::kRegControl, latch::kRegData,
    latch::kRegOptions;
constexpr int kRegMode = latch::kRegReadMode;
constexpr int kSocketsNone = latch::kGateAllOff, kSocketsAll = latch::kGateAllOn;
constexpr int kPullCap = 33, kPullLow = 27;
constexpr int kRestLevel = 50;

// Records 21 and 36.
using latch::kCtlPower, latch::kCtlIdle, latch::kCtlWrite, latch::kCtlReadLoop;
constexpr int kCtlStatus = latch::kCtlRead;
constexpr int kCtlReadLoop312 = 195;  // the read loop of one logic configuration
constexpr int kModeSetup = 2, kModeRead = 3;
constexpr std::uint32_t kDownNoReadLoop195 = 312;
constexpr std::uint8_t kProgramByte = 0x10, kEraseUnlocked = 0xA7, kUnlockSetup = 0x47;
constexpr int kProgramReads = 1000;
constexpr int kBlockPolls = 120, kBlockPollsLong = 600, kUnlockedPolls = 300;
constexpr std::uint32_t kPollMs = 100;
constexpr int kSubAlgoEach64K = 99, kSubAlgoAllUnlocked = 100;

// Records 25 and 54.
constexpr int kCtlWordRest = 10, kCtlWordOn = 11, kCtlWordId = 9, kCtlWordWrite = 13, kCtlWordStatus = 15;
constexpr int kModeWordSetup = 4, kModeWordWrite = 6, kModeWordRead = 7, kModeWordBuffer = 15;
constexpr std::uint8_t kProgramWord = 0xFB;
constexpr int kWordStatusReads = 10, kBufferStatusReads = 100, kWordErasePolls = 900;
constexpr int kHighFlag = 0x10;

bool WordRecord() { return CurDev.Algo == kAlgoWordSerial || CurDev.Algo == kAlgoWordPage; }
int SocketOf(int n) { return latch::GateOnly(n); }

// ---- Block table of records 21 and 36 ---------------------------------------

// Boundaries in units of 256 bytes; count + 1 of them a row. The boot block's
// index is the row's second value and is not used by the erase.
struct BlockRow {
    int bootBlock;
    std::vector<std::uint32_t> bounds;
};

std::vector<std::uint32_t> Steps(std::uint32_t step, std::uint32_t end) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t b = 0; b <= end; b += step) v.push_back(b);
    return v;
}

const std::vector<BlockRow>& BootBlockTable() {
    static const std::vector<BlockRow> table{
        {0, {0x0, 0x40, 0x60, 0x80, 0x200, 0x400}},
        {4, {0x0, 0x200, 0x380, 0x3A0, 0x3C0, 0x400}},
        {0, {0x0, 0x40, 0x60, 0x80, 0x200, 0x400, 0x600, 0x800}},
        {6, {0x0, 0x200, 0x400, 0x600, 0x780, 0x7A0, 0x7C0, 0x800}},
        {0, {0x0, 0x40, 0x60, 0x80, 0x200, 0x400, 0x600, 0x800, 0xA00, 0xC00, 0xE00, 0x1000}},
        {10, {0x0, 0x200, 0x400, 0x600, 0x800, 0xA00, 0xC00, 0xE00, 0xF80, 0xFA0, 0xFC0, 0x1000}},
        {0, Steps(0x100, 0x1000)},
        {0, Steps(0x100, 0x2000)},
        {0, Steps(0x100, 0x800)},
    };
    return table;
}

// ---- Pins --------------------------------------------------------------------

struct SupplyPins {
    int vpp;    // programming supply
    int reset;  // reset/boot-unlock pin (records 21 and 36)
};

SupplyPins PinsByAdapter() {
    const std::uint32_t adt = CurDev.AdtNo;
    if (WordRecord()) return {adt == 80 ? 3 : 5, 0};
    switch (adt) {
        case 80: return {3, 46};
        case 234: return {15, 14};
        case 81: return {13, 12};
        case 0: return {36, 35};
        default: return {5, 9};
    }
}

// ---- The socket ----------------------------------------------------------------

// One entry's hold on the socket: its supplies and pins, switched off and the
// socket unpowered however the entry ends.
class BootSocket {
public:
    int Open(int op) {
        OpState.BlankChkAfterEra = 0;
        pins_ = PinsByAdapter();
        OpState.VCCP = op == kOpWrite ? pg.Vccp / 10 : (OpState.VCCV ? OpState.VCCV : kRestLevel);
        scope_.emplace([this] { Close(); });
        const int vpp = pg.Vpp / 10;
        if (WordRecord()) {
            HwFunc.SetPull(0, OpState.VCCP < kPullCap ? kPullLow : kPullCap);
        } else {
            HwFunc.SetPull(0, std::min(OpState.VCCP, kPullCap));
        }
        HwFunc.SetLevels(vpp, vpp, 0, 0);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(100);
        if (WordRecord()) {
            HwFunc.WrReg(kRegAddr0, 0);
            HwFunc.WrReg(kRegAddr1, 0);
            HwFunc.WrReg(kRegAddr2, HighFlag());
            HwFunc.WrReg(kRegGate, kSocketsNone);
            HwFunc.WrReg(kRegControl, kCtlWordRest);
            HwFunc.WrReg(kRegMode, kModeWordSetup);
            HwFunc.VccOnOff(1, OpState.VCCP);
            HwFunc.DelayMs(100);
            HwFunc.WrReg(kRegControl, kCtlWordOn);
            return kSuccess;
        }
        if (SubAlgo == 2 || SubAlgo == 3) HwFunc.WrReg(kRegOptions, 1);
        HwFunc.WrReg(kRegAddr0, 0);
        HwFunc.WrReg(kRegAddr1, 0);
        HwFunc.WrReg(kRegAddr2, 0);
        HwFunc.WrReg(kRegGate, kSocketsNone);
        HwFunc.WrReg(kRegControl, kCtlPower);
        HwFunc.WrReg(latch::kRegCycleMode, latch::kCycleModeNormal);
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(10);
        HwFunc.WrReg(kRegControl, kCtlIdle);
        HwFunc.WrReg(kRegMode, kModeSetup);
        return kSuccess;
    }

    // The supply pin, and the reset/unlock pin unless the device leaves it
    // alone.
    void PinsOn(bool reset) {
        HwFunc.VppPin(pins_.vpp, 1);
        vppOn_ = true;
        if (reset && pins_.reset && !(SubAlgo1 & 2)) {
            HwFunc.VppPin(pins_.reset, 1);
            resetOn_ = true;
        }
    }
    void PinsOff() {
        if (vppOn_) HwFunc.VppPin(pins_.vpp, 0);
        if (resetOn_) HwFunc.VppPin(pins_.reset, 0);
        vppOn_ = resetOn_ = false;
    }

    static int HighFlag() { return CurDev.Algo == kAlgoWordSerial && SubAlgo == 0 ? kHighFlag : 0; }

private:
    void Close() {
        PinsOff();
        if (WordRecord()) {
            HwFunc.WrReg(kRegControl, kCtlWordRest);
            HwFunc.WrReg(kRegGate, kSocketsNone);
        } else {
            HwFunc.WrReg(kRegAddr0, 0);
            HwFunc.WrReg(kRegAddr1, 0);
            HwFunc.WrReg(kRegAddr2, 0);
            HwFunc.WrReg(kRegGate, kSocketsNone);
            HwFunc.WrReg(kRegControl, kCtlPower);
        }
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.GndOnOff(0);
        if (WordRecord()) HwFunc.Reset();
    }

    SupplyPins pins_{};
    bool vppOn_ = false, resetOn_ = false;
    std::optional<PowerScope> scope_;
};

// ---- Records 21 and 36 ------------------------------------------------------------

std::uint32_t Status() {
    HwFunc.WrReg(kRegControl, kCtlStatus);
    const auto v = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
    HwFunc.WrReg(kRegControl, kCtlWrite);
    return v;
}

void Command(std::uint8_t c) { HwFunc.WrReg(kRegData, c); }

void Unlock() {
    Command(kUnlockSetup);
    HwFunc.WrReg(kRegAddr0, 0xFF);
    Command(kIntelConfirm);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegAddr0, 0);
}

// Each gang socket in turn until its status shows ready; the sockets are all
// enabled again when the last one is. Single-socket runs read without a
// select.
int WaitReady(int reads) {
    int socket = 0;
    for (int n = 0; n < reads; ++n) {
        if (GangIdx > 0) HwFunc.WrReg(kRegGate, SocketOf(socket));
        OpState.read_d = Status();
        if (!(OpState.read_d & kIntelReady)) continue;
        if (socket++ < GangIdx) continue;
        if (GangIdx > 0) HwFunc.WrReg(kRegGate, kSocketsAll);
        return kSuccess;
    }
    return kFailure;
}

// An erase's polls 100 ms apart with the elapsed time shown; the erase-error
// bit of any socket fails it. 1, -1 (not ready, or the error), 3 (a
// confirmed break).
int EraseWait(int polls) {
    int socket = 0;
    for (int n = 1; n <= polls; ++n) {
        if (const int w = ShowWaitTime(n); w != kSuccess) return w;
        HwFunc.DelayMs(kPollMs);
        HwFunc.WrReg(kRegGate, SocketOf(socket));
        OpState.read_d = Status();
        if (!(OpState.read_d & kIntelReady)) continue;
        if (IntelEraseFailed(static_cast<std::uint16_t>(OpState.read_d))) {
            LogPrintfRed(" Erase error (status %02Xh)!", OpState.read_d);
            return kFailure;
        }
        if (socket++ < GangIdx) continue;
        return kSuccess;
    }
    return kFailure;
}

int IdBootFlash_21() {
    BootSocket s;
    if (s.Open(2) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegGate, kSocketsAll);
    HwFunc.WrReg(kRegControl, kCtlWrite);
    Command(kIntelReadId);
    HwFunc.WrReg(kRegAddr0, 0);
    IdRd = static_cast<int>(Status());
    // The byte-mode reads of the word-wide part in its 44-pin package take
    // the device code at its word address 1.
    const bool byteModeWord = CurMfgName == "INTEL" && CurDevName.starts_with("PA28F800");
    HwFunc.WrReg(kRegAddr0, byteModeWord ? 2 : 1);
    IdRd2 = static_cast<int>(Status());
    if (byteModeWord) IdRd2 |= 0x8800;
    DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int RdBootFlash_21(int type) {
    BootSocket s;
    if (s.Open(type) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegGate, SocketOf(OpState.SocketNo));
    HwFunc.WrReg(kRegControl, CurDev.DownNo == kDownNoReadLoop195 ? kCtlReadLoop312 : kCtlReadLoop);
    HwFunc.WrReg(kRegMode, kModeRead);
    CellReader r;
    r.width = 8;
    // The read counts from the range's first address, wherever it starts.
    bool first = true;
    r.SetAddress = [&first](std::uint32_t a) {
        if (first) {
            HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
            HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
            first = false;
        }
        HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
    };
    r.addrBlock = 0x10000;
    r.Issue = [](std::uint32_t) {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
        return kSuccess;
    };
    return WalkRead(DeviceRange(), r, type);
}

int PgmBootFlash_21() {
    BootSocket s;
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    s.PinsOn(true);
    HwFunc.DelayMs(5);
    HwFunc.WrReg(kRegGate, kSocketsAll);
    HwFunc.WrReg(kRegControl, kCtlWrite);
    if (SubAlgo == kSubAlgoAllUnlocked) Unlock();
    bool first = true;
    CellWriter w;
    w.skipBlank = true;
    w.SetAddress = [&first](std::uint32_t a) {
        HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        if (first || (a & 0xFFFF) == 0) HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
        first = false;
    };
    w.addrBlock = 0x100;
    w.Cell = [](std::uint32_t a) {
        HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
        Command(kProgramByte);
        Command(static_cast<std::uint8_t>(OpState.pgm_d));
        return WaitReady(kProgramReads);
    };
    return WalkProgram(DeviceRange(), w);
}

int EraBootFlash_21() {
    const auto& table = BootBlockTable();
    const bool rowed = SubAlgo < table.size();
    if (!rowed && SubAlgo != kSubAlgoEach64K && SubAlgo != kSubAlgoAllUnlocked) {
        LogPrintfRed("No block layout for sub-algorithm %d of %s.", static_cast<int>(SubAlgo), CurDevName);
        return kFailure;
    }
    BootSocket s;
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    s.PinsOn(SubAlgo != kSubAlgoEach64K && SubAlgo != kSubAlgoAllUnlocked);
    HwFunc.DelayMs(1);
    if (SubAlgo == kSubAlgoAllUnlocked) {
        HwFunc.WrReg(kRegGate, kSocketsAll);
        HwFunc.WrReg(kRegControl, kCtlWrite);
        Unlock();
        Command(kEraseUnlocked);
        Command(kIntelConfirm);
        return EraseWait(kUnlockedPolls);
    }
    HwFunc.WrReg(kRegControl, kCtlWrite);
    const int polls = (SubAlgo1 & 1) ? kBlockPollsLong : kBlockPolls;
    // Blocks from 0, in units of 256 bytes: the row's, or one each 64 KB.
    std::vector<std::uint32_t> bounds =
        rowed ? table[SubAlgo].bounds : Steps(0x100, std::max<std::uint32_t>(CurDev.Size >> 16, 1) * 0x100);
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const std::uint32_t b = bounds[i], e = bounds[i + 1] - 1;
        OpState.CurAddr = b << 8;
        HwFunc.WrReg(kRegGate, kSocketsAll);
        HwFunc.WrReg(kRegAddr0, 0);
        HwFunc.WrReg(kRegAddr1, static_cast<int>(b & 0xFF));
        HwFunc.WrReg(kRegAddr2, static_cast<int>((b >> 8) & 0xFF));
        Command(kIntelEraseSetup);
        Command(kIntelConfirm);
        if (const int r = EraseWait(polls); r != kSuccess) return r;
        if (rowed) {
            if (i > 0) RemoveLogLines(1);
            LogPrintf(" Block Address %03X00h - %03XFFh Erase ok!  ", b, e);
        } else {
            LogPrintf(" Block Address %03X0000h - %03XFFFFh Erase ok!  ", b >> 8, b >> 8);
        }
    }
    return kSuccess;
}

// ---- Records 25 and 54 -------------------------------------------------------------

std::uint32_t WordByte() { return static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF); }

// Status reads until 80h, at most `reads`.
int WordStatusWait(int reads) {
    HwFunc.WrReg(kRegControl, kCtlWordStatus);
    int r = kFailure;
    for (int n = 0; n < reads && r != kSuccess; ++n) {
        OpState.read_d = WordByte();
        if (OpState.read_d == kIntelReady) r = kSuccess;
    }
    HwFunc.WrReg(kRegControl, kCtlWordWrite);
    return r;
}

// Register 1 for the first word and at 256-word boundaries, register 2 with
// the high-address flag for the first and at 64 K-word boundaries; with
// `fromStart`, register 0 for the first word too (a walk whose words do
// not each set it counts from the range's first word, wherever it starts).
struct WordAddress {
    void operator()(std::uint32_t a) {
        if (first && fromStart) HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
        HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        if (first || (a & 0xFFFF) == 0)
            HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF) + BootSocket::HighFlag());
        first = false;
    }
    bool fromStart = false;
    bool first = true;
};

int IdFlashFile_25() {
    BootSocket s;
    if (s.Open(2) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegAddr0, 0);
    HwFunc.WrReg(kRegAddr1, 0);
    HwFunc.WrReg(kRegControl, kCtlWordId);
    HwFunc.WrReg(kRegMode, kModeWordWrite);
    HwFunc.WrReg(kRegGate, kSocketsAll);
    auto id = [](int addr) {
        Command(kIntelReadId);
        HwFunc.WrReg(kRegAddr0, addr);
        HwFunc.WrReg(kRegControl, kCtlWordOn);
        const auto v = static_cast<int>(WordByte());
        HwFunc.WrReg(kRegControl, kCtlWordId);
        return v;
    };
    IdRd = id(0);
    IdRd2 = id(1);
    return kSuccess;
}

int ReadWords(int type) {
    BootSocket s;
    if (s.Open(type) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegMode, kModeWordRead);
    HwFunc.WrReg(kRegGate, kSocketsAll);
    WordAddress high{.fromStart = true};
    CellReader r;
    r.width = 16;
    r.SetAddress = [&high](std::uint32_t a) { high(a); };
    r.addrBlock = 0x100;
    r.Issue = [](std::uint32_t) {
        const std::uint32_t lo = WordByte();
        OpState.read_d = lo | (WordByte() << 8);
        return kSuccess;
    };
    return WalkRead(DeviceRange(), r, type);
}

int RdFlashFile_25(int type) { return ReadWords(type); }

// The word records' program set-up: the supply pin on, the write control and
// mode, every socket enabled.
int OpenWordProgram(BootSocket& s) {
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    s.PinsOn(false);
    HwFunc.Delay(100);
    HwFunc.WrReg(kRegControl, kCtlWordWrite);
    HwFunc.WrReg(kRegMode, kModeWordWrite);
    HwFunc.WrReg(kRegGate, kSocketsAll);
    return kSuccess;
}

int PgmFlashFile_25() {
    BootSocket s;
    if (OpenWordProgram(s) != kSuccess) return kFailure;
    WordAddress high;
    CellWriter w;
    w.width = 16;
    w.skipBlank = true;
    w.SetAddress = [&high](std::uint32_t a) { high(a); };
    w.addrBlock = 0x100;
    w.Cell = [](std::uint32_t a) {
        Command(kProgramWord);
        HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
        HwFunc.WrReg(kRegData, static_cast<int>(OpState.pgm_d & 0xFF));
        HwFunc.WrReg(kRegData, static_cast<int>((OpState.pgm_d >> 8) & 0xFF));
        return WordStatusWait(kWordStatusReads);
    };
    return WalkProgram(DeviceRange(), w);
}

// A word-wide erase: A7h D0h or 20h D0h sent, then the status polled 100 ms
// apart until 80h.
int WordEraseWait() {
    for (int n = 1; n <= kWordErasePolls; ++n) {
        if (const int w = ShowWaitTime(n); w != kSuccess) return w;
        HwFunc.DelayMs(kPollMs);
        Command(kIntelReadStatus);
        HwFunc.WrReg(kRegControl, kCtlWordStatus);
        OpState.read_d = WordByte();
        HwFunc.WrReg(kRegControl, kCtlWordWrite);
        if (OpState.read_d == kIntelReady) return kSuccess;
    }
    return kFailure;
}

int OpenWordErase(BootSocket& s) {
    if (s.Open(kOpWrite) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegAddr0, 0);
    HwFunc.WrReg(kRegAddr1, 0);
    HwFunc.WrReg(kRegControl, kCtlWordWrite);
    HwFunc.WrReg(kRegMode, kModeWordWrite);
    s.PinsOn(false);
    HwFunc.Delay(100);
    HwFunc.WrReg(kRegGate, kSocketsAll);
    return kSuccess;
}

int EraFlashFile_25() {
    BootSocket s;
    if (OpenWordErase(s) != kSuccess) return kFailure;
    const int halves = SubAlgo == 1 ? 2 : 1;
    for (int h = 0; h < halves; ++h) {
        HwFunc.WrReg(kRegAddr2, (h << 4) + BootSocket::HighFlag());
        Command(kEraseUnlocked);
        Command(kIntelConfirm);
        if (const int r = WordEraseWait(); r != kSuccess) return r;
    }
    return kSuccess;
}

int RdFlashPage_54(int type) { return ReadWords(type); }

int PgmFlashPage_54() {
    if (pg.Page == 0) {
        LogPrintfRed("No page length for %s.", CurDevName);
        return kFailure;
    }
    BootSocket s;
    if (OpenWordProgram(s) != kSuccess) return kFailure;
    WordAddress high{.fromStart = true};
    CellWriter w;
    w.width = 16;
    w.pageCells = static_cast<int>(pg.Page);
    w.SetAddress = [&high](std::uint32_t a) { high(a); };
    w.addrBlock = 0x100;
    w.Page = [](std::uint32_t, std::span<const std::uint32_t> words) {
        Command(kIntelWriteBuffer);
        WordStatusWait(kBufferStatusReads);  // the buffer's answer is not needed
        HwFunc.WrReg(kRegData, static_cast<int>((words.size() * 2 - 1) & 0xFF));
        HwFunc.WrReg(kRegMode, kModeWordBuffer);
        for (std::uint32_t v : words) {
            HwFunc.WrReg(kRegData, static_cast<int>(v & 0xFF));
            HwFunc.WrReg(kRegData, static_cast<int>((v >> 8) & 0xFF));
        }
        HwFunc.WrReg(kRegMode, kModeWordWrite);
        Command(kIntelConfirm);
        return WordStatusWait(kBufferStatusReads);
    };
    return WalkProgram(DeviceRange(), w);
}

int EraFlashPage_54() {
    BootSocket s;
    if (OpenWordErase(s) != kSuccess) return kFailure;
    for (int j = 0; j < 2; ++j) {
        for (int k = 0; k < 32; ++k) {
            OpState.CurAddr = static_cast<std::uint32_t>((32 * j + k) << 15);
            LogPrintf(" Block #%02d ..", 32 * j + k);
            HwFunc.WrReg(kRegAddr1, (k << 7) & 0xFF);
            HwFunc.WrReg(kRegAddr2, (k >> 1) | (j << 4));
            Command(kIntelEraseSetup);
            Command(kIntelConfirm);
            if (const int r = WordEraseWait(); r != kSuccess) return r;
            RemoveLogLines(1);
        }
    }
    return kSuccess;
}

struct Record {
    int algo, group;
    int (*readId)();
    int (*read)(int);
    int (*program)();
    int (*erase)();
};
constexpr Record kRecords[] = {
    {kAlgoBoot, 2, IdBootFlash_21, RdBootFlash_21, PgmBootFlash_21, EraBootFlash_21},
    {kAlgoBootRetry, 3, IdBootFlash_21, RdBootFlash_21, PgmBootFlash_21, EraBootFlash_21},
    {kAlgoWordSerial, 2, IdFlashFile_25, RdFlashFile_25, PgmFlashFile_25, EraFlashFile_25},
    {kAlgoWordPage, 10, nullptr, RdFlashPage_54, PgmFlashPage_54, EraFlashPage_54},
};

}  // namespace

void RegisterBootFlashLatch() {
    for (const Record& rec : kRecords) {
        AlgoRecord r;
        r.Group = rec.group;
        if (rec.readId) r.ReadId = rec.readId;
        r.Read = rec.read;
        r.Program = rec.program;
        r.Erase = rec.erase;
        AddAlgoRecord(AlgoTableId::Main, rec.algo, r);
    }
}

}  // namespace fennick
