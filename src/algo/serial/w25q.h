// W25D, W25P, W25X and W25Q serial flash (algorithm 530): single, dual-output
// and quad-output reads, up to three status registers and an optional block
// of security registers kept in the buffer after the main array.
#pragma once

#include <cstdint>

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;
class FlashPort;

inline constexpr int kAlgoW25Q = 530;

// Appends the family's devices to the catalogue.
void RegDevSW25Qxxx(cSelDevSetup& setup);
// Option set-up: time limits, register descriptions and area names of the
// current device; action 1 also writes the option defaults.
void Init_SW25QxxxY2_530(int action);
// The record of the USB table.
AlgoRecord W25QRecord();

// Entries of the record.
int ReadId_SW25QxxxY2_530();
int Read_SW25QxxxY2_530(int type);
int Program_SW25QxxxY2_530();
int Erase_SW25QxxxY2_530();

// The port the family drives (tests put a fake here; null: the programmer's).
void UseW25QPort(FlashPort* port);

// Layout word of the device table (family field B) and its parts.
struct W25QLayout {
    int sr1, sr2, sr3, sec;
    bool lowVoltRead;  // 1.7 V read supply on adapter 535
};
W25QLayout DecodeW25QLayout(std::uint32_t word);

}  // namespace fennick
