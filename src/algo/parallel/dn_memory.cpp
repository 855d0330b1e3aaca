// Memory-bus algorithms of the Dunmere. While one of these devices is
// selected, its logic image gives the programmer's registers 0-7 a bus:
// 0-2 the address, 3 the socket enables (active low), 4 the bus control, 5
// the mode (the counting modes step the address after each data transfer),
// 6 and 7 the data bytes. A page is sent from its start address once; the
// logic counts through it.
#include "algo/parallel/dn_memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/parallel/register_bus_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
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

constexpr int kAlgoByte = 1, kAlgoWord = 5, kAlgoFlash = 80;
constexpr int kOpPgm = 1, kOpRd = 2;

constexpr int kRegAddr0 = 0, kRegAddr1 = 1, kRegAddr2 = 2, kRegSocket = 3, kRegControl = 4, kRegMode = 5, kRegData = 6,
              kRegDataHigh = 7;
constexpr int kSocketsNone = 255, kSocketsAll = 0;
constexpr int kCtlIdle = 31, kCtlRead = 15, kCtlWrite = 25, kCtlFlashWrite = 0x81, kCtlFlashStatus = 0x83;
constexpr int kModePoll = 0, kModeCount = 9, kModeFlashWrite = 2, kModeFlashRead = 3, kModePageBack = 1;

// The device option bit of the parts with software data protection.
constexpr std::uint32_t kSdpOption = 0x40;
// The byte-wide layout whose logic takes bit 5 of register 1 as well.
constexpr int kDownNoA13High = 5;
constexpr char kPageRewriteDevice[] = "AT28HC256E";
constexpr std::size_t kMaxRewritePage = 516;

constexpr int kPollDataPolling = 7, kPollFixedDelay = 6;
constexpr int kPageAttempts = 5;
constexpr int kCompletionReads = 30;  // 1 ms apart
constexpr int kStatusReads = 1000;    // word program of the flash
constexpr int kErasePolls = 120;      // 100 ms apart, a block
constexpr std::uint32_t kErasePollMs = 100;
constexpr std::uint32_t kStatusReady = 0x80, kStatusEraseError = 0x20, kStatusProgramError = 0x10, kStatusVppLow = 0x08;
constexpr int kFlashVppSocketPin = 5;
constexpr int kFlashVppChannel = 1;
constexpr int kFlashReadVpp = 30;  // 3.0 V on the programming supply while reading

// ---- Command table ------------------------------------------------------

struct BusPair {
    std::uint16_t address;
    std::uint8_t data;
};
struct DnCommand {
    int start;  // position of the command in the table
    std::vector<BusPair> pairs;
};

const DnCommand DnCmdTable[] = {
    {0, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}}},  // protection on (protected write)
    {6, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x20}}},
    {18, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x10}}},
    {42, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xF0}}},  // reset to read mode
    {48,
     {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x40}, {0x0000, 0x00}}},
    {62,
     {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x40}, {0xFFFF, 0xFF}}},
    {76,
     {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x40}, {0x2AAA, 0xAA}}},
    {90, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x90}}},  // identifier mode
};
constexpr int kCmdProtectOn = 0, kCmdProtectOff = 6, kCmdChipErase = 18, kCmdReset = 42, kCmdLockLower = 48,
              kCmdLockUpper = 62, kCmdUnlockForm = 76, kCmdAutoselect = 90;

const DnCommand& Command(int start) {
    for (const DnCommand& c : DnCmdTable)
        if (c.start == start) return c;
    return DnCmdTable[0];  // the starts above are all the code uses
}

// ---- Block table of the flash ---------------------------------------------

// Block boundaries in units of 128 words, the last one the end of the device.
struct DnBlocks {
    std::vector<std::uint32_t> bounds;
};

std::vector<std::uint32_t> Every(std::uint32_t step, std::uint32_t end) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t b = 0; b <= end; b += step) v.push_back(b);
    return v;
}

