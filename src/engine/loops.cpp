#include "engine/loops.h"

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/pin_sampler.h"
#include "engine/reg_engine.h"
#include "engine/sector_map.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kTypeBlank = 0, kTypeSecured = 6;
constexpr int kOpTypeProgram = 1, kOpTypeErase = 5;
constexpr int kPollModeA = 7, kPollModeB = 17;
constexpr std::uint32_t k64K = 0x10000, k16M = 0x1000000;
constexpr int kRomBlockWords = 0x4000;

// Cells of the page step that is running; 0 outside the page loops.
int gPageCells = 0;

// Holds the running step's cell count for the page routine and gives the
// previous one back on every way out of the loop.
class PageCellsScope {
public:
    PageCellsScope() : saved_(gPageCells) {}
    ~PageCellsScope() { gPageCells = saved_; }
    PageCellsScope(const PageCellsScope&) = delete;
    PageCellsScope& operator=(const PageCellsScope&) = delete;

private:
    int saved_;
};

// A page routine that counts its cells by OpState.Page moves exactly the
// cells of the running step (a short first or last page of a range); the
// page size comes back after the step.
template <typename F>
int WithStepPage(std::uint32_t cells, F&& routine) {
    const std::uint32_t page = OpState.Page;
    OpState.Page = cells;
    const int r = routine();
    OpState.Page = page;
    return r;
}

bool Queued() { return LptDirect == 0; }

int BytesOf(int width) { return width <= 8 ? 1 : width <= 16 ? 2 : 4; }
int CellsPerPage(int width) { return static_cast<int>(kBufPageSize) / BytesOf(width); }
int WindowCells(int width) { return static_cast<int>(kBufWindowSize) / BytesOf(width); }

// Blank checks and the check after security step the position by one and
// never look at the buffer.
bool UsesBuffer(int type) { return type != kTypeBlank && type != kTypeSecured; }

int DataStep(int width, int type) {
    if (width <= 8) return BlkRdVfy8(type);
    if (width <= 16) return BlkRdVfy16(type);
    return BlkRdVfy32(type);
}

// Moves the window on once the next cell lies in the next page.
int FollowBuffer(int width) {
    const int cells = CellsPerPage(width);
    if (OpState.Cur < cells) return 1;
    OpState.Cur -= cells;
    return NextBufPage();
}

// The buffer value of the cell k steps after Cur (inside the window).
std::uint32_t BufCell(int width, int k) {
    const int at = OpState.Cur + k * OpState.BuffInc;
    if (at < 0 || at >= WindowCells(width)) return 0;
    if (width <= 8) return Buffer8[at];
    if (width <= 16) {
        std::uint32_t v = Buffer16[at];
        if (svByteSwap.Get() != 0) v = ((v & 0xFF) << 8) | (v >> 8);
        return v;
    }
    return Buffer32[at];
}

// Cells of a step from addr: up to the end of the device page of pageCells
// cells, the range's last cell and what the window still holds from Cur.
std::uint32_t StepCells(std::uint32_t addr, std::uint32_t last, std::uint32_t pageCells, std::uint32_t addrStep,
                        int width, bool buffer = true) {
    pageCells = std::max<std::uint32_t>(pageCells, 1);
    addrStep = std::max<std::uint32_t>(addrStep, 1);
    const std::uint64_t pageEnd = (static_cast<std::uint64_t>(addr) / pageCells + 1) * pageCells - 1;
    const std::uint64_t end = std::min<std::uint64_t>(pageEnd, last);
    std::uint64_t n = (end - addr) / addrStep + 1;
    if (!buffer) return static_cast<std::uint32_t>(n);
    const int room = (WindowCells(width) - OpState.Cur + OpState.BuffInc - 1) / std::max(OpState.BuffInc, 1);
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(n, room)));
}

bool PollsDuringOp() { return OpType == kOpTypeProgram || OpType == kOpTypeErase; }

