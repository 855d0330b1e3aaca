#include "algo/pic/dspic33f_pic24ka.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "algo/pic/dspic_six.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1, kRelease = 2;
constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kTypeBlank = 0, kTypeRead = 2;
constexpr int kVppRest = 50;

// The key that, clocked in with MCLR low, opens the programming mode.
constexpr std::uint32_t kIcspKey = 0x4D434851;

// Instructions.
constexpr std::uint32_t kGoto200 = 0x040200;
constexpr std::uint32_t kToTblpag = 0x880190, kToNvmcon = 0x883B0A, kToVisi = 0x883C20;
constexpr std::uint32_t kClrW6 = 0xEB0300, kClrW7 = 0xEB0380;
constexpr std::uint32_t kVisiToW7 = 0x207847;                            // MOV #VISI, W7
constexpr std::uint32_t kNvmconToW0 = 0x803B00, kNvmconToW2 = 0x803B02;  // MOV NVMCON, W0 / W2
constexpr std::uint32_t kSetWr = 0xA8E761;                               // BSET NVMCON, #WR
constexpr std::uint32_t kRdLowToW7 = 0xBA0BB6;                           // TBLRDL [W6++], [W7]
// Four instructions into W0-W5 from [W6], W7 walking the registers.
constexpr std::uint32_t kReadFour[] = {0xBA1B96, 0xBADBB6, 0xBADBD6, 0xBA1BB6, 0xBA1B96, 0xBADBB6, 0xBADBD6, 0xBA0BB6};
// W0-W5 (from [W6]) into four instructions at [W7].
constexpr std::uint32_t kWriteFour[] = {0xBB0BB6, 0xBBDBB6, 0xBBEBB6, 0xBB1BB6, 0xBB0BB6, 0xBBDBB6, 0xBBEBB6, 0xBB1BB6};
constexpr std::uint32_t kWrW0Inc = 0xBB1B80;   // TBLWTL W0, [W7++]
constexpr std::uint32_t kWrW6Inc = 0xBB1B86;   // TBLWTL W6, [W7++]
constexpr std::uint32_t kWrW0AtW0 = 0xBB0800;  // TBLWTL W0, [W0]
constexpr std::uint32_t kDevIdPage = 0xFF, kConfigPage = 0xF8;

// dsPIC33F operations (NVMCON) and waits.
constexpr std::uint32_t kNvm33Row = 0x4001, kNvm33Config = 0x4000, kNvm33ChipErase = 0x404F;
constexpr std::uint32_t kRow33WaitMs = 2, kConfig33WaitMs = 25, kErase33WaitMs = 400;
// PIC24FxxKA: row, word and configuration writes are one code; the bulk
// erase another. A write is polled at most this often.
constexpr std::uint32_t kNvm24Write = 0x4004, kNvm24BulkErase = 0x4064;
constexpr int kPolls = 10;
constexpr std::uint16_t kWr = 0x8000;
constexpr std::uint32_t kEeprom24Page = 0x7F, kEeprom24Pc = 0xFE00;

// What the two records differ in.
struct Icsp24Family {
    int algo;
    int pinCount;  // the package the record's pins are for
    std::uint8_t mclr, pgc, pgd;
    std::uint32_t vccWaitMs;    // VCC up before MCLR is first raised
    bool vppAtVcc;              // the programming supply switched on at the VCC level with MCLR
    std::uint32_t mclrLowWait;  // MCLR low before the key
    bool keyWaitQueued;         // key clocks with DelayQ(1), else with Delay(keyWait)
    std::uint32_t keyWait;
    bool sixAfterEntry;      // a NOP after the five entry clocks
    std::uint32_t rowBytes;  // buffer bytes a row write takes
    std::span<const char* const> cfgNames;
    std::span<const std::uint16_t> cfgTable;  // the "Default" column of ReadId's trace
    std::uint32_t cfgBuf;
};

constexpr const char* kNames33[] = {"FBS",  "FSS",  "FGS",   "FOSCSEL", "FOSC",  "FWDT",
                                    "FPOR", "FICD", "FUID0", "FUID1",   "FUID2", "FUID3"};
