// A one-time fuse matrix of 64 rows by 32 columns in a 40-pin package, all
// of it addressed by high voltage on socket pins: the row half by the
// supply on pin 15 (rows 0-31) or 25 (rows 32-63), row bits 0-2 by the
// supply on three address pins, the column by the one column line of pins
// 16-23 left without it (its logic level is column bit 0) and one more pin
// for column bit 1. The half's four output pins show the selected column
// of the four rows that differ in bits 3-4; a device variant inverts some
// of them. High voltage on one of those output pins while a cell is
// selected blows the cell of that pin's row for good. The thresholds are
// the model's own (unconfirmed); the test devices are invented.
#include <array>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 40;
constexpr int kVccPin = 44, kGndPin = 24;  // socket pins of package pins 40 and 20
constexpr int kVccMinMv = 4500;
constexpr int kHighVoltageMv = 9000;  // a select or blow input sees the supply above this
constexpr int kRows = 64, kColumns = 32;

struct Half {
    int supply;
    std::array<int, 4> select;  // row bits 0-2, column bit 1
    std::array<int, 4> out;     // rows +0, +8, +16, +24
};
constexpr Half kHalves[2] = {{15, {29, 28, 27, 26}, {33, 32, 31, 30}},
                             {25, {32, 31, 30, 33}, {29, 28, 27, 26}}};

struct MatrixRow {
    const char* name;
    int polarity;  // 0: every output inverted; 2: those of rows 32-63; else none
};
const MatrixRow kRowsOf[] = {
    {"FUSE-MATRIX-320", 0}, {"FUSE-MATRIX-384", 2}, {"FUSE-MATRIX-448", 1},
    {"FUSE-MATRIX-512", 1}, {"FUSE-MATRIX-2048", 3},
};

class FuseMatrix : public ChipModel {
public:
    explicit FuseMatrix(const MatrixRow& row) : row_(row), cells_(kRows * kColumns, 0) {}

    // One byte a cell, row by row: 1 when blown.
    std::vector<std::uint8_t>& Array() override { return cells_; }
    ProbePins Probe() const override { return {kPins, {20}, {40}}; }

    void PinsChanged(SocketPins& s) override {
        const bool powered = s.Millivolts(kGndPin) == 0 && s.Millivolts(kVccPin) >= kVccMinMv;
        int cell = -1, half = -1;
        if (powered) Select(s, half, cell);
        for (const Half& h : kHalves)
            for (int pin : h.out) s.Drive(pin, -1);
        if (half < 0) {
            blowing_ = -1;
            return;
        }
        const Half& h = kHalves[half];
        const int row = cell / kColumns, column = cell % kColumns;
        int blow = -1;
        for (int i = 0; i < 4; ++i)
            if (Hv(s, h.out[static_cast<std::size_t>(i)])) blow = (half * 32 + i * 8 + row % 8) * kColumns + column;
        if (blow >= 0) {
            const auto& f = s.SocketFaults();
            const bool refuses = f.chipNeverReadyFrom >= 0 && blow >= f.chipNeverReadyFrom;
            if (blow != blowing_ && !refuses) cells_[static_cast<std::size_t>(blow)] = 1;
            blowing_ = blow;
            return;  // the outputs are off while one of them takes the supply
        }
        blowing_ = -1;
        for (int i = 0; i < 4; ++i) {
            const int r = half * 32 + i * 8 + row % 8;
            const int bit = cells_[static_cast<std::size_t>(r * kColumns + column)] & 1;
            s.Drive(h.out[static_cast<std::size_t>(i)], bit ^ (Inverted(r) ? 1 : 0));
        }
    }

private:
    static bool Hv(SocketPins& s, int pin) { return s.Millivolts(pin) >= kHighVoltageMv; }

    bool Inverted(int r) const { return row_.polarity == 0 || (row_.polarity == 2 && r >= 32); }

    // The half whose supply pin alone is up, and the cell (of its rows 0-7
    // block) its select lines name; -1 when no single column line is free.
    void Select(SocketPins& s, int& half, int& cell) const {
        const bool lo = Hv(s, kHalves[0].supply), hi = Hv(s, kHalves[1].supply);
        if (lo == hi) return;
        const int hIdx = lo ? 0 : 1;
        int line = -1;
        for (int i = 0; i < 8; ++i) {
            if (Hv(s, 16 + i)) continue;
            if (line >= 0) return;  // two free lines select nothing
            line = i;
        }
        if (line < 0) return;
        const Half& h = kHalves[hIdx];
        int rowBits = 0;
        for (int b = 0; b < 3; ++b)
            if (Hv(s, h.select[static_cast<std::size_t>(b)])) rowBits |= 1 << b;
        const int level = s.DrivenLevel(16 + line);
        const int column = line * 4 + (Hv(s, h.select[3]) ? 2 : 0) + (level == 1 ? 1 : 0);
        half = hIdx;
        cell = (hIdx * 32 + rowBits) * kColumns + column;
    }

    MatrixRow row_;
    std::vector<std::uint8_t> cells_;
    int blowing_ = -1;
};

struct Registrars {
    Registrars() {
        for (const MatrixRow& row : kRowsOf)
            RegisterChipModel(row.name, [&row] { return std::make_unique<FuseMatrix>(row); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