int PollingStatus() {
    if (Svc().PollingErrCheck) return Svc().PollingErrCheck();
    return Queued() ? USB_PollingErrCheck() : 1;
}

std::uint32_t PageStep() {
    if (OpState.Page != 0) return OpState.Page;
    return static_cast<std::uint32_t>(std::max(pg.Page, 1));
}

// The progress check of a step of n cells from addr: at the first multiple
// of AddrMod inside the step, so that steps of any size meet every progress
// point (1 when the step holds none).
int StepProgress(std::uint32_t addr, std::uint32_t n, std::uint32_t addrStep, int (*check)(std::uint32_t)) {
    const std::uint64_t mod = std::max<std::uint32_t>(OpState.AddrMod, 1);
    const std::uint64_t point = (addr + mod - 1) / mod * mod;
    const std::uint64_t end = addr + static_cast<std::uint64_t>(n - 1) * std::max(addrStep, 1u);
    return point <= end ? check(static_cast<std::uint32_t>(point)) : 1;
}

int CheckEventAt(std::uint32_t a) { return CheckEvent(a); }

bool AddressDue(std::uint32_t addr, std::uint32_t first, std::uint32_t block) {
    return addr == first || (block != 0 && addr % block == 0);
}

// Next address of a walk, false after the last one (no wrap at 4 GB).
bool Advance(std::uint32_t& addr, std::uint32_t last, std::uint32_t n, std::uint32_t addrStep) {
    const std::uint64_t next = static_cast<std::uint64_t>(addr) + static_cast<std::uint64_t>(n) * std::max(addrStep, 1u);
    if (next > last) return false;
    addr = static_cast<std::uint32_t>(next);
    return true;
}

struct ReadCtx {
    const CellReader& r;
    int type;
    std::uint32_t progressOffset;
};

std::uint32_t NextValue(const CellReader& r) {
    if (r.Value) return r.Value();
    if (!Queued()) return OpState.read_d;
    return USB_Func.ReadFunc ? USB_Func.ReadFunc() : 0;
}

// Decodes the n cells issued from first: the data step on each in order,
// the window following per cell.
int DecodeBatch(const ReadCtx& c, std::uint32_t first, std::uint32_t n) {
    const int collected = c.r.samples ? c.r.samples->Collect() : UsbExecute();
    if (collected != 1) {
        OpState.CurAddr = first;
        return -1;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        OpState.CurAddr = first + i * std::max(c.r.addrStep, 1u);
        OpState.read_d = NextValue(c.r);
        if (DataStep(c.r.width, c.type) != 1) return -1;
        if (UsesBuffer(c.type) && FollowBuffer(c.r.width) != 1) return -1;
    }
    return 1;
}

int WalkReadImpl(AddrRange range, const CellReader& r, int type, std::uint32_t progressOffset) {
    if (range.first > range.last) return 1;
    if (!r.Issue) {
        LogLine("The read routine is not available");
        return -1;
    }
    if (Queued() && !r.Value && !r.samples && !USB_Func.ReadFunc) {
        LogLine("\"USB_Func.ReadFunc\" is NULL");
        return -1;
    }
    const ReadCtx c{r, type, progressOffset};
    const auto batch = static_cast<std::uint32_t>(std::max(r.batch > 0 ? r.batch : USB_Func.VfyPage, 1));
    std::uint32_t pendingFirst = range.first, pending = 0;
    std::uint32_t addr = range.first;
    for (;;) {
        OpState.CurAddr = addr;
        if (const int e = CheckEvent(progressOffset + addr); e != 1) return e;
        if (r.SetAddress && AddressDue(addr, range.first, r.addrBlock)) r.SetAddress(addr);
        OpState.CurAddr = addr;
        if (r.Issue(addr) != 1) {
            OpState.CurAddr = addr;
            return -1;
        }
        const bool last = static_cast<std::uint64_t>(addr) + std::max(r.addrStep, 1u) > range.last;
        if (!Queued()) {
            if (r.samples && r.samples->Collect() != 1) return -1;
            OpState.read_d = NextValue(r);
            if (DataStep(r.width, type) != 1) return -1;
            if (UsesBuffer(type) && FollowBuffer(r.width) != 1) return -1;
        } else {
            if (pending == 0) pendingFirst = addr;
            ++pending;
            if (pending == batch || last) {
                if (DecodeBatch(c, pendingFirst, pending) != 1) return -1;
                pending = 0;
            }
        }
        if (last) break;
        addr += std::max(r.addrStep, 1u);
    }
    return 1;
}

}  // namespace

