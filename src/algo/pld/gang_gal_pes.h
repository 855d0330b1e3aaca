// The GAL-type parts with an electronic signature on the eight-socket
// programmer (gang table): the 16V8 class (algorithms 232 and 219) and the
// 22V10 class (234 and 224), their entries and their registration.
#pragma once

#include <cstdint>

namespace fennick {

// The 22V10 class's fuse of bit j of row r (rows 0-43 the array, row 44 the
// user signature; positions past the map are not written) and of bit j of
// the architecture register.
std::uint32_t GangPesRowFuse22(int row, int bit);
std::uint32_t GangPesArchFuse22(int bit);

int RdGangPes_232(int type);
int PgmGangPes_232();
int EraGangPes_232();
int SecGangPes_232();
int RdGangPes_219(int type);
int PgmGangPes_219();
int EraGangPes_219();
int SecGangPes_219();
int RdGangPes_234(int type);
int PgmGangPes_234();
int EraGangPes_234();
int SecGangPes_234();
int RdGangPes_224(int type);
int PgmGangPes_224();
int EraGangPes_224();
int SecGangPes_224();

void RegisterGangGalPes();

}  // namespace fennick
