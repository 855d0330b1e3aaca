#include "algo/parallel/intel_efp_flash.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "algo/parallel/intel_block_tables.h"
#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_engine.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/bus/parallel_engine.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

// ---- Family values ----

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kAdapter = 266, kAdapter3V = 364;  // both run every operation at 3.0 V
constexpr int kAdapterVcc = 30;
constexpr int kBusSpeed = 6, kBusSpeedAdapter = 10;
constexpr int kPollTimeExtra = 10000;  // us beyond pg.Tpwp
constexpr int kSubAlgoBefp = 10;       // below: single-word EFP
constexpr int kSubAlgoLatched = 103;   // the high address lines through the address latch
constexpr int kSubAlgoBuffer512 = 105;
constexpr std::uint32_t kReadBlockWords = 0x4000;
constexpr std::uint32_t kEfpWordUs = 100;
constexpr std::uint32_t kBefp512Us = 1000;
constexpr std::uint32_t kBefpSmallWords = 32, kBefpLargeWords = 512;
constexpr int kEraseTries = 600;
constexpr std::uint32_t kEraseTryMs = 10;
constexpr std::uint16_t kExitWord = 0xFFFF;  // a write outside the block ends a phase

// Polling modes of the factory modes, which the engine defines beside the
// usual ones: 5 waits for status bit 7 low (the part has entered the mode),
// 6 for status bit 0 low (ready for data).
constexpr int kPollEntered = 5, kPollReadyForData = 6;

struct Family {
    IntelBlockLayout layout;
    int blockCounter = 0;  // the block the last program routine worked on
};
Family fam;

bool Latched() { return SubAlgo == kSubAlgoLatched; }
bool OnAdapter() { return CurDev.AdtNo == kAdapter || CurDev.AdtNo == kAdapter3V; }

// ---- Set-up ----

// The map of adapter 266 for the 56- and 64-pin packages: 1, or -1 with
// "Wrong pin info" and nothing switched on.
int FillMap() {
    ClearParPinMap();
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    const int r = pins == 56 || pins == 64 ? SetAdtPinMap(kAdapter) : -1;
    if (r != 1) {
        ClearParPinMap();
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName);
    }
    return r;
}

// The block count and layout of the sub-algorithm, before any supply: a
// sub-algorithm outside the table has none (the previous device's would walk
// the wrong blocks, or none at all).
int LoadLayout() {
    const auto layout = EfpBlockTbl(SubAlgo, CurDev.DevFlags);
    if (!layout) {
        LogLine("Wrong Setting!!!");
        return -1;
    }
    fam.layout = *layout;
    return 1;
}

int SetUp(int op) {
    DbgPrintf("----------------> 28Fx00EfpY3");
    DbgPrintf(" DownNoOrg:%d", CurDevEntry.DownNo);
    if (FillMap() != 1 || LoadLayout() != 1) return -1;
    if (IntelLoadMap() != 1) return -1;
    HwFunc.WrReg(kParRegBusTiming, 1);
    OpState.Page = pg.Page;
    fam.blockCounter = 0;
    DbgPrintf("AdtNo:%d", CurDev.AdtNo);
    DbgPrintf("Page:%d", OpState.Page);
    DbgPrintf("AddrMod:%x", OpState.AddrMod);
    DbgPrintf("BlockSize:%d", fam.layout.BlockSize());
    DbgPrintf("SchNo:%d PinInfoData[PinStyle].VppPin:%d", SchNo, PinInfo(CurDev.PinStyle).VppPin);
    DbgPrintf("Option:%04x Page:%d SubAlgo:%d SubAlgo1:%d", CurDev.DevFlags, OpState.Page, SubAlgo, SubAlgo1);

    const int busSpeed = OnAdapter() ? kBusSpeedAdapter : kBusSpeed;
    HwFunc.WrReg(kParRegBusSpeed, busSpeed);
    DbgPrintf("lcBusSpeed:%d", busSpeed);
    SetPollingMode(bmPolD7_H);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + kPollTimeExtra));

    IntelSetCtrl(kCtrlReset, kParFuncLow);
    const int vcc = OnAdapter() ? kAdapterVcc : op == kOpProgram ? pg.Vccp / 10 : IntelReadVcc();
    OpState.VCCP = vcc;
    HwFunc.SetPull(1, IntelReadVcc());
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(1);
    IntelSetCtrl(kCtrlReset, kParFuncHigh);
    HwFunc.DelayMs(1);
    IntelSetCtrl(kCtrlCe, kParFuncLow);
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    HwFunc.DelayMs(1);
    return 1;
}

void PowerDown() { IntelEnginePowerDown(); }

// ---- Helpers ----