std::uint32_t PageCell(int width, int k) { return BufCell(width, k); }

AddrRange DeviceRange() { return {ChipStart, ChipEnd}; }

int CurPageCells() { return gPageCells > 0 ? gPageCells : static_cast<int>(PageStep()); }

void ReserveCmpBuf(std::size_t n) {
    if (CmpBuf.size() < n) CmpBuf.resize(n);
}

int WalkRead(AddrRange range, const CellReader& reader, int type) { return WalkReadImpl(range, reader, type, 0); }

namespace {

// The final check covers the steps since the last progress point, and the
// walker has passed the range by then: a failure names the last step's first
// cell, whose buffer cell lies `cursorBack` cells behind Cur.
int FinalPollingCheckOfStep(std::uint32_t stepAddr, int cursorBack, std::uint32_t lastAddr) {
    const int r = FinalPollingCheck(lastAddr);
    if (r != 1) {
        OpState.CurAddr = stepAddr;
        OpState.Cur -= cursorBack;
    }
    return r;
}

}  // namespace

int WalkProgram(AddrRange range, const CellWriter& w) {
    if (range.first > range.last) return 1;
    const bool pages = w.pageCells > 1 || (w.Page && !w.Cell);
    if ((pages && !w.Page) || (!pages && !w.Cell)) {
        LogLine("The program routine is not available");
        return -1;
    }
    std::vector<std::uint32_t> values;
    const PageCellsScope cellsScope;
    std::uint32_t addr = range.first;
    for (;;) {
        OpState.CurAddr = addr;
        const std::uint32_t n =
            pages ? StepCells(addr, range.last, static_cast<std::uint32_t>(w.pageCells), w.addrStep, w.width) : 1;
        // Cell by cell every cell is an event (fuse-map devices count them);
        // a page meets the progress point that falls inside it.
        const int e = pages ? StepProgress(addr, n, w.addrStep, CheckEventAt) : CheckEvent(addr);
        if (e != 1) return e;
        if (w.SetAddress && AddressDue(addr, range.first, w.addrBlock)) w.SetAddress(addr);
        OpState.CurAddr = addr;
        gPageCells = static_cast<int>(n);
        if (pages) {
            values.resize(n);
            for (std::uint32_t k = 0; k < n; ++k) values[k] = BufCell(w.width, static_cast<int>(k));
            // A failing page may point CurAddr and Cur at its failing cell.
            if (w.Page(addr, values) != 1) return -1;
        } else {
            OpState.pgm_d = BufCell(w.width, 0);
            const bool blank = w.skipBlank && OpState.pgm_d == static_cast<std::uint32_t>(
                                                                   w.width <= 8    ? OpState.blankchar
                                                                   : w.width <= 16 ? OpState.blankcharxx
                                                                                   : static_cast<int>(OpState.blankchar32));
            if (!blank && w.Cell(addr) != 1) {
                OpState.CurAddr = addr;
                return -1;
            }
        }
        OpState.Cur += static_cast<int>(n) * OpState.BuffInc;
        if (FollowBuffer(w.width) != 1) return -1;
        const std::uint32_t stepAddr = addr;
        const std::uint32_t lastDone = addr + (n - 1) * std::max(w.addrStep, 1u);
        if (!Advance(addr, range.last, n, w.addrStep))
            return FinalPollingCheckOfStep(stepAddr, static_cast<int>(n) * OpState.BuffInc, lastDone);
    }
}

