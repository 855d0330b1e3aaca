#include "algo/parallel/intel_usb_efp_flash.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

#include "algo/parallel/intel_block_tables.h"
#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_engine.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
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

constexpr int kOpProgram = 1;
constexpr int kWaveformSetup = 0xE402, kWaveformPoll = 0xE425;
constexpr int kCtl4Program = 63, kCtl4Read = 111, kCtl4ReadHi = 101;
constexpr int kSetupParallel = 5;
constexpr int kSubAlgoHigh = 103, kSubAlgoBuffer512 = 105;
constexpr int kBufferWords = 32, kBufferWords512 = 512;
constexpr int kEraseReads = 600;

struct State64 {
    IntelBlockLayout layout;
    bool f200 = false, f300 = false, f400 = false, f500 = false, f800 = false;
    int BlockIdx64 = 0;  // the next block to program, from the set-up on
};
State64 s64;

int BlockCount64() { return s64.layout.BlockSize(); }
// Words of block i.
std::uint32_t BlockSizeAt64(int i) { return s64.layout.Size(i); }

// The first cell past the block that holds a cell: the factory modes end
// with a write there (a write inside the block would be one more word).
std::uint32_t PastBlock64(std::uint32_t cell) {
    const int b = s64.layout.BlockAt(cell);
    return s64.layout.Start(b) + s64.layout.Size(b);
}

bool NameBegins(const char* prefix) { return CurDevName.rfind(prefix, 0) == 0; }

// The block layout of the sub-algorithm (1), or "Wrong Setting!!!" and a
// refusal before any supply: no count of an earlier device carries over.
int Resolve64() {
    const auto layout = EfpBlockTbl(SubAlgo, CurDev.DevFlags);
    if (!layout) {
        LogPrintf("Wrong Setting!!!");
        return -1;
    }
    s64.layout = *layout;
    const std::uint32_t f = CurDev.DevFlags;
    s64.f200 = f & 0x200;
    s64.f300 = f & 0x300;
    s64.f400 = f & 0x400;
    s64.f500 = f & 0x500;
    s64.f800 = f & 0x800;
    return 1;
}

bool In(std::uint32_t v, std::initializer_list<std::uint32_t> set) {
    for (std::uint32_t s : set)
        if (s == v) return true;
    return false;
}

void Setup64(int mode) {
    s64.BlockIdx64 = 0;
    int vccp = mode == kOpProgram ? pg.Vccp / 10 : IntelReadVcc();
    if (pg.Vccp == 180) {
        vccp = 25;
        HwFunc.SetPull(0, 30);
    } else {
        HwFunc.SetPull(1, vccp);
    }
    if (NameBegins("PC28F512P30TF")) {
        vccp = 18;
        HwFunc.SetPull(0, 27);
    }
    const auto dev = static_cast<std::uint32_t>(pg.DevId);
    if (In(dev, {0x8812, 0x8815, 0x8817, 0x8818, 0x881A, 0x881B, 0x881D, 0x881E, 0x8820, 0x8821, 0x8919, 0x891C,
                 0x891F, 0x8922})) {
        if (s64.f800) {
            DbgPrintf("Init - PC28F128P30BF option");
            vccp = mode == kOpProgram ? 26 : 25;
            HwFunc.SetPull(0, 25);
        } else if (s64.f200 || s64.f500) {
            DbgPrintf("Init - PC28F256P33BF option");
            vccp = 25;
            HwFunc.SetPull(0, 25);
        } else if (s64.f400 || s64.f300) {
            DbgPrintf("Init - PC28F256P30BF option");
            vccp = 26;
            HwFunc.SetPull(0, mode == kOpProgram ? 25 : 23);
        } else {
            vccp = 27;
            HwFunc.SetPull(0, 27);
        }
    } else if (dev == 0x8806) {
        HwFunc.SetPull(1, 22);
    } else if (SubAlgo == kSubAlgoBuffer512) {
        vccp = 18;
        HwFunc.SetPull(0, 18);
    }
    OpState.VCCP = vccp;
    SchNo = In(CurDev.AdtNo, {266, 315, 335, 354, 364, 377, 476}) ? 1 : 0;
    if (CurDev.AdtNo == 283) SchNo = 0;
    if (CurDev.AdtNo == 515) SchNo = 3;
    HwFunc.WrReg(reg::kScheme, SchNo);
    DbgPrintf("SchNo:%d", SchNo);
    DbgPrintf("BlockSize:%d", BlockCount64());
    PowerOnPar();
    HwFunc.WrReg(reg::kSetup, kSetupParallel);
    if (pg.Vccp / 10 == 18) {
        UsbPokeXdata(kWaveformSetup, 50);
        UsbPokeXdata(kWaveformPoll, 20);
    }
    if (NameBegins("RC28F128K18")) {
        UsbPokeXdata(kWaveformSetup, 50);
        UsbPokeXdata(kWaveformPoll, 50);
    }
    if (s64.f200 || s64.f400 || s64.f800 || s64.f300) UsbPokeXdata(kWaveformSetup, 75);
    if (SubAlgo == kSubAlgoBuffer512) {
        UsbPokeXdata(kWaveformSetup, 150);
        UsbPokeXdata(kWaveformPoll, 120);
    }
    if (NameBegins("PC28F512P30TF")) UsbPokeXdata(kWaveformPoll, 50);
}

