// NOR and NAND combination parts: the buffer holds the NOR words first and
// the NAND data after them. The NOR dies take unlock-bypass programming
// and the AMD erase commands; the NAND's bad blocks (from the spare areas,
// block 0 always among them) are skipped, and a skipped block takes no
// buffer data. Algorithm 342 has an 8-bit NAND of 1024 blocks of 16 KB,
// 343 a 16-bit one of 1024 blocks of 8192 words and one or two NOR dies by
// the sub-algorithm.
//
// Every walk stays inside the device range: the NOR words and the NAND
// units count on from 0 in the buffer's order, so a range that ends inside
// the NOR leaves the NAND alone.
#include "algo/nand/nand_combo.h"

#include <algorithm>
#include <array>
#include <optional>

#include "algo/nand/nand_select_latch.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/result_sound.h"

namespace fennick {
namespace {

using namespace nandlatch;

constexpr int kSetupProgram = 1, kSetupRead = 2;
constexpr std::uint32_t kM = 1048576;
constexpr int kNandBlocks = 1024, kPagesPerBlock = 32;
constexpr int kMaxBad = 100;
constexpr int kNorTries = 10, kNorPolls = 200;
constexpr int kChipEraseRounds = 1500, kSectorEraseRounds = 150;
constexpr std::uint32_t kNorDieWords = 4 * kM;
constexpr std::uint32_t kBootSectorWords = 0x1000, kMainSectorWords = 0x8000;

// What tells the two algorithms apart.
struct ComboKind {
    int algo;
    bool wide;                     // 16-bit NAND
    std::array<int, 3> shifts;     // address cycles of the NAND unit address
    std::array<int, 2> rowShifts;  // the erase's row cycles
    int pageUnits;                 // data units of a page (bytes or words)
    int spareUnits;                // units of the spare scan
    bool chipErase;                // NOR chip erase (else sector erase per die)
};
constexpr ComboKind k342{342, false, {1, 9, 17}, {9, 17}, 512, 16, true};
constexpr ComboKind k343{343, true, {0, 8, 16}, {8, 16}, 256, 8, false};

const ComboKind& Kind() { return CurDev.Algo == 343 ? k343 : k342; }

NandStyle StyleOf(const ComboKind& k) {
    NandStyle s;
    s.wide = k.wide;
    s.idleBeforeCommand = k.wide;
    return s;
}

BadBlocks Bad342, Bad343;
BadBlocks& Table() { return CurDev.Algo == 343 ? Bad343 : Bad342; }

// The NOR dies of the part and the buffer word where the NAND begins.
int NorDies() { return CurDev.Algo == 343 && SubAlgo == 1 ? 2 : 1; }
std::uint32_t NandBufferWord() { return NorDies() * kNorDieWords; }
std::uint32_t BlockUnits(const ComboKind& k) { return static_cast<std::uint32_t>(k.pageUnits * kPagesPerBlock); }
// The NAND's unit address of a block's page.
std::uint32_t NandAddress(const ComboKind& k, int block, int page) {
    return (static_cast<std::uint32_t>(block) * kPagesPerBlock + static_cast<std::uint32_t>(page)) *
           static_cast<std::uint32_t>(k.pageUnits);
}
// The last buffer byte of the range.
std::uint32_t RangeEndByte() { return 2 * ChipEnd + 1; }

// The power and the bus of one entry; power-down on every exit.
class ComboSession {
public:
    ComboSession() : kind_(Kind()), nand_(StyleOf(kind_)), scope_(nand_.Bus()) {}
    const ComboKind& K() const { return kind_; }
    const NandLatch& Nand() const { return nand_; }

    int Open(int t) {
        // Outside an operation (the option dialog's list) the read level is the row's.
        OpState.VCCP = t == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV > 0 ? OpState.VCCV : pg.VccN;
        scope_.Open(PowerPlan(OpState.VCCP, kSelNone, kSelNone, false, true));
        return Scan();
    }

