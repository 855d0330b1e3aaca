// Codec-image NAND (359) and plain skip NAND (362). Both scan spare byte 5
// of each block's first page for the factory mark.
//
// 359's buffer holds the codec part from byte 0 (blocks of 32 pages of 528
// bytes, written into the good blocks among device blocks 0..64) and the
// data part from byte 1,081,344, written from the data start block on.
// Page A (the codec part's first page) and page B (page 16 of the first
// data block) are rebuilt for the device's bad blocks at every set-up.
// Block 0 holds the information page: written once on a new device by
// program or erase; a read, verify, blank check, identifier read or list
// keeps the scan in memory.
#include "algo/nand/nand_codec.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "algo/nand/nand_select_latch.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/data_file.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "platform/port_io.h"
#include "platform/stand_in.h"

namespace fennick {

namespace {

constexpr char kInfoText[] = "D&C Algorithm";
constexpr std::size_t kInfoListAt = 16;
constexpr int kInfoMaxEntries = 40;
constexpr int kCodecArea = 65;  // blocks 0..64
constexpr int kPageAPositions[] = {60,  76,  78,  80,  82,  84,  86,  88,  90,  92,  94,  96, 98,
                                   100, 102, 104, 106, 116, 118, 120, 122, 124, 126, 128, 130};
constexpr int kMaxCount = 240, kSlotSpan = 40, kMaxRun = 39;
constexpr int kDataBlocksTotal = 2048;
constexpr char kTemplateBTag[] = "FNKSTANDIN288";

bool Bad(std::span<const std::uint8_t> bad, int b) {
    return b >= 0 && static_cast<std::size_t>(b) < bad.size() && bad[static_cast<std::size_t>(b)] != 0;
}

}  // namespace

CodecPage EncodeInfoPage(std::span<const int> badBlocks) {
    CodecPage p;
    p.fill(0xFF);
    std::memcpy(p.data(), kInfoText, sizeof kInfoText);  // with its zero byte
    std::size_t at = kInfoListAt;
    for (int b : badBlocks) {
        if (at + 1 >= kCodecPageBytes) break;
        p[at++] = static_cast<std::uint8_t>(b >> 8);
        p[at++] = static_cast<std::uint8_t>(b);
    }
    return p;
}

std::optional<std::vector<int>> DecodeInfoPage(const CodecPage& page) {
    if (std::memcmp(page.data(), kInfoText, sizeof kInfoText - 1) != 0) return std::nullopt;
    std::vector<int> bad;
    for (std::size_t at = kInfoListAt; at + 1 < kCodecPageBytes && bad.size() < kInfoMaxEntries; at += 2) {
        const int b = (page[at] << 8) | page[at + 1];
        if (b == 0xFFFF) break;
        bad.push_back(b);
    }
    return bad;
}

int CodecStartBlock(std::span<const std::uint8_t> bad) {
    for (int b = 0; b < kCodecArea; ++b)
        if (!Bad(bad, b)) return b;
    return -1;
}

int DataStartBlock(std::span<const std::uint8_t> bad) {
    for (int c = kCodecArea; c + 4 < kDataBlocksTotal; ++c) {
        bool good = true;
        for (int i = 0; i < 5 && good; ++i) good = !Bad(bad, c + i);
        if (good) return c;
    }
    return kCodecArea;
}

bool PrepPageA(CodecPage& a, std::span<const std::uint8_t> bad) {
    std::size_t k = 0;
    for (int b = 0; b < kCodecArea && k < std::size(kPageAPositions); ++b) {
        if (Bad(bad, b)) continue;
        const auto at = static_cast<std::size_t>(kPageAPositions[k++]);
        a[at] = static_cast<std::uint8_t>(b >> 8);
        a[at + 1] = static_cast<std::uint8_t>(b);
    }
    return k == std::size(kPageAPositions);
}

bool PrepPageB(CodecPage& b, std::span<const std::uint8_t> bad, int c) {
    // The count n stands two bytes before the first FF FF pair from byte 4.
    int n = -1;
    for (std::size_t i = 4; i + 1 < 512; ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xFF) {
            n = b[i - 2] - 2;
            break;
        }
    if (n < 0 || n > kMaxCount) return false;
    std::fill(b.begin() + 4, b.begin() + 512, 0);
    // One slot a block from c: F7 FF for a bad block, FF FF after the
    // (n + 3)-th good one.
    int good = 0;
    for (int e = 0; 2 * e + 1 < 512; ++e) {
        const auto at = static_cast<std::size_t>(2 * e);
        if (Bad(bad, c + e)) {
            b[at] = 0xF7;
            b[at + 1] = 0xFF;
            continue;
        }
        if (++good == n + 3) {
            b[at] = 0xFF;
            b[at + 1] = 0xFF;
            break;
        }
    }
    // Each good slot from 2 on counts the slots before it, bad runs included.
    int m = 0;
    for (int f = 2; f < n + kSlotSpan && 2 * f + 3 < 512;) {
        int h = 0;
        while (h < kMaxRun && 2 * (f + h + 1) < 512 && b[static_cast<std::size_t>(2 * (f + h + 1))] == 0xF7) ++h;
        m += h;
        const auto at = static_cast<std::size_t>(2 * f);
        b[at] = static_cast<std::uint8_t>(m + 3);
        b[at + 1] = static_cast<std::uint8_t>((m + 3) >> 8);
        if (b[at + 2] == 0xFF) break;
        m += 1;
        f += h + 1;
    }
    return true;
}

CodecPage CodecTemplateA() {
    CodecPage p;
    p.fill(0xFF);
    const auto mark = MakeStandIn(287, "codec image page A template", 64);
    std::copy(mark.begin(), mark.begin() + 48, p.begin());
    return p;
}

CodecPage CodecTemplateB() {
    CodecPage p;
    p.fill(0xFF);
    const std::uint8_t head[] = {0xF8, 0xFF, 0xFF, 0xFF, 0x0A, 0x00, 0xFF, 0xFF};
    std::copy(std::begin(head), std::end(head), p.begin());
    std::memcpy(p.data() + 512, kTemplateBTag, sizeof kTemplateBTag - 1);
    return p;
}

namespace {

using namespace nandlatch;

constexpr int kSetupList = 0, kSetupProgram = 1, kSetupRead = 2, kSetupErase = 5, kSetupId = 20;
constexpr int kSelDevice = 0, kSelPowerUp = 3, kSelIdle = 1;
constexpr int kBlocks = 2048, kPages = 32, kPageData = 512;
constexpr std::uint32_t kBlockBytes = kPages * kPageData;             // device address step
constexpr std::uint32_t kCodecBlockBytes = kPages * kCodecPageBytes;  // 16,896 buffer bytes
constexpr std::uint32_t kDataPart = 1081344, kPageBAt = 1089792, kPage24At = 1094016;
constexpr int kScanStop = 42, kMaxBad = 40, kCodecMaxBad = 38;
constexpr int kPageBIndex = 16, kPageB2Index = 24;
constexpr std::array<int, 3> kShifts{0, 9, 17};
constexpr std::array<int, 3> kRowShifts{0, 9, 17};
constexpr int kPgmBlocksMax = 2048;
constexpr std::uint32_t kPresetBlocks = 1024;

NandStyle Style() {
    NandStyle s;
    s.idleBeforeCommand = true;
    return s;
}

struct CodecState {
    BadBlocks table;
    CodecPage pageA{}, pageB{};
    int codecStart = -1, dataStart = 65;
};
CodecState State359, State362;

auto PgmBlocks359() { return svNandFamilyCfg[0]; }
auto PgmBlocks362() { return svNandFamilyCfg[1]; }
int Range(SvField<std::uint32_t> f) {
    if (f.Get() == 0) f.Set(kPresetBlocks);  // the device selection's preset
    if (f.Get() > kPgmBlocksMax - 1) f.Set(kPgmBlocksMax);
    return static_cast<int>(f.Get());
}

std::uint32_t BlockAddress(int b, int p) {
    return static_cast<std::uint32_t>(b) * kBlockBytes + static_cast<std::uint32_t>(p) * kPageData;
}
// The last buffer byte the device range allows, plus one.
std::uint32_t BufLimit() { return ChipEnd + 1; }

// A template page of the data file: an item of exactly one page that is
// not a stand-in (the item numbers of the parallel-port logic images may
// name one of these).
std::vector<std::uint8_t> TemplateItem(int item) {
    std::vector<std::uint8_t> v = ReadDatItem(item);
    if (v.size() != kCodecPageBytes || IsStandIn(v)) return {};
    return v;
}

int ReadVcc() { return OpState.VCCV > 0 ? OpState.VCCV : pg.VccN; }

class CodecSession {
public:
    CodecSession() : bus_(Style()), scope_(bus_.Bus()) {}
    const NandLatch& Bus() const { return bus_; }

