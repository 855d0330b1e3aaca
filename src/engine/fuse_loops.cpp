// The row-and-column loops of the logic devices: an issue pass over every
// cell, then (queued models: after running the queue) a read-back pass that
// takes the values in the same order.
#include <algorithm>
#include <cstddef>

#include "catalogue/current_device.h"
#include "core/progress.h"
#include "buffer/device_buffer.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kModeProgram = 1;
constexpr std::uint32_t kNothingToBlow = 0xFF;
constexpr int kColumnBase = 213, kRowsPerColumn = 6;

// The read-back words in order: CmpBuf on the direct models, the queue's
// read-back on the others.
class WordSource {
public:
    std::uint32_t Next() {
        if (!LptDirect) return USB_Func.ReadFunc ? USB_Func.ReadFunc() : 0;
        const std::span<const std::uint8_t> cmp(CmpBuf);
        const std::size_t at = 2 * next_++;
        return at + 1 < cmp.size() ? static_cast<std::uint32_t>(cmp[at] | (cmp[at + 1] << 8)) : 0;
    }

private:
    std::size_t next_ = 0;
};

int StartReadBack() { return LptDirect ? 1 : (UsbExecute() == 1 ? 1 : -1); }

template <typename F>
int ForCells(int row0, int rowEnd, int col0, int colEnd, F f) {
    for (int r = row0; r < rowEnd; ++r)
        for (int c = col0; c < colEnd; ++c)
            if (const int e = f(r, c); e != 1) return e;
    return 1;
}

// Column of a row on the devices whose rows are spread over columns.
int ColumnOfRow(int row) { return row / kRowsPerColumn + kColumnBase; }

int ProgramPasses(int row0, int rowEnd, int col0, int colEnd, bool colOfRow, const FuseCell& cell,
                  const FuseCheck& check, int value, int mode, int verify) {
    auto colOf = [&](int r, int c) { return colOfRow ? ColumnOfRow(r) : c; };
    int index = 0;
    const int issued = ForCells(row0, rowEnd, col0, colEnd, [&](int r, int c) {
        const int col = colOf(r, c);
        if (mode == kModeProgram) {
            check(r, col, value, kModeProgram);
            if (OpState.pgm_d == kNothingToBlow) return 1;
        }
        return cell(r, col, value, mode, index++);
    });
    if (issued != 1) return issued;
    if (mode == kModeProgram && !verify) return 1;
    if (StartReadBack() != 1) return -1;
    WordSource words;
    return ForCells(row0, rowEnd, col0, colEnd, [&](int r, int c) {
        const int col = colOf(r, c);
        if (mode == kModeProgram) {
            check(r, col, value, kModeProgram);
            if (OpState.pgm_d == kNothingToBlow) return 1;
            OpState.read_d = words.Next();
            return OpState.read_d == OpState.pgm_d ? 1 : -1;
        }
        OpState.read_d = words.Next();
        return check(r, col, value, mode);
    });
}

int TwoPasses(int row0, int rowEnd, int col0, int colEnd, const FuseCell& cell, const FuseCheck& check, int value,
              int user) {
    int index = 0;
    const int issued =
        ForCells(row0, rowEnd, col0, colEnd, [&](int r, int c) { return cell(r, c, value, user, index++); });
    if (issued != 1) return issued;
    if (StartReadBack() != 1) return -1;
    WordSource words;
    return ForCells(row0, rowEnd, col0, colEnd, [&](int r, int c) {
        OpState.read_d = words.Next();
        return check(r, c, value, user);
    });
}

}  // namespace

int PldRowColLoopPgm(int row0, int rowEnd, int col0, int colEnd, const FuseCell& cell, const FuseCheck& check,
                     int value, int mode, int verify) {
    return ProgramPasses(row0, rowEnd, col0, colEnd, false, cell, check, value, mode, verify);
}

int PldRowLoopPgm(int row0, int rowEnd, int fixedCol, const FuseCell& cell, const FuseCheck& check, int value,
                  int mode, int verify) {
    return ProgramPasses(row0, rowEnd, 0, 1, fixedCol == 0, cell, check, value, mode, verify);
}

int PldRowColLoop(int row0, int rowEnd, int col0, int colEnd, const FuseCell& cell, const FuseCheck& check,
                  int value, int user) {
    return TwoPasses(row0, rowEnd, col0, colEnd, cell, check, value, user);
}

int PldRowLoop(int row0, int rowEnd, int col, const FuseCell& cell, const FuseCheck& check, int value, int user) {
    return TwoPasses(row0, rowEnd, col, col + 1, cell, check, value, user);
}

int PldColLoop(int row, int col0, int colEnd, const FuseCell& cell, const FuseCheck& check, int value, int user) {
    return TwoPasses(row, row + 1, col0, colEnd, cell, check, value, user);
}

int PldRowColLoop1(int row0, int rowEnd, int col0, int colEnd, const FuseCell1& cell, int user) {
    return ForCells(row0, rowEnd, col0, colEnd, [&](int r, int c) { return cell(r, c, user); });
}

int PldRowLoop1(int row0, int rowEnd, int col, const FuseCell1& cell, int user) {
    return PldRowColLoop1(row0, rowEnd, col, col + 1, cell, user);
}

int PldColLoop1(int row, int col0, int colEnd, const FuseCell1& cell, int user) {
    return PldRowColLoop1(row, row + 1, col0, colEnd, cell, user);
}

int PldProgress(int n) {
    if (AbortRequested()) return 3;
    ProgressCalls += n;
    // Fewer than 100 fuses count each call as a percent.
    const int per = std::max<int>(static_cast<int>(CurDev.Size / 100), 1);
    int pct = ProgressCalls / per;
    if (pct > 98) pct = 99;
    ProgressPct = std::max(ProgressPct, pct);
    ShowProgress(ProgressPct);
    return 1;
}

}  // namespace fennick
