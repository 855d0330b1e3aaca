// Steps that the latch-bus flash families share: the address registers that
// a program or read walk sets as it goes, the erase wait that reads every
// socket until bit 7 shows the erase done, and the sectors a protection
// routine of the dialog works on.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace fennick::latch {

class JedecLatch;
inline constexpr int kReadIncrementMode = 1;

// The bank registers of a program walk: register 1 (bits 8-15) and register
// 2 (bits 16-23, ORed with bankFlags) at the walk's first cell, after a gap,
// and at each 256- and 64 K-cell boundary.
class WalkBanks {
public:
    WalkBanks(const JedecLatch& bus, int bankFlags = 0) : bus_(bus), flags_(bankFlags) {}
    void At(std::uint32_t address);

private:
    const JedecLatch& bus_;
    int flags_;
    bool started_ = false;
    std::uint32_t next_ = 0;
};

// The reading counter of a read walk steps bits 0-15 by itself: register 2
// goes out at each 64 K-cell boundary after the first cell.
class ReadBanks {
public:
    ReadBanks(const JedecLatch& bus, std::uint32_t first, int bankFlags = 0)
        : bus_(bus), next_(first), first_(first), flags_(bankFlags) {}
    void Next();

private:
    const JedecLatch& bus_;
    std::uint32_t next_, first_;
    int flags_;
};

// The walk of a read entry over ChipStart..ChipEnd: socket SocketNo alone,
// the family's read-loop control value and read mode, the counter at the
// range's first cell, then value() a cell (cells of `width` bits) through
// the data step of the type.
struct ReadWalkSetup {
    int width = 16;
    int readLoopControl = 0;
    int readMode = kReadIncrementMode;
    int bankFlags = 0;
};
int ReadWalk(const JedecLatch& bus, const ReadWalkSetup& setup, const std::function<std::uint16_t()>& value, int type);

// The sectors a protection routine of the dialog works on: at most `count`,
// and no more than there are marks for.
std::span<const std::uint32_t> ListedSectors(std::span<const std::uint32_t> sectors, int count,
                                             std::span<std::uint8_t> marks);

// Up to `steps` waits of 100 ms, each shown as the time waited: 1 when
// `done` holds, 3 on a confirmed break, -1 when the steps run out.
int EraseWait(int steps, const std::function<bool()>& done);

}  // namespace fennick::latch
