#include "algo/nand/nand_flash.h"

#include <algorithm>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

cNandFlash nandf;

namespace {

// Registers of the NAND logic.
constexpr int kRegData = 1, kRegDataHigh = 2, kRegCtrl = 3, kRegRe = 4, kRegScheme = 14, kRegClearError = 21;
constexpr int kRegEngine = 100, kRegPinSelect = 112, kRegPinFunc = 113, kRegReadyPin = 114;
constexpr int kRegPageBytes = 116, kRegReadStart = 117, kRegPollTime = 121, kRegWaitReady = 122;
constexpr int kRegReadPhase = 123, kRegRow = 124, kRegPageKind = 125, kRegConfig = 127;
// Register 3: CE#, ALE and CLE.
constexpr int kCtrlIdle = 15, kCtrlCeHigh = 31, kCtrlAle = 47, kCtrlCle = 79;
// Register 4: RE#.
constexpr int kReLow = 37, kReHigh = 39, kReIdle = 47;
// Register 14 on the scheme path.
constexpr int kSchemeWait = 0x80, kSchemeBlockRead = 0x40;

// Engine pin functions.
constexpr int kFnLow = 0, kFnHigh = 1, kFnInput = 2, kFnIo0 = 3, kFnCe = 19, kFnRe = 20, kFnWe = 21, kFnAle = 22,
              kFnCle = 23;
constexpr int kReadbackSelect0 = 48;  // register 112 value of read-back channel 49

// Commands.
constexpr int kCmdRead0 = 0x00, kCmdRead30 = 0x30, kCmdProgram80 = 0x80, kCmdProgram10 = 0x10, kCmdErase60 = 0x60,
              kCmdEraseD0 = 0xD0, kCmdReadId = 0x90, kCmdReset = 0xFF;
constexpr int kModeErase = 5;
constexpr int kWpPin = 19;
constexpr int kMfgSt = 49, kMfgToshiba = 59;
constexpr int kIdWords = 20;
constexpr int kMsgInvalidImage = 305;

// Geometry rows by sub-algorithm; the others hold nothing (rows 0, 1, 3 and
// 50 to 53 only three address cycles).
struct GeomEntry {
    int sub;
    NandGeomRow row;
};
constexpr GeomEntry kGeom[] = {
    {0, {0, 0, 0, 0, 3}},
    {1, {0, 0, 0, 0, 3}},
    {2, {512, 16, 16, 512, 3}},
    {3, {0, 0, 0, 0, 3}},
    {4, {512, 16, 32, 1024, 3}},
    {5, {512, 16, 32, 2048, 3}},
    {6, {512, 16, 32, 4096, 4}},
    {7, {512, 16, 32, 8192, 4}},
    {8, {2048, 64, 64, 1024, 4}},
    {9, {512, 16, 32, 16384, 4}},
    {21, {8192, 436, 128, 2076, 5 | (7 << 8)}},
    {50, {0, 0, 0, 0, 3}},
    {51, {0, 0, 0, 0, 3}},
    {52, {0, 0, 0, 0, 3}},
    {53, {0, 0, 0, 0, 3}},
    {54, {256, 8, 32, 1024, 3}},
    {55, {256, 8, 32, 2048, 3}},
    {56, {256, 8, 32, 4096, 4}},
    {57, {256, 8, 32, 8192, 4}},
    {58, {1024, 32, 64, 1024, 4}},
    {59, {256, 8, 32, 16384, 4}},
    {70, {2048, 64, 64, 1024, 4}},
    {71, {2048, 64, 64, 1024, 4}},
    {72, {2048, 64, 64, 2048, 5 | (1 << 8)}},
    {73, {2048, 64, 64, 2048, 5 | (1 << 8)}},
    {74, {2048, 64, 64, 4096, 5 | (3 << 8)}},
    {75, {2048, 64, 64, 4096, 5 | (3 << 8)}},
    {76, {2048, 64, 64, 8192, 5 | (7 << 8)}},
    {77, {4096, 128, 64, 4096, 5 | (3 << 8)}},
    {81, {2048, 64, 64, 100, 5 | (7 << 8)}},
};

// Pin maps: IO0..IO15, CE#, RE#, WE#, ALE, CLE, WP#, R/B#, VCC, VSS, extra input.
struct PinMapRow {
    std::array<std::uint8_t, 16> io;
    std::uint8_t ce, re, we, ale, cle, wp, rb, vcc, vss, extra;
};
constexpr std::uint8_t N = kNdNoPin;
constexpr PinMapRow kTsop8 = {{29, 30, 31, 32, 41, 42, 43, 44}, 9, 8, 18, 17, 16, 19, 7, 37, 36, 35};
constexpr PinMapRow kTsop16 = {
    {26, 28, 30, 32, 40, 42, 44, 46, 27, 29, 31, 33, 41, 43, 45, 47}, 9, 8, 18, 17, 16, 19, 7, 37, 25, N};
constexpr PinMapRow kAdapter10000 = {{33, 34, 35, 36, 40, 41, 42, 43}, 31, 25, 10, 14, 44, 11, N, 38, 27, N};
constexpr PinMapRow kAdapter311 = {{32, 33, 34, 37, 39, 42, 43, 47}, 31, 25, 10, 14, 44, 11, 24, 38, 27, N};
constexpr PinMapRow kAdapter322 = {{32, 33, 34, 37, 39, 43, 42, 47}, 31, 25, 10, 14, 44, 11, 24, 38, 27, N};

// Blocks whose marks one scan batch reads, by page size.
int MarkBatch(int page) {
    switch (page) {
        case 256:
            return 128;
        case 512:
            return 64;
        case 1024:
            return 32;
        case 2048:
            return 16;
        case 4096:
            return 8;
        case 8192:
            return 4;
        default:
            return std::max(1, 32768 / std::max(page, 1));
    }
}

void W(int reg, int value) { HwFunc.WrReg(reg, value & 0xFF); }
void W16(int reg, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) W(reg, static_cast<int>(v >> (8 * i)));
}
void W24(int reg, std::uint32_t v) {
    for (int i = 0; i < 3; ++i) W(reg, static_cast<int>(v >> (8 * i)));
}
void W32(int reg, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) W(reg, static_cast<int>(v >> (8 * i)));
}

}  // namespace

