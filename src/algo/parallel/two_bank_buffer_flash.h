// Word-wide flash of two 4 M-word banks behind their own chip enables, with
// the block-lock command set (unlock 60h/D0h, write buffer E8h, block erase
// 20h/D0h, status bit 7 ready): the first bank has its small blocks at the
// top, the second at the bottom. Runs on the register logic of the USB
// models through the NOR flash helpers.
#pragma once

namespace fennick {

inline constexpr int kAlgoTwoBankBufferFlash = 572;

// Adds the record to the USB table.
void RegisterTwoBankBufferFlash();

}  // namespace fennick