// A two-cycle command at a block, through the high-address latch (set once)
// on the part whose address runs past the registers (sub-algorithm 103).
void WrCmd64(std::uint32_t a, std::uint16_t first, std::uint16_t second) {
    if (SubAlgo == kSubAlgoHigh) {
        SetHiAddrLatch(a);
        WrAddr16Data16(a, first);
        WrAddr16Data16(a, second);
    } else {
        WrAddr32Data16(a, first);
        WrAddr32Data16(a, second);
    }
}

int UnlockAll64() {
    std::uint32_t a = 0;
    for (int i = 0; i < BlockCount64(); ++i) {
        WrCmd64(a, kIntelLockSetup, kIntelUnlock);
        PulseC4(10000);
        if (USB_PollingErrCheck() == -1) {
            LogPrintf("Unlock Polling FAIL!!!");
            return -1;
        }
        a += BlockSizeAt64(i);
    }
    if (SubAlgo != kSubAlgoHigh) SetAddr32(ChipStart);
    return 1;
}

void PgmWords64(std::uint32_t a, int words) {
    for (int i = 0; i < words; ++i) {
        WrAddr16Data16(a + static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(PageCell(16, i)));
        PulseD0(100);
    }
}

// Enhanced factory programming of one block: the program pass, a write past
// the block, the verify pass with the same words, a second write past it.
int EfpBlock64() {
    ++s64.BlockIdx64;
    if (IsBufBlankChunk16()) return 1;
    const std::uint32_t a = OpState.CurAddr;
    const int words = CurPageCells();
    WrAddr32Data8(a, kIntelEfpSetup);
    WrAddr32Data8(a, kIntelConfirm);
    PulseC8(1000);
    PulseD0(10000);
    const std::uint32_t exit = PastBlock64(a);
    PgmWords64(a, words);
    WrAddr32Data16(exit, 0xFFFF);
    PulseD0(100);
    SetAddr32(a);
    PgmWords64(a, words);
    WrAddr32Data16(exit, 0xFFFF);
    PulseC4(10000);
    return USB_PollingErrCheck() == 1 ? 1 : -1;
}

