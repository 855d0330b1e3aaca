// The USB-table record of a serial-flash family whose entries are one run
// routine by operation code (kSfRead with its type, kSfProgram, kSfErase)
// and an identifier read; the Option entry opens the family's container.
#pragma once

#include <functional>

#include "hw/hw_func.h"

namespace fennick {

AlgoRecord FlashFamilyRecord(int algo, std::function<int()> readId, std::function<int(int op, int type)> run);

}  // namespace fennick