int WalkAddresses(AddrRange range, std::uint32_t step, const std::function<int(std::uint32_t addr)>& routine) {
    if (range.first > range.last) return 1;
    std::uint32_t addr = range.first;
    for (;;) {
        OpState.CurAddr = addr;
        if (const int e = AddrModCheck(addr); e != 1) return e;
        if (routine(addr) != 1) {
            OpState.CurAddr = addr;
            return -1;
        }
        const std::uint32_t done = addr;
        if (!Advance(addr, range.last, 1, std::max(step, 1u))) return FinalPollingCheckOfStep(done, 0, done);
    }
}

int AddrModCheck(std::uint32_t addr) {
    const std::uint32_t mod = std::max<std::uint32_t>(OpState.AddrMod, 1);
    if (addr % mod != 0) return 1;
    if (UpdateProgress(addr) != 1) return 3;
    if (PollsDuringOp() && (CurDev.PollMode == kPollModeA || CurDev.PollMode == kPollModeB) && PollingStatus() != 1) {
        DbgPrintf("Polling Error! AddrMod:%x addr:%x", mod, addr);
        return -1;
    }
    return 1;
}

int FinalPollingCheck(std::uint32_t lastAddr) {
    if (Queued() && UsbFlush() != 1) return -1;
    if (!PollsDuringOp()) return 1;
    if (PollingStatus() != 1) {
        DbgPrintf("Polling Error! AddrMod:%x addr:%x", OpState.AddrMod, lastAddr);
        return -1;
    }
    return 1;
}

int ProgressAbort95(int percent) {
    if (AbortRequested()) return 3;
    ShowProgress(std::clamp(percent, 0, 95));
    return 1;
}

// ---- Named per-cell loops ----

int RdLoop8(std::uint32_t start, std::uint32_t end, const std::function<int()>& read, int type) {
    return RdLoop8Ofs(start, end, read, type, 0);
}

int RdLoop8Ofs(std::uint32_t start, std::uint32_t end, const std::function<int()>& read, int type,
               std::uint32_t progressOffset) {
    CellReader r;
    r.Issue = [&read](std::uint32_t) { return read() == -1 ? -1 : 1; };
    return WalkReadImpl({start, end}, r, type, progressOffset);
}

int RdLoop16(std::uint32_t start, std::uint32_t end, const std::function<int()>& read, int type) {
    CellReader r;
    r.width = 16;
    r.Issue = [&read](std::uint32_t) { return read() == -1 ? -1 : 1; };
    return WalkRead({start, end}, r, type);
}

int RdLoop8Blk(std::uint32_t start, std::uint32_t end, const std::function<int()>& block, int type) {
    if (start > end) return 1;
    const auto page = static_cast<std::uint32_t>(std::max(USB_Func.VfyPage, 1));
    ReserveCmpBuf(page);
    std::uint32_t addr = start;
    for (;;) {
        OpState.CurAddr = addr;
        if (const int e = CheckEvent(addr); e != 1) return e;
        if (block() == -1) return -1;
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(page, std::uint64_t{end} - addr + 1));
        for (std::uint32_t i = 0; i < n; ++i) {
            OpState.CurAddr = addr + i;
            OpState.read_d = CmpBuf[i];
            if (BlkRdVfy8(type) != 1) return -1;
            if (UsesBuffer(type) && FollowBuffer(8) != 1) return -1;
        }
        if (!Advance(addr, end, n, 1)) return 1;
    }
}