// A command at a block: through the high address latch for the part whose
// upper lines sit there, else a 32-bit word-form cycle.
void BlockCommand(std::uint32_t block, std::uint8_t cmd) {
    if (Latched()) {
        SetHiAddrLatch(block);
        WrAddr16Data16(block, cmd);
    } else {
        WrAddr32Data16(block, cmd);
    }
}

// The parts power up with every block locked: each block is unlocked (60h,
// D0h at its address), the engine polling each.
int UnlockAllBlocks() {
    std::uint32_t a = 0;
    SetAddr32(a);
    for (int n = 0; n < fam.layout.BlockSize(); ++n) {
        BlockCommand(a, kIntelLockSetup);
        HwFunc.WrReg(kParRegDataLow, kIntelUnlock);
        HwFunc.WrReg(kParRegOverPgm, 0);
        if (USB_PollingErrCheck() != 1) {
            LogLine("Unlock Polling FAIL!!!");
            return -1;
        }
        a += fam.layout.Size(n);
    }
    if (!Latched()) SetAddr32(ChipStart);
    return 1;
}

// The block of the routine's address: its size becomes Page.
void TakeBlock() {
    fam.blockCounter = fam.layout.BlockAt(OpState.CurAddr);
    OpState.Page = fam.layout.Size(fam.blockCounter);
}

// Setup and confirm of a factory mode at the block, then the engine waits
// for the part to enter it and to be ready for data.
void EnterFactoryMode(std::uint32_t at, std::uint8_t setup) {
    if (Latched()) {
        SetHiAddrLatch(at);
        WrAddr16Data16(at, setup);
    } else {
        WrAddr32Data8(at, setup);
    }
    HwFunc.WrReg(kParRegDataLow, kIntelConfirm);
    HwFunc.WrReg(kParRegPollingMode, kPollEntered);
    HwFunc.WrReg(kParRegOverPgm, 0);
    HwFunc.WrReg(kParRegPollingMode, kPollReadyForData);
    HwFunc.WrReg(kParRegOverPgm, 0);
}

int ErrCheck() { return USB_PollingErrCheck() == 1 ? 1 : -1; }

// ---- Enhanced factory programming: one block at CurAddr ----

void EfpWords(std::uint32_t at, const std::vector<std::uint16_t>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        WrAddr16Data16(at + static_cast<std::uint32_t>(i), words[i]);
        PulseD0(kEfpWordUs);
    }
}

