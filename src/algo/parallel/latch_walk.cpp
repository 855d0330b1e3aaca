#include "algo/parallel/latch_walk.h"

#include <algorithm>

#include "algo/parallel/jedec_latch.h"
#include "buffer/device_buffer.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick::latch {

void WalkBanks::At(std::uint32_t a) {
    const bool jump = !started_ || a != next_;
    if (jump || (a & 0xFF) == 0) bus_.Write(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
    if (jump || (a & 0xFFFF) == 0) bus_.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF) | flags_);
    started_ = true;
    next_ = a + 1;
}

void ReadBanks::Next() {
    if (next_ != first_ && (next_ & 0xFFFF) == 0)
        bus_.Write(kRegAddr2, static_cast<int>((next_ >> 16) & 0xFF) | flags_);
    ++next_;
}

int ReadWalk(const JedecLatch& bus, const ReadWalkSetup& setup, const std::function<std::uint16_t()>& value, int type) {
    bus.SocketOnly(OpState.SocketNo);
    bus.Control(setup.readLoopControl);
    bus.Write(kRegReadMode, setup.readMode);
    bus.Write(kRegAddr0, static_cast<int>(ChipStart & 0xFF));
    bus.Write(kRegAddr1, static_cast<int>((ChipStart >> 8) & 0xFF));
    bus.Write(kRegAddr2, static_cast<int>((ChipStart >> 16) & 0xFF) | setup.bankFlags);
    ReadBanks banks(bus, ChipStart, setup.bankFlags);
    const auto cell = [&] {
        banks.Next();
        OpState.read_d = value();
        return 1;
    };
    return setup.width > 8 ? RdLoop16(ChipStart, ChipEnd, cell, type) : RdLoop8(ChipStart, ChipEnd, cell, type);
}

std::span<const std::uint32_t> ListedSectors(std::span<const std::uint32_t> sectors, int count,
                                             std::span<std::uint8_t> marks) {
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    return sectors.first(std::min({n, sectors.size(), marks.size()}));
}

int EraseWait(int steps, const std::function<bool()>& done) {
    for (int step = 0; step < steps; ++step) {
        if (ShowWaitTime(step) == kUserBreak) return kUserBreak;
        HwFunc.DelayMs(100);
        if (done()) return kSuccess;
    }
    return kFailure;
}

}  // namespace fennick::latch
