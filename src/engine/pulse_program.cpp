#include "engine/pulse_program.h"

#include <algorithm>
#include <vector>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_sampler.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

struct RetryRow {
    int algo, count;
};
// Algorithms whose data sheets fix their own pulse budget.
constexpr RetryRow kRetryRows[] = {
    {100, 25}, {107, 25}, {149, 25}, {195, 25}, {193, 25}, {197, 25}, {124, 30}, {333, 30},
    {340, 30}, {377, 30}, {126, 10}, {402, 10}, {188, 5},  {192, 20},
};
constexpr std::uint32_t kBatchBlock = 256;

std::uint32_t Masked(std::uint32_t v) { return v & OpState.DataMask; }

void Call(const std::function<void()>& f) {
    if (f) f();
}
void Call(const std::function<void(std::uint32_t)>& f, std::uint32_t a) {
    if (f) f(a);
}
int Pulse(const PulseSteps& s) { return s.Pulse ? s.Pulse() : 1; }

bool IsBlank(std::uint32_t v) { return Masked(v) == Masked(static_cast<std::uint32_t>(OpState.blankchar)); }

// Blank by the cell width of the row (words: 0xFFFF).
bool IsBlankCell(const PulseRow& row, std::uint32_t v) {
    if (row.width <= 8) return IsBlank(v);
    return Masked(v) == Masked(static_cast<std::uint32_t>(OpState.blankcharxx));
}

int Execute(const PulseSteps& s) { return s.samples ? s.samples->Collect() : UsbExecute(); }

std::uint32_t ReadBack(const PulseSteps& s) {
    if (s.ReadBack) return s.ReadBack();
    return USB_Func.ReadFunc ? USB_Func.ReadFunc() : 0;
}

// The read of the cell after its pulse: on the direct models the value is
// there at once (ReadBack takes it from a sampler, or AfterPulse left it).
void ReadCellNow(const PulseSteps& s) {
    Call(s.AfterPulse);
    if (s.ReadBack) OpState.read_d = s.ReadBack();
}

bool HaveReadBack(const PulseSteps& s) {
    if (LptDirect || s.ReadBack || USB_Func.ReadFunc) return true;
    LogLine("\"USB_Func.ReadFunc\" is NULL");
    return false;
}

void OverProgram(const PulseRow& row, const PulseSteps& s, int pulses) {
    if (!s.OverPgm || row.overFactor == 0) return;
    s.OverPgm(static_cast<std::uint32_t>(row.overFactor) * static_cast<std::uint32_t>(pulses) * row.unit);
}

void BatchSetupDue(const PulseSteps& s, std::uint32_t first) {
    // The first cell of a range sets the whole address, wherever it starts.
    if (OpState.CurAddr == first || OpState.CurAddr % kBatchBlock == 0) Call(s.BatchSetup, OpState.CurAddr);
}

void OverPgmTrace() {
    DbgPrintf("Bit over program error! Addr:%X read_d:%02X pgm_d:%02X", OpState.CurAddr, OpState.read_d, OpState.pgm_d);
}

// One cell at once (direct models).
int PulseCellDirect(const PulseRow& row, const PulseSteps& s, std::uint32_t first) {
    BatchSetupDue(s, first);
    if (IsBlankCell(row, OpState.pgm_d)) {
        Call(s.CellEnd);
        return 1;
    }
    Call(s.CellSetup, OpState.CurAddr);
    int i = 1;
    bool ok = false;
    for (; i < row.count; ++i) {
        if (Pulse(s) == -1) return -1;
        ReadCellNow(s);
        if (Masked(OpState.read_d) == Masked(OpState.pgm_d)) {
            ok = true;
            break;
        }
        if (row.overPgmEnds && IsOverPgm(OpState.read_d, OpState.pgm_d, OpState.blankchar)) {
            OverPgmTrace();
            return -1;
        }
    }
    if (!ok) {
        if (!row.passFailed || !row.passFailed()) return -1;
        Call(s.CellEnd);
        return 1;
    }
    OverProgram(row, s, i);
    Call(s.CellEnd);
    return 1;
}

