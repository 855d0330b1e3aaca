// S25HS/S25HL quad flash (algorithm 541) and S26HS/S26HL flash driven in
// plain SPI (algorithm 542): their status, configuration, EnduraFlex,
// AutoBoot, protection and password registers are reached by address
// through read and write any register; the main array runs with 4-byte
// commands (the quad parts optionally in QPI), and the 1,024-byte secure
// silicon region is kept in the buffer after the main array.
#pragma once

#include <cstdint>

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;
class FlashPort;

inline constexpr int kAlgoS25HS = 541;
inline constexpr int kAlgoS26HSSpi = 542;

void RegDevS25HSxxx(cSelDevSetup& setup);
void RegDevS26HSxxx(cSelDevSetup& setup);
void Init_S25HSxxxY2_541(int action);
void Init_S26HSxxxY2_542(int action);
AlgoRecord S25HSRecord();
AlgoRecord S26HSSpiRecord();

// The port both families drive (tests put a fake here; null: the programmer's).
void UseS25HSPort(FlashPort* port);

}  // namespace fennick