constexpr const char* kNames24[] = {"FBS", "----", "FGS", "FOSCSEL", "FOSC", "FWDT", "FPOR", "FICD", "FDS"};

constexpr Icsp24Family kDsPic33F{
    kAlgoDsPic33F, 64, 46, 7, 8, 150, true, 50, true, 1, true, 256, kNames33, DsPic33FCfgDefaults, kDsPic33FCfgBuf};
constexpr Icsp24Family kPic24Ka{kAlgoPic24FxxKA, 20, 15,    16,  17,       100,           false,         100,
                                false,           10, false, 128, kNames24, Pic24KaCfgTbl, kPic24KaCfgBuf};

SixEngine six;
PinSampler samples;
std::uint8_t mclrPin = 0;
bool vppSwitched = false;  // the programming supply went on with MCLR
// DEVID, DEVREV and the configuration registers as the last ReadId left them.
std::array<std::uint16_t, 2 + 12> lastIds33{};  // mirrored in OptBuf16 0-13
std::array<std::uint16_t, 2 + 9> lastIds24{};

// The record's pins for the package of the device; refused before any
// supply is on when the package has another pin count.
int SetUp(const Icsp24Family& f) {
    if (PinInfo(CurDev.PinStyle).PinCount != f.pinCount) {
        LogLine("Pin define is incorrect!");
        return kFailure;
    }
    mclrPin = f.mclr;
    six.ClkPin = f.pgc;
    six.DatPin = f.pgd;
    six.EdgeWait = 1;
    return kSuccess;
}

void PowerOff() {
    HwFunc.SetPin(six.ClkPin, kLow);
    HwFunc.Delay(1);
    HwFunc.SetPin(mclrPin, kLow);
    HwFunc.Delay(100);
    if (vppSwitched) HwFunc.VppOnOff(0, kVppRest);
    vppSwitched = false;
    HwFunc.VccOnOff(0, 0);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
    UsbFlush();
}

void KeyClock(const Icsp24Family& f) {
    auto wait = [&f] {
        if (f.keyWaitQueued)
            HwFunc.DelayQ(1);
        else
            HwFunc.Delay(f.keyWait);
    };
    wait();
    HwFunc.SetPin(six.ClkPin, kHigh);
    wait();
    HwFunc.SetPin(six.ClkPin, kLow);
    wait();
}

