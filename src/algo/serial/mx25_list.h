// MX25-type serial flash of the device list (algorithm 538): SubAlgo chooses
// the register areas (status, secured OTP, security, configuration and
// fast-boot registers), the device name the OTP size, the bit names and the
// bits the user may change.
#pragma once

#include "hw/hw_func.h"

namespace fennick {

class FlashPort;

inline constexpr int kAlgoMx25List = 538;

void Init_SMX25xxxY2_538(int action);
AlgoRecord Mx25ListRecord();
void UseMx25ListPort(FlashPort* port);

}  // namespace fennick
