// MAX 7000S EPLDs behind their JTAG port on a socket adapter. The cells are
// 95 rows of one length (erased to 1); a 10-bit instruction register selects:
// - the ISP mode (818 on, 6 off): rows are read and programmed only in it;
// - the address register (14): 95 one-hot stages, the row whose stage is
//   set (stage j is row 94 - j) is the current row;
// - three reads (22, 26, 30): each capture senses the current row, the
//   highest column first out of TDO, and the update moves on to the next row;
// - program (18): the update loads the row latch (the first bit in is the
//   highest column), and a wait in Run-Test/Idle of the signature's program
//   time clears the current row's cells where the latch holds 0 and moves on;
// - bulk erase (10): a wait of the signature's erase time sets every cell
//   back to 1 and the signature row to the maker's text and codes.
// Row 1 holds the signature (bytes at columns c, c + 5 ..., the first the
// most significant bit) and the security cell. A secured chip senses its
// rows 2 to 94 as erased until a bulk erase. The port needs 3.0 V at least;
// above 7 V the chip is harmed.
#include <algorithm>
#include <array>
#include <string>

#include "sim/chip_model.h"
#include "sim/chips/jtag_tap.h"
#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr int kRows = 95, kIrLen = 10;
constexpr std::uint32_t kIrEnter = 818, kIrLeave = 6, kIrAddress = 14, kIrProgram = 18, kIrErase = 10;
constexpr std::uint32_t kReads[] = {22, 26, 30};
constexpr int kMinMv = 3000, kHarmMv = 7000;
constexpr int kTbeMs[8] = {10, 20, 30, 40, 60, 100, 200, 500};
constexpr int kTpgMs[32] = {2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26,  28,  30,  34,
                            36, 38, 40, 44, 48, 52, 56, 60, 66, 72, 80, 90, 100, 130, 160, 200};
// The codes of the simulated parts' signature rows: erase 100 ms, program 20 ms.
constexpr int kTbe = 5, kTpg = 9;

struct Max7kSChipRow {
    const char* name;
    int length, securityBit;
    std::array<int, 8> byteColumns;
    int tbeColumn, tpgColumn, revColumn;
    int tms, tck, tdi, tdo;
    std::vector<int> vcc, gnd;  // socket pins
    ProbePins probe;
};

const ProbePins kPlcc44Probe{44, {10, 22, 30, 42}, {3, 15, 23, 35}};

// clang-format off
const Max7kSChipRow kChips[] = {
    {"EPM7032S", 183, 83, {0, 40, 103, 143, 1, 41, 104, 144}, 2, 17, 57, 15, 34, 9, 40,
     {5, 17, 25, 37}, {12, 24, 32, 44}, kPlcc44Probe},
    {"EPM7064S", 360, 179, {80, 120, 0, 40, 200, 240, 280, 320}, 81, 96, 136, 15, 34, 9, 40,
     {5, 17, 25, 37}, {12, 24, 32, 44}, kPlcc44Probe},
    // The PLCC84 and TQFP100 adapters show the insertion test their own
    // supply and ground lines.
    {"EPM7128S", 716, 357, {240, 280, 160, 200, 80, 120, 40, 0}, 396, 411, 451, 15, 34, 9, 40,
     {3, 35}, {19, 43}, {48, {19, 43}, {3, 35}}},
    {"EPM7128S(TQFP100)", 716, 357, {240, 280, 160, 200, 80, 120, 40, 0}, 396, 411, 451, 13, 11, 12, 25,
     {3, 27}, {4, 28}, {48, {4, 28}, {3, 27}}},
};
// clang-format on

TapWiring WiringOf(const Max7kSChipRow& row) {
    return {row.tck, row.tms, row.tdi, row.tdo, {{row.vcc, kMinMv, kHarmMv}}, row.gnd};
}

class Max7000sTap : public TapChip {
public:
    explicit Max7000sTap(const Max7kSChipRow& row)
        : TapChip(WiringOf(row), kIrLen, 0),
          row_(row),
          rowBytes_((row.length + 7) / 8),
          array_(static_cast<std::size_t>(rowBytes_ * kRows), 0xFF) {
        WriteSignature();
        PowerLost();
    }
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return row_.probe; }