    void PowerUp(int t) {
        OpState.VCCP = t == kSetupProgram || t == kSetupErase ? pg.Vccp / 10 : ReadVcc();
        scope_.Open(PowerPlan(OpState.VCCP, kSelPowerUp, kSelIdle, true, false));
    }

    // The first spare bytes of each block's first page; byte 5 is the mark.
    void SpareScan(BadBlocks& t, bool block0Bad) const {
        bus_.Select(kSelDevice);
        for (int b = 0; b < kBlocks && t.count < kScanStop; ++b) {
            bus_.Command(kCmdReadSpare);
            bus_.Address(AddressCycles(BlockAddress(b, 0), kShifts).All(), true);
            std::uint8_t spare[16];
            for (auto& v : spare) v = static_cast<std::uint8_t>(bus_.ReadUnit());
            if (spare[5] != 0xFF || (block0Bad && b == 0)) t.Mark(b);
        }
        bus_.Reset();
        bus_.Select(kSelIdle);
    }

    CodecPage ReadPage(int b, int p) const {
        CodecPage page;
        bus_.Command(kCmdRead);
        bus_.Address(AddressCycles(BlockAddress(b, p), kShifts).All(), true);
        for (auto& v : page) v = static_cast<std::uint8_t>(bus_.ReadUnit());
        return page;
    }

