// SST26VF and SST26WF serial flash (algorithm 434): every block is
// write-protected at power-up, so program and erase begin with the global
// unlock; a 2 KB security-ID area whose first 8 bytes are the factory
// identifier, its one-time lock, the configuration register written together
// with the status register, and the write lock-down register that turns
// block-protection bits into one-time locks.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoSST26 = 434;

void RegDevS26VFx(cSelDevSetup& setup);
void Init_S26VFxY2_434(int action);
AlgoRecord SST26Record();

// The bytes of the write lock-down register for a selection text ("0,1,3-5"
// or "all") over `count` bits: item i sets bit (i mod 8) of byte
// count/8 - 1 - i/8. Empty with a text that does not parse.
std::vector<std::uint8_t> LockDownBytes(std::string_view text, int count, bool& ok);

}  // namespace fennick
