// What the 68HC11 and 68HC705 loader families share: the resident routine
// taken from the edition's data file (checked before any supply is on), the
// address-range selector that tells which addresses a part holds, and the
// two ready waits of a running routine, on the programmer's registers
// (parallel-port models) and on the queued hardware wait (USB models).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "core/result.h"
#include "engine/power_scope.h"

namespace fennick {

// The routine of a data-file item, as many bytes from its start as the
// upload sends (0: the whole item). A missing item, one shorter than the
// length, or a stand-in that would go to a real programmer is refused with
// a message naming the item; nothing is then powered.
std::optional<std::vector<std::uint8_t>> OpenLoaderItem(int item, std::size_t length, const char* what);

// An address range of a part; a bound of 0 makes it absent.
struct HcRange {
    std::uint32_t lo = 0, hi = 0;
    bool Present() const { return lo != 0 && hi != 0; }
    bool Holds(std::uint32_t a) const { return Present() && a >= lo && a <= hi; }
};

// Address classes: the index + 1 of the first range that holds the address;
// kHcSkip when none does or the address is the one skipped.
inline constexpr int kHcSkip = 4;
int HcAddressClass(std::uint32_t address, std::span<const HcRange> ranges, std::uint32_t skipped = 0);

// The cells a part holds over ChipStart..ChipEnd, each read to the buffer
// position of its own address: read queues (USB) or makes (parallel port)
// the read of OpState.CurAddr.
int ReadHeldCells(const std::function<int()>& read, const std::function<bool(std::uint32_t)>& holds, int type);
// USB models: a queued read gives the low eight lines of the pin group.
void ReadBackGroup(int group);
// An operation the part does not have: "<what> not available", and 0.
int LoaderNotAvailable(const char* what);

// Parallel-port models: up to tries times Delay(delay), then the register
// is read until it holds the value. 1, or -1 when it never did.
int RegReadyWait(int reg, int value, int tries, std::uint32_t delay);

// USB models: the queue is sent and the error latch of the hardware waits
// looked at: 1 when every queued wait was met, -1 otherwise. On the
// parallel-port models always 1 (their waits are checked as they run).
int QueuedWaitsMet();
// Clears the latch before a run of queued waits.
void ClearWaitLatch();
// The result of an operation after its last queued waits.
int FinishWithLatch(int r);

// An operation of a loader record whose layout is chosen: off, followed by
// the socket's power-down, ends it whatever way it is left; setup(type) (the
// routine's upload and mode entry) must give 1 before the body runs.
template <typename Setup, typename Body>
int RunLoaderOperation(void (*off)(), Setup setup, int type, Body body) {
    PowerScope power([off] {
        off();
        PowerDownSocket();
    });
    if (setup(type) != 1) return kFailure;
    return body();
}

// USB models: the same with the latch of the queued waits cleared before
// the set-up, and the waits that the body queues counted before its result.
template <typename Body>
int RunLatchedUsb(void (*off)(), int (*setup)(int), int type, Body body) {
    return RunLoaderOperation(
        off,
        [setup](int t) {
            ClearWaitLatch();
            return setup(t);
        },
        type, [&body] { return FinishWithLatch(body()); });
}

}  // namespace fennick