int RdLoop8Skip(std::uint32_t start, std::uint32_t end, const std::function<int()>& read,
                const std::function<int()>& after, const std::function<int(std::uint32_t)>& select, int type) {
    if (start > end) return 1;
    const int skipStep = UsesBuffer(type) ? OpState.BuffInc : 1;
    // Buffer positions of the selected cells of a queued batch, kept inside
    // the window's overhang.
    const int room = static_cast<int>(kBufOverhang) / std::max(OpState.BuffInc, 1);
    const auto batch = static_cast<std::uint32_t>(std::clamp(USB_Func.VfyPage, 1, room));
    if (Queued() && !USB_Func.ReadFunc) {
        LogLine("\"USB_Func.ReadFunc\" is NULL");
        return -1;
    }
    std::vector<std::pair<std::uint32_t, int>> picked;  // address and buffer position
    std::uint32_t inBatch = 0;
    auto decode = [&]() {
        const int cursor = OpState.Cur;
        inBatch = 0;
        if (picked.empty()) return 1;
        if (UsbExecute() != 1) return -1;
        for (const auto& [a, pos] : picked) {
            OpState.CurAddr = a;
            OpState.Cur = pos;
            OpState.read_d = USB_Func.ReadFunc();
            if (BlkRdVfy8(type) != 1) return -1;
        }
        picked.clear();
        OpState.Cur = cursor;
        return UsesBuffer(type) ? FollowBuffer(8) : 1;
    };
    std::uint32_t addr = start;
    for (;;) {
        OpState.CurAddr = addr;
        if (const int e = CheckEvent(addr); e != 1) return e;
        if (select(addr) == 1) {
            if (read() != 1) return -1;
            if (!Queued()) {
                if (BlkRdVfy8(type) != 1) return -1;
                OpState.Cur -= skipStep;  // the step below moves every cell alike
            } else {
                picked.emplace_back(addr, OpState.Cur);
            }
        }
        OpState.Cur += skipStep;
        if (after && after() != 1) return -1;
        const bool last = addr == end;
        if (!Queued() && UsesBuffer(type) && FollowBuffer(8) != 1) return -1;
        if (Queued() && (++inBatch == batch || last) && decode() != 1) return -1;
        if (last) return 1;
        ++addr;
    }
}

int PgmLoop8(std::uint32_t start, std::uint32_t end, const std::function<int()>& cell) {
    CellWriter w;
    w.Cell = [&cell](std::uint32_t) { return cell() == -1 ? -1 : 1; };
    return WalkProgram({start, end}, w);
}

int PgmLoop16(std::uint32_t start, std::uint32_t end, const std::function<int()>& cell) {
    CellWriter w;
    w.width = 16;
    w.Cell = [&cell](std::uint32_t) { return cell() == -1 ? -1 : 1; };
    return WalkProgram({start, end}, w);
}

namespace {

int PageLoop(std::uint32_t start, std::uint32_t end, int width, const std::function<int()>& page) {
    CellWriter w;
    w.width = width;
    w.pageCells = std::max(USB_Func.PgmPage, 1);
    w.Page = [&page](std::uint32_t, std::span<const std::uint32_t> values) {
        return WithStepPage(static_cast<std::uint32_t>(values.size()), page) == -1 ? -1 : 1;
    };
    if (w.pageCells == 1) {
        w.Cell = [&page](std::uint32_t) { return WithStepPage(1, page) == -1 ? -1 : 1; };
        w.Page = nullptr;
    }
    return WalkProgram({start, end}, w);
}

}  // namespace

int PgmLoop8Page(std::uint32_t start, std::uint32_t end, const std::function<int()>& page) {
    return PageLoop(start, end, 8, page);
}

int PgmLoop16Page(std::uint32_t start, std::uint32_t end, const std::function<int()>& page) {
    return PageLoop(start, end, 16, page);
}

// ---- Page loops of the register engine ----

