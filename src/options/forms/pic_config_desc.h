// The configuration words of the flash PICs that the common option dialog
// shows: one list of bit fields a configuration word and part variant, with
// the value names of every field. The family set-up chooses the lists of the
// current device (SelectPicCfgDesc); some rows take their value names from a
// variant table, which stays in the row until another set-up changes it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "options/panels/bit_fields.h"

namespace fennick {

inline constexpr int kPicCfgWords = 5;

// The list shown for configuration words 1-5 of the current family (empty:
// no panel).
extern std::array<std::span<const BitFieldDesc>, kPicCfgWords> PicCfgDesc;

// Chooses the lists and variant names of algorithm algo for the current device
// (name, SubAlgo, size). 1, or -1 after "***Wrong setting" in the debug trace
// when the part is not one the family knows (the variant names then stay as
// they were). An algorithm without lists clears PicCfgDesc and gives -1.
int SelectPicCfgDesc(int algo);

// Every list of every family, for the checks of the tables (in range, one
// field a bit, a name for every value): the list and the mask of its word.
struct PicCfgList {
    int algo;
    int word;  // 1-5
    std::uint16_t mask;
    std::span<const BitFieldDesc> fields;
};
std::span<const PicCfgList> AllPicCfgLists();

}  // namespace fennick
