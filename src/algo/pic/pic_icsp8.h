// The flash PICs programmed with the 8-bit ICSP command set: PIC16(L)F18854
// to 18877 and PIC16F152xx. Commands are eight bits and every payload a
// 24-bit frame, most significant bit first; the parts sit in the common
// option dialog beside the 6-bit families and share their pic parameters,
// pin map, power-up and configuration checks.
#pragma once

#include <span>

namespace fennick {

struct PicRow;

// The device rows of a family, by algorithm number (empty when it has none).
std::span<const PicRow> Icsp8Rows(int algo);
bool IsIcsp8Algo(int algo);

// The family set-up for the current device: areas, the pic parameters and
// masks. 1, or -1 when the part is a variant the family does not list (the
// erase time then stays as it was, with "***Wrong setting" in the debug trace).
int Init_P16F188xx_483(int action);
int Init_P16F152xx_487(int action);

// The set-up of either family by its algorithm number.
int InitIcsp8(int algo, int action);

void RegisterPicIcsp8();

}  // namespace fennick