    // NOR bus write of a command byte.
    void NorWrite(std::uint32_t address, std::uint8_t byte) const {
        nand_.Write(kRegNorAddr0, static_cast<int>(address & 0xFF));
        nand_.Write(kRegNorAddr1, static_cast<int>((address >> 8) & 0xFF));
        nand_.Write(kRegNorAddr2, static_cast<int>((address >> 16) & 0xFF));
        nand_.Write(kRegData, byte);
    }
    void NorUnlock() const {
        NorWrite(0x555, 0xAA);
        NorWrite(0x2AA, 0x55);
    }
    std::uint16_t NorStatus() const {
        nand_.Mode(kModeRead);
        const std::uint16_t v =
            static_cast<std::uint16_t>((nand_.Read(kRegData) & 0xFF) | ((nand_.Read(kRegDataHigh) & 0xFF) << 8));
        nand_.Mode(kModeWrite);
        return v;
    }

private:
    // The spare areas of every block's first page, block 0 too, which counts
    // as bad whatever it holds.
    int Scan() {
        BadBlocks& t = Table();
        t.Reset(kNandBlocks);
        t.Mark(0);
        nand_.Select(kSelNand);
        for (int b = 0; b < kNandBlocks && t.count <= kMaxBad; ++b) {
            nand_.Command(kCmdReadSpare);
            nand_.Address(AddressCycles(NandAddress(kind_, b, 0), kind_.shifts).All(), true);
            bool bad = false;
            for (int i = 0; i < kind_.spareUnits; ++i) {
                const std::uint16_t v = nand_.ReadUnit();
                if (kind_.wide) nand_.Mode(kModeWideIdle);
                if (v != (kind_.wide ? 0xFFFF : 0xFF)) bad = true;
            }
            if (bad) t.Mark(b);
        }
        nand_.Reset();
        nand_.Select(kSelNone);
        if (t.count > kMaxBad) {
            LogPrintf("NAND Flash Bad block is more then %d", kMaxBad);
            return kFailure;
        }
        return kSuccess;
    }