namespace {

// Reads a range a step at a time: fill leaves the step's cells in CmpBuf
// (bytes, or 16-bit little-endian words); each goes through the data step.
int ChunkRead(AddrRange range, std::uint32_t step, int width, int type,
              const std::function<int(std::uint32_t addr, std::uint32_t n)>& fill,
              const std::function<std::uint32_t(std::uint32_t i)>& value) {
    if (range.first > range.last) return 1;
    const PageCellsScope cellsScope;
    std::uint32_t addr = range.first;
    for (;;) {
        OpState.CurAddr = addr;
        const std::uint32_t n =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(step, std::uint64_t{range.last} - addr + 1));
        if (StepProgress(addr, n, 1, AddrModCheck) == 3) return 3;
        gPageCells = static_cast<int>(n);
        ReserveCmpBuf(static_cast<std::size_t>(n) * BytesOf(width));
        if (WithStepPage(n, [&] { return fill(addr, n); }) != 1) return -1;
        for (std::uint32_t i = 0; i < n; ++i) {
            OpState.CurAddr = addr + i;
            OpState.read_d = value(i);
            if (DataStep(width, type) != 1) return -1;
            if (UsesBuffer(type) && FollowBuffer(width) != 1) return -1;
        }
        if (!Advance(addr, range.last, n, 1)) return 1;
    }
}

std::uint32_t CmpByte(std::uint32_t i) { return CmpBuf[i]; }
std::uint32_t CmpWord(std::uint32_t i) { return CmpBuf[2 * i] | (CmpBuf[2 * i + 1] << 8); }

int RomRead16(int type, AddrRange range, const std::function<void(std::uint32_t)>& setup, bool hiLatch) {
    return ChunkRead(
        range, kRomBlockWords, 16, type,
        [&](std::uint32_t addr, std::uint32_t) {
            if (setup) {
                setup(addr);
            } else {
                if (hiLatch) SetHiAddrLatch(addr);
                SetAddr32(addr);
            }
            return USB_RdRom(2 * kRomBlockWords) == 1 ? 1 : -1;
        },
        [](std::uint32_t i) { return static_cast<std::uint32_t>(UsbRbWord(static_cast<int>(i))); });
}

// Program page loop of the register engine: address registers for the first
// step and at boundaries, the routine, the buffer moved past the step.
// The step is the cells of the page or block that holds the address: steps
// end on multiples of it.
int ChunkProgram(const BlockCells& stepAt, int width, const std::function<void(std::uint32_t addr, bool first)>& address,
                 const std::function<int()>& routine, bool usesBuffer) {
    const AddrRange range = DeviceRange();
    if (range.first > range.last) return 1;
    const PageCellsScope cellsScope;
    std::uint32_t addr = range.first;
    for (;;) {
        OpState.CurAddr = addr;
        const std::uint32_t n = StepCells(addr, range.last, stepAt(addr), 1, width, usesBuffer);
        if (const int e = StepProgress(addr, n, 1, AddrModCheck); e != 1) return e;
        OpState.CurAddr = addr;
        if (address) address(addr, addr == range.first);
        gPageCells = static_cast<int>(n);
        if (usesBuffer) OpState.pgm_d = BufCell(width, 0);
        OpState.CurAddr = addr;
        if (WithStepPage(n, routine) != 1) {
            // A routine whose periodic check found an earlier cell failing
            // has pointed CurAddr (and Cur) at it.
            if (OpState.CurAddr >= range.first && OpState.CurAddr < addr) return -1;
            OpState.CurAddr = addr;
            return -1;
        }
        if (usesBuffer) {
            OpState.Cur += static_cast<int>(n) * OpState.BuffInc;
            if (FollowBuffer(width) != 1) return -1;
        }
        const std::uint32_t stepAddr = addr;
        const std::uint32_t done = addr + n - 1;
        if (!Advance(addr, range.last, n, 1))
            return FinalPollingCheckOfStep(stepAddr, usesBuffer ? static_cast<int>(n) * OpState.BuffInc : 0, done);
    }
}

