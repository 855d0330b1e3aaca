// 16-bit boot-block NOR flash with the status-register command set on the
// latch bus of the parallel-port models (catalogue algorithm 369): 135
// blocks, eight 4 K-word parameter blocks at the bottom or the top, every
// block unlocked before writing, word or page programming by a device flag.
#pragma once

namespace fennick {

void RegisterStatusBootFlashLatch();

// The record's routines (t: 1 program or erase, 2 read).
void SetupFlash369(int t);
void PowerDownFlash369();
void UnlockAllFlash369();
int StatusFlash369();
int RdIdFlash369();
int ReadFlash369(int type);
int PgmFlash369();
int EraFlash369();

}  // namespace fennick
