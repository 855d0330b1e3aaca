#include "algo/mcs51/mcs51_erase.h"

#include <algorithm>

#include "core/progress.h"
#include "engine/op_state.h"

namespace fennick {
namespace {

constexpr int kBlankCheck = 0;
constexpr std::uint32_t kBlock = 256;

// The engine's blank check from `from`: a cell that reads other than blank
// is told from a failed transfer by the data step's mismatch mark.
int ReaderCheck(const CellReader& reader, AddrRange range, std::uint32_t from, std::uint32_t& failAt) {
    OpState.MismatchAt = -1;
    const int r = WalkRead({from, range.last}, reader, kBlankCheck);
    if (r == 1 || r == 3) return r;
    if (OpState.MismatchAt < 0) return -1;
    failAt = OpState.CurAddr;
    return 0;
}

}  // namespace

std::uint32_t M51ResumeAt(AddrRange range, std::uint32_t failAt, M51Resume resume) {
    const std::uint32_t at = resume == M51Resume::AtBlock ? failAt / kBlock * kBlock : failAt;
    return std::max(at, range.first);
}

int M51ZeroFill(AddrRange range, const M51ZeroFillSteps& steps) {
    if (!steps.Cell) return -1;
    return WalkAddresses(range, 1, [&](std::uint32_t a) {
        if (steps.SetAddress && (a == range.first || (steps.addrBlock != 0 && a % steps.addrBlock == 0)))
            steps.SetAddress(a);
        return steps.Cell(a);
    });
}

int M51EraseUntilBlank(AddrRange range, const M51EraseSteps& steps) {
    if (!steps.Pulse || (!steps.Check && !steps.reader.Issue)) return -1;
    std::uint32_t from = range.first;
    for (int pass = 1; pass <= steps.passes; ++pass) {
        if (steps.pulseFirst) {
            if (const int p = steps.Pulse(); p != 1) return p;
        }
        std::uint32_t failAt = from;
        const int c = steps.Check ? steps.Check(from, failAt) : ReaderCheck(steps.reader, range, from, failAt);
        // An abort inside the check is the user's answer, not a cell that
        // is still charged: no further pulse.
        if (c == 3 || c == -1) return c;
        if (steps.Checked) steps.Checked(pass, c == 1, c == 1 ? range.last : failAt);
        if (c == 1) return 1;
        OpState.CurAddr = failAt;
        from = M51ResumeAt(range, failAt, steps.resume);
        if (!steps.pulseFirst) {
            if (const int p = steps.Pulse(); p != 1) return p;
        }
        if (steps.Retried) steps.Retried(pass, failAt);
    }
    return -1;
}

}  // namespace fennick
