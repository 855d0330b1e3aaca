// 16-bit small-page NAND (256 data and 8 spare words a page, 32 pages a
// block) with its bad-block list on the device. The first set-up of a new
// device scans it; program and erase then write the list into page 0 of
// the highest good block, and later set-ups read the list instead of
// scanning. A read, verify, blank check, identifier read or list only
// builds the list in memory: they never write the chip.
#include "algo/nand/nand_list_page.h"

#include <algorithm>

#include "algo/nand/nand_select_latch.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/block_map_ecc.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {

namespace {

constexpr std::uint16_t kListSignature = 0x00CD, kListValid = 0x00AA;
constexpr int kWordValid = 37, kWordCheck1 = 262, kWordCheck0 = 263;

}  // namespace

ListPage EncodeListPage(std::span<const int> badBlocks) {
    ListPage p;
    p.fill(0xFFFF);
    const std::size_t n = std::min<std::size_t>(badBlocks.size(), kListMaxEntries);
    p[0] = kListSignature;
    p[1] = static_cast<std::uint16_t>(n);
    for (std::size_t i = 0; i < n; ++i) p[2 + i] = static_cast<std::uint16_t>(badBlocks[i]);
    p[kWordValid] = kListValid;
    std::array<std::uint32_t, 256> words{};
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = p[i];
    std::array<std::uint32_t, 2> code{};
    CalcBlockMapEcc(words, code);
    p[kWordCheck1] = static_cast<std::uint16_t>(0x00FF | ((code[1] & 0xFF) << 8));
    p[kWordCheck0] = static_cast<std::uint16_t>(code[0]);
    return p;
}

std::optional<std::vector<int>> DecodeListPage(const ListPage& page, int blocks) {
    if (page[kWordValid] != kListValid) return std::nullopt;
    const int count = page[1] & 0xFF;
    std::vector<int> listed;
    for (int i = 0; i < count; ++i)
        if (page[static_cast<std::size_t>(2 + i)] < blocks) listed.push_back(page[static_cast<std::size_t>(2 + i)]);
    // Matched in order, as the device's list is ascending.
    std::vector<int> bad;
    std::size_t k = 0;
    for (int j = 0; j < blocks && k < listed.size(); ++j)
        if (j == listed[k]) {
            bad.push_back(j);
            ++k;
        }
    return bad;
}

namespace {

using namespace nandlatch;

constexpr int kVcc = 33;
constexpr int kSelDevice = 0, kSelPowerUp = 3, kSelIdle = 1;
constexpr int kPages = 32, kPageWords = 256, kPageSpareWords = kListPageWords;
constexpr std::uint32_t kBlockWords = kPages * kPageWords;
constexpr int kScanStop = 37;
constexpr std::uint32_t kPresetBlocks = 1024;
constexpr std::uint32_t kFlagFourCycles = 0x100;

enum class Use { Look, Write };  // Write: program and erase, which may write the list page

struct ListKind {
    int algo;
    bool fourCycles;  // a fourth address cycle on the data path
    int blocks;       // 0: a sub-algorithm without a layout
};

ListKind KindOf() {
    if (CurDev.Algo == 368) return {368, SubAlgo != 0, SubAlgo == 0 ? 2048 : 4096};
    const int blocks = SubAlgo == 0 ? 1024 : SubAlgo == 1 ? 2048 : SubAlgo == 2 ? 4096 : 0;
    return {354, (CurDev.DevFlags & kFlagFourCycles) != 0, blocks};
}

NandStyle Style() {
    NandStyle s;
    s.wide = true;
    s.idleBeforeCommand = true;
    return s;
}

// Per algorithm: the bad-block table and the list block.
struct ListState {
    BadBlocks table;
    int listBlock = -1;
};
ListState State354, State368;
ListState& State() { return CurDev.Algo == 368 ? State368 : State354; }

constexpr std::array<int, 4> kDataShifts{0, 8, 16, 24};
constexpr std::array<int, 4> kEraseShifts{0, 8, 16, 24};

class ListSession {
public:
    ListSession() : kind_(KindOf()), bus_(Style()), scope_(bus_.Bus()) {}
    const NandLatch& Bus() const { return bus_; }
    const ListKind& K() const { return kind_; }