// Power-up and the key entry: MCLR pulsed, the key clocked in most
// significant bit first while MCLR is low, then MCLR held high.
int Init(const Icsp24Family& f, int op) {
    USB_Func.ReadFunc = nullptr;  // REGOUT words come through the sampler
    SetBufPage(0);
    OpState.Cur = 0;
    DbgPrintf("SubAlgo:%d SubAlgo1:%d EerpomSize:%X", SubAlgo, SubAlgo1, 0);
    DbgPrintf("MCLR:%d PGC:%d PGD:%d", f.mclr, f.pgc, f.pgd);
    OpState.VCCP = op == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    for (int pin = 1; pin <= 48; ++pin) HwFunc.SetPin(pin, kRelease);
    HwFunc.SetPin(six.ClkPin, kLow);
    HwFunc.SetPin(six.DatPin, kLow);
    HwFunc.SetPin(mclrPin, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(f.vccWaitMs);
    UsbFlush();
    HwFunc.SetPin(mclrPin, kHigh);
    if (f.vppAtVcc) {
        HwFunc.VppOnOff(1, OpState.VCCP);
        vppSwitched = true;
    }
    HwFunc.Delay(300);
    HwFunc.SetPin(mclrPin, kLow);
    HwFunc.Delay(f.mclrLowWait);
    for (int bit = 31; bit >= 0; --bit) {
        HwFunc.SetPin(six.DatPin, static_cast<int>((kIcspKey >> bit) & 1));
        KeyClock(f);
    }
    HwFunc.SetPin(six.DatPin, kLow);
    HwFunc.Delay(100);
    HwFunc.SetPin(mclrPin, kHigh);
    HwFunc.DelayMs(50);
    // The first command after the entry takes five clocks more.
    six.Clocks(5);
    if (f.sixAfterEntry) six.Nop();
    UsbFlush();
    return HwLinkFailed() ? kFailure : kSuccess;
}

// Out of the reset vector to the start of the executive loop.
void ResetPc(const Icsp24Family& f) {
    if (f.algo == kAlgoDsPic33F) {
        six.Six(kGoto200);
        six.Six(kGoto200);
        six.Nop();
    } else {
        six.Nop();
        six.Six(kGoto200);
        six.Nop();
    }
}

void ShortResetPc() {
    six.Six(kGoto200);
    six.Nop();
}

// Kind 0: DEVID and DEVREV (page FFh); kind 1: the configuration registers
// (page F8h). The words read from the chip, or an empty result on a failed
// transfer.
bool ReadConfigArea(const Icsp24Family& f, int kind, std::span<std::uint16_t> out) {
    ResetPc(f);
    six.Six(SixEngine::MovLit(kind == 0 ? kDevIdPage : kConfigPage, 0));
    six.Six(kToTblpag);
    six.Six(f.algo == kAlgoDsPic33F ? kClrW6 : SixEngine::MovLit(0, 6));
    six.Six(kVisiToW7);
    six.Nop();
    samples.Clear();
    for (std::size_t i = 0; i < out.size(); ++i) {
        six.Six(kRdLowToW7);
        six.Nop();
        six.Nop();
        six.RegOut(samples);
    }
    ResetPc(f);
    if (samples.Collect() != 1 || HwLinkFailed()) return false;
    for (auto& w : out) w = static_cast<std::uint16_t>(samples.NextBits(16));
    return true;
}

// The configuration registers read from the chip into the buffer, 4 bytes a
// register.
bool StoreChipConfig(const Icsp24Family& f) {
    std::array<std::uint16_t, 12> v{};
    const std::span<std::uint16_t> words(v.data(), f.cfgTable.size());
    if (!ReadConfigArea(f, 1, words)) return false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint32_t at = f.cfgBuf + 4u * static_cast<std::uint32_t>(i);
        SetBufByte(at, static_cast<std::uint8_t>(words[i]));
        SetBufByte(at + 1, static_cast<std::uint8_t>(words[i] >> 8));
    }
    SetBufPage(0);
    return true;
}

std::array<std::uint16_t, 12> BufferConfig(const Icsp24Family& f) {
    std::array<std::uint16_t, 12> v{};
    for (std::size_t i = 0; i < f.cfgTable.size(); ++i) {
        const std::uint32_t at = f.cfgBuf + 4u * static_cast<std::uint32_t>(i);
        v[i] = static_cast<std::uint16_t>(GetBufByte(at) | GetBufByte(at + 1) << 8);
    }
    SetBufPage(0);
    return v;
}

// TBLPAG and W6 to a program-counter address.
void SetReadPointer(const Icsp24Family& f, std::uint32_t pc) {
    ResetPc(f);
    six.Six(SixEngine::MovLit((pc >> 16) & 0xFF, 0));
    six.Six(kToTblpag);
    six.Six(SixEngine::MovLit(pc & 0xFFFF, 6));
}

// One block (64 instructions, fewer at the end of the range) into CmpBuf.
int ReadProgramBlock(const Icsp24Family& f, int type, std::uint32_t end) {
    const std::uint32_t n =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(USB_Func.VfyPage), end - OpState.CurAddr + 1);
    const std::uint32_t groups = (n + 15) / 16;
    samples.Clear();
    for (std::uint32_t g = 0; g < groups; ++g) {
        six.Six(kClrW7);
        six.Nop();
        for (std::uint32_t op : kReadFour) six.Six(op);
        six.Nop();
        six.Nop();
        for (std::uint32_t w = 0; w < 6; ++w) {
            six.Six(kToVisi + w);
            six.Nop();
            six.RegOut(samples);
            six.Nop();
        }
    }
    ResetPc(f);
    if (samples.Collect() != 1 || HwLinkFailed()) return kFailure;
    UnpackGroupsToCmpBuf(samples, groups, type == kTypeBlank);
    return kSuccess;
}

