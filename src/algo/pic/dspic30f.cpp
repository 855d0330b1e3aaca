#include "algo/pic/dspic30f.h"

#include <algorithm>
#include <array>
#include <span>

#include "algo/pic/dspic_six.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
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

constexpr int kLow = 0, kRelease = 2;
constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kTypeBlank = 0, kTypeRead = 2, kTypeVerify = 3, kTypeCompare = 4;
constexpr int kVppRest = 50;
constexpr int kQfn = 22, kTqfp = 12;

// Program-counter addresses and their buffer bytes (two bytes a PC unit).
constexpr std::uint32_t kUnitIdPc = 0x8005C0, kUnitIdBuf = kPic30FUnitIdBuf, kUnitIdBytes = kPic30FUnitIdBytes;
constexpr std::uint32_t kDevIdPage = 0xFF, kConfigPage = 0xF8;
constexpr int kConfigCount = 7;
constexpr int kOptDevId = 0, kOptConfig = 2;  // words of the option area

// Instructions.
constexpr std::uint32_t kToTblpag = 0x880190, kToNvmcon = 0x883B0A, kToVisi = 0x883C20;
constexpr std::uint32_t kClrW6 = 0xEB0300, kClrW7 = 0xEB0380;
constexpr std::uint32_t kRdLowToW7 = 0xBA0BB6;  // TBLRDL [W6++], [W7]
// Four instructions into W0-W5 from [W6], W7 walking the registers.
constexpr std::uint32_t kReadFour[] = {0xBA1B96, 0xBADBB6, 0xBADBD6, 0xBA1BB6, 0xBA1B96, 0xBADBB6, 0xBADBD6, 0xBA0BB6};
// W0-W5 into four instructions at [W7].
constexpr std::uint32_t kWriteFour[] = {0xBB0BB6, 0xBBDBB6, 0xBBEBB6, 0xBB1BB6, 0xBB0BB6, 0xBBDBB6, 0xBBEBB6, 0xBB1BB6};
constexpr std::uint32_t kWrLowInc = 0xBB1BB6;  // TBLWTL [W6++], [W7++]
constexpr std::uint32_t kWrW6Inc = 0xBB1B86;   // TBLWTL W6, [W7++]
constexpr std::uint32_t kNvmRow = 0x4001, kNvmEepromRow = 0x4005, kNvmConfig = 0x4008, kNvmEraseAll = 0x407F;
constexpr std::uint32_t kEraseWaitUs = 2000;

struct EepromRow {
    std::uint8_t subAlgo;
    std::uint32_t bytes;
    std::uint32_t base;  // PC address
};
constexpr EepromRow kEeproms[] = {{0, 0, 0}, {1, 1024, 0x7FFC00}, {2, 2048, 0x7FF800}, {4, 4096, 0x7FF000}};

// Clock and data socket pins by package: pin count, kind (-1 any, -2 any but
// QFN), SubAlgo1 (-1 any).
struct PinRule {
    int pins, kind, subAlgo1;
    std::uint8_t clk, dat;
};
constexpr PinRule kPinRules[] = {
    {18, -1, -1, 27, 26}, {28, kQfn, -1, 25, 24}, {28, -2, -1, 28, 27},   {40, -1, 0, 30, 29},   {40, -1, 1, 12, 13},
    {44, kTqfp, 0, 9, 8}, {44, kQfn, 0, 9, 8},    {44, kTqfp, 1, 33, 34}, {44, kQfn, 1, 33, 34},
};

SixEngine six;
PinSampler samples;
std::uint8_t vppPin = 0;
const EepromRow* eeprom = nullptr;

// Pins, VPP pin and data EEPROM of the device in the socket; refused before
// any supply is on when one of them is not known.
int SetUp() {
    eeprom = nullptr;
    for (const auto& e : kEeproms)
        if (e.subAlgo == SubAlgo) eeprom = &e;
    six.ClkPin = six.DatPin = 0;
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    for (const auto& r : kPinRules) {
        if (r.pins != pkg.PinCount || (r.subAlgo1 >= 0 && r.subAlgo1 != SubAlgo1)) continue;
        if (r.kind == -2 ? pkg.PkgKind == kQfn : r.kind >= 0 && r.kind != pkg.PkgKind) continue;
        six.ClkPin = r.clk;
        six.DatPin = r.dat;
        break;
    }
    vppPin = pkg.VppPinPos;
    if (!six.ClkPin || !vppPin) {
        LogLine("Pin define is incorrect!");
        return kFailure;
    }
    if (!eeprom) {
        LogLine("Wrong setting!");
        return kFailure;
    }
    return kSuccess;
}