    Cycles DataAddress(std::uint32_t words) const {
        return AddressCycles(words, std::span<const int>(kDataShifts.data(), kind_.fourCycles ? 4 : 3));
    }

    int Open(Use use) {
        if (kind_.blocks == 0) {
            LogPrintf("-Sub-algorithm %d is not listed for this device", SubAlgo);
            return kFailure;
        }
        auto blocks = svNandFamilyCfg[2];
        // The device selection's preset, should the field still be 0.
        if (blocks.Get() == 0) blocks.Set(kPresetBlocks);
        if (blocks.Get() > static_cast<std::uint32_t>(kind_.blocks))
            blocks.Set(static_cast<std::uint32_t>(kind_.blocks));
        OpState.VCCP = kVcc;
        scope_.Open(PowerPlan(kVcc, kSelPowerUp, kSelIdle, true, true));
        return LoadList(use);
    }

    int Completion() const { return bus_.Completion(); }

    // Page 0 of the list block, as the device holds it.
    ListPage ReadPage(int block) const {
        ListPage p;
        bus_.Command(kCmdRead);
        bus_.Address(DataAddress(static_cast<std::uint32_t>(block) * kBlockWords).All(), true);
        for (auto& w : p) w = bus_.ReadUnit();
        bus_.Mode(kModeWideIdle);
        return p;
    }

private:
    // The first spare word of a block's first page.
    std::uint16_t SpareWord(int block) const {
        bus_.Command(kCmdReadSpare);
        bus_.Address(DataAddress(static_cast<std::uint32_t>(block) * kBlockWords).All(), true);
        const std::uint16_t v = bus_.ReadUnit();
        bus_.Mode(kModeWideIdle);
        return v;
    }

    int LoadList(Use use) {
        ListState& st = State();
        st.table.Reset(kind_.blocks);
        st.listBlock = -1;
        bus_.Select(kSelDevice);
        for (int b = kind_.blocks - 1; b >= 0 && st.listBlock < 0; --b)
            if (SpareWord(b) == 0xFFFF) st.listBlock = b;
        ListPage image;
        image.fill(0xFFFF);
        if (st.listBlock >= 0) image = ReadPage(st.listBlock);
        bus_.Reset();
        bus_.Select(kSelIdle);
        if (const auto listed = DecodeListPage(image, kind_.blocks)) {
            // A list of another device may name more blocks than ours can
            // hold: none of them is taken as good.
            if (listed->size() > static_cast<std::size_t>(kListMaxEntries)) {
                LogPrintf("NAND Flash Bad block is more then %d", kListMaxEntries);
                return kFailure;
            }
            for (int b : *listed) st.table.Mark(b);
            return kSuccess;
        }
        return NewDevice(use);
    }

    // No list yet: scan; program and erase write the list page.
    int NewDevice(Use use) {
        ListState& st = State();
        bus_.Select(kSelDevice);
        for (int b = 0; b < kind_.blocks && st.table.count < kScanStop; ++b)
            if (SpareWord(b) != 0xFFFF) st.table.Mark(b);
        bus_.Reset();
        bus_.Select(kSelIdle);
        st.listBlock = -1;
        for (int b = kind_.blocks - 1; b >= 0 && st.listBlock < 0; --b)
            if (!st.table.Bad(b)) st.listBlock = b;
        // Word 37 marks the list valid: a 36th entry would overwrite it.
        if (st.table.count > kListMaxEntries) {
            LogPrintf("NAND Flash Bad block is more then %d", kListMaxEntries);
            return kFailure;
        }
        if (use != Use::Write || st.listBlock < 0) return kSuccess;
        std::vector<int> bad;
        for (int b = 0; b < kind_.blocks; ++b)
            if (st.table.Bad(b)) bad.push_back(b);
        return WriteList(st.listBlock, EncodeListPage(bad));
    }