    int ProgramPage(std::uint32_t address, std::span<const std::uint8_t> data) const {
        bus_.Command(kCmdProgram);
        bus_.Address(AddressCycles(address, kShifts).All(), false);
        for (std::uint8_t v : data) bus_.WriteUnit(v);
        bus_.Command(kCmdProgramGo);
        const int r = bus_.Completion();
        if (r != kSuccess) LogPrintf("-NAND program failed at %08Xh", address);
        return r;
    }

    int EraseBlock(int b) const {
        bus_.Command(kCmdErase);
        bus_.Write(kRegLatch, kLatchAddress);
        // The cycles must outlive the loop: Row() is a view into them.
        const Cycles cycles = AddressCycles(BlockAddress(b, 0), kRowShifts);
        for (std::uint8_t v : cycles.Row()) bus_.Write(kRegData, v);
        bus_.Write(kRegLatch, kLatchData);
        bus_.Command(kCmdEraseGo);
        const int r = bus_.Completion();
        if (r != kSuccess) LogPrintf("-NAND erase failed at block %d", b);
        return r;
    }

    int Setup359(int t) {
        CodecState& st = State359;
        Range(PgmBlocks359());
        PowerUp(t);
        if (t == kSetupId) return kSuccess;
        if (t == kSetupRead) {
            CopyItem(287, 0, CodecTemplateA());
            CopyItem(288, kPageBAt, CodecTemplateB());
        }
        for (std::size_t i = 0; i < kCodecPageBytes; ++i) {
            st.pageA[i] = GetBufByte(static_cast<std::uint32_t>(i));
            st.pageB[i] = GetBufByte(kPageBAt + static_cast<std::uint32_t>(i));
        }
        if (st.pageB[0] != 0xF8 || st.pageB[1] != 0xFF || st.pageB[2] != 0xFF || st.pageB[3] != 0xFF) {
            LogLine("Bad file type.");
            return kFailure;
        }
        st.table.Reset(kBlocks);
        bus_.Select(kSelDevice);
        const auto listed = DecodeInfoPage(ReadPage(0, 0));
        bus_.Reset();
        bus_.Select(kSelIdle);
        if (listed) {
            for (int b : *listed) st.table.Mark(b);
            st.table.Mark(0);
        } else {
            LogLine("-New device found!");
            SpareScan(st.table, true);
        }
        if (PrepImageNand359() != kSuccess) return kFailure;
        if (const int r = Limits(st.table); r != kSuccess) return r;
        if (!listed && (t == kSetupProgram || t == kSetupErase)) return WriteInfo(st.table);
        return kSuccess;
    }

