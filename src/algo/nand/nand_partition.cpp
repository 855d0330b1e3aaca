// Partitioned 512 Mbit NAND (4,096 blocks of 32 pages of 528 bytes, four
// address cycles) on the parallel-port programmers. The image holds nine
// areas back to back; a bad block is skipped, so every area after it moves
// up one block, except the last, whose data always come from its fixed
// buffer position and which always starts at its nominal block. Page 0 of
// the highest good block among the top 35 holds the partition page, which
// records where the areas ended up and which of their blocks are bad.
//
// Only a program writes the partition page: read, verify, blank check and
// the bad-block list work it out in memory and leave the chip as it is, so
// that a chip that carries another image's table keeps it.
//
// The sister record drives the same chip with the same steps, but each of
// its data operations only puts the partition-information template into the
// buffer and fails.
#include "algo/nand/nand_partition.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "algo/nand/nand_latch.h"
#include "algo/nand/nand_partition_page.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/nand_geometry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

namespace nl = nand_latch;

constexpr int kAlgo367 = 367, kAlgo379 = 379;
constexpr int kMsgWrongSetting = 186, kMsgInvalidImage = 305;

// The kinds of set-up.
constexpr int kSetProgram = 1, kSetRead = 2, kSetVerify = 3, kSetErase = 5, kSetIdentify = 20;

// The chip select (register 3 of models 0 and 1, through the socket select).
constexpr int kSelOn = 0, kSelOff = 1, kSelPowerOff = 255;
constexpr int kGangModel = 3;

constexpr int kUserBlocks = 4016;       // blocks of the nine areas
constexpr int kSpareBytes = 16;
constexpr int kMarkByte = 5;            // spare byte that marks a bad block
constexpr int kScanStop = 37;           // the scan ends at this bad block
constexpr int kListedBad = 36;          // the list shows at most these
constexpr int kCompletionDelay = 1;     // HwFunc.Delay units between completion polls

// The running operation.
struct Nand367 {
    const PartLayout* layout = nullptr;
    int userBlocks = kUserBlocks;
    int resync = 0;
    std::vector<std::uint8_t> bad;
    int badCount = 0;
    int partBlock = -1;
};
Nand367 op;

bool PhysicalRead() { return svNandReadMode367.Get() == 1; }

// Selects the chip or lets it go. The socket select of the eight-socket
// model takes a mask, bit n clear for socket n: there the chip is the one in
// socket 0 alone, and letting it go selects none (0 and 1 would enable all
// eight sockets or the other seven).
void Select(bool on) {
    if (HwModel == kGangModel)
        HwFunc.SelSocket(on ? nl::SocketOnly(0) : nl::kSocketsNone);
    else
        HwFunc.SelSocket(on ? kSelOn : kSelOff);
}

// The byte address of a page: four cycles A, A >> 9, A >> 17, A >> 25.
std::uint32_t PageAddress(int block, int page) {
    return static_cast<std::uint32_t>(block) * kPartBlockData + static_cast<std::uint32_t>(page) * 512u;
}
void Address(std::uint32_t a) {
    const std::array<std::uint8_t, 4> c = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 9),
                                           static_cast<std::uint8_t>(a >> 17), static_cast<std::uint8_t>(a >> 25)};
    nl::AddressCycles(c);
    nl::WaitReady(nl::kAddressPolls);
}

// After a program or erase: rounds of Delay(1) and the ready line, then the
// status byte; -1 on a time-out or status bit 0.
int Completion() {
    bool ready = false;
    for (int n = 0; n < nl::kCompletionRounds && !ready; ++n) {
        HwFunc.Delay(kCompletionDelay);
        ready = (HwFunc.RdReg(nl::kRegLatch) & nl::kReadyBit) != 0;
    }
    nl::Command(nl::kNandStatus);
    return ready && !(nl::DataByte() & nl::kStatusFail) ? kSuccess : kFailure;
}

// Spare read of page 0 of a block: its byte 5 marks the block bad.
bool MarkedBad(int block) {
    Select(true);
    nl::Reg(nl::kRegStrobe, nl::kStrobeIdle);
    nl::Command(nl::kNandReadSpare);
    Address(PageAddress(block, 0));
    std::array<std::uint8_t, kSpareBytes> spare{};
    for (auto& b : spare) b = nl::DataByte();
    nl::Command(nl::kNandReset);
    Select(false);
    return spare[kMarkByte] != 0xFF;
}

