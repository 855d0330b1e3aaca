// Where the areas of a classic PIC lie in the device buffer, the per-device
// constants chosen by the sub-algorithm fields, and the working values that
// carry the configuration word and the ID words between the option dialogs
// and the algorithms. Addresses are word addresses of the 16-bit buffer view
// (byte address = 2 x word address).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace fennick {

// ---- Working values of the PIC option dialogs ----

extern std::uint32_t PicCfgWord;                   // configuration word shown or programmed
extern std::array<std::uint32_t, 4> PicIdNibbles;  // the four ID words (a read keeps the low nibble)
// The same four values under the name the configuration-word dialog gives them.
inline std::array<std::uint32_t, 4>& PicIdNibble = PicIdNibbles;
extern std::uint32_t PicCfgAddr;                   // configuration word in the buffer
extern std::uint32_t PicIdAddr;                    // first ID word; 0: the part has none

// Sets PicCfgAddr and PicIdAddr for the current algorithm and copies the ID
// words and the configuration word from the buffer.
void OptPicLoadCfg();
// Called after the configuration area was read; the open dialog refreshes.
std::function<void()>& OptPicRefreshHook();
void OptPicRefresh();

// Buffer words of one configuration-area cell (page of the word selected).
std::uint16_t PicBufWord(std::uint32_t wordAddress);
void SetPicBufWord(std::uint32_t wordAddress, std::uint16_t value);

// ---- Configuration layout of the 14-bit and 12-bit flash parts ----
//
// Implemented bits of configuration words 1 and 2, their addresses (word 2: 0
// = none) and the first ID word. A configuration word is programmed as the
// buffer word OR the complement of its mask, and read, compared and summed
// under the mask. Rows by SubAlgo1.
struct PicCfgLayout {
    std::uint16_t mask1, mask2;
    std::uint16_t addr1, addr2;
    std::uint16_t idAddr;
};
extern const std::array<PicCfgLayout, 18> PicCfgLayoutTbl;
// The row of SubAlgo1, or none (logged "Wrong setting!") past the table.
std::optional<PicCfgLayout> PicCfgLayoutRow(int subAlgo1);

// ---- PIC12C5xx rows, by SubAlgo ----
struct Pic12C5xxRow {
    std::uint16_t cfgAddr, cfgMask;
    std::uint16_t cpBit;     // set: not protected
    std::uint16_t lastWord;  // last program word written by Program
    std::uint16_t idAddr;
};
extern const std::array<Pic12C5xxRow, 15> Pic12C5xxTbl;
std::optional<Pic12C5xxRow> Pic12C5xxRowOf(int subAlgo);

// ---- Field rows of the configuration-word dialog, by SubAlgo1 ----
//
// The pattern gives bit 15 (first character) to bit 0: '0'+k marks a bit of
// field k (k 0..13), 'x' a bit of no field. A field's value is its bits from
// the least significant up; the value names are indexed by it.
inline constexpr int kPicCfgFieldCount = 14;
extern const std::array<std::string_view, kPicCfgFieldCount> PicCfgFieldNames;

// Which family's configuration routines a row calls.
enum class PicCfgRoutines { Pic16C5x, Pic16C6x7x, Pic112, Pic17, Pic12C67x, Pic14000, Pic16F8xx };

struct OptPicDevRow {
    std::string_view pattern;
    std::array<std::span<const std::string_view>, kPicCfgFieldCount> values;  // empty: no field
    PicCfgRoutines routines;
};
extern const std::array<OptPicDevRow, 33> OptPicDevTbl;
// Row of SubAlgo1; values above 32 take row 0.
const OptPicDevRow& OptPicDevRowOf(int subAlgo1);

// Bit mask of field k in a pattern, and the field's value in a word / the word
// with the field set to a value.
std::uint16_t PicFieldMask(std::string_view pattern, int field);
int PicFieldValue(std::string_view pattern, int field, std::uint32_t word);
std::uint32_t PicSetFieldValue(std::string_view pattern, int field, std::uint32_t word, int value);

// The read and program routines of each family's configuration, filled by the
// family modules that are built; an empty slot is "not available".
struct PicCfgRoutineSlot {
    std::function<void()> read;
    std::function<int()> program;
    const char* readName = "";
    const char* programName = "";
    // The read with its result (1, -1), where the family gives one.
    std::function<int()> readChecked{};
};
PicCfgRoutineSlot& PicCfgRoutineSlotOf(PicCfgRoutines which);

}  // namespace fennick
