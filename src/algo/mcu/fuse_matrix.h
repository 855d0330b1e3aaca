// One-time fuse matrices of up to 64 rows by 32 columns, addressed by the
// programming supply on selected socket pins and seen on two 4-pin output
// groups. The buffer holds the existing cells as a fuse map, row by row.
#pragma once

#include <array>
#include <cstdint>

namespace fennick {

inline constexpr int kAlgoFuseMatrix = 272;
inline constexpr int kFuseMatrixRows = 64, kFuseMatrixColumns = 32;
inline constexpr int kFuseMatrixPackage = 377;  // the socket layout the matrix is wired for

// A cell map: bit k of the column mask is column k, bit j of the row mask
// row j; variant 4 holds every cell.
struct FuseMatrixMap {
    std::uint32_t columns;
    std::uint64_t rows;
};

// The map of a variant (SubAlgo1 bits 7-4), or nullptr for one without a map.
const FuseMatrixMap* FuseMatrixMapOf(int variant);
bool FuseMatrixCellExists(const FuseMatrixMap& m, int row, int column);
int FuseMatrixCellCount(const FuseMatrixMap& m);

int Rd_FuseMatrix_272(int type);
int Pgm_FuseMatrix_272();
int Sec_FuseMatrix_272();
void RegisterFuseMatrix();

}  // namespace fennick