NandGeomRow NandGeomOf(int subAlgo) {
    for (const auto& g : kGeom)
        if (g.sub == subAlgo) return g.row;
    return {};
}

bool cNandFlash::Wide() const { return CurDev.DataWidth == 16; }

std::uint32_t cNandFlash::BlockBufBytes() const {
    return static_cast<std::uint32_t>(PageLen) * static_cast<std::uint32_t>(Block) * (Wide() ? 2u : 1u);
}

bool cNandFlash::SetGeometry(const NandGeomRow& row, bool dataOnly) {
    if (!row.Valid()) return false;
    Page = row.page;
    Spare = row.spare;
    Block = row.pages;
    NoBlock = row.blocks;
    AddrSize = row.AddrSize();
    AddrMask = row.AddrMask();
    SoBlock = Page * Block;
    PageSpare = Page + Spare;
    PageLen = dataOnly ? Page : PageSpare;
    BigPage = (Page == 2048 || Page == 4096 || Page == 8192) ? 1 : 0;
    if (Wide())
        BlkAddrShift = Page == 2048 ? 0 : Page == 4096 ? 1 : 3;
    else
        BlkAddrShift = Page == 2048 ? 1 : 2;
    SchAddrBit = AddrSize >= 4 ? 0x20 : 0;
    SchMfgBit = CurMfgNo == kMfgSt ? 0x08 : 0;
    PageBuf.assign(static_cast<std::size_t>(PageSpare), 0xFFFF);
    BlockBuf.assign(static_cast<std::size_t>(PageSpare) * static_cast<std::size_t>(Block) + 1, 0xFFFF);
    BadTbl.assign(static_cast<std::size_t>(NoBlock), 0);
    BadCnt = 0;
    DbgPrintf("    Page:%d", Page);
    DbgPrintf("   Spare:%d", Spare);
    DbgPrintf("   Block:%d", Block);
    DbgPrintf(" NoBlock:%d", NoBlock);
    DbgPrintf("AddrSize:%d", AddrSize);
    DbgPrintf("AddrMask:%d", AddrMask);
    DbgPrintf(" SoBlock:%d", SoBlock);
    return true;
}

void cNandFlash::Clear() {
    const std::array<std::uint8_t, kNdSlots> pins = PinMap;
    *this = cNandFlash{};
    PinMap = pins;
    PinMap.fill(kNdNoPin);
}