std::uint32_t EepromBuf() { return 2 * eeprom->base; }

void PowerOff() {
    HwFunc.SetPin(six.ClkPin, kLow);
    HwFunc.VppOnOff(0, kVppRest);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, 0);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
    UsbFlush();
}

int Init(int op) {
    USB_Func.ReadFunc = nullptr;  // REGOUT words come through the sampler
    SetBufPage(0);
    OpState.Cur = 0;
    DbgPrintf("SubAlgo:%d SubAlgo1:%d EerpomSize:%X", SubAlgo, SubAlgo1, eeprom->bytes);
    OpState.VCCP = op == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    for (int pin = 1; pin <= 48; ++pin) HwFunc.SetPin(pin, kRelease);
    HwFunc.SetPin(vppPin, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.SetPin(six.ClkPin, kLow);
    HwFunc.SetPin(six.DatPin, kLow);
    HwFunc.Delay(1);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.SetPin(vppPin, kRelease);
    HwFunc.Delay(20);
    return HwLinkFailed() ? kFailure : kSuccess;
}

// DEVID/DEVREV (option words 0-1) or the configuration registers (2-8), read
// from the chip.
int ReadConfigArea(bool devId) {
    const int count = devId ? 2 : kConfigCount;
    six.ResetVector();
    six.Six(SixEngine::MovLit(devId ? kDevIdPage : kConfigPage, 0));
    six.Six(kToTblpag);
    six.Six(kClrW6);
    six.Six(kClrW7);
    samples.Clear();
    for (int i = 0; i < count; ++i) {
        six.Six(kRdLowToW7);
        six.Nop();
        six.Nop();
        six.Six(kToVisi);
        six.Nop();
        six.RegOut(samples);
        six.Nop();
        six.Return();
    }
    if (samples.Collect() != 1 || HwLinkFailed()) return kFailure;
    const int at = devId ? kOptDevId : kOptConfig;
    for (int i = 0; i < count; ++i) OptBuf16[at + i] = static_cast<std::uint16_t>(samples.NextBits(16));
    return kSuccess;
}

// Queues REGOUT of W0..W(n-1).
void ReadRegisters(int n) {
    for (int w = 0; w < n; ++w) {
        six.Six(kToVisi + static_cast<std::uint32_t>(w));
        six.Nop();
        six.RegOut(samples);
        six.Nop();
    }
}

// One block of program memory (or the unit-ID area) into CmpBuf: groups of
// four instructions unpacked to 16 bytes, the fourth byte of each from the
// buffer (0xFF for the blank check) so that it never differs.
int ReadProgramBlock(int type, std::uint32_t end) {
    const std::uint32_t n =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(USB_Func.VfyPage), end - OpState.CurAddr + 1);
    const std::uint32_t groups = (n + 15) / 16;
    samples.Clear();
    for (std::uint32_t g = 0; g < groups; ++g) {
        six.Six(kClrW7);
        for (std::uint32_t op : kReadFour) {
            six.Six(op);
            six.Nop();
            six.Nop();
        }
        ReadRegisters(6);
        six.Return();
    }
    if (samples.Collect() != 1 || HwLinkFailed()) return kFailure;
    UnpackGroupsToCmpBuf(samples, groups, type == kTypeBlank);
    return kSuccess;
}

// One data-EEPROM block into CmpBuf: each word gives its low and high byte,
// the two unused bytes of its slot come from the buffer (0xFF when blank checking).
int ReadEepromBlock(int type, std::uint32_t end) {
    const std::uint32_t n =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(USB_Func.VfyPage), end - OpState.CurAddr + 1);
    const std::uint32_t groups = (n + 15) / 16;
    samples.Clear();
    for (std::uint32_t g = 0; g < groups; ++g) {
        six.Six(kClrW7);
        for (int i = 0; i < 4; ++i) {
            six.Six(0xBA1BB6);  // TBLRDL [W6++], [W7++]
            six.Nop();
            six.Nop();
        }
        ReadRegisters(4);
        six.Return();
    }
    if (samples.Collect() != 1 || HwLinkFailed()) return kFailure;
    for (std::uint32_t g = 0; g < groups; ++g)
        for (std::uint32_t i = 0; i < 4; ++i) {
            const auto w = static_cast<std::uint16_t>(samples.NextBits(16));
            std::uint8_t* slot = CmpBuf.data() + 16 * g + 4 * i;
            slot[0] = static_cast<std::uint8_t>(w);
            slot[1] = static_cast<std::uint8_t>(w >> 8);
            for (int k = 2; k < 4; ++k) {
                const long long at = OpState.Cur + static_cast<long long>(16 * g + 4 * i + k);
                slot[k] = type == kTypeBlank || at < 0 || at >= kWindowCells8 ? 0xFF : Buffer8[at];
            }
        }
    ShowStatusAddr(OpState.CurAddr);
    return kSuccess;
}

