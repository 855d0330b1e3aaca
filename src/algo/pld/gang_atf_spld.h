// The Atmel-type 16V8 and 22V10 parts on the eight-socket programmer (gang
// table, algorithms 228, 243, 230 and 247): their entries and their
// registration.
#pragma once

namespace fennick {

int RdGang_228(int type);
int PgmGang_228();
int EraGang_228();
int SecGang_228();
int RdGang_243(int type);
int PgmGang_243();
int EraGang_243();
int SecGang_243();
int RdGang_230(int type);
int PgmGang_230();
int EraGang_230();
int SecGang_230();
int RdGang_247(int type);
int PgmGang_247();
int EraGang_247();
int SecGang_247();

void RegisterGangAtfSpld();

}  // namespace fennick
