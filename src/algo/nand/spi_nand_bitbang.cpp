// Serial NAND clocked bit by bit: every byte goes out as eight writes of
// register 1 (bit 0 is the data line, one clock a write) inside a frame of
// register 3 (254 selects the chip, 255 releases it), and every byte read
// comes back as eight 16-bit read-back words, the most significant bit
// first, bit 0 of each word the sampled data line.
//
// Every operation but the id read starts with a scan of all blocks for their
// marks (within an auto run only its first step and the erase scan). Bad
// blocks are then skipped (a run of them as a whole), replaced by the next
// good block of the reservoir, or read as they are in physical mode. The
// block protection is lifted once before a program or erase loop; program
// and erase wait for each page and block and stop at the first failed
// status. Image data that a skip or an exhausted reservoir leaves without a
// block must be blank.
#include "algo/nand/spi_nand_bitbang.h"

#include <algorithm>
#include <array>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/nand_geometry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "engine/sequencer.h"
#include "hw/hw_func.h"
#include "hw/result_sound.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kAlgo = 497;
constexpr int kOpId = 20;
constexpr int kRefused = -2;
constexpr int kMsgWrongSetting = 186;

// Registers and their values.
constexpr int kRegData = 1, kRegCs = 3, kRegScheme = 14;
constexpr int kCsOn = 254, kCsOff = 255, kCsIdOn = 252, kCsIdOff = 253;
constexpr int kPackagePins = 8;
constexpr int kAdapterScheme4 = 74;

// Commands and feature addresses.
constexpr int kCmdReset = 0xFF, kCmdWrEn = 0x06, kCmdWrDis = 0x04, kCmdGetFeature = 0x0F, kCmdSetFeature = 0x1F;
constexpr int kCmdPageRead = 0x13, kCmdReadCache = 0x03, kCmdLoad = 0x02, kCmdExecute = 0x10, kCmdErase = 0xD8;
constexpr int kCmdReadId = 0x9F;
constexpr int kFtProtect = 0xA0, kFtConfig = 0xB0, kFtStatus = 0xC0;
constexpr int kStatusBusy = 0x01, kStatusFail = 0x0D;  // busy, erase failed, program failed
constexpr int kExecuteTail = 0x04;
constexpr int kPlaneBit = 0x10, kSpareColumn = 0x08;

constexpr int kPagesPerBlock = 64;
constexpr int kFeatureWaitUnits = 375;
constexpr int kWordsPerByte = 8, kBytesPerWord = 2;
constexpr int kStatusReadBytes = 512;
constexpr std::uint32_t kScanStep = 135168;  // progress address step of a block
// Polls of the status after a program or erase, 1 ms apart.
constexpr int kReadyPolls = 20;

struct Geom497 {
    std::uint32_t blocks;
    std::uint32_t maxBad;
    std::uint8_t pageKind;  // 0: 2048 bytes a page, 1: 2112 (page and spare)
    std::uint8_t physical;
    std::uint32_t start;
    std::uint32_t writeBlocks;
    std::uint32_t physStart;
    std::uint32_t physEnd;
};
constexpr Geom497 kGeom497Defaults[2] = {
    {1024, 20, 0, 0, 0, 1004, 0, 1024},
    {1024, 20, 1, 0, 0, 1004, 0, 1024},
};
Geom497 Geom497Tbl[2] = {kGeom497Defaults[0], kGeom497Defaults[1]};

std::array<std::uint32_t, 8192> BadTbl497{};
int BadCount497 = 0, SkipCount497 = 0, ResUsed497 = 0;
std::uint32_t ResStart497 = 0;
int ResNext497 = 0;  // next reservoir block to try

bool RowOk() { return SubAlgo < 2; }
Geom497& Row() { return Geom497Tbl[SubAlgo < 2 ? SubAlgo : 0]; }
int PageLen() { return Row().pageKind == 0 ? 2048 : Row().pageKind == 1 ? 2112 : 0; }
bool Physical() { return Row().physical == 1; }
int Blocks() { return static_cast<int>(std::min<std::uint32_t>(Row().blocks, BadTbl497.size())); }
bool Bad(int b) { return b >= 0 && b < Blocks() && BadTbl497[static_cast<std::size_t>(b)] == 1; }

// ---- Byte layer ---------------------------------------------------------------

void ByteOut497(int v) {
    for (int i = 0; i < 8; ++i) HwFunc.WrReg(kRegData, (v >> (7 - i)) & 1);
}

