// Progress of the running operation: the progress bar, the percentage and
// address panels, the waiting-time panel, and the check that every device loop
// makes for each address (CheckEvent): it keeps the display current, turns an
// ESC into the question "Abort?" and, while programming, watches the
// programmer's polling-error status. A gang child also posts its percentage to
// the gang window.
#pragma once

#include <atomic>
#include <cstdint>

namespace fennick {

// Set by the user-interface thread (ESC, a click on the window or the progress
// bar); consumed by the next check, which then asks "Abort?" once.
extern std::atomic<int> AbortReq;

extern int ProgressPct;    // last percentage shown, 0..99 while running
extern int ProgressCalls;  // CheckEvent calls so far for a fuse-map device

// Gang status code of a progress post: percent | kGangProgressFlag.
inline constexpr int kGangProgressFlag = 0x800000;
// Devices this large refresh the address panel every kAddrRefreshStep addresses.
inline constexpr std::uint32_t kLargeDeviceSize = 0x400000;
inline constexpr std::uint32_t kAddrRefreshStep = 4096;

// Bar to 0, panel 0 emptied, counters to 0 and the last posted percentage
// forgotten.
void ResetProgress();
// ResetProgress, then both panels emptied. Each operation starts with it.
void ResetStatus();

// Moves the bar (and posts to a gang window) when the value changed.
void ShowProgressBar(int percent);
// ShowProgressBar and panel 0 = "<percent>%".
void ShowProgress(int percent);
// Panel 0 = "<percent>%" capped at 100 unless percent is -1; panel 1 =
// "<address>h" unless address is -1.
void ShowProgressAddr(int percent, std::int64_t address);
void ShowStatusAddr(std::uint32_t address);

// The abort check: when an abort is requested, clears the request and asks
// "Abort?"; true when the user answered Yes.
bool AbortRequested();

// Panel 1 = "<s>.<t> sec"; then the abort check. 3 to abort, else 1.
int ShowWaitTime(int tenths);
// The abort check, then the percentage step for address. 3 to abort, else 1.
int UpdateProgress(std::uint32_t address);
// The abort check, then bar and panels at the given percentage. 3 or 1.
int ShowProgressAt(std::uint32_t address, int percent);
// The per-address check of every device loop: 1 go on, 3 abort (confirmed by
// the user), -1 polling error while programming.
int CheckEvent(std::uint32_t address);

}  // namespace fennick