int ProgramPage(int block, int page, std::span<const std::uint8_t> bytes) {
    Select(true);
    nl::Reg(nl::kRegStrobe, nl::kStrobeIdle);
    nl::Command(nl::kNandProgram);
    Address(PageAddress(block, page));
    for (std::uint8_t b : bytes) nl::WriteByte(b);
    nl::Command(nl::kNandProgramConfirm);
    const int r = Completion();
    Select(false);
    return r;
}

int EraseBlock(int block) {
    Select(true);
    nl::Command(nl::kNandErase);
    const std::uint32_t a = PageAddress(block, 0);
    const std::array<std::uint8_t, 3> rows = {static_cast<std::uint8_t>(a >> 9), static_cast<std::uint8_t>(a >> 17),
                                              static_cast<std::uint8_t>(a >> 25)};
    nl::AddressCycles(rows);
    nl::Command(nl::kNandEraseConfirm);
    const int r = Completion();
    Select(false);
    return r;
}

void PowerDownNand367() {
    nl::Reg(nl::kRegMode, nl::kModeIdle);
    HwFunc.SelSocket(kSelPowerOff);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

void PowerUp(int t) {
    OpState.VCCP = t == kSetProgram || t == kSetErase ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    nl::Reg(nl::kRegLatch, nl::kLatchPowerUp);
    HwFunc.SelSocket(kSelPowerOff);
    nl::Reg(nl::kRegStrobe, nl::kStrobeRead);
    nl::Reg(nl::kRegMode, nl::kModeRaw);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    nl::Reg(nl::kRegMode, nl::kModeWriteSpare);
}

// Fills the bad-block table; the 37th bad block ends the scan.
int ScanNand367() {
    op.bad.assign(kPartBlocks, 0);
    op.badCount = 0;
    for (int b = 0; b < kPartBlocks && op.badCount < kScanStop; ++b) {
        if (!MarkedBad(b)) continue;
        op.bad[static_cast<std::size_t>(b)] = 1;
        ++op.badCount;
    }
    return kSuccess;
}

// Places the areas; a program writes the page (erase of the partition block,
// then page 0), every other kind only keeps it in memory.
int WritePartNand367(bool toChip) {
    op.partBlock = PartitionBlock(op.bad);
    if (op.partBlock < 0) {
        LogPrintf("-No good block for the partition page among the top %d blocks.", kPartTopBlocks);
        return kFailure;
    }
    const PartitionInfo info = PlacePartitions(*op.layout, op.bad);
    if (!toChip) return kSuccess;
    std::array<std::uint8_t, kPartPageBytes> page = EncodePartitionPage(info);
    if (EraseBlock(op.partBlock) != kSuccess) return kFailure;
    return ProgramPage(op.partBlock, 0, page);
}

// The common start of both records. The socket is powered from the first
// register write on: the caller holds the power scope before calling.
int SetupNand367(int t) {
    op.userBlocks = PhysicalRead() ? kPartBlocks : kUserBlocks;
    op.resync = PartResyncBlock(*op.layout);
    PowerUp(t);
    if (t == kSetIdentify) return kSuccess;
    ScanNand367();
    // Refused before the partition page is touched.
    if (op.badCount > kPartMaxBad) {
        LogPrintf("NAND Flash Bad block is more then %d", kPartMaxBad);
        return kFailure;
    }
    if (t == kSetProgram || t == kSetRead || t == kSetVerify) return WritePartNand367(t == kSetProgram);
    op.partBlock = PartitionBlock(op.bad);
    return kSuccess;
}

// The layout of SubAlgo1, refused before any supply is on.
bool LayoutChosen() {
    op.layout = PartLayoutOf(static_cast<int>(SubAlgo1));
    if (op.layout) return true;
    LogMsgNo(kMsgWrongSetting);
    return false;
}

std::uint64_t BufPos() { return static_cast<std::uint64_t>(BufPage) * kBufPageSize + static_cast<std::uint64_t>(OpState.Cur); }

// Moves the buffer to an image position (the last area's fixed place).
void SeekBuffer(std::uint64_t at) {
    const int startPage = BufPage;
    SetBufPage(static_cast<std::uint32_t>(at));
    OpState.BankNo += BufPage - startPage;
    OpState.Cur = static_cast<int>(at % kBufPageSize);
}

// Image data that a walk passes over (pushed there by skipped blocks) were
// neither written nor compared: they must be blank.
int DroppedBlank(std::uint64_t from, std::uint64_t to, const char* what) {
    const std::int64_t at = NandDroppedData(from, to);
    if (at < 0) return kSuccess;
    LogPrintf("-Bad blocks pushed the image data from %llXh on past their area: they were not %s.",
              static_cast<unsigned long long>(at), what);
    return kFailure;
}

// The walk of program and read: every block below the user blocks (and
// inside the range), the last area taken from its fixed buffer position,
// bad blocks skipped without consuming buffer data. A physical read skips
// nothing and never moves the buffer.
int WalkNand367(bool physical, int blocks, const std::function<int(int block)>& work, const char* what) {
    const std::uint64_t start = BufPos();
    for (int b = 0; b < blocks && static_cast<std::uint64_t>(b) * kPartBlockImage <= ChipEnd; ++b) {
        const int check = CheckEvent(static_cast<std::uint32_t>(b) * kPartBlockData);
        if (check != kSuccess) return check;
        if (!physical && b == op.resync) {
            const std::uint64_t fixed = start + static_cast<std::uint64_t>(op.resync) * kPartBlockImage;
            if (what && DroppedBlank(BufPos(), fixed, what) != kSuccess) return kFailure;
            SeekBuffer(fixed);
        }
        if (!physical && op.bad[static_cast<std::size_t>(b)]) continue;
        const int r = work(b);
        if (r != kSuccess) return r;
    }
    if (physical || !what) return kSuccess;
    const std::uint64_t end =
        start + std::min<std::uint64_t>(static_cast<std::uint64_t>(blocks) * kPartBlockImage, ChipEnd + 1ull);
    return DroppedBlank(BufPos(), end, what);
}

// The next buffer byte of a program.
std::uint8_t TakeByte(bool& ok) {
    const std::uint8_t v = Buffer8[OpState.Cur];
    OpState.Cur += OpState.BuffInc;
    if (OpState.Cur > 0xFFFF && NextBufPage() != kSuccess) ok = false;
    return v;
}

int PgmNand367() {
    if (!LayoutChosen()) return kFailure;
    PowerScope scope(PowerDownNand367);
    if (SetupNand367(kSetProgram) != kSuccess) return kFailure;
    // A program never reaches the top blocks, where the partition page lies.
    return WalkNand367(
        false, kUserBlocks,
        [](int b) {
            Select(true);
            nl::Reg(nl::kRegStrobe, nl::kStrobeIdle);
            std::array<std::uint8_t, kPartPageBytes> page{};
            for (int p = 0; p < kPartPagesPerBlock; ++p) {
                bool ok = true;
                for (auto& v : page) v = TakeByte(ok);
                if (!ok) return kFailure;
                // A mark in the image's first page would make the block read
                // as bad from then on, and every later block's data move.
                if (p == 0 && page[512 + kMarkByte] != 0xFF) {
                    LogPrintf("-%s", MsgText(kMsgInvalidImage).c_str());
                    return kFailure;
                }
                if (std::all_of(page.begin(), page.end(), [](std::uint8_t v) { return v == 0xFF; })) continue;
                if (ProgramPage(b, p, page) != kSuccess) return kFailure;
            }
            return kSuccess;
        },
        "programmed");
}

int ReadNand367(int type) {
    if (!LayoutChosen()) return kFailure;
    PowerScope scope(PowerDownNand367);
    if (SetupNand367(type == kRdVerify ? kSetVerify : kSetRead) != kSuccess) return kFailure;
    Select(true);
    nl::Reg(nl::kRegMode, nl::kModeReadSpare);
    nl::Reg(nl::kRegStrobe, nl::kStrobeIdle);
    const bool physical = PhysicalRead();
    const bool compares = type == kRdVerify || type == kRdCompare;
    return WalkNand367(
        physical, op.userBlocks,
        [type](int b) {
            for (int p = 0; p < kPartPagesPerBlock; ++p) {
                nl::Command(nl::kNandRead);
                Address(PageAddress(b, p));
                for (int i = 0; i < kPartPageBytes; ++i) {
                    nl::DataByte();  // one read strobe; the byte in read_d
                    if (HwFunc.RdVfy8(type) != kSuccess) return kFailure;
                    if (OpState.Cur > 0xFFFF && NextBufPageIf(type) != kSuccess) return kFailure;
                }
            }
            return kSuccess;
        },
        compares ? "verified" : nullptr);
}

int EraNand367() {
    if (!LayoutChosen()) return kFailure;
    PowerScope scope(PowerDownNand367);
    if (SetupNand367(kSetErase) != kSuccess) return kFailure;
    for (int b = 0; b < kPartBlocks; ++b) {
        const int check = CheckEvent(static_cast<std::uint32_t>(b) * kPartBlockData);
        if (check != kSuccess) return check;
        if (op.bad[static_cast<std::size_t>(b)] || b == op.partBlock) continue;
        if (EraseBlock(b) != kSuccess) return kFailure;
    }
    return kSuccess;
}

// Identifier of both records: 90h, one address cycle, maker and device.
int RdIdNand367() {
    if (!LayoutChosen()) return kFailure;
    PowerScope scope(PowerDownNand367);
    SetupNand367(kSetIdentify);
    Select(true);
    nl::Reg(nl::kRegStrobe, nl::kStrobeIdle);
    nl::Command(nl::kNandReadId);
    const std::array<std::uint8_t, 1> zero = {0};
    nl::AddressCycles(zero);
    nl::WaitReady(nl::kAddressPolls);
    IdRd = nl::DataByte();
    IdRd2 = nl::DataByte();
    nl::Command(nl::kNandReset);
    return kSuccess;
}

// ---- The template record -----------------------------------------------------

// Powers up as the partition record does, puts the template at the start
// of the buffer window and fails: this record has no data operation.
int SetupNand379(int t) {
    PowerUp(t);
    const std::vector<std::uint8_t> tmpl = PartitionTemplate();
    LogPrintf("%d %x", static_cast<int>(tmpl.size()), static_cast<unsigned>(tmpl.size()));
    LogPrintf("%d %x", 512, 512u);
    LogPrintf("%d %x", 508, 508u);
    std::copy(tmpl.begin(), tmpl.end(), Buffer8);
    return kFailure;
}

int DataOp379(int t) {
    PowerScope scope(PowerDownNand367);
    return SetupNand379(t);
}
int ReadNand379(int type) { return DataOp379(type == kRdVerify ? kSetVerify : kSetRead); }
int PgmNand379() { return DataOp379(kSetProgram); }
int EraNand379() { return DataOp379(kSetErase); }
int RdIdNand379() { return RdIdNand367(); }

}  // namespace