// ---- Cycles -------------------------------------------------------------------

void cNandFlash::SetCtrl(int value) { W(kRegCtrl, value); }

void cNandFlash::WrCmd(int command) {
    SetCtrl(kCtrlCle);
    W(kRegDataHigh, 0);
    W(kRegData, command);
    SetCtrl(kCtrlIdle);
}

std::uint64_t cNandFlash::AddressOf(int block, int page) const {
    const std::uint64_t a = static_cast<std::uint64_t>(block) * static_cast<std::uint64_t>(SoBlock) +
                            static_cast<std::uint64_t>(page) * static_cast<std::uint64_t>(Page);
    return BigPage ? 2 * a : a;
}

std::vector<std::uint8_t> cNandFlash::AddressCycles(std::uint64_t a, int mode) const {
    std::vector<std::uint8_t> c;
    auto b = [&c](std::uint64_t v) { c.push_back(static_cast<std::uint8_t>(v & 0xFF)); };
    const bool wide = Wide();
    const bool five = AddrSize >= 5;
    if (Page == 2048 || Page == 4096 || Page == 8192) {
        const int colBits = Page == 2048 ? 12 : Page == 4096 ? 13 : 14;
        const std::uint64_t colMask = Page == 2048 ? 0x0F : Page == 4096 ? 0x1F : 0x3F;
        if (mode != kModeErase) {
            b(a);
            b((a >> 8) & colMask);
        }
        // A 16-bit device counts its columns in words: the row starts a bit lower.
        const int rowShift = wide ? colBits - 1 : colBits;
        b(a >> rowShift);
        b(a >> (rowShift + 8));
        if (five) b((a >> (rowShift + 16)) & static_cast<std::uint64_t>(AddrMask));
    } else {
        if (mode != kModeErase) b(a);
        const int shift = wide ? 8 : 9;
        b(a >> shift);
        b(a >> (shift + 8));
        if (AddrSize >= 4) b(a >> (shift + 16));
    }
    return c;
}

void cNandFlash::WrAddr(std::uint64_t a, int mode) {
    if (Wide()) W(kRegDataHigh, 0);
    SetCtrl(kCtrlAle);
    for (std::uint8_t cycle : AddressCycles(a, mode)) W(kRegData, cycle);
    SetCtrl(kCtrlIdle);
}

void cNandFlash::WrData(std::uint16_t unit) {
    if (Wide()) W(kRegDataHigh, unit >> 8);
    W(kRegData, unit);
}

void cNandFlash::WaitReady() {
    if (engine_) {
        W(kRegWaitReady, 0);
    } else {
        W(kRegScheme, SchNo | kSchemeWait);
        W(kRegScheme, SchNo);
    }
}

void cNandFlash::SetPinFunc(int pin, int function) {
    if (pin == kNdNoPin || pin < 1) return;
    W(kRegPinSelect, pin - 1);
    W(kRegPinFunc, function);
}

// ---- Pins and power -------------------------------------------------------------

int cNandFlash::SetPinMap() {
    PinMap.fill(kNdNoPin);
    for (int i = 0; i < 16; ++i) PinMap[static_cast<std::size_t>(i)] = 0;
    const PinMapRow* row = nullptr;
    switch (CurDev.AdtNo) {
        case 10000:
            row = &kAdapter10000;
            break;
        case 311:
            row = &kAdapter311;
            break;
        case 322:
            row = &kAdapter322;
            break;
        default:
            // A 40-pin package leaves every line open: nothing could be driven,
            // so it is refused like a package without a map.
            if (PinInfo(CurDev.PinStyle).PinCount == 48) row = Wide() ? &kTsop16 : &kTsop8;
            break;
    }
    if (!row) {
        LogPrintf("Wrong pin info");
        return -1;
    }
    for (int i = 0; i < 16; ++i) PinMap[static_cast<std::size_t>(i)] = row->io[static_cast<std::size_t>(i)];
    PinMap[kNdCe] = row->ce;
    PinMap[kNdRe] = row->re;
    PinMap[kNdWe] = row->we;
    PinMap[kNdAle] = row->ale;
    PinMap[kNdCle] = row->cle;
    PinMap[kNdWp] = row->wp;
    PinMap[kNdRb] = row->rb;
    PinMap[kNdVcc] = row->vcc;
    PinMap[kNdVss] = row->vss;
    PinMap[kNdExtra] = row->extra;
    return 1;
}