// A block read of an area beside program memory: its buffer page and index
// first, the loop over the area's own byte offsets.
int ReadArea(std::uint32_t bufAddr, std::uint32_t bytes, int page, std::uint32_t pointer, bool isEeprom, int type) {
    if (SetBufPage(bufAddr) != 1) return kFailure;
    OpState.Cur = static_cast<int>(bufAddr & 0xFFFF);
    OpState.Page = static_cast<std::uint32_t>(page);
    USB_Func.VfyPage = page;
    six.SetReadPointer(pointer);
    const std::uint32_t end = bytes - 1;
    return RdLoop8Blk(
        0, end, [type, end, isEeprom] { return isEeprom ? ReadEepromBlock(type, end) : ReadProgramBlock(type, end); },
        type);
}

int ReadEntry(int type) {
    if (SetUp() != 1) return kFailure;
    PowerScope power(PowerOff);
    if (Init(kOpRead) != 1) return kFailure;
    OpState.Page = 256;
    USB_Func.VfyPage = 256;
    // The chip's pointer is a PC address: two of them an instruction of four buffer bytes.
    six.SetReadPointer(ChipStart >> 1);
    const std::uint32_t start = ChipStart, end = ChipEnd;
    int r = RdLoop8Blk(
        start, end,
        [type, start, end] {
            // W6 wraps at a 64 K boundary of the PC: the page register moves on there.
            if (OpState.CurAddr != start && ((OpState.CurAddr >> 1) & 0xFFFF) == 0)
                six.SetReadPointer(OpState.CurAddr >> 1);
            return ReadProgramBlock(type, end);
        },
        type);
    const std::uint8_t areas = svDsPic30Areas.Get();
    if (r == kSuccess && (areas & 2)) r = ReadArea(kUnitIdBuf, kUnitIdBytes, 128, kUnitIdPc, false, type);
    if (r == kSuccess && eeprom->bytes && (areas & 1))
        r = ReadArea(EepromBuf(), 2 * eeprom->bytes, 256, eeprom->base, true, type);
    if (r == kSuccess && type == kTypeRead) {
        // The configuration stored is the chip's, read now.
        r = ReadConfigArea(false);
        if (r == kSuccess)
            for (int i = 0; i < kConfigCount; ++i) {
                const std::uint32_t at = kPic30FCfgBuf + 4u * static_cast<std::uint32_t>(i);
                SetBufByte(at, static_cast<std::uint8_t>(OptBuf16[kOptConfig + i]));
                SetBufByte(at + 1, static_cast<std::uint8_t>(OptBuf16[kOptConfig + i] >> 8));
            }
    }
    SetBufPage(0);
    return r;
}

// 128 buffer bytes of a row (32 instructions) from the row's first address:
// cells outside the page step stay 0xFF, which programs nothing.
std::array<std::uint8_t, 128> RowBytes(std::uint32_t row) {
    std::array<std::uint8_t, 128> bytes;
    bytes.fill(0xFF);
    const std::uint32_t first = OpState.CurAddr - row;
    const int cells = CurPageCells();
    for (int i = 0; i < cells && first + static_cast<std::uint32_t>(i) < 128; ++i) {
        const long long at = OpState.Cur + static_cast<long long>(i) * std::max(OpState.BuffInc, 1);
        if (at >= 0 && at < kWindowCells8) bytes[first + static_cast<std::uint32_t>(i)] = Buffer8[at];
    }
    return bytes;
}

