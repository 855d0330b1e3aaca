// The 22V10-type part with a program/erase cycle counter on the
// eight-socket programmer (gang table, algorithm 237): its entries and
// their registration.
#pragma once

namespace fennick {

int RdGangCyc_237(int type);
int PgmGangCyc_237();
int EraGangCyc_237();
int SecGangCyc_237();

void RegisterGangCycleCounter();

}  // namespace fennick