int EfpBlock() {
    const std::uint32_t at = OpState.CurAddr;
    const int n = CurPageCells();
    TakeBlock();
    if (IsBufBlankChunk16()) return 1;
    std::vector<std::uint16_t> words(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) words[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(PageCell(16, k));
    EnterFactoryMode(at, kIntelEfpSetup);
    // Program phase, then a write outside the block moves on to the verify
    // phase, which takes the same words again.
    EfpWords(at, words);
    WrAddr32Data16(at + OpState.Page, kExitWord);
    HwFunc.WrReg(kParRegOverPgm, 0);
    SetAddr32(at);
    EfpWords(at, words);
    WrAddr32Data16(at + OpState.Page, kExitWord);
    HwFunc.WrReg(kParRegPollingMode, bmPolD7_H);
    HwFunc.WrReg(kParRegOverPgm, 0);
    return ErrCheck();
}

// ---- Buffered enhanced factory programming: one block at CurAddr ----

enum class BefpForm { Words32, Words512, Latched512 };

// The next n words of the buffer from Cur (byte-swapped with the option),
// moving on to the next buffer page where they cross one: false when that
// page cannot be had.
bool TakeWords(int n, std::vector<std::uint16_t>& out) {
    constexpr int kPageWords = static_cast<int>(kBufPageSize / 2);
    out.clear();
    const int step = std::max(OpState.BuffInc, 1);
    for (int i = 0; i < n; ++i) {
        if (OpState.Cur >= kPageWords) {
            OpState.Cur -= kPageWords;
            if (NextBufPage() != 1) return false;
        }
        std::uint16_t w = Buffer16[OpState.Cur];
        if (svByteSwap.Get() != 0) w = static_cast<std::uint16_t>((w << 8) | (w >> 8));
        out.push_back(w);
        OpState.Cur += step;
    }
    return true;
}

int BefpBlock(BefpForm form) {
    const std::uint32_t at = OpState.CurAddr;
    const int n = CurPageCells();
    const bool firstBlock = OpState.CurAddr == ChipStart;
    TakeBlock();
    // The part fills whole buffers from a buffer-aligned start: a range that
    // starts or ends inside a buffer fills the rest with blank words, which
    // program nothing.
    const int bufferWords = static_cast<int>(form == BefpForm::Words32 ? kBefpSmallWords : kBefpLargeWords);
    const int lead = static_cast<int>(at % static_cast<std::uint32_t>(bufferWords));
    const std::uint32_t start = at - static_cast<std::uint32_t>(lead);
    EnterFactoryMode(start, kIntelBefpSetup);
    std::vector<std::uint16_t> words, data;
    for (int offset = 0; offset < lead + n; offset += bufferWords) {
        const int from = std::max(offset, lead), to = std::min(offset + bufferWords, lead + n);
        if (!TakeWords(to - from, data)) break;
        words.assign(static_cast<std::size_t>(bufferWords), kExitWord);
        std::copy(data.begin(), data.end(), words.begin() + (from - offset));
        const std::uint32_t base = start + static_cast<std::uint32_t>(offset);
        if (form == BefpForm::Words32) {
            SetAddr32(base);
            for (std::uint16_t w : words) {
                HwFunc.WrReg(kParRegDataHigh, w >> 8);
                HwFunc.WrReg(kParRegDataLow, w & 0xFF);
            }
            HwFunc.WrReg(kParRegOverPgm, 0);
            continue;
        }
        for (std::size_t i = 0; i < words.size(); ++i) WrAddr16Data16(base + static_cast<std::uint32_t>(i), words[i]);
        if (form == BefpForm::Words512)
            PulseD0(kBefp512Us);
        else
            HwFunc.WrReg(kParRegOverPgm, 0);
    }
    // The exit: a write outside the block (always with all 32 address bits,
    // so that a 64 K-word block is left even where a 16-bit cycle would keep
    // the high lines on the block).
    if (form == BefpForm::Latched512) {
        SetHiAddrLatch(at + OpState.Page);
        WrAddr16Data16(at + OpState.Page, kExitWord);
    } else {
        WrAddr32Data16(SubAlgo1 == 1 && !firstBlock ? 0 : at + OpState.Page, kExitWord);
    }
    if (form != BefpForm::Words32) SetPollingMode(bmPolD7_H);
    if (form != BefpForm::Latched512) HwFunc.WrReg(kParRegPollingMode, bmPolD7_H);
    HwFunc.WrReg(kParRegOverPgm, 0);
    return ErrCheck();
}

BefpForm BefpFormOf() {
    if (SubAlgo == kSubAlgoLatched) return BefpForm::Latched512;
    if (SubAlgo == kSubAlgoBuffer512) return BefpForm::Words512;
    return BefpForm::Words32;
}

// ---- Entries ----

std::uint32_t BlockCellsAt(std::uint32_t addr) { return fam.layout.SizeAt(addr); }

int ReadId() {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    WrAddr32Data16(0, kIntelReadId);
    std::uint16_t words[2] = {0xFFFF, 0xFFFF};
    if (IntelReadWords(words) != 1) return -1;
    IdRd = words[0];
    IdRd2 = words[1];
    DbgPrintf("MfgIdRd:0x%04x DevIdRd:0x%04X", IdRd, IdRd2);
    return 1;
}

int Read(int type) {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    OpState.Page = kReadBlockWords;
    return RdParWords16(type);
}

int Program() {
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    IntelVppScope vpp;
    vpp.On();
    if (UnlockAllBlocks() != 1) return -1;
    // Both loops start at ChipStart, in the block that holds it.
    if (SubAlgo < kSubAlgoBefp) return PgmLoopChunk16(BlockCellsAt, EfpBlock);
    const BefpForm form = BefpFormOf();
    return AddrLoopChunk(BlockCellsAt, [form] { return BefpBlock(form); });
}

// Up to 600 reads 10 ms apart: ready without the erase-error bit is 1; the
// bit, or no ready at all, is -1.
int EraseStatusWait(std::uint32_t block) {
    for (int i = 0; i < kEraseTries; ++i) {
        HwFunc.DelayMs(kEraseTryMs);
        const std::uint16_t st = IntelReadWord();
        if (!(st & kIntelReady)) continue;
        if (!IntelEraseFailed(st)) return 1;
        DbgPrintf("Erase error Addr:%X Status:%02X", block, st);
        return -1;
    }
    return -1;
}

// Every block that holds a cell of the range, from the one at ChipStart.
int Erase() {
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    IntelVppScope vpp;
    vpp.On();
    if (UnlockAllBlocks() != 1) return -1;
    SetAddr32(0);
    for (int n = fam.layout.BlockAt(ChipStart); n < fam.layout.BlockSize(); ++n) {
        const std::uint32_t block = fam.layout.Start(n);
        if (block > ChipEnd) break;
        if (const int e = CheckEvent(block); e != 1) return e;
        BlockCommand(block, kIntelEraseSetup);
        HwFunc.WrReg(kParRegDataLow, kIntelConfirm);
        if (EraseStatusWait(block) != 1) return -1;
    }
    return 1;
}

}  // namespace

void RegisterIntelEfpFlash() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoIntelEfpFlash, r);
}

}  // namespace fennick