// Program memory over ChipStart..ChipEnd, a pass for each table page
// (0x20000 buffer bytes): W6 counts only 16 bits of the address.
int ReadProgram(const Icsp24Family& f, int type) {
    OpState.Page = 256;
    USB_Func.VfyPage = 256;
    for (std::uint32_t first = ChipStart; first <= ChipEnd;) {
        const std::uint32_t last = std::min<std::uint32_t>(ChipEnd, first | 0x1FFFF);
        SetReadPointer(f, first >> 1);
        const int r = RdLoop8Blk(
            first, last, [&f, type, last] { return ReadProgramBlock(f, type, last); }, type);
        if (r != kSuccess) return r;
        if (last == ChipEnd) break;
        first = last + 1;
    }
    return kSuccess;
}

// 128 or 256 buffer bytes of the row from its first address: cells outside
// the page step stay 0xFF, which programs nothing.
std::array<std::uint8_t, 256> RowBytes(std::uint32_t row, std::uint32_t rowBytes) {
    std::array<std::uint8_t, 256> bytes;
    bytes.fill(0xFF);
    const std::uint32_t first = OpState.CurAddr - row;
    const int cells = CurPageCells();
    for (int i = 0; i < cells && first + static_cast<std::uint32_t>(i) < rowBytes; ++i) {
        const long long at = OpState.Cur + static_cast<long long>(i) * std::max(OpState.BuffInc, 1);
        if (at >= 0 && at < kWindowCells8) bytes[first + static_cast<std::uint32_t>(i)] = Buffer8[at];
    }
    return bytes;
}

// The latches of one row, four instructions a group.
void LoadRowLatches(std::uint32_t row, std::uint32_t rowBytes) {
    const auto bytes = RowBytes(row, rowBytes);
    const std::uint32_t pc = row >> 1;
    for (std::uint32_t g = 0; g < rowBytes / 16; ++g) {
        six.Six(SixEngine::MovLit((pc >> 16) & 0xFF, 0));
        six.Six(kToTblpag);
        six.Six(SixEngine::MovLit((pc & 0xFFFF) + 8 * g, 7));
        const auto w = PackFour(std::span<const std::uint8_t, 16>(bytes.data() + 16 * g, 16));
        for (int n = 0; n < 6; ++n) six.Six(SixEngine::MovLit(w[static_cast<std::size_t>(n)], n));
        six.Six(kClrW6);
        six.Nop();
        for (std::uint32_t op : kWriteFour) six.Six(op);
        six.Nop();
        six.Nop();
    }
}

// PIC24FxxKA: NVMCON read back until WR is clear, at most kPolls times.
bool PollWrite(const char* trace = nullptr) {
    for (int i = 0; i < kPolls; ++i) {
        six.Six(kGoto200);
        six.Six(kNvmconToW2);
        six.Six(kToVisi + 2);
        six.Nop();
        samples.Clear();
        six.RegOut(samples);
        six.Nop();
        if (samples.Collect() != 1 || HwLinkFailed()) return false;
        const auto nvmcon = static_cast<std::uint16_t>(samples.NextBits(16));
        if (trace) DbgPrintf(trace, nvmcon);
        if (!(nvmcon & kWr)) return true;
    }
    return false;
}

// ---- dsPIC33F (record 468) ----

int ProgramRow33() {
    UsbFlush();
    six.Six(SixEngine::MovLit(kNvm33Row, 10));
    six.Six(kToNvmcon);
    LoadRowLatches(OpState.CurAddr & ~255u, 256);
    six.Six(kSetWr);
    six.Nop();
    six.Nop();
    HwFunc.DelayMs(kRow33WaitMs);
    six.Six(kNvmconToW0);
    six.Six(kToVisi);
    six.Nop();
    six.RegOut();
    ResetPc(kDsPic33F);
    return HwLinkFailed() ? kFailure : kSuccess;
}

