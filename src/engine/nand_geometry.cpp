#include "engine/nand_geometry.h"

#include <algorithm>

#include "buffer/device_buffer.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "engine/data_steps.h"
#include "engine/dumps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"

namespace fennick {

cNandApi ndapi;

namespace {

constexpr int kNoCounting = 0xFFFF;
constexpr int kMarkBytes = 8;
constexpr int kLoggedFileMarks = 9;
constexpr int kLoggedBadBlocks = 10;
constexpr int kDumpedCells = 10;

// Default settings.
constexpr std::uint8_t kDefAlgorithm = kNdAlgoSkip, kDefUseSpare = 1;
constexpr std::uint16_t kDefIBMaxAllow = 8, kDefBBIValue = 0x00FF, kDefReplaceStart = 1004;
constexpr std::uint16_t kDefECCFrameSize = 2048, kDefECCAccNoErr = 4;
constexpr std::uint16_t kDef18017 = 0, kDef18019 = 2;

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

int CountBits(std::uint32_t value, int n) {
    int count = 0;
    for (int i = 0; i < n && i < 32; ++i) count += static_cast<int>((value >> i) & 1u);
    return count;
}

int BitIndex(std::uint32_t value) {
    int index = 0;
    while (value >= 2) {
        value >>= 1;
        ++index;
    }
    return index;
}

void cNandApi::SetGeometry(int page, int spare, int pagesPerBlock, int blocks) {
    iPage = page;
    iSpare = spare;
    iBlock = pagesPerBlock;
    iNoBlock = std::max(blocks, 0);
    iPageSpare = page + spare;
    BadTbl.assign(static_cast<std::size_t>(iNoBlock), 0);
}

void cNandApi::SetDefaultOption() {
    svNd_Algorithm.Set(kDefAlgorithm);
    svNd_UseSpare.Set(kDefUseSpare);
    svNd_BlockStart.Set(0);
    svNd_BlockLast.Set(static_cast<std::uint16_t>(std::max(iNoBlock - 1, 0)));
    svNd_IBMaxAllow.Set(kDefIBMaxAllow);
    svNd_Default18017.Set(kDef18017);
    svNd_Default18019.Set(kDef18019);
    svNd_BBIValue.Set(kDefBBIValue);
    svNd_BBIColumn.Set(static_cast<std::uint16_t>(iPage));
    svNd_BBIPageLoc.Set(0);
    svNd_ReplaceStart.Set(kDefReplaceStart);
    svNd_ECCFrameSize.Set(kDefECCFrameSize);
    svNd_ECCAccNoErr.Set(kDefECCAccNoErr);
}

std::uint8_t cNandApi::GoodMark() const { return static_cast<std::uint8_t>(svNd_BBIValue.Get() & 0xFF); }

std::uint32_t cNandApi::BlockBytes() const {
    return static_cast<std::uint32_t>(iPageSize) * static_cast<std::uint32_t>(iBlock);
}

void cNandApi::InitPageSize(int fix) {
    ErrBitTotal = 0;
    if (svNd_UseSpare.Get() == 1) {
        iPageSize = iPageSpare;
        TestCheckFileBB(fix);
    } else {
        iPageSize = iPage;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(iPageSpare) * static_cast<std::uint64_t>(iBlock) *
                               static_cast<std::uint64_t>(iNoBlock);
    DbgPrintf("*iPage:%d, iSpare:%d, iBlock:%d, iNoBlock:%d size:0x%x", iPage, iSpare, iBlock, iNoBlock, size);
    DbgPrintf("*1Page(iPageSize):%d(0x%x), iPageSpare:%d(0x%x), 1Block:0x%x", iPageSize, iPageSize, iPageSpare,
              iPageSpare, iPageSpare * iBlock);
    DbgPrintf("*svNd_ECCFrameSize:%d, svNd_ECCAccNoErr:%d", svNd_ECCFrameSize.Get(), svNd_ECCAccNoErr.Get());
    const int loc = svNd_BBIPageLoc.Get();
    const int spare = svNd_UseSpare.Get();
    DbgPrintf("*svNd_BBIPageLoc:%d(%s) svNd_BBIPageLoc:%d(%s)", loc, loc ? "First & Second page" : "First Page", spare,
              spare ? "Use spare" : "Not use spare");
    DbgPrintf("*svNd_BlockStart:%d svNd_BlockLast:%d", svNd_BlockStart.Get(), svNd_BlockLast.Get());
}

int cNandApi::TestCheckFileBB(int fix) {
    const std::uint8_t good = GoodMark();
    const int pages = svNd_BBIPageLoc.Get() ? 2 : 1;
    const std::uint64_t bufferBytes = static_cast<std::uint64_t>(BufPageCnt) * kBufPageSize;
    int errors = 0;
    for (int b = 0; b < iNoBlock; ++b) {
        for (int pn = 0; pn < pages; ++pn) {
            const std::uint64_t addr =
                svNd_BBIColumn.Get() + static_cast<std::uint64_t>(iPageSpare) *
                                           (static_cast<std::uint64_t>(pn) + static_cast<std::uint64_t>(b) * iBlock);
            if (addr >= bufferBytes) continue;  // the image ends before this block
            const auto a = static_cast<std::uint32_t>(addr);
            const std::uint8_t data = GetBufByte(a);
            if (data == good) continue;
            if (fix) {
                SetBufByte(a, 0xFF);
            } else if (errors < kLoggedFileMarks) {
                LogPrintf("**%s() BB mark Error! bn:%d pn:%d addr:0x%x data:0x%02x", "cNandApi::TestCheckFileBB", b, pn,
                          a, data);
            }
            ++errors;
        }
    }
    SetBufPage(0);
    LogPrintf("***%s() File(*pkbuff) errcnt:%d", "cNandApi::TestCheckFileBB", errors);
    return errors;
}

bool cNandApi::IsBadMark(std::span<const std::uint8_t> marks) const {
    const std::uint8_t good = GoodMark();
    if (!marks.empty() && marks[0] != good) return true;
    return svNd_BBIPageLoc.Get() != 0 && marks.size() > kMarkBytes && marks[kMarkBytes] != good;
}

int cNandApi::ReadBB(const MarkReader& reader, int op) {
    BadCount = 0;
    BadTbl.assign(static_cast<std::size_t>(iNoBlock), 0);
    const int column = svNd_BBIColumn.Get();
    for (int b = 0; b < iNoBlock; ++b) {
        const std::uint8_t* marks = reader(b, column, kMarkBytes);
        if (!marks) return -1;
        if (!IsBadMark(std::span<const std::uint8_t>(marks, 2 * kMarkBytes))) continue;
        if (BadCount < kLoggedBadBlocks) {
            const std::uint32_t addr = static_cast<std::uint32_t>(column) +
                                       static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(iPageSpare * iBlock);
            LogPrintf("Bad Block found! bn:%-3d addr:%06x %08x %08x", b, addr, Le32(marks), Le32(marks + 4));
        }
        BadTbl[static_cast<std::size_t>(b)] = 1;
        ++BadCount;
    }
    DbgPrintf("%s() Bad Block Count:%d svNd_IBMaxAllow:%d", "cNandApi::ReadBB", BadCount, svNd_IBMaxAllow.Get());
    const int policy = svNd_Algorithm.Get();
    if (policy == kNdAlgoAllData) {
        if (op != kCmdProgram && op != kCmdErase) {
            std::fill(BadTbl.begin(), BadTbl.end(), 0);
            BadCount = 0;
        } else if (BadCount > 0) {
            LogPrintf("-Can not continue with invalid block! (Invalid block count:%d)", BadCount);
            DbgPrintf("svNd_Algorithm == bmNdAlgoAllData");
            return -1;
        }
    } else if (policy == kNdAlgoSkip || policy == kNdAlgoReplace) {
        if (BadCount > svNd_IBMaxAllow.Get()) {
            LogPrintf("-Too many invalid block! (count:%d)", BadCount);
            return -1;
        }
    }
    return 1;
}

int cNandApi::GoodBlockLoop(const std::function<int(int block)>& routine) {
    for (int b = 0; b < iNoBlock; ++b) {
        const int e = AddrModCheck(OpState.CurAddr);
        if (e != 1) return e;
        if (!BadTbl[static_cast<std::size_t>(b)] && routine(b) != 1) return -1;
        OpState.CurAddr += BlockBytes();
    }
    return 1;
}

int cNandApi::NextGoodBlock(int from, int end) const {
    for (int b = std::max(from, 0); b < end && b < iNoBlock; ++b)
        if (!BadTbl[static_cast<std::size_t>(b)]) return b;
    return -1;
}

int cNandApi::CheckAlgorithm(int block, int op) {
    const bool toLog = op == kCmdProgram || op == kCmdVerify;
    auto say = [toLog](auto... args) {
        if (toLog) LogPrintf(args...);
        DbgPrintf(args...);
    };
    const bool bad = block >= 0 && block < iNoBlock && BadTbl[static_cast<std::size_t>(block)];
    switch (svNd_Algorithm.Get()) {
        case kNdAlgoAllData:
            return block;
        case kNdAlgoSkip:
            if (!bad) return block;
            say(" Invalid block skip. (block no.:%d)", block);
            return -1;
        case kNdAlgoReplace: {
            if (!bad) return block;
            // Search on after the block handed out last, so that a bad block
            // inside the replace area never makes two blocks share one.
            const int from =
                lastReplacement_ >= 0 ? lastReplacement_ + 1 : static_cast<int>(svNd_ReplaceStart.Get() + ReplaceCount);
            const int r = NextGoodBlock(from, iNoBlock - 1);
            if (r < 0) {
                say(" Invalid block replace error! (overflow)");
                return -2;
            }
            say(" Invalid block replaced. (block no.:%d replace to %d)", block, r);
            ++ReplaceCount;
            lastReplacement_ = r;
            return r;
        }
        default:
            DbgPrintf("%s() Wrong algorithm!", "cNandApi::CheckAlgorithm");
            return -1;
    }
}

int cNandApi::VfyPageEcc(int page, int op) {
    const int frame = std::max<int>(svNd_ECCFrameSize.Get(), 1);
    const int allowed = svNd_ECCAccNoErr.Get();
    const bool counting = allowed != kNoCounting;
    const std::span<const std::uint8_t> cmp(CmpBuf);
    int frameErrors = 0;
    for (int k = 0; k < iPageSize; ++k) {
        const std::size_t at =
            static_cast<std::size_t>(page) * static_cast<std::size_t>(iPageSize) + static_cast<std::size_t>(k);
        if (at >= cmp.size()) return -1;
        OpState.read_d = cmp[at];
        if (counting && k % frame == 0) frameErrors = 0;
        if (BlkRdVfy8(op) != 1) {
            // Without a tolerance every difference fails, as on a blank check.
            if (op == kRdBlank || !counting) return -1;
            {
                const std::uint32_t diff = (OpState.pgm_d ^ OpState.read_d) & 0xFF;
                const int bits = CountBits(diff, 8);
                frameErrors += bits;
                ErrBitTotal += bits;
                const int block = static_cast<int>(OpState.CurAddr / std::max<std::uint32_t>(BlockBytes(), 1));
                DbgPrintf("ErrBitCnt:%-2d TotalCnt:%-3d bn:%-3d pn:%-2d addr:0x%08X 0x%02X 0x%02X", frameErrors,
                          ErrBitTotal, block, page, OpState.CurAddr + static_cast<std::uint32_t>(at), OpState.pgm_d,
                          OpState.read_d);
                if (frameErrors > allowed) return -1;
            }
            OpState.Cur += OpState.BuffInc;
        }
        if (OpState.Cur > 0xFFFF && NextBufPageIf(op) != 1) return -1;
    }
    return 1;
}

int cNandApi::VfyBlock(const std::function<int(int block)>& reader, int block, int op) {
    const int r = reader(block);
    if (r != 1) return r;
    for (int page = 0; page < iBlock; ++page) {
        const int v = VfyPageEcc(page, op);
        if (v != 1) return v;
    }
    return 1;
}

int cNandApi::BlockLoop(const std::function<int(int block)>& callback, int op) {
    const int first = svNd_BlockStart.Get();
    int end = svNd_BlockLast.Get() + 1;
    ReplaceCount = 0;
    lastReplacement_ = -1;
    if (svNd_Algorithm.Get() == kNdAlgoReplace && svNd_ReplaceStart.Get() <= end) end = svNd_ReplaceStart.Get() - 1;
    end = std::min(end, iNoBlock);
    if (first >= end) {
        LogPrintf("-No block to work on (blocks %d to %d).", first, end - 1);
        return -1;
    }
    int result = 1;
    for (int b = first; b < end; ++b) {
        result = AddrModCheck(OpState.CurAddr);
        if (result != 1) break;
        const int mapped = CheckAlgorithm(b, op);
        if (mapped == -2) {
            result = -1;
            break;
        }
        if (mapped >= 0) {
            result = op == kCmdProgram ? callback(mapped) : VfyBlock(callback, mapped, op);
            if (result != 1) break;
        }
        OpState.CurAddr += BlockBytes();
    }
    if (result == 1 && op == kCmdProgram) result = FinalPollingCheck(OpState.CurAddr);
    if (result == -1) DumpVfyErr(BlockBytes(), kDumpedCells);
    return result;
}

int cNandApi::SkippedInRange() const {
    if (svNd_Algorithm.Get() != kNdAlgoSkip) return 0;
    const int first = svNd_BlockStart.Get();
    const int end = std::min<int>(svNd_BlockLast.Get() + 1, iNoBlock);
    int n = 0;
    for (int b = std::max(first, 0); b < end && static_cast<std::size_t>(b) < BadTbl.size(); ++b)
        n += BadTbl[static_cast<std::size_t>(b)] ? 1 : 0;
    return n;
}

int cNandApi::CheckSkippedTail(std::uint64_t start, const char* what) const {
    const int skipped = SkippedInRange();
    if (skipped == 0) return 1;
    const int first = svNd_BlockStart.Get();
    const int end = std::min<int>(svNd_BlockLast.Get() + 1, iNoBlock);
    const std::uint64_t bytes = static_cast<std::uint64_t>(std::max(end - first, 0)) * BlockBytes();
    const std::uint64_t used = bytes - static_cast<std::uint64_t>(skipped) * BlockBytes();
    const std::int64_t at = NandDroppedData(start + used, start + bytes);
    if (at < 0) return 1;
    LogPrintf("-%d bad block(s) skipped: the image data from %llXh on lie past the block range and were not %s.",
              skipped, static_cast<unsigned long long>(at), what);
    return -1;
}

void cNandApi::Clear() { *this = cNandApi{}; }

int WalkNandBlocks(NandWalk& walk, const std::function<int(int block)>& work, int* skipped) {
    if (skipped) *skipped = 0;
    for (int b = walk.first; b <= walk.last; ++b) {
        OpState.CurAddr = static_cast<std::uint32_t>(b) * walk.addrStep;
        const int check = AddrModCheck(OpState.CurAddr);
        if (check != 1) return check;
        int target = b;
        if (walk.policy != NandPolicy::Physical && walk.isBad(b)) {
            if (walk.policy == NandPolicy::Skip) {
                if (walk.onSkip) walk.onSkip(b);
                if (skipped) ++*skipped;
                continue;
            }
            target = walk.nextGood(walk.reservoirNext);
            if (target < 0) return -1;
            DbgPrintf(walk.replaceText, b, target);
            walk.reservoirNext = target + 1;
        }
        const int r = work(target);
        if (r != 1) return r;
    }
    return 1;
}

std::int64_t NandDroppedData(std::uint64_t from, std::uint64_t to) {
    // The look moves the buffer window; a loop that runs after it takes its
    // bytes from the window, so the window goes back where it was.
    const int page = BufPage;
    const std::uint64_t limit = std::min<std::uint64_t>(to, static_cast<std::uint64_t>(BufPageCnt) * kBufPageSize);
    std::int64_t found = -1;
    for (std::uint64_t a = from; a < limit && found < 0; ++a)
        if (ReadBufByte(static_cast<std::uint32_t>(a)) != 0xFF) found = static_cast<std::int64_t>(a);
    if (BufPage != page) SetBufPage(static_cast<std::uint32_t>(page) * kBufPageSize);
    return found;
}

void LogNandBadBlocks(std::span<const std::uint8_t> badTbl, std::uint32_t blockBytes, int count,
                      const NandBadListTexts& texts) {
    for (std::size_t b = 0; b < badTbl.size(); ++b)
        if (badTbl[b]) LogPrintf(texts.line, static_cast<int>(b), static_cast<std::uint32_t>(b) * blockBytes);
    LogPrintf(texts.count, count);
}

}  // namespace fennick