const std::vector<DnBlocks>& DnBlockTable() {
    static const std::vector<DnBlocks> table{
        {{0, 64, 96, 128, 512, 1024}},
        {{0, 512, 896, 928, 960, 1024}},
        {{0, 64, 96, 128, 512, 1024, 1536, 2048}},
        {{0, 512, 1024, 1536, 1920, 1952, 1984, 2048}},
        {{0, 64, 96, 128, 512, 1024, 1536, 2048, 2560, 3072, 3584, 4096}},
        {{0, 512, 1024, 1536, 2048, 2560, 3072, 3584, 3968, 4000, 4032, 4096}},
        {Every(256, 4096)},
        {Every(256, 8192)},
        {Every(256, 2048)},
    };
    return table;
}

// ---- Bus access -----------------------------------------------------------

bool WordWide() { return CurDev.Algo != kAlgoByte; }

void SetAddress(std::uint32_t a) {
    HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
    int high = static_cast<int>((a >> 8) & 0xFF);
    if (!WordWide() && CurDev.DownNo == kDownNoA13High) high |= 0x20;
    HwFunc.WrReg(kRegAddr1, high);
    HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
}

void SetLowAddress(std::uint32_t a) {
    HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
    int high = static_cast<int>((a >> 8) & 0xFF);
    if (!WordWide() && CurDev.DownNo == kDownNoA13High) high |= 0x20;
    HwFunc.WrReg(kRegAddr1, high);
}

void WriteCell(std::uint32_t v) {
    if (WordWide()) HwFunc.WrReg(kRegDataHigh, static_cast<int>((v >> 8) & 0xFF));
    HwFunc.WrReg(kRegData, static_cast<int>(v & 0xFF));
}

std::uint32_t ReadCell() {
    const auto lo = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
    if (!WordWide()) return lo;
    return lo | (static_cast<std::uint32_t>(HwFunc.RdReg(kRegDataHigh) & 0xFF) << 8);
}

// A command of the table as bus writes: bytes, or words with the byte doubled.
void SendCommand(int start) {
    HwFunc.WrReg(kRegControl, kCtlWrite);
    for (const BusPair& p : Command(start).pairs) {
        SetLowAddress(p.address);
        WriteCell(WordWide() ? (p.data | (p.data << 8)) : p.data);
    }
    HwFunc.WrReg(kRegControl, kCtlIdle);
}

// ---- Power ----------------------------------------------------------------

void EepromPowerDown() {
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.WrReg(kRegMode, kModePoll);
    HwFunc.WrReg(kRegSocket, kSocketsNone);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
}