// The twelve registers one by one; nothing is read back.
int WriteConfig33(const std::array<std::uint16_t, 12>& values) {
    ResetPc(kDsPic33F);
    six.Six(SixEngine::MovLit(0, 7));
    six.Six(SixEngine::MovLit(kNvm33Config, 10));
    six.Six(kToNvmcon);
    six.Six(SixEngine::MovLit(kConfigPage, 0));
    six.Six(kToTblpag);
    for (std::uint16_t v : values) {
        six.Six(SixEngine::MovLit(v, 0));
        six.Six(kWrW0Inc);
        six.Nop();
        six.Nop();
        six.Six(kSetWr);
        for (int i = 0; i < 4; ++i) six.Nop();
        HwFunc.DelayMs(kConfig33WaitMs);
        six.RegOut();
        six.Six(kNvmconToW0);
        six.Six(kToVisi);
        six.Nop();
        six.RegOut();
    }
    ResetPc(kDsPic33F);
    UsbFlush();
    return HwLinkFailed() ? kFailure : kSuccess;
}

void TraceConfig(const Icsp24Family& f, std::span<const std::uint16_t> read) {
    for (std::size_t i = 0; i < f.cfgTable.size(); ++i) {
        const std::string format =
            fmt::format("{:<8}(0x{:06X}) Default:0x%04X 0x%04X", f.cfgNames[i], 0xF80000 + 2 * i);
        DbgPrintf(format.c_str(), f.cfgTable[i], read[i]);
    }
}

int ReadIdCommon(const Icsp24Family& f, std::span<std::uint16_t> ids) {
    if (SetUp(f) != 1) return kFailure;
    PowerScope power(PowerOff);
    if (Init(f, kOpRead) != 1) return kFailure;
    if (!ReadConfigArea(f, 0, ids.first(2))) return kFailure;
    IdRd = 0;
    IdRd2 = ids[0];
    DbgPrintf("DEVID (0xFF0000):%04X", ids[0]);
    DbgPrintf("DEVREV(0xFF0002):%04X", ids[1]);
    if (!ReadConfigArea(f, 1, ids.subspan(2, f.cfgTable.size()))) return kFailure;
    TraceConfig(f, ids.subspan(2));
    return kSuccess;
}

int RdIdDsPic33F_468() {
    const int r = ReadIdCommon(kDsPic33F, lastIds33);
    if (r == kSuccess)
        for (std::size_t i = 0; i < lastIds33.size(); ++i) OptBuf16[i] = lastIds33[i];
    return r;
}

int RdDsPic33F_468(int type) {
    if (SetUp(kDsPic33F) != 1) return kFailure;
    PowerScope power(PowerOff);
    if (Init(kDsPic33F, kOpRead) != 1) return kFailure;
    int r = ReadProgram(kDsPic33F, type);
    // All twelve registers, from the chip in the socket now.
    if (r == kSuccess && type == kTypeRead && !StoreChipConfig(kDsPic33F)) r = kFailure;
    SetBufPage(0);
    return r;
}

int PgmDsPic33F_468() {
    if (SetUp(kDsPic33F) != 1) return kFailure;
    PowerScope power(PowerOff);
    if (Init(kDsPic33F, kOpProgram) != 1) return kFailure;
    OpState.Page = 256;
    USB_Func.PgmPage = 256;
    ResetPc(kDsPic33F);
    const int r = PgmLoop8Page(ChipStart, ChipEnd, ProgramRow33);
    SetBufPage(0);
    return r;
}

int EraDsPic33F_468() {
    if (SetUp(kDsPic33F) != 1) return kFailure;
    {
        PowerScope power(PowerOff);
        if (Init(kDsPic33F, kOpProgram) != 1) return kFailure;
        ResetPc(kDsPic33F);
        six.Six(SixEngine::MovLit(kNvm33ChipErase, 10));
        six.Six(kToNvmcon);
        six.Six(kSetWr);
        for (int i = 0; i < 4; ++i) six.Nop();
        HwFunc.DelayMs(kErase33WaitMs);
    }
    PowerScope power(PowerOff);
    if (Init(kDsPic33F, kOpProgram) != 1) return kFailure;
    return WriteConfig33(DsPic33FCfgDefaults);
}