BlockCells FixedStep(std::uint32_t step) {
    return [step](std::uint32_t) { return step; };
}

void Addr32At64K(std::uint32_t addr, bool first) {
    if (first || addr % k64K == 0) SetAddr32(addr);
}

}  // namespace

int RdLoopChunk8(const std::function<int()>& page, int type) {
    SetAddr32(ChipStart);
    return ChunkRead(DeviceRange(), PageStep(), 8, type, [&](std::uint32_t, std::uint32_t) { return page() == -1 ? -1 : 1; },
                     CmpByte);
}

int RdLoopChunk16(const std::function<int()>& page, int type) {
    SetAddr32(ChipStart);
    return ChunkRead(DeviceRange(), PageStep(), 16, type, [&](std::uint32_t, std::uint32_t) { return page() == -1 ? -1 : 1; },
                     CmpWord);
}

int RdLoopRom8(int type) {
    return ChunkRead(
        DeviceRange(), kRomBlockWords, 8, type,
        [](std::uint32_t addr, std::uint32_t) {
            SetAddr32(addr);
            return USB_RdRom(2 * kRomBlockWords) == 1 ? 1 : -1;
        },
        [](std::uint32_t i) { return static_cast<std::uint32_t>(UsbRbWord(static_cast<int>(i)) & 0xFF); });
}

int RdLoopRom16(int type, std::uint32_t start, std::uint32_t end) { return RomRead16(type, {start, end}, nullptr, false); }
int RdLoopRom16Hi(int type, std::uint32_t start, std::uint32_t end) { return RomRead16(type, {start, end}, nullptr, true); }
int RdLoopRom16All(int type) { return RdLoopRom16(type, ChipStart, ChipEnd); }
int RdLoopRom16Fn(int type, const std::function<void(std::uint32_t addr)>& setup) {
    return RomRead16(type, DeviceRange(), setup, false);
}
int RdLoopRom16Fn(int type, std::uint32_t start, std::uint32_t end, const std::function<void(std::uint32_t addr)>& setup) {
    return RomRead16(type, {start, end}, setup, false);
}

int ChkRdChunk8(int type) {
    const int start = OpState.Cur;
    const int cells = CurPageCells();
    ReserveCmpBuf(static_cast<std::size_t>(cells));
    for (int i = 0; i < cells; ++i) {
        OpState.read_d = CmpBuf[static_cast<std::size_t>(i)];
        if (BlkRdVfy8(type) != 1) {
            // Back to the page's first cell, so that a retry sends the same data.
            OpState.Cur = start;
            return -1;
        }
    }
    OpState.Cur = start;
    return 1;
}

bool IsBufBlankChunk8() {
    for (int k = 0, cells = CurPageCells(); k < cells; ++k) {
        OpState.pgm_d = BufCell(8, k);
        if (OpState.pgm_d != static_cast<std::uint32_t>(OpState.blankchar)) return false;
    }
    return true;
}

bool IsBufBlankChunk16() {
    for (int k = 0, cells = CurPageCells(); k < cells; ++k) {
        OpState.pgm_d = BufCell(16, k);
        if (OpState.pgm_d != static_cast<std::uint32_t>(OpState.blankcharxx)) return false;
    }
    return true;
}

int PgmLoopRetry8(const std::function<int()>& page, int type, int tries) {
    return ChunkProgram(FixedStep(PageStep()), 8, Addr32At64K, [&] {
        for (int t = 0; t < tries; ++t) {
            if (page() == -1) return -1;
            ReserveCmpBuf(static_cast<std::size_t>(CurPageCells()));
            if (ChkRdChunk8(type) == 1) return 1;
            DbgPrintf("Retry:%d", t);
        }
        return -1;
    }, true);
}

int PgmLoopByte(const std::function<int()>& cell) { return ChunkProgram(FixedStep(1), 8, Addr32At64K, cell, true); }