    int WriteList(int block, const ListPage& page) const {
        bus_.Select(kSelDevice);
        const std::uint32_t at = static_cast<std::uint32_t>(block) * kBlockWords;
        bus_.Command(kCmdErase);
        EraseCycles(at);
        bus_.Command(kCmdEraseGo);
        int r = Completion();
        if (r == kSuccess) {
            bus_.Command(kCmdProgram);
            bus_.Write(kRegDataHigh, 0);
            bus_.Address(DataAddress(at).All(), false);
            for (std::uint16_t w : page) bus_.WriteUnit(w);
            bus_.Command(kCmdProgramGo);
            r = Completion();
        }
        bus_.Select(kSelIdle);
        if (r != kSuccess) LogLine("-NAND bad block list write failed");
        return r;
    }

public:
    void EraseCycles(std::uint32_t words) const {
        const Cycles c = AddressCycles(words, std::span<const int>(kEraseShifts.data(), SubAlgo != 0 ? 4 : 3));
        bus_.Write(kRegLatch, kLatchAddress);
        for (std::uint8_t v : c.Row()) bus_.Write(kRegData, v);
        bus_.Write(kRegLatch, kLatchData);
    }

private:
    ListKind kind_;
    NandLatch bus_;
    latch::PowerScope scope_;
};

bool Skipped(int block) {
    const ListState& st = State();
    return st.table.Bad(block) || block == st.listBlock;
}

std::uint32_t RangeBlocks(const ListKind& k) {
    return std::min<std::uint32_t>(svNandFamilyCfg[2].Get(), static_cast<std::uint32_t>(k.blocks));
}
constexpr std::uint32_t kPageBytes = 2 * kPageSpareWords;
std::uint32_t RangeEndByte(const ListKind& k) {
    const std::uint64_t whole = static_cast<std::uint64_t>(RangeBlocks(k)) * kPages * kPageBytes;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, 2ull * ChipEnd + 2));
}

// Every page of the range that is not skipped, with the buffer byte of its
// data; the consumed data's end.
template <class Fn>
int Pages(const ListKind& k, std::uint32_t& consumed, Fn fn) {
    const std::uint32_t end = RangeEndByte(k);
    std::uint32_t at = 0;
    consumed = 0;
    for (std::uint32_t page = 0; page < RangeBlocks(k) * kPages && at < end; ++page) {
        if (const int r = CheckEvent(page * kPageWords); r != kSuccess) return r;
        const int block = static_cast<int>(page / kPages);
        if (Skipped(block)) {
            page += kPages - 1;
            continue;
        }
        if (const int r = fn(page, at); r != kSuccess) return r;
        at += kPageBytes;
        consumed = at;
    }
    return kSuccess;
}

int Program() {
    ListSession s;
    if (const int r = s.Open(Use::Write); r != kSuccess) return r;
    const NandLatch& bus = s.Bus();
    bus.Mode(kModeWideIdle);
    bus.Select(kSelDevice);
    std::uint32_t consumed = 0;
    const int r = Pages(s.K(), consumed, [&](std::uint32_t page, std::uint32_t at) {
        bus.Command(kCmdProgram);
        bus.Write(kRegDataHigh, 0);
        bus.Address(s.DataAddress(page * kPageWords).All(), false);
        for (int i = 0; i < kPageSpareWords; ++i) bus.WriteUnit(BufUnit(at + 2u * static_cast<std::uint32_t>(i), true));
        bus.Command(kCmdProgramGo);
        if (s.Completion() != kSuccess) {
            LogPrintf("-NAND program failed at page %u", page);
            return kFailure;
        }
        return kSuccess;
    });
    if (r != kSuccess) return r;
    return DroppedDataBlank(consumed, RangeEndByte(s.K())) ? kSuccess : kFailure;
}