    int Setup362(int t) {
        CodecState& st = State362;
        st.table.Reset(kBlocks);
        Range(PgmBlocks362());
        PowerUp(t);
        if (t == kSetupId) return kSuccess;
        SpareScan(st.table, false);
        if (st.table.count > kMaxBad) {
            LogPrintf("Bad block is more then %d.", kMaxBad);
            return kFailure;
        }
        return kSuccess;
    }

private:
    // A data-file item into the buffer, or our template when the data file
    // has none.
    static void CopyItem(int item, std::uint32_t at, const CodecPage& fallback) {
        std::vector<std::uint8_t> v = TemplateItem(item);
        if (v.empty()) v.assign(fallback.begin(), fallback.end());
        for (std::size_t i = 0; i < kCodecPageBytes; ++i) SetBufByte(at + static_cast<std::uint32_t>(i), v[i]);
    }

    static int Limits(const BadBlocks& t) {
        if (t.count > kMaxBad) {
            LogPrintf("Bad block is more then %d.", kMaxBad);
            return kFailure;
        }
        int codec = 0;
        for (int b = 0; b < kCodecArea; ++b) codec += t.Bad(b) ? 1 : 0;
        if (codec > kCodecMaxBad) {
            LogPrintf("Codec area bad block is more then %d.", kCodecMaxBad);
            return kFailure;
        }
        return kSuccess;
    }

    int WriteInfo(const BadBlocks& t) const {
        std::vector<int> bad;
        for (int b = 0; b < kBlocks; ++b)
            if (t.Bad(b)) bad.push_back(b);
        const CodecPage info = EncodeInfoPage(bad);
        bus_.Select(kSelDevice);
        int r = EraseBlock(0);
        if (r == kSuccess) r = ProgramPage(0, info);
        bus_.Select(kSelIdle);
        return r;
    }

