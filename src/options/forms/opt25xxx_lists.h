// The protect choices of the 25-series block-protect dialog: which list a
// device gets (by its status-register layout, size, maker and name) and the
// items of each list after the common "None". Item i is what block-protect
// value i protects on the chips of that list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fennick {

// -1 when the layout has no list ("None" is then the only choice).
int Opt25xxxListNumber(int subAlgo1, std::uint32_t size, int maker, const std::string& name);
// "None" followed by the list's items; {"None"} for -1 or an unknown list.
std::vector<std::string> Opt25xxxProtectItems(int list);

// The register editor of the parts with a 16-bit configuration register: the
// 5-bit protect code (status bit 5 is code bit 4, bit 6 code bit 3, bits 4-2
// code bits 2-0) and the item of the 20-item list (or of the 16-item list of
// the 64 Mbit part) that shows it.
int N25QProtectCode(std::uint8_t status);
std::uint8_t N25QStatusOfCode(int code);
int N25QItemOfCode(int code, bool part64);
int N25QCodeOfItem(int item, bool part64);

}  // namespace fennick
