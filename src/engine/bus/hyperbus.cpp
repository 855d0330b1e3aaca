#include "engine/bus/hyperbus.h"

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/bus_steps.h"
#include "engine/bus/spi_common.h"
#include "engine/data_steps.h"
#include "engine/dumps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

CSpiHb hb;

namespace {

using namespace busreg;

// Unlock cycles and commands of the JEDEC command set, on word addresses.
constexpr std::uint32_t kUnlockAddr1 = 0x555, kUnlockAddr2 = 0x2AA;
constexpr int kUnlockData1 = 0xAA, kUnlockData2 = 0x55;
constexpr int kCmdReset = 0xF0;
constexpr int kCmdIdEntry = 0x90;
constexpr int kCmdStatusRead = 0x70;
constexpr int kCmdWordProgram = 0xA0;
constexpr int kCmdWriteBuffer = 0x25;
constexpr int kCmdProgramBuffer = 0x29;
constexpr int kCmdEraseSetup = 0x80;
constexpr int kCmdSectorErase = 0x30;
constexpr int kCmdC8 = 0xC8;
constexpr std::uint32_t kIdAddr = 2048;  // start of the identifier words
constexpr int kStatusReady = 0x80;
constexpr int kStatusWords = 10;  // a status read takes this many words after the latency
constexpr std::uint32_t kResetDelay = 400;
constexpr std::uint32_t kC8WaitMs = 500;
// The engine's own status polling runs at divider 2; the bus then goes back to 1.
constexpr int kPollDivider = 2, kRunDivider = 1;

constexpr int kReadPage = 0x8000;
constexpr std::uint32_t kAddrMod = 0x10000;
constexpr int kSecondSupplyPin = 18;
constexpr int kSecondSupplyA = 1, kSecondSupplyB = 2;

// Pin table: socket pin and function code. DQ0..DQ7 also feed data inputs 0..7.
struct HbPin {
    std::uint8_t pin;
    std::uint8_t code;
};
constexpr std::array<HbPin, 19> kPinTable{{
    {31, 3},         {24, 4},         {25, 5},         {17, 6},      {30, 7}, {29, 8}, {28, 9}, {27, 10},  // DQ0..DQ7
    {32, kFnHbCtl0}, {21, kFnHbCtl1}, {23, kFnHbCtl2},                // bus clock and control
    {19, kFnHigh},                                                    // RESET#
    {18, kFnHigh},   {45, kFnHigh},   {26, kFnLow},    {44, kFnLow},  // held
    {20, kFnSpare},  {5, kFnSpare},   {22, kFnSpare},
}};
constexpr int kDqCount = 8;
constexpr int kResetSlot = 11;

void WrReg(int reg, int value) { HwFunc.WrReg(reg, value & 0xFF); }

}  // namespace

CSpiHb::CSpiHb() { Pins.fill(kNoPin); }

void CSpiHb::SetPinFunc(int pin, int code) { SetEnginePinFunc(pin, code); }

void CSpiHb::SetPinMap() {
    for (std::size_t i = 0; i < kPinTable.size(); ++i) {
        Pins[i] = kPinTable[i].pin;
        SetPinFunc(kPinTable[i].pin, kPinTable[i].code);
        if (i < kDqCount) {
            // DQk feeds data input k.
            WrReg(kPinSelect, kDataInput0 + static_cast<int>(i));
            WrReg(kPinFunc, kPinTable[i].pin - 1);
        }
    }
}

// The word address and data registers are those of the register engine.
void CSpiHb::SetAddr32(std::uint32_t a) { fennick::SetAddr32(a); }

void CSpiHb::WrData16(std::uint16_t word) {
    WrReg(kHbDataHigh, word >> 8);
    WrReg(kHbDataLow, word);
}

void CSpiHb::WrWord(std::uint32_t wordAddr, std::uint16_t word) { WrAddr32Data16(wordAddr, word); }

void CSpiHb::CmdUnlock(std::uint32_t wordAddr, int cmd) {
    WrWord(kUnlockAddr1, kUnlockData1);
    WrWord(kUnlockAddr2, kUnlockData2);
    WrWord(wordAddr, static_cast<std::uint16_t>(cmd));
}