// Byte k of the read-back: eight words, the first the most significant bit.
int ByteIn497(std::span<const std::uint8_t> words, std::size_t k) {
    int v = 0;
    for (std::size_t i = 0; i < kWordsPerByte; ++i) {
        const std::size_t at = (k * kWordsPerByte + i) * kBytesPerWord;
        v = (v << 1) | (at < words.size() ? words[at] & 1 : 1);
    }
    OpState.read_d = static_cast<std::uint32_t>(v);
    return v;
}

void Cmd497(int c) {
    HwFunc.WrReg(kRegCs, kCsOn);
    ByteOut497(c);
    HwFunc.WrReg(kRegCs, kCsOff);
}

void Row3(std::uint32_t row) {
    ByteOut497(static_cast<int>((row >> 16) & 0xFF));
    ByteOut497(static_cast<int>((row >> 8) & 0xFF));
    ByteOut497(static_cast<int>(row & 0xFF));
}

int SetFeature497(int a, int v) {
    HwFunc.WrReg(kRegCs, kCsOn);
    ByteOut497(kCmdSetFeature);
    ByteOut497(a);
    ByteOut497(v);
    HwFunc.Delay(kFeatureWaitUnits);
    HwFunc.WrReg(kRegCs, kCsOff);
    return 1;
}

// The feature byte in `value`; -1 when it shows busy or a failure (or the
// read failed), else 1.
int GetFeature497(int a, int* value = nullptr) {
    HwFunc.WrReg(kRegCs, kCsOn);
    ByteOut497(kCmdGetFeature);
    ByteOut497(a);
    HwFunc.Delay(kFeatureWaitUnits);
    const int r = USB_RdRom(kStatusReadBytes);
    const int v = r == 1 ? ByteIn497(UsbRbData(), 0) : 0xFF;
    HwFunc.WrReg(kRegCs, kCsOff);
    if (value) *value = v;
    return r == 1 && (v & kStatusFail) == 0 ? 1 : -1;
}

// After a program or erase: waits for ready, then judges the failure bits.
int WaitStatus497(const char* what, int block, int page) {
    int status = kStatusBusy;
    for (int i = 0; i < kReadyPolls; ++i) {
        GetFeature497(kFtStatus, &status);
        if ((status & kStatusBusy) == 0) break;
        HwFunc.DelayMs(1);
    }
    if ((status & kStatusFail) == 0) return 1;
    LogPrintf("-%s failed at block %d page %d (status %02Xh).", what, block, page, status);
    return -1;
}

int ColumnHigh(int physBlock, bool spare) { return ((physBlock & 1) ? kPlaneBit : 0) | (spare ? kSpareColumn : 0); }

void PageRd497(int physBlock, int page) {
    Cmd497(kCmdReset);
    HwFunc.WrReg(kRegCs, kCsOn);
    ByteOut497(kCmdPageRead);
    Row3(static_cast<std::uint32_t>(physBlock) * kPagesPerBlock + static_cast<std::uint32_t>(page));
    HwFunc.WrReg(kRegCs, kCsOff);
    HwFunc.Delay(kFeatureWaitUnits);
    GetFeature497(kFtStatus);
}

// Read from cache: the bytes' read-back words, empty when the read failed.
std::span<const std::uint8_t> RdCache497(int columnHigh, int bytes) {
    Cmd497(kCmdWrEn);
    HwFunc.WrReg(kRegCs, kCsOn);
    ByteOut497(kCmdReadCache);
    ByteOut497(columnHigh);
    ByteOut497(0x00);
    ByteOut497(0x00);  // dummy
    const int r = USB_RdRom(bytes * kWordsPerByte * kBytesPerWord);
    return r == 1 ? UsbRbData() : std::span<const std::uint8_t>{};
}

void ProgExec497(int physBlock, int page) {
    HwFunc.WrReg(kRegCs, kCsOn);
    ByteOut497(kCmdExecute);
    Row3(static_cast<std::uint32_t>(physBlock) * kPagesPerBlock + static_cast<std::uint32_t>(page));
    ByteOut497(kExecuteTail);
    HwFunc.WrReg(kRegCs, kCsOff);
    HwFunc.DelayMs(1);
}

void EraseCmd497(std::uint32_t row) {
    HwFunc.WrReg(kRegCs, kCsOn);
    ByteOut497(kCmdErase);
    Row3(row);
    HwFunc.WrReg(kRegCs, kCsOff);
}

void Unprotect497() {
    Cmd497(kCmdWrEn);
    HwFunc.WrReg(kRegCs, kCsOn);
    ByteOut497(kCmdSetFeature);
    ByteOut497(kFtProtect);
    ByteOut497(0x00);
    HwFunc.WrReg(kRegCs, kCsOff);
    Cmd497(kCmdWrDis);
}

