// GD25 serial flash: algorithm 568 (up to three status registers described
// by a layout word in the device row, and a block of security registers kept
// in the buffer after the main array) and algorithm 569 (the GD25LB256E-type
// parts with one status register, eight nonvolatile registers and one 4 KB
// security register, which come from the device list).
#pragma once

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;
class FlashPort;

inline constexpr int kAlgoGd25 = 568;
inline constexpr int kAlgoGd25L256 = 569;

void RegDevSGD25xx(cSelDevSetup& setup);
// Registers nothing: the devices of algorithm 569 are rows of the device list.
void RegDevSGD25Lx256E(cSelDevSetup& setup);
void Init_SGD25xxY2_568(int action);
void Init_SGD25Lx256EY2_569(int action);
AlgoRecord Gd25Record(int algo);

// The port the families drive (tests put a fake here; null: the programmer's).
void UseGd25Port(FlashPort* port);

}  // namespace fennick