void WriteRowAt(std::uint32_t pcRow, const std::array<std::uint8_t, 128>& bytes) {
    UsbFlush();
    six.Six(SixEngine::MovLit(kNvmRow, 10));
    six.Six(kToNvmcon);
    for (std::uint32_t g = 0; g < 8; ++g) {
        six.Six(SixEngine::MovLit((pcRow >> 16) & 0xFF, 0));
        six.Six(kToTblpag);
        six.Six(SixEngine::MovLit((pcRow & 0xFFFF) + 8 * g, 7));
        const auto w = PackFour(std::span<const std::uint8_t, 16>(bytes.data() + 16 * g, 16));
        for (int n = 0; n < 6; ++n) six.Six(SixEngine::MovLit(w[static_cast<std::size_t>(n)], n));
        six.Six(kClrW6);
        six.Nop();
        for (std::uint32_t op : kWriteFour) {
            six.Six(op);
            six.Nop();
            six.Nop();
        }
    }
    six.Unlock();
    six.StartWrite(true, static_cast<std::uint32_t>(pg.Tpwp));
    six.Return();
}

int ProgramRow() {
    const std::uint32_t row = OpState.CurAddr & ~127u;
    WriteRowAt(row >> 1, RowBytes(row));
    return HwLinkFailed() ? kFailure : kSuccess;
}

int ProgramEepromRows() {
    const std::uint32_t bytes = 2 * eeprom->bytes;
    for (std::uint32_t at = 0; at < bytes; at += 64) {
        OpState.CurAddr = at;
        if (const int e = CheckEvent(at); e != 1) return e;
        UsbFlush();
        six.Six(SixEngine::MovLit(kNvmEepromRow, 10));
        six.Six(kToNvmcon);
        for (std::uint32_t g = 0; g < 4; ++g) {
            six.Six(SixEngine::MovLit(0x7F, 0));
            six.Six(kToTblpag);
            six.Six(SixEngine::MovLit((eeprom->base & 0xFFFF) + at / 2 + 8 * g, 7));
            for (std::uint32_t n = 0; n < 4; ++n) {
                const std::uint32_t b = EepromBuf() + at + 16 * g + 4 * n;
                six.Six(SixEngine::MovLit(static_cast<std::uint32_t>(GetBufByte(b) | GetBufByte(b + 1) << 8),
                                          static_cast<int>(n)));
            }
            six.Six(kClrW6);
            six.Nop();
            for (int i = 0; i < 4; ++i) {
                six.Six(kWrLowInc);
                six.Nop();
                six.Nop();
            }
        }
        six.Unlock();
        six.StartWrite(true, static_cast<std::uint32_t>(pg.Tpwp));
        six.Return();
        if (HwLinkFailed()) return kFailure;
    }
    return kSuccess;
}

int ProgramEntry() {
    if (SetUp() != 1) return kFailure;
    PowerScope power(PowerOff);
    if (Init(kOpProgram) != 1) return kFailure;
    OpState.Page = 128;
    USB_Func.PgmPage = 128;
    six.ResetVector();
    int r = PgmLoop8Page(ChipStart, ChipEnd, ProgramRow);
    const std::uint8_t areas = svDsPic30Areas.Get();
    if (r == kSuccess && (areas & 2)) {
        std::array<std::uint8_t, 128> bytes;
        for (std::uint32_t i = 0; i < 128; ++i) bytes[i] = GetBufByte(kUnitIdBuf + i);
        six.ResetVector();
        WriteRowAt(kUnitIdPc, bytes);
        r = HwLinkFailed() ? kFailure : kSuccess;
    }
    if (r == kSuccess && eeprom->bytes && (areas & 1)) {
        six.ResetVector();
        r = ProgramEepromRows();
    }
    SetBufPage(0);
    return r;
}

// The seven registers written one by one and read back: 1 when every one
// reads back as written (in the bits it implements).
int WriteConfig(const std::array<std::uint16_t, kConfigCount>& values) {
    six.ResetVector();
    six.Six(SixEngine::MovLit(0, 7));
    for (std::uint16_t v : values) {
        six.Six(SixEngine::MovLit(kNvmConfig, 10));
        six.Six(kToNvmcon);
        six.Six(SixEngine::MovLit(kConfigPage, 0));
        six.Six(kToTblpag);
        six.Six(SixEngine::MovLit(v, 6));
        six.Six(kWrW6Inc);
        six.Nop();
        six.Nop();
        six.Unlock();
        six.StartWrite(false, static_cast<std::uint32_t>(pg.Tpwp));
        six.Return();
    }
    if (ReadConfigArea(false) != 1) return kFailure;
    int r = kSuccess;
    for (int i = 0; i < kConfigCount; ++i) {
        const auto ii = static_cast<std::size_t>(i);
        const std::uint16_t got = OptBuf16[kOptConfig + i];
        DbgPrintf("PgmCfgMemory() pgm_d:%04X read_d:%04X", values[ii], got);
        if ((got & DsPic30CfgMasks[ii]) != (values[ii] & DsPic30CfgMasks[ii])) r = kFailure;
    }
    return r;
}

