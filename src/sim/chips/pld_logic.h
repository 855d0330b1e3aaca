// The logic of a programmed simple PLD, run from its JEDEC fuse map: the
// 16V8 and 20V8 output cells (simple, complex and registered architectures)
// and the 22V10 and 26V12 output cells (registered or combinational, either
// polarity, with the asynchronous-reset and synchronous-preset terms), the fixed
// 16L8 cells and the registered 16R4, 16R6 and 16R8 PALs. The chip models
// run it while the part is out of its programming mode.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

namespace fennick::sim {

enum class PldLogicKind {
    None,
    Cells16V8,
    Cells20V8,
    Cells22V10,
    Cells26V12,
    Cells26CV12,
    Cells16L8,
    Cells16R4,
    Cells16R6,
    Cells16R8
};

// The kind whose JEDEC map has this many fuses (16V8, 20V8 or 22V10 class,
// a trailing configuration cell allowed), None for any other.
PldLogicKind PldLogicKindOfMap(int fuses);

// The pins of the DIP pinout the kind's cells are numbered on (20, 24 or 28).
int PldLogicPinCount(PldLogicKind kind);

class PldLogic {
public:
    // Fuse n of the JEDEC map (1 intact, 0 programmed).
    using FuseFn = std::function<bool(int fuse)>;
    // The level the programmer drives on a pin of the 20- or 24-pin DIP
    // pinout, -1 when it drives none.
    using LevelFn = std::function<int(int pin)>;
    // The part drives a pin of that pinout (0, 1) or releases it (-1).
    using DriveFn = std::function<void(int pin, int level)>;

    explicit PldLogic(PldLogicKind kind) : kind_(kind) {}
    PldLogicKind Kind() const { return kind_; }

    // Powered, out of the edit mode: clock the registers on a rising edge of
    // the clock pin and drive the outputs.
    void Run(const FuseFn& fuse, const LevelFn& level, const DriveFn& drive);
    // Unpowered or in the edit mode: outputs off; the registers come up
    // reset with the next power-up.
    void Stop(const DriveFn& drive);
    bool Driving() const { return driving_; }

private:
    static constexpr int kMaxCells = 12;
    enum class Enable { Never, Always, Term, OePin };
    struct Cell {
        int pin = 0;
        int firstTerm = 0, terms = 0;  // the ORed terms
        int oeTerm = -1;
        Enable enable = Enable::Never;
        bool registered = false;
        bool activeHigh = false;
    };
    struct Setup {
        std::vector<Cell> cells;
        const int* columnPins = nullptr;  // the pin of each pair of array columns
        int pairs = 0;
        int clockPin = 0, oePin = 0;
        int ptdFirst = -1;  // the first term-disable fuse, -1 none
        int arTerm = -1, spTerm = -1;
    };

    Setup Configure(const FuseFn& fuse) const;
    bool Term(const FuseFn& fuse, const Setup& st, int t, const std::vector<int>& columns) const;
    bool Sum(const FuseFn& fuse, const Setup& st, const Cell& c, const std::vector<int>& columns) const;

    PldLogicKind kind_;
    std::array<int, kMaxCells> q_{};  // register states, 0 after power-up
    int lastClock_ = -1;
    bool driving_ = false;
};

}  // namespace fennick::sim
