// Row-array PLDs in their programming mode, in a 20-pin and a 24-pin
// package. With VCC up and the programming supply (12 V and up) on its pin,
// the rising edge of the strobe takes a cell address: the row from four
// pins, the column from data lines D1-D6. While the strobe stays high:
// - mode 1 (read): with the pulse pin at 15 V and up the cell is on D0-D7;
// - mode 3 (program): a pulse of 5 ms and more at 15 V and up on the pulse
//   pin clears the cell's bits that D0-D7 hold low (bits only go to 0);
// - mode 0 (erase): the strobe pin and the pulse pin both at 15 V and up for
//   5 ms set every cell to FFh.
// Bits 2-7 of the cell at row 11, column 44 are the security cell: once any
// of them is cleared, every cell reads 00h and takes no writes until the
// next erase. Harm above 7 V on VCC and the logic pins, above 14 V on the
// programming supply pin and above 17.5 V on the pulse and strobe pins.
// Thresholds and times are the simulator's choice (unconfirmed: no data
// sheet checked).
//
// The array persists as one byte a cell, row x 64 + column (16 rows).
#include <array>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/parallel_cells.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500, kLogicMaxMv = 7000;
constexpr int kModeMinMv = 12000, kSupplyMaxMv = 14000;
constexpr int kPulseMinMv = 15000, kPulseMaxMv = 17500;
constexpr std::uint64_t kWriteUs = 5000, kEraseUs = 5000;
constexpr int kRows = 16, kColumns = 64;
constexpr int kSecurityCell = 11 * kColumns + 44;
constexpr std::uint8_t kSecurityBits = 0xFC;

struct RowArrayPackage {
    int pins, vcc, gnd, supply, pulse, strobe;
    std::array<int, 2> mode;  // bit 0 first
    std::array<int, 4> row;
    std::array<int, 8> data;
};

constexpr RowArrayPackage kDip20{20, 20, 10, 1, 4, 6, {2, 3}, {7, 8, 9, 11}, {12, 13, 14, 15, 16, 17, 18, 19}};
constexpr RowArrayPackage kDip24{24, 24, 12, 1, 4, 6, {2, 3}, {9, 10, 11, 14}, {15, 17, 18, 19, 20, 21, 22, 23}};

// Its pins read what the programmer drives on them (an open pin reads 0);
// only the pins' own limits harm it.
CellPins RowArrayPins(const RowArrayPackage& p) {
    CellPins pins{"row-array PLD", p.pins, p.vcc, p.gnd};
    pins.vccMaxMv = std::numeric_limits<int>::max();
    pins.vccHarmMv = std::numeric_limits<int>::max();
    pins.openReadsHigh = false;
    pins.inputHighMv = std::numeric_limits<int>::max();
    return pins;
}

class RowArrayPld : public ParallelCellPld {
public:
    explicit RowArrayPld(const RowArrayPackage& p)
        : ParallelCellPld(RowArrayPins(p), CellKind::Erasable, kRows * kColumns, SecurityCell::InArray), p_(p) {}

    bool Secured() const override { return (array_[kSecurityCell] & kSecurityBits) != kSecurityBits; }

    void PinsChanged(SocketPins& s) override {
        CheckLimits(s);
        const bool powered = Powered(s) && Mv(s, p_.supply) >= kModeMinMv;
        const int strobeMv = Mv(s, p_.strobe);
        const bool strobe = powered && Level(s, p_.strobe) && strobeMv <= kLogicMaxMv;
        const bool strobeHv = powered && strobeMv >= kPulseMinMv;
        const bool pulse = powered && Mv(s, p_.pulse) >= kPulseMinMv;
        const auto mode = Bits(s, p_.mode);

        if (strobe && !lastStrobe_) {
            const auto row = Bits(s, p_.row);
            const auto column = Bits(s, std::span<const int>(p_.data).subspan(1, 6));
            cell_ = static_cast<int>(row) * kColumns + static_cast<int>(column);
        }
        if (!powered) cell_ = -1;
        if (pulse && !lastPulse_) pulseFromUs_ = s.NowUs();
        if (!pulse && lastPulse_) {
            const std::uint64_t held = s.NowUs() - pulseFromUs_;
            if (mode == 0 && strobeHv && held >= kEraseUs) Erase(array_.size());
            if (mode == 3 && strobe && held >= kWriteUs) Write(s);
        }
        lastStrobe_ = strobe;
        lastPulse_ = pulse;

        if (mode == 1 && strobe && pulse && cell_ >= 0) {
            const std::uint8_t v = Secured() ? 0 : Cell(s, cell_);
            for (int i = 0; i < 8; ++i) s.Drive(Sock(p_.data[U(i)]), (v >> i) & 1);
            driving_ = true;
        } else if (driving_) {
            for (int pin : p_.data) s.Drive(Sock(pin), -1);
            driving_ = false;
        }
    }

private:
    static std::size_t U(int i) { return static_cast<std::size_t>(i); }

    // A stuck bit (socket faults: cell index and mask) stays 1.
    std::uint8_t StuckMask(SocketPins& s, int cell) const {
        const auto& f = s.SocketFaults();
        return f.stuckBitMask && f.stuckBitAddr == static_cast<std::uint32_t>(cell) ? f.stuckBitMask : 0;
    }
    std::uint8_t Cell(SocketPins& s, int cell) const {
        return static_cast<std::uint8_t>(array_[U(cell)] | StuckMask(s, cell));
    }

    // The write clears the cell's bits whose data lines are low.
    void Write(SocketPins& s) {
        if (cell_ < 0 || Secured()) return;
        const auto word = static_cast<std::uint8_t>(Bits(s, p_.data));
        const std::uint8_t stuck = StuckMask(s, cell_);
        for (int b = 0; b < 8; ++b)
            if (!((word >> b) & 1)) Pulse(static_cast<std::uint32_t>(cell_ * 8 + b), (stuck >> b) & 1);
    }

    void CheckLimits(SocketPins& s) {
        for (int pin = 1; pin <= p_.pins; ++pin) {
            const int limit = pin == p_.supply                      ? kSupplyMaxMv
                              : pin == p_.pulse || pin == p_.strobe ? kPulseMaxMv
                                                                    : kLogicMaxMv;
            Harm(s, Mv(s, pin) > limit, "pin " + std::to_string(pin) + " above its limit");
        }
    }

    RowArrayPackage p_;
    int cell_ = -1;
    bool lastStrobe_ = false, lastPulse_ = false, driving_ = false;
    std::uint64_t pulseFromUs_ = 0;
};

const ChipModelRegistrar k20("ROWARRAY20", [] { return std::make_unique<RowArrayPld>(kDip20); });
const ChipModelRegistrar k24("ROWARRAY24", [] { return std::make_unique<RowArrayPld>(kDip24); });

}  // namespace
}  // namespace fennick::sim
