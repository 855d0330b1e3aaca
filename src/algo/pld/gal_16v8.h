// GAL 16V8 and 20V8 classes with a parallel row address (algorithms 219,
// 220 and the 3.3 V records 232, 233): their entries and their registration.
#pragma once

namespace fennick {

int RdGal(int algo, int type);
int PgmGal(int algo);
int EraGal(int algo);
int SecGal(int algo);

// Each record's own entries.
int RdGal_219(int type);
int PgmGal_219();
int EraGal_219();
int SecGal_219();
int RdGal_220(int type);
int PgmGal_220();
int EraGal_220();
int SecGal_220();
int RdGal_232(int type);
int PgmGal_232();
int EraGal_232();
int SecGal_232();
int RdGal_233(int type);
int PgmGal_233();
int EraGal_233();
int SecGal_233();

void RegisterGal16V8();

}  // namespace fennick
