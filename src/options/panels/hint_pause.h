// How long the pointer must rest on a control before its hint shows, and how
// long a hint then stays up, for the whole program. Containers whose rows
// carry long hints change them while they are open; a change lasts until
// someone sets it again.
#pragma once

namespace fennick {

// In milliseconds; the style's own delay until the first change.
int HintPause();
void SetHintPause(int ms);

// In milliseconds; 0 (the start) leaves it to the style, which keeps a hint
// up longer the longer its text.
int HintHidePause();
void SetHintHidePause(int ms);

// What containers that change either set it back to when they close.
inline constexpr int kHintPauseAfterClose = 2000;

}  // namespace fennick
