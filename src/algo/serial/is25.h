// IS25 and Pm25LQ serial flash: algorithm 536 (register set chosen by
// SubAlgo: status, one-time function register, read registers, AutoBoot
// register and information rows) and algorithm 567 (a layout word chooses
// among status, function, read, extended read, AutoBoot, bank address,
// advanced-protection, password and data-learning registers, information rows
// and persistent per-sector protection).
#pragma once

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;
class FlashPort;

inline constexpr int kAlgoIs25 = 536;
inline constexpr int kAlgoIs25x512 = 567;

void RegDevSIS25xxx(cSelDevSetup& setup);
void RegDevSIS25x512(cSelDevSetup& setup);
void Init_SIS25xxxY2_536(int action);
void Init_SIS25x512Y2_567(int action);
AlgoRecord Is25Record(int algo);

// The port the families drive (tests put a fake here; null: the programmer's).
void UseIs25Port(FlashPort* port);

}  // namespace fennick