int EraseEntry() {
    if (SetUp() != 1) return kFailure;
    PowerScope power(PowerOff);
    if (Init(kOpProgram) != 1) return kFailure;
    six.ResetVector();
    if (SubAlgo1 == 1) {
        // The boot segment's register first, so that the erase reaches all of it.
        for (std::uint32_t op : {0x24008Au, kToNvmcon, 0x200F80u, kToTblpag, 0x200067u, kClrW6, kWrW6Inc, 0x200558u,
                                 0x200AA9u, 0x883B38u, 0x883B39u, 0xA8E761u})
            six.Six(op);
        six.Nop();
        six.Nop();
        HwFunc.DelayMs(2);
        six.Six(0xA9E761);
        six.Nop();
        six.Nop();
    }
    six.Six(SixEngine::MovLit(kNvmEraseAll, 10));
    six.Six(kToNvmcon);
    six.Unlock();
    six.StartWrite(false, kEraseWaitUs);
    six.ResetVector();
    for (std::uint32_t op : {kClrW6, 0x883B16u, 0x200807u, 0x883B27u, 0x200407u, 0x2407FAu, kToNvmcon}) six.Six(op);
    six.Unlock();
    six.StartWrite(false, kEraseWaitUs);
    return WriteConfig(Pic30FCfgDefaults);
}

std::array<std::uint16_t, kConfigCount> BufferConfig() {
    std::array<std::uint16_t, kConfigCount> v{};
    for (int i = 0; i < kConfigCount; ++i) {
        const std::uint32_t at = kPic30FCfgBuf + 4u * static_cast<std::uint32_t>(i);
        v[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(GetBufByte(at) | GetBufByte(at + 1) << 8);
    }
    SetBufPage(0);
    return v;
}

int SecurityEntry() {
    if (SetUp() != 1) return kFailure;
    const auto values = BufferConfig();
    PowerScope power(PowerOff);
    if (Init(kOpProgram) != 1) return kFailure;
    return WriteConfig(values);
}

int ReadIdEntry() {
    if (SetUp() != 1) return kFailure;
    PowerScope power(PowerOff);
    if (Init(kOpRead) != 1) return kFailure;
    if (ReadConfigArea(true) != 1) return kFailure;
    IdRd = 0;
    IdRd2 = OptBuf16[kOptDevId];
    DbgPrintf("DEVID (0xFF0000):%04X", OptBuf16[kOptDevId]);
    DbgPrintf("DEVREV(0xFF0002):%04X", OptBuf16[kOptDevId + 1]);
    if (ReadConfigArea(false) != 1) return kFailure;
    static constexpr const char* kNames[kConfigCount] = {
        "FOSC    (0xF80000) Default:0x%04X 0x%04X", "FWDT    (0xF80002) Default:0x%04X 0x%04X",
        "FBORPOR (0xF80004) Default:0x%04X 0x%04X", "FBS     (0xF80006) Default:0x%04X 0x%04X",
        "FSS     (0xF80008) Default:0x%04X 0x%04X", "FGS     (0xF8000A) Default:0x%04X 0x%04X",
        "FICD    (0xF8000C) Default:0x%04X 0x%04X"};
    for (int i = 0; i < kConfigCount; ++i)
        DbgPrintf(kNames[i], Pic30FCfgDefaults[static_cast<std::size_t>(i)], OptBuf16[kOptConfig + i]);
    return kSuccess;
}

}  // namespace

std::optional<DsPic30Eeprom> DsPic30FEeprom(int subAlgo) {
    for (const auto& e : kEeproms)
        if (e.subAlgo == subAlgo) return DsPic30Eeprom{e.bytes, e.base};
    return std::nullopt;
}

void RegisterDsPic30F() {
    AlgoRecord r;
    r.Group = 2;
    r.ReadId = ReadIdEntry;
    r.Read = ReadEntry;
    r.Program = ProgramEntry;
    r.Erase = EraseEntry;
    r.Security = SecurityEntry;
    r.Option = DevOptionRoutine(kAlgoDsPic30F);
    AddAlgoRecord(AlgoTableId::Main, kAlgoDsPic30F, r);
}

}  // namespace fennick