int Read(int type) {
    ListSession s;
    if (const int r = s.Open(Use::Look); r != kSuccess) return r;
    const NandLatch& bus = s.Bus();
    bus.Mode(kModeWideIdle);
    bus.Select(kSelDevice);
    // The read command once: each page's address alone starts its read.
    bus.Command(kCmdRead);
    std::uint32_t consumed = 0;
    const int r = Pages(s.K(), consumed, [&](std::uint32_t page, std::uint32_t at) {
        bus.Address(s.DataAddress(page * kPageWords).All(), true);
        for (int i = 0; i < kPageSpareWords; ++i)
            if (StepUnit(at + 2u * static_cast<std::uint32_t>(i), bus.ReadUnit(), type, true) != kSuccess)
                return kFailure;
        bus.Mode(kModeWideIdle);
        return kSuccess;
    });
    if (r != kSuccess) return r;
    if (type == kTypeVerify && !DroppedDataBlank(consumed, RangeEndByte(s.K()))) return kFailure;
    if (type == kTypeRead) BlankDropped(consumed, RangeEndByte(s.K()));
    return kSuccess;
}

int Erase() {
    ListSession s;
    if (const int r = s.Open(Use::Write); r != kSuccess) return r;
    const NandLatch& bus = s.Bus();
    bus.Select(kSelDevice);
    for (int b = 0; b < s.K().blocks; ++b) {
        if (Skipped(b)) continue;
        if (const int r = CheckEvent(static_cast<std::uint32_t>(b) * kBlockWords); r != kSuccess) return r;
        bus.Command(kCmdErase);
        s.EraseCycles(static_cast<std::uint32_t>(b) * kBlockWords);
        bus.Command(kCmdEraseGo);
        if (s.Completion() != kSuccess) {
            LogPrintf("-NAND erase failed at block %d", b);
            return kFailure;
        }
    }
    return kSuccess;
}

int ReadId() {
    ListSession s;
    if (const int r = s.Open(Use::Look); r != kSuccess) return r;
    const NandLatch& bus = s.Bus();
    bus.Select(kSelDevice);
    bus.Mode(kModeWrite);
    bus.Command(kCmdId);
    const std::uint8_t zero[] = {0};
    bus.Address(zero, true);
    IdRd = bus.ReadUnit();
    IdRd2 = bus.ReadUnit();
    bus.Reset();
    return kSuccess;
}

int ShowBadBlocks() {
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return kFailure;
    int r;
    {
        ListSession s;
        r = s.Open(Use::Look);
        if (r == kSuccess) LogBadBlockList(State().table, kBlockWords, kListMaxEntries + 1);
    }
    if (r == kSuccess) LogPrintf("Bad Block count : %d", State().table.count);
    return r;
}

}  // namespace

int SetupNand354() {
    ListSession s;
    return s.Open(Use::Look);
}
int SetupNand368() { return SetupNand354(); }
void PowerDownNand354() { PowerDown(NandLatch(Style()), PowerPlan(kVcc, kSelPowerUp, kSelIdle, true, true)); }
void PowerDownNand368() { PowerDownNand354(); }
int FindListNand354() { return State().listBlock; }
int FindListNand368() { return FindListNand354(); }

int RdIdNand354() { return ReadId(); }
int ReadNand354(int type) { return Read(type); }
int PgmNand354() { return Program(); }
int EraNand354() { return Erase(); }
int ShowBadBlocksNand354() { return ShowBadBlocks(); }
int RdIdNand368() { return ReadId(); }
int ReadNand368(int type) { return Read(type); }
int PgmNand368() { return Program(); }
int EraNand368() { return Erase(); }
int ShowBadBlocksNand368() { return ShowBadBlocks(); }

void RegisterNandListPage() {
    const nandlatch::RecordEntry entries[] = {
        {354, RdIdNand354, ReadNand354, PgmNand354, EraNand354},
        {368, RdIdNand368, ReadNand368, PgmNand368, EraNand368},
    };
    nandlatch::AddRecords(entries, 5);
}

}  // namespace fennick
