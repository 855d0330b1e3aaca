// Classic EPROM-cell EPLDs in their parallel programming mode: a row and a
// column address select a cell of up to eight fuses on the data lanes; the
// strobe pin held at a high voltage reads the cell and pulsed low programs
// it. Every operation begins by reading the part's 11-byte text signature
// ("ALTERA87" and its kin with code bytes), which picks the die and with it
// the read and programming levels and where the architecture cells lie.
// Three records: the 24-pin parts (255), the 40-pin parts (256) and the
// 68-pin parts (257). No erase (the parts are erased by ultraviolet light).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fennick {

inline constexpr int kAlgoSigEpld255 = 255, kAlgoSigEpld256 = 256, kAlgoSigEpld257 = 257;

// Module state of one record: IdCode_<n> (the die's code, set by IDCheck
// and kept until the next), RdLevel_<n> and PgmLevel_<n> (0.1 V) and
// CellMask_<n> (the lanes compared when a programmed cell is checked).
struct SigEpldState {
    std::uint16_t IdCode = 0;
    std::uint16_t RdLevel = 0;
    std::uint16_t PgmLevel = 0;
    std::uint16_t CellMask = 0;
};
SigEpldState& SigEpldStateOf(int algo);

int RdSigEpld_255(int type);
int PgmSigEpld_255();
int SecSigEpld_255();
int RdSigEpld_256(int type);
int PgmSigEpld_256();
int SecSigEpld_256();
int RdSigEpld_257(int type);
int PgmSigEpld_257();
int SecSigEpld_257();

// The die code a signature gives under a record, none when it is refused
// (the eleven bytes as read, the second read after the ramp where the
// record ramps). Pure: the rules of IDCheck without the chip.
std::optional<int> SigEpldCode(int algo, std::span<const std::uint8_t, 11> first,
                               std::span<const std::uint8_t, 11> afterRamp);

// One walked cell of a record's fuse map for a die code: its address and the
// fuse of each lane (-1: the lane is unused there). Every cell of every
// section, in walk order, the ones a blank check skips included.
struct SigEpldCell {
    int section = 0;
    int row = 0, column = 0;  // the cell address sent to the chip
    std::array<std::int32_t, 8> fuse{};
    std::uint16_t mask = 0;
    bool skippedByBlankCheck = false;
};
std::vector<SigEpldCell> SigEpldCells(int algo, int code);

void RegisterSigEpld();

}  // namespace fennick
