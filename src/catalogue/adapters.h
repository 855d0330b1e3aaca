// Adapter names: the socket adapters a device needs, indexed by an entry's
// `AdtNo` (row 0: no adapter) and, for the eight-socket model 3, by `Adt3No`
// (99: no adapter).
//
// The accessory part numbers are not known to the program; every row other
// than "none" reads "Adapter #n" (or "Gang adapter #n") by its number, so that
// a list still tells adapters apart without presenting a made-up part number.
#pragma once

#include <string>

namespace fennick {

inline constexpr int kAdapterCount = 543;
inline constexpr int kAdapter3Count = 171;
inline constexpr int kNoAdapter = 0;
inline constexpr int kNoAdapter3 = 99;

// Adapter text of row n; empty for row 0 and for a row outside the table.
const std::string& AdapterName(int n);
// Model-3 adapter text of row n; empty for row 99 and outside the table.
const std::string& Adapter3Name(int n);
// False for every row whose text is not the accessory's real part number.
bool AdapterNameConfirmed(int n);

}  // namespace fennick