void FlashPowerDown() {
    HwFunc.SetLevel(kFlashVppChannel, 0);
    HwFunc.VppPin(kFlashVppSocketPin, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    // Ground and drivers too: nothing stays switched after the operation.
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
}

// The socket, powered for one operation and down however it ends.
class DnSocket {
public:
    // Records 1 and 5 (and the lockout commands).
    int OpenEeprom(int op) {
        if (!GroundRegisterBusSocket(scope_, EepromPowerDown, op == kOpPgm, 50)) return kFailure;
        HwFunc.WrReg(kRegSocket, kSocketsNone);
        HwFunc.WrReg(kRegControl, kCtlIdle);
        HwFunc.WrReg(kRegMode, kModePoll);
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(20);
        return kSuccess;
    }

    // Record 80.
    int OpenFlash(int op) {
        OpState.BlankChkAfterEra = 0;
        if (!GroundRegisterBusSocket(scope_, FlashPowerDown, op == kOpPgm, 0)) return kFailure;
        HwFunc.WrReg(kRegAddr0, 0);
        HwFunc.WrReg(kRegAddr1, 0);
        HwFunc.WrReg(kRegAddr2, 0);
        HwFunc.WrReg(kRegControl, kCtlFlashStatus);
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(10);
        HwFunc.VppPin(kFlashVppSocketPin, 1);
        HwFunc.SetLevel(kFlashVppChannel, op == kOpPgm ? pg.Vpp / 10 : kFlashReadVpp);
        HwFunc.DelayMs(1);
        return kSuccess;
    }

private:
    std::optional<PowerScope> scope_;
};

int SocketEnable(int socket) { return ~(1 << socket) & 0xFF; }

// ---- Records 1 and 5 --------------------------------------------------------

int PageCount() {
    if (CurDev.PollMode == kPollFixedDelay && pg.Tpwp != 0) return 1;
    return std::max<int>(pg.Page, 1);
}

// Cells of a read walk, from a start address that is always sent in full.
int ReadWalk(int type) {
    CellReader r;
    r.width = WordWide() ? 16 : 8;
    r.SetAddress = SetAddress;
    r.addrBlock = 0x10000;
    r.Issue = [](std::uint32_t) {
        OpState.read_d = ReadCell();
        return kSuccess;
    };
    return WalkRead(DeviceRange(), r, type);
}

int ReadEeprom(int type) {
    DnSocket s;
    if (s.OpenEeprom(WordWide() ? kOpRd : type) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegMode, kModeCount);
    // The logic counts from where the range starts, in either width.
    SetAddress(ChipStart);
    HwFunc.WrReg(kRegSocket, SocketEnable(OpState.SocketNo));
    if (WordWide()) HwFunc.WrReg(kRegControl, kCtlRead);
    return ReadWalk(type);
}

void PageWrite(std::uint32_t addr, std::span<const std::uint32_t> values, bool prefix) {
    if (prefix) SendCommand(kCmdProtectOn);
    SetAddress(addr);
    HwFunc.WrReg(kRegControl, kCtlWrite);
    for (std::uint32_t v : values) WriteCell(v);
    HwFunc.WrReg(kRegControl, kCtlIdle);
}

// The index of the first cell that differs from the buffer, or -1.
int PageMismatch(std::uint32_t addr, std::span<const std::uint32_t> values) {
    SetAddress(addr);
    for (std::size_t i = 0; i < values.size(); ++i) {
        OpState.read_d = ReadCell();
        if (OpState.read_d != values[i]) {
            DbgPrintf("Addr:%05Xh read %04Xh, buffer %04Xh", addr + static_cast<std::uint32_t>(i), OpState.read_d,
                      values[i]);
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A page that failed: CurAddr and Cur name its cell for the report.
int FailAt(std::uint32_t addr, int index) {
    OpState.CurAddr = addr + static_cast<std::uint32_t>(index);
    OpState.Cur += index * OpState.BuffInc;
    return kFailure;
}

// DATA polling on the page's last cell, socket by socket.
int CompletionWait(std::uint32_t lastAddr, std::uint32_t lastValue) {
    HwFunc.WrReg(kRegMode, kModePoll);
    SetAddress(lastAddr);
    int result = kSuccess;
    for (int i = 0; i <= GangIdx && result == kSuccess; ++i) {
        HwFunc.WrReg(kRegSocket, SocketEnable(i));
        result = kFailure;
        for (int n = 0; n < kCompletionReads; ++n) {
            HwFunc.DelayMs(1);
            if (ReadCell() == lastValue) {
                result = kSuccess;
                break;
            }
        }
    }
    HwFunc.WrReg(kRegSocket, kSocketsAll);
    HwFunc.WrReg(kRegMode, kModeCount);
    return result;
}

int WritePageRetried(std::uint32_t addr, std::span<const std::uint32_t> values, bool prefix) {
    const int last = static_cast<int>(values.size()) - 1;
    int failing = last;  // a page that never completes names the cell it polled
    for (int attempt = 0; attempt < kPageAttempts; ++attempt) {
        PageWrite(addr, values, prefix);
        failing = last;
        if (CompletionWait(addr + static_cast<std::uint32_t>(last), values.back()) == kSuccess) {
            failing = PageMismatch(addr, values);
            if (failing < 0) return kSuccess;
            HwFunc.DelayMs(100);
        }
    }
    return FailAt(addr, failing);
}

int ProgramPage(std::uint32_t addr, std::span<const std::uint32_t> values) {
    const bool prefix = (CurDev.Option & kSdpOption) != 0;
    if (CurDev.PollMode == kPollFixedDelay) {
        PageWrite(addr, values, prefix);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        const int failing = PageMismatch(addr, values);
        return failing < 0 ? kSuccess : FailAt(addr, failing);
    }
    return WritePageRetried(addr, values, prefix);
}

// The part whose protection goes off only with its first page rewritten
// after the command: the page is read back from the chip and written again.
int RewriteFirstPage() {
    HwFunc.WrReg(kRegAddr0, 0);
    HwFunc.WrReg(kRegAddr1, 0);
    HwFunc.WrReg(kRegAddr2, 0);
    HwFunc.WrReg(kRegSocket, 254);
    HwFunc.WrReg(kRegControl, kCtlRead);
    HwFunc.WrReg(kRegMode, kModePageBack);
    std::vector<std::uint32_t> page(std::min<std::size_t>(static_cast<std::size_t>(PageCount()), kMaxRewritePage));
    for (auto& v : page) v = ReadCell();
    HwFunc.WrReg(kRegMode, kModePoll);
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.WrReg(kRegSocket, kSocketsAll);
    HwFunc.WrReg(kRegControl, kCtlWrite);
    SendCommand(kCmdProtectOff);
    HwFunc.WrReg(kRegMode, kModeCount);
    SetAddress(0);
    HwFunc.WrReg(kRegControl, kCtlWrite);
    for (std::uint32_t v : page) WriteCell(v);
    // The last byte once more, at its own address.
    OpState.pgm_d = page.back();
    SetAddress(static_cast<std::uint32_t>(page.size()) - 1);
    WriteCell(OpState.pgm_d);
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.DelayMs(20);
    return kSuccess;
}

int ProgramEeprom() {
    if (!WordWide()) OpState.AddrMod = pg.Tpwp > 4999 && CurDev.PollMode == kPollFixedDelay ? 16 : 256;
    DnSocket s;
    if (s.OpenEeprom(kOpPgm) != kSuccess) return kFailure;
    // Both widths count from the page's start address.
    HwFunc.WrReg(kRegMode, kModeCount);
    SetAddress(ChipStart);
    HwFunc.WrReg(kRegSocket, kSocketsAll);

    // The cells of the first page sent, kept for the write after protection off.
    std::vector<std::uint32_t> firstPage;
    CellWriter w;
    w.width = WordWide() ? 16 : 8;
    w.pageCells = PageCount();
    w.Page = [&firstPage](std::uint32_t addr, std::span<const std::uint32_t> values) {
        if (firstPage.empty()) firstPage.assign(values.begin(), values.end());
        return ProgramPage(addr, values);
    };
    const int result = WalkProgram(DeviceRange(), w);
    if (result != kSuccess) return result;

    if ((CurDev.Option & kSdpOption) && DataProtectMode == 0) {
        if (!WordWide() && CurDevName == kPageRewriteDevice) return RewriteFirstPage();
        // Protection off takes a write after the command: the first page of
        // the range just programmed, with the values it now holds. The whole
        // page, because a sector flash replaces every cell of the sector that
        // the write leaves out with FFh.
        SendCommand(kCmdProtectOff);
        const int r = WritePageRetried(ChipStart, firstPage, false);
        if (r != kSuccess) LogPrintfRed("Addr:%05Xh not rewritten after protection off!", OpState.CurAddr);
        return r;
    }
    return kSuccess;
}

int EraseEeprom() {
    DnSocket s;
    if (!WordWide()) {
        // The command gives no answer; the blank check after it tells.
        OpState.BlankChkAfterEra = 1;
        if (s.OpenEeprom(kOpPgm) != kSuccess) return kFailure;
        HwFunc.WrReg(kRegSocket, kSocketsAll);
        SendCommand(kCmdChipErase);
        HwFunc.DelayMs(20);
        return kSuccess;
    }
    OpState.BlankChkAfterEra = 1;
    if (s.OpenEeprom(kOpPgm) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegSocket, kSocketsAll);
    SendCommand(kCmdChipErase);
    return CompletionWait(0, 0xFFFF);
}

// ---- Record 80 ----------------------------------------------------------------

std::uint32_t FlashStatus() {
    HwFunc.WrReg(kRegControl, kCtlFlashStatus);
    const auto status = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
    HwFunc.WrReg(kRegControl, kCtlFlashWrite);
    return status;
}

int ReadFlash(int type) {
    DnSocket s;
    if (s.OpenFlash(kOpRd) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegMode, kModeFlashRead);
    HwFunc.WrReg(kRegSocket, SocketEnable(OpState.SocketNo));
    HwFunc.WrReg(kRegControl, kCtlRead);
    return ReadWalk(type);
}

int ProgramFlash() {
    DnSocket s;
    if (s.OpenFlash(kOpPgm) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegMode, kModeFlashWrite);
    HwFunc.WrReg(kRegControl, kCtlFlashWrite);
    std::int64_t high = -1;  // address bits 8-23 last sent
    CellWriter w;
    w.width = 16;
    w.skipBlank = true;  // an erased word needs no bus cycle
    w.Cell = [&high](std::uint32_t a) {
        // The first word sends its whole address, wherever the range starts.
        if (static_cast<std::int64_t>(a >> 8) != high) {
            HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
            HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
            high = a >> 8;
        }
        HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
        HwFunc.WrReg(kRegData, 0x10);
        HwFunc.WrReg(kRegDataHigh, static_cast<int>((OpState.pgm_d >> 8) & 0xFF));
        HwFunc.WrReg(kRegData, static_cast<int>(OpState.pgm_d & 0xFF));
        for (int n = 0; n < kStatusReads; ++n) {
            OpState.read_d = FlashStatus();
            if (!(OpState.read_d & kStatusReady)) continue;
            if (OpState.read_d & (kStatusProgramError | kStatusVppLow)) {
                LogPrintfRed("Addr:%05Xh program error (status %02Xh)!", a, OpState.read_d);
                return kFailure;
            }
            return kSuccess;
        }
        LogPrintfRed("Addr:%05Xh not ready after %d status reads!", a, kStatusReads);
        return kFailure;
    };
    return WalkProgram(DeviceRange(), w);
}

int EraseFlash() {
    const auto& table = DnBlockTable();
    if (SubAlgo >= table.size()) {
        LogPrintfRed("No block layout for sub-algorithm %d of %s.", static_cast<int>(SubAlgo), CurDevName);
        return kFailure;
    }
    DnSocket s;
    if (s.OpenFlash(kOpPgm) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegMode, kModeFlashWrite);
    HwFunc.WrReg(kRegControl, kCtlFlashWrite);
    const auto& bounds = table[SubAlgo].bounds;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const std::uint32_t b = bounds[i] / 2, e = bounds[i + 1] / 2;  // units of 256 words
        HwFunc.WrReg(kRegAddr0, 0);
        HwFunc.WrReg(kRegAddr1, static_cast<int>(b & 0xFF));
        HwFunc.WrReg(kRegAddr2, static_cast<int>((b >> 8) & 0xFF));
        HwFunc.WrReg(kRegData, 0x20);
        HwFunc.WrReg(kRegData, 0xD0);
        bool done = false;
        for (int n = 1; n <= kErasePolls && !done; ++n) {
            const int wait = ShowWaitTime(n);
            if (wait != kSuccess) return wait;
            HwFunc.DelayMs(kErasePollMs);
            OpState.read_d = FlashStatus();
            done = (OpState.read_d & kStatusReady) != 0;
        }
        if (!done) {
            LogPrintfRed(" Block Address %03X00h - %03XFFh not erased after %d s!", b, e - 1,
                         kErasePolls * kErasePollMs / 1000);
            return kFailure;
        }
        if (OpState.read_d & (kStatusEraseError | kStatusVppLow)) {
            LogPrintfRed(" Block Address %03X00h - %03XFFh erase error (status %02Xh)!", b, e - 1, OpState.read_d);
            return kFailure;
        }
        LogPrintf(" Block Address %03X00h - %03XFFh Erase ok!  ", b, e - 1);
    }
    return kSuccess;
}

// ---- Boot-block lockout -----------------------------------------------------

const char* LockState(std::uint32_t v) {
    if (v == 254) return "Lockout Deactivated.";
    if (v == 255) return "Lockout Activated.";
    return "Unknown.";
}

std::uint32_t ReadByteAt(std::uint32_t addr) {
    SetLowAddress(addr);
    HwFunc.WrReg(kRegControl, kCtlRead);
    const auto v = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
    HwFunc.WrReg(kRegControl, kCtlIdle);
    return v;
}

}  // namespace

// The lockout routines run from the option dialog, outside an operation:
// the read supply is the device's own, not what the last operation left.
void ActBootLockoutDn(int type) {
    OpState.VCCV = pg.VccN;
    DnSocket s;
    if (s.OpenEeprom(kOpPgm) != kSuccess) return;
    HwFunc.WrReg(kRegAddr2, 0);
    HwFunc.WrReg(kRegSocket, kSocketsAll);
    if (type == 2) {
        SendCommand(kCmdLockLower);
    } else if (type == 3) {
        SendCommand(kCmdLockUpper);
        HwFunc.WrReg(kRegAddr2, 15);
    } else {
        SendCommand(kCmdUnlockForm);
    }
    HwFunc.DelayMs(20);
}

void RdBootLockoutDn() {
    std::uint32_t lower = 0, upper = 0;
    OpState.VCCV = pg.VccN;
    {
        DnSocket s;
        if (s.OpenEeprom(kOpRd) != kSuccess) return;
        HwFunc.WrReg(kRegAddr2, 0);
        HwFunc.WrReg(kRegSocket, kSocketsAll);
        SendCommand(kCmdAutoselect);
        HwFunc.DelayMs(20);
        const std::uint32_t mfg = ReadByteAt(0), dev = ReadByteAt(1);
        lower = ReadByteAt(2);
        HwFunc.WrReg(kRegAddr2, 15);
        upper = ReadByteAt(0xFFF2);
        DbgPrintf("Boot block status: id %02Xh %02Xh, lower %02Xh, upper %02Xh", mfg, dev, lower, upper);
        HwFunc.WrReg(kRegAddr2, 0);
        SendCommand(kCmdReset);
        HwFunc.DelayMs(20);
    }
    LogPrintf("Lower(First) Boot Block: %s", LockState(lower));
    LogPrintf(" Upper(Last) Boot Block: %s", LockState(upper));
}

void RegisterDnMemory() {
    for (int algo : {kAlgoByte, kAlgoWord}) {
        AlgoRecord r;
        r.Option = DevOptionRoutine(algo);
        AddAlgoRecord(AlgoTableId::Main, algo, r);
        AlgoOverride& o = ParallelAlgoOverride(1, algo);
        o.Read = ReadEeprom;
        o.Program = ProgramEeprom;
        o.Erase = EraseEeprom;
    }
    AlgoRecord flash;
    flash.Read = ReadFlash;
    flash.Program = ProgramFlash;
    flash.Erase = EraseFlash;
    AddAlgoRecord(AlgoTableId::Main, kAlgoFlash, flash);
}

}  // namespace fennick