// One page, queued: every pending cell pulsed, all read back in one
// exchange, only the cells that did not verify pulsed again.
int PulsePageQueued(const PulseRow& row, const PulseSteps& s, std::uint32_t addr,
                    std::span<const std::uint32_t> values) {
    const std::size_t n = values.size();
    const auto blank = [&](std::uint32_t v) { return IsBlankCell(row, v); };
    if (std::all_of(values.begin(), values.end(), blank)) return 1;
    std::vector<std::uint8_t> tries(n, 0);
    std::vector<std::uint32_t> lastRead(n, 0);
    std::vector<bool> pending(n);
    for (std::size_t i = 0; i < n; ++i) pending[i] = !blank(values[i]);
    Call(s.BatchSetup, addr);
    int cycles = 0;
    bool complete = false;
    for (int r = 1; r < row.count && !complete; ++r) {
        ++cycles;
        for (std::size_t i = 0; i < n; ++i) {
            OpState.pgm_d = values[i];
            if (pending[i]) {
                Call(s.CellSetup, addr + static_cast<std::uint32_t>(i));
                if (Pulse(s) == -1) return -1;
                Call(s.AfterPulse);
            }
            Call(s.CellEnd);
        }
        if (Execute(s) != 1) return -1;
        complete = true;
        for (std::size_t i = 0; i < n; ++i) {
            if (!pending[i]) continue;
            OpState.pgm_d = values[i];
            OpState.read_d = ReadBack(s);
            lastRead[i] = OpState.read_d;
            ++tries[i];
            if (Masked(OpState.read_d) == Masked(OpState.pgm_d)) {
                pending[i] = false;
                continue;
            }
            if (row.overPgmEnds && IsOverPgm(OpState.read_d, OpState.pgm_d, OpState.blankchar)) {
                OpState.CurAddr = addr + static_cast<std::uint32_t>(i);
                OpState.Cur += static_cast<int>(i) * OpState.BuffInc;
                OverPgmTrace();
                return -1;
            }
            complete = false;
        }
    }
    if (cycles > 1) DbgPrintf("Addr:%8X Retry:%d", addr, cycles);
    if (!complete && row.passFailed) {
        const auto failed = static_cast<std::size_t>(std::count(pending.begin(), pending.end(), true));
        bool passed = true;
        for (std::size_t k = 0; k < failed && passed; ++k) passed = row.passFailed();
        complete = passed;
    }
    if (!complete) {
        const auto failing = static_cast<std::size_t>(std::find(pending.begin(), pending.end(), true) - pending.begin());
        OpState.CurAddr = addr + static_cast<std::uint32_t>(failing);
        OpState.Cur += static_cast<int>(failing) * OpState.BuffInc;
        OpState.read_d = lastRead[failing];
        OpState.pgm_d = values[failing];
        return -1;
    }
    if (s.OverPgm && row.overFactor != 0) {
        Call(s.BatchSetup, addr);
        for (std::size_t i = 0; i < n; ++i) {
            if (IsBlank(values[i])) continue;
            OpState.pgm_d = values[i];
            Call(s.CellSetup, addr + static_cast<std::uint32_t>(i));
            OverProgram(row, s, tries[i]);
            Call(s.AfterPulse);
            Call(s.CellEnd);
        }
        if (Execute(s) != 1) return -1;
        if (s.samples) s.samples->Clear();
    }
    return 1;
}

int VerifyCellDirect(const PulseSteps& s, std::uint32_t first) {
    BatchSetupDue(s, first);
    if (IsBlank(OpState.pgm_d)) return 1;
    Call(s.CellSetup, OpState.CurAddr);
    if (Pulse(s) == -1) return -1;
    ReadCellNow(s);
    return Masked(OpState.read_d) == Masked(OpState.pgm_d) ? 1 : -1;
}

