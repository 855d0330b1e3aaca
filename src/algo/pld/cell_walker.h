// The cell walker of the fuse-cell logic devices: a section of rows by
// columns whose every cell is one word of lanes, each lane one fuse of the
// map, and the pulse-verify-overprogram loop that blows a cell. The walker
// only orders the work; selecting a cell, reading it and firing a pulse are
// the family's own steps.
#pragma once

#include <cstdint>
#include <functional>

namespace fennick {

// rows x columns cells of `lanes` fuses each; fuse(r, c, lane) numbers the
// fuse a lane holds.
struct CellSection {
    int rows = 0, columns = 0, lanes = 0;
    std::function<std::uint32_t(int row, int column, int lane)> fuse;
};

// The steps of a read walk: select the cell, read its word (on the queued
// models the read is queued and select/read run once more without the
// chip after the queue ran, with take() handing each word back in order).
struct CellWordReader {
    std::function<void(int row, int column)> select;
    std::function<std::uint32_t()> read;                 // direct models: the word as read
    std::function<std::uint32_t()> take;                 // queued models: the next collected word
    std::function<std::uint32_t(std::uint32_t)> decode;  // the word as the fuse map sees it
};

// Every cell of the section, each lane judged with PldFuseBit(fuse, lane,
// decoded word, type); the first result other than 1 ends the walk. On the
// direct models a cell is judged as soon as it is read; on the queued ones
// after the whole section was collected. 1, -1 or 3.
int WalkCellsRead(const CellSection& section, const CellWordReader& reader, int type);

// The pulse loop of one cell: pulse, then check, until the check holds or
// `limit` pulses are spent; after a hold an overprogram pulse of
// width x factor follows (factor 0: none). With readBack false (the queued
// models of families that never read a blow back there) a single pulse is
// taken as good. 1, or -1 when the cell never held.
struct PulsePolicy {
    int limit = 1;
    std::uint32_t width = 0;
    int factor = 0;
    bool readBack = true;
};
int PulseUntil(const PulsePolicy& policy, const std::function<void(std::uint32_t width)>& pulse,
               const std::function<bool()>& holds);
// The same loop where the overprogram pulse grows with the pulses the cell
// took: after a hold at the n-th pulse, one pulse of overprogram(n) (0: none).
int PulseUntilScaled(int limit, std::uint32_t width, const std::function<std::uint32_t(int pulses)>& overprogram,
                     const std::function<void(std::uint32_t width)>& pulse, const std::function<bool()>& holds);

}  // namespace fennick
