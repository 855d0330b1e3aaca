#include "algo/parallel/intel_72pin_usb.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_engine.h"
#include "algo/parallel/intel_usb_cells.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kPackagePins = 72;
constexpr int kScheme72 = 3;
constexpr std::uint32_t kFlagPageMode = 0x400;
constexpr std::uint8_t kIntelPageProgram = 0x41;
constexpr int kReadMode = 111;  // register 4
constexpr int kWaveformSetup = 0xE402, kWaveformPoll = 0xE425;
constexpr std::uint32_t kProgramWaitUs = 10000;
constexpr int kPollD7 = 128, kEraseTries = 40;
constexpr std::uint32_t kSmallBlock = 0x1000, kLargeBlock = 0x8000, kSmallBlocks = 8;

bool PageMode369 = false;
int BlockCount369 = 0;

// Blocks by SubAlgo: 0 and 1 135, 2 and 3 263; none for another.
std::optional<int> BlocksOf(int subAlgo) {
    if (subAlgo == 0 || subAlgo == 1) return 135;
    if (subAlgo == 2 || subAlgo == 3) return 263;
    return std::nullopt;
}

// Even SubAlgo: the eight small blocks first; odd: last.
std::uint32_t BlockSizeAt369(int i) {
    const bool bottom = SubAlgo % 2 == 0;
    const int t = bottom ? static_cast<int>(kSmallBlocks) : BlockCount369 - static_cast<int>(kSmallBlocks);
    if (bottom) return i < t ? kSmallBlock : kLargeBlock;
    return i < t ? kLargeBlock : kSmallBlock;
}

// The package and layout before any supply: -1 (logged) for another package
// or a SubAlgo without a layout.
int Decide369() {
    if (PinInfo(CurDev.PinStyle).PinCount != kPackagePins) {
        LogPrintf("-Wrong Setting: %s has no %d-pin socket scheme", CurDevName.c_str(), kPackagePins);
        return -1;
    }
    const auto blocks = BlocksOf(SubAlgo);
    if (!blocks) {
        LogPrintf("-%s: no block layout for sub-algorithm %d", CurDevName.c_str(), SubAlgo);
        return -1;
    }
    if ((CurDev.DevFlags & kFlagPageMode) && pg.Page < 1) {
        LogPrintf("-%s: the device has no page size", CurDevName.c_str());
        return -1;
    }
    BlockCount369 = *blocks;
    PageMode369 = (CurDev.DevFlags & kFlagPageMode) != 0;
    return 1;
}

void Setup369(int mode) {
    OpState.Page = static_cast<std::uint32_t>(pg.Page > 0 ? pg.Page : 1);
    SchNo = kScheme72;
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = mode == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(PageMode369 ? 0 : 1, OpState.VCCP);
    PowerOnPar();
    SetAddr32(ChipStart);
    UsbPokeXdata(kWaveformSetup, 30);
    UsbPokeXdata(kWaveformPoll, 20);
}

// 41h at the page, then each word's low address byte and its two bytes;
// the part programs the page when its last word is in.
int PgmPage369() {
    const std::uint32_t a = OpState.CurAddr;
    const int words = CurPageCells();
    WrAddr16Data8(a, kIntelPageProgram);
    for (int i = 0; i < words; ++i) {
        const std::uint32_t v = PageCell(16, i);
        HwFunc.WrReg(reg::kAddr0, static_cast<int>((a + static_cast<std::uint32_t>(i)) & 0xFF));
        HwFunc.WrReg(reg::kDataHi, static_cast<int>((v >> 8) & 0xFF));
        HwFunc.WrReg(reg::kDataLo, static_cast<int>(v & 0xFF));
    }
    PulseC4(kProgramWaitUs);
    return USB_PollingErrCheck();
}

// Whether this word and the next Page - 1 of the buffer are all FFFFh.
bool BlankRun369() {
    for (int k = 0; k < std::max(pg.Page, 1); ++k)
        if (PageCell(16, k) != 0xFFFF) return false;
    return true;
}

// One word, unless it and the next Page - 1 words of the buffer are blank.
int PgmWord369() {
    if (BlankRun369()) return 1;
    const std::uint32_t a = OpState.CurAddr;
    const std::uint32_t v = OpState.pgm_d;
    HwFunc.WrReg(reg::kAddr0, static_cast<int>(a & 0xFF));
    HwFunc.WrReg(reg::kAddr8, static_cast<int>((a >> 8) & 0xFF));
    IntelUsbHighAddress(a);
    WrAddr16Data8(a, kIntelProgram);
    HwFunc.WrReg(reg::kDataHi, static_cast<int>((v >> 8) & 0xFF));
    HwFunc.WrReg(reg::kDataLo, static_cast<int>(v & 0xFF));
    PulseC4(kProgramWaitUs);
    return USB_PollingErrCheck();
}

int Id369() {
    if (const int r = Decide369(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup369(kOpRead);
    return ReadIdIntel() == 1 ? 1 : -1;
}

int Rd369(int type) {
    if (const int r = Decide369(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup369(type);
    HwFunc.WrReg(reg::kCtl4, kReadMode);
    return RdLoopRom16All(type);
}

int Pgm369() {
    if (const int r = Decide369(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup369(kOpProgram);
    IntelVppScope vpp;
    vpp.On();
    if (PageMode369) return PgmLoopChunk16(PgmPage369);
    return PgmLoopWordAll(PgmWord369);
}

// Block by block from address 0 to the end of the range; the first block
// that does not finish ends the erase.
int Era369() {
    if (const int r = Decide369(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup369(kOpProgram);
    IntelVppScope vpp;
    vpp.On();
    int r = 1;
    std::uint32_t a = 0;
    for (int i = 0; i < BlockCount369 && a <= ChipEnd; ++i) {
        OpState.CurAddr = a;
        if (r = CheckEvent(a); r != 1) return r;
        SetAddr32(a);
        WrAddr16Data8(a, kIntelEraseSetup);
        WrAddr16Data8(a, kIntelConfirm);
        OpState.pgm_d = kIntelReady;
        if (r = PulseUntilPoll(kPollD7, kEraseTries, false); r != 1) return r;
        a += BlockSizeAt369(i);
    }
    return r;
}

}  // namespace

void RegisterIntel72PinUsb() {
    AlgoRecord r;
    r.ReadId = Id369;
    r.Read = Rd369;
    r.Program = Pgm369;
    r.Erase = Era369;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIntel72Pin, r);
}

}  // namespace fennick
