// One-time-programmable (fuse) PALs and logic arrays read and blown one fuse
// at a time: a row code and a column code select one fuse, the device supply
// is switched on only while that fuse is read or blown, and one output pin
// gives its state.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace fennick {

int RdPal_285(int type);
int PgmPal_285();
int RdPal_288(int type);
int PgmPal_288();
int RdPal_289(int type);
int PgmPal_289();
int SecPal_289();
int RdPal_290(int type);
int PgmPal_290();
int SecPal_290();

// The cells a record walks, as (row code, column code) in walk order: the
// read's sections, or with program set the program's (the pre-step first;
// its cells are blown whatever the map holds and take no fuse number).
// Empty for a variant the record does not have.
struct FuseWalk {
    std::vector<std::pair<int, int>> pre;    // program only
    std::vector<std::pair<int, int>> cells;  // cell i is fuse i
};
FuseWalk SingleFuseWalk(int algo, int subAlgo);

void RegisterOtpPalSingle();

}  // namespace fennick
