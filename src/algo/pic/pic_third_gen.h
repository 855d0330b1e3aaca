// The flash PICs whose devices the program registers itself and whose areas
// and configuration words the common option dialog sets up: PIC12F635/683
// and PIC16F63x/68x/69x, PIC16(L)F170x, PIC12F6xx/PIC16F61x, PIC16(L)F183xx,
// PIC12(L)F157x and PIC12(L)F1840/PIC16(L)F1847, all on the 6-bit ICSP
// command set of the pic object.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

struct PicRow;

// The device rows of a family, by algorithm number (empty when it has none).
std::span<const PicRow> ThirdGenRows(int algo);
bool IsThirdGenAlgo(int algo);

// The family set-up for the current device: areas, the pic parameters and
// masks. 1, or -1 when the part is a variant the family does not list (the
// values are then the defaults of the family, with "***Wrong setting" in the
// debug trace).
int SetUpThirdGen(int algo);

// The option set-up of a family, as the option dispatcher runs it: the trace
// line of the routine, then the family set-up.
void InitThirdGen(int algo, int action);

void RegisterPicThirdGen();

}  // namespace fennick
