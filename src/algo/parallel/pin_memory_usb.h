// Pieces shared by the memory families that drive the socket pin by pin on
// the USB models: loading a pin group from a map, the read-back of a data
// group, and the power-down that lifts the chip enable first.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

// Pin group `group` holds the pins in order (the rest of it 0).
void InstallPinGroup(int group, std::span<const std::uint8_t> pins);
// The next queued read of the group's low `bits` lines, also left in read_d.
std::uint32_t ReadBackGroup(int group, int bits);
// USB_Func.ReadFunc takes the low `bits` lines of the group into read_d.
void ReadBackFromGroup(int group, int bits);
// The two identifier reads queued last into IdRd and IdRd2 (the queue run
// first on the USB models); -1 when the transfer failed.
int TakeIds();
// CE high, then VCC off, then ground off, each after its wait (HwFunc.Delay
// units), what is queued sent and the programmer back to idle.
void PowerDownCeFirst(int ce, std::uint32_t beforeVcc, std::uint32_t beforeGround);

}  // namespace fennick
