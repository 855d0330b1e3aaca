// S25FL-S serial flash (algorithm 540): the sector layout from the chip's
// parameter table, persistent protection bits per sector, the 1,024-byte
// secure silicon region after the main array, the AutoBoot, protection,
// password and data-learning registers, and the bank register above 16 MB.
#pragma once

#include <cstdint>
#include <span>

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;
class FlashPort;

inline constexpr int kAlgoS25FLS = 540;

void RegDevS25FLxxx(cSelDevSetup& setup);
void Init_S25FLxxxY2_540(int action);
AlgoRecord S25FLSRecord();
void UseS25FLSPort(FlashPort* port);

// The sectors of a layout row (up to three runs of size in KB and count);
// empty for a row the family does not have.
struct SectorRun {
    std::uint32_t kb, count;
};
std::span<const SectorRun> S25FLSLayout(int index);

}  // namespace fennick
