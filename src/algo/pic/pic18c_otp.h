// The one-time-programmable PIC18Cxxx parts on the PIC18 serial link: each
// program word gets pulses until it reads back, then three times as many to
// make it hold; configuration and ID words get about a hundred pulses each.
#pragma once

#include <cstdint>

namespace fennick {

int Id18Cxxx();
int Rd18Cxxx(int type);
int Pgm18Cxxx();
int Sec18Cxxx();
// One configuration or ID word (OpState.pgm_d) at the table pointer: 1 when
// it reads back the same outside the forced bits mask, else -1.
int PgmLoopConfig(std::uint16_t mask);

void RegisterPic18COtp();

}  // namespace fennick