// Buffered enhanced factory programming of one block in buffers of n words.
int BefpBlock(int n, bool high) {
    const bool first = s64.BlockIdx64++ == 0;
    const std::uint32_t a = OpState.CurAddr;
    const int words = CurPageCells();
    if (high) {
        SetHiAddrLatch(a);
        WrAddr16Data16(a, kIntelBefpSetup);
        WrAddr16Data16(a, kIntelConfirm);
    } else {
        WrAddr32Data8(a, kIntelBefpSetup);
        WrAddr32Data8(a, kIntelConfirm);
    }
    PulseC8(1000);
    PulseD0(1000);
    const std::uint32_t end = PastBlock64(a);
    for (int k = 0; k < words; k += n) {
        // The part programs a buffer once it is full: a range that ends
        // inside one fills it up with FFFFh, which leaves cells as they are.
        for (int i = 0; i < n; ++i) {
            const auto at = std::min(a + static_cast<std::uint32_t>(k + i), end - 1);
            WrAddr16Data16(at, k + i < words ? static_cast<std::uint16_t>(PageCell(16, k + i)) : 0xFFFF);
        }
        PulseD0(1000);
    }
    if (high) {
        SetHiAddrLatch(end);
        WrAddr16Data16(end, 0xFFFF);
    } else {
        WrAddr32Data16(SubAlgo1 == 1 && !first ? 0 : end, 0xFFFF);
    }
    PulseC4(10000);
    return USB_PollingErrCheck() == 1 ? 1 : -1;
}

int BefpBlock64() { return BefpBlock(kBufferWords, false); }
int BefpBlock512_64() { return BefpBlock(kBufferWords512, false); }
int BefpBlockHi64() { return BefpBlock(kBufferWords512, true); }


int Id64() {
    if (const int r = Resolve64(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup64(2);
    return ReadIdIntel() == 1 ? 1 : -1;
}

int Rd64(int type) {
    if (const int r = Resolve64(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup64(type);
    if (SubAlgo == kSubAlgoHigh) {
        HwFunc.WrReg(reg::kCtl4, kCtl4ReadHi);
        return RdLoopRom16Hi(type, ChipStart, ChipEnd);
    }
    HwFunc.WrReg(reg::kCtl4, kCtl4Read);
    return RdLoopRom16All(type);
}

// Blocks from the block that holds ChipStart: each step is one block (the
// last one cut at ChipEnd).
int Pgm64() {
    if (const int r = Resolve64(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup64(kOpProgram);
    HwFunc.WrReg(reg::kCtl4, kCtl4Program);
    IntelVppScope vpp;
    vpp.On();
    if (UnlockAll64() != 1) return -1;
    const BlockCells cells = [](std::uint32_t addr) { return s64.layout.SizeAt(addr); };
    if (SubAlgo < 10) return PgmLoopChunk16(cells, EfpBlock64);
    // The buffered modes take their words from the buffer like the word mode:
    // the loop keeps the buffer in step with the blocks.
    if (SubAlgo == kSubAlgoHigh) return PgmLoopChunk16(cells, BefpBlockHi64);
    if (SubAlgo == kSubAlgoBuffer512) return PgmLoopChunk16(cells, BefpBlock512_64);
    return PgmLoopChunk16(cells, BefpBlock64);
}

int WaitSr64() {
    for (int i = 0; i < kEraseReads; ++i) {
        HwFunc.DelayMs(10);
        if (USB_RdRom(512) != 1) return -1;
        if ((UsbRbWord(0) & (kIntelReady | kIntelEraseError)) == kIntelReady) return 1;
    }
    return -1;
}

int Era64() {
    if (const int r = Resolve64(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup64(kOpProgram);
    IntelVppScope vpp;
    vpp.On();
    if (UnlockAll64() != 1) return -1;
    std::uint64_t a = 0;
    for (int i = 0; i < BlockCount64() && a <= ChipEnd; ++i) {
        const auto at = static_cast<std::uint32_t>(a);
        OpState.CurAddr = at;
        if (const int r = CheckEvent(at); r != 1) return r;
        WrCmd64(at, kIntelEraseSetup, kIntelConfirm);
        if (WaitSr64() != 1) return -1;
        a += BlockSizeAt64(i);
    }
    return 1;
}

}  // namespace

void RegisterIntelUsbEfpFlash() {
    AlgoRecord r;
    r.ReadId = Id64;
    r.Read = Rd64;
    r.Program = Pgm64;
    r.Erase = Era64;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbEfpFlash, r);
}

}  // namespace fennick
