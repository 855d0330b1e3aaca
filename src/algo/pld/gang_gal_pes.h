// The GAL-type 16V8 parts with an electronic signature on the eight-socket
// programmer (gang table, algorithms 232 and 219): their entries and their
// registration.
#pragma once

namespace fennick {

int RdGangPes_232(int type);
int PgmGangPes_232();
int EraGangPes_232();
int SecGangPes_232();
int RdGangPes_219(int type);
int PgmGangPes_219();
int EraGangPes_219();
int SecGangPes_219();

void RegisterGangGalPes();

}  // namespace fennick
