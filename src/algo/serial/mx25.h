// MX25, MX25R, MX25U, MX25V, MX66 and MX77 serial flash with security,
// configuration, lock, fast-boot and password registers and per-sector
// protection bits: algorithm 560 (single-bit parts and their QPI entries)
// and algorithm 559 (parts read and written in the dual, quad and QPI modes
// of their mode byte). A feature word in every device row says which
// register areas a part has.
#pragma once

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;
class FlashPort;

inline constexpr int kAlgoMx25 = 560;
inline constexpr int kAlgoMx25Multi = 559;

void RegDevSMX25xx2(cSelDevSetup& setup);
void RegDevSMX25xx3(cSelDevSetup& setup);
void Init_SMX25xx2Y2_560(int action);
void Init_SMX25xx3Y2_559(int action);
AlgoRecord Mx25Record(int algo);

// The port the families drive (tests put a fake here; null: the programmer's).
void UseMx25Port(FlashPort* port);

}  // namespace fennick