int SecDsPic33F_468() {
    if (SetUp(kDsPic33F) != 1) return kFailure;
    const auto values = BufferConfig(kDsPic33F);
    PowerScope power(PowerOff);
    if (Init(kDsPic33F, kOpProgram) != 1) return kFailure;
    return WriteConfig33(values);
}

// ---- PIC24FxxKA (record 471) ----

int ProgramRow24() {
    UsbFlush();
    LoadRowLatches(OpState.CurAddr & ~127u, 128);
    six.Six(kSetWr);
    six.Nop();
    six.Nop();
    if (!PollWrite()) return kFailure;
    return HwLinkFailed() ? kFailure : kSuccess;
}

// 256 words, one a write; a write that does not end fails the result but
// not the rest. A confirmed abort stops before the next word.
int ProgramEeprom24() {
    int r = kSuccess;
    ResetPc(kPic24Ka);
    six.Six(SixEngine::MovLit(kNvm24Write, 10));
    six.Six(kToNvmcon);
    six.Six(SixEngine::MovLit(kEeprom24Page, 0));
    six.Six(kToTblpag);
    six.Six(SixEngine::MovLit(kEeprom24Pc, 7));
    for (std::uint32_t i = 0; i < kPic24KaEepromWords; ++i) {
        if (AbortRequested()) return kUserBreak;
        const std::uint32_t at = kPic24KaEepromBuf + 4 * i;
        six.Six(SixEngine::MovLit(static_cast<std::uint32_t>(GetBufByte(at) | GetBufByte(at + 1) << 8), 0));
        six.Six(kWrW0Inc);
        six.Nop();
        six.Nop();
        six.Six(kSetWr);
        six.Nop();
        six.Nop();
        if (!PollWrite()) r = kFailure;
        ShortResetPc();
        if (HwLinkFailed()) return kFailure;
    }
    SetBufPage(0);
    return r;
}

int ReadEeprom24(int type) {
    ResetPc(kPic24Ka);
    six.Six(SixEngine::MovLit(kEeprom24Page, 0));
    six.Six(kToTblpag);
    six.Six(SixEngine::MovLit(kEeprom24Pc, 6));
    six.Six(kVisiToW7);
    six.Nop();
    samples.Clear();
    if (AbortRequested()) return kUserBreak;
    for (std::uint32_t i = 0; i < kPic24KaEepromWords; ++i) {
        six.Six(kRdLowToW7);
        six.Nop();
        six.Nop();
        six.RegOut(samples);
        six.Nop();
    }
    if (samples.Collect() != 1 || HwLinkFailed()) return kFailure;
    if (SetBufPage(kPic24KaEepromBuf & 0xFF0000) != 1) return kFailure;
    const int first = static_cast<int>((kPic24KaEepromBuf & 0xFFFF) / 2);
    for (std::uint32_t i = 0; i < kPic24KaEepromWords; ++i) {
        OpState.CurAddr = kPic24KaEepromBuf + 4 * i;
        OpState.read_d = static_cast<std::uint32_t>(samples.NextBits(16));
        if (ApplyRdData16(type, first + 2 * static_cast<int>(i), 0xFFFF) != 1) {
            SetBufPage(0);
            return kFailure;
        }
    }
    SetBufPage(0);
    return kSuccess;
}

// The nine registers one by one, each write polled; -1 when a poll ran out.
int WriteConfig24(const std::array<std::uint16_t, 12>& values) {
    int r = kSuccess;
    ResetPc(kPic24Ka);
    six.Six(SixEngine::MovLit(0, 7));
    six.Six(SixEngine::MovLit(kNvm24Write, 10));
    six.Six(kToNvmcon);
    six.Six(SixEngine::MovLit(kConfigPage, 0));
    six.Six(kToTblpag);
    for (std::size_t i = 0; i < Pic24KaCfgTbl.size(); ++i) {
        six.Six(SixEngine::MovLit(values[i], 6));
        six.Nop();
        six.Six(kWrW6Inc);
        six.Nop();
        six.Nop();
        six.Six(kSetWr);
        six.Nop();
        six.Nop();
        if (!PollWrite()) r = kFailure;
    }
    ResetPc(kPic24Ka);
    return HwLinkFailed() ? kFailure : r;
}

