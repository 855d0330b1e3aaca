// Configuration devices whose identification area reads "ALTERA9", in two
// silicon generations: the old die, programmed pin by pin with pulses on a
// programming-pulse pin (algorithm 32's own routines), and the new die,
// programmed through the command engine of the programmers' logic (3-bit
// commands, 4-byte blocks with status polling, a last byte of option bits;
// algorithm 33). Algorithm 32 finds out which die is in the socket first.
#pragma once

#include <functional>

namespace fennick {

inline constexpr int kAlgoConfigDevice = 32, kAlgoConfigDeviceNewDie = 33;

void RegisterConfigDevice();

// 1 for a new die, 0 for an old die, -1 when the package has no pins.
int CheckDie();
int RdCfgDev_32(int type);
int PgmCfgDev_32();
int RdCfgDev_33(int type);
int PgmCfgDev_33();

// The new-die routines of the USB models, which their own family fills;
// an empty slot reports itself not available.
struct NewDieUsbRoutines {
    std::function<int(int type)> read;
    std::function<int()> program;
};
NewDieUsbRoutines& NewDieUsb();

}  // namespace fennick