    ComboKind kind_;
    NandLatch nand_;
    latch::PowerScope scope_;
};

constexpr int DieSelect(int die) { return die == 0 ? kSelNor0 : kSelNor1; }

// The words of a die inside the range: [first, end) as buffer words.
struct Span {
    std::uint32_t first, end;
};
std::optional<Span> DieSpan(int die) {
    const std::uint32_t base = static_cast<std::uint32_t>(die) * kNorDieWords;
    const std::uint32_t first = std::max(base, ChipStart);
    const std::uint32_t end = std::min<std::uint64_t>(base + kNorDieWords, static_cast<std::uint64_t>(ChipEnd) + 1);
    if (first >= end) return std::nullopt;
    return Span{first, end};
}

// Unlock-bypass word programming of one die.
int PgmNor(const ComboSession& s, int die) {
    const auto span = DieSpan(die);
    if (!span) return kSuccess;
    const NandLatch& bus = s.Nand();
    const std::uint32_t base = static_cast<std::uint32_t>(die) * kNorDieWords;
    bus.Mode(kModeWrite);
    bus.Select(DieSelect(die));
    s.NorUnlock();
    s.NorWrite(0x555, 0x20);
    for (std::uint32_t w = span->first; w < span->end; ++w) {
        const std::uint32_t a = w - base;
        if (w == span->first || (a & 0xFF) == 0) bus.Write(kRegNorAddr1, static_cast<int>((a >> 8) & 0xFF));
        if (w == span->first || (a & 0xFFFF) == 0) {
            bus.Write(kRegNorAddr2, static_cast<int>((a >> 16) & 0xFF));
            if (const int r = CheckEvent(w); r != kSuccess) return r;
        }
        std::uint16_t word = BufUnit(2 * w, true);
        if (svByteSwap.Get()) word = static_cast<std::uint16_t>((word >> 8) | (word << 8));
        if (word == OpState.blankcharxx) continue;
        bus.Write(kRegNorAddr0, static_cast<int>(a & 0xFF));
        bool done = false;
        for (int attempt = 0; attempt < kNorTries && !done; ++attempt) {
            bus.Mode(kModeWrite);
            bus.Write(kRegData, 0xA0);
            bus.Write(kRegDataHigh, word >> 8);
            bus.Write(kRegData, word & 0xFF);
            bus.Mode(kModeRead);
            for (int poll = 0; poll < kNorPolls && !done; ++poll) {
                const std::uint16_t st =
                    static_cast<std::uint16_t>((bus.Read(kRegData) & 0xFF) | ((bus.Read(kRegDataHigh) & 0xFF) << 8));
                if ((st & 0x80) == (word & 0x80)) {
                    done = true;
                } else if (st & 0x20) {
                    const std::uint16_t again = static_cast<std::uint16_t>((bus.Read(kRegData) & 0xFF) |
                                                                           ((bus.Read(kRegDataHigh) & 0xFF) << 8));
                    done = again == word;
                    break;
                }
            }
            if (!done) {
                bus.Mode(kModeNorPause);
                HwFunc.Delay(100);
                bus.Mode(kModeWrite);
                HwFunc.Delay(100);
            }
        }
        if (!done) {
            DbgPrintf("NOR program failed at word %Xh", w);
            OpState.CurAddr = w;
            return kFailure;
        }
    }
    return kSuccess;
}

// Array read of one die with the counting address.
int ReadNor(const ComboSession& s, int die, int type) {
    const auto span = DieSpan(die);
    if (!span) return kSuccess;
    const NandLatch& bus = s.Nand();
    const std::uint32_t base = static_cast<std::uint32_t>(die) * kNorDieWords;
    bus.Mode(kModeNorArray);
    bus.Write(kRegReadMode, 1);
    bus.Select(DieSelect(die));
    const std::uint32_t a0 = span->first - base;
    bus.Write(kRegNorAddr0, static_cast<int>(a0 & 0xFF));
    bus.Write(kRegNorAddr1, static_cast<int>((a0 >> 8) & 0xFF));
    for (std::uint32_t w = span->first; w < span->end; ++w) {
        const std::uint32_t a = w - base;
        if (w == span->first || (a & 0xFFFF) == 0) {
            bus.Write(kRegNorAddr2, static_cast<int>((a >> 16) & 0xFF));
            if (const int r = CheckEvent(w); r != kSuccess) return r;
        }
        const std::uint16_t v =
            static_cast<std::uint16_t>((bus.Read(kRegData) & 0xFF) | ((bus.Read(kRegDataHigh) & 0xFF) << 8));
        if (StepUnit(2 * w, v, type, true) != kSuccess) return kFailure;
    }
    bus.Write(kRegReadMode, 0);
    bus.Mode(kModeWrite);
    return kSuccess;
}

// Chip erase of the 8-bit part's NOR die.
int EraseNorChip(const ComboSession& s) {
    const NandLatch& bus = s.Nand();
    bus.Mode(kModeWrite);
    bus.Select(kSelNor0);
    s.NorUnlock();
    s.NorWrite(0x555, 0x80);
    s.NorUnlock();
    s.NorWrite(0x555, 0x10);
    for (int round = 0; round < kChipEraseRounds; ++round) {
        if (ShowWaitTime(round) == kUserBreak) return kUserBreak;
        HwFunc.DelayMs(100);
        if (s.NorStatus() & 0x80) return kSuccess;
    }
    LogLine("-NOR Flash erase time out");
    return kFailure;
}

// Sector erase of one die of the 16-bit part: eight boot sectors of 4 K
// words, then sectors of 32 K words.
int EraseNorSectors(const ComboSession& s, int die) {
    const NandLatch& bus = s.Nand();
    bus.Mode(kModeWrite);
    bus.Select(DieSelect(die));
    for (std::uint32_t a = 0; a < kNorDieWords;) {
        if (const int r = CheckEvent(static_cast<std::uint32_t>(die) * kNorDieWords + a); r != kSuccess) return r;
        s.NorUnlock();
        s.NorWrite(0x555, 0x80);
        s.NorUnlock();
        s.NorWrite(a, 0x30);
        bool ready = false;
        for (int round = 0; round < kSectorEraseRounds && !ready; ++round) {
            HwFunc.DelayMs(100);
            ready = (s.NorStatus() & 0x80) != 0;
        }
        if (!ready) {
            LogPrintf("-NOR Flash sector erase time out at %08Xh", a);
            return kFailure;
        }
        a += a < kMainSectorWords ? kBootSectorWords : kMainSectorWords;
    }
    return kSuccess;
}

// The NAND's units in buffer order: the first buffer byte of the NAND,
// the buffer bytes of a unit, and the last buffer byte the range allows.
std::uint32_t NandBufferByte() { return 2 * NandBufferWord(); }
int UnitBytes(const ComboKind& k) { return k.wide ? 2 : 1; }
std::uint32_t PageBytes(const ComboKind& k) { return static_cast<std::uint32_t>(k.pageUnits * UnitBytes(k)); }

// Calls fn(block, page, bufferByte) for every page of every good block whose
// data lie inside the range, and says where the consumed data end.
template <class Fn>
int NandPages(const ComboKind& k, std::uint32_t& consumedEnd, Fn fn) {
    const BadBlocks& t = Table();
    std::uint32_t at = NandBufferByte();
    const std::uint32_t last = RangeEndByte();
    consumedEnd = at;
    for (int b = 0; b < kNandBlocks && at <= last; ++b) {
        if (t.Bad(b)) continue;
        if (const int r = CheckEvent(at / 2); r != kSuccess) return r;
        for (int p = 0; p < kPagesPerBlock && at <= last; ++p, at += PageBytes(k))
            if (const int r = fn(b, p, at); r != kSuccess) return r;
        consumedEnd = at;
    }
    return kSuccess;
}

// The end of the NAND's part of the buffer inside the range.
std::uint32_t NandRangeEnd(const ComboKind& k) {
    const std::uint64_t whole = static_cast<std::uint64_t>(NandBufferByte()) +
                                kNandBlocks * static_cast<std::uint64_t>(BlockUnits(k)) * UnitBytes(k);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, static_cast<std::uint64_t>(RangeEndByte()) + 1));
}

