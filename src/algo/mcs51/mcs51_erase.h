// The erase of the parallel flash 8051 parts: every cell is first programmed
// to 0, so that the erase pulses start from an evenly charged array, then
// erase pulses and blank checks alternate, each check resuming at the cell
// that failed the last one (or at the start of its 256-byte block), until the
// range reads blank or the pass budget is spent.
//
// A family gives its own steps (how a cell is zeroed, how a cell is read in
// its blank-check mode, what one erase pulse is, the trace line of a retry);
// the loops here keep the order and the counts. A check that the user stops
// ends the erase with 3 at once: no further pulse follows, and the caller's
// power scope switches the socket off.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/loops.h"

namespace fennick {

// Programs 0 into every cell of the range, whatever the buffer holds.
struct M51ZeroFillSteps {
    // The high address bits: at the first cell and at every multiple of
    // addrBlock, so that a range starting inside a block is addressed whole.
    std::function<void(std::uint32_t addr)> SetAddress;
    std::uint32_t addrBlock = 256;
    // Zeroes the cell at addr: 1, or -1 when it did not take (a family that
    // pulses blind returns 1).
    std::function<int(std::uint32_t addr)> Cell;
};
// 1; -1 with OpState.CurAddr on the cell that failed; 3 on a confirmed abort.
int M51ZeroFill(AddrRange range, const M51ZeroFillSteps& steps);

// Where the next check starts after a failing one.
enum class M51Resume {
    AtCell,   // the failing cell itself
    AtBlock,  // the start of the 256-byte block that holds it
};

struct M51EraseSteps {
    // Checks that may fail. Each failing check is paired with one pass of
    // erase pulses; when the budget is spent the range is not blank: -1.
    int passes = 1;
    // Order inside a pass: pulse then check (true), or check then pulse.
    bool pulseFirst = false;
    M51Resume resume = M51Resume::AtBlock;
    // One cell in the blank-check mode (the engine's blank check of the
    // range from the resume point; the value is to read 0xFF).
    CellReader reader;
    // A check of its own in place of the reader (every socket of a gang,
    // say): from `from` to the range's last cell, 1 blank, 0 not blank with
    // `failAt` set, -1 a failed transfer, 3 a confirmed abort.
    std::function<int(std::uint32_t from, std::uint32_t& failAt)> Check;
    // The erase pulses of one pass: 1, or -1 (3) to end the erase with it.
    std::function<int()> Pulse;
    // Trace hooks, either may be empty. After every check: the pass (1 up),
    // blank or not, the cell reached (the failing one, or the range's last).
    std::function<void(int pass, bool blank, std::uint32_t at)> Checked;
    // After every pulse pass: the pass, the cell that failed before it.
    std::function<void(int pass, std::uint32_t failAt)> Retried;
};

// The blank-check and pulse passes over the range: 1 once a check finds the
// rest of the range blank; -1 when `passes` checks failed (OpState.CurAddr on
// the last cell that was not blank) or a step failed; 3 on a confirmed abort,
// also inside a check.
int M51EraseUntilBlank(AddrRange range, const M51EraseSteps& steps);

// The resume address after a failure at failAt, never before the range.
std::uint32_t M51ResumeAt(AddrRange range, std::uint32_t failAt, M51Resume resume);

}  // namespace fennick
