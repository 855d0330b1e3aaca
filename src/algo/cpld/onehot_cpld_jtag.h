// A family of JTAG CPLDs whose members differ only in geometry: an 8-bit
// instruction register, rows chosen by one-hot address registers (the array
// and a second area of 56-bit rows), a user code and a done bit. The
// sequencer's identifier check reads the member's JTAG identifier through
// ReadId.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kAlgoOneHotCpld = 466;

// One member (SubAlgo): identifier and mask, the array and the second area.
struct Cpld466Params {
    std::uint32_t id, mask;
    int arrayRows, arrayBits;
    std::uint32_t secondBase;
    int secondRows, secondBits;
};

// The member of a SubAlgo, or nothing outside the table.
std::optional<Cpld466Params> Cpld466Member(int subAlgo);
// The JEDEC fuse of bit i of row a of an area (0 array, 1 second area, row
// -1 the user code of the device row's user-code field).
std::uint32_t Cpld466Fuse(const Cpld466Params& p, int area, int row, int bit, std::uint32_t uesAddr, int uesLen);

void RegisterOneHotCpldJtag();

}  // namespace fennick