int PgmNand(const ComboSession& s) {
    const ComboKind& k = s.K();
    const NandLatch& bus = s.Nand();
    bus.Select(kSelNand);
    std::uint32_t consumed = 0;
    const int r = NandPages(k, consumed, [&](int b, int p, std::uint32_t at) {
        bus.Command(kCmdProgram);
        bus.Address(AddressCycles(NandAddress(k, b, p), k.shifts).All(), false);
        for (int i = 0; i < k.pageUnits; ++i)
            bus.WriteUnit(BufUnit(at + static_cast<std::uint32_t>(i * UnitBytes(k)), k.wide));
        bus.Command(kCmdProgramGo);
        if (bus.Completion() != kSuccess) {
            LogPrintf("-NAND program failed at block %d page %d", b, p);
            return kFailure;
        }
        return kSuccess;
    });
    if (r != kSuccess) return r;
    return DroppedDataBlank(consumed, NandRangeEnd(k)) ? kSuccess : kFailure;
}

int ReadNand(const ComboSession& s, int type) {
    const ComboKind& k = s.K();
    const NandLatch& bus = s.Nand();
    bus.Select(kSelNand);
    // The read command once: the chip stays in its read mode, and each
    // page's address alone starts that page's read.
    bus.Command(kCmdRead);
    std::uint32_t consumed = 0;
    const int r = NandPages(k, consumed, [&](int b, int p, std::uint32_t at) {
        bus.Address(AddressCycles(NandAddress(k, b, p), k.shifts).All(), true);
        for (int i = 0; i < k.pageUnits; ++i)
            if (StepUnit(at + static_cast<std::uint32_t>(i * UnitBytes(k)), bus.ReadUnit(), type, k.wide) != kSuccess)
                return kFailure;
        if (k.wide) bus.Mode(kModeWideIdle);
        return kSuccess;
    });
    if (r != kSuccess) return r;
    if (type == kTypeVerify && !DroppedDataBlank(consumed, NandRangeEnd(k))) return kFailure;
    if (type == kTypeRead) BlankDropped(consumed, NandRangeEnd(k));
    return kSuccess;
}

int EraseNand(const ComboSession& s) {
    const ComboKind& k = s.K();
    const NandLatch& bus = s.Nand();
    const BadBlocks& t = Table();
    bus.Select(kSelNand);
    for (int b = 0; b < kNandBlocks; ++b) {
        if (t.Bad(b)) continue;
        if (const int r =
                CheckEvent(NandBufferWord() + static_cast<std::uint32_t>(b) * BlockUnits(k) / (k.wide ? 1 : 2));
            r != kSuccess)
            return r;
        bus.Command(kCmdErase);
        const Cycles c = AddressCycles(NandAddress(k, b, 0), k.rowShifts);
        bus.Write(kRegLatch, kLatchAddress);
        for (std::uint8_t v : c.All()) bus.Write(kRegData, v);
        bus.Write(kRegLatch, kLatchData);
        bus.Command(kCmdEraseGo);
        if (bus.Completion() != kSuccess) {
            LogPrintf("-NAND erase failed at block %d", b);
            return kFailure;
        }
    }
    return kSuccess;
}

