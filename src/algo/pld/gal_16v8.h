// GAL 16V8 and 20V8 classes with a parallel row address (algorithms 219,
// 220 and the 3.3 V records 232, 233): their entries and their registration.
#pragma once

namespace fennick {

int RdGal(int algo, int type);
int PgmGal(int algo);
int EraGal(int algo);
int SecGal(int algo);

// Record 219's own entries; records 220, 232 and 233 enter the same
// routines with their own number.
int RdGal_219(int type);
int PgmGal_219();
int EraGal_219();
int SecGal_219();
template <int Algo>
int RdGalOf(int type) {
    return RdGal(Algo, type);
}
template <int Algo>
int PgmGalOf() {
    return PgmGal(Algo);
}
template <int Algo>
int EraGalOf() {
    return EraGal(Algo);
}
template <int Algo>
int SecGalOf() {
    return SecGal(Algo);
}

void RegisterGal16V8();

}  // namespace fennick