int cNandFlash::Init(int opType) {
    engine_ = HwBusEngine == 1;
    OpState.VCCP = opType == kCmdProgram ? pg.Vccp / 10 : OpState.VCCV;
    if (HwModel == 4 && DevNameHas("K9F1G08U0B")) OpState.VCCP = 32;
    OpState.AddrMod = 0x10000;
    if (engine_) {
        if (SetPinMap() != 1) return -1;  // before any supply
        const int width = Wide() ? 16 : 8;
        for (int i = 0; i < width; ++i) {
            const int p = PinMap[static_cast<std::size_t>(i)];
            if (p == 0 || p == kNdNoPin) continue;
            SetPinFunc(p, kFnIo0 + i);
            W(kRegPinSelect, kReadbackSelect0 + i);
            W(kRegPinFunc, p - 1);
        }
        SetPinFunc(PinMap[kNdCe], kFnCe);
        SetPinFunc(PinMap[kNdRe], kFnRe);
        SetPinFunc(PinMap[kNdWe], kFnWe);
        SetPinFunc(PinMap[kNdCle], kFnCle);
        SetPinFunc(PinMap[kNdAle], kFnAle);
        SetPinFunc(PinMap[kNdExtra], kFnInput);
        if (PinMap[kNdRb] != kNdNoPin) {
            W(kRegReadyPin, PinMap[kNdRb] - 1);
            SetPinFunc(PinMap[kNdRb], kFnInput);
        }
        UsbFlush();
        W32(kRegPollTime, static_cast<std::uint32_t>(opType == kCmdProgram ? TimePgm : TimeRead));
        int cfg = (Wide() ? 0x01 : 0) | (BigPage ? 0x02 : 0) | ((AddrSize & 7) << 2) | 0x40;
        if (!DevNameHas("MX30LF") && !DevNameHas("S34ML")) cfg |= 0x20;
        if (DevNameHas("K9F1G08U0F")) cfg |= 0x80;
        W(kRegConfig, cfg);
        W(kRegPageKind, Page == 2048 ? 1 : (Page == 4096 || Page == 8192) ? 2 : 0);
        SetPinFunc(PinMap[kNdWp], kFnLow);
        HwFunc.SetPull(1, OpState.VCCP);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(10);
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(1);
        if (opType == kCmdProgram || opType == kCmdErase) SetPinFunc(PinMap[kNdWp], kFnHigh);
        W(kRegEngine, 1);
        W(kRegClearError, 0);
        USB_RdRomArm();
    } else {
        HwFunc.SetPull(1, OpState.VCCP);
        SetAddr32(0);
        PowerOnPar();
        UsbPokeXdata(0xE403, 15);
        UsbPokeXdata(0xE402, 20);
        SetCtrl(kCtrlCeHigh);
    }
    HwFunc.DelayMs(10);
    WrCmd(kCmdReset);
    HwFunc.DelayMs(CurMfgNo == kMfgToshiba ? 500 : 1);
    DbgPrintf(" VCCP:%d AddrMod:0x%X", OpState.VCCP, OpState.AddrMod);
    DbgPrintf(" SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    DbgPrintf(" Algo:%d AdtNo:%d SchNo:%d", CurDev.Algo, CurDev.AdtNo, SchNo);
    DbgPrintf(" svNandBadBlockPage:%s", svNandBadBlockPage.Get() == 1 ? "First & secand page" : "First page");
    DbgPrintf("---------------------------");
    return 1;
}

void cNandFlash::PowerDown() {
    if (engine_) {
        SetPinFunc(PinMap[kNdRe], kFnHigh);
        SetPinFunc(PinMap[kNdCe], kFnHigh);
        W(kRegEngine, 0);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.GndOnOff(0);
    } else {
        SetCtrl(kCtrlCeHigh);
        PowerOffPar();
    }
    UsbFlush();  // sent now: a routine called outside an operation ends here too
    PageBuf.clear();
    BlockBuf.clear();
    PageBuf.shrink_to_fit();
    BlockBuf.shrink_to_fit();
}

// ---- Reads ----------------------------------------------------------------------

int cNandFlash::RdData(int words, std::span<std::uint16_t> out) {
    const int width = Wide() ? 2 : 1;
    if (engine_) {
        W(kRegReadPhase, 0);
        WaitReady();
        W16(kRegPageBytes, static_cast<std::uint32_t>(words));
        W(kRegReadStart, 0);
        if (USB_RdRom(words * width) != 1) return -1;
        const auto data = UsbRbData();
        for (int i = 0; i < words && static_cast<std::size_t>(i) < out.size(); ++i) {
            const auto at = static_cast<std::size_t>(i * width);
            if (at + width > data.size()) return -1;
            out[static_cast<std::size_t>(i)] =
                width == 2 ? static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8)) : data[at];
        }
        return 1;
    }
    // The scheme path answers one word a bus cycle.
    for (int i = 0; i < words; ++i) {
        W(kRegRe, kReLow);
        HwFunc.RdReg(kRegData);
        W(kRegRe, kReHigh);
    }
    if (UsbExecute() != 1) return -1;
    for (int i = 0; i < words && static_cast<std::size_t>(i) < out.size(); ++i)
        out[static_cast<std::size_t>(i)] = UsbRbWord(i);
    return 1;
}

