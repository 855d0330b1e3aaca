// Word-wide JEDEC flash on the bus-register frame of the parallel-port
// programmers: three dies on chip selects, up to four dies with unlock
// bypass and ACC, page writes with 12 V during commands, and a logic with
// its address in registers 8 and 9.
#pragma once

namespace fennick {

void RegisterJedecRegisterWordFlash();

}  // namespace fennick
