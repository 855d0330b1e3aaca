// Pieces that the 68HC705 loader, bootloader-feed and J1 algorithms share:
// inclusive address spans of a part's memory map, the refusal of a setting
// that no table row covers, the buffer cell of a chip address, and the
// check of a routine item before anything is powered.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace fennick::hc705 {

// Both bounds included.
struct Span {
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
};

bool InSpans(std::span<const Span> spans, std::uint32_t address);

// "Wrong setting!" in the log: the device's package, name or sub-algorithm
// has no row, so nothing may be switched on.
int WrongSetting();

// Points the data step at a chip address whose buffer byte is at
// address + offset (the first buffer page is selected).
void AtCell(std::uint32_t address, std::uint32_t offset = 0);

// The routine of a data-file item, refused before power-up when it is
// missing or shorter than the bytes the upload sends, or when it is a
// marked stand-in and real hardware is connected.
std::optional<std::vector<std::uint8_t>> LoadRoutine(int item, std::size_t length, const char* what);

// True when the programmer in use is real hardware (not the simulator).
bool RealProgrammer();

// One message line of the message table: the loader did not answer.
inline constexpr int kMsgSyncFail = 185;

}  // namespace fennick::hc705