private:
    std::size_t At(int row, int column) const { return static_cast<std::size_t>(row * rowBytes_ + column / 8); }
    int Cell(int row, int column) const { return (array_[At(row, column)] >> (column % 8)) & 1; }
    void Clear(int row, int column) {
        std::uint8_t& b = array_[At(row, column)];
        b = static_cast<std::uint8_t>(b & ~(1u << (column % 8)));
    }
    bool Secured() const { return Cell(1, row_.securityBit) == 0; }

    void Field(int column, int n, int value) {
        for (int i = 0; i < n; ++i)
            if (((value >> (n - 1 - i)) & 1) == 0) Clear(1, column + 5 * i);
    }
    void WriteSignature() {
        const char* text = "ALTERA9";  // the eighth byte stays erased
        for (std::size_t i = 0; i < 7; ++i) Field(row_.byteColumns[i], 8, static_cast<unsigned char>(text[i]));
        Field(row_.tbeColumn, 3, kTbe);
        Field(row_.tpgColumn, 5, kTpg);
        Field(row_.revColumn, 5, 0);
    }

    void PowerLost() override {
        mode_ = false;
        current_ = -1;
        address_.assign(kRows, 0);
        latch_.assign(static_cast<std::size_t>(row_.length), 1);
        out_.clear();
        armed_ = 0;
        idleSince_ = -1;
    }
    static bool IsRead(std::uint32_t ir) {
        return std::find(std::begin(kReads), std::end(kReads), ir) != std::end(kReads);
    }

    void CaptureDr(std::uint32_t ir) override {
        out_.clear();
        if (!mode_) return;
        if (ir == kIrAddress) {
            out_ = address_;
        } else if (IsRead(ir) && current_ >= 0 && current_ < kRows) {
            const bool hidden = Secured() && current_ >= 2;
            for (int j = 0; j < row_.length; ++j) out_.push_back(hidden ? 1 : Cell(current_, row_.length - 1 - j));
        }
    }
    int OutBit(std::size_t i) override {
        if (!out_.empty()) return i < out_.size() ? out_[i] : 0;
        return TapChip::OutBit(i);
    }
    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        if (!mode_) return;
        if (ir == kIrAddress) {
            address_ = ShiftedStages(address_, in);
            int hot = -1, ones = 0;
            for (int j = 0; j < kRows; ++j)
                if (address_[static_cast<std::size_t>(j)]) ++ones, hot = kRows - 1 - j;
            current_ = ones == 1 ? hot : -1;
        } else if (IsRead(ir)) {
            if (current_ >= 0) ++current_;
        } else if (ir == kIrProgram) {
            latch_ = ShiftedStages(latch_, in);
            armed_ = kIrProgram;
        }
    }
    void UpdateIr(std::uint32_t ir) override {
        armed_ = 0;
        if (ir == kIrEnter) mode_ = true;
        if (ir == kIrLeave) mode_ = false;
        if (ir == kIrErase && mode_) armed_ = kIrErase;
    }
    void StateChanged(TapState before, TapState after) override {
        if (after == TapState::Idle && before != TapState::Idle) idleSince_ = static_cast<std::int64_t>(Now());
        if (before != TapState::Idle || after == TapState::Idle) return;
        const std::uint32_t armed = armed_;
        const std::int64_t since = idleSince_;
        armed_ = 0;
        idleSince_ = -1;
        if (!armed || since < 0) return;
        const auto waited = static_cast<std::int64_t>(Now()) - since;
        if (armed == kIrErase && waited >= 1000LL * kTbeMs[kTbe]) {
            std::fill(array_.begin(), array_.end(), 0xFF);
            WriteSignature();
        } else if (armed == kIrProgram && waited >= 1000LL * kTpgMs[kTpg]) {
            Program();
        }
    }
    void Program() {
        if (current_ < 0 || current_ >= kRows) return;
        if (!(Secured() && current_ >= 2)) {
            // A stuck cell (its byte and bits in the image) stays 1.
            const Faults& f = Socket().SocketFaults();
            for (int c = 0; c < row_.length; ++c) {
                const bool stuck =
                    f.stuckBitMask && At(current_, c) == f.stuckBitAddr && ((f.stuckBitMask >> (c % 8)) & 1);
                // Stage j of the latch is column length - 1 - j.
                if (latch_[static_cast<std::size_t>(row_.length - 1 - c)] == 0 && !stuck) Clear(current_, c);
            }
        }
        ++current_;
    }
    const Max7kSChipRow& row_;
    int rowBytes_;
    std::vector<std::uint8_t> array_;
    std::vector<int> address_, latch_, out_;
    int current_ = -1;
    bool mode_ = false;
    std::uint32_t armed_ = 0;
    std::int64_t idleSince_ = -1;
};

struct Registrars {
    Registrars() {
        for (const Max7kSChipRow& row : kChips)
            RegisterChipModel(row.name, [&row] { return std::make_unique<Max7000sTap>(row); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
