// GAL 16V8 and 20V8 classes with a parallel row address (algorithms 219,
// 220 and the 3.3 V records 232, 233): their entries and their registration.
#pragma once

namespace fennick {

int RdGal(int algo, int type);
int PgmGal(int algo);
int EraGal(int algo);
int SecGal(int algo);

void RegisterGal16V8();

}  // namespace fennick