int VerifyPageQueued(const PulseSteps& s, std::uint32_t addr, std::span<const std::uint32_t> values) {
    Call(s.BatchSetup, addr);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (IsBlank(values[i])) continue;
        OpState.pgm_d = values[i];
        Call(s.CellSetup, addr + static_cast<std::uint32_t>(i));
        if (Pulse(s) == -1) return -1;
        Call(s.AfterPulse);
    }
    if (Execute(s) != 1) return -1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (IsBlank(values[i])) continue;
        OpState.pgm_d = values[i];
        OpState.read_d = ReadBack(s);
        if (Masked(OpState.read_d) != Masked(OpState.pgm_d)) {
            OpState.CurAddr = addr + static_cast<std::uint32_t>(i);
            OpState.Cur += static_cast<int>(i) * OpState.BuffInc;
            DbgPrintf("PgmLoop8ByteUsb() Program verify error!");
            DbgPrintf("PgmLoop8ByteUsb() Addr:%X read_d:%02X pgm_d:%02X", OpState.CurAddr, OpState.read_d,
                      OpState.pgm_d);
            return -1;
        }
    }
    if (USB_PollingErrCheck() != 1) {
        DbgPrintf("PgmLoop8ByteUsb() Polling error!");
        return -1;
    }
    return 1;
}

int PageCells() { return std::max(USB_Func.PgmPage, 1); }

}  // namespace

int PulseRetryCount(int algo) {
    for (const auto& r : kRetryRows)
        if (r.algo == algo) return r.count;
    return pg.Retry;
}

PulseRow PulseRowOf(int algo) {
    PulseRow row;
    row.count = PulseRetryCount(algo);
    row.unit = static_cast<std::uint32_t>(std::max(pg.Topwp, 0));
    row.overFactor = 1;
    return row;
}

bool IsOverPgm(std::uint32_t readD, std::uint32_t pgmD, int blank) {
    readD &= OpState.DataMask;
    pgmD &= OpState.DataMask;
    if (blank == 255) return (readD & pgmD) != pgmD;
    return (readD & pgmD) != readD;
}

int PulseProgram(std::uint32_t start, std::uint32_t end, const PulseRow& row, const PulseSteps& steps) {
    if (!HaveReadBack(steps)) return -1;
    CellWriter w;
    w.width = row.width;
    if (LptDirect) {
        w.Cell = [&](std::uint32_t) { return PulseCellDirect(row, steps, start); };
    } else {
        w.pageCells = PageCells();
        w.Page = [&](std::uint32_t addr, std::span<const std::uint32_t> values) {
            return PulsePageQueued(row, steps, addr, values);
        };
    }
    return WalkProgram({start, end}, w);
}

int ProgramVerify(std::uint32_t start, std::uint32_t end, const PulseSteps& steps) {
    if (!HaveReadBack(steps)) return -1;
    CellWriter w;
    if (LptDirect) {
        w.Cell = [&](std::uint32_t) { return VerifyCellDirect(steps, start); };
    } else {
        w.pageCells = PageCells();
        w.Page = [&](std::uint32_t addr, std::span<const std::uint32_t> values) {
            return VerifyPageQueued(steps, addr, values);
        };
    }
    return WalkProgram({start, end}, w);
}

int PgmLoop8Pulse(std::uint32_t start, std::uint32_t end, const PulseSteps& steps) {
    return PulseProgram(start, end, PulseRowOf(static_cast<int>(CurDev.Algo)), steps);
}

int PgmLoop8Vfy(std::uint32_t start, std::uint32_t end, const PulseSteps& steps) {
    return ProgramVerify(start, end, steps);
}

int PgmByteRetry(const PulseSteps& s) {
    if (IsBlank(OpState.pgm_d)) return 1;
    if (!HaveReadBack(s)) return -1;
    Call(s.CellSetup, OpState.CurAddr);
    int i = 1;
    bool ok = false;
    for (; i < pg.Retry; ++i) {
        if (Pulse(s) == -1) return -1;
        if (!LptDirect) {
            Call(s.AfterPulse);
            if (Execute(s) != 1) return -1;
            OpState.read_d = ReadBack(s);
        } else {
            ReadCellNow(s);
        }
        if (Masked(OpState.read_d) == Masked(OpState.pgm_d)) {
            ok = true;
            break;
        }
    }
    if (!ok) return -1;
    if (s.OverPgm) s.OverPgm(static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(std::max(pg.Topwp, 0)));
    return 1;
}

}  // namespace fennick
