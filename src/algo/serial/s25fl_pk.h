// S25FL-A/D/P and S25FL2xxK serial flash (algorithm 539), S25FLxxxK
// (algorithm 545) and S25FLxxxL (algorithm 546, devices from the device
// list): status and configuration registers, the quad bit set
// around quad transfers and put back afterwards, protection bits cleared
// before program and erase, and OTP or security registers kept in the
// buffer after the main array.
#pragma once

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;
class FlashPort;

inline constexpr int kAlgoS25FLP = 539;
inline constexpr int kAlgoS25FLK = 545;
inline constexpr int kAlgoS25FLL = 546;

void RegDevS25FLxxx539(cSelDevSetup& setup);
void RegDevS25FLxxxK(cSelDevSetup& setup);
void Init_S25FLxxxY2_539(int action);
void Init_S25FLxxxKY2_545(int action);
void Init_S25FLxxxLY2_546(int action);
AlgoRecord S25FLPRecord();
AlgoRecord S25FLKRecord();
AlgoRecord S25FLLRecord();

}  // namespace fennick