void IdRead497() {
    ByteOut497(kCmdReadId);
    ByteOut497(0x00);
    const int r = USB_RdRom(kStatusReadBytes);
    const auto rb = r == 1 ? UsbRbData() : std::span<const std::uint8_t>{};
    IdRd = ByteIn497(rb, 0);
    IdRd2 = ByteIn497(rb, 1);
}

// First mark byte of a block's first page; -1 when the read failed.
int RdSpare497(int block) {
    Cmd497(kCmdReset);
    HwFunc.WrReg(kRegCs, kCsOn);
    ByteOut497(kCmdPageRead);
    Row3(static_cast<std::uint32_t>(block) * kPagesPerBlock);
    HwFunc.WrReg(kRegCs, kCsOff);
    HwFunc.Delay(kFeatureWaitUnits);
    GetFeature497(kFtStatus);
    Cmd497(kCmdWrEn);
    HwFunc.WrReg(kRegCs, kCsOn);
    ByteOut497(kCmdReadCache);
    ByteOut497(ColumnHigh(block, true));
    ByteOut497(0x00);
    ByteOut497(0x00);
    HwFunc.DelayMs(1);
    const int r = USB_RdRom(kStatusReadBytes);
    const int mark = r == 1 ? ByteIn497(UsbRbData(), 0) : -1;
    HwFunc.WrReg(kRegCs, kCsOff);
    return mark;
}

// ---- Bad blocks ------------------------------------------------------------------

void ClearBad497() {
    BadTbl497.fill(0);
    BadCount497 = 0;
}

int ScanBad497() {
    const int blocks = Blocks();
    for (int b = 0; b < blocks; ++b) {
        if (ShowProgressAt(static_cast<std::uint32_t>(b) * kScanStep, (b + 1) * 100 / blocks) == 3) return 3;
        const int mark = RdSpare497(b);
        if (mark < 0) return -1;
        if (mark == 0xFF) {
            BadTbl497[static_cast<std::size_t>(b)] = 0;
            continue;
        }
        LogPrintf("\nFind BadBlock : %d,InfoData = %02x", b, mark);
        BadTbl497[static_cast<std::size_t>(b)] = 1;
        ++BadCount497;
        if (BadCount497 > static_cast<int>(Row().maxBad) && !Physical()) {
            LogPrintf("\nThis Device have max allowable bad blocks");
            return -1;
        }
    }
    return 1;
}

// Skip mode: steps over the whole run of bad blocks at b + SkipCount497.
void AdvanceSkip497(int b) {
    while (b + SkipCount497 < Blocks() && Bad(b + SkipCount497)) ++SkipCount497;
}

// The physical block of logical block b; -1 when the chip has none left.
int MapBlock497(int b) {
    if (Physical()) return b;
    if (svNandAlgorithm.Get() == 1) {
        if (!Bad(b)) return b;
        while (ResNext497 < Blocks() && Bad(ResNext497)) ++ResNext497;
        if (ResNext497 >= Blocks()) return -1;
        return ResNext497;
    }
    AdvanceSkip497(b);
    const int p = b + SkipCount497;
    return p < Blocks() ? p : -1;
}

// After the mapping of logical block b: the reservoir block it used is spent.
void AfterBlock497(int b) {
    if (!Physical() && svNandAlgorithm.Get() == 1 && Bad(b)) {
        ++ResUsed497;
        ++ResNext497;
    }
}

// ---- Set-up ----------------------------------------------------------------------

int Setup497(int type) {
    if (!RowOk() || PageLen() == 0) {
        LogMsgNo(kMsgWrongSetting);
        return kRefused;
    }
    if (PinInfo(CurDev.PinStyle).PinCount != kPackagePins) {
        LogPrintf("-Package not supported by this algorithm.");
        return kRefused;
    }
    SchNo = CurDev.AdtNo == kAdapterScheme4 ? 4 : 0;
    HwFunc.WrReg(kRegScheme, SchNo);
    OpState.VCCP = type == kCmdProgram ? pg.Vccp / 10 - (pg.MfgId == 1 && pg.DevId == 0x0215 ? 1 : 0) : OpState.VCCV;
    HwFunc.SetPull(2, OpState.VCCP);
    PowerOnPar();
    UsbPokeXdata(0xE402, 10);
    OpState.Page = 1024;
    if (type == kOpId) return 1;
    // Within an auto run the first step that runs builds the table and the
    // later ones use it; the erase step always scans.
    if (RunOpCode != kCmdAuto || type == kCmdErase || RunAutoStepsDone == 0) {
        ClearBad497();
        return ScanBad497();
    }
    return 1;
}

