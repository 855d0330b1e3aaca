// Flash 8051 parts on the eight-socket programmer: the AT89C5x kind
// (algorithm 105: RDY/BSY on P3.4, 5 V or 12 V programming by the third
// signature byte), the kind with its signature at 000h, 100h and 200h and
// RDY/BSY on P3.0, erased and locked at 6.5 V (algorithm 178), and the
// 20-pin AT89Cx051 kind with an internal address counter (algorithm 106).
// Every chip is written at once; each is read through its own select line.
#pragma once

namespace fennick {

void RegisterAt89Gang();

}  // namespace fennick