int cNandFlash::ReadId() {
    engine_ = HwBusEngine == 1;
    if (engine_) SetPinFunc(kWpPin, kFnLow);
    WrCmd(kCmdReadId);
    SetCtrl(kCtrlAle);
    W(kRegData, 0);
    SetCtrl(kCtrlIdle);
    HwFunc.Delay(100);
    std::array<std::uint16_t, kIdWords> id{};
    const int r = RdData(kIdWords, id);
    WrCmd(kCmdReset);
    if (engine_) SetPinFunc(kWpPin, kFnHigh);
    if (r != 1) return -1;
    IdRd = id[0];
    IdRd2 = id[1];
    if (CurDev.DataWidth <= 8) {
        IdRd &= 0xFF;
        IdRd2 &= 0xFF;
    }
    DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
    DbgPrintf("0x%x 0x%x", id[2], id[3]);
    return 1;
}

int cNandFlash::RdBlockEngine(int block) {
    const int width = Wide() ? 2 : 1;
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(Page) * Block * width;
    int perXfer = Block;
    if (dataBytes > 65536) perXfer = std::max(1, Block / static_cast<int>(dataBytes / 65536));
    W16(kRegPageBytes, static_cast<std::uint32_t>(PageSpare));
    std::size_t at = 0;
    for (int first = 0; first < Block; first += perXfer) {
        const int n = std::min(perXfer, Block - first);
        W(kRegReadPhase, 0);
        W24(kRegRow, static_cast<std::uint32_t>(block * Block + first));
        W(kRegReadStart, n - 1);
        const int bytes = n * PageSpare * width;
        if (USB_RdRomNext(bytes) != 1) return -1;
        const auto data = UsbRbData();
        if (data.size() < static_cast<std::size_t>(bytes)) return -1;
        for (int i = 0; i < n * PageSpare; ++i) {
            const auto k = static_cast<std::size_t>(i * width);
            BlockBuf[at++] = width == 2 ? static_cast<std::uint16_t>(data[k] | (data[k + 1] << 8)) : data[k];
        }
    }
    return 1;
}

int cNandFlash::RdBlockScheme(int block) {
    const std::uint32_t start = static_cast<std::uint32_t>(block) * static_cast<std::uint32_t>(SoBlock);
    SetAddr32(BigPage ? start >> BlkAddrShift : start << BlkAddrShift);
    WrCmd(kCmdRead0);
    WrAddr(AddressOf(block, 0), 0);
    if (BigPage) WrCmd(kCmdRead30);
    W(kRegScheme, SchAddrBit | SchNo | SchMfgBit | kSchemeBlockRead);
    const int bytes = 2 * PageSpare * Block;
    const int r = USB_RdRom(bytes);
    W(kRegScheme, SchNo);
    if (r != 1) return -1;
    const auto data = UsbRbData();
    if (data.size() < static_cast<std::size_t>(bytes)) return -1;
    const bool wide = Wide();
    for (int i = 0; i < PageSpare * Block; ++i) {
        const auto k = static_cast<std::size_t>(2 * i);
        const auto word = static_cast<std::uint16_t>(data[k] | (data[k + 1] << 8));
        BlockBuf[static_cast<std::size_t>(i)] = wide ? word : static_cast<std::uint16_t>(word & 0xFF);
    }
    return 1;
}