void CSpiHb::Cmd(int cmd) { CmdUnlock(kUnlockAddr1, cmd); }

int CSpiHb::RdWords(int n) {
    Data = nullptr;
    if (n <= 0) return -1;
    const int total = n + Latency;  // the engine counts words, latency included
    for (int shift = 0; shift < 24; shift += 8) WrReg(kReadLen, (total - 1) >> shift);
    WrReg(kReadStart, kReadStartNormal);
    if (USB_RdRom(total * 2) != 1) return -1;
    const auto rb = UsbRbData();
    if (rb.size() < static_cast<std::size_t>(total) * 2) return -1;
    Data = rb.data() + static_cast<std::size_t>(Latency) * 2;
    return 1;
}

std::uint16_t CSpiHb::Word(int k) const {
    if (!Data || k < 0) return 0;
    return static_cast<std::uint16_t>(Data[2 * k] | (Data[2 * k + 1] << 8));
}

std::span<const std::uint8_t> CSpiHb::Bytes(int words) const {
    if (!Data || words <= 0) return {};
    return {Data, static_cast<std::size_t>(words) * 2};
}

const std::uint8_t* CSpiHb::RdAt(std::uint32_t wordAddr, int n) {
    SetAddr32(wordAddr);
    return RdWords(n) == 1 ? Data : nullptr;
}

const std::uint8_t* CSpiHb::CmdRd(int cmd, std::uint32_t wordAddr, int n) {
    Cmd(cmd);
    return RdAt(wordAddr, n);
}

int CSpiHb::CmdWrWords(int cmd, std::uint32_t wordAddr, std::span<const std::uint16_t> words) {
    Cmd(cmd);
    for (std::size_t i = 0; i < words.size(); ++i) WrWord(wordAddr + static_cast<std::uint32_t>(i), words[i]);
    return WaitReady(500, 0, 0);
}

int CSpiHb::CmdWrWord(int cmd, std::uint32_t wordAddr, std::uint16_t word) {
    const std::uint16_t one[1] = {word};
    return CmdWrWords(cmd, wordAddr, one);
}

int CSpiHb::WrWord2Wait(int cmd, std::uint32_t wordAddr, std::uint16_t word) {
    WrWord(0, static_cast<std::uint16_t>(cmd));
    WrWord(wordAddr, word);
    return WaitReady(500, 0, 1);
}

void CSpiHb::Reset() {
    WrWord(0, kCmdReset);
    HwFunc.Delay(kResetDelay);
}

void CSpiHb::ResetWait(std::uint32_t ms) {
    WrWord(0, kCmdReset);
    HwFunc.DelayMs(ms);
}

int CSpiHb::ReadId(std::uint32_t wordAddr, int n) {
    const bool ok = CmdRd(kCmdIdEntry, wordAddr, n) != nullptr;
    // Copy before the reset: the reset may reuse the read-back.
    std::vector<std::uint16_t> words;
    for (int k = 0; ok && k < n; ++k) words.push_back(Word(k));
    Reset();
    if (!ok) return -1;
    if (wordAddr == kIdAddr && n >= 3) {
        IdRd = words[0] & 0xFF;
        IdRd2 = ((words[1] & 0xFF) << 8) | (words[2] & 0xFF);
        DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    }
    WordDump(words, true);
    return 1;
}

int CSpiHb::ReadStatus() {
    WrWord(kUnlockAddr1, kCmdStatusRead);
    if (RdWords(kStatusWords) != 1) return -1;
    return Word(0);
}

int CSpiHb::WaitReady(std::uint32_t time, int progress, int log) {
    int status = 0;
    int count = 0;
    const int r = EngineWaitReady(time, progress != 0, [&](int attempt) {
        count = attempt;
        status = ReadStatus();
        if (status < 0) return -1;
        return (status & kStatusReady) ? 1 : 0;
    });
    if (r == 1 && log) DbgPrintf("Count:%d STATUS:0x%04X", count, status);
    if (r == -1 && log && status >= 0) DbgPrintf("Status FAIL! STATUS:0x%04X", status);
    return r;
}