class Session497 {
public:
    explicit Session497(int type) : result_(Setup497(type)) {}
    int Result() const { return result_ == kRefused ? -1 : result_; }

private:
    int result_;
    PowerScope power_{[] { PowerOffPar(); }};
};

std::uint64_t BufPos() { return static_cast<std::uint64_t>(BufPage) * kBufPageSize + static_cast<std::uint64_t>(OpState.Cur); }

struct Range497 {
    int first, end;  // end exclusive
};
Range497 Range() {
    if (Physical()) return {static_cast<int>(Row().physStart), static_cast<int>(std::min<std::uint32_t>(Row().physEnd, Blocks()))};
    const int first = static_cast<int>(Row().start);
    return {first, std::min(first + static_cast<int>(Row().writeBlocks), Blocks())};
}

// The buffer holds the range's blocks from its start on; a device range
// narrowed below the whole part ends the walk at its last address.
bool InDeviceRange(int logical, int pageLen) {
    return static_cast<std::uint64_t>(logical) * kPagesPerBlock * static_cast<std::uint64_t>(pageLen) <= ChipEnd;
}

// The logical blocks from b on found no physical block: their data must be blank.
int NoBlockLeft(int b, int end, const char* what) {
    const std::uint64_t from = BufPos();
    const std::uint64_t to = from + static_cast<std::uint64_t>(end - b) * kPagesPerBlock * PageLen();
    const std::int64_t at = NandDroppedData(from, to);
    if (at < 0) return 1;
    LogPrintf("-No good block left for block %d: the image data from %llXh on were not %s.", b,
              static_cast<unsigned long long>(at), what);
    return -1;
}

int Rd497(int type) {
    Session497 s(kCmdRead);
    if (s.Result() != 1) return s.Result();
    SkipCount497 = ResUsed497 = 0;
    ResNext497 = static_cast<int>(ResStart497);
    Cmd497(kCmdReset);
    HwFunc.DelayMs(100);
    const Range497 range = Range();
    const int len = PageLen();
    SetBufPage(0);
    OpState.Cur = 0;
    SetFeature497(kFtConfig, 0x00);
    if (Physical() && type == kRdVerify) {
        LogPrintf("Do not support 'Physical Verify'");
        return 3;
    }
    if (Physical() && type == kRdBlank) {
        LogPrintf("Do not support 'Physical Blank Check'");
        return 3;
    }
    for (int b = range.first; b < range.end && InDeviceRange(b - range.first, len); ++b) {
        if (ShowProgressAt(static_cast<std::uint32_t>(b) * kScanStep, b * 100 / std::max(range.end, 1)) == 3) return 3;
        const int p = MapBlock497(b);
        if (p < 0) return type == kRdVerify || type == kRdCompare ? NoBlockLeft(b, range.end, "verified") : 1;
        for (int page = 0; page < kPagesPerBlock; ++page) {
            PageRd497(p, page);
            const auto rb = RdCache497(ColumnHigh(p, false), len);
            HwFunc.WrReg(kRegCs, kCsOff);
            if (rb.size() < static_cast<std::size_t>(len) * kWordsPerByte * kBytesPerWord) return -1;
            for (int k = 0; k < len; ++k) {
                ByteIn497(rb, static_cast<std::size_t>(k));
                if (BlkRdVfy8(type) != 1) return -1;
                if (OpState.Cur > 0xFFFF && NextBufPageIf(type) != 1) return -1;
            }
        }
        AfterBlock497(b);
    }
    return 1;
}

int Pgm497() {
    Session497 s(kCmdProgram);
    if (s.Result() != 1) return s.Result();
    if (Physical()) {
        LogPrintf("Do not support 'Physical Program'");
        return 3;
    }
    SkipCount497 = ResUsed497 = 0;
    ResNext497 = static_cast<int>(ResStart497);
    Cmd497(kCmdReset);
    HwFunc.DelayMs(100);
    SetBufPage(0);
    OpState.Cur = 0;
    const Range497 range = Range();
    const int len = PageLen();
    SetFeature497(kFtConfig, 0x00);
    Unprotect497();
    for (int b = range.first; b < range.end && InDeviceRange(b - range.first, len); ++b) {
        if (ShowProgressAt(static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(len),
                           b * 100 / std::max(range.end, 1)) == 3)
            return 3;
        const int p = MapBlock497(b);
        if (p < 0) return NoBlockLeft(b, range.end, "programmed");
        for (int page = 0; page < kPagesPerBlock; ++page) {
            Cmd497(kCmdWrEn);
            HwFunc.WrReg(kRegCs, kCsOn);
            ByteOut497(kCmdLoad);
            ByteOut497(ColumnHigh(p, false));
            ByteOut497(0x00);
            for (int k = 0; k < len; ++k) {
                OpState.pgm_d = Buffer8[OpState.Cur];
                OpState.Cur += OpState.BuffInc;
                if (OpState.Cur > 0xFFFF && NextBufPage() != 1) return -1;
                ByteOut497(static_cast<int>(OpState.pgm_d));
            }
            HwFunc.WrReg(kRegCs, kCsOff);
            ProgExec497(p, page);
            if (WaitStatus497("Program", p, page) != 1) return -1;
        }
        AfterBlock497(b);
    }
    return 1;
}