int cNandFlash::VfyBlock(int block, int opType) {
    const int r = engine_ ? RdBlockEngine(block) : RdBlockScheme(block);
    if (r != 1) return -1;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < Block; ++i) {
        const auto first = BlockBuf.begin() + static_cast<std::ptrdiff_t>(i) * PageSpare;
        int v;
        if (Wide()) {
            v = BlkRdVfyBuf16(opType, std::span<const std::uint16_t>(&*first, static_cast<std::size_t>(PageLen)));
        } else {
            bytes.assign(first, first + PageLen);
            v = BlkRdVfyBuf8(opType, bytes);
        }
        if (v != 1) return v;
    }
    return 1;
}

// ---- Program and erase ------------------------------------------------------------

bool cNandFlash::FileMarkOk(std::span<const std::uint16_t> page) const {
    const std::uint16_t blank = Wide() ? 0xFFFF : 0xFF;
    auto at = [&](int col) {
        return static_cast<std::size_t>(col) < page.size() ? page[static_cast<std::size_t>(col)] : blank;
    };
    if (Wide()) return at(256) == blank && at(261) == blank;
    if (!BigPage) return at(517) == blank;
    if (at(2048) != blank) return false;
    return CurMfgNo != kMfgSt || at(2053) == blank;
}

int cNandFlash::PgmBlock(int block) {
    const bool wide = Wide();
    const std::uint16_t blank = wide ? 0xFFFF : 0xFF;
    for (int p = 0; p < Block; ++p) {
        bool blankPage = true;
        for (int i = 0; i < PageLen; ++i) {
            std::uint16_t unit;
            if (wide) {
                OpState.pgm_d = Buffer16[OpState.Cur];
                SwapWrDataOpt();
                unit = static_cast<std::uint16_t>(OpState.pgm_d);
                Buffer16[OpState.Cur] = unit;
            } else {
                unit = Buffer8[OpState.Cur];
            }
            PageBuf[static_cast<std::size_t>(i)] = unit;
            blankPage = blankPage && unit == blank;
            OpState.Cur += OpState.BuffInc;
            if (OpState.Cur >= (wide ? 0x8000 : 0x10000) && NextBufPage() != 1) return -1;
        }
        if (p == 0 && svNandSpareUsage.Get() == 1 && PageLen == PageSpare &&
            !FileMarkOk(std::span<const std::uint16_t>(PageBuf.data(), static_cast<std::size_t>(PageLen)))) {
            LogPrintf("-%s", MsgText(kMsgInvalidImage).c_str());
            return -1;
        }
        if (blankPage) continue;
        if (PgmPage(block, p, PageLen) != 1) return -1;
    }
    return 1;
}

int cNandFlash::PgmPage(int block, int page, int units) {
    WrCmd(kCmdProgram80);
    WrAddr(AddressOf(block, page), 0);
    for (int i = 0; i < units; ++i) {
        OpState.pgm_d = PageBuf[static_cast<std::size_t>(i)];
        WrData(PageBuf[static_cast<std::size_t>(i)]);
    }
    WrCmd(kCmdProgram10);
    WaitReady();
    return 1;
}

int cNandFlash::EraseBlock(int block) {
    WrCmd(kCmdErase60);
    WrAddr(AddressOf(block, 0), kModeErase);
    WrCmd(kCmdEraseD0);
    W32(kRegPollTime, static_cast<std::uint32_t>(TimeErase));
    WaitReady();
    return 1;
}

// ---- Bad blocks ------------------------------------------------------------------

bool cNandFlash::IsBadMark(std::span<const std::uint16_t> page) const {
    const std::uint16_t blank = Wide() ? 0xFFFF : 0xFF;
    for (std::uint32_t i = 0; i < svNandMarkOffset.count; ++i) {
        const int col = svNandMarkOffset[i].Get();
        if (col < 0) break;
        if (static_cast<std::size_t>(col) < page.size() && page[static_cast<std::size_t>(col)] != blank) return true;
    }
    return false;
}

