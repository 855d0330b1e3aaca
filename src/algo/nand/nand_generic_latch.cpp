// Generic NAND flash on the parallel-port programmers: five fixed geometries
// chosen by the sub-algorithm (small pages of 512 bytes in 1,024 to 8,192
// blocks, or 1 Gbit of 2,048-byte pages), a bad-block table built from the
// spare area of every block's first page at each set-up, and program, read
// and erase that skip bad blocks. The buffer holds, for each good block,
// its pages' data (sub-algorithm 1 = 0) or data and spare bytes, back to
// back; the read mode of the option form may take every block as good.
//
// Large pages get their own cycles (two column, two row, and the 30h read
// confirm), so that the upper half of the part is reached. A 16-bit part
// moves whole words (register 7 the high byte, register 6 the low byte) in
// its pages as in its spare areas, and the buffer holds its words; its
// block addresses count words.
#include "algo/nand/nand_generic_latch.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "algo/nand/nand_latch.h"
#include "algo/nand/nand_latch_geometry.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/nand_geometry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/power_scope.h"
#include "engine/presets.h"
#include "hw/hw_func.h"
#include "hw/result_sound.h"

namespace fennick {
namespace {

namespace nl = nand_latch;

constexpr int kAlgo = 411;
constexpr int kSetProgram = 1, kSetRead = 2, kSetIdentify = 20;
constexpr int kBadLimit = 40;
// The socket select (register 3 of models 0 and 1): 255 none, 254 socket 0.
constexpr int kSocketNone = 255, kSocket0 = 254;
constexpr std::uint8_t kCmdReadConfirm = 0x30;  // large pages: the page into the register

// The running operation (GeomNand411 sets it up, the power-down clears it).
struct Nand411 {
    NandLatchGeom g;
    bool wide = false;                // a 16-bit part: units are words
    int transfer = 0;                 // units a page moves
    std::vector<std::uint16_t> page;  // one page with its spare units
    std::vector<std::uint8_t> bad;    // 1 bad
    int badCount = 0;
    int UnitBytes() const { return wide ? 2 : 1; }
    std::uint32_t BlockUnits() const { return g.BlockBytes() / static_cast<std::uint32_t>(UnitBytes()); }
    int SpareUnits() const { return g.spare / UnitBytes(); }
    std::uint16_t Blank() const { return wide ? 0xFFFF : 0xFF; }
    // The buffer window's end: 64 KB of bytes or 32 K words.
    int WindowUnits() const { return wide ? 0x8000 : 0x10000; }
};
Nand411 op;

bool ReadPhys() { return NandValues.ReadMode[0] == 1; }

int GeomNand411() {
    const auto g = NandLatchGeomOf(static_cast<int>(SubAlgo));
    if (!g || (CurDev.DataWidth != 8 && CurDev.DataWidth != 16)) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    op.g = *g;
    op.wide = CurDev.DataWidth == 16;
    op.transfer = g->TransferBytes(SubAlgo1 != 0) / op.UnitBytes();
    op.page.assign(static_cast<std::size_t>(g->page + g->spare), op.Blank());
    op.bad.assign(static_cast<std::size_t>(g->blocks), 0);
    op.badCount = 0;
    return kSuccess;
}

// The address of a page (or of its spare area), then the ready wait.
void Address(int block, int page, bool spare) {
    nl::AddressCycles(NandPageCycles(op.g, block, page, spare, op.wide));
    nl::WaitReady(nl::kAddressPolls);
}

// A page (or its spare area) into the page register, then n of its bytes.
void PageRead(int block, int page, bool spare, int n) {
    nl::Reg(nl::kRegStrobe, nl::kStrobeIdle);
    const bool large = op.g.largePage();
    nl::Command(spare && !large ? nl::kNandReadSpare : nl::kNandRead);
    Address(block, page, spare);
    if (large) {
        nl::Command(kCmdReadConfirm);
        nl::WaitReady(nl::kAddressPolls);
    }
    nl::Reg(nl::kRegStrobe, nl::kStrobeRead);
    nl::Reg(nl::kRegMode, nl::kModeRead);
    for (int i = 0; i < n; ++i)
        op.page[static_cast<std::size_t>(i)] = op.wide ? nl::ReadPhaseWord() : nl::ReadPhaseByte();
}

int PageProgram(int block, int page) {
    nl::Reg(nl::kRegStrobe, nl::kStrobeIdle);
    nl::Command(nl::kNandProgram);
    Address(block, page, false);
    for (int i = 0; i < op.transfer; ++i) {
        const std::uint16_t v = op.page[static_cast<std::size_t>(i)];
        if (op.wide)
            nl::WriteWord(v);
        else
            nl::WriteByte(static_cast<std::uint8_t>(v));
    }
    nl::Command(nl::kNandProgramConfirm);
    return nl::Completion();
}

int BlockErase(int block) {
    nl::Reg(nl::kRegMode, nl::kModeWrite);
    nl::Reg(nl::kRegStrobe, nl::kStrobeIdle);
    nl::Command(nl::kNandErase);
    nl::AddressCycles(NandBlockCycles(op.g, block));
    nl::Command(nl::kNandEraseConfirm);
    const int r = nl::Completion();
    nl::Reg(nl::kRegMode, nl::kModeRaw);
    return r;
}

void PowerDownNand411() {
    HwFunc.SelSocket(kSocketNone);
    nl::Reg(nl::kRegStrobe, nl::kStrobeRead);
    nl::Reg(nl::kRegMode, nl::kModeRaw);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.GndOnOff(0);
    op.page.clear();
    op.bad.clear();
}

// Every block's first page: a spare byte (word) that is not blank marks it bad.
int ScanNand411() {
    op.badCount = 0;
    for (int b = 0; b < op.g.blocks; ++b) {
        OpState.CurAddr = static_cast<std::uint32_t>(b) * op.BlockUnits();
        PageRead(b, 0, true, op.SpareUnits());
        const bool good = std::all_of(op.page.begin(), op.page.begin() + op.SpareUnits(),
                                      [](std::uint16_t v) { return v == op.Blank(); });
        op.bad[static_cast<std::size_t>(b)] = good ? 0 : 1;
        if (good) continue;
        if (op.badCount > kBadLimit) break;
        ++op.badCount;
    }
    nl::Command(nl::kNandReset);
    OpState.CurAddr = 0;
    if (op.badCount < kBadLimit) return kSuccess;
    LogPrintf("Too many bad block!");
    return kFailure;
}

int IsGoodNand411() {
    if (ReadPhys()) return kSuccess;
    const std::size_t b = OpState.CurAddr / op.BlockUnits();
    return b < op.bad.size() && op.bad[b] ? kFailure : kSuccess;
}

// The caller holds the power scope: the socket is powered from here on.
int SetupNand411(int t) {
    OpState.VCCP = t == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    nl::Reg(nl::kRegLatch, nl::kLatchData);
    HwFunc.SelSocket(kSocketNone);
    nl::Reg(nl::kRegStrobe, nl::kStrobeRead);
    nl::Reg(nl::kRegMode, nl::kModeRaw);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.SelSocket(kSocket0);
    nl::Reg(nl::kRegStrobe, nl::kStrobeIdle);
    if (t == kSetIdentify) return kSuccess;
    return ScanNand411();
}

std::uint64_t BufPos() {
    return static_cast<std::uint64_t>(BufPage) * kBufPageSize +
           static_cast<std::uint64_t>(OpState.Cur) * static_cast<std::uint64_t>(op.UnitBytes());
}

// The walk of program and read: the blocks of the range from block 0, bad
// ones skipped without consuming buffer data. The image data that skipped
// blocks push past the last block were neither written nor compared: they
// must be blank.
int WalkNand411(const std::function<int(int block)>& work, const char* what) {
    const std::uint64_t start = BufPos();
    int walked = 0;
    for (int b = 0; b < op.g.blocks && static_cast<std::uint64_t>(b) * op.BlockUnits() <= ChipEnd; ++b, ++walked) {
        OpState.CurAddr = static_cast<std::uint32_t>(b) * op.BlockUnits();
        const int check = CheckEvent(OpState.CurAddr);
        if (check != kSuccess) return check;
        if (IsGoodNand411() != kSuccess) continue;
        const int r = work(b);
        if (r != kSuccess) return r;
    }
    if (!what) return kSuccess;
    const std::uint64_t end =
        start + static_cast<std::uint64_t>(walked) * static_cast<std::uint64_t>(op.g.pagesPerBlock) *
                    static_cast<std::uint64_t>(op.transfer) * static_cast<std::uint64_t>(op.UnitBytes());
    const std::int64_t at = NandDroppedData(BufPos(), end);
    if (at < 0) return kSuccess;
    LogPrintf("-Bad blocks pushed the image data from %llXh on past the last block: they were not %s.",
              static_cast<unsigned long long>(at), what);
    return kFailure;
}

int PgmNand411() {
    if (GeomNand411() != kSuccess) return kFailure;
    PowerScope scope(PowerDownNand411);
    if (SetupNand411(kSetProgram) != kSuccess) return kFailure;
    return WalkNand411(
        [](int b) {
            nl::Reg(nl::kRegMode, nl::kModeWrite);
            for (int p = 0; p < op.g.pagesPerBlock; ++p) {
                bool blank = true;
                for (int i = 0; i < op.transfer; ++i) {
                    const std::uint16_t v = op.wide ? Buffer16[OpState.Cur] : Buffer8[OpState.Cur];
                    op.page[static_cast<std::size_t>(i)] = v;
                    blank = blank && v == op.Blank();
                    OpState.Cur += OpState.BuffInc;
                    if (OpState.Cur >= op.WindowUnits() && NextBufPage() != kSuccess) return kFailure;
                }
                if (!blank && PageProgram(b, p) != kSuccess) return kFailure;
            }
            nl::Reg(nl::kRegMode, nl::kModeRaw);
            return kSuccess;
        },
        "programmed");
}

int ReadNand411(int type) {
    if (GeomNand411() != kSuccess) return kFailure;
    PowerScope scope(PowerDownNand411);
    if (SetupNand411(kSetRead) != kSuccess) return kFailure;
    const bool compares = type == kRdVerify || type == kRdCompare;
    return WalkNand411(
        [type](int b) {
            for (int p = 0; p < op.g.pagesPerBlock; ++p) {
                PageRead(b, p, false, op.transfer);
                for (int i = 0; i < op.transfer; ++i) {
                    OpState.read_d = op.page[static_cast<std::size_t>(i)];
                    if ((op.wide ? BlkRdVfy16(type) : BlkRdVfy8(type)) != kSuccess) return kFailure;
                    if (OpState.Cur >= op.WindowUnits() && NextBufPageIf(type) != kSuccess) return kFailure;
                }
            }
            return kSuccess;
        },
        compares ? "verified" : nullptr);
}

int EraNand411() {
    if (GeomNand411() != kSuccess) return kFailure;
    PowerScope scope(PowerDownNand411);
    if (SetupNand411(kSetProgram) != kSuccess) return kFailure;
    for (int b = 0; b < op.g.blocks; ++b) {
        OpState.CurAddr = static_cast<std::uint32_t>(b) * op.BlockUnits();
        const int check = CheckEvent(OpState.CurAddr);
        if (check != kSuccess) return check;
        if (IsGoodNand411() == kSuccess && BlockErase(b) != kSuccess) return kFailure;
    }
    return kSuccess;
}

// Needs no geometry.
int RdIdNand411() {
    PowerScope scope(PowerDownNand411);
    SetupNand411(kSetIdentify);
    nl::Reg(nl::kRegStrobe, nl::kStrobeIdle);
    nl::Command(nl::kNandReadId);
    const std::uint8_t zero[] = {0};
    nl::AddressCycles(zero);
    nl::WaitReady(nl::kAddressPolls);
    IdRd = nl::DataByte();
    IdRd2 = nl::DataByte();
    nl::Command(nl::kNandReset);
    return kSuccess;
}

}  // namespace

int ShowBadBlocksNand411() {
    if (GeomNand411() != kSuccess) return kFailure;
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return kFailure;
    int r;
    {
        PowerScope scope(PowerDownNand411);
        r = SetupNand411(kSetRead);
        if (r == kSuccess) {
            for (int b = 0; b < op.g.blocks; ++b) {
                OpState.CurAddr = static_cast<std::uint32_t>(b) * op.BlockUnits();
                if (IsGoodNand411() != kSuccess) LogPrintf("Bad block found! Block No.:%4d Address:%X", b, OpState.CurAddr);
            }
        }
    }
    BeepResult(r);
    return r;
}

void RegisterNandGenericLatch() {
    AlgoRecord r;
    r.Group = 5;
    r.ReadId = RdIdNand411;
    r.Read = ReadNand411;
    r.Program = PgmNand411;
    r.Erase = EraNand411;
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
