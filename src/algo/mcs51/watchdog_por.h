// The watchdog power-on-reset bit of the 5 V flash 8051 parts that hold
// ALE/PROG low until their ready line rises: bit 3 of the byte at FCh of the
// signature space, 1 when the watchdog is off at power-on. The single-socket
// and eight-socket routines differ in how they set the mode lines and wait
// for the write; the byte, its place and the verdict of a read are one.
#pragma once

#include <cstdint>
#include <functional>

namespace fennick {

inline constexpr std::uint32_t kWdtPorAddr = 0xFC;
inline constexpr int kWdtPorBit = 3;

// Programs the byte at FCh with the "Watchdog POR" setting: lines() sets the
// mode, then the address (group 0, A0..A13) and the data (group 1) are
// driven and write() makes the held write. Logs the result; write()'s
// result is returned.
int ProgramWdtPor(const std::function<void()>& lines, const std::function<int()>& write);

// The verdict on the bit read from the chip after its code read gave r (1):
// a store keeps it in the setting, a blank check wants 1, a verify the
// setting. Each logs its line; the result is r or -1.
int WdtPorVerdict(int type, int bit, int r);

}  // namespace fennick
