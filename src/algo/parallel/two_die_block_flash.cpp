#include "algo/parallel/two_die_block_flash.h"

#include <optional>
#include <string>

#include "algo/parallel/intel_block_tables.h"
#include "algo/parallel/intel_commands.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"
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
constexpr int kScheme91 = 3;
// Register 3: the CE# of die 0 (bit 0) or of die 1 (bit 1) low.
constexpr int kSelectDie0 = 254, kSelectDie1 = 253;
constexpr int kRegBufferCmd = 6, kRegBufferStrobe = 15, kRegMode = 8;
constexpr int kReadMode = 111;
constexpr int kWaveformSetup = 0xE402, kWaveformPoll = 0xE425, kWaveformWidth = 20;
constexpr int kPage91 = 16;  // words of the write buffer
constexpr int kPollD7 = 128, kEraseTries = 50;
constexpr std::uint32_t kUnlockUs = 200, kStrobeWaitUs = 500, kConfirmWaitUs = 1000;
// A part of 12 M words has an 8 M-word die below a 4 M-word one.
constexpr std::uint32_t kUnevenSize = 0x600000, kUnevenSplit = 0x400000;

// Blocks of each die by SubAlgo1; other values have no layout.
struct DieBlocks {
    int subAlgo1, blocks;
};
constexpr DieBlocks kBlocksPerDie91[] = {{0, 71}, {1, 135}, {2, 135}, {3, 135}, {4, 71}, {5, 263}};

struct Layout91 {
    int BlocksPerDie91 = 0;
    Blk91Row row{};
    bool bottomBoth = false;  // SubAlgo1 0 and 5 with an even SubAlgo: blocks 0-7 of each die are small
};
Layout91 lay;

int BlocksOf(int die) {
    // Die 1 of the uneven part has the blocks its table row gives.
    if (die == 1 && lay.row.blocks[1] < lay.BlocksPerDie91) return lay.row.blocks[1];
    return lay.BlocksPerDie91;
}

std::uint32_t BlockSize91(int die, int j) {
    if (lay.bottomBoth) return j < 8 ? 0x1000 : 0x8000;
    return lay.row.BlockWords(die, j);
}

int DieOf(std::uint32_t addr) { return addr < TwoDieSplit91(CurDev.Size) ? 0 : 1; }

// The layout before anything is switched on: -1 (logged) for a SubAlgo1
// without one, which would otherwise walk the previous device's blocks.
int Decide91() {
    if (HwBusEngine) {
        LogPrintf("-%s", NotAvailableText("This algorithm on the bus-engine programmers").c_str());
        return kNotAvailable;
    }
    std::optional<int> blocks;
    for (const DieBlocks& d : kBlocksPerDie91)
        if (d.subAlgo1 == SubAlgo1) blocks = d.blocks;
    const auto row = Blk91Tbl(SubAlgo1);
    if (!blocks || !row) {
        DbgPrintf("Wrong Setting!!!");
        LogPrintf("-%s: no block layout for sub-algorithm %d", CurDevName.c_str(), SubAlgo1);
        return -1;
    }
    lay.BlocksPerDie91 = *blocks;
    lay.row = *row;
    lay.bottomBoth = (SubAlgo1 == 0 || SubAlgo1 == 5) && SubAlgo % 2 == 0;
    return 1;
}

void Setup91(int operation) {
    OpState.Page = kPage91;
    DbgPrintf("BlocksPerDie:%d SubAlgo:%d SubAlgo1:%d", lay.BlocksPerDie91, SubAlgo, SubAlgo1);
    SchNo = kScheme91;
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = operation == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    if (SubAlgo == 0 || SubAlgo == 1) HwFunc.WrReg(kRegMode, SubAlgo);
    PowerOnPar();
    SetAddr32(ChipStart);
    UsbPokeXdata(kWaveformSetup, kWaveformWidth);
    UsbPokeXdata(kWaveformPoll, kWaveformWidth);
}

void SelectDieOf(std::uint32_t addr, std::uint32_t us) {
    HwFunc.WrReg(reg::kCtl3, DieOf(addr) == 0 ? kSelectDie0 : kSelectDie1);
    HwFunc.Delay(us);
}

void DieSel91(int die) {
    HwFunc.WrReg(reg::kCtl3, die == 1 ? kSelectDie1 : kSelectDie0);
    HwFunc.Delay(2);
    OpState.CurAddr = die == 1 ? TwoDieSplit91(CurDev.Size) : 0;
}

