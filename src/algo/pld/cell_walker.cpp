#include "algo/pld/cell_walker.h"

#include "core/result.h"
#include "engine/algo_helpers.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

int StepLanes(const CellSection& s, int r, int c, std::uint32_t word, int type) {
    for (int k = 0; k < s.lanes; ++k)
        if (const int e = PldFuseBit(s.fuse(r, c, k), k, word, type); e != kSuccess) return e;
    return kSuccess;
}

}  // namespace

int WalkCellsRead(const CellSection& s, const CellWordReader& rd, int type) {
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
            rd.select(r, c);
            const std::uint32_t word = rd.read();
            if (!LptDirect) continue;
            if (const int e = StepLanes(s, r, c, rd.decode(word), type); e != kSuccess) return e;
        }
    if (LptDirect) return kSuccess;
    if (UsbExecute() != 1) return kFailure;
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c)
            if (const int e = StepLanes(s, r, c, rd.decode(rd.take()), type); e != kSuccess) return e;
    return kSuccess;
}

int PulseUntil(const PulsePolicy& p, const std::function<void(std::uint32_t)>& pulse,
               const std::function<bool()>& holds) {
    for (int n = 0; n < p.limit; ++n) {
        pulse(p.width);
        if (!p.readBack) return kSuccess;
        if (holds()) {
            if (p.factor > 0) pulse(p.width * static_cast<std::uint32_t>(p.factor));
            return kSuccess;
        }
    }
    return kFailure;
}

int PulseUntilScaled(int limit, std::uint32_t width, const std::function<std::uint32_t(int)>& overprogram,
                     const std::function<void(std::uint32_t)>& pulse, const std::function<bool()>& holds) {
    for (int n = 1; n <= limit; ++n) {
        pulse(width);
        if (!holds()) continue;
        if (const std::uint32_t w = overprogram(n); w > 0) pulse(w);
        return kSuccess;
    }
    return kFailure;
}

}  // namespace fennick
