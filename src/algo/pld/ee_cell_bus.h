// The cell bus of the electrically erasable PLDs that are programmed one
// 8-bit cell at a time over parallel pins: an operation code, a cell address
// of column and row codes (and plane bits) on one group, eight data lines, a
// latch that holds the address and a strobe that reads or writes the cell.
// Also the geometry of such a part as data: where each cell sits and which
// fuse each of its bits carries, used alike by read, program and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace fennick {

// Operation codes.
inline constexpr int kEeOpRead = 1, kEeOpProgram = 3, kEeOpErase0 = 0, kEeOpErase2 = 2;

// Socket pins of one package of one part (0 ends a list).
struct EeCellPins {
    int vpp = 0;
    bool vppOnChannel1 = false;  // SupplyPinSwitch on channel 1, else VppPinSwitch
    std::array<int, 4> op{};     // operation code, bit 0 first
    int strobe = 0, latch = 0;
    std::array<int, 13> addr{};  // column bits, then row bits, then plane bits
    int colBits = 0, rowBits = 0;
    std::array<int, 8> data{};  // data lines, bit 0 first
    std::array<int, 5> idle{};  // defined as a group, never driven
    int heldLow = 0;            // held low during the operation
};

// One cell of the geometry: its codes and what its eight bits carry.
struct EeCell {
    int rowCode = 0, colCode = 0, plane = 0;
    std::array<std::int32_t, 8> fuse{-1, -1, -1, -1, -1, -1, -1, -1};  // fuse on bit i, -1 none
    std::uint8_t fill = 0;  // the written value of the bits that carry no fuse
};

// A section walks rows row0..rowEnd-1 by columns col0..colEnd-1; at gives the
// cell at loop row r and column c.
struct EeSection {
    int row0, rowEnd, col0, colEnd;
    EeCell (*at)(int r, int c);
    bool columnFromRow = false;  // walked by the row loop that takes the column from the row
};

// The groups of the pin map: 0 address, 1 data, 2 operation code, 3 the
// idle group.
void EeDefineGroups(const EeCellPins& p);
void EeOpCode(const EeCellPins& p, int code);
// Column, row and plane on the address group, then the latch high.
void EeAddress(const EeCellPins& p, const EeCell& cell, std::uint32_t settleQ);
// Data lines floated, strobe high, the read, strobe low: the word (direct
// models) or 0 with the read queued.
std::uint32_t EeReadCell(const EeCellPins& p);
// The queued read-back of the data group.
std::uint32_t EeQueuedWord(const EeCellPins& p);
void EeStrobePulse(const EeCellPins& p, std::uint32_t us);
void EeProgrammingVoltage(const EeCellPins& p, int on, int level);
// The direct models keep the word read at cell index in CmpBuf.
void EeKeepWord(int index, std::uint32_t word);

// The byte written to a cell (PldFuseBitPack type 1 over its fuses, the
// bits without a fuse at their fill value); FailAddr holds the cell's last
// fuse.
std::uint8_t EeCellByte(const EeCell& cell);
// The read word through PldFuseBitPack for each fuse of the cell; 1 or -1.
int EeDecodeCell(const EeCell& cell, std::uint32_t word, int type);

// Every fuse of the geometry once, for the map tests: f(fuse) for each bit
// that carries one.
template <typename F>
void EeForEachFuse(std::span<const EeSection> sections, F f) {
    for (const EeSection& s : sections)
        for (int r = s.row0; r < s.rowEnd; ++r)
            for (int c = s.col0; c < s.colEnd; ++c) {
                const EeCell cell = s.at(r, c);
                for (std::int32_t n : cell.fuse)
                    if (n >= 0) f(n, cell);
            }
}

}  // namespace fennick