int PgmLoopChunk(const std::function<int()>& page) {
    return ChunkProgram(FixedStep(PageStep()), 8, Addr32At64K, page, true);
}

// The buffer start is part of Cur already: the range ends on the device
// address like every other loop.
int PgmLoopChunkBs(const std::function<int()>& page) { return PgmLoopChunk(page); }

int PgmLoopWord(const std::function<int()>& cell, std::uint32_t start, std::uint32_t end) {
    CellWriter w;
    w.width = 16;
    w.SetAddress = [start](std::uint32_t addr) {
        if (addr == start)
            SetAddr32(addr);
        else
            HwFunc.WrReg(reg::kAddr16, static_cast<int>((addr >> 16) & 0xFF));
    };
    w.addrBlock = k64K;
    w.Cell = [&cell](std::uint32_t) { return cell() == -1 ? -1 : 1; };
    return WalkProgram({start, end}, w);
}

int PgmLoopWordAll(const std::function<int()>& cell) { return PgmLoopWord(cell, ChipStart, ChipEnd); }

int PgmLoopChunk16(const std::function<int()>& page) { return PgmLoopChunk16(FixedStep(PageStep()), page); }

int PgmLoopChunk16(const BlockCells& cells, const std::function<int()>& page) {
    return ChunkProgram(cells, 16, [](std::uint32_t addr, bool first) {
        if (first) return SetAddr32(addr);
        if (addr % k64K == 0) HwFunc.WrReg(reg::kAddr16, static_cast<int>((addr >> 16) & 0xFF));
        if (addr % k16M == 0) HwFunc.WrReg(reg::kAddr24, static_cast<int>((addr >> 24) & 0xFF));
    }, page, true);
}

int PgmLoopChunk16Hi(const std::function<int()>& page) {
    return ChunkProgram(FixedStep(PageStep()), 16, [](std::uint32_t addr, bool first) {
        if (first || addr % k64K == 0) SetHiAddrLatch(addr);
        if (first) SetAddr32(addr);
    }, page, true);
}

int AddrLoopChunk(const std::function<int()>& routine) { return AddrLoopChunk(FixedStep(PageStep()), routine); }

int AddrLoopChunk(const BlockCells& cells, const std::function<int()>& routine) {
    return ChunkProgram(cells, 8, [](std::uint32_t addr, bool first) {
        if (first) return SetAddr32(addr);
        if (addr % k64K == 0) HwFunc.WrReg(reg::kAddr16, static_cast<int>((addr >> 16) & 0xFF));
    }, routine, false);
}

int ForEachSector(std::span<const SectorPair> pairs, int n, const std::function<int(std::uint32_t addr)>& routine,
                  bool progress) {
    std::vector<SectorRun> runs;
    for (const auto& p : pairs) {
        if (p.sizeKb == 0 || p.count == 0) break;
        runs.push_back({p.count, p.sizeKb * 1024});
    }
    CSectorMap walk;
    walk.Begin(runs);
    const int total = static_cast<int>(walk.Count);
    if (n <= 0 || n > total) n = total;
    walk.Next();
    for (int done = 0; done < n; ++done) {
        if (progress && ProgressAbort95(done * 100 / n) != 1) return 3;
        if (const int r = routine(walk.Addr); r != 1) return r;
        walk.Next();
    }
    return 1;
}

// ---- Read-back helpers ----

int UsbRdData(const std::function<std::uint32_t()>& read) {
    if (!Queued()) return 1;
    if (UsbExecute() != 1) return -1;
    OpState.read_d = read();
    return static_cast<int>(OpState.read_d);
}

int UsbRdBlock(const std::function<std::uint32_t()>& read, int len) {
    if (!Queued()) return 1;
    if (UsbExecute() != 1) return -1;
    ReserveCmpBuf(static_cast<std::size_t>(std::max(len, 0)));
    for (int i = 0; i < len; ++i) CmpBuf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(read());
    return 1;
}

}  // namespace fennick