// Every block of both dies, die by die.
void UnlockAll91() {
    OpState.CurAddr = 0;
    for (int die : {0, 1}) {
        DieSel91(die);
        for (int j = 0; j < BlocksOf(die); ++j) {
            SetAddr32(OpState.CurAddr);
            WrAddr32Data16(OpState.CurAddr, kIntelLockSetup);
            WrAddr32Data16(OpState.CurAddr, kIntelUnlock);
            HwFunc.Delay(kUnlockUs);
            OpState.CurAddr += BlockSize91(die, j);
        }
    }
    WrAddr32Data16(0, kIntelReadArray);
    SetAddr32(ChipStart);
}

// One write buffer at CurAddr: the logic writes the E8h of register 6 when
// the wait after the strobe has passed, then the count, the words and D0h.
int PgmBuf91() {
    if (IsBufBlankChunk16()) return 1;
    const std::uint32_t a = OpState.CurAddr;
    const int words = CurPageCells();
    SelectDieOf(a, 2);
    HwFunc.WrReg(kRegBufferStrobe, 1);
    PulseC4(kStrobeWaitUs);
    HwFunc.WrReg(kRegBufferStrobe, 0);
    WrAddr32Data16(a, static_cast<std::uint16_t>(words - 1));
    for (int i = 0; i < words; ++i)
        WrAddr32Data16(a + static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(PageCell(16, i)));
    WrAddr32Data16(a, kIntelConfirm);
    PulseC4(kConfirmWaitUs);
    return USB_PollingErrCheck();
}

void PowerDown91() {
    VppOnOff(0);
    PowerOffPar();
}

int Id91() {
    if (const int r = Decide91(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup91(kOpRead);
    return ReadIdIntel() == 1 ? 1 : -1;
}

int Rd91(int type) {
    if (const int r = Decide91(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup91(type);
    HwFunc.WrReg(reg::kCtl4, kReadMode);
    const auto setup = [](std::uint32_t addr) {
        SelectDieOf(addr, 5);
        SetAddr32(addr);
    };
    // A block read reaches one die only: a range across the split reads the
    // part in die 0, then the part in die 1.
    const std::uint32_t split = TwoDieSplit91(CurDev.Size);
    if (ChipStart < split && ChipEnd >= split) {
        if (const int r = RdLoopRom16Fn(type, ChipStart, split - 1, setup); r != 1) return r;
        return RdLoopRom16Fn(type, split, ChipEnd, setup);
    }
    return RdLoopRom16Fn(type, setup);
}

int Pgm91() {
    if (const int r = Decide91(); r != 1) return r;
    PowerScope power(PowerDown91);
    Setup91(kOpProgram);
    VppOnOff(1);
    HwFunc.WrReg(kRegBufferCmd, kIntelWriteBuffer);
    UnlockAll91();
    return PgmLoopChunk16(PgmBuf91);
}

int Era91() {
    if (const int r = Decide91(); r != 1) return r;
    PowerScope power(PowerDown91);
    Setup91(kOpProgram);
    VppOnOff(1);
    UnlockAll91();
    OpState.CurAddr = 0;
    int r = 1;
    for (int die : {0, 1}) {
        DieSel91(die);
        for (int j = 0; j < BlocksOf(die); ++j) {
            const std::uint32_t a = OpState.CurAddr;
            if (r = CheckEvent(a); r != 1) return r;
            SetAddr32(a);
            WrAddr32Data16(a, kIntelEraseSetup);
            WrAddr32Data16(a, kIntelConfirm);
            OpState.pgm_d = kIntelReady;
            if (r = PulseUntilPoll(kPollD7, kEraseTries, false); r != 1) return r;
            OpState.CurAddr = a + BlockSize91(die, j);
        }
    }
    return r;
}

}  // namespace

std::uint32_t TwoDieSplit91(std::uint32_t sizeWords) {
    return sizeWords == kUnevenSize ? kUnevenSplit : sizeWords / 2;
}

void RegisterTwoDieBlockFlash() {
    AlgoRecord r;
    r.ReadId = Id91;
    r.Read = Rd91;
    r.Program = Pgm91;
    r.Erase = Era91;
    r.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoTwoDieBlockFlash, r);
}

}  // namespace fennick