int RdIdPIC24FxxKA_471() { return ReadIdCommon(kPic24Ka, lastIds24); }

int RdPIC24FxxKA_471(int type) {
    if (SetUp(kPic24Ka) != 1) return kFailure;
    PowerScope power(PowerOff);
    if (Init(kPic24Ka, kOpRead) != 1) return kFailure;
    int r = ReadProgram(kPic24Ka, type);
    if (r == kSuccess) r = ReadEeprom24(type);
    if (r == kSuccess && type == kTypeRead && !StoreChipConfig(kPic24Ka)) r = kFailure;
    SetBufPage(0);
    return r;
}

int PgmPIC24FxxKA_471() {
    if (SetUp(kPic24Ka) != 1) return kFailure;
    PowerScope power(PowerOff);
    if (Init(kPic24Ka, kOpProgram) != 1) return kFailure;
    OpState.Page = 128;
    USB_Func.PgmPage = 128;
    ResetPc(kPic24Ka);
    six.Six(SixEngine::MovLit(kNvm24Write, 10));
    six.Six(kToNvmcon);
    int r = PgmLoop8Page(ChipStart, ChipEnd, ProgramRow24);
    if (r == kSuccess) r = ProgramEeprom24();
    SetBufPage(0);
    return r;
}

int EraPIC24FxxKA_471() {
    if (SetUp(kPic24Ka) != 1) return kFailure;
    PowerScope power(PowerOff);
    if (Init(kPic24Ka, kOpProgram) != 1) return kFailure;
    ResetPc(kPic24Ka);
    six.Six(SixEngine::MovLit(kNvm24BulkErase, 10));
    six.Six(kToNvmcon);
    six.Six(SixEngine::MovLit(0, 0));
    six.Six(kToTblpag);
    six.Six(SixEngine::MovLit(0, 0));
    six.Six(kWrW0AtW0);
    six.Nop();
    six.Nop();
    six.Six(kSetWr);
    six.Nop();
    six.Nop();
    return PollWrite("\n Erase NVMCON = %x ") ? kSuccess : kFailure;
}

int SecPIC24FxxKA_471() {
    if (SetUp(kPic24Ka) != 1) return kFailure;
    const auto values = BufferConfig(kPic24Ka);
    PowerScope power(PowerOff);
    if (Init(kPic24Ka, kOpProgram) != 1) return kFailure;
    for (std::size_t i = 0; i < Pic24KaCfgTbl.size(); ++i)
        DbgPrintf(" Config i = %x, pkbuffint = %04X", static_cast<unsigned>(i), values[i]);
    if (WriteConfig24(values) != kSuccess) return kFailure;
    std::array<std::uint16_t, 9> back{};
    if (!ReadConfigArea(kPic24Ka, 1, back)) return kFailure;
    for (std::size_t i = 0; i < back.size(); ++i)
        if ((back[i] & Pic24KaCfgTbl[i]) != (values[i] & Pic24KaCfgTbl[i])) return kFailure;
    return kSuccess;
}

}  // namespace

void RegisterDsPic33FPic24Ka() {
    AlgoRecord r;
    r.Group = 2;
    r.ReadId = RdIdDsPic33F_468;
    r.Read = RdDsPic33F_468;
    r.Program = PgmDsPic33F_468;
    r.Erase = EraDsPic33F_468;
    r.Security = SecDsPic33F_468;
    r.Option = DevOptionRoutine(kAlgoDsPic33F);
    AddAlgoRecord(AlgoTableId::Main, kAlgoDsPic33F, r);

    AlgoRecord k;
    k.Group = 99;
    k.ReadId = RdIdPIC24FxxKA_471;
    k.Read = RdPIC24FxxKA_471;
    k.Program = PgmPIC24FxxKA_471;
    k.Erase = EraPIC24FxxKA_471;
    k.Security = SecPIC24FxxKA_471;
    k.Option = DevOptionRoutine(kAlgoPic24FxxKA);
    AddAlgoRecord(AlgoTableId::Main, kAlgoPic24FxxKA, k);
}

}  // namespace fennick
