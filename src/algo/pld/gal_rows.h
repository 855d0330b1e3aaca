// The row layouts of the GAL 16V8 and 20V8 classes: which fuse of the fuse
// map each bit of a shifted row belongs to, the 82-bit architecture row in
// its two orders per class, and the row of used product terms that some
// parts keep. Fuse numbers are physical indexes (without kPhysFuseBase).
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

struct FuseRun {
    std::uint16_t first, last;
};

// The architecture row: 82 bits, each the physical fuse the run lists give.
inline constexpr int kGalArchBits = 82;
enum class GalArchOrder { A16, B16, A20, B20 };
std::span<const FuseRun> GalArchRuns(GalArchOrder order);
// The fuse of bit j (0 .. 81) of the architecture row.
std::uint32_t GalArchFuse(GalArchOrder order, int bit);

// One class of device: product-term columns (rows shifted), the user
// signature's row and first fuse, the architecture row's address.
struct GalClass {
    int arrayRows;          // rows 0 .. arrayRows - 1 carry the AND array
    int termFuses;          // fuses of one product term (= arrayRows)
    int uesRow;             // row of the user signature (64 bits)
    std::uint32_t uesFuse;  // its first fuse
    int archRowSent;        // the architecture row's address on the pins
    std::uint32_t fuses;    // fuses of the map
};
inline constexpr GalClass kGal16V8Class{32, 32, 32, 2056, 60, 2194};
inline constexpr GalClass kGal20V8Class{40, 40, 40, 2568, 60, 2706};
inline constexpr int kGalRowBits = 64;  // array and signature rows

// Rows walked: the array rows, the user signature, the architecture row.
inline int GalRowCount(const GalClass& c) { return c.arrayRows + 2; }
// Address sent for walk row r and the bits it holds.
int GalRowSent(const GalClass& c, int row);
int GalRowBits(const GalClass& c, int row);
// The physical fuse of bit j of walk row r.
std::uint32_t GalRowFuse(const GalClass& c, GalArchOrder order, int row, int bit);

// The row of used product terms (address 45): bit t is 1 when any fuse of
// term t in the physical copy (from base) is 1.
inline constexpr int kGalTermRow = 45;
int GalTermUsed(std::uint32_t base, const GalClass& c, int term);

}  // namespace fennick
