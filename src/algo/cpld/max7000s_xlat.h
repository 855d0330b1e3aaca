// MAX 7000S fuse-map translators: the JEDEC fuse map of a device against the
// physical image of the 95 rows that the JTAG module reads and programs. A
// translator is a list of fields, each a run of fuses laid down a column or
// along a row, stored inverted, as a one-cold select, or as a two-bit code in
// three cells. Program fills the image from the fuse map; the read types walk
// the same fields fuse by fuse.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace fennick {

inline constexpr int kMax7kSRows = 95;
inline constexpr std::uint32_t kMax7kSImage = 200000;    // row r, column c at + r * length + c
inline constexpr std::uint32_t kMax7kSAddress = 199000;  // the one-hot address register image

// A field (row r, column c, count n):
//  0 / 1: n fuses down / up the column (rows r, r+1 ... or r, r-1 ...);
//  2 / 3: n fuses along the row (columns c, c+1 ... or c, c-1 ...);
//  4: one fuse stored inverted;
//  5 / 6: a 2-fuse one-cold select in 4 cells (rows r+i or r-i);
//  7 / 8: a 3-fuse one-cold select in 8 cells (rows r+i or r-i);
//  9: a 2-fuse code in the cells X (r+1, c+1), Y (r+1, c), Z (r, c+4).
struct Max7kSField {
    std::uint32_t fuse = 0;
    int row = 0, column = 0, count = 1, kind = 0;
};

struct Max7kSTranslator {
    int rowLength = 0;
    std::vector<Max7kSField> fields;
    std::size_t mainFields = 0;               // the product-term array: the first fields
    std::vector<std::pair<int, int>> clears;  // (row, column) programmed 0 after the fields
};

// Fuses a field of the kind holds (count for the direct kinds).
int Max7kSFieldFuses(const Max7kSField& f);
// The image cells of a field as (row, column), in the order the kinds number them.
std::vector<std::pair<int, int>> Max7kSFieldCells(const Max7kSField& f);

// The translators of the three sizes, by the variant SubAlgo1 names and the
// package pin count (the 4-LAB B map differs for 44 pins).
Max7kSTranslator XlatMax7032S_297(int subAlgo1);
Max7kSTranslator XlatMax7032SB_297();
Max7kSTranslator XlatMax7032SC_297();
Max7kSTranslator XlatMax7064S_297(int subAlgo1);
Max7kSTranslator XlatMax7064SB_297(int pins);
Max7kSTranslator XlatMax7064SC_297();
Max7kSTranslator XlatMax7128S_297(int subAlgo1);
// The translator of a size (SubAlgo 0 to 2) and variant (SubAlgo1 0 to 3), or
// nothing outside the table.
std::optional<Max7kSTranslator> MakeMax7kSTranslator(int subAlgo, int subAlgo1, int pins);

// The fuses below size that no field reaches, as (first, count) runs.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Max7kSUnmapped(const Max7kSTranslator& t, std::uint32_t size);

// The per-fuse step: the image bit's value (image >= 0), the value a select
// or inverted cell stands for (-1) or a code (-2) against fuse, for the type.
// 1, -1 (FailAddr at the fuse) or 3 (the user broke off).
int XlatFuseMax7kS_297(std::uint32_t fuse, std::int64_t image, int type, int rdData);
// One field through the step (type 1 fills the image). 1, -1 or 3.
int XlatFieldMax7kS_297(const Max7kSTranslator& t, const Max7kSField& f, int type);
// The whole translator: type 1 fills the image, clears included; type 6 stops
// after the product-term array. Fuses of the map without a cell are logged
// as neither written nor checked. 1, -1 or 3.
int RunMax7kSTranslator(const Max7kSTranslator& t, int type, std::uint32_t size);

}  // namespace fennick
