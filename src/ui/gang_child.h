// A gang child's end of the gang messages. The child connects to the gang
// window that started it, obeys its orders for this socket (RunNo) and posts
// its step, progress and result reports back. It ends when the gang window
// orders it to, or when the connection goes because the gang window ended or
// died.
#pragma once

#include <cstdint>

namespace fennick {

// The gang window's handle as the last order 0x0A gave it; 0 while unknown
// (the child then reports nothing).
extern std::uint32_t hWndGang;
// The auto-step mask the gang window sent for the next run.
extern std::uint16_t GangMask;

// Connects to the gang window named by the environment (true when it did)
// and makes the engine's gang posts reach it.
bool StartGangChild();
void StopGangChild();

// An order from the gang window; one for another socket is ignored.
void OnGangMsg(std::uint32_t wParam, std::uint32_t lParam);
// Reports to the gang window; nothing outside a gang child or while the gang
// window is unknown.
void SendToGang(std::uint32_t lParam);

}  // namespace fennick