int cNandFlash::RdMarkPages(int firstBlock, int count, int pagesPerBlock) {
    const bool wide = Wide();
    marks_.assign(static_cast<std::size_t>(count * pagesPerBlock * PageSpare), wide ? 0xFFFF : 0xFF);
    if (engine_) {
        W(kRegReadPhase, 0);
        W16(kRegPageBytes, static_cast<std::uint32_t>(PageSpare));
    }
    for (int b = firstBlock; b < firstBlock + count; ++b)
        for (int p = 0; p < pagesPerBlock; ++p) {
            WrCmd(kCmdRead0);
            WrAddr(AddressOf(b, p), 0);
            if (BigPage) WrCmd(kCmdRead30);
            WaitReady();
            if (engine_) {
                W(kRegReadStart, 0);
            } else {
                for (int i = 0; i < PageSpare; ++i) {
                    W(kRegRe, kReLow);
                    HwFunc.RdReg(kRegData);
                    if (wide) HwFunc.RdReg(kRegDataHigh);
                    W(kRegRe, kReHigh);
                }
            }
            SetCtrl(kCtrlCeHigh);
            HwFunc.Delay(1);
            SetCtrl(kCtrlIdle);
        }
    const int units = count * pagesPerBlock * PageSpare;
    if (engine_) {
        const int width = wide ? 2 : 1;
        if (USB_RdRom(units * width) != 1) return -1;
        const auto data = UsbRbData();
        if (data.size() < static_cast<std::size_t>(units * width)) return -1;
        for (int i = 0; i < units; ++i) {
            const auto k = static_cast<std::size_t>(i * width);
            marks_[static_cast<std::size_t>(i)] =
                width == 2 ? static_cast<std::uint16_t>(data[k] | (data[k + 1] << 8)) : data[k];
        }
        return 1;
    }
    if (UsbExecute() != 1) return -1;
    for (int i = 0; i < units; ++i) {
        if (wide)
            marks_[static_cast<std::size_t>(i)] =
                static_cast<std::uint16_t>((UsbRbWord(2 * i) & 0xFF) | ((UsbRbWord(2 * i + 1) & 0xFF) << 8));
        else
            marks_[static_cast<std::size_t>(i)] = UsbRbWord(i) & 0xFF;
    }
    return 1;
}

int cNandFlash::ScanBadBlocks(int limit, bool verbose) {
    const int batch = std::max(1, Wide() ? MarkBatch(Page) / 2 : MarkBatch(Page));
    const int pages = svNandBadBlockPage.Get() == 1 ? 2 : 1;
    BadCnt = 0;
    int r = 1;
    for (int b = 0; b < NoBlock; ++b) {
        if (b % batch == 0 && RdMarkPages(b, std::min(batch, NoBlock - b), pages) != 1) {
            r = -1;
            break;
        }
        const auto first = marks_.begin() + static_cast<std::ptrdiff_t>((b % batch) * pages * PageSpare);
        bool bad = IsBadMark(std::span<const std::uint16_t>(&*first, static_cast<std::size_t>(PageSpare)));
        if (!bad && pages == 2)
            bad = IsBadMark(std::span<const std::uint16_t>(&*(first + PageSpare), static_cast<std::size_t>(PageSpare)));
        if (bad) {
            DbgPrintf(" Invalid block No.:%d", b);
            if (verbose) LogPrintf("Invalid block found. Block No.:%d", b);
            BadTbl[static_cast<std::size_t>(b)] = 1;
            ++BadCnt;
        } else {
            BadTbl[static_cast<std::size_t>(b)] = 0;
        }
        if (BadCnt >= limit) break;
    }
    WrCmd(kCmdReset);
    HwFunc.Delay(100);
    W(kRegRe, kReIdle);
    DbgPrintf("Invalid block count:%d", BadCnt);
    if (r != 1) return -1;
    if (BadCnt >= limit) {
        LogPrintf("Too many invalid block(%d).", BadCnt);
        return -1;
    }
    if (verbose && BadCnt > 0) LogPrintf("%d invalid block found.", BadCnt);
    return 1;
}

int cNandFlash::CheckBadBlock(int block) const {
    if (!IsBad(block)) return 1;
    DbgPrintf("Bad block skip! Block No.:%d Address:0x%X", block, OpState.CurAddr);
    return -1;
}

int cNandFlash::NextGoodBlock(int first) const {
    for (int b = std::max(first, 0); b < NoBlock; ++b)
        if (!BadTbl[static_cast<std::size_t>(b)]) return b;
    return -1;
}

}  // namespace fennick