int ShowBadBlocksNand367() {
    if (!LayoutChosen()) return kFailure;
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return kFailure;
    int r;
    {
        PowerScope scope(PowerDownNand367);
        r = SetupNand367(kSetRead);
        if (r == kSuccess) {
            LogPrintf("-NAND Bad Block List");
            int listed = 0;
            for (int b = 0; b < kPartBlocks && listed < kListedBad; ++b) {
                if (!op.bad[static_cast<std::size_t>(b)]) continue;
                LogPrintf("Address:%08X Block No:%d", static_cast<unsigned>(b) * kPartBlockData, b);
                ++listed;
            }
        }
    }
    HwFunc.Reset();
    if (r == kSuccess) LogPrintf("Bad Block count : %d", op.badCount);
    return r;
}

int ShowBadBlocksNand379() {
    LogPrintf("-NAND Bad Block List");
    LogPrintf("Bad Block count : %d", 0);
    return kSuccess;
}

void RegisterNandPartition() {
    AlgoRecord r;
    r.Group = 5;
    r.ReadId = RdIdNand367;
    r.Read = ReadNand367;
    r.Program = PgmNand367;
    r.Erase = EraNand367;
    r.Option = DevOptionRoutine(kAlgo367);
    AddAlgoRecord(AlgoTableId::Main, kAlgo367, r);

    AlgoRecord t;
    t.Group = 5;
    t.ReadId = RdIdNand379;
    t.Read = ReadNand379;
    t.Program = PgmNand379;
    t.Erase = EraNand379;
    t.Option = ShowBadBlocksNand379;
    AddAlgoRecord(AlgoTableId::Main, kAlgo379, t);
}

}  // namespace fennick