bool NandInRange() { return RangeEndByte() >= NandBufferByte(); }

int Program() {
    ComboSession s;
    if (const int r = s.Open(kSetupProgram); r != kSuccess) return r;
    for (int die = 0; die < NorDies(); ++die)
        if (const int r = PgmNor(s, die); r != kSuccess) return r;
    return NandInRange() ? PgmNand(s) : kSuccess;
}

int Read(int type) {
    ComboSession s;
    if (const int r = s.Open(kSetupRead); r != kSuccess) return r;
    for (int die = 0; die < NorDies(); ++die)
        if (const int r = ReadNor(s, die, type); r != kSuccess) return r;
    return NandInRange() ? ReadNand(s, type) : kSuccess;
}

int Erase() {
    ComboSession s;
    if (const int r = s.Open(kSetupProgram); r != kSuccess) return r;
    if (s.K().chipErase) {
        // The NAND is erased even when the NOR's erase timed out.
        const int nor = EraseNorChip(s);
        if (nor == kUserBreak) return nor;
        const int nand = EraseNand(s);
        return nor != kSuccess ? nor : nand;
    }
    for (int die = 0; die < NorDies(); ++die)
        if (const int r = EraseNorSectors(s, die); r != kSuccess) return r;
    return EraseNand(s);
}

int ReadId() {
    ComboSession s;
    if (const int r = s.Open(kSetupRead); r != kSuccess) return r;
    const NandLatch& bus = s.Nand();
    bus.Mode(kModeWrite);
    bus.Select(kSelNor0);
    s.NorUnlock();
    s.NorWrite(0x555, 0x90);
    bus.Write(kRegNorAddr0, 0);
    bus.Write(kRegNorAddr1, 0);
    bus.Write(kRegNorAddr2, 0);
    IdRd = s.NorStatus();
    bus.Write(kRegNorAddr0, 1);
    IdRd2 = s.NorStatus();
    s.NorWrite(0, 0xF0);
    if (s.K().wide) {
        LogLine("-NAND ID");
        bus.Select(kSelNand);
        bus.Command(kCmdId);
        const std::uint8_t zero[] = {0};
        bus.Address(zero, true);
        const std::uint16_t mfg = bus.ReadUnit();
        const std::uint16_t dev = bus.ReadUnit();
        LogPrintf("MFG ID:%02x", mfg);
        LogPrintf("DEV ID:%02x", dev);
        bus.Reset();
    }
    return kSuccess;
}

int ShowBadBlocks() {
    // Also called from the option dialog, outside an operation: the logic first.
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return kFailure;
    int r;
    {
        ComboSession s;
        r = s.Open(kSetupRead);
        if (r == kSuccess) LogBadBlockList(Table(), BlockUnits(s.K()), kMaxBad + 1);
    }
    HwFunc.Reset();
    if (r == kSuccess) LogPrintf("-Bad Block count : %d", Table().count);
    return r;
}

}  // namespace

int SetupNand342(int t) {
    ComboSession s;
    return s.Open(t);
}
int SetupNand343(int t) { return SetupNand342(t); }
void PowerDownNand342() {
    PowerDown(NandLatch(StyleOf(k342)), PowerPlan(OpState.VCCP, kSelNone, kSelNone, false, true));
}
void PowerDownNand343() { PowerDownNand342(); }

int RdIdNand342() { return ReadId(); }
int ReadNand342(int type) { return Read(type); }
int PgmNand342() { return Program(); }
int EraNand342() { return Erase(); }
int ShowBadBlocksNand342() { return ShowBadBlocks(); }
int RdIdNand343() { return ReadId(); }
int ReadNand343(int type) { return Read(type); }
int PgmNand343() { return Program(); }
int EraNand343() { return Erase(); }
int ShowBadBlocksNand343() { return ShowBadBlocks(); }

void RegisterNandCombo() {
    const nandlatch::RecordEntry entries[] = {
        {342, RdIdNand342, ReadNand342, PgmNand342, EraNand342, ShowBadBlocksNand342},
        {343, RdIdNand343, ReadNand343, PgmNand343, EraNand343, ShowBadBlocksNand343},
    };
    nandlatch::AddRecords(entries, 9);
}

}  // namespace fennick