    NandLatch bus_;
    latch::PowerScope scope_;
};

bool MarkedTemplate(const CodecPage& p) {
    return IsStandIn(p) || std::memcmp(p.data() + 512, kTemplateBTag, sizeof kTemplateBTag - 1) == 0;
}

// The program walk of 359 after the two prepared blocks: fn(block,
// bufferByte) for each block that takes 32 pages from the buffer.
template <class Fn>
int Walk359(Fn fn, std::uint32_t& codecEnd, std::uint32_t& dataEnd) {
    const CodecState& st = State359;
    const int range = Range(PgmBlocks359());
    std::uint32_t at = 0;
    codecEnd = 0;
    dataEnd = kDataPart;
    for (int b = 0; b < range; ++b) {
        if (b == kCodecArea) {
            b = st.dataStart;
            at = kDataPart;
            if (b >= range) break;
        }
        if (const int r = CheckEvent(static_cast<std::uint32_t>(b) * kBlockBytes); r != kSuccess) return r;
        if (st.table.Bad(b)) continue;
        if (at + kCodecBlockBytes > BufLimit()) break;
        if (b != st.codecStart && b != st.dataStart)
            if (const int r = fn(b, at); r != kSuccess) return r;
        at += kCodecBlockBytes;
        (b < kCodecArea ? codecEnd : dataEnd) = at;
    }
    return kSuccess;
}

// What was pushed past the codec area and the range must be blank.
bool Dropped359(std::uint32_t codecEnd, std::uint32_t dataEnd) {
    const int range = Range(PgmBlocks359());
    const std::uint32_t dataWhole =
        kDataPart + static_cast<std::uint32_t>(std::max(range - kCodecArea, 0)) * kCodecBlockBytes;
    return DroppedDataBlank(std::min(codecEnd, kDataPart), std::min(kDataPart, BufLimit())) &&
           DroppedDataBlank(std::min(std::max(dataEnd, kDataPart), BufLimit()), std::min(dataWhole, BufLimit()));
}

int Program359() {
    CodecSession s;
    if (const int r = s.Setup359(kSetupProgram); r != kSuccess) return r;
    const CodecState& st = State359;
    if ((MarkedTemplate(st.pageA) || MarkedTemplate(st.pageB)) && ThePortIo().IsReal()) {
        LogLine(
            "-The codec image holds the template pages of data items 287/288, which are not here: not written to a "
            "real chip");
        return kFailure;
    }
    const NandLatch& bus = s.Bus();
    bus.Select(kSelDevice);
    bus.Mode(kModeWideIdle);
    std::array<std::uint8_t, kCodecPageBytes> page{};
    auto fromBuffer = [&](std::uint32_t at) {
        for (std::size_t i = 0; i < page.size(); ++i) page[i] = GetBufByte(at + static_cast<std::uint32_t>(i));
        return std::span<const std::uint8_t>(page);
    };
    for (int p = 0; p < kPages; ++p) {
        const auto data = p == 0 ? std::span<const std::uint8_t>(st.pageA)
                                 : fromBuffer(kCodecPageBytes * static_cast<std::uint32_t>(p));
        if (s.ProgramPage(BlockAddress(st.codecStart, p), data) != kSuccess) return kFailure;
    }
    for (int p = 0; p < kPages; ++p) {
        const bool b = p == kPageBIndex || p == kPageB2Index;
        const auto data = b ? std::span<const std::uint8_t>(st.pageB)
                            : fromBuffer(kDataPart + kCodecPageBytes * static_cast<std::uint32_t>(p));
        if (s.ProgramPage(BlockAddress(st.dataStart, p), data) != kSuccess) return kFailure;
    }
    std::uint32_t codecEnd = 0, dataEnd = 0;
    const int r = Walk359(
        [&](int b, std::uint32_t at) {
            for (int p = 0; p < kPages; ++p)
                if (s.ProgramPage(BlockAddress(b, p),
                                  fromBuffer(at + kCodecPageBytes * static_cast<std::uint32_t>(p))) != kSuccess)
                    return kFailure;
            return kSuccess;
        },
        codecEnd, dataEnd);
    if (r != kSuccess) return r;
    return Dropped359(codecEnd, dataEnd) ? kSuccess : kFailure;
}

// A prepared page read back, by the type: stored (read), compared with
// `expected` (verify), blank, or accepted.
int SpecialPage(const CodecPage& got, int type, std::uint32_t at, const CodecPage* expected, const CodecPage& stored) {
    switch (type) {
        case kTypeRead:
            for (std::size_t i = 0; i < stored.size(); ++i) SetBufByte(at + static_cast<std::uint32_t>(i), stored[i]);
            return kSuccess;
        case kTypeVerify:
        case 1:
            for (std::size_t i = 0; i < got.size(); ++i) {
                const std::uint8_t want = expected ? (*expected)[i] : GetBufByte(at + static_cast<std::uint32_t>(i));
                if (got[i] != want) {
                    LogPrintf("-Verify error at %08Xh: read %02Xh, expected %02Xh", at + static_cast<std::uint32_t>(i),
                              got[i], want);
                    return kFailure;
                }
            }
            return kSuccess;
        case kTypeBlank:
            for (std::size_t i = 0; i < got.size(); ++i)
                if (got[i] != 0xFF) {
                    LogPrintf("-Blank check error at %08Xh: %02Xh", at + static_cast<std::uint32_t>(i), got[i]);
                    return kFailure;
                }
            return kSuccess;
        default:
            return kSuccess;
    }
}

int ReadRaw(const CodecSession& s, std::uint32_t at, int b, int type) {
    const NandLatch& bus = s.Bus();
    for (int p = 0; p < kPages; ++p) {
        bus.Command(kCmdRead);  // each page's read starts with it
        bus.Address(AddressCycles(BlockAddress(b, p), kShifts).All(), true);
        for (std::uint32_t i = 0; i < kCodecPageBytes; ++i)
            if (StepUnit(at + kCodecPageBytes * static_cast<std::uint32_t>(p) + i, bus.ReadUnit(), type, false) !=
                kSuccess)
                return kFailure;
    }
    return kSuccess;
}

int Read359(int type) {
    CodecSession s;
    if (const int r = s.Setup359(type == kTypeRead ? kSetupRead : type == kTypeVerify ? 3 : type); r != kSuccess)
        return r;
    const CodecState& st = State359;
    const NandLatch& bus = s.Bus();
    bus.Select(kSelDevice);
    bus.Command(kCmdRead);
    if (svNandReadMode359.Get() == 1) {
        const int range = Range(PgmBlocks359());
        std::uint32_t at = 0;
        for (int b = 0; b < range; ++b) {
            if (b == kCodecArea) at = kDataPart;
            if (at + kCodecBlockBytes > BufLimit()) break;
            if (const int r = CheckEvent(static_cast<std::uint32_t>(b) * kBlockBytes); r != kSuccess) return r;
            if (ReadRaw(s, at, b, type) != kSuccess) return kFailure;
            at += kCodecBlockBytes;
        }
        return kSuccess;
    }
    const CodecPage tA = CodecTemplateA(), tB = CodecTemplateB();
    const auto item = [](int n, const CodecPage& fallback) {
        const auto v = TemplateItem(n);
        CodecPage p = fallback;
        if (!v.empty()) std::copy(v.begin(), v.end(), p.begin());
        return p;
    };
    const CodecPage itemA = item(287, tA), itemB = item(288, tB);
    for (int p = 0; p < kPages; ++p) {
        const CodecPage got = s.ReadPage(st.codecStart, p);
        const std::uint32_t at = kCodecPageBytes * static_cast<std::uint32_t>(p);
        if (SpecialPage(got, type, at, p == 0 ? &st.pageA : nullptr, p == 0 ? itemA : got) != kSuccess) return kFailure;
    }
    for (int p = 0; p < kPages; ++p) {
        const CodecPage got = s.ReadPage(st.dataStart, p);
        const bool b = p == kPageBIndex || p == kPageB2Index;
        const std::uint32_t at = kDataPart + kCodecPageBytes * static_cast<std::uint32_t>(p);
        if (SpecialPage(got, type, at, b ? &st.pageB : nullptr, b ? itemB : got) != kSuccess) return kFailure;
    }
    bus.Command(kCmdRead);
    std::uint32_t codecEnd = 0, dataEnd = 0;
    const int r = Walk359([&](int b, std::uint32_t at) { return ReadRaw(s, at, b, type); }, codecEnd, dataEnd);
    if (r != kSuccess) return r;
    if (type == kTypeVerify && !Dropped359(codecEnd, dataEnd)) return kFailure;
    return kSuccess;
}

int Erase359() {
    CodecSession s;
    if (const int r = s.Setup359(kSetupErase); r != kSuccess) return r;
    s.Bus().Select(kSelDevice);
    for (int b = 1; b < kBlocks; ++b) {
        if (State359.table.Bad(b)) continue;
        if (const int r = CheckEvent(static_cast<std::uint32_t>(b) * kBlockBytes); r != kSuccess) return r;
        if (s.EraseBlock(b) != kSuccess) return kFailure;
    }
    return kSuccess;
}

// 362: the blocks of the range, bad ones skipped unless the physical mode
// is on; fn(block, bufferByte).
template <class Fn>
int Walk362(Fn fn, std::uint32_t& consumed) {
    const bool physical = svNandReadMode362.Get() == 1;
    const int range = Range(PgmBlocks362());
    std::uint32_t at = 0;
    consumed = 0;
    for (int b = 0; b < range && at + kBlockBytes <= BufLimit(); ++b) {
        if (const int r = CheckEvent(static_cast<std::uint32_t>(b) * kBlockBytes); r != kSuccess) return r;
        if (!physical && State362.table.Bad(b)) continue;
        if (const int r = fn(b, at); r != kSuccess) return r;
        at += kBlockBytes;
        consumed = at;
    }
    return kSuccess;
}

std::uint32_t RangeEnd362() {
    return std::min(static_cast<std::uint32_t>(Range(PgmBlocks362())) * kBlockBytes, BufLimit());
}

int Program362() {
    CodecSession s;
    if (const int r = s.Setup362(kSetupProgram); r != kSuccess) return r;
    const NandLatch& bus = s.Bus();
    bus.Select(kSelDevice);
    bus.Mode(kModeWideIdle);
    std::array<std::uint8_t, kPageData> page{};
    std::uint32_t consumed = 0;
    const int r = Walk362(
        [&](int b, std::uint32_t at) {
            for (int p = 0; p < kPages; ++p) {
                for (std::uint32_t i = 0; i < kPageData; ++i)
                    page[i] = GetBufByte(at + kPageData * static_cast<std::uint32_t>(p) + i);
                if (s.ProgramPage(BlockAddress(b, p), page) != kSuccess) return kFailure;
            }
            return kSuccess;
        },
        consumed);
    if (r != kSuccess) return r;
    return DroppedDataBlank(consumed, RangeEnd362()) ? kSuccess : kFailure;
}

int Read362(int type) {
    CodecSession s;
    if (const int r = s.Setup362(kSetupRead); r != kSuccess) return r;
    const NandLatch& bus = s.Bus();
    bus.Select(kSelDevice);
    // The read command once: each page's address alone starts its read.
    bus.Command(kCmdRead);
    std::uint32_t consumed = 0;
    const int r = Walk362(
        [&](int b, std::uint32_t at) {
            for (int p = 0; p < kPages; ++p) {
                bus.Address(AddressCycles(BlockAddress(b, p), kShifts).All(), true);
                for (std::uint32_t i = 0; i < kPageData; ++i)
                    if (StepUnit(at + kPageData * static_cast<std::uint32_t>(p) + i, bus.ReadUnit(), type, false) !=
                        kSuccess)
                        return kFailure;
            }
            return kSuccess;
        },
        consumed);
    if (r != kSuccess) return r;
    if (type == kTypeVerify && !DroppedDataBlank(consumed, RangeEnd362())) return kFailure;
    if (type == kTypeRead) BlankDropped(consumed, RangeEnd362());
    return kSuccess;
}

int Erase362() {
    CodecSession s;
    if (const int r = s.Setup362(kSetupErase); r != kSuccess) return r;
    s.Bus().Select(kSelDevice);
    for (int b = 0; b < kBlocks; ++b) {
        if (State362.table.Bad(b)) continue;
        if (const int r = CheckEvent(static_cast<std::uint32_t>(b) * kBlockBytes); r != kSuccess) return r;
        if (s.EraseBlock(b) != kSuccess) return kFailure;
    }
    return kSuccess;
}

int ReadId(bool codec) {
    CodecSession s;
    if (const int r = codec ? s.Setup359(kSetupId) : s.Setup362(kSetupId); r != kSuccess) return r;
    const NandLatch& bus = s.Bus();
    bus.Select(kSelDevice);
    bus.Command(kCmdId);
    const std::uint8_t zero[] = {0};
    bus.Address(zero, true);
    IdRd = bus.ReadUnit();
    IdRd2 = bus.ReadUnit();
    bus.Reset();
    bus.Select(kSelIdle);
    return kSuccess;
}

int ShowBadBlocks(bool codec) {
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return kFailure;
    int r;
    {
        CodecSession s;
        r = codec ? s.Setup359(kSetupList) : s.Setup362(kSetupList);
        if (r == kSuccess) LogBadBlockList((codec ? State359 : State362).table, kBlockBytes, kMaxBad + 1);
    }
    HwFunc.Reset();
    if (r == kSuccess) LogPrintf("Bad Block count : %d", (codec ? State359 : State362).table.count);
    return r;
}

}  // namespace

int SetupNand359(int t) {
    CodecSession s;
    return s.Setup359(t);
}
int SetupNand362(int t) {
    CodecSession s;
    return s.Setup362(t);
}

int PrepImageNand359() {
    CodecState& st = State359;
    st.codecStart = CodecStartBlock(st.table.bad);
    st.dataStart = DataStartBlock(st.table.bad);
    if (st.codecStart < 0 || !PrepPageA(st.pageA, st.table.bad)) {
        LogLine("-Too few good blocks in the codec area");
        return kFailure;
    }
    if (!PrepPageB(st.pageB, st.table.bad, st.dataStart)) {
        LogLine("Bad file type.");
        return kFailure;
    }
    return kSuccess;
}

int RdIdNand359() { return ReadId(true); }
int ReadNand359(int type) { return Read359(type); }
int PgmNand359() { return Program359(); }
int EraNand359() { return Erase359(); }
int ShowBadBlocksNand359() { return ShowBadBlocks(true); }
int RdIdNand362() { return ReadId(false); }
int ReadNand362(int type) { return Read362(type); }
int PgmNand362() { return Program362(); }
int EraNand362() { return Erase362(); }
int ShowBadBlocksNand362() { return ShowBadBlocks(false); }

void RegisterNandCodec() {
    const nandlatch::RecordEntry entries[] = {
        {359, RdIdNand359, ReadNand359, PgmNand359, EraNand359},
        {362, RdIdNand362, ReadNand362, PgmNand362, EraNand362},
    };
    nandlatch::AddRecords(entries, 5);
}

}  // namespace fennick