int Era497() {
    Session497 s(kCmdErase);
    if (s.Result() != 1) return s.Result();
    const int blocks = Blocks();
    Unprotect497();
    for (int b = 0; b < blocks; ++b) {
        if (ShowProgressAt(static_cast<std::uint32_t>(b) * kScanStep, b * 100 / blocks) == 3) return 3;
        if (Bad(b) && !Physical()) continue;
        Cmd497(kCmdWrEn);
        EraseCmd497(static_cast<std::uint32_t>(b) * kPagesPerBlock);
        Cmd497(kCmdWrDis);
        HwFunc.DelayMs(1);
        if (WaitStatus497("Erase", b, 0) != 1) return -1;
    }
    return 1;
}

int Id497() {
    Session497 s(kOpId);
    if (s.Result() != 1) return s.Result();
    HwFunc.WrReg(kRegCs, kCsIdOn);
    IdRead497();
    HwFunc.WrReg(kRegCs, kCsIdOff);
    return 1;
}

}  // namespace

// A variant past the table has no row: the dialog's fields stay as they
// are, and nothing is taken into another variant's row.
void LoadOptSpiNand_497() {
    if (!RowOk()) {
        LogMsgNo(kMsgWrongSetting);
        return;
    }
    const Geom497& g = Row();
    svNandBlockStart.Set(static_cast<std::int32_t>(g.start));
    svNandBlockEnd.Set(static_cast<std::int32_t>(g.start + g.writeBlocks + g.maxBad));
    svNandMaxBadBlock.Set(static_cast<std::int32_t>(g.maxBad));
    svNandReservoirStart.Set(static_cast<std::int32_t>(ResStart497));
}

void StoreOptSpiNand_497() {
    if (!RowOk()) {
        LogMsgNo(kMsgWrongSetting);
        return;
    }
    Geom497& g = Row();
    const int method = svNandAlgorithm.Get();
    g.physical = method == 2 ? 1 : 0;
    if (method == 2) ResStart497 = 0;
    const auto start = static_cast<std::uint32_t>(std::max(svNandBlockStart.Get(), 0));
    const auto end = static_cast<std::uint32_t>(std::max(svNandBlockEnd.Get(), 0));
    const auto maxBad = static_cast<std::uint32_t>(std::max(svNandMaxBadBlock.Get(), 0));
    if (svNandUserRange.Get()) {
        g.start = start >= g.blocks ? g.blocks - 1 : start;
        // An end at or below start + max bad leaves one write block.
        g.writeBlocks = end > g.start + maxBad + 1 ? end - (g.start + maxBad) : 1;
        g.maxBad = maxBad;
    } else {
        g.start = 0;
        g.writeBlocks = g.blocks - std::min(g.maxBad, g.blocks);
    }
    if (method == 1) ResStart497 = static_cast<std::uint32_t>(std::max(svNandReservoirStart.Get(), 0));
    if (method == 0) ResStart497 = 0;
}

int ShowBadBlocksSpiNand_497() {
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
    int r;
    {
        Session497 s(kCmdRead);
        r = s.Result();
    }
    HwFunc.Reset();
    BeepResult(r);
    HwFunc.ResultLed(1);
    return r;
}

void ResetSpiNand497() {
    Geom497Tbl[0] = kGeom497Defaults[0];
    Geom497Tbl[1] = kGeom497Defaults[1];
    ResStart497 = 0;
    ClearBad497();
}

void RegisterSpiNandBitBang() {
    AlgoRecord r;
    r.Group = 5;
    r.ReadId = Id497;
    r.Read = Rd497;
    r.Program = Pgm497;
    r.Erase = Era497;
    r.Option = DevOptionRoutine(kAlgo);
    // The USB table has no record of this number: the USB models take this one.
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