bool CSpiHb::PgmWord(std::uint32_t wordAddr, std::uint16_t word) {
    Cmd(kCmdWordProgram);
    WrWord(wordAddr, word);
    WrReg(kClockDiv, kPollDivider);
    WrReg(kPollStart, kPollStartValue);
    WrReg(kClockDiv, kRunDivider);
    return true;
}

bool CSpiHb::PgmBuffer() {
    const std::uint32_t addr = OpState.CurAddr;
    // The page loop's step: it ends at the write-buffer page or the range.
    const int page = CurPageCells();
    if (page <= 0) return true;
    // The page's words with the stride of the verify.
    const int step = OpState.BuffInc > 0 ? OpState.BuffInc : 1;
    const auto blank = static_cast<std::uint16_t>(OpState.blankcharxx);
    std::vector<std::uint16_t> words(static_cast<std::size_t>(page));
    for (int i = 0; i < page; ++i) {
        const int cell = OpState.Cur + i * step;
        words[static_cast<std::size_t>(i)] = cell >= 0 && cell < kWindowCells16 ? Buffer16[cell] : blank;
    }
    if (std::all_of(words.begin(), words.end(), [blank](std::uint16_t w) { return w == blank; })) return true;
    CmdUnlock(addr, kCmdWriteBuffer);
    WrData16(static_cast<std::uint16_t>(page - 1));
    for (int i = 0; i < page; ++i) {
        // Only the low address byte moves inside a write-buffer page.
        WrReg(kHbAddr0, static_cast<int>(addr + static_cast<std::uint32_t>(i)));
        WrData16(words[static_cast<std::size_t>(i)]);
    }
    WrData16(kCmdProgramBuffer);
    WrReg(kClockDiv, kPollDivider);
    WrReg(kPollStart, kPollStartValue);
    WrReg(kClockDiv, kRunDivider);
    return true;
}

void CSpiHb::CmdC8() {
    Cmd(kCmdC8);
    HwFunc.DelayMs(kC8WaitMs);
}

void CSpiHb::SetPollTime(std::uint32_t us) { WriteWord32(kPollLimit, us); }

int CSpiHb::EraseSector(std::uint32_t wordAddr, std::uint32_t time) {
    Cmd(kCmdEraseSetup);
    CmdUnlock(wordAddr, kCmdSectorErase);
    return WaitReady(time, 0, 0);
}

void CSpiHb::DoubleVccOnOff(int on, int level) {
    HwFunc.SetLevel(kSecondSupplyA, on ? level : 0);
    HwFunc.SetLevel(kSecondSupplyB, on ? level : 0);
    HwFunc.VppPin(kSecondSupplyPin, on ? 1 : 0);
}

bool CSpiHb::Init(int op) {
    SetPinMap();
    WrReg(kEngineOn, 1);
    WrReg(kClockDiv, DivClk);
    if (op == kCmdProgram || op == kCmdErase) {
        OpState.VCCP = pg.Vccp / 10;
        OpState.Page = static_cast<std::uint32_t>(pg.Page);
    } else {
        OpState.VCCP = OpState.VCCV;
        OpState.Page = kReadPage;
    }
    if (VccOverride) OpState.VCCP = VccOverride;
    OpState.AddrMod = kAddrMod;
    HwFunc.SetPull(VlimitPullUpDown, OpState.VCCP + VlimitOffset);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    SetPinFunc(Pins[kResetSlot], kFnHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    if (DoubleVcc) DoubleVccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(15);
    return !HwLinkFailed();
}

void CSpiHb::PowerDown() {
    if (DoubleVcc) DoubleVccOnOff(0, 0);
    HwFunc.VccOnOff(0, 0);
    HwFunc.DelayMs(1);
    HwFunc.GndOnOff(0);
    HwFunc.DelayMs(1);
    WrReg(kEngineOn, 0);
}

}  // namespace fennick
